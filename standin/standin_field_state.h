// -*-c++-*-

/*!
  \file standin_field_state.h
  \brief The state of the stand-in's field (ball, players, play mode,
  score, who touched the ball) and what the announced parameters fix for
  it, shared by the parts that play on it: the referee, the stand-in's own
  players, the ball's motion, the players that clients control, the
  collisions and the messages.
*/

#ifndef STANDIN_FIELD_STATE_H
#define STANDIN_FIELD_STATE_H

#include "standin_params.h"

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

struct Vec {
    double x = 0.0;
    double y = 0.0;
};

//! what the players of a team do
enum class Behaviour {
    CHASE, //!< run to a live ball and stop next to it
    KICK,  //!< as CHASE, and kick the ball whenever it is kickable
    STILL  //!< stand where they are put; a still goalie does not catch either
};

//! "chase", "kick" or "still"
const char * behaviourName( Behaviour b );

//! reads "chase", "kick" or "still"; false for anything else
bool parseBehaviour( const std::string & text, Behaviour * out );

//! what a leg was told in this cycle: turns, moves, tackles and dashes take both legs
struct Leg {
    bool busy = false; //!< the leg has its command of the cycle
    bool dash = false;
    double power = 0.0;
    double dir = 0.0; //!< degrees, relative to the body
};

/*!
  What the server keeps of a player that a client controls, as rcssserver
  keeps it: the commands of the cycle, stamina, counts, view, arm and
  attention. Only used while a client controls the player.
*/
struct ClientBody {
    bool on = false;      //!< a client controls the player
    double version = 0.0; //!< the client's protocol version
    // directions in radians, as the real server keeps them (and prints
    // them: whole degrees are cut from the radians)
    double body = 0.0;     //!< the direction a turn gave, taken at the step
    double neck = 0.0;     //!< likewise the neck, relative to the body
    double body_now = 0.0; //!< the direction taken: the player's body in radians
    double neck_now = 0.0;
    Vec accel; //!< the push of the dashes, applied when the player moves
    double stamina = 8000.0;
    double effort = 1.0;
    double recovery = 1.0;
    double capacity = 130600.0;
    Leg left;
    Leg right;
    bool command_done = false; //!< the body command of the cycle is taken
    bool turn_neck_done = false;
    int kick_cycles = 0;
    int tackle_cycles = 0; //!< cycles the player is still tackling
    int goalie_moves = 0;  //!< moves since this goalie caught the ball
    int kick_count = 0;
    int dash_count = 0;
    int turn_count = 0;
    int say_count = 0;
    int turn_neck_count = 0;
    int catch_count = 0;
    int move_count = 0;
    int change_view_count = 0;
    int change_focus_count = 0;
    int tackle_count = 0;
    int attention_count = 0;
    int view_width = 1; //!< 0 narrow, 1 normal, 2 wide
    bool high_quality = true;
    bool synch_see = false;
    double focus_dist = 0.0; //!< change_focus
    double focus_dir = 0.0;  //!< degrees
    long arm_timer = 0;      //!< cycles since the arm last pointed
    int arm_count = 0;
    Vec arm_dest;            //!< the point the arm points to
    char attention_side = 0; //!< attentionto: the player listened to, 0 for none
    int attention_unum = 0;
    bool ball_collide = false; //!< collisions since the last sense_body
    bool player_collide = false;
    bool post_collide = false;
};

struct Player {
    char side = 'l'; //!< 'l' or 'r'
    int unum = 1;
    bool goalie = false;
    int type = 0; //!< player type id
    Vec pos;
    Vec vel;
    double body = 0.0; //!< degrees
    double neck = 0.0; //!< degrees, relative to the body
    int catch_ban = 0; //!< cycles before this goalie may try to catch again
    ClientBody client; //!< the state kept while a client controls the player
};

//! an initial position given on the command line
struct Placement {
    char side = 'l';
    int unum = 1;
    Vec pos;
};

struct FieldConfig {
    std::string left_name = "MORVEL";
    int left_size = 3;
    int left_goalie = 0; //!< uniform number of the goalie, 0 for none
    std::string right_name = "RIVALS";
    int right_size = 2;
    int right_goalie = 1;
    long game_length = 6000; //!< cycles until time_over
    std::vector< Placement > placements;

    /*!
      the real server's models for what clients control and for the ball:
      ball noise (ball_rand), collisions, the speed limit applied only to
      an accelerated ball; needed before any client may join
    */
    bool server_models = false;

    Behaviour left_behaviour = Behaviour::CHASE;
    Behaviour right_behaviour = Behaviour::CHASE;
    double shoot_distance = 25.0; //!< a kicker this close to the opponent goal shoots
    double shot_spread = 0.0;     //!< shots aim within this many metres of the goal centre
    std::uint32_t seed = 1;       //!< kick noise, shot aims and catch chances
};

//! one referee message: the cycle it carries and its text
struct Announcement {
    long cycle = 0;
    std::string text;
};

//! the referee messages of a step or a command
typedef std::vector< Announcement > Said;

/*!
  The measures of ball, goal, kick and catch and the referee's times, read
  once from the announced parameters (readFieldMeasures); a value that
  would stop the ball never or make a step run away is replaced by its
  default.
*/
struct FieldMeasures {
    double ball_decay;
    double ball_speed_max;
    double ball_accel_max;
    double ball_size;
    double goal_width;
    double kick_power_rate;
    double max_power;
    double catch_length;
    double catch_width;
    double catch_probability;
    long catch_ban_cycle;
    double corner_kick_margin;
    double ball_stuck_area;
    bool kick_off_offside;
    long drop_ball_time;
};

//! the measures of server_param
FieldMeasures readFieldMeasures( const ParamList & server );

/*!
  The parameters of rcssserver's models of the players that clients
  control and of the ball's noise (readPlayerModels).
*/
struct PlayerModels {
    double player_accel_max, player_rand, ball_rand, stamina_max, stamina_capacity;
    double recover_dec_thr, recover_min, recover_dec;
    double effort_dec_thr, effort_dec, effort_inc_thr, effort_inc;
    double min_dash_power, max_dash_power, min_dash_angle, max_dash_angle, dash_angle_step;
    double side_dash_rate, back_dash_rate, slowness_left, slowness_right;
    double min_moment, max_moment, min_neck_moment, max_neck_moment, min_neck_angle, max_neck_angle;
    double min_power, min_catch_angle, max_catch_angle;
    double tackle_dist, tackle_back_dist, tackle_width, tackle_exponent, tackle_power_rate;
    double max_tackle_power, max_back_tackle_power, tackle_rand_factor, foul_exponent;
    long tackle_cycles, goalie_max_moves, say_msg_size, point_to_ban, point_to_duration;
    double visible_angle;
    bool use_offside;
};

//! the models' parameters of server_param
PlayerModels readPlayerModels( const ParamList & server );

/*!
  The play on the field as it stands: every part of the field reads and
  changes it, the Field owns it.
*/
struct FieldState {
    FieldConfig config;

    long cycle = 0;
    long stopped = 0;
    std::string mode = "before_kick_off";
    long mode_steps = 0;      //!< referee steps spent in the current mode
    char kick_off_side = 'l'; //!< side of the current (or last) set play; 0 for a drop ball
    int score_l = 0;
    int score_r = 0;

    Vec ball_pos;
    Vec ball_vel;
    Vec ball_accel;         //!< kicks of this step, applied when the ball moves
    Vec client_ball_accel;  //!< the clients' kicks of this cycle
    bool ball_live = false; //!< players chase the ball only after a launch or a kick
    Vec prev_ball_pos;      //!< where the referee last saw the ball
    Vec stuck_pos;          //!< where the ball has stayed since stuck_steps
    long stuck_steps = 0;

    int catcher = -1;     //!< index of the goalie holding the ball
    int own_kick = -1;    //!< the player whose kick is rolling; it does not run after it
    int last_kicker = -1; //!< the last two kickers, as the back-pass rule sees them
    int before_last_kicker = -1;
    int last_toucher = -1; //!< index of the player who touched the ball last
    long last_touch_cycle = -1;
    double last_touch_accel = 0.0;

    std::vector< Player > players; //!< left team first, each in unum order

    long kicks = 0;
    long catches = 0;

    bool joined_l = false; //!< a client has joined the side: its name is the team's
    bool joined_r = false;

    explicit FieldState( const FieldConfig & c )
        : config( c )
    { }

    //! the ball put at pos, at rest, with no kicks pending
    void placeBall( const Vec & pos );
};

//! the player's type (the first one for an unknown id)
const PlayerTypeValues & typeOf( const ParamSet & params, const Player & p );

//! kickable area of a player: its type's size and margin plus the ball size
double kickableArea( const ParamSet & params, const FieldMeasures & measures, const Player & p );

//! a coordinate as the server writes it: 4 decimals, no "-0"
std::string formatCoord( double value );

} // namespace standin

#endif
