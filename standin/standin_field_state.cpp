// -*-c++-*-

/*!
  \file standin_field_state.cpp
  \brief The field's state and what the announced parameters fix for it.
*/

#include "standin_field_state.h"
#include "standin_pitch.h"

#include <algorithm>
#include <cmath>

namespace standin {

using namespace pitch;

// Holds the groundwork for the field's other parts: behaviour names, the coordinate format, the
// values read from the announced parameters and the lookup of a player's type. Both readers work
// in two passes, first taking parameters by name with a fallback, then replacing or clamping
// chosen values that later calculations could not bear. Kickable area and player type are looked
// up again on each call, so a changed type takes effect at once.
const char *
behaviourName( const Behaviour b )
{
    switch ( b )
    {
    case Behaviour::KICK: return "kick";
    case Behaviour::STILL: return "still";
    // Serves CHASE and also any value without a case of its own, so there is a name on every path.
    default: return "chase";
    }
}

// Compares the text with the names behaviourName gives, so the spelling lives in one place and
// must match exactly, including case. A new behaviour needs a case there and an entry in this
// loop.
bool
parseBehaviour( const std::string & text, Behaviour * out )
{
    for ( const Behaviour b : { Behaviour::CHASE, Behaviour::KICK, Behaviour::STILL } )
    {
        if ( text == behaviourName( b ) )
        {
            *out = b;
            return true;
        }
    }
    // The output is left untouched when nothing matches, so a caller's earlier value survives.
    return false;
}

std::string
formatCoord( const double value )
{
    // Rounds to four decimals: 1.23456 becomes 12345.6, then 12346, then 1.2346. A value such as
    // -0.00001 rounds to negative zero, which compares equal to 0 and is replaced below.
    double r = std::round( value * 10000.0 ) / 10000.0;
    if ( r == 0.0 || ! std::isfinite( r ) ) r = 0.0; // no "-0", never "nan"
    return formatNumber( r );
}

FieldMeasures
readFieldMeasures( const ParamList & s )
{
    FieldMeasures m;
    m.ball_decay = s.number( "ball_decay", 0.94 );
    m.ball_speed_max = s.number( "ball_speed_max", 3.0 );
    m.ball_accel_max = s.number( "ball_accel_max", 2.7 );
    m.ball_size = s.number( "ball_size", 0.085 );
    m.goal_width = s.number( "goal_width", 14.02 );
    m.kick_power_rate = s.number( "kick_power_rate", 0.027 );
    m.max_power = s.number( "maxpower", 100.0 );
    m.catch_length = s.number( "catchable_area_l", 1.2 );
    m.catch_width = s.number( "catchable_area_w", 1.0 );
    m.catch_probability = s.number( "catch_probability", 1.0 );
    m.catch_ban_cycle = static_cast< long >( s.number( "catch_ban_cycle", 5 ) );
    m.corner_kick_margin = s.number( "ckick_margin", 1.0 );
    m.ball_stuck_area = s.number( "ball_stuck_area", 3.0 );
    // Switches are announced as numbers; anything other than 0 turns them on.
    m.kick_off_offside = s.number( "forbid_kick_off_offside", 1.0 ) != 0.0;
    m.drop_ball_time = static_cast< long >( s.number( "drop_ball_time", 100 ) );
    // a decay of 1 or more would never stop the ball
    if ( ! ( m.ball_decay >= 0.0 && m.ball_decay < 1.0 ) ) m.ball_decay = 0.94;
    // The test is written as a negated comparison because comparisons with NaN are false: this way
    // NaN falls back to the default too, which a plain "<= 0" would let through.
    if ( ! ( m.ball_speed_max > 0.0 ) ) m.ball_speed_max = 3.0;
    if ( ! ( m.ball_accel_max > 0.0 ) ) m.ball_accel_max = 2.7;
    if ( ! ( m.ball_size >= 0.0 && m.ball_size < 10.0 ) ) m.ball_size = 0.085;
    if ( ! ( m.max_power > 0.0 && m.max_power < 1.0e6 ) ) m.max_power = 100.0;
    // A value out of range is replaced by the default, not by the nearest bound: a rate of 12
    // becomes 0.027, not 10.
    if ( ! ( m.kick_power_rate >= 0.0 && m.kick_power_rate < 10.0 ) ) m.kick_power_rate = 0.027;
    if ( ! ( m.catch_length >= 0.0 && m.catch_length < 100.0 ) ) m.catch_length = 1.2;
    if ( ! ( m.catch_width >= 0.0 && m.catch_width < 100.0 ) ) m.catch_width = 1.0;
    if ( ! ( m.corner_kick_margin >= 0.0 && m.corner_kick_margin < HALF_WIDTH ) ) m.corner_kick_margin = 1.0;
    // Cycle counts are clamped instead: -3 becomes 0 and 2000000 becomes 1000000.
    m.catch_ban_cycle = std::max( 0L, std::min( 1000000L, m.catch_ban_cycle ) );
    m.drop_ball_time = std::max( 0L, std::min( 100000000L, m.drop_ball_time ) );
    return m;
}

// Takes the values as announced, apart from the few bounded at the end. The fallbacks apply to
// parameters that were not announced.
PlayerModels
readPlayerModels( const ParamList & s )
{
    PlayerModels m;
    m.player_accel_max = s.number( "player_accel_max", 1.0 );
    m.player_rand = s.number( "player_rand", 0.1 );
    m.ball_rand = s.number( "ball_rand", 0.05 );
    m.stamina_max = s.number( "stamina_max", 8000.0 );
    m.stamina_capacity = s.number( "stamina_capacity", 130600.0 );
    m.recover_dec_thr = s.number( "recover_dec_thr", 0.3 );
    m.recover_min = s.number( "recover_min", 0.5 );
    m.recover_dec = s.number( "recover_dec", 0.002 );
    m.effort_dec_thr = s.number( "effort_dec_thr", 0.3 );
    m.effort_dec = s.number( "effort_dec", 0.005 );
    m.effort_inc_thr = s.number( "effort_inc_thr", 0.6 );
    m.effort_inc = s.number( "effort_inc", 0.01 );
    m.min_dash_power = s.number( "min_dash_power", 0.0 );
    m.max_dash_power = s.number( "max_dash_power", 100.0 );
    m.min_dash_angle = s.number( "min_dash_angle", -180.0 );
    m.max_dash_angle = s.number( "max_dash_angle", 180.0 );
    m.dash_angle_step = s.number( "dash_angle_step", 1.0 );
    m.side_dash_rate = s.number( "side_dash_rate", 0.4 );
    m.back_dash_rate = s.number( "back_dash_rate", 0.7 );
    m.slowness_left = s.number( "slowness_on_top_for_left_team", 1.0 );
    m.slowness_right = s.number( "slowness_on_top_for_right_team", 1.0 );
    m.min_moment = s.number( "minmoment", -180.0 );
    m.max_moment = s.number( "maxmoment", 180.0 );
    m.min_neck_moment = s.number( "minneckmoment", -180.0 );
    m.max_neck_moment = s.number( "maxneckmoment", 180.0 );
    m.min_neck_angle = s.number( "minneckang", -90.0 );
    m.max_neck_angle = s.number( "maxneckang", 90.0 );
    m.min_power = s.number( "minpower", -100.0 );
    m.min_catch_angle = s.number( "min_catch_angle", -90.0 );
    m.max_catch_angle = s.number( "max_catch_angle", 90.0 );
    m.tackle_dist = s.number( "tackle_dist", 2.0 );
    m.tackle_back_dist = s.number( "tackle_back_dist", 0.0 );
    m.tackle_width = s.number( "tackle_width", 1.25 );
    m.tackle_exponent = s.number( "tackle_exponent", 6.0 );
    m.tackle_power_rate = s.number( "tackle_power_rate", 0.027 );
    m.max_tackle_power = s.number( "max_tackle_power", 100.0 );
    m.max_back_tackle_power = s.number( "max_back_tackle_power", 0.0 );
    m.tackle_rand_factor = s.number( "tackle_rand_factor", 2.0 );
    m.foul_exponent = s.number( "foul_exponent", 10.0 );
    // Counts arrive as floating-point numbers and lose their fraction here, so 10.7 becomes 10.
    m.tackle_cycles = static_cast< long >( s.number( "tackle_cycles", 10 ) );
    m.goalie_max_moves = static_cast< long >( s.number( "goalie_max_moves", 2 ) );
    m.say_msg_size = static_cast< long >( s.number( "say_msg_size", 10 ) );
    m.point_to_ban = static_cast< long >( s.number( "point_to_ban", 5 ) );
    m.point_to_duration = static_cast< long >( s.number( "point_to_duration", 20 ) );
    m.visible_angle = s.number( "visible_angle", 90.0 );
    m.use_offside = s.number( "use_offside", 1.0 ) != 0.0;

    // what would stop a step or make it run away is kept in bounds
    m.tackle_cycles = std::max( 0L, std::min( 1000L, m.tackle_cycles ) );
    // Limits from 0 up keep the remaining cycles of the arm, computed as limit minus timer in the
    // messages, small and meaningful.
    m.point_to_ban = std::max( 0L, std::min( 1000000L, m.point_to_ban ) );
    m.point_to_duration = std::max( 0L, std::min( 1000000L, m.point_to_duration ) );
    if ( ! ( m.tackle_width > 0.0 ) ) m.tackle_width = 1.25;
    // This maximum is also what the messages report as the stamina of a player without a client.
    if ( ! ( m.stamina_max > 0.0 ) ) m.stamina_max = 8000.0;
    return m;
}

// Moves the ball and brings it to rest in one go. Both accelerations are cleared along with the
// velocity, since a kick left over in them could carry the ball away from its new place.
void
FieldState::placeBall( const Vec & pos )
{
    ball_pos = pos;
    ball_vel = Vec();
    ball_accel = Vec();
    client_ball_accel = Vec();
    // the referee's placements leave the ball as live as it was: a ball
    // the trainer put down at rest stays the trainer's
}

const PlayerTypeValues &
typeOf( const ParamSet & params, const Player & p )
{
    const std::vector< PlayerTypeValues > & types = params.types();
    // A type id outside the list, negative ones included, falls back to the first type. The list
    // must hold at least one entry, because front() on an empty vector is undefined. The result
    // refers into the parameter set and lives no longer than its list.
    return ( p.type >= 0 && p.type < static_cast< int >( types.size() ) ) ? types[p.type] : types.front();
}

double
kickableArea( const ParamSet & params, const FieldMeasures & measures, const Player & p )
{
    const PlayerTypeValues & t = typeOf( params, p );
    // With a player size of 0.3, a margin of 0.7 and a ball size of 0.085, the ball is kickable up
    // to 1.085 from the player's centre.
    return t.player_size + t.kickable_margin + measures.ball_size;
}

} // namespace standin
