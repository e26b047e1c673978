// The sample team zuno_team: its kicks against the server's kick model, its
// command line, and whole games of two teams against the real simulator
// server (rcssserver), watched by a trainer: every player connects, the
// goalie catches a ball shot at it and plays it out, field players reach
// and kick the ball, every think is answered, refusals and a silent
// server end the program with status 2. The server cases skip when no
// server binary is found.

#include "support/process.h"
#include "support/raw_trainer.h"
#include "support/real_server.h"
#include "support/real_server_fixture.h"
#include "support/see_view.h"
#include "support/test_team.h"
#include "support/text.h"
#include "support/udp_peer.h"

#include "team_player.h"

#include <vesk/player/player_client.h>
#include <vesk/simparam/player_param.h>
#include <vesk/simparam/player_type.h>
#include <vesk/simparam/server_param.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace vesk_test;
using vesk::Vector2D;

namespace {

constexpr double PI = 3.14159265358979323846;

std::string
number( const double v )
{
    std::ostringstream os;
    os.precision( 17 );
    os << v;
    return os.str();
}

} // namespace

//
// the kicks
//

TEST( ZunoTeamKickTest, TheBallLeavesAtTheSpeedAndDirectionIntended )
{
    vesk::ServerParam::instance().setDefaultParam();
    vesk::PlayerParam::instance().setDefaultParam();
    vesk::PlayerTypeSet::instance() = vesk::PlayerTypeSet();
    const vesk::ServerParam & sp = vesk::ServerParam::instance();

    // in the player's own side's frame; the right player sees the field mirrored
    struct Case {
        const char * name;
        bool right;
        Vector2D me;
        double body;
        double ball_dist, ball_dir; //!< from the player, the direction relative to its body
        Vector2D ball_vel;
        bool shot; //!< near the opponent goal: a shot, else a dribble forward
    };
    const Case cases[] = {
        { "dribble, ball ahead", false, Vector2D( -10.0, 5.0 ), 30.0, 0.7, 20.0, Vector2D( 0.0, 0.0 ), false },
        { "dribble, ball rolling at the side", false, Vector2D( 0.0, 0.0 ), -90.0, 0.9, 100.0, Vector2D( 0.4, -0.3 ),
          false },
        { "dribble, right side", true, Vector2D( -20.0, -8.0 ), 150.0, 0.5, -45.0, Vector2D( -0.2, 0.1 ), false },
        { "shot, right side", true, Vector2D( 39.5, 0.3 ), 0.0, 0.6, -30.0, Vector2D( 0.0, 0.0 ), true },
        { "shot, ball behind", false, Vector2D( 35.0, -10.0 ), 170.0, 0.8, 170.0, Vector2D( 0.1, 0.0 ), true },
    };
    for ( const Case & c : cases )
    {
        SCOPED_TRACE( c.name );
        UdpPeer server;
        UdpPeer own;
        vesk::PlayerClient client;
        ASSERT_TRUE( client.connect( "127.0.0.1", server.port(), "MORVEL", false ) );
        Datagram d;
        ASSERT_TRUE( server.receive( &d ) );
        own.sendText( d.from_port, c.right ? "(init r 2 play_on)" : "(init l 2 play_on)" );
        ASSERT_TRUE( client.waitForRegistration() );

        // the full state in the server's frame
        const double sign = c.right ? -1.0 : 1.0;
        const double body_global = c.right ? c.body + 180.0 : c.body;
        const double rel = ( c.body + c.ball_dir ) * PI / 180.0;
        const Vector2D ball( c.me.x + c.ball_dist * std::cos( rel ), c.me.y + c.ball_dist * std::sin( rel ) );
        const Vector2D ball_g( ball.x * sign, ball.y * sign );
        const Vector2D me_g( c.me.x * sign, c.me.y * sign );
        const Vector2D vel_g( c.ball_vel.x * sign, c.ball_vel.y * sign );
        own.sendText( vesk_test::local_udp_port( client.fd() ),
                      "(fullstate 5 (pmode play_on) (vmode high normal) (count 0 0 0 0 0 0 0 0 0)"
                      " (arm (movable 0) (expires 0) (target 0 0) (count 0)) (score 0 0)"
                      " ((b) "
                          + number( ball_g.x ) + " " + number( ball_g.y ) + " " + number( vel_g.x ) + " "
                          + number( vel_g.y )
                          + ")"
                            " ((p "
                          + ( c.right ? "r" : "l" ) + " 2 0) " + number( me_g.x ) + " " + number( me_g.y ) + " 0 0 "
                          + number( body_global ) + " 0 (stamina 8000 1 1 130600)))" );
        ASSERT_TRUE( vesk_test::wait_readable( client.fd() ) );
        client.handleReadable();
        ASSERT_EQ( 1, client.fullStateCount() );

        std::mt19937 rng( 1 );
        team::TeamPlayer player( client, 1, rng );
        player.act();
        ASSERT_TRUE( own.receive( &d ) );
        double power = 0.0, dir = 0.0;
        ASSERT_EQ( 2, std::sscanf( d.text().c_str(), "(kick %lf %lf)", &power, &dir ) ) << d.text();

        // what the server makes of it (its kick model, without the noise)
        const double dir_diff = std::fabs( c.ball_dir ) * PI / 180.0;
        const double dist_ball = c.ball_dist - sp.playerSize() - sp.ballSize();
        const double eff =
            power * sp.kickPowerRate() * ( 1.0 - 0.25 * dir_diff / PI - 0.25 * dist_ball / sp.kickableMargin() );
        const double a = ( dir + c.body ) * PI / 180.0;
        Vector2D vel( c.ball_vel.x + eff * std::cos( a ), c.ball_vel.y + eff * std::sin( a ) );
        const double speed = vel.length();

        if ( c.shot )
        {
            // as fast as one kick makes it, at a corner of the goal
            EXPECT_DOUBLE_EQ( 100.0, power );
            const double corner = sp.goalWidth() * 0.5 - 0.7;
            const double to_left = ( Vector2D( 52.5, corner ) - ball ).direction().degree();
            const double to_right = ( Vector2D( 52.5, -corner ) - ball ).direction().degree();
            const double got = vel.direction().degree();
            EXPECT_LT( std::min( std::fabs( got - to_left ), std::fabs( got - to_right ) ), 1.0 )
                << got << " for " << to_left << " or " << to_right;
        }
        else
        {
            EXPECT_NEAR( 0.7, speed, 1e-9 );
            const Vector2D target( ball.x + 8.0, ball.y * 0.85 );
            EXPECT_NEAR( ( target - ball ).direction().degree(), vel.direction().degree(), 1e-6 );
            EXPECT_LT( power, 100.0 );
        }
        EXPECT_EQ( 1, player.kicks() );
    }
}

//
// the command line
//

TEST( ZunoTeamOptionsTest, BadOptionsGiveOneClearLineAndStatus3 )
{
    struct Case {
        std::vector< std::string > args;
        const char * line;
    };
    const Case cases[] = {
        { { "--players", "0" }, "--players 0: a team has 1 to 11 players" },
        { { "--players", "12" }, "--players 12: a team has 1 to 11 players" },
        { { "--players", "many" }, "unknown options or bad values: --players many" },
        { { "--team", "MOR VEL" }, "--team [MOR VEL]: a team name is 1 to 15 characters of A-Z a-z 0-9 _ + -" },
        { { "--team", "ABCDEFGHIJKLMNOP" }, "--team [ABCDEFGHIJKLMNOP]" },
        { { "--team", "a.b" }, "--team [a.b]" },
        { { "--team", "" }, "--team []" },
        { { "--goalie", "maybe" }, "unknown options or bad values: --goalie maybe" },
        { { "--port", "70000" }, "--port 70000: not a port" },
        { { "--version", "20" }, "--version 20: the team speaks protocols 5 to 19" },
        { { "--server_wait_seconds", "0" }, "--server_wait_seconds 0: at least 1" },
        { { "--seed", "-1" }, "--seed -1: 0 to 4294967295" },
        { { "--seed", "4294967296" }, "--seed 4294967296: 0 to 4294967295" },
        { { "--frobnicate", "1" }, "unknown options or bad values: --frobnicate 1" },
        { { "stray" }, "unknown options or bad values: stray" },
        { { "--server_params", "left" }, "--server_params [left]: the side is l or r" },
    };
    for ( const Case & c : cases )
    {
        std::vector< std::string > argv = { ZUNO_TEAM_BIN };
        argv.insert( argv.end(), c.args.begin(), c.args.end() );
        const ProcessResult r = run_process( argv, 10.0 );
        SCOPED_TRACE( argv.back() );
        EXPECT_EQ( 3, r.status );
        // (the option parser writes its own lines about a value it cannot read)
        EXPECT_EQ( 1, count_of( r.err, "zuno_team: ***ERROR***" ) ) << r.err;
        EXPECT_NE( std::string::npos, lines_with( r.err, "zuno_team: ***ERROR***" ).find( c.line ) ) << r.err;
        EXPECT_EQ( "", r.out );
    }

    const ProcessResult help = run_process( { ZUNO_TEAM_BIN, "--help" }, 10.0 );
    EXPECT_EQ( 1, help.status );
    for ( const char * option :
          { "--team", "--players", "--goalie", "--host", "--port", "--server_wait_seconds", "--seed" } )
    {
        EXPECT_NE( std::string::npos, help.out.find( std::string( "    " ) + option + " " ) ) << option;
    }
    EXPECT_NE( std::string::npos, help.out.find( "server::fullstate_l=true server::fullstate_r=true" ) );
}

TEST( ZunoTeamOptionsTest, TheServerParametersOfASideAreItsFullState )
{
    // what the programs that start a server for the team give it
    for ( const char * side : { "l", "r" } )
    {
        SCOPED_TRACE( side );
        const ProcessResult r = run_process( { ZUNO_TEAM_BIN, "--server_params", side }, 10.0 );
        EXPECT_EQ( 0, r.status ) << r.err;
        EXPECT_EQ( std::string( "fullstate_" ) + side + "=1\n", r.out );
        EXPECT_EQ( "", r.err );
    }
}

TEST( ZunoTeamOptionsTest, NoServerEndsTheWaitWithStatus2 )
{
    UdpPeer silent;
    const ProcessResult r =
        run_process( { ZUNO_TEAM_BIN, "--host", "127.0.0.1", "--port", std::to_string( silent.port() ), "--players",
                       "2", "--server_wait_seconds", "1" },
                     10.0 );
    EXPECT_EQ( 2, r.status ) << r.err;
    EXPECT_NE( std::string::npos, r.err.find( "zuno_team: ***ERROR*** MORVEL player 1: no reply from 127.0.0.1:"
                                              + std::to_string( silent.port() ) + " within 1 s" ) )
        << r.err;
    // the init went out again while the wait lasted
    Datagram d;
    int inits = 0;
    while ( silent.receive( &d, 0 ) ) inits += ( d.text() == "(init MORVEL (version 19) (goalie))" );
    EXPECT_GE( inits, 2 );
}

//
// against the real server
//

namespace {

/*!
  What the trainer saw of one game: the pictures in order, and the
  referee's announcements with the cycle of each.
*/
struct GameSeen {
    std::vector< SeenField > fields;
    std::vector< std::pair< long, std::string > > referee;

    long refereeAt( const std::string & mode, const long from = 0 ) const
    {
        for ( const auto & r : referee )
        {
            if ( r.second == mode && r.first >= from ) return r.first;
        }
        return -1;
    }
};

GameSeen
seen_by( const RawTrainer & trainer )
{
    GameSeen g;
    for ( const std::string & m : trainer.received() )
    {
        SeenField f;
        if ( read_see_message( m, &f ) )
        {
            // while the clock stands, the last picture of the cycle
            if ( ! g.fields.empty() && g.fields.back().cycle == f.cycle )
                g.fields.back() = f;
            else
                g.fields.push_back( f );
        }
        long cycle = 0;
        char mode[64];
        // a trainer of protocol 9.4 hears "(hear referee CYCLE MODE)"
        if ( std::sscanf( m.c_str(), "(hear referee %ld %63[^)])", &cycle, mode ) == 2 )
        {
            g.referee.emplace_back( cycle, mode );
        }
    }
    return g;
}

/*!
  The times a field player of the team reached the ball (within its
  kickable distance) and the ball left faster right after: a kick.
*/
int
reached_and_kicked( const GameSeen & g, const std::string & team, const long from )
{
    int kicks = 0;
    for ( std::size_t i = 0; i + 1 < g.fields.size(); ++i )
    {
        const SeenField & f = g.fields[i];
        const SeenField & next = g.fields[i + 1];
        if ( f.cycle < from || next.cycle != f.cycle + 1 ) continue;
        bool reached = false;
        for ( const SeenPlayer & p : f.players )
        {
            if ( p.team == team && ! p.goalie && std::hypot( p.x - f.bx, p.y - f.by ) < 1.2 ) reached = true;
        }
        const double before = std::hypot( f.bvx, f.bvy ) * vesk::ServerParam::DEFAULT_BALL_DECAY;
        if ( reached && std::hypot( next.bvx, next.bvy ) > before + 0.3 ) ++kicks;
    }
    return kicks;
}

class ZunoTeamServerTest : public RealServerFixture {
protected:
    std::unique_ptr< ChildProcess >
    startTeam( const std::string & name, const int players, const std::vector< std::string > & extra = {} )
    {
        std::vector< std::string > argv = { ZUNO_TEAM_BIN,
                                            "--host",
                                            "127.0.0.1",
                                            "--port",
                                            std::to_string( M_server->playerPort() ),
                                            "--team",
                                            name,
                                            "--players",
                                            std::to_string( players ),
                                            "--server_wait_seconds",
                                            "3" };
        argv.insert( argv.end(), extra.begin(), extra.end() );
        return std::unique_ptr< ChildProcess >( new ChildProcess( argv ) );
    }

    /*!
      Two teams of three, a trainer that shoots at the left goalie and
      then lets them play to the end of the game.
    */
    void playGame( const bool synchronous )
    {
        std::vector< std::string > params = short_game( synchronous ? 40 : 12 );
        if ( synchronous ) params.push_back( "server::synch_mode=true" );
        ASSERT_NO_FATAL_FAILURE( startServer( params ) );
        RawTrainer trainer( M_server->trainerPort() );
        ASSERT_TRUE( trainer.start() );
        trainer.send( "(ear on)" );
        trainer.send( "(eye on)" );

        std::unique_ptr< ChildProcess > left = startTeam( "MORVEL", 3 );
        ASSERT_TRUE( left->waitFor( "MORVEL: 3 players on the left side", 10.0 ) ) << left->out() << left->err();
        std::unique_ptr< ChildProcess > right = startTeam( "RIVALS", 3, { "--seed", "7" } );
        ASSERT_TRUE( right->waitFor( "RIVALS: 3 players on the right side", 10.0 ) ) << right->out() << right->err();
        for ( int unum = 1; unum <= 3; ++unum )
        {
            EXPECT_NE( std::string::npos,
                       left->out().find( "MORVEL player " + std::to_string( unum ) + " is l " + std::to_string( unum )
                                         + ( unum == 1 ? " (goalie)" : "" ) ) )
                << left->out();
            EXPECT_NE( std::string::npos, right->out().find( "RIVALS player " + std::to_string( unum ) + " is r "
                                                             + std::to_string( unum ) ) )
                << right->out();
        }

        // before kick-off every player takes its place in its own half
        std::this_thread::sleep_for( std::chrono::milliseconds( 500 ) );
        const GameSeen placed = seen_by( trainer );
        ASSERT_FALSE( placed.fields.empty() );
        const SeenField & start = placed.fields.back();
        ASSERT_EQ( 6u, start.players.size() );
        for ( const SeenPlayer & p : start.players )
        {
            EXPECT_TRUE( p.team == "MORVEL" ? p.x < 0.0 : p.x > 0.0 ) << p.team << " " << p.unum << " at " << p.x;
        }
        const SeenPlayer * keeper = start.find( "MORVEL", 1 );
        ASSERT_NE( nullptr, keeper );
        EXPECT_TRUE( keeper->goalie );
        EXPECT_NEAR( -50.0, keeper->x, 0.5 );

        // a shot straight at the left goalie from 9 m, then play
        trainer.send( "(move (ball) " + number( keeper->x + 9.0 ) + " " + number( keeper->y ) + " 0 -1.5 0)" );
        trainer.send( "(change_mode play_on)" );

        const ProcessResult l = left->finish( synchronous ? 60.0 : 30.0 );
        const ProcessResult r = right->finish( 10.0 );
        const GameSeen g = seen_by( trainer );
        // the server before the trainer, which it would wait for
        M_server->stop();
        trainer.stop();

        // the game ran to its end and both teams left with it
        EXPECT_EQ( 0, l.status ) << l.err;
        EXPECT_EQ( 0, r.status ) << r.err;
        EXPECT_NE( std::string::npos, l.out.find( "MORVEL: time_over; leaving" ) ) << l.out;
        EXPECT_NE( std::string::npos, r.out.find( "RIVALS: time_over; leaving" ) ) << r.out;
        EXPECT_EQ( "", lines_with( l.err + r.err, "***" ) );
        EXPECT_GE( g.refereeAt( "time_over" ), 0 );

        // the goalie caught the shot, held it and played it out: the
        // free kick was taken, the ball left the goalie
        const long caught = g.refereeAt( "goalie_catch_ball_l" );
        ASSERT_GE( caught, 0 ) << "no catch";
        EXPECT_LT( caught, 20 );
        EXPECT_NE( std::string::npos, l.out.find( "MORVEL goalie 1 caught the ball at cycle" ) ) << l.out;
        const long out = g.refereeAt( "play_on", caught );
        ASSERT_GE( out, 0 ) << "the goalie's free kick was never taken";
        EXPECT_LT( out - caught, 20 );
        bool away = false;
        for ( const SeenField & f : g.fields )
        {
            const SeenPlayer * k = f.find( "MORVEL", 1 );
            if ( f.cycle > out && f.cycle < out + 15 && k && std::hypot( f.bx - k->x, f.by - k->y ) > 5.0 ) away = true;
        }
        EXPECT_TRUE( away ) << "the ball stayed with the goalie";

        // field players of both teams reached the ball and kicked it
        EXPECT_GE( reached_and_kicked( g, "MORVEL", out ), 1 );
        if ( synchronous )
        {
            EXPECT_GE( reached_and_kicked( g, "RIVALS", out ), 1 );
        }
        EXPECT_GE( reached_and_kicked( g, "MORVEL", out ) + reached_and_kicked( g, "RIVALS", out ), 3 );
    }
};

} // namespace

TEST_F( ZunoTeamServerTest, SynchronousGameOfTwoTeams )
{
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE( playGame( true ) );
    // 400 cycles much faster than their 40 s, none of them waited out
    EXPECT_LT( std::chrono::duration< double >( std::chrono::steady_clock::now() - t0 ).count(), 30.0 );
    EXPECT_EQ( "", lines_with( M_server->output(), "missed a cycle" ) );
}

TEST_F( ZunoTeamServerTest, NormalGameOfTwoTeams )
{
    ASSERT_NO_FATAL_FAILURE( playGame( false ) );
}

TEST_F( ZunoTeamServerTest, ARefusedPlayerEndsTheTeamWithStatus2 )
{
    ASSERT_NO_FATAL_FAILURE( startServer( {} ) );
    std::unique_ptr< ChildProcess > first = startTeam( "MORVEL", 1 );
    ASSERT_TRUE( first->waitFor( "MORVEL: 1 player on the left side", 10.0 ) ) << first->err();

    // a second goalie for the team
    std::unique_ptr< ChildProcess > second = startTeam( "MORVEL", 2 );
    ProcessResult r = second->finish( 10.0 );
    EXPECT_EQ( 2, r.status );
    EXPECT_NE( std::string::npos, r.err.find( "zuno_team: ***ERROR*** MORVEL player 1: the server refused the player:"
                                              " (error no_more_player_or_goalie_or_illegal_client_version)" ) )
        << r.err;

    // a third team
    std::unique_ptr< ChildProcess > rivals = startTeam( "RIVALS", 1 );
    ASSERT_TRUE( rivals->waitFor( "RIVALS: 1 player on the right side", 10.0 ) ) << rivals->err();
    std::unique_ptr< ChildProcess > third = startTeam( "THIRD", 1 );
    r = third->finish( 10.0 );
    EXPECT_EQ( 2, r.status );
    EXPECT_NE( std::string::npos, r.err.find( "the server refused the player: (error no_more_team)" ) ) << r.err;

    // a signal: every player leaves with (bye)
    first->signal( SIGTERM );
    rivals->signal( SIGINT );
    const ProcessResult f = first->finish( 10.0 );
    const ProcessResult v = rivals->finish( 10.0 );
    EXPECT_EQ( 1, f.status );
    EXPECT_EQ( 1, v.status );
    EXPECT_NE( std::string::npos, f.out.find( "MORVEL: signal 15; leaving" ) ) << f.out;
    EXPECT_NE( std::string::npos, v.out.find( "RIVALS: signal 2; leaving" ) ) << v.out;
    M_server->stop();
    const std::string log = M_server->output();
    EXPECT_NE( std::string::npos, log.find( "A player disconnected : (MORVEL 1)" ) ) << log;
    EXPECT_NE( std::string::npos, log.find( "A player disconnected : (RIVALS 1)" ) ) << log;
}

TEST_F( ZunoTeamServerTest, WithoutFullStatesOneLineSaysSoAndThinksAreStillAnswered )
{
    ASSERT_NO_FATAL_FAILURE( startServer( { "server::synch_mode=true" }, false ) );
    RawTrainer trainer( M_server->trainerPort() );
    ASSERT_TRUE( trainer.start() );
    trainer.send( "(eye on)" );
    trainer.send( "(change_mode play_on)" );
    std::unique_ptr< ChildProcess > team = startTeam( "MORVEL", 2 );
    ASSERT_TRUE( team->waitFor( "no full state message within 20 cycles", 10.0 ) ) << team->err();
    // the server goes on stepping: the players answer every think
    std::this_thread::sleep_for( std::chrono::milliseconds( 1000 ) );
    team->signal( SIGINT );
    const ProcessResult r = team->finish( 10.0 );
    EXPECT_EQ( 1, r.status );
    EXPECT_EQ( 1, count_of( r.err, "server::fullstate_l=true server::fullstate_r=true" ) ) << r.err;
    EXPECT_EQ( 1, count_of( r.err, "\n" ) ) << r.err;
    EXPECT_EQ( 1, count_of( r.err, "***WARNING***" ) ) << r.err;
    const GameSeen g = seen_by( trainer );
    ASSERT_FALSE( g.fields.empty() );
    // about a cycle a millisecond: far more than the 10 a second of a waiting server
    EXPECT_GT( g.fields.size(), 100u );
    M_server->stop();
    EXPECT_EQ( "", lines_with( M_server->output(), "missed a cycle" ) );
}

TEST_F( ZunoTeamServerTest, AServerThatFallsSilentEndsTheTeamWithStatus0 )
{
    ASSERT_NO_FATAL_FAILURE( startServer( {} ) );
    std::unique_ptr< ChildProcess > team = startTeam( "MORVEL", 2 );
    ASSERT_TRUE( team->waitFor( "MORVEL: 2 players on the left side", 10.0 ) ) << team->err();
    M_server->kill();
    const ProcessResult r = team->finish( 10.0 );
    EXPECT_EQ( 0, r.status ) << r.err;
    EXPECT_NE( std::string::npos, r.out.find( "MORVEL: the server has been silent for more than 3 s; leaving" ) )
        << r.out;
    EXPECT_EQ( "", lines_with( r.err, "***" ) );
}
