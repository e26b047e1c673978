// Shared pieces of the benchmarks: messages, quiet output (the counting
// allocator is tests/support/counting_new.h).

#ifndef VESK_BENCH_SUPPORT_H
#define VESK_BENCH_SUPPORT_H

#include <atomic>
#include <cstddef>
#include <fstream>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

namespace vesk_bench {

//! a full field: ball and 22 players, the arm and tackle marks on some
inline
std::string
full_field_see_global( const long cycle )
{
    std::ostringstream os;
    os << "(see_global " << cycle << " ((g r) 52.5 0) ((g l) -52.5 0) ((b) 12.3456 -7.8901 1.2345 -0.6789)";
    for ( int t = 0; t < 2; ++t )
    {
        for ( int unum = 1; unum <= 11; ++unum )
        {
            os << " ((p \"" << ( t == 0 ? "MORVEL" : "Rovers" ) << "\" " << unum
               << ( unum == 1 ? " goalie" : "" ) << ") "
               << ( t == 0 ? -1 : 1 ) * ( 3.1234 + unum * 4.321 ) << " " << 30.9876 - unum * 5.4321
               << " 0.1234 -0.0567 " << unum * 31.45 - 170 << " " << unum * 7.5 - 45;
            if ( unum == 7 )
            {
                os << " 33.2 t";
            }
            os << ")";
        }
    }
    os << ")";
    return os.str();
}

inline
std::string
read_file( const std::string & path )
{
    std::ifstream in( path );
    std::ostringstream os;
    os << in.rdbuf();
    std::string s = os.str();
    while ( ! s.empty() && ( s.back() == '\n' || s.back() == '\r' ) ) s.pop_back();
    return s;
}

//! swallows everything written to it
class NullBuffer : public std::streambuf {
protected:
    int overflow( int c ) override { return c; }
    std::streamsize xsputn( const char *, std::streamsize n ) override { return n; }
};

//! sends std::cout and std::cerr to a NullBuffer while it lives
class QuietOutput {
public:
    QuietOutput()
        : M_out( std::cout.rdbuf( &M_null ) ),
          M_err( std::cerr.rdbuf( &M_null ) )
      { }
    ~QuietOutput()
      {
          std::cout.rdbuf( M_out );
          std::cerr.rdbuf( M_err );
      }
private:
    NullBuffer M_null;
    std::streambuf * M_out;
    std::streambuf * M_err;
};

} // namespace vesk_bench

#endif
