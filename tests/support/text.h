// Small text predicates shared by the tests.

#ifndef VESK_TESTS_SUPPORT_TEXT_H
#define VESK_TESTS_SUPPORT_TEXT_H

#include <vesk/internal/text.h>

#include <sstream>
#include <string>

namespace vesk_test {

// the library's own
using vesk::internal::endsWith;
using vesk::internal::startsWith;

//! the lines of text that contain part, each with its end
inline
std::string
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

//! how often part stands in text (overlapping places counted)
inline
int
count_of( const std::string & text, const std::string & part )
{
    int n = 0;
    for ( std::string::size_type p = text.find( part ); p != std::string::npos; p = text.find( part, p + 1 ) ) ++n;
    return n;
}

} // namespace vesk_test

#endif
