// -*-c++-*-

/*!
  \file trajectory_reader.cpp
  \brief Reading a trajectories file back.
*/

#include "trajectory_reader.h"

#include <vesk/internal/json_reader.h>
#include <vesk/internal/line_file.h>

#include <cerrno>
#include <cmath>
#include <istream>
#include <limits>
#include <ostream>

namespace vesk {

namespace {

using internal::JsonValue;

constexpr double NaN = std::numeric_limits< double >::quiet_NaN();

//! the deepest a line may nest below its object (the numbers of a player's pos are 5 down)
constexpr int MAX_DEPTH = 6;

//! a whole number of the JSON value within [lo, hi]
bool
whole( const JsonValue * v, const double lo, const double hi, long * out )
{
    // A null v is allowed, so the result of member() can be passed straight in, and a missing
    // member fails like one of the wrong kind. The range is tested before the cast because
    // converting a double that does not fit a long is undefined. With lo 0, 12 passes while 12.5
    // and -1 fail; on failure out is left alone.
    if ( ! v || v->kind != JsonValue::NUMBER || v->number != std::floor( v->number ) || v->number < lo
         || v->number > hi )
    {
        return false;
    }
    *out = static_cast< long >( v->number );
    return true;
}

//! [x,y] or null (NaN)
bool
point( const JsonValue & v, Vector2D * out )
{
    // The counterpart of append_point(): null comes back as NaN in both coordinates.
    if ( v.kind == JsonValue::NUL )
    {
        out->assign( NaN, NaN );
        return true;
    }
    if ( v.kind != JsonValue::ARRAY || v.items.size() != 2 || v.items[0].kind != JsonValue::NUMBER
         || v.items[1].kind != JsonValue::NUMBER )
    {
        return false;
    }
    out->assign( v.items[0].number, v.items[1].number );
    return true;
}

// Demands exactly n points, so that index i means the same observation in cycles, ball and every
// player's pos. On failure out may be partly filled.
bool
points( const JsonValue * v, const std::size_t n, std::vector< Vector2D > * out )
{
    if ( ! v || v->kind != JsonValue::ARRAY || v->items.size() != n ) return false;
    out->resize( n );
    for ( std::size_t i = 0; i < n; ++i )
    {
        if ( ! point( v->items[i], &( *out )[i] ) ) return false;
    }
    return true;
}

// Well below 2 to the power of 53, so every whole number up to it is held exactly by a double.
constexpr double MAX_CYCLE = 1.0e12;

//! one trajectory from its object; why it cannot be one
bool
trajectory_of( const JsonValue & o, TrajectoryData * t, std::string * why )
{
    // Takes the numbers that end up in an int; the bounds given to whole() make the later casts
    // fit.
    long n = 0;
    // Stores the reason and returns false, so each check can leave in one statement.
    const auto fail = [why]( const char * what ) {
        *why = what;
        return false;
    };
    // The members index, start_cycle, end_cycle, cycles, ball and players must be there. The
    // others may be missing and then keep the defaults of TrajectoryData, but one that is present
    // must be valid, goalie excepted.
    if ( ! whole( o.member( "index" ), 0, MAX_CYCLE, &t->index ) ) return fail( "bad index" );
    if ( const JsonValue * run = o.member( "run" ) )
    {
        if ( ! whole( run, 0, std::numeric_limits< int >::max(), &n ) ) return fail( "bad run" );
        t->run = static_cast< int >( n );
    }
    if ( ! whole( o.member( "start_cycle" ), 0, MAX_CYCLE, &t->start_cycle )
         || ! whole( o.member( "end_cycle" ), 0, MAX_CYCLE, &t->end_cycle ) )
    {
        return fail( "bad start_cycle or end_cycle" );
    }
    if ( const JsonValue * outcome = o.member( "outcome" ) )
    {
        if ( outcome->kind != JsonValue::STRING ) return fail( "bad outcome" );
        t->outcome = outcome->text;
    }
    if ( const JsonValue * every = o.member( "every" ) )
    {
        if ( ! whole( every, 1, MAX_CYCLE, &t->every ) ) return fail( "bad every" );
    }
    const JsonValue * cycles = o.member( "cycles" );
    if ( ! cycles || cycles->kind != JsonValue::ARRAY ) return fail( "no cycles" );
    t->cycles.resize( cycles->items.size() );
    for ( std::size_t i = 0; i < cycles->items.size(); ++i )
    {
        if ( ! whole( &cycles->items[i], 0, MAX_CYCLE, &t->cycles[i] ) ) return fail( "bad cycle" );
    }
    // The measure for all that follows: ball and each pos must have this many points.
    const std::size_t size = t->cycles.size();
    if ( ! points( o.member( "ball" ), size, &t->ball ) ) return fail( "ball is not one point per cycle" );

    const JsonValue * players = o.member( "players" );
    if ( ! players || players->kind != JsonValue::ARRAY ) return fail( "no players" );
    // Tested before the resizes below. The number in the message is spelt out and has to follow
    // MAX_PLAYERS if that changes.
    if ( players->items.size() > TrajectoryData::MAX_PLAYERS ) return fail( "more than 22 players" );
    t->players.resize( players->items.size() );
    t->positions.resize( players->items.size() );
    for ( std::size_t k = 0; k < players->items.size(); ++k )
    {
        const JsonValue & p = players->items[k];
        if ( p.kind != JsonValue::OBJECT ) return fail( "bad player" );
        const JsonValue * side = p.member( "side" );
        const JsonValue * goalie = p.member( "goalie" );
        if ( ! side || side->kind != JsonValue::STRING || ( side->text != "l" && side->text != "r" ) )
        {
            return fail( "bad player side" );
        }
        t->players[k].side = ( side->text == "l" ? LEFT : RIGHT );
        if ( ! whole( p.member( "unum" ), 1, 11, &n ) ) return fail( "bad player unum" );
        t->players[k].unum = static_cast< int >( n );
        // More lenient than the other members: a goalie that is missing or not a boolean reads as
        // false and does not reject the line.
        t->players[k].goalie = ( goalie && goalie->kind == JsonValue::BOOL && goalie->boolean );
        if ( ! points( p.member( "pos" ), size, &t->positions[k] ) ) return fail( "pos is not one point per cycle" );
    }

    if ( const JsonValue * u = o.member( "unobserved" ) )
    {
        if ( u->kind != JsonValue::ARRAY ) return fail( "bad unobserved" );
        for ( const JsonValue & r : u->items )
        {
            long a = 0;
            long b = 0;
            // A range may cover one cycle, as [5,5] does, but must not run backwards: [7,5] is
            // refused.
            if ( r.kind != JsonValue::ARRAY || r.items.size() != 2 || ! whole( &r.items[0], 0, MAX_CYCLE, &a )
                 || ! whole( &r.items[1], 0, MAX_CYCLE, &b ) || b < a )
            {
                return fail( "bad unobserved range" );
            }
            t->unobserved.emplace_back( a, b );
        }
    }
    if ( const JsonValue * out = o.member( "ball_out" ) )
    {
        if ( ! point( *out, &t->ball_out ) ) return fail( "bad ball_out" );
    }
    if ( const JsonValue * c = o.member( "out_cycle" ) )
    {
        // null leaves out_cycle at its default of -1, the value the writer turns into null.
        if ( c->kind != JsonValue::NUL && ! whole( c, 0, MAX_CYCLE, &t->out_cycle ) ) return fail( "bad out_cycle" );
    }
    return true;
}

} // namespace

// Appends to trajectories and never clears it, so several files can be gathered in one vector. A
// bad line is reported and skipped while the good ones around it are kept; false therefore does
// not mean that nothing was read.
bool
readTrajectories( std::istream & is,
                  const std::string & name,
                  std::vector< TrajectoryData > & trajectories,
                  std::ostream & error,
                  std::string * drill )
{
    bool ok = true;
    std::string line;
    long line_no = 0;
    // An errno left by an earlier call must not pass for the cause of a failure while reading
    // here.
    errno = 0;
    while ( std::getline( is, line ) )
    {
        // Blank lines are counted too, so the number in a message matches the line in the file.
        ++line_no;
        if ( line.find_first_not_of( " \t\r" ) == std::string::npos ) continue;
        JsonValue o;
        // Stands for both a line that does not parse and one that is valid JSON but no object;
        // trajectory_of() replaces it with its own reason.
        std::string why = "not a JSON object";
        if ( internal::readJsonValue( line, &o, MAX_DEPTH ) && o.kind == JsonValue::OBJECT )
        {
            if ( ! o.member( "index" ) )
            {
                // the head line, or what another writer says of the file
                const JsonValue * d = o.member( "drill" );
                // Each such line overwrites the name, so with several the last one wins; without
                // one, *drill keeps what the caller put there.
                if ( drill && d && d->kind == JsonValue::STRING ) *drill = d->text;
                continue;
            }
            // A new object for every line, so members left out of one episode cannot carry over
            // from the last, and one that fails halfway is simply dropped.
            TrajectoryData t;
            if ( trajectory_of( o, &t, &why ) )
            {
                trajectories.push_back( std::move( t ) );
                continue;
            }
        }
        error << name << ":" << line_no << ": ***ERROR*** " << why << "; line skipped" << std::endl;
        ok = false;
    }
    // The loop ends in the same way at the end of the input and on a read error; this check tells
    // them apart, so that a file cut short by an error is not taken for a complete one.
    if ( internal::readingFailed( is, name, line_no, error ) )
    {
        return false;
    }
    return ok;
}

} // namespace vesk
