// The stand-in server speaks to a trainer as the real server does.
//
// The same session is played against the real server (rcssserver) and
// against the stand-in, for each protocol version: init, the parameter
// messages, "(ear on)", "(eye on)", some pictures, "(eye off)" and a round
// of commands. The two sessions must agree in structure: the kinds of
// message and their order, the parameter names, the values that do not
// legitimately differ, and the way every number is written. Skips when no
// real server is found.

#include "support/real_server.h"
#include "support/test_team.h"
#include "support/udp_peer.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/process.h"
#include "support/standin_process.h"
#include "support/text.h"

using namespace vesk_test;

using vesk_test::startsWith;

namespace {

//! a message as a zlib stream of its own, ended by a sync flush; or back
std::string
zlib_alone( const std::string & in, const bool deflating )
{
    z_stream z;
    std::memset( &z, 0, sizeof( z ) );
    if ( ( deflating ? deflateInit( &z, 1 ) : inflateInit( &z ) ) != Z_OK ) return std::string();
    std::string out;
    unsigned char buf[16384];
    z.next_in = reinterpret_cast< Bytef * >( const_cast< char * >( in.data() ) );
    z.avail_in = static_cast< uInt >( in.size() );
    int rc = Z_OK;
    do {
        z.next_out = buf;
        z.avail_out = sizeof( buf );
        rc = deflating ? deflate( &z, Z_SYNC_FLUSH ) : inflate( &z, Z_SYNC_FLUSH );
        out.append( reinterpret_cast< char * >( buf ), sizeof( buf ) - z.avail_out );
    } while ( rc == Z_OK && z.avail_out == 0 );
    if ( deflating )
        deflateEnd( &z );
    else
        inflateEnd( &z );
    return ( rc == Z_OK || rc == Z_BUF_ERROR ) ? out : std::string( "<undecodable>" );
}

//! every datagram of one trainer session, in order
struct Session {
    std::vector< std::string > texts;
    std::string error;
};

//! the session a trainer of this version has with the server at init_port
Session
play_session( const int init_port, const std::string & version )
{
    Session s;
    UdpPeer peer;
    Datagram d;
    peer.sendText( init_port, "(init (version " + version + "))" );
    if ( ! peer.receive( &d, 3000 ) )
    {
        s.error = "no init reply";
        return s;
    }
    s.texts.push_back( d.text() );
    const int port = d.from_port;
    // the ear first: then no picture comes before the eye's reply
    peer.sendText( port, "(ear on)" );
    peer.sendText( port, "(eye on)" );
    int pictures = 0;
    while ( pictures < 3 && peer.receive( &d, 3000 ) )
    {
        s.texts.push_back( d.text() );
        if ( startsWith( d.text(), "(see" ) ) ++pictures;
    }
    if ( pictures < 3 )
    {
        s.error = "fewer than three pictures";
        return s;
    }
    peer.sendText( port, "(eye off)" );
    while ( peer.receive( &d, 1000 ) )
    {
        s.texts.push_back( d.text() );
        if ( d.text() == "(ok eye off)" ) break;
    }
    for ( const char * command : { "(change_mode play_on)", "(say hello)", "(recover)", "(team_names)", "(check_ball)",
                                   "(look)", "(move (ball) 1 2 0 0.5 -0.25)", "(look)" } )
    {
        peer.sendText( port, command );
    }
    while ( peer.receive( &d, 300 ) ) s.texts.push_back( d.text() );
    // a few cycles of play later: players that move show speeds beside their directions
    peer.sendText( port, "(look)" );
    while ( peer.receive( &d, 300 ) ) s.texts.push_back( d.text() );

    // compressed: the reply still plain, then every message a zlib stream
    // of its own in both directions (each is decoded here on its own)
    peer.sendText( port, "(compression 1)" );
    if ( peer.receive( &d, 1000 ) ) s.texts.push_back( d.text() );
    for ( const char * command : { "(check_ball)", "(frobnicate)" } )
    {
        peer.sendBytes( port, zlib_alone( std::string( command ) + '\0', true ) );
    }
    while ( peer.receive( &d, 300 ) )
    {
        const std::string text = zlib_alone( d.bytes, false );
        s.texts.push_back( std::string( text.c_str() ) );
    }
    return s;
}

bool
is_number( const std::string & token )
{
    static const std::regex number( "-?[0-9]+(\\.[0-9]+)?(e[-+][0-9]+)?" );
    return std::regex_match( token, number );
}

/*!
  The shape of a token: a number is written as an output stream writes a
  double (no trailing zeros, no "+", an exponent only for extreme values):
  "int" or "dec"; everything else stays as it is.
*/
std::string
shape_of( const std::string & token )
{
    if ( ! is_number( token ) ) return token;
    static const std::regex trailing_zero( "\\.[0-9]*0$|\\.[0-9]*0e" );
    if ( std::regex_search( token, trailing_zero ) ) return "<bad number " + token + ">";
    return token.find_first_of( ".e" ) == std::string::npos ? "int" : "dec";
}

//! a message with every token replaced by its shape, parentheses kept
std::string
shape( const std::string & text )
{
    std::string out;
    std::string token;
    auto flush = [&] {
        if ( ! token.empty() )
        {
            out += shape_of( token );
            token.clear();
        }
    };
    for ( const char c : text )
    {
        if ( c == '(' || c == ')' || c == ' ' || c == '\n' )
        {
            flush();
            out += c;
        }
        else
        {
            token += c;
        }
    }
    flush();
    return out;
}

//! the kind of a message: its keyword and, for replies and hear messages, the next word
std::string
kind( const std::string & text )
{
    std::istringstream is( text );
    std::string first, second;
    is >> first >> second;
    if ( first == "(ok" || first == "(error" || first == "(warning" || first == "(hear" )
    {
        return first + ' ' + shape_of( second );
    }
    return first;
}

//! the kinds in order, each run of one kind counted once
std::vector< std::string >
kind_runs( const std::vector< std::string > & texts )
{
    std::vector< std::string > runs;
    for ( const std::string & t : texts )
    {
        const std::string k = kind( t );
        if ( runs.empty() || runs.back() != k ) runs.push_back( k );
    }
    return runs;
}

std::vector< std::string >
with_kind( const std::vector< std::string > & texts, const std::string & k )
{
    std::vector< std::string > out;
    for ( const std::string & t : texts )
    {
        if ( kind( t ) == k ) out.push_back( t );
    }
    return out;
}

//! (name, value) pairs of a named parameter message
std::vector< std::pair< std::string, std::string > >
named_values( const std::string & text )
{
    std::vector< std::pair< std::string, std::string > > out;
    static const std::regex entry( "\\(([a-z_0-9]+) ([^()]*)\\)" );
    for ( auto it = std::sregex_iterator( text.begin(), text.end(), entry ); it != std::sregex_iterator(); ++it )
    {
        out.emplace_back( ( *it )[1], ( *it )[2] );
    }
    return out;
}

/*!
  The structure of a picture: the keyword, each entry's name with the
  team names and numbers reduced to shapes, and the shape of each value;
  the body and neck directions are whole numbers on the real server.
*/
std::set< std::string >
picture_entries( const std::string & text )
{
    std::set< std::string > entries;
    static const std::regex entry( "\\(\\(([^()]*)\\)([^()]*)\\)" );
    for ( auto it = std::sregex_iterator( text.begin(), text.end(), entry ); it != std::sregex_iterator(); ++it )
    {
        std::vector< std::string > name = words( ( *it )[1] );
        if ( name.size() >= 2 && ( name[0] == "p" || name[0] == "player" ) )
        {
            name[1] = name[1].front() == '"' ? "\"TEAM\"" : "TEAM";
        }
        std::string e = "(";
        for ( const std::string & n : name ) e += ( is_number( n ) ? std::string( "int" ) : n ) + ' ';
        e += ")";
        const std::vector< std::string > values = words( ( *it )[2] );
        for ( std::size_t i = 0; i < values.size(); ++i )
        {
            // positions and speeds may happen to be whole; directions must be
            const bool direction =
                ( name[0] == "p" && ( i == 4 || i == 5 ) ) || ( name[0] == "player" && ( i == 2 || i == 3 ) );
            const std::string s = shape_of( values[i] );
            e += ' ' + ( direction || s.compare( 0, 1, "<" ) == 0 ? s : std::string( "num" ) );
        }
        entries.insert( e );
    }
    return entries;
}

void
compare_sessions( const Session & real, const Session & standin, const std::string & version )
{
    SCOPED_TRACE( "version " + version );
    ASSERT_EQ( "", real.error );
    ASSERT_EQ( "", standin.error );

    // kinds and order, to the last compressed replies
    EXPECT_EQ( kind_runs( real.texts ), kind_runs( standin.texts ) );
    ASSERT_GE( real.texts.size(), 2u );
    EXPECT_EQ( "(error unknown_command)", real.texts.back() );
    EXPECT_TRUE( startsWith( real.texts[real.texts.size() - 2], "(ok check_ball " ) );
    EXPECT_EQ( with_kind( real.texts, "(player_type" ).size(), with_kind( standin.texts, "(player_type" ).size() );

    const bool named = std::atof( version.c_str() ) >= 8.0;
    for ( const char * k : { "(server_param", "(player_param" } )
    {
        const std::vector< std::string > r = with_kind( real.texts, k );
        const std::vector< std::string > s = with_kind( standin.texts, k );
        ASSERT_EQ( r.size(), s.size() ) << k;
        if ( r.empty() ) continue;
        if ( named )
        {
            // the same names in the same order, the same values but for
            // the ports and the random seed
            const auto rv = named_values( r[0] );
            const auto sv = named_values( s[0] );
            std::vector< std::string > rn, sn;
            for ( const auto & e : rv ) rn.push_back( e.first );
            for ( const auto & e : sv ) sn.push_back( e.first );
            EXPECT_EQ( rn, sn ) << k;
            std::map< std::string, std::string > sm( sv.begin(), sv.end() );
            for ( const auto & e : rv )
            {
                if ( e.first == "port" || e.first == "coach_port" || e.first == "olcoach_port"
                     || e.first == "random_seed" )
                {
                    EXPECT_EQ( shape_of( e.second ), shape_of( sm[e.first] ) ) << e.first;
                    continue;
                }
                EXPECT_EQ( e.second, sm[e.first] ) << k << " " << e.first;
            }
        }
        else
        {
            // positional: the same values, position by position
            const std::vector< std::string > rw = words( r[0] );
            const std::vector< std::string > sw = words( s[0] );
            ASSERT_EQ( rw.size(), sw.size() ) << k;
            for ( std::size_t i = 0; i < rw.size(); ++i )
            {
                EXPECT_EQ( rw[i], sw[i] ) << k << " value " << i;
            }
        }
    }

    // player types: the default type alike, the others in the same shape
    const std::vector< std::string > rt = with_kind( real.texts, "(player_type" );
    const std::vector< std::string > st = with_kind( standin.texts, "(player_type" );
    if ( ! rt.empty() && ! st.empty() )
    {
        EXPECT_EQ( rt[0], st[0] );
        for ( std::size_t i = 1; i < std::min( rt.size(), st.size() ); ++i )
        {
            std::string rs = shape( rt[i] ), ss = shape( st[i] );
            for ( std::string * x : { &rs, &ss } ) *x = std::regex_replace( *x, std::regex( "\\bint\\b" ), "dec" );
            EXPECT_EQ( rs, ss ) << rt[i] << "\n" << st[i];
        }
    }

    // pictures: the same entries, numbers written alike
    std::set< std::string > rp, sp;
    std::string r_head, s_head;
    for ( const std::string & t : real.texts )
    {
        if ( startsWith( t, "(see" ) || startsWith( t, "(ok look" ) )
        {
            const auto e = picture_entries( t );
            rp.insert( e.begin(), e.end() );
            if ( r_head.empty() ) r_head = shape( t.substr( 0, t.find( " ((" ) ) );
        }
    }
    for ( const std::string & t : standin.texts )
    {
        if ( startsWith( t, "(see" ) || startsWith( t, "(ok look" ) )
        {
            const auto e = picture_entries( t );
            sp.insert( e.begin(), e.end() );
            if ( s_head.empty() ) s_head = shape( t.substr( 0, t.find( " ((" ) ) );
        }
    }
    EXPECT_EQ( r_head, s_head );
    EXPECT_EQ( rp, sp );

    // every other message: the same shape, message by message
    std::vector< std::string > r_other, s_other;
    for ( const std::string & t : real.texts )
    {
        const std::string k = kind( t );
        if ( k != "(server_param" && k != "(player_param" && k != "(player_type" && ! startsWith( t, "(see" )
             && ! startsWith( t, "(ok look" ) )
        {
            r_other.push_back( shape( t ) );
        }
    }
    for ( const std::string & t : standin.texts )
    {
        const std::string k = kind( t );
        if ( k != "(server_param" && k != "(player_param" && k != "(player_type" && ! startsWith( t, "(see" )
             && ! startsWith( t, "(ok look" ) )
        {
            s_other.push_back( shape( t ) );
        }
    }
    EXPECT_EQ( r_other, s_other );
}

class RealServerStandinTest : public ::testing::TestWithParam< const char * > { };

} // namespace

TEST_P( RealServerStandinTest, SessionsAgree )
{
    const std::string binary = find_rcssserver();
    if ( binary.empty() ) GTEST_SKIP() << no_rcssserver_reason();
    const std::string version = GetParam();

    // the real server with the stand-in's field: MORVEL on the left, RIVALS
    // with a goalie on the right
    RealServer real( {} );
    ASSERT_TRUE( real.start( binary ) ) << real.error();
    TestTeam left( real.playerPort(), "MORVEL", { { -0.5, 0.0, false }, { -10.0, 0.0, false } }, false );
    ASSERT_TRUE( left.start() ) << left.error();
    TestTeam right( real.playerPort(), "RIVALS", { { -50.0, 0.0, true }, { -10.0, 0.0, false } }, false );
    ASSERT_TRUE( right.start() ) << right.error();
    const Session real_session = play_session( real.trainerPort(), version );

    ChildProcess standin( { STANDIN_SERVER_BIN, "--port", "0", "--no-svg", "--step", "100", "--time-limit", "30" } );
    const int port = waitForStandinPort( standin );
    ASSERT_GT( port, 0 );
    const Session standin_session = play_session( port, version );
    standin.signal( SIGTERM );

    compare_sessions( real_session, standin_session, version );
    if ( HasFailure() )
    {
        std::ostringstream os;
        os << "real server session:\n";
        for ( const std::string & t : real_session.texts ) os << "  " << t.substr( 0, 300 ) << '\n';
        os << "stand-in session:\n";
        for ( const std::string & t : standin_session.texts ) os << "  " << t.substr( 0, 300 ) << '\n';
        ADD_FAILURE() << os.str();
    }
}

INSTANTIATE_TEST_SUITE_P( Versions,
                          RealServerStandinTest,
                          ::testing::Values( "9.4", "8", "7", "6" ),
                          VersionCaseName() );
