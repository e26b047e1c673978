// Tests of the reader of the server's named parameter messages.

#include "support/files.h"

#include <vesk/param/rcss_param_parser.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using vesk::ParamMap;
using vesk::RCSSParamParser;

namespace {

using vesk_test::read_file;

// Feeds hand-written messages to the parser and checks what it leaves behind: the type name, the
// name and value pairs, the variables bound through a ParamMap and the text on standard error.
// Construction already splits the message, so several cases read typeName and pairs straight away;
// parse then carries the pairs into the map's variables. Cases that expect or tolerate complaints
// capture standard error before constructing the parser, because either step may print.
typedef std::vector< RCSSParamParser::Pair > Pairs;

TEST( RCSSParamParserTest, SplitsMessageIntoTypeNameAndCleanedPairs )
{
    const RCSSParamParser parser( "(server_param (goal_width 14.02)(team_l_start \"\")(ball_decay 0.94))" );

    EXPECT_EQ( "server_param", parser.typeName() );
    // An empty quoted value still counts as a pair, and the pairs keep the order of the message.
    EXPECT_EQ( ( Pairs{ { "goal_width", "14.02" }, { "team_l_start", "" }, { "ball_decay", "0.94" } } ),
               parser.pairs() );
}

TEST( RCSSParamParserTest, QuotedValuesAndBlanks )
{
    // a quoted value keeps its blank; an apostrophe-quoted value undoes its
    // escapes; a double quote ends a quoted value even when escaped; a
    // second blank after the name becomes part of the value
    const RCSSParamParser parser( "(p (s \"a b\")(t 'it\\'s')(u \"x\\\"y\")(v  2))" );

    EXPECT_EQ( ( Pairs{ { "s", "a b" }, { "t", "it's" }, { "u", "x\\" }, { "v", " 2" } } ), parser.pairs() );
}

TEST( RCSSParamParserTest, CleanString )
{
    const struct {
        const char * in;
        const char * out;
    } cases[] = {
        { "", "" },
        { "abc", "abc" },
        { "'", "" }, // a lone apostrophe is both ends
        { "\"\"", "" },
        { "'a\\'b'", "a'b" },
        { "\"a\\\"b\"", "a\"b" },
        { "'a\\\"b'", "a\\\"b" }, // only the enclosing kind is unescaped
        { "'\\\\\\''", "'" },     // a run of backslashes before a quote goes
        { "'a\\b'", "a\\b" },     // a backslash before anything else stays
        { "a\\'b", "a\\'b" },     // unquoted text is left alone
        { "'abc", "'abc" },
    };
    for ( const auto & c : cases )
    {
        EXPECT_EQ( c.out, RCSSParamParser::cleanString( c.in ) ) << "[" << c.in << "]";
    }
}

// One bad group discards the whole message: "(a 1)" is well formed in the last three cases, yet no
// pair remains and a stays 0.
TEST( RCSSParamParserTest, SyntaxErrorsApplyNothing )
{
    const struct {
        const char * msg;
        // Only the start of the expected text where the parser goes on to print the rest of the
        // message; the check below searches for it as a substring.
        const char * report;
    } cases[] = {
        { "", "Failed to parse parameter type name. " },
        { "  server_param (a 1)", "Failed to parse parameter type name. " },
        { "( ", "Failed to parse parameter type name. " },
        { "(server_param (a 1)(b))", "Failed to parse parameter name. (server_param (a 1)(b))" },
        { "(server_param (a 1)(b 2", "Failed to parse parameter value for [b] in " },
        { "(server_param (a 1)(s \"open)", "Failed to parse string parameter value for [s] in " },
    };

    for ( const auto & c : cases )
    {
        // Fresh variables and map for each case, so a value stored by one message cannot hide a
        // failure in the next.
        int a = 0;
        std::string s;
        ParamMap map;
        map.registrar()( "a", "", &a )( "s", "", &s );

        testing::internal::CaptureStderr();
        RCSSParamParser parser( c.msg );
        const bool result = parser.parse( map );
        const std::string err = testing::internal::GetCapturedStderr();

        EXPECT_FALSE( result ) << c.msg;
        EXPECT_TRUE( parser.pairs().empty() ) << c.msg;
        EXPECT_EQ( 0, a ) << c.msg;
        EXPECT_NE( std::string::npos, err.find( std::string( "***ERROR*** RCSSParamParser. " ) + c.report ) )
            << c.msg << "\n"
            << err;
    }
}

TEST( RCSSParamParserTest, MessageWithoutParameters )
{
    // Starts at a nonzero value so that an untouched variable differs from one reset to 0.
    int a = 7;
    ParamMap map;
    map.registrar()( "a", "", &a );

    RCSSParamParser parser( "(server_param)" );
    // No blank follows the name here, so the closing parenthesis stays part of it.
    EXPECT_EQ( "server_param)", parser.typeName() );
    EXPECT_FALSE( parser.parse( map ) );
    EXPECT_EQ( 7, a );
}

TEST( RCSSParamParserTest, UnknownNamesAndRefusedValuesCostOnlyTheirPair )
{
    int a = 0;
    double b = 1.5;
    std::string s;
    ParamMap map;
    map.registrar()( "a", "", &a )( "b", "", &b )( "s", "", &s );

    testing::internal::CaptureStderr();
    // a takes 3, zz has no entry, x is refused for a double so b keeps 1.5, and s after them is
    // still set; parse returns true despite both complaints.
    RCSSParamParser parser( "(p (a 3)(zz 1)(b x)(s \"hi there\"))" );
    EXPECT_TRUE( parser.parse( map ) );
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ( 3, a );
    EXPECT_EQ( 1.5, b );
    EXPECT_EQ( "hi there", s );
    EXPECT_NE(
        std::string::npos,
        err.find( "***ERROR*** RCSSParamParser. unknown parameter name or invalid value. name=[zz] value=[1]\n" ) );
    EXPECT_NE(
        std::string::npos,
        err.find( "***ERROR*** RCSSParamParser. unknown parameter name or invalid value. name=[b] value=[x]\n" ) );
}

TEST( RCSSParamParserTest, LongTypeNameIsCutTo31Characters )
{
    const std::string head( 40, 'h' );
    // The concatenated string is destroyed at the end of this statement, so the checks below need
    // results that do not point into the message.
    const RCSSParamParser parser( ( "(" + head + " (a 1))" ).c_str() );

    EXPECT_EQ( std::string( RCSSParamParser::MAX_TYPE_NAME_LENGTH, 'h' ), parser.typeName() );
    EXPECT_EQ( ( Pairs{ { "a", "1" } } ), parser.pairs() );
}

TEST( RCSSParamParserTest, NullMessageIsEmptyText )
{
    testing::internal::CaptureStderr();
    RCSSParamParser parser( nullptr );
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE( parser.pairs().empty() );
}

TEST( RCSSParamParserTest, EveryCutOfARealMessageIsSafe )
{
    // each prefix of a real message ends somewhere inside a name, a value,
    // a quote or between groups; none may read past its end
    const std::string full = read_file( VESK_SOURCE_DIR "/tests/fixtures/server_param_full.txt" );
    // Stops before the capture begins, since a missing or short fixture would leave the loop with
    // almost nothing to test.
    ASSERT_GT( full.size(), 1000u );

    testing::internal::CaptureStderr();
    std::size_t complete = 0;
    // The bound is inclusive: length 0 is the empty message and the last pass is the uncut one,
    // whose pairs are counted.
    for ( std::size_t len = 0; len <= full.size(); ++len )
    {
        const std::string cut = full.substr( 0, len );
        RCSSParamParser parser( cut.c_str() );
        if ( len == full.size() ) complete = parser.pairs().size();
    }
    testing::internal::GetCapturedStderr();

    // Tied to the fixture's contents, so replacing that file means updating this count.
    EXPECT_EQ( 212u, complete );
}

} // namespace
