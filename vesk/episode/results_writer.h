// -*-c++-*-

/*!
  \file results_writer.h
  \brief Episode records as CSV or JSON Lines: writing them one by one as
  episodes end, reading them back, and merging the files of several runs.
*/

#ifndef VESK_EPISODE_RESULTS_WRITER_H
#define VESK_EPISODE_RESULTS_WRITER_H

#include <vesk/episode/episode_record.h>

#include <fstream>
#include <iosfwd>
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

//! whether a name is that of a fixed column of every record
bool isRecordColumn( std::string_view name );

//! JSON Lines for a path ending in ".jsonl", ".json" or ".ndjson", else CSV
ResultsFormat resultsFormatForPath( std::string_view path );

/*!
  \class ResultsWriter
  \brief writes records to a stream, each one completely and flushed as
  soon as it is given, so that a run that is stopped keeps every finished
  episode.

  CSV: a header line, then one line per record with the columns run (only
  when asked for), index, start_cycle, end_cycle, cycles, outcome, side
  ("l", "r" or empty), unum (empty for none), ball_start_x, ball_start_y,
  ball_end_x, ball_end_y and one column per drawn value.  The value
  columns are those of the first record unless set beforehand; a record
  without one of them leaves it empty, and a value without a column is
  left out (reported once).

  JSON Lines: one object per line with the same fields, the drawn values
  in an object "values".  Numbers are written in their shortest exact
  form; a value that is not finite is written as null in JSON Lines and
  as nan or inf in CSV.

  Writing a record allocates nothing once the line buffer has grown to
  the longest line.
*/
class ResultsWriter {
private:
    std::ostream & M_os;
    ResultsFormat M_format;
    bool M_with_run;
    bool M_header_written = false;
    bool M_columns_set = false;
    bool M_warned = false;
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

    //! writes one record and flushes the stream; false when the stream failed
    bool write( const EpisodeRecord & record );

private:
    void writeHeader( const EpisodeRecord & first );
    void formatCsv( const EpisodeRecord & r );
    void formatJson( const EpisodeRecord & r );
};

/*!
  \class ResultsFile
  \brief a results file the user names: opened (and emptied) once, then
  written record by record.
*/
class ResultsFile {
private:
    std::ofstream M_file;
    ResultsWriter M_writer;
    std::string M_path;

public:
    ResultsFile( const std::string & path, ResultsFormat format, bool with_run = false );

    //! false when the file could not be opened
    bool isOpen() const { return M_file.is_open(); }
    const std::string & path() const { return M_path; }
    ResultsWriter & writer() { return M_writer; }
    bool write( const EpisodeRecord & record ) { return M_writer.write( record ); }
    //! closes the file; false when that failed
    bool close() { M_file.close(); return ! M_file.fail(); }
    //! why writing failed
    std::string error() const { return "write error"; }
};

/*!
  \brief reads the records of one results file (either format, told apart
  by its first character).  Lines that cannot be read are reported to
  error (one line each, with the line number) and skipped; the good ones
  are kept.
  \param name how the input is named in the reports
  \return false when a line was bad or the input is empty
*/
bool readResults( std::istream & is,
                  const std::string & name,
                  std::vector< EpisodeRecord > & records,
                  std::ostream & error );

/*!
  \brief reads several results files and writes them to one, each record
  marked with the number of its file (from 1) in the run column.  The
  value columns are every name that any record carries, in order of
  appearance.
  \param records receives every record read
  \return false when a file could not be read or written (the others are
  still merged)
*/
bool mergeResults( const std::vector< std::string > & inputs,
                   const std::string & output,
                   ResultsFormat format,
                   std::vector< EpisodeRecord > & records,
                   std::ostream & error );

} // namespace vesk

#endif
