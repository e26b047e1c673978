// Reading fixture files in tests, and paths for their scratch files.

#ifndef VESK_TESTS_SUPPORT_FILES_H
#define VESK_TESTS_SUPPORT_FILES_H

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vesk_test {

//! a path of its own for a scratch file of this test process, ending in name (each call another)
inline std::string
temp_path( const std::string & name )
{
    static int s_count = 0;
    return "/tmp/vesk_test_" + std::to_string( ::getpid() ) + "_" + std::to_string( s_count++ ) + "_" + name;
}

//! the whole file as it is (empty when it cannot be read)
inline std::string
read_file( const std::string & path )
{
    std::ifstream in( path );
    std::ostringstream os;
    os << in.rdbuf();
    return os.str();
}

//! the whole file without the line ends after its last line, as a message the server sends (empty when it cannot be read)
inline std::string
read_message( const std::string & path )
{
    std::string text = read_file( path );
    while ( ! text.empty() && ( text.back() == '\n' || text.back() == '\r' ) ) text.pop_back();
    return text;
}

//! the first line of the file that starts with prefix, without its end (empty when none)
inline std::string
read_line_starting( const std::string & path, const std::string & prefix )
{
    std::ifstream in( path );
    std::string line;
    while ( std::getline( in, line ) )
    {
        if ( line.compare( 0, prefix.size(), prefix ) == 0 ) return line;
    }
    return std::string();
}

//! the lines of the file that are not empty, without their ends (none when it cannot be read)
inline std::vector< std::string >
read_lines( const std::string & path )
{
    std::istringstream in( read_file( path ) );
    std::vector< std::string > lines;
    std::string line;
    while ( std::getline( in, line ) )
    {
        if ( ! line.empty() ) lines.push_back( line );
    }
    return lines;
}

} // namespace vesk_test

#endif
