// Parameter registry: entry conversions, registration rules, help layout.

#include <vesk/param/param_map.h>

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

using namespace vesk;

namespace {

// Compared as the whole of stderr, not searched for, so a change in the wording, the two blanks
// before the bracket or the final newline fails the conversion tests.
const std::string BAD_CAST = "bad lexical cast: source type value could not be interpreted as target";

// A row holds no expected value: expectConversions computes it from text for accepted rows, so a
// refused row needs nothing more than its flag.
struct Conversion {
    const char * text;
    bool accepted;
};

/*!
  each text through an entry of type T that holds start: an accepted one
  gives the value read( text ) and no report, a refused one leaves start
  and reports the lexical cast's failure
*/
template < typename T, typename Read >
void
expectConversions( const std::vector< Conversion > & cases, const T start, Read read )
{
    for ( const Conversion & c : cases )
    {
        // A fresh variable for each text, so a value written by an earlier accepted row cannot
        // hide a refusal that changed something.
        T value = start;
        ParamGeneric< T > entry( "entry", "", &value );
        testing::internal::CaptureStderr();
        const bool ok = entry.analyze( c.text );
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ( c.accepted, ok ) << "[" << c.text << "]";
        // The conditional evaluates one branch, so read never sees a refused text. That matters
        // because std::stoi throws on "" and on 99999999999.
        EXPECT_EQ( c.accepted ? read( c.text ) : start, value ) << "[" << c.text << "]";
        // For "12abc" the full expected report is the cast message followed by "  [12abc]" and a
        // newline; an accepted text must leave stderr empty.
        EXPECT_EQ( c.accepted ? "" : BAD_CAST + "  [" + c.text + "]\n", err );
    }
}

} // namespace

TEST( ParamEntryTest, IntConversionFollowsLexicalCast )
{
    // The start value 42 equals none of the accepted results (12, 12, -7), so an entry that
    // returned true without writing would be noticed. The accepted flag is needed because
    // std::stoi is laxer than the entry: it reads "12abc" and " 12" as 12.
    expectConversions< int >(
        {
            { "12", true },
            { "+12", true },
            { "-7", true },
            { "12abc", false },
            { "12 ", false },
            { " 12", false },
            { "", false },
            { "0x10", false },
            { "99999999999", false },
            { "1.5", false },
        },
        42, []( const char * text ) { return std::stoi( text ); } );
}

TEST( ParamEntryTest, DoubleConversionFollowsLexicalCast )
{
    // Exact equality is intended: the entry and std::stod must give the same double for a text
    // such as "9.4". The start value 3.0 is again none of the accepted results.
    expectConversions< double >(
        {
            { "1e3", true },
            { ".5", true },
            { "-2.25", true },
            { "9.4", true },
            { "1.5x", false },
            { " 1", false },
            { "", false },
            { "1,5", false },
        },
        3.0, []( const char * text ) { return std::stod( text ); } );
}

TEST( ParamEntryTest, TextTakesEverythingVerbatim )
{
    std::string value = "x";
    ParamGeneric< std::string > entry( "team_name", "t", &value );
    EXPECT_TRUE( entry.analyze( " two  words " ) );
    EXPECT_EQ( " two  words ", value );
    // Unlike for numbers, empty text is a valid value here and must clear what the previous call
    // stored.
    EXPECT_TRUE( entry.analyze( "" ) );
    EXPECT_EQ( "", value );
}

TEST( ParamEntryTest, BoolAndSwitchWords )
{
    // A result of 0 or 1 is the value stored by an accepted text; a negative one means refused,
    // with the variable left at its start value.
    struct Case {
        const char * text;
        int bool_result; // -1: refused with a report, -2: refused silently
        int switch_result;
    };
    // The two kinds differ on the empty text alone: the bool entry refuses it without a report,
    // while the switch takes it as true. Matching is exact, so "TRUE" and " on" are refused by
    // both.
    const Case cases[] = {
        { "true", 1, 1 }, { "on", 1, 1 }, { "1", 1, 1 }, { "yes", 1, 1 },    { "false", 0, 0 }, { "off", 0, 0 },
        { "0", 0, 0 },    { "no", 0, 0 }, { "", -2, 1 }, { "TRUE", -1, -1 }, { "y", -1, -1 },   { " on", -1, -1 },
    };
    for ( const Case & c : cases )
    {
        // Both start values are tried because a refusal that wrongly stored false would go unseen
        // if the variable were already false.
        for ( const bool start : { false, true } )
        {
            bool b = start;
            bool s = start;
            ParamGeneric< bool > bool_entry( "use_eye", "", &b );
            ParamSwitch switch_entry( "help", "", &s );

            // The entries are captured one after the other so a report can be tied to its entry;
            // gtest allows one stderr capture at a time.
            testing::internal::CaptureStderr();
            const bool bool_ok = bool_entry.analyze( c.text );
            const std::string bool_err = testing::internal::GetCapturedStderr();
            testing::internal::CaptureStderr();
            const bool switch_ok = switch_entry.analyze( c.text );
            const std::string switch_err = testing::internal::GetCapturedStderr();

            EXPECT_EQ( c.bool_result >= 0, bool_ok ) << c.text;
            EXPECT_EQ( c.bool_result >= 0 ? bool( c.bool_result ) : start, b ) << c.text;
            if ( c.bool_result == -1 )
            {
                EXPECT_NE( std::string::npos, bool_err.find( " ***ERROR*** Unexpected value string: type bool. ["
                                                             + std::string( c.text ) + "]\n" ) );
                // Position 0 means the report begins with the source file's name. The line number
                // after the colon is left open, so edits there do not break the test.
                EXPECT_EQ( 0u, bool_err.find( "param_map.cpp:" ) );
            }
            else
            {
                EXPECT_EQ( "", bool_err );
            }

            EXPECT_EQ( c.switch_result >= 0, switch_ok ) << c.text;
            EXPECT_EQ( c.switch_result >= 0 ? bool( c.switch_result ) : start, s ) << c.text;
            // Compares two booleans: the report must be present for -1 and absent otherwise,
            // including for the empty text, which switches on.
            EXPECT_EQ( c.switch_result == -1,
                       switch_err.find( " ***ERROR*** Unexpected value string: type switch. [" ) != std::string::npos )
                << c.text;
        }
    }
}

TEST( ParamEntryTest, PrintValue )
{
    int i = 6001;
    double d = 9.4;
    bool b = false;
    bool s = true;
    std::string t = "MORVEL";
    std::ostringstream os;
    // printValue returns the stream, which lets the separator be chained on. The expected text
    // shows that a bool prints as true or false but a switch as on or off.
    ParamGeneric< int >( "i", "", &i ).printValue( os ) << '|';
    ParamGeneric< double >( "d", "", &d ).printValue( os ) << '|';
    ParamGeneric< bool >( "b", "", &b ).printValue( os ) << '|';
    ParamSwitch( "s", "", &s ).printValue( os ) << '|';
    ParamGeneric< std::string >( "t", "", &t ).printValue( os );
    EXPECT_EQ( "6001|9.4|false|on|MORVEL", os.str() );
}

TEST( ParamMapTest, RegistrationAndLookup )
{
    int port = 0;
    std::string host, host2;
    // A typed null pointer still tells the registrar the value type, which a bare nullptr would
    // not.
    int * null_int = nullptr;
    ParamMap map( "Group" );

    testing::internal::CaptureStderr();
    // The registrar's call operator can be chained. Of these four calls "missing" is dropped for
    // its null pointer, while the repeated "host" is reported but kept.
    map.registrar()( "port", "", &port, "" )( "missing", "m", null_int, "" )( "host", "h", &host, "" )( "host", "",
                                                                                                        &host2, "" );
    map.add( ParamPtr() );
    map.add( std::make_shared< ParamGeneric< int > >( "", "x", &port ) );
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_NE( std::string::npos, err.find( "***ERROR*** detected null pointer for the option missing\n" ) );
    EXPECT_NE( std::string::npos,
               err.find( " ***ERROR***  the option name [host] or [] is already registered by other map.\n" ) );
    EXPECT_NE( std::string::npos, err.find( " ***ERROR*** ParamMap::add(). detected null ParamPtr.\n" ) );
    EXPECT_NE( std::string::npos,
               err.find( " ***ERROR*** ParamMap::add(). Empty parameter name! parameter was not registered.\n" ) );

    // both host entries are listed; the second wins the long-name lookup
    ASSERT_EQ( 3u, map.parameters().size() );
    // Writing through the found entry shows which variable it is bound to: host2 changes and host
    // stays empty.
    EXPECT_TRUE( map.getParamPtr( "host" )->analyze( "second" ) );
    EXPECT_EQ( "second", host2 );
    EXPECT_EQ( "", host );
    // The second host entry has no short name, so "h" still leads to the first one.
    EXPECT_TRUE( map.getParamPtrShortName( "h" )->analyze( "first" ) );
    EXPECT_EQ( "first", host );
    EXPECT_FALSE( map.getParamPtr( "missing" ) );
    // Two listed entries have an empty short name, yet looking up the empty name must find
    // neither.
    EXPECT_FALSE( map.getParamPtrShortName( "" ) );
    EXPECT_FALSE( map.getParamPtr( "nothing" ) );
}

TEST( ParamMapTest, RemoveAndAddMap )
{
    std::string team;
    int port = 0;
    ParamMap map;
    map.registrar()( "team_name", "t", &team, "" )( "port", "", &port, "" );

    // Adding a map to itself must neither duplicate its entries nor loop; the count stays at 2.
    map.add( map );
    EXPECT_EQ( 2u, map.parameters().size() );

    ParamMap other;
    other.add( map );
    EXPECT_EQ( map.getParamPtr( "port" ), other.getParamPtr( "port" ) ); // shared, not copied

    testing::internal::CaptureStderr();
    // Removing an unknown name is a silent no-op, which the empty stderr below covers together
    // with the real removal.
    map.remove( "unknown" );
    map.remove( "team_name" );
    EXPECT_EQ( "", testing::internal::GetCapturedStderr() );
    EXPECT_FALSE( map.getParamPtr( "team_name" ) );
    EXPECT_FALSE( map.getParamPtrShortName( "t" ) );
    ASSERT_EQ( 1u, map.parameters().size() );
    EXPECT_EQ( "port", map.parameters()[0]->longName() );
    // Removal affects the one map: other still holds the shared entry and finds it by its short
    // name.
    EXPECT_TRUE( other.getParamPtrShortName( "t" ) );
}

TEST( ParamMapTest, HelpLayout )
{
    bool help = false;
    std::string path;
    ParamMap map( "System options" );
    // BoolSwitch makes "help" a switch, so its help line has no <Value> and its default reads
    // "off".
    map.registrar()( "help", "", BoolSwitch( &help ), "print help message." )( "trainer-config", "", &path,
                                                                               "specifies trainer config file." );

    std::ostringstream os;
    map.printHelp( os, true );
    EXPECT_EQ( "System options:\n"
               "    --help : (DefaultValue=\"off\")\n"
               "        print help message.\n"
               "    --trainer-config <Value> : (DefaultValue=\"\")\n"
               "        specifies trainer config file.\n",
               os.str() );

    std::ostringstream no_default;
    map.printHelp( no_default, false );
    EXPECT_EQ( "System options:\n"
               "    --help\n"
               "        print help message.\n"
               "    --trainer-config <Value>\n"
               "        specifies trainer config file.\n",
               no_default.str() );

    std::ostringstream values;
    map.printValues( values );
    // One line per entry, name and value parted by a tab; the empty path leaves nothing after its
    // tab.
    EXPECT_EQ( "help\toff\ntrainer-config\t\n", values.str() );

    std::ostringstream empty;
    // With no title and no entries nothing is printed, not even a bare colon line.
    ParamMap().printHelp( empty, true );
    EXPECT_EQ( "", empty.str() );
}

TEST( ParamMapTest, DescriptionWrapping )
{
    auto text_with_blanks = []( std::size_t len, std::initializer_list< std::size_t > blanks ) {
        std::string s( len, 'a' );
        for ( std::size_t p : blanks ) s[p] = ' ';
        return s;
    };
    struct Case {
        std::string desc;
        std::vector< std::string > lines;
    };
    const std::string one_blank = text_with_blanks( 100, { 40 } );
    // The break falls at 70, since the blank at 60 is not past 66. That gives lines of 70 and 29
    // characters, and the blank itself is dropped.
    const std::string two_blanks = text_with_blanks( 100, { 60, 70 } );
    // The first line is 67 characters long and keeps the blank at 66 as its last one; the others
    // have 72 and 59.
    const std::string three = text_with_blanks( 200, { 66, 67, 140 } );
    const Case cases[] = {
        { one_blank, { one_blank } },
        { two_blanks, { two_blanks.substr( 0, 70 ), two_blanks.substr( 71 ) } },
        // blank at 66 is not beyond the limit, 67 is; the next line starts
        // at 68 and breaks again at 140 (more than 66 after 68)
        { three, { three.substr( 0, 67 ), three.substr( 68, 72 ), three.substr( 141 ) } },
        { std::string( 150, 'w' ), { std::string( 150, 'w' ) } },
    };
    for ( const Case & c : cases )
    {
        int v = 0;
        ParamMap map;
        map.registrar()( "opt", "", &v, c.desc.c_str() );
        std::ostringstream os;
        map.printHelp( os, false );
        // The map has no title, so the output starts directly with the option line.
        std::string expected = "    --opt <Value>";
        for ( const std::string & l : c.lines ) expected += "\n        " + l;
        EXPECT_EQ( expected + "\n", os.str() );
    }
}
