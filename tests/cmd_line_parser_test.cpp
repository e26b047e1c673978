// Command-line walk: consumption, leftovers, positional arguments, reports.

#include <vesk/param/cmd_line_parser.h>
#include <vesk/param/param_map.h>

#include <gtest/gtest.h>

#include <sstream>

using namespace vesk;

namespace {

struct Options {
    bool help = false;
    std::string host = "localhost";
    std::string team = "MORVEL";
    int port = 6001;
    ParamMap map;

    Options()
    {
        map.registrar()( "help", "", BoolSwitch( &help ), "" )( "host", "h", &host, "" )( "team_name", "t", &team,
                                                                                          "" )( "port", "", &port, "" );
    }
};

struct ParseRun {
    std::vector< std::string > remaining;
    std::vector< std::string > positional;
    std::string err;
    bool result;
};

ParseRun
run_parser( Options & opts, std::vector< std::string > args )
{
    // A program name goes first because the walk skips argv[0]; it never shows up in the
    // leftovers. The pointers refer into args, which outlives the parser.
    std::vector< const char * > argv = { "prog" };
    for ( const std::string & a : args ) argv.push_back( a.c_str() );
    CmdLineParser parser( static_cast< int >( argv.size() ), argv.data() );
    testing::internal::CaptureStderr();
    ParseRun r;
    r.result = parser.parse( opts.map );
    r.err = testing::internal::GetCapturedStderr();
    // The results are copied out because the parser dies with this function.
    r.remaining.assign( parser.remainingArguments().begin(), parser.remainingArguments().end() );
    r.positional = parser.positionalArguments();
    return r;
}

typedef std::vector< std::string > Args;

} // namespace

TEST( CmdLineParserTest, ConsumesKnownOptionsAndKeepsTheRest )
{
    struct Case {
        Args args;
        Args remaining;
        Args positional;
        std::string err;
    };
    // Leftovers and positionals differ: "-5" and "--team_name=A" stay as unmatched options, since
    // a leading dash makes a name and "=" is not split off, while a lone "-" counts as positional.
    const Case cases[] = {
        { {}, {}, {}, "" },
        { { "--port", "6000", "-h", "server1", "-t", "A" }, {}, {}, "" },
        // a switch never takes the following word as its value
        { { "--help", "foo" }, { "foo" }, { "foo" }, "" },
        { { "-" }, { "-" }, { "-" }, "" },
        { { "--" }, { "--" }, {}, "***ERROR*** CmdLineParser. Empty parameter name\n" },
        { { "--port" }, { "--port" }, {}, "***ERROR*** CmdLineParser. Value must be specified for [--port]\n" },
        { { "-t" }, { "-t" }, {}, "***ERROR*** CmdLineParser. Value must be specified for [--t]\n" },
        // a value may begin with a dash
        { { "--host", "--port", "6001" }, { "6001" }, { "6001" }, "" },
        { { "-5" }, { "-5" }, {}, "" },
        { { "--team_name=A" }, { "--team_name=A" }, {}, "" },
        { { "--unknown", "v" }, { "--unknown", "v" }, { "v" }, "" },
    };
    for ( const Case & c : cases )
    {
        // Fresh options for each row keep one row's values out of the next.
        Options opts;
        const ParseRun r = run_parser( opts, c.args );
        EXPECT_EQ( c.remaining, r.remaining );
        EXPECT_EQ( c.positional, r.positional );
        EXPECT_EQ( c.err, r.err );
        // The result is true exactly when nothing is left, so a stray word gives false without any
        // report.
        EXPECT_EQ( c.remaining.empty(), r.result );
    }
}

TEST( CmdLineParserTest, ValuesLandInTheVariables )
{
    Options opts;
    const ParseRun r =
        run_parser( opts, { "--help", "--port", "6000", "-h", "server1", "--port", "7000", "-t", "-x" } );
    EXPECT_TRUE( r.result );
    EXPECT_TRUE( opts.help );
    EXPECT_EQ( 7000, opts.port ); // given twice: the later value wins
    EXPECT_EQ( "server1", opts.host );
    EXPECT_EQ( "-x", opts.team );
}

TEST( CmdLineParserTest, FailedValueStaysAndIsReclassified )
{
    Options opts;
    // A failed value is not consumed with its option; the walk goes on at the value itself. So
    // "abc" becomes positional, and "--host", refused as a port, is then tried as an option and
    // found to lack a value.
    const ParseRun r = run_parser( opts, { "--port", "abc", "--port", "--host" } );
    EXPECT_EQ( 6001, opts.port );
    EXPECT_EQ( "bad lexical cast: source type value could not be interpreted as target  [abc]\n"
               "***ERROR*** CmdLineParser. Invalid option. name=[port] value=[abc]\n"
               "bad lexical cast: source type value could not be interpreted as target  [--host]\n"
               "***ERROR*** CmdLineParser. Invalid option. name=[port] value=[--host]\n"
               "***ERROR*** CmdLineParser. Value must be specified for [--host]\n",
               r.err );
    EXPECT_EQ( ( Args{ "--port", "abc", "--port", "--host" } ), r.remaining );
    EXPECT_EQ( ( Args{ "abc" } ), r.positional );
}

TEST( CmdLineParserTest, SeveralMapsInTurn )
{
    bool help = false;
    ParamMap system( "System options" );
    system.registrar()( "help", "", BoolSwitch( &help ), "" );
    Options opts;
    ParamMap nothing;

    const char * argv[] = { "prog", "--port", "6000", "word", "--help", "--bogus" };
    // The count includes the program name.
    CmdLineParser parser( 6, argv );
    EXPECT_FALSE( parser.parse( system ) );
    EXPECT_TRUE( help );
    // Only "--help" was taken, leaving "--port", "6000", "word" and "--bogus".
    EXPECT_EQ( 4u, parser.remainingArguments().size() );

    EXPECT_FALSE( parser.parse( nothing ) );
    EXPECT_EQ( 4u, parser.remainingArguments().size() );

    EXPECT_FALSE( parser.parse( opts.map ) );
    EXPECT_EQ( 6000, opts.port );
    // Positionals are settled anew by each parse: "6000" stops being one once "--port" is known,
    // so read them after the last map.
    EXPECT_EQ( ( std::vector< std::string >{ "word" } ), parser.positionalArguments() );
    std::ostringstream os;
    parser.print( os );
    EXPECT_EQ( "word --bogus ", os.str() );
}
