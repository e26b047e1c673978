// The stand-in's players move and hear as the real server's do.
//
// The same script runs against the real server (rcssserver) and against
// the stand-in's player port, both synchronous and with every noise off
// (player_rand, ball_rand and kick_rand 0): a trainer places player and
// ball, test clients speaking the player protocol send the commands, and
// each cycle's sense_body, fullstate, referee messages and replies of the
// two servers must agree. Skips when no real server is found.

#include "support/process.h"
#include "support/real_server.h"
#include "support/standin_process.h"
#include "support/sync_session.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

#include <signal.h>

using namespace vesk_test;

namespace {

/*
  Tolerances. Both servers print the fullstate's numbers with 6
  significant digits, and the stand-in computes them with the real
  server's formulas in the same order, in doubles: the states agree to
  about 1e-12, so two printed numbers differ by at most one unit of their
  last digit. That unit is 1e-4 for a coordinate between 10 and 100 m,
  and 1e-5 of the value for larger numbers (the stamina capacity). A
  wrong rate, decay or order shows within a cycle by far more.
*/
constexpr double ABS_TOL = 1e-4;
constexpr double REL_TOL = 1e-5;

//! the server parameters of both runs: synchronous, the referee on, no noise
const std::vector< std::string > QUIET = { "player_rand=0", "ball_rand=0",   "kick_rand=0",
                                           "fullstate_l=1", "fullstate_r=1", "drop_ball_time=10000" };

struct Step {
    std::vector< std::string > trainer;
    std::vector< std::string > players;
    std::string what;
};

//! the trainer's reset: the first player and the ball placed at rest, play on
std::vector< std::string >
reset( const double px, const double py, const double body, const double bx, const double by )
{
    char player[128];
    char ball[96];
    std::snprintf( player, sizeof( player ), "(move (player MORVEL 1) %g %g %g 0 0)", px, py, body );
    std::snprintf( ball, sizeof( ball ), "(move (ball) %g %g)", bx, by );
    return { player, ball, "(change_mode play_on)" };
}

void
add( std::vector< Step > & steps,
     const std::string & what,
     const std::vector< std::string > & trainer,
     const std::vector< std::string > & commands )
{
    steps.push_back( { trainer, {}, what } );
    for ( const std::string & c : commands ) steps.push_back( { {}, { c }, what } );
}

//! one goalie of the left team: dashes, turns, kicks, a dribble, a collision, a catch, a tackle, a long run
std::vector< Step >
dynamics_script()
{
    std::vector< Step > steps;
    std::vector< std::string > dashes;
    const struct {
        const char * command;
        int times;
    } runs[] = { { "(dash 100)", 5 },
                 { "(dash 50)", 3 },
                 { "(dash 100 90)", 3 },
                 { "(dash 80 -45)", 2 },
                 { "(dash 100 180)", 3 },
                 { "(dash 30 135)", 2 },
                 { "(dash 100 -90)", 2 },
                 { "", 3 },
                 { "(dash -60)", 1 },
                 { "(dash 70 44.6)", 2 },
                 { "(dash (l 100 0) (r 40 0))", 2 } };
    for ( const auto & r : runs )
    {
        for ( int i = 0; i < r.times; ++i ) dashes.push_back( r.command );
    }
    add( steps, "dashes", reset( -20, 0, 0, 0, 30 ), dashes );
    add( steps, "turns at speed", reset( -20, 10, 0, 0, 30 ),
         { "(dash 100)", "(dash 100)", "(dash 100)", "(turn 60)", "(dash 100)", "(turn -90)", "(turn 180)",
           "(dash 60 30)", "(turn 45)", "(dash 100)", "(turn -120)", "(turn_neck 40)", "(turn_neck 70)", "", "" } );

    // kicks with the ball at several places around a body turned by 30 degrees
    const struct {
        double x, y, power, dir;
    } kicks[] = { { 0.5, 0.0, 100, 0 },   { 0.3, 0.6, 60, 45 },  { -0.6, 0.2, 100, -90 }, { 0.9, -0.3, 30, 120 },
                  { 0.2, -0.8, 100, 10 }, { 0.7, 0.1, 80, -30 }, { 1.2, 0.0, 100, 0 },    { 0.4, 0.0, -50, 0 } };
    for ( const auto & k : kicks )
    {
        const double a = 30.0 * M_PI / 180.0;
        const double bx = k.x * std::cos( a ) - k.y * std::sin( a );
        const double by = k.x * std::sin( a ) + k.y * std::cos( a );
        char kick[64];
        std::snprintf( kick, sizeof( kick ), "(kick %g %g)", k.power, k.dir );
        add( steps, "kicks", reset( 0, -10, 30, bx, -10 + by ), { kick, "", "", "" } );
    }
    // a kick on a rolling ball
    std::vector< std::string > rolling = reset( 0, 0, 0, -3, 0 );
    rolling.push_back( "(move (ball) -3 0 0 1.2 0)" );
    add( steps, "kicks", rolling, { "", "", "(kick 100 20)", "", "" } );

    add( steps, "dribble", reset( -30, -10, 0, -29.4, -10 ),
         { "(kick 20 0)", "(dash 100)", "(dash 100)", "(kick 20 0)", "(dash 100)", "(dash 100)", "(kick 40 10)",
           "(dash 100)", "(dash 100)", "(dash 100)", "(kick 30 -20)", "(dash 100)", "(dash 100)", "(dash 100)", "" } );
    add( steps, "collision", reset( 10, -20, 0, 10.7, -20 ), { "(dash 100)", "(dash 100)", "", "" } );

    // the goalie catches a ball rolling at it, moves twice (the third move is refused) and kicks it away
    std::vector< std::string > shot = reset( -45.5, -0.5, 0, -38, 0 );
    shot.insert( shot.begin(), "(change_mode free_kick_l)" ); // forgets who kicked last: no pass back
    shot.push_back( "(move (ball) -38 0 0 -1.6 -0.1)" );
    add( steps, "catch", shot,
         { "", "", "", "", "(catch 8)", "(move -44 10)", "(move -40 12)", "(move -40 0)", "(kick 100 30)", "", "" } );

    add( steps, "tackle", reset( 0, 20, 20, 0.55, 20.2 ), { "(tackle 10)", "(dash 100)", "(turn 50)", "", "" } );

    // a long run, back and forth: stamina down to nothing, effort and recovery with it
    std::vector< std::string > run;
    for ( int i = 0; i < 200; ++i ) run.push_back( i % 16 >= 14 ? "(turn 180)" : "(dash 100)" );
    add( steps, "long run", reset( -10, 0, 90, 0, -30 ), run );
    return steps;
}

/*!
  two players of different protocols: moves before the kick-off, view,
  arm and attention, the kick-off, a kick that takes it, commands that
  only answer, a bad command, the trainer's words and a substitution (by
  the default type: the others are drawn at random on each server; a
  move into the other half is left out: the real server puts the player
  back at random; so are players' says, which the stand-in's players do
  not hear)
*/
std::vector< Step >
protocol_script()
{
    return {
        { { "(change_mode before_kick_off)" }, { "(move -10 5)", "(move -5 3)" }, "before the kick-off" },
        { {},
          { "(turn_neck 30)(change_view wide)(pointto 8 20)", "(attentionto opp 1)(change_view narrow high)" },
          "before the kick-off" },
        { { "(change_mode kick_off_l)", "(move (ball) -9.6 5)" }, { "(turn 20)", "(dash 100)" }, "kick-off" },
        { {}, { "(kick 50 0)", "(turn 40)" }, "kick-off" },
        { {}, { "(dash 80 30)(turn 30)", "(dash 100)(catch 0)" }, "play" },
        { { "(say hello)" }, { "(sense_body)(score)", "(tackle 0)" }, "play" },
        { {}, { "(dash)", "(change_view wide low)(pointto off)" }, "play" },
        { { "(recover)" }, { "(turn_neck -60)", "(attentionto off)(dash 60 -90)" }, "play" },
        { { "(change_player_type RIVALS 1 0)" }, { "", "" }, "substitution" },
    };
}

struct Played {
    std::vector< std::vector< PlayerCycle > > cycles; //!< [step][player]
    std::vector< std::vector< std::string > > init;   //!< [player]
    std::string error;
};

Played
play( const int player_port,
      const int trainer_port,
      const std::vector< std::string > & inits,
      const std::vector< Step > & steps )
{
    Played run;
    SyncSession session( player_port, trainer_port );
    if ( ! session.start( inits ) )
    {
        run.error = session.error();
        return run;
    }
    for ( std::size_t i = 0; i < inits.size(); ++i ) run.init.push_back( session.initMessages( i ) );
    for ( const Step & s : steps )
    {
        if ( ! session.cycle( s.trainer, s.players ) )
        {
            run.error = s.what + ": " + session.error();
            return run;
        }
        std::vector< PlayerCycle > got;
        for ( std::size_t i = 0; i < inits.size(); ++i ) got.push_back( session.last( i ) );
        run.cycles.push_back( got );
    }
    return run;
}

std::vector< std::string >
real_params( const std::vector< std::string > & quiet )
{
    std::vector< std::string > out = { "server::synch_mode=true", "server::coach_w_referee=true" };
    for ( const std::string & q : quiet ) out.push_back( "server::" + q );
    return out;
}

//! args, then each of QUIET as a --server-param
std::vector< std::string >
quiet_args( std::vector< std::string > args )
{
    for ( const std::string & q : QUIET )
    {
        args.push_back( "--server-param" );
        args.push_back( q );
    }
    return args;
}

//! the stand-in with a player port, synchronous, its own players still
struct Standin : StandInWithPlayers {
    explicit Standin( const std::vector< std::string > & args )
        : StandInWithPlayers( STANDIN_SERVER_BIN,
                              { "--sync", "--think-timeout", "5000", "--time-limit", "120", "--players", "still",
                                "--game-length", "100000" },
                              quiet_args( args ) )
    { }
};

//! the steps played on the real server (binary), then on the stand-in with standin_args
void
play_both( const std::string & binary,
           const std::vector< std::string > & inits,
           const std::vector< Step > & steps,
           const std::vector< std::string > & standin_args,
           Played * real_run,
           Played * standin_run )
{
    RealServer real( real_params( QUIET ) );
    ASSERT_TRUE( real.start( binary ) ) << real.error();
    *real_run = play( real.playerPort(), real.trainerPort(), inits, steps );
    ASSERT_EQ( "", real_run->error );

    Standin standin( standin_args );
    ASSERT_GT( standin.player_port, 0 );
    *standin_run = play( standin.player_port, standin.trainer_port, inits, steps );
    ASSERT_EQ( "", standin_run->error );
}

//! (name, value) pairs of a named parameter message
std::map< std::string, std::string >
named_values( const std::string & text )
{
    std::map< std::string, std::string > out;
    static const std::regex entry( "\\(([a-z_0-9]+) ([^()]*)\\)" );
    for ( auto it = std::sregex_iterator( text.begin(), text.end(), entry ); it != std::sregex_iterator(); ++it )
    {
        out[( *it )[1]] = ( *it )[2];
    }
    return out;
}

/*!
  the players' messages of every cycle agree; the init messages agree in
  kind, in the parameters but for the ports, the random seed and the
  referee mode, and in the default player type
  \return the largest difference of two numbers
*/
double
compare_runs( const Played & real, const Played & standin, const std::vector< Step > & steps )
{
    double largest = 0.0;
    for ( std::size_t i = 0; i < real.init.size() && i < standin.init.size(); ++i )
    {
        SCOPED_TRACE( "init of player " + std::to_string( i ) );
        const std::vector< std::string > & r = real.init[i];
        const std::vector< std::string > & s = standin.init[i];
        EXPECT_EQ( r.size(), s.size() ) << ::testing::PrintToString( r ) << "\n" << ::testing::PrintToString( s );
        if ( r.empty() || r.size() != s.size() ) return largest;
        EXPECT_EQ( r.front(), s.front() );
        for ( std::size_t k = 1; k < r.size(); ++k )
        {
            const std::string kind = r[k].substr( 0, r[k].find_first_of( " )" ) );
            EXPECT_EQ( kind, s[k].substr( 0, s[k].find_first_of( " )" ) ) ) << r[k] << "\n" << s[k];
            if ( ( kind == "(server_param" || kind == "(player_param" ) && r[k].find( ")(" ) != std::string::npos )
            {
                std::map< std::string, std::string > rv = named_values( r[k] );
                std::map< std::string, std::string > sv = named_values( s[k] );
                for ( const char * own : { "port", "coach_port", "olcoach_port", "random_seed", "coach_w_referee" } )
                {
                    rv.erase( own );
                    sv.erase( own );
                }
                EXPECT_EQ( rv, sv ) << kind;
            }
            if ( startsWith( r[k], "(player_type (id 0)" ) || startsWith( r[k], "(player_type 0 " ) )
            {
                EXPECT_EQ( r[k], s[k] );
            }
        }
    }
    for ( std::size_t c = 0; c < real.cycles.size() && c < standin.cycles.size(); ++c )
    {
        for ( std::size_t i = 0; i < real.cycles[c].size(); ++i )
        {
            const PlayerCycle & r = real.cycles[c][i];
            const PlayerCycle & s = standin.cycles[c][i];
            SCOPED_TRACE( steps[c].what + ", step " + std::to_string( c ) + ", player " + std::to_string( i )
                          + ( i < steps[c].players.size() ? ": " + steps[c].players[i] : std::string() ) );
            EXPECT_EQ( "", compare_messages( r.sense_body, s.sense_body, ABS_TOL, REL_TOL, &largest ) )
                << r.sense_body << "\n"
                << s.sense_body;
            EXPECT_EQ( "", compare_messages( r.fullstate, s.fullstate, ABS_TOL, REL_TOL, &largest ) )
                << r.fullstate << "\n"
                << s.fullstate;
            EXPECT_EQ( r.hears, s.hears );
            EXPECT_EQ( r.replies, s.replies );
            if ( ::testing::Test::HasFailure() ) return largest;
        }
    }
    return largest;
}

} // namespace

TEST( StandinRealDynamics, PlayersMoveAsOnTheRealServer )
{
    const std::string binary = find_rcssserver();
    if ( binary.empty() ) GTEST_SKIP() << no_rcssserver_reason();
    const std::vector< Step > steps = dynamics_script();
    const std::vector< std::string > inits = { "(init MORVEL (version 19) (goalie))" };

    Played r;
    Played s;
    ASSERT_NO_FATAL_FAILURE( play_both( binary, inits, steps, { "--left-size", "1", "--right-size", "0" }, &r, &s ) );

    const double largest = compare_runs( r, s, steps );
    std::cout << "largest difference of a number over " << steps.size() << " cycles: " << largest << std::endl;

    // the script did what it is for: the kicks moved the ball, the catch
    // held it, the long run tired the player
    bool caught = false;
    bool tired = false;
    for ( std::size_t c = 0; c < s.cycles.size(); ++c )
    {
        caught = caught || s.cycles[c][0].fullstate.find( "(pmode goalie_catch_ball_l)" ) != std::string::npos;
        double stamina = 8000.0;
        double effort = 1.0;
        const std::string & body = s.cycles[c][0].sense_body;
        std::sscanf( body.c_str() + std::min( body.size(), body.find( "(stamina " ) ), "(stamina %lf %lf", &stamina,
                     &effort );
        tired = tired || ( stamina < 100.0 && effort < 0.7 );
    }
    EXPECT_TRUE( caught );
    EXPECT_TRUE( tired );
}

class StandinRealProtocol : public ::testing::TestWithParam< const char * > { };

TEST_P( StandinRealProtocol, MessagesMatchTheRealServer )
{
    const std::string binary = find_rcssserver();
    if ( binary.empty() ) GTEST_SKIP() << no_rcssserver_reason();
    const std::string version = GetParam();
    const std::vector< Step > steps = protocol_script();
    // the protocol under test on the left, a current goalie on the right
    const std::vector< std::string > inits = { "(init MORVEL (version " + version + "))",
                                               "(init RIVALS (version 19) (goalie))" };

    Played r;
    Played s;
    ASSERT_NO_FATAL_FAILURE( play_both( binary, inits, steps, { "--left-size", "1", "--right-size", "1" }, &r, &s ) );

    compare_runs( r, s, steps );
}

INSTANTIATE_TEST_SUITE_P( Versions,
                          StandinRealProtocol,
                          ::testing::Values( "19", "14", "13", "12", "8", "7", "6", "5", "3" ),
                          VersionCaseName() );
