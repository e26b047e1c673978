// -*-c++-*-

/*!
  \file results_format.h
  \brief What the results files of episode runs are: their formats (CSV
  and JSON Lines), the fields of their records, and what a file says of
  its run besides its records.
*/

#ifndef VESK_RESULTS_RESULTS_FORMAT_H
#define VESK_RESULTS_RESULTS_FORMAT_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

enum class ResultsFormat {
    CSV,
    JSON_LINES,
};

//! reads "csv" or "jsonl" (also "json", "ndjson"); false for anything else
bool parseResultsFormat( std::string_view name, ResultsFormat * format );

//! JSON Lines for a path ending in ".jsonl", ".json" or ".ndjson", else CSV
ResultsFormat resultsFormatForPath( std::string_view path );

//! how many fields every record has
constexpr std::size_t RECORD_COLUMN_COUNT = 15;

/*!
  \brief the names of the fields every record has, in their order in a
  results file: run (written in merged files only), index, start_cycle,
  end_cycle, cycles, outcome, side, unum, ball_start_x, ball_start_y,
  ball_end_x, ball_end_y, unobserved, ball_out_x, ball_out_y
*/
extern const char * const RECORD_COLUMNS[RECORD_COLUMN_COUNT];

//! the place of the name in RECORD_COLUMNS; -1 for any other name (a drawn value's)
int recordColumnIndex( std::string_view name );

/*!
  \brief true for the name of a field every record has (RECORD_COLUMNS).
  A drawn value of such a name would clash with the field in a results
  file.
*/
bool isRecordColumn( std::string_view name );

/*!
  \struct RunInfo
  \brief what a merged results file says of one of its runs
*/
struct RunInfo {
    int run = 0;          //!< the run's number, as in the records' run column
    std::string game_log; //!< the server's game log of the run; empty: not named
};

/*!
  \struct ResultsInfo
  \brief what a results file says of its run besides the records: the
  drill's name and its outcomes in the drill's order (the outcome tests,
  then time_out), so that a merge of several files lists and colours
  them as the drill does, also those that never happened; and the
  server's game log the run is in.  A merged file names each run's log.
*/
struct ResultsInfo {
    std::string drill;
    std::vector< std::string > outcomes;
    std::string game_log;        //!< the server's game log of the run; empty: not named
    std::vector< RunInfo > runs; //!< a merged file: each run, by its number

    //! nothing to say: no drill, no outcomes, no game log
    bool empty() const { return drill.empty() && outcomes.empty() && game_log.empty() && ! runsNameLogs(); }

    //! whether any run of a merged file names its game log
    bool runsNameLogs() const;

    /*!
      \brief takes in what the next file of a merge says: the drill's name
      when all agree (empty when they do not), its outcomes after those
      known, in its order, and the file as the next run (a merged file
      taken in counts as one run, without a log)
      \param other what the next file says of its run
      \param run the number its records take in the merge (their run column)
    */
    void merge( const ResultsInfo & other, int run );

    //! the run of that number, or nullptr
    const RunInfo * run( int number ) const;
};

} // namespace vesk

#endif
