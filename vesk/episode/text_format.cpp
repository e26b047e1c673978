// -*-c++-*-

/*!
  \file text_format.cpp
  \brief What the episode files' writers and readers share.
*/

#include "text_format.h"

#include "file_replacement.h"

#include <cerrno>
#include <cstring>
#include <ostream>

namespace vesk {
namespace episode_text {

// Holds what the episode writers and readers share: decoding a JSON escape, writing HTML text, and
// writing files so that a failure comes back with its reason. writeFlushed() pushes one text
// through an open stream and closeFlushed() ends such a stream, while writeWholeFile() hands a
// callback a stream on a replacement file and commits it at the end. These three clear errno
// before their steps, so that a value left by earlier work is not reported, and fileError() turns
// the number into text, with 0 meaning that no reason was given.
bool
readJsonEscape( const std::string & text,
                std::size_t & pos,
                std::string & out )
{
    if ( pos >= text.size() ) return false;
    const char e = text[pos++];
    switch ( e ) {
    case '"': case '\\': case '/': out += e; break;
    case 'n': out += '\n'; break;
    case 't': out += '\t'; break;
    case 'r': out += '\r'; break;
    case 'b': out += '\b'; break;
    case 'f': out += '\f'; break;
    case 'u':
    {
        // All four digits must be there before the loop, which reads them without a bounds check
        // of its own.
        if ( pos + 4 > text.size() ) return false;
        unsigned code = 0;
        for ( int k = 0; k < 4; ++k )
        {
            const char h = text[pos++];
            code <<= 4;
            if ( h >= '0' && h <= '9' ) code |= static_cast< unsigned >( h - '0' );
            else if ( h >= 'a' && h <= 'f' ) code |= static_cast< unsigned >( h - 'a' + 10 );
            else if ( h >= 'A' && h <= 'F' ) code |= static_cast< unsigned >( h - 'A' + 10 );
            else return false;
        }
        // the writers escape only control characters and markup; others are
        // kept as UTF-8
        if ( code < 0x80 )
        {
            out += static_cast< char >( code );
        }
        else if ( code < 0x800 )
        {
            // Two bytes carry 5 and 6 bits: code 0xe9 gives 0xc3 0xa9.
            out += static_cast< char >( 0xc0 | ( code >> 6 ) );
            out += static_cast< char >( 0x80 | ( code & 0x3f ) );
        }
        else
        {
            // Three bytes carry 4, 6 and 6 bits: code 0x20ac gives 0xe2 0x82 0xac.
            out += static_cast< char >( 0xe0 | ( code >> 12 ) );
            out += static_cast< char >( 0x80 | ( ( code >> 6 ) & 0x3f ) );
            out += static_cast< char >( 0x80 | ( code & 0x3f ) );
        }
        break;
    }
    default:
        return false;
    }
    return true;
}

void
writeHtmlText( std::ostream & os,
               const std::string & text )
{
    for ( const char c : text )
    {
        switch ( c ) {
        case '<': os << "&lt;"; break;
        case '>': os << "&gt;"; break;
        case '&': os << "&amp;"; break;
        case '"': os << "&quot;"; break;
        default:
            // Compared as unsigned char, since the bytes of UTF-8 text are negative where char is
            // signed and would be dropped as control characters.
            if ( static_cast< unsigned char >( c ) >= 0x20 ) os << c;
            break;
        }
    }
}

bool
writeFlushed( std::ostream & os,
              const std::string & text,
              int * error_number )
{
    errno = 0;
    // A stream that has failed before is not written to; the caller then gets false with 0 as the
    // number.
    if ( os )
    {
        os.write( text.data(), static_cast< std::streamsize >( text.size() ) );
    }
    if ( os )
    {
        // a full disk shows here, when the text leaves the stream's buffer
        os.flush();
    }
    if ( ! os )
    {
        *error_number = errno;
        return false;
    }
    return true;
}

bool
closeFlushed( std::ofstream & file,
              const bool flush,
              int * error_number )
{
    errno = 0;
    if ( flush )
    {
        file.flush();
    }
    const int flush_errno = errno;
    const bool flushed = static_cast< bool >( file );
    errno = 0;
    // Closed even after a failed flush, so that the file is released; the flush's number was saved
    // above and takes precedence.
    file.close();
    const int close_errno = errno;
    if ( flushed && file )
    {
        return true;
    }
    *error_number = ( ! flushed ? flush_errno : close_errno );
    return false;
}

bool
writeWholeFile( const std::string & path,
                const std::function< void( std::ostream & ) > & write,
                std::string * error )
{
    FileReplacement replacement( path );
    if ( replacement.isOpen() )
    {
        std::ofstream os( replacement.writePath(), std::ios::out | std::ios::trunc | std::ios::binary );
        if ( ! os.is_open() )
        {
            replacement.fail( errno );
        }
        else
        {
            errno = 0;
            write( os );
            os.flush();
            if ( ! os )
            {
                replacement.fail( errno );
            }
            errno = 0;
            // Closed before commit(), because the last step of writing can still fail here and has
            // to be known by then.
            os.close();
            if ( ! os )
            {
                replacement.fail( errno );
            }
        }
        replacement.commit();
    }
    if ( ! replacement.error().empty() )
    {
        if ( error ) *error = replacement.error();
        return false;
    }
    return true;
}

std::string
fileError( const char * what,
           const std::string & path,
           const int error_number )
{
    return std::string( what ) + " [" + path + "]: "
        + ( error_number != 0 ? std::strerror( error_number ) : "the stream failed" );
}

} // namespace episode_text
} // namespace vesk
