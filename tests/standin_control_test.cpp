// In-process tests of the players that clients control on the stand-in's
// field: joining, the real server's models, the referee's view of them,
// and their messages.

#include <gtest/gtest.h>

#include "standin_field.h"
#include "standin_params.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace standin;

namespace {

//! parameters and field together: the field keeps a reference to its parameters
struct Pitch {
    ParamSet params;
    std::unique_ptr< Field > field;
    std::vector< std::string > said;

    explicit Pitch( const std::vector< std::string > & overrides = { "player_rand=0", "ball_rand=0", "kick_rand=0" },
                    const int left = 1,
                    const int right = 0,
                    const std::uint32_t seed = 1 )
    {
        for ( const std::string & o : overrides ) params.override( o, false );
        params.buildTypes( 18 );
        FieldConfig c;
        c.left_size = left;
        c.right_size = right;
        c.left_behaviour = c.right_behaviour = Behaviour::STILL;
        c.server_models = true;
        c.seed = seed;
        field.reset( new Field( params, c ) );
        // out of the way of the players the tests place: a placed player collides
        field->moveBall( 0, 30, false, 0, 0 );
    }

    //! a client for the team, its player's index
    int join( const std::string & team = "MORVEL", const bool goalie = false, const double version = 19 )
    {
        int index = -1;
        const char side = field->claimSide( team );
        if ( ! side || field->joinClient( side, goalie, version, &index ) != Field::JOIN_OK ) return -1;
        return index;
    }

    const Player & player( const int i ) const { return field->players()[i]; }
    void step() { field->step( said ); }
    void playOn() { field->changeMode( "play_on", said ); }
    void place(
        const int i, const double x, const double y, const double body, const double vx = 0.0, const double vy = 0.0 )
    {
        const Player & p = player( i );
        field->movePlayer( field->teamName( p.side ), p.unum, x, y, true, body, true, vx, vy );
    }
    bool heard( const std::string & text ) const
    {
        for ( const std::string & s : said )
        {
            if ( s == text ) return true;
        }
        return false;
    }
};

constexpr double RAD = M_PI / 180.0;

//! the real server's defaults: every noise on
const std::vector< std::string > DEFAULT_NOISE;

} // namespace

TEST( StandinControl, ClientsJoinAsOnTheRealServer )
{
    // the stand-in's teams: MORVEL with 3 players and no goalie, RIVALS with 2 and goalie 1
    ParamSet params;
    FieldConfig c;
    c.server_models = true;
    Field field( params, c );

    const struct {
        const char * team;
        bool goalie;
        Field::JoinResult result;
        char side;
        int unum;
    } joins[] = {
        { "RIVALS", false, Field::JOIN_OK, 'r', 2 }, // a field player skips the goalie's number
        { "RIVALS", true, Field::JOIN_OK, 'r', 1 },  // a goalie takes its team's goalie
        { "RIVALS", false, Field::JOIN_NO_PLAYER, 'r', 0 },
        { "NEWTEAM", false, Field::JOIN_OK, 'l', 1 },   // a new name takes the free side
        { "MORVEL", false, Field::JOIN_NO_TEAM, 0, 0 }, // which is no longer MORVEL
        { "NEWTEAM", true, Field::JOIN_OK, 'l', 2 },    // a team without goalie: the lowest free number keeps goal
        { "NEWTEAM", true, Field::JOIN_NO_PLAYER, 'l', 0 },
        { "NEWTEAM", false, Field::JOIN_OK, 'l', 3 },
        { "NEWTEAM", false, Field::JOIN_NO_PLAYER, 'l', 0 },
    };
    for ( const auto & j : joins )
    {
        SCOPED_TRACE( std::string( j.team ) + ( j.goalie ? " goalie" : "" ) );
        const char side = field.claimSide( j.team );
        EXPECT_EQ( side, j.side );
        int index = -1;
        const Field::JoinResult r = side ? field.joinClient( side, j.goalie, 19, &index ) : Field::JOIN_NO_TEAM;
        ASSERT_EQ( r, j.result );
        if ( r != Field::JOIN_OK ) continue;
        const Player & p = field.players()[index];
        EXPECT_EQ( p.side, j.side );
        EXPECT_EQ( p.unum, j.unum );
        EXPECT_EQ( p.goalie, j.goalie || ( j.side == 'r' && j.unum == 1 ) );
        EXPECT_TRUE( p.client.on );
    }
    EXPECT_EQ( field.config().left_name, "NEWTEAM" );
    EXPECT_EQ( field.config().right_name, "RIVALS" );

    // a player whose client left is the stand-in's again, and free to take
    field.leaveClient( 0 );
    EXPECT_FALSE( field.players()[0].client.on );
    int index = -1;
    ASSERT_EQ( field.joinClient( 'l', false, 19, &index ), Field::JOIN_OK );
    EXPECT_EQ( index, 0 );

    // without the server's models nobody joins
    FieldConfig plain;
    Field other( params, plain );
    EXPECT_EQ( other.claimSide( "MORVEL" ), 0 );
}

TEST( StandinControl, DashTurnAndKickFollowTheRealModels )
{
    // one step from rest: the dash's push is power x dash_power_rate x
    // effort x the direction's rate (side 0.4, back 0.7), the body keeps
    // its direction unless the legs differ
    const struct {
        const char * what;
        double power, dir;
        char leg; //!< 0: both legs; 'l' then the right leg's power is right_power
        double right_power;
        double dx, dy, body;
    } dashes[] = {
        { "forward", 100, 0, 0, 0, 0.6, 0, 0 },
        { "half power", 50, 0, 0, 0, 0.3, 0, 0 },
        { "to the left side", 100, 90, 0, 0, 0, 0.24, 0 },
        { "to the right side", 100, -90, 0, 0, 0, -0.24, 0 },
        { "backwards", 100, 180, 0, 0, -0.42, 0, 0 },
        { "back and to the side", 30, 135, 0, 0, -0.07000357, 0.07000357, 0 },
        { "negative power: none below min_dash_power 0", -60, 0, 0, 0, 0, 0, 0 },
        { "a direction in steps of one degree", 70, 44.6, 0, 0, 0.2078894, 0.2078894, 0 },
        { "legs apart: the body turns", 100, 0, 'l', 40, 0.42, 0, 0.6 / RAD },
    };
    for ( const auto & d : dashes )
    {
        SCOPED_TRACE( d.what );
        Pitch pitch;
        const int i = pitch.join();
        pitch.playOn();
        pitch.place( i, 0, 0, 0 );
        if ( d.leg )
        {
            EXPECT_TRUE( pitch.field->clientDashLeg( i, 'l', d.power, d.dir ) );
            EXPECT_TRUE( pitch.field->clientDashLeg( i, 'r', d.right_power, d.dir ) );
        }
        else
        {
            EXPECT_TRUE( pitch.field->clientDash( i, d.power, d.dir ) );
        }
        pitch.step();
        const Player & p = pitch.player( i );
        EXPECT_NEAR( p.pos.x, d.dx, 1e-6 );
        EXPECT_NEAR( p.pos.y, d.dy, 1e-6 );
        EXPECT_NEAR( p.vel.x, d.dx * 0.4, 1e-6 ); // player_decay
        EXPECT_NEAR( p.body, d.body, 1e-6 );
        EXPECT_EQ( p.client.dash_count, 1 );
    }

    // a turn is the moment divided by 1 + inertia_moment x speed
    const struct {
        double moment, speed, turned;
    } turns[] = {
        { 60, 0, 60 }, { 60, 0.2, 30 }, { 200, 0.4, 60 }, { -90, 0, -90 }, { 90, 1.0, 15 },
    };
    for ( const auto & t : turns )
    {
        SCOPED_TRACE( "turn " + std::to_string( t.moment ) + " at " + std::to_string( t.speed ) );
        Pitch pitch;
        const int i = pitch.join();
        pitch.playOn();
        pitch.place( i, 0, 0, 10, t.speed, 0 );
        EXPECT_TRUE( pitch.field->clientTurn( i, t.moment ) );
        EXPECT_DOUBLE_EQ( pitch.player( i ).body, 10 ); // taken at the step
        pitch.step();
        EXPECT_NEAR( pitch.player( i ).body, 10 + t.turned, 1e-9 );
    }

    // a kick's rate falls with the ball's distance and direction from the
    // body; the ball takes at most ball_accel_max
    const struct {
        const char * what;
        double dist, angle, power, dir, accel;
    } kicks[] = {
        { "touching, in front, full power", 0.385, 0, 100, 0, 2.7 },
        { "in front", 0.5, 0, 100, 0, 2.7 * ( 1 - 0.25 * 0.115 / 0.7 ) },
        { "at the side, at 45 degrees", 0.8, 90, 60, 45, 1.62 * ( 1 - 0.125 - 0.25 * 0.415 / 0.7 ) },
        { "behind, to the right", 0.6, 180, 100, -90, 2.7 * ( 1 - 0.25 - 0.25 * 0.215 / 0.7 ) },
        { "backwards with a negative power", 0.4, 0, -50, 0, -1.35 * ( 1 - 0.25 * 0.015 / 0.7 ) },
        { "out of reach", 1.2, 0, 100, 0, 0 },
    };
    for ( const auto & k : kicks )
    {
        SCOPED_TRACE( k.what );
        Pitch pitch;
        const int i = pitch.join();
        pitch.playOn();
        pitch.place( i, 0, 0, 0 );
        const double bx = k.dist * std::cos( k.angle * RAD );
        const double by = k.dist * std::sin( k.angle * RAD );
        pitch.field->moveBall( bx, by, false, 0, 0 );
        Field::Said said;
        EXPECT_TRUE( pitch.field->clientKick( i, k.power, k.dir, said ) );
        pitch.step();
        EXPECT_NEAR( pitch.field->ballPos().x, bx + k.accel * std::cos( k.dir * RAD ), 1e-9 );
        EXPECT_NEAR( pitch.field->ballPos().y, by + k.accel * std::sin( k.dir * RAD ), 1e-9 );
        EXPECT_NEAR( pitch.field->ballVel().x, k.accel * std::cos( k.dir * RAD ) * 0.94, 1e-9 );
        EXPECT_EQ( pitch.player( i ).client.kick_count, k.accel != 0 ? 1 : 0 );
    }
}

TEST( StandinControl, OneBodyCommandACycleAndTheTackleHoldsTen )
{
    Pitch pitch;
    const int i = pitch.join();
    Field & f = *pitch.field;
    pitch.playOn();
    pitch.place( i, 0, 0, 0 );
    f.moveBall( 0.5, 0, false, 0, 0 );
    Field::Said said;

    // the first body command of a cycle counts; the neck, the view and the arm are apart
    EXPECT_TRUE( f.clientDash( i, 100, 0 ) );
    EXPECT_FALSE( f.clientTurn( i, 90 ) );
    EXPECT_FALSE( f.clientKick( i, 100, 0, said ) );
    EXPECT_FALSE( f.clientDash( i, 50, 0 ) );
    EXPECT_EQ( f.clientMove( i, 5, 5 ), "" );
    f.clientTurnNeck( i, 30 );
    f.clientTurnNeck( i, 30 );
    f.clientChangeView( i, 2, -1 );
    pitch.step();
    const ClientBody & c = pitch.player( i ).client;
    EXPECT_EQ( c.dash_count, 1 );
    EXPECT_EQ( c.turn_count, 0 );
    EXPECT_EQ( c.kick_count, 0 );
    EXPECT_EQ( c.turn_neck_count, 1 );
    EXPECT_NEAR( pitch.player( i ).neck, 30, 1e-9 );
    EXPECT_EQ( c.change_view_count, 1 );
    EXPECT_EQ( c.view_width, 2 );

    // the next cycle has a body command of its own; a tackle then takes tackle_cycles (10)
    pitch.place( i, 0, 0, 0 );
    f.moveBall( 0.5, 0, false, 0, 0 );
    EXPECT_TRUE( f.clientTackle( i, 0, false, said ) );
    EXPECT_EQ( c.tackle_count, 1 );
    pitch.step();
    EXPECT_GT( f.ballVel().x, 0.5 ); // the ball was tackled away
    for ( int cycle = 1; cycle < 10; ++cycle )
    {
        SCOPED_TRACE( cycle );
        EXPECT_EQ( c.tackle_cycles, 10 - cycle );
        EXPECT_FALSE( f.clientDash( i, 100, 0 ) );
        pitch.step();
    }
    EXPECT_TRUE( f.clientDash( i, 100, 0 ) );
    pitch.step();
    EXPECT_EQ( c.dash_count, 2 ); // a dash counts when it takes effect
}

TEST( StandinControl, StaminaRunsDownThenRestores )
{
    Pitch pitch;
    const int i = pitch.join();
    Field & f = *pitch.field;
    const ClientBody & c = pitch.player( i ).client;
    pitch.playOn();

    // full dashes use 100 and recovery gives back stamina_inc_max (45) a cycle
    f.clientDash( i, 100, 0 );
    pitch.step();
    EXPECT_DOUBLE_EQ( c.stamina, 7945 );
    bool tired = false;
    for ( int k = 0; k < 200; ++k )
    {
        pitch.place( i, 0, 0, 0 );
        f.clientDash( i, 100, 0 );
        pitch.step();
        ASSERT_GE( c.stamina, 0.0 );
        // below recover_dec_thr and effort_dec_thr (30 % of stamina_max) both fall
        if ( c.stamina < 2000 ) tired = c.effort < 1.0 && c.recovery < 1.0;
    }
    EXPECT_TRUE( tired );
    // out of stamina (it never goes below 0), a dash still gets what is
    // left and extra_stamina (50), with the effort that is left; as on the
    // real server the right leg's share is taken of the left leg's new one,
    // so the legs push with more than the stamina they take
    ASSERT_LT( c.stamina, 55 );
    pitch.place( i, 0, 0, 0 );
    const double effort = c.effort;
    const double taken = std::min( 100.0, c.stamina + 50 );
    const double left_share = taken * 50 / 100;
    const double power = left_share + taken * 50 / ( left_share + 50 );
    f.clientDash( i, 100, 0 );
    pitch.step();
    EXPECT_NEAR( pitch.player( i ).pos.x, power * 0.006 * effort, 1e-9 );
    EXPECT_DOUBLE_EQ( c.stamina, std::min( 45.0 * c.recovery, 8000.0 ) );

    f.recoverClients();
    EXPECT_DOUBLE_EQ( c.stamina, 8000 );
    EXPECT_DOUBLE_EQ( c.effort, 1 );
    EXPECT_DOUBLE_EQ( c.recovery, 1 );
}

TEST( StandinControl, AGoalieCatchesMovesAndKicksAsTheRefereeAllows )
{
    const struct {
        const char * what;
        bool goalie;
        double ball_x;
        const char * mode; //!< the mode after the catch
        int catches;
    } cases[] = {
        { "a goalie in its penalty area", true, -44.8, "free_kick_l", 1 },
        { "a goalie outside it", true, -30.0, "catch_fault_l", 1 },
        { "a field player", false, -44.8, "play_on", 0 },
    };
    for ( const auto & k : cases )
    {
        SCOPED_TRACE( k.what );
        Pitch pitch;
        const int i = pitch.join( "MORVEL", k.goalie );
        Field & f = *pitch.field;
        pitch.playOn();
        pitch.place( i, k.ball_x - 0.7, -0.5, 0 );
        f.moveBall( k.ball_x, -0.5, false, 0, 0 );
        Field::Said said;
        f.clientCatch( i, 0, said );
        EXPECT_EQ( f.mode(), k.mode );
        EXPECT_EQ( pitch.player( i ).client.catch_count, k.catches );
        if ( std::string( k.mode ) != "free_kick_l" ) continue;

        // caught: the goalie stands at the ball, holds it, may move twice, then kicks
        ASSERT_EQ( said.size(), 2u );
        EXPECT_EQ( said[0].text, "goalie_catch_ball_l" );
        EXPECT_NEAR( std::hypot( f.ballPos().x - pitch.player( i ).pos.x, f.ballPos().y - pitch.player( i ).pos.y ),
                     0.385, 1e-9 );
        ASSERT_NE( f.catcher(), nullptr );
        pitch.step();
        EXPECT_EQ( f.clientMove( i, -40, 10 ), "" );
        pitch.step();
        EXPECT_EQ( f.clientMove( i, -42, -5 ), "" );
        pitch.step();
        EXPECT_NEAR( pitch.player( i ).pos.x, -42, 1e-9 );
        EXPECT_EQ( f.clientMove( i, -40, 0 ), "(error too_many_moves)" );
        pitch.step();
        EXPECT_NEAR( pitch.player( i ).pos.x, -42, 1e-9 );
        said.clear();
        EXPECT_TRUE( f.clientKick( i, 100, 0, said ) );
        ASSERT_EQ( said.size(), 1u );
        EXPECT_EQ( said[0].text, "play_on" );
        pitch.step();
        EXPECT_EQ( f.catcher(), nullptr );
        EXPECT_GT( f.ballVel().x, 1.0 );
    }
}

TEST( StandinControl, MovesFollowThePlayMode )
{
    Pitch pitch( { "player_rand=0", "ball_rand=0", "kick_rand=0" }, 1, 1 );
    Field & f = *pitch.field;
    const int left = pitch.join( "MORVEL" );
    const int right = pitch.join( "RIVALS", true );
    ASSERT_GE( left, 0 );
    ASSERT_GE( right, 0 );

    // before the kick-off in the player's own coordinates: the right team's are mirrored
    EXPECT_EQ( f.clientMove( left, -10, 5 ), "" );
    EXPECT_EQ( f.clientMove( right, -20, 3 ), "" );
    EXPECT_DOUBLE_EQ( pitch.player( left ).pos.x, -10 );
    EXPECT_DOUBLE_EQ( pitch.player( right ).pos.x, 20 );
    EXPECT_DOUBLE_EQ( pitch.player( right ).pos.y, -3 );
    pitch.step();

    // into the other half: a warning, and the offside referee puts the player back into its own
    EXPECT_EQ( f.clientMove( left, 5, 5 ), "(warning moving_to_opponent_field)" );
    EXPECT_DOUBLE_EQ( pitch.player( left ).pos.x, 5 );
    pitch.step();
    EXPECT_LE( pitch.player( left ).pos.x, 0 );
    EXPECT_EQ( pitch.player( left ).client.move_count, 2 );

    // in play no moves; after a goal again
    pitch.playOn();
    const Vec before = pitch.player( left ).pos;
    EXPECT_EQ( f.clientMove( left, -30, 0 ), "" );
    EXPECT_DOUBLE_EQ( pitch.player( left ).pos.x, before.x );
    EXPECT_EQ( pitch.player( left ).client.move_count, 2 );
    f.changeMode( "goal_l", pitch.said );
    EXPECT_EQ( f.clientMove( left, -30, 0 ), "" );
    EXPECT_DOUBLE_EQ( pitch.player( left ).pos.x, -30 );
}

TEST( StandinControl, PlayersAndBallCollideAsOnTheRealServer )
{
    Pitch pitch( { "player_rand=0", "ball_rand=0", "kick_rand=0" }, 2, 0 );
    Field & f = *pitch.field;
    const int a = pitch.join();
    const int b = pitch.join();
    pitch.playOn();

    // a dash into the ball: both pushed apart to player_size + ball_size, both bouncing back
    pitch.place( a, 10, 10, 0 );
    pitch.place( b, -10, -10, 0 );
    f.moveBall( 10.7, 10, false, 0, 0 );
    f.clientDash( a, 100, 0 );
    pitch.step();
    const Player & pa = pitch.player( a );
    EXPECT_TRUE( pa.client.ball_collide );
    EXPECT_FALSE( pa.client.player_collide );
    EXPECT_GE( std::hypot( f.ballPos().x - pa.pos.x, f.ballPos().y - pa.pos.y ), 0.385 );
    EXPECT_LT( pa.vel.x, 0.0 );
    EXPECT_GT( f.ballPos().x, 10.7 );
    f.clearCollisionFlags();
    EXPECT_FALSE( pa.client.ball_collide );

    // a trainer's move onto another player pushes both apart at once
    pitch.place( b, pa.pos.x, pa.pos.y + 0.2, 0 );
    EXPECT_TRUE( pitch.player( b ).client.player_collide );
    EXPECT_GE( std::hypot( pitch.player( b ).pos.x - pa.pos.x, pitch.player( b ).pos.y - pa.pos.y ), 0.6 );
}

TEST( StandinControl, TheRefereeSeesClientsAsItsOwnPlayers )
{
    Pitch pitch( { "player_rand=0", "ball_rand=0", "kick_rand=0" }, 1, 1 );
    Field & f = *pitch.field;
    const int i = pitch.join();
    f.changeMode( "kick_off_l", pitch.said );

    // a kick takes the kick-off; a ball the client kicked over the touch line is the other team's
    pitch.place( i, 0, 30, 90 );
    f.moveBall( 0, 30.5, false, 0, 0 );
    Field::Said said;
    EXPECT_TRUE( f.clientKick( i, 100, 0, said ) );
    ASSERT_EQ( said.size(), 1u );
    EXPECT_EQ( said[0].text, "play_on" );
    EXPECT_EQ( f.kicks(), 1 );
    for ( int k = 0; k < 5; ++k ) pitch.step();
    EXPECT_TRUE( pitch.heard( "kick_in_r" ) );
    EXPECT_FALSE( f.existKickablePlayer() );

    // the kickable area and the held ball are the client's player's like any other's
    pitch.playOn();
    pitch.place( i, 0, 0, 0 );
    f.moveBall( 1.0, 0, false, 0, 0 );
    EXPECT_TRUE( f.existKickablePlayer() );
}

TEST( StandinControl, MessagesHaveEachProtocolsFormat )
{
    // what the real server sent a player that had moved to (-10, 5) before the kick-off
    const struct {
        double version;
        const char * sense_body;
        const char * fullstate;
    } formats[] = {
        { 3, "(sense_body 0 (view_mode high normal) (stamina 8000 1) (speed 0) (kick 0) (dash 0) (turn 0) (say 0))",
          "" },
        { 5,
          "(sense_body 0 (view_mode high normal) (stamina 8000 1) (speed 0) (head_angle 0) (kick 0) (dash 0) (turn 0) "
          "(say 0) (turn_neck 0))",
          "(fullstate 0 (pmode before_kick_off) (vmode high normal) (score 0 0) (ball 0 0 0 0) (l_1 -10 5 0 0 0 0 8000 "
          "1 1))" },
        { 6,
          "(sense_body 0 (view_mode high normal) (stamina 8000 1) (speed 0 0) (head_angle 0) (kick 0) (dash 0) (turn "
          "0) (say 0) (turn_neck 0))",
          "(fullstate 0 (pmode before_kick_off) (vmode high normal) (score 0 0) (ball 0 0 0 0) (l_1 -10 5 0 0 0 0 8000 "
          "1 1))" },
        { 7,
          "(sense_body 0 (view_mode high normal) (stamina 8000 1) (speed 0 0) (head_angle 0) (kick 0) (dash 0) (turn "
          "0) (say 0) (turn_neck 0) (catch 0) (move 1) (change_view 0))",
          "(fullstate 0 (pmode before_kick_off) (vmode high normal) (score 0 0) (ball 0 0 0 0) (l_1 -10 5 0 0 0 0 8000 "
          "1 1))" },
        { 8,
          "(sense_body 0 (view_mode high normal) (stamina 8000 1) (speed 0 0) (head_angle 0) (kick 0) (dash 0) (turn "
          "0) (say 0) (turn_neck 0) (catch 0) (move 1) (change_view 0) (arm (movable 0) (expires 0) (target 0 0) "
          "(count 0)) (focus (target none) (count 0)) (tackle (expires 0) (count 0)))",
          "(fullstate 0 (pmode before_kick_off) (vmode high normal) (count 0 0 0 0 1 0 0 0) (arm (movable 0) (expires "
          "0) (target 0 0) (count 0)) (score 0 0) ((b) 0 0 0 0) ((p l 1 0) -10 5 0 0 0 0 (stamina 8000 1 1)))" },
        { 12,
          "(sense_body 0 (view_mode high normal) (stamina 8000 1) (speed 0 0) (head_angle 0) (kick 0) (dash 0) (turn "
          "0) (say 0) (turn_neck 0) (catch 0) (move 1) (change_view 0) (arm (movable 0) (expires 0) (target 0 0) "
          "(count 0)) (focus (target none) (count 0)) (tackle (expires 0) (count 0)) (collision none))",
          "(fullstate 0 (pmode before_kick_off) (vmode high normal) (count 0 0 0 0 1 0 0 0) (arm (movable 0) (expires "
          "0) (target 0 0) (count 0)) (score 0 0) ((b) 0 0 0 0) ((p l 1 0) -10 5 0 0 0 0 (stamina 8000 1 1)))" },
        { 13,
          "(sense_body 0 (view_mode high normal) (stamina 8000 1 130600) (speed 0 0) (head_angle 0) (kick 0) (dash 0) "
          "(turn 0) (say 0) (turn_neck 0) (catch 0) (move 1) (change_view 0) (arm (movable 0) (expires 0) (target 0 0) "
          "(count 0)) (focus (target none) (count 0)) (tackle (expires 0) (count 0)) (collision none))",
          "(fullstate 0 (pmode before_kick_off) (vmode high normal) (count 0 0 0 0 1 0 0 0) (arm (movable 0) (expires "
          "0) (target 0 0) (count 0)) (score 0 0) ((b) 0 0 0 0) ((p l 1 0) -10 5 0 0 0 0 (stamina 8000 1 1 130600)))" },
        { 14,
          "(sense_body 0 (view_mode high normal) (stamina 8000 1 130600) (speed 0 0) (head_angle 0) (kick 0) (dash 0) "
          "(turn 0) (say 0) (turn_neck 0) (catch 0) (move 1) (change_view 0) (arm (movable 0) (expires 0) (target 0 0) "
          "(count 0)) (focus (target none) (count 0)) (tackle (expires 0) (count 0)) (collision none) (foul (charged "
          "0) (card none)))",
          "(fullstate 0 (pmode before_kick_off) (vmode high normal) (count 0 0 0 0 1 0 0 0) (arm (movable 0) (expires "
          "0) (target 0 0) (count 0)) (score 0 0) ((b) 0 0 0 0) ((p l 1 0) -10 5 0 0 0 0 (stamina 8000 1 1 130600)))" },
        { 18,
          "(sense_body 0 (view_mode high normal) (stamina 8000 1 130600) (speed 0 0) (head_angle 0) (kick 0) (dash 0) "
          "(turn 0) (say 0) (turn_neck 0) (catch 0) (move 1) (change_view 0) (change_focus 0) (arm (movable 0) "
          "(expires 0) (target 0 0) (count 0)) (focus (target none) (count 0)) (tackle (expires 0) (count 0)) "
          "(collision none) (foul (charged 0) (card none)) (focus_point 0 0))",
          "(fullstate 0 (pmode before_kick_off) (vmode high normal) (count 0 0 0 0 1 0 0 0 0) (arm (movable 0) "
          "(expires 0) (target 0 0) (count 0)) (score 0 0) ((b) 0 0 0 0) ((p l 1 0) -10 5 0 0 0 0 (focus_point 0 0) "
          "(stamina 8000 1 1 130600)))" },
    };
    for ( const auto & m : formats )
    {
        SCOPED_TRACE( m.version );
        Pitch pitch( DEFAULT_NOISE );
        const int i = pitch.join( "MORVEL", false, m.version );
        pitch.field->moveBall( 0, 0, false, 0, 0 );
        pitch.field->clientMove( i, -10, 5 );
        pitch.step();
        EXPECT_EQ( pitch.field->senseBodyMessage( i ), m.sense_body );
        EXPECT_EQ( pitch.field->fullStateMessage( i ), m.fullstate );
    }

    // the right side's own score comes first; the neck is cut to whole degrees as there
    Pitch pitch( DEFAULT_NOISE, 1, 1 );
    const int r = pitch.join( "RIVALS", true, 19 );
    pitch.field->clientTurnNeck( r, 30 );
    pitch.step();
    const std::string body = pitch.field->senseBodyMessage( r );
    EXPECT_NE( body.find( "(head_angle 29)" ), std::string::npos ) << body;
    EXPECT_EQ( pitch.field->scoreMessage( r ), "(score 0 0 0)" );
}

TEST( StandinControl, NoiseComesFromTheSeed )
{
    // a dash, a turn and a kick with the real server's default noise
    auto play = []( const std::vector< std::string > & overrides, const std::uint32_t seed ) {
        Pitch pitch( overrides, 1, 0, seed );
        const int i = pitch.join();
        Field & f = *pitch.field;
        pitch.playOn();
        pitch.place( i, 0, 0, 0 );
        f.moveBall( 0.6, 0, false, 0, 0 );
        Field::Said said;
        f.clientKick( i, 100, 0, said );
        pitch.step();
        f.clientDash( i, 100, 0 );
        pitch.step();
        f.clientTurn( i, 90 );
        pitch.step();
        const Player & p = pitch.player( i );
        return std::vector< double >{ p.pos.x, p.pos.y, p.body, f.ballPos().x, f.ballPos().y };
    };
    const std::vector< double > noisy = play( DEFAULT_NOISE, 1 );
    EXPECT_EQ( noisy, play( DEFAULT_NOISE, 1 ) );
    EXPECT_NE( noisy, play( DEFAULT_NOISE, 2 ) );
    const std::vector< double > quiet = play( { "player_rand=0", "ball_rand=0", "kick_rand=0" }, 1 );
    EXPECT_NE( noisy, quiet );
    // the noise stays within its bounds: kick_rand and player_rand are a tenth, ball_rand a twentieth
    for ( std::size_t k = 0; k < noisy.size(); ++k )
    {
        EXPECT_NEAR( noisy[k], quiet[k], k == 2 ? 10.0 : 1.0 ) << k;
    }
}
