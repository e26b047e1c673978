// The plain reference reader of the see_global message (see the header).

#include "see_global_reference.h"

#include <vesk/geometry/angle_deg.h>
#include <vesk/world/global_visual_sensor.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

namespace see_global_ref {

namespace {

// Converts to unsigned char first, because std::isspace is undefined for negative values and plain
// char may be signed: a byte such as 0xE9 could otherwise arrive as a negative int.
bool
is_space( const char c )
{
    return std::isspace( static_cast< unsigned char >( c ) ) != 0;
}

// the longest team-name token, quotes included
const std::size_t MAX_TEAM_NAME_TOKEN = 31;

} // namespace

// Players are dropped at the start of each message, while ball and team names stay from earlier
// ones. A message refused at its header or goal entries therefore leaves an empty player list
// beside the previous ball.
void
Sensor::parse( const char * message, const double version )
{
    players.clear();
    if ( ! message )
    {
        message = "";
    }

    if ( version >= 7.0 )
    {
        const char * start = nullptr;
        if ( std::strncmp( message, "(see_global ", 12 ) == 0 )
        {
            start = message + 12;
        }
        else if ( std::strncmp( message, "(ok look ", 9 ) == 0 )
        {
            start = message + 9;
        }
        else
        {
            std::cerr << "***ERROR*** invalide message(1) " << message << std::endl;
            return;
        }
        parseBody( start, true, false );
    }
    else
    {
        // "(see T" (and the reply to look) carry body and neck before the
        // velocity; only the see_global spelling has the velocity first
        const bool angles_first = ( std::strncmp( message, "(see_global ", 12 ) != 0 );
        // the sixth character; choice: a shorter text starts at its end
        parseBody( message + std::min< std::size_t >( 5, std::strlen( message ) ), false, angles_first );
    }
}

// Reads goals, ball and players in message order. A failure in the goals or ball returns at once;
// a failure in a player entry only leaves the loop, so the players already stored stay and the
// team names seen so far are still taken over below.
void
Sensor::parseBody( const char * start, const bool new_format, const bool angles_first )
{
    // goal entries: from the first blank, past four ')'.
    // choice: a text ending before them is error 2, shown from the blank
    // (or from the end when there is no blank).
    const char * p = std::strchr( start, ' ' );
    const char * const goals = ( p ? p : start + std::strlen( start ) );
    for ( int i = 0; i < 4; ++i )
    {
        p = ( p ? std::strchr( p, ')' ) : nullptr );
        if ( ! p )
        {
            std::cerr << "***ERROR*** invalide message(2) " << goals << "]" << std::endl;
            return;
        }
        ++p;
    }

    // ball.  When the ')' after the fourth number is missing, %n is never
    // reached and n stays 0: the scan goes on at the ball entry itself.
    {
        double x = 0.0, y = 0.0, vx = 0.0, vy = 0.0;
        int n = 0;
        // Only the four numbers count towards the result, since %n adds nothing to it. They go
        // into locals first, so a scan that breaks off after two numbers leaves the stored ball
        // untouched.
        const int count = std::sscanf( p, new_format ? " ((b) %lf %lf %lf %lf) %n " : " ((ball) %lf %lf %lf %lf) %n ",
                                       &x, &y, &vx, &vy, &n );
        if ( count < 4 )
        {
            std::cerr << "***ERROR*** invalide message(2) " << p << "]" << std::endl;
            return;
        }
        ball_pos_x = x;
        ball_pos_y = y;
        ball_vel_x = vx;
        ball_vel_y = vy;
        // With n still 0 the player loop meets the ball entry's own '(' next, fails its pattern
        // there and reports error 3, although the ball has already been stored.
        p += n;
    }

    // players
    std::string first_name;
    std::string second_name;
    // The %[^ ] conversion has no width limit, so the buffer is as long as the whole remaining
    // text. Later entries are suffixes of that text and fit as well.
    std::vector< char > name( std::strlen( p ) + 1 ); // room for any token

    for ( ;; )
    {
        p = std::strchr( p, '(' );
        if ( ! p )
        {
            break;
        }

        Player player;
        int unum = -1;
        int n = 0;
        const int count =
            std::sscanf( p, new_format ? " ((p %[^ ] %d %n " : " ((player %[^ ] %d %n ", name.data(), &unum, &n );
        // choice: a token longer than 31 characters is refused as error 3
        if ( count < 2 || std::strlen( name.data() ) > MAX_TEAM_NAME_TOKEN )
        {
            std::cerr << "***ERROR*** invalide message(3) [" << p << "]" << std::endl;
            break;
        }

        // In the newer format the token still carries its quotes. It holds at least one character,
        // so the two comparisons below cannot match a name that is still empty.
        const std::string token( name.data() );
        if ( token == first_name )
        {
            player.side = vesk::LEFT;
        }
        else if ( token == second_name )
        {
            player.side = vesk::RIGHT;
        }
        else if ( new_format && second_name.empty() && ! team_name_right.empty()
                  && token == '"' + team_name_right + '"' )
        {
            // the right team keeps its side when it comes first
            second_name = token;
            player.side = vesk::RIGHT;
        }
        else if ( first_name.empty() )
        {
            first_name = token;
            player.side = vesk::LEFT;
        }
        else if ( second_name.empty() )
        {
            second_name = token;
            player.side = vesk::RIGHT;
        }
        else
        {
            std::cerr << "***ERROR*** invalide message(4) [" << p << "]" << std::endl;
            break;
        }

        // n is the offset just past the unum and its blanks, so p[n] is 'g' in an entry like "1
        // g)" and ')' in "1)".
        player.goalie = ( p[n] == 'g' );
        player.unum = unum;

        // choice: no ')' after the name part is error 5, shown from there
        const char * q = std::strchr( p + n, ')' );
        if ( ! q )
        {
            std::cerr << "***ERROR*** invalide message(5) [" << p + n << "]" << std::endl;
            break;
        }
        ++q;

        double v[6] = { 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 };
        int m = 0;
        if ( std::sscanf( q, " %lf %lf %lf %lf %lf %lf %n ", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &m ) < 6 )
        {
            std::cerr << "***ERROR*** invalide message(5) [" << q << "]" << std::endl;
            break;
        }
        q += m;

        // x y vx vy body neck, or x y body neck vx vy
        const double * vel = ( angles_first ? v + 4 : v + 2 );
        const double * angles = ( angles_first ? v + 2 : v + 4 );
        player.pos_x = v[0];
        player.pos_y = v[1];
        player.vel_x = vel[0];
        player.vel_y = vel[1];
        player.body = vesk::AngleDeg( angles[0] ).degree();
        // The neck angle is relative to the body, so the face is their sum. The raw numbers are
        // added and normalised once; parseBoth compares bit for bit, so a different order of
        // arithmetic could show up as a difference.
        player.face = vesk::AngleDeg( angles[0] + angles[1] ).degree();

        if ( new_format )
        {
            // optional tokens up to the ')' closing the entry.
            // choice: a text ending here still stores the record; a token
            // that is no number is skipped up to the next blank or ')'.
            while ( *q != ')' && *q != '\0' )
            {
                if ( is_space( *q ) )
                {
                    ++q;
                    continue;
                }
                if ( *q == 't' )
                {
                    player.tackle_cycle = 1;
                    while ( *q != '\0' && *q != ')' && ! is_space( *q ) )
                    {
                        ++q;
                    }
                    continue;
                }
                char * end = nullptr;
                const double dir = std::strtod( q, &end );
                if ( end != q )
                {
                    player.arm_cycle = 1;
                    player.arm_dir = vesk::AngleDeg( dir ).degree();
                    q = end;
                }
                else
                {
                    while ( *q != '\0' && *q != ')' && ! is_space( *q ) )
                    {
                        ++q;
                    }
                }
            }
            players.push_back( player );
        }
        else
        {
            // The record is stored before the closing ')' is looked for, so a text cut off after
            // the sixth number still yields this player; the null q then ends the loop without an
            // error line.
            players.push_back( player );
            q = std::strchr( q, ')' );
        }

        if ( ! q || *q != ')' )
        {
            break;
        }
        // Passes the whole run of ')', so after the last entry the message's own closing one is
        // swallowed too and the next search for '(' ends the loop.
        while ( *q == ')' )
        {
            ++q;
        }
        p = q;
    }

    if ( new_format )
    {
        // A name is set once and then kept. The first and last characters are cut off: "ABC" with
        // its quotes has size 5 and gives ABC, while an empty pair of quotes has size 2 and sets
        // nothing.
        if ( team_name_left.empty() && first_name.size() > 2 )
        {
            team_name_left = first_name.substr( 1, first_name.size() - 2 );
        }
        if ( team_name_right.empty() && second_name.size() > 2 )
        {
            team_name_right = second_name.substr( 1, second_name.size() - 2 );
        }
    }
    else
    {
        // Names in this format are taken as they stand, and each message that names a team
        // overwrites the earlier value.
        if ( ! first_name.empty() )
        {
            team_name_left = first_name;
        }
        if ( ! second_name.empty() )
        {
            team_name_right = second_name;
        }
    }
}

namespace {

bool
same_double( const double a, const double b )
{
    if ( std::isnan( a ) && std::isnan( b ) )
    {
        return true;
    }
    // Comparing bytes tells 0.0 from -0.0, which == would call equal. NaNs are handled above
    // because their bits may differ.
    return std::memcmp( &a, &b, sizeof( double ) ) == 0;
}

std::string
show( const double d )
{
    char buf[64];
    // The hexadecimal form is exact and 17 significant digits identify a double, so values that
    // differ only in the last bit print differently.
    std::snprintf( buf, sizeof( buf ), "%a (%.17g)", d, d );
    return buf;
}

//! redirects std::cerr into a string while it lives
class CaptureCerr {
private:
    // Must be declared before M_old, whose initialiser already hands this stream's buffer to
    // std::cerr. The destructor body restores the old buffer before this member is destroyed.
    std::ostringstream M_text;
    std::streambuf * M_old;

public:
    CaptureCerr()
        : M_old( std::cerr.rdbuf( M_text.rdbuf() ) )
    { }
    ~CaptureCerr() { std::cerr.rdbuf( M_old ); }
    std::string text() const { return M_text.str(); }
};

} // namespace

// Both readers carry state between messages, so the same pair has to be given the same messages in
// the same order; otherwise kept names or ball values differ without any parsing difference.
std::string
parseBoth( vesk::GlobalVisualSensor & fast,
           Sensor & ref,
           const char * message,
           const double version,
           const vesk::GameTime & current )
{
    std::string fast_err;
    std::string ref_err;
    {
        // The inner block ends the first capture before the second begins, so each reader's error
        // text is collected separately and std::cerr is restored in between.
        CaptureCerr capture;
        fast.parse( message, version, current );
        fast_err = capture.text();
    }
    {
        CaptureCerr capture;
        ref.parse( message, version );
        ref_err = capture.text();
    }

    std::ostringstream diff;
    auto real = [&diff]( const char * what, const double f, const double r ) {
        if ( ! same_double( f, r ) )
        {
            diff << what << ": fast " << show( f ) << " reference " << show( r ) << "\n";
        }
    };
    auto integer = [&diff]( const char * what, const long f, const long r ) {
        if ( f != r )
        {
            diff << what << ": fast " << f << " reference " << r << "\n";
        }
    };

    if ( fast_err != ref_err )
    {
        diff << "error output: fast [" << fast_err << "] reference [" << ref_err << "]\n";
    }
    // The reference keeps no time, so the sensor is checked against the time passed in, and this
    // holds for refused messages as well.
    if ( ! ( fast.time() == current ) )
    {
        diff << "time not set\n";
    }
    if ( fast.teamNameLeft() != ref.team_name_left || fast.teamNameRight() != ref.team_name_right )
    {
        diff << "team names: fast [" << fast.teamNameLeft() << "][" << fast.teamNameRight() << "] reference ["
             << ref.team_name_left << "][" << ref.team_name_right << "]\n";
    }
    real( "ball x", fast.ballPos().x, ref.ball_pos_x );
    real( "ball y", fast.ballPos().y, ref.ball_pos_y );
    real( "ball vx", fast.ballVel().x, ref.ball_vel_x );
    real( "ball vy", fast.ballVel().y, ref.ball_vel_y );

    integer( "player count", static_cast< long >( fast.players().size() ), static_cast< long >( ref.players.size() ) );
    const std::size_t n = std::min( fast.players().size(), ref.players.size() );
    // Players are compared only while nothing has differed so far. After a mismatch in count, ball
    // or names, pairing by index would add noise; within one player all differing fields are
    // listed, then the loop stops.
    for ( std::size_t i = 0; i < n && diff.tellp() == 0; ++i )
    {
        const vesk::GlobalPlayerObject & f = fast.players()[i];
        const Player & r = ref.players[i];
        integer( "side", f.side(), r.side );
        integer( "unum", f.unum(), r.unum );
        integer( "goalie", f.goalie(), r.goalie );
        real( "pos x", f.pos().x, r.pos_x );
        real( "pos y", f.pos().y, r.pos_y );
        real( "vel x", f.vel().x, r.vel_x );
        real( "vel y", f.vel().y, r.vel_y );
        real( "body", f.body().degree(), r.body );
        real( "face", f.face().degree(), r.face );
        integer( "arm_cycle", f.armCycle(), r.arm_cycle );
        real( "arm_dir", f.armDir().degree(), r.arm_dir );
        integer( "tackle_cycle", f.tackleCycle(), r.tackle_cycle );
        if ( diff.tellp() != 0 )
        {
            diff << "(player " << i << ")\n";
        }
    }
    return diff.str();
}

} // namespace see_global_ref
