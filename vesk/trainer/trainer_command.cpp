// -*-c++-*-

/*!
  \file trainer_command.cpp
  \brief The commands a trainer sends to the server, with their exact texts.
*/

#include <vesk/trainer/trainer_command.h>

#include <vesk/simparam/player_type.h>

#include <iostream>
#include <locale>
#include <sstream>

namespace vesk {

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
    return to << "(init (version " << M_version << "))";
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
    if ( ! isValidPlayMode( index ) )
    {
        // no play mode of the server (it would answer illegal_mode)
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
    to << "(move (ball) " << M_pos.x << " " << M_pos.y;
    if ( M_vel.isValid() )
    {
        // the 0 stands where a direction would be
        to << " 0 " << M_vel.x << " " << M_vel.y;
    }
    return to << ")";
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

    to << "(move (player " << M_team_name << " " << M_unum << ") "
       << M_pos.x << " " << M_pos.y;
    if ( M_angle != NO_ANGLE )
    {
        to << " " << M_angle;
        // a velocity is only written after an angle
        if ( M_vel.isValid() )
        {
            to << " " << M_vel.x << " " << M_vel.y;
        }
    }
    return to << ")";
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
{

}

TrainerChangePlayerTypeCommand::TrainerChangePlayerTypeCommand( const std::string & team_name,
                                                                const int unum,
                                                                const HeteroID type,
                                                                const int type_count )
    : M_team_name( team_name ),
      M_unum( unum ),
      M_type( type ),
      M_type_count( type_count )
{

}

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

    return to << "(change_player_type " << M_team_name << " " << M_unum
              << " " << M_type << ")";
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
    return to << "(compression " << M_level << ")";
}

/*-------------------------------------------------------------------*/

std::ostream &
TrainerDoneCommand::toStr( std::ostream & to ) const
{
    return to << "(done)";
}

} // namespace vesk
