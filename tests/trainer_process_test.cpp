// The trainer program as a whole: exit paths, signals, a silent server.

#include "support/process.h"
#include "support/text.h"
#include "support/udp_peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

using vesk_test::ChildProcess;
using vesk_test::Datagram;
using vesk_test::ProcessResult;
using vesk_test::UdpPeer;

using vesk_test::endsWith;

namespace {

//! answers the trainer's init from a second port and waits for its eye request
void
register_trainer( UdpPeer & init_port, UdpPeer & server )
{
    Datagram d;
    // ASSERT_TRUE returns from this helper only, so after a failure here the calling test still
    // runs on to its own checks.
    ASSERT_TRUE( init_port.receive( &d, 5000 ) );
    EXPECT_EQ( "(init (version 9.4))", d.text() );
    // The reply leaves from a port the trainer never wrote to. Both requests below must then
    // arrive at `server`, which shows that the trainer takes the port of the reply as its peer
    // from then on.
    server.sendText( d.from_port, "(init ok)" );
    ASSERT_TRUE( server.receive( &d, 5000 ) );
    EXPECT_EQ( "(eye on)", d.text() );
    ASSERT_TRUE( server.receive( &d, 5000 ) );
    EXPECT_EQ( "(ear on)", d.text() );
}

} // namespace

TEST( TrainerProcessTest, SilentServerEndsTheTrainerWithStatusZero )
{
    UdpPeer init_port, server;
    ChildProcess child(
        { ZUNO_TRAINER_BIN, "--port", std::to_string( init_port.port() ), "--server_wait_seconds", "1" } );
    register_trainer( init_port, server );
    // The clock starts only after registration, so the start of the process does not count as
    // waiting.
    const auto t0 = std::chrono::steady_clock::now();
    const ProcessResult r = child.finish( 10.0 );
    const double waited = std::chrono::duration< double >( std::chrono::steady_clock::now() - t0 ).count();
    EXPECT_EQ( 0, r.status );
    EXPECT_TRUE( endsWith( r.err, "trainer: finished.\n" ) ) << r.err;
    // The trainer last heard from the server slightly before t0, so the measured time can fall a
    // little short of the full 1 s. The upper bound stays well under the 10 s given to finish().
    EXPECT_GT( waited, 0.9 );
    EXPECT_LT( waited, 5.0 );
    EXPECT_NE( std::string::npos, r.out.find( "OK send command [(eye on)]\n" ) );
}

TEST( TrainerProcessTest, UnknownHostExitsWithTwo )
{
    // The top-level name .invalid is reserved and never resolves, so the failure does not depend
    // on the network and no peer is needed.
    const ProcessResult r = vesk_test::run_process( { ZUNO_TRAINER_BIN, "--host", "no-such-host.invalid" }, 10.0 );
    EXPECT_EQ( 2, r.status );
    EXPECT_NE( std::string::npos, r.err.find( "UDPSocket::connect() failed to find host [no-such-host.invalid]\n" ) );
    EXPECT_TRUE( endsWith( r.err, "BasicClinet::connectTo() Failed to create connection.\n"
                                  "trainer: ***ERROR*** failed to connect.\n"
                                  "trainer: finished.\n" ) )
        << r.err;
}

TEST( TrainerProcessTest, ATrainerThatNeverRegisteredSaysWhyAndExitsWithTwo )
{
    struct Case {
        const char * reply; // from the init port; nullptr: never answered
        std::string line;
    };
    const Case cases[] = {
        { nullptr, "trainer: ***ERROR*** no reply from 127.0.0.1:PORT within 1 s\n" },
        { "(error already_have_offline_coach)",
          "trainer: ***ERROR*** the server refused the trainer: (error already_have_offline_coach)\n" },
        { "(error connected_offline_coach_without_coach_mode)",
          "trainer: ***ERROR*** the server refused the trainer: (error connected_offline_coach_without_coach_mode)\n" },
        { "(init error)", "trainer: Failed to init trainer.. init reply message=[(init error)]\n" },
    };
    for ( const Case & c : cases )
    {
        // A new socket for each case: repeated inits left unread by one case cannot be taken for
        // the first init of the next.
        UdpPeer init_port;
        const std::string port = std::to_string( init_port.port() );
        ChildProcess child( { ZUNO_TRAINER_BIN, "--host", "127.0.0.1", "--port", port, "--server_wait_seconds", "1" } );
        Datagram d;
        ASSERT_TRUE( init_port.receive( &d, 5000 ) );
        // Only the first init is ever answered. Later ones stay unread in the socket, and the
        // checks count them from the child's output instead.
        if ( c.reply )
        {
            // the real server refuses from the port the init went to
            init_port.sendText( d.from_port, c.reply );
        }
        const ProcessResult r = child.finish( 10.0 );
        std::string line = c.line;
        const std::string::size_type p = line.find( "PORT" );
        if ( p != std::string::npos ) line.replace( p, 4, port );
        // An init that nobody answers goes out once more, half a second
        // later; one refused because the server has another trainer goes
        // out again and again while the wait lasts, in case the place comes
        // free.
        const bool handover = ( c.reply && std::string( c.reply ) == "(error already_have_offline_coach)" );
        const std::string again = ( ! c.reply  ? "trainer: no reply to init yet; sending it again\n"
                                    : handover ? "trainer: the server has another trainer; asking again for up to 1 s\n"
                                               : "" );
        const std::string init = "OK send command [(init (version 9.4))]\n";
        EXPECT_EQ( 2, r.status ) << line;
        // The whole text is compared, so the notice about asking again must appear exactly once,
        // however many inits follow it.
        EXPECT_EQ( "trainer: send init\n" + again + line + "trainer: finished.\n", r.err );
        if ( handover )
        {
            // An init line is 39 bytes, so more than 117 bytes, all in whole init lines, means at
            // least four inits. The loop also rejects a cut last line, since a shorter piece
            // differs from `init`.
            EXPECT_GT( r.out.size(), 3 * init.size() );
            for ( std::size_t at = 0; at < r.out.size(); at += init.size() )
            {
                EXPECT_EQ( init, r.out.substr( at, init.size() ) );
            }
        }
        else
        {
            // A refusal other than the handover one is final after a single init; silence brings
            // exactly one repeat.
            EXPECT_EQ( c.reply ? init : init + init, r.out );
        }
    }
}

TEST( TrainerProcessTest, SignalsEndTheLoopWithStatusOne )
{
    for ( const int sig : { SIGINT, SIGTERM, SIGHUP } )
    {
        UdpPeer init_port, server;
        // The 30 s wait is longer than the 10 s allowed to finish(), so a silent server cannot be
        // what ends the trainer here.
        ChildProcess child(
            { ZUNO_TRAINER_BIN, "--port", std::to_string( init_port.port() ), "--server_wait_seconds", "30" } );
        register_trainer( init_port, server );
        // The datagram can arrive before the trainer has printed its line about it. Without this
        // wait the signal could come first, and the exact comparison of the output below would
        // fail now and then.
        ASSERT_TRUE( child.waitFor( "OK send command [(ear on)]", 5.0 ) );
        child.signal( sig );
        const ProcessResult r = child.finish( 10.0 );
        EXPECT_EQ( 1, r.status ) << "signal " << sig;
        // The match begins at "send init", so a line about a repeated init before the signal would
        // fail it.
        EXPECT_TRUE( endsWith( r.err, "trainer: send init\nKilled. Exiting trainer...\ntrainer: finished.\n" ) )
            << r.err;
        EXPECT_EQ( "OK send command [(init (version 9.4))]\nOK send command [(eye on)]\n"
                   "OK send command [(ear on)]\n",
                   r.out );
    }
}
