// -*-c++-*-

/*!
  \file trainer_command.cpp
  \brief The commands a trainer sends to the server, with their exact texts.
*/

#include <vesk/trainer/trainer_command.h>

#include <charconv>
#include <iostream>
#include <locale>
#include <sstream>

namespace vesk {

namespace {

/*!
  Writes numbers exactly as the stream would.  When the stream is in the
  protocol's format (flags, precision, width and locale of a fresh stream)
  the text is made by std::to_chars: with 6 significant digits in general
  notation it is printf's "%.6g" in the "C" locale, which is what such a
  stream writes, without the stream's locale and printf machinery.  In any
  other format the stream writes the number itself.
*/
class NumberWriter {
private:
    std::ostream & M_os;
    const bool M_plain;

public:
    explicit NumberWriter( std::ostream & os )
        : M_os( os ),
          M_plain( os.flags() == ( std::ios_base::dec | std::ios_base::skipws )
                   && os.precision() == 6
                   && os.width() == 0
                   && os.getloc() == std::locale::classic() )
      { }

    NumberWriter & operator()( const double value )
      {
          if ( ! M_plain )
          {
              M_os << value;
              return *this;
          }
          char buf[32];
          const std::to_chars_result r = std::to_chars( buf, buf + sizeof( buf ), value,
                                                        std::chars_format::general, 6 );
          M_os.write( buf, r.ptr - buf );
          return *this;
      }

    NumberWriter & operator()( const int value )
      {
          if ( ! M_plain )
          {
              M_os << value;
              return *this;
          }
          char buf[16];
          const std::to_chars_result r = std::to_chars( buf, buf + sizeof( buf ), value );
          M_os.write( buf, r.ptr - buf );
          return *this;
      }
};

} // namespace

std::string
TrainerCommand::str() const
{
    // a fresh stream: 6 significant digits, general notation
    std::ostringstream os;
    os.imbue( std::locale::classic() );
    toStr( os );
    return os.str();
}

/*-------------------------------------------------------------------*/

TrainerInitCommand::TrainerInitCommand( const double version )
    : M_version( version )
{

}

std::ostream &
TrainerInitCommand::toStr( std::ostream & to ) const
{
    NumberWriter number( to );
    to << "(init (version ";
    number( M_version );
    return to << "))";
}

/*-------------------------------------------------------------------*/

std::ostream &
TrainerCheckBallCommand::toStr( std::ostream & to ) const
{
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
{

}

std::ostream &
TrainerEarCommand::toStr( std::ostream & to ) const
{
    return to << ( M_on ? "(ear on)" : "(ear off)" );
}

TrainerEyeCommand::TrainerEyeCommand( const bool on )
    : M_on( on )
{

}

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
{

}

std::ostream &
TrainerChangeModeCommand::toStr( std::ostream & to ) const
{
    const int index = static_cast< int >( M_playmode );
    if ( index < 0 || PLAY_MODE_TEXT_COUNT <= index )
    {
        // no entry to read: refuse instead of reading outside the table
        std::cerr << "TrainerChangeModeCommand: illegal play mode " << index << std::endl;
        return to;
    }
    return to << "(change_mode " << playModeText( index ) << ")";
}

/*-------------------------------------------------------------------*/

TrainerMoveBallCommand::TrainerMoveBallCommand( const double x,
                                                const double y )
    : M_pos( x, y ),
      M_vel( Vector2D::INVALIDATED )
{

}

TrainerMoveBallCommand::TrainerMoveBallCommand( const double x,
                                                const double y,
                                                const double vx,
                                                const double vy )
    : M_pos( x, y ),
      M_vel( vx, vy )
{

}

TrainerMoveBallCommand::TrainerMoveBallCommand( const Vector2D & pos,
                                                const Vector2D & vel )
    : M_pos( pos ),
      M_vel( vel )
{

}

std::ostream &
TrainerMoveBallCommand::toStr( std::ostream & to ) const
{
    NumberWriter number( to );
    to << "(move (ball) ";
    number( M_pos.x );
    to << ' ';
    number( M_pos.y );
    if ( M_vel.isValid() )
    {
        // the 0 stands where a direction would be
        to << " 0 ";
        number( M_vel.x );
        to << ' ';
        number( M_vel.y );
    }
    return to << ')';
}

/*-------------------------------------------------------------------*/

TrainerMovePlayerCommand::TrainerMovePlayerCommand( const std::string & team_name,
                                                    const int unum,
                                                    const Vector2D & pos,
                                                    const double angle,
                                                    const Vector2D & vel )
    : M_team_name( team_name ),
      M_unum( unum ),
      M_pos( pos ),
      M_angle( angle ),
      M_vel( vel )
{

}

TrainerMovePlayerCommand::TrainerMovePlayerCommand( const std::string & team_name,
                                                    const int unum,
                                                    const double x,
                                                    const double y )
    : TrainerMovePlayerCommand( team_name, unum, Vector2D( x, y ),
                                NO_ANGLE, Vector2D::INVALIDATED )
{

}

TrainerMovePlayerCommand::TrainerMovePlayerCommand( const std::string & team_name,
                                                    const int unum,
                                                    const Vector2D & pos )
    : TrainerMovePlayerCommand( team_name, unum, pos,
                                NO_ANGLE, Vector2D::INVALIDATED )
{

}

TrainerMovePlayerCommand::TrainerMovePlayerCommand( const std::string & team_name,
                                                    const int unum,
                                                    const double x,
                                                    const double y,
                                                    const double angle )
    : TrainerMovePlayerCommand( team_name, unum, Vector2D( x, y ),
                                angle, Vector2D::INVALIDATED )
{

}

TrainerMovePlayerCommand::TrainerMovePlayerCommand( const std::string & team_name,
                                                    const int unum,
                                                    const double x,
                                                    const double y,
                                                    const AngleDeg & angle )
    : TrainerMovePlayerCommand( team_name, unum, Vector2D( x, y ),
                                angle.degree(), Vector2D::INVALIDATED )
{

}

TrainerMovePlayerCommand::TrainerMovePlayerCommand( const std::string & team_name,
                                                    const int unum,
                                                    const Vector2D & pos,
                                                    const double angle )
    : TrainerMovePlayerCommand( team_name, unum, pos,
                                angle, Vector2D::INVALIDATED )
{

}

TrainerMovePlayerCommand::TrainerMovePlayerCommand( const std::string & team_name,
                                                    const int unum,
                                                    const Vector2D & pos,
                                                    const AngleDeg & angle )
    : TrainerMovePlayerCommand( team_name, unum, pos,
                                angle.degree(), Vector2D::INVALIDATED )
{

}

TrainerMovePlayerCommand::TrainerMovePlayerCommand( const std::string & team_name,
                                                    const int unum,
                                                    const double x,
                                                    const double y,
                                                    const double angle,
                                                    const double vx,
                                                    const double vy )
    : TrainerMovePlayerCommand( team_name, unum, Vector2D( x, y ),
                                angle, Vector2D( vx, vy ) )
{

}

TrainerMovePlayerCommand::TrainerMovePlayerCommand( const std::string & team_name,
                                                    const int unum,
                                                    const double x,
                                                    const double y,
                                                    const AngleDeg & angle,
                                                    const double vx,
                                                    const double vy )
    : TrainerMovePlayerCommand( team_name, unum, Vector2D( x, y ),
                                angle.degree(), Vector2D( vx, vy ) )
{

}

TrainerMovePlayerCommand::TrainerMovePlayerCommand( const std::string & team_name,
                                                    const int unum,
                                                    const Vector2D & pos,
                                                    const double angle,
                                                    const double vx,
                                                    const double vy )
    : TrainerMovePlayerCommand( team_name, unum, pos,
                                angle, Vector2D( vx, vy ) )
{

}

TrainerMovePlayerCommand::TrainerMovePlayerCommand( const std::string & team_name,
                                                    const int unum,
                                                    const Vector2D & pos,
                                                    const AngleDeg & angle,
                                                    const double vx,
                                                    const double vy )
    : TrainerMovePlayerCommand( team_name, unum, pos,
                                angle.degree(), Vector2D( vx, vy ) )
{

}

TrainerMovePlayerCommand::TrainerMovePlayerCommand( const std::string & team_name,
                                                    const int unum,
                                                    const Vector2D & pos,
                                                    const AngleDeg & angle,
                                                    const Vector2D & vel )
    : TrainerMovePlayerCommand( team_name, unum, pos,
                                angle.degree(), vel )
{

}

bool
TrainerMovePlayerCommand::check() const
{
    return 1 <= M_unum && M_unum <= 11;
}

std::ostream &
TrainerMovePlayerCommand::toStr( std::ostream & to ) const
{
    if ( ! check() )
    {
        std::cerr << "TranierMovePlayerCommand: illegal uniform number" << std::endl;
        return to;
    }

    NumberWriter number( to );
    to << "(move (player " << M_team_name << ' ';
    number( M_unum );
    to << ") ";
    number( M_pos.x );
    to << ' ';
    number( M_pos.y );
    if ( M_angle != NO_ANGLE )
    {
        to << ' ';
        number( M_angle );
        // a velocity is only written after an angle
        if ( M_vel.isValid() )
        {
            to << ' ';
            number( M_vel.x );
            to << ' ';
            number( M_vel.y );
        }
    }
    return to << ')';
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
      M_type( type )
{

}

std::ostream &
TrainerChangePlayerTypeCommand::toStr( std::ostream & to ) const
{
    if ( M_type == HETERO_UNKNOWN || M_type == 7 )
    {
        std::cerr << "TranierChangePlayerTypeCommand: illegal type Id" << M_type << std::endl;
        return to;
    }

    NumberWriter number( to );
    to << "(change_player_type " << M_team_name << ' ';
    number( M_unum );
    to << ' ';
    number( M_type );
    return to << ')';
}

/*-------------------------------------------------------------------*/

TrainerSayCommand::TrainerSayCommand( const std::string & message )
    : M_message( message )
{

}

std::ostream &
TrainerSayCommand::toStr( std::ostream & to ) const
{
    return to << "(say " << M_message << ")";
}

/*-------------------------------------------------------------------*/

TrainerCompressionCommand::TrainerCompressionCommand( const int level )
    : M_level( level )
{

}

std::ostream &
TrainerCompressionCommand::toStr( std::ostream & to ) const
{
    NumberWriter number( to );
    to << "(compression ";
    number( M_level );
    return to << ')';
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
