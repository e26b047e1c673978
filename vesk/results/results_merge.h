// -*-c++-*-

/*!
  \file results_merge.h
  \brief Merging the results files of several runs into one.
*/

#ifndef VESK_RESULTS_RESULTS_MERGE_H
#define VESK_RESULTS_RESULTS_MERGE_H

#include <vesk/results/episode_record.h>
#include <vesk/results/results_format.h>

#include <iosfwd>
#include <string>
#include <vector>

namespace vesk {

/*!
  \brief reads several results files and writes them to one, each record
  marked with the number of its file (from 1) in the run column.  The
  value columns are every name that any record carries, in order of
  appearance.  Every failure is one line on error naming the file; the
  output is written as writeResultsFile() does.
  The output says what the inputs said of their runs (ResultsInfo::merge()).
  \param inputs the results files to read, in the order of their run numbers
  \param output the file to write
  \param format the output's format
  \param records receives every record read
  \param error receives one line per failure
  \param info receives what the inputs said of their runs, if not null
  \return false when a file could not be read or the output could not be
  written (the others are still merged)
*/
bool mergeResults( const std::vector< std::string > & inputs,
                   const std::string & output,
                   ResultsFormat format,
                   std::vector< EpisodeRecord > & records,
                   std::ostream & error,
                   ResultsInfo * info = nullptr );

} // namespace vesk

#endif
