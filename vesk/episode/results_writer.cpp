// -*-c++-*-

/*!
  \file results_writer.cpp
  \brief Episode records as CSV or JSON Lines.
*/

#include "results_writer.h"

#include "file_replacement.h"
#include "text_format.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iostream>
#include <istream>
#include <limits>
#include <ostream>
#include <set>

#include <sys/stat.h>

namespace vesk {

namespace {

//! the columns of every record, in their order (run only in merged files)
const char * const FIXED_COLUMNS[] = {
    "index", "start_cycle", "end_cycle", "cycles", "outcome", "side", "unum",
    "ball_start_x", "ball_start_y", "ball_end_x", "ball_end_y", "unobserved", "ball_out_x", "ball_out_y",
};

//! the field's bit: 1 for run, the next ones for the fixed columns; 0 for a drawn value
unsigned
field_bit( const std::string_view name )
{
    // The bits follow the order of FIXED_COLUMNS: "run" is 1, "index" 2, "start_cycle" 4, and so
    // on up to 16384 for "ball_out_y". As no two names share a bit, JsonLine can keep the set of
    // fields it has read in one unsigned. With a 32-bit unsigned the array can grow to 31 names
    // before the shift loses a bit.
    if ( name == "run" ) return 1u;
    unsigned bit = 2u;
    for ( const char * c : FIXED_COLUMNS )
    {
        if ( name == c ) return bit;
        bit <<= 1;
    }
    return 0u;
}

// The size is compared first because the subtraction would wrap round for a text shorter than the
// tail, and compare() throws when its position lies beyond the end.
bool
ends_with( const std::string_view s,
           const std::string_view tail )
{
    return s.size() >= tail.size()
        && s.compare( s.size() - tail.size(), tail.size(), tail ) == 0;
}

using episode_text::appendLong;
using episode_text::appendJsonNumber;

//! the shortest text that reads back as the same double; nan/inf spelt out
void
append_double( std::string & out,
               const double value )
{
    // The words are written by hand so that they match what from_chars() accepts in
    // parse_double(); the sign of a NaN is dropped.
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
    episode_text::appendShortest( out, value );
}

// Quotes are added when the text holds a comma, a quote, a line end or an outer blank, and plain
// text goes out as it is. A '\r' needs them because split_csv() drops one that stands outside
// quotes, and a '\n' because it would otherwise end the record.
void
append_csv_field( std::string & out,
                  const std::string_view text )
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
    // front() and back() are undefined on an empty text, so emptiness is tested first. An empty
    // text therefore ends up as an empty field without quotes.
    if ( ! text.empty() && ( text.front() == ' ' || text.back() == ' ' ) )
    {
        quote = true;
    }
    if ( ! quote )
    {
        out.append( text.data(), text.size() );
        return;
    }
    // Inner quotes are doubled, which split_csv() undoes: the text a,"b" is written as "a,""b"""
    // and read back unchanged.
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
append_json_string( std::string & out,
                    const std::string_view text )
{
    episode_text::appendJsonString( out, text, false );
}

// NEUTRAL gives an empty text, which assign_field() turns back into NEUTRAL. formatJson() writes
// null for that side itself and does not come here with it.
const char *
side_text( const SideID side )
{
    return ( side == LEFT ? "l" : side == RIGHT ? "r" : "" );
}

} // namespace

// The names are compared exactly, upper case included. For an unknown name *format keeps its
// value, so a default put there by the caller survives.
bool
parseResultsFormat( const std::string_view name,
                    ResultsFormat * format )
{
    if ( name == "csv" )
    {
        *format = ResultsFormat::CSV;
        return true;
    }
    if ( name == "jsonl" || name == "json" || name == "ndjson" )
    {
        *format = ResultsFormat::JSON_LINES;
        return true;
    }
    return false;
}

// "run" counts as taken even for a writer without a run column. A drawn value with one of these
// names could not be read back: JsonLine refuses it inside "values", and in CSV it would put the
// same name into the header twice, for which readResults() gives up the file.
bool
isRecordColumn( const std::string_view name )
{
    return field_bit( name ) != 0u;
}

// Anything without one of the three JSON endings is CSV, a path with no ending or with ".JSONL"
// included, since the comparison minds the case.
ResultsFormat
resultsFormatForPath( const std::string_view path )
{
    return ( ends_with( path, ".jsonl" ) || ends_with( path, ".json" ) || ends_with( path, ".ndjson" )
             ? ResultsFormat::JSON_LINES
             : ResultsFormat::CSV );
}

//
// ResultsWriter
//

ResultsWriter::ResultsWriter( std::ostream & os,
                              const ResultsFormat format,
                              const bool with_run )
    : M_os( os ),
      M_format( format ),
      M_with_run( with_run )
{
    // One buffer serves the whole life of the writer; write() clears it and builds the next record
    // in it, so most records need no new memory.
    M_line.reserve( 256 );
}

// Once the header is out its columns are fixed, and a later call is ignored, as rows with other
// columns would no longer match it.
void
ResultsWriter::setValueColumns( const std::vector< std::string > & names )
{
    if ( M_header_written ) return;
    M_columns = names;
    // A flag of its own is needed because an empty list is a valid choice: it means no value
    // columns, whereas without the flag writeHeader() would take the names from the first record.
    M_columns_set = true;
}

// An empty runs list marks the first input, whose drill is taken over. A differing drill clears
// the name, and it stays cleared: after A and B it is empty, and a third input with A differs from
// the empty name and clears it again.
void
ResultsInfo::merge( const ResultsInfo & other,
                    const int run )
{
    if ( runs.empty() )
    {
        drill = other.drill;
    }
    else if ( drill != other.drill )
    {
        drill.clear();
    }
    // The labels form a union in the order of first appearance: {goal, out} merged with {out,
    // stopped} gives goal, out, stopped.
    for ( const std::string & label : other.outcomes )
    {
        if ( std::find( outcomes.begin(), outcomes.end(), label ) == outcomes.end() )
        {
            outcomes.push_back( label );
        }
    }
    // A run is added even when its input names no log, since the length of runs also tells the
    // next call that it is not the first. The input's own list of runs is not carried over; a
    // merged file that is merged again counts as one run.
    RunInfo next;
    next.run = run;
    next.game_log = other.game_log;
    runs.push_back( next );
}

// The first entry with that number wins, and nullptr means there is none. The pointer leads into
// runs, so use it before the list is changed again, for example by merge().
const RunInfo *
ResultsInfo::run( const int number ) const
{
    for ( const RunInfo & r : runs )
    {
        if ( r.run == number ) return &r;
    }
    return nullptr;
}

// One named log is enough. writeInfo() asks this to decide whether the runs are listed at all,
// because bare run numbers would add nothing to the records.
bool
ResultsInfo::runsNameLogs() const
{
    for ( const RunInfo & r : runs )
    {
        if ( ! r.game_log.empty() ) return true;
    }
    return false;
}

// The info belongs before the records, so a call after the first write() is ignored rather than
// placed in the middle of the output.
void
ResultsWriter::setInfo( const ResultsInfo & info )
{
    if ( M_info_written || M_header_written ) return;
    M_info = info;
}

void
ResultsWriter::writeInfo()
{
    // The flag is set before the test for empty info, so the question is settled with the first
    // record even when there was nothing to write.
    M_info_written = true;
    if ( M_info.empty() )
    {
        return;
    }
    if ( M_format == ResultsFormat::CSV )
    {
        // The text is only added to M_line here; write() sends it together with the header and the
        // first record. The leading '#' is what lets readResults() tell these lines from the
        // header and the rows, as in "#drill,shoot" followed by "#outcomes,goal,out".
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
        // As soon as one run names a log, each run gets its line, so a run without one appears as
        // "#run,2,game_log," with an empty last field.
        if ( M_info.runsNameLogs() )
        {
            for ( const RunInfo & r : M_info.runs )
            {
                M_line += "#run,";
                appendLong( M_line, r.run );
                M_line += ",game_log,";
                append_csv_field( M_line, r.game_log );
                M_line += '\n';
            }
        }
        return;
    }
    // The info is a single object on one line, as JSON Lines demands. It has no "index" key, and
    // readResults() uses that to tell it from a record.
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

// Info, header and record are gathered in M_line in that order and go out in one piece. After a
// failure nothing more is written: the stream may end within a line, and further text would be
// glued to the broken part.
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
        // The header waits for the first record because its value names may have to serve as the
        // columns. JSON Lines needs no such step, as its objects name their own fields.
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
    M_line += '\n';
    return flushLine();
}

// The failure is remembered in M_failed, which blocks later writes, and its number in
// M_error_number, from which ResultsFile::write() makes its message.
bool
ResultsWriter::flushLine()
{
    if ( ! episode_text::writeFlushed( M_os, M_line, &M_error_number ) )
    {
        M_failed = true;
        return false;
    }
    return true;
}

void
ResultsWriter::writeHeader( const EpisodeRecord & first )
{
    // Without set columns the first record decides, in the order of its values. A value that first
    // turns up in a later record then has no column, which is why writeResultsFile() sets the
    // names gathered from the whole list beforehand.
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
    // The fixed names hold nothing that needs quoting and are copied as they are; the names of
    // drawn values can be any text and go through append_csv_field().
    bool comma = false;
    for ( const char * c : FIXED_COLUMNS )
    {
        if ( comma ) M_line += ',';
        M_line += c;
        comma = true;
    }
    for ( const std::string & name : M_columns )
    {
        M_line += ',';
        append_csv_field( M_line, name );
    }
    M_line += '\n';
    M_header_written = true;
}

// Fields are identified by position alone, so their order here has to match FIXED_COLUMNS, with
// run in front when M_with_run is set. A change in one place without the other would shift values
// under the wrong names. A row begins like 7,100,142,42,goal,l,9 for index, start, end, cycles,
// outcome, side and number.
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
    M_line += side_text( r.side );
    M_line += ',';
    // The number 0 stands for no player and is written as an empty field, which assign_field()
    // leaves unset when reading.
    if ( r.unum != 0 ) appendLong( M_line, r.unum );
    // A start or end position that is not finite is spelt out as nan or inf here, unlike the exit
    // point below, where it gives an empty field.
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

    // Values are looked up by name, so their order in the record does not matter. A missing one
    // still gets its comma: the number of fields must equal that of the header, or readResults()
    // refuses the row. The empty field is read back as no value, not as 0.
    for ( const std::string & name : M_columns )
    {
        M_line += ',';
        if ( const EpisodeValue * v = r.find( name ) )
        {
            append_double( M_line, v->value );
        }
    }

    // If the names in a record are distinct, more values than columns means that at least one has
    // no place. Comparing the sizes first spares the usual record the nested search, and M_warned
    // limits the message to one for each writer.
    if ( ! M_warned && r.values.size() > M_columns.size() )
    {
        for ( const EpisodeValue & v : r.values )
        {
            bool known = false;
            for ( const std::string & name : M_columns )
            {
                if ( name == v.name ) { known = true; break; }
            }
            if ( ! known )
            {
                // the header is written; a new column cannot be added
                std::cerr << "episode: ***WARNING*** value [" << v.name
                          << "] has no column in the results file and is left out" << std::endl;
                M_warned = true;
                break;
            }
        }
    }
}

// The object has no header to lean on and names its fields itself. Drawn values sit in an inner
// object, which keeps their names apart from the record's, as in
// {"index":7,...,"values":{"dist":12.5}}.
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
    // null stands for no side and, below, for no player. The reader turns them back into NEUTRAL
    // and an unset number.
    if ( r.side == NEUTRAL ) M_line += "null";
    else append_json_string( M_line, side_text( r.side ) );
    M_line += ",\"unum\":";
    if ( r.unum == 0 ) M_line += "null";
    else appendLong( M_line, r.unum );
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
    bool comma = false;
    // The record's own values are written as they come; M_columns plays no part in this format, so
    // records may differ in the values they hold.
    for ( const EpisodeValue & v : r.values )
    {
        if ( comma ) M_line += ',';
        append_json_string( M_line, v.name );
        M_line += ':';
        appendJsonNumber( M_line, v.value );
        comma = true;
    }
    M_line += "}}";
}

//
// ResultsFile
//

ResultsFile::ResultsFile( const std::string & path,
                          const ResultsFormat format,
                          const bool with_run )
    : M_file( path ),
      M_writer( M_file.stream(), format, with_run )
{
}

// M_writer writes to a stream that belongs to M_file, so M_file must be declared before it to be
// built first and destroyed last. A destructor cannot return a result; a caller who needs to know
// whether closing worked has to call close() beforehand.
ResultsFile::~ResultsFile()
{
    M_file.closeAtEnd( "" );
}

// An error already held by M_file, from whatever step, ends the call before the writer is touched,
// so the first reason is not replaced by a later one.
bool
ResultsFile::write( const EpisodeRecord & record )
{
    if ( ! M_file.error().empty() )
    {
        return false;
    }
    if ( ! M_writer.write( record ) )
    {
        M_file.setError( "cannot write", M_writer.errorNumber() );
        return false;
    }
    return true;
}

bool
ResultsFile::close()
{
    return M_file.close( ! M_writer.failed() );
}

//
// reading
//

namespace {

// The whole text has to be the number: "12a", " 12" and "+12" fail, and so does one too large for
// a long. *out may have been changed even so ("12a" leaves 12 in it), so use it only after true.
bool
parse_long( const std::string_view text,
            long * out )
{
    if ( text.empty() ) return false;
    const char * end = text.data() + text.size();
    const std::from_chars_result r = std::from_chars( text.data(), end, *out );
    return r.ec == std::errc() && r.ptr == end;
}

// from_chars() ignores the locale, so the decimal point is a '.' on any system. As in
// parse_long(), the text must be used up to its end, and a number outside the range of a double,
// such as 1e999, is refused.
bool
parse_double( const std::string_view text,
              double * out )
{
    if ( text.empty() ) return false;
    const char * begin = text.data();
    const char * end = text.data() + text.size();
    // from_chars takes no leading '+', and "nan"/"inf" only in these spellings
    const std::from_chars_result r = std::from_chars( begin, end, *out );
    return r.ec == std::errc() && r.ptr == end;
}

//! how a field's text was written
enum class FieldText {
    BARE,   //!< a CSV field or a JSON number: empty leaves the field unset
    STRING, //!< a JSON string
    NUL,    //!< JSON null: a number that was not finite, or no player
};

/*!
  assigns one named field of a record from its text; a name that is not a
  fixed column is a drawn value.
*/
bool
assign_field( EpisodeRecord & r,
              const std::string_view name,
              const std::string_view text,
              const FieldText kind,
              std::string * error )
{
    long n = 0;
    double d = 0.0;
    // The outcome and the side are texts and are settled before kind is looked at. A JSON null
    // arrives here with an empty text and so gives an empty outcome or NEUTRAL, just like an empty
    // CSV field.
    if ( name == "outcome" )
    {
        r.outcome.assign( text.data(), text.size() );
        return true;
    }
    if ( name == "side" )
    {
        if ( text.empty() ) r.side = NEUTRAL;
        else if ( text == "l" ) r.side = LEFT;
        else if ( text == "r" ) r.side = RIGHT;
        else { *error = "bad side"; return false; }
        return true;
    }
    // This list and the chain of assignments below belong together: the chain ends in a plain else
    // for unum, so a new integer field named here but not there would overwrite the uniform
    // number.
    const bool is_long = ( name == "run" || name == "index" || name == "start_cycle" || name == "end_cycle"
                           || name == "cycles" || name == "unum" || name == "unobserved" );
    // For an integer field null means none, and the record keeps its default. For a coordinate or
    // a drawn value it stands for a number that was not finite, which comes back as NaN; whether
    // it was NaN or an infinity is lost.
    if ( kind == FieldText::NUL )
    {
        if ( is_long )
        {
            return true; // none
        }
        d = std::numeric_limits< double >::quiet_NaN();
    }
    else if ( text.empty() && kind == FieldText::BARE )
    {
        // An empty CSV field leaves a coordinate at its default and creates no drawn value, which
        // mirrors how formatCsv() writes a value the record lacks.
        return true;
    }
    else if ( is_long )
    {
        // A number within JSON quotes is refused even if its digits would parse, so "index":"5" is
        // an error while "index":5 is not.
        if ( kind == FieldText::STRING || ! parse_long( text, &n ) )
        {
            *error = "bad number for " + std::string( name );
            return false;
        }
        if ( name == "run" ) r.run = static_cast< int >( n );
        else if ( name == "index" ) r.index = n;
        else if ( name == "start_cycle" ) r.start_cycle = n;
        else if ( name == "end_cycle" ) r.end_cycle = n;
        else if ( name == "cycles" ) r.cycles = n;
        else if ( name == "unobserved" ) r.unobserved = n;
        else r.unum = static_cast< int >( n );
        return true;
    }
    else if ( kind == FieldText::STRING || ! parse_double( text, &d ) )
    {
        *error = "bad number for " + std::string( name );
        return false;
    }

    if ( name == "ball_start_x" ) r.ball_start.x = d;
    else if ( name == "ball_start_y" ) r.ball_start.y = d;
    else if ( name == "ball_end_x" ) r.ball_end.x = d;
    else if ( name == "ball_end_y" ) r.ball_end.y = d;
    else if ( name == "ball_out_x" ) r.ball_out.x = d;
    else if ( name == "ball_out_y" ) r.ball_out.y = d;
    else
    {
        // A drawn name may occur once in a record, since a lookup by name could not tell two
        // apart. An unknown name at the top level of a JSON object also lands here as a value, so
        // "dist" there and again within "values" is reported.
        if ( r.find( name ) )
        {
            *error = "value [" + std::string( name ) + "] given twice";
            return false;
        }
        EpisodeValue v;
        v.name.assign( name.data(), name.size() );
        v.value = d;
        r.values.push_back( v );
    }
    return true;
}

/*!
  splits one CSV record into fields; a quoted field may hold commas,
  doubled quotes and line ends.
  \return false for a quote that is not closed
*/
bool
split_csv( const std::string & line,
           std::vector< std::string > & fields )
{
    // The scan is a small state machine: quoted says whether the current character lies within
    // quotes. The line a,"b,""c""", gives three fields: a, then b,"c", then an empty one.
    fields.clear();
    std::string field;
    bool quoted = false;
    bool was_quoted = false;
    for ( std::size_t i = 0; i < line.size(); ++i )
    {
        const char c = line[i];
        if ( quoted )
        {
            if ( c == '"' )
            {
                // Within quotes a quote has two meanings, and the next character decides: another
                // quote makes the pair one literal quote and is skipped, anything else ends the
                // quoted part.
                if ( i + 1 < line.size() && line[i + 1] == '"' )
                {
                    field += '"';
                    ++i;
                }
                else
                {
                    quoted = false;
                }
            }
            else
            {
                field += c;
            }
        }
        else if ( c == '"' && field.empty() && ! was_quoted )
        {
            // Quotes open only at the start of a field; later on, as in 5"x, the character is
            // plain text. was_quoted prevents a second quoted part in the same field.
            quoted = true;
            was_quoted = true;
        }
        else if ( c == ',' )
        {
            fields.push_back( field );
            field.clear();
            was_quoted = false;
        }
        else if ( c != '\r' )
        {
            // A '\r' outside quotes does not get here and is dropped, which removes the one that
            // getline() leaves at the end of a CRLF line.
            field += c;
        }
    }
    // The last field has no comma after it and is stored here, so n separating commas give n + 1
    // fields and even an empty line gives one.
    fields.push_back( field );
    // If a quote is still open the fields are incomplete. readResults() takes false as the sign to
    // add the next line and split again.
    return ! quoted;
}

//! a small reader of the JSON objects this writer produces
class JsonScanner {
protected:
    // The text is referred to, not copied, and token() returns views into it; the string must stay
    // alive and unchanged while the scanner is in use.
    const std::string & M_text;
    std::size_t M_pos = 0;

    explicit JsonScanner( const std::string & text )
        : M_text( text )
      { }

    //! nothing but blanks after what was read
    bool atEnd()
      {
          skipSpace();
          return M_pos == M_text.size();
      }

    void skipSpace()
      {
          while ( M_pos < M_text.size()
                  && ( M_text[M_pos] == ' ' || M_text[M_pos] == '\t' || M_text[M_pos] == '\r' ) )
          {
              ++M_pos;
          }
      }

    // On a mismatch nothing but blanks has been passed, so a caller can try one character and then
    // another. The loops of the form while ( expect( ',' ) ) and the tests for an empty list rest
    // on this.
    bool expect( const char c )
      {
          skipSpace();
          if ( M_pos < M_text.size() && M_text[M_pos] == c )
          {
              ++M_pos;
              return true;
          }
          return false;
      }

    // Reads from the opening to the closing quote and leaves M_pos behind it. An unclosed string
    // or a bad escape gives false, with a part of the text possibly left in out.
    bool string( std::string & out )
      {
          out.clear();
          if ( ! expect( '"' ) ) return false;
          while ( M_pos < M_text.size() )
          {
              const char c = M_text[M_pos++];
              if ( c == '"' ) return true;
              if ( c != '\\' )
              {
                  out += c;
                  continue;
              }
              if ( ! episode_text::readJsonEscape( M_text, M_pos, out ) ) return false;
          }
          return false;
      }

    //! a bare token: a number, true, false or null
    std::string_view token()
      {
          // The token is not checked here: a word such as abc is returned as it stands and fails
          // later as a number. The character that ends it stays unread for expect(), and an empty
          // result means there was no value.
          skipSpace();
          const std::size_t begin = M_pos;
          while ( M_pos < M_text.size() )
          {
              const char c = M_text[M_pos];
              if ( c == ',' || c == '}' || c == ']' || c == ' ' || c == '\t' || c == '\r' ) break;
              ++M_pos;
          }
          return std::string_view( M_text ).substr( begin, M_pos - begin );
      }

};

//! one record of a JSON Lines file
class JsonLine : private JsonScanner {
private:
    unsigned M_seen = 0;        //!< the record fields read so far, by field_bit()
    // "values" is not a record column and has no bit in M_seen, so its repetition needs a flag of
    // its own.
    bool M_values_seen = false;

public:
    explicit JsonLine( const std::string & text )
        : JsonScanner( text )
      { }

    // On failure r may already hold some of the fields; readResults() discards such a record.
    bool read( EpisodeRecord & r, std::string * error )
      {
          if ( ! object( r, false, error ) ) return false;
          if ( ! atEnd() )
          {
              *error = "text after the object";
              return false;
          }
          return true;
      }

private:
    // Reads the record with values false and calls itself with values true for the inner object.
    // Both levels share M_pos, so the outer one carries on right behind the inner closing brace.
    bool object( EpisodeRecord & r, const bool values, std::string * error )
      {
          if ( ! expect( '{' ) )
          {
              *error = "no object";
              return false;
          }
          // An empty object has to be accepted before the loop, which demands a key on each pass.
          // For the same reason a comma right before the closing brace ends as a bad key.
          if ( expect( '}' ) ) return true;
          std::string key;
          std::string text;
          do
          {
              if ( ! string( key ) || ! expect( ':' ) )
              {
                  *error = "bad key";
                  return false;
              }
              const unsigned bit = field_bit( key );
              if ( values && bit != 0u )
              {
                  // it could not be told from the record's own field
                  *error = "value [" + key + "] has the name of a record field";
                  return false;
              }
              if ( bit != 0u )
              {
                  // The first "index" sets bit 2 in M_seen, and a second one finds it set. Other
                  // names have no bit and pass; assign_field() catches their repetition.
                  if ( M_seen & bit )
                  {
                      *error = "field [" + key + "] given twice";
                      return false;
                  }
                  M_seen |= bit;
              }
              skipSpace();
              if ( M_pos < M_text.size() && M_text[M_pos] == '{' )
              {
                  // An object is allowed in one place, as "values" at the top level. This also
                  // limits the recursion to one step, however deeply a line is nested.
                  if ( values || key != "values" )
                  {
                      *error = "unexpected object for " + key;
                      return false;
                  }
                  if ( M_values_seen )
                  {
                      *error = "field [values] given twice";
                      return false;
                  }
                  M_values_seen = true;
                  if ( ! object( r, true, error ) ) return false;
                  // In a do-while loop continue goes to the condition, so the comma after the
                  // inner object is still consumed before the next key is read.
                  continue;
              }
              FieldText kind = FieldText::BARE;
              if ( M_pos < M_text.size() && M_text[M_pos] == '"' )
              {
                  if ( ! string( text ) )
                  {
                      *error = "bad string for " + key;
                      return false;
                  }
                  kind = FieldText::STRING;
              }
              else
              {
                  const std::string_view t = token();
                  if ( t == "null" )
                  {
                      text.clear();
                      kind = FieldText::NUL;
                  }
                  else if ( t.empty() )
                  {
                      *error = "no value for " + key;
                      return false;
                  }
                  else
                  {
                      text.assign( t.data(), t.size() );
                  }
              }
              if ( values && kind == FieldText::STRING )
              {
                  *error = "bad value for " + key;
                  return false;
              }
              if ( ! assign_field( r, key, text, kind, error ) )
              {
                  // Within "values" a complaint that starts with "bad " is reworded to speak of a
                  // value; the message about a name given twice is kept.
                  if ( values && error->compare( 0, 4, "bad " ) == 0 ) *error = "bad value for " + key;
                  return false;
              }
          } while ( expect( ',' ) );

          if ( ! expect( '}' ) )
          {
              *error = "object not closed";
              return false;
          }
          return true;
      }
};

/*!
  \brief what a JSON Lines file of this writer says of its run: the object
  before its records ({"drill":NAME,"outcomes":[...],"game_log":PATH,
  "runs":[...]}); any other line is not read
*/
class JsonInfo : private JsonScanner {
public:
    explicit JsonInfo( const std::string & text )
        : JsonScanner( text )
      { }

    //! takes the line's fields into info; false (info unchanged) for any other line
    bool read( ResultsInfo * info )
      {
          // Parsing fills a copy that replaces *info only when the whole line has been accepted.
          // The copy starts from the present content, so what the line does not mention is kept.
          ResultsInfo read = *info;
          if ( ! expect( '{' ) ) return false;
          std::string key;
          do
          {
              if ( ! string( key ) || ! expect( ':' ) ) return false;
              if ( key == "drill" )
              {
                  if ( ! string( read.drill ) ) return false;
              }
              else if ( key == "game_log" )
              {
                  if ( ! string( read.game_log ) ) return false;
              }
              else if ( key == "outcomes" )
              {
                  // The list of the line replaces an earlier one instead of adding to it. An empty
                  // list is tested for first because the loop needs at least one label.
                  read.outcomes.clear();
                  if ( ! expect( '[' ) ) return false;
                  if ( ! expect( ']' ) )
                  {
                      do
                      {
                          std::string label;
                          if ( ! string( label ) ) return false;
                          read.outcomes.push_back( label );
                      } while ( expect( ',' ) );
                      if ( ! expect( ']' ) ) return false;
                  }
              }
              else if ( key == "runs" )
              {
                  read.runs.clear();
                  if ( ! expect( '[' ) ) return false;
                  if ( ! expect( ']' ) )
                  {
                      do
                      {
                          RunInfo r;
                          if ( ! run( &r ) ) return false;
                          read.runs.push_back( r );
                      } while ( expect( ',' ) );
                      if ( ! expect( ']' ) ) return false;
                  }
              }
              else
              {
                  // An unknown key means that the line is not about the run; readResults() then
                  // goes on to read the same line as a record.
                  return false;
              }
          } while ( expect( ',' ) );
          if ( ! expect( '}' ) || ! atEnd() ) return false;
          *info = read;
          return true;
      }

private:
    // The two keys may come in either order, and one that is left out keeps the default of
    // RunInfo.
    bool run( RunInfo * r )
      {
          if ( ! expect( '{' ) ) return false;
          std::string key;
          do
          {
              if ( ! string( key ) || ! expect( ':' ) ) return false;
              if ( key == "run" )
              {
                  long n = 0;
                  // The number is read as a long and its range is tested before the cast, so a
                  // value that does not fit an int is refused instead of being changed.
                  if ( ! parse_long( token(), &n ) || n < 0 || n > std::numeric_limits< int >::max() ) return false;
                  r->run = static_cast< int >( n );
              }
              else if ( key == "game_log" )
              {
                  if ( ! string( r->game_log ) ) return false;
              }
              else
              {
                  return false;
              }
          } while ( expect( ',' ) );
          return expect( '}' );
      }
};

/*!
  \brief takes in a CSV line of what the file says of its run ("#drill,...",
  "#outcomes,...", "#game_log,...", "#run,N,game_log,PATH"); other lines
  starting with # are comments
*/
void
read_csv_info( const std::vector< std::string > & fields,
               ResultsInfo * info )
{
    // The caller has cut off the '#', so "#drill,shoot" arrives as the fields drill and shoot. A
    // line with a known word but the wrong shape, such as "#drill,a,b", is passed over as a
    // comment without an error.
    if ( fields.empty() ) return;
    const std::string & key = fields[0];
    if ( key == "drill" && fields.size() == 2 ) info->drill = fields[1];
    else if ( key == "outcomes" ) info->outcomes.assign( fields.begin() + 1, fields.end() );
    else if ( key == "game_log" && fields.size() == 2 ) info->game_log = fields[1];
    else if ( key == "run" && fields.size() >= 2 )
    {
        long n = 0;
        if ( ! parse_long( fields[1], &n ) || n < 0 || n > std::numeric_limits< int >::max() ) return;
        RunInfo r;
        r.run = static_cast< int >( n );
        // After the number come pairs of a name and its value: in "#run,2,game_log,b.log" the name
        // is at 2 and the path at 3. Unknown names are skipped in pairs, and the bound i + 1
        // leaves out a last name without a value.
        for ( std::size_t i = 2; i + 1 < fields.size(); i += 2 )
        {
            if ( fields[i] == "game_log" ) r.game_log = fields[i + 1];
        }
        info->runs.push_back( r );
    }
}

} // namespace

// Good records are added behind those already in the list, which mergeResults() relies on. A
// faulty line is reported and skipped and makes the final result false, but reading goes on. A
// return because of an unusable header leaves *info untouched.
bool
readResults( std::istream & is,
             const std::string & name,
             std::vector< EpisodeRecord > & records,
             std::ostream & error,
             ResultsInfo * info )
{
    ResultsInfo said;
    std::string line;
    long line_no = 0;
    bool ok = true;
    bool first = true;
    bool json = false;
    std::vector< std::string > header;
    std::vector< std::string > fields;
    std::size_t read = 0;

    errno = 0; // what a failing read leaves here is its reason
    while ( std::getline( is, line ) )
    {
        ++line_no;
        // A quoted CSV field may pull in more lines and move line_no on, so the number where the
        // record began is kept for the messages.
        const long first_line = line_no;
        if ( line.find_first_not_of( " \t\r" ) == std::string::npos )
        {
            continue;
        }
        if ( first )
        {
            // The first character that is not blank decides between JSON and CSV. Lines starting
            // with '#' leave first set, so the choice is made again on the line after them.
            json = ( line[line.find_first_not_of( " \t" )] == '{' );
        }

        std::string why;
        EpisodeRecord r;
        // Looking for "index" is a quick way to keep records from being parsed twice; a line that
        // passes but does not fit JsonInfo leaves said as it was and is read as a record.
        if ( json && line.find( "\"index\"" ) == std::string::npos
             && JsonInfo( line ).read( &said ) )
        {
            // what the file says of its run, before its records
            first = false;
            continue;
        }
        if ( ! json && line[0] == '#' )
        {
            // what the file says of its run, or a comment
            if ( split_csv( line.substr( 1 ), fields ) )
            {
                read_csv_info( fields, &said );
            }
            // first is left alone here, since the CSV header is still to come after these lines.
            continue;
        }
        if ( json )
        {
            JsonLine reader( line );
            if ( ! reader.read( r, &why ) )
            {
                error << name << ":" << line_no << ": ***ERROR*** " << why << "; line skipped" << std::endl;
                ok = false;
                // Even a broken first line settles the format; otherwise the next line would be
                // asked again whether the file is JSON.
                first = false;
                continue;
            }
        }
        else
        {
            // a quoted field may run over several lines
            std::string record = line;
            // The record is split anew after each added line. getline() has removed the line end,
            // which belongs to the quoted text and is put back. At the end of the input the loop
            // stops with the quote still open, which the next test tells from a complete record.
            while ( ! split_csv( record, fields ) )
            {
                std::string more;
                if ( ! std::getline( is, more ) ) break;
                ++line_no;
                record += '\n';
                record += more;
            }
            if ( ! split_csv( record, fields ) )
            {
                error << name << ":" << first_line << ": ***ERROR*** unclosed quote; rest of the file skipped" << std::endl;
                ok = false;
                // The search for the closing quote has used up the rest of the input, so there is
                // no next line to go on with. The records read before are kept.
                break;
            }
            if ( first )
            {
                header = fields;
                bool has_index = false;
                for ( const std::string & h : header ) has_index = has_index || h == "index";
                // "index" is the one column a header must have. Other fixed columns may be missing
                // and keep their defaults, and unknown ones are read as drawn values.
                if ( ! has_index )
                {
                    error << name << ":" << line_no << ": ***ERROR*** not a results header" << std::endl;
                    return false;
                }
                for ( std::size_t i = 0; i < header.size(); ++i )
                {
                    for ( std::size_t k = 0; k < i; ++k )
                    {
                        if ( header[k] == header[i] )
                        {
                            // its fields could not be told apart
                            error << name << ":" << line_no << ": ***ERROR*** the header names the column ["
                                  << header[i] << "] twice; file skipped" << std::endl;
                            return false;
                        }
                    }
                }
                first = false;
                continue;
            }
            // Fields are matched to names by position, so with a different count there is no
            // telling which one is missing or extra.
            if ( fields.size() != header.size() )
            {
                error << name << ":" << first_line << ": ***ERROR*** " << fields.size()
                      << " fields where the header has " << header.size() << "; line skipped" << std::endl;
                ok = false;
                continue;
            }
            bool good = true;
            // The loop ends at the first field that fails, so why holds the reason that is
            // reported.
            for ( std::size_t i = 0; i < fields.size() && good; ++i )
            {
                good = assign_field( r, header[i], fields[i], FieldText::BARE, &why );
            }
            if ( ! good )
            {
                error << name << ":" << first_line << ": ***ERROR*** " << why << "; line skipped" << std::endl;
                ok = false;
                continue;
            }
        }
        first = false;
        records.push_back( std::move( r ) );
        ++read;
    }

    if ( info )
    {
        *info = said;
    }
    // The normal end of the input sets the stream's eof and fail bits but not bad, so this is a
    // real read error. errno is copied before the message is begun, because writing to a stream
    // may change it.
    if ( is.bad() )
    {
        // an input error, not the end of the input: what follows is lost
        const int err = errno;
        error << name << ": ***ERROR*** reading failed after line " << line_no;
        if ( err != 0 ) error << ": " << std::strerror( err );
        error << std::endl;
        return false;
    }
    // An input without records is worth a warning but is not a failure, and the result stays true.
    // If lines were refused, their own messages already explain why nothing came in.
    if ( read == 0 && ok )
    {
        error << name << ": ***WARNING*** no records" << std::endl;
    }
    return ok;
}

bool
openResultsInput( const std::string & path,
                  std::ifstream & in,
                  std::string * error )
{
    int err = 0;
    struct stat st;
    if ( ::stat( path.c_str(), &st ) != 0 )
    {
        err = errno;
    }
    else if ( S_ISDIR( st.st_mode ) )
    {
        // a directory opens, and reads as nothing
        err = EISDIR;
    }
    else
    {
        // A failed open need not set errno. It is cleared first so that an old value is not taken
        // for the reason, and EIO stands in when none was given.
        errno = 0;
        in.open( path, std::ios::in | std::ios::binary );
        if ( in.is_open() )
        {
            return true;
        }
        err = ( errno != 0 ? errno : EIO );
    }
    if ( error )
    {
        *error = "cannot read [" + path + "]: " + std::strerror( err );
    }
    // Building the message may have changed errno, so it is set again and the caller finds the
    // reason there as well, even when it passed no error string.
    errno = err;
    return false;
}

// The set answers whether a name is known and the vector keeps the order of first appearance:
// records with {a, b} and {b, c} give a, b, c. Only the first most records are looked at.
std::vector< std::string >
valueNames( const std::vector< EpisodeRecord > & records,
            const std::size_t most )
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
    // The names are gathered from the records before anything is written, so a value that only a
    // late record has still gets its column.
    const std::vector< std::string > names = valueNames( records );

    FileReplacement replacement( path );
    if ( replacement.isOpen() )
    {
        ResultsFile out( replacement.writePath(), format, with_run );
        out.writer().setValueColumns( names );
        if ( info ) out.writer().setInfo( *info );
        for ( const EpisodeRecord & r : records )
        {
            // After one failed write the writer refuses the following ones too, so the loop can
            // stop; the result of close() below decides what is reported.
            if ( ! out.write( r ) ) break;
        }
        // Closing comes before commit() because buffered text may still have to go out, and that
        // can fail as well. Such a failure has to reach the replacement through fail() before it
        // is committed.
        if ( ! out.close() )
        {
            replacement.fail( out.errorNumber() );
        }
        replacement.commit();
    }
    // The number is handed out on success as well as on failure, while *error is only touched on
    // failure.
    if ( error_number ) *error_number = replacement.errorNumber();
    if ( ! replacement.error().empty() )
    {
        if ( error ) *error = replacement.error();
        return false;
    }
    return true;
}

// The run number is the input's place in the list, counted from 1, and an unreadable input still
// uses up its number: if the second of three cannot be opened, the records carry runs 1 and 3. The
// output is written from whatever could be read, and false then tells that something was missing.
bool
mergeResults( const std::vector< std::string > & inputs,
              const std::string & output,
              const ResultsFormat format,
              std::vector< EpisodeRecord > & records,
              std::ostream & error,
              ResultsInfo * info )
{
    bool ok = true;
    records.clear();
    ResultsInfo all;
    for ( std::size_t i = 0; i < inputs.size(); ++i )
    {
        std::ifstream in;
        std::string why;
        if ( ! openResultsInput( inputs[i], in, &why ) )
        {
            error << "episode merge: ***ERROR*** " << why << std::endl;
            ok = false;
            continue;
        }
        // The length before reading marks where this input's records begin, so the loop below
        // numbers just those. A run number read from the input is overwritten.
        const std::size_t before = records.size();
        ResultsInfo said;
        if ( ! readResults( in, inputs[i], records, error, &said ) )
        {
            // There is no continue here: the records read before or between the faulty lines stay
            // in the merge, and the input still gets its entry in the info.
            ok = false;
        }
        all.merge( said, static_cast< int >( i + 1 ) );
        for ( std::size_t k = before; k < records.size(); ++k )
        {
            records[k].run = static_cast< int >( i + 1 );
        }
    }
    // The info is handed over before the output is written, so the caller has it, along with the
    // records, even if writing fails.
    if ( info ) *info = all;

    std::string why;
    if ( ! writeResultsFile( output, records, format, true, &why, nullptr, &all ) )
    {
        error << "episode merge: ***ERROR*** " << why << std::endl;
        return false;
    }
    return ok;
}

} // namespace vesk
