// -*-c++-*-

/*!
  \file basic_client.h
  \brief Single-threaded UDP client that drives one agent.
*/

#ifndef VESK_CLIENT_BASIC_CLIENT_H
#define VESK_CLIENT_BASIC_CLIENT_H

#include <csignal>
#include <memory>
#include <string>

namespace vesk {

class SoccerAgent;
class UDPSocket;
class GZCompressor;
class GZDecompressor;

/*!
  \class BasicClient
  \brief owns the socket, waits on it with select, and hands every readable
  moment and every time-out to the agent until the server-alive flag falls.

  Text moves through sendMessage()/recvMessage(); with a compression level
  set, both directions are zlib streams.

  Signals: a handler may call interrupt() (async-signal-safe).  run() then
  leaves its loop at once, without calling the agent's handleExit(), and
  interruptSignal() tells the caller which signal stopped it.
*/
class BasicClient {
public:
    static constexpr int BUFFER_SIZE = 8192;

private:
    std::shared_ptr< UDPSocket > M_socket;
    bool M_server_alive;
    long M_interval_msec;
    char M_buffer[BUFFER_SIZE];

    std::shared_ptr< GZCompressor > M_compressor;
    std::shared_ptr< GZDecompressor > M_decompressor;
    int M_compression_level;
    std::string M_compressed_buffer;
    std::string M_received_message;

public:
    BasicClient();
    virtual ~BasicClient();

    BasicClient( const BasicClient & ) = delete;
    BasicClient & operator=( const BasicClient & ) = delete;

    /*!
      \brief opens a new socket to host:port, replacing the old one.
      \return true when the socket is usable; the server then counts as alive
      and interval_msec becomes the select time-out.
     */
    bool connectTo( const char * hostname, const int port, const long & interval_msec );

    //! the main loop; returns when the server-alive flag is false, select fails or a signal came
    void run( SoccerAgent * agent );

    //! new select time-out, refused below 10 ms
    void setIntervalMSec( const long & interval_msec );
    long intervalMSec() const { return M_interval_msec; }

    /*!
      \brief receives one datagram into message().
      \return the byte count, 0 when nothing is pending or no socket exists, -1 on error
     */
    int recvMessage();

    /*!
      \brief sends msg and its terminating NUL as one datagram.
      \return the bytes sent, 0 when nothing was sent, -1 on a failed send
     */
    int sendMessage( const char * msg );

    /*!
      \brief switches compression as the server confirmed it: a level of 0
      to 9 frames every message in both directions as a zlib stream of that
      level, a negative level turns compression off.
      \return the previous level, or the current one when the level (above
      9) is refused
    */
    int setCompressionLevel( const int level );
    //! the last level set; 0 before any (compression then is off)
    int compressionLevel() const { return M_compression_level; }
    //! whether messages are compressed
    bool isCompressed() const { return static_cast< bool >( M_compressor ); }

    void setServerAlive( const bool alive ) { M_server_alive = alive; }
    bool isServerAlive() const { return M_server_alive; }

    const std::string & message() const { return M_received_message; }

    //! the socket, or null before the first connectTo()
    const std::shared_ptr< UDPSocket > & socket() const { return M_socket; }

    /*!
      \brief async-signal-safe: records the signal and wakes a waiting run().
     */
    static void interrupt( const int sig );

    //! the signal recorded by interrupt(), 0 if none
    static int interruptSignal();

    //! forgets a recorded signal (for tests that run several loops)
    static void clearInterrupt();
};

} // namespace vesk

#endif
