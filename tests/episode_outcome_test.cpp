// Tests of the episode layer's parts: outcome tests on small scenes,
// results files, the summary, the progress line and the picture.

#include <vesk/episode/outcomes.h>
#include <vesk/report/episode_progress.h>
#include <vesk/report/episode_summary.h>
#include <vesk/report/episode_svg.h>
#include <vesk/results/results_merge.h>
#include <vesk/results/results_reader.h>
#include <vesk/results/results_writer.h>
#include <vesk/simparam/server_param.h>
#include <vesk/world/global_visual_sensor.h>

#include "support/files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace vesk;
using vesk_test::temp_path;

namespace {

//! one scene: a see_global (team A on the left), a play mode, and the ball's previous state
class Scene {
public:
    // The members form a chain filled by the constructor: the sensor parses the message, the world
    // is updated from the sensor, the kickable list comes from the world, and the view is built
    // from the last two.
    GlobalVisualSensor sensor;
    GlobalWorldModel world;
    // Kept as a member rather than a local because later tests run a second EpisodeViewBuilder
    // over the same view and have to hand it this list again.
    GlobalWorldModel::PlayerPtrCont kickable;
    EpisodeView view;

    // Builds the whole state at cycle 10, with the previous observation at cycle 9. The default
    // referee_cycle of 9 therefore puts an announcement in the cycle of that previous observation;
    // a case passes 8 or 10 to move it to either side.
    Scene( const std::string & ball,
           const std::string & players,
           const Vector2D & prev_pos,
           const Vector2D & prev_vel,
           const char * referee = nullptr,
           const long referee_cycle = 9 )
    {
        // The time in the message matches the GameTime passed to the parser and the world below.
        // The separating blank is left out when there are no players, so the message ends directly
        // after the ball.
        const std::string msg =
            "(see_global 10 ((g l) -52.5 0) ((g r) 52.5 0) " + ball + ( players.empty() ? "" : " " ) + players + ")";
        // Captures what the parser and the world print, so that it stays out of the test's output;
        // the text is dropped at the end of the capture. GoogleTest permits one stderr capture at
        // a time, so a Scene cannot be constructed inside another capture.
        testing::internal::CaptureStderr();
        sensor.parse( msg.c_str(), 9.4, GameTime( 10, 0 ) );
        world.updateAfterSeeGlobal( sensor, GameTime( 10, 0 ) );
        // Without a referee string the world gets no play mode at all, and refereeSpoke below is
        // false. In that case referee_cycle has no effect.
        if ( referee )
        {
            GameMode mode;
            mode.update( referee, GameTime( referee_cycle, 0 ) );
            // The mode carries the referee's cycle, not the picture's, which lets a case separate
            // an announcement made before the picture from one made in the same cycle.
            world.updatePlayMode( mode, GameTime( referee_cycle, 0 ) );
        }
        world.kickablePlayers( kickable );
        testing::internal::GetCapturedStderr();
        // The episode started at cycle 4 and is now at cycle 10, hence 6 steps. Our side is LEFT,
        // so in these tests OURS selects the left team and THEIRS the right one. The last kicker
        // is not set here; a test that needs one adds it afterwards.
        EpisodeViewBuilder( view, world, kickable )
            .index( 1 )
            .startTime( GameTime( 4, 0 ) )
            .time( GameTime( 10, 0 ) )
            .steps( 6 )
            .prevBall( prev_pos, prev_vel )
            .prevTime( GameTime( 9, 0 ) )
            .startBall( Vector2D( 0.0, 0.0 ) )
            .ourSide( LEFT )
            .refereeSpoke( referee != nullptr );
    }

    // Runs one outcome test on the scene's view and hands back the player it named. The test
    // starts from a fresh EpisodePlayer, so nothing carries over from an earlier call.
    bool holds( OutcomeTest & test, EpisodePlayer * who = nullptr )
    {
        EpisodePlayer p;
        const bool result = test.test( view, p );
        // Copied whatever the result is: after a test that did not hold, the caller sees the
        // player as the test left it, not its own old value.
        if ( who ) *who = p;
        return result;
    }
};

// Serves both as a velocity at rest and as a position at the centre of the field.
const Vector2D ZERO( 0.0, 0.0 );

} // namespace

// Runs each row's scene against the same four tests, so a row also states which outcomes must not
// hold. A ball between the posts has to count as a goal and not as out, and a ball that was
// already over the line at the previous observation counts as neither.
TEST( EpisodeOutcomes, GoalsAndBallsOutOfTheField )
{
    GoalTest goal( "goal" );
    // OURS is relative to the view's side and RIGHT below is absolute. With our side LEFT the two
    // tests select opposite teams, so a goal must satisfy exactly one of them.
    GoalTest left_scores( "goal", TeamSelector::OURS );
    GoalTest right_scores( "goal", TeamSelector::RIGHT );
    BallOutTest out( "out" );

    const struct {
        const char * what;
        const char * ball;
        // The ball's position one observation earlier. Crossing a line is judged from here to the
        // ball now: in the row beside the post the path from (51, 7.5) to (53.5, 8) passes the
        // goal line at a y of about 7.8, outside the goal.
        Vector2D prev;
        // Matters when the ball now lies inside the field. From y 33 with velocity 1.5 it would
        // have reached 34.5, beyond the line, so a ball at rest at y 34 was put back; a ball still
        // moving at y 33.2 was kicked back and never left.
        Vector2D prev_vel;
        const char * referee;
        bool goal;
        // Tells which team scored, not which goal was hit: a ball in the right goal is a goal for
        // the left team. Where goal is false the value is ignored, since the checks below combine
        // it with goal.
        bool left_scores;
        bool out;
    } cases[] = {
        { "into the right goal", "((b) 53.5 2 0 0)", Vector2D( 51.0, 1.0 ), Vector2D( 2.5, 1.0 ), nullptr, true, true,
          false },
        { "into the left goal", "((b) -53 -6 0 0)", Vector2D( -50.5, -5.0 ), ZERO, nullptr, true, false, false },
        // a fast ball seen far behind the goal: the path between the posts counts
        { "through the goal in one step", "((b) 55.3 0.5 2.8 0)", Vector2D( 52.4, 0.5 ), ZERO, nullptr, true, true,
          false },
        { "beside the post", "((b) 53.5 8 0 0)", Vector2D( 51.0, 7.5 ), ZERO, nullptr, false, false, true },
        { "already over the line", "((b) 53.8 0 0.1 0)", Vector2D( 53.6, 0.0 ), ZERO, nullptr, false, false, false },
        { "over the touch line", "((b) 10 34.5 0 0.5)", Vector2D( 10.0, 33.5 ), ZERO, nullptr, false, false, true },
        { "on the line, not over it", "((b) 10 34.08 0 0)", Vector2D( 10.0, 33.5 ), ZERO, nullptr, false, false,
          false },
        // the referee put the ball back at rest: its path went over the line
        { "put back for a kick-in", "((b) 10 34 0 0)", Vector2D( 10.0, 33.0 ), Vector2D( 0.0, 1.5 ), nullptr, false,
          false, true },
        { "put back for a goal kick", "((b) 47 9.16 0 0)", Vector2D( 51.5, 12.0 ), Vector2D( 2.0, 0.0 ), nullptr, false,
          false, true },
        { "turned back by a kick before the line", "((b) 10 33.2 0 -1)", Vector2D( 10.0, 33.0 ), Vector2D( 0.0, 1.5 ),
          nullptr, false, false, false },
        { "still rolling in the field", "((b) 10 20 0 1)", Vector2D( 10.0, 19.0 ), Vector2D( 0.0, 1.0 ), nullptr, false,
          false, false },
        { "the referee's goal", "((b) 0 0 0 0)", ZERO, ZERO, "goal_r_1", true, false, false },
        { "the referee's corner kick", "((b) 52 33 0 0)", Vector2D( 52.0, 33.0 ), ZERO, "corner_kick_l", false, false,
          true },
        { "the referee's kick-in", "((b) 0 34 0 0)", Vector2D( 0.0, 34.0 ), ZERO, "kick_in_r", false, false, true },
        { "a free kick is not out", "((b) 0 0 0 0)", ZERO, ZERO, "free_kick_l", false, false, false },
    };
    for ( const auto & c : cases )
    {
        SCOPED_TRACE( c.what );
        Scene s( c.ball, "", c.prev, c.prev_vel, c.referee );
        EXPECT_EQ( c.goal, s.holds( goal ) );
        EXPECT_EQ( c.goal && c.left_scores, s.holds( left_scores ) );
        // The negation alone would demand a goal for the right team in the rows without a goal, so
        // goal is part of the condition here as well.
        EXPECT_EQ( c.goal && ! c.left_scores, s.holds( right_scores ) );
        EXPECT_EQ( c.out, s.holds( out ) );
    }

    // a referee's play mode from before the episode is not an announcement
    Scene stale( "((b) 0 0 0 0)", "", ZERO, ZERO, "goal_l_1" );
    // A second builder over the same view changes what is set on it and leaves the rest. The goal
    // play mode is still in the world, so this shows that the goal test depends on the
    // refereeSpoke flag and not on the mode alone.
    EpisodeViewBuilder( stale.view, stale.world, stale.kickable ).refereeSpoke( false );
    EXPECT_FALSE( stale.holds( goal ) );

    // the player involved is the last one who could kick the ball
    Scene s( "((b) 53.5 2 0 0)", "", Vector2D( 51.0, 1.0 ), ZERO );
    // Adds the kicker to the finished view. The goal is still found afterwards, which needs the
    // previous ball position given by the constructor, so that value has to survive this second
    // builder.
    EpisodeViewBuilder( s.view, s.world, s.kickable ).lastKicker( EpisodePlayer{ LEFT, 9 } );
    EpisodePlayer who;
    // Asserted rather than expected, because the player says something about the goal only if the
    // test held.
    ASSERT_TRUE( s.holds( goal, &who ) );
    EXPECT_EQ( LEFT, who.side );
    EXPECT_EQ( 9, who.unum );
}

TEST( EpisodeOutcomes, WhereTheBallLeftTheField )
{
    // the referee's lines: a ball's size (0.085) beyond the painted ones
    const double nan = std::numeric_limits< double >::quiet_NaN();
    // Checks ballExit for its answer and for the crossing point. In the first row the ball goes
    // from (51, 1) to (53.5, 2) and meets the line at x 52.585: that is 1.585 of 2.5 along the
    // way, so y is 1 + 0.634 = 1.634.
    const struct {
        const char * what;
        const char * ball;
        Vector2D prev;
        // For a ball put back, the exit is found along this velocity. In the goal kick row (51.5,
        // 12) moves by (2, 0) and crosses at (52.585, 12), although the ball now lies at (47,
        // 9.16).
        Vector2D prev_vel;
        const char * referee;
        // Compared with the previous observation at cycle 9: an announcement in cycle 10 is news
        // and one in cycle 8 is old. The rows without a referee give 0, which the scene does not
        // use.
        long referee_cycle;
        bool left;
        // In the corner kick row the velocity takes the ball from y 33.6 to 34.0, just short of
        // 34.085. The line is extended by 0.485 / 0.4 = 1.2125 steps, which gives x 52 + 0.36375.
        // In the kick-in row 30 + 0.5 is more than 3 m short, so the place stays unknown.
        Vector2D where; //!< NaN: left, but where is not known
    } cases[] = {
        // seen outside: the straight path from the last position inside
        { "into the goal", "((b) 53.5 2 0 0)", Vector2D( 51.0, 1.0 ), Vector2D( 2.5, 1.0 ), nullptr, 0, true,
          Vector2D( 52.585, 1.634 ) },
        { "through the goal in one step", "((b) 55.3 0.5 2.8 0)", Vector2D( 52.4, 0.5 ), ZERO, nullptr, 0, true,
          Vector2D( 52.585, 0.5 ) },
        { "over the touch line", "((b) 10 34.5 0 0.5)", Vector2D( 10.0, 33.5 ), ZERO, nullptr, 0, true,
          Vector2D( 10.0, 34.085 ) },
        { "over the far goal line", "((b) -54 -3 0 0)", Vector2D( -52.0, -1.0 ), ZERO, nullptr, 0, true,
          Vector2D( -52.585, -1.585 ) },
        // put back at once: along the last velocity, not the placement spot
        { "put back for a kick-in", "((b) 10 34 0 0)", Vector2D( 10.0, 33.0 ), Vector2D( 0.0, 1.5 ), nullptr, 0, true,
          Vector2D( 10.0, 34.085 ) },
        { "put back for a goal kick", "((b) 47 9.16 0 0)", Vector2D( 51.5, 12.0 ), Vector2D( 2.0, 0.0 ), nullptr, 0,
          true, Vector2D( 52.585, 12.0 ) },
        // announced: the velocity fell short of the line by the ball's noise
        { "a corner kick announced", "((b) 52 33 0 0)", Vector2D( 52.0, 33.6 ), Vector2D( 0.3, 0.4 ), "corner_kick_l",
          10, true, Vector2D( 52.36375, 34.085 ) },
        { "a kick-in announced after a kick", "((b) 0 34 0 0)", Vector2D( 0.0, 30.0 ), Vector2D( 0.0, 0.5 ),
          "kick_in_r", 10, true, Vector2D( nan, nan ) },
        { "announced before the last observation", "((b) 52 33 0 0)", Vector2D( 52.0, 33.6 ), Vector2D( 0.3, 0.4 ),
          "corner_kick_l", 8, false, ZERO },
        { "a free kick is no placement", "((b) 52 33 0 0)", Vector2D( 52.0, 33.6 ), Vector2D( 0.3, 0.4 ), "free_kick_l",
          10, false, ZERO },
        { "already over the line", "((b) 53.8 0 0.1 0)", Vector2D( 53.6, 0.0 ), ZERO, nullptr, 0, false, ZERO },
        { "on the line, not over it", "((b) 10 34.08 0 0)", Vector2D( 10.0, 33.5 ), ZERO, nullptr, 0, false, ZERO },
        { "turned back by a kick before the line", "((b) 10 33.2 0 -1)", Vector2D( 10.0, 33.0 ), Vector2D( 0.0, 1.5 ),
          nullptr, 0, false, ZERO },
        { "still rolling in the field", "((b) 10 20 0 1)", Vector2D( 10.0, 19.0 ), Vector2D( 0.0, 1.0 ), nullptr, 0,
          false, ZERO },
    };
    for ( const auto & c : cases )
    {
        SCOPED_TRACE( c.what );
        Scene s( c.ball, "", c.prev, c.prev_vel, c.referee, c.referee_cycle );
        // A value that no row expects as an exit, so that the check below can tell whether
        // ballExit wrote to its argument when it answered false.
        Vector2D where( -1.0, -1.0 );
        // Stops the test at a wrong answer, since the branches below choose their check by the
        // expected answer.
        ASSERT_EQ( c.left, s.view.ballExit( &where ) );
        if ( ! c.left )
        {
            EXPECT_EQ( Vector2D( -1.0, -1.0 ), where );
        }
        else if ( std::isnan( c.where.x ) )
        {
            // NaN compares unequal to everything, itself included, so neither an equality nor a
            // tolerance check could confirm it.
            EXPECT_TRUE( std::isnan( where.x ) && std::isnan( where.y ) ) << where.x << ", " << where.y;
        }
        else
        {
            // The crossing point comes out of floating-point interpolation, hence a small
            // tolerance instead of equality.
            EXPECT_NEAR( c.where.x, where.x, 1e-9 );
            EXPECT_NEAR( c.where.y, where.y, 1e-9 );
        }
    }
}

// A catch is recognised in two ways: from the picture, by a ball at rest close to the goalie, or
// from the referee's announcement. The rows cover both, and the near misses of each.
TEST( EpisodeOutcomes, GoalieCatches )
{
    // Team A is on the left, so the goalie B 1 at (50, 0) belongs to THEIRS. The ball at 49.6 is
    // 0.4 m from it and the ball at 47 is 3 m away. The left team has a field player and no goalie
    // in the picture.
    const std::string players = "((p \"A\" 9) 40 0 0 0 0 0) ((p \"B\" 1 goalie) 50 0 0 0 180 0)";
    GoalieCatchTest theirs( "saved", TeamSelector::THEIRS );
    GoalieCatchTest ours( "saved", TeamSelector::OURS );

    const struct {
        const char * what;
        const char * ball;
        const char * referee;
        long referee_cycle;
        bool caught;
        bool ours; // the referee names the left goalie, whom the scene does not show
    } cases[] = {
        { "held at rest in front of the goalie", "((b) 49.6 0 0 0)", nullptr, 9, true, false },
        { "within reach but rolling", "((b) 49.6 0 -0.5 0)", nullptr, 9, false, false },
        { "at rest out of reach", "((b) 47 0 0 0)", nullptr, 9, false, false },
        { "announced by the referee", "((b) 49 0 0 0)", "goalie_catch_ball_r", 9, true, false },
        { "the other goalie's catch", "((b) 49 0 0 0)", "goalie_catch_ball_l", 9, false, true },
        // the goalie's command came in the cycle of the picture, which shows
        // the ball before it: the picture came after the announcement, late
        { "announced in the cycle of the picture", "((b) 48 0 1 0)", "goalie_catch_ball_r", 10, false, false },
    };
    for ( const auto & c : cases )
    {
        SCOPED_TRACE( c.what );
        Scene s( c.ball, players, Vector2D( 49.0, 0.0 ), ZERO, c.referee, c.referee_cycle );
        EpisodePlayer who;
        // The ball's previous position is (49, 0) for all rows; what varies is the ball now, the
        // announcement and its cycle.
        EXPECT_EQ( c.caught, s.holds( theirs, &who ) );
        if ( c.caught )
        {
            // Checked after a catch alone, because the player is not specified by this test when
            // nothing was caught.
            EXPECT_EQ( RIGHT, who.side );
            EXPECT_EQ( 1, who.unum );
        }
        // The player variable can be reused, since holds overwrites it on each call.
        EXPECT_EQ( c.ours, s.holds( ours, &who ) );
        if ( c.ours )
        {
            EXPECT_EQ( LEFT, who.side );
            // The referee's message gives the side but no number, and the picture shows no left
            // goalie to take one from, so the number stays 0.
            EXPECT_EQ( 0, who.unum );
        }
    }
}

// One scene serves all checks here, because none of the tests changes it: the selectors for
// kickable players, the limit of the stopped ball, and a test supplied as a function.
TEST( EpisodeOutcomes, KickableStoppedAndOwnTests )
{
    // A 9 and B 1 (a goalie) can kick, B 1 is nearer; B 2 cannot
    const std::string players = "((p \"A\" 9) 0.9 0 0 0 0 0) ((p \"B\" 1 goalie) -0.5 0 0 0 0 0)"
                                " ((p \"B\" 2) 3 0 0 0 0 0)";
    // B 1 is 0.5 m from the ball and A 9 is 0.9 m, so the nearest player and our nearest player
    // differ. The ball's velocity is a 3-4-5 triangle, which gives its speed of 0.005 without a
    // long fraction.
    Scene s( "((b) 0 0 0.004 0.003)", players, ZERO, ZERO );

    // Not const, unlike the other tables, because holds takes the test by non-const reference; the
    // loop below binds by plain reference for the same reason.
    struct {
        const char * what;
        // The goalie filter is seen to work because B 1, the one opponent in reach, is a goalie:
        // leaving goalies out leaves nobody. Asking for number 2 fails for another reason, as B 2
        // is 3 m away.
        KickableTest test;
        bool holds;
        SideID side;
        int unum;
    } cases[] = {
        { "anybody: the nearest", KickableTest( "k", TeamSelector::EITHER ), true, RIGHT, 1 },
        { "ours", KickableTest( "k", TeamSelector::OURS ), true, LEFT, 9 },
        { "theirs without goalies", KickableTest( "k", TeamSelector::THEIRS, 0, true ), false, NEUTRAL, 0 },
        { "their number 1", KickableTest( "k", TeamSelector::RIGHT, 1 ), true, RIGHT, 1 },
        { "their number 2", KickableTest( "k", TeamSelector::RIGHT, 2 ), false, NEUTRAL, 0 },
    };
    for ( auto & c : cases )
    {
        SCOPED_TRACE( c.what );
        EpisodePlayer who;
        EXPECT_EQ( c.holds, s.holds( c.test, &who ) );
        // Side and number are checked for the failing rows too. They must then be NEUTRAL and 0,
        // so a test may not name a player and afterwards answer false.
        EXPECT_EQ( c.side, who.side );
        EXPECT_EQ( c.unum, who.unum );
    }

    // the ball's speed is 0.005
    BallStoppedTest below( "stopped", 0.0051 );
    // The two limits lie 0.0001 on either side of the speed. A limit equal to the speed is
    // avoided, as its result would hang on rounding.
    BallStoppedTest above( "stopped", 0.0049 );
    EXPECT_TRUE( s.holds( below ) );
    EXPECT_FALSE( s.holds( above ) );

    // The function sees the same view as the built-in tests, and what it writes to its second
    // argument reaches the caller. The 6 cycles and the side come from the Scene constructor.
    FunctionTest own( "far", []( const EpisodeView & v, EpisodePlayer & who ) {
        who.side = RIGHT;
        return v.cycles() == 6 && v.ourSide() == LEFT;
    } );
    EpisodePlayer who;
    EXPECT_TRUE( s.holds( own, &who ) );
    EXPECT_EQ( RIGHT, who.side );
    EXPECT_EQ( "far", own.label() );
    // A default-constructed Function has nothing to call; the test must then answer false instead
    // of trying to call it.
    FunctionTest empty( "none", FunctionTest::Function() );
    EXPECT_FALSE( s.holds( empty ) );
}

//
// records, files and summaries
//

namespace {

// Three consecutive episodes, where the end cycle of one is the start cycle of the next. Together
// they cover a full record, one with neither side nor number, and one with a value missing. The
// expected texts in the tests below spell these numbers out, so a change here must be made there
// too.
std::vector< EpisodeRecord >
sample_records()
{
    std::vector< EpisodeRecord > records( 3 );
    EpisodeRecord & a = records[0];
    a.index = 1;
    a.start_cycle = 0;
    a.end_cycle = 7;
    a.cycles = 7;
    a.outcome = "goal";
    a.side = LEFT;
    a.unum = 9;
    a.ball_start = Vector2D( 41.5, 0.0 );
    a.ball_end = Vector2D( 53.4224, -0.1 );
    // Given to the first record alone. The other two leave ball_out as constructed, which must
    // come out as empty fields in CSV and null in JSON.
    a.ball_out = Vector2D( 52.585, -0.0875 );
    // The first value needs all its digits to be read back as the same double, while 0.1 must stay
    // short in the file.
    a.values = { { "aim_y", 3.746660799253732 }, { "speed", 0.1 } };

    EpisodeRecord & b = records[1];
    b.index = 2;
    b.start_cycle = 7;
    b.end_cycle = 37;
    b.cycles = 30;
    b.outcome = "time, \"out\""; // needs quoting in both formats
    b.ball_start = Vector2D( 41.5, 0.0 );
    b.ball_end = Vector2D( 41.5, 0.0 );
    // NaN is a value that is present but not a number: it is written as nan in CSV and as null in
    // JSON. That differs from a value that is absent, as in the third record.
    b.values = { { "aim_y", std::numeric_limits< double >::quiet_NaN() }, { "speed", -2.5e-7 } };

    EpisodeRecord & c = records[2];
    c.index = 3;
    c.start_cycle = 37;
    c.end_cycle = 41;
    c.cycles = 4;
    c.outcome = "saved";
    c.side = RIGHT;
    c.unum = 1;
    c.ball_start = Vector2D( -1.0, 2.0 );
    c.ball_end = Vector2D( 49.6, 0.25 );
    c.values = { { "speed", 3.0 } }; // no aim_y
    c.unobserved = 2;
    return records;
}

// Compares field by field so that a failure names the field. It needs a helper of its own because
// positions and values may be NaN, which a plain comparison of two equal records would report as
// different.
void
expect_same( const EpisodeRecord & a, const EpisodeRecord & b )
{
    EXPECT_EQ( a.run, b.run );
    EXPECT_EQ( a.index, b.index );
    EXPECT_EQ( a.start_cycle, b.start_cycle );
    EXPECT_EQ( a.end_cycle, b.end_cycle );
    EXPECT_EQ( a.cycles, b.cycles );
    EXPECT_EQ( a.outcome, b.outcome );
    EXPECT_EQ( a.side, b.side );
    EXPECT_EQ( a.unum, b.unum );
    for ( const auto & xy :
          { std::make_pair( a.ball_start.x, b.ball_start.x ), std::make_pair( a.ball_start.y, b.ball_start.y ),
            std::make_pair( a.ball_end.x, b.ball_end.x ), std::make_pair( a.ball_end.y, b.ball_end.y ),
            std::make_pair( a.ball_out.x, b.ball_out.x ), std::make_pair( a.ball_out.y, b.ball_out.y ) } )
    {
        // NaN on the expected side requires NaN on the other. If the expected number is ordinary
        // and the other is NaN, the equality below fails as it should.
        if ( std::isnan( xy.first ) )
            EXPECT_TRUE( std::isnan( xy.second ) );
        else
            EXPECT_EQ( xy.first, xy.second );
    }
    EXPECT_EQ( a.unobserved, b.unobserved );
    // The loop below indexes both lists by the size of the first, so a difference in size has to
    // end the comparison here. The assertion leaves this helper, not the calling test.
    ASSERT_EQ( a.values.size(), b.values.size() );
    for ( std::size_t i = 0; i < a.values.size(); ++i )
    {
        // Names are compared by position, so the order of the values has to survive the file as
        // well.
        EXPECT_EQ( a.values[i].name, b.values[i].name );
        if ( std::isnan( a.values[i].value ) )
            EXPECT_TRUE( std::isnan( b.values[i].value ) );
        else
            EXPECT_EQ( a.values[i].value, b.values[i].value ); // exact: shortest round-trip text
    }
}

} // namespace

// Takes the same records through both formats: the file is counted after each write, its text
// compared with the expected one, and then read back into records.
TEST( EpisodeResults, WrittenLineByLineAndReadBack )
{
    const std::vector< EpisodeRecord > records = sample_records();
    for ( const ResultsFormat format : { ResultsFormat::CSV, ResultsFormat::JSON_LINES } )
    {
        SCOPED_TRACE( format == ResultsFormat::CSV ? "csv" : "jsonl" );
        const std::string path = temp_path( "results" );
        {
            // The block limits the life of the ResultsFile, so the file is read as a whole after
            // the writer is gone.
            ResultsFile file( path, format );
            ASSERT_TRUE( file.isOpen() );
            for ( std::size_t i = 0; i < records.size(); ++i )
            {
                ASSERT_TRUE( file.write( records[i] ) );
                // every record is in the file as soon as it is written
                const std::string text = vesk_test::read_file( path );
                const std::size_t lines = std::count( text.begin(), text.end(), '\n' );
                // CSV has a header line in addition: after the first record it has 2 lines and
                // JSON has 1. The file is read while the writer is still open, so a write that
                // stayed in a buffer would show up here.
                EXPECT_EQ( i + 1 + ( format == ResultsFormat::CSV ? 1 : 0 ), lines );
            }
        }

        const std::string text = vesk_test::read_file( path );
        // The header is in the file after the first write, so its value columns come from the
        // first record. The third record has no aim_y and leaves that field empty to keep speed in
        // its column, while the NaN of the second is written as nan.
        if ( format == ResultsFormat::CSV )
        {
            // where the ball left: empty when it did not
            EXPECT_EQ( "index,start_cycle,end_cycle,cycles,outcome,side,unum,ball_start_x,ball_start_y,"
                       "ball_end_x,ball_end_y,unobserved,ball_out_x,ball_out_y,aim_y,speed\n"
                       "1,0,7,7,goal,l,9,41.5,0,53.4224,-0.1,0,52.585,-0.0875,3.746660799253732,0.1\n"
                       "2,7,37,30,\"time, \"\"out\"\"\",,,41.5,0,41.5,0,0,,,nan,-2.5e-07\n"
                       "3,37,41,4,saved,r,1,-1,2,49.6,0.25,2,,,,3\n",
                       text );
        }
        else
        {
            EXPECT_EQ( "{\"index\":1,\"start_cycle\":0,\"end_cycle\":7,\"cycles\":7,\"outcome\":\"goal\","
                       "\"side\":\"l\",\"unum\":9,\"ball_start_x\":41.5,\"ball_start_y\":0,"
                       "\"ball_end_x\":53.4224,\"ball_end_y\":-0.1,\"unobserved\":0,"
                       "\"ball_out_x\":52.585,\"ball_out_y\":-0.0875,"
                       "\"values\":{\"aim_y\":3.746660799253732,\"speed\":0.1}}",
                       text.substr( 0, text.find( '\n' ) ) );
            // The comma needs no treatment inside a JSON string, but the quotes are escaped. A
            // record without a player has null for both side and number.
            EXPECT_NE( std::string::npos,
                       text.find( "\"outcome\":\"time, \\\"out\\\"\",\"side\":null,\"unum\":null" ) );
            // JSON has no literal for NaN. The key is kept with null, which lets the reader tell a
            // NaN from a value that was left out.
            EXPECT_NE( std::string::npos, text.find( "\"aim_y\":null" ) );
            EXPECT_NE( std::string::npos,
                       text.find( "\"ball_end_y\":0.25,\"unobserved\":2,\"ball_out_x\":null,\"ball_out_y\":null,"
                                  "\"values\":{\"speed\":3}}\n" ) );
        }

        std::ifstream in( path );
        std::vector< EpisodeRecord > back;
        std::ostringstream errors;
        EXPECT_TRUE( readResults( in, path, back, errors ) );
        // A complete file must be read without a message, so the nan, null and empty fields
        // written above are not errors to the reader.
        EXPECT_EQ( "", errors.str() );
        ASSERT_EQ( records.size(), back.size() );
        for ( std::size_t i = 0; i < records.size(); ++i )
        {
            SCOPED_TRACE( i );
            // The third record must come back with one value and the second with two, one of them
            // NaN. An empty CSV field thus means no value, and nan means a value.
            expect_same( records[i], back[i] );
        }
        std::remove( path.c_str() );
    }
}

// A bad line costs that line, while a bad CSV header costs the whole file, because no column after
// it could be assigned. This is why the rows with a faulty header expect no records at all.
TEST( EpisodeResults, BadLinesAreReportedAndTheGoodOnesKept )
{
    const struct {
        const char * what;
        const char * text;
        // The number of records kept. In the first row the line with 3 fields and the line with x
        // for end_cycle are dropped, and the lines with index 1 and 4 remain.
        std::size_t good;
        const char * report;
    } cases[] = {
        { "csv: a short line and a bad number",
          "index,start_cycle,end_cycle,cycles,outcome,side,unum\n"
          "1,0,5,5,goal,l,9\n"
          "2,5,9\n"
          "3,9,x,4,out,,\n"
          "4,9,14,5,out,,\n",
          2,
          "in:3: ***ERROR*** 3 fields where the header has 7; line skipped\n"
          "in:4: ***ERROR*** bad number for end_cycle; line skipped\n" },
        { "csv: no header", "1,0,5,5,goal,l,9\n", 0, "in:1: ***ERROR*** not a results header\n" },
        { "jsonl: a cut line and a bad side",
          "{\"index\":1,\"outcome\":\"goal\",\"values\":{\"a\":1}}\n"
          "{\"index\":2,\"outcome\":\"go\n"
          "{\"index\":3,\"side\":\"x\"}\n"
          "{\"index\":4,\"outcome\":\"out\",\"values\":{}}\n",
          2,
          "in:2: ***ERROR*** bad string for outcome; line skipped\n"
          "in:3: ***ERROR*** bad side; line skipped\n" },
        // names that cannot be told apart
        { "csv: a column named twice", "index,outcome,aim_y,aim_y\n1,goal,1,2\n", 0,
          "in:1: ***ERROR*** the header names the column [aim_y] twice; file skipped\n" },
        { "csv: a drawn value named as a record field", "index,outcome,unobserved,cycles,unobserved\n1,goal,0,5,3\n", 0,
          "in:1: ***ERROR*** the header names the column [unobserved] twice; file skipped\n" },
        { "jsonl: values with a record field's name, a repeated field, a repeated value",
          "{\"index\":1,\"outcome\":\"goal\",\"values\":{\"aim_y\":1}}\n"
          "{\"index\":2,\"cycles\":4,\"values\":{\"cycles\":9}}\n"
          "{\"index\":3,\"index\":4}\n"
          "{\"index\":5,\"values\":{\"a\":1,\"a\":2}}\n"
          "{\"index\":6,\"a\":1,\"values\":{\"a\":2}}\n"
          "{\"index\":7,\"values\":{},\"values\":{}}\n"
          "{\"index\":8,\"values\":{\"run\":2}}\n",
          1,
          "in:2: ***ERROR*** value [cycles] has the name of a record field; line skipped\n"
          "in:3: ***ERROR*** field [index] given twice; line skipped\n"
          "in:4: ***ERROR*** value [a] given twice; line skipped\n"
          "in:5: ***ERROR*** value [a] given twice; line skipped\n"
          "in:6: ***ERROR*** field [values] given twice; line skipped\n"
          "in:7: ***ERROR*** value [run] has the name of a record field; line skipped\n" },
    };
    for ( const auto & c : cases )
    {
        SCOPED_TRACE( c.what );
        std::istringstream in( c.text );
        std::vector< EpisodeRecord > records;
        std::ostringstream errors;
        // One bad line is enough for false, even when other records were read. A caller that stops
        // at false would lose the good ones, which are still delivered.
        EXPECT_FALSE( readResults( in, "in", records, errors ) );
        EXPECT_EQ( c.good, records.size() );
        // In the last JSON row, field a at the top level clashes with a inside values: an unknown
        // top-level field is treated as a value, so both places share one set of names.
        EXPECT_EQ( c.report, errors.str() );
    }
}

// Merges a CSV and a JSON file with an unreadable one between them, and checks both the records
// returned and the file written.
TEST( EpisodeResults, MergeMarksTheRunsAndUnitesTheColumns )
{
    // A modifiable copy, since the third record gets an additional value below.
    std::vector< EpisodeRecord > records = sample_records();
    const std::string a = temp_path( "a.csv" );
    const std::string b = temp_path( "b.jsonl" );
    const std::string out = temp_path( "merged.csv" );
    {
        // Both writers live in this block, so the files are finished before they are merged.
        ResultsFile fa( a, ResultsFormat::CSV );
        fa.write( records[0] );
        fa.write( records[1] );
        ResultsFile fb( b, ResultsFormat::JSON_LINES );
        // A value that the first file does not have; the merged header has to gain a column for
        // it.
        records[2].values.push_back( { "extra", 7.0 } );
        fb.write( records[2] );
    }

    std::vector< EpisodeRecord > merged;
    std::ostringstream errors;
    const std::string missing = temp_path( "missing.csv" );
    // The missing file makes the result false, but the merge goes on with the file after it and
    // still writes the output.
    EXPECT_FALSE( mergeResults( { a, missing, b }, out, ResultsFormat::CSV, merged, errors ) );
    EXPECT_NE( std::string::npos, errors.str().find( "cannot read [" + missing + "]" ) );
    ASSERT_EQ( 3u, merged.size() );
    EXPECT_EQ( 1, merged[0].run );
    EXPECT_EQ( 1, merged[1].run );
    // The run is the position in the list of inputs, counted from 1. The unreadable file keeps its
    // number, so the records of b get 3 and not 2.
    EXPECT_EQ( 3, merged[2].run );

    const std::string text = vesk_test::read_file( out );
    // Position 0 means that the text starts with this header. The run column comes first, and
    // value columns follow in the order in which they first appear, so extra is last.
    EXPECT_EQ( 0u, text.find( "run,index,start_cycle,end_cycle,cycles,outcome,side,unum,"
                              "ball_start_x,ball_start_y,ball_end_x,ball_end_y,unobserved,ball_out_x,ball_out_y,"
                              "aim_y,speed,extra\n" ) );
    // The three empty fields after the unobserved count are both exit coordinates and aim_y; then
    // come speed 3 and extra 7.
    EXPECT_NE( std::string::npos, text.find( "\n3,3,37,41,4,saved,r,1,-1,2,49.6,0.25,2,,,,3,7\n" ) );

    for ( const std::string & p : { a, b, out } ) std::remove( p.c_str() );
}

TEST( EpisodeSummary, CountsSharesLengthsAndRate )
{
    EpisodeSummary s;
    // Declaring a label fixes its place in the table and gives it a row even at a count of 0, as
    // time_out shows below. A label that was not declared, like surprise, is added after the
    // declared ones.
    s.declare( "goal" );
    s.declare( "saved" );
    s.declare( "time_out" );
    for ( const auto & e : std::vector< std::pair< const char *, long > >{
              { "goal", 4 }, { "saved", 6 }, { "goal", 8 }, { "surprise", 2 } } )
    {
        s.add( e.first, e.second );
    }
    s.setSeconds( 2.0 );

    EXPECT_EQ( 4, s.episodes() );
    EXPECT_EQ( 2, s.count( "goal" ) );
    EXPECT_EQ( 0, s.count( "time_out" ) );
    EXPECT_DOUBLE_EQ( 0.25, s.share( "surprise" ) );
    EXPECT_DOUBLE_EQ( 5.0, s.meanCycles() );
    // The mean of 4, 6, 8 and 2 is 5 and the squared deviations add up to 1 + 1 + 9 + 9 = 20. They
    // are divided by 3, one less than the number of episodes, which gives about 2.58.
    EXPECT_DOUBLE_EQ( std::sqrt( 20.0 / 3.0 ), s.sdCycles() );
    EXPECT_EQ( 2, s.minCycles() );
    EXPECT_EQ( 8, s.maxCycles() );
    EXPECT_DOUBLE_EQ( 2.0, s.rate() );

    std::ostringstream os;
    s.print( os );
    EXPECT_EQ( "episodes: 4 in 2.0 s (2.00 episodes/s)\n"
               "  outcome     count   share\n"
               "  goal            2   50.0%\n"
               "  saved           1   25.0%\n"
               "  time_out        0    0.0%\n"
               "  surprise        1   25.0%\n"
               "cycles: mean 5.00, sd 2.58, min 2, max 8\n",
               os.str() );

    EpisodeSummary none;
    // With no episodes and no time set, the share, the deviation and the rate would divide by
    // zero; they have to be 0 instead.
    EXPECT_EQ( 0.0, none.share( "goal" ) );
    EXPECT_EQ( 0.0, none.sdCycles() );
    EXPECT_EQ( 0.0, none.rate() );
}

// Compares whole printed texts. The label column is as wide as the longest label, but at least as
// wide as its head, and the count is right-aligned in the 9 characters after it.
TEST( EpisodeSummary, PrintedLayout )
{
    struct Add {
        const char * label;
        long cycles;
        long unobserved;
    };
    // Must outlive the table, because the Add entries hold pointers into it. At 300 characters it
    // would reveal a label cut by a buffer of fixed size; the head is then padded by 300 - 7 = 293
    // blanks.
    const std::string long_label( 300, 'x' );
    const struct {
        const char * what;
        std::vector< std::string > declared;
        std::vector< Add > added;
        double seconds;
        // When false, the seconds and the rate are left out of the first line, instead of being
        // printed as zeros.
        bool with_time;
        std::string text;
    } cases[] = {
        // the layout of the summaries printed so far, byte for byte
        { "no episodes",
          {},
          {},
          0.0,
          true,
          "episodes: 0 in 0.0 s (0.00 episodes/s)\n"
          "  outcome    count   share\n"
          "cycles: no episodes\n" },
        { "declared, none happened",
          { "goal", "time_out" },
          {},
          0.0,
          true,
          "episodes: 0 in 0.0 s (0.00 episodes/s)\n"
          "  outcome     count   share\n"
          "  goal            0    0.0%\n"
          "  time_out        0    0.0%\n"
          "cycles: no episodes\n" },
        { "a label wider than the head",
          { "a_rather_long_outcome_label", "x" },
          { { "x", 12345678, 0 }, { "a_rather_long_outcome_label", 1, 0 } },
          1234.56,
          true,
          "episodes: 2 in 1234.6 s (0.00 episodes/s)\n"
          "  outcome                        count   share\n"
          "  a_rather_long_outcome_label        1   50.0%\n"
          "  x                                  1   50.0%\n"
          "cycles: mean 6172839.50, sd 8729711.93, min 1, max 12345678\n" },
        // what is new: episodes with unobserved cycles, whole long labels, no time
        { "unobserved cycles",
          { "goal" },
          { { "goal", 4, 0 }, { "goal", 6, 2 }, { "goal", 5, 1 } },
          1.0,
          true,
          "episodes: 3 in 1.0 s (3.00 episodes/s)\n"
          "  outcome    count   share\n"
          "  goal           3  100.0%\n"
          "cycles: mean 5.00, sd 1.00, min 4, max 6\n"
          "unobserved: 2 episodes had cycles no see_global showed\n" },
        { "a label of 300 characters",
          {},
          { { long_label.c_str(), 3, 0 }, { "goal", 3, 0 } },
          2.0,
          true,
          "episodes: 2 in 2.0 s (1.00 episodes/s)\n"
          "  outcome"
              + std::string( 293, ' ' )
              + "    count   share\n"
                "  "
              + long_label
              + "        1   50.0%\n"
                "  goal"
              + std::string( 296, ' ' )
              + "        1   50.0%\n"
                "cycles: mean 3.00, sd 0.00, min 3, max 3\n" },
        { "time not known (merged files)",
          {},
          { { "goal", 3, 0 } },
          0.0,
          false,
          "episodes: 1\n"
          "  outcome    count   share\n"
          "  goal           1  100.0%\n"
          "cycles: mean 3.00, sd 0.00, min 3, max 3\n" },
    };
    for ( const auto & c : cases )
    {
        SCOPED_TRACE( c.what );
        EpisodeSummary s;
        // Declared before the episodes are added, and in the table's order: in the row with the
        // long label, x is added first but still printed second.
        for ( const std::string & d : c.declared ) s.declare( d );
        // The third number counts cycles, whereas the summary counts episodes: cases with 0, 2 and
        // 1 unobserved cycles are printed as 2 episodes, not 3.
        for ( const Add & a : c.added ) s.add( a.label, a.cycles, a.unobserved );
        s.setSeconds( c.seconds );
        std::ostringstream os;
        s.print( os, c.with_time );
        EXPECT_EQ( c.text, os.str() );
    }

    // a record brings its own unobserved count
    EpisodeSummary s;
    EpisodeRecord r;
    r.outcome = "goal";
    r.cycles = 5;
    s.add( r );
    r.unobserved = 1;
    s.add( r );
    // The same record was added twice, first with no unobserved cycle and then with one, so one of
    // the two episodes counts.
    EXPECT_EQ( 1, s.unobservedEpisodes() );
}

TEST( EpisodeProgress, LinePlainAndOff )
{
    typedef EpisodeProgress::Clock Clock;
    // Times are passed in as offsets from this point, so the test covers minutes without waiting
    // and its rates are exact.
    const Clock::time_point t0 = Clock::now();
    EpisodeSummary s;
    s.declare( "goal" );
    s.declare( "time_out" );

    std::ostringstream line_os;
    // Redraws at most once per second, with a width of 200 so that no line in this test is cut.
    EpisodeProgress line( &line_os, EpisodeProgress::LINE, 1.0, 200 );
    line.start( 100, t0 );
    s.add( "goal", 5 );
    // One episode in 0.1 s makes 10 per second; the 99 still to come take 9.9 s, shown as 10 s.
    line.update( s, t0 + std::chrono::milliseconds( 100 ) ); // the first update shows at once
    s.add( "time_out", 30 );
    // This call is 0.4 s after the line was last shown, less than the interval of 1 s, and must
    // write nothing.
    line.update( s, t0 + std::chrono::milliseconds( 500 ) ); // too soon for another
    s.add( "goal", 5 );
    s.add( "goal", 5 );
    line.update( s, t0 + std::chrono::seconds( 2 ) );
    // Writes the line once more, although it was just shown, and ends it with a newline so that
    // later output starts on a fresh line. At 2 s there are 4 episodes, 2 per second, and 96 / 2 =
    // 48 s left.
    line.finish( s, t0 + std::chrono::seconds( 2 ) );
    EXPECT_EQ( "\repisodes 1/100 | goal 100% time_out 0% | 10.0 episodes/s | 10 s left\x1b[K"
               "\repisodes 4/100 | goal 75% time_out 25% | 2.0 episodes/s | 48 s left\x1b[K"
               "\repisodes 4/100 | goal 75% time_out 25% | 2.0 episodes/s | 48 s left\x1b[K\n",
               line_os.str() );

    std::ostringstream plain_os;
    EpisodeProgress plain( &plain_os, EpisodeProgress::PLAIN, 10.0 );
    // A total of 0 means that the number of episodes is not known: the text then has neither a
    // total nor a time left.
    plain.start( 0, t0 );
    // Unlike the redrawn line, plain output does not show its first update at once but waits for
    // the interval of 10 s. The first text comes from the update at 11 s, where 4 / 11 rounds to
    // 0.4.
    plain.update( s, t0 + std::chrono::seconds( 3 ) );
    plain.update( s, t0 + std::chrono::seconds( 11 ) );
    plain.finish( s, t0 + std::chrono::seconds( 400 ) );
    EXPECT_EQ( "episode: progress episodes 4 | goal 75% time_out 25% | 0.4 episodes/s\n"
               "episode: progress episodes 4 | goal 75% time_out 25% | 0.0 episodes/s\n",
               plain_os.str() );

    // time left in minutes and hours; a long line is cut to the width
    EpisodeProgress long_run( nullptr, EpisodeProgress::LINE );
    long_run.start( 100000, t0 );
    // 4 episodes in 8 s make 0.5 per second. The remaining 99996 take 199992 s, which is 55 h 33
    // min and 12 s. The text can be formatted without an output stream.
    EXPECT_NE( nullptr, std::strstr( long_run.format( s, t0 + std::chrono::seconds( 8 ) ), "| 55 h 33 min left" ) );
    long_run.start( 60, t0 );
    // Here 56 episodes remain, which take 112 s at the same rate.
    EXPECT_NE( nullptr, std::strstr( long_run.format( s, t0 + std::chrono::seconds( 8 ) ), "| 1 min 52 s left" ) );

    std::ostringstream off_os;
    EpisodeProgress off( &off_os, EpisodeProgress::OFF );
    off.start( 10, t0 );
    off.update( s, t0 + std::chrono::seconds( 100 ) );
    off.finish( s, t0 + std::chrono::seconds( 100 ) );
    // A stream is given and far more than an interval has passed, so the silence comes from the
    // mode alone, also at the finish.
    EXPECT_EQ( "", off_os.str() );

    EpisodeProgress::Mode mode = EpisodeProgress::OFF;
    EXPECT_TRUE( EpisodeProgress::parseMode( "auto", -1, &mode ) ); // not a terminal
    EXPECT_EQ( EpisodeProgress::PLAIN, mode );
    // A mode given by name is taken as it is; the terminal matters when auto has to choose.
    EXPECT_TRUE( EpisodeProgress::parseMode( "line", 0, &mode ) );
    EXPECT_EQ( EpisodeProgress::LINE, mode );
    EXPECT_FALSE( EpisodeProgress::parseMode( "loud", 0, &mode ) );
}

// Draws bare start and end points, without trajectories, and picks single features out of the SVG
// text instead of comparing it whole.
TEST( EpisodePicture, PointsBarAndLegend )
{
    EpisodeSummary s;
    s.declare( "goal" );
    s.declare( "time_out" );
    s.add( "goal", 5 );
    s.add( "goal", 5 );
    s.add( "time_out", 30 );

    std::vector< EpisodePoint > points( 3 );
    points[0].start = Vector2D( 41.5, 0.0 );
    points[0].end = Vector2D( 53.0, 1.0 );
    // An index into the summary's labels in the order of declaration: 0 is goal and 1 is time_out.
    points[0].outcome = 0;
    points[1].start = Vector2D( 41.5, 0.0 );
    points[1].end = Vector2D( 500.0, -500.0 );
    points[1].outcome = 0;
    points[2].start = Vector2D( 41.5, 0.0 );
    // An end that is not known. This is the third point and the limit below is 2, so it counts in
    // the title and is not drawn.
    points[2].end = Vector2D( std::nan( "" ), 0.0 );
    points[2].outcome = 1;

    std::ostringstream os;
    // The title holds the characters that XML reserves, which have to appear escaped in the text.
    writeEpisodeSvg( os, points, s, "penalty <A&B>", 2 );
    const std::string svg = os.str();

    EXPECT_EQ( 0u, svg.find( "<?xml" ) );
    // The closing tag with its newline is 7 characters long, so this demands that nothing follows
    // it.
    EXPECT_EQ( svg.size() - 7, svg.rfind( "</svg>\n" ) );
    EXPECT_NE( std::string::npos, svg.find( "penalty &lt;A&amp;B&gt; \xe2\x80\x94 3 episodes (the first 2 drawn)" ) );
    // two drawn episodes: two rings and two dots, each a straight line
    const auto count = [&]( const std::string & part ) {
        std::size_t n = 0;
        for ( std::size_t p = svg.find( part ); p != std::string::npos; p = svg.find( part, p + 1 ) ) ++n;
        return n;
    };
    EXPECT_EQ( 2u, count( "fill=\"none\" stroke=\"" + std::string( outcomeColour( 0, "goal" ) ) + "\"" ) );
    EXPECT_EQ( 2u, count( "r=\"3\" fill=\"" + std::string( outcomeColour( 0, "goal" ) ) + "\"" ) );
    EXPECT_EQ( 2u, count( "<polyline " ) );
    // the far end is clamped to the drawing, 5 m beyond the lines: the
    // view reaches from 3 m before the start to there
    EXPECT_NE( std::string::npos, svg.find( "x 34 to 58 m, y -39 to 4 m" ) ) << svg.substr( 0, 600 );
    // The legend uses the whole summary: 2 of 3 episodes, although just two episodes are drawn.
    EXPECT_NE( std::string::npos, svg.find( "goal 66.7% (2)</text>" ) );
    EXPECT_NE( std::string::npos, svg.find( "time_out 33.3% (1)</text>" ) );
    // Asked with the index that goal has, so the grey has to come from the label time_out and not
    // from its place in the order.
    EXPECT_STREQ( "#a9a9a9", outcomeColour( 0, "time_out" ) );
}

namespace {

//! the polylines of a picture, each as its points in pixels
std::vector< std::vector< std::pair< double, double > > >
polylines( const std::string & svg )
{
    std::vector< std::vector< std::pair< double, double > > > all;
    // Expects points to be the first attribute of the element; a change in the writer's attribute
    // order would leave this list empty.
    const std::string key = "<polyline points=\"";
    for ( std::size_t p = svg.find( key ); p != std::string::npos; p = svg.find( key, p + 1 ) )
    {
        // Cuts out the text between the quotes: it starts after the key, and its length is the
        // position of the closing quote less that start.
        std::istringstream in( svg.substr( p + key.size(), svg.find( '"', p + key.size() ) - p - key.size() ) );
        std::vector< std::pair< double, double > > line;
        double x = 0.0, y = 0.0;
        // Takes up the comma between x and y. The extraction stops at the first pair it cannot
        // read, and the line keeps the points read so far.
        char comma = 0;
        while ( in >> x >> comma >> y ) line.emplace_back( x, y );
        all.push_back( line );
    }
    return all;
}

} // namespace

TEST( EpisodePicture, RealPathsPlayersAndWhereTheBallLeftZoomedToThePlay )
{
    EpisodeSummary s;
    // The order gives goal index 0, wide 1 and time_out 2, which selects the colours checked
    // further down.
    for ( const char * label : { "goal", "wide", "time_out" } ) s.declare( label );

    // a cross from the right wing, then a shot into the goal: the path
    // bends once; the ball left the field at (52.585, 1)
    EpisodeRecord cross;
    cross.outcome = "goal";
    cross.ball_start = Vector2D( 40.0, 20.0 );
    cross.ball_end = Vector2D( 53.2, 1.1 );
    cross.ball_out = Vector2D( 52.585, 1.0 );
    TrajectoryData t;
    t.players = { { LEFT, 9, false }, { RIGHT, 1, true } };
    // One list of positions per player, in the order of players above; the loop adds one entry to
    // each list per cycle, in step with the ball.
    t.positions.resize( 2 );
    for ( int i = 1; i <= 20; ++i )
    {
        // ten steps along the wing's cross, ten to the goal
        t.cycles.push_back( i );
        // Both legs are straight: step 10 ends the first at (45, 2), and from there the ball moves
        // by (0.75, -0.1) per step.
        t.ball.push_back( i <= 10 ? Vector2D( 40.0 + 0.5 * i, 20.0 - 1.8 * i )
                                  : Vector2D( 45.0 + 0.75 * ( i - 10 ), 2.0 - 0.1 * ( i - 10 ) ) );
        t.positions[0].push_back( Vector2D( 44.0, 0.0 ) );
        t.positions[1].push_back( Vector2D( 51.0, 0.0 ) );
    }
    t.ball.back() = cross.ball_end; // seen in the net
    // The last recorded cycle. The path has to end at ball_out and not at the ball's position in
    // the net, which was set as the last point above.
    t.out_cycle = 20;
    t.ball_out = cross.ball_out;

    // a shot wide, put back at the corner of the goal area: drawn to where it left
    EpisodeRecord wide;
    wide.outcome = "wide";
    wide.ball_start = Vector2D( 41.5, 0.0 );
    // Differs clearly from the exit point below, so the picture shows which of the two was used.
    wide.ball_end = Vector2D( 47.0, -9.16 );
    wide.ball_out = Vector2D( 52.585, -7.5 );

    EpisodePicture picture;
    picture.add( cross, s.indexOf( "goal" ), &t );
    // No trajectory is given, so the path can be no more than the straight line from the start to
    // the exit, the two points expected below.
    picture.add( wide, s.indexOf( "wide" ) );
    s.add( "goal", 20 );
    s.add( "wide", 5 );
    ASSERT_EQ( 2u, picture.episodes().size() );
    // the cross: its start, its bend and where it left; the rest is on those lines
    EXPECT_EQ( 3u, picture.episodes()[0].path_size );
    // The points of all episodes lie in one list, and the first episode begins at index 0. The
    // steps shortly before the exit lie about 0.01 m off the straight line to it, so dropping them
    // takes a small tolerance.
    EXPECT_EQ( Vector2D( 45.0, 2.0 ), picture.pathPoints()[1] );
    EXPECT_EQ( Vector2D( 52.585, 1.0 ), picture.pathPoints()[2] );
    EXPECT_EQ( 2u, picture.episodes()[0].players_size );

    std::ostringstream os;
    writeEpisodeSvg( os, picture, s, "two" );
    const std::string svg = os.str();
    const auto lines = polylines( svg );
    // The two checks below index the list, so the count is asserted first.
    ASSERT_EQ( 2u, lines.size() );
    EXPECT_EQ( 3u, lines[0].size() );
    EXPECT_EQ( 2u, lines[1].size() );
    // in the colours of the drill's order
    EXPECT_NE( std::string::npos, svg.find( "stroke=\"" + std::string( outcomeColour( 0, "goal" ) ) + "\"/>" ) );
    EXPECT_NE( std::string::npos, svg.find( "stroke=\"" + std::string( outcomeColour( 1, "wide" ) ) + "\"/>" ) );
    // the players where they began: the taker a diamond, the goalie a square
    EXPECT_NE( std::string::npos, svg.find( "l3.5 3.5l-3.5 3.5l-3.5 -3.5z\" fill=\"#2f6df0\"" ) );
    EXPECT_NE( std::string::npos, svg.find( "width=\"6\" height=\"6\" fill=\"#111111\"" ) );

    // zoomed to what is drawn and 3 m around it: x 37 to 55.585, widened to
    // 24 m within 5 m beyond the goal line (33.5 to 57.5); y -10.5 to 23;
    // where the wide shot left, not where it was put back
    EXPECT_NE( std::string::npos, svg.find( "x 34 to 58 m, y -10 to 23 m" ) ) << svg.substr( 0, 700 );
    const double x0 = 33.5, y0 = -10.5;
    // Repeats the writer's mapping to find a dot's pixels. The drawn height of 33.5 m is the
    // tighter bound: 560 / 33.5 is about 16.7 pixels per metre, against 880 / 24 = 36.7 for the
    // width.
    const double scale = std::min( 24.0, std::min( 880.0 / 24.0, 560.0 / 33.5 ) );
    // Centres the 24 m in a width of 640 pixels: they take about 401, which leaves about 119 on
    // either side.
    const double ox = ( 640.0 - 24.0 * scale ) / 2.0;
    char out_dot[64];
    // Formatted with one decimal like the picture's own text, since the comparison is by string.
    // The exit at (52.585, -7.5) becomes about cx 438.4 and cy 84.1.
    std::snprintf( out_dot, sizeof( out_dot ), "cx=\"%.1f\" cy=\"%.1f\"", ox + ( 52.585 - x0 ) * scale,
                   34.0 + ( -7.5 - y0 ) * scale );
    EXPECT_NE( std::string::npos, svg.find( out_dot ) ) << out_dot;
    std::snprintf( out_dot, sizeof( out_dot ), "cx=\"%.1f\" cy=\"%.1f\"", ox + ( 47.0 - x0 ) * scale,
                   34.0 + ( -9.16 - y0 ) * scale );
    // The same calculation for the spot where the ball was put back; no dot may be there.
    EXPECT_EQ( std::string::npos, svg.find( out_dot ) ) << out_dot;

    // beyond its bound a picture counts episodes without keeping them
    EpisodePicture small( 1 );
    // The bound is 1, so the second call adds to the number offered and not to the episodes kept.
    // That is how a picture can still state the full number of episodes.
    small.add( wide, 1 );
    small.add( wide, 1 );
    EXPECT_EQ( 1u, small.episodes().size() );
    EXPECT_EQ( 2u, small.offered() );
}
