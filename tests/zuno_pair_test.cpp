// zuno_pair and zuno_many (from the build's bin/) as a user runs them: a
// run stopped by SIGINT or SIGTERM at any moment stops every process and
// merges what the pairs finished; a team counts as connected when the
// server shows its players, under the name it was given; each pair's line
// gives the real cause in the words of the server or the team; two runs
// at once never meet.  The real-server tests skip without RCSSSERVER.
// Every test counts the processes left (by the mark their environment
// carries): none.

#include "support/files.h"
#include "support/process.h"
#include "support/real_server.h"
#include "support/text.h"

#include <vesk/launch/process_table.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <thread>

namespace {

using vesk_test::process_mark;
using vesk_test::processes_marked;
using vesk_test::read_file;
using vesk_test::temp_path;

const std::string BIN = VESK_BIN_DIR;
const std::string SYNC_FULLSTATE = "server::synch_mode=true server::fullstate_l=true server::fullstate_r=true";
const std::string ONE_PLAYER = "zuno_team --host {host} --port {port} --team {team} --players 1";

//! the end of a long output, for a message
std::string
tail( const std::string & text )
{
    return text.size() <= 3000 ? text : "..." + text.substr( text.size() - 3000 );
}

//! the records of a results file (its lines but the heading and those of #)
std::size_t
records_of( const std::string & path )
{
    std::ifstream in( path );
    std::size_t n = 0;
    bool heading = true;
    for ( std::string line; std::getline( in, line ); )
    {
        if ( line.empty() || line[0] == '#' ) continue;
        if ( heading )
        {
            heading = false;
            continue;
        }
        ++n;
    }
    return n;
}

//! whether every line of a file is complete (it ends with its newline)
bool
lines_complete( const std::string & path )
{
    const std::string text = read_file( path );
    return text.empty() || text.back() == '\n';
}

//! a program (python3) on the PATH, else empty
std::string
python3()
{
    for ( const char * dir : { "/usr/bin", "/usr/local/bin", "/bin" } )
    {
        const std::string p = std::string( dir ) + "/python3";
        if ( ::access( p.c_str(), X_OK ) == 0 ) return p;
    }
    return std::string();
}

//! a pair's own line from its status file ("STATUS LINE")
std::string
status_line( const std::string & run_dir, const int pair )
{
    std::string text = read_file( run_dir + "/pair_" + std::to_string( pair ) + "/status" );
    while ( ! text.empty() && text.back() == '\n' ) text.pop_back();
    return text;
}

/*!
  a run of zuno_many stopped at a moment: SIGINT to its process group (a
  Ctrl-C in its terminal) or SIGTERM to it; then what it merged holds the
  records the pairs wrote, every file is whole, and no process is left
*/
void
stop_at_a_moment( const std::vector< std::string > & options, const int sig, const double after, const bool group )
{
    SCOPED_TRACE( std::string( group ? "Ctrl-C" : ::strsignal( sig ) ) + " after " + std::to_string( after ) + " s" );
    const std::string mark = process_mark();
    const std::string dir = temp_path( "stopped" );
    std::vector< std::string > argv = { BIN + "/zuno_many", "-n", "4", "-j", "4", "-o", dir + "/merged.csv" };
    argv.insert( argv.end(), options.begin(), options.end() );
    vesk_test::ChildProcess many( argv, { mark } );
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds( static_cast< long >( after * 1000 ) );
    while ( std::chrono::steady_clock::now() < end && many.running() ) many.drain( 20 );
    ASSERT_TRUE( many.running() ) << tail( many.out() ) << tail( many.err() );
    // the launcher started it in a session of its own: its process group is its number
    ::kill( group ? -many.pid() : many.pid(), sig );
    const vesk_test::ProcessResult r = many.finish( 60.0 );
    EXPECT_FALSE( r.timed_out );
    EXPECT_EQ( r.status, 128 + sig ) << tail( r.out ) << tail( r.err );
    EXPECT_NE( r.err.find( "zuno_many: stopped by a signal; the results the pairs finished are merged" ),
               std::string::npos )
        << tail( r.err );
    EXPECT_TRUE( processes_marked( mark ).empty() ) << processes_marked( mark ).size() << " processes left";

    std::size_t written = 0;
    for ( int pair = 1; pair <= 4; ++pair )
    {
        const std::string results = dir + "/merged.runs/run_" + std::to_string( pair ) + ".csv";
        EXPECT_TRUE( lines_complete( results ) ) << results;
        written += records_of( results );
        const std::string pair_dir = dir + "/merged.runs/pair_" + std::to_string( pair );
        // a game log cut by the signal is repaired: its last step whole, nothing left beside it
        if ( ::access( ( pair_dir + "/game.rcg" ).c_str(), F_OK ) == 0 )
        {
            const std::string log = read_file( pair_dir + "/game.rcg" );
            EXPECT_TRUE( log.size() < 2 || log.compare( log.size() - 2, 2, ")\n" ) == 0 ) << pair_dir;
        }
        EXPECT_NE( ::access( ( pair_dir + "/game.rcg.tmp" ).c_str(), F_OK ), 0 ) << pair_dir;
        // each pair that ran says so in its line; one not started yet has none
        const std::string line = status_line( dir + "/merged.runs", pair );
        if ( ! line.empty() )
        {
            EXPECT_NE( line.find( "pair " + std::to_string( pair ) + ": " ), std::string::npos );
        }
    }
    if ( written > 0 )
    {
        EXPECT_EQ( records_of( dir + "/merged.csv" ), written ) << tail( r.out ) << tail( r.err );
    }
}

/*!
  the options of real-server pairs of the sample team, one player a side
  (the left one no goalie), in synchronous mode, for penalty episodes
*/
std::vector< std::string >
sample_teams( const std::string & server, const std::string & episodes )
{
    return { "--rcssserver",
             server,
             "--server-args",
             SYNC_FULLSTATE,
             "--left",
             ONE_PLAYER + " --goalie off",
             "--right",
             ONE_PLAYER,
             "--",
             "penalty_drill",
             "--episodes",
             episodes,
             "--wait_players",
             "1,1",
             "--wait_seconds",
             "20" };
}

//! random moments to stop a run at, from `from` to `to` seconds
std::vector< double >
moments( const int count, const double from, const double to )
{
    std::random_device seed;
    std::mt19937 engine( seed() );
    std::uniform_real_distribution< double > pick( from, to );
    std::vector< double > out;
    for ( int i = 0; i < count; ++i ) out.push_back( pick( engine ) );
    return out;
}

TEST( ZunoManyStopped, ASignalAtAnyMomentStopsEveryPairAndMergesWhatTheyFinished )
{
    const std::vector< std::string > standin = {
        "--server-args",
        "--sync --left-size 1 --right-size 1 --players kick --game-length 100000000 --time-limit 0",
        "--",
        "penalty_drill",
        "--episodes",
        "0"
    };
    const std::vector< double > at = moments( 4, 0.05, 2.0 );
    stop_at_a_moment( standin, SIGINT, at[0], true );
    stop_at_a_moment( standin, SIGTERM, at[1], false );
    stop_at_a_moment( standin, SIGINT, at[2], true );
    stop_at_a_moment( standin, SIGHUP, at[3], false );
}

TEST( ZunoPairServer, AServerThatDiesFailsThePairAlsoWithEpisodesZero )
{
    const std::string mark = process_mark();
    const std::string dir = temp_path( "server_dies" );
    vesk_test::ChildProcess pair( { BIN + "/zuno_pair", "-d", dir, "--server-args",
                                    "--sync --left-size 1 --right-size 1 --players kick --game-length 100000000", "1",
                                    "--", "penalty_drill", "--episodes", "0", "--server_wait_seconds", "1" },
                                  { mark } );
    // the stand-in, once the drill plays against it
    pid_t server = 0;
    bool drill = false;
    for ( int i = 0; i < 500 && ! ( server > 0 && drill ); ++i )
    {
        pair.drain( 10 );
        for ( const pid_t p : processes_marked( mark ) )
        {
            const std::string command = read_file( "/proc/" + std::to_string( p ) + "/cmdline" );
            if ( command.find( "standin_server" ) != std::string::npos ) server = p;
            if ( command.find( "penalty_drill" ) != std::string::npos ) drill = true;
        }
    }
    ASSERT_TRUE( server > 0 && drill );
    std::this_thread::sleep_for( std::chrono::milliseconds( 300 ) );
    ::kill( server, SIGKILL );
    const vesk_test::ProcessResult r = pair.finish( 30.0 );
    EXPECT_EQ( r.status, 10 ) << r.out << r.err;
    EXPECT_NE( r.err.find( "pair 1: FAILED: the server ended with signal 9 (Killed) while the drill ran (see " ),
               std::string::npos )
        << r.err;
    EXPECT_EQ( status_line( dir, 1 ).rfind( "10 pair 1: FAILED: the server ended with signal 9", 0 ), 0u );
    EXPECT_TRUE( processes_marked( mark ).empty() );
}

//! the tests against the real server: the binary, or the test skipped
class ZunoPairRealServer : public ::testing::Test {
protected:
    std::string M_server;
    std::string M_mark;

    void SetUp() override
    {
        M_server = vesk_test::find_rcssserver();
        if ( M_server.empty() ) GTEST_SKIP() << vesk_test::no_rcssserver_reason();
        M_mark = process_mark();
    }

    void TearDown() override
    {
        if ( ! M_mark.empty() )
        {
            EXPECT_TRUE( processes_marked( M_mark ).empty() ) << processes_marked( M_mark ).size() << " left";
        }
    }

    //! zuno_pair 1 with these options (then -- DRILL ...) in dir, to its end
    vesk_test::ProcessResult
    pair( const std::string & dir, const std::vector< std::string > & options, const double seconds = 90.0 )
    {
        std::vector< std::string > argv = { BIN + "/zuno_pair", "-d", dir, "--rcssserver", M_server };
        argv.insert( argv.end(), options.begin(), options.end() );
        return vesk_test::run_process( argv, seconds, { M_mark } );
    }
};

TEST_F( ZunoPairRealServer, ATeamScriptThatStartsItsPlayersInTheBackgroundAndEnds )
{
    // three players started with & by a script that ends at once; our team is
    // the left one, named MINE: the drill waits for it by that name
    const std::string dir = temp_path( "background" );
    const vesk_test::ProcessResult r =
        pair( dir, { "--server-args", SYNC_FULLSTATE, "--left-name", "MINE", "--right-name", "THEIRS", "--left",
                     "for i in 1 2 3; do " + ONE_PLAYER + " --goalie off & done; exit 0", "--right", ONE_PLAYER, "1",
                     "--", "penalty_drill", "--episodes", "10", "--wait_players", "1,1", "--wait_seconds", "10" } );
    EXPECT_EQ( r.status, 0 ) << r.out << r.err;
    EXPECT_NE( r.out.find( "pair 1: ok: episodes: 10 in " ), std::string::npos ) << r.out << r.err;
    const std::string server_log = read_file( dir + "/pair_1/server.log" );
    for ( const char * player : { "player (MINE 1)", "player (MINE 2)", "player (MINE 3)", "player (THEIRS 1)" } )
    {
        EXPECT_NE( server_log.find( player ), std::string::npos ) << player;
    }
    // the drill took MINE for its team, and the players were stopped at the end
    EXPECT_EQ( read_file( dir + "/pair_1/trainer.log" ).find( "is not on the field" ), std::string::npos );
    const std::string left = read_file( dir + "/pair_1/left.log" );
    std::size_t stopped = 0;
    for ( std::string::size_type at = left.find( "signal 15; leaving" ); at != std::string::npos;
          at = left.find( "signal 15; leaving", at + 1 ) )
    {
        ++stopped;
    }
    EXPECT_EQ( stopped, 3u ) << left;
}

TEST_F( ZunoPairRealServer, EndsWithTheCauseInItsOwnWords )
{
    const std::string python = python3();
    if ( python.empty() ) GTEST_SKIP() << "no python3 for the teams of this test";
    // a port of the pair's, taken: the server's own bind error
    const int base = vesk_test::free_pair_port_base( 1 );
    ASSERT_GT( base, 0 );
    const int taken = ::socket( AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0 );
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons( static_cast< uint16_t >( base + 11 ) );
    a.sin_addr.s_addr = htonl( INADDR_ANY );
    ASSERT_EQ( ::bind( taken, reinterpret_cast< sockaddr * >( &a ), sizeof( a ) ), 0 );

    const struct {
        const char * what;
        std::vector< std::string > options;
        int status;
        std::string line; //!< what the pair's line says
        double at_most;   //!< seconds
    } cases[] = {
        { "a port taken",
          { "--port-base", std::to_string( base ), "1", "--", "penalty_drill", "--episodes", "5" },
          10,
          "pair 1: FAILED: the server did not start (see ",
          15.0 },
        { "a team under another name",
          { "--server-args", SYNC_FULLSTATE, "--left-name", "MINE", "--left",
            "zuno_team --host {host} --port {port} --team OTHER --players 1", "--right", ONE_PLAYER, "1", "--",
            "penalty_drill", "--episodes", "5" },
          11,
          "pair 1: FAILED: team left registered a player as [OTHER], not as [MINE]",
          15.0 },
        { "a team that fails before it connects",
          { "--left", python + " -c 'raise ValueError(\"no such formation\")'", "1", "--", "penalty_drill",
            "--episodes", "5" },
          11,
          "pair 1: FAILED: team left (MORVEL) ended with status 1 before a player connected (see ",
          15.0 },
        { "a team that never answers (think)",
          { "--server-args", "server::synch_mode=true", "--left",
            python
                + " -c 'import socket, time; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); "
                  "s.sendto(b\"(init {team} (version 19))\", (\"{host}\", {port})); time.sleep(300)'",
            "1", "--", "launch_drill", "--episodes", "0", "--server_wait_seconds", "2" },
          10,
          "pair 1: FAILED: the server ended with status 0 while the drill ran (see ",
          90.0 },
    };
    const char * words[] = { "Address already in use", "[OTHER], not as [MINE]", "ValueError: no such formation",
                             "Waiting too long for clients! Exiting" };
    for ( std::size_t i = 0; i < sizeof( cases ) / sizeof( cases[0] ); ++i )
    {
        const auto & c = cases[i];
        SCOPED_TRACE( c.what );
        const std::string dir = temp_path( "cause" );
        const auto start = std::chrono::steady_clock::now();
        const vesk_test::ProcessResult r = pair( dir, c.options, c.at_most + 30.0 );
        const double took = std::chrono::duration< double >( std::chrono::steady_clock::now() - start ).count();
        EXPECT_LT( took, c.at_most );
        EXPECT_EQ( r.status, c.status ) << r.out << r.err;
        EXPECT_EQ( r.err.find( c.line ), 0u ) << r.err;
        EXPECT_NE( r.err.find( words[i] ), std::string::npos ) << r.err;
        // the line on zuno_pair's own standard error is the status file's
        EXPECT_NE( r.err.find( status_line( dir, 1 ).substr( status_line( dir, 1 ).find( ' ' ) + 1 ) ),
                   std::string::npos );
    }
    ::close( taken );
}

TEST_F( ZunoPairRealServer, TwoRunsAtOnceWithDefaultOptionsNeverMeet )
{
    // each run's pairs on ports of their own: every server shows its own run's teams only
    const std::string dirs[] = { temp_path( "at_once_a" ), temp_path( "at_once_b" ) };
    const std::string names[] = { "AAA", "BBB" };
    std::vector< std::unique_ptr< vesk_test::ChildProcess > > runs;
    for ( int k = 0; k < 2; ++k )
    {
        std::vector< std::string > argv = {
            BIN + "/zuno_many", "-n",           "2", "-j", "2", "-o", dirs[k] + "/merged.csv", "--left-name", names[k],
            "--right-name",     names[k] + "_R"
        };
        for ( const std::string & a : sample_teams( M_server, "20" ) ) argv.push_back( a );
        runs.emplace_back( new vesk_test::ChildProcess( argv, { M_mark } ) );
    }
    std::set< int > ports;
    for ( int k = 0; k < 2; ++k )
    {
        SCOPED_TRACE( names[k] );
        const vesk_test::ProcessResult r = runs[k]->finish( 120.0 );
        EXPECT_EQ( r.status, 0 ) << tail( r.out ) << tail( r.err );
        EXPECT_NE( r.out.find( "zuno_many: 2 of 2 pairs ok in " ), std::string::npos ) << tail( r.out );
        EXPECT_EQ( records_of( dirs[k] + "/merged.csv" ), 40u );
        for ( int pair = 1; pair <= 2; ++pair )
        {
            const std::string log =
                read_file( dirs[k] + "/merged.runs/pair_" + std::to_string( pair ) + "/server.log" );
            EXPECT_NE( log.find( "player (" + names[k] + " 1)" ), std::string::npos );
            EXPECT_EQ( log.find( "player (" + names[1 - k] + " " ), std::string::npos ) << log;
            const std::string line = status_line( dirs[k] + "/merged.runs", pair );
            const std::string::size_type at = line.find( "(port " );
            ASSERT_NE( at, std::string::npos ) << line;
            ports.insert( std::atoi( line.c_str() + at + 6 ) );
        }
    }
    EXPECT_EQ( ports.size(), 4u );
}

TEST_F( ZunoPairRealServer, FourPairsStoppedAtRandomMomentsLeaveNothing )
{
    std::vector< std::string > real = sample_teams( M_server, "0" );
    real.insert( real.begin(), "--game-log" );
    const std::vector< double > at = moments( 4, 0.2, 5.0 );
    stop_at_a_moment( real, SIGINT, at[0], true );
    stop_at_a_moment( real, SIGTERM, at[1], false );
    stop_at_a_moment( real, SIGINT, at[2], true );
    stop_at_a_moment( real, SIGTERM, at[3], false );
}

} // namespace
