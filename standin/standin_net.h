// -*-c++-*-

/*!
  \file standin_net.h
  \brief The UDP helpers of the stand-in server's ports: a non-blocking
  socket of its own per client, addresses and their comparison.
*/

#ifndef STANDIN_NET_H
#define STANDIN_NET_H

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace standin {
namespace net {

inline std::string
address_text( const sockaddr_in & addr )
{
    char buf[INET_ADDRSTRLEN] = { 0 };
    inet_ntop( AF_INET, &addr.sin_addr, buf, sizeof( buf ) );
    return std::string( buf ) + ':' + std::to_string( ntohs( addr.sin_port ) );
}

inline bool
same_peer( const sockaddr_in & a, const sockaddr_in & b )
{
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

//! a non-blocking UDP socket bound to addr:port; -1 on failure
inline int
open_socket( const sockaddr_in & addr, const int port )
{
    const int fd = ::socket( AF_INET, SOCK_DGRAM, 0 );
    if ( fd < 0 ) return -1;
    sockaddr_in a = addr;
    a.sin_port = htons( static_cast< std::uint16_t >( port ) );
    const int flags = ::fcntl( fd, F_GETFL, 0 );
    if ( ::bind( fd, reinterpret_cast< sockaddr * >( &a ), sizeof( a ) ) != 0 || flags < 0
         || ::fcntl( fd, F_SETFL, flags | O_NONBLOCK ) < 0 || ::fcntl( fd, F_SETFD, FD_CLOEXEC ) < 0 )
    {
        ::close( fd );
        return -1;
    }
    return fd;
}

/*!
  \brief sends one datagram; a full socket buffer loses it, as UDP may
  \return false when the socket is connected (connect_peer()) and has
  learnt that the peer's port is closed
*/
inline bool
send_datagram( const int fd, const sockaddr_in & to, const std::string & payload )
{
    if ( fd < 0 ) return true;
    return ::sendto( fd, payload.data(), payload.size(), 0, reinterpret_cast< const sockaddr * >( &to ), sizeof( to ) )
               >= 0
           || errno != ECONNREFUSED;
}

/*!
  \brief ties a client's own socket to its client, as the real server
  does: the socket then takes datagrams from that peer only, and the
  peer's port found closed (by the ICMP answer to what was sent there)
  shows as ECONNREFUSED on the next send or receive
  \return false when it cannot
*/
inline bool
connect_peer( const int fd, const sockaddr_in & peer )
{
    return ::connect( fd, reinterpret_cast< const sockaddr * >( &peer ), sizeof( peer ) ) == 0;
}

inline int
local_port( const int fd )
{
    sockaddr_in a;
    socklen_t len = sizeof( a );
    std::memset( &a, 0, sizeof( a ) );
    if ( ::getsockname( fd, reinterpret_cast< sockaddr * >( &a ), &len ) != 0 ) return -1;
    return ntohs( a.sin_port );
}

} // namespace net
} // namespace standin

#endif
