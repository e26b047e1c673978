// -*-c++-*-

/*!
  \file results_reader.cpp
  \brief Reading results files back.
*/

#include "results_reader.h"

#include "trajectory_reader.h"

#include <vesk/internal/json_reader.h>
#include <vesk/internal/line_file.h>
#include <vesk/internal/text.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>

#include <sys/stat.h>

namespace vesk {

namespace {

using internal::JsonScanner;
using internal::parseDouble;
using internal::parseLong;

//! the field's bit: 1 for run, the next ones for the others of RECORD_COLUMNS; 0 for a drawn value
unsigned
field_bit( const std::string_view name )
{
    // By the column order given in results_format.h, run gives bit 1, index 2 and outcome, at
    // place 5, 32. The 15 columns fit in an unsigned; the shift would not hold for a table of more
    // than 32.
    const int i = recordColumnIndex( name );
    return ( i < 0 ? 0u : 1u << i );
}

//! how a field's text was written
enum class FieldText {
    // Quoted CSV fields are BARE too, since split_csv() has already taken their quotes off; a
    // quoted 5 is thus a number in CSV and a string in JSON.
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
    if ( name == "outcome" )
    {
        r.outcome.assign( text.data(), text.size() );
        return true;
    }
    if ( name == "side" )
    {
        if ( text.empty() )
            r.side = NEUTRAL;
        else if ( text == "l" )
            r.side = LEFT;
        else if ( text == "r" )
            r.side = RIGHT;
        else
        {
            *error = "bad side";
            return false;
        }
        return true;
    }
    const bool is_long = ( name == "run" || name == "index" || name == "start_cycle" || name == "end_cycle"
                           || name == "cycles" || name == "unum" || name == "unobserved" );
    if ( kind == FieldText::NUL )
    {
        if ( is_long )
        {
            return true; // none
        }
        // Goes on to the assignments below, so a drawn value that was null is still added to the
        // record, as NaN.
        d = std::numeric_limits< double >::quiet_NaN();
    }
    else if ( text.empty() && kind == FieldText::BARE )
    {
        // Returning here adds no drawn value: with the header index,speed the row "3," gives a
        // record of index 3 without speed, not one whose speed is NaN.
        return true;
    }
    else if ( is_long )
    {
        // A JSON string is refused before it is parsed, so "index":"5" fails where "index":5 is
        // read.
        if ( kind == FieldText::STRING || ! parseLong( text, &n ) )
        {
            *error = "bad number for " + std::string( name );
            return false;
        }
        if ( name == "run" )
            r.run = static_cast< int >( n );
        else if ( name == "index" )
            r.index = n;
        else if ( name == "start_cycle" )
            r.start_cycle = n;
        else if ( name == "end_cycle" )
            r.end_cycle = n;
        else if ( name == "cycles" )
            r.cycles = n;
        else if ( name == "unobserved" )
            r.unobserved = n;
        else
            r.unum = static_cast< int >( n );
        return true;
    }
    else if ( kind == FieldText::STRING || ! parseDouble( text, &d ) )
    {
        *error = "bad number for " + std::string( name );
        return false;
    }

    if ( name == "ball_start_x" )
        r.ball_start.x = d;
    else if ( name == "ball_start_y" )
        r.ball_start.y = d;
    else if ( name == "ball_end_x" )
        r.ball_end.x = d;
    else if ( name == "ball_end_y" )
        r.ball_end.y = d;
    else if ( name == "ball_out_x" )
        r.ball_out.x = d;
    else if ( name == "ball_out_y" )
        r.ball_out.y = d;
    else
    {
        // A CSV header has distinct names by now, so this catches JSON: a name repeated inside
        // values, or given both inside values and beside it.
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
split_csv( const std::string & line, std::vector< std::string > & fields )
{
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
                // Looks one character ahead: the text "a ""b"", c",5 gives the two fields a "b", c
                // and 5. The second quote of a pair is stepped over, or it would close the field.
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
            // A quote opens a field only as its first character and once per field; in ab"c it is
            // plain text.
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
            // A carriage return outside quotes is dropped, so lines ended by CR LF give the same
            // fields as lines ended by LF; inside quotes it is kept.
            field += c;
        }
    }
    // The last field has no comma after it. An empty text therefore gives one empty field and "a,"
    // gives two, so fields is not left empty.
    fields.push_back( field );
    return ! quoted;
}

//! one record of a JSON Lines file
class JsonLine : private JsonScanner {
private:
    unsigned M_seen = 0; //!< the record fields read so far, by field_bit()
    bool M_values_seen = false;

public:
    explicit JsonLine( const std::string & text )
        : JsonScanner( text )
    { }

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
    // Reads the record and, by calling itself with values true, its one nested object. With values
    // true a further object is refused, so the nesting stops at two levels.
    bool object( EpisodeRecord & r, const bool values, std::string * error )
    {
        if ( ! expect( '{' ) )
        {
            *error = "no object";
            return false;
        }
        // An empty object is good: {} gives a record with its defaults, and empty values add
        // nothing. It has to be tested here, since the loop below expects a key first.
        if ( expect( '}' ) ) return true;
        std::string key;
        std::string text;
        do {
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
                if ( M_seen & bit )
                {
                    *error = "field [" + key + "] given twice";
                    return false;
                }
                M_seen |= bit;
            }
            if ( sees( '{' ) )
            {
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
                // In a do loop this jumps to the condition, so the comma after the nested object
                // is still read.
                continue;
            }
            FieldText kind = FieldText::BARE;
            if ( sees( '"' ) )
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
                    // Cleared because text may still hold the value of the field before;
                    // assign_field() takes side and outcome from it even for a null.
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
                // assign_field() speaks of a bad number; for a drawn value this is said as a bad
                // value. The message for a name given twice does not start with "bad " and stays.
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
        // Works on a copy, so a line that turns out halfway to be something else leaves what
        // earlier lines said as it was. Fields this line does not name keep their earlier values.
        ResultsInfo read = *info;
        if ( ! expect( '{' ) ) return false;
        std::string key;
        do {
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
                read.outcomes.clear();
                if ( ! expect( '[' ) ) return false;
                if ( ! expect( ']' ) )
                {
                    do {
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
                    do {
                        RunInfo r;
                        if ( ! run( &r ) ) return false;
                        read.runs.push_back( r );
                    } while ( expect( ',' ) );
                    if ( ! expect( ']' ) ) return false;
                }
            }
            else
            {
                // One unknown key makes the whole line no information line; a record without an
                // index field is sent on to JsonLine this way.
                return false;
            }
        } while ( expect( ',' ) );
        if ( ! expect( '}' ) || ! atEnd() ) return false;
        *info = read;
        return true;
    }

private:
    bool run( RunInfo * r )
    {
        if ( ! expect( '{' ) ) return false;
        std::string key;
        do {
            if ( ! string( key ) || ! expect( ':' ) ) return false;
            if ( key == "run" )
            {
                long n = 0;
                if ( ! parseLong( token(), &n ) || n < 0 || n > std::numeric_limits< int >::max() ) return false;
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
read_csv_info( const std::vector< std::string > & fields, ResultsInfo * info )
{
    if ( fields.empty() ) return;
    const std::string & key = fields[0];
    // The counts are part of the test: a comment such as #drill,a,b has three fields and is passed
    // over. An outcomes line may have any number of labels, also none.
    if ( key == "drill" && fields.size() == 2 )
        info->drill = fields[1];
    else if ( key == "outcomes" )
        info->outcomes.assign( fields.begin() + 1, fields.end() );
    else if ( key == "game_log" && fields.size() == 2 )
        info->game_log = fields[1];
    else if ( key == "run" && fields.size() >= 2 )
    {
        long n = 0;
        if ( ! parseLong( fields[1], &n ) || n < 0 || n > std::numeric_limits< int >::max() ) return;
        RunInfo r;
        r.run = static_cast< int >( n );
        // Walks the name and value pairs after the number: #run,2,game_log,a.log has 4 fields, so
        // i is 2 and the path is field 3. A name without a value ends the loop, and unknown names
        // are passed over, where JsonInfo refuses them.
        for ( std::size_t i = 2; i + 1 < fields.size(); i += 2 )
        {
            if ( fields[i] == "game_log" ) r.game_log = fields[i + 1];
        }
        info->runs.push_back( r );
    }
}

} // namespace

// Gathers information lines in said and builds each record in a fresh r, added once all its fields
// are good. A bad line makes the result false but reading goes on, except after a bad header or an
// unclosed quote, where what follows could not be split or assigned.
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
    // True until the first line that is neither blank nor a # line; that line decides the format
    // and, in CSV, is the header.
    bool first = true;
    bool json = false;
    std::vector< std::string > header;
    std::vector< std::string > fields;
    std::size_t read = 0;

    errno = 0; // what a failing read leaves here is its reason
    while ( std::getline( is, line ) )
    {
        ++line_no;
        // Kept for the reports: a quoted field moves line_no on to the last line of its record.
        const long first_line = line_no;
        if ( line.find_first_not_of( " \t\r" ) == std::string::npos )
        {
            continue;
        }
        if ( first )
        {
            json = ( line[line.find_first_not_of( " \t" )] == '{' );
        }

        std::string why;
        EpisodeRecord r;
        // A line with an "index" field goes straight to JsonLine. Another one is tried as
        // information first and, if that fails, is read as a record, with said unchanged.
        if ( json && line.find( "\"index\"" ) == std::string::npos && JsonInfo( line ).read( &said ) )
        {
            // what the file says of its run, before its records
            first = false;
            continue;
        }
        // Looked at when a record starts, so a # at the head of a later line of a quoted field
        // stays data. A # line whose quote does not close is ignored, not joined with the next
        // line.
        if ( ! json && line[0] == '#' )
        {
            // what the file says of its run, or a comment
            if ( split_csv( line.substr( 1 ), fields ) )
            {
                read_csv_info( fields, &said );
            }
            continue;
        }
        if ( json )
        {
            JsonLine reader( line );
            if ( ! reader.read( r, &why ) )
            {
                error << name << ":" << line_no << ": ***ERROR*** " << why << "; line skipped" << std::endl;
                ok = false;
                first = false;
                continue;
            }
        }
        else
        {
            // a quoted field may run over several lines
            std::string record = line;
            // Each round splits the whole record again from its start. With 7,"goal on one line
            // and post" on the next, the first split is open; joined by the line end that
            // getline() took off, they give two fields.
            while ( ! split_csv( record, fields ) )
            {
                std::string more;
                if ( ! std::getline( is, more ) ) break;
                ++line_no;
                record += '\n';
                record += more;
            }
            // The loop also ends when the input does, so the split is asked again to tell a closed
            // record from one cut off.
            if ( ! split_csv( record, fields ) )
            {
                error << name << ":" << first_line << ": ***ERROR*** unclosed quote; rest of the file skipped"
                      << std::endl;
                ok = false;
                break;
            }
            if ( first )
            {
                header = fields;
                bool has_index = false;
                for ( const std::string & h : header ) has_index = has_index || h == "index";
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
            // Fields are matched to the header by place, so one missing or extra field would put
            // the values after it in the wrong columns.
            if ( fields.size() != header.size() )
            {
                error << name << ":" << first_line << ": ***ERROR*** " << fields.size()
                      << " fields where the header has " << header.size() << "; line skipped" << std::endl;
                ok = false;
                continue;
            }
            bool good = true;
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
    // getline() ends the loop in the same way at the end of the input and on a failed read; this
    // tells them apart. It comes before the warning, so a failed read is not said to be merely
    // without records.
    if ( internal::readingFailed( is, name, line_no, error ) )
    {
        return false;
    }
    // Left out when lines were bad, since those have their own reports. The warning leaves ok
    // true: a header with no rows is not a failure.
    if ( read == 0 && ok )
    {
        error << name << ": ***WARNING*** no records" << std::endl;
    }
    return ok;
}

bool
openResultsInput( const std::string & path, std::ifstream & in, std::string * error )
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
        // The stream is not bound to set errno, so it is zeroed here to keep an older error from
        // being taken for this one; if it stays 0, EIO stands in.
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
    // Set last, because building the message may change errno.
    errno = err;
    return false;
}

namespace {

/*!
  \brief hands each file of paths in turn to read( in, path, its number
  from 1 ); a file that cannot be opened (openResultsInput()) is said on
  error as "WHO: ***ERROR*** why" and passed over
  \return false when a file could not be opened or read() gave false
*/
template < typename Read >
bool
read_each( const std::vector< std::string > & paths, const std::string & who, std::ostream & error, Read read )
{
    bool ok = true;
    // The number is the place in paths, so a file that cannot be opened still uses up its own:
    // with the second of three missing, the others are runs 1 and 3. Results and trajectories
    // given in the same order thus keep matching numbers.
    for ( std::size_t i = 0; i < paths.size(); ++i )
    {
        std::ifstream in;
        std::string why;
        if ( ! openResultsInput( paths[i], in, &why ) )
        {
            error << who << ": ***ERROR*** " << why << std::endl;
            ok = false;
            continue;
        }
        if ( ! read( in, paths[i], static_cast< int >( i + 1 ) ) ) ok = false;
    }
    return ok;
}

} // namespace

bool
readResultsFiles( const std::vector< std::string > & paths,
                  const std::string & who,
                  const bool numbered,
                  std::vector< EpisodeRecord > & records,
                  ResultsInfo & info,
                  std::ostream & error )
{
    return read_each( paths, who, error, [&]( std::istream & in, const std::string & path, const int run ) {
        // Marks where this file's records begin; records the caller already held keep their run.
        const std::size_t before = records.size();
        ResultsInfo said;
        const bool read = readResults( in, path, records, error, &said );
        if ( numbered )
        {
            // Done also when lines were bad. The number replaces any run column the file had, so a
            // merged file taken in again becomes one run.
            info.merge( said, run );
            for ( std::size_t k = before; k < records.size(); ++k ) records[k].run = run;
        }
        else
        {
            info = said;
        }
        return read;
    } );
}

bool
readTrajectoriesFiles( const std::vector< std::string > & paths,
                       const std::string & who,
                       const bool numbered,
                       std::vector< TrajectoryData > & trajectories,
                       std::ostream & error )
{
    return read_each( paths, who, error, [&]( std::istream & in, const std::string & path, const int run ) {
        const std::size_t before = trajectories.size();
        const bool read = readTrajectories( in, path, trajectories, error );
        if ( numbered )
        {
            for ( std::size_t k = before; k < trajectories.size(); ++k ) trajectories[k].run = run;
        }
        return read;
    } );
}

bool
readEpisodeFiles( const std::vector< std::string > & results,
                  const std::vector< std::string > & trajectories,
                  std::vector< EpisodeRecord > & records,
                  std::vector< TrajectoryData > & read_trajectories,
                  ResultsInfo * info,
                  std::ostream & error )
{
    // Tested before anything is read, so a mismatch leaves the receiving vectors untouched. No
    // trajectories at all are fine: their loop then does nothing and gives true.
    if ( ! trajectories.empty() && trajectories.size() != results.size() )
    {
        error << "episode page: ***ERROR*** " << trajectories.size() << " trajectories files for " << results.size()
              << " results files: one per results file, in their order" << std::endl;
        return false;
    }
    // With one results file the run column is kept as read, so a merged file shows its own runs;
    // with several, each file becomes one run.
    const bool several = ( results.size() > 1 );
    ResultsInfo all;
    bool ok = readResultsFiles( results, "episode page", several, records, all, error );
    // The call stands before && ok, so the trajectories are read also when some results failed.
    ok = readTrajectoriesFiles( trajectories, "episode page", several, read_trajectories, error ) && ok;
    if ( info ) *info = all;
    return ok;
}

} // namespace vesk
