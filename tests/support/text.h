// Small text predicates shared by the tests.

#ifndef VESK_TESTS_SUPPORT_TEXT_H
#define VESK_TESTS_SUPPORT_TEXT_H

#include <vesk/internal/text.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace vesk_test {

// the library's own
using vesk::internal::endsWith;
using vesk::internal::startsWith;

//! the words of text: its runs of characters between white space
inline std::vector< std::string >
words( const std::string & text )
{
    std::vector< std::string > out;
    std::istringstream is( text );
    for ( std::string w; is >> w; ) out.push_back( w );
    return out;
}

//! a whole token as a finite number (strtod's reading); false leaves value as it was
inline bool
to_double( const std::string & token, double * value )
{
    if ( token.empty() ) return false;
    char * end = nullptr;
    const double v = std::strtod( token.c_str(), &end );
    if ( end != token.c_str() + token.size() || ! std::isfinite( v ) ) return false;
    *value = v;
    return true;
}

//! the lines of text that contain part, each with its end
inline std::string
lines_with( const std::string & text, const std::string & part )
{
    std::istringstream is( text );
    std::string line, found;
    while ( std::getline( is, line ) )
    {
        if ( line.find( part ) != std::string::npos ) found += line + '\n';
    }
    return found;
}

//! the last n characters of text, all of it when it is shorter (the end of a long output)
inline std::string
tail( const std::string & text, const std::size_t n = 2000 )
{
    return text.size() > n ? text.substr( text.size() - n ) : text;
}

//! how often part stands in text (overlapping places counted)
inline int
count_of( const std::string & text, const std::string & part )
{
    int n = 0;
    for ( std::string::size_type p = text.find( part ); p != std::string::npos; p = text.find( part, p + 1 ) ) ++n;
    return n;
}

} // namespace vesk_test

#endif
