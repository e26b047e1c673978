// -*-c++-*-

/*!
  \file episode_summary.h
  \brief The statistics of many episodes.
*/

#ifndef VESK_REPORT_EPISODE_SUMMARY_H
#define VESK_REPORT_EPISODE_SUMMARY_H

#include <vesk/results/episode_record.h>

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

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
    double M_mean = 0.0; //!< running mean of the lengths
    double M_m2 = 0.0;   //!< running sum of squared deviations (Welford)
    long M_min = 0;
    long M_max = 0;
    long M_unobserved_episodes = 0; //!< episodes with cycles no see_global showed
    double M_seconds = 0.0;         //!< wall-clock time of the run

public:
    //! announces an outcome, so that it is listed even when it never happens
    std::size_t declare( std::string_view label );

    //! the index of the label (declared if new)
    std::size_t indexOf( std::string_view label );

    /*!
      \brief adds one episode
      \param outcome its outcome's label (declared if new)
      \param cycles its length in cycles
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
      \param os where to write
      \param with_time false: the head line has the count only, without
      the time and rate (for records whose time is not known, such as
      merged files)
    */
    std::ostream & print( std::ostream & os, bool with_time = true ) const;
};

} // namespace vesk

#endif
