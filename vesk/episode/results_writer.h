// -*-c++-*-

/*!
  \file results_writer.h
  \brief Episode records as CSV or JSON Lines: writing them one by one as
  episodes end, reading them back, and merging the files of several runs.
*/

#ifndef VESK_EPISODE_RESULTS_WRITER_H
#define VESK_EPISODE_RESULTS_WRITER_H

#include <vesk/episode/episode_record.h>
#include <vesk/episode/line_file.h>

#include <fstream>
#include <iosfwd>
#include <limits>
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

/*!
  \brief true for the name of a field every record has: run, index,
  start_cycle, end_cycle, cycles, outcome, side, unum, ball_start_x,
  ball_start_y, ball_end_x, ball_end_y, unobserved, ball_out_x,
  ball_out_y.  A drawn value of such a name would clash with the field
  in a results file.
*/
bool isRecordColumn( std::string_view name );

/*!
  \struct RunInfo
  \brief what a merged results file says of one of its runs
*/
struct RunInfo {
    int run = 0;              //!< the run's number, as in the records' run column
    std::string game_log;     //!< the server's game log of the run; empty: not named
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
    std::string game_log;     //!< the server's game log of the run; empty: not named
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
      \param run the number its records take in the merge (their run column)
    */
    void merge( const ResultsInfo & other, int run );

    //! the run of that number, or nullptr
    const RunInfo * run( int number ) const;
};

/*!
  \class ResultsWriter
  \brief writes records to a stream, each one completely and flushed as
  soon as it is given, so that a run that is stopped keeps every finished
  episode.

  CSV: a header line, then one line per record with the columns run (only
  when asked for), index, start_cycle, end_cycle, cycles, outcome, side
  ("l", "r" or empty), unum (empty for none), ball_start_x, ball_start_y,
  ball_end_x, ball_end_y, unobserved, ball_out_x, ball_out_y (empty when
  the ball did not leave the field) and one column per drawn value.  The value
  columns are those of the first record unless set beforehand; a record
  without one of them leaves it empty, and a value without a column is
  left out (reported once).

  JSON Lines: one object per line with the same fields, the drawn values
  in an object "values".

  The run's info (setInfo()) comes first: in CSV the lines "#drill,NAME"
  and "#outcomes,LABEL,..." (fields as in CSV), "#game_log,PATH" when
  the run names one, and for a merged file one line
  "#run,N,game_log,PATH" per run, before the header; in JSON Lines an
  object {"drill":NAME,"outcomes":[LABEL,...],"game_log":PATH,
  "runs":[{"run":N,"game_log":PATH},...]} before the first record.
  Readers of this project take these lines apart from the records; for
  other tools they are comment lines (pandas: comment="#") or an object
  without an index.  Nothing in a file depends on the clock: a run that
  repeats exactly writes the same file.  Numbers are written in their shortest exact
  form; a value that is not finite is written as null in JSON Lines and
  as nan or inf in CSV.

  Writing a record allocates nothing once the line buffer has grown to
  the longest line.  Once the stream has failed nothing more is written:
  every later write() returns false, and error() tells the first failure.
*/
class ResultsWriter {
private:
    std::ostream & M_os;
    ResultsFormat M_format;
    bool M_with_run;
    bool M_header_written = false;
    bool M_columns_set = false;
    bool M_warned = false;
    bool M_failed = false;
    int M_error_number = 0;               //!< errno of the failure, 0 when the stream set none
    ResultsInfo M_info;
    bool M_info_written = false;
    std::vector< std::string > M_columns; //!< value names of the CSV columns
    std::string M_line;                   //!< the line being written, reused

public:
    /*!
      \param os the stream, not owned; it must outlive the writer
      \param with_run true: the records' run numbers are written (merged files)
    */
    ResultsWriter( std::ostream & os,
                   ResultsFormat format,
                   bool with_run = false );

    ResultsFormat format() const { return M_format; }

    //! the value columns of a CSV file; only before the first record
    void setValueColumns( const std::vector< std::string > & names );

    //! what the file says of the run (written before the first record); only before it
    void setInfo( const ResultsInfo & info );

    /*!
      \brief writes one record and flushes the stream
      \return false when the stream failed, now or before (the record may
      then be missing or cut)
    */
    bool write( const EpisodeRecord & record );

    //! true once the stream has failed
    bool failed() const { return M_failed; }
    //! the errno of the failure, 0 when none is known
    int errorNumber() const { return M_error_number; }

private:
    void writeInfo();
    bool flushLine();
    void writeHeader( const EpisodeRecord & first );
    void formatCsv( const EpisodeRecord & r );
    void formatJson( const EpisodeRecord & r );
};

/*!
  \class ResultsFile
  \brief a results file the user names: opened (and emptied) once, then
  written record by record, each flushed as it is written, so that a full
  disk shows at the record that did not fit.

  Every failure, of the opening, of a write or of the final close, is
  kept: error() tells the first one with the path and the reason.  A
  file that is not closed by close() is closed by the destructor, which
  reports a failure of that close (one line on the standard error
  stream) when nothing failed before.
*/
class ResultsFile {
private:
    LineFile M_file;
    ResultsWriter M_writer;

public:
    /*!
      \brief opens the file; isOpen() tells whether it was, error() why
      not (and errno is left as the failed open set it)
    */
    ResultsFile( const std::string & path, ResultsFormat format, bool with_run = false );
    ~ResultsFile();

    ResultsFile( const ResultsFile & ) = delete;
    ResultsFile & operator=( const ResultsFile & ) = delete;

    //! false when the file could not be opened, or once it is closed
    bool isOpen() const { return M_file.isOpen(); }
    const std::string & path() const { return M_file.path(); }
    ResultsWriter & writer() { return M_writer; }

    //! writes one record; false when it, or one before, could not be written
    bool write( const EpisodeRecord & record );

    /*!
      \brief flushes and closes the file
      \return false when the file is not complete: it could not be opened,
      a write failed, or the final flush or close did
    */
    bool close();

    //! the first failure: "cannot open [path]: reason", "cannot write [path]: reason"; empty when none
    const std::string & error() const { return M_file.error(); }
    //! the errno of that failure (0: none, or not known)
    int errorNumber() const { return M_file.errorNumber(); }
};

/*!
  \brief opens a results file to read
  \return false when it cannot be opened or is a directory: error then
  says "cannot read [path]: reason" and errno is the reason
*/
bool openResultsInput( const std::string & path,
                       std::ifstream & in,
                       std::string * error );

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
  \param name how the input is named in the reports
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

//! the names of the records' drawn values in order of appearance, from the first most records
std::vector< std::string > valueNames( const std::vector< EpisodeRecord > & records,
                                       std::size_t most = std::numeric_limits< std::size_t >::max() );

/*!
  \brief writes records to a file as a whole: the value columns are every
  name that any record carries, in order of appearance.  The file is
  written under a temporary name beside it and replaces the old one only
  when every record was written and the file closed without error; on
  failure the old file, if any, is left as it was.
  \param with_run true: the records' run column is written
  \param error receives "cannot write [path]: reason" on failure
  \param error_number receives its errno (0 when not known), if not null
*/
bool writeResultsFile( const std::string & path,
                       const std::vector< EpisodeRecord > & records,
                       ResultsFormat format,
                       bool with_run,
                       std::string * error,
                       int * error_number = nullptr,
                       const ResultsInfo * info = nullptr );

/*!
  \brief reads several results files and writes them to one, each record
  marked with the number of its file (from 1) in the run column.  The
  value columns are every name that any record carries, in order of
  appearance.  Every failure is one line on error naming the file; the
  output is written as writeResultsFile() does.
  The output says what the inputs said of their runs (ResultsInfo::merge()).
  \param records receives every record read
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
