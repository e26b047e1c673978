// -*-c++-*-

/*!
  \file json_writer.h
  \brief JSON text as every file of the library writes it: numbers in
  their shortest exact form, strings escaped.  Not installed: no public
  header includes it.
*/

#ifndef VESK_INTERNAL_JSON_WRITER_H
#define VESK_INTERNAL_JSON_WRITER_H

#include <vesk/internal/text.h>

#include <cmath>
#include <string>
#include <string_view>

namespace vesk {
namespace internal {

//! appends the value as a JSON number in its shortest exact form, or null when it is not finite
inline void
appendJsonNumber( std::string & out, const double value )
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
inline void
appendJsonString( std::string & out, const std::string_view text, const bool escape_markup )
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

} // namespace internal
} // namespace vesk

#endif
