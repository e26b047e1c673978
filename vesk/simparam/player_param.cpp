// -*-c++-*-

/*!
  \file player_param.cpp
  \brief The server's heterogeneous-player parameters.
*/

#include "player_param.h"

#include <vesk/param/param_map.h>
#include <vesk/param/rcss_param_parser.h>
#include <vesk/simparam/util.h>

#include <sstream>
#include <string>

namespace vesk {

static_assert( PlayerParam::PARAM_COUNT == 29, "the player parameter table has 29 rows" );

namespace {

// The positional values are read in table order, so the positional rows
// must come first, numbered 1, 2, ... 19.
constexpr int V7_POSITIONS[] = {
#define VESK_PLAYER_PARAM( type, name, accessor, def, v7_pos, rcg ) v7_pos,
#include <vesk/simparam/player_param.def>
};

constexpr bool
v7_positions_are_leading()
{
    int i = 0;
    for ( const int p : V7_POSITIONS )
    {
        ++i;
        if ( p != ( i <= PlayerParam::V7_PARAM_COUNT ? i : 0 ) ) return false;
    }
    return true;
}

static_assert( v7_positions_are_leading(), "the positional rows lead the table in their positional order" );

/*!
  \brief reads one value by ordinary stream extraction into a temporary, so
  that a failed extraction leaves the member as it was; after the first
  failure nothing more is read.
*/
template < typename T >
void
read_value( std::istream & is, const int v7_pos, T * member )
{
    if ( v7_pos <= 0 )
    {
        return;
    }
    T value{};
    if ( is >> value )
    {
        *member = value;
    }
}

} // namespace

PlayerParam::PlayerParam()
    : M_param_map( new ParamMap() )
{
    setDefaultParam();
    createMap();
}

PlayerParam::~PlayerParam() = default;

PlayerParam &
PlayerParam::instance()
{
    static PlayerParam S_instance;
    return S_instance;
}

void
PlayerParam::setDefaultParam()
{
#define VESK_PLAYER_PARAM( type, name, accessor, def, v7_pos, rcg ) M_##name = def;
#include <vesk/simparam/player_param.def>
}

void
PlayerParam::createMap()
{
#define VESK_PLAYER_PARAM( type, name, accessor, def, v7_pos, rcg ) ( #name, "", &M_##name, "" )

    M_param_map->registrar()
#include <vesk/simparam/player_param.def>
        ;
}

bool
PlayerParam::parse( const char * msg, const double version )
{
    if ( version >= 8.0 )
    {
        RCSSParamParser parser( msg );
        return parser.parse( *M_param_map );
    }

    return parseV7( msg );
}

bool
PlayerParam::parseV7( const char * msg )
{
    std::istringstream is( msg ? msg : "" );

    std::string head;
    is >> head;

#define VESK_PLAYER_PARAM( type, name, accessor, def, v7_pos, rcg ) read_value( is, v7_pos, &M_##name );
#include <vesk/simparam/player_param.def>

    // good() is false on an error and also when the text ended right at
    // the last value
    return is.good();
}

void
PlayerParam::convertTo( rcg::player_params_t & rec ) const
{
#define VESK_PP_RECORD_RCG( name ) rcg::encode( rec.name, M_##name );
#define VESK_PP_RECORD_NO_RCG( name )
#define VESK_PLAYER_PARAM( type, name, accessor, def, v7_pos, rcg ) VESK_PP_RECORD_##rcg( name )
#include <vesk/simparam/player_param.def>
#undef VESK_PP_RECORD_RCG
#undef VESK_PP_RECORD_NO_RCG
}

void
PlayerParam::convertFrom( const rcg::player_params_t & rec )
{
#define VESK_PP_RECORD_RCG( name ) rcg::decode( rec.name, M_##name );
#define VESK_PP_RECORD_NO_RCG( name )
#define VESK_PLAYER_PARAM( type, name, accessor, def, v7_pos, rcg ) VESK_PP_RECORD_##rcg( name )
#include <vesk/simparam/player_param.def>
#undef VESK_PP_RECORD_RCG
#undef VESK_PP_RECORD_NO_RCG
}

} // namespace vesk
