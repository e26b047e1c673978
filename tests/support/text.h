// Small text predicates shared by the tests.

#ifndef VESK_TESTS_SUPPORT_TEXT_H
#define VESK_TESTS_SUPPORT_TEXT_H

#include <string>

namespace vesk_test {

inline
bool
starts_with( const std::string & s, const std::string & prefix )
{
    return s.compare( 0, prefix.size(), prefix ) == 0;
}

inline
bool
ends_with( const std::string & s, const std::string & tail )
{
    return s.size() >= tail.size() && s.compare( s.size() - tail.size(), tail.size(), tail ) == 0;
}

} // namespace vesk_test

#endif
