// -*-c++-*-

/*!
  \file udp_socket.h
  \brief Non-blocking IPv4 datagram socket talking to one server.
*/

#ifndef VESK_CLIENT_UDP_SOCKET_H
#define VESK_CLIENT_UDP_SOCKET_H

#include <memory>

namespace vesk {

struct AddrImpl;

/*!
  \class UDPSocket
  \brief one IPv4 datagram socket with a fixed server address.

  The server answers from a port of its own after the first command, so the
  port of every accepted datagram becomes the destination port of later
  sends (unless setFollowPeer( false ) keeps the peer port where the owner
  put it).  Datagrams from any other IPv4 address than the resolved
  server's are dropped unread: they neither reach the caller nor move the
  peer port.
*/
class UDPSocket {
private:
    int M_fd = -1;                      //!< descriptor; -1 while closed
    std::unique_ptr< AddrImpl > M_dest; //!< the peer; all zero while closed
    bool M_follow_peer = true;          //!< every accepted datagram's port becomes the peer port
    int M_last_port = 0;                //!< the source port of the last datagram received (host order)

public:
    //! client form: ephemeral local port, peer resolved from host and port
    UDPSocket( const char * hostname, const int port );

    //! local form: bound to a given local port, no peer yet
    explicit UDPSocket( const int port );

    ~UDPSocket();

    UDPSocket( const UDPSocket & ) = delete;
    UDPSocket & operator=( const UDPSocket & ) = delete;

    int fd() const { return M_fd; }

    /*!
      \brief receives one datagram from the peer.
      \return the byte count, 0 when nothing is pending, -1 on error.
     */
    int receive( char * buf, const unsigned int capacity );

    /*!
      \brief sends one datagram to the peer.
      \return len when every byte went out, else -1.
     */
    int send( const char * data, const int len );

    /*!
      \brief sends one datagram to another port of the peer's address.
      \return len when every byte went out, else -1.
     */
    int sendTo( const char * data, const int len, const int port );

    /*!
      \brief whether every accepted datagram moves the peer port to its
      source port (the default).  Off, the peer port changes only through
      setPeerPort().
    */
    void setFollowPeer( const bool follow ) { M_follow_peer = follow; }
    bool followPeer() const { return M_follow_peer; }

    //! the port later sends go to (host byte order); ignored while closed
    void setPeerPort( const int port );

    //! the source port of the last datagram receive() returned (0 before any)
    int lastPort() const { return M_last_port; }

    int close();

    //! the peer's port in host byte order (0 while closed)
    int peerPort() const;

private:
    bool open();
    bool bind( const int port );
    bool setAddr( const char * hostname, const int port );
    int setNonBlocking();
};

} // namespace vesk

#endif
