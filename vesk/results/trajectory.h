// -*-c++-*-

/*!
  \file trajectory.h
  \brief What was seen of an episode, cycle by cycle: the ball and the
  players the drill names, as the trainer's world model showed them
  (EpisodeTrajectory records it, a trajectories file keeps it).
*/

#ifndef VESK_RESULTS_TRAJECTORY_H
#define VESK_RESULTS_TRAJECTORY_H

#include <vesk/common/types.h>
#include <vesk/geometry/vector_2d.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace vesk {

//! a player a trajectory follows
struct TrajectoryPlayer {
    SideID side = NEUTRAL;
    int unum = 0;
    bool goalie = false; //!< a see_global of the episode marked it as its team's goalie
};

/*!
  \struct TrajectoryData
  \brief one episode's trajectory, a plain value: the cycles of the
  observations kept, the ball at each, and each player's position at each
  (NaN where the see_global did not show the player).

  cycles, ball and positions[k] (k < players.size()) have one entry per
  kept observation, in order; while the server's clock stands several
  observations share a cycle.  every is the thinning: 1 when every
  observation was kept, 2 when every second one was (a long episode),
  4, ...; the last observation is always kept.  unobserved lists the
  cycles no see_global showed, as [first, last] ranges.  ball_out and
  out_cycle say where the ball first left the field and the cycle of the
  observation that showed it (NaN and -1: it did not).
*/
struct TrajectoryData {
    //! the players a trajectory follows at most
    static constexpr std::size_t MAX_PLAYERS = 22;

    int run = 0; //!< the run of a merged file's episode (from 1); 0 in a run's own file
    long index = 0;
    long start_cycle = 0;
    long end_cycle = 0;
    std::string outcome;
    long every = 1;
    std::vector< long > cycles;
    std::vector< Vector2D > ball;
    std::vector< TrajectoryPlayer > players;
    //! positions[k][i]: player k at observation i; at least players.size() entries
    std::vector< std::vector< Vector2D > > positions;
    std::vector< std::pair< long, long > > unobserved;
    Vector2D ball_out;
    long out_cycle = -1;

    TrajectoryData();

    //! the observations kept
    std::size_t size() const { return cycles.size(); }
};

} // namespace vesk

#endif
