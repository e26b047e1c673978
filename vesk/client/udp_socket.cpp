// -*-c++-*-

/*!
  \file udp_socket.cpp
  \brief Non-blocking IPv4 datagram socket talking to one server.
*/

#include "udp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace vesk {

// Opens an IPv4 datagram socket, binds it locally and exchanges datagrams without blocking. Both
// constructors run their setup as a short-circuit chain; a failure at any step ends in close(),
// which leaves the descriptor at -1 for callers to test. The destination in AddrImpl is shared
// state: setAddr() fills it, the send methods read it, receive() filters senders by its address
// and may rewrite its port, and close() zeroes it.
struct AddrImpl {
    struct sockaddr_in addr;

    AddrImpl() { clear(); }

    void clear() { std::memset( &addr, 0, sizeof( addr ) ); }
};

namespace {

/*!
  perror's line ("what: system text"), written through std::cerr: a write
  there first flushes the standard output stream, so the two streams stay
  in order.
*/
void
report_error( const char * what, const int err )
{
    std::cerr << what << ": " << std::strerror( err ) << std::endl;
}

//! datagrams from foreign senders dropped within one receive call before
//! giving control back; the rest wait for the next readable moment
constexpr int MAX_FOREIGN_DROPS = 1024;

} // namespace

UDPSocket::UDPSocket( const char * hostname, const int port )
    : M_dest( new AddrImpl )
{
    // Binding to port 0 lets the system pick a free local port. The order matters: bind() and
    // setAddr() close the descriptor themselves on failure, and the close() below then finds -1
    // and does nothing.
    if ( open() && bind( 0 ) && setAddr( hostname, port ) && setNonBlocking() != -1 )
    {
        return;
    }
    close();
}

UDPSocket::UDPSocket( const int port )
    : M_dest( new AddrImpl )
{
    // No setAddr() here, so the destination address stays zero, which equals INADDR_ANY and makes
    // receive() accept every sender.
    if ( open() && bind( port ) && setNonBlocking() != -1 )
    {
        return;
    }
    close();
}

UDPSocket::~UDPSocket()
{
    close();
}

bool
UDPSocket::open()
{
    M_fd = ::socket( AF_INET, SOCK_DGRAM, 0 );
    if ( M_fd == -1 )
    {
        // Saved first, because the stream output below may overwrite errno.
        const int err = errno;
        std::cerr << "UDPSocket::connect() failed to open a socket." << std::endl;
        report_error( "socket", err );
        std::cerr << err << std::endl;
        return false;
    }

    ::fcntl( M_fd, F_SETFD, FD_CLOEXEC );
    return true;
}

bool
UDPSocket::bind( const int port )
{
    if ( M_fd == -1 )
    {
        return false;
    }

    struct sockaddr_in my_addr;
    std::memset( &my_addr, 0, sizeof( my_addr ) );
    my_addr.sin_family = AF_INET;
    my_addr.sin_port = htons( static_cast< std::uint16_t >( port ) );
    my_addr.sin_addr.s_addr = htonl( INADDR_ANY );

    if ( ::bind( M_fd, reinterpret_cast< struct sockaddr * >( &my_addr ), sizeof( my_addr ) ) < 0 )
    {
        std::cerr << "UDPSocket::connect(): failed to bind" << std::endl;
        close();
        return false;
    }
    return true;
}

bool
UDPSocket::setAddr( const char * hostname, const int port )
{
    struct addrinfo hints;
    std::memset( &hints, 0, sizeof( hints ) );
    hints.ai_flags = 0;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = 0;

    struct addrinfo * res = nullptr;
    const int err = ::getaddrinfo( hostname, nullptr, &hints, &res );
    if ( err != 0 )
    {
        std::cerr << "UDPSocket::connect() failed to find host [" << ( hostname ? hostname : "" ) << "]" << std::endl;
        std::cerr << "UDPSocket. error " << err << gai_strerror( err ) << std::endl;
        close();
        return false;
    }

    M_dest->addr.sin_family = AF_INET;
    // Only the first result is used. The cast holds because the hints restrict the lookup to
    // AF_INET, and the address is already in network byte order, unlike the port.
    M_dest->addr.sin_addr.s_addr = reinterpret_cast< struct sockaddr_in * >( res->ai_addr )->sin_addr.s_addr;
    M_dest->addr.sin_port = htons( static_cast< std::uint16_t >( port ) );

    ::freeaddrinfo( res );
    return true;
}

int
UDPSocket::setNonBlocking()
{
    // The current flags are read first so that adding O_NONBLOCK keeps the others.
    int flags = ::fcntl( M_fd, F_GETFL, 0 );
    if ( flags == -1 )
    {
        return flags;
    }
    return ::fcntl( M_fd, F_SETFL, O_NONBLOCK | flags );
}

int
UDPSocket::receive( char * buf, const unsigned int capacity )
{
    for ( int dropped = 0; dropped < MAX_FOREIGN_DROPS; ++dropped )
    {
        struct sockaddr_in from;
        socklen_t from_size = sizeof( from );
        const ssize_t n =
            ::recvfrom( M_fd, buf, capacity, 0, reinterpret_cast< struct sockaddr * >( &from ), &from_size );
        if ( n == -1 )
        {
            if ( errno == EAGAIN || errno == EWOULDBLOCK )
            {
                return 0;
            }
            report_error( "receive", errno );
            return -1;
        }

        // Only the server's own address may speak to us.  A socket without a
        // peer (the local form) has nothing to check against.
        const in_addr_t server = M_dest->addr.sin_addr.s_addr;
        // Only the address is compared, not the port, so a server that answers from a new port
        // still gets through.
        if ( server != htonl( INADDR_ANY ) && ( from.sin_family != AF_INET || from.sin_addr.s_addr != server ) )
        {
            continue;
        }

        M_last_port = ntohs( from.sin_port );
        // Later sends then go to the port that answered: after a first message to port 6000
        // answered from 6001, send() uses 6001. Both fields are in network byte order, so no
        // conversion is needed.
        if ( M_follow_peer && from.sin_port != 0 )
        {
            M_dest->addr.sin_port = from.sin_port;
        }
        return static_cast< int >( n );
    }
    return 0;
}

int
UDPSocket::send( const char * data, const int len )
{
    const ssize_t n = ::sendto( M_fd, data, len, 0, reinterpret_cast< const struct sockaddr * >( &M_dest->addr ),
                                sizeof( M_dest->addr ) );
    return n == len ? len : -1;
}

int
UDPSocket::sendTo( const char * data, const int len, const int port )
{
    if ( M_fd == -1 || port <= 0 || 65535 < port )
    {
        return -1;
    }
    // Works on a copy, so the port used by send() stays unchanged.
    struct sockaddr_in to = M_dest->addr;
    to.sin_port = htons( static_cast< std::uint16_t >( port ) );
    const ssize_t n = ::sendto( M_fd, data, len, 0, reinterpret_cast< const struct sockaddr * >( &to ), sizeof( to ) );
    return n == len ? len : -1;
}

void
UDPSocket::setPeerPort( const int port )
{
    // The range check comes before the 16-bit cast, which would turn 65537 into port 1. Other
    // values are ignored and the old port stays.
    if ( M_fd != -1 && 0 < port && port <= 65535 )
    {
        M_dest->addr.sin_port = htons( static_cast< std::uint16_t >( port ) );
    }
}

int
UDPSocket::close()
{
    if ( M_fd == -1 )
    {
        return 0;
    }

    const int ret = ::close( M_fd );
    // Makes a repeated close() harmless; the system may already have given the old number to
    // another file.
    M_fd = -1;
    M_dest->clear();
    return ret;
}

int
UDPSocket::peerPort() const
{
    return ntohs( M_dest->addr.sin_port );
}

} // namespace vesk
