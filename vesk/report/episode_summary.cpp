// -*-c++-*-

/*!
  \file episode_summary.cpp
  \brief The statistics of many episodes.
*/

#include "episode_summary.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ostream>

namespace vesk {

namespace {

//! printf into the end of a string, whatever the length of the result
#if defined( __GNUC__ )
__attribute__( ( format( printf, 2, 3 ) ) )
#endif
void
append_format( std::string & out, const char * format, ... )
{
    char buf[128];
    std::va_list args;
    va_start( args, format );
    // Formatting uses up an argument list, so a copy is kept for the second pass that a long
    // result needs.
    std::va_list again;
    va_copy( again, args );
    const int n = std::vsnprintf( buf, sizeof( buf ), format, args );
    va_end( args );
    if ( n < 0 )
    {
        va_end( again );
        return;
    }
    if ( static_cast< std::size_t >( n ) < sizeof( buf ) )
    {
        out.append( buf, static_cast< std::size_t >( n ) );
    }
    else
    {
        const std::size_t size = out.size();
        // One byte more than the text is made for the NUL that vsnprintf writes, then trimmed. A
        // 200 character result does not fit buf and takes this path.
        out.resize( size + static_cast< std::size_t >( n ) + 1 );
        std::vsnprintf( &out[size], static_cast< std::size_t >( n ) + 1, format, again );
        out.resize( size + static_cast< std::size_t >( n ) );
    }
    va_end( again );
}

} // namespace

std::size_t
EpisodeSummary::declare( const std::string_view label )
{
    return indexOf( label );
}

// A linear search that appends when nothing matches. Labels are never removed or reordered, so an
// index once returned stays valid for the life of the summary.
std::size_t
EpisodeSummary::indexOf( const std::string_view label )
{
    for ( std::size_t i = 0; i < M_outcomes.size(); ++i )
    {
        if ( M_outcomes[i].label == label ) return i;
    }
    Outcome o;
    o.label.assign( label.data(), label.size() );
    M_outcomes.push_back( o );
    return M_outcomes.size() - 1;
}

void
EpisodeSummary::add( const std::string_view outcome, const long cycles, const long unobserved )
{
    ++M_outcomes[indexOf( outcome )].count;
    if ( unobserved > 0 ) ++M_unobserved_episodes;

    ++M_episodes;
    const double x = static_cast< double >( cycles );
    // The deviation from the old mean is multiplied by the one from the new mean, so the order of
    // these lines matters. Lengths 4 and 8: delta is 4, the mean goes from 4 to 6, and M_m2 grows
    // by 4 * 2 = 8.
    const double delta = x - M_mean;
    M_mean += delta / static_cast< double >( M_episodes );
    M_m2 += delta * ( x - M_mean );
    // The first episode sets both limits; otherwise the initial 0 would stay as the minimum.
    if ( M_episodes == 1 || cycles < M_min ) M_min = cycles;
    if ( M_episodes == 1 || cycles > M_max ) M_max = cycles;
}

long
EpisodeSummary::count( const std::string_view label ) const
{
    for ( const Outcome & o : M_outcomes )
    {
        if ( o.label == label ) return o.count;
    }
    return 0;
}

double
EpisodeSummary::share( const std::string_view label ) const
{
    return ( M_episodes > 0 ? static_cast< double >( count( label ) ) / static_cast< double >( M_episodes ) : 0.0 );
}

double
EpisodeSummary::sdCycles() const
{
    // Divides by one less than the number of episodes: for lengths 4 and 8, sqrt(8 / 1) is about
    // 2.83.
    return ( M_episodes > 1 ? std::sqrt( M_m2 / static_cast< double >( M_episodes - 1 ) ) : 0.0 );
}

double
EpisodeSummary::rate() const
{
    return ( M_seconds > 0.0 ? static_cast< double >( M_episodes ) / M_seconds : 0.0 );
}

std::ostream &
EpisodeSummary::print( std::ostream & os, const bool with_time ) const
{
    // one growing line: a label may be of any length
    std::string line;
    line.reserve( 128 );

    if ( with_time )
    {
        append_format( line, "episodes: %ld in %.1f s (%.2f episodes/s)\n", M_episodes, M_seconds, rate() );
    }
    else
    {
        append_format( line, "episodes: %ld\n", M_episodes );
    }

    // The column is as wide as the longest label and at least as wide as its heading. This also
    // keeps the subtraction in the padding below from going under zero.
    std::size_t width = 7; // "outcome"
    for ( const Outcome & o : M_outcomes )
    {
        if ( o.label.size() > width ) width = o.label.size();
    }
    append_format( line, "  %-*s %8s %7s\n", static_cast< int >( width ), "outcome", "count", "share" );
    for ( const Outcome & o : M_outcomes )
    {
        const double share =
            ( M_episodes > 0 ? 100.0 * static_cast< double >( o.count ) / static_cast< double >( M_episodes ) : 0.0 );
        // the label as it is (it may hold a NUL), then its padding
        line += "  ";
        line += o.label;
        line.append( width - o.label.size(), ' ' );
        append_format( line, " %8ld %6.1f%%\n", o.count, share );
    }

    // Without episodes the stored zeros are not lengths, so a sentence replaces them.
    if ( M_episodes > 0 )
    {
        append_format( line, "cycles: mean %.2f, sd %.2f, min %ld, max %ld\n", M_mean, sdCycles(), M_min, M_max );
    }
    else
    {
        line += "cycles: no episodes\n";
    }
    if ( M_unobserved_episodes > 0 )
    {
        append_format( line, "unobserved: %ld episodes had cycles no see_global showed\n", M_unobserved_episodes );
    }
    // The stream gets the finished text in one piece, so its own width or precision settings
    // cannot alter the numbers.
    os << line;
    return os;
}

} // namespace vesk
