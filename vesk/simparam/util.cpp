// -*-c++-*-

/*!
  \file util.cpp
  \brief Byte-order and scaling helpers of the game-log records.
*/

#include "util.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace vesk {
namespace rcg {

namespace {

// The host's byte order does not matter: values are assembled from and
// split into big-endian bytes explicitly.

Int16
to_network16( const std::uint16_t host )
{
    const unsigned char bytes[2] = { static_cast< unsigned char >( host >> 8 ),
                                     static_cast< unsigned char >( host & 0xff ) };
    Int16 net;
    std::memcpy( &net, bytes, sizeof( net ) );
    return net;
}

std::uint16_t
from_network16( const Int16 net )
{
    unsigned char bytes[2];
    std::memcpy( bytes, &net, sizeof( bytes ) );
    return static_cast< std::uint16_t >( ( bytes[0] << 8 ) | bytes[1] );
}

Int32
to_network32( const std::uint32_t host )
{
    const unsigned char bytes[4] = { static_cast< unsigned char >( host >> 24 ),
                                     static_cast< unsigned char >( ( host >> 16 ) & 0xff ),
                                     static_cast< unsigned char >( ( host >> 8 ) & 0xff ),
                                     static_cast< unsigned char >( host & 0xff ) };
    Int32 net;
    std::memcpy( &net, bytes, sizeof( net ) );
    return net;
}

std::uint32_t
from_network32( const Int32 net )
{
    unsigned char bytes[4];
    std::memcpy( bytes, &net, sizeof( bytes ) );
    return ( static_cast< std::uint32_t >( bytes[0] ) << 24 ) | ( static_cast< std::uint32_t >( bytes[1] ) << 16 )
           | ( static_cast< std::uint32_t >( bytes[2] ) << 8 ) | static_cast< std::uint32_t >( bytes[3] );
}

std::int16_t
as_signed16( const std::uint16_t u )
{
    std::int16_t s;
    std::memcpy( &s, &u, sizeof( s ) );
    return s;
}

std::int32_t
as_signed32( const std::uint32_t u )
{
    std::int32_t s;
    std::memcpy( &s, &u, sizeof( s ) );
    return s;
}

/*!
  \brief converts an already scaled real to an integer type, clamping values
  the type cannot hold (a plain conversion of those is undefined) and
  mapping NaN to 0.
*/
template < typename I >
I
clamp_to( const double val )
{
    if ( std::isnan( val ) )
    {
        return 0;
    }
    if ( val <= static_cast< double >( std::numeric_limits< I >::min() ) )
    {
        return std::numeric_limits< I >::min();
    }
    if ( val >= static_cast< double >( std::numeric_limits< I >::max() ) )
    {
        return std::numeric_limits< I >::max();
    }
    return static_cast< I >( val );
}

} // namespace

Int16
hitons( const int val )
{
    return to_network16( static_cast< std::uint16_t >( val & 0xffff ) );
}

int
nstohi( const Int16 val )
{
    return as_signed16( from_network16( val ) );
}

Int16
hbtons( const bool val )
{
    return to_network16( val ? 1 : 0 );
}

bool
nstohb( const Int16 val )
{
    return from_network16( val ) != 0;
}

Int16
hdtons( const double val )
{
    // nearbyint rounds to nearest with ties to even in the default mode
    const std::int16_t s = clamp_to< std::int16_t >( std::nearbyint( val * SHORT_SCALE ) );
    return to_network16( static_cast< std::uint16_t >( s ) );
}

double
nstohd( const Int16 val )
{
    return static_cast< double >( nstohi( val ) ) / SHORT_SCALE;
}

Int32
hdtonl( const double val )
{
    const std::int32_t l = clamp_to< std::int32_t >( std::nearbyint( val * LONG_SCALE ) );
    return to_network32( static_cast< std::uint32_t >( l ) );
}

double
nltohd( const Int32 val )
{
    return static_cast< double >( nltohl( val ) ) / LONG_SCALE;
}

Int16
nltons( const Int32 val )
{
    const std::int16_t s = clamp_to< std::int16_t >( std::trunc( nltohd( val ) * SHORT_SCALE ) );
    return to_network16( static_cast< std::uint16_t >( s ) );
}

Int32
nstonl( const Int16 val )
{
    // at most 2048 * 65536 in magnitude: always exact and in range
    const std::int32_t l = static_cast< std::int32_t >( nstohd( val ) * LONG_SCALE );
    return to_network32( static_cast< std::uint32_t >( l ) );
}

Int32
hltonl( const std::int32_t val )
{
    return to_network32( static_cast< std::uint32_t >( val ) );
}

std::int32_t
nltohl( const Int32 val )
{
    return as_signed32( from_network32( val ) );
}

} // namespace rcg
} // namespace vesk
