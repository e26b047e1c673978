// Configuration file grammar: comments, delimiters, reports with line numbers.

#include <vesk/param/conf_file_parser.h>
#include <vesk/param/param_map.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

using namespace vesk;

namespace {

class ConfFileParserTest : public testing::Test {
protected:
    std::string M_path;
    int port = 6001;
    std::string host = "localhost";
    std::string team = "MORVEL";
    bool use_ear = false;
    ParamMap map;

    void SetUp() override
    {
        char tmpl[] = "/tmp/vesk_conf_XXXXXX";
        const int fd = ::mkstemp( tmpl );
        ASSERT_NE( -1, fd );
        ::close( fd );
        M_path = tmpl;
        map.registrar()( "port", "", &port, "" )( "host", "h", &host, "" )( "team_name", "t", &team,
                                                                            "" )( "use_ear", "", &use_ear, "" );
    }

    void TearDown() override { std::remove( M_path.c_str() ); }

    //! writes the file, parses it, returns what went to stderr
    std::string parse( const std::string & contents, bool * result = nullptr )
    {
        std::ofstream( M_path, std::ios::binary ) << contents;
        ConfFileParser parser( M_path, ":=" );
        testing::internal::CaptureStderr();
        const bool r = parser.parse( map );
        if ( result ) *result = r;
        return testing::internal::GetCapturedStderr();
    }
};

} // namespace

TEST_F( ConfFileParserTest, DelimiterForms )
{
    for ( const char * line : { "port: 6000", "port=6000", "port 6000", "  port :6000", "\tport\t6000\r" } )
    {
        // Resetting the port keeps a line that sets nothing from passing on the previous 6000.
        port = 1;
        EXPECT_EQ( "", parse( line ) ) << line;
        EXPECT_EQ( 6000, port ) << line;
    }
}

TEST_F( ConfFileParserTest, CommentsBlankLinesAndLineNumbers )
{
    bool result = false;
    const std::string err = parse( "# comment\n"
                                   "; comment\n"
                                   "   // comment\n"
                                   "\n"
                                   " \t \n"
                                   "unknown_option 3\n"
                                   "host: a:b\n"
                                   "team_name: A B\r\n"
                                   "port := 6000\n"
                                   "port 6002 # local\n"
                                   "port 6003#x\n"
                                   "use_ear:\n"
                                   "use_ear: on",
                                   &result );
    EXPECT_TRUE( result );
    EXPECT_EQ( "a:b", host );
    EXPECT_EQ( "A", team );
    EXPECT_EQ( 6002, port );
    EXPECT_TRUE( use_ear );
    const std::string cast = "bad lexical cast: source type value could not be interpreted as target";
    EXPECT_EQ( cast
                   + "  [=]\n"
                     "***ERROR*** ConfFileParser. Parse error at line 9 name=[port] value=[=]\n"
                   + cast
                   + "  [6003#x]\n"
                     "***ERROR*** ConfFileParser. Parse error at line 11 name=[port] value=[6003#x]\n"
                     "***ERROR*** ConfFileParser. Parse error at line 12 name=[use_ear] value=[]\n",
               err );
}

TEST_F( ConfFileParserTest, EmptyValueAndRepeatedName )
{
    // For a string, an empty value is valid and replaces the default.
    EXPECT_EQ( "", parse( "team_name:\nport 1\nport 2\n" ) );
    EXPECT_EQ( "", team );
    EXPECT_EQ( 2, port );
    EXPECT_EQ( "", parse( "" ) );
}

TEST_F( ConfFileParserTest, MissingFileAppliesNothing )
{
    ConfFileParser parser( "/nonexistent/dir/trainer.conf", ":=" );
    testing::internal::CaptureStderr();
    EXPECT_FALSE( parser.parse( map ) );
    EXPECT_EQ( "***ERROR*** ConfFileParser. Failed to open config file [/nonexistent/dir/trainer.conf]\n",
               testing::internal::GetCapturedStderr() );
    EXPECT_EQ( 6001, port );
}

TEST_F( ConfFileParserTest, UnreadableFileIsReported )
{
    // a directory opens but cannot be read
    ConfFileParser parser( "/tmp", ":=" );
    testing::internal::CaptureStderr();
    // Opening succeeded, so the result is true even though nothing was read; only the report shows
    // the failure.
    EXPECT_TRUE( parser.parse( map ) );
    EXPECT_EQ( "***ERROR*** ConfFileParser. Parser did not reach the end of file. [/tmp]\n",
               testing::internal::GetCapturedStderr() );
}
