// -*-c++-*-

/*!
  \file trajectory_reader.h
  \brief Reading a trajectories file back.
*/

#ifndef VESK_RESULTS_TRAJECTORY_READER_H
#define VESK_RESULTS_TRAJECTORY_READER_H

#include <vesk/results/trajectory.h>

#include <iosfwd>
#include <string>
#include <vector>

namespace vesk {

/*!
  \brief reads a trajectories file's lines (the head line and lines
  without an index are taken apart).  A line that cannot be read (not
  this form, numbers that are not numbers, arrays of different lengths,
  more than 22 players) is reported to error with its line number and
  skipped; the good ones are kept.
  \param is the input
  \param name how the input is named in the reports
  \param trajectories receives the trajectories read, after those it holds
  \param error receives one line per line that cannot be read, and the
  stream's failure
  \param drill receives the head line's drill name, if not null
  \return false when a line was bad or the stream failed
*/
bool readTrajectories( std::istream & is,
                       const std::string & name,
                       std::vector< TrajectoryData > & trajectories,
                       std::ostream & error,
                       std::string * drill = nullptr );

} // namespace vesk

#endif
