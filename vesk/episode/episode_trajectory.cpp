// -*-c++-*-

/*!
  \file episode_trajectory.cpp
  \brief Recording what was seen of an episode, cycle by cycle.
*/

#include "episode_trajectory.h"

#include <vesk/world/global_world_model.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace vesk {

namespace {

constexpr double NaN = std::numeric_limits< double >::quiet_NaN();

// Any side other than LEFT or RIGHT gives -1, so callers must test the result before using it as
// an index into M_slot.
int
side_index( const SideID side )
{
    return ( side == LEFT ? 0 : side == RIGHT ? 1 : -1 );
}

} // namespace

EpisodeTrajectory::EpisodeTrajectory()
{
    // Filling bytes with -1 works because each slot is a signed char, one byte wide.
    std::memset( M_slot, -1, sizeof( M_slot ) );
}

void
EpisodeTrajectory::reserve( const std::size_t cycles )
{
    // With a capacity of 1, thinning could never keep more than the first observation beside the
    // last one, hence the minimum of 2.
    M_capacity = ( cycles == 0 ? 0 : std::max< std::size_t >( cycles, 2 ) );
    if ( M_capacity == 0 )
    {
        return;
    }
    // one more for the last observation, kept beside a thinned episode
    M_data.cycles.reserve( M_capacity + 1 );
    M_data.ball.reserve( M_capacity + 1 );
    M_data.players.reserve( MAX_PLAYERS );
    // All rows exist from here on, so a slot index is valid before the players are known; rows
    // past the number of players stay empty.
    M_data.positions.resize( MAX_PLAYERS );
    for ( std::vector< Vector2D > & p : M_data.positions )
    {
        p.reserve( M_capacity + 1 );
    }
    M_data.unobserved.reserve( M_capacity );
    M_data.outcome.reserve( 64 );
}

// Clearing the vectors keeps their storage, so the memory from reserve() serves every episode.
void
EpisodeTrajectory::begin( const long index,
                          const long start_cycle,
                          const TrajectoryPlayer * named,
                          const std::size_t count )
{
    M_data.run = 0;
    M_data.index = index;
    M_data.start_cycle = start_cycle;
    M_data.end_cycle = start_cycle;
    M_data.outcome.clear();
    M_data.every = 1;
    M_data.cycles.clear();
    M_data.ball.clear();
    M_data.players.clear();
    for ( std::vector< Vector2D > & p : M_data.positions )
    {
        p.clear();
    }
    M_data.unobserved.clear();
    M_data.ball_out.assign( NaN, NaN );
    M_data.out_cycle = -1;
    M_observed = 0;
    // Nothing is pending yet, so finish() on an episode without observations won't store the
    // previous episode's last one.
    M_last_kept = true;
    M_started = false;
    std::memset( M_slot, -1, sizeof( M_slot ) );

    // Depends on the list passed in, not on how many entries are accepted: if all are rejected
    // below, nobody is followed.
    M_named = ( named && count > 0 );
    for ( std::size_t i = 0; M_named && i < count && M_data.players.size() < MAX_PLAYERS; ++i )
    {
        const int s = side_index( named[i].side );
        // The side and number checks must come before the M_slot lookup they protect. Of duplicate
        // entries, the first wins.
        if ( s < 0 || named[i].unum < 1 || named[i].unum > 11 || M_slot[s][named[i].unum] >= 0 ) continue;
        M_slot[s][named[i].unum] = static_cast< signed char >( M_data.players.size() );
        M_data.players.push_back( named[i] );
    }
}

void
EpisodeTrajectory::add( const long cycle, const GlobalWorldModel & world )
{
    if ( M_capacity == 0 )
    {
        return;
    }
    // The set of players is fixed here; one who first appears in a later observation is not
    // followed.
    if ( ! M_started )
    {
        M_started = true;
        if ( ! M_named )
        {
            // every player on the field, left before right, by uniform number
            for ( const int side : { 0, 1 } )
            {
                for ( int unum = 1; unum <= 11; ++unum )
                {
                    for ( const GlobalPlayerObject & p : world.players() )
                    {
                        if ( side_index( p.side() ) != side || p.unum() != unum ) continue;
                        if ( M_data.players.size() < MAX_PLAYERS && M_slot[side][unum] < 0 )
                        {
                            M_slot[side][unum] = static_cast< signed char >( M_data.players.size() );
                            TrajectoryPlayer t;
                            t.side = p.side();
                            t.unum = unum;
                            M_data.players.push_back( t );
                        }
                        break;
                    }
                }
            }
        }
    }

    // each followed player where this see_global shows it, NaN where not
    Vector2D pos[MAX_PLAYERS];
    const std::size_t k = M_data.players.size();
    for ( std::size_t i = 0; i < k; ++i )
    {
        pos[i].assign( NaN, NaN );
    }
    for ( const GlobalPlayerObject & p : world.players() )
    {
        const int s = side_index( p.side() );
        if ( s < 0 || p.unum() < 1 || p.unum() > 11 ) continue;
        const int slot = M_slot[s][p.unum()];
        if ( slot < 0 ) continue;
        pos[slot] = p.pos();
        // Once seen as goalie, a player stays marked for the whole episode.
        if ( p.goalie() )
        {
            M_data.players[slot].goalie = true;
        }
    }

    const long i = M_observed++;
    // Thinning comes before the test below because it doubles the step. With capacity 4,
    // observation 4 leaves 0 and 2, and is then stored as a multiple of 2. With capacity 3,
    // observation 3 also leaves 0 and 2, but is set aside.
    if ( i % M_data.every == 0 && M_data.cycles.size() == M_capacity )
    {
        thin();
    }
    if ( i % M_data.every != 0 )
    {
        // kept aside: the episode's last observation is always kept
        M_last_cycle = cycle;
        M_last_ball = world.ballPos();
        std::copy( pos, pos + k, M_last_pos );
        M_last_kept = false;
        return;
    }
    store( cycle, world.ballPos(), pos );
    M_last_kept = true;
}

// Every array grows by one together, so an index means the same observation in all of them. pos
// must hold an entry for each followed player.
void
EpisodeTrajectory::store( const long cycle, const Vector2D & ball, const Vector2D * pos )
{
    M_data.cycles.push_back( cycle );
    M_data.ball.push_back( ball );
    for ( std::size_t i = 0; i < M_data.players.size(); ++i )
    {
        M_data.positions[i].push_back( pos[i] );
    }
}

void
EpisodeTrajectory::thin()
{
    // keep observations 0, 2, 4 ... of those kept: multiples of the doubled step
    const std::size_t n = M_data.cycles.size();
    const std::size_t kept = ( n + 1 ) / 2;
    // Copying forward in place is sound since 2 * j is always ahead of j. Five entries become
    // those at 0, 2 and 4.
    for ( std::size_t j = 1; j < kept; ++j )
    {
        M_data.cycles[j] = M_data.cycles[2 * j];
        M_data.ball[j] = M_data.ball[2 * j];
        for ( std::size_t i = 0; i < M_data.players.size(); ++i )
        {
            M_data.positions[i][j] = M_data.positions[i][2 * j];
        }
    }
    M_data.cycles.resize( kept );
    M_data.ball.resize( kept );
    for ( std::size_t i = 0; i < M_data.players.size(); ++i )
    {
        M_data.positions[i].resize( kept );
    }
    M_data.every *= 2;
}

void
EpisodeTrajectory::addUnobserved( const long first, const long last )
{
    if ( M_capacity == 0 || last < first )
    {
        return;
    }
    std::vector< std::pair< long, long > > & u = M_data.unobserved;
    // Ranges are expected in ascending order. After 3-5, a range 6-8 gives 3-8, while 7-8 starts a
    // new one. When full, 9-10 turns 3-5 into 3-10, which also covers the cycles between.
    if ( ! u.empty() && ( first <= u.back().second + 1 || u.size() >= M_capacity ) )
    {
        // joins the last range (or widens it: no room for another)
        u.back().second = std::max( u.back().second, last );
        return;
    }
    u.emplace_back( first, last );
}

void
EpisodeTrajectory::finish( const long end_cycle,
                           const std::string & outcome,
                           const Vector2D & ball_out,
                           const long out_cycle )
{
    if ( M_capacity == 0 )
    {
        return;
    }
    // The final observation may lie off the regular step, so the last gap can be shorter than the
    // others. It may also be one more than the capacity, for which reserve() left room.
    if ( ! M_last_kept )
    {
        store( M_last_cycle, M_last_ball, M_last_pos );
        M_last_kept = true;
    }
    M_data.end_cycle = end_cycle;
    M_data.outcome = outcome;
    M_data.out_cycle = out_cycle;
    // Otherwise ball_out keeps the NaN set by begin().
    if ( out_cycle >= 0 )
    {
        M_data.ball_out = ball_out;
    }
}

} // namespace vesk
