// -*-c++-*-

/*!
  \file standin_field.h
  \brief The simulated field of the stand-in server: ball, two teams, play
  mode with its referee, and the whole-field messages built from them.
*/

#ifndef STANDIN_FIELD_H
#define STANDIN_FIELD_H

#include "standin_params.h"
#include "standin_random.h"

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
    CHASE,  //!< run to a live ball and stop next to it
    KICK,   //!< as CHASE, and kick the ball whenever it is kickable
    STILL   //!< stand where they are put; a still goalie does not catch either
};

//! "chase", "kick" or "still"
const char * behaviourName( Behaviour b );

//! reads "chase", "kick" or "still"; false for anything else
bool parseBehaviour( const std::string & text, Behaviour * out );

//! what a leg was told in this cycle: turns, moves, tackles and dashes take both legs
struct Leg {
    bool busy = false;   //!< the leg has its command of the cycle
    bool dash = false;
    double power = 0.0;
    double dir = 0.0;    //!< degrees, relative to the body
};

/*!
  What the server keeps of a player that a client controls, as rcssserver
  keeps it: the commands of the cycle, stamina, counts, view, arm and
  attention. Only used while a client controls the player.
*/
struct ClientBody {
    bool on = false;             //!< a client controls the player
    double version = 0.0;        //!< the client's protocol version
    // directions in radians, as the real server keeps them (and prints
    // them: whole degrees are cut from the radians)
    double body = 0.0;           //!< the direction a turn gave, taken at the step
    double neck = 0.0;           //!< likewise the neck, relative to the body
    double body_now = 0.0;       //!< the direction taken: the player's body in radians
    double neck_now = 0.0;
    Vec accel;                   //!< the push of the dashes, applied when the player moves
    double stamina = 8000.0;
    double effort = 1.0;
    double recovery = 1.0;
    double capacity = 130600.0;
    Leg left;
    Leg right;
    bool command_done = false;   //!< the body command of the cycle is taken
    bool turn_neck_done = false;
    int kick_cycles = 0;
    int tackle_cycles = 0;       //!< cycles the player is still tackling
    int goalie_moves = 0;        //!< moves since this goalie caught the ball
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
    int view_width = 1;          //!< 0 narrow, 1 normal, 2 wide
    bool high_quality = true;
    bool synch_see = false;
    double focus_dist = 0.0;     //!< change_focus
    double focus_dir = 0.0;      //!< degrees
    long arm_timer = 0;          //!< cycles since the arm last pointed
    int arm_count = 0;
    Vec arm_dest;                //!< the point the arm points to
    char attention_side = 0;     //!< attentionto: the player listened to, 0 for none
    int attention_unum = 0;
    bool ball_collide = false;   //!< collisions since the last sense_body
    bool player_collide = false;
    bool post_collide = false;
};

struct Player {
    char side = 'l';     //!< 'l' or 'r'
    int unum = 1;
    bool goalie = false;
    int type = 0;        //!< player type id
    Vec pos;
    Vec vel;
    double body = 0.0;   //!< degrees
    double neck = 0.0;   //!< degrees, relative to the body
    int catch_ban = 0;   //!< cycles before this goalie may try to catch again
    ClientBody client;   //!< the state kept while a client controls the player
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
    int left_goalie = 0;          //!< uniform number of the goalie, 0 for none
    std::string right_name = "RIVALS";
    int right_size = 2;
    int right_goalie = 1;
    long game_length = 6000;      //!< cycles until time_over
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

/*!
  \brief The field. All state changes go through its operations; every
  operation refuses non-finite input, so the messages built from the state
  always hold finite numbers.

  One step follows the real server's order: first the players' commands of
  the current cycle (catches and kicks, judged on the state the players
  saw), then the clock, the movement of ball and players, and the referee.
  Referee texts that the players' commands cause carry the old cycle, the
  others the cycle the step has reached.
*/
class Field {
public:
    enum MoveResult { MOVE_OK, MOVE_NO_TEAM, MOVE_NO_PLAYER };
    enum JoinResult { JOIN_OK, JOIN_NO_TEAM, JOIN_NO_PLAYER };

    typedef std::vector< Announcement > Said;

private:
    const ParamSet & M_params;
    FieldConfig M_config;
    Random M_rng;

    long M_cycle = 0;
    long M_stopped = 0;
    std::string M_mode = "before_kick_off";
    long M_mode_steps = 0;      //!< referee steps spent in the current mode
    char M_kick_off_side = 'l'; //!< side of the current (or last) set play; 0 for a drop ball
    int M_score_l = 0;
    int M_score_r = 0;

    Vec M_ball_pos;
    Vec M_ball_vel;
    Vec M_ball_accel;           //!< kicks of this step, applied when the ball moves
    bool M_ball_live = false;   //!< players chase the ball only after a launch or a kick
    Vec M_prev_ball_pos;        //!< where the referee last saw the ball
    Vec M_stuck_pos;            //!< where the ball has stayed since M_stuck_steps
    long M_stuck_steps = 0;

    int M_catcher = -1;         //!< index of the goalie holding the ball
    int M_own_kick = -1;        //!< the player whose kick is rolling; it does not run after it
    int M_last_kicker = -1;     //!< the last two kickers, as the back-pass rule sees them
    int M_before_last_kicker = -1;
    int M_last_toucher = -1;    //!< index of the player who touched the ball last
    long M_last_touch_cycle = -1;
    double M_last_touch_accel = 0.0;

    std::vector< Player > M_players; //!< left team first, each in unum order

    long M_kicks = 0;
    long M_catches = 0;

    // clients
    Random M_model_rng;         //!< the noise of the server's models, a stream apart
    Vec M_client_ball_accel;    //!< the clients' kicks of this cycle
    bool M_joined_l = false;    //!< a client has joined the side: its name is the team's
    bool M_joined_r = false;

    //! parameters of the server's models
    struct Models {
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
    } M_models;

    // physics, read once from the announced parameters
    double M_ball_decay;
    double M_ball_speed_max;
    double M_ball_accel_max;
    double M_ball_size;
    double M_goal_width;
    double M_kick_power_rate;
    double M_max_power;
    double M_catch_length;
    double M_catch_width;
    double M_catch_probability;
    long M_catch_ban_cycle;
    double M_corner_kick_margin;
    double M_ball_stuck_area;
    bool M_kick_off_offside;
    long M_drop_ball_time;

public:
    Field( const ParamSet & params, const FieldConfig & config );

    long cycle() const { return M_cycle; }
    long stopped() const { return M_stopped; }
    const std::string & mode() const { return M_mode; }
    bool gameOver() const { return M_mode == "time_over"; }
    const FieldConfig & config() const { return M_config; }
    double goalWidth() const { return M_goal_width; }
    double ballSize() const { return M_ball_size; }
    const Vec & ballPos() const { return M_ball_pos; }
    const Vec & ballVel() const { return M_ball_vel; }
    const std::vector< Player > & players() const { return M_players; }
    int scoreLeft() const { return M_score_l; }
    int scoreRight() const { return M_score_r; }
    long kicks() const { return M_kicks; }
    long catches() const { return M_catches; }
    //! the goalie holding the ball, or nullptr
    const Player * catcher() const { return M_catcher >= 0 ? &M_players[M_catcher] : nullptr; }
    const std::string & teamName( const char side ) const
      { return side == 'l' ? M_config.left_name : M_config.right_name; }

    //! true when the clock stands still in this play mode
    static bool isStoppedMode( const std::string & mode );

    //! true for the texts that "(change_mode ...)" accepts
    static bool isKnownMode( const std::string & mode );

    /*!
      \brief one simulation step: the players act, the cycle advances (or,
      in a stopped play mode, the stopped count), ball and players move,
      the referee judges.
      \param said receives the referee messages of this step
    */
    void step( Said & said );
    //! the same, keeping only the texts
    void step( std::vector< std::string > & said );

    //! trainer: "(start)"; kicks off when the game has not started
    void start( Said & said );
    void start( std::vector< std::string > & said );

    //! trainer: "(change_mode MODE)" with a known mode
    void changeMode( const std::string & mode, Said & said );
    void changeMode( const std::string & mode, std::vector< std::string > & said );

    //! trainer: moves the ball; without a velocity the ball stops
    void moveBall( double x, double y, bool with_vel, double vx, double vy );

    //! trainer: moves one player
    MoveResult movePlayer( const std::string & team, int unum,
                           double x, double y,
                           bool with_body, double body,
                           bool with_vel, double vx, double vy );

    //! trainer: changes the type of one player; the type id is checked by the caller
    MoveResult changePlayerType( const std::string & team, int unum, int type );

    //! "in_field", "goal_l", "goal_r" or "out_of_field"
    std::string ballStatus() const;

    //! kickable area of a player: its type's size and margin plus the ball size
    double kickableArea( const Player & p ) const;

    /*!
      \brief how far from a goalie a ball can be caught: the far corner of
      the catchable rectangle (catchable_area_l long, catchable_area_w
      wide) turned towards the ball
    */
    double catchableArea() const;

    //! true when some player can kick the ball
    bool existKickablePlayer() const;

    /*!
      \brief the body of a whole-field message: goals, ball and players in
      the format of the protocol version, with the closing parenthesis.
      Below 7 as the real server writes it: long names without a goalie
      mark, each player's body and neck (whole degrees) before its velocity.
      \param head "(see_global", "(see" (below 7) or "(ok look"
    */
    std::string visualMessage( const char * head, double version ) const;

    //
    // players that clients control (standin_control.cpp): rcssserver's
    // player model with its parameters and the player's type
    //

    /*!
      \brief the side of a team a client names in its init, as the real
      server gives it, also to an init it refuses then: a name of a side
      that a client joined before, or the name one of the stand-in's teams
      started with, is that side; another name takes the first side nobody
      joined yet, left first, and becomes its name.
      \return 'l', 'r', or 0 when both sides have other names
    */
    char claimSide( const std::string & team );

    /*!
      \brief a client joins the side claimSide gave it. A goalie takes the
      number of its team's goalie (or, in a team without one, the lowest
      number nobody controls, which then keeps goal); a field player the
      lowest number that nobody controls and that is not the goalie's.
      From then on the stand-in does not play that player itself.
      \param index receives the player's index in players()
      \return JOIN_NO_PLAYER when no such number is free
    */
    JoinResult joinClient( char side, bool goalie, double version, int * index );

    //! the client of the player has left: the stand-in plays it again from where it stands
    void leaveClient( int index );

    //! all players of clients as after a rest: stamina, effort and recovery
    void recoverClients();

    // the commands; each takes effect as on the real server, and those
    // that compete for the body command of the cycle return false when it
    // was taken already
    bool clientDash( int index, double power, double dir );
    //! a dash of one leg ('l' or 'r')
    bool clientDashLeg( int index, char leg, double power, double dir );
    bool clientTurn( int index, double moment );
    bool clientKick( int index, double power, double dir, Said & said );
    bool clientCatch( int index, double dir, Said & said );
    bool clientTackle( int index, double power_or_dir, bool foul, Said & said );
    /*!
      \return the warning or error the real server answers with ("(warning
      moving_to_opponent_field)", "(error too_many_moves)"), else empty
    */
    std::string clientMove( int index, double x, double y );
    void clientTurnNeck( int index, double moment );
    //! width 0 narrow, 1 normal, 2 wide; quality -1 unsaid, 0 low, 1 high
    void clientChangeView( int index, int width, int quality );
    void clientChangeFocus( int index, double dist, double dir );
    void clientSay( int index, const std::string & message );
    void clientPointTo( int index, bool on, double dist, double dir );
    /*!
      \param side 'l' or 'r', 'o' for the own team, 'p' for the opponents, 0
      for a team named by team; on false turns the attention off
    */
    void clientAttentionTo( int index, bool on, char side, const std::string & team, int unum );
    void clientSynchSee( int index );

    //! "(sense_body T ...)" of the player, in the format of the client's version
    std::string senseBodyMessage( int index ) const;
    //! "(fullstate T ...)" for the player, in the format of its version; empty below 5
    std::string fullStateMessage( int index ) const;
    //! "(score T OUR THEIRS)" for the player
    std::string scoreMessage( int index ) const;
    //! the collisions since the last sense_body are forgotten
    void clearCollisionFlags();

private:
    const PlayerTypeValues & typeOf( const Player & p ) const;
    Behaviour behaviourOf( const Player & p ) const;
    double playerSpeed( const Player & p ) const;
    Player * findPlayer( const std::string & team, int unum, MoveResult * result );

    // play modes (standin_referee.cpp)
    void setMode( const std::string & mode, long cycle, Said & said );
    void announce( const std::string & text, long cycle, Said & said );
    void placeBall( const Vec & pos );
    void endPause( Said & said );
    void judge( Said & said );
    void judgeSetPlay( Said & said );
    void judgeTouchLines( Said & said );
    void dropBall( Vec pos, long cycle, Said & said );
    void awardFreeKick( char side, Vec pos, long cycle, Said & said );
    void awardGoalKick( char side, Vec pos, Said & said );
    void awardCornerKick( char side, Vec pos, Said & said );
    void touch( int index, double accel, long cycle );
    void clearPlayersFromBall( char side );
    void placePlayersForGoalKick( char defending_side );
    void placePlayersInTheirField();
    void placePlayersInField();

    // players (standin_players.cpp)
    bool playersMayAct() const;
    bool mayKick( const Player & p ) const;
    void playerCommands( Said & said );
    bool tryCatch( int index, Said & said );
    bool isBackPass( int goalie ) const;
    Vec kickAccel( const Player & p );
    Vec kickTarget( const Player & p, double * speed );
    void moveBallOneStep();
    void movePlayers();

    // clients (standin_control.cpp)
    void readModels();
    void recover( Player & p );
    void applyDash( Player & p );
    void beginClientStep();
    void turnClients();
    void keepClientsInTheirHalf();
    void moveClients();
    void endClientStep();
    void collisions();
    double maxAccel( const Player & p ) const;
    double maxSpeed( const Player & p ) const;
    double dashAccelMagnitude( const Player & p, const Leg & leg, double consumed ) const;
    //! the referee's view of a kick or tackle of a client: touches, set plays, back passes
    void clientKickTaken( int index, const Vec & accel, Said & said );
    //! rcssserver's kick noise on accel: at most scale * ( pos_rate + the ball's speed rate )
    void addKickNoise( Vec & accel, double scale, double pos_rate );
    bool clientMayActOnBall() const;
    std::string clientState( const Player & p, int version ) const;
};

//! a coordinate as the server writes it: 4 decimals, no "-0"
std::string formatCoord( double value );

}

#endif
