// A small UDP peer on loopback that plays the server's side in tests.

#ifndef VESK_TESTS_SUPPORT_UDP_PEER_H
#define VESK_TESTS_SUPPORT_UDP_PEER_H

#include <netinet/in.h>

#include <cstddef>
#include <string>

namespace vesk_test {

struct Datagram {
    std::string bytes; //!< everything received, NUL included
    int from_port = 0;

    //! the text up to the first NUL
    std::string text() const { return std::string( bytes.c_str() ); }
};

class UdpPeer {
public:
    //! binds to an ephemeral port of the given loopback address
    explicit UdpPeer( const char * address = "127.0.0.1" );
    ~UdpPeer();

    UdpPeer( const UdpPeer & ) = delete;
    UdpPeer & operator=( const UdpPeer & ) = delete;

    int port() const { return M_port; }
    int fd() const { return M_fd; }

    //! waits up to timeout_msec for one datagram; false on time-out
    bool receive( Datagram * dgram, const int timeout_msec = 2000 );

    //! sends text and a terminating NUL to 127.0.0.1:port
    void sendText( const int port, const std::string & text );
    //! sends the bytes exactly
    void sendBytes( const int port, const std::string & bytes );

private:
    int M_fd = -1;
    int M_port = 0;
};

//! the IPv4 address of address and port, both in host order (INADDR_LOOPBACK: 127.0.0.1)
sockaddr_in udp_address( in_addr_t address, int port );

//! a UDP socket bound to port (0: an ephemeral one) of address (INADDR_ANY: every local one), closed on exec; -1 on failure
int open_udp_socket( in_addr_t address, int port );

//! a UDP socket bound to an ephemeral port of 127.0.0.1, closed on exec; -1 on failure
int open_loopback_socket();

//! the local port of a bound socket, 0 when there is none
int local_udp_port( const int fd );

//! sends size bytes from the socket fd to 127.0.0.1:port, exactly
void send_loopback( int fd, int port, const char * data, std::size_t size );

//! sends text and a terminating NUL from the socket fd to 127.0.0.1:port
void send_loopback_text( int fd, int port, const std::string & text );

//! waits until fd is readable (or timeout_msec passes)
bool wait_readable( const int fd, const int timeout_msec = 2000 );

} // namespace vesk_test

#endif
