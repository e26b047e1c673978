// -*-c++-*-

/*!
  \file episode_record.cpp
  \brief What one episode gave, and the statistics of many.
*/

#include "episode_record.h"

#include <cmath>
#include <cstdio>
#include <ostream>

namespace vesk {

// Looks up a record's drawn values by name and gathers episode statistics without keeping the
// episodes. add() finds or creates the outcome's counter through indexOf(), then updates the
// running mean, the squared deviations and the extremes; the const methods derive shares, spread,
// rate and the printed table from these. Outcomes are only ever appended here, so an index handed
// out by declare() or indexOf() keeps its meaning.
const EpisodeValue *
EpisodeRecord::find( const std::string_view name ) const
{
    for ( const EpisodeValue & v : values )
    {
        if ( v.name == name ) return &v;
    }
    return nullptr;
}

std::size_t
EpisodeSummary::declare( const std::string_view label )
{
    return indexOf( label );
}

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
EpisodeSummary::add( const std::string_view outcome,
                     const long cycles )
{
    ++M_outcomes[indexOf( outcome )].count;

    ++M_episodes;
    const double x = static_cast< double >( cycles );
    // Welford's update: delta uses the mean before this episode, the last factor the mean after
    // it, so the order of these lines matters. Lengths 10 and 20 give means 10 and 15 and a sum of
    // 10 * 5 = 50; sdCycles() is then sqrt( 50 / 1 ), about 7.07.
    const double delta = x - M_mean;
    M_mean += delta / static_cast< double >( M_episodes );
    M_m2 += delta * ( x - M_mean );
    // The first episode sets both extremes; otherwise the initial 0 would remain as the minimum.
    if ( M_episodes == 1 || cycles < M_min ) M_min = cycles;
    if ( M_episodes == 1 || cycles > M_max ) M_max = cycles;
}

long
EpisodeSummary::count( const std::string_view label ) const
{
    // Searches without declaring, unlike indexOf(), so asking for an unknown label leaves the list
    // unchanged.
    for ( const Outcome & o : M_outcomes )
    {
        if ( o.label == label ) return o.count;
    }
    return 0;
}

double
EpisodeSummary::share( const std::string_view label ) const
{
    return ( M_episodes > 0
             ? static_cast< double >( count( label ) ) / static_cast< double >( M_episodes )
             : 0.0 );
}

double
EpisodeSummary::sdCycles() const
{
    return ( M_episodes > 1
             ? std::sqrt( M_m2 / static_cast< double >( M_episodes - 1 ) )
             : 0.0 );
}

double
EpisodeSummary::rate() const
{
    return ( M_seconds > 0.0 ? static_cast< double >( M_episodes ) / M_seconds : 0.0 );
}

std::ostream &
EpisodeSummary::print( std::ostream & os ) const
{
    char buf[256];
    std::snprintf( buf, sizeof( buf ), "episodes: %ld in %.1f s (%.2f episodes/s)\n",
                   M_episodes, M_seconds, rate() );
    os << buf;

    // The label column is at least as wide as its heading and grows to the longest label: with
    // time_out it becomes 8.
    std::size_t width = 7; // "outcome"
    for ( const Outcome & o : M_outcomes )
    {
        if ( o.label.size() > width ) width = o.label.size();
    }
    std::snprintf( buf, sizeof( buf ), "  %-*s %8s %7s\n", static_cast< int >( width ),
                   "outcome", "count", "share" );
    os << buf;
    for ( const Outcome & o : M_outcomes )
    {
        const double share = ( M_episodes > 0
                               ? 100.0 * static_cast< double >( o.count ) / static_cast< double >( M_episodes )
                               : 0.0 );
        std::snprintf( buf, sizeof( buf ), "  %-*s %8ld %6.1f%%\n", static_cast< int >( width ),
                       o.label.c_str(), o.count, share );
        os << buf;
    }

    if ( M_episodes > 0 )
    {
        std::snprintf( buf, sizeof( buf ), "cycles: mean %.2f, sd %.2f, min %ld, max %ld\n",
                       M_mean, sdCycles(), M_min, M_max );
    }
    else
    {
        std::snprintf( buf, sizeof( buf ), "cycles: no episodes\n" );
    }
    os << buf;
    return os;
}

} // namespace vesk
