// -*-c++-*-

/*!
  \file episode_trajectory.h
  \brief Recording what was seen of an episode, cycle by cycle, from the
  trainer's world model, within fixed bounds.
*/

#ifndef VESK_EPISODE_EPISODE_TRAJECTORY_H
#define VESK_EPISODE_EPISODE_TRAJECTORY_H

#include <vesk/geometry/vector_2d.h>
#include <vesk/results/trajectory.h>

#include <cstddef>
#include <string>

namespace vesk {

class GlobalWorldModel;

/*!
  \class EpisodeTrajectory
  \brief records one episode's trajectory within fixed bounds: reserve()
  allocates for at most a number of observations and 22 players once, and
  nothing is allocated per observation after that.

  An episode with more observations than that is thinned: when the
  buffer is full every second observation kept is dropped and from then
  on only every second one is kept (every doubles), so that the whole
  episode stays in view; its last observation is always kept.  The players
  are those named before the episode (begin()), or, when none is named,
  every player of its first observation (left before right, by uniform
  number), at most 22.  At most as many unobserved ranges as observations
  are kept; past that the last range is widened over the later ones.
*/
class EpisodeTrajectory {
public:
    static constexpr std::size_t MAX_PLAYERS = TrajectoryData::MAX_PLAYERS;

private:
    std::size_t M_capacity = 0; //!< observations kept at most
    TrajectoryData M_data;
    long M_observed = 0;       //!< observations offered in this episode
    bool M_last_kept = true;   //!< the latest observation is in M_data
    bool M_named = false;      //!< the players were named before the episode
    bool M_started = false;    //!< the first observation has been seen
    signed char M_slot[2][12]; //!< side (0: left, 1: right), unum -> index in players, -1: not followed
    // the latest observation when it was not kept
    long M_last_cycle = 0;
    Vector2D M_last_ball;
    Vector2D M_last_pos[MAX_PLAYERS];

public:
    EpisodeTrajectory();

    /*!
      \brief allocates for at most cycles observations (2 or more) per
      episode; 0 records nothing
    */
    void reserve( std::size_t cycles );
    std::size_t capacity() const { return M_capacity; }

    /*!
      \brief starts an episode
      \param index the episode's index
      \param start_cycle the cycle it starts at
      \param named the players to follow (count of them, at most 22 are
      taken); none: every player of the first observation
      \param count the number of players named
    */
    void begin( long index, long start_cycle, const TrajectoryPlayer * named, std::size_t count );

    //! one observation of the episode; allocates nothing
    void add( long cycle, const GlobalWorldModel & world );

    //! cycles first to last that no see_global showed
    void addUnobserved( long first, long last );

    //! ends the episode: its end, outcome, and where the ball left the field (out_cycle -1: it did not)
    void finish( long end_cycle, const std::string & outcome, const Vector2D & ball_out, long out_cycle );

    //! what was recorded (complete once finish() has run)
    const TrajectoryData & data() const { return M_data; }

private:
    void store( long cycle, const Vector2D & ball, const Vector2D * pos );
    void thin();
};

} // namespace vesk

#endif
