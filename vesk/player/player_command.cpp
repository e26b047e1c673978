// -*-c++-*-

/*!
  \file player_command.cpp
  \brief The texts of the player commands, with their arguments checked.
*/

#include "player_command.h"

#include <vesk/simparam/server_param.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vesk {

namespace {

//! the characters the server's reader takes in a say message
bool
is_say_char( const char c )
{
    return ( '0' <= c && c <= '9' ) || ( 'a' <= c && c <= 'z' ) || ( 'A' <= c && c <= 'Z' )
           || std::strchr( " ().+-*/?<>_", c ) != nullptr;
}

const char *
team_side_text( const TeamSide side )
{
    switch ( side )
    {
    case TeamSide::OUR: return "our";
    case TeamSide::OPP: return "opp";
    case TeamSide::LEFT: return "l";
    case TeamSide::RIGHT: return "r";
    }
    // Reached only when side holds none of the four enumerators, for example after a cast. The
    // switch has no default, so a compiler can warn when an enumerator is added without its text.
    return "our";
}

//! the field and the margin around it, as far as a player can be moved
constexpr double MOVE_MAX_X = ServerParam::DEFAULT_PITCH_LENGTH * 0.5 + ServerParam::DEFAULT_PITCH_MARGIN;
// Both limits come from the compile-time defaults, so unlike the dash or kick ranges they do not
// follow the values that ServerParam::instance() holds at run time.
constexpr double MOVE_MAX_Y = ServerParam::DEFAULT_PITCH_WIDTH * 0.5 + ServerParam::DEFAULT_PITCH_MARGIN;

//! the focus distance runs from 0 to 40 m
constexpr double MAX_FOCUS_DIST = 40.0;

//! farther than any point of a field
constexpr double MAX_POINT_DIST = 1000.0;

} // namespace

// The number 0 matches none that attentionTo() accepts, so its check for the player itself cannot
// trigger before setSelf() was called.
PlayerCommandWriter::PlayerCommandWriter( const double version )
    : M_version( version ),
      M_synch_see( false ),
      M_self_side( NEUTRAL ),
      M_self_unum( 0 ),
      M_length( 0 )
{
    // The rest of both buffers stays uninitialised; the leading NUL is enough for text() and
    // error() to read as empty before the first command.
    M_text[0] = '\0';
    M_error[0] = '\0';
}

// The side matters only for TeamSide::LEFT and TeamSide::RIGHT in attentionTo(); OUR counts as the
// own side whatever is stored here.
void
PlayerCommandWriter::setSelf( const SideID side, const int unum )
{
    M_self_side = side;
    M_self_unum = unum;
}

bool
PlayerCommandWriter::isValidTeamName( std::string_view name )
{
    if ( name.empty() || name.size() > MAX_TEAM_NAME )
    {
        return false;
    }
    // The ranges are spelled out instead of using isalnum(), whose answer can change with the
    // locale.
    for ( const char c : name )
    {
        const bool ok = ( '0' <= c && c <= '9' ) || ( 'a' <= c && c <= 'z' ) || ( 'A' <= c && c <= 'Z' ) || c == '_'
                        || c == '+' || c == '-';
        if ( ! ok ) return false;
    }
    return true;
}

// Every command method runs this before it writes or refuses. Without it put() would append to the
// previous command, and an old reason would still stand in error() after a success.
void
PlayerCommandWriter::start()
{
    M_length = 0;
    M_text[0] = '\0';
    M_error[0] = '\0';
}

// Appends what fits and leaves M_text terminated, so the commands can chain their puts without
// testing each one. An overflow sticks: once M_length is CAPACITY the room is 0 for the rest of
// the command, and finish() turns that into a refusal.
void
PlayerCommandWriter::put( std::string_view text )
{
    // one byte stays for the terminating NUL; finish() notices an overflow
    const std::size_t room = CAPACITY - 1 - std::min( M_length, CAPACITY - 1 );
    const std::size_t n = std::min( room, text.size() );
    // After an overflow M_text + M_length is one past the buffer, but n is 0 then, so nothing is
    // written there.
    std::memcpy( M_text + M_length, text.data(), n );
    M_length += n;
    // A text that fits leaves M_length at 8191 at most, so 8192 is free to serve as the mark. For
    // example, at length 8190 the room is 1: a text of 3 characters has 1 copied, and the length
    // is then set to 8192.
    if ( n < text.size() ) M_length = CAPACITY; // marks the overflow
    M_text[std::min( M_length, CAPACITY - 1 )] = '\0';
}

// The value must be finite, since to_chars() would write "inf" or "nan" as a word; the callers
// check that first. Unlike printf(), to_chars() ignores the locale, so the decimal separator is a
// point everywhere.
void
PlayerCommandWriter::putNumber( const double value )
{
    // the shortest text that reads back as the same double
    char buf[32];
    // The result is not NUL-terminated, so its length comes from r.ptr. The shortest form of a
    // double needs at most 24 characters, which fits the buffer.
    const std::to_chars_result r = std::to_chars( buf, buf + sizeof( buf ), value );
    put( std::string_view( buf, static_cast< std::size_t >( r.ptr - buf ) ) );
}

void
PlayerCommandWriter::putInt( const long value )
{
    // Enough for a 64-bit long, which takes up to 20 characters with its sign.
    char buf[24];
    const std::to_chars_result r = std::to_chars( buf, buf + sizeof( buf ), value );
    put( std::string_view( buf, static_cast< std::size_t >( r.ptr - buf ) ) );
}

// Writes the parenthesis that closes the whole command, so the command methods leave that one off
// and close only their inner groups.
bool
PlayerCommandWriter::finish()
{
    put( ")" );
    // Tested after the parenthesis is put, so a text that leaves no room for it is refused too.
    if ( M_length >= CAPACITY )
    {
        return refuse( "the command is longer than %zu characters", CAPACITY - 1 );
    }
    return true;
}

// The constant false lets a command end with "return refuse( ... )". Clearing the text here also
// drops a command that was already partly written, as when finish() finds an overflow.
bool
PlayerCommandWriter::refuse( const char * format, ... )
{
    M_length = 0;
    M_text[0] = '\0';
    va_list args;
    va_start( args, format );
    // A reason longer than 255 characters is cut, and still terminated.
    std::vsnprintf( M_error, sizeof( M_error ), format, args );
    va_end( args );
    return false;
}

bool
PlayerCommandWriter::inRange(
    const char * command, const char * what, const double value, const double lo, const double hi )
{
    // This test has to come first: both comparisons below are false for NaN, which would then pass
    // as in range.
    if ( ! std::isfinite( value ) )
    {
        return refuse( "%s: %s %g is not a finite number", command, what, value );
    }
    // Both ends belong to the range: with [0, 100] a value of 100 passes and 150 is refused.
    if ( value < lo || hi < value )
    {
        return refuse( "%s: %s %g is outside [%g, %g]", command, what, value, lo, hi );
    }
    return true;
}

// Despite the name, true means that the name is acceptable, not that it is already in use.
bool
PlayerCommandWriter::teamNameTaken( const char * command, std::string_view team )
{
    if ( ! isValidTeamName( team ) )
    {
        // A string_view need not be NUL-terminated, so the precision bounds what is read. The cap
        // of 64 keeps a very long name from pushing the rest of the reason out of M_error.
        return refuse( "%s: team name [%.*s] is not 1 to %zu characters of A-Z a-z 0-9 _ + -", command,
                       static_cast< int >( std::min< std::size_t >( team.size(), 64 ) ), team.data(), MAX_TEAM_NAME );
    }
    return true;
}

//
// the commands
//

bool
PlayerCommandWriter::init( std::string_view team, const bool goalie )
{
    start();
    if ( ! teamNameTaken( "init", team ) )
    {
        return false;
    }
    // The constructor and setVersion() store the version unchecked, so it is checked here before
    // it goes into the text.
    if ( ! std::isfinite( M_version ) || M_version <= 0.0 )
    {
        return refuse( "init: protocol version %g is no version", M_version );
    }
    put( "(init " );
    put( team );
    put( " (version " );
    putNumber( M_version );
    // The first parenthesis closes the version group and finish() closes the command: for version
    // 19 and a goalie the text ends in "(version 19) (goalie))".
    put( goalie ? ") (goalie)" : ")" );
    return finish();
}

bool
PlayerCommandWriter::reconnect( std::string_view team, const int unum )
{
    start();
    if ( ! teamNameTaken( "reconnect", team ) )
    {
        return false;
    }
    if ( unum < 1 || ServerParam::DEFAULT_MAX_PLAYER < unum )
    {
        return refuse( "reconnect: number %d is outside [1, %d]", unum, ServerParam::DEFAULT_MAX_PLAYER );
    }
    put( "(reconnect " );
    put( team );
    put( " " );
    putInt( unum );
    return finish();
}

bool
PlayerCommandWriter::dash( const double power )
{
    start();
    const ServerParam & sp = ServerParam::instance();
    if ( ! inRange( "dash", "power", power, sp.minDashPower(), sp.maxDashPower() ) ) return false;
    put( "(dash " );
    putNumber( power );
    return finish();
}

bool
PlayerCommandWriter::dash( const double power, const double direction )
{
    start();
    const ServerParam & sp = ServerParam::instance();
    // The || stops at the first argument that fails, so error() names that one and a later check
    // cannot overwrite it.
    if ( ! inRange( "dash", "power", power, sp.minDashPower(), sp.maxDashPower() )
         || ! inRange( "dash", "direction", direction, sp.minDashAngle(), sp.maxDashAngle() ) )
    {
        return false;
    }
    put( "(dash " );
    putNumber( power );
    put( " " );
    putNumber( direction );
    return finish();
}

bool
PlayerCommandWriter::dashLegs( const double left_power,
                               const double left_direction,
                               const double right_power,
                               const double right_direction )
{
    start();
    const ServerParam & sp = ServerParam::instance();
    // All four arguments are checked before anything is put, in the order in which they are
    // written.
    if ( ! inRange( "dash", "left power", left_power, sp.minDashPower(), sp.maxDashPower() )
         || ! inRange( "dash", "left direction", left_direction, sp.minDashAngle(), sp.maxDashAngle() )
         || ! inRange( "dash", "right power", right_power, sp.minDashPower(), sp.maxDashPower() )
         || ! inRange( "dash", "right direction", right_direction, sp.minDashAngle(), sp.maxDashAngle() ) )
    {
        return false;
    }
    put( "(dash (l " );
    putNumber( left_power );
    put( " " );
    putNumber( left_direction );
    put( ") (r " );
    putNumber( right_power );
    put( " " );
    putNumber( right_direction );
    // Closes the group of the right leg; finish() closes the dash.
    put( ")" );
    return finish();
}

bool
PlayerCommandWriter::turn( const double moment )
{
    start();
    const ServerParam & sp = ServerParam::instance();
    if ( ! inRange( "turn", "moment", moment, sp.minmoment(), sp.maxmoment() ) ) return false;
    put( "(turn " );
    putNumber( moment );
    return finish();
}

bool
PlayerCommandWriter::turnNeck( const double moment )
{
    start();
    const ServerParam & sp = ServerParam::instance();
    if ( ! inRange( "turn_neck", "moment", moment, sp.minneckmoment(), sp.maxneckmoment() ) ) return false;
    put( "(turn_neck " );
    putNumber( moment );
    return finish();
}

bool
PlayerCommandWriter::kick( const double power, const double direction )
{
    start();
    const ServerParam & sp = ServerParam::instance();
    // The direction shares its limits with the moment of turn(), so a change of minmoment or
    // maxmoment shifts both commands.
    if ( ! inRange( "kick", "power", power, sp.minpower(), sp.maxpower() )
         || ! inRange( "kick", "direction", direction, sp.minmoment(), sp.maxmoment() ) )
    {
        return false;
    }
    put( "(kick " );
    putNumber( power );
    put( " " );
    putNumber( direction );
    return finish();
}

bool
PlayerCommandWriter::tackle( const double power_or_direction )
{
    // The version only selects the range and the word used in the reason; the text has the same
    // form either way. The lower limit for power is written as 0.0 minus the back power, so a back
    // power of 0 gives 0 and not -0 in the reason.
    start();
    const ServerParam & sp = ServerParam::instance();
    // from protocol 12 on the argument is the direction of the tackle
    const bool ok =
        ( M_version >= 12.0
              ? inRange( "tackle", "direction", power_or_direction, sp.minmoment(), sp.maxmoment() )
              : inRange( "tackle", "power", power_or_direction, 0.0 - sp.maxBackTacklePower(), sp.maxTacklePower() ) );
    if ( ! ok ) return false;
    put( "(tackle " );
    putNumber( power_or_direction );
    return finish();
}

bool
PlayerCommandWriter::tackle( const double power_or_direction, const bool foul )
{
    // This branch returns before tackle( power_or_direction ) is reached, so it has to call
    // start() itself.
    if ( M_version < 14.0 )
    {
        start();
        return refuse( "tackle: the foul flag needs protocol 14 or later, not %g", M_version );
    }
    // Builds the complete one-argument command first. If that is refused, its reason and the empty
    // text are left as they are.
    if ( ! tackle( power_or_direction ) ) return false;
    // "(tackle DIR)" becomes "(tackle DIR on)"
    M_length -= 1;
    // The length was stepped back over the closing parenthesis, so this overwrites it and finish()
    // puts a new one: "(tackle 30)" goes from 11 characters to 10, then becomes "(tackle 30 on)".
    put( foul ? " on" : " off" );
    return finish();
}

bool
PlayerCommandWriter::goalieCatch( const double direction )
{
    start();
    const ServerParam & sp = ServerParam::instance();
    if ( ! inRange( "catch", "direction", direction, sp.minCatchAngle(), sp.maxCatchAngle() ) ) return false;
    put( "(catch " );
    putNumber( direction );
    return finish();
}

bool
PlayerCommandWriter::move( const double x, const double y )
{
    start();
    if ( ! inRange( "move", "x", x, -MOVE_MAX_X, MOVE_MAX_X ) || ! inRange( "move", "y", y, -MOVE_MAX_Y, MOVE_MAX_Y ) )
    {
        return false;
    }
    put( "(move " );
    putNumber( x );
    put( " " );
    putNumber( y );
    return finish();
}

// Needs no test of M_synch_see, since no quality is written.
bool
PlayerCommandWriter::changeView( const ViewWidth width )
{
    start();
    put( "(change_view " );
    put( viewWidthText( width ) );
    return finish();
}

bool
PlayerCommandWriter::changeView( const ViewWidth width, const ViewQuality quality )
{
    start();
    if ( M_synch_see && quality != ViewQuality::HIGH )
    {
        // the server ignores the command then
        return refuse( "change_view: synch_see is on, which takes only the high quality" );
    }
    put( "(change_view " );
    put( viewWidthText( width ) );
    put( " " );
    put( viewQualityText( quality ) );
    return finish();
}

bool
PlayerCommandWriter::changeFocus( const double distance, const double direction )
{
    start();
    // The version is tested before the arguments, so an older protocol gets this reason even when
    // the distance is out of range too.
    if ( M_version < 18.0 )
    {
        return refuse( "change_focus: needs protocol 18 or later, not %g", M_version );
    }
    if ( ! inRange( "change_focus", "distance", distance, -MAX_FOCUS_DIST, MAX_FOCUS_DIST )
         || ! inRange( "change_focus", "direction", direction, -180.0, 180.0 ) )
    {
        return false;
    }
    put( "(change_focus " );
    putNumber( distance );
    put( " " );
    putNumber( direction );
    return finish();
}

bool
PlayerCommandWriter::pointTo( const double distance, const double direction )
{
    start();
    if ( ! inRange( "pointto", "distance", distance, 0.0, MAX_POINT_DIST )
         || ! inRange( "pointto", "direction", direction, -180.0, 180.0 ) )
    {
        return false;
    }
    put( "(pointto " );
    putNumber( distance );
    put( " " );
    putNumber( direction );
    return finish();
}

bool
PlayerCommandWriter::pointToOff()
{
    start();
    put( "(pointto off" );
    return finish();
}

bool
PlayerCommandWriter::attentionTo( const TeamSide side, const int unum )
{
    start();
    if ( unum < 1 || ServerParam::DEFAULT_MAX_PLAYER < unum )
    {
        return refuse( "attentionto: number %d is outside [1, %d]", unum, ServerParam::DEFAULT_MAX_PLAYER );
    }
    // LEFT and RIGHT mean the own team only if setSelf() gave that side. With side LEFT and number
    // 7 stored, both OUR 7 and LEFT 7 are refused, while RIGHT 7 and OPP 7 pass.
    const bool own_side = ( side == TeamSide::OUR || ( side == TeamSide::LEFT && M_self_side == LEFT )
                            || ( side == TeamSide::RIGHT && M_self_side == RIGHT ) );
    if ( own_side && unum == M_self_unum )
    {
        // the server ignores it
        return refuse( "attentionto: player %d cannot attend to itself", unum );
    }
    put( "(attentionto " );
    put( team_side_text( side ) );
    put( " " );
    putInt( unum );
    return finish();
}

bool
PlayerCommandWriter::attentionToOff()
{
    start();
    put( "(attentionto off" );
    return finish();
}

bool
PlayerCommandWriter::say( std::string_view message )
{
    start();
    // Read on each call, so a changed say_msg_size applies from the next message on.
    const int max_size = ServerParam::instance().sayMsgSize();
    if ( message.empty() || static_cast< long >( message.size() ) > max_size )
    {
        return refuse( "say: the message has %zu characters, not 1 to %d", message.size(), max_size );
    }
    for ( const char c : message )
    {
        if ( ! is_say_char( c ) )
        {
            // The step through unsigned char matters where char is signed: byte 0xe9 would
            // otherwise be extended and shown as 0xffffffe9.
            return refuse( "say: character 0x%02x is not one of 0-9 A-Z a-z and \" ().+-*/?<>_\"",
                           static_cast< unsigned >( static_cast< unsigned char >( c ) ) );
        }
    }
    // The accepted characters do not include the double quote, so a message cannot end the quoted
    // text early.
    put( "(say \"" );
    put( message );
    put( "\"" );
    return finish();
}

bool
PlayerCommandWriter::senseBody()
{
    start();
    put( "(sense_body" );
    return finish();
}

bool
PlayerCommandWriter::score()
{
    start();
    put( "(score" );
    return finish();
}

bool
PlayerCommandWriter::compression( const int level )
{
    start();
    if ( level < -1 || 9 < level )
    {
        return refuse( "compression: level %d is outside [-1, 9]", level );
    }
    put( "(compression " );
    putInt( level );
    return finish();
}

bool
PlayerCommandWriter::ear( const bool on )
{
    start();
    // Only the inner group is closed here; finish() adds the outer parenthesis.
    put( on ? "(ear (on)" : "(ear (off)" );
    return finish();
}

bool
PlayerCommandWriter::ear( const bool on, const TeamSide side, const EarMode mode )
{
    start();
    put( on ? "(ear (on " : "(ear (off " );
    put( team_side_text( side ) );
    // BOTH adds no word: "(ear (on our))" against "(ear (on our partial))".
    if ( mode == EarMode::PARTIAL )
        put( " partial" );
    else if ( mode == EarMode::COMPLETE )
        put( " complete" );
    put( ")" );
    return finish();
}

// Only writes the request. M_synch_see stays as it is until setSynchSee() is called, so
// changeView() does not restrict the quality yet.
bool
PlayerCommandWriter::synchSee()
{
    start();
    put( "(synch_see" );
    return finish();
}

bool
PlayerCommandWriter::gaussianSee()
{
    start();
    put( "(gaussian_see" );
    return finish();
}

bool
PlayerCommandWriter::clang( const int min_version, const int max_version )
{
    start();
    // The two tests together also keep max_version at 1 or more.
    if ( min_version < 1 || max_version < min_version )
    {
        return refuse( "clang: versions %d to %d are not 1 <= min <= max", min_version, max_version );
    }
    put( "(clang (ver " );
    putInt( min_version );
    put( " " );
    putInt( max_version );
    put( ")" );
    return finish();
}

bool
PlayerCommandWriter::done()
{
    start();
    put( "(done" );
    return finish();
}

bool
PlayerCommandWriter::bye()
{
    start();
    put( "(bye" );
    return finish();
}

} // namespace vesk
