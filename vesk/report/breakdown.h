// -*-c++-*-

/*!
  \file breakdown.h
  \brief How the outcomes depend on a value: the records binned by a drawn
  value (or a number every record has), with the count of each outcome
  per bin.
*/

#ifndef VESK_REPORT_BREAKDOWN_H
#define VESK_REPORT_BREAKDOWN_H

#include <vesk/results/episode_record.h>

#include <iosfwd>
#include <string>
#include <vector>

namespace vesk {

//! one bin: the records whose value is in [lo, hi) ([lo, hi] for the last bin)
struct BreakdownBin {
    double lo = 0.0;
    double hi = 0.0;
    long episodes = 0;
    std::vector< long > counts; //!< per outcome, in the order of Breakdown::outcomes
};

/*!
  \struct Breakdown
  \brief the outcome counts per bin of one value
*/
struct Breakdown {
    std::string value;                   //!< the value's name
    std::vector< std::string > outcomes; //!< the counts' order: the drill's, then any other in order of appearance
    std::vector< BreakdownBin > bins;
    long episodes = 0; //!< the records binned
    long without = 0;  //!< the records without the value, or with one that is not finite

    //! the share (0 to 1) of outcome k in bin b; 0 for an empty bin
    double share( std::size_t b, std::size_t k ) const;

    /*!
      \brief the breakdown as text: a head line, then one line per bin with
      its range, its episodes and each outcome's count and share:

          by defender_gap: 300 episodes in 4 bins of 1.248 from 3.001 to 7.993
            defender_gap    episodes          goal         saved  ...
            [3.001, 4.249)        68      1   1.5%     27  39.7%  ...
            ...
            [6.745, 7.993]        64      0   0.0%     17  26.6%  ...
    */
    std::ostream & print( std::ostream & os ) const;
};

/*!
  \brief the number a record has under a name: a drawn value, or one of
  the record's own numbers (start_cycle, end_cycle, cycles, unum,
  ball_start_x, ball_start_y, ball_end_x, ball_end_y, ball_out_x,
  ball_out_y, unobserved, run, index)
  \return false when the record has no such number
*/
bool recordNumber( const EpisodeRecord & record, const std::string & name, double * value );

/*!
  \brief bins the records by a value: equal-width bins over the range of
  its finite values, lo (the smallest) to hi (the largest).  The edges are
  e_i = lo + (hi - lo) * i / bins; bin i holds the values with
  e_i <= v < e_(i+1), the last one also v = hi (its upper end is closed).
  When every value is the same there is one bin, [v, v].  Records without
  the value, or with one that is not finite, are counted in without, not
  binned.
  \param records the records to bin
  \param name the value to bin them by: a drawn value's name or one of
  the record's own numbers (recordNumber())
  \param bins the number of bins, 1 or more
  \param outcomes the outcomes in the drill's order (the counts' columns);
  an outcome a record has that is not among them is added after them, in
  order of appearance
  \param breakdown receives the breakdown; left as it was when there is none
  \param error why there is no breakdown: bins below 1, no record with
  the value
  \return false when there is none
*/
bool breakDown( const std::vector< EpisodeRecord > & records,
                const std::string & name,
                int bins,
                const std::vector< std::string > & outcomes,
                Breakdown * breakdown,
                std::string * error );

} // namespace vesk

#endif
