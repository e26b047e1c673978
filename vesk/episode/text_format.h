// -*-c++-*-

/*!
  \file text_format.h
  \brief What the episode files' writers and readers share: numbers and
  JSON strings as text, HTML text, a file's lines written, flushed and
  closed with the reason of a failure, and a file written whole.  For the
  sources of the episode layer: no public header includes it.
*/

#ifndef VESK_EPISODE_TEXT_FORMAT_H
#define VESK_EPISODE_TEXT_FORMAT_H

#include <charconv>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace vesk {
namespace episode_text {

inline
void
appendLong( std::string & out,
            const long value )
{
    char buf[24];
    const std::to_chars_result r = std::to_chars( buf, buf + sizeof( buf ), value );
    out.append( buf, r.ptr );
}

/*!
  \brief appends the shortest text that reads back as the finite value,
  as std::to_chars writes it.

  The numbers of a see_global have a few decimals: for them the fewest
  decimals that read back are found directly, where std::to_chars
  searches far longer.  Below 10^4 in magnitude at most one m reads back
  as m / 10^6 (the steps of 10^-6 are far wider than the doubles'), so
  when one does, the fewest decimals are its own without the trailing
  zeros (m / 10^p is the same quotient, rounded the same); from 0.01 to
  10^4 fixed notation is the shorter one.  Anything else goes to
  std::to_chars.
*/
inline
void
appendShortest( std::string & out,
                const double value )
{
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

//! appends the value as a JSON number in its shortest exact form, or null when it is not finite
inline
void
appendJsonNumber( std::string & out,
                  const double value )
{
    if ( ! std::isfinite( value ) )
    {
        out += "null";
        return;
    }
    appendShortest( out, value );
}

/*!
  \brief appends text as a JSON string: quotes, backslashes and control
  characters escaped; with escape_markup also <, > and & (as \u003c ...),
  so that the text cannot end a script in an HTML page
*/
inline
void
appendJsonString( std::string & out,
                  const std::string_view text,
                  const bool escape_markup )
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
        else if ( c < 0x20 || ( escape_markup && ( c == '<' || c == '>' || c == '&' ) ) )
        {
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

/*!
  \brief reads the escape of a JSON string that follows a backslash at
  text[pos] (pos past the backslash) and appends what it stands for to
  out, a \\u escape as UTF-8; pos is left past the escape
  \return false for an escape that is not one, or cut short
*/
bool readJsonEscape( const std::string & text, std::size_t & pos, std::string & out );

//! writes text for an HTML or SVG page: <, >, & and " as entities, control characters left out
void writeHtmlText( std::ostream & os, const std::string & text );

/*!
  \brief writes text (a whole line with its end) to os and flushes it, so
  that a full disk shows at once
  \return false with errno's reason in *error_number (0: none given)
*/
bool writeFlushed( std::ostream & os, const std::string & text, int * error_number );

/*!
  \brief flushes file (unless told not to: it has failed already) and
  closes it
  \return false with errno's reason for the first step that failed in
  *error_number (0: none given)
*/
bool closeFlushed( std::ofstream & file, bool flush, int * error_number );

/*!
  \brief writes the file at path whole or not at all (a FileReplacement):
  write() gives the contents to the stream, and the file is put in place
  when the stream took them all
  \return false with the reason in *error (when error is given)
*/
bool writeWholeFile( const std::string & path, const std::function< void( std::ostream & ) > & write,
                     std::string * error );

//! "what [path]: reason", the reason strerror's for the error number, else "the stream failed"
std::string fileError( const char * what, const std::string & path, int error_number );

} // namespace episode_text
} // namespace vesk

#endif
