// -*-c++-*-

/*!
  \file episode_progress.cpp
  \brief The progress of a long run.
*/

#include "episode_progress.h"

#include "episode_summary.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace vesk {

namespace {

// Positive when b is the later time, with the fraction of a second kept.
double
seconds_between( const EpisodeProgress::Clock::time_point a, const EpisodeProgress::Clock::time_point b )
{
    return std::chrono::duration< double >( b - a ).count();
}

//! "42 s", "3 min 20 s", "2 h 05 min"
int
format_duration( char * buf, const std::size_t size, const double seconds )
{
    // Rounding comes before the unit is chosen, so 59.6 gives "1 min 00 s" and not "60 s".
    const long s = static_cast< long >( seconds + 0.5 );
    if ( s < 60 ) return std::snprintf( buf, size, "%ld s", s );
    if ( s < 3600 ) return std::snprintf( buf, size, "%ld min %02ld s", s / 60, s % 60 );
    return std::snprintf( buf, size, "%ld h %02ld min", s / 3600, ( s % 3600 ) / 60 );
}

std::size_t
terminal_width( const int fd )
{
    winsize ws;
    std::memset( &ws, 0, sizeof( ws ) );
    // A width of 10 or less is not believed, and a failed call means no terminal; both give 100.
    // One column stays free so that a full line does not wrap: 80 columns give 79.
    if ( ::ioctl( fd, TIOCGWINSZ, &ws ) == 0 && ws.ws_col > 10 )
    {
        return ws.ws_col - 1u;
    }
    return 100;
}

} // namespace

// A null stream forces OFF, which is what lets update() and finish() test the mode alone before
// the stream is used.
EpisodeProgress::EpisodeProgress( std::ostream * os, const Mode mode, const double period, const std::size_t width )
    : M_os( os ),
      M_mode( os ? mode : OFF ),
      M_period( period > 0.0 ? period : ( mode == LINE ? 0.25 : 10.0 ) ),
      M_width( width > 0 ? width : ( mode == LINE ? terminal_width( STDERR_FILENO ) : 100 ) )
{
    M_buf[0] = '\0';
    // Keeps the width within the longest text the buffer can hold, 511 characters.
    M_width = std::min( M_width, sizeof( M_buf ) - 1 );
}

// For an unknown text *mode is left as it was.
bool
EpisodeProgress::parseMode( const std::string_view text, const int fd, Mode * mode )
{
    if ( text == "auto" )
    {
        *mode = ( ::isatty( fd ) ? LINE : PLAIN );
    }
    else if ( text == "line" )
    {
        *mode = LINE;
    }
    else if ( text == "plain" )
    {
        *mode = PLAIN;
    }
    else if ( text == "off" )
    {
        *mode = OFF;
    }
    else
    {
        return false;
    }
    return true;
}

// Must precede the first update(): the rate counts from M_start and the first PLAIN period from
// M_last.
void
EpisodeProgress::start( const long total, const Clock::time_point now )
{
    M_total = total;
    M_start = now;
    M_last = now;
    M_shown = false;
}

// The result points into M_buf and is overwritten by the next call.
const char *
EpisodeProgress::format( const EpisodeSummary & summary, const Clock::time_point now )
{
    char * p = M_buf;
    char * const end = M_buf + sizeof( M_buf );
    const auto room = [&]() { return static_cast< std::size_t >( end - p ); };
    const auto advance = [&]( const int n ) {
        // snprintf returns the length it wanted, not what fitted. With 10 bytes of room and 25
        // wanted, p moves by 9, onto the terminating NUL, so room() never falls below 1 and later
        // parts are simply cut.
        if ( n > 0 ) p += std::min( static_cast< std::size_t >( n ), room() - 1 );
    };

    const long done = summary.episodes();
    if ( M_total > 0 )
    {
        advance( std::snprintf( p, room(), "episodes %ld/%ld", done, M_total ) );
    }
    else
    {
        advance( std::snprintf( p, room(), "episodes %ld", done ) );
    }

    // Only the first outcome gets the bar: "episodes 40/100 | goal 25% time_out 75%".
    const char * sep = " |";
    for ( const EpisodeSummary::Outcome & o : summary.outcomes() )
    {
        const double share =
            ( done > 0 ? 100.0 * static_cast< double >( o.count ) / static_cast< double >( done ) : 0.0 );
        advance( std::snprintf( p, room(), "%s %s %.0f%%", sep, o.label.c_str(), share ) );
        sep = "";
    }

    const double elapsed = seconds_between( M_start, now );
    const double rate = ( elapsed > 0.0 ? static_cast< double >( done ) / elapsed : 0.0 );
    advance( std::snprintf( p, room(), " | %.1f episodes/s", rate ) );

    // With 40 of 100 done at 2 episodes/s, 60 / 2 gives "30 s left".
    if ( M_total > 0 && rate > 0.0 && done < M_total )
    {
        char left[32];
        format_duration( left, sizeof( left ), static_cast< double >( M_total - done ) / rate );
        advance( std::snprintf( p, room(), " | %s left", left ) );
    }
    return M_buf;
}

void
EpisodeProgress::write( const EpisodeSummary & summary, const Clock::time_point now )
{
    const char * text = format( summary, now );
    std::ostream & os = *M_os;
    if ( M_mode == LINE )
    {
        // Text wider than the terminal would wrap, and the carriage return would then reach only
        // its last row.
        const std::size_t n = std::min( std::strlen( text ), M_width );
        os.put( '\r' );
        os.write( text, static_cast< std::streamsize >( n ) );
        os.write( "\x1b[K", 3 );
    }
    else
    {
        os.write( "episode: progress ", 18 );
        os.write( text, static_cast< std::streamsize >( std::strlen( text ) ) );
        os.put( '\n' );
    }
    os.flush();
    M_last = now;
    M_shown = true;
}

void
EpisodeProgress::update( const EpisodeSummary & summary, const Clock::time_point now )
{
    if ( M_mode == OFF )
    {
        return;
    }
    // LINE shows its first state at once; PLAIN waits a full period.
    if ( seconds_between( M_last, now ) >= M_period || ( M_mode == LINE && ! M_shown ) )
    {
        write( summary, now );
    }
}

void
EpisodeProgress::finish( const EpisodeSummary & summary, const Clock::time_point now )
{
    if ( M_mode == OFF )
    {
        return;
    }
    // Written whatever the period says, so the final counts always appear.
    write( summary, now );
    if ( M_mode == LINE )
    {
        M_os->put( '\n' );
        M_os->flush();
    }
}

} // namespace vesk
