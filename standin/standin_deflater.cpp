// -*-c++-*-

/*!
  \file standin_deflater.cpp
  \brief One zlib deflate stream.
*/

#include "standin_deflater.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace standin {

// Turns each message into a self-contained zlib stream, flushed but never finished, so a reader
// gets all its bytes yet meets no end-of-stream mark.
struct Deflater::Impl {
    z_stream stream;
    bool ok = false;
};

Deflater::Deflater( const int level )
    : M_impl( new Impl )
{
    // Null allocator fields make zlib use its own defaults; deflateInit reads them.
    std::memset( &M_impl->stream, 0, sizeof( M_impl->stream ) );
    // Level 12 becomes 9, and zlib's default of -1 becomes 0, which stores without compressing.
    M_impl->ok = ( deflateInit( &M_impl->stream, std::max( 0, std::min( 9, level ) ) ) == Z_OK );
}

Deflater::~Deflater()
{
    if ( M_impl->ok ) deflateEnd( &M_impl->stream );
}

bool
Deflater::compress( const std::string & in, std::string & out )
{
    out.clear();
    if ( ! M_impl->ok ) return false;
    z_stream & s = M_impl->stream;
    s.next_in = reinterpret_cast< Bytef * >( const_cast< char * >( in.data() ) );
    s.avail_in = static_cast< uInt >( in.size() );
    unsigned char chunk[4096];
    // A full chunk may leave output pending: 5000 bytes take two rounds, 4096 then 904.
    do {
        s.next_out = chunk;
        s.avail_out = sizeof( chunk );
        const int rc = deflate( &s, Z_SYNC_FLUSH );
        if ( rc != Z_OK && rc != Z_BUF_ERROR ) return false;
        out.append( reinterpret_cast< char * >( chunk ), sizeof( chunk ) - s.avail_out );
    } while ( s.avail_out == 0 );
    // as the server does: every message is a stream of its own
    deflateReset( &s );
    return true;
}

} // namespace standin
