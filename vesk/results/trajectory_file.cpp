// -*-c++-*-

/*!
  \file trajectory_file.cpp
  \brief A trajectories file.
*/

#include "trajectory_file.h"

#include <vesk/internal/json_writer.h>
#include <vesk/internal/line_file.h>
#include <vesk/internal/text.h>

#include <cmath>

namespace vesk {

namespace {

using internal::appendLong;

//! [x,y], or null when either is not finite
void
append_point( std::string & out, const Vector2D & p )
{
    // One coordinate that is not finite drops the whole point: (3, NaN) becomes null, not
    // [3,null]. The reader accepts just these two forms, null or two numbers.
    if ( ! std::isfinite( p.x ) || ! std::isfinite( p.y ) )
    {
        out += "null";
        return;
    }
    out += '[';
    internal::appendJsonNumber( out, p.x );
    out += ',';
    internal::appendJsonNumber( out, p.y );
    out += ']';
}

} // namespace

void
appendJsonString( std::string & out, const std::string & text )
{
    internal::appendJsonString( out, text, true );
}

void
appendJsonNumber( std::string & out, const double value )
{
    internal::appendJsonNumber( out, value );
}

// Appends to out without clearing it, so the caller decides what stands before the object. The
// member names and forms must stay in step with trajectory_of() in trajectory_reader.cpp, which
// reads them back.
void
appendTrajectoryJson( std::string & out, const TrajectoryData & t )
{
    out += '{';
    // A run of 0 is left out; the reader then keeps the default, which is 0 again.
    if ( t.run != 0 )
    {
        out += "\"run\":";
        appendLong( out, t.run );
        out += ',';
    }
    out += "\"index\":";
    appendLong( out, t.index );
    out += ",\"start_cycle\":";
    appendLong( out, t.start_cycle );
    out += ",\"end_cycle\":";
    appendLong( out, t.end_cycle );
    out += ",\"outcome\":";
    appendJsonString( out, t.outcome );
    out += ",\"every\":";
    appendLong( out, t.every );
    out += ",\"cycles\":[";
    // Each array is written at its own length and nothing here compares them. The reader refuses a
    // line in which ball or a player's pos differs in length from cycles.
    for ( std::size_t i = 0; i < t.cycles.size(); ++i )
    {
        if ( i > 0 ) out += ',';
        appendLong( out, t.cycles[i] );
    }
    out += "],\"ball\":[";
    for ( std::size_t i = 0; i < t.ball.size(); ++i )
    {
        if ( i > 0 ) out += ',';
        append_point( out, t.ball[i] );
    }
    out += "],\"players\":[";
    for ( std::size_t k = 0; k < t.players.size(); ++k )
    {
        const TrajectoryPlayer & p = t.players[k];
        if ( k > 0 ) out += ',';
        out += "{\"side\":";
        if ( p.side == NEUTRAL )
            out += "null";
        else
        {
            out += '"';
            out += sideLetter( p.side );
            out += '"';
        }
        out += ",\"unum\":";
        appendLong( out, p.unum );
        out += ",\"goalie\":";
        out += ( p.goalie ? "true" : "false" );
        out += ",\"pos\":[";
        // Guards the index when there are fewer position lists than players; such a player gets an
        // empty pos.
        if ( k < t.positions.size() )
        {
            const std::vector< Vector2D > & pos = t.positions[k];
            for ( std::size_t i = 0; i < pos.size(); ++i )
            {
                if ( i > 0 ) out += ',';
                append_point( out, pos[i] );
            }
        }
        out += "]}";
    }
    out += "],\"unobserved\":[";
    // Both ends belong to the range: [120,123] stands for four cycles.
    for ( std::size_t i = 0; i < t.unobserved.size(); ++i )
    {
        if ( i > 0 ) out += ',';
        out += '[';
        appendLong( out, t.unobserved[i].first );
        out += ',';
        appendLong( out, t.unobserved[i].second );
        out += ']';
    }
    out += "],\"ball_out\":";
    append_point( out, t.ball_out );
    out += ",\"out_cycle\":";
    // Cycle 0 is a real cycle, so only a negative value, such as the default -1, becomes null.
    if ( t.out_cycle >= 0 )
        appendLong( out, t.out_cycle );
    else
        out += "null";
    out += '}';
}

// Carries no "index" on purpose of the format: that is how readTrajectories() tells this line from
// an episode.
void
appendTrajectoryHead( std::string & out, const std::string & drill, const std::size_t max_cycles )
{
    out += "{\"drill\":";
    appendJsonString( out, drill );
    out += ",\"trajectory_format\":1,\"max_cycles\":";
    appendLong( out, static_cast< long >( max_cycles ) );
    out += '}';
}

// The head line is written and flushed at once, so even a run without episodes leaves a file that
// names its drill. The result of writeLine() is not looked at here; a failure shows through
// isOpen() and error().
TrajectoryFile::TrajectoryFile( const std::string & path, const std::string & drill, const std::size_t max_cycles )
    : M_file( new LineFile( path ) )
{
    if ( ! M_file->isOpen() )
    {
        return;
    }
    M_line.reserve( 4096 );
    appendTrajectoryHead( M_line, drill, max_cycles );
    writeLine();
}

TrajectoryFile::~TrajectoryFile()
{
    M_file->closeAtEnd( "trajectories: " );
}

// Stricter than the LineFile's own isOpen(): a file with a recorded error counts as not open, and
// write() relies on this to stop after the first failure.
bool
TrajectoryFile::isOpen() const
{
    return M_file->isOpen() && M_file->error().empty();
}

const std::string &
TrajectoryFile::path() const
{
    return M_file->path();
}

const std::string &
TrajectoryFile::error() const
{
    return M_file->error();
}

bool
TrajectoryFile::write( const TrajectoryData & t )
{
    if ( ! isOpen() )
    {
        return false;
    }
    M_line.clear();
    appendTrajectoryJson( M_line, t );
    return writeLine();
}

// Expects M_line to hold one object without its line end, and sends both in a single flushed
// write.
bool
TrajectoryFile::writeLine()
{
    M_line += '\n';
    return M_file->writeFlushed( M_line );
}

bool
TrajectoryFile::close()
{
    return M_file->close();
}

} // namespace vesk
