// Tests of PlayMode texts and the GameMode record.

#include <vesk/world/game_mode.h>

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>

using vesk::GameMode;
using vesk::GameTime;
using vesk::LEFT;
using vesk::NEUTRAL;
using vesk::RIGHT;
using vesk::SideID;

namespace {

struct RefereeCase {
    const char * text;
    GameMode::Type type;
    SideID side;
    int server_mode; // getServerPlayMode()
    bool our_left;   // isOurSetPlay( LEFT )
    bool our_right;  // isOurSetPlay( RIGHT )
    bool stopped;    // isServerCycleStoppedMode()
    bool penalty;    // isPenaltyKickMode()
    bool end;        // isGameEndMode()
};

// every text of the referee table, and the goal texts
const RefereeCase REFEREE_CASES[] = {
    { "before_kick_off", GameMode::BEFORE_KICK_OFF, NEUTRAL, 1, false, false, true, false, false },
    { "time_over", GameMode::TIME_OVER, NEUTRAL, 2, false, false, true, false, true },
    { "play_on", GameMode::PLAY_ON, NEUTRAL, 3, false, false, false, false, false },
    { "kick_off_l", GameMode::KICK_OFF, LEFT, 4, true, false, false, false, false },
    { "kick_off_r", GameMode::KICK_OFF, RIGHT, 5, false, true, false, false, false },
    { "kick_in_l", GameMode::KICK_IN, LEFT, 6, true, false, false, false, false },
    { "kick_in_r", GameMode::KICK_IN, RIGHT, 7, false, true, false, false, false },
    { "free_kick_l", GameMode::FREE_KICK, LEFT, 8, true, false, false, false, false },
    { "free_kick_r", GameMode::FREE_KICK, RIGHT, 9, false, true, false, false, false },
    { "corner_kick_l", GameMode::CORNER_KICK, LEFT, 10, true, false, false, false, false },
    { "corner_kick_r", GameMode::CORNER_KICK, RIGHT, 11, false, true, false, false, false },
    { "goal_kick_l", GameMode::GOAL_KICK, LEFT, 12, true, false, false, false, false },
    { "goal_kick_r", GameMode::GOAL_KICK, RIGHT, 13, false, true, false, false, false },
    { "drop_ball", GameMode::PLAY_ON, NEUTRAL, 3, false, false, false, false, false },
    // offences name the offending side: the set play is the other side's
    { "offside_l", GameMode::OFFSIDE, LEFT, 17, false, true, true, false, false },
    { "offside_r", GameMode::OFFSIDE, RIGHT, 18, true, false, true, false, false },
    { "back_pass_l", GameMode::BACK_PASS, LEFT, 32, false, true, true, false, false },
    { "back_pass_r", GameMode::BACK_PASS, RIGHT, 33, true, false, true, false, false },
    { "free_kick_fault_l", GameMode::FREE_KICK_FAULT, LEFT, 34, false, true, true, false, false },
    { "free_kick_fault_r", GameMode::FREE_KICK_FAULT, RIGHT, 35, true, false, true, false, false },
    { "catch_fault_l", GameMode::CATCH_FAULT, LEFT, 36, false, true, true, false, false },
    { "catch_fault_r", GameMode::CATCH_FAULT, RIGHT, 37, true, false, true, false, false },
    { "indirect_free_kick_l", GameMode::INDIRECT_FREE_KICK, LEFT, 38, true, false, false, false, false },
    { "indirect_free_kick_r", GameMode::INDIRECT_FREE_KICK, RIGHT, 39, false, true, false, false, false },
    { "penalty_setup_l", GameMode::PENALTY_SETUP, LEFT, 40, false, false, false, true, false },
    { "penalty_setup_r", GameMode::PENALTY_SETUP, RIGHT, 41, false, false, false, true, false },
    { "penalty_ready_l", GameMode::PENALTY_READY, LEFT, 42, false, false, false, true, false },
    { "penalty_ready_r", GameMode::PENALTY_READY, RIGHT, 43, false, false, false, true, false },
    { "penalty_taken_l", GameMode::PENALTY_TAKEN, LEFT, 44, false, false, false, true, false },
    { "penalty_taken_r", GameMode::PENALTY_TAKEN, RIGHT, 45, false, false, false, true, false },
    { "penalty_miss_l", GameMode::PENALTY_MISS, LEFT, 46, false, false, false, true, false },
    { "penalty_miss_r", GameMode::PENALTY_MISS, RIGHT, 47, false, false, false, true, false },
    { "penalty_score_l", GameMode::PENALTY_SCORE, LEFT, 48, false, false, false, true, false },
    { "penalty_score_r", GameMode::PENALTY_SCORE, RIGHT, 49, false, false, false, true, false },
    { "half_time", GameMode::HALF_TIME, NEUTRAL, 21, false, false, false, false, false },
    { "time_extended", GameMode::TIME_EXTENDED, NEUTRAL, 52, false, false, false, false, false },
    { "time_up_without_a_team", GameMode::TIME_OVER, NEUTRAL, 2, false, false, true, false, true },
    { "time_up", GameMode::TIME_OVER, NEUTRAL, 2, false, false, true, false, true },
    // the free kick goes to the side that did not foul
    { "foul_l", GameMode::FREE_KICK, RIGHT, 9, false, true, false, false, false },
    { "foul_r", GameMode::FREE_KICK, LEFT, 8, true, false, false, false, false },
    { "goalie_catch_ball_l", GameMode::GOALIE_CATCH, LEFT, 52, true, false, false, false, false },
    { "goalie_catch_ball_r", GameMode::GOALIE_CATCH, RIGHT, 52, false, true, false, false, false },
    { "penalty_onfield_l", GameMode::PENALTY_ONFIELD, LEFT, 52, false, false, false, true, false },
    { "penalty_onfield_r", GameMode::PENALTY_ONFIELD, RIGHT, 52, false, false, false, true, false },
    { "penalty_foul_l", GameMode::PENALTY_FOUL, LEFT, 52, false, false, false, true, false },
    { "penalty_foul_r", GameMode::PENALTY_FOUL, RIGHT, 52, false, false, false, true, false },
    { "penalty_winner_l", GameMode::TIME_OVER, NEUTRAL, 2, false, false, true, false, true },
    { "penalty_winner_r", GameMode::TIME_OVER, NEUTRAL, 2, false, false, true, false, true },
    { "penalty_draw", GameMode::TIME_OVER, NEUTRAL, 2, false, false, true, false, true },
    { "goal_l_1", GameMode::GOAL, LEFT, 14, false, false, true, false, false },
    { "goal_r_2", GameMode::GOAL, RIGHT, 15, false, false, true, false, false },
    // the other play modes of the server (referee fouls, illegal defense,
    // and what a trainer's change_mode may set)
    { "penalty_kick_l", GameMode::PENALTY_KICK, LEFT, 19, false, false, false, false, false },
    { "penalty_kick_r", GameMode::PENALTY_KICK, RIGHT, 20, false, false, false, false, false },
    { "first_half_over", GameMode::HALF_TIME, NEUTRAL, 21, false, false, false, false, false },
    { "pause", GameMode::PAUSE, NEUTRAL, 22, false, false, false, false, false },
    { "human_judge", GameMode::HUMAN_JUDGE, NEUTRAL, 23, false, false, false, false, false },
    { "foul_charge_l", GameMode::FOUL_CHARGE, LEFT, 24, false, true, true, false, false },
    { "foul_charge_r", GameMode::FOUL_CHARGE, RIGHT, 25, true, false, true, false, false },
    { "foul_push_l", GameMode::FOUL_PUSH, LEFT, 26, false, true, true, false, false },
    { "foul_push_r", GameMode::FOUL_PUSH, RIGHT, 27, true, false, true, false, false },
    { "foul_multiple_attack_l", GameMode::FOUL_MULTIPLE_ATTACK, LEFT, 28, false, false, false, false, false },
    { "foul_multiple_attack_r", GameMode::FOUL_MULTIPLE_ATTACK, RIGHT, 29, false, false, false, false, false },
    { "foul_ballout_l", GameMode::FOUL_BALL_OUT, LEFT, 30, false, false, false, false, false },
    { "foul_ballout_r", GameMode::FOUL_BALL_OUT, RIGHT, 31, false, false, false, false, false },
    { "illegal_defense_l", GameMode::ILLEGAL_DEFENSE, LEFT, 50, false, true, true, false, false },
    { "illegal_defense_r", GameMode::ILLEGAL_DEFENSE, RIGHT, 51, true, false, true, false, false },
};

// The play modes in which the real server's clock stands still: its step
// advances the cycle only outside before_kick_off, time_over, the goal
// modes, offside, illegal defense, charge and push fouls, back pass,
// free-kick fault and catch fault.
bool
serverClockStands( const int pm )
{
    switch ( pm )
    {
    case vesk::PM_BeforeKickOff:
    case vesk::PM_TimeOver:
    case vesk::PM_AfterGoal_Left:
    case vesk::PM_AfterGoal_Right:
    case vesk::PM_OffSide_Left:
    case vesk::PM_OffSide_Right:
    case vesk::PM_Illegal_Defense_Left:
    case vesk::PM_Illegal_Defense_Right:
    case vesk::PM_Foul_Charge_Left:
    case vesk::PM_Foul_Charge_Right:
    case vesk::PM_Foul_Push_Left:
    case vesk::PM_Foul_Push_Right:
    case vesk::PM_Back_Pass_Left:
    case vesk::PM_Back_Pass_Right:
    case vesk::PM_Free_Kick_Fault_Left:
    case vesk::PM_Free_Kick_Fault_Right:
    case vesk::PM_CatchFault_Left:
    case vesk::PM_CatchFault_Right: return true;
    default: return false;
    }
}

std::string
printed( const GameMode & mode )
{
    // Catches the whole output, line end included, so that the Print test can compare it character
    // by character.
    std::ostringstream os;
    mode.print( os );
    return os.str();
}

} // namespace

TEST( GameModeTest, EveryRefereeText )
{
    for ( const RefereeCase & c : REFEREE_CASES )
    {
        SCOPED_TRACE( c.text );
        GameMode mode;
        EXPECT_EQ( mode.parse( c.text ), GameMode::Pair( c.type, c.side ) );
        EXPECT_EQ( mode.type(), GameMode::BEFORE_KICK_OFF ); // parse adopts nothing

        ASSERT_TRUE( mode.update( c.text, GameTime( 7, 1 ) ) );
        EXPECT_EQ( mode.type(), c.type );
        EXPECT_EQ( mode.side(), c.side );
        EXPECT_EQ( mode.time(), GameTime( 7, 1 ) );
        EXPECT_EQ( mode.getServerPlayMode(), c.server_mode );
        EXPECT_EQ( mode.isOurSetPlay( LEFT ), c.our_left );
        EXPECT_EQ( mode.isOurSetPlay( RIGHT ), c.our_right );
        EXPECT_EQ( mode.isServerCycleStoppedMode(), c.stopped );
        EXPECT_EQ( mode.isPenaltyKickMode(), c.penalty );
        EXPECT_EQ( mode.isGameEndMode(), c.end );
    }
}

// Goes round in a circle: server value to text, text to GameMode, and back to the server value.
TEST( GameModeTest, EveryServerPlayModeIsKnownKeepsItsValueAndItsClock )
{
    // Starts at 1, since value 0 has no text, and stops before PM_MAX. A play mode added inside
    // this range is covered without touching the test, and fails it until GameMode knows its text.
    for ( int pm = vesk::PM_BeforeKickOff; pm < vesk::PM_MAX; ++pm )
    {
        const char * text = vesk::playModeText( pm );
        SCOPED_TRACE( text );
        GameMode mode;
        ASSERT_TRUE( mode.update( text, GameTime( 1, 0 ) ) );
        // drop_ball is over at once: the server goes on in play_on
        EXPECT_EQ( mode.getServerPlayMode(), pm == vesk::PM_Drop_Ball ? vesk::PM_PlayOn : pm );
        // The clock is looked up with the original value, even for the drop ball that has become
        // play_on. Both are running modes, so the exception made for the value is not needed here.
        EXPECT_EQ( mode.isServerCycleStoppedMode(), serverClockStands( pm ) );
    }
}

TEST( GameModeTest, CardsAndNotices )
{
    const struct {
        const char * text;
        bool card;
        SideID side;
        int unum;
        bool red;
    } cases[] = {
        { "yellow_card_l_5", true, LEFT, 5, false },     { "red_card_r_3", true, RIGHT, 3, true },
        { "yellow_card_r_11", true, RIGHT, 11, false },  { "red_card_l_1", true, LEFT, 1, true },
        { "yellow_card_l_0", false, NEUTRAL, 0, false }, { "yellow_card_l_12", false, NEUTRAL, 0, false },
        { "yellow_card_l_", false, NEUTRAL, 0, false },  { "yellow_card_l5", false, NEUTRAL, 0, false },
        { "yellow_card_n_5", false, NEUTRAL, 0, false }, { "red_card_r_3x", false, NEUTRAL, 0, false },
        { "red_card_r_-3", false, NEUTRAL, 0, false },   { "red_card_r_123", false, NEUTRAL, 0, false },
        { "blue_card_l_5", false, NEUTRAL, 0, false },
    };
    for ( const auto & c : cases )
    {
        SCOPED_TRACE( c.text );
        vesk::RefereeCard card;
        ASSERT_EQ( vesk::parseRefereeCard( c.text, &card ), c.card );
        EXPECT_EQ( card.side, c.side );
        EXPECT_EQ( card.unum, c.unum );
        EXPECT_EQ( card.red, c.red );
        // a card is no play mode
        GameMode mode;
        EXPECT_FALSE( mode.update( c.text, GameTime( 1, 0 ) ) );
    }

    EXPECT_TRUE( vesk::isRefereeNotice( "training Keepaway 1" ) );
    EXPECT_FALSE( vesk::isRefereeNotice( "training" ) );
    EXPECT_FALSE( vesk::isRefereeNotice( "play_on" ) );
}

TEST( GameModeTest, GoalScores )
{
    const struct {
        const char * text;
        SideID side;
        int left; // score after the text, starting from 4 : 5
        int right;
    } cases[] = {
        { "goal_l_3", LEFT, 3, 5 },
        { "goal_r_3", RIGHT, 4, 3 },
        { "goal_l_", LEFT, 0, 5 }, // no digits: 0
        { "goal_r_x", RIGHT, 4, 0 },
        { "goal_l_ 12", LEFT, 12, 5 },                        // leading blanks skipped
        { "goal_l_7abc", LEFT, 7, 5 },                        // reading stops at a non-digit
        { "goal_lx9", LEFT, 9, 5 },                           // the seventh character is not examined
        { "goal_r_99999999999999999999", RIGHT, 4, INT_MAX }, // clamped
        { "goal_l_-99999999999999999999", LEFT, INT_MIN, 5 },
        { "goal_l_\t-2", LEFT, -2, 5 }, // a sign, as strtol reads it
        // a bare goal text is still a goal; the score stays
        { "goal_l", LEFT, 4, 5 },
        { "goal_r", RIGHT, 4, 5 },
    };
    for ( const auto & c : cases )
    {
        SCOPED_TRACE( c.text );
        GameMode mode;
        mode.parse( "goal_l_4" );
        mode.parse( "goal_r_5" );
        ASSERT_TRUE( mode.update( c.text, GameTime( 3, 0 ) ) );
        EXPECT_EQ( mode.type(), GameMode::GOAL );
        EXPECT_EQ( mode.side(), c.side );
        EXPECT_EQ( mode.scoreLeft(), c.left );
        EXPECT_EQ( mode.scoreRight(), c.right );
    }
}

TEST( GameModeTest, UnknownTextsChangeNothing )
{
    const std::string texts[] = {
        "play_on_x",
        "PLAY_ON",
        "",
        "kick_off",
        "foul",
        "goal",
        "goal_",
        "goa",
        " play_on",
        "play_on ",
        std::string( "play_on\0x", 9 ),
        "goal_x_1",
    };
    for ( const std::string & text : texts )
    {
        SCOPED_TRACE( text );
        GameMode mode;
        ASSERT_TRUE( mode.update( "kick_in_r", GameTime( 5, 0 ) ) );
        EXPECT_EQ( mode.parse( text ), GameMode::Pair( GameMode::MODE_UNRECOGNISED, NEUTRAL ) );
        EXPECT_FALSE( mode.update( text, GameTime( 6, 0 ) ) );
        EXPECT_EQ( mode.type(), GameMode::KICK_IN );
        EXPECT_EQ( mode.side(), RIGHT );
        EXPECT_EQ( mode.time(), GameTime( 5, 0 ) );
        EXPECT_EQ( mode.scoreLeft(), 0 );
        EXPECT_EQ( mode.scoreRight(), 0 );
    }
}

// A free kick text arriving at the very time of a goalie catch must not hide the catch. The test
// walks one object forward and branches off copies wherever a step would replace the catch.
TEST( GameModeTest, FreeKickAtTheTimeOfAGoalieCatchKeepsTheCatch )
{
    GameMode mode;
    ASSERT_TRUE( mode.update( "goalie_catch_ball_l", GameTime( 100, 0 ) ) );

    // same instant: the catch stays, the call still succeeds
    EXPECT_TRUE( mode.update( "free_kick_l", GameTime( 100, 0 ) ) );
    // The true returned above therefore means that the text was understood, not that the mode
    // changed.
    EXPECT_EQ( mode.type(), GameMode::GOALIE_CATCH );
    EXPECT_EQ( mode.side(), LEFT );
    EXPECT_EQ( mode.time(), GameTime( 100, 0 ) );

    // a foul is a free kick as well
    EXPECT_TRUE( mode.update( "foul_l", GameTime( 100, 0 ) ) );
    // "foul_l" gives the free kick to RIGHT while the catch belongs to LEFT, so the rule does not
    // depend on the side.
    EXPECT_EQ( mode.type(), GameMode::GOALIE_CATCH );

    // any other kind replaces the catch at once
    GameMode other = mode;
    // Done on the copy, since mode must still hold the catch for the steps below.
    EXPECT_TRUE( other.update( "play_on", GameTime( 100, 0 ) ) );
    EXPECT_EQ( other.type(), GameMode::PLAY_ON );

    // a later stopped count or cycle is a new instant
    GameMode stopped = mode;
    // The cycle is the same, but the stopped count went from 0 to 1. The whole time is compared,
    // so the free kick is taken.
    EXPECT_TRUE( stopped.update( "free_kick_r", GameTime( 100, 1 ) ) );
    EXPECT_EQ( stopped.type(), GameMode::FREE_KICK );
    EXPECT_EQ( stopped.side(), RIGHT );

    // mode itself was never changed by the branches above, so this tests a catch followed by a
    // free kick one cycle later.
    EXPECT_TRUE( mode.update( "free_kick_l", GameTime( 101, 0 ) ) );
    EXPECT_EQ( mode.type(), GameMode::FREE_KICK );
    EXPECT_EQ( mode.side(), LEFT );
    EXPECT_EQ( mode.time(), GameTime( 101, 0 ) );
}

TEST( GameModeTest, Print )
{
    GameMode mode;
    EXPECT_EQ( printed( mode ), "[-1, 0] before_kick_off Neutral\n" );

    const struct {
        const char * text;
        const char * line;
    } cases[] = {
        { "goal_l_1", "[10, 2]goal_? Left\n" },
        { "penalty_taken_r", "[10, 2]penalty_taken Right\n" },
        { "penalty_setup_l", "[10, 2] penalty_setup_ Left\n" },
        { "penalty_onfield_r", "[10, 2]penalty_onfield_l Right\n" },
        { "free_kick_fault_l", "[10, 2] free_kick_fault Left\n" },
        { "time_up", "[10, 2] game_over Neutral\n" },
        { "time_extended", "[10, 2] time_extend Neutral\n" },
        { "goalie_catch_ball_r", "[10, 2] goalie_catch Right\n" },
        { "half_time", "[10, 2] half_time Neutral\n" },
        { "illegal_defense_r", "[10, 2] illegal_defense Right\n" },
        { "foul_charge_l", "[10, 2] Unexpected playmode Left\n" },
    };
    for ( const auto & c : cases )
    {
        ASSERT_TRUE( mode.update( c.text, GameTime( 10, 2 ) ) ) << c.text;
        EXPECT_EQ( printed( mode ), c.line ) << c.text;
    }

    const struct {
        int side;
        const char * text;
    } sides[] = {
        { 0, " Neutral" },
        { 1, " Left" },
        { -1, " Right" },
        { -2, " Unknown Side" },
    };
    for ( const auto & s : sides )
    {
        std::ostringstream os;
        vesk::printSide( os, static_cast< SideID >( s.side ) );
        EXPECT_EQ( os.str(), s.text ) << s.side;
    }
}

TEST( PlayModeTest, ServerTexts )
{
    const struct {
        int value;
        const char * text;
    } cases[] = {
        { 0, "" },
        { 1, "before_kick_off" },
        { 3, "play_on" },
        { 14, "goal_l" },
        { 16, "drop_ball" },
        { 21, "first_half_over" },
        { 28, "foul_multiple_attack_l" },
        { 31, "foul_ballout_r" },
        { 49, "penalty_score_r" },
        { 50, "illegal_defense_l" },
        { 51, "illegal_defense_r" },
        // outside the table: empty, never a read past it
        { 52, "" },
        { 55, "" },
        { -1, "" },
    };
    for ( const auto & c : cases )
    {
        EXPECT_STREQ( vesk::playModeText( c.value ), c.text ) << c.value;
        // exactly the values with a text are play modes the server accepts
        EXPECT_EQ( vesk::isValidPlayMode( c.value ), *c.text != '\0' ) << c.value;
    }
}
