// -*-c++-*-

/*!
  \file trajectory.cpp
  \brief What was seen of an episode, cycle by cycle.
*/

#include "trajectory.h"

#include "text_format.h"

#include <vesk/world/global_world_model.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iostream>
#include <istream>
#include <limits>
#include <ostream>

namespace vesk {

namespace {

using episode_text::appendLong;

// Records the observations of an episode in buffers reserved ahead, writes each episode as one
// line of JSON, and reads such lines back. EpisodeTrajectory is sized by reserve() and then goes
// through begin(), add() and addUnobserved() as the cycles pass, and finish(); when its buffers
// are full it drops every other kept observation and doubles the step. TrajectoryFile writes a
// head line and then one line per trajectory, and readTrajectories() parses lines with JsonReader
// and checks them into TrajectoryData. A position that was not seen is NaN in memory and null in
// the text.
constexpr double NaN = std::numeric_limits< double >::quiet_NaN();

// Gives the first index of M_slot; -1 stands for a side that is neither left nor right, and
// callers must test for it before indexing.
int
side_index( const SideID side )
{
    return ( side == LEFT ? 0 : side == RIGHT ? 1 : -1 );
}

//! [x,y], or null when either is not finite
void
append_point( std::string & out,
              const Vector2D & p )
{
    // JSON has no NaN, and point() refuses an array with a null in it, so one bad coordinate turns
    // the whole point into null.
    if ( ! std::isfinite( p.x ) || ! std::isfinite( p.y ) )
    {
        out += "null";
        return;
    }
    out += '[';
    episode_text::appendJsonNumber( out, p.x );
    out += ',';
    episode_text::appendJsonNumber( out, p.y );
    out += ']';
}

} // namespace

void
appendJsonString( std::string & out,
                  const std::string & text )
{
    episode_text::appendJsonString( out, text, true );
}

void
appendJsonNumber( std::string & out,
                  const double value )
{
    episode_text::appendJsonNumber( out, value );
}

TrajectoryData::TrajectoryData()
    : ball_out( NaN, NaN )
{
}

//
// EpisodeTrajectory
//

EpisodeTrajectory::EpisodeTrajectory()
{
    // Setting every byte to 0xff makes each signed entry -1, the mark of a player who has no slot.
    std::memset( M_slot, -1, sizeof( M_slot ) );
}

void
EpisodeTrajectory::reserve( const std::size_t cycles )
{
    // Zero switches the recording off: add(), addUnobserved() and finish() then return at once. A
    // capacity of 1 is raised to 2.
    M_capacity = ( cycles == 0 ? 0 : std::max< std::size_t >( cycles, 2 ) );
    if ( M_capacity == 0 )
    {
        return;
    }
    // one more for the last observation, kept beside a thinned episode
    M_data.cycles.reserve( M_capacity + 1 );
    M_data.ball.reserve( M_capacity + 1 );
    M_data.players.reserve( MAX_PLAYERS );
    // There is a position list for each possible player from the start, so lists beyond
    // players.size() exist and stay empty; loops over positions must be bounded by the players.
    M_data.positions.resize( MAX_PLAYERS );
    for ( std::vector< Vector2D > & p : M_data.positions )
    {
        p.reserve( M_capacity + 1 );
    }
    // addUnobserved() never lets the list grow past M_capacity, so this reservation is enough.
    M_data.unobserved.reserve( M_capacity );
    M_data.outcome.reserve( 64 );
}

// Prepares for a new episode by clearing the contents but not the vectors' storage, so what
// reserve() set aside is used again. With named players only those are followed; otherwise the
// first add() picks them from the field.
void
EpisodeTrajectory::begin( const long index,
                          const long start_cycle,
                          const TrajectoryPlayer * named,
                          const std::size_t count )
{
    // A run of 0 is left out of the JSON.
    M_data.run = 0;
    M_data.index = index;
    M_data.start_cycle = start_cycle;
    M_data.end_cycle = start_cycle;
    M_data.outcome.clear();
    M_data.every = 1;
    M_data.cycles.clear();
    M_data.ball.clear();
    M_data.players.clear();
    // The inner lists are cleared one by one; clearing the outer vector would destroy them
    // together with their reserved storage.
    for ( std::vector< Vector2D > & p : M_data.positions )
    {
        p.clear();
    }
    M_data.unobserved.clear();
    M_data.ball_out.assign( NaN, NaN );
    M_data.out_cycle = -1;
    M_observed = 0;
    // Nothing is set aside yet, so a finish() without any add() stores no observation.
    M_last_kept = true;
    M_started = false;
    std::memset( M_slot, -1, sizeof( M_slot ) );

    M_named = ( named && count > 0 );
    for ( std::size_t i = 0; M_named && i < count && M_data.players.size() < MAX_PLAYERS; ++i )
    {
        const int s = side_index( named[i].side );
        // Passes over a side without an index, a uniform number outside 1 to 11 and a player named
        // twice, so a slot always belongs to one player.
        if ( s < 0 || named[i].unum < 1 || named[i].unum > 11 || M_slot[s][named[i].unum] >= 0 ) continue;
        // The slot is the index that the push_back below is about to fill, so it must be taken
        // first.
        M_slot[s][named[i].unum] = static_cast< signed char >( M_data.players.size() );
        M_data.players.push_back( named[i] );
    }
}

void
EpisodeTrajectory::add( const long cycle,
                        const GlobalWorldModel & world )
{
    if ( M_capacity == 0 )
    {
        return;
    }
    // The set of followed players is settled at the first observation; somebody who comes onto the
    // field later has no slot and is ignored.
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
                        // The first player with this side and number is enough.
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
        // Placed by slot and not by the order in the world model, so that a player's positions
        // stay in one list when that order changes.
        pos[slot] = p.pos();
        if ( p.goalie() )
        {
            // Only ever switched on, so one sighting as goalie marks the player for the whole
            // episode.
            M_data.players[slot].goalie = true;
        }
    }

    // The number of this observation, counted from 0 and including those not kept; the choice of
    // what to keep depends on it and not on the cycle.
    const long i = M_observed++;
    // Thins only when this observation is due and there is no room. With a capacity of 4,
    // observations 0 to 3 fill the buffers, and number 4 reduces them to 0 and 2 with a step of 2.
    if ( i % M_data.every == 0 && M_data.cycles.size() == M_capacity )
    {
        thin();
    }
    // Tested after thin(), which may have doubled the step. With a capacity of 3, number 3 causes
    // the thinning to 0 and 2 and is then itself off the step of 2, so it is set aside.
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

// Appends to every list at once, which keeps entry j of cycles, ball and each followed player's
// positions about the same observation. pos must hold one point per player.
void
EpisodeTrajectory::store( const long cycle,
                          const Vector2D & ball,
                          const Vector2D * pos )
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
    // Rounded up because entry 0 stays: 5 entries keep 0, 2 and 4, and 4 entries keep 0 and 2.
    const std::size_t kept = ( n + 1 ) / 2;
    // Moving in place is sound because the source 2j is always ahead of the target j and has not
    // been overwritten yet. Entry 0 is already where it belongs.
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
    // The kept entries now lie at multiples of the new step, which is what add() tests the next
    // observation against.
    M_data.every *= 2;
}

// Notes the cycles first to last, both included, as not seen. Only the last range is looked at and
// its start is never moved back, so ranges are expected in ascending order.
void
EpisodeTrajectory::addUnobserved( const long first,
                                  const long last )
{
    if ( M_capacity == 0 || last < first )
    {
        return;
    }
    std::vector< std::pair< long, long > > & u = M_data.unobserved;
    // Touching ranges become one: after 10 to 12, a call with 13 to 15 leaves 10 to 15. In a full
    // list the last range is stretched instead, and then also covers the cycles in between.
    if ( ! u.empty() && ( first <= u.back().second + 1 || u.size() >= M_capacity ) )
    {
        // joins the last range (or widens it: no room for another)
        u.back().second = std::max( u.back().second, last );
        return;
    }
    u.emplace_back( first, last );
}

// Completes the episode's data. It has to come after the last add(), since it may append an
// observation that lies off the regular step.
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
    // The last observation was set aside, so it is appended now, in the extra place that reserve()
    // left for it. The gap before it can be shorter than the step.
    if ( ! M_last_kept )
    {
        store( M_last_cycle, M_last_ball, M_last_pos );
        M_last_kept = true;
    }
    M_data.end_cycle = end_cycle;
    M_data.outcome = outcome;
    M_data.out_cycle = out_cycle;
    // A negative out_cycle means there is no such cycle; ball_out then keeps the NaN from begin(),
    // and both are written as null.
    if ( out_cycle >= 0 )
    {
        M_data.ball_out = ball_out;
    }
}

//
// JSON
//

void
appendTrajectoryJson( std::string & out,
                      const TrajectoryData & t )
{
    out += '{';
    // Left out when 0; trajectory_of() accepts a line without it.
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
        out += ( p.side == LEFT ? "\"l\"" : p.side == RIGHT ? "\"r\"" : "null" );
        out += ",\"unum\":";
        appendLong( out, p.unum );
        out += ",\"goalie\":";
        out += ( p.goalie ? "true" : "false" );
        out += ",\"pos\":[";
        // The data may hold fewer position lists than players; such a player gets an empty pos.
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
    if ( t.out_cycle >= 0 ) appendLong( out, t.out_cycle );
    else out += "null";
    out += '}';
}

// Builds the line that opens a file. It has no index member, and by that readTrajectories() tells
// it from a trajectory.
void
appendTrajectoryHead( std::string & out,
                      const std::string & drill,
                      const std::size_t max_cycles )
{
    out += "{\"drill\":";
    appendJsonString( out, drill );
    out += ",\"trajectory_format\":1,\"max_cycles\":";
    appendLong( out, static_cast< long >( max_cycles ) );
    out += '}';
}

//
// TrajectoryFile
//

TrajectoryFile::TrajectoryFile( const std::string & path,
                                const std::string & drill,
                                const std::size_t max_cycles )
    : M_file( path )
{
    // Without an open file no head is written, and write() returns false later on.
    if ( ! M_file.isOpen() )
    {
        return;
    }
    // M_line is kept as the buffer for all lines, so its storage is not allocated anew for each
    // trajectory.
    M_line.reserve( 4096 );
    appendTrajectoryHead( M_line, drill, max_cycles );
    writeLine();
}

TrajectoryFile::~TrajectoryFile()
{
    M_file.closeAtEnd( "trajectories: " );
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

// Ends the text in M_line with its newline and hands both over in one call, so M_line has to hold
// the complete line without its end.
bool
TrajectoryFile::writeLine()
{
    M_line += '\n';
    return M_file.writeFlushed( M_line );
}

bool
TrajectoryFile::close()
{
    return M_file.close();
}

//
// reading
//

namespace {

//! a JSON value of the small kinds these lines hold
struct Json {
    // Tells which of the fields below counts; the others keep their defaults. A fresh value is
    // null.
    enum Kind { NUL, BOOL, NUMBER, STRING, ARRAY, OBJECT } kind = NUL;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    std::vector< Json > items;
    std::vector< std::pair< std::string, Json > > members;

    // Searches in the order of the text, so the first of two members with the same name wins. The
    // result is nullptr when there is none, also for a value that is not an object.
    const Json * member( const char * name ) const
      {
          for ( const auto & m : members )
          {
              if ( m.first == name ) return &m.second;
          }
          return nullptr;
      }
};

//! a strict reader of one line of JSON, nested at most a few levels
class JsonReader {
private:
    // Only a reference: the string must outlive the reader and stay unchanged while it reads.
    const std::string & M_text;
    std::size_t M_pos = 0;
    // Bounds the recursion of parse(). A coordinate lies at depth 5, through the object, players,
    // a player, pos and a point, so the limit leaves one level to spare.
    static constexpr int MAX_DEPTH = 6;

public:
    explicit JsonReader( const std::string & text )
        : M_text( text )
      { }

    // Reads one value that must take up the whole text: anything but blanks after it makes the
    // result false. The value should be fresh, since parse() appends to it.
    bool read( Json * value )
      {
          if ( ! parse( value, 0 ) ) return false;
          skip();
          return M_pos == M_text.size();
      }

private:
    void skip()
      {
          while ( M_pos < M_text.size()
                  && ( M_text[M_pos] == ' ' || M_text[M_pos] == '\t' || M_text[M_pos] == '\r' ) )
          {
              ++M_pos;
          }
      }

    // Steps over the word if it is next and leaves the position alone otherwise, so the caller can
    // try another. What follows the word is not looked at; text such as nullx fails in the caller,
    // which finds no separator or end there.
    bool literal( const char * word )
      {
          const std::size_t n = std::strlen( word );
          if ( M_text.compare( M_pos, n, word ) != 0 ) return false;
          M_pos += n;
          return true;
      }

    // Decides by the first character what follows and calls itself for nested values. On false the
    // position and the value are left half done, so the whole line has to be given up.
    bool parse( Json * v, const int depth )
      {
          skip();
          if ( M_pos >= M_text.size() || depth > MAX_DEPTH ) return false;
          const char c = M_text[M_pos];
          if ( c == '{' )
          {
              v->kind = Json::OBJECT;
              ++M_pos;
              skip();
              // An empty object is dealt with before the loop, which insists on a member each time
              // round; thus a comma right before the closing brace is refused.
              if ( M_pos < M_text.size() && M_text[M_pos] == '}' ) { ++M_pos; return true; }
              while ( true )
              {
                  skip();
                  std::pair< std::string, Json > m;
                  if ( ! string( &m.first ) ) return false;
                  skip();
                  if ( M_pos >= M_text.size() || M_text[M_pos] != ':' ) return false;
                  ++M_pos;
                  if ( ! parse( &m.second, depth + 1 ) ) return false;
                  v->members.push_back( std::move( m ) );
                  skip();
                  if ( M_pos < M_text.size() && M_text[M_pos] == ',' ) { ++M_pos; continue; }
                  if ( M_pos < M_text.size() && M_text[M_pos] == '}' ) { ++M_pos; return true; }
                  return false;
              }
          }
          if ( c == '[' )
          {
              v->kind = Json::ARRAY;
              ++M_pos;
              skip();
              if ( M_pos < M_text.size() && M_text[M_pos] == ']' ) { ++M_pos; return true; }
              while ( true )
              {
                  // The element is added first and filled in place. The nested call adds only to
                  // that element's own vectors, so the pointer to it stays valid.
                  v->items.emplace_back();
                  if ( ! parse( &v->items.back(), depth + 1 ) ) return false;
                  skip();
                  if ( M_pos < M_text.size() && M_text[M_pos] == ',' ) { ++M_pos; continue; }
                  if ( M_pos < M_text.size() && M_text[M_pos] == ']' ) { ++M_pos; return true; }
                  return false;
              }
          }
          if ( c == '"' )
          {
              v->kind = Json::STRING;
              return string( &v->text );
          }
          if ( literal( "null" ) ) { v->kind = Json::NUL; return true; }
          if ( literal( "true" ) ) { v->kind = Json::BOOL; v->boolean = true; return true; }
          if ( literal( "false" ) ) { v->kind = Json::BOOL; v->boolean = false; return true; }
          // a number: from_chars reads it whole, or it is not one
          const std::size_t begin = M_pos;
          // strchr() also finds the terminating zero of its list, so a zero byte in the text has
          // to be excluded separately.
          while ( M_pos < M_text.size() && std::strchr( "+-0123456789.eE", M_text[M_pos] ) && M_text[M_pos] != '\0' )
          {
              ++M_pos;
          }
          if ( M_pos == begin || M_text[begin] == '+' ) return false;
          const char * end = M_text.data() + M_pos;
          const std::from_chars_result r = std::from_chars( M_text.data() + begin, end, v->number );
          // The characters were only collected by kind, so from_chars must use them all: for 1-2
          // it stops at the minus sign and the text is refused. A value too large for a double is
          // refused as well.
          if ( r.ec != std::errc() || r.ptr != end || ! std::isfinite( v->number ) ) return false;
          v->kind = Json::NUMBER;
          return true;
      }

    // Reads a quoted string and appends it, decoded, to out. A line that ends before the closing
    // quote gives false.
    bool string( std::string * out )
      {
          if ( M_pos >= M_text.size() || M_text[M_pos] != '"' ) return false;
          ++M_pos;
          while ( M_pos < M_text.size() )
          {
              const char c = M_text[M_pos++];
              if ( c == '"' ) return true;
              if ( c != '\\' ) { *out += c; continue; }
              if ( ! episode_text::readJsonEscape( M_text, M_pos, *out ) ) return false;
          }
          return false;
      }
};

//! a whole number of the JSON value within [lo, hi]
bool
whole( const Json * v,
       const double lo,
       const double hi,
       long * out )
{
    // The range is checked before the conversion to long below. 5.0 passes as 5, while 5.5 is
    // refused; a missing member comes in as a null pointer and is refused too.
    if ( ! v || v->kind != Json::NUMBER || v->number != std::floor( v->number )
         || v->number < lo || v->number > hi )
    {
        return false;
    }
    *out = static_cast< long >( v->number );
    return true;
}

//! [x,y] or null (NaN)
bool
point( const Json & v,
       Vector2D * out )
{
    // The counterpart of append_point(): null becomes the NaN that stands for a position not seen.
    if ( v.kind == Json::NUL )
    {
        out->assign( NaN, NaN );
        return true;
    }
    if ( v.kind != Json::ARRAY || v.items.size() != 2
         || v.items[0].kind != Json::NUMBER || v.items[1].kind != Json::NUMBER )
    {
        return false;
    }
    out->assign( v.items[0].number, v.items[1].number );
    return true;
}

bool
points( const Json * v,
        const std::size_t n,
        std::vector< Vector2D > * out )
{
    // The count must match exactly, since ball and positions are indexed together with cycles.
    if ( ! v || v->kind != Json::ARRAY || v->items.size() != n ) return false;
    out->resize( n );
    for ( std::size_t i = 0; i < n; ++i )
    {
        if ( ! point( v->items[i], &( *out )[i] ) ) return false;
    }
    return true;
}

// Far below 2^53, up to which a double holds every whole number exactly, so a cycle within the
// bound loses nothing by being read as a double.
constexpr double MAX_CYCLE = 1.0e12;

//! one trajectory from its object; why it cannot be one
bool
trajectory_of( const Json & o,
               TrajectoryData * t,
               std::string * why )
{
    long n = 0;
    // Returns false as well as setting the reason, so each check below can leave in one statement.
    const auto fail = [why]( const char * what ) { *why = what; return false; };
    if ( ! whole( o.member( "index" ), 0, MAX_CYCLE, &t->index ) ) return fail( "bad index" );
    if ( const Json * run = o.member( "run" ) )
    {
        // Read into a long first, with the limit of int as the bound, so the narrowing below keeps
        // the value.
        if ( ! whole( run, 0, std::numeric_limits< int >::max(), &n ) ) return fail( "bad run" );
        t->run = static_cast< int >( n );
    }
    if ( ! whole( o.member( "start_cycle" ), 0, MAX_CYCLE, &t->start_cycle )
         || ! whole( o.member( "end_cycle" ), 0, MAX_CYCLE, &t->end_cycle ) )
    {
        return fail( "bad start_cycle or end_cycle" );
    }
    if ( const Json * outcome = o.member( "outcome" ) )
    {
        if ( outcome->kind != Json::STRING ) return fail( "bad outcome" );
        t->outcome = outcome->text;
    }
    if ( const Json * every = o.member( "every" ) )
    {
        // At least 1, as in begin(), where the step starts. When the member is missing, the field
        // keeps its initial value.
        if ( ! whole( every, 1, MAX_CYCLE, &t->every ) ) return fail( "bad every" );
    }
    const Json * cycles = o.member( "cycles" );
    if ( ! cycles || cycles->kind != Json::ARRAY ) return fail( "no cycles" );
    t->cycles.resize( cycles->items.size() );
    for ( std::size_t i = 0; i < cycles->items.size(); ++i )
    {
        if ( ! whole( &cycles->items[i], 0, MAX_CYCLE, &t->cycles[i] ) ) return fail( "bad cycle" );
    }
    const std::size_t size = t->cycles.size();
    if ( ! points( o.member( "ball" ), size, &t->ball ) ) return fail( "ball is not one point per cycle" );

    const Json * players = o.member( "players" );
    if ( ! players || players->kind != Json::ARRAY ) return fail( "no players" );
    // The same limit that the recording keeps to.
    if ( players->items.size() > EpisodeTrajectory::MAX_PLAYERS ) return fail( "more than 22 players" );
    t->players.resize( players->items.size() );
    t->positions.resize( players->items.size() );
    for ( std::size_t k = 0; k < players->items.size(); ++k )
    {
        const Json & p = players->items[k];
        if ( p.kind != Json::OBJECT ) return fail( "bad player" );
        const Json * side = p.member( "side" );
        const Json * goalie = p.member( "goalie" );
        if ( ! side || side->kind != Json::STRING || ( side->text != "l" && side->text != "r" ) )
        {
            return fail( "bad player side" );
        }
        t->players[k].side = ( side->text == "l" ? LEFT : RIGHT );
        if ( ! whole( p.member( "unum" ), 1, 11, &n ) ) return fail( "bad player unum" );
        t->players[k].unum = static_cast< int >( n );
        // A missing goalie, or one that is not a boolean, counts as false and does not spoil the
        // line.
        t->players[k].goalie = ( goalie && goalie->kind == Json::BOOL && goalie->boolean );
        if ( ! points( p.member( "pos" ), size, &t->positions[k] ) ) return fail( "pos is not one point per cycle" );
    }

    if ( const Json * u = o.member( "unobserved" ) )
    {
        if ( u->kind != Json::ARRAY ) return fail( "bad unobserved" );
        for ( const Json & r : u->items )
        {
            long a = 0;
            long b = 0;
            // Both ends belong to the range, so equal ends are a single cycle and only an end
            // before the start is refused.
            if ( r.kind != Json::ARRAY || r.items.size() != 2
                 || ! whole( &r.items[0], 0, MAX_CYCLE, &a ) || ! whole( &r.items[1], 0, MAX_CYCLE, &b ) || b < a )
            {
                return fail( "bad unobserved range" );
            }
            t->unobserved.emplace_back( a, b );
        }
    }
    if ( const Json * out = o.member( "ball_out" ) )
    {
        if ( ! point( *out, &t->ball_out ) ) return fail( "bad ball_out" );
    }
    if ( const Json * c = o.member( "out_cycle" ) )
    {
        // A null is accepted and leaves out_cycle at its initial value.
        if ( c->kind != Json::NUL && ! whole( c, 0, MAX_CYCLE, &t->out_cycle ) ) return fail( "bad out_cycle" );
    }
    return true;
}

} // namespace

// Appends the trajectories of a stream to the vector, keeping what is already there. A bad line is
// reported with its number and skipped, and reading goes on; the result is false if any line was
// bad, although the good ones have been added.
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
    // Cleared so that the reason given after a read failure is not one left from before the loop.
    errno = 0;
    while ( std::getline( is, line ) )
    {
        ++line_no;
        if ( line.find_first_not_of( " \t\r" ) == std::string::npos ) continue;
        // Made anew for each line, because parse() only appends.
        Json o;
        // This reason stands when the line cannot be parsed or is not an object; trajectory_of()
        // replaces it with a more exact one.
        std::string why = "not a JSON object";
        JsonReader reader( line );
        if ( reader.read( &o ) && o.kind == Json::OBJECT )
        {
            if ( ! o.member( "index" ) )
            {
                // the head line, or what another writer says of the file
                const Json * d = o.member( "drill" );
                // A later line of this kind overwrites the name, so the last one in the stream
                // counts.
                if ( drill && d && d->kind == Json::STRING ) *drill = d->text;
                continue;
            }
            TrajectoryData t;
            // t is filled step by step and reaches the vector only when all checks pass; a
            // half-filled one is dropped.
            if ( trajectory_of( o, &t, &why ) )
            {
                trajectories.push_back( std::move( t ) );
                continue;
            }
        }
        error << name << ":" << line_no << ": ***ERROR*** " << why << "; line skipped" << std::endl;
        ok = false;
    }
    // The normal end of the stream also ends the loop but does not set badbit, so only a real read
    // error comes here.
    if ( is.bad() )
    {
        const int err = errno;
        error << name << ": ***ERROR*** reading failed after line " << line_no;
        if ( err != 0 ) error << ": " << std::strerror( err );
        error << std::endl;
        return false;
    }
    return ok;
}

} // namespace vesk
