// -*-c++-*-

/*!
  \file text.cpp
  \brief Text helpers of the library's sources.
*/

#include "text.h"

#include <ostream>

namespace vesk {
namespace internal {

void
writeHtmlText( std::ostream & os, const std::string & text )
{
    for ( const char c : text )
    {
        switch ( c )
        {
        case '<': os << "&lt;"; break;
        case '>': os << "&gt;"; break;
        case '&': os << "&amp;"; break;
        case '"': os << "&quot;"; break;
        default:
            if ( static_cast< unsigned char >( c ) >= 0x20 ) os << c;
            break;
        }
    }
}

} // namespace internal
} // namespace vesk
