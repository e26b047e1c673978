// -*-c++-*-

/*!
  \file vector_2d.h
  \brief A point or velocity in field coordinates.
*/

#ifndef VESK_GEOMETRY_VECTOR_2D_H
#define VESK_GEOMETRY_VECTOR_2D_H

#include <vesk/geometry/angle_deg.h>

#include <iosfwd>
#include <limits>

namespace vesk {

/*!
  \class Vector2D
  \brief a 2D point or velocity (metres, metres per cycle).

  The coordinates are public: this is a plain value.  A coordinate equal to
  ERROR_VALUE means that the vector carries no value (see isValid()).
*/
class Vector2D {
public:
    //! the largest finite double: marks a coordinate without value
    static constexpr double ERROR_VALUE = std::numeric_limits< double >::max();

    //! (ERROR_VALUE, ERROR_VALUE): a missing vector
    static const Vector2D INVALIDATED;

    double x; //!< first coordinate
    double y; //!< second coordinate

    //! (0, 0)
    constexpr Vector2D()
        : x( 0.0 ),
          y( 0.0 )
    { }

    constexpr Vector2D( const double xx, const double yy )
        : x( xx ),
          y( yy )
    { }

    Vector2D & assign( const double xx, const double yy )
    {
        x = xx;
        y = yy;
        return *this;
    }

    //! (length * cos(dir), length * sin(dir))
    static Vector2D fromPolar( const double length, const AngleDeg & dir );

    //! true when neither coordinate equals ERROR_VALUE
    bool isValid() const { return x != ERROR_VALUE && y != ERROR_VALUE; }

    double squaredLength() const { return x * x + y * y; }
    double length() const;

    double squaredDistance( const Vector2D & p ) const
    {
        const double dx = x - p.x;
        const double dy = y - p.y;
        return dx * dx + dy * dy;
    }
    double distance( const Vector2D & p ) const;

    //! 0 for (0, 0); otherwise atan2(y, x) in degrees, normalised
    AngleDeg direction() const;

    /*!
      \brief turns this vector by the given angle, keeping its length.
      The new direction is direction() + a.
      \return *this
    */
    Vector2D & rotate( const AngleDeg & a );

    //! a copy of this vector turned by the given angle
    Vector2D rotatedVector( const AngleDeg & a ) const { return Vector2D( *this ).rotate( a ); }

    Vector2D operator-() const { return Vector2D( -x, -y ); }

    Vector2D & operator+=( const Vector2D & v )
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    Vector2D & operator-=( const Vector2D & v )
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    Vector2D & operator*=( const double s )
    {
        x *= s;
        y *= s;
        return *this;
    }

    bool operator==( const Vector2D & v ) const { return x == v.x && y == v.y; }
    bool operator!=( const Vector2D & v ) const { return ! operator==( v ); }
};

inline Vector2D
operator+( const Vector2D & a, const Vector2D & b )
{
    return Vector2D( a.x + b.x, a.y + b.y );
}
inline Vector2D
operator-( const Vector2D & a, const Vector2D & b )
{
    return Vector2D( a.x - b.x, a.y - b.y );
}
inline Vector2D
operator*( const Vector2D & v, const double s )
{
    return Vector2D( v.x * s, v.y * s );
}
inline Vector2D
operator*( const double s, const Vector2D & v )
{
    return Vector2D( v.x * s, v.y * s );
}

//! writes "(x, y)" in the stream's current format
std::ostream & operator<<( std::ostream & os, const Vector2D & v );

} // namespace vesk

#endif
