// -*-c++-*-

/*!
  \file trajectory.cpp
  \brief What was seen of an episode, cycle by cycle.
*/

#include "trajectory.h"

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

constexpr double NaN = std::numeric_limits< double >::quiet_NaN();

int
side_index( const SideID side )
{
    return ( side == LEFT ? 0 : side == RIGHT ? 1 : -1 );
}

void
append_long( std::string & out,
             const long value )
{
    char buf[24];
    const std::to_chars_result r = std::to_chars( buf, buf + sizeof( buf ), value );
    out.append( buf, r.ptr );
}

/*!
  the shortest text that reads back as value, as std::to_chars writes it.
  The numbers of a see_global have a few decimals: for them the fewest
  decimals that read back are found directly, where std::to_chars
  searches far longer.  Below 10^4 in magnitude at most one m reads back
  as m / 10^6 (the steps of 10^-6 are far wider than the doubles'), so
  when one does, the fewest decimals are its own without the trailing
  zeros (m / 10^p is the same quotient, rounded the same); from 0.01 to
  10^4 fixed notation is the shorter one.  Anything else goes to
  std::to_chars.
*/
void
append_number( std::string & out,
               const double value )
{
    if ( ! std::isfinite( value ) )
    {
        out += "null";
        return;
    }
    char buf[32];
    const double magnitude = std::fabs( value );
    if ( magnitude >= 0.01 && magnitude < 1.0e4 )
    {
        const double scaled = value * 1.0e6;
        const long long m = static_cast< long long >( scaled + ( scaled < 0.0 ? -0.5 : 0.5 ) );
        if ( static_cast< double >( m ) / 1.0e6 == value )
        {
            unsigned long long u = static_cast< unsigned long long >( m < 0 ? -m : m );
            unsigned long long frac = u % 1000000ULL;
            int p = 6;
            while ( p > 0 && frac % 10 == 0 )
            {
                frac /= 10;
                --p;
            }
            if ( m < 0 ) out += '-';
            const std::to_chars_result whole = std::to_chars( buf, buf + sizeof( buf ), u / 1000000ULL );
            out.append( buf, whole.ptr );
            if ( p > 0 )
            {
                // the decimals with their leading zeros
                out += '.';
                char digits[8];
                for ( int d = p - 1; d >= 0; --d )
                {
                    digits[d] = static_cast< char >( '0' + frac % 10 );
                    frac /= 10;
                }
                out.append( digits, static_cast< std::size_t >( p ) );
            }
            return;
        }
    }
    const std::to_chars_result r = std::to_chars( buf, buf + sizeof( buf ), value );
    out.append( buf, r.ptr );
}

//! [x,y], or null when either is not finite
void
append_point( std::string & out,
              const Vector2D & p )
{
    if ( ! std::isfinite( p.x ) || ! std::isfinite( p.y ) )
    {
        out += "null";
        return;
    }
    out += '[';
    append_number( out, p.x );
    out += ',';
    append_number( out, p.y );
    out += ']';
}

void
append_string( std::string & out,
               const std::string & text )
{
    static const char HEX[] = "0123456789abcdef";
    out += '"';
    for ( const char ch : text )
    {
        const unsigned char c = static_cast< unsigned char >( ch );
        if ( c == '"' || c == '\\' )
        {
            out += '\\';
            out += ch;
        }
        else if ( c < 0x20 || c == '<' || c == '>' || c == '&' )
        {
            // control characters, and what could end a script in a page
            out += "\\u00";
            out += HEX[c >> 4];
            out += HEX[c & 0x0f];
        }
        else
        {
            out += ch;
        }
    }
    out += '"';
}

} // namespace

void
appendJsonString( std::string & out,
                  const std::string & text )
{
    append_string( out, text );
}

void
appendJsonNumber( std::string & out,
                  const double value )
{
    append_number( out, value );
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
    std::memset( M_slot, -1, sizeof( M_slot ) );
}

void
EpisodeTrajectory::reserve( const std::size_t cycles )
{
    M_capacity = ( cycles == 0 ? 0 : std::max< std::size_t >( cycles, 2 ) );
    if ( M_capacity == 0 )
    {
        return;
    }
    // one more for the last observation, kept beside a thinned episode
    M_data.cycles.reserve( M_capacity + 1 );
    M_data.ball.reserve( M_capacity + 1 );
    M_data.players.reserve( MAX_PLAYERS );
    M_data.positions.resize( MAX_PLAYERS );
    for ( std::vector< Vector2D > & p : M_data.positions )
    {
        p.reserve( M_capacity + 1 );
    }
    M_data.unobserved.reserve( M_capacity );
    M_data.outcome.reserve( 64 );
}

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
    M_last_kept = true;
    M_started = false;
    std::memset( M_slot, -1, sizeof( M_slot ) );

    M_named = ( named && count > 0 );
    for ( std::size_t i = 0; M_named && i < count && M_data.players.size() < MAX_PLAYERS; ++i )
    {
        const int s = side_index( named[i].side );
        if ( s < 0 || named[i].unum < 1 || named[i].unum > 11 || M_slot[s][named[i].unum] >= 0 ) continue;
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
        if ( p.goalie() )
        {
            M_data.players[slot].goalie = true;
        }
    }

    const long i = M_observed++;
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
    const std::size_t kept = ( n + 1 ) / 2;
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
EpisodeTrajectory::addUnobserved( const long first,
                                  const long last )
{
    if ( M_capacity == 0 || last < first )
    {
        return;
    }
    std::vector< std::pair< long, long > > & u = M_data.unobserved;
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
    if ( ! M_last_kept )
    {
        store( M_last_cycle, M_last_ball, M_last_pos );
        M_last_kept = true;
    }
    M_data.end_cycle = end_cycle;
    M_data.outcome = outcome;
    M_data.out_cycle = out_cycle;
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
    if ( t.run != 0 )
    {
        out += "\"run\":";
        append_long( out, t.run );
        out += ',';
    }
    out += "\"index\":";
    append_long( out, t.index );
    out += ",\"start_cycle\":";
    append_long( out, t.start_cycle );
    out += ",\"end_cycle\":";
    append_long( out, t.end_cycle );
    out += ",\"outcome\":";
    append_string( out, t.outcome );
    out += ",\"every\":";
    append_long( out, t.every );
    out += ",\"cycles\":[";
    for ( std::size_t i = 0; i < t.cycles.size(); ++i )
    {
        if ( i > 0 ) out += ',';
        append_long( out, t.cycles[i] );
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
        append_long( out, p.unum );
        out += ",\"goalie\":";
        out += ( p.goalie ? "true" : "false" );
        out += ",\"pos\":[";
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
        append_long( out, t.unobserved[i].first );
        out += ',';
        append_long( out, t.unobserved[i].second );
        out += ']';
    }
    out += "],\"ball_out\":";
    append_point( out, t.ball_out );
    out += ",\"out_cycle\":";
    if ( t.out_cycle >= 0 ) append_long( out, t.out_cycle );
    else out += "null";
    out += '}';
}

void
appendTrajectoryHead( std::string & out,
                      const std::string & drill,
                      const std::size_t max_cycles )
{
    out += "{\"drill\":";
    append_string( out, drill );
    out += ",\"trajectory_format\":1,\"max_cycles\":";
    append_long( out, static_cast< long >( max_cycles ) );
    out += '}';
}

//
// TrajectoryFile
//

TrajectoryFile::TrajectoryFile( const std::string & path,
                                const std::string & drill,
                                const std::size_t max_cycles )
    : M_path( path )
{
    errno = 0;
    M_file.open( path, std::ios::out | std::ios::trunc | std::ios::binary );
    if ( ! M_file.is_open() )
    {
        const int err = errno;
        setError( "cannot open", err );
        errno = err;
        return;
    }
    M_line.reserve( 4096 );
    appendTrajectoryHead( M_line, drill, max_cycles );
    writeLine();
}

TrajectoryFile::~TrajectoryFile()
{
    if ( M_closed || ! M_file.is_open() )
    {
        return;
    }
    const bool failed_before = ! M_error.empty();
    if ( ! close() && ! failed_before )
    {
        std::cerr << "episode: ***ERROR*** trajectories: " << M_error << std::endl;
    }
}

bool
TrajectoryFile::write( const TrajectoryData & t )
{
    if ( ! M_error.empty() || ! M_file.is_open() )
    {
        return false;
    }
    M_line.clear();
    appendTrajectoryJson( M_line, t );
    return writeLine();
}

bool
TrajectoryFile::writeLine()
{
    M_line += '\n';
    errno = 0;
    M_file.write( M_line.data(), static_cast< std::streamsize >( M_line.size() ) );
    if ( M_file )
    {
        M_file.flush();
    }
    if ( ! M_file )
    {
        setError( "cannot write", errno );
        return false;
    }
    return true;
}

bool
TrajectoryFile::close()
{
    if ( ! M_closed && M_file.is_open() )
    {
        M_closed = true;
        errno = 0;
        if ( M_error.empty() ) M_file.flush();
        const int flush_errno = errno;
        const bool flushed = static_cast< bool >( M_file );
        errno = 0;
        M_file.close();
        if ( ! flushed || ! M_file )
        {
            setError( "cannot write", flushed ? errno : flush_errno );
        }
    }
    return M_error.empty();
}

void
TrajectoryFile::setError( const char * what,
                          const int error_number )
{
    if ( ! M_error.empty() )
    {
        return;
    }
    M_error = std::string( what ) + " [" + M_path + "]: "
        + ( error_number != 0 ? std::strerror( error_number ) : "the stream failed" );
}

//
// reading
//

namespace {

//! a JSON value of the small kinds these lines hold
struct Json {
    enum Kind { NUL, BOOL, NUMBER, STRING, ARRAY, OBJECT } kind = NUL;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    std::vector< Json > items;
    std::vector< std::pair< std::string, Json > > members;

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
    const std::string & M_text;
    std::size_t M_pos = 0;
    static constexpr int MAX_DEPTH = 6;

public:
    explicit JsonReader( const std::string & text )
        : M_text( text )
      { }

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

    bool literal( const char * word )
      {
          const std::size_t n = std::strlen( word );
          if ( M_text.compare( M_pos, n, word ) != 0 ) return false;
          M_pos += n;
          return true;
      }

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
          while ( M_pos < M_text.size() && std::strchr( "+-0123456789.eE", M_text[M_pos] ) && M_text[M_pos] != '\0' )
          {
              ++M_pos;
          }
          if ( M_pos == begin || M_text[begin] == '+' ) return false;
          const char * end = M_text.data() + M_pos;
          const std::from_chars_result r = std::from_chars( M_text.data() + begin, end, v->number );
          if ( r.ec != std::errc() || r.ptr != end || ! std::isfinite( v->number ) ) return false;
          v->kind = Json::NUMBER;
          return true;
      }

    bool string( std::string * out )
      {
          if ( M_pos >= M_text.size() || M_text[M_pos] != '"' ) return false;
          ++M_pos;
          while ( M_pos < M_text.size() )
          {
              const char c = M_text[M_pos++];
              if ( c == '"' ) return true;
              if ( c != '\\' ) { *out += c; continue; }
              if ( M_pos >= M_text.size() ) return false;
              const char e = M_text[M_pos++];
              switch ( e ) {
              case '"': case '\\': case '/': *out += e; break;
              case 'n': *out += '\n'; break;
              case 't': *out += '\t'; break;
              case 'r': *out += '\r'; break;
              case 'b': *out += '\b'; break;
              case 'f': *out += '\f'; break;
              case 'u':
              {
                  if ( M_pos + 4 > M_text.size() ) return false;
                  unsigned code = 0;
                  for ( int k = 0; k < 4; ++k )
                  {
                      const char h = M_text[M_pos++];
                      code <<= 4;
                      if ( h >= '0' && h <= '9' ) code |= static_cast< unsigned >( h - '0' );
                      else if ( h >= 'a' && h <= 'f' ) code |= static_cast< unsigned >( h - 'a' + 10 );
                      else if ( h >= 'A' && h <= 'F' ) code |= static_cast< unsigned >( h - 'A' + 10 );
                      else return false;
                  }
                  if ( code < 0x80 ) *out += static_cast< char >( code );
                  else if ( code < 0x800 )
                  {
                      *out += static_cast< char >( 0xc0 | ( code >> 6 ) );
                      *out += static_cast< char >( 0x80 | ( code & 0x3f ) );
                  }
                  else
                  {
                      *out += static_cast< char >( 0xe0 | ( code >> 12 ) );
                      *out += static_cast< char >( 0x80 | ( ( code >> 6 ) & 0x3f ) );
                      *out += static_cast< char >( 0x80 | ( code & 0x3f ) );
                  }
                  break;
              }
              default:
                  return false;
              }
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
    if ( ! v || v->kind != Json::ARRAY || v->items.size() != n ) return false;
    out->resize( n );
    for ( std::size_t i = 0; i < n; ++i )
    {
        if ( ! point( v->items[i], &( *out )[i] ) ) return false;
    }
    return true;
}

constexpr double MAX_CYCLE = 1.0e12;

//! one trajectory from its object; why it cannot be one
bool
trajectory_of( const Json & o,
               TrajectoryData * t,
               std::string * why )
{
    long n = 0;
    const auto fail = [why]( const char * what ) { *why = what; return false; };
    if ( ! whole( o.member( "index" ), 0, MAX_CYCLE, &t->index ) ) return fail( "bad index" );
    if ( const Json * run = o.member( "run" ) )
    {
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
        if ( c->kind != Json::NUL && ! whole( c, 0, MAX_CYCLE, &t->out_cycle ) ) return fail( "bad out_cycle" );
    }
    return true;
}

} // namespace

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
    errno = 0;
    while ( std::getline( is, line ) )
    {
        ++line_no;
        if ( line.find_first_not_of( " \t\r" ) == std::string::npos ) continue;
        Json o;
        std::string why = "not a JSON object";
        JsonReader reader( line );
        if ( reader.read( &o ) && o.kind == Json::OBJECT )
        {
            if ( ! o.member( "index" ) )
            {
                // the head line, or what another writer says of the file
                const Json * d = o.member( "drill" );
                if ( drill && d && d->kind == Json::STRING ) *drill = d->text;
                continue;
            }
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
