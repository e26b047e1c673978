// The player client fed with what rcssserver 19 sent players of protocol
// 19 (tests/fixtures/rcssserver19/player_*.txt), and the readers of the
// sense_body and fullstate messages of every protocol on real and broken
// texts.

#include "support/files.h"

#include <vesk/player/body_sensor.h>
#include <vesk/player/full_state.h>
#include <vesk/player/player_client.h>
#include <vesk/simparam/player_param.h>
#include <vesk/simparam/player_type.h>
#include <vesk/simparam/server_param.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace vesk;

namespace {

// Degrees in one radian, used to bring an arm direction quoted in radians from a capture to the
// degrees the record holds.
constexpr double DEG = 180.0 / 3.14159265358979323846;

//! a capture of rcssserver 19's messages, one a line
std::vector< std::string >
capture( const std::string & name )
{
    // The macro has to be a string literal: the compiler joins it with the literal after it, and
    // only then is the name added as a std::string.
    return vesk_test::read_lines( VESK_SOURCE_DIR "/tests/fixtures/rcssserver19/" + name );
}

// Returns the first line that starts with the prefix. When there is none the test is marked as
// failed and an empty string comes back; ADD_FAILURE does not stop the test, and an ASSERT could
// not be used in a function that returns a value. Callers should therefore assert that the line
// parses before building on it.
std::string
line_of( const std::vector< std::string > & lines, const std::string & prefix )
{
    for ( const std::string & l : lines )
    {
        // compare() looks at no more than the prefix's length from the start of the line; a line
        // shorter than the prefix simply compares unequal.
        if ( l.compare( 0, prefix.size(), prefix ) == 0 ) return l;
    }
    ADD_FAILURE() << "no line " << prefix;
    return std::string();
}

// The client writes the announced parameters and player types into shared objects, which outlive
// the client itself. They are reset before each test, and replay() then feeds a whole capture
// through one client so that its state builds up as in a match.
class PlayerMessageTest : public testing::Test {
protected:
    void SetUp() override
    {
        // what an earlier test of this program announced is gone
        ServerParam::instance().setDefaultParam();
        PlayerParam::instance().setDefaultParam();
        // Assigning a new set drops the types of an earlier replay; otherwise the count of
        // received types below could include them.
        PlayerTypeSet::instance() = PlayerTypeSet();
    }

    //! the capture, one message at a time; returns the standard error output
    std::string replay( PlayerClient & client, const std::string & name )
    {
        // GoogleTest allows one capture of the standard error at a time, so nothing between this
        // line and GetCapturedStderr() may return early or start another.
        testing::internal::CaptureStderr();
        for ( const std::string & line : capture( name ) )
        {
            client.parse( line.c_str() );
        }
        return testing::internal::GetCapturedStderr();
    }
};

} // namespace

// Replays one session and then reads each part of the client: registration, parameters, referee,
// body sensor, full state, see, hear and think. The expected values belong to the end of the
// capture, where a later message has replaced the earlier one of its kind.
TEST_F( PlayerMessageTest, LeftPlayerOfProtocol19 )
{
    PlayerClient client;
    // The empty output matters as much as the values: the client reports an unreadable message on
    // the standard error, so each line of the capture was understood.
    EXPECT_EQ( "", replay( client, "player_left.txt" ) );

    EXPECT_TRUE( client.isRegistered() );
    EXPECT_EQ( LEFT, client.side() );
    EXPECT_EQ( 1, client.unum() );
    EXPECT_TRUE( client.synchSee() );
    EXPECT_EQ( 0, client.unknownCount() );
    EXPECT_EQ( 0, client.errorCount() );
    // The client's time runs ahead of its records: the see and the hear are of cycle 4, while the
    // last sense_body and fullstate, checked below, are of cycle 3.
    EXPECT_EQ( 4, client.time() );

    // the parameters: those of protocol 19 too, and the two types
    const ServerParam & sp = ServerParam::instance();
    EXPECT_DOUBLE_EQ( 3.0, sp.ballSpeedMax() );
    EXPECT_DOUBLE_EQ( 0.0, sp.minDashPower() );
    EXPECT_DOUBLE_EQ( 1.2, sp.catchableAreaL() );
    EXPECT_EQ( 18, PlayerTypeSet::instance().typeCount() );
    // The map holds the two types that were received, while typeCount() gives 18, so the two
    // numbers must not be taken for each other.
    ASSERT_EQ( 2u, PlayerTypeSet::instance().playerTypeMap().size() );
    // The kickable area in rcssserver is the kickable margin plus the player's size plus the
    // ball's size, here 1.085.
    EXPECT_DOUBLE_EQ( 0.7 + 0.3 + 0.085, client.playerType().kickableArea() );

    // the referee's play_on, and the full state's mode after it
    EXPECT_EQ( "play_on", client.refereeText() );
    EXPECT_EQ( GameMode::PLAY_ON, client.gameMode().type() );
    EXPECT_FALSE( client.gameOver() );

    const BodySensor & body = client.body();
    EXPECT_EQ( 3, body.time() );
    EXPECT_EQ( ViewQuality::HIGH, body.viewQuality() );
    EXPECT_EQ( ViewWidth::NORMAL, body.viewWidth() );
    EXPECT_DOUBLE_EQ( 8000.0, body.stamina() );
    EXPECT_DOUBLE_EQ( 1.0, body.effort() );
    EXPECT_DOUBLE_EQ( 130600.0, body.staminaCapacity() );
    EXPECT_DOUBLE_EQ( 0.0, body.speed() );
    EXPECT_DOUBLE_EQ( -47.0, body.speedDir() );
    EXPECT_DOUBLE_EQ( 20.0, body.headAngle() );
    EXPECT_EQ( 1, body.kickCount() );
    EXPECT_EQ( 1, body.turnCount() );
    EXPECT_EQ( 1, body.turnNeckCount() );
    EXPECT_EQ( 1, body.moveCount() );
    EXPECT_EQ( 0, body.dashCount() );
    EXPECT_EQ( 0, body.changeFocusCount() );
    EXPECT_EQ( 3, body.armMovable() );
    EXPECT_EQ( 18, body.armExpires() );
    EXPECT_DOUBLE_EQ( 10.0, body.armTargetDist() );
    EXPECT_DOUBLE_EQ( -17.0, body.armTargetDir() );
    EXPECT_EQ( 1, body.armCount() );
    EXPECT_EQ( NEUTRAL, body.focusSide() );
    EXPECT_FALSE( body.collisionBall() );
    EXPECT_EQ( Card::NONE, body.card() );

    const FullState & fs = client.fullState();
    EXPECT_EQ( 3, fs.time() );
    EXPECT_EQ( PM_PlayOn, fs.playMode() );
    EXPECT_FALSE( fs.goalieCatch() );
    // the server started 2 to 1: the left player's own score first
    EXPECT_EQ( 2, fs.ourScore() );
    EXPECT_EQ( 1, fs.theirScore() );
    // The counts are read by their position in the message, starting from 0, so the index must
    // follow the order in which the server writes them.
    EXPECT_EQ( 1, fs.countOf( 0 ) ); // kick
    EXPECT_EQ( 1, fs.countOf( 5 ) ); // turn_neck
    EXPECT_EQ( 18, fs.armExpires() );
    EXPECT_DOUBLE_EQ( -8.29256, fs.ballPos().x );
    EXPECT_DOUBLE_EQ( 6.27813, fs.ballPos().y );
    EXPECT_DOUBLE_EQ( 1.13499, fs.ballVel().x );
    EXPECT_DOUBLE_EQ( 0.637442, fs.ballVel().y );
    ASSERT_EQ( 2, fs.playerCount() );

    const FullStatePlayer * me = client.self();
    // Stops the test here when the full state has no entry for the player, since the pointer is
    // dereferenced in the lines that follow.
    ASSERT_NE( nullptr, me );
    EXPECT_FALSE( me->goalie );
    EXPECT_EQ( 0, me->type );
    EXPECT_DOUBLE_EQ( -10.0, me->pos.x );
    EXPECT_DOUBLE_EQ( 5.0, me->pos.y );
    EXPECT_DOUBLE_EQ( 27.4316, me->body );
    EXPECT_DOUBLE_EQ( 20.0, me->neck );
    // the server sends a pointing arm's direction in radians here
    EXPECT_TRUE( me->pointing );
    EXPECT_DOUBLE_EQ( 10.0, me->point_dist );
    // -0.304238 rad is about -17.43 degrees, which agrees with the -17 that sense_body gave above.
    // The multiplication rounds, hence a tolerance instead of an exact comparison.
    EXPECT_NEAR( -0.304238 * DEG, me->point_dir, 1e-9 );
    EXPECT_DOUBLE_EQ( 8000.0, me->stamina );
    EXPECT_DOUBLE_EQ( 130600.0, me->stamina_capacity );
    EXPECT_TRUE( me->kicked );
    EXPECT_FALSE( me->tackling );

    // the right goalie, in the server's frame: its own (-50, 0) is (50, 0)
    const FullStatePlayer * keeper = fs.findPlayer( RIGHT, 1 );
    ASSERT_NE( nullptr, keeper );
    EXPECT_TRUE( keeper->goalie );
    EXPECT_EQ( 0, keeper->type );
    EXPECT_DOUBLE_EQ( 50.9098, keeper->pos.x );
    EXPECT_DOUBLE_EQ( -40.0, keeper->neck );
    EXPECT_FALSE( keeper->pointing );
    EXPECT_DOUBLE_EQ( 7970.0, keeper->stamina );

    // the see is kept as it came; hearing its own say
    EXPECT_EQ( 4, client.seeTime() );
    // A find() result of 0 means the text begins with these characters; the rest of the see is
    // left unchecked.
    EXPECT_EQ( 0u, client.seeText().find( "(see 4 ((f c b) 30.6 24)" ) );
    EXPECT_EQ( "(hear 4 self \"hello\")", client.hearText() );

    // the think came: answered only by done(), which needs a connection
    EXPECT_TRUE( client.thinkPending() );
    EXPECT_EQ( 1, client.thinkCount() );
}

// Covers what a left player cannot show: a server frame turned against the player's own, and a
// catch that the referee and the full state describe in different words.
TEST_F( PlayerMessageTest, RightGoalieAfterItsCatch )
{
    PlayerClient client;
    EXPECT_EQ( "", replay( client, "player_right_goalie.txt" ) );

    EXPECT_EQ( RIGHT, client.side() );
    EXPECT_EQ( 1, client.unum() );
    // the referee's goalie_catch_ball_r, then free_kick_r: the catch's free kick
    EXPECT_EQ( "free_kick_r", client.refereeText() );
    // The last referee text alone would give a plain free kick. The mode stays GOALIE_CATCH
    // because the catch was announced just before it, so the result depends on the order of the
    // two messages.
    EXPECT_EQ( GameMode::GOALIE_CATCH, client.gameMode().type() );
    EXPECT_EQ( RIGHT, client.gameMode().side() );

    const FullState & fs = client.fullState();
    EXPECT_EQ( 3, fs.time() );
    EXPECT_TRUE( fs.goalieCatch() );
    // The full state has no play mode of its own for the catch here: the word goalie_catch_ball_r
    // is stored as the right side's free kick, and goalieCatch() tells it from an ordinary one.
    EXPECT_EQ( PM_FreeKick_Right, fs.playMode() );
    EXPECT_STREQ( "goalie_catch_ball_r", fs.playModeText() );

    // the ball where the goalie caught it, the goalie next to it, both in
    // the server's frame; in the goalie's own frame its goal is at -52.5
    const FullStatePlayer * me = client.self();
    ASSERT_NE( nullptr, me );
    EXPECT_TRUE( me->goalie );
    EXPECT_DOUBLE_EQ( 49.3775, me->pos.x );
    EXPECT_DOUBLE_EQ( 168.69, me->body );
    // For a right player the own frame is the server's turned by half a circle, so both
    // coordinates change sign: 49.3775 becomes -49.3775, and y becomes -0.124495.
    const Vector2D own = client.ownFrame( me->pos );
    EXPECT_DOUBLE_EQ( -49.3775, own.x );
    EXPECT_DOUBLE_EQ( -0.124495, own.y );
    // Directions turn by the same half circle: 168.69 - 180 = -11.31. The subtraction rounds,
    // hence the tolerance.
    EXPECT_NEAR( -11.31, client.ownFrameDir( me->body ), 1e-9 );
    EXPECT_DOUBLE_EQ( 49.0, fs.ballPos().x );
    EXPECT_EQ( 1, client.body().catchCount() );
    EXPECT_EQ( 3, client.seeTime() );
}

TEST_F( PlayerMessageTest, EveryRefusalEndsTheRegistration )
{
    for ( const std::string & reply : capture( "player_refused.txt" ) )
    {
        SCOPED_TRACE( reply );
        // A refusal is final for a client, so each reply needs a new one; with a shared client the
        // second reply would meet an already refused state.
        PlayerClient client;
        testing::internal::CaptureStderr();
        client.parse( reply.c_str() );
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ( PlayerClient::Status::REFUSED, client.status() );
        // The expected text is built from the reply itself, so a line added to the capture is
        // checked without a change here.
        EXPECT_EQ( "the server refused the player: " + reply, client.failure() );
        EXPECT_NE( std::string::npos, err.find( "***ERROR*** the server refused the player: " + reply ) ) << err;
        // and nothing after it counts
        client.parse( "(init l 1 before_kick_off)" );
        // The init fed above has the form that registers a new client, so it is the earlier
        // refusal that keeps this one out.
        EXPECT_FALSE( client.isRegistered() );
    }
}

// The four rows describe nearly the same scene in the layouts of their protocols, so most checks
// are shared, and the struct holds the scores and those goalie fields that vary with the protocol.
// The much older layout is checked apart, after the loop.
TEST_F( PlayerMessageTest, FullStateOfEveryProtocol )
{
    // as the serializers of each protocol write them: a goalie's entry
    // without its type before 14, no capacity nor flags before 13, the old
    // names before 8
    struct Case {
        const char * name;
        double version;
        const char * msg;
        int ours, theirs;
        // HETERO_UNKNOWN where the goalie's entry ends at the g; from protocol 14 the 4 after it
        // is the type.
        HeteroID goalie_type;
        // -1 marks a capacity the message did not carry, which keeps it apart from a capacity used
        // up to 0.
        double capacity;
        // True for the flag t behind the stamina. In the row of protocol 18 an f stands there
        // instead, so the flag is false although the entry has one.
        bool tackling;
        Card card;
    };
    const Case cases[] = {
        { "protocol 8", 8.0,
          "(fullstate 12 (pmode kick_off_r) (vmode low wide) (count 1 2 3 4 5 6 7 8)"
          " (arm (movable 0) (expires 0) (target 0 0) (count 0)) (score 1 3) ((b) 1.5 -2 0.25 0)"
          " ((p l 1 g) -50 0 0 0 10 -20 (stamina 4000 0.9 1))"
          " ((p r 7 3) 20.5 -3 0.1 0 180 0 5.5 1.5707963267948966 (stamina 3500.5 1 0.8)))",
          1, 3, HETERO_UNKNOWN, -1.0, false, Card::NONE },
        { "protocol 13", 13.0,
          "(fullstate 12 (pmode kick_off_r) (vmode low wide) (count 1 2 3 4 5 6 7 8)"
          " (arm (movable 0) (expires 0) (target 0 0) (count 0)) (score 1 3) ((b) 1.5 -2 0.25 0)"
          " ((p l 1 g) -50 0 0 0 10 -20 (stamina 4000 0.9 1 130000) t)"
          " ((p r 7 3) 20.5 -3 0.1 0 180 0 5.5 1.5707963267948966 (stamina 3500.5 1 0.8 120000) k))",
          1, 3, HETERO_UNKNOWN, 130000.0, true, Card::NONE },
        { "protocol 14", 14.0,
          "(fullstate 12 (pmode kick_off_r) (vmode low wide) (count 1 2 3 4 5 6 7 8)"
          " (arm (movable 0) (expires 0) (target 0 0) (count 0)) (score 1 3) ((b) 1.5 -2 0.25 0)"
          " ((p l 1 g 4) -50 0 0 0 10 -20 (stamina 4000 0.9 1 130000) t y)"
          " ((p r 7 3) 20.5 -3 0.1 0 180 0 5.5 1.5707963267948966 (stamina 3500.5 1 0.8 120000) k))",
          1, 3, 4, 130000.0, true, Card::YELLOW },
        { "protocol 18", 18.0,
          "(fullstate 12 (pmode kick_off_r) (vmode low wide) (count 1 2 3 4 5 6 7 8 9)"
          " (arm (movable 0) (expires 0) (target 0 0) (count 0)) (score 1 3) ((b) 1.5 -2 0.25 0)"
          " ((p l 1 g 4) -50 0 0 0 10 -20 (focus_point 2 -10) (stamina 4000 0.9 1 130000) f r)"
          " ((p r 7 3) 20.5 -3 0.1 0 180 0 5.5 1.5707963267948966 (focus_point 0 0) (stamina 3500.5 1 0.8 120000) k))",
          1, 3, 4, 130000.0, false, Card::RED },
    };
    for ( const Case & c : cases )
    {
        SCOPED_TRACE( c.name );
        // A new record for each row, so a field that this protocol leaves out shows its initial
        // value and not the one from the row before.
        FullState fs;
        ASSERT_TRUE( fs.parse( c.msg, c.version ) );
        EXPECT_EQ( 12, fs.time() );
        EXPECT_EQ( PM_KickOff_Right, fs.playMode() );
        EXPECT_EQ( ViewQuality::LOW, fs.viewQuality() );
        EXPECT_EQ( ViewWidth::WIDE, fs.viewWidth() );
        // Index 7 is the eighth count, the last one before the ninth that the row of protocol 18
        // adds, so the same check fits all four.
        EXPECT_EQ( 8, fs.countOf( 7 ) );
        EXPECT_EQ( c.ours, fs.ourScore() );
        EXPECT_EQ( c.theirs, fs.theirScore() );
        EXPECT_DOUBLE_EQ( 1.5, fs.ballPos().x );
        EXPECT_DOUBLE_EQ( 0.25, fs.ballVel().x );
        ASSERT_EQ( 2, fs.playerCount() );
        const FullStatePlayer & g = fs.player( 0 );
        EXPECT_EQ( LEFT, g.side );
        EXPECT_TRUE( g.goalie );
        EXPECT_EQ( c.goalie_type, g.type );
        EXPECT_DOUBLE_EQ( -50.0, g.pos.x );
        EXPECT_DOUBLE_EQ( -20.0, g.neck );
        EXPECT_DOUBLE_EQ( 4000.0, g.stamina );
        EXPECT_DOUBLE_EQ( 0.9, g.effort );
        EXPECT_DOUBLE_EQ( c.capacity, g.stamina_capacity );
        EXPECT_EQ( c.tackling, g.tackling );
        EXPECT_EQ( c.card, g.card );
        const FullStatePlayer & p = fs.player( 1 );
        EXPECT_EQ( RIGHT, p.side );
        EXPECT_EQ( 7, p.unum );
        EXPECT_FALSE( p.goalie );
        EXPECT_EQ( 3, p.type );
        EXPECT_TRUE( p.pointing );
        EXPECT_DOUBLE_EQ( 5.5, p.point_dist );
        // 1.5707963267948966 is half of pi, so the radians of the message must come out as 90
        // degrees.
        EXPECT_NEAR( 90.0, p.point_dir, 1e-9 );
        EXPECT_DOUBLE_EQ( 0.8, p.recovery );
    }

    // protocols 5 to 7: other names, quantized numbers, the score as the
    // server's old sender writes it
    FullState old;
    // Side and number are joined in the name here, and the numbers follow without inner lists:
    // position, velocity, body, neck, stamina, effort, recovery. For r_11 that is 10.25 -3, then 0
    // 0.5, then -90 and 45, then 3999 0.9 0.95.
    ASSERT_TRUE( old.parse( "(fullstate 3 (pmode play_on) (vmode high normal) (score 2 0) (ball 1.5 2 0.1 -0.2)"
                            " (l_1 -50 0 0 0 0 0 4000 1 1) (r_11 10.25 -3 0 0.5 -90 45 3999 0.9 0.95))",
                            5.0 ) );
    EXPECT_EQ( 3, old.time() );
    EXPECT_EQ( 2, old.ourScore() );
    EXPECT_DOUBLE_EQ( -0.2, old.ballVel().y );
    ASSERT_EQ( 2, old.playerCount() );
    EXPECT_EQ( RIGHT, old.player( 1 ).side );
    EXPECT_EQ( 11, old.player( 1 ).unum );
    EXPECT_DOUBLE_EQ( 0.5, old.player( 1 ).vel.y );
    EXPECT_DOUBLE_EQ( 45.0, old.player( 1 ).neck );
    EXPECT_DOUBLE_EQ( 0.95, old.player( 1 ).recovery );
    EXPECT_EQ( HETERO_UNKNOWN, old.player( 1 ).type );
}

// Checks that a parse is all or nothing: after a refusal the record still holds the last good
// message. The two real messages serve as the good state, as the source of the cuts and as the
// base of the random changes.
TEST_F( PlayerMessageTest, BrokenMessagesLeaveTheRecordAsItWas )
{
    const std::vector< std::string > lines = capture( "player_left.txt" );
    // The space at the end of the prefix keeps longer words that begin the same way from matching.
    const std::string full = line_of( lines, "(fullstate " );
    const std::string sense = line_of( lines, "(sense_body " );

    FullState fs;
    BodySensor body;
    // The copies below start from these two records, so the test ends here if a real message is
    // not readable; this also covers an empty string from line_of().
    ASSERT_TRUE( fs.parse( full.c_str(), 19.0 ) );
    ASSERT_TRUE( body.parse( sense.c_str() ) );

    // every cut of a real message: unreadable, and nothing of it is taken
    for ( std::size_t len = 0; len < full.size(); ++len )
    {
        const std::string cut = full.substr( 0, len );
        // Parsing into a copy keeps fs as the good state, so each cut is judged alone and not on
        // what an earlier one left behind.
        FullState copy = fs;
        EXPECT_FALSE( copy.parse( cut.c_str(), 19.0 ) ) << cut;
        EXPECT_EQ( 3, copy.time() );
        EXPECT_EQ( 2, copy.playerCount() );
    }
    for ( std::size_t len = 0; len < sense.size(); ++len )
    {
        BodySensor copy = body;
        // The lengths run from 0, the empty text, to one less than the whole, so even the cut that
        // lacks just the closing parenthesis must be refused.
        EXPECT_FALSE( copy.parse( sense.substr( 0, len ).c_str() ) );
        EXPECT_EQ( 3, copy.time() );
        EXPECT_EQ( 1, copy.kickCount() );
    }

    // numbers that are no numbers, and words where numbers belong
    const char * const bad[] = {
        "(fullstate 4 ((b) nan 0 0 0))",
        "(fullstate 4 ((b) 1e999 0 0 0))",
        "(fullstate 4 ((b) 0x10 0 0 0))",
        "(fullstate 4 ((p l 1 0) 0 0 0 0 0))",
        "(fullstate 4 ((p x 1 0) 0 0 0 0 0 0 (stamina 1 1 1)))",
        "(fullstate 4 ((p l one 0) 0 0 0 0 0 0 (stamina 1 1 1)))",
        "(fullstate 4 (score 1))",
        "(fullstate 4 (count 1 2 3))",
        "(fullstate four)",
        "(fullstate 99999999999999999999999 (score 1 1))",
        "(fullstate 4 \"((b) 0 0 0 0)",
        "(fullstate 4 ((b) 0 0 0 0) junk)",
    };
    for ( const char * msg : bad )
    {
        FullState copy = fs;
        EXPECT_FALSE( copy.parse( msg, 19.0 ) ) << msg;
        // The messages whose time can be read say 4, so a 3 shows that nothing was stored. The
        // last one has a valid ball at 0 0 before the junk, and the ball checked below must still
        // be the old one: what was read before the error is dropped too.
        EXPECT_EQ( 3, copy.time() ) << msg;
        EXPECT_DOUBLE_EQ( -8.29256, copy.ballPos().x ) << msg;
    }
    EXPECT_FALSE( body.parse( "(sense_body 5 (view_mode high wider))" ) );
    EXPECT_FALSE( body.parse( "(sense_body 5 (stamina lots 1))" ) );
    EXPECT_FALSE( body.parse( "(sense_body 5 (foul (charged 0) (card green)))" ) );
    // These three were parsed into body itself, not into a copy, and each names cycle 5; the time
    // must still be that of the real message.
    EXPECT_EQ( 3, body.time() );

    // random bytes, and real messages with bytes changed: never a crash, a
    // readable result or a refusal
    std::mt19937 rng( 7 );
    // The generator has a fixed seed, so the same 2000 texts are made on each run and a failure
    // can be repeated.
    for ( int i = 0; i < 2000; ++i )
    {
        // Odd rounds take the fullstate and even ones the sense_body, 1000 of each. Both parsers
        // get each text, so each also meets the other's message.
        std::string m = ( i % 2 ? full : sense );
        const int changes = 1 + static_cast< int >( rng() % 4 );
        for ( int k = 0; k < changes; ++k )
        {
            // A byte may become 0, which ends the text early once it is passed as a C string. The
            // modulo needs a text that is not empty, which the two ASSERTs at the start of the
            // test have secured.
            m[rng() % m.size()] = static_cast< char >( rng() % 256 );
        }
        FullState f2 = fs;
        BodySensor b2 = body;
        // A changed byte can leave the message readable, for example one digit turned into
        // another, so success proves nothing and is not checked. Only a refusal has a fixed
        // outcome: the old time stays.
        if ( ! f2.parse( m.c_str(), 19.0 ) )
        {
            EXPECT_EQ( 3, f2.time() );
        }
        if ( ! b2.parse( m.c_str() ) )
        {
            EXPECT_EQ( 3, b2.time() );
        }
    }

    // the client counts what it cannot read and says so a few times only
    PlayerClient client;
    testing::internal::CaptureStderr();
    client.parse( "(init l 2 before_kick_off)" );
    for ( int i = 0; i < 10; ++i ) client.parse( "(gibberish" );
    client.parse( "(fullstate 4 ((b) nan 0 0 0))" );
    client.parse( "" );
    const std::string err = testing::internal::GetCapturedStderr();
    // Ten broken texts, one fullstate with a nan and one empty text make 12; the init is readable
    // and is not counted.
    EXPECT_EQ( 12, client.unknownCount() );
    // -1 is the time of a record that has taken no message yet, so the refused fullstate of cycle
    // 4 left no trace in the client either.
    EXPECT_EQ( -1, client.fullState().time() );
    // Counting goes on while reporting stops: the 12 unreadable messages give three lines of
    // output, and the notice that no more will be reported is among them.
    EXPECT_EQ( 3u, std::count( err.begin(), err.end(), '\n' ) ) << err;
    EXPECT_NE( std::string::npos, err.find( "not reporting more of them" ) ) << err;
}
