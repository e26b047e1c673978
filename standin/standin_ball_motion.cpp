// -*-c++-*-

/*!
  \file standin_ball_motion.cpp
  \brief How the ball moves in a step.
*/

#include "standin_ball_motion.h"
#include "standin_pitch.h"

#include <cmath>

namespace standin {

using namespace pitch;

// Moves the ball in the shared FieldState by one step: the push gathered in ball_accel goes into
// the velocity and is cleared, the position moves by the velocity, then the velocity decays.
// config.server_models picks one of two variants, and the one with noise draws from M_model_rng.
// followCatcher overwrites the position, so it has to run after step and after the goalie's own
// move for a held ball to end the step at the goalie.
BallMotion::BallMotion( FieldState & state,
                        const ParamSet & params,
                        const FieldMeasures & measures,
                        const PlayerModels & models,
                        Random & model_rng )
    : M_state( state ),
      M_params( params ),
      M_measures( measures ),
      M_models( models ),
      M_model_rng( model_rng )
{ }

void
BallMotion::step()
{
    if ( M_state.config.server_models )
    {
        // the real server's step of the ball: the push limited to
        // ball_accel_max, the speed of a pushed ball to ball_speed_max,
        // noise in proportion to the speed, then move and decay
        const Vec a = M_state.ball_accel;
        if ( a.x != 0.0 || a.y != 0.0 )
        {
            double r = std::sqrt( a.x * a.x + a.y * a.y );
            // Scaling both parts by one factor keeps the direction: with a limit of 2.5, a push of
            // (3, 4) has r = 5 and k = 0.5, so (1.5, 2) is added.
            const double k = r > M_measures.ball_accel_max ? M_measures.ball_accel_max / r : 1.0;
            M_state.ball_vel.x += a.x * k;
            M_state.ball_vel.y += a.y * k;
            r = std::sqrt( M_state.ball_vel.x * M_state.ball_vel.x + M_state.ball_vel.y * M_state.ball_vel.y );
            // Tested inside the push branch, so a ball that got no push keeps its speed here.
            if ( r > M_measures.ball_speed_max )
            {
                M_state.ball_vel.x *= M_measures.ball_speed_max / r;
                M_state.ball_vel.y *= M_measures.ball_speed_max / r;
            }
        }
        // Cleared so that a push counts for one step.
        M_state.ball_accel = Vec();
        const double speed =
            std::sqrt( M_state.ball_vel.x * M_state.ball_vel.x + M_state.ball_vel.y * M_state.ball_vel.y );
        const double most = M_models.ball_rand * speed;
        // A range below 1.0e-10 takes its midpoint without a draw, so a resting ball gets r = 0
        // and stays at rest. The angle is drawn either way.
        const double r = most < 1.0e-10 ? most * 0.5 : M_model_rng.uniform( 0.0, most );
        const Vec noise = polar( r, M_model_rng.uniform( -PI, PI ) );
        M_state.ball_vel.x += noise.x;
        M_state.ball_vel.y += noise.y;
        // The move uses the undecayed velocity: at speed 2 with a decay of 0.9 the ball travels 2
        // and keeps 1.8.
        M_state.ball_pos.x += M_state.ball_vel.x;
        M_state.ball_pos.y += M_state.ball_vel.y;
        M_state.ball_vel.x *= M_measures.ball_decay;
        M_state.ball_vel.y *= M_measures.ball_decay;
        // A NaN or infinity would survive all later additions, so the ball is placed anew.
        if ( ! std::isfinite( M_state.ball_pos.x ) || ! std::isfinite( M_state.ball_pos.y )
             || ! std::isfinite( M_state.ball_vel.x ) || ! std::isfinite( M_state.ball_vel.y ) )
        {
            M_state.placeBall( Vec() );
        }
        return;
    }

    // This variant leaves M_model_rng untouched.
    const double accel = length( M_state.ball_accel );
    if ( accel > 0.0 )
    {
        const double k = accel > M_measures.ball_accel_max ? M_measures.ball_accel_max / accel : 1.0;
        M_state.ball_vel.x += M_state.ball_accel.x * k;
        M_state.ball_vel.y += M_state.ball_accel.y * k;
    }
    M_state.ball_accel = Vec();

    // speed limit, move, decay
    const double speed = length( M_state.ball_vel );
    if ( speed > M_measures.ball_speed_max )
    {
        M_state.ball_vel.x *= M_measures.ball_speed_max / speed;
        M_state.ball_vel.y *= M_measures.ball_speed_max / speed;
    }
    M_state.ball_pos.x += M_state.ball_vel.x;
    M_state.ball_pos.y += M_state.ball_vel.y;
    M_state.ball_vel.x *= M_measures.ball_decay;
    M_state.ball_vel.y *= M_measures.ball_decay;
}

void
BallMotion::followCatcher()
{
    // a held ball stays in front of its goalie
    if ( M_state.catcher >= 0 )
    {
        const Player & g = M_state.players[M_state.catcher];
        // The distance is the sum of both radii, so ball and goalie just touch; body is converted
        // from degrees. The ball's velocity is left as it was.
        const Vec front = polar( typeOf( M_params, g ).player_size + M_measures.ball_size, radians( g.body ) );
        M_state.ball_pos = { g.pos.x + front.x, g.pos.y + front.y };
    }
}

} // namespace standin
