// -*-c++-*-

/*!
  \file trainer_command.cpp
  \brief The commands a trainer sends to the server, with their exact texts.
*/

#include <vesk/trainer/trainer_command.h>

#include <vesk/simparam/player_type.h>

#include <charconv>
#include <iostream>
#include <locale>
#include <sstream>

namespace vesk {

namespace {

/*!
  Writes the pieces of a command text exactly as the stream would.

  When the stream is in the protocol's format (flags, precision, width and
  locale of a fresh stream), in a good state, with no tied stream, the
  pieces go straight to its buffer: texts as they are, numbers made by
  std::to_chars, which with 6 significant digits in general notation is
  printf's "%.6g" in the "C" locale, what such a stream writes.  That saves
  the stream's per-insertion work and its locale and printf machinery.  In
  any other state the stream writes every piece itself.
*/
class TextWriter {
private:
    // Borrowed, not owned: a writer is built on the stack inside one toStr() call and must not
    // outlive the stream passed in.
    std::ostream & M_os;
    // Judged once, at construction, so the stream's format must stay as it is while the writer is
    // in use. The test for a good state also guards rdbuf(): a stream without a buffer has badbit
    // set, so the direct path never meets a null buffer. The exact comparison of the flags also
    // excludes unitbuf, as set on std::cerr, where output has to be flushed after each insertion.
    const bool M_plain;

public:
    explicit TextWriter( std::ostream & os )
        : M_os( os ),
          M_plain( os.good() && ! os.tie() && os.flags() == ( std::ios_base::dec | std::ios_base::skipws )
                   && os.precision() == 6 && os.width() == 0 && os.getloc() == std::locale::classic() )
    { }

    // Takes string literals without building a temporary std::string. The text must be non-null
    // and end in a zero character, since its length is measured here.
    TextWriter & operator()( const char * text ) { return raw( text, std::char_traits< char >::length( text ) ); }

    // Passes the stored size, so nothing is measured and a zero character inside the string would
    // not cut the text short.
    TextWriter & operator()( const std::string & text ) { return raw( text.data(), text.size() ); }

    // Six significant digits, trailing zeros dropped: 15.0 becomes 15, 0.1234567 becomes 0.123457
    // and 1234567.0 becomes 1.23457e+06. Digits beyond the sixth do not reach the server.
    TextWriter & operator()( const double value )
    {
        if ( ! M_plain )
        {
            M_os << value;
            return *this;
        }
        // The longest result has 13 characters, as in -1.23457e-308, so to_chars cannot run out of
        // room and its error code needs no test.
        char buf[32];
        const std::to_chars_result r = std::to_chars( buf, buf + sizeof( buf ), value, std::chars_format::general, 6 );
        return raw( buf, static_cast< std::size_t >( r.ptr - buf ) );
    }

    // A separate overload keeps integers exact: as a double, 1234567 would be rounded to six
    // digits and written as 1.23457e+06.
    TextWriter & operator()( const int value )
    {
        if ( ! M_plain )
        {
            M_os << value;
            return *this;
        }
        // A 32-bit int needs at most 11 characters, sign included (-2147483648), so the conversion
        // always fits.
        char buf[16];
        const std::to_chars_result r = std::to_chars( buf, buf + sizeof( buf ), value );
        return raw( buf, static_cast< std::size_t >( r.ptr - buf ) );
    }

private:
    // Every piece ends up here, except numbers on the slow path, which the stream inserts itself.
    // It returns the writer so that calls can be chained, as in write( a )( b ).
    TextWriter & raw( const char * text, const std::size_t n )
    {
        if ( ! M_plain )
        {
            // write() goes through the stream's sentry, which flushes a tied stream and honours
            // unitbuf. The direct call to sputn() below does neither, which is why M_plain
            // requires that neither is set.
            M_os.write( text, static_cast< std::streamsize >( n ) );
        }
        else if ( M_os.rdbuf()->sputn( text, static_cast< std::streamsize >( n ) )
                  != static_cast< std::streamsize >( n ) )
        {
            // sputn() reports a short write only through its count. Setting badbit passes the
            // failure on to the stream, where the caller can see it just as after an ordinary
            // insertion.
            M_os.setstate( std::ios_base::badbit );
        }
        return *this;
    }
};

} // namespace

// Returns an empty string when toStr() refuses the command's values, because the refusing commands
// return before they write their first piece. An empty result therefore means that there is
// nothing to send.
std::string
TrainerCommand::str() const
{
    // a fresh stream: 6 significant digits, general notation
    std::ostringstream os;
    // A new stream takes the program's global locale, which could write a decimal comma or group
    // digits. The classic locale keeps the text in the protocol's form and also lets TextWriter
    // use its direct path.
    os.imbue( std::locale::classic() );
    toStr( os );
    return os.str();
}

/*-------------------------------------------------------------------*/

TrainerInitCommand::TrainerInitCommand( const double version )
    : M_version( version )
{ }

// The version is written as a number with six significant digits, so 15.0 gives "(init (version
// 15))".
std::ostream &
TrainerInitCommand::toStr( std::ostream & to ) const
{
    TextWriter write( to );
    write( "(init (version " );
    write( M_version );
    write( "))" );
    return to;
}

/*-------------------------------------------------------------------*/

std::ostream &
TrainerCheckBallCommand::toStr( std::ostream & to ) const
{
    // Fixed texts are inserted directly, here and in the other commands without numbers:
    // precision, number flags and the locale's decimal point have no effect on them.
    return to << "(check_ball)";
}

std::ostream &
TrainerLookCommand::toStr( std::ostream & to ) const
{
    return to << "(look)";
}

std::ostream &
TrainerTeamNamesCommand::toStr( std::ostream & to ) const
{
    return to << "(team_names)";
}

/*-------------------------------------------------------------------*/

TrainerEarCommand::TrainerEarCommand( const bool on )
    : M_on( on )
{ }

std::ostream &
TrainerEarCommand::toStr( std::ostream & to ) const
{
    // The parentheses are needed because << binds more tightly than ?:, so the text has to be
    // chosen before the insertion.
    return to << ( M_on ? "(ear on)" : "(ear off)" );
}

TrainerEyeCommand::TrainerEyeCommand( const bool on )
    : M_on( on )
{ }

std::ostream &
TrainerEyeCommand::toStr( std::ostream & to ) const
{
    return to << ( M_on ? "(eye on)" : "(eye off)" );
}

/*-------------------------------------------------------------------*/

std::ostream &
TrainerKickOffCommand::toStr( std::ostream & to ) const
{
    return to << "(start)";
}

/*-------------------------------------------------------------------*/

TrainerChangeModeCommand::TrainerChangeModeCommand( const PlayMode mode )
    : M_playmode( mode )
{ }

std::ostream &
TrainerChangeModeCommand::toStr( std::ostream & to ) const
{
    const int index = static_cast< int >( M_playmode );
    // Tested before anything is written, so a refused mode leaves the stream untouched instead of
    // holding half a command, and str() then yields an empty string.
    if ( ! isValidPlayMode( index ) )
    {
        // no play mode of the server (it would answer illegal_mode)
        std::cerr << "TrainerChangeModeCommand: illegal play mode " << index << std::endl;
        return to;
    }
    TextWriter write( to );
    write( "(change_mode " )( playModeText( index ) )( ")" );
    return to;
}

/*-------------------------------------------------------------------*/

TrainerMoveBallCommand::TrainerMoveBallCommand( const double x, const double y )
    : M_pos( x, y ),
      M_vel( Vector2D::INVALIDATED )
{ }

// With valid components the velocity is always written, even when it is zero. Leaving it out takes
// the two-argument constructor, which stores INVALIDATED.
TrainerMoveBallCommand::TrainerMoveBallCommand( const double x, const double y, const double vx, const double vy )
    : M_pos( x, y ),
      M_vel( vx, vy )
{ }

// Passing Vector2D::INVALIDATED as the velocity has the same effect as giving a position alone.
TrainerMoveBallCommand::TrainerMoveBallCommand( const Vector2D & pos, const Vector2D & vel )
    : M_pos( pos ),
      M_vel( vel )
{ }

// The velocity is optional and its validity decides the form. Position (0, 0) alone gives "(move
// (ball) 0 0)"; with velocity (1, -0.5) it gives "(move (ball) 0 0 0 1 -0.5)", where the third 0
// is the placeholder. The position is written as given.
std::ostream &
TrainerMoveBallCommand::toStr( std::ostream & to ) const
{
    TextWriter write( to );
    write( "(move (ball) " );
    write( M_pos.x );
    write( " " );
    write( M_pos.y );
    if ( M_vel.isValid() )
    {
        // the 0 stands where a direction would be
        write( " 0 " );
        write( M_vel.x );
        write( " " );
        write( M_vel.y );
    }
    write( ")" );
    return to;
}

/*-------------------------------------------------------------------*/

TrainerMovePlayerCommand::TrainerMovePlayerCommand(
    const std::string & team_name, const int unum, const Vector2D & pos, const double angle, const Vector2D & vel )
    : M_team_name( team_name ),
      M_unum( unum ),
      M_pos( pos ),
      M_angle( angle ),
      M_vel( vel )
{ }

// The shorter constructors all delegate to the full one and mark what is absent with NO_ANGLE and
// INVALIDATED, the two values toStr() tests. Here both are absent, so the command ends after the
// position.
TrainerMovePlayerCommand::TrainerMovePlayerCommand( const std::string & team_name,
                                                    const int unum,
                                                    const double x,
                                                    const double y )
    : TrainerMovePlayerCommand( team_name, unum, Vector2D( x, y ), NO_ANGLE, Vector2D::INVALIDATED )
{ }

TrainerMovePlayerCommand::TrainerMovePlayerCommand( const std::string & team_name,
                                                    const int unum,
                                                    const Vector2D & pos )
    : TrainerMovePlayerCommand( team_name, unum, pos, NO_ANGLE, Vector2D::INVALIDATED )
{ }

// A plain number is taken as degrees and stored unchanged. An angle equal to NO_ANGLE counts as no
// angle at all.
TrainerMovePlayerCommand::TrainerMovePlayerCommand(
    const std::string & team_name, const int unum, const double x, const double y, const double angle )
    : TrainerMovePlayerCommand( team_name, unum, Vector2D( x, y ), angle, Vector2D::INVALIDATED )
{ }

// The AngleDeg overloads store degree(), so both kinds of angle reach toStr() as the same double.
TrainerMovePlayerCommand::TrainerMovePlayerCommand(
    const std::string & team_name, const int unum, const double x, const double y, const AngleDeg & angle )
    : TrainerMovePlayerCommand( team_name, unum, Vector2D( x, y ), angle.degree(), Vector2D::INVALIDATED )
{ }

TrainerMovePlayerCommand::TrainerMovePlayerCommand( const std::string & team_name,
                                                    const int unum,
                                                    const Vector2D & pos,
                                                    const double angle )
    : TrainerMovePlayerCommand( team_name, unum, pos, angle, Vector2D::INVALIDATED )
{ }

TrainerMovePlayerCommand::TrainerMovePlayerCommand( const std::string & team_name,
                                                    const int unum,
                                                    const Vector2D & pos,
                                                    const AngleDeg & angle )
    : TrainerMovePlayerCommand( team_name, unum, pos, angle.degree(), Vector2D::INVALIDATED )
{ }

TrainerMovePlayerCommand::TrainerMovePlayerCommand( const std::string & team_name,
                                                    const int unum,
                                                    const double x,
                                                    const double y,
                                                    const double angle,
                                                    const double vx,
                                                    const double vy )
    : TrainerMovePlayerCommand( team_name, unum, Vector2D( x, y ), angle, Vector2D( vx, vy ) )
{ }

TrainerMovePlayerCommand::TrainerMovePlayerCommand( const std::string & team_name,
                                                    const int unum,
                                                    const double x,
                                                    const double y,
                                                    const AngleDeg & angle,
                                                    const double vx,
                                                    const double vy )
    : TrainerMovePlayerCommand( team_name, unum, Vector2D( x, y ), angle.degree(), Vector2D( vx, vy ) )
{ }

TrainerMovePlayerCommand::TrainerMovePlayerCommand( const std::string & team_name,
                                                    const int unum,
                                                    const Vector2D & pos,
                                                    const double angle,
                                                    const double vx,
                                                    const double vy )
    : TrainerMovePlayerCommand( team_name, unum, pos, angle, Vector2D( vx, vy ) )
{ }

TrainerMovePlayerCommand::TrainerMovePlayerCommand( const std::string & team_name,
                                                    const int unum,
                                                    const Vector2D & pos,
                                                    const AngleDeg & angle,
                                                    const double vx,
                                                    const double vy )
    : TrainerMovePlayerCommand( team_name, unum, pos, angle.degree(), Vector2D( vx, vy ) )
{ }

// The velocity may be INVALIDATED, in which case only the position and the angle are written.
TrainerMovePlayerCommand::TrainerMovePlayerCommand(
    const std::string & team_name, const int unum, const Vector2D & pos, const AngleDeg & angle, const Vector2D & vel )
    : TrainerMovePlayerCommand( team_name, unum, pos, angle.degree(), vel )
{ }

// Covers the uniform number alone: 1 and 11 pass, 0 and 12 do not. toStr() relies on it before
// writing its first piece.
bool
TrainerMovePlayerCommand::check() const
{
    return 1 <= M_unum && M_unum <= 11;
}

// Position, angle and velocity form a chain in which each later part needs the one before. For
// team A, number 7, position (-10, 5.25), angle 90 and velocity (0.5, 0) the text is "(move
// (player A 7) -10 5.25 90 0.5 0)"; without an angle it is "(move (player A 7) -10 5.25)", and a
// velocity, if given, is left out too.
std::ostream &
TrainerMovePlayerCommand::toStr( std::ostream & to ) const
{
    if ( ! check() )
    {
        std::cerr << "TranierMovePlayerCommand: illegal uniform number" << std::endl;
        return to;
    }

    TextWriter write( to );
    write( "(move (player " )( M_team_name )( " " );
    write( M_unum );
    write( ") " );
    write( M_pos.x );
    write( " " );
    write( M_pos.y );
    // An exact comparison of doubles works here because the marker is only copied through the
    // constructors, never calculated with.
    if ( M_angle != NO_ANGLE )
    {
        write( " " );
        write( M_angle );
        // a velocity is only written after an angle
        if ( M_vel.isValid() )
        {
            write( " " );
            write( M_vel.x );
            write( " " );
            write( M_vel.y );
        }
    }
    write( ")" );
    return to;
}

/*-------------------------------------------------------------------*/

std::ostream &
TrainerRecoverCommand::toStr( std::ostream & to ) const
{
    return to << "(recover)";
}

/*-------------------------------------------------------------------*/

TrainerChangePlayerTypeCommand::TrainerChangePlayerTypeCommand( const std::string & team_name,
                                                                const int unum,
                                                                const HeteroID type )
    : M_team_name( team_name ),
      M_unum( unum ),
      M_type( type ),
      M_type_count( PlayerTypeSet::instance().typeCount() )
{ }

// Takes the number of types from the caller instead of the shared PlayerTypeSet. In both
// constructors the count is fixed at construction, so types announced later do not widen the range
// toStr() accepts.
TrainerChangePlayerTypeCommand::TrainerChangePlayerTypeCommand( const std::string & team_name,
                                                                const int unum,
                                                                const HeteroID type,
                                                                const int type_count )
    : M_team_name( team_name ),
      M_unum( unum ),
      M_type( type ),
      M_type_count( type_count )
{ }

// Valid ids run from 0 to one below the count: with 18 types, 17 passes and 18 is refused, and
// with a count of 0 every id is refused. A refusal writes nothing to the stream. Only the type is
// tested; the uniform number goes out as given.
std::ostream &
TrainerChangePlayerTypeCommand::toStr( std::ostream & to ) const
{
    // only the announced types exist on the server (it would answer
    // out_of_range_player_type)
    if ( M_type < 0 || M_type_count <= M_type )
    {
        std::cerr << "TranierChangePlayerTypeCommand: illegal type Id" << M_type << std::endl;
        return to;
    }

    TextWriter write( to );
    write( "(change_player_type " )( M_team_name )( " " );
    write( M_unum );
    write( " " );
    write( M_type );
    write( ")" );
    return to;
}

/*-------------------------------------------------------------------*/

TrainerSayCommand::TrainerSayCommand( const std::string & message )
    : M_message( message )
{ }

// The message is copied as it stands, with no quotes or escapes added: hello gives "(say hello)",
// and an empty message gives "(say )".
std::ostream &
TrainerSayCommand::toStr( std::ostream & to ) const
{
    TextWriter write( to );
    write( "(say " )( M_message )( ")" );
    return to;
}

/*-------------------------------------------------------------------*/

TrainerCompressionCommand::TrainerCompressionCommand( const int level )
    : M_level( level )
{ }

// The level is written without a range test, so the caller has to choose one the server accepts;
// level 6 gives "(compression 6)".
std::ostream &
TrainerCompressionCommand::toStr( std::ostream & to ) const
{
    TextWriter write( to );
    write( "(compression " );
    write( M_level );
    write( ")" );
    return to;
}

/*-------------------------------------------------------------------*/

std::ostream &
TrainerDoneCommand::toStr( std::ostream & to ) const
{
    return to << "(done)";
}

std::ostream &
TrainerByeCommand::toStr( std::ostream & to ) const
{
    return to << "(bye)";
}

} // namespace vesk
