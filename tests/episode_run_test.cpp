// The example drills as programs against the stand-in: runs that end as
// asked or say why not, results and pictures that are whole or reported,
// numbers that cannot be right kept out of the records, and signals that
// leave the server.

#include "support/files.h"
#include "support/process.h"
#include "support/real_server.h"
#include "support/standin_process.h"
#include "support/udp_peer.h"

#include <vesk/results/results_reader.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using vesk_test::ChildProcess;
using vesk_test::ProcessResult;
using vesk_test::read_file;
using vesk_test::run_process;
using vesk_test::StandInProcess;
using vesk_test::temp_path;

namespace {

//! the records of a results file
std::vector< vesk::EpisodeRecord >
read_records( const std::string & path )
{
    std::vector< vesk::EpisodeRecord > records;
    std::istringstream in( read_file( path ) );
    std::ostringstream errors;
    vesk::readResults( in, path, records, errors );
    return records;
}

//! a scratch file removed at the end of the test
struct ScratchFile {
    std::string path;
    explicit ScratchFile( const std::string & name )
        : path( temp_path( name ) )
    { }
    ~ScratchFile() { std::remove( path.c_str() ); }
};

} // namespace

TEST( EpisodeRunTest, ResultsAreReplacedOnlyOnceTheServerTookTheTrainer )
{
    ScratchFile results( "results.csv" );
    {
        std::ofstream( results.path ) << "the user's earlier records\n";
    }

    // nobody answers: the run fails and the old file is as it was
    vesk_test::UdpPeer silent;
    const ProcessResult none =
        run_process( { LAUNCH_DRILL_BIN, "--port", std::to_string( silent.port() ), "--server_wait_seconds", "1",
                       "--results", results.path, "--quiet", "on" },
                     20.0 );
    EXPECT_EQ( 2, none.status ) << none.err;
    EXPECT_EQ( "the user's earlier records\n", read_file( results.path ) );

    StandInProcess server( STANDIN_SERVER_BIN, { "--sync" } );
    const ProcessResult r = run_process(
        { LAUNCH_DRILL_BIN, "--port", server.port, "--episodes", "3", "--results", results.path, "--quiet", "on" },
        30.0 );
    EXPECT_EQ( 0, r.status ) << r.err;
    EXPECT_EQ( 3u, read_records( results.path ).size() );
}

TEST( EpisodeRunTest, WriteErrorsEndTheRunAndAreNeverReportedAsWritten )
{
    const std::string dir = temp_path( "dir" );
    ASSERT_EQ( 0, ::mkdir( dir.c_str(), 0700 ) );
    const struct {
        std::vector< std::string > args;
        int status;
        std::string line;
    } cases[] = {
        // a full disk: the first record does not fit
        { { "--results", "/dev/full" },
          4,
          "episode: ***ERROR*** results file: cannot write [/dev/full]: No space left on device; the run ends" },
        // the picture at the end does not fit
        { { "--svg", "/dev/full" }, 4, "cannot write the picture [/dev/full]" },
        // the trajectories' head line does not fit
        { { "--trajectories", "/dev/full" },
          4,
          "episode: ***ERROR*** trajectories: cannot write [/dev/full]: No space left on device" },
        // known before anything is sent
        { { "--results", dir }, 1, "cannot open the results file [" + dir + "]: it is a directory" },
        { { "--trajectories", dir }, 1, "cannot open the trajectories file [" + dir + "]: it is a directory" },
        { { "--svg", dir + "/no/such/dir/x.svg" }, 1, "cannot write the picture [" },
    };
    for ( const auto & c : cases )
    {
        SCOPED_TRACE( c.args[0] + " " + c.args[1] );
        StandInProcess server( STANDIN_SERVER_BIN, { "--sync" } );
        std::vector< std::string > args = {
            LAUNCH_DRILL_BIN, "--port", server.port, "--episodes", "3", "--quiet", "on"
        };
        args.insert( args.end(), c.args.begin(), c.args.end() );
        const ProcessResult r = run_process( args, 30.0 );
        EXPECT_EQ( c.status, r.status ) << r.err;
        EXPECT_NE( std::string::npos, r.err.find( c.line ) ) << r.err;
        EXPECT_EQ( std::string::npos, r.out.find( "episode: svg" ) ) << r.out;
        EXPECT_EQ( std::string::npos, r.out.find( "episode: trajectories" ) ) << r.out;
        if ( c.status == 4 )
        {
            // the trainer left the server at once, and only once
            EXPECT_TRUE( server.waitForLeaving( 1 ) );
            server.stop();
            const std::vector< std::string > sent = server.commands();
            ASSERT_FALSE( sent.empty() );
            EXPECT_EQ( "(bye)", sent.back() );
            EXPECT_EQ( 1, std::count( sent.begin(), sent.end(), "(bye)" ) );
        }
    }
    ::rmdir( dir.c_str() );
}

TEST( EpisodeRunTest, ARunThatEndsShortSaysWhyAndFails )
{
    ScratchFile results( "short.csv" );
    {
        // the game ends after 60 cycles, long before 1000 episodes
        StandInProcess server( STANDIN_SERVER_BIN, { "--sync", "--game-length", "60" } );
        const ProcessResult r = run_process( { LAUNCH_DRILL_BIN, "--port", server.port, "--episodes", "1000",
                                               "--results", results.path, "--quiet", "on" },
                                             30.0 );
        EXPECT_EQ( 3, r.status ) << r.err;
        const std::size_t done = read_records( results.path ).size();
        EXPECT_NE( std::string::npos, r.err.find( "episode: ***ERROR*** the run ended after " + std::to_string( done )
                                                  + " of 1000 episodes: the game is over\n" ) )
            << r.err;
    }
    {
        // until stopped: the end of the game is the normal end
        StandInProcess server( STANDIN_SERVER_BIN, { "--sync", "--game-length", "60" } );
        const ProcessResult r =
            run_process( { LAUNCH_DRILL_BIN, "--port", server.port, "--episodes", "0", "--quiet", "on" }, 30.0 );
        EXPECT_EQ( 0, r.status ) << r.err;
        EXPECT_EQ( std::string::npos, r.err.find( "***ERROR***" ) ) << r.err;
    }
    {
        // registered, but every datagram after "(init ok)" is lost: nothing
        // to watch (the eye is asked for again meanwhile), not a success either
        StandInProcess server( STANDIN_SERVER_BIN, { "--drop", "1" } );
        const ProcessResult r = run_process( { LAUNCH_DRILL_BIN, "--port", server.port, "--episodes", "5",
                                               "--server_wait_seconds", "2", "--progress", "off" },
                                             30.0 );
        EXPECT_NE( std::string::npos, r.err.find( "no see_global since (eye on); asking again" ) ) << r.err;
        EXPECT_EQ( 3, r.status ) << r.err;
        EXPECT_NE( std::string::npos,
                   r.err.find( "the run ended after 0 of 5 episodes: no see_global came from the server" ) )
            << r.err;
    }
}

TEST( EpisodeRunTest, NumbersThatCannotBeRightNeverReachTheRecords )
{
    ScratchFile results( "bad_numbers.csv" );
    StandInProcess server( STANDIN_SERVER_BIN, { "--sync", "--bad-numbers", "0.3", "--left-size", "1", "--right-size",
                                                 "1", "--players", "kick", "--shot-spread", "7", "--seed", "5" } );
    const ProcessResult r = run_process( { PENALTY_DRILL_BIN, "--port", server.port, "--episodes", "150", "--results",
                                           results.path, "--quiet", "on", "--seed", "3" },
                                         60.0 );
    EXPECT_EQ( 0, r.status ) << r.err;
    EXPECT_NE( std::string::npos, r.out.find( " see_globals dropped (a bad cycle " ) ) << r.out;

    const std::vector< vesk::EpisodeRecord > records = read_records( results.path );
    ASSERT_EQ( 150u, records.size() );
    long previous_end = 0;
    for ( const vesk::EpisodeRecord & rec : records )
    {
        SCOPED_TRACE( rec.index );
        EXPECT_GE( rec.start_cycle, previous_end );
        EXPECT_EQ( rec.end_cycle - rec.start_cycle, rec.cycles );
        EXPECT_GE( rec.cycles, 1 );
        // the limit, or a little beyond when the cycles around it were not seen
        EXPECT_LE( rec.cycles, 30 + rec.unobserved );
        EXPECT_TRUE( std::isfinite( rec.ball_end.x ) && std::isfinite( rec.ball_end.y ) );
        EXPECT_LT( std::fabs( rec.ball_end.x ), 70.0 );
        EXPECT_LT( std::fabs( rec.ball_end.y ), 50.0 );
        previous_end = rec.end_cycle;
    }
}

TEST( EpisodeRunTest, SignalsLeaveTheServerOnceSoTheNextRunIsTaken )
{
    for ( const int sig : { SIGINT, SIGTERM } )
    {
        SCOPED_TRACE( sig );
        ScratchFile results( "signal.csv" );
        StandInProcess server( STANDIN_SERVER_BIN, { "--step", "10" } );
        ChildProcess trainer( { LAUNCH_DRILL_BIN, "--port", server.port, "--episodes", "0", "--quiet", "on",
                                "--results", results.path } );
        // a few episodes, then the signal
        for ( int i = 0; i < 100 && read_records( results.path ).size() < 2; ++i )
        {
            std::this_thread::sleep_for( std::chrono::milliseconds( 50 ) );
        }
        trainer.signal( sig );
        const ProcessResult r = trainer.finish( 10.0 );
        EXPECT_EQ( 1, r.status ) << r.err;

        // the next run on the same server is taken at once
        const ProcessResult next = run_process( { LAUNCH_DRILL_BIN, "--port", server.port, "--episodes", "1", "--quiet",
                                                  "on", "--server_wait_seconds", "2" },
                                                30.0 );
        EXPECT_EQ( 0, next.status ) << next.err;

        // the server has handled both "(bye)"s before it stops
        EXPECT_TRUE( server.waitForLeaving( 2 ) );
        server.stop();
        const std::vector< std::string > sent = server.commands();
        // each run said "(bye)" once, as the last thing it sent
        std::size_t byes = 0;
        for ( std::size_t i = 0; i < sent.size(); ++i )
        {
            if ( sent[i] != "(bye)" ) continue;
            ++byes;
            EXPECT_TRUE( i + 1 == sent.size() || sent[i + 1].compare( 0, 6, "(init " ) == 0 ) << sent[i + 1];
        }
        EXPECT_EQ( 2u, byes );
    }
}

TEST( EpisodeRunTest, QuietMeansOnlyTheSummary )
{
    StandInProcess server( STANDIN_SERVER_BIN, { "--sync" } );
    const ProcessResult r =
        run_process( { LAUNCH_DRILL_BIN, "--port", server.port, "--episodes", "3", "--quiet", "on" }, 30.0 );
    EXPECT_EQ( 0, r.status );
    EXPECT_EQ( "", r.err );
    std::istringstream out( r.out );
    std::string line;
    while ( std::getline( out, line ) )
    {
        // the summary: its head, the table of outcomes and the lengths
        EXPECT_TRUE( line.compare( 0, 9, "episode: " ) == 0 || line.compare( 0, 10, "episodes: " ) == 0
                     || line.compare( 0, 2, "  " ) == 0 || line.compare( 0, 8, "cycles: " ) == 0 )
            << line;
    }
}

TEST( EpisodeRunTest, BackToBackRunsOnOneSynchronousRealServerAreTaken )
{
    // The real server has no trainer "(bye)": it frees the place only once
    // it notices the trainer gone, after waiting for its "(done)".  A run
    // refused meanwhile asks again.  (Between two runs, with no client to
    // wait for, the server steps as fast as it can: a half long enough
    // that the game is not over before the tenth.)
    const std::string binary = vesk_test::find_rcssserver();
    if ( binary.empty() ) GTEST_SKIP() << vesk_test::no_rcssserver_reason();
    vesk_test::RealServer server(
        { "server::synch_mode=true", "server::coach_w_referee=true", "server::half_time=100000" } );
    ASSERT_TRUE( server.start( binary ) ) << server.error();
    for ( int run = 1; run <= 10; ++run )
    {
        SCOPED_TRACE( run );
        const ProcessResult r =
            run_process( { LAUNCH_DRILL_BIN, "--host", "127.0.0.1", "--port", std::to_string( server.trainerPort() ),
                           "--episodes", "2", "--progress", "off", "--server_wait_seconds", "5" },
                         60.0 );
        // (nobody plays: the drill's moves of player 1 are refused, and the ball runs out)
        EXPECT_EQ( 0, r.status ) << r.err;
        EXPECT_EQ( std::string::npos, r.err.find( "refused" ) ) << r.err;
    }
}
