// Tests of the server parameter set.

#include "support/files.h"

#include <vesk/param/param_map.h>
#include <vesk/param/rcss_param_parser.h>
#include <vesk/simparam/server_param.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using vesk::ParamEntry;
using vesk::ParamGeneric;
using vesk::ParamMap;
using vesk::ServerParam;

namespace {

using vesk_test::read_file;

// The path is joined by literal concatenation, so VESK_SOURCE_DIR has to be a string literal.
std::string
fixture( const char * name )
{
    return read_file( std::string( VESK_SOURCE_DIR "/tests/fixtures/" ) + name );
}

//! the message's words: the head, the values, with the final ')' cut off the last
std::vector< std::string >
positional_words( std::string msg )
{
    // Just one ')' is removed, and only when it is the very last character. The head stays at
    // index 0 with its '(' attached, so value n of the message is found at index n.
    if ( ! msg.empty() && msg.back() == ')' ) msg.pop_back();
    std::istringstream is( msg );
    std::vector< std::string > words;
    std::string w;
    while ( is >> w ) words.push_back( w );
    return words;
}

// Puts the first count words back together with single spaces and no closing parenthesis. The head
// counts as a word, so a count of 51 gives 50 values. A count beyond the end takes what there is.
std::string
join( const std::vector< std::string > & words, const std::size_t count )
{
    std::string s;
    for ( std::size_t i = 0; i < count && i < words.size(); ++i )
    {
        if ( i > 0 ) s += ' ';
        s += words[i];
    }
    return s;
}

// ServerParam is one shared instance, so whatever a test parses would show up in the next.
// Resetting before and after gives each test the defaults and leaves them behind for other suites.
class ServerParamTest : public testing::Test {
protected:
    ServerParam & SP = ServerParam::instance();

    void SetUp() override { SP.setDefaultParam(); }

    void TearDown() override { SP.setDefaultParam(); }
};

TEST_F( ServerParamTest, DefaultsAndDerivedValues )
{
    EXPECT_DOUBLE_EQ( 14.02, SP.goalWidth() );
    // The derived values must already be right after setDefaultParam, without any message parsed.
    EXPECT_DOUBLE_EQ( 1.085, SP.kickableArea() );
    EXPECT_DOUBLE_EQ( 1.7, SP.controlRadiusWidth() );
    // The expected number is written with seven decimals, hence the tolerance.
    EXPECT_NEAR( 2.0615528, SP.catchableArea(), 1e-7 );
    EXPECT_DOUBLE_EQ( 1.0, SP.realSpeedMax() );
    EXPECT_EQ( 300, SP.lcmStep() );
    EXPECT_EQ( 6001, SP.coachPort() );
    EXPECT_EQ( 100, SP.simulatorStep() );
    EXPECT_FALSE( SP.synchMode() );
    EXPECT_DOUBLE_EQ( 2.7, SP.ballSpeedMax() );
    EXPECT_DOUBLE_EQ( 100.0, SP.maxpower() );
    EXPECT_EQ( "~/.rcssserver-landmark.xml", SP.landmarkFile() );
    EXPECT_EQ( "%Y%m%d%H%M-", SP.logDateFormat() );
    EXPECT_EQ( "", SP.replay() );
    EXPECT_TRUE( SP.penAllowMultKicks() );
    EXPECT_EQ( -1, SP.keepawayStart() );
    EXPECT_DOUBLE_EQ( 0.1, SP.quantizeStepDistTeamR() );
    EXPECT_DOUBLE_EQ( 0.01, SP.quantizeStepDistLTeamL() );
}

TEST_F( ServerParamTest, RegistrationOrderAndSwitches )
{
    const std::vector< vesk::ParamPtr > & entries = SP.paramMap().parameters();
    // A fatal check, because the fixed indexes below read as far as names[176].
    ASSERT_EQ( 212u, entries.size() );

    std::vector< std::string > names;
    std::set< std::string > switches;
    for ( const vesk::ParamPtr & e : entries )
    {
        names.push_back( e->longName() );
        EXPECT_EQ( "", e->shortName() );
        EXPECT_EQ( "", e->description() );
        // Collected in a set, so the comparison below covers which entries are switches but not
        // their order.
        if ( e->isSwitch() ) switches.insert( e->longName() );
    }

    EXPECT_EQ( "goal_width", names.front() );
    EXPECT_EQ( "module_dir", names.back() );
    // Indexes count from 0, so this is the 52nd entry. Registering a parameter earlier in the list
    // moves these numbers and breaks the checks.
    EXPECT_EQ( "kickable_area", names[51] );
    EXPECT_EQ( "slowness_on_top_for_left_team", names[97] );
    EXPECT_EQ( "send_vi_step", names[113] );
    EXPECT_EQ( "pen_max_goalie_dist_x", names[175] );
    EXPECT_EQ( "pen_allow_mult_kicks", names[176] );
    EXPECT_EQ( ( std::set< std::string >{ "wind_none", "wind_random", "coach", "coach_w_referee", "old_coach_hear" } ),
               switches );
    // A set drops duplicates, so a size of 212 shows that no long name is registered twice.
    EXPECT_EQ( 212u, std::set< std::string >( names.begin(), names.end() ).size() );
}

TEST_F( ServerParamTest, NamedMessageSetsEveryParameter )
{
    const std::string msg = fixture( "server_param_full.txt" );

    // Put a sentinel into every number and text first, so that a value
    // that equals its default still shows that the message set it.
    const ParamMap & map = SP.paramMap();
    // The sentinel is chosen by the stored type. Entries of another type, such as flags, get none,
    // since a flag has no third value that could stand out.
    for ( const vesk::ParamPtr & e : map.parameters() )
    {
        const char * sentinel = nullptr;
        if ( dynamic_cast< ParamGeneric< int > * >( e.get() ) ) sentinel = "-12345";
        // Six significant digits, as many as a stream prints by default, so the text can be
        // compared below without rounding.
        if ( dynamic_cast< ParamGeneric< double > * >( e.get() ) ) sentinel = "-12345.5";
        if ( dynamic_cast< ParamGeneric< std::string > * >( e.get() ) ) sentinel = "sentinel";
        if ( sentinel )
        {
            // If the sentinel were refused, the checks after the parse would pass without proving
            // anything.
            ASSERT_TRUE( e->analyze( sentinel ) ) << e->longName();
        }
    }

    // the message names every registered parameter once
    std::multiset< std::string > message_names, registered_names;
    const vesk::RCSSParamParser parser( msg.c_str() );
    for ( const auto & p : parser.pairs() ) message_names.insert( p.first );
    for ( const vesk::ParamPtr & e : map.parameters() ) registered_names.insert( e->longName() );
    ASSERT_EQ( registered_names, message_names );

    // Parsing a complete message must print no complaint. The capture has to be fetched before
    // another one can start.
    testing::internal::CaptureStderr();
    EXPECT_TRUE( SP.parse( msg.c_str(), 9.4 ) );
    EXPECT_EQ( "", testing::internal::GetCapturedStderr() );

    for ( const vesk::ParamPtr & e : map.parameters() )
    {
        std::ostringstream os;
        // Reads the value back as text through the entry itself, which reaches parameters that
        // have no check of their own below.
        e->printValue( os );
        EXPECT_NE( "-12345", os.str() ) << e->longName();
        EXPECT_NE( "-12345.5", os.str() ) << e->longName();
        EXPECT_NE( "sentinel", os.str() ) << e->longName();
    }

    EXPECT_DOUBLE_EQ( 8000.0, SP.staminaMax() );
    EXPECT_DOUBLE_EQ( 3.0, SP.ballSpeedMax() );
    EXPECT_DOUBLE_EQ( 1.05, SP.playerSpeedMax() );
    EXPECT_DOUBLE_EQ( 1.25, SP.tackleWidth() );
    EXPECT_EQ( 6, SP.gameLogVersion() );
    EXPECT_TRUE( SP.coach() );
    EXPECT_FALSE( SP.gameLogging() );
    EXPECT_EQ( "%Y%m%d%H%M%S-", SP.logDateFormat() );
    EXPECT_EQ( "./", SP.gameLogDir() );
    EXPECT_EQ( "", SP.teamLStart() );
    // Margin, ball size and player size added up, which gives 1.085.
    EXPECT_DOUBLE_EQ( 0.7 + 0.085 + 0.3, SP.kickableArea() );
    EXPECT_DOUBLE_EQ( 2.0 - 0.3, SP.controlRadiusWidth() );
    // Half the catch width and the length form a right triangle: 0.5 squared plus 1.2 squared is
    // 1.69, so the result is 1.3.
    EXPECT_NEAR( std::sqrt( 0.25 + 1.44 ), SP.catchableArea(), 1e-12 );
    EXPECT_DOUBLE_EQ( 1.0, SP.realSpeedMax() );
}

TEST_F( ServerParamTest, RealCaptureHasOnlyKnownNames )
{
    // A captured message need not name every parameter, so this checks that nothing is complained
    // about and that one value arrives.
    const std::string msg = read_file( VESK_SOURCE_DIR "/tests/fixtures/protocol-samples/server_param.txt" );
    testing::internal::CaptureStderr();
    EXPECT_TRUE( SP.parse( msg.c_str(), 9.4 ) );
    EXPECT_EQ( "", testing::internal::GetCapturedStderr() );
    EXPECT_DOUBLE_EQ( 8000.0, SP.staminaMax() );
}

TEST_F( ServerParamTest, Protocol19CaptureHasOnlyKnownNames )
{
    // what a player of protocol 19 gets: the dash, tackle and catch ranges among it
    const std::string msg = vesk_test::read_line_starting(
        VESK_SOURCE_DIR "/tests/fixtures/rcssserver19/player_left.txt", "(server_param " );
    // An empty line would make the checks below fail for the wrong reason.
    ASSERT_FALSE( msg.empty() );
    // Moves three parameters away from what the capture is expected to set: -100 against 0, 180
    // against 90 and "X" against an empty name. Without this, a value that was never set could
    // pass as one that was.
    SP.parse( "(server_param (min_dash_power -100)(max_catch_angle 180)(fixed_teamname_l \"X\"))", 19.0 );
    // Shows that the preparing message took effect before the capture is read.
    ASSERT_DOUBLE_EQ( -100.0, SP.minDashPower() );

    testing::internal::CaptureStderr();
    EXPECT_TRUE( SP.parse( msg.c_str(), 19.0 ) );
    EXPECT_EQ( "", testing::internal::GetCapturedStderr() );
    EXPECT_DOUBLE_EQ( 0.0, SP.minDashPower() );
    EXPECT_DOUBLE_EQ( 100.0, SP.maxDashPower() );
    EXPECT_DOUBLE_EQ( -180.0, SP.minDashAngle() );
    EXPECT_DOUBLE_EQ( 90.0, SP.maxCatchAngle() );
    EXPECT_DOUBLE_EQ( 0.0, SP.maxBackTacklePower() );
    EXPECT_DOUBLE_EQ( 130600.0, SP.staminaCapacity() );
    EXPECT_EQ( "", SP.fixedTeamnameL() );
    EXPECT_DOUBLE_EQ( 0.00125, SP.landFocusDistNoiseRate() );
}

TEST_F( ServerParamTest, DerivedValuesAreRecomputedFromTheirParts )
{
    // The message holds a made-up name, so whatever is printed about it is caught and dropped.
    testing::internal::CaptureStderr();
    // The two derived values are sent as 9.9 along with some of their parts. The parts must win,
    // whatever the message says about the result.
    SP.parse( "(server_param (kickable_area 9.9)(control_radius_width 9.9)(kickable_margin 0.8)"
              "(dash_power_rate 0.01)(catchable_area_l 1.5)(catchable_area_w 4)(bogus 1))",
              8.0 );
    testing::internal::GetCapturedStderr();

    EXPECT_DOUBLE_EQ( 0.8 + 0.085 + 0.3, SP.kickableArea() );
    // Its parts are not in the message, so it has to come out as 2.0 - 0.3 and not as the 9.9
    // sent.
    EXPECT_DOUBLE_EQ( 1.7, SP.controlRadiusWidth() );
    // 1.5 squared plus half of 4 squared is 2.25 + 4 = 6.25, whose root is 2.5.
    EXPECT_DOUBLE_EQ( 2.5, SP.catchableArea() );
    // 100 * 0.01 * 1 / 0.6 is about 1.667: capped at player_speed_max
    EXPECT_DOUBLE_EQ( 1.2, SP.realSpeedMax() );
}

TEST_F( ServerParamTest, DecayOfOneDoesNotDivideByZero )
{
    // The divisor is 1 - player_decay, here 0, and a dash rate of 0 makes the dividend 0 too. A
    // plain division would give NaN, which compares equal to nothing; the speed limit is expected
    // instead.
    SP.parse( "(server_param (player_decay 1)(dash_power_rate 0))", 9.4 );
    EXPECT_DOUBLE_EQ( SP.playerSpeedMax(), SP.realSpeedMax() );
}

TEST_F( ServerParamTest, VersionSelectsTheFormat )
{
    const std::string positional = fixture( "server_param_v7.txt" );

    // from 8.0 on the named reader sees no groups in a positional message
    EXPECT_FALSE( SP.parse( positional.c_str(), 8.0 ) );
    // The refused message left the default in place.
    EXPECT_DOUBLE_EQ( 14.02, SP.goalWidth() );

    // Just under the limit the same text is read by position.
    EXPECT_TRUE( SP.parse( positional.c_str(), 7.99 ) );
    EXPECT_DOUBLE_EQ( 14.5, SP.goalWidth() );

    // below 8.0 a named message fails at its first value
    EXPECT_FALSE( SP.parse( "(server_param (goal_width 20))", 7.0 ) );
    // Still the value from the positional message before it; the 20 was not stored.
    EXPECT_DOUBLE_EQ( 14.5, SP.goalWidth() );
}

TEST_F( ServerParamTest, PositionalMessage )
{
    // Sets three parameters by name first, so that the end of the test can show that a positional
    // message leaves them alone and does not reset to defaults.
    SP.parse( "(server_param (slowness_on_top_for_left_team 0.5)(synch_mode 1)(port 7000))", 9.4 );

    const std::string msg = fixture( "server_param_v7.txt" );
    EXPECT_TRUE( SP.parse( msg.c_str(), 7.0 ) );

    // The number behind each check is the value's position in the message, counted from 1. The
    // checks are spread from the first to the last, so a skipped or doubled position shows up in
    // those after it.
    EXPECT_DOUBLE_EQ( 14.5, SP.goalWidth() );           // 1
    EXPECT_DOUBLE_EQ( 8000.0, SP.staminaMax() );        // 9
    EXPECT_TRUE( SP.teamActuatorNoise() );              // 22
    EXPECT_DOUBLE_EQ( 0.8, SP.kickableMargin() );       // 35
    EXPECT_EQ( 3, SP.goalieMaxMoves() );                // 56
    // Flags travel as 0 or 1 in this format.
    EXPECT_TRUE( SP.windNone() );                       // 59
    EXPECT_FALSE( SP.windRandom() );                    // 60
    EXPECT_EQ( 50, SP.simulatorStep() );                // 71
    EXPECT_DOUBLE_EQ( 0.2, SP.quantizeStepDirTeamR() ); // 94
    EXPECT_TRUE( SP.oldCoachHear() );                   // 97
    EXPECT_EQ( 50, SP.sendViStep() );                   // 98
    EXPECT_EQ( 2, SP.startGoalL() );                    // 99
    EXPECT_EQ( 3, SP.startGoalR() );                    // 100
    EXPECT_TRUE( SP.fullstateL() );                     // 101
    EXPECT_FALSE( SP.fullstateR() );                    // 102
    EXPECT_EQ( 150, SP.dropBallTime() );                // 103

    // 9.9 at position 52 does not survive
    EXPECT_DOUBLE_EQ( 0.8 + 0.085 + 0.3, SP.kickableArea() );

    // not carried by the positional format
    EXPECT_DOUBLE_EQ( 0.5, SP.slownessOnTopForLeftTeam() );
    EXPECT_TRUE( SP.synchMode() );
    EXPECT_EQ( 7000, SP.port() );
}

TEST_F( ServerParamTest, PositionalFailures )
{
    const std::vector< std::string > words = positional_words( fixture( "server_param_v7.txt" ) );
    // The head and 103 values. The blocks below index and cut by these positions, so a different
    // fixture has to stop the test here.
    ASSERT_EQ( 104u, words.size() );

    {
        // ends right after the 103rd value: all stored, yet false
        SCOPED_TRACE( "no text after the last value" );
        // Each block starts from the defaults, or values from the block before would hide a value
        // that was not stored.
        SP.setDefaultParam();
        EXPECT_FALSE( SP.parse( join( words, 104 ).c_str(), 7.0 ) );
        EXPECT_EQ( 150, SP.dropBallTime() );
        EXPECT_DOUBLE_EQ( 14.5, SP.goalWidth() );
    }
    {
        SCOPED_TRACE( "50 values" );
        SP.setDefaultParam();
        // The head and 50 values. The checks at positions 1, 9 and 35 expect the message's values,
        // while positions 56 and 71 are not reached and keep their defaults of 2 and 100.
        EXPECT_FALSE( SP.parse( join( words, 51 ).c_str(), 7.0 ) );
        EXPECT_DOUBLE_EQ( 14.5, SP.goalWidth() );
        EXPECT_DOUBLE_EQ( 8000.0, SP.staminaMax() );
        EXPECT_DOUBLE_EQ( 0.8, SP.kickableMargin() );
        EXPECT_EQ( 2, SP.goalieMaxMoves() );
        EXPECT_EQ( 100, SP.simulatorStep() );
        // The derived value is brought up to date even though the parse failed, since its margin
        // had already been stored.
        EXPECT_DOUBLE_EQ( 0.8 + 0.085 + 0.3, SP.kickableArea() );
    }

    const struct {
        // Also the index into words, because the head takes index 0.
        std::size_t word; // 1-based position of the value
        const char * bad;
    } bad_items[] = {
        { 22, "true" },                                      // a flag written as a word
        { 22, "2" },                                         // a flag other than 0 or 1
        { 22, "-1" },          { 1, "nan" }, { 1, "1e999" }, // out of range
        { 56, "99999999999" }, { 56, "x" },
    };
    for ( const auto & b : bad_items )
    {
        SCOPED_TRACE( std::string( "bad item " ) + b.bad );
        SP.setDefaultParam();
        // A fresh copy, so that one bad item does not carry over into the next round.
        std::vector< std::string > w = words;
        w[b.word] = b.bad;
        // The ')' that positional_words cut off is put back, which leaves the bad item as the one
        // reason to fail.
        EXPECT_FALSE( SP.parse( ( join( w, w.size() ) + ")" ).c_str(), 7.0 ) );

        // earlier positions hold the message's values, the bad one and
        // every later one keep theirs
        EXPECT_DOUBLE_EQ( b.word > 9 ? 8000.0 : 4000.0, SP.staminaMax() );
        EXPECT_DOUBLE_EQ( b.word > 1 ? 14.5 : 14.02, SP.goalWidth() );
        // True just for the items at 56. With the bad item at 22 the flag itself is refused and
        // stays false.
        EXPECT_EQ( b.word > 22, SP.teamActuatorNoise() );
        // No bad item lies beyond 56, so this value and the last one at 103 keep their defaults in
        // every round.
        EXPECT_EQ( 2, SP.goalieMaxMoves() );
        EXPECT_EQ( 200, SP.dropBallTime() );
        EXPECT_FALSE( std::isnan( SP.goalWidth() ) );
    }
}

TEST_F( ServerParamTest, EveryCutOfAMessageIsSafe )
{
    const std::string named = fixture( "server_param_full.txt" );
    const std::string positional = fixture( "server_param_v7.txt" );

    testing::internal::CaptureStderr();
    // Runs from the empty text to the whole message, one character at a time. The results are
    // ignored, as the point is that parse returns for any cut, and the parameters are not reset in
    // between.
    for ( std::size_t len = 0; len <= positional.size(); ++len )
    {
        SP.parse( positional.substr( 0, len ).c_str(), 7.0 );
    }
    // The named message is cut at lengths 0, 7, 14 and so on, which still lands inside names,
    // numbers and parentheses.
    for ( std::size_t len = 0; len <= named.size(); len += 7 )
    {
        SP.parse( named.substr( 0, len ).c_str(), 9.4 );
    }
    // A null message has to be survived in both formats.
    SP.parse( nullptr, 9.4 );
    SP.parse( nullptr, 7.0 );
    testing::internal::GetCapturedStderr();

    // Whatever mix of values the cuts left behind, the derived value must still match its current
    // parts.
    EXPECT_DOUBLE_EQ( SP.kickableMargin() + SP.ballSize() + SP.playerSize(), SP.kickableArea() );
}

} // namespace
