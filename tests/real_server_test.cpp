// The trainer program against the real simulator server (rcssserver).
//
// Every case starts its own server on a free port triple, brings its own
// players (tests/support/test_team) and checks what the server reported:
// its replies to the trainer's commands and its view of the field, seen
// through a recording relay between the trainer and the server, or the
// server's answers to the relay's own look requests. The cases skip when
// no server binary is found (RCSSSERVER or rcssserver on the PATH).

#include "support/process.h"
#include "support/real_server.h"
#include "support/real_server_fixture.h"
#include "support/see_view.h"
#include "support/test_team.h"
#include "support/text.h"
#include "support/udp_relay.h"

#include <vesk/client/basic_client.h>
#include <vesk/trainer/trainer_agent.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

using namespace vesk_test;

using vesk_test::startsWith;

namespace {

constexpr double PI = 3.14159265358979323846;

double
seconds_since( const std::chrono::steady_clock::time_point & t0 )
{
    return std::chrono::duration< double >( std::chrono::steady_clock::now() - t0 ).count();
}

double
direction( const double x, const double y )
{
    return std::atan2( y, x ) * 180.0 / PI;
}

/*!
  What the server reported about the drill: every reset (ball at rest on
  the centre spot, player 1 placed 20 m from the centre facing it) and
  every launch (the ball leaving the centre at a speed in [2, ball_speed_max)
  within 50 degrees of player 1's direction), read from the answers to the
  relay's looks after the trainer's move commands. Failures are reported
  as they are found.
*/
struct DrillSeen {
    int centred = 0;
    int placed = 0;
    int launched = 0;
};

DrillSeen
check_drill( const std::vector< RelayedDatagram > & records, const std::string & team )
{
    DrillSeen seen;
    const std::string move_player = "(move (player " + team + " 1) ";
    std::string last_move;
    std::deque< std::string > looked_after; // the move that each pending look follows
    bool have_place = false;
    double place_dir = 0.0;
    for ( const RelayedDatagram & d : records )
    {
        if ( d.to_server )
        {
            if ( d.look )
                looked_after.push_back( last_move );
            else if ( startsWith( d.text, "(move " ) )
                last_move = d.text;
            continue;
        }
        if ( ! d.look ) continue;
        if ( looked_after.empty() )
        {
            ADD_FAILURE() << "a look answer without a look: " << d.text;
            continue;
        }
        const std::string move = looked_after.front();
        looked_after.pop_front();
        SeenField f;
        if ( ! read_see_message( d.text, &f ) )
        {
            ADD_FAILURE() << "unreadable look answer [" << d.text << "]";
            continue;
        }
        if ( startsWith( move, move_player ) )
        {
            double x = 0, y = 0, body = 0;
            const int n = std::sscanf( move.c_str() + move_player.size(), "%lf %lf %lf", &x, &y, &body );
            EXPECT_EQ( 3, n ) << move;
            EXPECT_NEAR( 20.0, std::hypot( x, y ), 0.01 ) << move;
            const SeenPlayer * p = f.find( team, 1 );
            if ( ! p )
            {
                ADD_FAILURE() << "player 1 missing after [" << move << "]: " << d.text;
                continue;
            }
            // the server put the player where the trainer asked: 20 m out, facing the centre
            EXPECT_NEAR( x, p->x, 0.01 ) << d.text;
            EXPECT_NEAR( y, p->y, 0.01 ) << d.text;
            EXPECT_NEAR( 20.0, std::hypot( p->x, p->y ), 0.02 ) << d.text;
            EXPECT_LE( angle_between( p->body, direction( -p->x, -p->y ) ), 1.01 ) << d.text;
            have_place = true;
            place_dir = direction( p->x, p->y );
            ++seen.placed;
        }
        else if ( startsWith( move, "(move (ball) " ) )
        {
            // the server took the trainer's ball move as it was sent
            double x = 1, y = 1, dir = 0, vx = 1, vy = 1;
            EXPECT_EQ( 5, std::sscanf( move.c_str(), "(move (ball) %lf %lf %lf %lf %lf)", &x, &y, &dir, &vx, &vy ) )
                << move;
            EXPECT_NEAR( vx, f.bvx, 1e-4 + std::fabs( vx ) * 1e-5 ) << move << " -> " << d.text;
            EXPECT_NEAR( vy, f.bvy, 1e-4 + std::fabs( vy ) * 1e-5 ) << move << " -> " << d.text;
            EXPECT_NEAR( 0.0, f.bx, 1e-4 ) << d.text;
            EXPECT_NEAR( 0.0, f.by, 1e-4 ) << d.text;
            const double speed = std::hypot( f.bvx, f.bvy );
            if ( speed < 1e-6 )
            {
                ++seen.centred;
                continue;
            }
            EXPECT_GE( speed, 2.0 - 1e-4 ) << d.text;
            EXPECT_LT( speed, 3.0 ) << d.text;
            EXPECT_TRUE( have_place ) << "a launch before any placement: " << d.text;
            EXPECT_LT( angle_between( direction( f.bvx, f.bvy ), place_dir ), 50.0 + 1e-3 )
                << "player 1 at " << place_dir << " degrees: " << d.text;
            ++seen.launched;
        }
    }
    return seen;
}

/*!
  Every trainer command but "(done)" and the init is answered by the
  server, in order, and never with an error or a warning; at most
  in_flight commands may still wait for their answer (the server was
  stopped under them).
*/
void
expect_commands_accepted( const std::vector< RelayedDatagram > & records, const std::size_t in_flight )
{
    std::deque< std::string > waiting;
    int answered = 0;
    for ( const RelayedDatagram & d : records )
    {
        if ( d.look ) continue;
        if ( d.to_server )
        {
            if ( d.text != "(done)" && ! startsWith( d.text, "(init " ) ) waiting.push_back( d.text );
            continue;
        }
        if ( startsWith( d.text, "(ok " ) || startsWith( d.text, "(error" ) || startsWith( d.text, "(warning" ) )
        {
            if ( waiting.empty() )
            {
                ADD_FAILURE() << "an answer to no command: " << d.text;
                continue;
            }
            EXPECT_TRUE( startsWith( d.text, "(ok " ) ) << waiting.front() << " -> " << d.text;
            waiting.pop_front();
            ++answered;
        }
    }
    EXPECT_GT( answered, 0 );
    EXPECT_LE( waiting.size(), in_flight ) << "unanswered, first: " << ( waiting.empty() ? "" : waiting.front() );
}

//! the last cycle of a see_global the server sent, -1 when none
long
last_cycle( const std::vector< RelayedDatagram > & records )
{
    for ( auto it = records.rbegin(); it != records.rend(); ++it )
    {
        SeenField f;
        if ( ! it->to_server && ! it->look && read_see_message( it->text, &f ) ) return f.cycle;
    }
    return -1;
}

//! the time of the first referee message announcing mode, -1 when none
double
referee_at( const std::vector< RelayedDatagram > & records, const std::string & mode )
{
    for ( const RelayedDatagram & d : records )
    {
        if ( ! d.to_server && startsWith( d.text, "(hear referee " ) && d.text.size() > mode.size() + 1
             && d.text.compare( d.text.size() - mode.size() - 1, mode.size() + 1, mode + ")" ) == 0 )
        {
            return d.at;
        }
    }
    return -1.0;
}

//! the time of the first referee message after the time since, -1 when none
double
next_referee_after( const std::vector< RelayedDatagram > & records, const double since )
{
    for ( const RelayedDatagram & d : records )
    {
        if ( ! d.to_server && d.at > since && startsWith( d.text, "(hear referee " ) ) return d.at;
    }
    return -1.0;
}

} // namespace

class RealServerTest : public RealServerFixture {
protected:
    std::vector< std::unique_ptr< TestTeam > > M_teams;
    std::unique_ptr< UdpRelay > M_relay;
    std::unique_ptr< ChildProcess > M_trainer;

    void TearDown() override
    {
        for ( auto & t : M_teams ) t->stop();
        M_trainer.reset();
        M_relay.reset();
        M_teams.clear();
        M_server.reset();
    }

    void addTeam( const std::string & name, const std::vector< PlayerPlan > & plans, const bool synchronous )
    {
        M_teams.emplace_back( new TestTeam( M_server->playerPort(), name, plans, synchronous ) );
        ASSERT_TRUE( M_teams.back()->start() ) << M_teams.back()->error();
    }

    //! the trainer program; through the recording relay, or straight to the server
    void startTrainer( const std::vector< std::string > & args, const bool relayed = true )
    {
        int port = M_server->trainerPort();
        if ( relayed )
        {
            M_relay.reset( new UdpRelay( M_server->trainerPort() ) );
            M_relay->lookAfter( "(move " );
            port = M_relay->port();
        }
        std::vector< std::string > argv = { ZUNO_TRAINER_BIN, "--port", std::to_string( port ) };
        argv.insert( argv.end(), args.begin(), args.end() );
        M_trainer.reset( new ChildProcess( argv ) );
    }

    /*!
      the relay's records once the server's time_over has passed through it
      (or after 2 s): the referee's time_up, just before it, already ends
      the trainer
    */
    std::vector< RelayedDatagram > recordsAfterGameEnd()
    {
        const auto t0 = std::chrono::steady_clock::now();
        while ( seconds_since( t0 ) < 2.0 && referee_at( M_relay->records(), "time_over" ) < 0.0 )
        {
            std::this_thread::sleep_for( std::chrono::milliseconds( 10 ) );
        }
        return M_relay->records();
    }

    //! waits until done() holds, the trainer has ended or the time is up; the trainer's output keeps flowing
    bool runUntil( const std::function< bool() > & done, const double seconds )
    {
        const auto t0 = std::chrono::steady_clock::now();
        while ( seconds_since( t0 ) < seconds )
        {
            if ( done() ) return true;
            if ( M_trainer )
            {
                M_trainer->drain( 20 );
                if ( ! M_trainer->running() ) return done();
            }
            else
            {
                std::this_thread::sleep_for( std::chrono::milliseconds( 20 ) );
            }
        }
        return done();
    }

    //! the players: MORVEL 1 next to the ball, so that the drill starts at once, and MORVEL 2 further back
    void addDrillTeam( const bool synchronous, const int players = 2 )
    {
        std::vector< PlayerPlan > plans = { { -0.5, 0.0, false }, { -15.0, 10.0, false } };
        plans.resize( players );
        addTeam( "MORVEL", plans, synchronous );
    }

    //! a synchronous game of half_time_seconds with the referee (short_game()) and the drill's two players
    void startShortSynchronousGame( const int half_time_seconds )
    {
        std::vector< std::string > params = short_game( half_time_seconds );
        params.push_back( "server::synch_mode=true" );
        ASSERT_NO_FATAL_FAILURE( startServer( params ) );
        ASSERT_NO_FATAL_FAILURE( addDrillTeam( true ) );
    }

    //! the trainer's output where a problem shows
    std::string trainerDiagnostics( const ProcessResult & r ) const
    {
        return "status " + std::to_string( r.status ) + ", stderr (tail):\n" + tail( r.err, 3000 );
    }
};

TEST_F( RealServerTest, DrillInNormalMode )
{
    ASSERT_NO_FATAL_FAILURE( startServer( {} ) );
    ASSERT_NO_FATAL_FAILURE( addDrillTeam( false, 1 ) );
    startTrainer( { "--server_wait_seconds", "1" } );

    const auto t0 = std::chrono::steady_clock::now();
    runUntil( [&] { return M_relay->count( false, "(ok look " ) >= 8; }, 25.0 );
    // the server falls silent: the trainer ends on its own
    M_server->kill();
    const ProcessResult t = M_trainer->finish( 10.0 );
    const std::vector< RelayedDatagram > records = M_relay->records();

    EXPECT_EQ( 0, t.status ) << trainerDiagnostics( t );
    ASSERT_GE( records.size(), 2u );
    EXPECT_EQ( "(init (version 9.4))", records[0].text );
    EXPECT_EQ( "(init ok)", records[1].text );
    const DrillSeen seen = check_drill( records, "MORVEL" );
    EXPECT_GE( seen.placed, 3 );
    EXPECT_GE( seen.centred, 3 );
    EXPECT_GE( seen.launched, 2 );
    expect_commands_accepted( records, 5 );
    // about ten cycles a second: the server's own clock
    const long cycles = last_cycle( records );
    const double wall = seconds_since( t0 );
    EXPECT_LT( cycles, wall * 10.0 + 5.0 );
    EXPECT_EQ( 0, M_relay->count( false, "(think)" ) );
}

TEST_F( RealServerTest, DrillInSynchronousModeAnswersEveryThinkOnce )
{
    ASSERT_NO_FATAL_FAILURE( startServer( { "server::synch_mode=true" } ) );
    ASSERT_NO_FATAL_FAILURE( addDrillTeam( true, 1 ) );
    startTrainer( { "--server_wait_seconds", "1" } );

    const auto t0 = std::chrono::steady_clock::now();
    runUntil( [&] { return last_cycle( M_relay->records() ) >= 400; }, 30.0 );
    const double wall = seconds_since( t0 );
    // what went through while the server lived: killed between a
    // see_global and its think, it leaves the trainer to answer that think
    // as lost, one done more than the thinks it sent
    const std::vector< RelayedDatagram > records = M_relay->records();
    M_server->kill();
    const ProcessResult t = M_trainer->finish( 10.0 );
    const std::string server_log = M_server->output();

    EXPECT_EQ( 0, t.status ) << trainerDiagnostics( t );
    const DrillSeen seen = check_drill( records, "MORVEL" );
    EXPECT_GE( seen.placed, 3 );
    EXPECT_GE( seen.launched, 3 );
    expect_commands_accepted( records, 6 );

    // the server's clock moved only as every client answered: 400 cycles
    // in far less than the 40 s that 100 ms steps would take, none of them
    // waited out (the server reports each cycle whose answer it missed)
    EXPECT_GE( last_cycle( records ), 400 );
    EXPECT_LT( wall, 20.0 );
    EXPECT_EQ( std::string::npos, server_log.find( "missed a cycle" ) ) << lines_with( server_log, "missed" );
    const int thinks = check_think_done( records, false ).thinks;
    EXPECT_GE( thinks, 400 );
    const int dones =
        static_cast< int >( std::count_if( records.begin(), records.end(), []( const RelayedDatagram & d ) {
            return d.to_server && d.text == "(done)";
        } ) );
    EXPECT_TRUE( dones == thinks || dones == thinks - 1 ) << thinks << " thinks, " << dones << " dones";
}

TEST_F( RealServerTest, EarFollowsTheRefereeToTheEndOfTheGame )
{
    // 30 s of play in synchronous mode: the referee announces the trainer's
    // play_on, its own calls (a ball out of the field, ...), time_up and
    // time_over. Right after the trainer's first reset the relay calls a
    // foul: the server's clock then stands for a while (foul_charge_l, then
    // free_kick_r), and a trainer that follows the play mode goes on with
    // its drill on every picture of the standing clock.
    ASSERT_NO_FATAL_FAILURE( startShortSynchronousGame( 30 ) );
    startTrainer( { "--use_ear", "on", "--server_wait_seconds", "10" } );
    M_relay->injectAfter( "(say ", "(change_mode foul_charge_l)" );

    const bool ended = runUntil( [&] { return ! M_trainer->running(); }, 30.0 );
    const ProcessResult t = M_trainer->finish( 1.0 );
    const std::vector< RelayedDatagram > records = recordsAfterGameEnd();

    ASSERT_TRUE( ended ) << "the trainer did not end at time_over\n" << trainerDiagnostics( t );
    EXPECT_EQ( 0, t.status ) << trainerDiagnostics( t );
    // it ended at time_over, not after the server fell silent (the server still runs)
    const double over = referee_at( records, "time_over" );
    ASSERT_GE( over, 0.0 ) << "no time_over from the server";
    EXPECT_LT( records.back().at - over, 2.0 );
    EXPECT_TRUE( M_server->running() );
    EXPECT_GE( referee_at( records, "play_on" ), 0.0 );
    EXPECT_NE( std::string::npos, t.out.find( "recv (ok ear on)" ) );
    // time keeping followed every play mode: no cycle jump in a stopped mode
    EXPECT_EQ( "", lines_with( t.err, "previous server time is incorrect" ) );
    EXPECT_EQ( "", lines_with( t.err, "ERROR" ) );
    const DrillSeen seen = check_drill( records, "MORVEL" );
    EXPECT_GE( seen.launched, 2 );

    // the launch after the first reset came while the foul stopped the clock.
    // The stop ends with the referee's free_kick_r, or earlier with the
    // play_on of the drill's next reset, if a player reached the launched
    // ball in the meantime.
    const double foul = referee_at( records, "foul_charge_l" );
    const double foul_end = next_referee_after( records, foul );
    ASSERT_GE( foul, 0.0 );
    ASSERT_GT( foul_end, foul );
    bool launched_in_foul = false;
    for ( const RelayedDatagram & d : records )
    {
        double vx = 0, vy = 0, x, y, dir;
        if ( d.to_server && d.at > foul && d.at < foul_end
             && std::sscanf( d.text.c_str(), "(move (ball) %lf %lf %lf %lf %lf)", &x, &y, &dir, &vx, &vy ) == 5
             && ( vx != 0.0 || vy != 0.0 ) )
        {
            launched_in_foul = true;
        }
    }
    EXPECT_TRUE( launched_in_foul ) << "the drill stood still while the clock stood";
}

TEST_F( RealServerTest, TrainerWithDefaultOptionsEndsAtTimeOver )
{
    // nothing but the port: the trainer must hear the referee to know the game is over
    ASSERT_NO_FATAL_FAILURE( startShortSynchronousGame( 10 ) );
    startTrainer( {} );

    const bool ended = runUntil( [&] { return ! M_trainer->running(); }, 15.0 );
    const ProcessResult t = M_trainer->finish( 1.0 );
    const std::vector< RelayedDatagram > records = recordsAfterGameEnd();
    ASSERT_TRUE( ended ) << "the trainer did not end at time_over\n" << trainerDiagnostics( t );
    EXPECT_EQ( 0, t.status ) << trainerDiagnostics( t );
    const double over = referee_at( records, "time_over" );
    ASSERT_GE( over, 0.0 ) << "the server's time_over never reached the trainer";
    EXPECT_LT( records.back().at - over, 2.0 );
}

class RealServerVersionTest : public RealServerTest, public ::testing::WithParamInterface< const char * > { };

TEST_P( RealServerVersionTest, DrillRunsToTheEndOfTheGame )
{
    const std::string version = GetParam();
    ASSERT_NO_FATAL_FAILURE( startShortSynchronousGame( 30 ) );
    startTrainer( { "--version", version, "--use_ear", "on", "--server_wait_seconds", "10" } );

    const bool ended = runUntil( [&] { return ! M_trainer->running(); }, 15.0 );
    const ProcessResult t = M_trainer->finish( 1.0 );
    std::this_thread::sleep_for( std::chrono::milliseconds( 200 ) ); // the last answers
    const std::vector< RelayedDatagram > records = recordsAfterGameEnd();

    ASSERT_TRUE( ended ) << "the trainer did not end at time_over\n" << trainerDiagnostics( t );
    EXPECT_EQ( 0, t.status ) << trainerDiagnostics( t );
    ASSERT_GE( records.size(), 2u );
    EXPECT_EQ( "(init (version " + version + "))", records[0].text );
    EXPECT_EQ( "(init ok)", records[1].text );
    EXPECT_GE( referee_at( records, "time_over" ), 0.0 );
    // the drill went round, so the trainer read the server's view in this version's format
    const DrillSeen seen = check_drill( records, "MORVEL" );
    EXPECT_GE( seen.placed, 2 );
    EXPECT_GE( seen.launched, 2 );
    expect_commands_accepted( records, 0 );
    EXPECT_EQ( "", lines_with( t.err, "unsupported" ) );
    EXPECT_EQ( "", lines_with( t.err, "ERROR" ) );
    EXPECT_EQ( "", lines_with( t.err, "error" ) );
}

INSTANTIATE_TEST_SUITE_P( Versions,
                          RealServerVersionTest,
                          ::testing::Values( "9.4", "8", "7", "6" ),
                          VersionCaseName() );

TEST_F( RealServerTest, ServerKilledMidGameEndsTheTrainerAfterTheWait )
{
    ASSERT_NO_FATAL_FAILURE( startServer( {} ) );
    ASSERT_NO_FATAL_FAILURE( addDrillTeam( false, 1 ) );
    startTrainer( { "--server_wait_seconds", "2" }, false );
    ASSERT_TRUE( M_trainer->waitFor( "trainer: actionImpl start ball", 15.0 ) ) << M_trainer->err();

    M_server->kill();
    const auto t0 = std::chrono::steady_clock::now();
    const ProcessResult t = M_trainer->finish( 15.0 );
    const double waited = seconds_since( t0 );
    EXPECT_FALSE( t.timed_out );
    EXPECT_EQ( 0, t.status ) << trainerDiagnostics( t );
    EXPECT_GE( waited, 1.9 );
    EXPECT_LT( waited, 4.0 );
}

TEST_F( RealServerTest, SecondTrainerIsRefused )
{
    ASSERT_NO_FATAL_FAILURE( startServer( {} ) );
    ASSERT_NO_FATAL_FAILURE( addDrillTeam( false, 1 ) );
    startTrainer( { "--server_wait_seconds", "2" }, false );
    ASSERT_TRUE( M_trainer->waitFor( "recv (ok eye on)", 10.0 ) ) << M_trainer->err();

    // the server keeps one trainer; a second one hears why, asks again
    // while its wait lasts (the place may be coming free), and gives up
    const auto t0 = std::chrono::steady_clock::now();
    const ProcessResult second = run_process(
        { ZUNO_TRAINER_BIN, "--port", std::to_string( M_server->trainerPort() ), "--server_wait_seconds", "2" }, 12.0 );
    const double took = seconds_since( t0 );
    EXPECT_FALSE( second.timed_out );
    EXPECT_EQ( 2, second.status ) << second.err;
    EXPECT_EQ( 0, second.signal );
    EXPECT_GE( took, 1.9 );
    EXPECT_LT( took, 5.0 );
    EXPECT_NE( "", lines_with( second.err, "already_have_offline_coach" ) ) << second.err;

    // the first trainer is still the server's: its drill goes on
    M_trainer->drain( 0 );
    const std::size_t before = M_trainer->out().size();
    EXPECT_TRUE( M_trainer->running() );
    EXPECT_TRUE(
        runUntil( [&] { return M_trainer->out().find( "trainer: actionImpl", before ) != std::string::npos; }, 15.0 ) );
}

namespace {

/*!
  A trainer of the library that asks the server for compressed traffic
  on its first decision and then, with compression on, puts the ball on
  a mark and waits to see it there in the server's view.
*/
class CompressingTrainer : public vesk::TrainerAgent {
public:
    int M_level = 1;
    bool M_asked = false;
    bool M_moved = false;
    bool M_seen_on_mark = false;
    vesk::Vector2D M_mark = vesk::Vector2D( -12.5, 7.25 );

protected:
    void actionImpl() override
    {
        if ( ! M_asked )
        {
            M_asked = true;
            client()->sendMessage( ( "(compression " + std::to_string( M_level ) + ")" ).c_str() );
            return;
        }
        if ( ! client()->isCompressed() || client()->compressionLevel() != M_level ) return;
        if ( ! M_moved )
        {
            M_moved = doMoveBall( M_mark, vesk::Vector2D( 0.0, 0.0 ) );
            return;
        }
        if ( world().ballPos().distance( M_mark ) < 0.01 )
        {
            M_seen_on_mark = true;
            client()->setServerAlive( false );
        }
    }
};

} // namespace

TEST_F( RealServerTest, CompressedSessionWithTheLibrary )
{
    // The server's "(compression N)" on the trainer port: the answer
    // "(ok compression N)" comes uncompressed, then both directions are
    // zlib streams (one sync flush per message). The trainer program never
    // asks for it; a trainer of the library that does keeps working.
    // 0 frames without compressing, 9 is the strongest the server takes
    for ( const int level : { 0, 1, 9 } )
    {
        SCOPED_TRACE( "level " + std::to_string( level ) );
        ASSERT_NO_FATAL_FAILURE( startServer( {} ) );
        vesk::BasicClient client;
        CompressingTrainer trainer;
        trainer.M_level = level;
        const std::string port = std::to_string( M_server->trainerPort() );
        const char * argv[] = {
            "trainer", "--host", "127.0.0.1", "--port", port.c_str(), "--server_wait_seconds", "1"
        };
        ASSERT_TRUE( trainer.init( &client, 7, argv ) );

        // a silent server ends the loop if the two sides never understand each other
        RealServer * server = M_server.get();
        std::atomic< bool > finished( false );
        std::thread watchdog( [server, &finished] {
            for ( int i = 0; i < 200 && ! finished; ++i )
                std::this_thread::sleep_for( std::chrono::milliseconds( 50 ) );
            if ( ! finished ) server->kill();
        } );
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        client.run( &trainer );
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        finished = true;
        watchdog.join();
        server->kill();

        EXPECT_NE( std::string::npos, err.find( "] set compression level " + std::to_string( level ) + "\n" ) ) << err;
        EXPECT_EQ( level, client.compressionLevel() );
        EXPECT_TRUE( trainer.M_moved );
        EXPECT_TRUE( trainer.M_seen_on_mark ) << out << err;
        EXPECT_NE( std::string::npos, out.find( "recv (ok move)" ) ) << out;
        M_server.reset();
    }
}

class RealServerLongRunTest : public RealServerTest, public ::testing::WithParamInterface< bool > { };

TEST_P( RealServerLongRunTest, TwentySecondsWithoutComplaints )
{
    // two teams, a goalie, the referee and the ear: every message kind a
    // game brings, for 20 s of wall time
    const bool synchronous = GetParam();
    std::vector< std::string > params = { "server::coach_w_referee=true", "server::half_time=100000" };
    if ( synchronous ) params.push_back( "server::synch_mode=true" );
    ASSERT_NO_FATAL_FAILURE( startServer( params ) );
    ASSERT_NO_FATAL_FAILURE( addDrillTeam( synchronous ) );
    ASSERT_NO_FATAL_FAILURE( addTeam( "RIVALS", { { -50.0, 0.0, true }, { -20.0, -5.0, false } }, synchronous ) );
    startTrainer( { "--use_ear", "on", "--server_wait_seconds", "1" }, false );

    runUntil( [] { return false; }, 20.0 );
    const bool ran_through = M_trainer->running();
    M_server->kill();
    const ProcessResult t = M_trainer->finish( 10.0 );

    EXPECT_TRUE( ran_through ) << trainerDiagnostics( t );
    EXPECT_EQ( 0, t.status ) << trainerDiagnostics( t );
    for ( const char * complaint : { "over flow", "id error", "unsupported" } )
    {
        EXPECT_EQ( "", lines_with( t.out + t.err, complaint ) ) << complaint;
    }
    EXPECT_NE( std::string::npos, t.out.find( "trainer: actionImpl start ball" ) );
}

INSTANTIATE_TEST_SUITE_P( Modes,
                          RealServerLongRunTest,
                          ::testing::Values( false, true ),
                          []( const ::testing::TestParamInfo< bool > & info ) {
                              return std::string( info.param ? "Synchronous" : "Normal" );
                          } );
