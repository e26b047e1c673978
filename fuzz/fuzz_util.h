// Helpers shared by the fuzz targets: NUL-terminated copies of the input,
// splitting the input into several messages (after a first byte that
// chooses), and the parameter records back at their defaults.

#ifndef VESK_FUZZ_FUZZ_UTIL_H
#define VESK_FUZZ_FUZZ_UTIL_H

#include <vesk/simparam/player_param.h>
#include <vesk/simparam/player_type.h>
#include <vesk/simparam/server_param.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace vesk_fuzz {

/*!
  A heap copy of exactly len bytes plus a terminating NUL, so that a read
  past the terminator lands in AddressSanitizer's red zone (a std::string
  may have spare capacity behind its terminator).
*/
class Text {
private:
    std::unique_ptr< char[] > M_buf;
    std::size_t M_len;

public:
    Text( const char * data, const std::size_t len )
        : M_buf( new char[len + 1] ),
          M_len( len )
    {
        if ( len > 0 )
        {
            std::memcpy( M_buf.get(), data, len );
        }
        M_buf[len] = '\0';
    }

    const char * c_str() const { return M_buf.get(); }
    std::size_t size() const { return M_len; }
};

//! splits [data, data + size) at every byte that is one of the separators
inline std::vector< std::string >
split( const char * data, const std::size_t size, const char * separators, const std::size_t n_sep )
{
    std::vector< std::string > parts;
    std::size_t begin = 0;
    for ( std::size_t i = 0; i <= size; ++i )
    {
        if ( i == size || std::memchr( separators, data[i], n_sep ) != nullptr )
        {
            parts.emplace_back( data + begin, i - begin );
            begin = i + 1;
        }
    }
    return parts;
}

//! splits at NUL
inline std::vector< std::string >
split_messages( const char * data, const std::size_t size )
{
    static const char nul = '\0';
    return split( data, size, &nul, 1 );
}

//! a stream that swallows everything (for exercising print functions)
class NullBuffer : public std::streambuf {
protected:
    int overflow( int c ) override { return traits_type::not_eof( c ); }
    std::streamsize xsputn( const char *, std::streamsize n ) override { return n; }
};

inline std::ostream &
null_stream()
{
    static NullBuffer buf;
    static std::ostream os( &buf );
    return os;
}

/*!
  The protocol version chosen by the first input byte: an even byte selects
  the current format (9.4), an odd one the old format (6).
*/
inline double
version_from_byte( const std::uint8_t b )
{
    return ( b % 2 == 0 ) ? 9.4 : 6.0;
}

/*!
  The input of a target that reads a sequence of messages: the first byte
  chooses (the protocol version and the like), the rest is the messages,
  separated by NUL, each a Text of its own.  An empty input has neither.
*/
class MessageInput {
private:
    bool M_empty;
    std::uint8_t M_first;
    std::vector< Text > M_messages;

public:
    MessageInput( const std::uint8_t * data, const std::size_t size )
        : M_empty( size < 1 ),
          M_first( size < 1 ? 0 : data[0] )
    {
        if ( M_empty )
        {
            return;
        }
        for ( const std::string & m : split_messages( reinterpret_cast< const char * >( data ) + 1, size - 1 ) )
        {
            M_messages.emplace_back( m.data(), m.size() );
        }
    }

    //! no first byte: nothing to read
    bool empty() const { return M_empty; }
    std::uint8_t first() const { return M_first; }
    //! the version the first byte chooses (version_from_byte())
    double version() const { return version_from_byte( M_first ); }
    const std::vector< Text > & messages() const { return M_messages; }
};

//! the parameter records are process-wide: every input starts from their defaults
inline void
reset_params()
{
    vesk::ServerParam::instance().setDefaultParam();
    vesk::PlayerParam::instance().setDefaultParam();
    vesk::PlayerTypeSet::instance() = vesk::PlayerTypeSet();
}

} // namespace vesk_fuzz

#endif
