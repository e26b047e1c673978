// The trainer's option groups: help output, configuration file, command line.

#include "support/process.h"

#include "zuno_trainer.h"

#include <vesk/client/basic_client.h>
#include <vesk/param/param_map.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace {

// Checks how a trainer's init() turns the command line and an optional configuration file into
// settings, what it prints and when it returns false. Most tests go through init_trainer(), which
// captures both streams around init() and returns them with the result; one runs the built program
// to see its exit status. The system options are read before the other groups, so --help and
// --trainer-config act first; values from the file come next and the command line overrides them.
// Two small trainers, one with an option group of its own and one without, show that the handling
// belongs to the base class.
const char * const HELP_TEXT = "System options:\n"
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

// The result is false when help was asked for; invalid options only add text to err.
struct InitRun {
    bool result;
    std::string out;
    std::string err;
};

//! a trainer of the library's users: options of its own, no other code
class DrillWithOptions : public vesk::TrainerAgent {
public:
    // These initial values are also the defaults that the help prints, so changing one means
    // changing the expected help text below.
    int M_launches = 3;
    std::string M_target = "left";
    vesk::ParamMap M_options;

    DrillWithOptions()
        : M_options( "Drill options" )
    {
        // The map is given the members' addresses and parsing writes straight into them, so they
        // must live as long as the map is used. "n" is the short name, used as "-n 9"; the empty
        // one leaves target with its long form only. Target has no description, so its help entry
        // is a single line.
        M_options.registrar()( "launches", "n", &M_launches, "launches per run." )( "target", "", &M_target );
    }

protected:
    // Hands init() the extra group. The map stays a member of this object, so the pointer is valid
    // only while the trainer lives.
    vesk::ParamMap * scenarioOptions() override { return &M_options; }
    void actionImpl() override { }
};

//! a trainer without options of its own
class PlainTrainer : public vesk::TrainerAgent {
protected:
    void actionImpl() override { }
};

// Takes the arguments by value, because the program name has to be put in front of them; callers
// pass only the options.
InitRun
init_trainer( vesk::TrainerAgent & trainer, vesk::BasicClient & client, std::vector< const char * > args )
{
    args.insert( args.begin(), "zuno_trainer" );
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    InitRun r;
    // The vector has no closing null pointer, so the count is the only bound on the array.
    r.result = trainer.init( &client, static_cast< int >( args.size() ), args.data() );
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

// Returns the path of a new file; the caller has to remove it.
std::string
write_temp_file( const std::string & contents )
{
    // A writable array is needed, because mkstemp() replaces the X characters in place with the
    // final name.
    char tmpl[] = "/tmp/vesk_trainer_conf_XXXXXX";
    const int fd = ::mkstemp( tmpl );
    ::close( fd );
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the path is returned.
    std::ofstream( tmpl ) << contents;
    return tmpl;
}

} // namespace

TEST( TrainerOptionsTest, HelpPrintsBothGroupsAndExitsWithOne )
{
    // Runs the real program, since the exit status cannot be seen by calling init() in this
    // process. Asking for help exits with 1 although nothing is written to stderr.
    const vesk_test::ProcessResult r = vesk_test::run_process( { ZUNO_TRAINER_BIN, "--help" }, 10.0 );
    EXPECT_EQ( 1, r.status );
    EXPECT_EQ( HELP_TEXT, r.out );
    EXPECT_EQ( "", r.err );
}

TEST( TrainerOptionsTest, HelpShowsValuesGivenBeforeIt )
{
    zunoTrainer trainer;
    vesk::BasicClient client;
    // Set by hand, so that the check below shows that the help request itself clears it.
    client.setServerAlive( true );
    // --trainer-config is in the same group as --help and so shows its new value, unlike the port.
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
        // With no options init() sees only the program name, so the values below are the built-in
        // defaults.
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
        // Mixes short and long names. "off" is accepted as false for a switch that takes a value,
        // and "6" is read as the number 6.0.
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
    // The file may separate name and value by a colon, an equals sign or a blank, and lines
    // starting with # are skipped. The last two lines name system options, which have no effect
    // here: init() succeeds, prints no help and reports nothing.
    const std::string path = write_temp_file( "# trainer\n"
                                              "port: 6000\n"
                                              "use_ear: off\n"
                                              "team_name = FILETEAM\n"
                                              "help on\n"
                                              "trainer-config other.conf\n" );
    zunoTrainer trainer;
    vesk::BasicClient client;
    const InitRun r = init_trainer( trainer, client, { "--trainer-config", path.c_str(), "--port", "6200" } );
    // The file is read during init(), so it can go before the checks, and it is removed even when
    // one of them fails.
    std::remove( path.c_str() );
    EXPECT_TRUE( r.result );
    EXPECT_EQ( "", r.err );
    // The port is in both places and the command line's 6200 wins over 6000; the two values below
    // stand only in the file.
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
    // The form --name=value is not accepted on the command line and is reported whole. A plain
    // word is listed only beside an unknown or incomplete option; alone it is passed over in
    // silence. A missing value gives the parser's error and then the warning. A configuration file
    // that cannot be opened gives an error but does not stop init().
    const Case cases[] = {
        { { "--team_name=A", "word" }, "trainer: ***WARNING*** detected invalid options: --team_name=A word \n" },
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

TEST( TrainerOptionsTest, EveryTrainerReportsOptionsThatNoGroupKnows )
{
    // the library reports them, whatever the trainer adds of its own
    {
        PlainTrainer trainer;
        vesk::BasicClient client;
        // Without a group that knows --launches, both the name and its value 4 are left over and
        // reported, while the port before them is still set.
        const InitRun r = init_trainer( trainer, client, { "--port", "7000", "--launches", "4" } );
        EXPECT_TRUE( r.result );
        EXPECT_EQ( "trainer: ***WARNING*** detected invalid options: --launches 4 \n", r.err );
        EXPECT_EQ( 7000, trainer.config().port() );
    }
    {
        DrillWithOptions trainer;
        vesk::BasicClient client;
        // Options of the trainer and scenario groups may be mixed in any order. Each group takes
        // its own, and only --bogus and the plain word pos remain for the warning.
        const InitRun r = init_trainer( trainer, client,
                                        { "--launches", "4", "--bogus", "-t", "alpha", "--target", "right", "pos" } );
        EXPECT_TRUE( r.result );
        EXPECT_EQ( "trainer: ***WARNING*** detected invalid options: --bogus pos \n", r.err );
        EXPECT_EQ( 4, trainer.M_launches );
        EXPECT_EQ( "right", trainer.M_target );
        EXPECT_EQ( "alpha", trainer.config().teamName() );
    }
    {
        DrillWithOptions trainer;
        vesk::BasicClient client;
        // The short name alone also reaches the member, and nothing is left to report.
        const InitRun r = init_trainer( trainer, client, { "-n", "9" } );
        EXPECT_TRUE( r.result );
        EXPECT_EQ( "", r.err );
        EXPECT_EQ( 9, trainer.M_launches );
    }
}

TEST( TrainerOptionsTest, ScenarioOptionsInHelpAndConfigurationFile )
{
    {
        DrillWithOptions trainer;
        vesk::BasicClient client;
        // The 5 stands before --help, yet the help must still show the default 3.
        const InitRun r = init_trainer( trainer, client, { "--launches", "5", "--help" } );
        EXPECT_FALSE( r.result );
        // the scenario's group follows the two groups of every trainer;
        // like the trainer group, it is not parsed before the help
        EXPECT_EQ( std::string( HELP_TEXT )
                       + "Drill options:\n"
                         "    --launches [ -n ] <Value> : (DefaultValue=\"3\")\n"
                         "        launches per run.\n"
                         "    --target <Value> : (DefaultValue=\"left\")\n",
                   r.out );
    }
    {
        // The same file serves both groups: port belongs to the trainer's, launches and target to
        // the scenario's.
        const std::string path = write_temp_file( "port: 6000\n"
                                                  "launches = 7\n"
                                                  "target far\n" );
        DrillWithOptions trainer;
        vesk::BasicClient client;
        const InitRun r = init_trainer( trainer, client, { "--trainer-config", path.c_str(), "--target", "near" } );
        std::remove( path.c_str() );
        EXPECT_TRUE( r.result );
        EXPECT_EQ( "", r.err );
        EXPECT_EQ( 6000, trainer.config().port() );
        // Launches stands only in the file, so its 7 replaces the initial 3.
        EXPECT_EQ( 7, trainer.M_launches );
        EXPECT_EQ( "near", trainer.M_target ); // the command line wins
    }
}
