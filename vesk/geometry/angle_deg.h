// -*-c++-*-

/*!
  \file angle_deg.h
  \brief A direction in degrees, always kept within [-180, 180].
*/

#ifndef VESK_GEOMETRY_ANGLE_DEG_H
#define VESK_GEOMETRY_ANGLE_DEG_H

#include <iosfwd>

namespace vesk {

/*!
  \class AngleDeg
  \brief a direction in degrees.

  The stored value is always normalised into [-180, 180]; both ends are
  possible (180 stays 180 and -180 stays -180).
*/
class AngleDeg {
public:
    static constexpr double EPSILON = 1.0e-5;
    static constexpr double DEG2RAD = 0.017453292519943295; //!< pi / 180
    static constexpr double RAD2DEG = 57.29577951308232;    //!< 180 / pi

private:
    double M_degree;

public:
    //! 0 degree
    AngleDeg()
        : M_degree( 0.0 )
    { }

    //! the given value, normalised
    AngleDeg( const double deg )
        : M_degree( normalize( deg ) )
    { }

    AngleDeg & operator=( const double deg )
    {
        M_degree = normalize( deg );
        return *this;
    }

    double degree() const { return M_degree; }

    /*!
      \brief folds a degree value into [-180, 180].

      While the value is below -180, 360 is added; then, while it is above
      180, 360 is subtracted.  Exactly 180 and -180 are kept as they are.
      Values beyond +/-3600 are first reduced with an exact fmod(v, 360) so
      that huge values (1e300, where adding 360 changes nothing) cannot loop
      forever.  A non-finite value (NaN or +/-infinity) has no direction and
      becomes 0.
    */
    static double normalize( double deg );

    AngleDeg operator-() const { return AngleDeg( -M_degree ); }

    AngleDeg & operator+=( const AngleDeg & a ) { return *this = M_degree + a.M_degree; }
    AngleDeg & operator+=( const double deg ) { return *this = M_degree + deg; }
    AngleDeg & operator-=( const AngleDeg & a ) { return *this = M_degree - a.M_degree; }
    AngleDeg & operator-=( const double deg ) { return *this = M_degree - deg; }

    /*!
      \brief whether this direction lies on the arc that runs from left to
      right in the direction of increasing degrees (ends included).
    */
    bool isWithin( const AngleDeg & left, const AngleDeg & right ) const;

    /*!
      \brief the smallest and the largest cosine over every direction within
      +/- err degrees of this one.

      An error range outside [0, 180] (or NaN) is reported on the standard
      error stream and gives the full range -1 .. 1.  A null output pointer
      is skipped.
    */
    void cosMinMax( const double & err, double * minval, double * maxval ) const;

    //! the same as cosMinMax, with sines
    void sinMinMax( const double & err, double * minval, double * maxval ) const;

    //! the direction that halves the arc from left to right (increasing degrees)
    static AngleDeg bisect( const AngleDeg & left, const AngleDeg & right );
};

inline AngleDeg
operator+( const AngleDeg & a, const AngleDeg & b )
{
    return AngleDeg( a.degree() + b.degree() );
}
inline AngleDeg
operator+( const AngleDeg & a, const double b )
{
    return AngleDeg( a.degree() + b );
}
inline AngleDeg
operator+( const double a, const AngleDeg & b )
{
    return AngleDeg( a + b.degree() );
}
inline AngleDeg
operator-( const AngleDeg & a, const AngleDeg & b )
{
    return AngleDeg( a.degree() - b.degree() );
}
inline AngleDeg
operator-( const AngleDeg & a, const double b )
{
    return AngleDeg( a.degree() - b );
}
inline AngleDeg
operator-( const double a, const AngleDeg & b )
{
    return AngleDeg( a - b.degree() );
}

//! writes the degree value in the stream's current format
std::ostream & operator<<( std::ostream & os, const AngleDeg & a );

} // namespace vesk

#endif
