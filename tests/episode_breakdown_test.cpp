// The outcomes per bin of a drawn value: the library's binning (edges,
// the closed last bin, one value only, records without it), and
// episode_merge --by against a hand count of a real run's results file.

#include "support/files.h"
#include "support/process.h"
#include "support/standin_process.h"

#include <vesk/report/breakdown.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using vesk::Breakdown;
using vesk::EpisodeRecord;

namespace {

// Builds one record per pair, with the first number stored under "gap". Infinity is the marker for
// a record that has no such value, while NaN is stored like a number, so breakDown meets both a
// missing value and an unusable one. The fixed cycles of 3 is what the "cycles" case further down
// relies on.
std::vector< EpisodeRecord >
records_of( const std::vector< std::pair< double, const char * > > & values )
{
    std::vector< EpisodeRecord > records;
    for ( const auto & v : values )
    {
        EpisodeRecord r;
        // Read before the push_back, so the indices run from 1.
        r.index = static_cast< long >( records.size() + 1 );
        r.outcome = v.second;
        r.cycles = 3;
        if ( ! std::isinf( v.first ) ) r.values.push_back( { "gap", v.first } );
        records.push_back( r );
    }
    return records;
}

//! the bins as "lo..hi n [counts]"
std::vector< std::string >
bins_of( const Breakdown & b )
{
    // Bins become text so that a failed comparison shows edges and counts together. The stream
    // prints six significant digits, which is why an edge just below 0.1 can be expected as "0.1".
    std::vector< std::string > out;
    for ( const vesk::BreakdownBin & bin : b.bins )
    {
        std::ostringstream os;
        os << bin.lo << ".." << bin.hi << " " << bin.episodes << " [";
        for ( std::size_t k = 0; k < bin.counts.size(); ++k ) os << ( k ? " " : "" ) << bin.counts[k];
        os << "]";
        out.push_back( os.str() );
    }
    return out;
}

} // namespace

// Each row feeds its values through records_of and compares the bins as text. In the first row the
// range 0 to 4 in 2 bins has its inner edge at 2, so the values 2, 3 and 4 share the upper bin:
// two goals and one save, "[2 1]".
TEST( EpisodeBreakdown, EqualBinsTheLastClosedOneValueOneBin )
{
    const double inf = std::numeric_limits< double >::infinity(); // here: no value at all
    const double nan = std::numeric_limits< double >::quiet_NaN();
    const struct {
        const char * what;
        std::vector< std::pair< double, const char * > > values;
        int bins;
        std::vector< std::string > expected;
        // The order of the counts in each bin: declared outcomes first, even those with no
        // episodes, then undeclared ones found in the records.
        std::vector< std::string > outcomes;
        long without;
    } cases[] = {
        { "a value on an inner edge goes up, the largest into the last",
          { { 0, "goal" }, { 1, "saved" }, { 2, "goal" }, { 3, "goal" }, { 4, "saved" } },
          2,
          { "0..2 2 [1 1]", "2..4 3 [2 1]" },
          { "goal", "saved" },
          0 },
        // the edges as computed: 0.3 * 1 / 3 lies just below 0.1, so 0.1 is in the second bin
        { "edges that are not exact",
          { { 0, "goal" }, { 0.1, "goal" }, { 0.2, "goal" }, { 0.3, "goal" } },
          3,
          { "0..0.1 1 [1 0]", "0.1..0.2 1 [1 0]", "0.2..0.3 2 [2 0]" },
          { "goal", "saved" },
          0 },
        { "one value: one bin",
          { { 5, "goal" }, { 5, "saved" }, { 5, "saved" } },
          4,
          { "5..5 3 [1 2]" },
          { "goal", "saved" },
          0 },
        { "empty bins stay",
          { { 0, "goal" }, { 10, "goal" } },
          5,
          { "0..2 1 [1 0]", "2..4 0 [0 0]", "4..6 0 [0 0]", "6..8 0 [0 0]", "8..10 1 [1 0]" },
          { "goal", "saved" },
          0 },
        { "records without the value, or not finite",
          { { inf, "goal" }, { nan, "goal" }, { 1, "saved" }, { 2, "goal" } },
          1,
          { "1..2 2 [1 1]" },
          { "goal", "saved" },
          2 },
        { "an outcome the drill did not declare comes last",
          { { 1, "own" }, { 2, "goal" } },
          1,
          { "1..2 2 [1 0 1]" },
          { "goal", "saved", "own" },
          0 },
    };
    for ( const auto & c : cases )
    {
        SCOPED_TRACE( c.what );
        Breakdown b;
        std::string error;
        ASSERT_TRUE( vesk::breakDown( records_of( c.values ), "gap", c.bins, { "goal", "saved" }, &b, &error ) )
            << error;
        EXPECT_EQ( c.expected, bins_of( b ) );
        EXPECT_EQ( c.outcomes, b.outcomes );
        EXPECT_EQ( c.without, b.without );
        // Every record must be accounted for once: the total covers the binned episodes only, and
        // the rest are in without. In the row with infinity and NaN, 4 values split into 2 binned
        // and 2 without.
        long binned = 0;
        for ( const vesk::BreakdownBin & bin : b.bins ) binned += bin.episodes;
        EXPECT_EQ( b.episodes, binned );
        EXPECT_EQ( static_cast< long >( c.values.size() ), b.episodes + b.without );
    }

    // a record's own numbers can be binned too
    Breakdown by_cycles;
    std::string error;
    // All records have cycles 3, so the three bins asked for collapse into the single bin 3..3.
    // With no outcomes declared, the columns come from the records alone.
    ASSERT_TRUE(
        vesk::breakDown( records_of( { { 1, "goal" }, { 2, "saved" } } ), "cycles", 3, {}, &by_cycles, &error ) );
    EXPECT_EQ( ( std::vector< std::string >{ "3..3 2 [1 1]" } ), bins_of( by_cycles ) );

    // Each row breaks one rule only: the record does have a "gap", so the first fails for its bin
    // count and the second for its name. The messages are compared in full.
    const struct {
        const char * name;
        int bins;
        const char * error;
    } refused[] = {
        { "gap", 0, "the number of bins must be 1 or more, not 0" },
        { "speed", 3, "no record has a value [speed]" },
    };
    for ( const auto & r : refused )
    {
        SCOPED_TRACE( r.error );
        Breakdown b;
        EXPECT_FALSE( vesk::breakDown( records_of( { { 1, "goal" } } ), r.name, r.bins, {}, &b, &error ) );
        EXPECT_EQ( r.error, error );
    }
}

// The range 3 to 7 in 2 bins gives a width of 2, and the value 5 on the inner edge counts in the
// upper bin. Shares are taken within a bin, so 1 of 2 prints as 50.0%. The record without a value
// enters neither the total nor a share, and time_out keeps its column though it never occurred.
TEST( EpisodeBreakdown, PrintedLayout )
{
    Breakdown b;
    std::string error;
    ASSERT_TRUE( vesk::breakDown( records_of( { { 3, "goal" },
                                                { 4, "saved" },
                                                { 5, "saved" },
                                                { 7, "saved" },
                                                { std::numeric_limits< double >::infinity(), "goal" } } ),
                                  "gap", 2, { "goal", "saved", "time_out" }, &b, &error ) );
    std::ostringstream os;
    b.print( os );
    EXPECT_EQ( "by gap: 4 episodes in 2 bins of 2 from 3 to 7 (1 without it)\n"
               "  gap     episodes          goal         saved      time_out\n"
               "  [3, 5)         2      1  50.0%      1  50.0%      0   0.0%\n"
               "  [5, 7]         2      0   0.0%      2 100.0%      0   0.0%\n",
               os.str() );
}

namespace {

// Splits at every separator, with no notion of quoting. getline yields no field after a trailing
// separator, so that empty one is added by hand: "a,b," gives three fields. An empty line gives
// none.
std::vector< std::string >
split( const std::string & line, const char sep )
{
    std::vector< std::string > fields;
    std::string field;
    std::istringstream in( line );
    while ( std::getline( in, field, sep ) ) fields.push_back( field );
    if ( ! line.empty() && line.back() == sep ) fields.push_back( "" );
    return fields;
}

} // namespace

TEST( EpisodeBreakdown, MergeByADrawnValueMatchesAHandCount )
{
    // two-on-one against the synchronous stand-in: how the outcomes fall
    // with the defender's distance from the ball
    const std::string results = vesk_test::temp_path( "two_on_one.csv" );
    const std::string merged = vesk_test::temp_path( "merged.csv" );
    const std::string own_svg = vesk_test::temp_path( "own.svg" );
    const std::string merged_svg = vesk_test::temp_path( "merged.svg" );
    {
        // The server object lives only in this block; the merge below works from the files alone.
        // Both seeds are fixed.
        vesk_test::StandInProcess server( STANDIN_SERVER_BIN, { "--sync", "--players", "kick", "--shot-spread", "5",
                                                                "--game-length", "100000", "--seed", "4" } );
        ASSERT_GT( server.portNumber(), 0 );
        const vesk_test::ProcessResult r =
            vesk_test::run_process( { TWO_ON_ONE_DRILL_BIN, "--port", server.port, "--episodes", "120", "--seed", "3",
                                      "--quiet", "on", "--results", results, "--svg", own_svg },
                                    60.0 );
        ASSERT_EQ( 0, r.status ) << r.err;
    }
    // The column and the 4 bins given here are repeated in the hand count below and must change
    // together with it.
    const vesk_test::ProcessResult m = vesk_test::run_process(
        { EPISODE_MERGE_BIN, "-o", merged, "--svg", merged_svg, "--by", "defender_gap", "--bins", "4", results },
        30.0 );
    ASSERT_EQ( 0, m.status ) << m.err;

    // the merged picture colours the outcomes as the drill's own: its legend, in the drill's order
    const auto legend = []( const std::string & svg ) {
        // Collects the 7 characters after each fill of a 12 by 12 rectangle, a colour such as
        // "#rrggbb", in document order. It depends on the exact order of the attributes in the
        // picture.
        std::vector< std::string > colours;
        const std::string key = "width=\"12\" height=\"12\" fill=\"";
        for ( std::size_t p = svg.find( key ); p != std::string::npos; p = svg.find( key, p + 1 ) )
        {
            colours.push_back( svg.substr( p + key.size(), 7 ) );
        }
        return colours;
    };
    const std::vector< std::string > own = legend( vesk_test::read_file( own_svg ) );
    // The count also guards the comparison that follows: if the legend's markup changed, two empty
    // lists would compare equal.
    EXPECT_EQ( 6u, own.size() ); // goal, saved, out, intercepted, pushed_back, time_out
    EXPECT_EQ( own, legend( vesk_test::read_file( merged_svg ) ) );

    // by hand: the column, its range, four equal bins, the last closed
    std::istringstream in( vesk_test::read_file( results ) );
    std::string line;
    std::vector< std::string > header;
    std::vector< std::pair< double, std::string > > rows;
    std::vector< std::string > order;
    while ( std::getline( in, line ) )
    {
        // Must come before the skipping of '#' lines, or the drill's outcome order would be lost.
        if ( line.compare( 0, 10, "#outcomes," ) == 0 )
        {
            order = split( line.substr( 10 ), ',' );
            continue;
        }
        if ( line.empty() || line[0] == '#' ) continue;
        const std::vector< std::string > f = split( line, ',' );
        // The first line that is neither blank nor a '#' line names the columns.
        if ( header.empty() )
        {
            header = f;
            continue;
        }
        const std::size_t gap = std::find( header.begin(), header.end(), "defender_gap" ) - header.begin();
        const std::size_t outcome = std::find( header.begin(), header.end(), "outcome" ) - header.begin();
        // A missing column makes find return the end, so gap equals the header's size and this
        // stops the test before the field is read.
        ASSERT_LT( gap, f.size() );
        rows.emplace_back( std::stod( f[gap] ), f[outcome] );
    }
    // Matches the --episodes given to the drill, and makes rows[0] valid below.
    ASSERT_EQ( 120u, rows.size() );
    double lo = rows[0].first, hi = rows[0].first;
    for ( const auto & r : rows )
    {
        lo = std::min( lo, r.first );
        hi = std::max( hi, r.first );
    }
    std::vector< std::map< std::string, long > > counts( 4 );
    std::vector< long > sizes( 4, 0 );
    for ( const auto & r : rows )
    {
        // Starts in the last bin and moves down to the first whose upper edge lies above the
        // value. With a range of 2 to 10 the edges are 4, 6 and 8: the value 6 is not below 6 but
        // is below 8, so it lands in bin 2. The largest value is below no edge and stays in bin 3.
        int bin = 3;
        for ( int i = 1; i < 4; ++i )
        {
            if ( r.first < lo + ( hi - lo ) * i / 4 )
            {
                bin = i - 1;
                break;
            }
        }
        ++counts[bin][r.second];
        ++sizes[bin];
    }

    // the merge's lines: "[from, to)  episodes  count share  count share ..."
    std::istringstream out( m.out );
    std::vector< std::string > printed;
    while ( std::getline( out, line ) )
    {
        // Only bin lines start with two spaces and a bracket; the line of column names does not.
        if ( line.compare( 0, 3, "  [" ) == 0 ) printed.push_back( line );
        if ( line.compare( 0, 16, "by defender_gap:" ) == 0 )
        {
            // Only the first 39 characters are fixed; what follows depends on the values drawn.
            EXPECT_EQ( "by defender_gap: 120 episodes in 4 bins", line.substr( 0, 39 ) ) << line;
        }
    }
    ASSERT_EQ( 4u, printed.size() ) << m.out;
    for ( int b = 0; b < 4; ++b )
    {
        SCOPED_TRACE( printed[b] );
        // The range ends at the first closing bracket of either kind; after it come the episodes,
        // then a count and a share per outcome.
        const std::string numbers = printed[b].substr( printed[b].find_first_of( ")]" ) + 1 );
        std::istringstream fields( numbers );
        long episodes = 0;
        fields >> episodes;
        EXPECT_EQ( sizes[b], episodes );
        // Reading in the order of the results file's "#outcomes," line also checks the order of
        // the printed columns.
        for ( const std::string & label : order )
        {
            long count = 0;
            std::string share;
            // The share is read as text, because of its percent sign, only to get past it to the
            // next count.
            fields >> count >> share;
            // Looking up an outcome that never fell in this bin creates it with 0, the count the
            // merge has to print.
            EXPECT_EQ( counts[b][label], count ) << label;
        }
        // Only the last bin includes its upper edge, so only its line ends the range with ']'.
        EXPECT_EQ( b == 3 ? ']' : ')', printed[b][printed[b].find_first_of( ")]" )] );
    }
    for ( const std::string & p : { results, merged, own_svg, merged_svg } ) std::remove( p.c_str() );
}
