// -*-c++-*-

/*!
  \file vector_2d.cpp
  \brief A point or velocity in field coordinates.
*/

#include <vesk/geometry/vector_2d.h>

#include <cmath>
#include <ostream>

namespace vesk {

// a constant expression: set during static initialisation, before any
// dynamic initialiser of another file can read it.
const Vector2D Vector2D::INVALIDATED( Vector2D::ERROR_VALUE, Vector2D::ERROR_VALUE );

Vector2D
Vector2D::fromPolar( const double length, const AngleDeg & dir )
{
    const double rad = dir.degree() * AngleDeg::DEG2RAD;
    return Vector2D( length * std::cos( rad ), length * std::sin( rad ) );
}

double
Vector2D::length() const
{
    return std::sqrt( squaredLength() );
}

double
Vector2D::distance( const Vector2D & p ) const
{
    return std::sqrt( squaredDistance( p ) );
}

AngleDeg
Vector2D::direction() const
{
    if ( x == 0.0 && y == 0.0 )
    {
        return AngleDeg( 0.0 );
    }
    return AngleDeg( std::atan2( y, x ) * AngleDeg::RAD2DEG );
}

Vector2D &
Vector2D::rotate( const AngleDeg & a )
{
    *this = fromPolar( length(), direction() + a );
    return *this;
}

std::ostream &
operator<<( std::ostream & os, const Vector2D & v )
{
    return os << '(' << v.x << ", " << v.y << ')';
}

} // namespace vesk
