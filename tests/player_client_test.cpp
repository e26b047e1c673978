// The player client against a server played by UDP peers on loopback: the
// registration (init again after silence, the reply's port adopted,
// refusals, second registrations sent away), think and done, refused
// commands, garbage, and a cycle that allocates nothing.

// every heap allocation of this program is counted
#include "support/counting_new.h"
#include "support/udp_peer.h"

#include <vesk/player/player_client.h>
#include <vesk/simparam/player_param.h>
#include <vesk/simparam/player_type.h>
#include <vesk/simparam/server_param.h>

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

using namespace vesk;
using vesk_test::Datagram;
using vesk_test::UdpPeer;

namespace {

// A monotonic clock, so setting the system time during a run cannot stretch or cut the measured
// intervals.
typedef std::chrono::steady_clock Clock;

//! runs the client's reading and timer for msec milliseconds
void
pump( PlayerClient & client, const int msec )
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds( msec );
    while ( Clock::now() < end )
    {
        // The wait is capped at 10 ms so the timer is also served during silence. Blocking until
        // data came would keep the repeated init from ever going out.
        struct pollfd p = { client.fd(), POLLIN, 0 };
        // A timeout gives 0 and an error -1; both skip the read but still reach the timer call
        // below.
        if ( ::poll( &p, 1, 10 ) > 0 ) client.handleReadable();
        client.handleTimer();
    }
}

//! the texts the peer receives within msec milliseconds
std::vector< std::string >
texts( UdpPeer & peer, const int msec = 100 )
{
    // The wait is handed to each receive anew, so the collection ends at the first receive that
    // gets nothing. With msec 0 it takes just what is already queued.
    std::vector< std::string > all;
    Datagram d;
    while ( peer.receive( &d, msec ) ) all.push_back( d.text() );
    return all;
}

// Two peers stand for one server so a test can tell where a command went: the init goes to
// M_server, and after a reply from M_own the commands must arrive there.
class PlayerClientTest : public testing::Test {
protected:
    UdpPeer M_server; //!< the server's player port
    UdpPeer M_own;    //!< the port the server opens for the player
    PlayerClient M_client;

    void SetUp() override
    {
        // These objects are shared by the whole process and can take in parameters a server sends,
        // so they are reset before each test to keep one test's values out of the next.
        ServerParam::instance().setDefaultParam();
        PlayerParam::instance().setDefaultParam();
        PlayerTypeSet::instance() = PlayerTypeSet();
        M_client.setLifecycleLog( nullptr );
    }

    //! connects and answers the init from the player's own port
    void registerPlayer( const std::string & reply = "(init r 4 before_kick_off)" )
    {
        // The last two arguments are the protocol version and the seconds to wait for a reply. A
        // failed ASSERT here leaves this helper but not the calling test, which is why callers
        // wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE( M_client.connect( "127.0.0.1", M_server.port(), "MORVEL", false, 19.0, 2.0 ) );
        Datagram d;
        ASSERT_TRUE( M_server.receive( &d ) );
        EXPECT_EQ( "(init MORVEL (version 19))", d.text() );
        // The reply is sent before the client waits for it. It stays queued in the client's
        // socket, so the exchange needs no second thread.
        M_own.sendText( d.from_port, reply );
        ASSERT_TRUE( M_client.waitForRegistration() ) << M_client.failure();
    }

    //! the server's messages of one step, from the player's own port
    void sendStep( const long cycle, const bool think )
    {
        // Sent to the client's own local port, which stays the same when the client adopts the
        // server's new port.
        const int to = vesk_test::local_udp_port( M_client.fd() );
        M_own.sendText( to,
                        "(sense_body " + std::to_string( cycle )
                            + " (view_mode high normal) (stamina 8000 1 130600)"
                              " (speed 0.5 10) (head_angle 0) (kick 0) (dash 3) (turn 0) (say 0) (turn_neck 0)"
                              " (catch 0) (move 1) (change_view 0) (change_focus 0)"
                              " (arm (movable 0) (expires 0) (target 0 0) (count 0)) (focus (target none) (count 0))"
                              " (tackle (expires 0) (count 0)) (collision none) (foul (charged 0) (card none))"
                              " (focus_point 0 0))" );
        // The second player, r 4, matches the side and number in registerPlayer's default reply,
        // so the client can find itself at (3, -3). With another reply that match may be lost.
        M_own.sendText( to, "(fullstate " + std::to_string( cycle )
                                + " (pmode play_on) (vmode high normal)"
                                  " (count 0 3 0 0 1 0 0 0 0) (arm (movable 0) (expires 0) (target 0 0) (count 0))"
                                  " (score 0 0) ((b) 1.5 2 0.3 -0.1)"
                                  " ((p l 1 g 0) -50 0 0 0 0 0 (focus_point 0 0) (stamina 8000 1 1 130600))"
                                  " ((p r 4 0) 3 -3 0.5 0 180 0 (focus_point 0 0) (stamina 8000 1 1 130600)))" );
        M_own.sendText( to, "(see " + std::to_string( cycle ) + " ((f c) 11.1 -27 0 0) ((b) 2 14 0 0))" );
        // The think goes last, so the step's data has been sent before the client is asked to act.
        // A step is thus four datagrams with it and three without.
        if ( think ) M_own.sendText( to, "(think)" );
    }
};

} // namespace

TEST_F( PlayerClientTest, InitAgainAfterSilenceThenTheRepliesPortForEveryCommand )
{
    ASSERT_TRUE( M_client.connect( "127.0.0.1", M_server.port(), "MORVEL", true, 19.0, 3.0 ) );
    EXPECT_EQ( PlayerClient::Status::WAITING, M_client.status() );
    const Clock::time_point t0 = Clock::now();
    Datagram d;
    ASSERT_TRUE( M_server.receive( &d ) );
    EXPECT_EQ( "(init MORVEL (version 19) (goalie))", d.text() );

    // half a second of silence: the same init again
    pump( M_client, 700 );
    ASSERT_TRUE( M_server.receive( &d, 0 ) );
    EXPECT_EQ( "(init MORVEL (version 19) (goalie))", d.text() );
    EXPECT_GE( Clock::now() - t0, std::chrono::milliseconds( 500 ) );

    // the reply comes from the player's own port, which takes every later command
    M_own.sendText( d.from_port, "(init l 1 before_kick_off)" );
    ASSERT_TRUE( M_client.waitForRegistration() );
    EXPECT_EQ( LEFT, M_client.side() );
    EXPECT_EQ( 1, M_client.unum() );
    EXPECT_TRUE( M_client.goalie() );
    EXPECT_TRUE( M_client.move( -50.0, 0.0 ) );
    EXPECT_TRUE( M_client.turn( 30.0 ) );
    EXPECT_EQ( ( std::vector< std::string >{ "(move -50 0)", "(turn 30)" } ), texts( M_own ) );
    // The port that took the init must stay quiet. This also shows that the silence above produced
    // one repeat and not several.
    EXPECT_TRUE( texts( M_server, 50 ).empty() );

    // nothing more goes out again on its own
    pump( M_client, 600 );
    EXPECT_TRUE( texts( M_server, 0 ).empty() );
    EXPECT_EQ( PlayerClient::Status::PLAYING, M_client.status() );
}

TEST_F( PlayerClientTest, ASilentServerAndARefusalEndTheWait )
{
    {
        SCOPED_TRACE( "no reply at all" );
        // Each block uses a client of its own, because the outcome of one registration attempt
        // would otherwise carry over into the next.
        PlayerClient client;
        client.setLifecycleLog( nullptr );
        testing::internal::CaptureStderr();
        // The wait is cut to 1 s, which leaves time for the init at 0 and one repeat at 0.5 s, the
        // two datagrams counted below.
        ASSERT_TRUE( client.connect( "127.0.0.1", M_server.port(), "MORVEL", false, 19.0, 1.0 ) );
        EXPECT_FALSE( client.waitForRegistration() );
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ( PlayerClient::Status::NO_REPLY, client.status() );
        const std::string why = "no reply from 127.0.0.1:" + std::to_string( M_server.port() ) + " within 1 s";
        EXPECT_EQ( why, client.failure() );
        // The whole of stderr is compared, so the failure must be reported once and with nothing
        // else around it.
        EXPECT_EQ( "player MORVEL: ***ERROR*** " + why + "\n", err );
        // at 0 and after half a second
        EXPECT_EQ( 2u, texts( M_server, 0 ).size() );
        testing::internal::CaptureStderr();
        // After a failed registration a command returns false and names itself in the report
        // instead of going out.
        EXPECT_FALSE( client.dash( 10.0 ) );
        EXPECT_NE( std::string::npos,
                   testing::internal::GetCapturedStderr().find( "(dash 10): the player is not registered; not sent" ) );
    }
    {
        SCOPED_TRACE( "refused from the player port" );
        PlayerClient client;
        ASSERT_TRUE( client.connect( "127.0.0.1", M_server.port(), "MORVEL", false ) );
        Datagram d;
        ASSERT_TRUE( M_server.receive( &d ) );
        // This refusal comes from the port the init was sent to; no separate player port is opened
        // in this case.
        M_server.sendText( d.from_port, "(error no_more_team)" );
        testing::internal::CaptureStderr();
        EXPECT_FALSE( client.waitForRegistration() );
        EXPECT_NE( std::string::npos,
                   testing::internal::GetCapturedStderr().find( "refused the player: (error no_more_team)" ) );
        EXPECT_EQ( PlayerClient::Status::REFUSED, client.status() );
    }
    {
        SCOPED_TRACE( "bad arguments refused before anything goes out" );
        PlayerClient client;
        testing::internal::CaptureStderr();
        // A blank in the team name, version 20 just above the upper bound 19, and port 0. In each
        // case connect must return false.
        EXPECT_FALSE( client.connect( "127.0.0.1", M_server.port(), "MOR VEL", false ) );
        EXPECT_FALSE( client.connect( "127.0.0.1", M_server.port(), "MORVEL", false, 20.0 ) );
        EXPECT_FALSE( client.connect( "127.0.0.1", 0, "MORVEL", false ) );
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE( std::string::npos, err.find( "team name [MOR VEL]" ) ) << err;
        EXPECT_NE( std::string::npos, err.find( "protocol version 20 is outside [5, 19]" ) ) << err;
        // No descriptor remains after the refused calls, and the server's port has received
        // nothing.
        EXPECT_EQ( -1, client.fd() );
        EXPECT_TRUE( texts( M_server, 50 ).empty() );
    }
}

TEST_F( PlayerClientTest, RegistrationsBesidesTheOwnAreSentAway )
{
    // both inits reached the server: the first reply counts, the second
    // registration gets "(bye)" once, and what it sends is dropped
    ASSERT_TRUE( M_client.connect( "127.0.0.1", M_server.port(), "MORVEL", false ) );
    Datagram d;
    ASSERT_TRUE( M_server.receive( &d ) );
    UdpPeer second;
    M_own.sendText( d.from_port, "(init l 2 before_kick_off)" );
    // Both replies are queued before the client reads, so it has to settle on the first, number 2,
    // and treat the other sender as a surplus registration.
    second.sendText( d.from_port, "(init l 3 before_kick_off)" );
    testing::internal::CaptureStderr();
    ASSERT_TRUE( M_client.waitForRegistration() );
    pump( M_client, 100 );
    second.sendText( d.from_port, "(sense_body 0 (view_mode high normal))" );
    // An error from the old port is foreign once M_own's port is adopted, so it must not raise the
    // error count.
    M_server.sendText( d.from_port, "(error unknown_command)" );
    pump( M_client, 100 );
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ( 2, M_client.unum() );
    // The second peer sent two datagrams but gets one "(bye)": the answer is per registration, not
    // per message.
    EXPECT_EQ( ( std::vector< std::string >{ "(bye)" } ), texts( second ) );
    // The three strays are the second init reply, its sense_body and the error from the server's
    // first port.
    EXPECT_EQ( 3, M_client.strayCount() );
    EXPECT_EQ( 0, M_client.errorCount() );
    // The value -1 means no sense_body was taken in; accepting the stray one would have set the
    // time to 0.
    EXPECT_EQ( -1, M_client.body().time() );
    EXPECT_NE( std::string::npos, err.find( "registered a player for an init sent again" ) ) << err;

    // a registration whose reply was lost cannot tell its number: it is
    // sent away too, and the init goes out again
    PlayerClient other;
    // The version is left out here; the init expected further down shows that the default is 19.
    ASSERT_TRUE( other.connect( "127.0.0.1", M_server.port(), "MORVEL", false ) );
    ASSERT_TRUE( M_server.receive( &d ) );
    UdpPeer lost;
    lost.sendText( d.from_port, "(server_param (ball_speed_max 3))" );
    testing::internal::CaptureStderr();
    // At 100 ms the half-second repeat is not yet due, so the init received below was triggered by
    // the stray parameters and not by silence.
    pump( other, 100 );
    testing::internal::GetCapturedStderr();
    EXPECT_EQ( ( std::vector< std::string >{ "(bye)" } ), texts( lost ) );
    ASSERT_TRUE( M_server.receive( &d ) );
    EXPECT_EQ( "(init MORVEL (version 19))", d.text() );
    M_own.sendText( d.from_port, "(init l 5 before_kick_off)" );
    EXPECT_TRUE( other.waitForRegistration() );
    EXPECT_EQ( 5, other.unum() );
    // the lost registration's parameters were not taken
    EXPECT_DOUBLE_EQ( ServerParam::DEFAULT_BALL_SPEED_MAX, ServerParam::instance().ballSpeedMax() );
}

TEST_F( PlayerClientTest, EveryThinkIsAnsweredByOneDoneAfterTheCommands )
{
    ASSERT_NO_FATAL_FAILURE( registerPlayer() );
    sendStep( 7, true );
    pump( M_client, 100 );
    // With automatic mode not switched on, the think stays open until done() is called.
    EXPECT_TRUE( M_client.thinkPending() );
    EXPECT_EQ( 7, M_client.fullState().time() );
    EXPECT_EQ( 1, M_client.senseBodyCount() );
    // Checked with ASSERT because the next line dereferences the pointer. It is set once the
    // fullstate holds a player with the client's side and number.
    ASSERT_NE( nullptr, M_client.self() );
    EXPECT_DOUBLE_EQ( 3.0, M_client.self()->pos.x );
    EXPECT_TRUE( M_client.dash( 50.0 ) );
    EXPECT_TRUE( M_client.done() );
    // no second done for the same think
    EXPECT_FALSE( M_client.done() );
    // The order on the wire matters: "(done)" ends the step, so the dash has to precede it, and
    // the refused second done() leaves no trace.
    EXPECT_EQ( ( std::vector< std::string >{ "(dash 50)", "(done)" } ), texts( M_own ) );
    EXPECT_EQ( 1, M_client.doneCount() );

    // the automatic mode: the handler's commands, then done, once per think
    int calls = 0;
    M_client.setAutoDone( true );
    // The handler counts its calls by reference, so calls has to outlive the last pump that can
    // run it.
    M_client.setCycleHandler( [&]( PlayerClient & c ) {
        ++calls;
        c.turnNeck( 10.0 );
    } );
    sendStep( 8, true );
    // Each step is pumped before the next is sent, so the two thinks are handled apart and give
    // two separate command and done pairs.
    pump( M_client, 80 );
    sendStep( 9, true );
    pump( M_client, 80 );
    EXPECT_EQ( ( std::vector< std::string >{ "(turn_neck 10)", "(done)", "(turn_neck 10)", "(done)" } ),
               texts( M_own ) );
    EXPECT_EQ( 2, calls );
    // The counters run over the client's whole life: step 7 answered by hand plus steps 8 and 9
    // answered automatically make 3.
    EXPECT_EQ( 3, M_client.thinkCount() );
    EXPECT_EQ( 3, M_client.doneCount() );

    // bye answers a pending think first; nothing goes out after it
    M_client.setAutoDone( false );
    // The handler is still installed, but with automatic mode off it adds no turn_neck: the texts
    // checked below are just "(done)" and "(bye)".
    sendStep( 10, true );
    pump( M_client, 50 );
    EXPECT_TRUE( M_client.bye() );
    testing::internal::CaptureStderr();
    EXPECT_FALSE( M_client.dash( 10.0 ) );
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ( ( std::vector< std::string >{ "(done)", "(bye)" } ), texts( M_own ) );
    EXPECT_NE( std::string::npos, err.find( "(dash 10): the player has left; not sent" ) ) << err;
}

TEST_F( PlayerClientTest, RefusedCommandsAndGarbageSendNothing )
{
    ASSERT_NO_FATAL_FAILURE( registerPlayer() );
    testing::internal::CaptureStderr();
    EXPECT_FALSE( M_client.dash( 150.0 ) );
    // The registered number is 4, so attending to teammate 4 means attending to itself.
    EXPECT_FALSE( M_client.attentionTo( TeamSide::OUR, 4 ) );
    EXPECT_FALSE( M_client.say( "\"" ) );
    std::string err = testing::internal::GetCapturedStderr();
    // After registration the report's prefix carries the number, "MORVEL 4"; before it, the prefix
    // is the team name alone.
    EXPECT_NE( std::string::npos,
               err.find( "player MORVEL 4: ***ERROR*** dash: power 150 is outside [0, 100]; not sent" ) )
        << err;
    EXPECT_NE( std::string::npos, err.find( "attentionto: player 4 cannot attend to itself; not sent" ) ) << err;
    EXPECT_TRUE( texts( M_own, 50 ).empty() );

    // garbage from the player's port: counted, reported a few times, harmless
    const int to = vesk_test::local_udp_port( M_client.fd() );
    testing::internal::CaptureStderr();
    // The length is given because the text starts with a zero byte; built from a plain C string it
    // would be empty.
    M_own.sendBytes( to, std::string( "\x00\x01\x02", 3 ) );
    // Far longer than the step messages and nothing but opening brackets, which tests both the
    // size handling and deep nesting.
    M_own.sendBytes( to, std::string( 9000, '(' ) );
    M_own.sendText( to, "(fullstate 3 ((b) 1 2" );
    M_own.sendText( to, "(error illegal_command_form)" );
    M_own.sendText( to, "(warning moving_to_opponent_field)" );
    M_own.sendText( to, "(ok synch_see)" );
    pump( M_client, 100 );
    err = testing::internal::GetCapturedStderr();
    // The three are the zero-byte text, the brackets and the cut-off fullstate. The error, the
    // warning and the ok message are recognised and counted or stored separately.
    EXPECT_EQ( 3, M_client.unknownCount() );
    EXPECT_EQ( 1, M_client.errorCount() );
    EXPECT_EQ( "(error illegal_command_form)", M_client.lastError() );
    EXPECT_EQ( 1, M_client.warningCount() );
    EXPECT_TRUE( M_client.synchSee() );
    // The cut-off fullstate did carry cycle 3, but a message that cannot be read to its end must
    // not change the state.
    EXPECT_EQ( -1, M_client.fullState().time() );
    EXPECT_EQ( PlayerClient::Status::PLAYING, M_client.status() );

    // and the client still works
    sendStep( 1, false );
    pump( M_client, 50 );
    EXPECT_EQ( 1, M_client.fullState().time() );
    EXPECT_TRUE( M_client.kick( 20.0, 0.0 ) );
    EXPECT_EQ( ( std::vector< std::string >{ "(kick 20 0)" } ), texts( M_own ) );
}

TEST_F( PlayerClientTest, ACycleAllocatesNothingAfterWarmUp )
{
    ASSERT_NO_FATAL_FAILURE( registerPlayer() );
    // warm-up: the buffers grow to the messages' size
    for ( long cycle = 1; cycle <= 3; ++cycle )
    {
        // The warm-up steps carry the same four messages as the measured ones, so buffers that
        // grow with message size reach their final size here.
        sendStep( cycle, true );
        pump( M_client, 30 );
        M_client.dash( 80.0, 30.0 );
        M_client.turnNeck( -20.0 );
        M_client.done();
    }
    // Empties the player port of the warm-up's commands. The vector built here allocates, but lies
    // outside the counted stretches.
    texts( M_own, 20 );

    long allocations = 0;
    for ( long cycle = 4; cycle <= 10; ++cycle )
    {
        // Building the step's strings allocates too, so it happens before the counter is read.
        sendStep( cycle, true );
        ASSERT_TRUE( vesk_test::wait_readable( M_client.fd() ) );
        // the four datagrams, each in one read
        int read = 0;
        // Datagrams may arrive spread over several calls, so the results of handleReadable are
        // added up until four are in. The limit of 100 tries ends the loop if one is lost.
        for ( int tries = 0; read < 4 && tries < 100; ++tries )
        {
            // The counter is read right around the client's calls, which keeps the waiting and the
            // test's own work out of the sum.
            const std::size_t before = vesk_test::allocation_count();
            read += M_client.handleReadable();
            M_client.handleTimer();
            allocations += static_cast< long >( vesk_test::allocation_count() - before );
            if ( read < 4 ) vesk_test::wait_readable( M_client.fd(), 20 );
        }
        ASSERT_TRUE( M_client.thinkPending() );
        // The EXPECT_TRUE checks lie inside this counted stretch, so they too must not allocate
        // when they pass. Anything added here that builds a string would be charged to the client.
        const std::size_t before = vesk_test::allocation_count();
        EXPECT_TRUE( M_client.dash( 80.0, 30.0 ) );
        EXPECT_TRUE( M_client.kick( 55.5, -12.25 ) );
        EXPECT_TRUE( M_client.turnNeck( -20.0 ) );
        EXPECT_TRUE( M_client.done() );
        allocations += static_cast< long >( vesk_test::allocation_count() - before );
        // Shows that the fullstate of this cycle was really taken in; a client that ignored its
        // input would also allocate nothing.
        ASSERT_EQ( cycle, M_client.fullState().time() );
    }
    EXPECT_EQ( 0, allocations );
    // Three warm-up cycles and seven measured ones, each answered by one done.
    EXPECT_EQ( 10, M_client.doneCount() );
}
