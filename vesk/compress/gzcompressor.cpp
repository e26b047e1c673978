// -*-c++-*-

/*!
  \file gzcompressor.cpp
  \brief zlib streams for compressed server traffic.
*/

#include "gzcompressor.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace vesk {

namespace {

/*!
  One output area reused by every call of one stream, grown by half
  whenever a message's output does not fit; it never shrinks.
*/
struct StreamBuffer {
    char * data = nullptr;
    int capacity = 0;

    ~StreamBuffer() { std::free( data ); }

    bool allocate( const int size )
    {
        const int n = std::max( size, 16 );
        data = static_cast< char * >( std::malloc( n ) );
        if ( ! data )
        {
            return false;
        }
        capacity = n;
        return true;
    }

    //! grows by half; the old area survives a failed growth
    bool grow( z_stream & strm )
    {
        const int growth = std::max( capacity / 2, 16 );
        if ( capacity > INT_MAX - growth )
        {
            return false;
        }
        char * p = static_cast< char * >( std::realloc( data, capacity + growth ) );
        if ( ! p )
        {
            return false;
        }
        data = p;
        strm.next_out = reinterpret_cast< Bytef * >( data + capacity );
        strm.avail_out = growth;
        capacity += growth;
        return true;
    }

    void rewind( z_stream & strm )
    {
        strm.next_out = reinterpret_cast< Bytef * >( data );
        strm.avail_out = capacity;
    }
};

/*!
  The loop shared by both directions: run the stream with sync flushes until
  it reports anything but Z_OK, growing the output area as needed, then hand
  out what this call produced.
*/
template < typename Step >
int
run_stream( z_stream & strm,
            StreamBuffer & buf,
            const int first_capacity,
            const char * src,
            const int len,
            std::string & dest,
            Step step )
{
    dest.clear();
    if ( ! buf.data )
    {
        if ( ! buf.allocate( first_capacity ) )
        {
            return Z_MEM_ERROR;
        }
        buf.rewind( strm );
    }

    strm.next_in = reinterpret_cast< Bytef * >( const_cast< char * >( src ) );
    strm.avail_in = len > 0 ? static_cast< uInt >( len ) : 0;
    const uLong base = strm.total_out;

    int ret = Z_OK;
    do {
        if ( strm.avail_out == 0 && ! buf.grow( strm ) )
        {
            ret = Z_MEM_ERROR;
            break;
        }
        ret = step( &strm, Z_SYNC_FLUSH );
    } while ( ret == Z_OK );

    dest.assign( buf.data, static_cast< std::size_t >( strm.total_out - base ) );
    buf.rewind( strm );
    return ret;
}

} // namespace

struct GZCompressorImpl {
    z_stream stream;
    StreamBuffer buffer;

    GZCompressorImpl() { std::memset( &stream, 0, sizeof( stream ) ); }
};

struct GZDecompressorImpl {
    z_stream stream;
    StreamBuffer buffer;

    GZDecompressorImpl() { std::memset( &stream, 0, sizeof( stream ) ); }
};

GZCompressor::GZCompressor( const int level )
    : M_impl( new GZCompressorImpl )
{
    const int l = ( level < 10 ? level : 9 );
    deflateInit( &M_impl->stream, l );
    deflateParams( &M_impl->stream, l, Z_DEFAULT_STRATEGY );
}

GZCompressor::~GZCompressor()
{
    deflateEnd( &M_impl->stream );
}

int
GZCompressor::setLevel( const int level )
{
    return deflateParams( &M_impl->stream, std::min( level, 9 ), Z_DEFAULT_STRATEGY );
}

int
GZCompressor::compress( const char * src, const int len, std::string & dest )
{
    const int first = static_cast< int >( std::max( len, 0 ) * 1.01 + 12 );
    const int ret = run_stream( M_impl->stream, M_impl->buffer, first, src, len, dest, &deflate );
    // the next message starts a stream of its own, with the same level
    deflateReset( &M_impl->stream );
    return ret;
}

GZDecompressor::GZDecompressor()
    : M_impl( new GZDecompressorImpl )
{
    inflateInit( &M_impl->stream );
}

GZDecompressor::~GZDecompressor()
{
    inflateEnd( &M_impl->stream );
}

int
GZDecompressor::decompress( const char * src, const int len, std::string & dest )
{
    const int ret = run_stream( M_impl->stream, M_impl->buffer, std::max( len, 0 ) * 2, src, len, dest, &inflate );
    // every datagram is a stream of its own: a damaged one spoils nothing after it
    inflateReset( &M_impl->stream );
    return ret;
}

} // namespace vesk
