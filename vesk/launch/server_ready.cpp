// -*-c++-*-

/*!
  \file server_ready.cpp
  \brief When a server started as a child is ready.
*/

#include "server_ready.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace vesk {

namespace {

//! an IPv4 UDP socket (closed on exec) and the address of port on address
int
udp_socket( const uint32_t address, const int port, sockaddr_in & to )
{
    std::memset( &to, 0, sizeof( to ) );
    to.sin_family = AF_INET;
    to.sin_port = htons( static_cast< uint16_t >( port ) );
    to.sin_addr.s_addr = htonl( address );
    return ::socket( AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0 );
}

} // namespace

int
standinPort( const std::string & output, const std::string & kind )
{
    const std::string words = "standin: " + kind + " port ";
    for ( std::string::size_type at = output.find( words ); at != std::string::npos; at = output.find( words, at + 1 ) )
    {
        // The words count only at the start of a line; elsewhere the search goes on one character
        // further.
        if ( at > 0 && output[at - 1] != '\n' ) continue;
        const std::string::size_type digits = at + words.size();
        const std::string::size_type end = output.find_first_not_of( "0123456789", digits );
        // Digits that run to the end of the output may be cut short: "port 60" can still grow into
        // "port 6000", so the number is taken only once its newline is there.
        if ( end == std::string::npos ) return 0; // the rest is still to come
        if ( end == digits || output[end] != '\n' ) continue;
        return std::atoi( output.c_str() + digits );
    }
    return 0;
}

bool
udpPortAnswers( const int port, const int wait_msec )
{
    sockaddr_in to;
    const int fd = udp_socket( INADDR_LOOPBACK, port, to );
    if ( fd < 0 ) return false;
    static const char ping[] = "(ready?)";
    bool answered = false;
    // The socket is not connected, so on Linux a closed port raises no error here and costs the
    // whole wait_msec. Only a datagram of at least one byte counts as an answer.
    if ( ::sendto( fd, ping, sizeof( ping ), 0, reinterpret_cast< const sockaddr * >( &to ), sizeof( to ) ) >= 0 )
    {
        pollfd p = { fd, POLLIN, 0 };
        if ( ::poll( &p, 1, wait_msec ) > 0 )
        {
            char buf[512];
            answered = ::recv( fd, buf, sizeof( buf ), 0 ) > 0;
        }
    }
    ::close( fd );
    return answered;
}

bool
udpPortFree( const int port )
{
    sockaddr_in a;
    const int fd = udp_socket( INADDR_ANY, port, a );
    if ( fd < 0 ) return false;
    // Binding is itself the test: without SO_REUSEADDR it fails while another IPv4 socket holds
    // the port on any address. The socket is closed again at once, so the result describes this
    // moment and reserves nothing.
    const bool ok = ::bind( fd, reinterpret_cast< sockaddr * >( &a ), sizeof( a ) ) == 0;
    ::close( fd );
    return ok;
}

} // namespace vesk
