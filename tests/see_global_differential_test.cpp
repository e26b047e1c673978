// The hand-written see_global scanner against the plain sscanf/strtod
// reference reader, on realistic messages, on the differential fuzz corpus
// and on a few thousand deterministic mutations of them.  The same
// comparison runs as a libFuzzer target (fuzz/see_global_diff_fuzz.cpp).

// one copy of the reference reader, shared with the fuzz target
#include "../fuzz/see_global_reference.cpp"

#include <vesk/world/global_visual_sensor.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The version goes to both readers with the text. It is the format the text was written for, but
// MutatedMessagesAgree reads the same text under the other format as well.
struct Message {
    std::string text;
    double version;
};

// The goal part in its two spellings, short from version 7 on and long below it. Both are pasted
// right after a header, so a seed has to supply the opening and the closing parenthesis itself.
const char * const GOALS_V7 = "((g l) -52.5 0) ((g r) 52.5 0)";
const char * const GOALS_V6 = "((goal l) -52.5 0) ((goal r) 52.5 0)";

//! realistic messages of both formats, with goalie, arm and tackle marks
std::vector< Message >
seedMessages()
{
    std::vector< Message > seeds;
    // This prefix and the next leave the message open; the last ')' of a seed closes it.
    const std::string v7 = std::string( "(see_global 300 " ) + GOALS_V7;
    const std::string v6 = std::string( "(see_global 300 " ) + GOALS_V6;
    seeds.push_back( { v7
                           + " ((b) 1 2 0.5 0) ((p \"A\" 1 goalie) -50 0 0 0 45 10)"
                             " ((p \"B\" 2) 10 5 0 0 -170 30 t))",
                       9.4 } );
    // Mixes number spellings (both exponent letters, negative zeros, bare integers) and puts the
    // arm angle before t in one player and after tackle in another.
    seeds.push_back( { v7
                           + " ((b) -12.3456 7.8901 0.0341 -1.2e-3)"
                             " ((p \"HELIOS\" 1 goalie) -49.9876 0.0012 0.0000 -0.0000 90.5 -30)"
                             " ((p \"HELIOS\" 7) -10.25 -5.125 0.12 0.34 170 20 -90)"
                             " ((p \"opus\" 9) 3.5 1e1 -0 0 -179.9 -0.2 45 t)"
                             " ((p \"opus\" 11) 1.5E+1 -2.5e-1 0 0 0 0 tackle 33.3))",
                       9.4 } );
    // Numbers at the limits of a double: 9007199254740993 is 2^53 + 1 and has no exact double,
    // 1e308 is near the top of the range and -1e-320 is subnormal. +.5 and 5. lack digits on one
    // side of the point.
    seeds.push_back( { "(ok look 77 " + std::string( GOALS_V7 )
                           + " ((b) 0.1000000000000000055511151231257827 -0 +.5 5.)"
                             " ((p \"Long\" 3) 9007199254740993 1e308 -1e-320 0.30000000000000004 360 -360))",
                       7.0 } );
    // Below version 7 the seeds write team names without quotes and use the long object names.
    seeds.push_back( { v6
                           + " ((ball) 1 2 0.5 0) ((player A 1 goalie) -50 0 0 0 45 10)"
                             " ((player B 2) 10 5 0 0 -170 30))",
                       6.0 } );
    seeds.push_back( { v6
                           + " ((ball) -1.5e1 2.25 -0.0 1e-2) ((player Lions 4) -4 1.00 0.1 -0.1 40 5)"
                             " ((player Rovers 9) 9 2.25 0.1 -0.1 90 5))",
                       5.0 } );
    // as the real server writes it below protocol 7: body and neck before the velocity
    seeds.push_back( { "(see 5 " + std::string( GOALS_V6 )
                           + " ((ball) 0 0 0 0)"
                             " ((player alpha 1) -9.6237 5.50839 49 29 0.150518 0.203355)"
                             " ((player beta 1) 3 -37 0 0 0 0))",
                       6.0 } );
    seeds.push_back( { "(ok look 7 " + std::string( GOALS_V6 )
                           + " ((ball) 1 2 0.5 0)"
                             " ((player alpha 1) -9.36605 5.84611 49 29 7.60134e-08 1.51396e-07))",
                       6.0 } );

    std::ostringstream full;
    full << v7 << " ((b) 0 0 0 0)";
    for ( int t = 0; t < 2; ++t )
    {
        for ( int unum = 1; unum <= 11; ++unum )
        {
            // For t = 0 and unum = 7 this gives ((p "Lions" 7) -7 3.5 0.1 -0.1 70 5 33 t). The
            // sign of x separates the teams, and number 1 carries the goalie mark.
            full << " ((p \"" << ( t == 0 ? "Lions" : "Rovers" ) << "\" " << unum << ( unum == 1 ? " goalie" : "" )
                 << ") " << ( t == 0 ? -unum : unum ) << " " << unum * 0.5 << " 0.1 -0.1 " << unum * 10 << " 5"
                 << ( unum == 7 ? " 33 t" : "" ) << ")";
        }
    }
    full << ")";
    seeds.push_back( { full.str(), 9.4 } );
    return seeds;
}

//! spellings on which scanf "%lf"/"%d" and strtod part ways, and plain ones
const char * const TRICKY_NUMBERS[] = {
    "1e",
    "1e+",
    "1E-",
    "-1e-x",
    "0x",
    "-0x",
    "0X1P",
    "0x1p+",
    "0x.",
    "0x1.8p1",
    "00x5",
    "-",
    "+",
    "+.",
    "-.",
    ".",
    ".e5",
    "e5",
    "inf",
    "-INF",
    "infx",
    "infi",
    "infin",
    "infinit",
    "infinity",
    "INFINITYx",
    "nan",
    "-nan",
    "nan(",
    "nan(1)",
    "NaN()",
    "na",
    "1.5.3",
    "5.",
    "+5",
    "-0",
    "-0.0",
    "0.000",
    "4294967297",
    "2147483648",
    "-2147483649",
    "99999999999999999999",
    "-99999999999999999999",
    "9007199254740993",
    "1e400",
    "-1e400",
    "4.9e-324",
    "1e-400",
    "0.1000000000000000055511151231257827",
    "123456789012345678901234567890123456789012345678901234567890123456789.5",
    "t",
    "tackle",
    "g",
    "goalie",
    "12abc",
    "12t",
};

// Cuts at spaces alone, so parentheses, quotes, tabs and newlines stay inside the tokens. "((g l)
// -52.5" gives "((g", "l)" and "-52.5" with starts 0, 4 and 7. Offsets are appended to starts,
// which is not cleared first.
std::vector< std::string >
splitTokens( const std::string & s, std::vector< std::size_t > * starts )
{
    std::vector< std::string > tokens;
    std::size_t i = 0;
    while ( i < s.size() )
    {
        while ( i < s.size() && s[i] == ' ' ) ++i;
        const std::size_t b = i;
        while ( i < s.size() && s[i] != ' ' ) ++i;
        // With trailing spaces b ends up at s.size(), and this check keeps an empty token out.
        if ( i > b )
        {
            tokens.push_back( s.substr( b, i - b ) );
            starts->push_back( b );
        }
    }
    return tokens;
}

//! one random change: truncation, byte change, token swap or number swap
std::string
mutate( std::string s, std::mt19937 & rng )
{
    // Characters that the message grammar and its numbers use, so that a random edit often hits a
    // place where the readers have to decide something.
    static const std::string alphabet = " ()\"-+.0123456789eExXpPinatfgy\t\n";
    // Gives an index from 0 to n - 1. n must be at least 1, since n - 1 would wrap round for 0.
    auto pick = [&rng]( const std::size_t n ) {
        return std::uniform_int_distribution< std::size_t >( 0, n - 1 )( rng );
    };
    // An earlier truncation can leave nothing, and pick( 0 ) must not be reached below.
    if ( s.empty() )
    {
        return s;
    }

    // Kinds 0 to 2 edit characters and 3 swaps tokens. Both 4 and 5 put in a tricky number, so
    // that change comes up about one time in three.
    const std::size_t kind = pick( 6 );
    switch ( kind )
    {
    case 0: // truncation
        // The new length may be 0 or the full old length, so the result can be empty or unchanged.
        s.resize( pick( s.size() + 1 ) );
        break;
    case 1: // one byte changed
        // One time in four the byte is any value from 1 to 255, otherwise it comes from the
        // alphabet. Zero is left out because the message is passed on as a C string and would end
        // there.
        s[pick( s.size() )] =
            ( pick( 4 ) == 0 ? static_cast< char >( 1 + pick( 255 ) ) : alphabet[pick( alphabet.size() )] );
        break;
    case 2: // one byte inserted or removed
        if ( pick( 2 ) == 0 )
        {
            s.insert( s.begin() + pick( s.size() + 1 ), alphabet[pick( alphabet.size() )] );
        }
        else
        {
            s.erase( pick( s.size() ), 1 );
        }
        break;
    default:
    {
        std::vector< std::size_t > starts;
        std::vector< std::string > tokens = splitTokens( s, &starts );
        // With fewer than two tokens the text is returned as it came.
        if ( tokens.size() < 2 )
        {
            break;
        }
        const std::size_t a = pick( tokens.size() );
        if ( kind == 3 )
        {
            // Both picks may hit the same token, which then stays where it is.
            std::swap( tokens[a], tokens[pick( tokens.size() )] ); // token swap
        }
        else
        {
            // a number (keeping the parentheses around it) becomes a tricky one
            std::string & t = tokens[a];
            // The token is any word, not just a number. For "-30)" lead is 0 and trail is 2, so
            // the tricky number 1e makes it "1e)"; "((p" becomes "((1e".
            const std::size_t lead = t.find_first_not_of( "(" );
            const std::size_t trail = t.find_last_not_of( ")" );
            const std::string tricky = TRICKY_NUMBERS[pick( std::size( TRICKY_NUMBERS ) )];
            // A token made of '(' alone has no place to replace, so the number goes behind it. For
            // one made of ')' alone trail is npos and trail + 1 wraps to 0, which puts the number
            // in front.
            if ( lead == std::string::npos )
            {
                t += tricky;
            }
            else
            {
                t = t.substr( 0, lead ) + tricky + t.substr( trail + 1 );
            }
        }
        std::string joined;
        for ( std::size_t i = 0; i < tokens.size(); ++i )
        {
            // Tokens are joined with single spaces, so runs of spaces and those at either end
            // disappear.
            joined += ( i == 0 ? "" : " " ) + tokens[i];
        }
        s = joined;
        break;
    }
    }
    return s;
}

//! compares both readers on the message; counts and reports a difference
void
expectSame( vesk::GlobalVisualSensor & fast,
            see_global_ref::Sensor & ref,
            const std::string & message,
            const double version,
            int * failures )
{
    // An empty string means that the readers agree; otherwise the text describes the difference.
    const std::string diff = see_global_ref::parseBoth( fast, ref, message.c_str(), version, vesk::GameTime( 1, 0 ) );
    if ( ! diff.empty() )
    {
        // The count lets the callers' loops stop after five differences, as ADD_FAILURE itself
        // does not end the test.
        ++*failures;
        ADD_FAILURE() << "version " << version << " message [" << message << "]\n" << diff;
    }
}

} // namespace

TEST( SeeGlobalDifferentialTest, SeedsAgree )
{
    for ( const Message & m : seedMessages() )
    {
        vesk::GlobalVisualSensor fast;
        see_global_ref::Sensor ref;
        int failures = 0;
        expectSame( fast, ref, m.text, m.version, &failures );
        // A second read with a later time, into sensors that already hold the first result, checks
        // that old state is handled alike.
        EXPECT_EQ( "", see_global_ref::parseBoth( fast, ref, m.text.c_str(), m.version, vesk::GameTime( 2, 0 ) ) );
        // Two readers that both reject a seed would also agree, so the seed must yield players.
        EXPECT_FALSE( fast.players().empty() ) << "seed must be a good message: " << m.text;
    }
}

// The differential fuzz corpus (seeds and every difference ever found),
// read as the fuzz target reads it: first byte even selects version 9.4,
// odd version 6; NUL-separated messages into one pair of sensors.
TEST( SeeGlobalDifferentialTest, FuzzCorpusAgrees )
{
    const std::filesystem::path dir = std::filesystem::path( VESK_SOURCE_DIR ) / "fuzz" / "corpus" / "see_global_diff";
    // Iterating over a missing directory would throw, so the test stops here with the path.
    ASSERT_TRUE( std::filesystem::is_directory( dir ) ) << dir;

    int files = 0;
    int failures = 0;
    for ( const auto & entry : std::filesystem::directory_iterator( dir ) )
    {
        std::ifstream in( entry.path(), std::ios::binary );
        const std::string data( ( std::istreambuf_iterator< char >( in ) ), std::istreambuf_iterator< char >() );
        // Without a first byte there is no version to select.
        if ( data.empty() )
        {
            continue;
        }
        ++files;
        const double version = ( static_cast< unsigned char >( data[0] ) % 2 == 0 ) ? 9.4 : 6.0;
        // One pair serves the whole file, so a message can depend on what the ones before it left
        // behind.
        vesk::GlobalVisualSensor fast;
        see_global_ref::Sensor ref;
        std::size_t begin = 1;
        // begin may equal the size, which gives an empty last message after a final NUL or in a
        // file of one byte. For the bytes '0', 'a', NUL, 'b' the version is 9.4 ('0' is 48) and
        // the messages are "a" and "b".
        while ( begin <= data.size() && failures < 5 )
        {
            std::size_t end = data.find( '\0', begin );
            if ( end == std::string::npos )
            {
                end = data.size();
            }
            SCOPED_TRACE( entry.path().filename().string() );
            expectSame( fast, ref, data.substr( begin, end - begin ), version, &failures );
            begin = end + 1;
        }
    }
    // Guards against passing with a corpus that is mostly gone.
    EXPECT_GE( files, 12 );
}

// Deterministic mutations of the seeds, each read after the unchanged seed
// so that what a faulty message keeps (ball, team names) is compared too.
TEST( SeeGlobalDifferentialTest, MutatedMessagesAgree )
{
    const std::vector< Message > seeds = seedMessages();
    std::mt19937 rng( 20261215u );
    int failures = 0;
    int compared = 0;
    for ( int round = 0; round < 4000 && failures < 5; ++round )
    {
        // Takes the seeds in turn, so 4000 rounds use each of the eight 500 times.
        const Message & seed = seeds[round % seeds.size()];
        std::string text = seed.text;
        // One to three changes, applied on top of each other.
        const int changes = 1 + static_cast< int >( rng() % 3 );
        for ( int i = 0; i < changes; ++i )
        {
            text = mutate( text, rng );
        }
        // each mutation is read in both formats
        for ( const double version : { seed.version, seed.version >= 7.0 ? 6.0 : 9.4 } )
        {
            // New sensors per version keep one format's state out of the other's comparison.
            vesk::GlobalVisualSensor fast;
            see_global_ref::Sensor ref;
            expectSame( fast, ref, seed.text, version, &failures );
            expectSame( fast, ref, text, version, &failures );
            ++compared;
        }
    }
    // 4000 rounds in two formats; a loop stopped early by failures falls short of this.
    EXPECT_EQ( 8000, compared );
}
