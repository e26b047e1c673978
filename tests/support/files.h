// Reading fixture files in tests.

#ifndef VESK_TESTS_SUPPORT_FILES_H
#define VESK_TESTS_SUPPORT_FILES_H

#include <fstream>
#include <sstream>
#include <string>

namespace vesk_test {

//! the whole file as it is (empty when it cannot be read)
inline
std::string
read_file( const std::string & path )
{
    std::ifstream in( path );
    std::ostringstream os;
    os << in.rdbuf();
    return os.str();
}

} // namespace vesk_test

#endif
