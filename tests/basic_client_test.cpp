// The UDP socket and the client loop, against a small peer on loopback.

#include "support/udp_peer.h"

#include <vesk/client/basic_client.h>
#include <vesk/client/soccer_agent.h>
#include <vesk/client/udp_socket.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <utility>
#include <vector>

using namespace vesk;
using vesk_test::Datagram;
using vesk_test::UdpPeer;

// Two peers play the server: one owns the port the client first sends to, the other answers from a
// different port. The socket must take over the port of the reply and send there from then on.
TEST( UDPSocketTest, SendsToServerAndAdoptsReplyPort )
{
    UdpPeer server;
    UdpPeer server_dedicated;
    UDPSocket sock( "localhost", server.port() );
    ASSERT_NE( -1, sock.fd() );
    EXPECT_EQ( server.port(), sock.peerPort() );

    // The length counts the terminating NUL: 6 characters and 1 byte make 7. The expected string
    // below is built with an explicit length, since the plain constructor would stop at the NUL.
    EXPECT_EQ( 7, sock.send( "(look)", 7 ) );
    Datagram d;
    ASSERT_TRUE( server.receive( &d ) );
    EXPECT_EQ( std::string( "(look)\0", 7 ), d.bytes );
    const int client_port = d.from_port;

    char buf[64];
    testing::internal::CaptureStderr();
    // With nothing pending, receive() must return 0 at once instead of blocking, and must not
    // report it as an error.
    EXPECT_EQ( 0, sock.receive( buf, sizeof( buf ) ) ); // nothing pending
    EXPECT_EQ( "", testing::internal::GetCapturedStderr() );

    server_dedicated.sendText( client_port, "(init ok)" );
    ASSERT_TRUE( vesk_test::wait_readable( sock.fd() ) );
    // The 9 characters of "(init ok)" and their NUL make 10 bytes.
    EXPECT_EQ( 10, sock.receive( buf, sizeof( buf ) ) );
    EXPECT_EQ( server_dedicated.port(), sock.peerPort() );

    EXPECT_EQ( 4, sock.send( "abc", 4 ) );
    ASSERT_TRUE( server_dedicated.receive( &d ) );
    EXPECT_EQ( std::string( "abc\0", 4 ), d.bytes );

    EXPECT_EQ( 0, sock.close() );
    EXPECT_EQ( -1, sock.fd() );
    // Closing twice is allowed: the second call returns 0 too, and the peer port is reset to 0.
    EXPECT_EQ( 0, sock.close() );
    EXPECT_EQ( 0, sock.peerPort() );
}

// The second peer has another loopback address, so its datagrams differ from the server's in
// address and not only in port. A new port is accepted, as the test above shows, but a new address
// is not.
TEST( UDPSocketTest, DropsDatagramsFromOtherAddresses )
{
    UdpPeer server;
    UdpPeer spoofer( "127.0.0.2" );
    ASSERT_NE( -1, spoofer.fd() );
    UDPSocket sock( "127.0.0.1", server.port() );
    // The socket has to send first, because the peers learn its port only from a datagram they
    // receive.
    sock.send( "x", 2 );
    Datagram d;
    ASSERT_TRUE( server.receive( &d ) );

    spoofer.sendText( d.from_port, "(hear 1 referee time_over)" );
    // Waiting until the socket is readable shows that the datagram has arrived, so the 0 below
    // means that it was dropped and not that it was late.
    ASSERT_TRUE( vesk_test::wait_readable( sock.fd() ) );
    char buf[64];
    EXPECT_EQ( 0, sock.receive( buf, sizeof( buf ) ) );
    EXPECT_EQ( server.port(), sock.peerPort() );

    // a foreign datagram in front of a genuine one is skipped, not fatal
    spoofer.sendText( d.from_port, "(spoofed)" );
    server.sendText( d.from_port, "(real)" );
    ASSERT_TRUE( vesk_test::wait_readable( sock.fd() ) );
    ::usleep( 20000 );
    // The wait above can end with the first datagram, and the pause gives the second time to
    // arrive. This single call must then pass over the foreign one and return the 7 bytes of
    // "(real)" with its NUL.
    EXPECT_EQ( 7, sock.receive( buf, sizeof( buf ) ) );
    EXPECT_STREQ( "(real)", buf );
}

TEST( UDPSocketTest, UnknownHostLeavesSocketClosed )
{
    testing::internal::CaptureStderr();
    UDPSocket sock( "no-such-host.invalid", 6001 );
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ( -1, sock.fd() );
    // Comparing the position with 0 requires the output to start with this text. The error number
    // after the minus sign is left open, since it depends on the resolver.
    EXPECT_EQ( 0u, err.find( "UDPSocket::connect() failed to find host [no-such-host.invalid]\n"
                             "UDPSocket. error -" ) );
    EXPECT_EQ( -1, sock.send( "x", 2 ) );
}

TEST( BasicClientTest, IntervalAndCompressionRefusals )
{
    BasicClient client;
    struct IntervalCase {
        long value;
        long kept;
        const char * err;
    };
    const IntervalCase intervals[] = {
        { 10, 10, "" },
        { 9, 10, "***ERROR*** interval msec should be more than or equal 10. [9]\n" },
        { 0, 10, "***ERROR*** interval msec must be positive value. [0]\n" },
        { -5, 10, "***ERROR*** interval msec must be positive value. [-5]\n" },
        { 250, 250, "" },
    };
    for ( const IntervalCase & c : intervals )
    {
        testing::internal::CaptureStderr();
        client.setIntervalMSec( c.value );
        EXPECT_EQ( c.err, testing::internal::GetCapturedStderr() );
        EXPECT_EQ( c.kept, client.intervalMSec() );
    }

    // the server's rule: 0 to 9 compress (0 only frames), below 0 is off,
    // above 9 the server refuses, so such a level is never taken
    EXPECT_FALSE( client.isCompressed() );
    struct LevelCase {
        int level;
        int returned;
        int now;
        bool on;
        const char * err;
    };
    const LevelCase levels[] = {
        { 10, 0, 0, false, "***ERROR*** unsupported compression level 10\n" },
        { 3, 0, 3, true, "" },
        { 10, 3, 3, true, "***ERROR*** unsupported compression level 10\n" },
        { -1, 3, -1, false, "" },
        { 0, -1, 0, true, "" },
        { 9, 0, 9, true, "" },
        { -5, 9, -5, false, "" },
    };
    for ( const LevelCase & c : levels )
    {
        SCOPED_TRACE( c.level );
        testing::internal::CaptureStderr();
        EXPECT_EQ( c.returned, client.setCompressionLevel( c.level ) );
        EXPECT_EQ( c.err, testing::internal::GetCapturedStderr() );
        EXPECT_EQ( c.now, client.compressionLevel() );
        EXPECT_EQ( c.on, client.isCompressed() );
    }
}

TEST( BasicClientTest, MessagesOnTheWire )
{
    UdpPeer server;
    BasicClient client;
    // Before connectTo() both calls return 0 instead of failing on the absent socket.
    EXPECT_EQ( 0, client.sendMessage( "(look)" ) ); // no socket yet
    EXPECT_EQ( 0, client.recvMessage() );
    ASSERT_TRUE( client.connectTo( "localhost", server.port(), 100 ) );
    EXPECT_TRUE( client.isServerAlive() );
    EXPECT_EQ( 100, client.intervalMSec() );

    EXPECT_EQ( 7, client.sendMessage( "(look)" ) );
    Datagram d;
    ASSERT_TRUE( server.receive( &d ) );
    EXPECT_EQ( std::string( "(look)\0", 7 ), d.bytes );

    // a NUL inside the datagram ends the text
    server.sendBytes( d.from_port, std::string( "(ok look)\0tail", 14 ) );
    ASSERT_TRUE( vesk_test::wait_readable( client.socket()->fd() ) );
    // The return value counts the raw bytes, 9 for the text, 1 for the NUL and 4 for "tail", while
    // message() ends at the NUL.
    EXPECT_EQ( 14, client.recvMessage() );
    EXPECT_EQ( "(ok look)", client.message() );

    // a datagram that fills the buffer is cut and still terminated inside it
    server.sendBytes( d.from_port, std::string( 9000, 'x' ) );
    ASSERT_TRUE( vesk_test::wait_readable( client.socket()->fd() ) );
    // One byte of the buffer is kept for the terminator. The case works only while BUFFER_SIZE - 1
    // is at most 9000, so a larger buffer needs a larger datagram here.
    EXPECT_EQ( BasicClient::BUFFER_SIZE - 1, client.recvMessage() );
    EXPECT_EQ( std::string( BasicClient::BUFFER_SIZE - 1, 'x' ), client.message() );
}

TEST( BasicClientTest, FailedConnection )
{
    BasicClient client;
    testing::internal::CaptureStderr();
    EXPECT_FALSE( client.connectTo( "no-such-host.invalid", 6001, 100 ) );
    const std::string err = testing::internal::GetCapturedStderr();
    // The text is matched letter for letter, spelling included, but anywhere in the output,
    // because the socket's own message may come before it.
    EXPECT_NE( std::string::npos, err.find( "BasicClinet::connectTo() Failed to create connection.\n" ) );
    EXPECT_FALSE( client.isServerAlive() );
}

namespace {

//! records the loop's calls; a datagram arrives after the second time-out
class RecordingAgent : public SoccerAgent {
public:
    // Held by reference, so the peer must outlive the agent. The test declares it first for that
    // reason.
    UdpPeer & M_server;
    std::vector< std::pair< int, int > > M_timeouts;
    int M_messages = 0;
    int M_exits = 0;
    int M_client_port = 0;

    explicit RecordingAgent( UdpPeer & server )
        : M_server( server )
    { }

    bool initImpl( CmdLineParser & ) override { return true; }

    bool handleStart() override
    {
        if ( ! M_client->connectTo( "localhost", M_server.port(), 20 ) ) return false;
        M_client->sendMessage( "(init)" );
        vesk_test::Datagram d;
        if ( ! M_server.receive( &d ) ) return false;
        M_client_port = d.from_port;
        return true;
    }

    void handleMessage() override
    {
        while ( M_client->recvMessage() > 0 ) ++M_messages;
    }

    void handleTimeout( const int count, const int waited ) override
    {
        M_timeouts.emplace_back( count, waited );
        if ( M_timeouts.size() == 2 )
        {
            M_server.sendText( M_client_port, "(think)" );
        }
        if ( M_timeouts.size() == 4 )
        {
            M_client->setServerAlive( false );
        }
    }

    void handleExit() override { ++M_exits; }
};

} // namespace

TEST( BasicClientTest, RunCountsTimeoutsAndRestartsAfterAMessage )
{
    UdpPeer server;
    BasicClient client;
    RecordingAgent agent( server );
    const char * argv[] = { "test" };
    ASSERT_TRUE( agent.init( &client, 1, argv ) );
    client.run( &agent );

    EXPECT_EQ( 1, agent.M_messages );
    EXPECT_EQ( 1, agent.M_exits );
    // Two time-outs give 1 and 2 with 20 and 40 ms waited. The datagram sent at the second resets
    // both values, so the next two repeat them, and the loop ends after the fourth with a single
    // call of handleExit().
    const std::vector< std::pair< int, int > > expected = { { 1, 20 }, { 2, 40 }, { 1, 20 }, { 2, 40 } };
    EXPECT_EQ( expected, agent.M_timeouts );
}
