// -*-c++-*-

/*!
  \file basic_client.cpp
  \brief Single-threaded UDP client that drives one agent.
*/

#include "basic_client.h"

#include "soccer_agent.h"
#include "udp_socket.h"

#include <vesk/compress/gzcompressor.h>

#include <fcntl.h>
#include <sys/select.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace vesk {

namespace {

volatile std::sig_atomic_t s_interrupt_signal = 0;

/*!
  Self-pipe that wakes select() when a signal arrives, so a signal between
  the loop's flag check and select() is not slept through.  Created once,
  before the first client runs; the handler only writes one byte to it.
*/
int s_wake_pipe[2] = { -1, -1 };

void
open_wake_pipe()
{
    if ( s_wake_pipe[0] != -1 )
    {
        return;
    }
    int fds[2];
    if ( ::pipe( fds ) != 0 )
    {
        return;
    }
    for ( int fd : fds )
    {
        ::fcntl( fd, F_SETFD, FD_CLOEXEC );
        ::fcntl( fd, F_SETFL, ::fcntl( fd, F_GETFL, 0 ) | O_NONBLOCK );
    }
    s_wake_pipe[0] = fds[0];
    s_wake_pipe[1] = fds[1];
}

} // namespace

void
BasicClient::interrupt( const int sig )
{
    const int saved_errno = errno;
    s_interrupt_signal = sig;
    if ( s_wake_pipe[1] != -1 )
    {
        const char c = 1;
        // a full pipe already wakes the loop; nothing to do on failure
        if ( ::write( s_wake_pipe[1], &c, 1 ) < 0 )
        { }
    }
    errno = saved_errno;
}

int
BasicClient::interruptSignal()
{
    return s_interrupt_signal;
}

void
BasicClient::clearInterrupt()
{
    s_interrupt_signal = 0;
    if ( s_wake_pipe[0] != -1 )
    {
        char buf[64];
        while ( ::read( s_wake_pipe[0], buf, sizeof( buf ) ) > 0 )
        { }
    }
}

BasicClient::BasicClient()
    : M_server_alive( false ),
      M_interval_msec( 10 ),
      M_compression_level( 0 )
{
    std::memset( M_buffer, 0, sizeof( M_buffer ) );
    // a datagram's text fits, so that receiving never allocates
    M_received_message.reserve( BUFFER_SIZE );
    open_wake_pipe();
}

BasicClient::~BasicClient() = default;

bool
BasicClient::connectTo( const char * hostname, const int port, const long & interval_msec )
{
    M_socket = std::make_shared< UDPSocket >( hostname, port );

    if ( M_socket->fd() != -1 )
    {
        setServerAlive( true );
        setIntervalMSec( interval_msec );
        return true;
    }

    std::cerr << "BasicClinet::connectTo() Failed to create connection." << std::endl;
    setServerAlive( false );
    return false;
}

void
BasicClient::run( SoccerAgent * agent )
{
    assert( agent );

    if ( s_interrupt_signal != 0 )
    {
        return;
    }

    if ( ! agent->handleStart() )
    {
        if ( s_interrupt_signal == 0 )
        {
            agent->handleExit();
        }
        return;
    }

    const int sock_fd = ( M_socket ? M_socket->fd() : -1 );
    const int wake_fd = s_wake_pipe[0];

    fd_set master_set;
    FD_ZERO( &master_set );
    if ( sock_fd >= 0 && sock_fd < FD_SETSIZE )
    {
        FD_SET( sock_fd, &master_set );
    }
    if ( wake_fd >= 0 && wake_fd < FD_SETSIZE )
    {
        FD_SET( wake_fd, &master_set );
    }
    const int max_fd = std::max( sock_fd, wake_fd );

    int timeout_count = 0;
    long waited_msec = 0;

    while ( M_server_alive )
    {
        if ( s_interrupt_signal != 0 )
        {
            return;
        }

        fd_set read_set = master_set;
        struct timeval interval;
        interval.tv_sec = M_interval_msec / 1000;
        interval.tv_usec = ( M_interval_msec % 1000 ) * 1000;

        const int ret = ::select( max_fd + 1, &read_set, nullptr, nullptr, &interval );
        if ( s_interrupt_signal != 0 )
        {
            return;
        }

        if ( ret < 0 )
        {
            // perror's line, through std::cerr so that pending standard
            // output is written first
            const int err = errno;
            std::cerr << "select: " << std::strerror( err ) << std::endl;
            break;
        }
        else if ( ret == 0 )
        {
            ++timeout_count;
            waited_msec += M_interval_msec;
            agent->handleTimeout( timeout_count, static_cast< int >( std::min( waited_msec, 2147483647L ) ) );
        }
        else
        {
            if ( wake_fd >= 0 && FD_ISSET( wake_fd, &read_set ) )
            {
                // a stale wake-up without a signal: drain it
                char buf[64];
                while ( ::read( wake_fd, buf, sizeof( buf ) ) > 0 )
                { }
            }
            if ( sock_fd >= 0 && FD_ISSET( sock_fd, &read_set ) )
            {
                agent->handleMessage();
                timeout_count = 0;
                waited_msec = 0;
            }
        }
    }

    if ( s_interrupt_signal == 0 )
    {
        agent->handleExit();
    }
}

void
BasicClient::setIntervalMSec( const long & interval_msec )
{
    if ( interval_msec <= 0 )
    {
        std::cerr << "***ERROR*** interval msec must be positive value. [" << interval_msec << "]" << std::endl;
        return;
    }

    if ( interval_msec < 10 )
    {
        std::cerr << "***ERROR*** interval msec should be more than or equal 10. [" << interval_msec << "]"
                  << std::endl;
        return;
    }

    M_interval_msec = interval_msec;
}

int
BasicClient::recvMessage()
{
    if ( ! M_socket )
    {
        return 0;
    }

    // one byte stays free so that the text is always terminated inside
    // the buffer, even when the datagram filled it
    const int n = M_socket->receive( M_buffer, BUFFER_SIZE - 1 );
    if ( n <= 0 )
    {
        return n;
    }

    if ( M_decompressor )
    {
        M_decompressor->decompress( M_buffer, n, M_received_message );
        return n;
    }

    M_buffer[n] = '\0';
    M_received_message.assign( M_buffer, ::strnlen( M_buffer, n ) );
    return n;
}

int
BasicClient::sendMessage( const char * msg )
{
    if ( ! M_socket )
    {
        return 0;
    }

    const int len = static_cast< int >( std::strlen( msg ) ) + 1;
    if ( M_compressor )
    {
        M_compressor->compress( msg, len, M_compressed_buffer );
        if ( M_compressed_buffer.empty() )
        {
            return 0;
        }
        return M_socket->send( M_compressed_buffer.data(), static_cast< int >( M_compressed_buffer.size() ) );
    }

    return M_socket->send( msg, len );
}

int
BasicClient::setCompressionLevel( const int level )
{
    // As the simulator server takes "(compression N)": a level up to 9
    // makes every message a zlib stream of that level (0 stores without
    // compressing, but still frames), a negative one turns compression off;
    // the server refuses anything above 9 and so never confirms it.
    if ( 9 < level )
    {
        std::cerr << "***ERROR*** unsupported compression level " << level << std::endl;
        return M_compression_level;
    }

    const int old_level = M_compression_level;
    M_compression_level = level;

    if ( level < 0 )
    {
        M_compressor.reset();
        M_decompressor.reset();
        return old_level;
    }

    M_compressor = std::make_shared< GZCompressor >( level );
    M_decompressor = std::make_shared< GZDecompressor >();
    return old_level;
}

} // namespace vesk
