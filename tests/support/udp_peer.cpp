// A small UDP peer on loopback that plays the server's side in tests.

#include "udp_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace vesk_test {

sockaddr_in
udp_address( const in_addr_t address, const int port )
{
    struct sockaddr_in addr;
    std::memset( &addr, 0, sizeof( addr ) );
    addr.sin_family = AF_INET;
    addr.sin_port = htons( static_cast< uint16_t >( port ) );
    addr.sin_addr.s_addr = htonl( address );
    return addr;
}

int
open_udp_socket( const in_addr_t address, const int port )
{
    const int fd = ::socket( AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0 );
    if ( fd < 0 ) return -1;
    const struct sockaddr_in addr = udp_address( address, port );
    if ( ::bind( fd, reinterpret_cast< const sockaddr * >( &addr ), sizeof( addr ) ) != 0 )
    {
        ::close( fd );
        // The half-made socket is closed first, so a caller that gets -1 has nothing to clean up.
        return -1;
    }
    return fd;
}

int
open_loopback_socket()
{
    return open_udp_socket( INADDR_LOOPBACK, 0 );
}

int
local_udp_port( const int fd )
{
    struct sockaddr_in addr;
    socklen_t len = sizeof( addr );
    // A failed open can be passed straight in: the negative descriptor is caught before
    // getsockname() and gives port 0.
    if ( fd < 0 || ::getsockname( fd, reinterpret_cast< sockaddr * >( &addr ), &len ) != 0 ) return 0;
    return ntohs( addr.sin_port );
}

UdpPeer::UdpPeer( const char * address )
{
    struct in_addr a;
    a.s_addr = 0;
    ::inet_pton( AF_INET, address, &a );
    // inet_pton() delivers network order, while open_udp_socket() expects host order and converts
    // back itself.
    M_fd = open_udp_socket( ntohl( a.s_addr ), 0 );
    M_port = local_udp_port( M_fd );
}

UdpPeer::~UdpPeer()
{
    if ( M_fd >= 0 ) ::close( M_fd );
}

bool
UdpPeer::receive( Datagram * dgram, const int timeout_msec )
{
    if ( ! wait_readable( M_fd, timeout_msec ) )
    {
        return false;
    }
    // Larger than the biggest UDP payload over IPv4 (65507 bytes), so no datagram is truncated.
    char buf[65536];
    struct sockaddr_in from;
    socklen_t len = sizeof( from );
    const ssize_t n = ::recvfrom( M_fd, buf, sizeof( buf ), 0, reinterpret_cast< sockaddr * >( &from ), &len );
    if ( n < 0 )
    {
        return false;
    }
    // The explicit length keeps NUL bytes, which Datagram::text() later cuts at.
    dgram->bytes.assign( buf, n );
    dgram->from_port = ntohs( from.sin_port );
    return true;
}

void
UdpPeer::sendBytes( const int port, const std::string & bytes )
{
    send_loopback( M_fd, port, bytes.data(), bytes.size() );
}

void
UdpPeer::sendText( const int port, const std::string & text )
{
    sendBytes( port, text + std::string( 1, '\0' ) );
}

void
send_loopback( const int fd, const int port, const char * data, const std::size_t size )
{
    const struct sockaddr_in to = udp_address( INADDR_LOOPBACK, port );
    ::sendto( fd, data, size, 0, reinterpret_cast< const sockaddr * >( &to ), sizeof( to ) );
}

void
send_loopback_text( const int fd, const int port, const std::string & text )
{
    // The extra byte is the terminator that c_str() guarantees, so an empty text still sends one
    // byte.
    send_loopback( fd, port, text.c_str(), text.size() + 1 );
}

bool
wait_readable( const int fd, const int timeout_msec )
{
    struct pollfd p = { fd, POLLIN, 0 };
    // poll() skips a negative descriptor, so a peer whose socket failed to open waits out the
    // time-out and reports false.
    return ::poll( &p, 1, timeout_msec ) > 0;
}

} // namespace vesk_test
