// The example trainers against the stand-in server: each one kicks off,
// does its work and leaves by itself; the drill's own options.

#include "support/files.h"
#include "support/process.h"
#include "support/standin_process.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <unistd.h>

using vesk_test::ChildProcess;
using vesk_test::ProcessResult;
using vesk_test::temp_path;

using vesk_test::endsWith;
using vesk_test::read_file;

namespace {

//! the stand-in, recording what the trainer sends
struct StandIn : vesk_test::StandInProcess {
    explicit StandIn( std::vector< std::string > extra_args = {} )
        : StandInProcess( STANDIN_SERVER_BIN, extra_args )
    { }
};

} // namespace

TEST( ExamplesTest, FirstTrainerKicksOffAndLeavesByItselfQuietly )
{
    // the stand-in as it starts by default: 100 ms cycles, nobody kicks off
    StandIn server;
    const ProcessResult r = vesk_test::run_process( { FIRST_TRAINER_BIN, "--port", server.port }, 30.0 );
    EXPECT_EQ( 0, r.status );
    // only its own line: no command or reply log
    EXPECT_TRUE( std::regex_match( r.out, std::regex( "first_trainer: [0-9]+ resets in 100 cycles\n" ) ) ) << r.out;
    EXPECT_TRUE( endsWith( r.err, "trainer: finished.\n" ) ) << r.err;

    EXPECT_TRUE( server.waitForLeaving( 1 ) );
    const ProcessResult s = server.stop();
    EXPECT_NE( std::string::npos, s.out.find( "standin: trainer left at cycle 100" ) ) << s.out;
    const std::vector< std::string > sent = server.commands();
    ASSERT_GE( sent.size(), 5u );
    EXPECT_EQ( "(init (version 9.4))", sent[0] );
    EXPECT_EQ( "(eye on)", sent[1] );
    EXPECT_EQ( "(ear on)", sent[2] );
    EXPECT_EQ( "(start)", sent[3] );
    EXPECT_EQ( "(bye)", sent.back() );
}

TEST( ExamplesTest, FirstTrainerEndsOnASignalLikeTheProgram )
{
    StandIn server( { "--step", "50" } );
    ChildProcess trainer( { FIRST_TRAINER_BIN, "--port", server.port } );
    ASSERT_TRUE( trainer.waitFor( "trainer: send init", 5.0 ) );
    trainer.signal( SIGINT );
    const ProcessResult r = trainer.finish( 10.0 );
    EXPECT_EQ( 1, r.status );
    EXPECT_TRUE( endsWith( r.err, "Killed. Exiting trainer...\ntrainer: finished.\n" ) ) << r.err;
    EXPECT_EQ( "", r.out );
}

TEST( ExamplesTest, PassDrillHasItsOwnOptions )
{
    const ProcessResult help = vesk_test::run_process( { PASS_DRILL_BIN, "--help" }, 10.0 );
    EXPECT_EQ( 1, help.status );
    EXPECT_NE( std::string::npos, help.out.find( "    --use_ear <Value> : (DefaultValue=\"true\")\n"
                                                 "Drill options:\n"
                                                 "    --launches <Value> : (DefaultValue=\"3\")\n" ) )
        << help.out;

    StandIn server( { "--step", "20" } );
    const std::string log = temp_path( "commands.txt" );
    const ProcessResult r = vesk_test::run_process( { PASS_DRILL_BIN, "--port", server.port, "--launches", "2",
                                                      "--speed", "2.5", "--command_log", log, "--bogus", "x" },
                                                    30.0 );
    const std::string commands = read_file( log );
    std::remove( log.c_str() );
    EXPECT_EQ( 0, r.status );
    // its own options are accepted, an unknown one is reported
    EXPECT_NE( std::string::npos, r.err.find( "trainer: ***WARNING*** detected invalid options: --bogus x \n" ) )
        << r.err;
    EXPECT_TRUE(
        std::regex_match( r.out, std::regex( "(pass_drill: launch [12] towards player [0-9]+ at cycle [0-9]+\n){2}"
                                             "pass_drill: 2 launches, [012] reached\n" ) ) )
        << r.out;
    // the command log went to the file
    EXPECT_EQ( 0u, commands.find( "OK send command [(init (version 9.4))]\n" ) ) << commands;
    EXPECT_TRUE( endsWith( commands, "OK send command [(bye)]\n" ) ) << commands;

    server.stop();
    const std::vector< std::string > sent = server.commands();
    int launches = 0;
    for ( const std::string & t : sent )
    {
        if ( t.compare( 0, 18, "(move (ball) 0 -25" ) == 0 )
        {
            ++launches;
            std::istringstream is( t.substr( 19 ) );
            double dir, vx, vy;
            ASSERT_TRUE( is >> dir >> vx >> vy ) << t;
            EXPECT_NEAR( 2.5, std::hypot( vx, vy ), 1e-4 ) << t;
        }
    }
    EXPECT_EQ( 2, launches );
}
