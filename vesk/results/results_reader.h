// -*-c++-*-

/*!
  \file results_reader.h
  \brief Reading results files back (either format), and the files of
  one or several runs with their trajectories.
*/

#ifndef VESK_RESULTS_RESULTS_READER_H
#define VESK_RESULTS_RESULTS_READER_H

#include <vesk/results/episode_record.h>
#include <vesk/results/results_format.h>
#include <vesk/results/trajectory.h>

#include <fstream>
#include <iosfwd>
#include <string>
#include <vector>

namespace vesk {

/*!
  \brief opens a results file to read
  \return false when it cannot be opened or is a directory: error then
  says "cannot read [path]: reason" and errno is the reason
*/
bool openResultsInput( const std::string & path, std::ifstream & in, std::string * error );

/*!
  \brief reads the records of one results file (either format, told apart
  by its first character).  Lines that cannot be read are reported to
  error (one line each, with the line number) and skipped; the good ones
  are kept.  A CSV header that names a column twice, or a JSON line whose
  "values" use the name of a record field or repeat a name, cannot be
  told apart and is reported as bad (the whole file for the header).
  Absent fields (older files have no unobserved, no ball_out_x and
  ball_out_y) keep their defaults (0, NaN: not given); a
  null number in JSON Lines (not finite when written) reads as NaN.
  \param is the input
  \param name how the input is named in the reports
  \param records receives the records read, after those it holds
  \param error receives one line per line that cannot be read, and the
  stream's failure
  \param info receives what the file says of its run, if not null (empty
  for a file that says nothing)
  \return false when a line was bad, the stream failed (reported with
  its reason) or the input is empty
*/
bool readResults( std::istream & is,
                  const std::string & name,
                  std::vector< EpisodeRecord > & records,
                  std::ostream & error,
                  ResultsInfo * info = nullptr );

/*!
  \brief reads results files into records, after what they hold already.
  A file that cannot be opened is one line on error, "WHO: ***ERROR***
  cannot read [path]: reason", a bad line is reported as readResults()
  does; the rest is read.
  \param paths the files, in order
  \param who the program reading them, the head of its error lines
  \param numbered each file is a run of its own: its records take its
  number (from 1) as their run, and what the files say of their runs is
  merged into info (ResultsInfo::merge()); else the records keep their
  run and info becomes what the (last) file says
  \param records receives the records, after those it holds
  \param info receives what the files say of their runs
  \param error where what could not be read is reported
  \return false when anything could not be read
*/
bool readResultsFiles( const std::vector< std::string > & paths,
                       const std::string & who,
                       bool numbered,
                       std::vector< EpisodeRecord > & records,
                       ResultsInfo & info,
                       std::ostream & error );

/*!
  \brief reads trajectories files into trajectories, after what they hold
  already, reporting as readResultsFiles() does
  \param paths the files, in order
  \param who the program reading them, the head of its error lines
  \param numbered each trajectory takes the number of its file (from 1) as its run
  \param trajectories receives the trajectories, after those it holds
  \param error where what could not be read is reported
  \return false when anything could not be read
*/
bool readTrajectoriesFiles( const std::vector< std::string > & paths,
                            const std::string & who,
                            bool numbered,
                            std::vector< TrajectoryData > & trajectories,
                            std::ostream & error );

/*!
  \brief reads results files, and one trajectories file per results file
  when given, as a merge does: with several results files each record
  and trajectory takes the number of its file (from 1) as its run.  Every
  file that cannot be read, and every bad line, is one line on error
  naming it; the rest is read.
  \param results the results files
  \param trajectories the trajectories files: none, or one per results
  file in the same order
  \param records receives the records read
  \param read_trajectories receives the trajectories read
  \param info receives what the files say of their runs (merged as a merge does)
  \param error receives one line per file that cannot be read and per bad line
  \return false when anything could not be read, or the numbers of files differ
*/
bool readEpisodeFiles( const std::vector< std::string > & results,
                       const std::vector< std::string > & trajectories,
                       std::vector< EpisodeRecord > & records,
                       std::vector< TrajectoryData > & read_trajectories,
                       ResultsInfo * info,
                       std::ostream & error );

} // namespace vesk

#endif
