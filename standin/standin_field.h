// -*-c++-*-

/*!
  \file standin_field.h
  \brief The simulated field of the stand-in server: ball, two teams, play
  mode with its referee, the players that clients control, and the
  whole-field messages built from them.
*/

#ifndef STANDIN_FIELD_H
#define STANDIN_FIELD_H

#include "standin_ball_motion.h"
#include "standin_collisions.h"
#include "standin_controlled_players.h"
#include "standin_field_messages.h"
#include "standin_field_state.h"
#include "standin_own_players.h"
#include "standin_params.h"
#include "standin_random.h"
#include "standin_referee.h"

#include <string>
#include <vector>

namespace standin {

/*!
  \brief The field. All state changes go through its operations; every
  operation refuses non-finite input, so the messages built from the state
  always hold finite numbers. It owns the state (FieldState) and the parts
  that play on it: the referee, the stand-in's own players, the ball's
  motion, the collisions, the players that clients control, and the
  messages.

  One step follows the real server's order: first the players' commands of
  the current cycle (catches and kicks, judged on the state the players
  saw), then the clock, the movement of ball and players, and the referee.
  Referee texts that the players' commands cause carry the old cycle, the
  others the cycle the step has reached.
*/
class Field {
public:
    enum MoveResult { MOVE_OK, MOVE_NO_TEAM, MOVE_NO_PLAYER };

    typedef standin::Said Said;

    typedef ControlledPlayers::JoinResult JoinResult;
    static constexpr JoinResult JOIN_OK = ControlledPlayers::JOIN_OK;
    static constexpr JoinResult JOIN_NO_TEAM = ControlledPlayers::JOIN_NO_TEAM;
    static constexpr JoinResult JOIN_NO_PLAYER = ControlledPlayers::JOIN_NO_PLAYER;

private:
    const ParamSet & M_params;
    FieldState M_state;
    FieldMeasures M_measures; //!< read once from the announced parameters
    PlayerModels M_models;
    Random M_rng;       //!< the play's generator
    Random M_model_rng; //!< the noise of the server's models, a stream apart

    Referee M_referee;
    OwnPlayers M_own;
    BallMotion M_ball;
    Collisions M_collisions;
    ControlledPlayers M_controlled;
    FieldMessages M_messages;

public:
    Field( const ParamSet & params, const FieldConfig & config );

    // the parts keep references to the state and to each other
    Field( const Field & ) = delete;
    Field & operator=( const Field & ) = delete;

    long cycle() const { return M_state.cycle; }
    long stopped() const { return M_state.stopped; }
    const std::string & mode() const { return M_state.mode; }
    bool gameOver() const { return M_state.mode == "time_over"; }
    const FieldConfig & config() const { return M_state.config; }
    double goalWidth() const { return M_measures.goal_width; }
    double ballSize() const { return M_measures.ball_size; }
    const Vec & ballPos() const { return M_state.ball_pos; }
    const Vec & ballVel() const { return M_state.ball_vel; }
    const std::vector< Player > & players() const { return M_state.players; }
    int scoreLeft() const { return M_state.score_l; }
    int scoreRight() const { return M_state.score_r; }
    long kicks() const { return M_state.kicks; }
    long catches() const { return M_state.catches; }
    //! the goalie holding the ball, or nullptr
    const Player * catcher() const { return M_state.catcher >= 0 ? &M_state.players[M_state.catcher] : nullptr; }
    const std::string & teamName( const char side ) const
    {
        return side == 'l' ? M_state.config.left_name : M_state.config.right_name;
    }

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
    MoveResult movePlayer( const std::string & team,
                           int unum,
                           double x,
                           double y,
                           bool with_body,
                           double body,
                           bool with_vel,
                           double vx,
                           double vy );

    //! trainer: changes the type of one player; the type id is checked by the caller
    MoveResult changePlayerType( const std::string & team, int unum, int type );

    //! "in_field", "goal_l", "goal_r" or "out_of_field"
    std::string ballStatus() const;

    //! kickable area of a player: its type's size and margin plus the ball size
    double kickableArea( const Player & p ) const { return standin::kickableArea( M_params, M_measures, p ); }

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
    std::string visualMessage( const char * head, double version ) const { return M_messages.visual( head, version ); }

    //
    // players that clients control (ControlledPlayers): rcssserver's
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
    char claimSide( const std::string & team ) { return M_controlled.claimSide( team ); }

    /*!
      \brief a client joins the side claimSide gave it. A goalie takes the
      number of its team's goalie (or, in a team without one, the lowest
      number nobody controls, which then keeps goal); a field player the
      lowest number that nobody controls and that is not the goalie's.
      From then on the stand-in does not play that player itself.
      \param index receives the player's index in players()
      \return JOIN_NO_PLAYER when no such number is free
    */
    JoinResult joinClient( char side, bool goalie, double version, int * index )
    {
        return M_controlled.join( side, goalie, version, index );
    }

    //! the client of the player has left: the stand-in plays it again from where it stands
    void leaveClient( int index ) { M_controlled.leave( index ); }

    //! all players of clients as after a rest: stamina, effort and recovery
    void recoverClients() { M_controlled.recoverAll(); }

    // the commands; each takes effect as on the real server, and those
    // that compete for the body command of the cycle return false when it
    // was taken already
    bool clientDash( int index, double power, double dir ) { return M_controlled.dash( index, power, dir ); }
    //! a dash of one leg ('l' or 'r')
    bool clientDashLeg( int index, char leg, double power, double dir )
    {
        return M_controlled.dashLeg( index, leg, power, dir );
    }
    bool clientTurn( int index, double moment ) { return M_controlled.turn( index, moment ); }
    bool clientKick( int index, double power, double dir, Said & said )
    {
        return M_controlled.kick( index, power, dir, said );
    }
    bool clientCatch( int index, double dir, Said & said ) { return M_controlled.catchBall( index, dir, said ); }
    bool clientTackle( int index, double power_or_dir, bool foul, Said & said )
    {
        return M_controlled.tackle( index, power_or_dir, foul, said );
    }
    /*!
      \return the warning or error the real server answers with ("(warning
      moving_to_opponent_field)", "(error too_many_moves)"), else empty
    */
    std::string clientMove( int index, double x, double y ) { return M_controlled.move( index, x, y ); }
    void clientTurnNeck( int index, double moment ) { M_controlled.turnNeck( index, moment ); }
    //! width 0 narrow, 1 normal, 2 wide; quality -1 unsaid, 0 low, 1 high
    void clientChangeView( int index, int width, int quality ) { M_controlled.changeView( index, width, quality ); }
    void clientChangeFocus( int index, double dist, double dir ) { M_controlled.changeFocus( index, dist, dir ); }
    void clientSay( int index, const std::string & message ) { M_controlled.say( index, message ); }
    void clientPointTo( int index, bool on, double dist, double dir ) { M_controlled.pointTo( index, on, dist, dir ); }
    /*!
      \param side 'l' or 'r', 'o' for the own team, 'p' for the opponents, 0
      for a team named by team; on false turns the attention off
    */
    void clientAttentionTo( int index, bool on, char side, const std::string & team, int unum )
    {
        M_controlled.attentionTo( index, on, side, team, unum );
    }
    void clientSynchSee( int index ) { M_controlled.synchSee( index ); }

    //! "(sense_body T ...)" of the player, in the format of the client's version
    std::string senseBodyMessage( int index ) const { return M_messages.senseBody( index ); }
    //! "(fullstate T ...)" for the player, in the format of its version; empty below 5
    std::string fullStateMessage( int index ) const { return M_messages.fullState( index ); }
    //! "(score T OUR THEIRS)" for the player
    std::string scoreMessage( int index ) const { return M_messages.score( index ); }
    //! the collisions since the last sense_body are forgotten
    void clearCollisionFlags() { M_collisions.clearFlags(); }

private:
    Player * findPlayer( const std::string & team, int unum, MoveResult * result );
    //! the players' moves of a step in play, the real server's order
    void movePlayers();
};

} // namespace standin

#endif
