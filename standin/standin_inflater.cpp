// -*-c++-*-

/*!
  \file standin_inflater.cpp
  \brief One zlib inflate stream.
*/

#include "standin_inflater.h"

#include <zlib.h>

#include <cstring>

namespace standin {

namespace {

//! an inflated command is never longer than this
constexpr std::size_t INFLATE_LIMIT = 1 << 20;

} // namespace

struct Inflater::Impl {
    z_stream stream;
    bool ok = false;
};

Inflater::Inflater()
    : M_impl( new Impl )
{
    std::memset( &M_impl->stream, 0, sizeof( M_impl->stream ) );
    M_impl->ok = ( inflateInit( &M_impl->stream ) == Z_OK );
}

Inflater::~Inflater()
{
    if ( M_impl->ok ) inflateEnd( &M_impl->stream );
}

bool
Inflater::decompress( const char * data, const std::size_t size, std::string & out )
{
    out.clear();
    if ( ! M_impl->ok ) return false;
    z_stream & s = M_impl->stream;
    s.next_in = reinterpret_cast< Bytef * >( const_cast< char * >( data ) );
    s.avail_in = static_cast< uInt >( size );
    unsigned char chunk[4096];
    bool ok = false;
    for ( ;; )
    {
        s.next_out = chunk;
        s.avail_out = sizeof( chunk );
        const int rc = inflate( &s, Z_SYNC_FLUSH );
        out.append( reinterpret_cast< char * >( chunk ), sizeof( chunk ) - s.avail_out );
        if ( rc == Z_STREAM_END || rc == Z_BUF_ERROR )
        {
            ok = true;
            break;
        }
        if ( rc != Z_OK ) break;
        if ( s.avail_in == 0 && s.avail_out != 0 )
        {
            ok = true;
            break;
        }
        if ( out.size() > INFLATE_LIMIT ) break; // a bomb, not a command
    }
    // every datagram is a stream of its own
    inflateReset( &s );
    return ok;
}

} // namespace standin
