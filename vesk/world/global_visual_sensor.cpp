// -*-c++-*-

/*!
  \file global_visual_sensor.cpp
  \brief Parser of the server's whole-field view (see_global).
*/

#include <vesk/world/global_visual_sensor.h>

#include <vesk/internal/text.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace vesk {

namespace {

using internal::isSpace;

inline bool
is_digit( const char c )
{
    return c >= '0' && c <= '9';
}

inline const char *
skip_space( const char * p )
{
    while ( isSpace( *p ) )
    {
        ++p;
    }
    return p;
}

/*!
  \brief matches the literal characters exactly, as a scanf pattern does.
  \return the position after them, or null on a mismatch (the text's end
  included)
*/
const char *
match_literal( const char * p, const char * literal )
{
    while ( *literal != '\0' )
    {
        if ( *p != *literal )
        {
            return nullptr;
        }
        ++p;
        ++literal;
    }
    return p;
}

//! passes over one token: up to a blank, a ")" or the end of the text
const char *
skip_token( const char * p )
{
    while ( *p != '\0' && *p != ')' && ! isSpace( *p ) )
    {
        ++p;
    }
    return p;
}

//! the powers of ten that a double holds exactly
constexpr double EXACT_POW10[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};
constexpr int MAX_EXACT_POW10 = 22;

/*!
  \brief the fast path of both number readers: a plain decimal.

  The server writes plain decimals such as "-52.5" or "0.0341": [sign]
  digits [. digits].  When all the significant digits fit into 2^53 and
  there are at most 22 digits after the point, both the digit string and
  the power of ten are exact doubles, so one IEEE division gives the
  correctly rounded value, which is what strtod (and so scanf) returns.
  The number must also end there: a following 'e'/'E' may start an
  exponent and an 'x'/'X' may make "0x" hexadecimal.  The decimal point is
  '.', as in the "C" locale that the process runs in.

  \param q the first character after any leading whitespace
  \return the position after the number, or null when the text is not such
  a plain decimal (the caller then takes its slow path)
*/
const char *
read_plain_decimal( const char * q, double * value )
{
    bool negative = false;
    if ( *q == '+' || *q == '-' )
    {
        negative = ( *q == '-' );
        ++q;
    }

    std::uint64_t mantissa = 0;
    int significant = 0; // digits in mantissa (leading zeros not counted)
    int digits = 0;      // all digits seen
    int fraction = 0;    // digits after the point
    bool exact = true;

    for ( ; is_digit( *q ); ++q, ++digits )
    {
        if ( mantissa != 0 || *q != '0' )
        {
            if ( significant >= 19 )
            {
                exact = false;
                continue;
            }
            mantissa = mantissa * 10 + static_cast< std::uint64_t >( *q - '0' );
            ++significant;
        }
    }
    if ( *q == '.' )
    {
        ++q;
        for ( ; is_digit( *q ); ++q, ++digits, ++fraction )
        {
            if ( mantissa != 0 || *q != '0' )
            {
                if ( significant >= 19 )
                {
                    exact = false;
                    continue;
                }
                mantissa = mantissa * 10 + static_cast< std::uint64_t >( *q - '0' );
                ++significant;
            }
        }
    }

    if ( digits > 0 && exact && mantissa <= ( std::uint64_t( 1 ) << 53 ) && fraction <= MAX_EXACT_POW10 && *q != 'e'
         && *q != 'E' && *q != 'x' && *q != 'X' )
    {
        const double v = static_cast< double >( mantissa ) / EXACT_POW10[fraction];
        *value = negative ? -v : v;
        return q;
    }
    return nullptr;
}

/*!
  \brief reads a real number exactly as strtod does (leading whitespace
  skipped): plain decimals on the fast path, everything else (exponents,
  hexadecimal, inf, nan, long digit strings, no digits at all) by strtod
  itself.  Used for the optional arm token, which is read with strtod.
  \return the position after the number, or null when there is none
*/
const char *
read_real( const char * p, double * value )
{
    const char * const q = skip_space( p );
    if ( const char * end = read_plain_decimal( q, value ) )
    {
        return end;
    }

    char * end = nullptr;
    const double v = std::strtod( p, &end );
    if ( end == p )
    {
        return nullptr;
    }
    *value = v;
    return end;
}

/*!
  \brief reads a decimal integer as the C library's scanf "%d" does: strtol
  (leading whitespace, sign, decimal digits; a value beyond the range of
  long saturates), then the long is stored into 32 bits, keeping the low 32
  bits as the library does.  A uniform number out of range therefore wraps
  exactly as the classic sscanf reading of the message would have it.
  \return the position after the number, or null when there is none
*/
const char *
read_int( const char * p, std::int32_t * value )
{
    char * end = nullptr;
    const long v = std::strtol( p, &end, 10 );
    if ( end == p )
    {
        return nullptr;
    }
    // modular conversion, well defined for unsigned types
    const std::uint32_t low = static_cast< std::uint32_t >( static_cast< unsigned long >( v ) );
    std::int32_t result;
    std::memcpy( &result, &low, sizeof( result ) );
    *value = result;
    return end;
}

inline char
to_lower( const char c )
{
    return ( c >= 'A' && c <= 'Z' ) ? static_cast< char >( c - 'A' + 'a' ) : c;
}

inline bool
is_xdigit( const char c )
{
    return is_digit( c ) || ( c >= 'a' && c <= 'f' ) || ( c >= 'A' && c <= 'F' );
}

//! whether text begins with word, compared without case
bool
starts_with_nocase( const char * text, const char * word )
{
    for ( ; *word != '\0'; ++text, ++word )
    {
        if ( to_lower( *text ) != *word )
        {
            return false; // the terminator never matches
        }
    }
    return true;
}

/*!
  \brief the slow path of scan_real(): finds the characters that the C
  library's scanf "%lf" takes and converts them.

  scanf reads greedily with one character of look-ahead and cannot give
  back what it has taken, so it may take more than strtod would convert
  ("1e", "1e+", "0x1p", "0x." convert only their first part; the rest is
  consumed all the same) or fail where strtod would not ("0x", "infin",
  "infinit").  After "nan" it stops, where strtod would go on through
  "(chars)".  The value is what strtod makes of the taken characters;
  nothing convertible among them is a failure.

  \param begin the first character after the leading whitespace
*/
const char *
scan_real_slow( const char * const begin, double * value )
{
    const char * q = begin;
    bool got_sign = false;
    if ( *q == '+' || *q == '-' )
    {
        got_sign = true;
        ++q;
    }
    if ( *q == '\0' )
    {
        return nullptr;
    }

    const char * end = nullptr;
    if ( to_lower( *q ) == 'n' )
    {
        if ( ! starts_with_nocase( q, "nan" ) )
        {
            return nullptr;
        }
        end = q + 3; // any "(chars)" after it is left
    }
    else if ( to_lower( *q ) == 'i' )
    {
        if ( ! starts_with_nocase( q, "inf" ) )
        {
            return nullptr;
        }
        end = q + 3;
        if ( to_lower( *end ) == 'i' )
        {
            // once "infi" is taken, only "infinity" will do
            if ( ! starts_with_nocase( end, "inity" ) )
            {
                return nullptr;
            }
            end += 5;
        }
    }
    else
    {
        bool hex = false;
        bool got_digit = false;
        bool got_e = false;
        bool got_dot = false;
        char exp_char = 'e';
        if ( *q == '0' )
        {
            ++q;
            if ( to_lower( *q ) == 'x' )
            {
                hex = true;
                exp_char = 'p';
                ++q;
            }
            else
            {
                got_digit = true;
            }
        }

        for ( ;; ++q )
        {
            const char c = *q;
            if ( is_digit( c ) )
            {
                got_digit = true;
            }
            else if ( ! got_e && hex && is_xdigit( c ) )
            {
                got_digit = true;
            }
            else if ( got_e && to_lower( q[-1] ) == exp_char && ( c == '-' || c == '+' ) )
            {
                // the exponent's sign (q[-1] is inside the number here)
            }
            else if ( got_digit && ! got_e && to_lower( c ) == exp_char )
            {
                got_e = true;
                got_dot = true;
            }
            else if ( ! got_dot && c == '.' )
            {
                got_dot = true;
            }
            else
            {
                break;
            }
        }

        const std::ptrdiff_t taken = q - begin;
        if ( taken == ( got_sign ? 1 : 0 ) || ( hex && taken == ( got_sign ? 3 : 2 ) ) )
        {
            return nullptr; // a sign alone, or "0x" without digits
        }
        end = q;
    }

    // convert exactly the taken characters: a short copy (strtod must not
    // see the "(chars)" after a "nan"), or the text itself for a long
    // number, which is decimal or hexadecimal digits where strtod stops
    // within the taken characters anyway.
    const std::size_t len = static_cast< std::size_t >( end - begin );
    char local[64];
    const char * text = begin;
    if ( len < sizeof( local ) )
    {
        std::memcpy( local, begin, len );
        local[len] = '\0';
        text = local;
    }

    char * conv_end = nullptr;
    const double v = std::strtod( text, &conv_end );
    if ( conv_end == text )
    {
        return nullptr;
    }
    *value = v;
    return end;
}

/*!
  \brief reads a real number exactly as the C library's scanf "%lf" does
  (leading whitespace skipped): the same characters are consumed and the
  same value results.  Plain decimals take the fast path (which consumes
  what scanf consumes, see read_plain_decimal()), everything else
  scan_real_slow().
  \return the position after the consumed characters, or null when scanf
  would fail to match
*/
const char *
scan_real( const char * p, double * value )
{
    const char * const begin = skip_space( p );
    if ( const char * end = read_plain_decimal( begin, value ) )
    {
        return end;
    }
    return scan_real_slow( begin, value );
}

//! scans up to n reals in a row as scanf "%lf" does; returns how many were
//! read and moves *p past them
int
scan_reals( const char ** p, double * values, const int n )
{
    int count = 0;
    while ( count < n )
    {
        const char * end = scan_real( *p, values + count );
        if ( ! end )
        {
            break;
        }
        *p = end;
        ++count;
    }
    return count;
}

//! whether the token is the name in quotes
bool
quoted_name_is( const char * token, const std::size_t token_len, const std::string & name )
{
    return ! name.empty() && token_len == name.size() + 2 && token[0] == '"' && token[token_len - 1] == '"'
           && std::memcmp( token + 1, name.data(), name.size() ) == 0;
}

void
report_error( const int number, const char * text )
{
    std::cerr << "***ERROR*** invalide message(" << number << ") [" << text << "]" << std::endl;
}

} // namespace

GlobalVisualSensor::GlobalVisualSensor()
    : M_time( -1, 0 ),
      M_ball_pos( 0.0, 0.0 ),
      M_ball_vel( 0.0, 0.0 )
{
    M_players.reserve( 22 );
}

void
GlobalVisualSensor::parse( const char * message, const double version, const GameTime & current )
{
    M_time = current;
    M_players.clear(); // keeps the capacity

    if ( version >= 7.0 )
    {
        parseV7( message );
    }
    else
    {
        parseV6( message );
    }
}

bool
GlobalVisualSensor::parseV7( const char * message )
{
    if ( ! message )
    {
        message = "";
    }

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
        return false;
    }

    return parseBody( start, true, false );
}

bool
GlobalVisualSensor::parseV6( const char * message )
{
    if ( ! message )
    {
        message = "";
    }

    // The server writes each player's body and neck angles before its
    // velocity in "(see T ...)" (and in the reply to look); only the
    // see_global spelling of this format has them after it.
    const bool angles_first = ! ( message[0] == '(' && std::strncmp( message + 1, "see_global ", 11 ) == 0 );

    // the keyword is not examined further: the scan starts at the sixth
    // character, or at the end of a shorter text.
    const char * start = message;
    for ( int i = 0; i < 5 && *start != '\0'; ++i )
    {
        ++start;
    }

    return parseBody( start, false, angles_first );
}

bool
GlobalVisualSensor::parseBody( const char * start, const bool new_format, const bool angles_first )
{
    //
    // goal entries: from the first blank, pass four ")".
    //
    const char * p = start;
    while ( *p != '\0' && *p != ' ' )
    {
        ++p;
    }

    const char * const goals = p;
    for ( int i = 0; i < 4; ++i )
    {
        p = std::strchr( p, ')' );
        if ( ! p )
        {
            // the text ends inside the goal entries: there is no ball entry.
            std::cerr << "***ERROR*** invalide message(2) " << goals << "]" << std::endl;
            return false;
        }
        ++p;
    }

    //
    // ball: " ((b) %lf %lf %lf %lf) %n "
    //
    {
        double v[4];
        int count = 0;
        const char * q = match_literal( skip_space( p ), new_format ? "((b)" : "((ball)" );
        if ( q )
        {
            count = scan_reals( &q, v, 4 );
        }
        if ( count < 4 )
        {
            std::cerr << "***ERROR*** invalide message(2) " << p << "]" << std::endl;
            return false;
        }

        M_ball_pos.assign( v[0], v[1] );
        M_ball_vel.assign( v[2], v[3] );

        // the closing parenthesis and the blanks after it.  Without the
        // parenthesis right after the fourth number the entry's length is
        // unknown (the "%n" of the classic reading is never reached) and the
        // scan goes on at the ball entry itself, where the player loop then
        // reports it as an unreadable player (error 3).
        if ( *q == ')' )
        {
            p = skip_space( q + 1 );
        }
    }

    //
    // players
    //
    char names[2][MAX_TEAM_NAME_TOKEN + 1];
    std::size_t name_len[2] = { 0, 0 };
    bool result = true;

    const char * const player_head = ( new_format ? "((p" : "((player" );

    for ( ;; )
    {
        p = std::strchr( p, '(' );
        if ( ! p )
        {
            break;
        }

        GlobalPlayerObject player;

        // " ((p %[^ ] %d %n ": a team-name token, the uniform number
        const char * q = match_literal( skip_space( p ), player_head );
        const char * token = nullptr;
        std::size_t token_len = 0;
        std::int32_t unum = -1;
        bool name_read = false;
        if ( q )
        {
            q = skip_space( q );
            token = q;
            while ( *q != '\0' && *q != ' ' )
            {
                ++q;
            }
            token_len = static_cast< std::size_t >( q - token );

            // a token longer than the name buffer is refused as an
            // unreadable name part, never truncated: a cut name would
            // pose as a different team.
            if ( token_len > 0 && token_len <= static_cast< std::size_t >( MAX_TEAM_NAME_TOKEN ) )
            {
                const char * end = read_int( q, &unum );
                if ( end )
                {
                    q = skip_space( end );
                    name_read = true;
                }
            }
        }

        if ( ! name_read )
        {
            report_error( 3, p );
            result = false;
            break;
        }

        // side: by the order in which the team names appear, except that
        // in the new format a team whose name was taken keeps its side (when
        // every player of the left team has left the field, the right
        // team's come first)
        if ( name_len[0] == token_len && std::memcmp( names[0], token, token_len ) == 0 )
        {
            player.setSide( LEFT );
        }
        else if ( name_len[1] == token_len && std::memcmp( names[1], token, token_len ) == 0 )
        {
            player.setSide( RIGHT );
        }
        else if ( new_format && name_len[1] == 0 && quoted_name_is( token, token_len, M_team_name_right ) )
        {
            std::memcpy( names[1], token, token_len );
            name_len[1] = token_len;
            player.setSide( RIGHT );
        }
        else if ( name_len[0] == 0 )
        {
            std::memcpy( names[0], token, token_len );
            name_len[0] = token_len;
            player.setSide( LEFT );
        }
        else if ( name_len[1] == 0 )
        {
            std::memcpy( names[1], token, token_len );
            name_len[1] = token_len;
            player.setSide( RIGHT );
        }
        else
        {
            report_error( 4, p );
            result = false;
            break;
        }

        player.setGoalie( *q == 'g' );
        player.setUnum( unum );

        // the numbers follow the ")" that ends the name part
        const char * close = std::strchr( q, ')' );
        if ( ! close )
        {
            report_error( 5, q );
            result = false;
            break;
        }
        q = close + 1;

        double v[6];
        const char * numbers = q;
        if ( scan_reals( &q, v, 6 ) < 6 )
        {
            report_error( 5, numbers );
            result = false;
            break;
        }

        // x y vx vy body neck, or x y body neck vx vy
        const int vel = ( angles_first ? 4 : 2 );
        const int body = ( angles_first ? 2 : 4 );
        player.setPos( Vector2D( v[0], v[1] ) );
        player.setVel( Vector2D( v[vel], v[vel + 1] ) );
        player.setBody( AngleDeg( v[body] ) );
        player.setFace( AngleDeg( v[body] + v[body + 1] ) );

        if ( new_format )
        {
            // optional tokens up to the ")" that closes the entry: a number
            // is the arm's direction, a word starting with 't' the tackle
            // mark; any other word is passed over.  Every round consumes at
            // least one character.
            for ( ;; )
            {
                q = skip_space( q );
                if ( *q == ')' || *q == '\0' )
                {
                    break;
                }

                if ( *q == 't' )
                {
                    player.setTackle();
                    q = skip_token( q );
                    continue;
                }

                double dir = 0.0;
                const char * end = read_real( q, &dir );
                if ( end )
                {
                    player.setArm( AngleDeg( dir ) );
                    q = end;
                }
                else
                {
                    q = skip_token( q );
                }
            }

            // a text that ends here still gives a complete record
            M_players.push_back( player );
        }
        else
        {
            M_players.push_back( player );
            q = std::strchr( q, ')' );
        }

        if ( ! q || *q != ')' )
        {
            break; // end of the text
        }

        // the run of ")" closing the entry (and, at last, the message)
        while ( *q == ')' )
        {
            ++q;
        }
        p = q;
    }

    //
    // team names
    //
    if ( new_format )
    {
        // taken once; the quotes are cut off
        if ( M_team_name_left.empty() && name_len[0] > 2 )
        {
            M_team_name_left.assign( names[0] + 1, name_len[0] - 2 );
        }
        if ( M_team_name_right.empty() && name_len[1] > 2 )
        {
            M_team_name_right.assign( names[1] + 1, name_len[1] - 2 );
        }
    }
    else
    {
        if ( name_len[0] > 0 )
        {
            M_team_name_left.assign( names[0], name_len[0] );
        }
        if ( name_len[1] > 0 )
        {
            M_team_name_right.assign( names[1], name_len[1] );
        }
    }

    return result;
}

std::ostream &
GlobalVisualSensor::print( std::ostream & os ) const
{
    os << "Coach Visual " << M_time << " ball: " << M_ball_pos << M_ball_vel << std::endl;
    for ( const GlobalPlayerObject & p : M_players )
    {
        p.print( os ) << '\n';
    }
    os.flush();
    return os;
}

} // namespace vesk
