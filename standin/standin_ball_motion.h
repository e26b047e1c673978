// -*-c++-*-

/*!
  \file standin_ball_motion.h
  \brief How the ball moves in a step: the kicks of the step applied, the
  speed limit, the noise of the real server's model, the decay; and a
  held ball carried in front of its goalie.
*/

#ifndef STANDIN_BALL_MOTION_H
#define STANDIN_BALL_MOTION_H

#include "standin_field_state.h"
#include "standin_params.h"
#include "standin_random.h"

namespace standin {

/*!
  \brief The ball's motion. With the server's models (clients may join)
  it moves as on the real server: the push limited to ball_accel_max, the
  speed of a pushed ball to ball_speed_max, noise in proportion to the
  speed; else the push is limited the same way, then every ball's speed.
*/
class BallMotion {
private:
    FieldState & M_state;
    const ParamSet & M_params;
    const FieldMeasures & M_measures;
    const PlayerModels & M_models;
    Random & M_model_rng; //!< the noise of the server's models

public:
    BallMotion( FieldState & state,
                const ParamSet & params,
                const FieldMeasures & measures,
                const PlayerModels & models,
                Random & model_rng );

    //! the ball's move of one step
    void step();

    //! a held ball stays in front of its goalie
    void followCatcher();
};

} // namespace standin

#endif
