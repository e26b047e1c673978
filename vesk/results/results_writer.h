// -*-c++-*-

/*!
  \file results_writer.h
  \brief Episode records as CSV or JSON Lines, written one by one as
  episodes end, or a whole file at once.
*/

#ifndef VESK_RESULTS_RESULTS_WRITER_H
#define VESK_RESULTS_RESULTS_WRITER_H

#include <vesk/results/episode_record.h>
#include <vesk/results/results_format.h>

#include <cstddef>
#include <iosfwd>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

class LineFile;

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
    int M_error_number = 0; //!< errno of the failure, 0 when the stream set none
    ResultsInfo M_info;
    bool M_info_written = false;
    std::vector< std::string > M_columns; //!< value names of the CSV columns
    std::string M_line;                   //!< the line being written, reused

public:
    /*!
      \param os the stream, not owned; it must outlive the writer
      \param format CSV or JSON Lines
      \param with_run true: the records' run numbers are written (merged files)
    */
    ResultsWriter( std::ostream & os, ResultsFormat format, bool with_run = false );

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
    std::unique_ptr< LineFile > M_file; //!< one allocation per file, none per record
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
    bool isOpen() const;
    const std::string & path() const;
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
    const std::string & error() const;
    //! the errno of that failure (0: none, or not known)
    int errorNumber() const;
};

//! the names of the records' drawn values in order of appearance, from the first most records
std::vector< std::string > valueNames( const std::vector< EpisodeRecord > & records,
                                       std::size_t most = std::numeric_limits< std::size_t >::max() );

/*!
  \brief writes records to a file as a whole: the value columns are every
  name that any record carries, in order of appearance.  The file is
  written under a temporary name beside it and replaces the old one only
  when every record was written and the file closed without error; on
  failure the old file, if any, is left as it was.
  \param path the file to write
  \param records the records to write
  \param format CSV or JSON Lines
  \param with_run true: the records' run column is written
  \param error receives "cannot write [path]: reason" on failure
  \param error_number receives its errno (0 when not known), if not null
  \param info the run's info, written first as ResultsWriter::setInfo()
  does, if not null
*/
bool writeResultsFile( const std::string & path,
                       const std::vector< EpisodeRecord > & records,
                       ResultsFormat format,
                       bool with_run,
                       std::string * error,
                       int * error_number = nullptr,
                       const ResultsInfo * info = nullptr );

} // namespace vesk

#endif
