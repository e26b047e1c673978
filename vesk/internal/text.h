// -*-c++-*-

/*!
  \file text.h
  \brief Text helpers of the library's sources: white space, prefixes and
  suffixes, numbers as text and back, text for an HTML page.  Not installed: no
  public header includes it.
*/

#ifndef VESK_INTERNAL_TEXT_H
#define VESK_INTERNAL_TEXT_H

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

namespace vesk {
namespace internal {

//! whitespace as the C library's isspace sees it in the "C" locale
inline bool
isSpace( const char c )
{
    return c == ' ' || ( c >= '\t' && c <= '\r' );
}

//! whether text begins with prefix
inline bool
startsWith( const std::string_view text, const std::string_view prefix )
{
    return text.size() >= prefix.size() && text.compare( 0, prefix.size(), prefix ) == 0;
}

//! whether the terminated text msg begins with the literal prefix (its length known at compile time)
template < std::size_t N >
inline bool
startsWith( const char * msg, const char ( &prefix )[N] )
{
    return std::strncmp( msg, prefix, N - 1 ) == 0;
}

//! whether text ends with tail
inline bool
endsWith( const std::string_view text, const std::string_view tail )
{
    return text.size() >= tail.size() && text.compare( text.size() - tail.size(), tail.size(), tail ) == 0;
}

inline void
appendLong( std::string & out, const long value )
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
inline void
appendShortest( std::string & out, const double value )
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

/*!
  \brief reads the whole text as a decimal integer (std::from_chars: an
  optional '-', no blanks, no '+')
  \return false for an empty text, one that is not all the number, or
  one out of range
*/
inline bool
parseLong( const std::string_view text, long * out )
{
    if ( text.empty() ) return false;
    const char * end = text.data() + text.size();
    const std::from_chars_result r = std::from_chars( text.data(), end, *out );
    return r.ec == std::errc() && r.ptr == end;
}

/*!
  \brief reads the whole text as a number as std::from_chars does: no
  blanks, no '+', "nan" and "inf" (or "infinity") taken
  \return false for an empty text, one that is not all the number, or
  one out of range
*/
inline bool
parseDouble( const std::string_view text, double * out )
{
    if ( text.empty() ) return false;
    const char * end = text.data() + text.size();
    const std::from_chars_result r = std::from_chars( text.data(), end, *out );
    return r.ec == std::errc() && r.ptr == end;
}

//! writes text for an HTML or SVG page: <, >, & and " as entities, control characters left out
void writeHtmlText( std::ostream & os, const std::string & text );

} // namespace internal
} // namespace vesk

#endif
