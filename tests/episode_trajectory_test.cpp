// What a trajectory keeps of an episode: the recorder's bounds (the
// players it follows, the thinning of long episodes, the unobserved
// ranges), its JSON line and the reader of such lines.

#include <vesk/episode/episode_trajectory.h>
#include <vesk/results/trajectory_file.h>
#include <vesk/results/trajectory_reader.h>
#include <vesk/world/global_visual_sensor.h>
#include <vesk/world/global_world_model.h>

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace vesk;

namespace {

// NaN stands for a point that was not observed. It compares unequal even to itself, so the tests
// look for it with std::isnan or compare the JSON text, where it appears as null.
const double NaN = std::numeric_limits< double >::quiet_NaN();

//! a world model fed see_globals of team A (left) and B (right)
class Field {
public:
    // The two members are used in a fixed order: the sensor parses a message first, then the world
    // model is updated from the sensor for the same cycle.
    GlobalVisualSensor sensor;
    GlobalWorldModel world;

    //! the ball at (x, 0), and the players given ("((p \"A\" 9) 40 0 0 0 0 0) ...")
    void see( const long cycle, const double x, const std::string & players )
    {
        // std::to_string gives six decimals, so x = 41 goes in as 41.000000. The extra space is
        // added only when there are players to separate from the ball.
        const std::string msg = "(see_global " + std::to_string( cycle ) + " ((g l) -52.5 0) ((g r) 52.5 0) ((b) "
                                + std::to_string( x ) + " 0 0 0)" + ( players.empty() ? "" : " " ) + players + ")";
        // Whatever parsing and updating print to stderr is captured and dropped, to keep the test
        // output readable. The capture must be ended by the matching Get call below, because
        // googletest allows one stderr capture at a time.
        testing::internal::CaptureStderr();
        sensor.parse( msg.c_str(), 9.4, GameTime( cycle, 0 ) );
        world.updateAfterSeeGlobal( sensor, GameTime( cycle, 0 ) );
        testing::internal::GetCapturedStderr();
    }
};

// The players are listed neither by side nor by number (A 9, B 1, A 2), so the expected order l2,
// l9, r1 can't come from the message order alone. Their unums differ, which lets a test tell them
// apart by number.
const std::string THREE = "((p \"A\" 9) 40 1 0 0 0 0) ((p \"B\" 1 goalie) 50 2 0 0 180 0) ((p \"A\" 2) -10 3 0 0 0 0)";

// Appending to an empty string gives the whole line for one trajectory. Comparing these strings
// also works for data with NaN points, which operator== on doubles would call different.
std::string
json( const TrajectoryData & t )
{
    std::string s;
    appendTrajectoryJson( s, t );
    return s;
}

} // namespace

TEST( EpisodeTrajectory, FollowsTheNamedPlayersOrEveryOne )
{
    // The goalie flag is false here although the message marks B 1 as goalie. The expected id is
    // still r1g, so the flag in the data has to come from what was seen, not from the named
    // player.
    const TrajectoryPlayer keeper = { RIGHT, 1, false };
    const TrajectoryPlayer taker = { LEFT, 9, false };
    const TrajectoryPlayer absent = { LEFT, 7, false };
    const struct {
        const char * what;
        std::vector< TrajectoryPlayer > named;
        std::vector< std::string > ids; //!< side, unum, goalie of each followed player, in order
    } cases[] = {
        { "every one, left before right, by number", {}, { "l2-", "l9-", "r1g" } },
        { "the named ones, in their order", { keeper, taker }, { "r1g", "l9-" } },
        { "named twice counts once", { taker, taker }, { "l9-" } },
        { "one not on the field", { absent }, { "l7-" } },
    };
    for ( const auto & c : cases )
    {
        SCOPED_TRACE( c.what );
        Field f;
        EpisodeTrajectory t;
        t.reserve( 10 );
        // An empty list of names, count 0, means every player is followed.
        t.begin( 3, 100, c.named.data(), c.named.size() );
        f.see( 101, 41.0, THREE );
        f.see( 102, 42.0, THREE );
        // The world was updated but add was never called, so finishing must leave the episode
        // without samples.
        t.finish( 102, "goal", Vector2D( 52.585, 0.5 ), 102 );

        // The reference is taken before the second begin and read after it, so data() must keep
        // referring to the recorder's live data when an episode starts anew.
        const TrajectoryData & d = t.data();
        EXPECT_EQ( 0u, d.size() ); // nothing was added yet
        // The same recorder starts again without another reserve: its capacity lasts beyond one
        // episode, and nothing of the finished one may remain.
        t.begin( 3, 100, c.named.data(), c.named.size() );
        f.see( 101, 41.0, THREE );
        t.add( 101, f.world );
        f.see( 102, 42.0, THREE );
        t.add( 102, f.world );
        t.finish( 102, "goal", Vector2D( 52.585, 0.5 ), 102 );

        std::vector< std::string > ids;
        for ( const TrajectoryPlayer & p : d.players )
        {
            ids.push_back( std::string( p.side == LEFT ? "l" : "r" ) + std::to_string( p.unum )
                           + ( p.goalie ? "g" : "-" ) );
        }
        EXPECT_EQ( c.ids, ids );
        // This has to stop the case on failure, since ball[1] and positions[k][0] are indexed
        // below.
        ASSERT_EQ( 2u, d.size() );
        EXPECT_EQ( ( std::vector< long >{ 101, 102 } ), d.cycles );
        EXPECT_EQ( Vector2D( 42.0, 0.0 ), d.ball[1] );
        for ( std::size_t k = 0; k < d.players.size(); ++k )
        {
            // The outer index of positions is the player, in the order of players, and the inner
            // one is the sample. A followed player who is not on the field still has an entry for
            // each sample, with both coordinates NaN.
            const Vector2D & p = d.positions[k][0];
            if ( d.players[k].unum == 7 )
                EXPECT_TRUE( std::isnan( p.x ) && std::isnan( p.y ) );
            else if ( d.players[k].unum == 9 )
                EXPECT_EQ( Vector2D( 40.0, 1.0 ), p );
            else if ( d.players[k].unum == 1 )
                EXPECT_EQ( Vector2D( 50.0, 2.0 ), p );
            else
                EXPECT_EQ( Vector2D( -10.0, 3.0 ), p );
        }
        EXPECT_EQ( 102, d.end_cycle );
        EXPECT_EQ( "goal", d.outcome );
        EXPECT_EQ( Vector2D( 52.585, 0.5 ), d.ball_out );
        EXPECT_EQ( 102, d.out_cycle );
    }
}

TEST( EpisodeTrajectory, LongEpisodesAreThinnedAndTheLastCycleKept )
{
    // Each row gives the capacity, the number of cycles added and the expected step and samples.
    // With capacity 4 and 9 cycles, 1 2 3 4 fill it; the fifth thins them to 1 3 and the step
    // becomes 2; 5 and 7 fill it again; the ninth thins to 1 5, the step becomes 4 and 9 is kept.
    // The last cycle is kept even off the step and beyond the capacity: capacity 2 with 7 cycles
    // ends as 1 5 7, three samples.
    const struct {
        std::size_t capacity;
        long observations;
        long every;
        std::vector< long > cycles;
    } cases[] = {
        { 10, 5, 1, { 1, 2, 3, 4, 5 } },
        { 4, 4, 1, { 1, 2, 3, 4 } },
        // full at the fifth: 1 3 kept, then every second, the last aside
        { 4, 5, 2, { 1, 3, 5 } },
        { 4, 6, 2, { 1, 3, 5, 6 } },
        { 4, 9, 4, { 1, 5, 9 } },
        { 4, 12, 4, { 1, 5, 9, 12 } },
        { 2, 7, 4, { 1, 5, 7 } },
        // a capacity below 2 is 2
        { 1, 3, 2, { 1, 3 } },
    };
    for ( const auto & c : cases )
    {
        SCOPED_TRACE( std::to_string( c.capacity ) + " for " + std::to_string( c.observations ) );
        Field f;
        EpisodeTrajectory t;
        t.reserve( c.capacity );
        t.begin( 1, 0, nullptr, 0 );
        for ( long i = 1; i <= c.observations; ++i )
        {
            f.see( i, static_cast< double >( i ), THREE );
            t.add( i, f.world );
        }
        // An episode that ends without the ball going out passes a default Vector2D and -1; the
        // data must then hold NaN and -1.
        t.finish( c.observations, "time_out", Vector2D(), -1 );
        const TrajectoryData & d = t.data();
        EXPECT_EQ( c.every, d.every );
        EXPECT_EQ( c.cycles, d.cycles );
        // The loop indexes ball by the positions in cycles, so unequal sizes must end the test
        // here.
        ASSERT_EQ( d.cycles.size(), d.ball.size() );
        for ( std::size_t i = 0; i < d.size(); ++i )
        {
            // the ball at x = cycle: the samples stay with their cycles
            EXPECT_EQ( static_cast< double >( d.cycles[i] ), d.ball[i].x );
            // Thinning has to drop the same samples for each player as for the ball, or the
            // positions would no longer match their cycles.
            for ( std::size_t k = 0; k < d.players.size(); ++k ) EXPECT_EQ( d.size(), d.positions[k].size() );
        }
        EXPECT_TRUE( std::isnan( d.ball_out.x ) );
        EXPECT_EQ( -1, d.out_cycle );
    }

    // nothing recorded without a capacity
    Field f;
    // reserve is left out on purpose: begin, add and finish must still be callable and simply
    // store nothing.
    EpisodeTrajectory off;
    off.begin( 1, 0, nullptr, 0 );
    f.see( 1, 1.0, THREE );
    off.add( 1, f.world );
    off.finish( 1, "x", Vector2D(), -1 );
    EXPECT_EQ( 0u, off.data().size() );
}

TEST( EpisodeTrajectory, UnobservedCyclesAsRanges )
{
    EpisodeTrajectory t;
    // The capacity bounds the list of unobserved ranges as well as the samples, here to three.
    t.reserve( 3 );
    t.begin( 1, 0, nullptr, 0 );
    t.addUnobserved( 4, 4 );
    t.addUnobserved( 5, 6 ); // joins the last
    t.addUnobserved( 9, 9 );
    t.addUnobserved( 12, 11 ); // empty: nothing
    t.addUnobserved( 20, 21 );
    t.addUnobserved( 30, 30 ); // no room for a fourth: the third widens
    t.finish( 40, "x", Vector2D(), -1 );
    // 4-4 and 5-6 touch and become 4-6, while 9 leaves a gap after 6 and opens a new range.
    // Widening 20-21 to take in 30 also covers 22 to 29, which were never reported: once the list
    // is full, its last range may claim more than was added.
    const std::vector< std::pair< long, long > > expected = { { 4, 6 }, { 9, 9 }, { 20, 30 } };
    EXPECT_EQ( expected, t.data().unobserved );
}

TEST( EpisodeTrajectory, JsonLineReadBackExactly )
{
    TrajectoryData t;
    t.index = 7;
    t.start_cycle = 120;
    t.end_cycle = 126;
    t.outcome = "wide \"<out>\"";
    t.every = 2;
    t.cycles = { 121, 123, 125, 126 };
    t.ball = { Vector2D( 43.5659, 1.2744 ), Vector2D( NaN, NaN ), Vector2D( 0.1, -1e-7 ), Vector2D( 52.0, 33.0 ) };
    t.players = { { LEFT, 9, false }, { RIGHT, 1, true } };
    t.positions = { { Vector2D( 1, 2 ), Vector2D( 3, 4 ), Vector2D( NaN, NaN ), Vector2D( 5, 6 ) },
                    { Vector2D( 51.2, -0.02 ), Vector2D( 51, 0 ), Vector2D( 50.5, 0.25 ), Vector2D( 50, 0.5 ) } };
    t.unobserved = { { 124, 124 } };
    // The second coordinate needs 16 significant digits, so a writer that rounds to fewer would
    // fail the comparison.
    t.ball_out = Vector2D( 52.585, 6.837929862475441 );
    t.out_cycle = 126;

    const std::string line = json( t );
    // The whole text is compared, which fixes the order of the keys as well as the number format.
    // The run is not set in t and has no key in the line.
    EXPECT_EQ( "{\"index\":7,\"start_cycle\":120,\"end_cycle\":126,\"outcome\":\"wide \\\"\\u003cout\\u003e\\\"\","
               "\"every\":2,\"cycles\":[121,123,125,126],"
               "\"ball\":[[43.5659,1.2744],null,[0.1,-1e-07],[52,33]],"
               "\"players\":[{\"side\":\"l\",\"unum\":9,\"goalie\":false,\"pos\":[[1,2],[3,4],null,[5,6]]},"
               "{\"side\":\"r\",\"unum\":1,\"goalie\":true,\"pos\":[[51.2,-0.02],[51,0],[50.5,0.25],[50,0.5]]}],"
               "\"unobserved\":[[124,124]],\"ball_out\":[52.585,6.837929862475441],\"out_cycle\":126}",
               line );

    std::string head;
    appendTrajectoryHead( head, "penalty", 300 );
    EXPECT_EQ( "{\"drill\":\"penalty\",\"trajectory_format\":1,\"max_cycles\":300}", head );

    TrajectoryData merged = t;
    // With a run set, the value must survive writing and reading, as checked on back[1] below.
    merged.run = 3;
    merged.ball_out = Vector2D( NaN, NaN );
    merged.out_cycle = -1;
    // The input is a head line, a trajectory, a blank line and a second trajectory. The head
    // yields only the drill name and the blank line is passed over, so two trajectories come back.
    std::istringstream in( head + "\n" + line + "\n\n" + json( merged ) + "\n" );
    std::vector< TrajectoryData > back;
    std::ostringstream errors;
    std::string drill;
    ASSERT_TRUE( readTrajectories( in, "t", back, errors, &drill ) ) << errors.str();
    EXPECT_EQ( "penalty", drill );
    ASSERT_EQ( 2u, back.size() );
    // Writing the data read and comparing the text checks the written fields at once, NaN points
    // included.
    EXPECT_EQ( line, json( back[0] ) );
    EXPECT_EQ( json( merged ), json( back[1] ) );
    EXPECT_EQ( 3, back[1].run );
    EXPECT_TRUE( std::isnan( back[0].ball[1].x ) );
    EXPECT_EQ( "wide \"<out>\"", back[0].outcome );
}

TEST( EpisodeTrajectory, NumbersInTheirShortestExactForm )
{
    // as std::to_chars writes them, also where the writer does not ask it:
    // the see_globals' few decimals, and every other kind of number
    std::mt19937 engine( 7 );
    // The engine's seed is fixed, so a failing value turns up again on the next run with the same
    // library.
    std::uniform_real_distribution< double > field( -70.0, 70.0 );
    // The hand-picked values include negative zero, whose sign must be kept, numbers on both sides
    // of 0.01 and of 10000, and very large and very small ones that need an exponent.
    std::vector< double > values = {
        0.0, -0.0, 0.01,      -0.01,       0.05,  0.009999, 9999.5, 10000.0, 1e-7, 52.585, 6.837929862475441,
        0.1, 0.3,  1.0 / 3.0, 123456789.0, 1e300, -2.5e-7
    };
    for ( int i = 0; i < 20000; ++i )
    {
        const double v = field( engine );
        values.push_back( v );                                               // any double
        values.push_back( std::round( v * 1e4 ) / 1e4 );                     // 4 decimals, as the stand-in prints
        // std::to_string gives at least eight characters, of which the first seven are kept:
        // 12.345678 becomes 12.3456.
        values.push_back( std::stod( std::to_string( v ).substr( 0, 7 ) ) ); // 6 significant digits, as rcssserver
    }
    for ( const double v : values )
    {
        // The shortest form of a double takes at most 24 characters, so the buffer always
        // suffices. to_chars writes no terminator, hence the string is built up to r.ptr.
        char buf[32];
        const std::to_chars_result r = std::to_chars( buf, buf + sizeof( buf ), v );
        std::string ours;
        appendJsonNumber( ours, v );
        // Stops at the first mismatch instead of reporting thousands; the value is printed with
        // it.
        ASSERT_EQ( std::string( buf, r.ptr ), ours ) << v;
    }
}

TEST( EpisodeTrajectory, BadLinesAreReportedAndSkipped )
{
    // Has no outcome, every, unobserved or ball_out, yet must be accepted: a line may leave these
    // out.
    const std::string good = "{\"index\":1,\"start_cycle\":0,\"end_cycle\":2,\"cycles\":[1,2],\"ball\":[[0,0],[1,0]],"
                             "\"players\":[]}";
    // Two positions match the two cycles of the good line, so 23 copies can be refused only for
    // their number, one above the limit of 22.
    const std::string player = "{\"side\":\"l\",\"unum\":1,\"goalie\":false,\"pos\":[[0,0],[1,1]]}";
    std::string many = "[";
    for ( int i = 0; i < 23; ++i ) many += ( i ? "," : "" ) + player;
    many += "]";
    // Replaces the first occurrence of from in the good line. The text must occur there exactly,
    // otherwise find returns npos and replace throws.
    const auto with = [&]( const std::string & from, const std::string & to ) {
        std::string s = good;
        s.replace( s.find( from ), from.size(), to );
        return s;
    };
    // Most rows change one place of the good line, so the message can be traced to that change.
    // 1e99 is a valid double but no possible cycle and gets the field's own message, while 1e999
    // overflows a double and fails the whole line as JSON. The deeply nested arrays of the last
    // row are well-formed but refused as well.
    const struct {
        std::string line;
        const char * why;
    } cases[] = {
        { "not json", "not a JSON object" },
        { "[1,2]", "not a JSON object" },
        { good + "x", "not a JSON object" },
        { good.substr( 0, 30 ), "not a JSON object" },
        { with( "\"index\":1", "\"index\":-1" ), "bad index" },
        { with( "\"index\":1", "\"index\":1.5" ), "bad index" },
        { with( "\"index\":1", "\"index\":\"1\"" ), "bad index" },
        { with( "\"end_cycle\":2", "\"end_cycle\":1e99" ), "bad start_cycle or end_cycle" },
        { with( "\"cycles\":[1,2]", "\"cycles\":[1,null]" ), "bad cycle" },
        { with( "\"cycles\":[1,2]", "\"cycles\":{}" ), "no cycles" },
        { with( "[[0,0],[1,0]]", "[[0,0]]" ), "ball is not one point per cycle" },
        { with( "[[0,0],[1,0]]", "[[0,0],[1,0,2]]" ), "ball is not one point per cycle" },
        { with( "[[0,0],[1,0]]", "[[0,0],[1,\"0\"]]" ), "ball is not one point per cycle" },
        { with( "[[0,0],[1,0]]", "[[0,0],[1,1e999]]" ), "not a JSON object" },
        { with( "\"players\":[]", "\"players\":" + many ), "more than 22 players" },
        { with( "\"players\":[]", "\"players\":[1]" ), "bad player" },
        { with( "\"players\":[]", "\"players\":[{\"side\":\"x\",\"unum\":1,\"pos\":[[0,0],[1,1]]}]" ),
          "bad player side" },
        { with( "\"players\":[]", "\"players\":[{\"side\":\"l\",\"unum\":12,\"pos\":[[0,0],[1,1]]}]" ),
          "bad player unum" },
        { with( "\"players\":[]", "\"players\":[{\"side\":\"l\",\"unum\":1,\"pos\":[[0,0]]}]" ),
          "pos is not one point per cycle" },
        { with( "\"players\":[]", "\"players\":[],\"unobserved\":[[5,4]]" ), "bad unobserved range" },
        { with( "\"players\":[]", "\"players\":[],\"ball_out\":[1]" ), "bad ball_out" },
        { with( "\"players\":[]", "\"players\":[],\"every\":0" ), "bad every" },
        { with( "\"players\":[]", "\"players\":[],\"x\":[[[[[[[[1]]]]]]]]" ), "not a JSON object" },
    };
    for ( const auto & c : cases )
    {
        SCOPED_TRACE( c.line );
        // The bad line sits between two good ones, which shows that reading goes on after it.
        // There is no head line here, and that alone is no error.
        std::istringstream in( good + "\n" + c.line + "\n" + good + "\n" );
        std::vector< TrajectoryData > read;
        std::ostringstream errors;
        // A single skipped line makes the result false, though the good lines are still delivered.
        EXPECT_FALSE( readTrajectories( in, "t.jsonl", read, errors ) );
        EXPECT_EQ( 2u, read.size() );
        // Lines are counted from 1, so the bad one is 2. Comparing the full text also proves that
        // nothing else was reported.
        EXPECT_EQ( "t.jsonl:2: ***ERROR*** " + std::string( c.why ) + "; line skipped\n", errors.str() );
    }
}
