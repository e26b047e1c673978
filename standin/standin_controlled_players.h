// -*-c++-*-

/*!
  \file standin_controlled_players.h
  \brief The players that clients control: rcssserver's player model
  (dash with its legs, turn, kick, catch, tackle, move, turn_neck, view,
  arm and attention), stamina, and their movement with its noise.
*/

#ifndef STANDIN_CONTROLLED_PLAYERS_H
#define STANDIN_CONTROLLED_PLAYERS_H

#include "standin_collisions.h"
#include "standin_field_state.h"
#include "standin_params.h"
#include "standin_random.h"
#include "standin_referee.h"

#include <string>

namespace standin {

/*!
  \brief The physics of the players that clients control, on the field's
  state. The formulas, their order and their parameters are the real
  server's (player.cpp, leg.cpp, object.cpp of rcssserver 19), so that a
  client sees the same numbers: angles are handled in radians as there.
  The noise comes from the model generator, a stream apart from the play
  of the stand-in's own players.
*/
class ControlledPlayers {
public:
    enum JoinResult { JOIN_OK, JOIN_NO_TEAM, JOIN_NO_PLAYER };

private:
    FieldState & M_state;
    const ParamSet & M_params;
    const FieldMeasures & M_measures;
    const PlayerModels & M_models;
    Random & M_model_rng; //!< the noise of the server's models
    Referee & M_referee;
    Collisions & M_collisions;

public:
    ControlledPlayers( FieldState & state,
                       const ParamSet & params,
                       const FieldMeasures & measures,
                       const PlayerModels & models,
                       Random & model_rng,
                       Referee & referee,
                       Collisions & collisions );

    //
    // joining and leaving (Field::claimSide, Field::joinClient, Field::leaveClient)
    //

    char claimSide( const std::string & team );
    JoinResult join( char side, bool goalie, double version, int * index );
    void leave( int index );

    //! the player as after a rest: stamina, effort and recovery
    void recover( Player & p );
    //! all players of clients so
    void recoverAll();

    //
    // the commands, as Field's client...() (Field::clientDash, ...)
    //

    bool dash( int index, double power, double dir );
    bool dashLeg( int index, char leg, double power, double dir );
    bool turn( int index, double moment );
    bool kick( int index, double power, double dir, Said & said );
    bool catchBall( int index, double dir, Said & said );
    bool tackle( int index, double power_or_dir, bool foul, Said & said );
    std::string move( int index, double x, double y );
    void turnNeck( int index, double moment );
    void changeView( int index, int width, int quality );
    void changeFocus( int index, double dist, double dir );
    void say( int index, const std::string & message );
    void pointTo( int index, bool on, double dist, double dir );
    void attentionTo( int index, bool on, char side, const std::string & team, int unum );
    void synchSee( int index );

    //
    // the step
    //

    //! the dashes of the cycle take effect, the players' next cycle begins
    void beginStep();
    //! before the kick-off: the turns of the cycle are taken, nobody moves
    void turnInPlace();
    //! before the kick-off: the players in the other half, or in the centre circle against the kick-off, go back
    void keepInTheirHalf();
    //! each player's push, speed limit, turns, noise, move and decay
    void moveAll();
    //! stamina, effort and recovery after the step
    void endStep();

private:
    double maxAccel( const Player & p ) const;
    double maxSpeed( const Player & p ) const;
    double dashAccelMagnitude( const Player & p, const Leg & leg, double consumed ) const;
    void applyDash( Player & p );
    bool mayActOnBall() const;
    //! the referee's view of a kick or tackle: touches, set plays, goal kicks
    void kickTaken( int index, const Vec & accel, Said & said );
    //! rcssserver's kick noise on accel: at most scale * ( pos_rate + the ball's speed rate )
    void addKickNoise( Vec & accel, double scale, double pos_rate );
};

} // namespace standin

#endif
