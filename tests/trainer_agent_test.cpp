// Trainer lifecycle: handshake, time keeping, decisions, synchronous mode.

#include "support/trainer_fixture.h"

#include <vesk/client/basic_client.h>
#include <vesk/simparam/server_param.h>
#include <vesk/trainer/trainer_command.h>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <locale>
#include <sstream>
#include <thread>

using namespace vesk;
using vesk_test::Datagram;
using vesk_test::TrainerFixture;

namespace {

// Builds a picture message in which everything but the cycle is fixed: both goals, and a ball
// lying still at the centre. The cycle is a long so that tests can also send LONG_MAX and
// LONG_MIN.
std::string
see_global( long cycle )
{
    return "(see_global " + std::to_string( cycle ) + " ((g r) 52.5 0) ((g l) -52.5 0) ((b) 0 0 0 0))";
}

//! a string stream that counts its flushes
class CountingBuffer : public std::stringbuf {
public:
    // Goes up by one for every sync(), which a stream reaches through flush() or std::endl. It is
    // public so that a test can read it once the log has been written.
    int M_syncs = 0;

protected:
    // Calling the base keeps its success result, so the stream stays good, and the text collected
    // so far remains readable through str().
    int sync() override
    {
        ++M_syncs;
        return std::stringbuf::sync();
    }
};

//! leaves the session at its first decision
class LeavingTrainer : public vesk_test::RecordingTrainer {
public:
    // Holds the result of doBye(). It stays false until a decision is made, so true proves both
    // that the decision ran and that leaving succeeded.
    bool M_bye_sent = false;

protected:
    // The base goes first so that the decision is recorded in M_actions before the session ends;
    // the tests still count one action after the bye.
    void actionImpl() override
    {
        RecordingTrainer::actionImpl();
        M_bye_sent = doBye();
    }
};

//! a decimal comma
struct CommaNumpunct : std::numpunct< char > {
    // The base class groups no digits, and that is kept; the comma is the single difference from
    // the classic format.
    char do_decimal_point() const override { return ','; }
};

//! a command that leaves the stream it writes to in another format and locale
class MessyCommand : public TrainerCommand {
public:
    // Any kind would do here, since the tests look at the text and at the state the stream is left
    // in.
    Type type() const override { return SAY; }
    std::string name() const override { return "say"; }
    // Sets every kind of stream state before writing, so that a sender reusing one stream for two
    // commands would spoil the second.
    std::ostream & toStr( std::ostream & to ) const override
    {
        to.setf( std::ios::fixed | std::ios::showpos );
        to.precision( 2 );
        // A width counts for the next output alone. "(say " has five characters, so a width of 9
        // puts four fill characters in front: "****(say ". The fill, the flags, the precision and
        // the locale stay set afterwards.
        to.width( 9 );
        to.fill( '*' );
        // The locale takes over the new facet and deletes it by reference counting, so no delete
        // is needed here. With the flags above, 1.5 comes out as +1,50.
        to.imbue( std::locale( std::locale::classic(), new CommaNumpunct ) );
        return to << "(say " << 1.5 << ")";
    }
};

} // namespace

// The init goes to one port and the reply comes from another. From then on the trainer has to send
// to the port that answered, so the two requests must turn up there and nothing more at the init
// port.
TEST_F( TrainerFixture, InitThenRequestsGoToTheServersOwnPort )
{
    // the ear is on by default: the referee's play modes keep the clock right
    start( { "-v", "8" } );
    EXPECT_FALSE( trainer.isRegistered() );
    // The capture must start before the feed, because handling "(init ok)" is what sends both
    // requests and prints their log lines.
    testing::internal::CaptureStdout();
    feed( { "(init ok)" } );
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE( trainer.isRegistered() );
    EXPECT_EQ( ( std::vector< std::string >{ "(eye on)", "(ear on)" } ), sent() );
    EXPECT_EQ( "OK send command [(eye on)]\nOK send command [(ear on)]\n", out );
    // Compared with the parameter instead of a fixed number, so the test holds for whatever step
    // the server parameters give.
    EXPECT_EQ( ServerParam::instance().simulatorStep(), client.intervalMSec() );
    Datagram nothing;
    // Waits a short while for a datagram that must not come. The init itself has to be taken from
    // this port beforehand, or it would be found here.
    EXPECT_FALSE( init_port.receive( &nothing, 50 ) );
}

// Checks the log and the wire separately: with the ear off there is neither a log line nor a
// datagram for it, so the request is left out altogether and not sent as "(ear off)".
TEST_F( TrainerFixture, EarTurnedOffAsksOnlyForTheEye )
{
    start( { "--use_ear", "off" } );
    testing::internal::CaptureStdout();
    feed( { "(init ok)" } );
    EXPECT_EQ( "OK send command [(eye on)]\n", testing::internal::GetCapturedStdout() );
    EXPECT_EQ( ( std::vector< std::string >{ "(eye on)" } ), sent() );
}

// Sets up client and trainer by hand so that the test can read the first datagram itself, byte for
// byte, before any reply has been given.
TEST( TrainerInitTest, InitTextAndNulOnTheWire )
{
    vesk_test::UdpPeer init_port;
    BasicClient client;
    vesk_test::RecordingTrainer trainer;
    // A named string, because argv keeps a pointer into it; the c_str() of a temporary would
    // dangle by the time init() reads it.
    const std::string port = std::to_string( init_port.port() );
    const char * argv[] = { "trainer", "--port", port.c_str() };
    ASSERT_TRUE( trainer.init( &client, 3, argv ) );
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_TRUE( trainer.handleStart() );
    // The two streams have different jobs: the command log goes to stdout, the trainer's progress
    // messages go to stderr.
    EXPECT_EQ( "OK send command [(init (version 9.4))]\n", testing::internal::GetCapturedStdout() );
    EXPECT_EQ( "trainer: send init\n", testing::internal::GetCapturedStderr() );
    Datagram d;
    ASSERT_TRUE( init_port.receive( &d ) );
    // The text has 20 characters and the length of 21 takes in the NUL behind it. Without an
    // explicit length the string would end before the NUL, and the comparison would miss that last
    // byte.
    EXPECT_EQ( std::string( "(init (version 9.4))\0", 21 ), d.bytes );
}

// Both failures arise in the start, yet run() must still go through the exit handling, so
// "trainer: finished." closes the output in either case.
TEST( TrainerInitTest, StartFailures )
{
    struct Case {
        std::vector< const char * > args;
        // The end of the expected error text, without the closing line the loop below adds.
        // Whatever is printed before it is not compared.
        std::string err_end;
    };
    const Case cases[] = {
        { { "trainer", "--host", "" }, "trainer: ***ERROR*** server host name is empty\n" },
        { { "trainer", "--host", "no-such-host.invalid" },
          "BasicClinet::connectTo() Failed to create connection.\ntrainer: ***ERROR*** failed to connect.\n" },
    };
    for ( const Case & c : cases )
    {
        BasicClient client;
        vesk_test::RecordingTrainer trainer;
        ASSERT_TRUE( trainer.init( &client, static_cast< int >( c.args.size() ), c.args.data() ) );
        testing::internal::CaptureStderr();
        client.run( &trainer ); // returns at once, through handleExit
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string expected = c.err_end + "trainer: finished.\n";
        // Has to stop the test when err is too short: the subtraction on the next line is
        // unsigned, would wrap round to a huge position and make substr() throw.
        ASSERT_GE( err.size(), expected.size() );
        EXPECT_EQ( expected, err.substr( err.size() - expected.size() ) );
        EXPECT_FALSE( client.isServerAlive() );
    }
}

// Pins down the limit for a registered trainer. Exactly 5000 ms of silence still fits into 5 s,
// while 5100 ms exceeds it and ends the session without an error line.
TEST_F( TrainerFixture, ServerWaitLimit )
{
    startRegistered( { "--server_wait_seconds", "5" } );
    trainer.handleTimeout( 50, 5000 );
    EXPECT_TRUE( client.isServerAlive() );
    testing::internal::CaptureStderr();
    trainer.handleTimeout( 51, 5100 );
    EXPECT_EQ( "", testing::internal::GetCapturedStderr() );
    EXPECT_FALSE( client.isServerAlive() );
    // a registered trainer that meets a silent server has done its work
    EXPECT_TRUE( trainer.isRegistered() );
    EXPECT_EQ( "", trainer.registrationFailure() );
}

// Has the same limit as for a registered trainer, 2000 ms being accepted and 2100 ms not, but here
// the silence counts as a failed registration and leaves a reason.
TEST_F( TrainerFixture, NoInitReplyWithinTheWaitIsAFailure )
{
    start( { "--server_wait_seconds", "2" } );
    trainer.handleTimeout( 20, 2000 );
    EXPECT_TRUE( client.isServerAlive() );
    // Captures from here on so that just the output of the call that passes the limit is compared.
    testing::internal::CaptureStderr();
    trainer.handleTimeout( 21, 2100 );
    // Built once and used twice, since the error line and registrationFailure() must give the same
    // reason; the log merely puts its prefix in front.
    const std::string reason = "no reply from localhost:" + std::to_string( init_port.port() ) + " within 2 s";
    EXPECT_EQ( "trainer: ***ERROR*** " + reason + "\n", testing::internal::GetCapturedStderr() );
    EXPECT_FALSE( client.isServerAlive() );
    EXPECT_FALSE( trainer.isRegistered() );
    EXPECT_EQ( reason, trainer.registrationFailure() );
}

// The second number of a GameTime counts the pictures that repeat a cycle. While the clock is
// stopped, a repeated cycle raises it, the next cycle sets it back to 0, and any other step is
// reported as a jump.
TEST_F( TrainerFixture, TimeKeepingWhileTheClockStandsStill )
{
    startRegistered();
    testing::internal::CaptureStderr();
    // The trainer starts at [0, 0], so the first picture of cycle 0 is already a repeat and gives
    // [0, 1].
    feed( { see_global( 0 ) } );
    EXPECT_EQ( GameTime( 0, 1 ), trainer.currentTime() );
    feed( { see_global( 0 ) } );
    EXPECT_EQ( GameTime( 0, 2 ), trainer.currentTime() );
    feed( { "(hear 0 referee before_kick_off)" } ); // a hear of the same cycle opens no new time
    EXPECT_EQ( GameTime( 0, 2 ), trainer.currentTime() );
    // A step of one cycle is accepted silently even though the clock was taken to be stopped.
    feed( { see_global( 1 ) } );
    EXPECT_EQ( GameTime( 1, 0 ), trainer.currentTime() );
    EXPECT_EQ( "", testing::internal::GetCapturedStderr() );

    // a jump while stopped is reported, and the time still follows it
    testing::internal::CaptureStderr();
    feed( { see_global( 12 ) } );
    EXPECT_EQ( "trainer: server cycle stopped mode: previous server time is incorrect?? [1, 0] -> 12\n",
               testing::internal::GetCapturedStderr() );
    EXPECT_EQ( GameTime( 12, 0 ), trainer.currentTime() );

    // one decision per new time
    const std::vector< GameTime > expected = { { 0, 1 }, { 0, 2 }, { 1, 0 }, { 12, 0 } };
    // Five messages opened four times: the referee's message of cycle 0 is the one missing, as it
    // left the time at [0, 2].
    EXPECT_EQ( expected, trainer.M_actions );
}

TEST_F( TrainerFixture, StoppedClockAtTheEndsOfTheCycleRange )
{
    // the largest cycle a message can carry has no successor: leaving it is
    // a jump like any other (and computes no cycle past it)
    startRegistered();
    testing::internal::CaptureStderr();
    // The jump from [0, 0] is reported. The second picture repeats the cycle, so it prints nothing
    // and raises the second number to 1.
    feed( { see_global( LONG_MAX ) } );
    feed( { see_global( LONG_MAX ) } );
    EXPECT_EQ( GameTime( LONG_MAX, 1 ), trainer.currentTime() );
    // LONG_MAX + 1 would be a signed overflow, which is undefined. If it wrapped, it would give
    // exactly LONG_MIN, and this jump would wrongly pass as the next cycle.
    feed( { see_global( LONG_MIN ) } );
    EXPECT_EQ( GameTime( LONG_MIN, 0 ), trainer.currentTime() );
    EXPECT_EQ( "trainer: server cycle stopped mode: previous server time is incorrect?? [0, 0] -> "
                   + std::to_string( LONG_MAX ) + "\n"
                   + "trainer: server cycle stopped mode: previous server time is incorrect?? ["
                   + std::to_string( LONG_MAX ) + ", 1] -> " + std::to_string( LONG_MIN ) + "\n",
               testing::internal::GetCapturedStderr() );
}

TEST_F( TrainerFixture, TimeKeepingInPlay )
{
    startRegistered();
    testing::internal::CaptureStderr();
    // Both messages go in as one batch. The hear sets the time to 9 and starts play, then the
    // picture moves it to 10, so the warning names 9 and the decision is made for 10.
    feed( { "(hear 9 referee play_on)", see_global( 10 ) } );
    // the referee's message comes first and jumps the stopped clock
    EXPECT_EQ( "trainer: server cycle stopped mode: previous server time is incorrect?? [0, 0] -> 9\n",
               testing::internal::GetCapturedStderr() );
    EXPECT_EQ( GameTime( 10, 0 ), trainer.currentTime() );
    testing::internal::CaptureStderr();
    // In play, going from 10 to 12 is accepted without a message; the same gap with a stopped
    // clock would be reported as a jump.
    feed( { see_global( 12 ) } );
    EXPECT_EQ( GameTime( 12, 0 ), trainer.currentTime() );
    feed( { see_global( 12 ) } ); // same time again: no second decision
    // a whole batch gives one decision, for the time at its end
    feed( { see_global( 13 ), see_global( 14 ), see_global( 15 ) } );
    EXPECT_EQ( "", testing::internal::GetCapturedStderr() );

    // Cycles 9, 13 and 14 are missing because a decision is made at the end of a batch, and the
    // repeated 12 adds no second entry.
    const std::vector< GameTime > expected = { { 10, 0 }, { 12, 0 }, { 15, 0 } };
    EXPECT_EQ( expected, trainer.M_actions );
}

// In synchronous mode a picture only moves the time. The decision and the "(done)" wait for
// "(think)", and a decision further needs a time that has not been decided on yet.
TEST_F( TrainerFixture, SynchronousModeAnswersEachThinkOnce )
{
    startRegistered();
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // Changes the process-wide ServerParam instance, so the mode has to be set back at the end, or
    // later tests in the same process would run synchronously as well.
    feed( { "(server_param (synch_mode 1))" } );
    ASSERT_TRUE( ServerParam::instance().synchMode() );

    // A new time without a think: no decision and no "(done)" may follow, although the same
    // picture would trigger a decision in the normal mode.
    feed( { see_global( 0 ) } );
    EXPECT_TRUE( trainer.M_actions.empty() );
    EXPECT_TRUE( sent().empty() );

    feed( { see_global( 0 ), "(think)" } );
    EXPECT_EQ( 1u, trainer.M_actions.size() );
    EXPECT_EQ( ( std::vector< std::string >{ "(done)" } ), sent() );

    feed( { see_global( 0 ) } );
    EXPECT_TRUE( sent().empty() );

    // This think comes in a batch of its own and uses the time opened by the picture before it, so
    // the count goes from 1 to 2.
    feed( { "(think)" } );
    EXPECT_EQ( 2u, trainer.M_actions.size() );
    EXPECT_EQ( ( std::vector< std::string >{ "(done)" } ), sent() );

    // a think without a new time still gets its done, without a decision
    feed( { "(think)" } );
    EXPECT_EQ( 2u, trainer.M_actions.size() );
    EXPECT_EQ( ( std::vector< std::string >{ "(done)" } ), sent() );
    ServerParam::instance().parse( "(server_param (synch_mode 0))", 9.4 );
    // Ends both captures, since gtest allows one capture per stream at a time and the next test
    // could not start its own.
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
}

// Runs every row twice, first through the typed operation and then by sending the text it left,
// and expects the same log line and the same datagram both times.
TEST_F( TrainerFixture, EveryCommandOperationSendsItsExactText )
{
    startRegistered();
    // the server announces 18 player types, as a current one does
    feed( { "(player_param (player_types 18))" } );
    struct Case {
        // Wrapped in a function so that the call happens inside the loop, after the captures have
        // started, and not while the table is being built.
        std::function< bool() > send;
        const char * text; // nullptr: refused, nothing sent and nothing printed on stdout
        // The whole expected stderr text; it is empty for commands that are sent.
        const char * err;
    };
    // The rows sit on both sides of the limits: uniform number 11 passes and 12 does not, and with
    // 18 types counted from 0 the id 17 passes and 18 does not. A velocity with even one component
    // at ERROR_VALUE is left out whole, so such a ball move ends after the position.
    const Case cases[] = {
        { [&] { return trainer.doMovePlayer( "alpha", 1, Vector2D( 20, -0.5 ), AngleDeg( 180 ) ); },
          "(move (player alpha 1) 20 -0.5 180)", "" },
        { [&] { return trainer.doMovePlayer( "alpha", 11, Vector2D( 20, -0.5 ) ); }, "(move (player alpha 11) 20 -0.5)",
          "" },
        { [&] { return trainer.doMovePlayer( "alpha", 0, Vector2D( 1, 1 ) ); }, nullptr,
          "TranierMovePlayerCommand: illegal uniform number\n" },
        { [&] { return trainer.doMovePlayer( "alpha", 12, Vector2D( 1, 1 ), AngleDeg( 0 ) ); }, nullptr,
          "TranierMovePlayerCommand: illegal uniform number\n" },
        { [&] { return trainer.doMoveBall( Vector2D( 0, 0 ), Vector2D( 0, 0 ) ); }, "(move (ball) 0 0 0 0 0)", "" },
        { [&] { return trainer.doMoveBall( Vector2D( 0.1234567, 1234567.0 ), Vector2D::INVALIDATED ); },
          "(move (ball) 0.123457 1.23457e+06)", "" },
        { [&] { return trainer.doMoveBall( Vector2D( -0.0, 0 ), Vector2D( 1.5, Vector2D::ERROR_VALUE ) ); },
          "(move (ball) -0 0)", "" },
        { [&] { return trainer.doChangeMode( PM_PlayOn ); }, "(change_mode play_on)", "" },
        { [&] { return trainer.doChangeMode( static_cast< PlayMode >( 50 ) ); }, "(change_mode illegal_defense_l)",
          "" },
        { [&] { return trainer.doChangeMode( PM_Null ); }, nullptr, "TrainerChangeModeCommand: illegal play mode 0\n" },
        { [&] { return trainer.doChangeMode( PM_MAX ); }, nullptr, "TrainerChangeModeCommand: illegal play mode 52\n" },
        { [&] { return trainer.doRecover(); }, "(recover)", "" },
        { [&] { return trainer.doKickOff(); }, "(start)", "" },
        { [&] { return trainer.doEar( true ); }, "(ear on)", "" },
        { [&] { return trainer.doEye( false ); }, "(eye off)", "" },
        { [&] { return trainer.doTeamNames(); }, "(team_names)", "" },
        { [&] { return trainer.doLook(); }, "(look)", "" },
        { [&] { return trainer.doCheckBall(); }, "(check_ball)", "" },
        { [&] { return trainer.doSay( "move player" ); }, "(say move player)", "" },
        { [&] { return trainer.doChangePlayerType( "alpha", 3, 7 ); }, "(change_player_type alpha 3 7)", "" },
        { [&] { return trainer.doChangePlayerType( "alpha", 3, 17 ); }, "(change_player_type alpha 3 17)", "" },
        { [&] { return trainer.doChangePlayerType( "alpha", 3, 18 ); }, nullptr,
          "TranierChangePlayerTypeCommand: illegal type Id18\n" },
        { [&] { return trainer.doChangePlayerType( "alpha", 3, -1 ); }, nullptr,
          "TranierChangePlayerTypeCommand: illegal type Id-1\n" },
    };
    for ( const Case & c : cases )
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool ok = c.send();
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        const std::vector< std::string > wire = sent( 20 );
        if ( c.text )
        {
            EXPECT_TRUE( ok ) << c.text;
            EXPECT_EQ( std::string( "OK send command [" ) + c.text + "]\n", out );
            EXPECT_EQ( std::vector< std::string >{ c.text }, wire );
        }
        else
        {
            // A refused command gives false and leaves stdout empty; it does not print the failure
            // line that a command gets when it cannot be sent.
            EXPECT_FALSE( ok ) << c.err;
            EXPECT_EQ( "", out );
            EXPECT_TRUE( wire.empty() );
        }
        EXPECT_EQ( c.err, err );

        // the text it left is the command's, and sent again it is the same
        // command with the same log line; a refused command left none
        EXPECT_EQ( c.text ? c.text : "", trainer.lastCommandText() );
        // A copy, so that the pointer handed to sendCommandText() stays valid even if the trainer
        // replaces its stored text during the call.
        const std::string again = trainer.lastCommandText();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // An empty text is refused as well, silently. That is why the output and datagrams of a
        // refused row match the first attempt here too.
        EXPECT_EQ( c.text != nullptr, trainer.sendCommandText( again.c_str() ) );
        EXPECT_EQ( out, testing::internal::GetCapturedStdout() );
        EXPECT_EQ( "", testing::internal::GetCapturedStderr() );
        EXPECT_EQ( wire, sent( 20 ) );
    }
}

// A valid command that cannot leave the client returns false and is logged with its text, in
// contrast to a refused one, which has no text to log.
TEST( TrainerCommandFailureTest, UnsentCommandIsReported )
{
    BasicClient client; // never connected: nothing can be sent
    vesk_test::RecordingTrainer trainer;
    const char * argv[] = { "trainer" };
    ASSERT_TRUE( trainer.init( &client, 1, argv ) );
    testing::internal::CaptureStdout();
    EXPECT_FALSE( trainer.doLook() );
    EXPECT_EQ( "failed to send command [(look)]\n", testing::internal::GetCapturedStdout() );
}

// Commands and replies have separate logs, both std::cout at first. Changing or removing them must
// affect the printing alone, not the sending or the reading of replies.
TEST_F( TrainerFixture, CommandAndReplyLogsGoWhereTheyAreSet )
{
    startRegistered();
    CountingBuffer command_buf;
    CountingBuffer reply_buf;
    std::ostream command_log( &command_buf );
    std::ostream reply_log( &reply_buf );
    EXPECT_EQ( &std::cout, trainer.commandLog() );
    EXPECT_EQ( &std::cout, trainer.replyLog() );
    trainer.setCommandLog( &command_log );
    trainer.setReplyLog( &reply_log );

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_TRUE( trainer.doLook() );
    // No picture has come yet, so the log lines carry the start time [0, 0]. The answer to look is
    // cut to "(ok look ...", while the team names are logged in full.
    feed( { "(ok look 0 ((b) 0 0))", "(ok team_names (team l A) (team r B))", "(error unknown_command)" } );
    EXPECT_EQ( "", testing::internal::GetCapturedStdout() );
    // an error reply is a diagnostic, whatever the logs
    EXPECT_EQ( "trainer: [0, 0] recv (error unknown_command)\n", testing::internal::GetCapturedStderr() );
    EXPECT_EQ( "OK send command [(look)]\n", command_buf.str() );
    EXPECT_EQ( "trainer: [0, 0] recv (ok look ...\n"
               "trainer: [0, 0] recv (ok team_names (team l A) (team r B))\n",
               reply_buf.str() );
    // written per line, flushed at the end of the batch
    EXPECT_GE( command_buf.M_syncs, 1 );
    EXPECT_GE( reply_buf.M_syncs, 1 );
    EXPECT_EQ( "B", trainer.world().teamNameRight() );

    // no log at all: the commands still go out, the replies are still read
    trainer.setCommandLog( nullptr );
    trainer.setReplyLog( nullptr );
    // Takes the "(look)" that is still waiting off the wire, so that the next sent() holds nothing
    // but "(recover)".
    sent();
    testing::internal::CaptureStdout();
    EXPECT_TRUE( trainer.doRecover() );
    feed( { "(ok recover)", "(ok team_names (team l C) (team r D))" } );
    // Shows that nullptr really means no log and does not fall back to std::cout.
    EXPECT_EQ( "", testing::internal::GetCapturedStdout() );
    EXPECT_EQ( std::vector< std::string >{ "(recover)" }, sent() );
    EXPECT_EQ( "D", trainer.world().teamNameRight() );
}

// Alternates a command that upsets its stream with ordinary moves, so that any state carried over
// shows up in the move that follows.
TEST_F( TrainerFixture, EachCommandIsWrittenInTheProtocolsFormat )
{
    startRegistered();
    std::ostringstream log;
    trainer.setCommandLog( &log );
    // whatever a command does to the stream it is given, the next one
    // starts from a fresh stream's format
    EXPECT_TRUE( trainer.sendCommand( MessyCommand() ) );
    EXPECT_TRUE( trainer.doMoveBall( Vector2D( 0.1234567, -3.0 ), Vector2D( 1e-7, 2.5 ) ) );
    EXPECT_TRUE( trainer.sendCommand( MessyCommand() ) );
    EXPECT_TRUE( trainer.doMovePlayer( "alpha", 3, Vector2D( 100.0, -0.0 ), AngleDeg( 45.5 ) ) );
    // Had the first command's format been kept, 0.1234567 would read +0,12. A fresh stream writes
    // six significant digits, drops the zeros of -3.0 and uses the exponent form for 1e-7.
    const std::vector< std::string > expected = { "****(say +1,50)", "(move (ball) 0.123457 -3 0 1e-07 2.5)",
                                                  "****(say +1,50)", "(move (player alpha 3) 100 -0 45.5)" };
    EXPECT_EQ( expected, sent() );
    std::string lines;
    for ( const std::string & t : expected ) lines += "OK send command [" + t + "]\n";
    EXPECT_EQ( lines, log.str() );
}

// Puts a LeavingTrainer in the fixture's place for the trainer, so start, feed and sent work as in
// the other tests.
typedef vesk_test::TrainerFixtureT< LeavingTrainer > LeavingTrainerTest;

TEST_F( LeavingTrainerTest, ByeEndsTheSession )
{
    startRegistered();
    std::ostringstream log;
    trainer.setCommandLog( &log );
    ASSERT_TRUE( client.isServerAlive() );
    // The picture opens [0, 1], which brings the one decision in which the trainer says goodbye.
    feed( { see_global( 0 ) } );
    EXPECT_TRUE( trainer.M_bye_sent );
    EXPECT_EQ( std::vector< std::string >{ "(bye)" }, sent() );
    EXPECT_EQ( "OK send command [(bye)]\n", log.str() );
    // The bye alone marks the server as gone; no silence and no reply from the server is needed.
    EXPECT_FALSE( client.isServerAlive() );

    // the loop's end: finalize sends nothing more
    testing::internal::CaptureStderr();
    trainer.handleExit();
    EXPECT_EQ( "trainer: finished.\n", testing::internal::GetCapturedStderr() );
    EXPECT_TRUE( sent().empty() );
}

// The decision calls doBye() while the think is still unanswered. The "(done)" must go out before
// the "(bye)", and must not be repeated after the decision returns.
TEST_F( LeavingTrainerTest, ByeAnswersAPendingThinkFirst )
{
    startRegistered();
    trainer.setCommandLog( nullptr );
    testing::internal::CaptureStderr();
    feed( { "(server_param (synch_mode 1))" } );
    testing::internal::GetCapturedStderr();
    feed( { see_global( 0 ), "(think)" } );
    ServerParam::instance().parse( "(server_param (synch_mode 0))", 9.4 );
    EXPECT_EQ( 1u, trainer.M_actions.size() );
    EXPECT_EQ( ( std::vector< std::string >{ "(done)", "(bye)" } ), sent() );
    EXPECT_FALSE( client.isServerAlive() );
}

TEST( TrainerByeTest, LoopEndsAfterTheBatchAndFinalizeRuns )
{
    // the whole loop: run() returns by itself once the trainer has left
    vesk_test::UdpPeer init_port;
    // A second socket plays the server's own port, so the replies come from a different port than
    // the one the init was sent to.
    vesk_test::UdpPeer server;
    BasicClient client;
    LeavingTrainer trainer;
    trainer.setCommandLog( nullptr );
    const std::string port = std::to_string( init_port.port() );
    const char * argv[] = { "trainer", "--port", port.c_str(), "--server_wait_seconds", "30" };
    ASSERT_TRUE( trainer.init( &client, 5, argv ) );
    testing::internal::CaptureStderr();
    // run() blocks until the session ends, so it gets a thread of its own while this one plays the
    // server. The lambda refers to local objects, which the join keeps alive long enough.
    std::thread loop( [&] { client.run( &trainer ); } );
    Datagram d;
    // The init is needed for its sender's port, as the two messages below have to be addressed to
    // it.
    ASSERT_TRUE( init_port.receive( &d, 5000 ) );
    server.sendText( d.from_port, "(init ok)" );
    server.sendText( d.from_port, see_global( 0 ) );
    // Must come before the checks: it proves that run() returned by itself, and the output and
    // datagrams are complete from here on.
    loop.join();
    EXPECT_EQ( "trainer: send init\ntrainer: finished.\n", testing::internal::GetCapturedStderr() );
    std::vector< std::string > texts;
    while ( server.receive( &d, 200 ) ) texts.push_back( d.text() );
    EXPECT_EQ( ( std::vector< std::string >{ "(eye on)", "(ear on)", "(bye)" } ), texts );
}

namespace {

//! records the replies it is given, as a scenario sees them
class ReplyTrainer : public vesk_test::RecordingTrainer {
public:
    std::vector< std::string > M_replies;

protected:
    // The string made from msg is a copy, so the entries stay valid after the call.
    void onReply( const char * msg ) override { M_replies.push_back( msg ); }
};

typedef vesk_test::TrainerFixtureT< ReplyTrainer > ReplyTrainerTest;

// Takes the ball's x as text so that a message can carry "nan" or "-1e999", which a number
// converted by the test could not express in that form.
std::string
see_ball( const long cycle, const std::string & x )
{
    return "(see_global " + std::to_string( cycle ) + " ((g r) 52.5 0) ((g l) -52.5 0) ((b) " + x + " 0 0 0))";
}

} // namespace

TEST_F( ReplyTrainerTest, LostDatagramsAtRegistrationAreAskedForAgain )
{
    start( { "--server_wait_seconds", "5" } );

    // nobody answers: the init goes out again after half a second of silence
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // 400 ms is still below the half second and must stay quiet; the 500 ms of the next call reach
    // it. The captured text holds one message for the two calls.
    trainer.handleTimeout( 4, 400 );
    trainer.handleTimeout( 5, 500 );
    EXPECT_EQ( "trainer: no reply to init yet; sending it again\n", testing::internal::GetCapturedStderr() );
    Datagram init;
    ASSERT_TRUE( init_port.receive( &init ) );
    EXPECT_EQ( "(init (version 9.4))", init.text() );

    // "(init ok)" is lost, the parameters that follow it come: the server has taken the trainer
    testing::internal::CaptureStderr();
    // Parameters arriving without an "(init ok)" are taken as proof of registration, and the usual
    // two requests follow.
    feed( { "(server_param (synch_mode 0))" } );
    EXPECT_NE( std::string::npos, testing::internal::GetCapturedStderr().find( "the reply to init was lost" ) );
    EXPECT_TRUE( trainer.isRegistered() );
    EXPECT_EQ( ( std::vector< std::string >{ "(eye on)", "(ear on)" } ), sent() );

    // "(ear on)" is answered by nobody, "(eye on)" by a see_global: a
    // second later only the ear is asked for again; its late answer is the
    // trainer's own, not the scenario's
    feed( { see_global( 0 ) } );
    // A real pause is needed, because the second before asking again is measured by the clock and
    // not by the values given to handleTimeout(). The extra 100 ms are a margin.
    std::this_thread::sleep_for( std::chrono::milliseconds( 1100 ) );
    testing::internal::CaptureStderr();
    feed( { see_global( 1 ) } );
    EXPECT_NE( std::string::npos,
               testing::internal::GetCapturedStderr().find( "(ear on) not confirmed; asking again" ) );
    EXPECT_EQ( std::vector< std::string >{ "(ear on)" }, sent() );
    feed( { "(ok ear on)", "(ok move)" } );
    EXPECT_EQ( std::vector< std::string >{ "(ok move)" }, trainer.M_replies );
    // Once "(ear on)" has been confirmed, the same pause must not bring another request.
    std::this_thread::sleep_for( std::chrono::milliseconds( 1100 ) );
    trainer.handleTimeout( 1, 100 );
    EXPECT_TRUE( sent().empty() );
    testing::internal::GetCapturedStdout();
}

TEST_F( TrainerFixture, AnEyeThatShowsNothingIsAskedForAgain )
{
    startRegistered( { "--use_ear", "off" } );
    // startRegistered answered "(eye on)"; a server that lost the command itself never does
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // A second client and trainer with their own ports are needed, because the fixture's trainer
    // already has its eye confirmed.
    BasicClient other;
    vesk_test::UdpPeer init2;
    vesk_test::UdpPeer server2;
    vesk_test::RecordingTrainer blind;
    const std::string port = std::to_string( init2.port() );
    const char * argv[] = { "trainer", "--port", port.c_str(), "--use_ear", "off" };
    ASSERT_TRUE( blind.init( &other, 5, argv ) );
    ASSERT_TRUE( blind.handleStart() );
    Datagram d;
    ASSERT_TRUE( init2.receive( &d ) );
    server2.sendText( d.from_port, "(init ok)" );
    // Waits until the reply can be read; otherwise handleMessage() might run before the datagram
    // has arrived and leave the trainer unregistered.
    vesk_test::wait_readable( other.socket()->fd(), 2000 );
    blind.handleMessage();
    ASSERT_TRUE( server2.receive( &d ) );
    EXPECT_EQ( "(eye on)", d.text() );
    std::this_thread::sleep_for( std::chrono::milliseconds( 1100 ) );
    // Just 100 ms of silence are reported here, yet the request is repeated, as the pause above is
    // what counts.
    blind.handleTimeout( 1, 100 );
    ASSERT_TRUE( server2.receive( &d ) );
    EXPECT_EQ( "(eye on)", d.text() );
    EXPECT_NE( std::string::npos,
               testing::internal::GetCapturedStderr().find( "no see_global since (eye on); asking again" ) );
    testing::internal::GetCapturedStdout();
}

TEST_F( TrainerFixture, SeeGlobalChecksDropWhatCannotBeRight )
{
    startRegistered();
    trainer.setSeeGlobalChecks( true );
    testing::internal::CaptureStderr();
    // The steps build on each other: each starts from the state the one before left. A picture
    // with a wrong cycle changes nothing, while one with a wrong number moves the cycle and keeps
    // the old ball.
    const struct {
        std::string text;
        long cycle;    // the trainer's cycle afterwards
        double ball_x; // the world model's ball afterwards
    } steps[] = {
        { see_ball( 10, "1" ), 10, 1.0 },
        { see_ball( 9, "2" ), 10, 1.0 },        // backwards
        { see_ball( 5000, "3" ), 10, 1.0 },     // too far ahead
        { see_ball( LONG_MAX, "3" ), 10, 1.0 }, // no server counts so far
        { see_ball( 11, "nan" ), 11, 1.0 },     // the cycle counts, the picture does not
        { see_ball( 12, "1.2e38" ), 12, 1.0 },
        { see_ball( 13, "-1e999" ), 13, 1.0 },
        { "(see_global inf ((b) 4 0 0 0))", 13, 1.0 }, // no cycle at all
        { see_ball( 14, "4" ), 14, 4.0 },
        // the referee's message of cycle 16 came before the picture of 15: too late
        { "(hear 16 referee play_on)", 16, 4.0 },
        { see_ball( 15, "8" ), 16, 4.0 },
        { see_ball( 16, "4" ), 16, 4.0 },
        // the server's clock really moved on: three in a row are followed
        { see_ball( 3000, "5" ), 16, 4.0 },
        { see_ball( 3000, "5" ), 16, 4.0 },
        { see_ball( 3001, "6" ), 3001, 6.0 },
        { see_ball( 3002, "7" ), 3002, 7.0 },
    };
    for ( const auto & s : steps )
    {
        SCOPED_TRACE( s.text );
        feed( { s.text } );
        EXPECT_EQ( s.cycle, trainer.currentTime().cycle() );
        EXPECT_EQ( s.ball_x, trainer.world().ballPos().x );
    }
    const std::string err = testing::internal::GetCapturedStderr();
    // The seven are 9, 5000, LONG_MAX, the one without a readable cycle, the late 15 and the first
    // two pictures of 3000. The third in that row, 3001, is accepted and not counted.
    EXPECT_EQ( 7, trainer.droppedSeeGlobals( TrainerAgent::BAD_CYCLE ) );
    // These are "nan" and "-1e999", which is too large for a double; 1.2e38 is finite and so falls
    // under the bounds instead.
    EXPECT_EQ( 2, trainer.droppedSeeGlobals( TrainerAgent::NON_FINITE ) );
    EXPECT_EQ( 1, trainer.droppedSeeGlobals( TrainerAgent::OUT_OF_BOUNDS ) );
    // one warning per kind, and one for the clock that moved
    std::size_t warnings = 0;
    for ( std::size_t p = err.find( "***WARNING***" ); p != std::string::npos; p = err.find( "***WARNING***", p + 1 ) )
    {
        ++warnings;
    }
    // Ten pictures were dropped but three kinds give three warnings, and the clock that moved adds
    // the fourth.
    EXPECT_EQ( 4u, warnings ) << err;
    EXPECT_NE( std::string::npos, err.find( "moved from cycle 16 to 3001; following it" ) ) << err;
}

TEST_F( TrainerFixture, SynchronousThinkLostIsAnsweredAfterASilentInterval )
{
    startRegistered();
    std::ostringstream log;
    trainer.setCommandLog( &log );
    feed( { "(server_param (synch_mode 1))" } );
    feed( { see_global( 0 ), "(think)" } );
    EXPECT_EQ( std::vector< std::string >{ "(done)" }, sent() );

    // the see_global of cycle 1 comes, its (think) does not: after a silent
    // interval the trainer decides and answers as if it had
    feed( { see_global( 1 ) } );
    EXPECT_TRUE( sent().empty() );
    // A silent interval stands in for the lost think: the trainer decides for [1, 0] and sends its
    // "(done)".
    trainer.handleTimeout( 1, 100 );
    EXPECT_EQ( std::vector< std::string >{ "(done)" }, sent() );
    EXPECT_EQ( GameTime( 1, 0 ), trainer.M_actions.back() );
    // a lost (done) is not sent again: a late one could end the next cycle early
    trainer.handleTimeout( 2, 200 );
    EXPECT_TRUE( sent().empty() );
    ServerParam::instance().parse( "(server_param (synch_mode 0))", 9.4 );
}

// After the bye, other commands are refused, a second doBye() reports success without sending, and
// a second finalize() adds nothing. The wire therefore holds a single "(bye)".
TEST_F( TrainerFixture, ByeOnExitLeavesOnceAndNothingFollows )
{
    startRegistered();
    trainer.setByeOnExit( true );
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    trainer.finalize(); // as after a signal: the loop did not end by itself
    EXPECT_EQ( std::vector< std::string >{ "(bye)" }, sent() );
    EXPECT_TRUE( trainer.byeSent() );
    EXPECT_FALSE( trainer.doMoveBall( Vector2D( 0.0, 0.0 ), Vector2D( 0.0, 0.0 ) ) );
    EXPECT_TRUE( trainer.doBye() );
    trainer.finalize();
    EXPECT_TRUE( sent().empty() );
    EXPECT_EQ( TrainerAgent::SessionEnd::BYE, trainer.sessionEnd() );
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
}
