// -*-c++-*-

/*!
  \file global_object.cpp
  \brief One player as the whole-field view shows it.
*/

#include <vesk/world/global_object.h>

#include <limits>
#include <ostream>

namespace vesk {

namespace {

//! one more, but never past the largest count (no signed overflow)
std::int32_t
count_up( const std::int32_t n )
{
    return n < std::numeric_limits< std::int32_t >::max() ? n + 1 : n;
}

} // namespace

GlobalPlayerObject::GlobalPlayerObject()
    : M_side( NEUTRAL ),
      M_unum( -1 ),
      M_goalie( false ),
      // built from the constant itself, so that a record made during static
      // initialisation never depends on another file's initialisers
      M_pos( Vector2D::ERROR_VALUE, Vector2D::ERROR_VALUE ),
      M_vel( 0.0, 0.0 ),
      M_body( 0.0 ),
      M_face( 0.0 ),
      M_arm_cycle( 0 ),
      M_arm_dir( 0.0 ),
      M_tackle_cycle( 0 )
{ }

void
GlobalPlayerObject::update( const GlobalPlayerObject & o )
{
    M_side = o.M_side;
    M_unum = o.M_unum;
    M_goalie = o.M_goalie;
    M_pos = o.M_pos;
    M_vel = o.M_vel;
    M_body = o.M_body;
    M_face = o.M_face;

    if ( o.M_arm_cycle > 0 )
    {
        M_arm_cycle = count_up( M_arm_cycle );
        M_arm_dir = o.M_arm_dir;
    }
    else
    {
        M_arm_cycle = 0;
    }

    if ( o.M_tackle_cycle > 0 )
    {
        M_tackle_cycle = count_up( M_tackle_cycle );
    }
    else
    {
        M_tackle_cycle = 0;
    }
}

std::ostream &
GlobalPlayerObject::print( std::ostream & os ) const
{
    os << "Player (" << ( M_side == LEFT ? "l " : "r " ) << M_unum << ( M_goalie ? " g) " : ") " ) << M_pos << ' '
       << M_vel << ' ' << M_body << ' ' << M_face;
    if ( M_arm_cycle > 0 )
    {
        os << " arm:cycle=" << M_arm_cycle << "dir=" << M_arm_dir;
    }
    if ( M_tackle_cycle > 0 )
    {
        os << " tackle=" << M_tackle_cycle;
    }
    return os;
}

} // namespace vesk
