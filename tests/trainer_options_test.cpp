// The trainer's option groups: help output, configuration file, command line.

#include "support/process.h"

#include "zuno_trainer.h"

#include <vesk/client/basic_client.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace {

const char * const HELP_TEXT =
    "System options:\n"
    "    --help : (DefaultValue=\"on\")\n"
    "        print help message.\n"
    "    --trainer-config <Value> : (DefaultValue=\"\")\n"
    "        specifies trainer config file.\n"
    "Trainer options:\n"
    "    --team_name [ -t ] <Value> : (DefaultValue=\"MORVEL\")\n"
    "    --version [ -v ] <Value> : (DefaultValue=\"9.4\")\n"
    "    --server_wait_seconds <Value> : (DefaultValue=\"5\")\n"
    "    --host [ -h ] <Value> : (DefaultValue=\"localhost\")\n"
    "    --port <Value> : (DefaultValue=\"6001\")\n"
    "    --use_eye <Value> : (DefaultValue=\"true\")\n"
    "    --use_ear <Value> : (DefaultValue=\"true\")\n";

struct InitRun {
    bool result;
    std::string out;
    std::string err;
};

InitRun
init_trainer( zunoTrainer & trainer, vesk::BasicClient & client, std::vector< const char * > args )
{
    args.insert( args.begin(), "zuno_trainer" );
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    InitRun r;
    r.result = trainer.init( &client, static_cast< int >( args.size() ), args.data() );
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

std::string
write_temp_file( const std::string & contents )
{
    char tmpl[] = "/tmp/vesk_trainer_conf_XXXXXX";
    const int fd = ::mkstemp( tmpl );
    ::close( fd );
    std::ofstream( tmpl ) << contents;
    return tmpl;
}

} // namespace

TEST( TrainerOptionsTest, HelpPrintsBothGroupsAndExitsWithOne )
{
    const vesk_test::ProcessResult r = vesk_test::run_process( { ZUNO_TRAINER_BIN, "--help" }, 10.0 );
    EXPECT_EQ( 1, r.status );
    EXPECT_EQ( HELP_TEXT, r.out );
    EXPECT_EQ( "", r.err );
}

TEST( TrainerOptionsTest, HelpShowsValuesGivenBeforeIt )
{
    zunoTrainer trainer;
    vesk::BasicClient client;
    client.setServerAlive( true );
    const InitRun r = init_trainer( trainer, client, { "--port", "7000", "--trainer-config", "x.conf", "--help" } );
    EXPECT_FALSE( r.result );
    EXPECT_FALSE( client.isServerAlive() );
    // the trainer group is not parsed yet, so the port still shows its default
    EXPECT_NE( std::string::npos, r.out.find( "--trainer-config <Value> : (DefaultValue=\"x.conf\")" ) );
    EXPECT_NE( std::string::npos, r.out.find( "--port <Value> : (DefaultValue=\"6001\")" ) );
}

TEST( TrainerOptionsTest, DefaultsAndCommandLine )
{
    {
        zunoTrainer trainer;
        vesk::BasicClient client;
        const InitRun r = init_trainer( trainer, client, {} );
        EXPECT_TRUE( r.result );
        EXPECT_EQ( "", r.err );
        EXPECT_EQ( "MORVEL", trainer.config().teamName() );
        EXPECT_DOUBLE_EQ( 9.4, trainer.config().version() );
        EXPECT_EQ( 5, trainer.config().serverWaitSeconds() );
        EXPECT_EQ( "localhost", trainer.config().host() );
        EXPECT_EQ( 6001, trainer.config().port() );
        EXPECT_TRUE( trainer.config().useEye() );
        // the referee's play modes come only with the ear on
        EXPECT_TRUE( trainer.config().useEar() );
    }
    {
        zunoTrainer trainer;
        vesk::BasicClient client;
        const InitRun r = init_trainer( trainer, client,
                                        { "-h", "server1", "-t", "alpha", "-v", "6", "--use_eye", "off",
                                          "--server_wait_seconds", "2", "--port", "6100", "--use_ear", "off" } );
        EXPECT_TRUE( r.result );
        EXPECT_EQ( "", r.err );
        EXPECT_EQ( "server1", trainer.config().host() );
        EXPECT_EQ( "alpha", trainer.config().teamName() );
        EXPECT_DOUBLE_EQ( 6.0, trainer.config().version() );
        EXPECT_FALSE( trainer.config().useEye() );
        EXPECT_FALSE( trainer.config().useEar() );
        EXPECT_EQ( 2, trainer.config().serverWaitSeconds() );
        EXPECT_EQ( 6100, trainer.config().port() );
    }
}

TEST( TrainerOptionsTest, FileThenCommandLine )
{
    const std::string path = write_temp_file( "# trainer\n"
                                              "port: 6000\n"
                                              "use_ear: off\n"
                                              "team_name = FILETEAM\n"
                                              "help on\n"
                                              "trainer-config other.conf\n" );
    zunoTrainer trainer;
    vesk::BasicClient client;
    const InitRun r = init_trainer( trainer, client, { "--trainer-config", path.c_str(), "--port", "6200" } );
    std::remove( path.c_str() );
    EXPECT_TRUE( r.result );
    EXPECT_EQ( "", r.err );
    EXPECT_EQ( 6200, trainer.config().port() );
    EXPECT_FALSE( trainer.config().useEar() );
    EXPECT_EQ( "FILETEAM", trainer.config().teamName() );
}

TEST( TrainerOptionsTest, InvalidOptionsAreWarnedAboutButAccepted )
{
    struct Case {
        std::vector< const char * > args;
        std::string err;
    };
    const Case cases[] = {
        { { "--team_name=A", "word" },
          "trainer: ***WARNING*** detected invalid options: --team_name=A word \n" },
        { { "--use_eye" },
          "***ERROR*** CmdLineParser. Value must be specified for [--use_eye]\n"
          "trainer: ***WARNING*** detected invalid options: --use_eye \n" },
        { { "positional" }, "" },
        { { "--trainer-config", "/nonexistent/trainer.conf" },
          "***ERROR*** ConfFileParser. Failed to open config file [/nonexistent/trainer.conf]\n" },
    };
    for ( const Case & c : cases )
    {
        zunoTrainer trainer;
        vesk::BasicClient client;
        const InitRun r = init_trainer( trainer, client, c.args );
        EXPECT_TRUE( r.result );
        EXPECT_EQ( c.err, r.err );
        EXPECT_EQ( "", r.out );
    }
}
