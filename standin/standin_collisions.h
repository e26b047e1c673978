// -*-c++-*-

/*!
  \file standin_collisions.h
  \brief Collisions of the real server's model: players and ball that
  overlap are pushed apart, and whoever collided bounces back.
*/

#ifndef STANDIN_COLLISIONS_H
#define STANDIN_COLLISIONS_H

#include "standin_field_state.h"
#include "standin_params.h"
#include "standin_random.h"
#include "standin_referee.h"

namespace standin {

/*!
  \brief The collisions on the field, with the server's models only (as
  the real server: every overlap pushes both apart to the middle, a ball
  at rest in a set play pushes only the player; up to ten rounds; whoever
  collided bounces back at a tenth of its speed). A client's player keeps
  what it hit until its next sense_body.
*/
class Collisions {
private:
    FieldState & M_state;
    const ParamSet & M_params;
    const FieldMeasures & M_measures;
    Random & M_model_rng; //!< the noise of the server's models
    Referee & M_referee;  //!< a player that hits the ball touches it

public:
    Collisions( FieldState & state,
                const ParamSet & params,
                const FieldMeasures & measures,
                Random & model_rng,
                Referee & referee );

    //! everybody pushed apart
    void resolve();

    //! the collisions since the last sense_body are forgotten
    void clearFlags();
};

} // namespace standin

#endif
