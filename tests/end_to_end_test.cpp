// The trainer program against the stand-in server: the drill, synchronous
// mode, compression, game end, a silent server, datagram faults, signals.

#include "support/files.h"
#include "support/process.h"
#include "support/standin_process.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

using vesk_test::ChildProcess;
using vesk_test::ProcessResult;

using vesk_test::count_of;
using vesk_test::endsWith;
using vesk_test::tail;
using vesk_test::temp_path;

namespace {

struct RecordLine {
    long cycle;
    long stopped;
    std::string text;
};

std::vector< RecordLine >
read_record( const std::string & path )
{
    std::vector< RecordLine > lines;
    std::ifstream in( path );
    std::string line;
    while ( std::getline( in, line ) )
    {
        std::istringstream is( line );
        RecordLine r;
        is >> r.cycle >> r.stopped;
        std::getline( is, r.text );
        if ( ! r.text.empty() && r.text[0] == ' ' ) r.text.erase( 0, 1 );
        lines.push_back( r );
    }
    return lines;
}

//! "key=value" from the stand-in's summary line
long
summary_value( const std::string & out, const std::string & key )
{
    const std::string::size_type line = out.find( "standin: summary " );
    if ( line == std::string::npos ) return -1;
    const std::string::size_type pos = out.find( " " + key + "=", line );
    if ( pos == std::string::npos ) return -1;
    return std::atol( out.c_str() + pos + key.size() + 2 );
}

/*!
  A stand-in server on a free port and a trainer connected to it; both are
  waited for by finish().
*/
class Match {
public:
    std::unique_ptr< ChildProcess > server;
    std::unique_ptr< ChildProcess > trainer;
    std::string record = temp_path( "record.txt" );
    int port = 0;

    Match( std::vector< std::string > server_args, std::vector< std::string > trainer_args = {} )
    {
        std::vector< std::string > args = { STANDIN_SERVER_BIN, "--port", "0", "--no-svg", "--record", record,
                                            "--time-limit",     "60" };
        args.insert( args.end(), server_args.begin(), server_args.end() );
        server.reset( new ChildProcess( args ) );
        port = vesk_test::waitForStandinPort( *server );
        EXPECT_GT( port, 0 );

        // the trainer follows the referee, as the real server lets it only with the ear on
        std::vector< std::string > targs = { ZUNO_TRAINER_BIN, "--port", std::to_string( port ), "--use_ear", "on" };
        targs.insert( targs.end(), trainer_args.begin(), trainer_args.end() );
        trainer.reset( new ChildProcess( targs ) );
    }

    ~Match() { std::remove( record.c_str() ); }
};

std::vector< std::string >
commands( const std::vector< RecordLine > & rec )
{
    std::vector< std::string > texts;
    for ( const RecordLine & r : rec ) texts.push_back( r.text );
    return texts;
}

} // namespace

TEST( EndToEndTest, DrillCyclesWithExactCommandTexts )
{
    Match m( { "--step", "5", "--game-length", "300" } );
    const ProcessResult t = m.trainer->finish( 30.0 );
    const ProcessResult s = m.server->finish( 10.0 );
    EXPECT_EQ( 0, t.status );
    EXPECT_TRUE( endsWith( t.err, "trainer: finished.\n" ) ) << t.err;
    EXPECT_EQ( 0, s.status ) << s.out;

    const std::vector< std::string > sent = commands( read_record( m.record ) );
    ASSERT_GE( sent.size(), 3u );
    EXPECT_EQ( "(init (version 9.4))", sent[0] );
    EXPECT_EQ( "(eye on)", sent[1] );
    EXPECT_EQ( "(ear on)", sent[2] );

    // every reset is the same five commands in this order, and every
    // launch a ball move from the centre with a velocity
    int resets = 0;
    int launches = 0;
    for ( std::size_t i = 3; i < sent.size(); ++i )
    {
        if ( sent[i] == "(recover)" )
        {
            ASSERT_LT( i + 4, sent.size() );
            EXPECT_EQ( "(move (ball) 0 0 0 0 0)", sent[i + 1] );
            EXPECT_EQ( "(change_mode play_on)", sent[i + 2] );
            EXPECT_EQ( 0u, sent[i + 3].find( "(move (player MORVEL 1) " ) ) << sent[i + 3];
            EXPECT_EQ( "(say move player)", sent[i + 4] );
            ++resets;
            i += 4;
        }
        else
        {
            EXPECT_EQ( 0u, sent[i].find( "(move (ball) 0 0 0 " ) ) << sent[i];
            ++launches;
        }
    }
    EXPECT_GE( resets, 3 );
    EXPECT_GE( launches, 3 );
    EXPECT_EQ( resets, summary_value( s.out, "resets" ) );
    EXPECT_EQ( launches, summary_value( s.out, "launches" ) );
    EXPECT_EQ( resets, count_of( t.out, "trainer: actionImpl set ball center\n" ) );
    EXPECT_EQ( launches, count_of( t.out, "trainer: actionImpl start ball\n" ) );
}

TEST( EndToEndTest, DefaultOptionsEndAtTimeOverAndASecondTrainerIsRefused )
{
    // a long silence limit: only the referee's time_over ends the trainer
    // in time; the game (4 s) outlasts the second trainer's wait (1 s), which
    // the stand-in would end by taking it once the first has left
    Match m( { "--step", "10", "--game-length", "400" }, { "--server_wait_seconds", "60" } );
    ASSERT_TRUE( m.trainer->waitFor( "OK send command [(ear on)]", 10.0 ) );

    // the server already has its trainer: the second one asks again while
    // its wait lasts, then gives up with the server's refusal and a failure
    // status
    const ProcessResult second = vesk_test::run_process(
        { ZUNO_TRAINER_BIN, "--port", std::to_string( m.port ), "--server_wait_seconds", "1" }, 10.0 );
    EXPECT_FALSE( second.timed_out );
    EXPECT_EQ( 2, second.status );
    EXPECT_TRUE( endsWith( second.err, "trainer: send init\n"
                                       "trainer: the server has another trainer; asking again for up to 1 s\n"
                                       "trainer: ***ERROR*** the server refused the trainer: "
                                       "(error already_have_offline_coach)\n"
                                       "trainer: finished.\n" ) )
        << second.err;

    const ProcessResult t = m.trainer->finish( 20.0 );
    EXPECT_FALSE( t.timed_out );
    EXPECT_EQ( 0, t.status );
    EXPECT_TRUE( endsWith( t.err, "trainer: finished.\n" ) ) << t.err;
    m.server->finish( 10.0 );
}

TEST( EndToEndTest, ProtocolSixDrillOnTheOldView )
{
    // below 7 the server sends "(see T ...)" and no parameter messages
    Match m( { "--step", "5", "--game-length", "300" }, { "-v", "6" } );
    const ProcessResult t = m.trainer->finish( 30.0 );
    const ProcessResult s = m.server->finish( 10.0 );
    EXPECT_EQ( 0, t.status );
    EXPECT_EQ( std::string::npos, t.err.find( "unsupported" ) ) << t.err;
    EXPECT_EQ( std::string::npos, t.err.find( "invalide message" ) ) << t.err;
    EXPECT_TRUE( endsWith( t.err, "trainer: finished.\n" ) ) << t.err;
    EXPECT_GE( summary_value( s.out, "resets" ), 2 ) << s.out;
    EXPECT_GE( summary_value( s.out, "launches" ), 2 ) << s.out;
}

TEST( EndToEndTest, SynchronousModeSendsOneDonePerThink )
{
    Match m( { "--sync", "--step", "5", "--game-length", "200" } );
    const ProcessResult t = m.trainer->finish( 30.0 );
    const ProcessResult s = m.server->finish( 10.0 );
    EXPECT_EQ( 0, t.status );
    EXPECT_TRUE( endsWith( t.err, "trainer: finished.\n" ) );

    std::set< std::pair< long, long > > done_times;
    int dones = 0;
    for ( const RecordLine & r : read_record( m.record ) )
    {
        if ( r.text == "(done)" )
        {
            ++dones;
            EXPECT_TRUE( done_times.insert( { r.cycle, r.stopped } ).second )
                << "two (done) at " << r.cycle << "," << r.stopped;
        }
    }
    // a think every cycle from the eye request to the end of the game
    EXPECT_GE( dones, 190 );
    EXPECT_LE( dones, 201 );
    EXPECT_GE( summary_value( s.out, "launches" ), 2 );
}

TEST( EndToEndTest, CompressedTraffic )
{
    Match m( { "--step", "5", "--game-length", "250", "--offer-compression", "1" } );
    const ProcessResult t = m.trainer->finish( 30.0 );
    const ProcessResult s = m.server->finish( 10.0 );
    EXPECT_EQ( 0, t.status );
    EXPECT_NE( std::string::npos, t.err.find( "] set compression level 1\n" ) );
    EXPECT_TRUE( endsWith( t.err, "trainer: finished.\n" ) );
    for ( const RecordLine & r : read_record( m.record ) )
    {
        EXPECT_EQ( std::string::npos, r.text.find( "undecodable" ) ) << r.text;
    }
    EXPECT_GE( summary_value( s.out, "launches" ), 2 );
}

TEST( EndToEndTest, SilentServerEndsTheTrainer )
{
    Match m( { "--step", "10", "--game-length", "100000", "--silent-after", "20" }, { "--server_wait_seconds", "1" } );
    ASSERT_TRUE( m.server->waitFor( "standin: falling silent", 10.0 ) );
    const auto t0 = std::chrono::steady_clock::now();
    const ProcessResult t = m.trainer->finish( 10.0 );
    const double waited = std::chrono::duration< double >( std::chrono::steady_clock::now() - t0 ).count();
    EXPECT_EQ( 0, t.status );
    EXPECT_TRUE( endsWith( t.err, "trainer: finished.\n" ) );
    EXPECT_GT( waited, 0.8 );
    EXPECT_LT( waited, 4.0 );
    m.server->signal( SIGTERM );
}

TEST( EndToEndTest, DrillSurvivesHeavyDatagramFaults )
{
    // Corrupted parameter values are a fault of their own below: a huge
    // player_size, say, is announced physics that makes every player
    // kickable, so the drill then rightly resets at every step and never
    // launches.  Here the datagrams are damaged, not the physics.
    for ( const char * seed : { "1", "2", "3" } )
    {
        Match m( { "--step",      "5",   "--game-length", "600", "--seed",    seed,  "--drop",     "0.2",
                   "--duplicate", "0.2", "--reorder",     "0.2", "--garbage", "0.2", "--truncate", "0.2",
                   "--oversize",  "0.1", "--bad-numbers", "0.1", "--spoof",   "0.3" } );
        const ProcessResult t = m.trainer->finish( 60.0 );
        const ProcessResult s = m.server->finish( 10.0 );
        EXPECT_EQ( 0, t.status ) << "seed " << seed << "\n" << tail( t.err );
        EXPECT_EQ( 0, t.signal ) << "seed " << seed;
        EXPECT_TRUE( endsWith( t.err, "trainer: finished.\n" ) ) << "seed " << seed;

        // the drill kept cycling, and the spoofed time_over messages did not
        // end the trainer before the real one
        EXPECT_GE( summary_value( s.out, "resets" ), 3 ) << s.out;
        EXPECT_GE( summary_value( s.out, "launches" ), 3 ) << s.out;
        long last_cycle = 0;
        for ( const RecordLine & r : read_record( m.record ) ) last_cycle = std::max( last_cycle, r.cycle );
        EXPECT_GT( last_cycle, 400 ) << "seed " << seed;
    }

    // all faults at once, corrupted parameters included: the trainer follows
    // the game to its end and leaves cleanly, whatever the drill can do
    for ( const char * seed : { "1", "2" } )
    {
        Match m( { "--step",      "5",   "--game-length", "600", "--seed",       seed,  "--drop",     "0.2",
                   "--duplicate", "0.2", "--reorder",     "0.2", "--garbage",    "0.2", "--truncate", "0.2",
                   "--oversize",  "0.1", "--bad-numbers", "0.1", "--bad-params", "0.1", "--spoof",    "0.3" } );
        const ProcessResult t = m.trainer->finish( 60.0 );
        m.server->finish( 10.0 );
        EXPECT_EQ( 0, t.status ) << "seed " << seed;
        EXPECT_EQ( 0, t.signal ) << "seed " << seed;
        EXPECT_TRUE( endsWith( t.err, "trainer: finished.\n" ) ) << "seed " << seed;
        long last_cycle = 0;
        for ( const RecordLine & r : read_record( m.record ) ) last_cycle = std::max( last_cycle, r.cycle );
        EXPECT_GT( last_cycle, 400 ) << "seed " << seed;
    }
}

TEST( EndToEndTest, SignalsAtRandomMoments )
{
    std::mt19937 rng( 2026 );
    const int signals[] = { SIGINT, SIGTERM, SIGHUP };
    for ( int trial = 0; trial < 24; ++trial )
    {
        Match m( { "--step", "5", "--game-length", "100000" } );
        // from the moment the handlers are surely in place (a signal before
        // main() has run meets the default action), anywhere in the first
        // 400 ms: the handshake, the parameters, the drill
        ASSERT_TRUE( m.trainer->waitFor( "trainer: send init", 10.0 ) );
        const int delay_ms = static_cast< int >( rng() % 400 );
        const int sig = signals[rng() % 3];
        std::this_thread::sleep_for( std::chrono::milliseconds( delay_ms ) );
        m.trainer->signal( sig );
        const ProcessResult t = m.trainer->finish( 5.0 );
        EXPECT_FALSE( t.timed_out ) << "trial " << trial;
        EXPECT_EQ( 1, t.status ) << "trial " << trial << " signal " << sig << " after " << delay_ms << " ms";
        EXPECT_TRUE( endsWith( t.err, "Killed. Exiting trainer...\ntrainer: finished.\n" ) )
            << "trial " << trial << ": " << tail( t.err, 300 );
        // standard output is complete: every line ends
        EXPECT_TRUE( t.out.empty() || t.out.back() == '\n' );
        m.server->signal( SIGTERM );
    }
}
