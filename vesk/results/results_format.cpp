// -*-c++-*-

/*!
  \file results_format.cpp
  \brief What the results files of episode runs are.
*/

#include "results_format.h"

#include <vesk/internal/text.h>

#include <algorithm>

namespace vesk {

// Names the record columns, turns format names and file endings into a format, and gathers the
// details of several runs into one ResultsInfo. A column's position in this table is the index
// recordColumnIndex() returns, so reordering the names changes those indices.
const char * const RECORD_COLUMNS[RECORD_COLUMN_COUNT] = {
    "run",          "index",        "start_cycle", "end_cycle",  "cycles",     "outcome",    "side",       "unum",
    "ball_start_x", "ball_start_y", "ball_end_x",  "ball_end_y", "unobserved", "ball_out_x", "ball_out_y",
};

int
recordColumnIndex( const std::string_view name )
{
    for ( std::size_t i = 0; i < RECORD_COLUMN_COUNT; ++i )
    {
        if ( name == RECORD_COLUMNS[i] ) return static_cast< int >( i );
    }
    return -1;
}

// An unknown name leaves *format untouched; a known one writes through it, so format must not be
// null.
bool
parseResultsFormat( const std::string_view name, ResultsFormat * format )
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

bool
isRecordColumn( const std::string_view name )
{
    // Index 0 ("run") is a valid column, hence >= 0.
    return recordColumnIndex( name ) >= 0;
}

ResultsFormat
resultsFormatForPath( const std::string_view path )
{
    // Unlike parseResultsFormat(), this cannot fail: any other ending, such as "out.txt", means
    // CSV.
    return ( internal::endsWith( path, ".jsonl" ) || internal::endsWith( path, ".json" )
                     || internal::endsWith( path, ".ndjson" )
                 ? ResultsFormat::JSON_LINES
                 : ResultsFormat::CSV );
}

void
ResultsInfo::merge( const ResultsInfo & other, const int run )
{
    // An empty runs marks the first merge, so the push_back below must come last. Once drills
    // differ the name stays empty: merging "a", "b", "a" compares the last "a" with "" and clears
    // again.
    if ( runs.empty() )
    {
        drill = other.drill;
    }
    else if ( drill != other.drill )
    {
        drill.clear();
    }
    for ( const std::string & label : other.outcomes )
    {
        // Labels keep first-seen order: {x, y} merged with {y, z} gives x, y, z.
        if ( std::find( outcomes.begin(), outcomes.end(), label ) == outcomes.end() )
        {
            outcomes.push_back( label );
        }
    }
    RunInfo next;
    next.run = run;
    next.game_log = other.game_log;
    runs.push_back( next );
}

const RunInfo *
ResultsInfo::run( const int number ) const
{
    // If a number was merged twice, the earlier entry is returned.
    for ( const RunInfo & r : runs )
    {
        if ( r.run == number ) return &r;
    }
    return nullptr;
}

bool
ResultsInfo::runsNameLogs() const
{
    for ( const RunInfo & r : runs )
    {
        if ( ! r.game_log.empty() ) return true;
    }
    return false;
}

} // namespace vesk
