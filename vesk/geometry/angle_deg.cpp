// -*-c++-*-

/*!
  \file angle_deg.cpp
  \brief A direction in degrees, always kept within [-180, 180].
*/

#include <vesk/geometry/angle_deg.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace vesk {

namespace {

// beyond this magnitude the value is reduced with fmod before folding, so
// that the folding loops below run at most a handful of times.
constexpr double FOLD_LIMIT = 3600.0;

// a precedes b on the circle: the arc from a to b in increasing degrees is
// shorter than 180 (zero included).
bool
precedes( const double a, const double b )
{
    const double d = b - a;
    return ( 0.0 <= d && d < 180.0 ) || d < -180.0;
}

// a strictly precedes b: as precedes(), but a zero arc does not count.
bool
strictlyPrecedes( const double a, const double b )
{
    const double d = b - a;
    return ( 0.0 < d && d < 180.0 ) || d < -180.0;
}

void
storeMinMax( const double * candidates, const int n, double * minval, double * maxval )
{
    const std::pair< const double *, const double * > mm = std::minmax_element( candidates, candidates + n );
    if ( minval ) *minval = *mm.first;
    if ( maxval ) *maxval = *mm.second;
}

// true when err is a usable error range; otherwise reports it and stores
// the full range -1 .. 1.
bool
checkErrorRange( const char * func, const double err, double * minval, double * maxval )
{
    // written so that NaN is rejected as well
    if ( err >= 0.0 && err <= 180.0 )
    {
        return true;
    }

    std::cerr << "AngleDeg::" << func << "() invalid error range. " << err << std::endl;
    if ( minval ) *minval = -1.0;
    if ( maxval ) *maxval = 1.0;
    return false;
}

} // namespace

double
AngleDeg::normalize( double deg )
{
    if ( ! std::isfinite( deg ) )
    {
        // neither NaN nor an infinity names a direction; 0 is the neutral choice.
        return 0.0;
    }

    if ( std::fabs( deg ) > FOLD_LIMIT )
    {
        // exact remainder with the sign of deg; a multiple of 360 gives +/-0.
        deg = std::fmod( deg, 360.0 );
    }

    while ( deg < -180.0 )
    {
        deg += 360.0;
    }
    while ( deg > 180.0 )
    {
        deg -= 360.0;
    }
    return deg;
}

bool
AngleDeg::isWithin( const AngleDeg & left, const AngleDeg & right ) const
{
    const double l = left.degree();
    const double r = right.degree();

    if ( precedes( l, r ) )
    {
        // the arc is shorter than 180 degrees
        return precedes( l, M_degree ) && precedes( M_degree, r );
    }

    // the arc is 180 degrees or longer
    return precedes( M_degree, r ) || precedes( l, M_degree );
}

void
AngleDeg::cosMinMax( const double & err, double * minval, double * maxval ) const
{
    if ( ! checkErrorRange( "cosMinMax", err, minval, maxval ) )
    {
        return;
    }

    const double lo = M_degree - err;
    const double hi = M_degree + err;

    double candidates[4];
    int n = 0;
    if ( ( lo < -180.0 && -180.0 < hi ) || ( lo < 180.0 && 180.0 < hi ) )
    {
        candidates[n++] = -1.0;
    }
    if ( lo < 0.0 && 0.0 < hi )
    {
        candidates[n++] = 1.0;
    }
    candidates[n++] = std::cos( lo * DEG2RAD );
    candidates[n++] = std::cos( hi * DEG2RAD );

    storeMinMax( candidates, n, minval, maxval );
}

void
AngleDeg::sinMinMax( const double & err, double * minval, double * maxval ) const
{
    if ( ! checkErrorRange( "sinMinMax", err, minval, maxval ) )
    {
        return;
    }

    const double lo = M_degree - err;
    const double hi = M_degree + err;

    double candidates[4];
    int n = 0;
    if ( ( lo < -90.0 && -90.0 < hi ) || ( lo < 270.0 && 270.0 < hi ) )
    {
        candidates[n++] = -1.0;
    }
    if ( ( lo < 90.0 && 90.0 < hi ) || ( lo < -270.0 && -270.0 < hi ) )
    {
        candidates[n++] = 1.0;
    }
    candidates[n++] = std::sin( lo * DEG2RAD );
    candidates[n++] = std::sin( hi * DEG2RAD );

    storeMinMax( candidates, n, minval, maxval );
}

AngleDeg
AngleDeg::bisect( const AngleDeg & left, const AngleDeg & right )
{
    const double d = right.degree() - left.degree();
    const double rel = normalize( d );
    const AngleDeg half( left.degree() + rel * 0.5 );

    // half = left + rel/2 halves the shorter arc.  It is the answer when the
    // arc from left to right in increasing degrees is the shorter one, and
    // also for an arc of exactly +180, where rel = +180 already points the
    // increasing way (flipping it would give a direction outside the arc).
    if ( strictlyPrecedes( left.degree(), right.degree() ) || d == 180.0 )
    {
        return half;
    }
    // the long way round (or a zero arc): the opposite direction
    return half + 180.0;
}

std::ostream &
operator<<( std::ostream & os, const AngleDeg & a )
{
    return os << a.degree();
}

} // namespace vesk
