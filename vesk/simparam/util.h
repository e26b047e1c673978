// -*-c++-*-

/*!
  \file util.h
  \brief Game-log parameter records and their byte-order and scaling helpers.

  The simulator's game log stores parameter sets as fixed-layout records of
  big-endian (network order) integers.  Real values are scaled to fixed
  point: by 65536 in 32-bit fields (the long scale) and by 16 in 16-bit
  fields (the short scale).  Every field below holds its bytes in network
  order, whatever the host order is.
*/

#ifndef VESK_SIMPARAM_UTIL_H
#define VESK_SIMPARAM_UTIL_H

#include <cstdint>

namespace vesk {
namespace rcg {

typedef std::int16_t Int16; //!< 16-bit value in network order
typedef std::int32_t Int32; //!< 32-bit value in network order

constexpr double SHORT_SCALE = 16.0;
constexpr double LONG_SCALE = 65536.0;

//! host integer -> 16-bit network order (the low 16 bits are kept)
Int16 hitons( const int val );
//! 16-bit network order -> host integer (sign-extended)
int nstohi( const Int16 val );

//! flag -> 16-bit network order 1 or 0
Int16 hbtons( const bool val );
//! 16-bit network order -> flag; any non-zero value is true
bool nstohb( const Int16 val );

/*!
  \brief real -> 16-bit short-scale network order (value * 16, rounded to
  nearest, ties to even).

  Values beyond the range of the field (about +/-2048) are clamped to the
  largest or smallest field value; NaN gives 0.
*/
Int16 hdtons( const double val );
//! 16-bit short-scale network order -> real (value / 16)
double nstohd( const Int16 val );

/*!
  \brief real -> 32-bit long-scale network order (value * 65536, rounded to
  nearest, ties to even).

  Values beyond the range of the field (about +/-32768) are clamped to the
  largest or smallest field value; NaN gives 0.
*/
Int32 hdtonl( const double val );
//! 32-bit long-scale network order -> real (value / 65536)
double nltohd( const Int32 val );

/*!
  \brief 32-bit long-scale -> 16-bit short-scale, both in network order
  (truncated towards zero; clamped to the 16-bit range).
*/
Int16 nltons( const Int32 val );
//! 16-bit short-scale -> 32-bit long-scale, both in network order (exact)
Int32 nstonl( const Int16 val );

//! host 32-bit integer -> network order, unscaled
Int32 hltonl( const std::int32_t val );
//! network order 32-bit integer -> host, unscaled
std::int32_t nltohl( const Int32 val );

/*
  Field conversions used by the record conversions of the parameter sets.
  The field type and the value type select the encoding: a fixed32 field
  for a real, an int16 field for an integer, an int16 field for a flag, and
  an unscaled int32 field for an integer.  Any other combination is refused
  at compile time.
*/
template < typename F, typename T >
void encode( F &, const T & ) = delete;
template < typename F, typename T >
void decode( const F &, T & ) = delete;

inline void
encode( Int32 & field, const double & val )
{
    field = hdtonl( val );
}
inline void
encode( Int16 & field, const int & val )
{
    field = hitons( val );
}
inline void
encode( Int16 & field, const bool & val )
{
    field = hbtons( val );
}
inline void
encode( Int32 & field, const int & val )
{
    field = hltonl( val );
}

inline void
decode( const Int32 & field, double & val )
{
    val = nltohd( field );
}
inline void
decode( const Int16 & field, int & val )
{
    val = nstohi( field );
}
inline void
decode( const Int16 & field, bool & val )
{
    val = nstohb( field );
}
inline void
decode( const Int32 & field, int & val )
{
    val = nltohl( field );
}

/*!
  \struct server_params_t
  \brief the server parameter section of a game log.

  Fields are named after the parameters they carry; fixed32 fields are
  Int32, int16 and flag16 fields are Int16.  The pad fields and `unused`
  are neither written nor read by the conversions.
*/
struct server_params_t {
    Int32 goal_width;
    Int32 inertia_moment;
    Int32 player_size;
    Int32 player_decay;
    Int32 player_rand;
    Int32 player_weight;
    Int32 player_speed_max;
    Int32 player_accel_max;
    Int32 stamina_max;
    Int32 stamina_inc_max;
    Int32 recover_init;
    Int32 recover_dec_thr;
    Int32 recover_min;
    Int32 recover_dec;
    Int32 effort_init;
    Int32 effort_dec_thr;
    Int32 effort_min;
    Int32 effort_dec;
    Int32 effort_inc_thr;
    Int32 effort_inc;
    Int32 kick_rand;
    Int16 team_actuator_noise;
    Int16 pad1;
    Int32 prand_factor_l;
    Int32 prand_factor_r;
    Int32 kick_rand_factor_l;
    Int32 kick_rand_factor_r;
    Int32 ball_size;
    Int32 ball_decay;
    Int32 ball_rand;
    Int32 ball_weight;
    Int32 ball_speed_max;
    Int32 ball_accel_max;
    Int32 dash_power_rate;
    Int32 kick_power_rate;
    Int32 kickable_margin;
    Int32 control_radius;
    Int32 control_radius_width;
    Int32 maxpower;
    Int32 minpower;
    Int32 maxmoment;
    Int32 minmoment;
    Int32 maxneckmoment;
    Int32 minneckmoment;
    Int32 maxneckang;
    Int32 minneckang;
    Int32 visible_angle;
    Int32 visible_distance;
    Int32 wind_dir;
    Int32 wind_force;
    Int32 wind_ang;
    Int32 wind_rand;
    Int32 kickable_area;
    Int32 catchable_area_l;
    Int32 catchable_area_w;
    Int32 catch_probability;
    Int16 goalie_max_moves;
    Int16 pad2;
    Int32 ckick_margin;
    Int32 offside_active_area_size;
    Int16 wind_none;
    Int16 wind_random;
    Int16 say_coach_cnt_max;
    Int16 say_coach_msg_size;
    Int16 clang_win_size;
    Int16 clang_define_win;
    Int16 clang_meta_win;
    Int16 clang_advice_win;
    Int16 clang_info_win;
    Int16 clang_mess_delay;
    Int16 clang_mess_per_cycle;
    Int16 half_time;
    Int16 simulator_step;
    Int16 send_step;
    Int16 recv_step;
    Int16 sense_body_step;
    Int16 lcm_step;
    Int16 say_msg_size;
    Int16 hear_max;
    Int16 hear_inc;
    Int16 hear_decay;
    Int16 catch_ban_cycle;
    Int16 slow_down_factor;
    Int16 use_offside;
    Int16 forbid_kick_off_offside;
    Int16 pad3;
    Int32 offside_kick_margin;
    Int32 audio_cut_dist;
    Int32 quantize_step;
    Int32 quantize_step_l;
    Int32 quantize_step_dir;
    Int32 quantize_step_dist_team_l;
    Int32 quantize_step_dist_team_r;
    Int32 quantize_step_dist_l_team_l;
    Int32 quantize_step_dist_l_team_r;
    Int32 quantize_step_dir_team_l;
    Int32 quantize_step_dir_team_r;
    Int16 coach;
    Int16 coach_w_referee;
    Int16 old_coach_hear;
    Int16 send_vi_step;
    Int32 slowness_on_top_for_left_team;
    Int32 slowness_on_top_for_right_team;
    Int32 keepaway_length;
    Int32 keepaway_width;
    Int32 unused[6]; //!< 24 bytes this system neither writes nor reads
    Int16 start_goal_l;
    Int16 start_goal_r;
    Int16 fullstate_l;
    Int16 fullstate_r;
    Int16 drop_ball_time;
    Int16 synch_mode;
    Int16 synch_offset;
    Int16 synch_micro_sleep;
    Int16 point_to_ban;
    Int16 point_to_duration;
};

/*!
  \struct player_params_t
  \brief the heterogeneous-player parameter section of a game log.
*/
struct player_params_t {
    Int16 player_types;
    Int16 subs_max;
    Int16 pt_max;
    Int16 pad1;
    Int32 player_speed_max_delta_min;
    Int32 player_speed_max_delta_max;
    Int32 stamina_inc_max_delta_factor;
    Int32 player_decay_delta_min;
    Int32 player_decay_delta_max;
    Int32 inertia_moment_delta_factor;
    Int32 dash_power_rate_delta_min;
    Int32 dash_power_rate_delta_max;
    Int32 player_size_delta_factor;
    Int32 kickable_margin_delta_min;
    Int32 kickable_margin_delta_max;
    Int32 kick_rand_delta_factor;
    Int32 extra_stamina_delta_min;
    Int32 extra_stamina_delta_max;
    Int32 effort_max_delta_factor;
    Int32 effort_min_delta_factor;
    Int32 random_seed; //!< unscaled
    Int32 new_dash_power_rate_delta_min;
    Int32 new_dash_power_rate_delta_max;
    Int32 new_stamina_inc_max_delta_factor;
};

/*!
  \struct player_type_t
  \brief one player type of a game log.
*/
struct player_type_t {
    Int16 id;
    Int16 pad1;
    Int32 player_speed_max;
    Int32 stamina_inc_max;
    Int32 player_decay;
    Int32 inertia_moment;
    Int32 dash_power_rate;
    Int32 player_size;
    Int32 kickable_margin;
    Int32 kick_rand;
    Int32 extra_stamina;
    Int32 effort_max;
    Int32 effort_min;
};

} // namespace rcg
} // namespace vesk

#endif
