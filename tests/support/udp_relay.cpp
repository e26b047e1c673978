// A UDP relay between a trainer and a server that records every datagram.

#include "udp_relay.h"
#include "udp_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace vesk_test {

namespace {

// Passes datagrams both ways between a trainer and a server on one background thread, noting each
// with its time and direction. The loop learns the trainer's address and the server's dedicated
// port from the traffic, so the trainer has to speak first. Each datagram is tested for loss,
// recorded and then forwarded; after a trainer command on the dedicated port, the relay may add a
// look or commands of its own. Tests set the rules and read the records from other threads, with
// one mutex guarding both. check_think_done() judges such a record afterwards.
void
send_to( const int fd, const sockaddr_in & to, const char * data, const std::size_t size )
{
    ::sendto( fd, data, size, 0, reinterpret_cast< const sockaddr * >( &to ), sizeof( to ) );
}

} // namespace

UdpRelay::UdpRelay( const int server_trainer_port )
    : M_server_port( server_trainer_port ),
      M_start( std::chrono::steady_clock::now() ),
      M_stop( false )
{
    M_init_fd = open_loopback_socket();
    M_client_fd = open_loopback_socket();
    M_server_fd = open_loopback_socket();
    M_init_port = local_udp_port( M_init_fd );
    // Started last, because the loop uses the three sockets and the start time at once.
    M_thread = std::thread( &UdpRelay::loop, this );
}

UdpRelay::~UdpRelay()
{
    // The loop must have ended before its sockets are closed.
    stop();
    for ( int fd : { M_init_fd, M_client_fd, M_server_fd } )
    {
        if ( fd >= 0 ) ::close( fd );
    }
}

void
UdpRelay::stop()
{
    M_stop = true;
    if ( M_thread.joinable() ) M_thread.join();
}

void
UdpRelay::lookAfter( const std::string & prefix )
{
    std::lock_guard< std::mutex > lock( M_mutex );
    M_look_after.push_back( prefix );
}

bool
UdpRelay::wantsLook( const char * data, const std::size_t size ) const
{
    std::lock_guard< std::mutex > lock( M_mutex );
    // The datagram need not hold a NUL, so the search for one is bounded by its size.
    const std::string text( data, strnlen( data, size ) );
    for ( const std::string & prefix : M_look_after )
    {
        // A text shorter than the prefix does not match; an empty prefix matches every datagram.
        if ( text.compare( 0, prefix.size(), prefix ) == 0 ) return true;
    }
    return false;
}

void
UdpRelay::injectAfter( const std::string & prefix, const std::string & command )
{
    std::lock_guard< std::mutex > lock( M_mutex );
    M_inject_after.emplace_back( prefix, command );
}

std::vector< std::string >
UdpRelay::injections( const char * data, const std::size_t size )
{
    std::lock_guard< std::mutex > lock( M_mutex );
    const std::string text( data, strnlen( data, size ) );
    // The due commands are handed back instead of being sent here, because record() takes the same
    // mutex and would block forever while it is held.
    std::vector< std::string > due;
    for ( auto it = M_inject_after.begin(); it != M_inject_after.end(); )
    {
        if ( text.compare( 0, it->first.size(), it->first ) == 0 )
        {
            due.push_back( it->second );
            // Erasing makes the command fire once. The walk goes on from the iterator erase()
            // returns, so several entries matching one datagram are all due, in the order they
            // were added.
            it = M_inject_after.erase( it );
        }
        else
        {
            ++it;
        }
    }
    return due;
}

void
UdpRelay::setLoss( const double to_server, const double to_trainer, const std::uint32_t seed, const int spare )
{
    std::lock_guard< std::mutex > lock( M_mutex );
    // The parameters come with the server's direction first, but index 0 is the way to the trainer
    // and 1 the way to the server, as in lose().
    M_loss[0] = to_trainer;
    M_loss[1] = to_server;
    M_loss_rng[0].seed( seed );
    // The changed seed gives this direction a different sequence, so the two do not lose datagrams
    // in step.
    M_loss_rng[1].seed( seed ^ 0x9e3779b9u );
    M_spare = spare;
    // Counting starts again from 0, which also shifts what the numbers given to dropNumbered()
    // refer to.
    M_passed[0] = 0;
    M_passed[1] = 0;
}

void
UdpRelay::dropNumbered( const bool to_server, const std::vector< long > & numbers )
{
    std::lock_guard< std::mutex > lock( M_mutex );
    // Replaces the earlier list for this direction. The numbers count from the relay's start or
    // the last setLoss(), not from this call.
    M_numbered[to_server ? 1 : 0] = numbers;
}

bool
UdpRelay::lose( const bool to_server )
{
    std::lock_guard< std::mutex > lock( M_mutex );
    const int i = to_server ? 1 : 0;
    const long number = M_passed[i];
    if ( std::find( M_numbered[i].begin(), M_numbered[i].end(), number ) != M_numbered[i].end() )
    {
        // A drop by number takes its place in the count but uses no random draw.
        ++M_passed[i];
        return true;
    }
    // The increment sits in the first operand, so it happens whichever way the test goes. With a
    // spare of 3, numbers 0, 1 and 2 pass and number 3 is the first to be drawn. A share of 0
    // passes without a draw; a share of 1 loses everything drawn, as the quotient stays below 1.
    if ( M_passed[i]++ < M_spare || ! ( M_loss[i] > 0.0 ) ) return false;
    // one 32-bit draw, the same on every platform
    return static_cast< double >( M_loss_rng[i]() ) / 4294967296.0 < M_loss[i];
}

void
UdpRelay::record( const bool to_server,
                  const char * data,
                  const std::size_t size,
                  const bool look,
                  const bool injected,
                  const bool dropped )
{
    RelayedDatagram d;
    d.to_server = to_server;
    d.look = look;
    d.injected = injected;
    d.dropped = dropped;
    d.text.assign( data, strnlen( data, size ) );
    // The time is taken before the lock, so waiting for a reader of the records does not delay it.
    d.at = std::chrono::duration< double >( std::chrono::steady_clock::now() - M_start ).count();
    std::lock_guard< std::mutex > lock( M_mutex );
    M_records.push_back( std::move( d ) );
}

void
UdpRelay::loop()
{
    sockaddr_in trainer;
    std::memset( &trainer, 0, sizeof( trainer ) );
    bool know_trainer = false;
    const sockaddr_in server_init = udp_address( INADDR_LOOPBACK, M_server_port );
    // Holds the init address until the first datagram from another server port replaces it;
    // know_dedicated tells the two states apart.
    sockaddr_in server_dedicated = server_init;
    bool know_dedicated = false;

    std::vector< char > buffer( 65536 );
    char * const buf = buffer.data();
    while ( ! M_stop )
    {
        struct pollfd fds[3] = { { M_init_fd, POLLIN, 0 }, { M_client_fd, POLLIN, 0 }, { M_server_fd, POLLIN, 0 } };
        // The 20 ms limit is what lets the loop notice M_stop when there is no traffic.
        if ( ::poll( fds, 3, 20 ) <= 0 ) continue;
        // Each ready socket gives one datagram per round, the trainer's two before the server's;
        // what is left makes the next poll return at once.
        for ( int i = 0; i < 3; ++i )
        {
            if ( ! ( fds[i].revents & POLLIN ) ) continue;
            sockaddr_in from;
            socklen_t len = sizeof( from );
            const ssize_t n =
                ::recvfrom( fds[i].fd, buf, buffer.size(), 0, reinterpret_cast< sockaddr * >( &from ), &len );
            if ( n < 0 ) continue;
            const std::size_t size = static_cast< std::size_t >( n );
            if ( i == 2 )
            {
                // from the server: its trainer port or the trainer's dedicated port
                if ( ! know_trainer ) continue;
                // The size limit keeps bytes of an earlier, longer datagram in the buffer out of
                // the comparison. With no look of the relay's pending, such an answer belongs to
                // the trainer and is forwarded.
                if ( M_looks_pending > 0 && std::strncmp( buf, "(ok look ", std::min< std::size_t >( size, 9 ) ) == 0 )
                {
                    // the answer to the relay's own look
                    --M_looks_pending;
                    // This comes before lose(), so the relay's own answers take no number and no
                    // draw.
                    record( false, buf, size, true );
                    continue;
                }
                const bool from_init_port = ( ntohs( from.sin_port ) == M_server_port );
                if ( ! from_init_port )
                {
                    // known also when the datagram that tells is lost
                    server_dedicated = from;
                    know_dedicated = true;
                }
                if ( lose( false ) )
                {
                    record( false, buf, size, false, false, true );
                    continue;
                }
                record( false, buf, size );
                // The socket chosen decides the source port the trainer sees, and that is how it
                // can tell the init port from its dedicated one.
                send_to( from_init_port ? M_init_fd : M_client_fd, trainer, buf, size );
            }
            else
            {
                trainer = from;
                know_trainer = true;
                if ( lose( true ) )
                {
                    record( true, buf, size, false, false, true );
                    continue;
                }
                // Recorded before it is sent, so the command stands in the records ahead of
                // anything the server answers to it.
                record( true, buf, size );
                // Until the dedicated port is known, even traffic on the second socket goes to the
                // init port, and no look or injection is added.
                const bool dedicated = ( i == 1 && know_dedicated );
                send_to( M_server_fd, dedicated ? server_dedicated : server_init, buf, size );
                if ( dedicated && wantsLook( buf, size ) )
                {
                    static const char look[] = "(look)";
                    // sizeof counts the terminating NUL, so 7 bytes go out. Using M_server_fd
                    // makes the look come from the same address as the trainer's commands.
                    record( true, look, sizeof( look ), true );
                    send_to( M_server_fd, server_dedicated, look, sizeof( look ) );
                    ++M_looks_pending;
                }
                if ( dedicated )
                {
                    // Injections follow the look, so the look is sent ahead of them and asks about
                    // the trainer's command alone.
                    for ( const std::string & command : injections( buf, size ) )
                    {
                        record( true, command.c_str(), command.size() + 1, false, true );
                        send_to( M_server_fd, server_dedicated, command.c_str(), command.size() + 1 );
                    }
                }
            }
        }
    }
}

std::vector< RelayedDatagram >
UdpRelay::records() const
{
    std::lock_guard< std::mutex > lock( M_mutex );
    // The copy is made under the lock, so the caller can walk it while the relay keeps recording.
    return M_records;
}

int
UdpRelay::count( const bool to_server, const std::string & prefix ) const
{
    std::lock_guard< std::mutex > lock( M_mutex );
    int n = 0;
    for ( const RelayedDatagram & d : M_records )
    {
        // The relay's own looks and injections are counted too when they match; only dropped
        // datagrams are left out.
        if ( d.to_server == to_server && ! d.dropped && d.text.compare( 0, prefix.size(), prefix ) == 0 ) ++n;
    }
    return n;
}

ThinkDoneCount
check_think_done( const std::vector< RelayedDatagram > & records, const bool done_needs_think )
{
    ThinkDoneCount count;
    int dones_since_think = 0;
    bool thinking = false;
    for ( const RelayedDatagram & d : records )
    {
        if ( d.look || d.injected ) continue;
        if ( ! d.to_server && d.text == "(think)" )
        {
            // Each think closes the span of the one before it, so the first has nothing to check.
            // For think, turn, done, think the second think finds one done, and the result is 2
            // thinks and 1 command.
            if ( count.thinks > 0 )
            {
                EXPECT_EQ( 1, dones_since_think ) << "after think " << count.thinks;
            }
            ++count.thinks;
            dones_since_think = 0;
            thinking = true;
        }
        else if ( d.to_server && d.text == "(done)" )
        {
            if ( done_needs_think )
            {
                EXPECT_TRUE( thinking ) << "a done without a think, after think " << count.thinks;
            }
            ++dones_since_think;
            // From here to the next think, any other client datagram fails the check below.
            thinking = false;
        }
        else if ( d.to_server && count.thinks > 0 )
        {
            EXPECT_TRUE( thinking ) << "a command outside a think: " << d.text;
            ++count.commands;
        }
    }
    // No further think closes the last span, and the record may end before its done arrives, so 0
    // is accepted here as well as 1.
    EXPECT_LE( dones_since_think, 1 );
    return count;
}

} // namespace vesk_test
