// -*-c++-*-

/*!
  \file episode_record.h
  \brief What one episode gave.
*/

#ifndef VESK_RESULTS_EPISODE_RECORD_H
#define VESK_RESULTS_EPISODE_RECORD_H

#include <vesk/common/types.h>
#include <vesk/geometry/vector_2d.h>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

//! one value a drill drew for its setup, by name
struct EpisodeValue {
    std::string name;
    double value = 0.0;
};

/*!
  \struct EpisodeRecord
  \brief one finished episode, a plain value.

  The episode began at start_cycle, when its setup took effect on the
  server, and ended at end_cycle, the cycle of the see_global on which its
  outcome was decided; cycles = end_cycle - start_cycle.  unobserved counts
  the cycles of the episode that no see_global showed (datagrams lost on
  the way): a record with unobserved > 0 was judged on fewer see_globals
  than it lasted.  ball_out is where the ball first left the field in the
  episode (EpisodeView::ballExit(): over a line or into a goal, where its
  centre crossed the referee's lines), not the spot where the referee put
  it back; NaN when it did not leave, or where is not known.
*/
struct EpisodeRecord {
    int run = 0;    //!< the run a merged record came from (from 1); 0 in a single run
    long index = 0; //!< the episode's number in its run, from 1
    long start_cycle = 0;
    long end_cycle = 0;
    long cycles = 0;
    std::string outcome;   //!< the outcome's label
    SideID side = NEUTRAL; //!< the side of the player involved; NEUTRAL: none
    int unum = 0;          //!< the player's uniform number; 0: none or unknown
    Vector2D ball_start;   //!< the ball where the episode began
    Vector2D ball_end;     //!< the ball where it ended
    //! where the ball first left the field; NaN: it did not (or where is not known)
    Vector2D ball_out =
        Vector2D( std::numeric_limits< double >::quiet_NaN(), std::numeric_limits< double >::quiet_NaN() );
    long unobserved = 0;                //!< cycles that no see_global showed; 0: every cycle was seen
    std::vector< EpisodeValue > values; //!< the drawn setup values, in drawing order

    //! the value of that name, or nullptr
    const EpisodeValue * find( std::string_view name ) const;

    //! whether ball_out gives a point
    bool ballLeft() const;
};

} // namespace vesk

#endif
