// -*-c++-*-

/*!
  \file standin_game_log.cpp
  \brief The stand-in's own record of the game.
*/

#include "standin_game_log.h"

#include <charconv>
#include <cmath>
#include <iostream>

namespace standin {

std::string
formatShortest( const double value )
{
    if ( ! std::isfinite( value ) ) return "0";
    char buf[64];
    const std::to_chars_result r = std::to_chars( buf, buf + sizeof( buf ), value == 0.0 ? 0.0 : value );
    return std::string( buf, r.ptr );
}

bool
GameLog::open( const std::string & path, const Field & field )
{
    M_path = path;
    M_out.open( path, std::ios::out | std::ios::trunc );
    if ( ! M_out )
    {
        std::cerr << "standin: cannot write the game log [" << path << "]; playing without it" << std::endl;
        M_out.close();
        return false;
    }
    M_line = "standin_game_log 1\n";
    write();
    teams( field );
    flush();
    return isOpen();
}

void
GameLog::teams( const Field & field )
{
    if ( ! isOpen() ) return;
    const FieldConfig & c = field.config();
    M_line = "field ball_size " + formatShortest( field.ballSize() ) + " goal_width "
             + formatShortest( field.goalWidth() ) + " left " + c.left_name + " right " + c.right_name + '\n';
    write();
}

void
GameLog::referee( const Field::Said & said )
{
    if ( ! isOpen() ) return;
    for ( const Announcement & a : said )
    {
        M_line = "referee " + std::to_string( a.cycle ) + ' ' + a.text + '\n';
        write();
    }
}

void
GameLog::step( const Field & field )
{
    if ( ! isOpen() ) return;
    state( "step", field );
    M_line += '\n';
    write();
}

void
GameLog::trainer( const Field & field, const std::string & command )
{
    if ( ! isOpen() ) return;
    state( "trainer", field );
    M_line += " command ";
    // one line, whatever the command holds
    for ( const char c : command )
    {
        M_line += ( c == '\n' || c == '\r' ) ? ' ' : c;
    }
    M_line += '\n';
    write();
}

void
GameLog::state( const char * keyword, const Field & field )
{
    M_line = keyword;
    M_line += ' ' + std::to_string( field.cycle() ) + ' ' + std::to_string( field.stopped() ) + ' ' + field.mode() + ' '
              + std::to_string( field.scoreLeft() ) + ' ' + std::to_string( field.scoreRight() );
    // the coordinates as the see_global writes them
    M_line += " ball " + formatCoord( field.ballPos().x ) + ' ' + formatCoord( field.ballPos().y ) + ' '
              + formatCoord( field.ballVel().x ) + ' ' + formatCoord( field.ballVel().y );
    M_line += " players " + std::to_string( field.players().size() );
    const double catchable = field.catchableArea();
    for ( const Player & p : field.players() )
    {
        M_line += " (";
        M_line += p.side;
        M_line += ' ' + std::to_string( p.unum ) + ( p.goalie ? " g " : " - " ) + std::to_string( p.type ) + ' '
                  + formatCoord( p.pos.x ) + ' ' + formatCoord( p.pos.y ) + ' '
                  + formatShortest( field.kickableArea( p ) ) + ' ' + formatShortest( p.goalie ? catchable : 0.0 )
                  + ')';
    }
}

void
GameLog::write()
{
    M_out << M_line;
    if ( ! M_out ) fail();
}

void
GameLog::flush()
{
    if ( ! isOpen() ) return;
    M_out.flush();
    if ( ! M_out ) fail();
}

void
GameLog::fail()
{
    std::cerr << "standin: writing the game log [" << M_path << "] failed; playing on without it" << std::endl;
    M_out.close();
}

} // namespace standin
