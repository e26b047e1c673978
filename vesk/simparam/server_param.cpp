// -*-c++-*-

/*!
  \file server_param.cpp
  \brief The simulator server's parameters.
*/

#include "server_param.h"

#include <vesk/param/param_map.h>
#include <vesk/param/rcss_param_parser.h>
#include <vesk/simparam/util.h>

#include <cmath>
#include <sstream>

namespace vesk {

const std::string ServerParam::DEFAULT_REPLAY_FILE = "";
const std::string ServerParam::DEFAULT_LANDMARK_FILE = "~/.rcssserver-landmark.xml";
const std::string ServerParam::DEFAULT_TEXT_LOG_DIR = "./";
const std::string ServerParam::DEFAULT_GAME_LOG_DIR = "./";
const std::string ServerParam::DEFAULT_TEXT_LOG_FIXED_NAME = "rcssserver";
const std::string ServerParam::DEFAULT_GAME_LOG_FIXED_NAME = "rcssserver";
const std::string ServerParam::DEFAULT_LOG_DATE_FORMAT = "%Y%m%d%H%M-";
const std::string ServerParam::DEFAULT_TEAM_L_START = "";
const std::string ServerParam::DEFAULT_TEAM_R_START = "";
const std::string ServerParam::DEFAULT_KEEPAWAY_LOG_DIR = "./";
const std::string ServerParam::DEFAULT_KEEPAWAY_LOG_FIXED_NAME = "rcssserver";
const std::string ServerParam::DEFAULT_MODULE_DIR = "";
const std::string ServerParam::DEFAULT_FIXED_TEAMNAME_L = "";
const std::string ServerParam::DEFAULT_FIXED_TEAMNAME_R = "";

static_assert( ServerParam::PARAM_COUNT == 212, "the server parameter table has 212 rows" );

namespace {

/*
  The positional format carries 103 of the parameters, each at a fixed
  position.  Check at compile time that the table gives every position
  from 1 to 103 to exactly one parameter.
*/
constexpr int V7_POSITIONS[] = {
#define VESK_SERVER_PARAM( type, kind, name, accessor, def, v7_pos, rcg ) v7_pos,
#include <vesk/simparam/server_param.def>
};

constexpr bool
v7_positions_are_complete()
{
    for ( int pos = 1; pos <= ServerParam::V7_PARAM_COUNT; ++pos )
    {
        int count = 0;
        for ( const int p : V7_POSITIONS )
        {
            if ( p == pos ) ++count;
        }
        if ( count != 1 ) return false;
    }
    for ( const int p : V7_POSITIONS )
    {
        if ( p < 0 || ServerParam::V7_PARAM_COUNT < p ) return false;
    }
    return true;
}

static_assert( v7_positions_are_complete(), "every positional slot belongs to exactly one parameter" );

/*!
  \brief one member of the positional format, by its type.
*/
struct V7Slot {
    int * int_ptr = nullptr;
    double * double_ptr = nullptr;
    bool * bool_ptr = nullptr;
};

void
set_slot( V7Slot * slots, const int pos, int * p )
{
    if ( pos > 0 ) slots[pos - 1].int_ptr = p;
}
void
set_slot( V7Slot * slots, const int pos, double * p )
{
    if ( pos > 0 ) slots[pos - 1].double_ptr = p;
}
void
set_slot( V7Slot * slots, const int pos, bool * p )
{
    if ( pos > 0 ) slots[pos - 1].bool_ptr = p;
}
void
set_slot( V7Slot *, const int, std::string * )
{ } // texts are never positional

/*!
  \brief reads one value of type T by ordinary stream extraction.

  The value goes through a temporary: a failed extraction (a bad item, a
  number out of range, a flag other than 0 or 1) leaves the member as it
  was, and after the first failure nothing more is read.
*/
template < typename T >
void
read_value( std::istream & is, T * member )
{
    T value{};
    if ( is >> value )
    {
        *member = value;
    }
}

void
read_slot( std::istream & is, const V7Slot & slot )
{
    if ( slot.int_ptr )
        read_value( is, slot.int_ptr );
    else if ( slot.double_ptr )
        read_value( is, slot.double_ptr );
    else if ( slot.bool_ptr )
        read_value( is, slot.bool_ptr );
}

} // namespace

ServerParam::ServerParam()
    : M_param_map( new ParamMap() )
{
    setDefaultParam();
    createMap();
}

ServerParam::~ServerParam() = default;

ServerParam &
ServerParam::instance()
{
    static ServerParam S_instance;
    return S_instance;
}

void
ServerParam::setDefaultParam()
{
#define VESK_SERVER_PARAM( type, kind, name, accessor, def, v7_pos, rcg ) M_##name = def;
#include <vesk/simparam/server_param.def>

    setAdditionalParam();
}

void
ServerParam::setAdditionalParam()
{
    M_catchable_area = std::sqrt( std::pow( M_catchable_area_w * 0.5, 2.0 ) + std::pow( M_catchable_area_l, 2.0 ) );

    // A decay of 1 or more would divide by zero or flip the sign: the
    // speed then never settles below the cap, so the cap is the answer.
    // The negated test also sends a NaN to the cap.
    const double keep = 1.0 - M_player_decay;
    M_real_speed_max = ( keep > 0.0 ? M_maxpower * M_dash_power_rate * M_effort_init / keep : M_player_speed_max );
    if ( ! ( M_real_speed_max <= M_player_speed_max ) )
    {
        M_real_speed_max = M_player_speed_max;
    }
}

void
ServerParam::createMap()
{
#define VESK_SP_REGISTER_VALUE( member ) &member
#define VESK_SP_REGISTER_SWITCH( member ) BoolSwitch( &member )
#define VESK_SERVER_PARAM( type, kind, name, accessor, def, v7_pos, rcg )                                              \
    ( #name, "", VESK_SP_REGISTER_##kind( M_##name ), "" )

    M_param_map->registrar()
#include <vesk/simparam/server_param.def>
        ;

#undef VESK_SP_REGISTER_VALUE
#undef VESK_SP_REGISTER_SWITCH
}

bool
ServerParam::parse( const char * msg, const double version )
{
    bool result = false;
    if ( version >= 8.0 )
    {
        RCSSParamParser parser( msg );
        result = parser.parse( *M_param_map );
    }
    else
    {
        result = parseV7( msg );
    }

    // whatever the message said, these two always follow from their parts
    M_kickable_area = M_kickable_margin + M_ball_size + M_player_size;
    M_control_radius_width = M_control_radius - M_player_size;

    setAdditionalParam();
    return result;
}

bool
ServerParam::parseV7( const char * msg )
{
    V7Slot slots[V7_PARAM_COUNT];
#define VESK_SERVER_PARAM( type, kind, name, accessor, def, v7_pos, rcg ) set_slot( slots, v7_pos, &M_##name );
#include <vesk/simparam/server_param.def>

    std::istringstream is( msg ? msg : "" );

    std::string head;
    is >> head;

    for ( const V7Slot & slot : slots )
    {
        read_slot( is, slot );
    }

    // good() is false on an error and also when the text ended right at
    // the last value
    return is.good();
}

void
ServerParam::convertTo( rcg::server_params_t & rec ) const
{
#define VESK_SP_RECORD_RCG( name ) rcg::encode( rec.name, M_##name );
#define VESK_SP_RECORD_NO_RCG( name )
#define VESK_SERVER_PARAM( type, kind, name, accessor, def, v7_pos, rcg ) VESK_SP_RECORD_##rcg( name )
#include <vesk/simparam/server_param.def>
#undef VESK_SP_RECORD_RCG
#undef VESK_SP_RECORD_NO_RCG
}

void
ServerParam::convertFrom( const rcg::server_params_t & rec )
{
    // kickable_area and control_radius_width are taken as the record has
    // them, not recomputed
#define VESK_SP_RECORD_RCG( name ) rcg::decode( rec.name, M_##name );
#define VESK_SP_RECORD_NO_RCG( name )
#define VESK_SERVER_PARAM( type, kind, name, accessor, def, v7_pos, rcg ) VESK_SP_RECORD_##rcg( name )
#include <vesk/simparam/server_param.def>
#undef VESK_SP_RECORD_RCG
#undef VESK_SP_RECORD_NO_RCG

    setAdditionalParam();
}

} // namespace vesk
