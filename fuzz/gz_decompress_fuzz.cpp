// Fuzz target: GZDecompressor::decompress over several datagrams, each a
// zlib stream of its own, as the client receives them.
//
// Input: a sequence of datagrams, each a two-byte little-endian length
// followed by that many bytes (a length running past the end takes what
// is left; lengths are capped at the client's buffer size).

#include "fuzz_util.h"

#include <vesk/compress/gzcompressor.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

extern "C" int
LLVMFuzzerTestOneInput( const std::uint8_t * data, std::size_t size )
{
    constexpr std::size_t MAX_DATAGRAM = 8192;

    vesk::GZDecompressor decompressor;
    std::string out;

    std::size_t pos = 0;
    while ( pos < size )
    {
        std::size_t len = data[pos];
        if ( pos + 1 < size )
        {
            len |= static_cast< std::size_t >( data[pos + 1] ) << 8;
        }
        pos += 2;
        if ( pos > size )
        {
            pos = size;
        }
        if ( len > MAX_DATAGRAM )
        {
            len = MAX_DATAGRAM;
        }
        if ( len > size - pos )
        {
            len = size - pos;
        }

        // an exact-size copy, so a read past the datagram is caught
        std::unique_ptr< char[] > datagram( new char[len > 0 ? len : 1] );
        if ( len > 0 )
        {
            std::memcpy( datagram.get(), data + pos, len );
        }
        decompressor.decompress( datagram.get(), static_cast< int >( len ), out );
        pos += len;
    }
    return 0;
}
