// Shared pieces of the benchmarks: messages, quiet output, a UDP endpoint
// on loopback (the counting allocator is tests/support/counting_new.h, the
// reading of fixture files tests/support/files.h).

#ifndef VESK_BENCH_SUPPORT_H
#define VESK_BENCH_SUPPORT_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

namespace vesk_bench {

//! a full field: ball and 22 players, the arm and tackle marks on some
inline std::string
full_field_see_global( const long cycle )
{
    std::ostringstream os;
    os << "(see_global " << cycle << " ((g r) 52.5 0) ((g l) -52.5 0) ((b) 12.3456 -7.8901 1.2345 -0.6789)";
    for ( int t = 0; t < 2; ++t )
    {
        for ( int unum = 1; unum <= 11; ++unum )
        {
            os << " ((p \"" << ( t == 0 ? "MORVEL" : "Rovers" ) << "\" " << unum << ( unum == 1 ? " goalie" : "" )
               << ") " << ( t == 0 ? -1 : 1 ) * ( 3.1234 + unum * 4.321 ) << " " << 30.9876 - unum * 5.4321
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

//! a UDP endpoint on a free port of 127.0.0.1, allocation-free in its loop
struct Endpoint {
    int fd = -1;
    int port = 0;

    //! receive_buffer: the socket's receive buffer in bytes (0: the system's own)
    explicit Endpoint( const int receive_buffer = 0 )
    {
        fd = ::socket( AF_INET, SOCK_DGRAM, 0 );
        sockaddr_in a;
        std::memset( &a, 0, sizeof( a ) );
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl( INADDR_LOOPBACK );
        ::bind( fd, reinterpret_cast< sockaddr * >( &a ), sizeof( a ) );
        socklen_t len = sizeof( a );
        ::getsockname( fd, reinterpret_cast< sockaddr * >( &a ), &len );
        port = ntohs( a.sin_port );
        if ( receive_buffer > 0 )
        {
            ::setsockopt( fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof( receive_buffer ) );
        }
    }
    ~Endpoint() { ::close( fd ); }

    void sendTo( const int to_port, const char * data, const std::size_t len ) const
    {
        sockaddr_in a;
        std::memset( &a, 0, sizeof( a ) );
        a.sin_family = AF_INET;
        a.sin_port = htons( static_cast< uint16_t >( to_port ) );
        a.sin_addr.s_addr = htonl( INADDR_LOOPBACK );
        ::sendto( fd, data, len, 0, reinterpret_cast< sockaddr * >( &a ), sizeof( a ) );
    }

    //! one datagram, or -1 after timeout_msec; from_port receives the sender's port
    int receive( char * buf, const std::size_t cap, int * from_port, const int timeout_msec = 2000 ) const
    {
        pollfd p = { fd, POLLIN, 0 };
        if ( ::poll( &p, 1, timeout_msec ) <= 0 ) return -1;
        sockaddr_in a;
        socklen_t len = sizeof( a );
        const ssize_t n = ::recvfrom( fd, buf, cap, 0, reinterpret_cast< sockaddr * >( &a ), &len );
        if ( from_port ) *from_port = ntohs( a.sin_port );
        return static_cast< int >( n );
    }

    //! reads away whatever is waiting
    void drain() const
    {
        char buf[9000];
        while ( ::recv( fd, buf, sizeof( buf ), MSG_DONTWAIT ) > 0 )
        { }
    }
};

} // namespace vesk_bench

#endif
