// Tests of the trainer's world model.

#include <vesk/world/global_world_model.h>

#include <vesk/simparam/player_type.h>
#include <vesk/simparam/server_param.h>
#include <vesk/world/global_visual_sensor.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <sstream>
#include <string>

using namespace vesk;

namespace {

//! a version 7 see_global message with the given ball entry and player entries
std::string
seeGlobal( const std::string & players, const std::string & ball = "((b) 0 0 0 0)" )
{
    // The message's own cycle stays at 1 in every call; tests move the clock through the GameTime
    // that see() passes along. With no players the separating space is left out as well.
    return "(see_global 1 ((g l) -52.5 0) ((g r) 52.5 0) " + ball + ( players.empty() ? "" : " " ) + players + ")";
}

//! a player entry of team "A" or "B" at (x, y) with optional trailing tokens
std::string
player( const char * team, const int unum, const double x, const double y = 0.0, const std::string & tail = "" )
{
    std::ostringstream os;
    // 17 significant digits bring a double back bit for bit. KickableDistance needs that, since it
    // places a player at exactly the kickable distance and expects "not kickable".
    os.precision( 17 );
    // After the position come velocity, body and neck, all zero. The tail goes inside the closing
    // parenthesis, so it must bring its own leading space, as in " 30 t".
    os << "((p \"" << team << "\" " << unum << ") " << x << " " << y << " 0 0 0 0" << tail << ")";
    return os.str();
}

//! parses the message and hands it to the world model at the given cycle
class WorldFixture : public testing::Test {
protected:
    GlobalVisualSensor M_sensor;
    GlobalWorldModel M_world;
    // Incremented before use, so the first message of a test arrives at cycle 1.
    long M_cycle = 0;

    // Parses first and updates second, because the world model reads the sensor that parse() has
    // just filled. Stderr is captured for the whole step; gtest allows one stderr capture at a
    // time, so this must not be called while a test holds one.
    void see( const std::string & msg )
    {
        const GameTime t( ++M_cycle, 0 );
        testing::internal::CaptureStderr();
        M_sensor.parse( msg.c_str(), 9.4, t );
        M_world.updateAfterSeeGlobal( M_sensor, t );
        testing::internal::GetCapturedStderr();
    }

    //! a see_global that only moves the clock
    void seeAt( const long cycle )
    {
        // see() adds one before it uses the cycle, hence the subtraction. The smallest cycle that
        // can be passed is LONG_MIN + 1; LONG_MIN itself would overflow here.
        M_cycle = cycle - 1;
        see( seeGlobal( "" ) );
    }

    // Sends a play mode straight to the world model and returns what updatePlayMode() wrote to
    // stderr, so that tests can check both the report and its absence. M_cycle is left alone: a
    // later see() goes on from the last message, not from this cycle.
    std::string playMode( const char * mode, const long cycle )
    {
        GameMode gm;
        gm.update( mode, GameTime( cycle, 0 ) );
        testing::internal::CaptureStderr();
        M_world.updatePlayMode( gm, GameTime( cycle, 0 ) );
        return testing::internal::GetCapturedStderr();
    }

    //! existKickablePlayer(), its lookup reports kept off the output
    bool kickable()
    {
        testing::internal::CaptureStderr();
        const bool result = M_world.existKickablePlayer();
        testing::internal::GetCapturedStderr();
        return result;
    }

    // Returns a pointer into the world model's own list, or null when the player is not on the
    // field. Tests keep such a pointer across messages to check that the record is the same one.
    const GlobalPlayerObject * find( const SideID side, const int unum ) const
    {
        for ( const GlobalPlayerObject & p : M_world.players() )
        {
            if ( p.side() == side && p.unum() == unum ) return &p;
        }
        return nullptr;
    }

    // ServerParam is one instance for the whole program, so a value set through setServerParams()
    // would otherwise leak into the next test.
    void TearDown() override { ServerParam::instance().setDefaultParam(); }
};

// Wraps the groups in a server_param message and parses it into the shared ServerParam instance,
// for example "(nr_normal_halfs 0)". The capture inside means that it cannot be called while a
// test is capturing stderr.
void
setServerParams( const std::string & groups )
{
    testing::internal::CaptureStderr();
    ServerParam::instance().parse( ( "(server_param " + groups + ")" ).c_str(), 9.4 );
    testing::internal::GetCapturedStderr();
}

} // namespace

TEST_F( WorldFixture, InitialState )
{
    M_world.init( NEUTRAL );
    // The clock starts before cycle 0, so that even a message of cycle 0 is newer than the initial
    // state.
    EXPECT_EQ( GameTime( -1, 0 ), M_world.time() );
    EXPECT_EQ( NEUTRAL, M_world.ourSide() );
    EXPECT_EQ( GameMode::BEFORE_KICK_OFF, M_world.gameMode().type() );
    // The allowance starts at one full allotment; later ones are added on top of it at the end of
    // the halves.
    EXPECT_EQ( ServerParam::instance().sayCoachCntMax(), M_world.freeformAllowedCount() );
    EXPECT_EQ( 0, M_world.freeformSendCount() );
    for ( int unum = 1; unum <= 11; ++unum )
    {
        EXPECT_EQ( 0, M_world.getPlayerType( LEFT, unum ) );
        EXPECT_EQ( 0, M_world.getPlayerType( RIGHT, unum ) );
    }
    EXPECT_EQ( nullptr, M_world.getPlayerNearestTo( Vector2D( 0.0, 0.0 ) ) );
}

TEST_F( WorldFixture, TakesOverTheSensorAndKeepsRecordsBySideAndNumber )
{
    // Team A is named first and so becomes the left team, B the right one. The two sides are
    // interleaved to show that the left and right lists each keep the order of the message.
    see( seeGlobal( player( "A", 1, -10 ) + " " + player( "B", 1, 10 ) + " " + player( "A", 2, -20 ),
                    "((b) 3 4 0.5 -0.5)" ) );
    EXPECT_EQ( GameTime( 1, 0 ), M_world.time() );
    EXPECT_EQ( "A", M_world.teamNameLeft() );
    EXPECT_EQ( "B", M_world.teamNameRight() );
    EXPECT_EQ( Vector2D( 3.0, 4.0 ), M_world.ballPos() );
    EXPECT_EQ( Vector2D( 0.5, -0.5 ), M_world.ballVel() );
    ASSERT_EQ( 3u, M_world.players().size() );
    ASSERT_EQ( 2u, M_world.playersLeft().size() );
    ASSERT_EQ( 1u, M_world.playersRight().size() );
    EXPECT_EQ( 1, M_world.playersLeft()[0]->unum() );
    EXPECT_EQ( 2, M_world.playersLeft()[1]->unum() );
    EXPECT_EQ( RIGHT, M_world.playersRight()[0]->side() );

    // a kept player is the same record, moved to its new place in the order
    const GlobalPlayerObject * a2 = find( LEFT, 2 );
    // A 2 now comes before A 1, and B 1 is gone. This one message checks reordering, reuse of
    // records and removal together.
    see( seeGlobal( player( "A", 2, -21 ) + " " + player( "A", 1, -11 ) ) );
    ASSERT_EQ( 2u, M_world.players().size() );
    // The address was taken before the second message, so equality proves that the record was
    // moved and not rebuilt. The next check reads through the old pointer and depends on that.
    EXPECT_EQ( a2, &M_world.players().front() );
    EXPECT_EQ( Vector2D( -21.0, 0.0 ), a2->pos() );
    EXPECT_EQ( a2, M_world.playersLeft()[0] );
    EXPECT_TRUE( M_world.playersRight().empty() );
    EXPECT_EQ( "B", M_world.teamNameRight() ); // names are never emptied
}

TEST_F( WorldFixture, ArmAndTackleCounters )
{
    struct Step {
        const char * tail; // tokens of player A 5, or null when not on the field
        int arm_cycle;
        double arm_dir;
        int tackle_cycle;
    };
    // One row is one message. The arm counter runs 1, 2, 0, 0, 1 and the tackle counter 1, 2, 3,
    // 0, 1 over the first five rows: each grows while its token is present and falls to 0 when it
    // is missing. The last row expects direction 0 and not -90, which shows that the record was
    // dropped while the player was away.
    const Step steps[] = {
        { " 30 t", 1, 30.0, 1 }, { " 40 t", 2, 40.0, 2 },
        { " t", 0, 40.0, 3 }, // the direction stays when the arm is down
        { "", 0, 40.0, 0 },      { " -90 t", 1, -90.0, 1 },
        { nullptr, 0, 0.0, 0 }, // disappears ...
        { " t", 0, 0.0, 1 },    // ... and is counted afresh
    };

    for ( const Step & s : steps )
    {
        // A 1 opens every message, so that the sides stay where they are
        const std::string first = player( "A", 1, -40 ) + " ";
        // B 5 shares its number with A 5 and tackles in every message, so counters that were kept
        // by number alone would mix the two and fail the checks.
        const std::string other = player( "B", 5, 10, 0, " t" );
        see( seeGlobal( first + ( s.tail ? player( "A", 5, -10, 0, s.tail ) + " " : "" ) + other ) );
        const GlobalPlayerObject * p = find( LEFT, 5 );
        if ( ! s.tail )
        {
            EXPECT_EQ( nullptr, p );
            continue;
        }
        ASSERT_NE( nullptr, p );
        EXPECT_EQ( s.arm_cycle, p->armCycle() );
        EXPECT_DOUBLE_EQ( s.arm_dir, p->armDir().degree() );
        EXPECT_EQ( s.tackle_cycle, p->tackleCycle() );
    }
    // the other player tackled in every message
    EXPECT_EQ( 7, find( RIGHT, 5 )->tackleCycle() );

    std::ostringstream os;
    find( RIGHT, 5 )->print( os );
    // The arm part is printed only when the arm is up, so a player with only a tackle count shows
    // no trace of it.
    EXPECT_EQ( "Player (r 5) (10, 0) (0, 0) 0 0 tackle=7", os.str() );
}

TEST_F( WorldFixture, TeamNames )
{
    testing::internal::CaptureStderr();
    M_world.setTeamName( LEFT, "Lions" );
    M_world.setTeamName( RIGHT, "Rovers" );
    EXPECT_EQ( "", testing::internal::GetCapturedStderr() );
    EXPECT_EQ( "Lions", M_world.teamNameLeft() );

    testing::internal::CaptureStderr();
    M_world.setTeamName( RIGHT, "" );
    M_world.setTeamName( NEUTRAL, "X" );
    // The cast makes a side that is neither left, right nor neutral, to reach the handling of
    // values outside the three.
    M_world.setTeamName( static_cast< SideID >( 7 ), "Y" );
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ( "", M_world.teamNameRight() ); // reported, still stored
    EXPECT_EQ( "Lions", M_world.teamNameLeft() );
    EXPECT_NE( std::string::npos, err.find( " *** ERROR *** Empty team name \n" ) );
    EXPECT_NE( std::string::npos, err.find( " *** ERROR *** Invalid side = 0\n" ) );
    EXPECT_NE( std::string::npos, err.find( " *** ERROR *** Invalid side = 7\n" ) );
    // Position 0 covers the first report only: it must open with the name of the source file.
    EXPECT_EQ( 0u, err.find( "global_world_model.cpp:" ) );
}

TEST_F( WorldFixture, PlayerTypesAndTheirChangeCounters )
{
    testing::internal::CaptureStderr();
    M_world.setPlayerType( LEFT, 5, 3 ); // before kick-off: not counted
    EXPECT_EQ( "", testing::internal::GetCapturedStderr() );
    EXPECT_EQ( 3, M_world.getPlayerType( LEFT, 5 ) );
    EXPECT_EQ( 0, M_world.playerTypeChangedLeft() );

    // Changes are counted once the game has left before_kick_off. The three calls below then give
    // one change for the left side and two for the right, while the earlier change to type 3 stays
    // uncounted.
    playMode( "play_on", 10 );
    M_world.setPlayerType( LEFT, 5, 4 );
    // 11 and 1 are the two ends of the valid numbers, so an index off by one would show here.
    M_world.setPlayerType( RIGHT, 11, 17 );
    M_world.setPlayerType( RIGHT, 1, 2 );
    EXPECT_EQ( 4, M_world.getPlayerType( LEFT, 5 ) );
    EXPECT_EQ( 17, M_world.getPlayerType( RIGHT, 11 ) );
    EXPECT_EQ( 1, M_world.playerTypeChangedLeft() );
    EXPECT_EQ( 2, M_world.playerTypeChangedRight() );

    // bad sides and numbers: reported, nothing stored or read
    const struct {
        SideID side;
        int unum;
        const char * set_line;
        const char * get_line;
    } bad[] = {
        { RIGHT, 12, " ***ERROR*** Invalid unum 12\n", " ***ERROR*** Invalid unum = 12\n" },
        { LEFT, 0, " ***ERROR*** Invalid unum 0\n", " ***ERROR*** Invalid unum = 0\n" },
        { LEFT, INT_MIN, " ***ERROR*** Invalid unum -2147483648\n", " ***ERROR*** Invalid unum = -2147483648\n" },
        { NEUTRAL, 1, " ***ERROR*** Invalid side = 0\n", " ***ERROR*** Invalid side = 0\n" },
    };
    for ( const auto & b : bad )
    {
        SCOPED_TRACE( b.unum );
        // These are copies and not references, so the comparison after the call can detect a write
        // to any slot of either table.
        const GlobalWorldModel::PlayerTypeArray left = M_world.playerTypesLeft();
        const GlobalWorldModel::PlayerTypeArray right = M_world.playerTypesRight();
        const int changed_left = M_world.playerTypeChangedLeft();
        const int changed_right = M_world.playerTypeChangedRight();
        testing::internal::CaptureStderr();
        M_world.setPlayerType( b.side, b.unum, 1 );
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ( 0u, err.find( "global_world_model.cpp:" ) );
        EXPECT_NE( std::string::npos, err.find( b.set_line ) ) << err;
        EXPECT_TRUE( left == M_world.playerTypesLeft() );
        EXPECT_TRUE( right == M_world.playerTypesRight() );
        EXPECT_EQ( changed_left, M_world.playerTypeChangedLeft() );
        EXPECT_EQ( changed_right, M_world.playerTypeChangedRight() );

        testing::internal::CaptureStderr();
        // The same bad pair is read back: the lookup must report it and answer HETERO_UNKNOWN, not
        // the type of some neighbouring slot.
        EXPECT_EQ( HETERO_UNKNOWN, M_world.getPlayerType( b.side, b.unum ) );
        err = testing::internal::GetCapturedStderr();
        EXPECT_NE( std::string::npos, err.find( b.get_line ) ) << err;
    }

    // before_kick_off resets the counters, not the table
    playMode( "before_kick_off", 20 );
    EXPECT_EQ( 0, M_world.playerTypeChangedLeft() );
    EXPECT_EQ( 0, M_world.playerTypeChangedRight() );
    EXPECT_EQ( 4, M_world.getPlayerType( LEFT, 5 ) );
}

TEST_F( WorldFixture, KickableDistance )
{
    // type 0 is not in the set in this program: the server's area answers
    testing::internal::CaptureStderr();
    // Looking up an id that the set lacks writes a report, which the capture keeps out of the test
    // output.
    const PlayerType * t0 = PlayerTypeSet::instance().get( 0 );
    testing::internal::GetCapturedStderr();
    const double area = ( t0 ? t0->kickableArea() : ServerParam::instance().kickableArea() );
    // 1.085 is the sum of the default ball size 0.085, player size 0.3 and kickable margin 0.7.
    // The distances below are chosen around it, so the test stops here if the defaults differ.
    ASSERT_NEAR( 1.085, area, 1.0e-12 );

    // The ball stays at the origin, so x is the signed distance. 1.08 is just inside 1.085, and
    // the row with the area itself pins the comparison to "less than".
    const struct {
        double x;
        bool kickable;
    } cases[] = {
        { 1.08, true },
        { area, false }, // strictly inside only
        { -1.08, true },
        { 5.0, false },
    };
    for ( const auto & c : cases )
    {
        SCOPED_TRACE( c.x );
        see( seeGlobal( player( "A", 9, c.x ) + " " + player( "B", 9, 30 ) ) );
        EXPECT_EQ( c.kickable, kickable() );
    }

    // a known heterogeneous type with a longer reach
    PlayerTypeSet::instance().insert(
        PlayerType( ServerParam::instance(), 3, 1.2, 45.0, 0.4, 5.0, 0.006, 0.3, 1.0, 0.0, 0.0, 1.0, 0.6 ) );
    // Type 3 reaches 0.085 + 0.3 + 1.0 = 1.385. At 1.3 the player is out of the default reach of
    // 1.085, so the answer changes only when the type is assigned to him, not when it is inserted
    // into the set.
    see( seeGlobal( player( "A", 9, 1.3 ) ) );
    EXPECT_FALSE( kickable() );
    M_world.setPlayerType( LEFT, 9, 3 );
    EXPECT_TRUE( kickable() );

    // ids the set does not hold, and numbers outside 1..11, fall back safely
    for ( const HeteroID id : { 17, -5, INT_MAX } )
    {
        // Falling back to the default reach of 1.085 makes 1.3 too far again, so "not kickable" is
        // the sign of the fallback. A negative or huge id must not be used as an index. The id 17
        // has to stay out of the set for this to hold.
        M_world.setPlayerType( LEFT, 9, id );
        EXPECT_FALSE( kickable() );
    }
    for ( const int unum : { 0, 99, -3 } )
    {
        // These numbers have no slot in the type table. The default reach applies, and 1.08 lies
        // within it.
        see( seeGlobal( player( "A", unum, 1.08 ) ) );
        EXPECT_TRUE( kickable() );
    }
}

TEST_F( WorldFixture, KickablePlayersNearestFirstWithTheirOwnTypes )
{
    // A 3 is nearer than A 2, B 4 is out of reach with the default type
    // but within reach once it has a type with a longer reach
    PlayerTypeSet::instance().insert(
        PlayerType( ServerParam::instance(), 5, 1.2, 45.0, 0.4, 5.0, 0.006, 0.3, 1.2, 0.0, 0.0, 1.0, 0.6 ) );
    // The distances from the ball are 1.0, 0.5, 1.4 and 1.0 in message order. With the default
    // reach of 1.085, B 4 drops out and three remain.
    see( seeGlobal( player( "A", 2, 1.0 ) + " " + player( "A", 3, -0.5 ) + " " + player( "B", 4, 0.0, 1.4 ) + " "
                    + player( "B", 7, 0.0, 1.0 ) ) );

    GlobalWorldModel::PlayerPtrCont out;
    // Four is the number of players on the field and so the most that can be returned. With that
    // capacity the buffer address may not change, provided the function clears and refills the
    // sequence.
    out.reserve( 4 );
    const GlobalPlayerObject * const * data = out.data();
    ASSERT_EQ( 3u, M_world.kickablePlayers( out ) );
    EXPECT_EQ( 3, out[0]->unum() );
    EXPECT_EQ( 2, out[1]->unum() ); // 1.0 from the ball, listed before B 7 at the same distance
    EXPECT_EQ( 7, out[2]->unum() );
    EXPECT_EQ( data, out.data() ); // the sequence is reused, not reallocated

    // a type the set does not hold counts as the default type, silently:
    // this is asked every cycle
    M_world.setPlayerType( RIGHT, 4, 200 );
    testing::internal::CaptureStderr();
    EXPECT_NEAR( ServerParam::instance().kickableArea(), M_world.kickableArea( *find( RIGHT, 4 ) ), 1.0e-12 );
    EXPECT_EQ( "", testing::internal::GetCapturedStderr() );

    // Type 5 reaches 0.085 + 0.3 + 1.2 = 1.585, so B 4 at 1.4 now counts and, being the farthest,
    // comes last.
    M_world.setPlayerType( RIGHT, 4, 5 );
    EXPECT_NEAR( 1.585, M_world.kickableArea( *find( RIGHT, 4 ) ), 1.0e-12 );
    ASSERT_EQ( 4u, M_world.kickablePlayers( out ) );
    EXPECT_EQ( 4, out[3]->unum() );

    see( seeGlobal( player( "A", 2, 30.0 ) ) );
    // The sequence still holds four entries from the call before; it must be emptied even when
    // nobody is near.
    EXPECT_EQ( 0u, M_world.kickablePlayers( out ) );
    EXPECT_TRUE( out.empty() );
}

TEST_F( WorldFixture, BallStatus )
{
    const double half_mouth = ServerParam::instance().goalWidth() * 0.5; // 7.01
    // The positions sit close on both sides of each limit. Half of the ball size 0.085 beyond the
    // goal line is 52.5425, which lies between 52.54 (in the field) and 52.56 (out). The goal rows
    // do the same at its side (7.06 and 7.1) and its back (55.02 and 55.1). With NaN every ordered
    // comparison is false, and the answer must be out of the field.
    const struct {
        const char * ball;
        double x;
        double y;
        GlobalWorldModel::BallStatus status;
    } cases[] = {
        { "centre", 0.0, 0.0, GlobalWorldModel::BALL_IN_FIELD },
        { "beyond the touch line", 0.0, 40.0, GlobalWorldModel::BALL_OUT_OF_FIELD },
        { "left goal", -53.5, 0.0, GlobalWorldModel::BALL_IN_LEFT_GOAL },
        { "right goal", 53.5, 0.0, GlobalWorldModel::BALL_IN_RIGHT_GOAL },
        { "left goal, by the post", -53.5, half_mouth - 0.01, GlobalWorldModel::BALL_IN_LEFT_GOAL },
        { "right goal, by the post", 53.5, -half_mouth + 0.01, GlobalWorldModel::BALL_IN_RIGHT_GOAL },
        { "left goal, back corner", -55.02, 7.06, GlobalWorldModel::BALL_IN_LEFT_GOAL },
        { "beside the left goal", -53.5, 7.1, GlobalWorldModel::BALL_OUT_OF_FIELD },
        { "behind the right goal", 55.1, 0.0, GlobalWorldModel::BALL_OUT_OF_FIELD },
        { "on the corner, half a ball out", 52.54, -34.04, GlobalWorldModel::BALL_IN_FIELD },
        { "between line and goal", 52.56, 0.0, GlobalWorldModel::BALL_OUT_OF_FIELD },
        { "nowhere", std::nan( "" ), 0.0, GlobalWorldModel::BALL_OUT_OF_FIELD },
    };
    for ( const auto & c : cases )
    {
        SCOPED_TRACE( c.ball );
        std::ostringstream ball;
        // The default of 6 digits would round positions that differ from a limit by little, such
        // as the one by the post.
        ball.precision( 17 );
        ball << "((b) " << c.x << " " << c.y << " 0 0)";
        see( seeGlobal( "", ball.str() ) );
        EXPECT_EQ( c.status, M_world.getBallStatus() );
    }
}

TEST_F( WorldFixture, FreeformAllowanceAtTheEndOfTheHalves )
{
    const int max = ServerParam::instance().sayCoachCntMax();
    // A new allotment comes only in before_kick_off, at a cycle above 0 that is a multiple of 600.
    // Cycle 0 is a multiple but the match has not begun, 3001 is no multiple, and 3600 has the
    // wrong mode. Cycles 3000 and 600 pass.
    const struct {
        const char * mode;
        long cycle;
        bool raised;
    } steps[] = {
        { "before_kick_off", 0, false },    { "before_kick_off", 3000, true }, // 2 x 300 divides 3000
        { "before_kick_off", 3001, false }, { "play_on", 3600, false },        { "before_kick_off", 600, true },
    };
    // Runs along with the steps: each raise adds one allotment to what is already there, so the
    // count ends at three times the maximum.
    int expected = max;
    for ( const auto & s : steps )
    {
        SCOPED_TRACE( s.cycle );
        const std::string err = playMode( s.mode, s.cycle );
        if ( s.raised )
        {
            expected += max;
            EXPECT_EQ( "coach: [" + std::to_string( s.cycle ) + ", 0] add new freeform allowed\n", err );
        }
        else
        {
            EXPECT_EQ( "", err );
        }
        EXPECT_EQ( expected, M_world.freeformAllowedCount() );
        EXPECT_EQ( GameTime( s.cycle, 0 ), M_world.time() );
    }

    // Goes back to a single allotment and drops the two that were added.
    M_world.initFreeformCount();
    EXPECT_EQ( max, M_world.freeformAllowedCount() );

    // no regular halves: nothing is added, nothing is divided by zero
    setServerParams( "(nr_normal_halfs 0)" );
    EXPECT_EQ( "", playMode( "before_kick_off", 3000 ) );
    EXPECT_EQ( max, M_world.freeformAllowedCount() );
}

TEST_F( WorldFixture, FreeformWindowDuringPlayOn )
{
    EXPECT_TRUE( M_world.canSendFreeform() ); // not play_on

    playMode( "play_on", 100 );
    EXPECT_EQ( 100, M_world.playOnStartCycle() );
    // Two conditions meet here: more than 600 cycles since play_on, and a remainder by 600 below
    // 20. At 600 the remainder is 0 but the wait is not over, so the first window opens at 601 and
    // closes after 619. The second has its full length, 1200 to 1219.
    for ( long e = 0; e <= 1300; ++e )
    {
        seeAt( 100 + e );
        const bool expected = ( 601 <= e && e <= 619 ) || ( 1200 <= e && e <= 1219 );
        // ASSERT stops at the first wrong cycle; EXPECT could repeat the failure for hundreds of
        // them.
        ASSERT_EQ( expected, M_world.canSendFreeform() ) << "cycles since play_on " << e;
    }

    // no waiting period: allowed once play_on has lasted a cycle
    setServerParams( "(freeform_wait_period 0)" );
    // play_on still starts at cycle 100, so this is an elapsed time of 0 and still too early. One
    // cycle later sending is allowed, and it stays so at 5000, with no windows.
    seeAt( 100 );
    EXPECT_FALSE( M_world.canSendFreeform() );
    seeAt( 101 );
    EXPECT_TRUE( M_world.canSendFreeform() );
    seeAt( 5000 );
    EXPECT_TRUE( M_world.canSendFreeform() );

    // an allowance of 0 forbids everything
    setServerParams( "(say_coach_cnt_max 0)" );
    // The allowance is copied from the parameter when the count is initialised, so this call has
    // to follow the parameter change.
    M_world.initFreeformCount();
    EXPECT_FALSE( M_world.canSendFreeform() );
    // Outside play_on sending was allowed at the start of this test; the empty allowance must win
    // over that.
    playMode( "before_kick_off", 5001 );
    EXPECT_FALSE( M_world.canSendFreeform() );
}

TEST_F( WorldFixture, FreeformWindowAtTheEndsOfTheCycleRange )
{
    // cycles far from the play_on start saturate instead of overflowing
    playMode( "play_on", -5 );
    // LONG_MAX - (-5) does not fit in a long, so the elapsed time is held at LONG_MAX. The
    // expectation is computed because it depends on the width of long: the remainder by 600 is 7
    // for 64 bits, which allows sending, and 247 for 32 bits, which does not.
    seeAt( LONG_MAX );
    EXPECT_EQ( LONG_MAX % 600 < 20, M_world.canSendFreeform() );
    playMode( "play_on", 5 );
    // Now the difference would fall below LONG_MIN. A wrapped result would be a huge positive
    // time, whereas the held one is negative and never past the wait.
    seeAt( LONG_MIN + 1 );
    EXPECT_FALSE( M_world.canSendFreeform() );
}

TEST_F( WorldFixture, PlayerNearestTo )
{
    see( seeGlobal( player( "A", 1, -10 ) + " " + player( "B", 1, 10 ) + " " + player( "A", 2, 5, 15 ) ) );
    EXPECT_EQ( find( LEFT, 1 ), M_world.getPlayerNearestTo( Vector2D( -9.0, 0.0 ) ) );
    EXPECT_EQ( find( LEFT, 2 ), M_world.getPlayerNearestTo( Vector2D( 5.0, 14.0 ) ) );
    // equally near: the first in the list
    EXPECT_EQ( find( LEFT, 1 ), M_world.getPlayerNearestTo( Vector2D( 0.0, 0.0 ) ) );
    // nothing within sqrt(20000)
    EXPECT_EQ( nullptr, M_world.getPlayerNearestTo( Vector2D( 200.0, 0.0 ) ) );
    EXPECT_EQ( nullptr, M_world.getPlayerNearestTo( Vector2D( std::nan( "" ), 0.0 ) ) );
}

TEST_F( WorldFixture, PrintAndValuesBeyondTheFiniteRange )
{
    // 1e308 is finite but its square overflows, and -1e400 is outside the range of double and is
    // read as -inf. The good player A 1 comes first, so the checks can tell him from the unusable
    // one.
    see( seeGlobal( player( "A", 1, -10, 2, " 30" ) + " ((p \"B\" 3 goalie) 1e308 inf nan 0 1e300 -inf)",
                    "((b) nan inf -1e400 0)" ) );

    EXPECT_FALSE( kickable() );
    EXPECT_EQ( GlobalWorldModel::BALL_OUT_OF_FIELD, M_world.getBallStatus() );
    // the player without a finite position is never the nearest
    EXPECT_EQ( &M_world.players().front(), M_world.getPlayerNearestTo( Vector2D( 0.0, 0.0 ) ) );

    std::ostringstream os;
    M_world.print( os );
    const std::string text = os.str();
    // Only the beginning of the text is compared; it stops before the body and neck angles of B 3,
    // whose printed form is left open.
    EXPECT_EQ( 0u, text.find( "coach world [1, 0]\nBall: (nan, inf) (-inf, 0)\n"
                              "Player (l 1) (-10, 2) (0, 0) 0 0 arm:cycle=1dir=30\n"
                              "Player (r 3 g) (1e+308, inf) (nan, 0) " ) )
        << text;
}
