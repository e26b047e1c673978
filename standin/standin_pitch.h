// -*-c++-*-

/*!
  \file standin_pitch.h
  \brief Fixed pitch measures of the simulator and small vector and angle
  helpers shared by the field's source files.
*/

#ifndef STANDIN_PITCH_H
#define STANDIN_PITCH_H

#include "standin_field_state.h"
#include "standin_random.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace standin {
namespace pitch {

constexpr double HALF_LENGTH = 52.5;
constexpr double HALF_WIDTH = 34.0;
constexpr double MARGIN = 5.0; //!< players are kept within the pitch plus this
constexpr double PENALTY_AREA_LENGTH = 16.5;
constexpr double PENALTY_AREA_HALF_WIDTH = 20.16;
constexpr double GOAL_AREA_LENGTH = 5.5;
constexpr double GOAL_AREA_HALF_WIDTH = 9.16;
constexpr double GOAL_POST_RADIUS = 0.06;
constexpr double CENTRE_CIRCLE_RADIUS = 9.15;
constexpr double PI = 3.14159265358979323846;
constexpr double EPS = 1.0e-10;
constexpr double DEG2RAD = PI / 180.0;
constexpr double RAD2DEG = 180.0 / PI;
constexpr double TWO_PI = 2.0 * PI;

inline double
length( const Vec & v )
{
    return std::hypot( v.x, v.y );
}

inline double
distance( const Vec & a, const Vec & b )
{
    return std::hypot( a.x - b.x, a.y - b.y );
}

inline Vec
polar( const double r, const double rad )
{
    return { r * std::cos( rad ), r * std::sin( rad ) };
}

inline double
clamp_abs( const double v, const double limit )
{
    return std::max( -limit, std::min( limit, v ) );
}

inline double
degrees( const double rad )
{
    return rad * 180.0 / PI;
}

inline double
radians( const double deg )
{
    return deg * PI / 180.0;
}

//! the real server's normalisation of an angle in radians
inline double
normalize_rad( double a )
{
    if ( std::fabs( a ) > TWO_PI ) a = std::fmod( a, TWO_PI );
    if ( a < -PI ) a += TWO_PI;
    if ( a > PI ) a -= TWO_PI;
    return a;
}

//! the direction of a vector in radians, 0 for none
inline double
direction( const Vec & v )
{
    return ( v.x == 0.0 && v.y == 0.0 ) ? 0.0 : std::atan2( v.y, v.x );
}

inline Vec
rotated( const Vec & v, const double rad )
{
    const double c = std::cos( rad );
    const double s = std::sin( rad );
    return { c * v.x - s * v.y, s * v.x + c * v.y };
}

//! the length as the real server takes it
inline double
norm( const Vec & v )
{
    return std::sqrt( v.x * v.x + v.y * v.y );
}

//! a vector of the same direction and the given length (the real server's normalize)
inline Vec
with_length( const Vec & v, const double len )
{
    const double k = len / std::max( norm( v ), EPS );
    return { v.x * k, v.y * k };
}

//! the real server's drand: uniform in [lo, hi), the middle of a tiny range
inline double
drand( Random & rng, double lo, double hi )
{
    if ( lo > hi ) std::swap( lo, hi );
    if ( hi - lo < 1.0e-10 ) return ( lo + hi ) * 0.5;
    return rng.uniform( lo, hi );
}

//! a number that stays finite whatever the parameters did
inline double
finite( const double v )
{
    return std::isfinite( v ) ? v : 0.0;
}

inline bool
starts_with( const std::string & s, const char * prefix )
{
    return s.compare( 0, std::strlen( prefix ), prefix ) == 0;
}

inline char
other_side( const char side )
{
    return side == 'l' ? 'r' : 'l';
}

//! +1 for the side attacking the right goal (left), -1 for the other
inline double
attack_sign( const char side )
{
    return side == 'l' ? 1.0 : -1.0;
}

//! degrees in [-180, 180]
inline double
normalize_angle( double deg )
{
    if ( ! std::isfinite( deg ) ) return 0.0;
    deg = std::fmod( deg, 360.0 );
    if ( deg > 180.0 ) deg -= 360.0;
    if ( deg < -180.0 ) deg += 360.0;
    return deg;
}

//! a position moved onto the pitch lines when it lies beyond them
inline Vec
truncate_to_pitch( const Vec & p )
{
    return { clamp_abs( p.x, HALF_LENGTH ), clamp_abs( p.y, HALF_WIDTH ) };
}

/*!
  true when the ball touches the penalty area of the side ('l', 'r', or 0
  for either): the area grown by the ball size, as the referee counts it.
*/
inline bool
in_penalty_area( const char side, const Vec & p, const double ball_size )
{
    const bool y_in = std::fabs( p.y ) <= PENALTY_AREA_HALF_WIDTH + ball_size;
    const double inner = HALF_LENGTH - PENALTY_AREA_LENGTH - ball_size;
    const double outer = HALF_LENGTH + ball_size;
    const bool left = p.x >= -outer && p.x <= -inner && y_in;
    const bool right = p.x <= outer && p.x >= inner && y_in;
    if ( side == 'l' ) return left;
    if ( side == 'r' ) return right;
    return left || right;
}

/*!
  a position moved just outside the penalty area of the side ('l', 'r', or
  0 for both) when it lies inside it, as the referee places a free kick or
  a drop ball.
*/
inline Vec
move_out_of_penalty_area( const char side, Vec p )
{
    const double inner = HALF_LENGTH - PENALTY_AREA_LENGTH;
    for ( const char s : { 'l', 'r' } )
    {
        if ( side != 0 && side != s ) continue;
        const double sign = s == 'l' ? -1.0 : 1.0;
        if ( sign * p.x >= inner && std::fabs( p.y ) <= PENALTY_AREA_HALF_WIDTH )
        {
            p.x = sign * ( inner - EPS );
            p.y = p.y > 0.0 ? PENALTY_AREA_HALF_WIDTH + EPS : -PENALTY_AREA_HALF_WIDTH - EPS;
        }
    }
    return p;
}

} // namespace pitch
} // namespace standin

#endif
