// -*-c++-*-

/*!
  \file episode_record.h
  \brief What one episode gave, and the statistics of many.
*/

#ifndef VESK_EPISODE_EPISODE_RECORD_H
#define VESK_EPISODE_EPISODE_RECORD_H

#include <vesk/common/types.h>
#include <vesk/geometry/vector_2d.h>

#include <cstddef>
#include <iosfwd>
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
    int run = 0;             //!< the run a merged record came from (from 1); 0 in a single run
    long index = 0;          //!< the episode's number in its run, from 1
    long start_cycle = 0;
    long end_cycle = 0;
    long cycles = 0;
    std::string outcome;     //!< the outcome's label
    SideID side = NEUTRAL;   //!< the side of the player involved; NEUTRAL: none
    int unum = 0;            //!< the player's uniform number; 0: none or unknown
    Vector2D ball_start;     //!< the ball where the episode began
    Vector2D ball_end;       //!< the ball where it ended
    //! where the ball first left the field; NaN: it did not (or where is not known)
    Vector2D ball_out = Vector2D( std::numeric_limits< double >::quiet_NaN(),
                                  std::numeric_limits< double >::quiet_NaN() );
    long unobserved = 0;     //!< cycles that no see_global showed; 0: every cycle was seen
    std::vector< EpisodeValue > values; //!< the drawn setup values, in drawing order

    //! the value of that name, or nullptr
    const EpisodeValue * find( std::string_view name ) const;

    //! whether ball_out gives a point
    bool ballLeft() const;
};

/*!
  \class EpisodeSummary
  \brief counts and shares per outcome, the mean and spread of episode
  lengths and the rate of a run, gathered record by record without
  keeping the records.
*/
class EpisodeSummary {
public:
    struct Outcome {
        std::string label;
        long count = 0;
    };

private:
    std::vector< Outcome > M_outcomes; //!< declared labels first, then new ones as they come
    long M_episodes = 0;
    double M_mean = 0.0;      //!< running mean of the lengths
    double M_m2 = 0.0;        //!< running sum of squared deviations (Welford)
    long M_min = 0;
    long M_max = 0;
    long M_unobserved_episodes = 0; //!< episodes with cycles no see_global showed
    double M_seconds = 0.0;   //!< wall-clock time of the run

public:
    //! announces an outcome, so that it is listed even when it never happens
    std::size_t declare( std::string_view label );

    //! the index of the label (declared if new)
    std::size_t indexOf( std::string_view label );

    /*!
      \brief adds one episode
      \param unobserved its cycles that no see_global showed
    */
    void add( std::string_view outcome, long cycles, long unobserved = 0 );
    void add( const EpisodeRecord & record ) { add( record.outcome, record.cycles, record.unobserved ); }

    //! the wall-clock time the episodes took
    void setSeconds( const double seconds ) { M_seconds = seconds; }
    double seconds() const { return M_seconds; }

    const std::vector< Outcome > & outcomes() const { return M_outcomes; }
    long episodes() const { return M_episodes; }
    //! the count of one outcome (0 for an unknown label)
    long count( std::string_view label ) const;
    //! its share of all episodes, 0 to 1 (0 without episodes)
    double share( std::string_view label ) const;

    double meanCycles() const { return M_mean; }
    //! the sample standard deviation of the lengths (0 below two episodes)
    double sdCycles() const;
    long minCycles() const { return M_min; }
    long maxCycles() const { return M_max; }
    //! the episodes that had cycles no see_global showed
    long unobservedEpisodes() const { return M_unobserved_episodes; }
    //! episodes per second of wall-clock time (0 when no time has passed)
    double rate() const;

    /*!
      \brief the summary as text: a head line, one line per outcome with
      its count and share, the lengths and, when there were any, a line
      of the episodes with unobserved cycles.
      \param with_time false: the head line has the count only, without
      the time and rate (for records whose time is not known, such as
      merged files)
    */
    std::ostream & print( std::ostream & os, bool with_time = true ) const;
};

} // namespace vesk

#endif
