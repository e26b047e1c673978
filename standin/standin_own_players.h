// -*-c++-*-

/*!
  \file standin_own_players.h
  \brief The players the stand-in plays itself: they chase the ball, kick
  it towards the opponent goal or a teammate, and, as goalies, catch it.
*/

#ifndef STANDIN_OWN_PLAYERS_H
#define STANDIN_OWN_PLAYERS_H

#include "standin_field_state.h"
#include "standin_params.h"
#include "standin_random.h"
#include "standin_referee.h"

namespace standin {

/*!
  \brief The stand-in's own players (every player no client controls).

  Kicks and catches follow the real server's physics: the kick rate falls
  with the ball's distance and direction from the body, a kick carries the
  kick_rand noise of the player's type, and a goalie catches a ball inside
  its catchable area with catch_probability, or else punches it back.
  Every random choice comes from the play's seeded generator.
*/
class OwnPlayers {
private:
    FieldState & M_state;
    const ParamSet & M_params;
    const FieldMeasures & M_measures;
    Random & M_rng; //!< the play's generator: kick noise, shot aims, catch chances
    Referee & M_referee;

public:
    OwnPlayers(
        FieldState & state, const ParamSet & params, const FieldMeasures & measures, Random & rng, Referee & referee );

    /*!
      \brief what the players send during this cycle, on the state they
      saw: the clients' kicks of the cycle first, then the goalies' catches,
      then the kicks
    */
    void commands( Said & said );

    //! each player runs to a live ball, or stays
    void move();

private:
    bool mayAct() const;
    bool mayKick( const Player & p ) const;
    Behaviour behaviourOf( const Player & p ) const;
    //! the top speed of the player's runs
    double runSpeed( const Player & p ) const;
    bool tryCatch( int index, Said & said );
    Vec kickAccel( const Player & p );
    Vec kickTarget( const Player & p, double * speed );
};

} // namespace standin

#endif
