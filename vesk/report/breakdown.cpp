// -*-c++-*-

/*!
  \file breakdown.cpp
  \brief The outcome counts per bin of a value.
*/

#include "breakdown.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>

namespace vesk {

namespace {

//! a number in 4 significant digits
std::string
short_number( const double v )
{
    // Four significant digits with sign and exponent stay well below 32 characters. Trailing zeros
    // are dropped, so 3.0 gives "3".
    char buf[32];
    std::snprintf( buf, sizeof( buf ), "%.4g", v );
    return buf;
}

} // namespace

// Out-of-range indices give 0 like an empty bin does, which also keeps the division away from a
// zero count. With 1 of 68 episodes the share is 0.0147, printed as 1.5%.
double
Breakdown::share( const std::size_t b, const std::size_t k ) const
{
    if ( b >= bins.size() || k >= bins[b].counts.size() || bins[b].episodes <= 0 )
    {
        return 0.0;
    }
    return static_cast< double >( bins[b].counts[k] ) / static_cast< double >( bins[b].episodes );
}

std::ostream &
Breakdown::print( std::ostream & os ) const
{
    char buf[256];
    // The first bin stands for all of them, since breakDown() makes bins of equal width. A
    // Breakdown without bins skips the range part of the head line.
    const double width = ( bins.empty() ? 0.0 : bins.front().hi - bins.front().lo );
    os << "by " << value << ": " << episodes << ( episodes == 1 ? " episode" : " episodes" ) << " in " << bins.size()
       << ( bins.size() == 1 ? " bin" : " bins" );
    if ( ! bins.empty() )
    {
        os << " of " << short_number( width ) << " from " << short_number( bins.front().lo ) << " to "
           << short_number( bins.back().hi );
    }
    if ( without > 0 )
    {
        os << " (" << without << " without it)";
    }
    os << '\n';

    // the ranges first, to size their column
    std::vector< std::string > ranges;
    // Starting from the length of the name keeps the padding below from going negative when the
    // name is wider than every range.
    std::size_t range_w = value.size();
    for ( std::size_t b = 0; b < bins.size(); ++b )
    {
        ranges.push_back( "[" + short_number( bins[b].lo ) + ", " + short_number( bins[b].hi )
                          + ( b + 1 == bins.size() ? "]" : ")" ) );
        range_w = std::max( range_w, ranges.back().size() );
    }
    std::vector< std::size_t > col_w;
    os << "  " << value << std::string( range_w - value.size(), ' ' ) << "  episodes";
    for ( const std::string & label : outcomes )
    {
        // over each count and share, on the right
        col_w.push_back( std::max< std::size_t >( label.size(), 12 ) );
        os << "  " << std::string( col_w.back() - label.size(), ' ' ) << label;
    }
    os << '\n';
    for ( std::size_t b = 0; b < bins.size(); ++b )
    {
        os << "  " << ranges[b] << std::string( range_w - ranges[b].size(), ' ' );
        // Two spaces and eight digits match the "  episodes" heading.
        std::snprintf( buf, sizeof( buf ), "  %8ld", bins[b].episodes );
        os << buf;
        for ( std::size_t k = 0; k < outcomes.size(); ++k )
        {
            // Count, space, share and percent sign take 5 + 1 + 5 + 1 = 12 characters, the minimum
            // column width set above, so col_w[k] - 12 cannot wrap around.
            std::snprintf( buf, sizeof( buf ), "%5ld %5.1f%%", k < bins[b].counts.size() ? bins[b].counts[k] : 0L,
                           100.0 * share( b, k ) );
            os << "  " << std::string( col_w[k] - 12, ' ' ) << buf;
        }
        os << '\n';
    }
    return os;
}

// A drawn value is looked up first, so one named like a field, such as "cycles", hides the
// record's own number. On false, *value is left untouched.
bool
recordNumber( const EpisodeRecord & r, const std::string & name, double * value )
{
    if ( const EpisodeValue * v = r.find( name ) )
    {
        *value = v->value;
        return true;
    }
    const struct {
        const char * name;
        double value;
    } fields[] = {
        { "run", static_cast< double >( r.run ) },
        { "index", static_cast< double >( r.index ) },
        { "start_cycle", static_cast< double >( r.start_cycle ) },
        { "end_cycle", static_cast< double >( r.end_cycle ) },
        { "cycles", static_cast< double >( r.cycles ) },
        { "unum", static_cast< double >( r.unum ) },
        { "ball_start_x", r.ball_start.x },
        { "ball_start_y", r.ball_start.y },
        { "ball_end_x", r.ball_end.x },
        { "ball_end_y", r.ball_end.y },
        { "ball_out_x", r.ball_out.x },
        { "ball_out_y", r.ball_out.y },
        { "unobserved", static_cast< double >( r.unobserved ) },
    };
    for ( const auto & f : fields )
    {
        if ( name == f.name )
        {
            *value = f.value;
            return true;
        }
    }
    return false;
}

// Runs over the records twice: first for the range and the count of those without a value, then to
// bin the rest. The result is built in a local Breakdown and copied out only on success.
bool
breakDown( const std::vector< EpisodeRecord > & records,
           const std::string & name,
           const int bins,
           const std::vector< std::string > & outcomes,
           Breakdown * out,
           std::string * error )
{
    Breakdown b;
    b.value = name;
    b.outcomes = outcomes;
    if ( bins < 1 )
    {
        if ( error ) *error = "the number of bins must be 1 or more, not " + std::to_string( bins );
        return false;
    }

    // The limits start inverted, so the first finite value replaces both; if none comes, lo <= hi
    // stays false and the test after the loop catches it.
    double lo = std::numeric_limits< double >::infinity();
    double hi = -lo;
    for ( const EpisodeRecord & r : records )
    {
        double v = 0.0;
        if ( ! recordNumber( r, name, &v ) || ! std::isfinite( v ) )
        {
            ++b.without;
            continue;
        }
        lo = std::min( lo, v );
        hi = std::max( hi, v );
    }
    if ( ! ( lo <= hi ) )
    {
        if ( error ) *error = "no record has a value [" + name + "]";
        return false;
    }

    // A single distinct value would make hi - lo zero, and the division for the bin index with it.
    const int n = ( lo == hi ? 1 : bins );
    // The last edge is hi itself rather than a computed value, so rounding cannot leave the
    // largest value outside. From 3.001 to 7.993 in 4 bins, edge( 1 ) is 3.001 + 4.992 / 4 =
    // 4.249.
    const auto edge = [&]( const int i ) { return i == n ? hi : lo + ( hi - lo ) * i / n; };
    b.bins.resize( static_cast< std::size_t >( n ) );
    for ( int i = 0; i < n; ++i )
    {
        b.bins[i].lo = edge( i );
        b.bins[i].hi = edge( i + 1 );
        b.bins[i].counts.assign( b.outcomes.size(), 0 );
    }
    for ( const EpisodeRecord & r : records )
    {
        double v = 0.0;
        // Must skip the same records as the first pass; they are already counted in without.
        if ( ! recordNumber( r, name, &v ) || ! std::isfinite( v ) ) continue;
        // the bin its value falls in, by the edges as they are printed
        int i = ( lo == hi ? 0 : static_cast< int >( std::floor( ( v - lo ) / ( hi - lo ) * n ) ) );
        // The quotient is only a first guess: v = hi gives n, which is clamped to the last bin.
        // The loops below then move the index where rounding put it on the wrong side of an edge.
        i = std::max( 0, std::min( n - 1, i ) );
        while ( i > 0 && v < edge( i ) ) --i;
        while ( i < n - 1 && v >= edge( i + 1 ) ) ++i;

        std::size_t k = std::find( b.outcomes.begin(), b.outcomes.end(), r.outcome ) - b.outcomes.begin();
        // An outcome not listed yet gets a new column in every bin, which keeps counts parallel to
        // outcomes. The bins filled so far hold 0 for it.
        if ( k == b.outcomes.size() )
        {
            b.outcomes.push_back( r.outcome );
            for ( BreakdownBin & bin : b.bins ) bin.counts.push_back( 0 );
        }
        ++b.bins[i].counts[k];
        ++b.bins[i].episodes;
        ++b.episodes;
    }
    *out = b;
    return true;
}

} // namespace vesk
