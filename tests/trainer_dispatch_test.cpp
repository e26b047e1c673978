// Message dispatch: every message kind, its log line and its state change.

#include "support/trainer_fixture.h"

#include <vesk/simparam/server_param.h>
#include <vesk/world/global_visual_sensor.h>

#include <gtest/gtest.h>

using namespace vesk;
using vesk_test::TrainerFixture;

namespace {

// Feeds server messages as strings into a trainer's parse() and checks the text written to stdout
// and stderr as well as the state left in the trainer, its world model, the client and the server
// parameters. DispatchTest::parse() wraps one call in a capture of both streams and returns them
// as an Output. The tests call startRegistered() first, except the one on init replies, which
// builds a new client and trainer for each case. Within a test the messages act on the same
// trainer in turn, so later expectations rest on the time, play mode and names that earlier
// messages left.
struct Output {
    std::string out;
    std::string err;
};

// The trainer, the client, startRegistered() and feed() come from the base fixture; this class
// adds only the captured parse.
class DispatchTest : public TrainerFixture {
protected:
    // Googletest allows one capture per stream at a time, so this must not be called while a test
    // holds a capture of its own. The card test below keeps stderr captured over many messages and
    // therefore goes through feed().
    Output parse( const std::string & msg )
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        trainer.parse( msg.c_str() );
        Output o;
        // Reading the captured text also ends the capture, so both streams are restored before the
        // next call.
        o.out = testing::internal::GetCapturedStdout();
        o.err = testing::internal::GetCapturedStderr();
        return o;
    }
};

} // namespace

// All rows go to one trainer, one after another. The times that can be read are all 0, so the
// clock stays at [0, 0] and that prefix holds for every row that logs one.
TEST_F( DispatchTest, LogLinesOfEachKind )
{
    startRegistered();
    struct Case {
        const char * msg;
        const char * out;
        const char * err;
    };
    // Plain (ok ...) replies are logged to stdout, while errors, warnings, scores and unsupported
    // messages go to stderr. The kind must match exactly: "(think)" is silent, but "(think )" with
    // one blank more is unsupported. The look and check_ball replies are cut to "...", and "(ok
    // compression x)" writes nothing at all. Card texts are read up to the player number:
    // yellow_card_l_5 is accepted, red_card_r_12 is an unknown text.
    const Case cases[] = {
        { "(think)", "", "" },
        { "(thinking)", "", "trainer:[0, 0] received unsupported Message : [(thinking)]\n" },
        { "(think )", "", "trainer:[0, 0] received unsupported Message : [(think )]\n" },
        { "(see_global)", "", "trainer:[0, 0] received unsupported Message : [(see_global)]\n" },
        { "", "", "trainer:[0, 0] received unsupported Message : []\n" },
        { "(score 10 1 0)", "", "trainer: [0, 0] recv score (score 10 1 0)\n" },
        { "(error illegal_command_form)", "", "trainer: [0, 0] recv (error illegal_command_form)\n" },
        { "(warning no_such_player)", "", "trainer: [0, 0] recv (warning no_such_player)\n" },
        { "(ok look 0 ((g l) -52.5 0))", "trainer: [0, 0] recv (ok look ...\n", "" },
        { "(ok check_ball 0 in_field)", "trainer: [0, 0] recv (ok check_ball ...\n", "" },
        { "(ok eye on)", "trainer: [0, 0] recv (ok eye on)\n", "" },
        { "(ok ear off)", "trainer: [0, 0] recv (ok ear off)\n", "" },
        { "(ok move)", "trainer: [0, 0] recv (ok move)\n", "" },
        { "(ok compression x)", "", "" },
        { "(ok compression)", "trainer: [0, 0] recv (ok compression)\n", "" },
        { "(see_global x)", "", "trainer: time parse error msg=[(see_global x)]\n" },
        { "(hear referee)", "", "trainer: time parse error msg=[(hear referee)]\n" },
        { "(change_player_type 3 5)", "", "trainer: [0, 0] ***ERROR*** parse error. (change_player_type 3 5)\n" },
        { "(hear 0 referee )", "", "trainer: [0, 0] playmode scan error. (hear 0 referee )\n" },
        // a text that is no play mode, card or notice may hide a change of
        // the server's clock: one warning line
        { "(hear 0 referee no_such_mode)", "",
          "trainer: [0, 0] ***WARNING*** unknown referee message [no_such_mode]\n" },
        { "(hear 0 referee yellow_card_l_5)", "", "" },
        { "(hear 0 referee red_card_r_12)", "",
          "trainer: [0, 0] ***WARNING*** unknown referee message [red_card_r_12]\n" },
        { "(hear 0 referee training Keepaway 1)", "", "" },
        // what a trainer says comes back quoted, as heard from the referee
        { "(hear 0 referee \"move player\")", "", "" },
        { "(hear 0 (p \"B\" 2) 10 hello)", "", "" },
        { "(hear 0 self hello)", "", "" },
    };
    for ( const Case & c : cases )
    {
        const Output o = parse( c.msg );
        // One side is a std::string, so this compares the characters and not the pointers. The
        // message is appended to tell which row failed.
        EXPECT_EQ( c.out, o.out ) << c.msg;
        EXPECT_EQ( c.err, o.err ) << c.msg;
    }
    // Once the trainer is registered, an (error ...) message is only logged. Before registration
    // the same "(error illegal_command_form)" ends the trainer, as
    // InitFailuresAndRefusalsEndTheTrainer shows.
    EXPECT_TRUE( client.isServerAlive() );
    // Rows whose time cannot be parsed, such as "(see_global x)", must leave the clock untouched.
    EXPECT_EQ( GameTime( 0, 0 ), trainer.currentTime() );
}

TEST_F( DispatchTest, RefereeInBothHearForms )
{
    startRegistered();
    // The cycle may stand before or after the sender. The second message leaves the kick-off of
    // the left side at cycle 2, which the checks further down rely on.
    for ( const char * msg : { "(hear 1 referee play_on)", "(hear referee 2 kick_off_l)" } )
    {
        const Output o = parse( msg );
        EXPECT_EQ( "", o.err ) << msg;
    }
    // a sender in parentheses gives the time, but the play mode is read
    // only from the two plain forms
    const Output o = parse( "(hear (referee) 3 play_on)" );
    // The prefix already shows [3, 0]: the clock is moved to the message's cycle before the scan
    // of the play mode fails.
    EXPECT_EQ( "trainer: [3, 0] playmode scan error. (hear (referee) 3 play_on)\n", o.err );
    EXPECT_EQ( GameTime( 3, 0 ), trainer.currentTime() );
    // The failed scan keeps the whole previous mode, so type, side and time are still those of
    // cycle 2 although the clock says 3.
    EXPECT_EQ( GameMode::KICK_OFF, trainer.gameMode().type() );
    EXPECT_EQ( LEFT, trainer.gameMode().side() );
    EXPECT_EQ( GameTime( 2, 0 ), trainer.gameMode().time() );

    // The number at the end of the goal text is the score of that side, so goal_r_1 gives 1 for
    // the right team.
    parse( "(hear 4 referee goal_r_1)" );
    EXPECT_EQ( 1, trainer.gameMode().scoreRight() );
    EXPECT_TRUE( client.isServerAlive() );

    // The client was still alive just above, so it is time_over that ends the connection state
    // here.
    parse( "(hear 6000 referee time_over)" );
    EXPECT_FALSE( client.isServerAlive() );
}

TEST_F( DispatchTest, CardsAreCountedPerPlayerAndTheClockFollowsEveryMode )
{
    startRegistered();
    // Builds a picture with both goals and a resting ball but no players; only the cycle differs
    // between calls.
    const auto see = []( const int cycle ) {
        return "(see_global " + std::to_string( cycle ) + " ((g r) 52.5 0) ((g l) -52.5 0) ((b) 0 0 0 0))";
    };

    // as the real server announces a charge foul with a yellow card: the
    // foul stops its clock, see_global messages of the same cycle follow
    // until the free kick runs it again
    feed( { "(hear 0 referee kick_off_l)", "(hear 1 referee play_on)" } );
    // This capture stays open until the end of the sequence, so that one check can prove that none
    // of these messages caused a warning.
    testing::internal::CaptureStderr();
    feed( { see( 10 ) } );
    EXPECT_EQ( GameTime( 10, 0 ), trainer.currentTime() );
    // The first picture of cycle 11 arrives while play is on and gives (11, 0). The foul then
    // stops the clock, and the card after it must not start it again.
    feed( { see( 11 ), "(hear 11 referee foul_charge_l)", "(hear 11 referee yellow_card_l_5)" } );
    feed( { see( 11 ) } );
    // With the clock stopped, a repeated cycle raises the second number: the next two pictures of
    // cycle 11 give (11, 1) and (11, 2).
    EXPECT_EQ( GameTime( 11, 1 ), trainer.currentTime() );
    feed( { see( 11 ) } );
    EXPECT_EQ( GameTime( 11, 2 ), trainer.currentTime() );
    feed( { see( 12 ), "(hear 12 referee free_kick_r)" } );
    feed( { see( 13 ) } );
    // After the free kick a new cycle starts with the second number back at 0.
    EXPECT_EQ( GameTime( 13, 0 ), trainer.currentTime() );

    // illegal defense stops the clock as well; a second yellow card is
    // followed by the red one
    feed( { "(hear 13 referee illegal_defense_r)", see( 13 ), "(hear 13 referee yellow_card_l_5)",
            "(hear 13 referee red_card_l_5)", "(hear 13 referee red_card_r_11)" } );
    EXPECT_EQ( GameTime( 13, 1 ), trainer.currentTime() );
    EXPECT_EQ( "", testing::internal::GetCapturedStderr() );

    // Yellow and red cards are counted apart: player 5 on the left got two yellow cards, at cycles
    // 11 and 13, and then one red.
    EXPECT_EQ( 2, trainer.world().yellowCards( LEFT, 5 ) );
    EXPECT_EQ( 1, trainer.world().redCards( LEFT, 5 ) );
    // The same number on the other side has its own count. The neutral side and the number 12 can
    // also be asked for and give 0.
    EXPECT_EQ( 0, trainer.world().yellowCards( RIGHT, 5 ) );
    EXPECT_EQ( 1, trainer.world().redCards( RIGHT, 11 ) );
    EXPECT_EQ( 0, trainer.world().redCards( NEUTRAL, 11 ) );
    EXPECT_EQ( 0, trainer.world().yellowCards( LEFT, 12 ) );
    // The three card messages after the illegal defense are no play modes and must not replace it.
    EXPECT_EQ( GameMode::ILLEGAL_DEFENSE, trainer.gameMode().type() );
}

TEST_F( DispatchTest, OwnSayEchoIsNoRefereeAnnouncement )
{
    // below protocol 7 the echo of the trainer's say is not quoted
    startRegistered( { "-v", "6" } );
    // doSay() may write to stdout; the text is caught and dropped because only the handling of the
    // echo is tested.
    testing::internal::CaptureStdout();
    ASSERT_TRUE( trainer.doSay( "move player" ) );
    testing::internal::GetCapturedStdout();
    // Sets a known play mode, so that the check below can show that the echo did not change it.
    parse( "(hear referee 0 kick_off_l)" );
    // The echo has the same form as a referee announcement, and only the remembered text tells
    // them apart. The whole text counts: "move players", one letter longer, gets the warning.
    const Output o = parse( "(hear referee 0 move player)" );
    EXPECT_EQ( "", o.err );
    EXPECT_EQ( GameMode::KICK_OFF, trainer.gameMode().type() );
    // a text it did not say is still unknown
    EXPECT_EQ( "trainer: [0, 0] ***WARNING*** unknown referee message [move players]\n",
               parse( "(hear referee 0 move players)" ).err );
}

TEST_F( DispatchTest, InitFailuresAndRefusalsEndTheTrainer )
{
    const std::string init_failed = "trainer: Failed to init trainer.. init reply message=[";
    const std::string refused = "the server refused the trainer: ";
    // An empty err marks a refusal, whose texts are put together in the loop from the refused
    // prefix and the message. For the other rows registrationFailure() is the bare message, while
    // the log adds init_failed in front.
    const struct {
        std::string msg;
        std::string err;     // what the trainer writes
        std::string failure; // registrationFailure()
    } cases[] = {
        { "(init error)", init_failed + "(init error)]\n", "(init error)" },
        { "(reconnect 3)", init_failed + "(reconnect 3)]\n", "(reconnect 3)" },
        { "(init no_more_team_or_player_or_goalie)", init_failed + "(init no_more_team_or_player_or_goalie)]\n",
          "(init no_more_team_or_player_or_goalie)" },
        // every refusal the real server sends to a trainer's init
        { "(error already_have_offline_coach)", "", "" },
        { "(error connected_offline_coach_without_coach_mode)", "", "" },
        { "(error illegal_command_form)", "", "" },
        { "(error illegal_client_version)", "", "" },
        { "(error socket_open_failed)", "", "" },
        { "(error connection_failed)", "", "" },
    };
    for ( const auto & c : cases )
    {
        SCOPED_TRACE( c.msg );
        const bool refusal = c.err.empty();
        // Every case needs a new client and trainer, because a failure leaves the server marked as
        // not alive and a failure text stored.
        BasicClient client;
        vesk_test::RecordingTrainer t;
        const char * argv[] = { "trainer" };
        ASSERT_TRUE( t.init( &client, 1, argv ) );
        // Set by hand, so that the false expected below can only come from the message. The
        // capture starts after init() and holds only what parse() writes.
        client.setServerAlive( true );
        testing::internal::CaptureStderr();
        t.parse( c.msg.c_str() );
        // For "(error connection_failed)" the log is "trainer: ***ERROR*** the server refused the
        // trainer: (error connection_failed)", and registrationFailure() is the same without the
        // "trainer: ***ERROR*** " part.
        EXPECT_EQ( refusal ? "trainer: ***ERROR*** " + refused + c.msg + "\n" : c.err,
                   testing::internal::GetCapturedStderr() );
        EXPECT_FALSE( client.isServerAlive() );
        EXPECT_FALSE( t.isRegistered() );
        EXPECT_EQ( refusal ? refused + c.msg : c.failure, t.registrationFailure() );
    }
}

TEST_F( DispatchTest, ServerParamSlowDownFactorSetsTheInterval )
{
    startRegistered();
    client.setIntervalMSec( 50 );
    // A factor of 1 leaves the interval the client already has, even though simulator_step differs
    // from it.
    parse( "(server_param (simulator_step 100)(slow_down_factor 1))" );
    EXPECT_EQ( 50, client.intervalMSec() );
    parse( "(server_param (simulator_step 100)(slow_down_factor 2))" );
    // The new interval is simulator_step times the factor, 100 * 2 = 200; doubling the old
    // interval would give 100.
    EXPECT_EQ( 200, client.intervalMSec() );
    EXPECT_EQ( 2, ServerParam::instance().slowDownFactor() );
}

TEST_F( DispatchTest, TeamNamesAndPlayerTypes )
{
    startRegistered();
    Output o = parse( "(ok team_names (team l alpha))" );
    EXPECT_EQ( "trainer: [0, 0] recv (ok team_names (team l alpha))\n", o.out );
    EXPECT_EQ( "alpha", trainer.world().teamNameLeft() );
    EXPECT_EQ( "", trainer.world().teamNameRight() );

    // A later reply may name more teams than the first: alpha stays on the left and beta is added
    // on the right.
    parse( "(ok team_names (team l alpha) (team r beta))" );
    EXPECT_EQ( "alpha", trainer.world().teamNameLeft() );
    EXPECT_EQ( "beta", trainer.world().teamNameRight() );

    // the server's reply to our change_player_type command teaches the type
    o = parse( "(ok change_player_type beta 3 5)" );
    EXPECT_EQ( "trainer: [0, 0] recv (ok change_player_type beta 3 5)\n", o.out );
    // The team name picks the side, so beta's player 3 is looked up on the right.
    EXPECT_EQ( 5, trainer.world().getPlayerType( RIGHT, 3 ) );
    parse( "(ok change_player_type alpha 11 2)" );
    EXPECT_EQ( 2, trainer.world().getPlayerType( LEFT, 11 ) );
    // A third name fits neither side once both are known, so player 1 keeps type 0 on both.
    o = parse( "(ok change_player_type gamma 1 1)" );
    EXPECT_EQ( 0, trainer.world().getPlayerType( LEFT, 1 ) );
    EXPECT_EQ( 0, trainer.world().getPlayerType( RIGHT, 1 ) );
}

// While names are missing, an unknown team takes a free side: the first one seen becomes left, the
// second right. The order of these two messages therefore decides the sides.
TEST_F( DispatchTest, ChangePlayerTypeLearnsUnknownTeams )
{
    startRegistered();
    parse( "(ok change_player_type alpha 2 4)" );
    parse( "(ok change_player_type beta 2 6)" );
    EXPECT_EQ( "alpha", trainer.world().teamNameLeft() );
    EXPECT_EQ( "beta", trainer.world().teamNameRight() );
    EXPECT_EQ( 4, trainer.world().getPlayerType( LEFT, 2 ) );
    EXPECT_EQ( 6, trainer.world().getPlayerType( RIGHT, 2 ) );
    // A player number that is not a number is reported on stderr, even for a team that is known.
    const Output o = parse( "(ok change_player_type alpha x 4)" );
    EXPECT_EQ( "trainer: [0, 0] ***ERROR*** parse error. (ok change_player_type alpha x 4)\n", o.err );
}

TEST_F( DispatchTest, CompressionReplies )
{
    startRegistered();
    // The level is logged before it is checked, so a rejected level gives two lines and the client
    // stays uncompressed.
    Output o = parse( "(ok compression 10)" );
    EXPECT_EQ( "trainer: [0, 0] set compression level 10\n"
               "***ERROR*** unsupported compression level 10\n",
               o.err );
    EXPECT_FALSE( client.isCompressed() );
    o = parse( "(ok compression 1)" );
    EXPECT_EQ( "trainer: [0, 0] set compression level 1\n", o.err );
    EXPECT_EQ( 1, client.compressionLevel() );
    EXPECT_TRUE( client.isCompressed() );
    // -1 is a valid level that switches compression off again; the client keeps -1 as its level.
    parse( "(ok compression -1)" );
    EXPECT_EQ( -1, client.compressionLevel() );
    EXPECT_FALSE( client.isCompressed() );
}

TEST_F( DispatchTest, SeeGlobalFeedsSensorAndWorldOncePerTime )
{
    startRegistered();
    const std::string msg = "(see_global 0 ((g r) 52.5 0) ((g l) -52.5 0) ((b) 1 2 0.5 0) "
                            "((p \"A\" 1 goalie) -50 0 0 0 45 10) ((p \"B\" 2) 10 5 0 0 -170 30 t))";
    const Output o = parse( msg );
    EXPECT_EQ( "", o.err );
    // The trainer already stands at (0, 0), so a picture of cycle 0 counts as a further one of
    // that cycle and gives (0, 1).
    EXPECT_EQ( GameTime( 0, 1 ), trainer.visualSensor().time() );
    EXPECT_EQ( GameTime( 0, 1 ), trainer.world().time() );
    EXPECT_EQ( 2u, trainer.visualSensor().players().size() );
    // The sensor holds both players, while the world sorts them by side and learns the team name
    // from the player entries.
    EXPECT_EQ( 1u, trainer.world().playersLeft().size() );
    EXPECT_EQ( "A", trainer.world().teamNameLeft() );
}

TEST_F( DispatchTest, SeeGlobalAfterARefereeMessageOfTheSameCycleReachesTheWorld )
{
    // the referee speaks during the step, before the picture of the new
    // cycle: both belong to cycle 7, and the world takes the picture
    startRegistered();
    parse( "(hear 6 referee play_on)" );
    parse( "(see_global 6 ((g r) 52.5 0) ((g l) -52.5 0) ((b) 1 2 0 0))" );
    parse( "(hear 7 referee drop_ball)" );
    // The referee message alone has moved the world to cycle 7, so an equal time does not prove
    // that the picture of that cycle was already taken.
    EXPECT_EQ( GameTime( 7, 0 ), trainer.world().time() );
    parse( "(see_global 7 ((g r) 52.5 0) ((g l) -52.5 0) ((b) 0 34 0 0))" );
    EXPECT_EQ( Vector2D( 0.0, 34.0 ), trainer.world().ballPos() );
    EXPECT_EQ( GameTime( 7, 0 ), trainer.world().time() );

    // a second picture of the same time is still not taken
    parse( "(see_global 7 ((g r) 52.5 0) ((g l) -52.5 0) ((b) 5 5 0 0))" );
    // The ball stays at (0, 34) and does not jump to (5, 5).
    EXPECT_EQ( Vector2D( 0.0, 34.0 ), trainer.world().ballPos() );
}
