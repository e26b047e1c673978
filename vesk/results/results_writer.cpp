// -*-c++-*-

/*!
  \file results_writer.cpp
  \brief Episode records as CSV or JSON Lines, written.
*/

#include "results_writer.h"

#include <vesk/internal/file_replacement.h>
#include <vesk/internal/json_writer.h>
#include <vesk/internal/line_file.h>
#include <vesk/internal/text.h>

#include <cmath>
#include <iostream>
#include <ostream>
#include <set>

namespace vesk {

namespace {

using internal::appendJsonNumber;
using internal::appendLong;

//! the shortest text that reads back as the same double; nan/inf spelt out
void
append_double( std::string & out, const double value )
{
    if ( std::isnan( value ) )
    {
        out += "nan";
        return;
    }
    if ( std::isinf( value ) )
    {
        out += ( value > 0.0 ? "inf" : "-inf" );
        return;
    }
    internal::appendShortest( out, value );
}

// Quotes a field only where plain text would be misread: a comma, a quote, a line break, or a
// space at either end. Inside quotes each quote is doubled, so the text a "b" is written
// plain-looking only if none of these occur; here it becomes "a ""b""".
void
append_csv_field( std::string & out, const std::string_view text )
{
    bool quote = false;
    for ( const char c : text )
    {
        if ( c == ',' || c == '"' || c == '\n' || c == '\r' )
        {
            quote = true;
            break;
        }
    }
    // front() and back() are undefined on an empty view, hence the empty() test first. Empty text
    // is therefore written as nothing at all, not as a pair of quotes.
    if ( ! text.empty() && ( text.front() == ' ' || text.back() == ' ' ) )
    {
        quote = true;
    }
    if ( ! quote )
    {
        out.append( text.data(), text.size() );
        return;
    }
    out += '"';
    for ( const char c : text )
    {
        if ( c == '"' ) out += '"';
        out += c;
    }
    out += '"';
}

//! a JSON string: quotes, backslashes and control characters escaped
void
append_json_string( std::string & out, const std::string_view text )
{
    // The last argument is true in trajectory_file.cpp, whose strings get <, > and & escaped as
    // well; results files keep those characters as they are.
    internal::appendJsonString( out, text, false );
}

} // namespace

ResultsWriter::ResultsWriter( std::ostream & os, const ResultsFormat format, const bool with_run )
    : M_os( os ),
      M_format( format ),
      M_with_run( with_run )
{
    // Only a starting size: longer lines still grow the buffer, and write() clears it without
    // giving the memory back.
    M_line.reserve( 256 );
}

// Ignored once the CSV header is out, because the rows must go on matching it. An empty list also
// counts as set and gives a file without value columns. JSON Lines takes no notice of the columns,
// as formatJson() writes whatever values each record carries.
void
ResultsWriter::setValueColumns( const std::vector< std::string > & names )
{
    if ( M_header_written ) return;
    M_columns = names;
    M_columns_set = true;
}

void
ResultsWriter::setInfo( const ResultsInfo & info )
{
    // No header is ever written in JSON Lines, so there M_info_written alone closes the way.
    // writeInfo() raises it at the first record even when there is no info.
    if ( M_info_written || M_header_written ) return;
    M_info = info;
}

// Appends to M_line and flushes nothing: the info leaves together with the header and the first
// record in one flush. A stream that never gets a record thus gets no info either.
void
ResultsWriter::writeInfo()
{
    M_info_written = true;
    if ( M_info.empty() )
    {
        return;
    }
    if ( M_format == ResultsFormat::CSV )
    {
        // For a drill named shoot with the outcomes goal and miss this gives the lines
        // "#drill,shoot" and "#outcomes,goal,miss". Without outcomes the second line is just
        // "#outcomes".
        M_line += "#drill,";
        append_csv_field( M_line, M_info.drill );
        M_line += "\n#outcomes";
        for ( const std::string & label : M_info.outcomes )
        {
            M_line += ',';
            append_csv_field( M_line, label );
        }
        M_line += '\n';
        if ( ! M_info.game_log.empty() )
        {
            M_line += "#game_log,";
            append_csv_field( M_line, M_info.game_log );
            M_line += '\n';
        }
        if ( M_info.runsNameLogs() )
        {
            // Once this branch is taken every run gets its line, even one with an empty game_log,
            // whose last field is then empty.
            for ( const RunInfo & r : M_info.runs )
            {
                M_line += "#run,";
                appendLong( M_line, r.run );
                M_line += ",game_log,";
                append_csv_field( M_line, r.game_log );
                M_line += '\n';
            }
        }
        // The CSV lines have ended themselves; what follows builds the single JSON object.
        return;
    }
    M_line += "{\"drill\":";
    append_json_string( M_line, M_info.drill );
    M_line += ",\"outcomes\":[";
    for ( std::size_t i = 0; i < M_info.outcomes.size(); ++i )
    {
        if ( i > 0 ) M_line += ',';
        append_json_string( M_line, M_info.outcomes[i] );
    }
    M_line += ']';
    if ( ! M_info.game_log.empty() )
    {
        M_line += ",\"game_log\":";
        append_json_string( M_line, M_info.game_log );
    }
    if ( M_info.runsNameLogs() )
    {
        M_line += ",\"runs\":[";
        for ( std::size_t i = 0; i < M_info.runs.size(); ++i )
        {
            const RunInfo & r = M_info.runs[i];
            if ( i > 0 ) M_line += ',';
            M_line += "{\"run\":";
            appendLong( M_line, r.run );
            M_line += ",\"game_log\":";
            append_json_string( M_line, r.game_log );
            M_line += '}';
        }
        M_line += ']';
    }
    M_line += "}\n";
}

// Builds everything that is due in M_line, in the order the file needs: info, CSV header, record.
// The first call may therefore send several lines at once, later calls send one. After a failure
// nothing more is tried, so no record can follow one that was cut.
bool
ResultsWriter::write( const EpisodeRecord & record )
{
    if ( M_failed )
    {
        return false;
    }
    M_line.clear();
    if ( ! M_info_written )
    {
        writeInfo();
    }
    if ( M_format == ResultsFormat::CSV )
    {
        if ( ! M_header_written )
        {
            writeHeader( record );
        }
        formatCsv( record );
    }
    else
    {
        formatJson( record );
    }
    // writeInfo() and writeHeader() end their own lines, while formatCsv() and formatJson() leave
    // theirs open for this line end.
    M_line += '\n';
    return flushLine();
}

// Sends the whole of M_line and keeps the error number of a failure. M_failed is never reset,
// which makes the first failure final for this writer.
bool
ResultsWriter::flushLine()
{
    if ( ! internal::writeFlushed( M_os, M_line, &M_error_number ) )
    {
        M_failed = true;
        return false;
    }
    return true;
}

void
ResultsWriter::writeHeader( const EpisodeRecord & first )
{
    // Without columns set beforehand, the first record decides them for the whole file; its order
    // of values becomes the column order.
    if ( ! M_columns_set )
    {
        M_columns.clear();
        for ( const EpisodeValue & v : first.values )
        {
            M_columns.push_back( v.name );
        }
    }
    if ( M_with_run )
    {
        M_line += "run,";
    }
    // the fields of every record but run, written above when asked for
    for ( std::size_t i = 1; i < RECORD_COLUMN_COUNT; ++i )
    {
        // No comma before the first of these fields: either the line starts here or "run," has
        // already ended with one.
        if ( i > 1 ) M_line += ',';
        M_line += RECORD_COLUMNS[i];
    }
    for ( const std::string & name : M_columns )
    {
        M_line += ',';
        append_csv_field( M_line, name );
    }
    M_line += '\n';
    // Also fixes M_columns from here on, as setValueColumns() now returns at once.
    M_header_written = true;
}

// Fields are matched to the header by position only, so the order here must stay that of
// RECORD_COLUMNS, and the value columns must follow in the order of M_columns. A field added to
// one place has to be added to the other.
void
ResultsWriter::formatCsv( const EpisodeRecord & r )
{
    if ( M_with_run )
    {
        appendLong( M_line, r.run );
        M_line += ',';
    }
    appendLong( M_line, r.index );
    M_line += ',';
    appendLong( M_line, r.start_cycle );
    M_line += ',';
    appendLong( M_line, r.end_cycle );
    M_line += ',';
    appendLong( M_line, r.cycles );
    M_line += ',';
    append_csv_field( M_line, r.outcome );
    M_line += ',';
    // An absent side or number leaves its field empty but keeps the comma. With outcome timeout,
    // side NEUTRAL, unum 0 and ball_start.x 0.5 the row reads "timeout,,,0.5".
    if ( r.side != NEUTRAL ) M_line += sideLetter( r.side );
    M_line += ',';
    if ( r.unum != 0 ) appendLong( M_line, r.unum );
    // These four are written even when not finite, as nan or inf, unlike ball_out below, where
    // such a value leaves the field empty.
    for ( const double v : { r.ball_start.x, r.ball_start.y, r.ball_end.x, r.ball_end.y } )
    {
        M_line += ',';
        append_double( M_line, v );
    }
    M_line += ',';
    appendLong( M_line, r.unobserved );
    for ( const double v : { r.ball_out.x, r.ball_out.y } )
    {
        // empty when the ball did not leave the field
        M_line += ',';
        if ( std::isfinite( v ) ) append_double( M_line, v );
    }

    // Values are looked up by name, so their order in the record does not matter, and a missing
    // one still gets its comma. With the columns a, b, c and a record holding c=2 and a=1 this
    // adds ",1,,2".
    for ( const std::string & name : M_columns )
    {
        M_line += ',';
        if ( const EpisodeValue * v = r.find( name ) )
        {
            append_double( M_line, v->value );
        }
    }

    if ( ! M_warned && r.values.size() > M_columns.size() )
    {
        for ( const EpisodeValue & v : r.values )
        {
            bool known = false;
            for ( const std::string & name : M_columns )
            {
                if ( name == v.name )
                {
                    known = true;
                    break;
                }
            }
            if ( ! known )
            {
                // the header is written; a new column cannot be added
                std::cerr << "episode: ***WARNING*** value [" << v.name
                          << "] has no column in the results file and is left out" << std::endl;
                // One message per writer: the flag keeps later records from being scanned, and the
                // break ends this scan at the first name without a column.
                M_warned = true;
                break;
            }
        }
    }
}

// Every field carries its name, so nothing here depends on M_columns, and records with different
// values can share a file. What CSV leaves empty (side, unum, ball_out) is null here, so each
// member is present in every record.
void
ResultsWriter::formatJson( const EpisodeRecord & r )
{
    M_line += '{';
    if ( M_with_run )
    {
        M_line += "\"run\":";
        appendLong( M_line, r.run );
        M_line += ',';
    }
    M_line += "\"index\":";
    appendLong( M_line, r.index );
    M_line += ",\"start_cycle\":";
    appendLong( M_line, r.start_cycle );
    M_line += ",\"end_cycle\":";
    appendLong( M_line, r.end_cycle );
    M_line += ",\"cycles\":";
    appendLong( M_line, r.cycles );
    M_line += ",\"outcome\":";
    append_json_string( M_line, r.outcome );
    M_line += ",\"side\":";
    if ( r.side == NEUTRAL )
        M_line += "null";
    else
        append_json_string( M_line, sideLetter( r.side ) );
    M_line += ",\"unum\":";
    if ( r.unum == 0 )
        M_line += "null";
    else
        appendLong( M_line, r.unum );
    M_line += ",\"ball_start_x\":";
    appendJsonNumber( M_line, r.ball_start.x );
    M_line += ",\"ball_start_y\":";
    appendJsonNumber( M_line, r.ball_start.y );
    M_line += ",\"ball_end_x\":";
    appendJsonNumber( M_line, r.ball_end.x );
    M_line += ",\"ball_end_y\":";
    appendJsonNumber( M_line, r.ball_end.y );
    M_line += ",\"unobserved\":";
    appendLong( M_line, r.unobserved );
    M_line += ",\"ball_out_x\":";
    appendJsonNumber( M_line, r.ball_out.x );
    M_line += ",\"ball_out_y\":";
    appendJsonNumber( M_line, r.ball_out.y );
    M_line += ",\"values\":{";
    // Tells whether a member came before; a record without values gives "values":{}.
    bool comma = false;
    for ( const EpisodeValue & v : r.values )
    {
        if ( comma ) M_line += ',';
        append_json_string( M_line, v.name );
        M_line += ':';
        appendJsonNumber( M_line, v.value );
        comma = true;
    }
    // The first brace closes "values", the second the record.
    M_line += "}}";
}

// M_file is declared before M_writer and so is built first, which the writer needs to take its
// stream. Destruction runs the other way round, so the stream outlives the writer. Swapping the
// two members in the class would break both.
ResultsFile::ResultsFile( const std::string & path, const ResultsFormat format, const bool with_run )
    : M_file( new LineFile( path ) ),
      M_writer( M_file->stream(), format, with_run )
{ }

// Defined here and not in the header because the unique_ptr needs the complete LineFile type to
// delete it.
ResultsFile::~ResultsFile()
{
    M_file->closeAtEnd( "" );
}

bool
ResultsFile::isOpen() const
{
    return M_file->isOpen();
}

const std::string &
ResultsFile::path() const
{
    return M_file->path();
}

const std::string &
ResultsFile::error() const
{
    return M_file->error();
}

int
ResultsFile::errorNumber() const
{
    return M_file->errorNumber();
}

// M_file->error() covers a failed opening as well as an earlier write. The writer works on the
// stream directly, so its failure has to be handed to M_file for error() and errorNumber() to tell
// of it.
bool
ResultsFile::write( const EpisodeRecord & record )
{
    if ( ! M_file->error().empty() )
    {
        return false;
    }
    if ( ! M_writer.write( record ) )
    {
        M_file->setError( "cannot write", M_writer.errorNumber() );
        return false;
    }
    return true;
}

bool
ResultsFile::close()
{
    // The file is told whether the records got through, since they went out by way of the writer
    // and not through a call on M_file.
    return M_file->close( ! M_writer.failed() );
}

// The set tells whether a name was met before, the vector keeps the order of first appearance.
// Records with the values a, b and then c, a give a, b, c; with most = 1 they give a, b.
std::vector< std::string >
valueNames( const std::vector< EpisodeRecord > & records, const std::size_t most )
{
    std::vector< std::string > names;
    std::set< std::string > seen;
    for ( std::size_t i = 0; i < records.size() && i < most; ++i )
    {
        for ( const EpisodeValue & v : records[i].values )
        {
            if ( seen.insert( v.name ).second ) names.push_back( v.name );
        }
    }
    return names;
}

bool
writeResultsFile( const std::string & path,
                  const std::vector< EpisodeRecord > & records,
                  const ResultsFormat format,
                  const bool with_run,
                  std::string * error,
                  int * error_number,
                  const ResultsInfo * info )
{
    // Gathered from all records before anything is written, because a CSV header cannot gain a
    // column later.
    const std::vector< std::string > names = valueNames( records );

    FileReplacement replacement( path );
    if ( replacement.isOpen() )
    {
        ResultsFile out( replacement.writePath(), format, with_run );
        out.writer().setValueColumns( names );
        if ( info ) out.writer().setInfo( *info );
        for ( const EpisodeRecord & r : records )
        {
            // The loop needs no flag of its own: close() below returns false after a failed write
            // too.
            if ( ! out.write( r ) ) break;
        }
        // The file must be closed before commit(), since only the close shows whether the last
        // data was written. A failure is passed on with its error number first, so that commit()
        // comes after it.
        if ( ! out.close() )
        {
            replacement.fail( out.errorNumber() );
        }
        replacement.commit();
    }
    // Set on success as well, unlike error, which is touched only on failure.
    if ( error_number ) *error_number = replacement.errorNumber();
    if ( ! replacement.error().empty() )
    {
        if ( error ) *error = replacement.error();
        return false;
    }
    return true;
}

} // namespace vesk
