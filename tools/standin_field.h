// -*-c++-*-

/*!
  \file standin_field.h
  \brief The simulated field of the stand-in server: ball, two teams, play
  mode with its referee, and the whole-field messages built from them.
*/

#ifndef STANDIN_FIELD_H
#define STANDIN_FIELD_H

#include "standin_params.h"

#include <string>
#include <vector>

namespace standin {

struct Vec {
    double x = 0.0;
    double y = 0.0;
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
};

/*!
  \brief The field. All state changes go through its operations; every
  operation refuses non-finite input, so the messages built from the state
  always hold finite numbers.
*/
class Field {
public:
    enum MoveResult { MOVE_OK, MOVE_NO_TEAM, MOVE_NO_PLAYER };

private:
    const ParamSet & M_params;
    FieldConfig M_config;

    long M_cycle = 0;
    long M_stopped = 0;
    std::string M_mode = "before_kick_off";
    long M_mode_steps = 0;      //!< steps spent in the current mode
    int M_score_l = 0;
    int M_score_r = 0;

    Vec M_ball_pos;
    Vec M_ball_vel;
    bool M_ball_live = false;   //!< players chase the ball only while it is live

    std::vector< Player > M_players; //!< left team first, each in unum order

    // physics, read once from the announced parameters
    double M_ball_decay;
    double M_ball_speed_max;
    double M_ball_size;
    double M_goal_width;
    long M_drop_ball_time;

public:
    Field( const ParamSet & params, const FieldConfig & config );

    long cycle() const { return M_cycle; }
    long stopped() const { return M_stopped; }
    const std::string & mode() const { return M_mode; }
    bool gameOver() const { return M_mode == "time_over"; }
    const FieldConfig & config() const { return M_config; }
    double goalWidth() const { return M_goal_width; }
    const Vec & ballPos() const { return M_ball_pos; }
    const Vec & ballVel() const { return M_ball_vel; }
    const std::vector< Player > & players() const { return M_players; }

    //! true when the clock stands still in this play mode
    static bool isStoppedMode( const std::string & mode );

    //! true for the texts that "(change_mode ...)" accepts
    static bool isKnownMode( const std::string & mode );

    /*!
      \brief one simulation step: the cycle advances (or, in a stopped play
      mode, the stopped count), ball and players move, the referee judges.
      \param announcements receives the referee texts of this step
    */
    void step( std::vector< std::string > & announcements );

    //! trainer: "(start)"; kicks off when the game has not started
    void start( std::vector< std::string > & announcements );

    //! trainer: "(change_mode MODE)" with a known mode
    void changeMode( const std::string & mode,
                     std::vector< std::string > & announcements );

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

private:
    void setMode( const std::string & mode,
                  std::vector< std::string > & announcements );
    void judgeBall( std::vector< std::string > & announcements );
    void movePlayers();
    double playerSpeed( const Player & p ) const;
    Player * findPlayer( const std::string & team, int unum, MoveResult * result );
};

//! a coordinate as the server writes it: 4 decimals, no "-0"
std::string formatCoord( double value );

}

#endif
