// In-process tests of the stand-in server's field and parameter sets.

#include <gtest/gtest.h>

#include "standin_field.h"
#include "standin_params.h"
#include "standin_random.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace standin;

namespace {

FieldConfig
config( std::vector< Placement > placements = {} )
{
    FieldConfig c;
    c.placements = std::move( placements );
    return c;
}

} // namespace

TEST( StandinField, ClockStandsBeforeKickOffAndBallFollowsDecayAndSpeedLimit )
{
    ParamSet params;
    Field field( params, config() );
    std::vector< std::string > said;

    field.step( said );
    field.step( said );
    EXPECT_EQ( field.cycle(), 0 );
    EXPECT_EQ( field.stopped(), 2 );

    field.moveBall( 0, 0, true, 5.0, 0.0 ); // faster than ball_speed_max 3
    field.step( said );
    EXPECT_EQ( field.cycle(), 0 ); // nothing moves while the clock stands
    EXPECT_DOUBLE_EQ( field.ballPos().x, 0.0 );

    field.changeMode( "play_on", said );
    ASSERT_EQ( said, std::vector< std::string >{ "play_on" } );
    field.step( said );
    EXPECT_EQ( field.cycle(), 1 );
    EXPECT_EQ( field.stopped(), 0 );
    EXPECT_DOUBLE_EQ( field.ballPos().x, 3.0 );
    EXPECT_DOUBLE_EQ( field.ballVel().x, 3.0 * 0.94 );
    field.step( said );
    EXPECT_DOUBLE_EQ( field.ballPos().x, 3.0 + 3.0 * 0.94 );

    // an announced decay is the decay that applies
    ParamSet slow;
    ASSERT_TRUE( slow.override( "ball_decay=0.5", false ) );
    Field other( slow, config() );
    other.changeMode( "play_on", said );
    other.moveBall( 0, 0, true, 2.0, 0.0 );
    other.step( said );
    EXPECT_DOUBLE_EQ( other.ballVel().x, 1.0 );
}

TEST( StandinField, KickableAreaFollowsThePlayerType )
{
    ParamSet params;
    // 1.085 is the kickable area of the default type: strictly less is kickable
    Field near( params, config( { { 'l', 1, { 1.084, 0.0 } } } ) );
    Field edge( params, config( { { 'l', 1, { 1.085, 0.0 } } } ) );
    EXPECT_TRUE( near.existKickablePlayer() );
    EXPECT_FALSE( edge.existKickablePlayer() );

    // a type with a wider margin reaches the ball from the same spot
    int wide = -1;
    for ( const PlayerTypeValues & t : params.types() )
    {
        if ( t.kickable_margin > 0.7 + 1.0e-3 )
        {
            wide = t.id;
            break;
        }
    }
    ASSERT_GE( wide, 0 );
    EXPECT_EQ( edge.changePlayerType( "MORVEL", 1, wide ), Field::MOVE_OK );
    EXPECT_TRUE( edge.existKickablePlayer() );
    EXPECT_EQ( edge.changePlayerType( "NOBODY", 1, wide ), Field::MOVE_NO_TEAM );
    EXPECT_EQ( edge.changePlayerType( "RIVALS", 5, wide ), Field::MOVE_NO_PLAYER );
}

TEST( StandinField, PlayersChaseOnlyALaunchedBall )
{
    ParamSet params;
    Field field( params, config( { { 'l', 1, { 20.0, 0.0 } } } ) );
    std::vector< std::string > said;
    field.changeMode( "play_on", said );

    field.moveBall( 0, 0, true, 0.0, 0.0 ); // a reset: everybody waits
    field.step( said );
    EXPECT_DOUBLE_EQ( field.players()[0].pos.x, 20.0 );

    field.moveBall( 0, 0, true, 2.0, 0.0 );
    long cycles = 0;
    while ( ! field.existKickablePlayer() && cycles < 100 )
    {
        const double before = field.players()[0].pos.x;
        field.step( said );
        ++cycles;
        // never faster than the default type's top speed (1.0 per cycle)
        EXPECT_LE( before - field.players()[0].pos.x, 1.0 + 1.0e-9 );
    }
    EXPECT_LT( cycles, 100 );
}

namespace {

//! "CYCLE TEXT" of each announcement, joined by "|"
std::string
joined( const Field::Said & said )
{
    std::string out;
    for ( const Announcement & a : said )
    {
        if ( ! out.empty() ) out += '|';
        out += std::to_string( a.cycle ) + ' ' + a.text;
    }
    return out;
}

//! steps until the referee says something, at most limit steps
Field::Said
step_until_said( Field & field, const int limit )
{
    Field::Said said;
    for ( int i = 0; i < limit && said.empty(); ++i ) field.step( said );
    return said;
}

//! one player a side, no goalies, nobody moving unless told
FieldConfig
duel( const Behaviour left, const Behaviour right )
{
    FieldConfig c;
    c.left_size = 1;
    c.right_size = 1;
    c.right_goalie = 0;
    c.left_behaviour = left;
    c.right_behaviour = right;
    c.placements = { { 'l', 1, { -0.5, 0.0 } }, { 'r', 1, { 0.5, 0.0 } } };
    return c;
}

} // namespace

TEST( StandinField, BallOverALineGetsTheRealRefereesCall )
{
    ParamSet params;
    ASSERT_TRUE( params.override( "kick_rand=0", false ) );
    params.buildTypes( 18 );
    const struct {
        const char * name;
        char toucher; // the side that kicked the ball last, 0 for nobody
        Vec ball;     // where the trainer then puts the ball, and its velocity
        Vec vel;
        const char * said;
        const char * mode;
        Vec placed; // where the referee puts the ball
    } cases[] = {
        { "untouched over a touch line", 0, { 10, 33 }, { 0, 0.6 }, "3 drop_ball|3 play_on", "play_on", { 10, 34 } },
        { "left touched last", 'l', { 10, 33 }, { 0, 0.6 }, "3 kick_in_r", "kick_in_r", { 10, 34 } },
        { "right touched last", 'r', { -20, -33 }, { 0, -0.6 }, "3 kick_in_l", "kick_in_l", { -20, -34 } },
        { "untouched beside the right goal",
          0,
          { 51.5, 20 },
          { 0.6, 0 },
          "3 goal_kick_r",
          "goal_kick_r",
          { 47, 9.16 } },
        { "an attacker touched it last",
          'l',
          { 51.5, -20 },
          { 0.6, 0 },
          "3 goal_kick_r",
          "goal_kick_r",
          { 47, -9.16 } },
        { "a defender touched it last",
          'r',
          { 51.5, 20 },
          { 0.6, 0 },
          "3 corner_kick_l",
          "corner_kick_l",
          { 51.5, 33 } },
        { "left defender, left goal line",
          'l',
          { -51.5, -20 },
          { -0.6, 0 },
          "3 corner_kick_r",
          "corner_kick_r",
          { -51.5, -33 } },
        { "into the right goal", 0, { 51.5, 0 }, { 0.6, 0 }, "3 goal_l_1", "goal_l", { 52.664, 0 } },
        { "inside the post", 'r', { -51.5, 7.05 }, { -0.6, 0 }, "3 goal_r_1", "goal_r", { -52.664, 7.05 } },
        { "just wide of the post", 0, { 51.5, 7.1 }, { 0.6, 0 }, "3 goal_kick_r", "goal_kick_r", { 47, 9.16 } },
    };
    for ( const auto & c : cases )
    {
        SCOPED_TRACE( c.name );
        Field field( params, duel( c.toucher == 'l' ? Behaviour::KICK : Behaviour::STILL,
                                   c.toucher == 'r' ? Behaviour::KICK : Behaviour::STILL ) );
        Field::Said said;
        field.changeMode( "play_on", said );
        if ( c.toucher == 'r' ) field.moveBall( 0.6, 0.0, false, 0, 0 ); // kickable by r1 only
        field.step( said );
        EXPECT_EQ( field.kicks(), c.toucher ? 1 : 0 );

        // a trainer's move does not change who touched the ball last
        field.moveBall( c.ball.x, c.ball.y, true, c.vel.x, c.vel.y );
        said.clear();
        field.step( said );
        field.step( said );
        EXPECT_EQ( joined( said ), c.said );
        EXPECT_EQ( field.mode(), c.mode );
        EXPECT_NEAR( field.ballPos().x, c.placed.x, 1.0e-9 );
        EXPECT_NEAR( field.ballPos().y, c.placed.y, 1.0e-9 );
        EXPECT_EQ( field.ballVel().x, 0.0 );
    }
}

TEST( StandinField, AfterAGoalTheClockStandsThenTheOtherTeamKicksOff )
{
    ParamSet params;
    FieldConfig c;
    c.left_size = 2;
    c.right_size = 2;
    c.right_goalie = 0;
    c.left_behaviour = Behaviour::STILL;
    c.right_behaviour = Behaviour::STILL;
    c.placements = { { 'l', 2, { 20, 5 } }, { 'r', 2, { 3, 0 } } };
    Field field( params, c );
    Field::Said said;
    field.changeMode( "play_on", said );
    field.moveBall( 51.5, 0.0, true, 0.6, 0.0 );
    EXPECT_EQ( joined( step_until_said( field, 5 ) ), "2 goal_l_1" );
    EXPECT_EQ( field.mode(), "goal_l" );
    EXPECT_EQ( field.scoreLeft(), 1 );
    EXPECT_EQ( field.cycle(), 2 );

    // fifty steps with the clock standing, then the kick-off starts the next cycle
    for ( int i = 1; i <= 50; ++i )
    {
        said.clear();
        field.step( said );
        ASSERT_TRUE( said.empty() ) << i;
        ASSERT_EQ( field.cycle(), 2 );
        ASSERT_EQ( field.stopped(), i );
    }
    said.clear();
    field.step( said );
    EXPECT_EQ( joined( said ), "2 kick_off_r" );
    EXPECT_EQ( field.cycle(), 3 );
    EXPECT_EQ( field.stopped(), 0 );
    EXPECT_DOUBLE_EQ( field.ballPos().x, 0.0 );
    // everybody in the own half, the left team out of the centre circle
    const Player & l2 = field.players()[1];
    const Player & r2 = field.players()[3];
    EXPECT_LT( l2.pos.x, 0.0 );
    EXPECT_NEAR( std::hypot( l2.pos.x, l2.pos.y ), 9.15 + 0.3, 1.0e-9 );
    EXPECT_NEAR( std::hypot( r2.pos.x, r2.pos.y ), 3.0, 1.0e-9 ); // the kicking team may stay
    field.step( said );
    EXPECT_EQ( field.cycle(), 4 ); // a kick-off runs the clock

    // a goal for a team without players scores nothing
    FieldConfig empty = c;
    empty.left_size = 0;
    empty.placements.clear();
    Field alone( params, empty );
    alone.changeMode( "play_on", said );
    alone.moveBall( 51.5, 0.0, true, 0.6, 0.0 );
    EXPECT_EQ( joined( step_until_said( alone, 5 ) ), "2 goal_l_0" );
}

TEST( StandinField, EachModeRunsOrStopsTheClockAsTheRealServerDoes )
{
    ParamSet params;
    const struct {
        const char * mode;
        Vec ball;
        const char * announced; // when the trainer sets the mode
        long pause;             // steps with the clock standing; 0: the clock runs
        const char * next;      // what ends the pause
    } cases[] = {
        { "kick_in_l", { 10, 34 }, "0 kick_in_l", 0, "" },
        { "drop_ball", { 10, 0 }, "0 drop_ball", 0, "" },
        { "goal_r", { 0, 0 }, "", 50, "0 kick_off_l" },
        { "offside_l", { 10, 0 }, "0 offside_l", 30, "0 free_kick_r" },
        { "illegal_defense_r", { 10, 0 }, "0 illegal_defense_r", 30, "0 free_kick_l" },
        { "back_pass_r", { 40, 0 }, "0 back_pass_r", 30, "0 indirect_free_kick_l" },
        { "foul_charge_l", { 10, 0 }, "0 foul_charge_l", 30, "0 free_kick_r" },
        { "foul_push_l", { -45, 0 }, "0 foul_push_l", 30, "0 indirect_free_kick_r" },
        { "free_kick_fault_l", { 10, 0 }, "0 free_kick_fault_l", 30, "0 free_kick_r" },
        { "catch_fault_r", { 40, 0 }, "0 catch_fault_r", 30, "0 free_kick_l" },
    };
    for ( const auto & c : cases )
    {
        SCOPED_TRACE( c.mode );
        Field field( params, duel( Behaviour::STILL, Behaviour::STILL ) );
        field.moveBall( c.ball.x, c.ball.y, false, 0, 0 );
        Field::Said said;
        field.changeMode( c.mode, said );
        EXPECT_EQ( joined( said ), c.announced );
        for ( long i = 1; i <= c.pause; ++i )
        {
            said.clear();
            field.step( said );
            ASSERT_TRUE( said.empty() ) << i;
            ASSERT_EQ( field.cycle(), 0 );
            ASSERT_EQ( field.stopped(), i );
        }
        said.clear();
        field.step( said );
        EXPECT_EQ( joined( said ), c.next );
        EXPECT_EQ( field.cycle(), 1 );
        EXPECT_EQ( field.stopped(), 0 );
    }
}

TEST( StandinField, SetPlaysNobodyTakesAndAStuckBallAreDropped )
{
    ParamSet params;
    const struct {
        const char * name;
        const char * mode;
        Vec ball;
        const char * said;
        Vec dropped;
    } cases[] = {
        // the timer runs from the step after the trainer's change
        { "kick in", "kick_in_l", { 10, 34 }, "100 drop_ball|100 play_on", { 10, 34 } },
        // a goal kick's drop ball goes out of the penalty area
        { "goal kick", "goal_kick_r", { 47, 9.16 }, "100 drop_ball|100 play_on", { 36.0 - 1.0e-10, 20.16 + 1.0e-10 } },
        // the ball lies within 3 m of where it was for drop_ball_time cycles
        { "stuck where it was", "play_on", { 0, 0 }, "100 drop_ball|100 play_on", { 0, 0 } },
        { "stuck after a move", "play_on", { 10, 10 }, "101 drop_ball|101 play_on", { 10, 10 } },
    };
    for ( const auto & c : cases )
    {
        SCOPED_TRACE( c.name );
        Field field( params, duel( Behaviour::STILL, Behaviour::STILL ) );
        Field::Said said;
        field.changeMode( c.mode, said );
        field.moveBall( c.ball.x, c.ball.y, false, 0, 0 );
        said = step_until_said( field, 200 );
        EXPECT_EQ( joined( said ), c.said );
        EXPECT_NEAR( field.ballPos().x, c.dropped.x, 1.0e-9 );
        EXPECT_NEAR( field.ballPos().y, c.dropped.y, 1.0e-9 );
    }

    // a drop ball sends every player 9.15 m away from the ball
    Field field( params, duel( Behaviour::STILL, Behaviour::STILL ) );
    Field::Said said;
    field.changeMode( "drop_ball", said );
    for ( const Player & p : field.players() )
    {
        EXPECT_GT( std::hypot( p.pos.x, p.pos.y ), 9.15 + 0.3 );
    }
}

TEST( StandinField, KicksFollowTheRealKickRate )
{
    ParamSet params;
    ASSERT_TRUE( params.override( "kick_rand=0", false ) ); // no kick noise
    params.buildTypes( 18 );
    const struct {
        const char * name;
        Vec ball; // the kicker stands at the centre facing the right goal
        Vec vel;
        Vec mate;     // a teammate, or far behind
        double shoot; // --shoot-distance
        double speed; // ball speed reported after the kick step
        double dir;   // its direction, degrees
    } cases[] = {
        // full power, touching the body straight ahead: 100 * 0.027 = ball_accel_max
        { "touching, ahead", { 0.385, 0 }, { 0, 0 }, { -30, 0 }, 200, 2.7 * 0.94, 0.0 },
        // at the edge of the kickable area, rate 0.027 * (1 - 0.25)
        { "edge, ahead", { 1.085, 0 }, { 0, 0 }, { -30, 0 }, 200, 2.025 * 0.94, 0.0 },
        // at the edge straight behind, rate 0.027 * (1 - 0.25 - 0.25)
        { "edge, behind", { -1.085, 0 }, { 0, 0 }, { -30, 0 }, 200, 1.35 * 0.94, 0.0 },
        // beyond the kickable area nothing happens
        { "out of reach", { 1.086, 0 }, { 0, 0 }, { -30, 0 }, 200, 0.0, 0.0 },
        // a moving ball: full power towards the goal, added to its velocity
        { "moving ball",
          { 0.385, 0 },
          { 0, 1 },
          { -30, 0 },
          200,
          std::hypot( 1.0 - 2.7 / std::sqrt( 10.0 ), 8.1 / std::sqrt( 10.0 ) ) * 0.94,
          std::atan2( 1.0 - 2.7 / std::sqrt( 10.0 ), 8.1 / std::sqrt( 10.0 ) ) * 180.0 / 3.14159265358979323846 },
        // far from goal: a pass to the teammate ahead, just fast enough to pass it
        { "pass", { 0.385, 0 }, { 0, 0 }, { 20.385, 0 }, 25, 23.0 * 0.06 * 0.94, 0.0 },
        // a pass is never slower than 1 m per cycle
        { "short pass", { 0.385, 0 }, { 0, 0 }, { 5.385, 0 }, 25, 1.0 * 0.94, 0.0 },
        // nobody ahead: a long ball at full power
        { "long ball", { 0.385, 0 }, { 0, 0 }, { -30, 0 }, 25, 2.7 * 0.94, 0.0 },
    };
    for ( const auto & c : cases )
    {
        SCOPED_TRACE( c.name );
        FieldConfig config = duel( Behaviour::KICK, Behaviour::STILL );
        config.left_size = 2;
        config.right_size = 0;
        config.shoot_distance = c.shoot;
        config.placements = { { 'l', 1, { 0, 0 } }, { 'l', 2, c.mate } };
        Field field( params, config );
        Field::Said said;
        field.changeMode( "play_on", said );
        field.moveBall( c.ball.x, c.ball.y, true, c.vel.x, c.vel.y );
        field.step( said );
        const double speed = std::hypot( field.ballVel().x, field.ballVel().y );
        EXPECT_NEAR( speed, c.speed, 1.0e-9 );
        if ( c.speed > 0.0 )
        {
            EXPECT_EQ( field.kicks(), 1 );
            EXPECT_NEAR( std::atan2( field.ballVel().y, field.ballVel().x ) * 180.0 / 3.14159265358979323846, c.dir,
                         1.0e-6 );
        }
    }
}

TEST( StandinField, GoalieCatchesInItsAreaHoldsThenTheBallIsDropped )
{
    const struct {
        const char * name;
        const char * probability;
        Vec goalie;
        Vec ball;
        Vec vel;
        const char * said; // up to the first referee message, at most 20 steps
        int catches;
    } cases[] = {
        { "caught", "1", { 50, 0 }, { 44, 0 }, { 2, 0 }, "2 goalie_catch_ball_r|2 free_kick_r", 1 },
        // a failed catch punches the ball back and bans catching for five cycles
        { "punched", "0", { 50, 0 }, { 44, 0 }, { 2, 0 }, "", 0 },
        // outside its penalty area a goalie stays and lets the ball pass
        { "outside the area", "1", { 30, 0 }, { 24, 0.5 }, { 2, 0 }, "", 0 },
    };
    for ( const auto & c : cases )
    {
        SCOPED_TRACE( c.name );
        ParamSet params;
        ASSERT_TRUE( params.override( std::string( "catch_probability=" ) + c.probability, false ) );
        FieldConfig config;
        config.left_size = 0;
        config.right_size = 1;
        config.right_goalie = 1;
        config.placements = { { 'r', 1, c.goalie } };
        Field field( params, config );
        Field::Said said;
        field.changeMode( "play_on", said );
        field.moveBall( c.ball.x, c.ball.y, true, c.vel.x, c.vel.y );
        said.clear();
        double min_vx = c.vel.x;
        for ( int i = 0; i < 20 && said.empty(); ++i )
        {
            field.step( said );
            min_vx = std::min( min_vx, field.ballVel().x );
        }
        EXPECT_EQ( joined( said ), c.said );
        EXPECT_EQ( field.catches(), c.catches );
        if ( std::string( c.name ) == "punched" )
        {
            EXPECT_LT( min_vx, 0.0 );
        }
        if ( std::string( c.name ) == "outside the area" )
        {
            EXPECT_GT( field.ballPos().x, 40.0 );
        }
        if ( c.catches == 0 ) continue;

        // held in front of the goalie until the free kick times out
        ASSERT_NE( field.catcher(), nullptr );
        const Player & g = *field.catcher();
        EXPECT_NEAR( std::hypot( field.ballPos().x - g.pos.x, field.ballPos().y - g.pos.y ), 0.385, 1.0e-9 );
        EXPECT_EQ( field.mode(), "free_kick_r" );
        said = step_until_said( field, 200 );
        EXPECT_EQ( joined( said ), "102 drop_ball|102 play_on" );
        EXPECT_EQ( field.catcher(), nullptr );
        EXPECT_NEAR( field.ballPos().x, 36.0, 1.0e-6 ); // out of the penalty area
    }

    // a goalie does not catch a teammate's pass back: a kicking goalie kicks it
    ParamSet params;
    FieldConfig config;
    config.left_size = 0;
    config.right_size = 2;
    config.right_goalie = 1;
    config.right_behaviour = Behaviour::KICK;
    config.placements = { { 'r', 1, { 50, 0 } }, { 'r', 2, { 0.5, 0 } } };
    Field field( params, config );
    Field::Said said;
    field.changeMode( "play_on", said );
    field.step( said );
    ASSERT_EQ( field.kicks(), 1 );
    field.moveBall( 44, 0, true, 2, 0 );
    said.clear();
    for ( int i = 0; i < 5; ++i ) field.step( said );
    EXPECT_EQ( joined( said ), "" );
    EXPECT_EQ( field.catches(), 0 );
    EXPECT_GE( field.kicks(), 2 );
}

TEST( StandinField, AKickTakesASetPlayOnlyForItsTeam )
{
    ParamSet params;
    ASSERT_TRUE( params.override( "kick_rand=0", false ) );
    params.buildTypes( 18 );
    const struct {
        const char * mode;
        Vec ball;
        Vec kicker;        // the left player, facing the right goal
        const char * said; // within ten steps
        long kicks;
    } cases[] = {
        { "kick_in_l", { 10, 34 }, { 9.7, 33.9 }, "0 play_on", 1 },
        { "free_kick_l", { -20, 5 }, { -20.4, 5 }, "0 play_on", 1 },
        { "kick_in_r", { 10, 34 }, { 9.7, 33.9 }, "", 0 },
        // a goal kick is in play once the ball has left the penalty area
        { "goal_kick_l", { -47, 9.16 }, { -47.4, 9.16 }, "5 play_on", 1 },
    };
    for ( const auto & c : cases )
    {
        SCOPED_TRACE( c.mode );
        FieldConfig config = duel( Behaviour::KICK, Behaviour::KICK );
        config.right_size = 0;
        config.placements = { { 'l', 1, c.kicker } };
        Field field( params, config );
        field.moveBall( c.ball.x, c.ball.y, false, 0, 0 );
        Field::Said said;
        field.changeMode( c.mode, said );
        said = step_until_said( field, 10 );
        EXPECT_EQ( joined( said ), c.said );
        EXPECT_EQ( field.kicks(), c.kicks );
    }
}

TEST( StandinParams, OverridesAndCorruptionKeepTheMessageShape )
{
    ParamSet params;
    ASSERT_TRUE( params.override( "ball_speed_max=2.5", false ) );
    ASSERT_TRUE( params.override( "aaa_new=1", false ) );
    ASSERT_TRUE( params.override( "lcm_step=600", false ) );
    EXPECT_FALSE( params.override( "no_value", false ) );

    const std::string named = params.serverParamMessage( 9.4 );
    EXPECT_EQ( named.rfind( "(server_param (aaa_new 1)(audio_cut_dist 50)", 0 ), 0u ) << named;
    EXPECT_NE( named.find( "(ball_speed_max 2.5)" ), std::string::npos );
    EXPECT_EQ( named.find( "lcm_step" ), std::string::npos ); // positional only

    std::istringstream positional( params.serverParamMessage( 7.0 ) );
    std::vector< std::string > tokens;
    for ( std::string t; positional >> t; ) tokens.push_back( t );
    ASSERT_EQ( tokens.size(), 104u );
    EXPECT_EQ( tokens[31], "2.5" );
    EXPECT_EQ( tokens[75], "600" );

    Random rng( 3 );
    const std::string see = "(see_global 5 ((g r) 52.5 0) ((g l) -52.5 0) ((b) 1 2 0.5 0))";
    const std::string bad = corruptNumbers( see, rng, 0.0 );
    EXPECT_NE( bad, see ); // at least one value is replaced
    EXPECT_EQ( std::count( bad.begin(), bad.end(), '(' ), std::count( see.begin(), see.end(), '(' ) );
    EXPECT_NE( bad.find( "((g r)" ), std::string::npos ); // words stay
}
