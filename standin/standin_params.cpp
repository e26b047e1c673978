// -*-c++-*-

/*!
  \file standin_params.cpp
  \brief Parameter sets and parameter messages of the stand-in server.
*/

#include "standin_params.h"
#include "standin_random.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace standin {

namespace {

// The values a current server (protocol 9.4) announces, in its own order.
std::vector< ParamList::Entry >
default_server_params()
{
    // The names must stay in ascending byte order, where '_' sorts before the lower-case letters
    // (catch_probability before catchable_area_l). with_later() finds its insertion places by
    // binary search, and ParamList::set() puts a new name before the first greater one; both rely
    // on this order. Text values carry their own quotes because the messages copy the value text
    // unchanged.
    return { { "audio_cut_dist", "50" },
             { "auto_mode", "0" },
             { "back_passes", "1" },
             { "ball_accel_max", "2.7" },
             { "ball_decay", "0.94" },
             { "ball_rand", "0.05" },
             { "ball_size", "0.085" },
             { "ball_speed_max", "3" },
             { "ball_weight", "0.2" },
             { "catch_ban_cycle", "5" },
             { "catch_probability", "1" },
             { "catchable_area_l", "1.2" },
             { "catchable_area_w", "1" },
             { "ckick_margin", "1" },
             { "clang_advice_win", "1" },
             { "clang_define_win", "1" },
             { "clang_del_win", "1" },
             { "clang_info_win", "1" },
             { "clang_mess_delay", "50" },
             { "clang_mess_per_cycle", "1" },
             { "clang_meta_win", "1" },
             { "clang_rule_win", "1" },
             { "clang_win_size", "300" },
             { "coach", "1" },
             { "coach_port", "6001" },
             { "coach_w_referee", "0" },
             { "connect_wait", "300" },
             { "control_radius", "2" },
             { "dash_power_rate", "0.006" },
             { "drop_ball_time", "100" },
             { "effort_dec", "0.005" },
             { "effort_dec_thr", "0.3" },
             { "effort_inc", "0.01" },
             { "effort_inc_thr", "0.6" },
             { "effort_init", "1" },
             { "effort_min", "0.6" },
             { "forbid_kick_off_offside", "1" },
             { "free_kick_faults", "1" },
             { "freeform_send_period", "20" },
             { "freeform_wait_period", "600" },
             { "fullstate_l", "0" },
             { "fullstate_r", "0" },
             { "game_log_compression", "0" },
             { "game_log_dated", "1" },
             { "game_log_dir", "\"./\"" },
             { "game_log_fixed", "0" },
             { "game_log_fixed_name", "\"rcssserver\"" },
             { "game_log_version", "6" },
             { "game_logging", "0" },
             { "game_over_wait", "100" },
             { "goal_width", "14.02" },
             { "goalie_max_moves", "2" },
             { "half_time", "300" },
             { "hear_decay", "1" },
             { "hear_inc", "1" },
             { "hear_max", "1" },
             { "inertia_moment", "5" },
             { "keepaway", "0" },
             { "keepaway_length", "20" },
             { "keepaway_log_dated", "1" },
             { "keepaway_log_dir", "\"./\"" },
             { "keepaway_log_fixed", "0" },
             { "keepaway_log_fixed_name", "\"rcssserver\"" },
             { "keepaway_logging", "0" },
             { "keepaway_start", "-1" },
             { "keepaway_width", "20" },
             { "kick_off_wait", "100" },
             { "kick_power_rate", "0.027" },
             { "kick_rand", "0.1" },
             { "kick_rand_factor_l", "1" },
             { "kick_rand_factor_r", "1" },
             { "kickable_margin", "0.7" },
             { "landmark_file", "\"~/.rcssserver-landmark.xml\"" },
             { "log_date_format", "\"%Y%m%d%H%M%S-\"" },
             { "log_times", "0" },
             { "max_goal_kicks", "3" },
             { "maxmoment", "180" },
             { "maxneckang", "90" },
             { "maxneckmoment", "180" },
             { "maxpower", "100" },
             { "minmoment", "-180" },
             { "minneckang", "-90" },
             { "minneckmoment", "-180" },
             { "minpower", "-100" },
             { "nr_extra_halfs", "2" },
             { "nr_normal_halfs", "2" },
             { "offside_active_area_size", "2.5" },
             { "offside_kick_margin", "9.15" },
             { "olcoach_port", "6002" },
             { "old_coach_hear", "0" },
             { "pen_allow_mult_kicks", "1" },
             { "pen_before_setup_wait", "10" },
             { "pen_coach_moves_players", "1" },
             { "pen_dist_x", "42.5" },
             { "pen_max_extra_kicks", "5" },
             { "pen_max_goalie_dist_x", "14" },
             { "pen_nr_kicks", "5" },
             { "pen_random_winner", "0" },
             { "pen_ready_wait", "10" },
             { "pen_setup_wait", "70" },
             { "pen_taken_wait", "150" },
             { "penalty_shoot_outs", "1" },
             { "player_accel_max", "1" },
             { "player_decay", "0.4" },
             { "player_rand", "0.1" },
             { "player_size", "0.3" },
             { "player_speed_max", "1.05" },
             { "player_weight", "60" },
             { "point_to_ban", "5" },
             { "point_to_duration", "20" },
             { "port", "6000" },
             { "prand_factor_l", "1" },
             { "prand_factor_r", "1" },
             { "profile", "0" },
             { "proper_goal_kicks", "0" },
             { "quantize_step", "0.1" },
             { "quantize_step_l", "0.01" },
             { "record_messages", "0" },
             { "recover_dec", "0.002" },
             { "recover_dec_thr", "0.3" },
             { "recover_init", "1" },
             { "recover_min", "0.5" },
             { "recv_step", "10" },
             { "say_coach_cnt_max", "128" },
             { "say_coach_msg_size", "128" },
             { "say_msg_size", "10" },
             { "send_comms", "0" },
             { "send_step", "150" },
             { "send_vi_step", "100" },
             { "sense_body_step", "100" },
             { "simulator_step", "100" },
             { "slow_down_factor", "1" },
             { "slowness_on_top_for_left_team", "1" },
             { "slowness_on_top_for_right_team", "1" },
             { "stamina_inc_max", "45" },
             { "stamina_max", "8000" },
             { "start_goal_l", "0" },
             { "start_goal_r", "0" },
             { "stopped_ball_vel", "0.01" },
             { "synch_micro_sleep", "1" },
             { "synch_mode", "0" },
             { "synch_offset", "60" },
             { "tackle_back_dist", "0" },
             { "tackle_cycles", "10" },
             { "tackle_dist", "2" },
             { "tackle_exponent", "6" },
             { "tackle_power_rate", "0.027" },
             { "tackle_width", "1.25" },
             { "team_actuator_noise", "0" },
             { "team_l_start", "\"\"" },
             { "team_r_start", "\"\"" },
             { "text_log_compression", "0" },
             { "text_log_dated", "1" },
             { "text_log_dir", "\"./\"" },
             { "text_log_fixed", "0" },
             { "text_log_fixed_name", "\"rcssserver\"" },
             { "text_logging", "0" },
             { "use_offside", "1" },
             { "verbose", "0" },
             { "visible_angle", "90" },
             { "visible_distance", "3" },
             { "wind_ang", "0" },
             { "wind_dir", "0" },
             { "wind_force", "0" },
             { "wind_none", "0" },
             { "wind_rand", "0" },
             { "wind_random", "0" } };
}

// Server parameters a current server (19) names only to clients of a later
// protocol than 9, with the version from which it names them and their
// default values.
struct LaterParam {
    const char * name;
    // The first whole protocol version whose named messages carry the parameter. sinceVersion()
    // hands it out and named_param_message() compares it with the client's version.
    int since;
    // Kept as text, like the other defaults, because it goes on the wire as it stands.
    const char * value;
};

// The entries may stand in any order, here by version and then by name, since with_later() looks
// up the place of each one by itself. They are part of the server list whatever the client's
// version is, so buildTypes() can read foul_detect_probability even when no client is told about
// it; only the messages leave them out.
const LaterParam LATER_SERVER_PARAMS[] = { { "ball_stuck_area", 11, "3" },
                                           { "extra_stamina", 12, "50" },
                                           { "max_back_tackle_power", 12, "0" },
                                           { "max_tackle_power", 12, "100" },
                                           { "player_speed_max_min", 12, "0.75" },
                                           { "synch_see_offset", 12, "0" },
                                           { "back_dash_rate", 13, "0.7" },
                                           { "dash_angle_step", 13, "1" },
                                           { "extra_half_time", 13, "100" },
                                           { "max_dash_angle", 13, "180" },
                                           { "max_dash_power", 13, "100" },
                                           { "min_dash_angle", 13, "-180" },
                                           { "min_dash_power", 13, "0" },
                                           { "side_dash_rate", 13, "0.4" },
                                           { "stamina_capacity", 13, "130600" },
                                           { "foul_cycles", 14, "5" },
                                           { "foul_detect_probability", 14, "0.5" },
                                           { "foul_exponent", 14, "10" },
                                           { "golden_goal", 14, "0" },
                                           { "tackle_rand_factor", 14, "2" },
                                           { "red_card_probability", 15, "0" },
                                           { "fixed_teamname_l", 16, "\"\"" },
                                           { "fixed_teamname_r", 16, "\"\"" },
                                           { "illegal_defense_dist_x", 16, "16.5" },
                                           { "illegal_defense_duration", 16, "20" },
                                           { "illegal_defense_number", 16, "0" },
                                           { "illegal_defense_width", 16, "40.32" },
                                           { "max_catch_angle", 17, "90" },
                                           { "min_catch_angle", 17, "-90" },
                                           { "dist_noise_rate", 19, "0.0125" },
                                           { "focus_dist_noise_rate", 19, "0.0125" },
                                           { "land_dist_noise_rate", 19, "0.00125" },
                                           { "land_focus_dist_noise_rate", 19, "0.00125" } };

// With these defaults the kick power range is 0 to 0, so the types share one kick_power_rate and
// one foul_detect_probability, while the catch stretch varies between 1 and 1.3.
const LaterParam LATER_PLAYER_PARAMS[] = {
    { "allow_mult_default_type", 12, "0" },      { "catchable_area_l_stretch_max", 14, "1.3" },
    { "catchable_area_l_stretch_min", 14, "1" }, { "foul_detect_probability_delta_factor", 14, "0" },
    { "kick_power_rate_delta_max", 14, "0" },    { "kick_power_rate_delta_min", 14, "0" }
};

//! the list with the later parameters inserted in name order
std::vector< ParamList::Entry >
with_later( std::vector< ParamList::Entry > entries, const LaterParam * later, const std::size_t n )
{
    // The place is searched again for each entry, because the insertions before it have moved the
    // list. The list stays sorted after every pass, which is what the next binary search needs.
    // The vector was taken by value, so the caller's list is not touched.
    for ( std::size_t i = 0; i < n; ++i )
    {
        const ParamList::Entry e( later[i].name, later[i].value );
        // For example ball_stuck_area lands after ball_speed_max and before ball_weight. A name
        // already in the list would get its second entry behind the first, and find() would go on
        // returning the first.
        entries.insert( std::upper_bound( entries.begin(), entries.end(), e,
                                          []( const ParamList::Entry & a, const ParamList::Entry & b ) {
                                              // Only the names are compared. The default order of
                                              // a pair would look at the value texts as well when
                                              // two names are equal.
                                              return a.first < b.first;
                                          } ),
                        e );
    }
    return entries;
}

// Parameters that only the positional format carries. kickable_area and
// control_radius_width are not listed: they are computed from their parts.
std::vector< ParamList::Entry >
default_extra_params()
{
    // This list needs no order: it is searched by name from front to back, and override() changes
    // only names it already holds, so nothing is ever inserted here. It is kept apart from the
    // server list so that the named server_param does not announce these names.
    return { { "lcm_step", "300" },
             { "quantize_step_dir", "0.1" },
             { "quantize_step_dist_team_l", "0.1" },
             { "quantize_step_dist_team_r", "0.1" },
             { "quantize_step_dist_l_team_l", "0.01" },
             { "quantize_step_dist_l_team_r", "0.01" },
             { "quantize_step_dir_team_l", "0.1" },
             { "quantize_step_dir_team_r", "0.1" } };
}

// Most entries are ranges and factors from which buildTypes() derives the heterogeneous types: a
// pair ending in _min and _max bounds a random delta, and a _factor ties a second value to the
// same delta. The names must be in ascending order, as in the server list. The value of
// player_types given here is overwritten by buildTypes() with the number of types it really makes.
std::vector< ParamList::Entry >
default_player_params()
{
    return { { "dash_power_rate_delta_max", "0" },
             { "dash_power_rate_delta_min", "0" },
             { "effort_max_delta_factor", "-0.004" },
             { "effort_min_delta_factor", "-0.004" },
             { "extra_stamina_delta_max", "50" },
             { "extra_stamina_delta_min", "0" },
             { "inertia_moment_delta_factor", "25" },
             { "kick_rand_delta_factor", "1" },
             { "kickable_margin_delta_max", "0.1" },
             { "kickable_margin_delta_min", "-0.1" },
             { "new_dash_power_rate_delta_max", "0.0008" },
             { "new_dash_power_rate_delta_min", "-0.0012" },
             { "new_stamina_inc_max_delta_factor", "-6000" },
             { "player_decay_delta_max", "0.1" },
             { "player_decay_delta_min", "-0.1" },
             { "player_size_delta_factor", "-100" },
             { "player_speed_max_delta_max", "0" },
             { "player_speed_max_delta_min", "0" },
             { "player_types", "18" },
             { "pt_max", "1" },
             { "random_seed", "1797305692" },
             { "stamina_inc_max_delta_factor", "0" },
             { "subs_max", "3" } };
}

// The 103 values of the positional server_param, in their order.
const char * const POSITIONAL_SERVER[] = { "goal_width",
                                           "inertia_moment",
                                           "player_size",
                                           "player_decay",
                                           "player_rand",
                                           "player_weight",
                                           "player_speed_max",
                                           "player_accel_max",
                                           "stamina_max",
                                           "stamina_inc_max",
                                           "recover_init",
                                           "recover_dec_thr",
                                           "recover_min",
                                           "recover_dec",
                                           "effort_init",
                                           "effort_dec_thr",
                                           "effort_min",
                                           "effort_dec",
                                           "effort_inc_thr",
                                           "effort_inc",
                                           "kick_rand",
                                           "team_actuator_noise",
                                           "prand_factor_l",
                                           "prand_factor_r",
                                           "kick_rand_factor_l",
                                           "kick_rand_factor_r",
                                           "ball_size",
                                           "ball_decay",
                                           "ball_rand",
                                           "ball_weight",
                                           "ball_speed_max",
                                           "ball_accel_max",
                                           "dash_power_rate",
                                           "kick_power_rate",
                                           "kickable_margin",
                                           "control_radius",
                                           "control_radius_width",
                                           "maxpower",
                                           "minpower",
                                           "maxmoment",
                                           "minmoment",
                                           "maxneckmoment",
                                           "minneckmoment",
                                           "maxneckang",
                                           "minneckang",
                                           "visible_angle",
                                           "visible_distance",
                                           "wind_dir",
                                           "wind_force",
                                           "wind_ang",
                                           "wind_rand",
                                           "kickable_area",
                                           "catchable_area_l",
                                           "catchable_area_w",
                                           "catch_probability",
                                           "goalie_max_moves",
                                           "ckick_margin",
                                           "offside_active_area_size",
                                           "wind_none",
                                           "wind_random",
                                           "say_coach_cnt_max",
                                           "say_coach_msg_size",
                                           "clang_win_size",
                                           "clang_define_win",
                                           "clang_meta_win",
                                           "clang_advice_win",
                                           "clang_info_win",
                                           "clang_mess_delay",
                                           "clang_mess_per_cycle",
                                           "half_time",
                                           "simulator_step",
                                           "send_step",
                                           "recv_step",
                                           "sense_body_step",
                                           "lcm_step",
                                           "say_msg_size",
                                           "hear_max",
                                           "hear_inc",
                                           "hear_decay",
                                           "catch_ban_cycle",
                                           "slow_down_factor",
                                           "use_offside",
                                           "forbid_kick_off_offside",
                                           "offside_kick_margin",
                                           "audio_cut_dist",
                                           "quantize_step",
                                           "quantize_step_l",
                                           "quantize_step_dir",
                                           "quantize_step_dist_team_l",
                                           "quantize_step_dist_team_r",
                                           "quantize_step_dist_l_team_l",
                                           "quantize_step_dist_l_team_r",
                                           "quantize_step_dir_team_l",
                                           "quantize_step_dir_team_r",
                                           "coach",
                                           "coach_w_referee",
                                           "old_coach_hear",
                                           "send_vi_step",
                                           "start_goal_l",
                                           "start_goal_r",
                                           "fullstate_l",
                                           "fullstate_r",
                                           "drop_ball_time" };

// Server parameters that the server names only to clients of protocol 9 and later.
const char * const SINCE_VERSION_9[] = { "auto_mode",
                                         "connect_wait",
                                         "game_over_wait",
                                         "keepaway",
                                         "keepaway_length",
                                         "keepaway_log_dated",
                                         "keepaway_log_dir",
                                         "keepaway_log_fixed",
                                         "keepaway_log_fixed_name",
                                         "keepaway_logging",
                                         "keepaway_start",
                                         "keepaway_width",
                                         "kick_off_wait",
                                         "nr_extra_halfs",
                                         "nr_normal_halfs",
                                         "pen_allow_mult_kicks",
                                         "pen_before_setup_wait",
                                         "pen_coach_moves_players",
                                         "pen_dist_x",
                                         "pen_max_extra_kicks",
                                         "pen_max_goalie_dist_x",
                                         "pen_nr_kicks",
                                         "pen_random_winner",
                                         "pen_ready_wait",
                                         "pen_setup_wait",
                                         "pen_taken_wait",
                                         "penalty_shoot_outs",
                                         "recover_init",
                                         "team_l_start",
                                         "team_r_start" };

//! the first 32 bits of the golden ratio: the stream of the protocol 14 type values
constexpr std::uint32_t LATER_TYPE_STREAM = 0x9e3779b9u;

//! the observation lengths of every type from protocol 18: 20, 40 and the pitch diagonal
const char * const OBSERVATION_LENGTHS[] = {
    "unum_far_length",         "unum_too_far_length",           "team_far_length",
    "team_too_far_length",     "player_max_observation_length", "ball_vel_far_length",
    "ball_vel_too_far_length", "ball_max_observation_length",   "flag_chg_far_length",
    "flag_chg_too_far_length", "flag_max_observation_length"
};

//! the noise rates of every type from protocol 19: the server parameters of the same names
const char * const NOISE_RATES[] = { "dist_noise_rate", "focus_dist_noise_rate", "land_dist_noise_rate",
                                     "land_focus_dist_noise_rate" };

// The positional server_param leaves these slots at -1.
bool
unused_positional_slot( const std::string & name )
{
    // The numbers 17 and 18 are the lengths of the two prefixes and must change with them.
    // quantize_step and quantize_step_l match neither prefix, so they keep their announced values.
    return name.compare( 0, 17, "quantize_step_dir" ) == 0 || name.compare( 0, 18, "quantize_step_dist" ) == 0;
}

// The 19 values of the positional player_param, in their order.
const char * const POSITIONAL_PLAYER[] = { "player_types",
                                           "subs_max",
                                           "pt_max",
                                           "player_speed_max_delta_min",
                                           "player_speed_max_delta_max",
                                           "stamina_inc_max_delta_factor",
                                           "player_decay_delta_min",
                                           "player_decay_delta_max",
                                           "inertia_moment_delta_factor",
                                           "dash_power_rate_delta_min",
                                           "dash_power_rate_delta_max",
                                           "player_size_delta_factor",
                                           "kickable_margin_delta_min",
                                           "kickable_margin_delta_max",
                                           "kick_rand_delta_factor",
                                           "extra_stamina_delta_min",
                                           "extra_stamina_delta_max",
                                           "effort_max_delta_factor",
                                           "effort_min_delta_factor" };

//! the extra stamina of the default type
constexpr double BASE_EXTRA_STAMINA = 50.0;

//! the announced text of a number read back, so announcement and use agree
double
announced( const double value )
{
    // formatNumber() keeps six significant digits, so a sum such as 0.4123456789 is announced as
    // 0.412346 and becomes exactly that number here. Without this step the simulation would go on
    // with digits that no client was told.
    return std::strtod( formatNumber( value ).c_str(), nullptr );
}

//! the eleven values of a player type that every protocol announces, in message order, with their names
std::vector< std::pair< const char *, double > >
named_values( const PlayerTypeValues & t )
{
    // The order is part of the wire format: below version 8 playerTypeMessage() sends only the
    // numbers, and a client can tell them apart only by their position. A value that came with a
    // later protocol must not be added here, since it would then reach the older clients too. The
    // name pointers refer to string literals and so outlive the vector.
    return { { "player_speed_max", t.player_speed_max },
             { "stamina_inc_max", t.stamina_inc_max },
             { "player_decay", t.player_decay },
             { "inertia_moment", t.inertia_moment },
             { "dash_power_rate", t.dash_power_rate },
             { "player_size", t.player_size },
             { "kickable_margin", t.kickable_margin },
             { "kick_rand", t.kick_rand },
             { "extra_stamina", t.extra_stamina },
             { "effort_max", t.effort_max },
             { "effort_min", t.effort_min } };
}

} // namespace

std::string
formatNumber( const double value )
{
    std::ostringstream os;
    os << value;
    return os.str();
}

// The lists are completed with the later parameters first, because buildTypes() reads the ranges,
// factors and the seed out of them.
ParamSet::ParamSet()
    : M_server( with_later( default_server_params(),
                            LATER_SERVER_PARAMS,
                            sizeof( LATER_SERVER_PARAMS ) / sizeof( LATER_SERVER_PARAMS[0] ) ) ),
      M_extra( default_extra_params() ),
      M_player( with_later( default_player_params(),
                            LATER_PLAYER_PARAMS,
                            sizeof( LATER_PLAYER_PARAMS ) / sizeof( LATER_PLAYER_PARAMS[0] ) ) )
{
    // The count matches the default of player_types. The types made here follow the default
    // parameters; override() changes only the lists, so buildTypes() has to run again before an
    // override shows in the types.
    buildTypes( 18 );
}

// Gives the first whole protocol version whose named messages carry the parameter. Server and
// player names share this one lookup, so a name means the same version in both messages. The
// tables are searched in turn and the first match wins: auto_mode gives 9, ball_stuck_area 11 and
// kick_power_rate_delta_max 14.
int
ParamSet::sinceVersion( const std::string & name )
{
    for ( const char * n : SINCE_VERSION_9 )
    {
        if ( name == n ) return 9;
    }
    for ( const LaterParam & p : LATER_SERVER_PARAMS )
    {
        if ( name == p.name ) return p.since;
    }
    for ( const LaterParam & p : LATER_PLAYER_PARAMS )
    {
        if ( name == p.name ) return p.since;
    }
    // Version 8 is the first with named messages, so a name in none of the tables goes to every
    // client that gets them. That includes a name which override() has added.
    return 8;
}

// Takes "name=value" and changes the text in one of the lists. The result tells only whether the
// form was right: an unknown name is added and a value that is no number is stored as it is. In
// that case number() falls back to its default, while the messages carry the stored text. The
// player types are not rebuilt here.
bool
ParamSet::override( const std::string & assignment, const bool in_player )
{
    const std::string::size_type eq = assignment.find( '=' );
    // An assignment without '=' or with nothing before it is refused before any list is changed.
    if ( eq == std::string::npos || eq == 0 ) return false;
    const std::string name = assignment.substr( 0, eq );
    // The first '=' splits the text, so "a=b=c" gives the name "a" and the value "b=c". Nothing
    // after the '=' gives an empty value, for which number() returns its default.
    const std::string value = assignment.substr( eq + 1 );

    if ( in_player )
    {
        // Unknown names are accepted here too and join the named player_param in sorted order. An
        // override of player_types lasts only until the next buildTypes(), which writes its own
        // count.
        M_player.set( name, value );
    }
    else if ( ! M_server.find( name ) && M_extra.find( name ) )
    {
        // Only a name that the server list lacks and this list knows comes here, such as lcm_step.
        // In the server list it would also appear in the named messages, which do not carry it.
        M_extra.set( name, value );
    }
    else
    {
        // Known server names are replaced and unknown ones inserted. The positional message looks
        // here first, so an added kickable_area or control_radius_width is sent in place of the
        // computed value.
        M_server.set( name, value );
    }
    return true;
}

// Rebuilds all player types from the current lists, the default type first and then the ones that
// vary it. The same lists and the same count give the same types again, because both generators
// are seeded afresh on each call. References into the earlier M_types must not be used after it,
// since the vector is cleared and filled anew.
void
ParamSet::buildTypes( int count )
{
    // at least the default type; a bounded number of messages
    count = std::max( 1, std::min( count, 1000 ) );
    // Written after the limits are applied, so that the announced number equals the number of
    // types made: 0 is announced as 1 and 5000 as 1000.
    M_player.set( "player_types", std::to_string( count ) );

    const ParamList & s = M_server;
    const ParamList & p = M_player;

    PlayerTypeValues base;
    base.id = 0;
    // Each base value is read back from its announced text before any delta is added, so the
    // default type and the varied ones start from the number that the clients see. The second
    // argument of number() steps in when an override is no finite number.
    base.player_speed_max = announced( s.number( "player_speed_max", 1.05 ) );
    base.stamina_inc_max = announced( s.number( "stamina_inc_max", 45.0 ) );
    base.player_decay = announced( s.number( "player_decay", 0.4 ) );
    base.inertia_moment = announced( s.number( "inertia_moment", 5.0 ) );
    base.dash_power_rate = announced( s.number( "dash_power_rate", 0.006 ) );
    base.player_size = announced( s.number( "player_size", 0.3 ) );
    base.kickable_margin = announced( s.number( "kickable_margin", 0.7 ) );
    base.kick_rand = announced( s.number( "kick_rand", 0.1 ) );
    base.extra_stamina = BASE_EXTRA_STAMINA;
    // The default type takes its upper effort limit from effort_init, as the server list has no
    // effort_max.
    base.effort_max = announced( s.number( "effort_init", 1.0 ) );
    base.effort_min = announced( s.number( "effort_min", 0.6 ) );
    base.kick_power_rate = announced( s.number( "kick_power_rate", 0.027 ) );
    base.foul_detect_probability = announced( s.number( "foul_detect_probability", 0.5 ) );
    // A factor of 1 leaves the catchable length of the default type as the server parameters give
    // it.
    base.catchable_area_l_stretch = 1.0;

    M_types.clear();
    // The default type goes first, and the loop below adds the others by rising id, so the index
    // of a type in M_types equals its id.
    M_types.push_back( base );

    // The heterogeneous types vary the default type within the ranges of
    // player_param, drawn from its random_seed so that a run repeats.
    Random rng( static_cast< std::uint32_t >( p.number( "random_seed", 1 ) ) );
    // the values protocol 14 added come from a stream of their own, so
    // that the older values stay what they were
    Random later( static_cast< std::uint32_t >( p.number( "random_seed", 1 ) ) ^ LATER_TYPE_STREAM );
    // Each pass makes its draws in a fixed order. The order belongs to the result: a draw added to
    // or taken from rng would move the stream on differently and change the values that follow,
    // for this type and the later ones. With a count of 18 the loop makes the ids 1 to 17; with a
    // count of 1 it does not run.
    for ( int id = 1; id < count; ++id )
    {
        const double d_speed =
            rng.uniform( p.number( "player_speed_max_delta_min", 0 ), p.number( "player_speed_max_delta_max", 0 ) );
        // One draw moves two values in opposite directions, so a stronger dash costs stamina
        // recovery. With the defaults a delta of 0.0008 gives a dash_power_rate of 0.0068 and a
        // stamina_inc_max of 45 - 0.0008 * 6000 = 40.2; a delta of -0.0012 gives 0.0048 and 52.2.
        const double d_dash = rng.uniform( p.number( "new_dash_power_rate_delta_min", 0 ),
                                           p.number( "new_dash_power_rate_delta_max", 0 ) );
        // The same delta goes into inertia_moment. With the defaults 0.1 gives a player_decay of
        // 0.5 and an inertia_moment of 5 + 0.1 * 25 = 7.5.
        const double d_decay =
            rng.uniform( p.number( "player_decay_delta_min", 0 ), p.number( "player_decay_delta_max", 0 ) );
        // A wider kickable margin is paid for with more kick noise: with the defaults 0.1 gives a
        // margin of 0.8 and a kick_rand of 0.2, and -0.1 gives 0.6 and 0.
        const double d_margin =
            rng.uniform( p.number( "kickable_margin_delta_min", 0 ), p.number( "kickable_margin_delta_max", 0 ) );
        // More extra stamina lowers both effort limits by the same amount under the default
        // factors. A delta of 50 gives an extra_stamina of 100, an effort_max of 1 - 0.2 = 0.8 and
        // an effort_min of 0.6 - 0.2 = 0.4.
        const double d_extra =
            rng.uniform( p.number( "extra_stamina_delta_min", 0 ), p.number( "extra_stamina_delta_max", 0 ) );

        // Starting from a copy gives every field a value, also those that no delta changes:
        // player_size stays that of the default type.
        PlayerTypeValues t = base;
        t.id = id;
        // The sum is rounded, not the delta, because the sum is what playerTypeMessage() sends.
        // The same holds for the assignments that follow.
        t.player_speed_max = announced( base.player_speed_max + d_speed );
        t.dash_power_rate = announced( base.dash_power_rate + d_dash );
        t.stamina_inc_max =
            announced( base.stamina_inc_max + d_dash * p.number( "new_stamina_inc_max_delta_factor", 0 ) );
        t.player_decay = announced( base.player_decay + d_decay );
        t.inertia_moment = announced( base.inertia_moment + d_decay * p.number( "inertia_moment_delta_factor", 0 ) );
        t.kickable_margin = announced( base.kickable_margin + d_margin );
        t.kick_rand = announced( base.kick_rand + d_margin * p.number( "kick_rand_delta_factor", 0 ) );
        t.extra_stamina = announced( base.extra_stamina + d_extra );
        t.effort_max = announced( base.effort_max + d_extra * p.number( "effort_max_delta_factor", 0 ) );
        t.effort_min = announced( base.effort_min + d_extra * p.number( "effort_min_delta_factor", 0 ) );

        // This delta must be drawn from later and not from rng. It feeds the foul probability as
        // well, through its factor, just as the older deltas feed their second values.
        const double d_kick =
            later.uniform( p.number( "kick_power_rate_delta_min", 0 ), p.number( "kick_power_rate_delta_max", 0 ) );
        t.kick_power_rate = announced( base.kick_power_rate + d_kick );
        t.foul_detect_probability =
            announced( base.foul_detect_probability + d_kick * p.number( "foul_detect_probability_delta_factor", 0 ) );
        // The stretch is drawn directly from its range instead of being added to the default
        // type's 1. If both bounds are unreadable the range shrinks to 1 and no type is stretched.
        t.catchable_area_l_stretch = announced( later.uniform( p.number( "catchable_area_l_stretch_min", 1 ),
                                                               p.number( "catchable_area_l_stretch_max", 1 ) ) );
        // The finished type is copied into the vector, so every field has to be set before this
        // line.
        M_types.push_back( t );
    }
}

namespace {

//! the named form of a parameter message, "HEAD (name value)...)", for version 8 and later
std::string
named_param_message( const char * head, const ParamList & list, const double version )
{
    // The head brings its own opening parenthesis and the last line closes it, which gives for
    // example "(server_param (audio_cut_dist 50)(audio_mode ...)" in shape: one blank after the
    // head and none between the groups.
    std::string msg = head;
    msg += ' ';
    // as the real server, which names a parameter from its whole version on
    const int whole = static_cast< int >( version );
    for ( const ParamList::Entry & e : list.entries() )
    {
        // Version 13.9 counts as 13, so a parameter known since 14 is left out, while one known
        // since 13 is sent. At version 8 this drops auto_mode and the others that start at 9.
        if ( ParamSet::sinceVersion( e.first ) > whole ) continue;
        // The stored text is copied as it is, so strings keep their quotes and an override reaches
        // the client exactly as it was given.
        msg += '(' + e.first + ' ' + e.second + ')';
    }
    msg += ')';
    return msg;
}

} // namespace

// From version 8 on the client gets the named list. Older clients get bare values in the order of
// POSITIONAL_SERVER, where a value has meaning only by its place. Each name must therefore add
// exactly one value, whatever the lists contain, or all values after it would be read as something
// else.
std::string
ParamSet::serverParamMessage( const double version ) const
{
    if ( version >= 8.0 ) return named_param_message( "(server_param", M_server, version );

    std::string msg = "(server_param";
    for ( const char * name : POSITIONAL_SERVER )
    {
        const std::string * v = M_server.find( name );
        // The server list comes first and the extra list only fills the gaps. The pointer may
        // still be null afterwards, which the branches below have to expect.
        if ( ! v ) v = M_extra.find( name );
        std::string value;
        // This test and the one for the unused slots come before the test of v, because these
        // names do have a stored value. Otherwise half_time would go out in seconds and
        // quantize_step_dir as 0.1.
        if ( std::string( name ) == "half_time" )
        {
            // in cycles here: seconds times the steps in a second
            const double step = M_server.number( "simulator_step", 100.0 )
                                / std::max( 1.0, M_server.number( "slow_down_factor", 1.0 ) );
            // With the defaults this is 300 * 1000 / 100 + 0.5 = 3000.5, sent as 3000; the added
            // half makes the cast round a positive value to the nearest cycle. A slow_down_factor
            // of 2 halves the step to 50 and gives 6000. The lower limits of 1 keep a zero or
            // negative parameter from becoming a divisor.
            const double cycles = M_server.number( "half_time", 300.0 ) * 1000.0 / std::max( 1.0, step ) + 0.5;
            // The value is limited before the cast, since converting a double that does not fit
            // into a long is undefined behaviour. An override such as half_time=1e300 thus ends at
            // 1000000000.
            value = std::to_string( static_cast< long >( std::max( -1e9, std::min( 1e9, cycles ) ) ) );
        }
        else if ( unused_positional_slot( name ) )
        {
            value = "-1";
        }
        else if ( v )
        {
            value = *v;
        }
        else if ( std::string( name ) == "kickable_area" )
        {
            // With the defaults this is 0.3 + 0.7 + 0.085 = 1.085. It is computed for each
            // message, so overrides of the three parts show in it.
            value = formatNumber( M_server.number( "player_size", 0.3 ) + M_server.number( "kickable_margin", 0.7 )
                                  + M_server.number( "ball_size", 0.085 ) );
        }
        else if ( std::string( name ) == "control_radius_width" )
        {
            // With the defaults this is 2 - 0.3 = 1.7.
            value = formatNumber( M_server.number( "control_radius", 2.0 ) - M_server.number( "player_size", 0.3 ) );
        }
        else
        {
            // A name found nowhere still fills its slot, so that the values behind it keep their
            // places.
            value = "0";
        }
        // The blank goes before each value, which separates the first one from the head and leaves
        // none before the closing parenthesis.
        msg += ' ' + value;
    }
    msg += ')';
    return msg;
}

// Has the same two forms as serverParamMessage(), but needs no computed values. With the defaults
// the positional form starts "(player_param 18 3 1 0 0 0 -0.1 0.1 25", its first number being the
// count that buildTypes() wrote.
std::string
ParamSet::playerParamMessage( const double version ) const
{
    if ( version >= 8.0 ) return named_param_message( "(player_param", M_player, version );

    std::string msg = "(player_param";
    for ( const char * name : POSITIONAL_PLAYER )
    {
        const std::string * v = M_player.find( name );
        // A missing name sends 0 to keep the later values in place. The explicit std::string gives
        // both arms of the choice the same type.
        msg += ' ' + ( v ? *v : std::string( "0" ) );
    }
    msg += ')';
    return msg;
}

// Writes one type in the form the version understands. The named form grows by whole groups, so a
// client of version 19 also gets those of 14 and 18. The positional form has the same eleven
// values without their names. The type's numbers were rounded by announced() when it was built, so
// formatting them here loses nothing.
std::string
ParamSet::playerTypeMessage( const PlayerTypeValues & type, const double version ) const
{
    std::string msg = "(player_type ";
    if ( version >= 8.0 )
    {
        msg += "(id " + std::to_string( type.id ) + ')';
        for ( const auto & v : named_values( type ) )
        {
            msg += '(' + std::string( v.first ) + ' ' + formatNumber( v.second ) + ')';
        }
        // The three values added by protocol 14 are appended after the common ones, so the part
        // that older clients read stays the same for all.
        if ( version >= 14.0 )
        {
            msg += "(kick_power_rate " + formatNumber( type.kick_power_rate ) + ")(foul_detect_probability "
                   + formatNumber( type.foul_detect_probability ) + ")(catchable_area_l_stretch "
                   + formatNumber( type.catchable_area_l_stretch ) + ')';
        }
        if ( version >= 18.0 )
        {
            // The pitch is 105 by 68, so the diagonal is about 125.096. No two points on the pitch
            // are farther apart.
            const double diagonal = std::hypot( 105.0, 68.0 );
            // Entry i belongs to entry i of OBSERVATION_LENGTHS, so the two arrays have to be
            // changed together. For instance the first two are the 20 and 40 of unum_far_length
            // and unum_too_far_length, and the third is the diagonal of team_far_length.
            const double lengths[] = { 20.0, 40.0,     diagonal, diagonal, diagonal, 20.0,
                                       40.0, diagonal, 20.0,     40.0,     diagonal };
            // The loop runs over the lengths and uses the same index for the names, so there must
            // be at least as many names as lengths.
            for ( std::size_t i = 0; i < sizeof( lengths ) / sizeof( lengths[0] ); ++i )
            {
                msg += '(' + std::string( OBSERVATION_LENGTHS[i] ) + ' ' + formatNumber( lengths[i] ) + ')';
            }
        }
        if ( version >= 19.0 )
        {
            // These are used only when a server parameter is missing or unreadable. They stand in
            // the order of NOISE_RATES, whose size the loop limit of 4 has to match.
            const double defaults[] = { 0.0125, 0.0125, 0.00125, 0.00125 };
            for ( std::size_t i = 0; i < 4; ++i )
            {
                // The rates are read from the server list at the time of the message and not from
                // the type. An override therefore shows here without buildTypes(), and is the same
                // for every type.
                msg += '(' + std::string( NOISE_RATES[i] ) + ' '
                       + formatNumber( M_server.number( NOISE_RATES[i], defaults[i] ) ) + ')';
            }
        }
    }
    else
    {
        // The id stands bare in front of the values. The default type with the default parameters
        // reads "(player_type 0 1.05 45 0.4 5 0.006 0.3 0.7 0.1 50 1 0.6)".
        msg += std::to_string( type.id );
        for ( const auto & v : named_values( type ) )
        {
            msg += ' ' + formatNumber( v.second );
        }
    }
    msg += ')';
    return msg;
}

// Picks one number text that a reader of the messages may stumble over. The result points to a
// string literal, so the caller may keep it and must not free it.
const char *
badNumber( Random & rng )
{
    // The texts cover different troubles: values that are not finite, exponents beyond the range
    // of a double, finite values so large that doubling them overflows, the smallest positive
    // double, and integers that do not fit into 32 bits, such as -2147483649, or even into 64.
    static const char * const BAD[] = {
        "nan",         "-nan",        "inf",      "-inf",     "1e999",
        "-1e999",      "1e308",       "-1.7e308", "4.9e-324", "123456789012345678901234567890123456789",
        "99999999999", "-2147483649", "NaN",      "Infinity"
    };
    // The bound is taken from the array itself, so a text added to the list can be drawn without
    // any other change.
    return BAD[rng.below( static_cast< int >( sizeof( BAD ) / sizeof( BAD[0] ) ) )];
}

// Works in three steps: it collects the places of all numbers, picks some of them, and then copies
// the message with the picked ones replaced. At least one number is replaced even with a share of
// 0, and a message without numbers comes back unchanged. Names and parentheses stay as they are,
// so the message keeps its structure.
std::string
corruptNumbers( const std::string & message, Random & rng, const double share )
{
    // A value is a number that follows a blank: the value of a named group,
    // an item of a positional message or a coordinate of a see_global.
    std::vector< std::pair< std::size_t, std::size_t > > values;
    // Starts at 1 because each test looks at the character before; a number at the very start of
    // the message follows no blank and would not count anyway.
    for ( std::size_t i = 1; i < message.size(); ++i )
    {
        // In "(ball_size 0.085)" the name is passed over because it follows a parenthesis, and
        // 0.085 is taken because it follows the blank. A quoted text is passed over at its opening
        // quote.
        if ( message[i - 1] != ' ' || message[i] == ' ' || message[i] == '(' || message[i] == ')' || message[i] == '"' )
        {
            continue;
        }
        std::size_t j = i;
        while ( j < message.size() && message[j] != ' ' && message[j] != '(' && message[j] != ')' )
        {
            ++j;
        }
        // only numbers: words such as the "r" of a goal entry stay
        const std::string token = message.substr( i, j - i );
        char * end = nullptr;
        std::strtod( token.c_str(), &end );
        // The whole token has to be readable: "12" counts, while "12ab" is left alone. The first
        // test rejects a token of which strtod() could read nothing.
        if ( end != token.c_str() && *end == '\0' )
        {
            values.emplace_back( i, j - i );
        }
        // Continues at the character that ended the token. The loop's own step then moves one past
        // it, where a blank at j is again the character before, so in "1 2" the 2 is still found.
        i = j;
    }
    // This return also keeps the draw below from being asked for an index out of zero values.
    if ( values.empty() ) return message;

    std::vector< bool > pick( values.size(), false );
    pick[rng.below( static_cast< int >( values.size() ) )] = true; // at least one
    for ( std::size_t k = 0; k < values.size(); ++k )
    {
        // The share applies to each value on its own, so the number of replacements varies from
        // message to message. The value picked in advance can only stay picked.
        if ( rng.chance( share ) ) pick[k] = true;
    }

    std::string out;
    // The extra 64 characters are only room for longer replacements; the string still grows when
    // they do not suffice.
    out.reserve( message.size() + 64 );
    std::size_t pos = 0;
    // The places were collected from left to right and do not overlap, so one pass suffices. They
    // refer to the unchanged message, which is why replacements of another length do not shift
    // them. If the second number of "(a 1 2)" is picked, "(a 1 " is copied, a bad number such as
    // "nan" follows, and the rest is ")", giving "(a 1 nan)".
    for ( std::size_t k = 0; k < values.size(); ++k )
    {
        if ( ! pick[k] ) continue;
        out.append( message, pos, values[k].first - pos );
        out += badNumber( rng );
        // Moves behind the replaced number, so that its old text is not copied by the next append.
        pos = values[k].first + values[k].second;
    }
    // Copies what follows the last replaced number, including the closing parenthesis. When that
    // number ended the message, pos equals its size and nothing is added.
    out.append( message, pos, std::string::npos );
    return out;
}

} // namespace standin
