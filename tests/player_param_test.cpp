// Tests of the heterogeneous-player parameter set.

#include "support/files.h"

#include <vesk/param/param_map.h>
#include <vesk/param/rcss_param_parser.h>
#include <vesk/simparam/player_param.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

using vesk::PlayerParam;

namespace {

using vesk_test::read_file;

// 19 positional values, each different from its default
const char * const V7_VALUES =
    "(player_param 18 4 2 0.01 0.02 0.03 -0.1 0.1 26 -0.0012 0.0008 -99 -0.1 0.1 1 1 50 -0.004 -0.005";

// The parameter set under test is one process-wide instance, so whatever a test parses outlives
// it. Defaults are restored both before and after each test, which keeps the cases independent of
// their order and leaves nothing behind for other suites in the same program.
class PlayerParamTest : public testing::Test {
protected:
    PlayerParam & PP = PlayerParam::instance();

    void SetUp() override { PP.setDefaultParam(); }
    void TearDown() override { PP.setDefaultParam(); }

    // Checks the state after reading V7_VALUES. With with_last false the 19th value was never
    // read, so effort_min_delta_factor must still hold its default of -0.002 rather than -0.005.
    void expectV7Values( const bool with_last )
    {
        EXPECT_EQ( 18, PP.playerTypes() );
        EXPECT_EQ( 4, PP.subsMax() );
        EXPECT_EQ( 2, PP.ptMax() );
        EXPECT_DOUBLE_EQ( 0.01, PP.playerSpeedMaxDeltaMin() );
        EXPECT_DOUBLE_EQ( 26.0, PP.inertiaMomentDeltaFactor() );
        EXPECT_DOUBLE_EQ( -99.0, PP.playerSizeDeltaFactor() );
        EXPECT_DOUBLE_EQ( -0.004, PP.effortMaxDeltaFactor() );
        EXPECT_DOUBLE_EQ( with_last ? -0.005 : -0.002, PP.effortMinDeltaFactor() );
        // not part of the positional format
        EXPECT_EQ( -1, PP.randomSeed() );
        // Index 19 onward of the parameter list has no place in a 19-value message, so these must
        // come through a positional parse with their defaults.
        EXPECT_DOUBLE_EQ( 0.0, PP.newDashPowerRateDeltaMin() );
        EXPECT_DOUBLE_EQ( 0.002, PP.newDashPowerRateDeltaMax() );
        EXPECT_DOUBLE_EQ( -10000.0, PP.newStaminaIncMaxDeltaFactor() );
    }
};

TEST_F( PlayerParamTest, Defaults )
{
    EXPECT_EQ( 7, PP.playerTypes() );
    EXPECT_EQ( 3, PP.subsMax() );
    EXPECT_EQ( 3, PP.ptMax() );
    EXPECT_DOUBLE_EQ( 0.2, PP.playerDecayDeltaMax() );
    EXPECT_DOUBLE_EQ( 25.0, PP.inertiaMomentDeltaFactor() );
    EXPECT_DOUBLE_EQ( -100.0, PP.playerSizeDeltaFactor() );
    EXPECT_DOUBLE_EQ( 0.5, PP.kickRandDeltaFactor() );
    EXPECT_DOUBLE_EQ( 100.0, PP.extraStaminaDeltaMax() );
    EXPECT_DOUBLE_EQ( -0.002, PP.effortMinDeltaFactor() );
    EXPECT_EQ( -1, PP.randomSeed() );
    EXPECT_DOUBLE_EQ( -10000.0, PP.newStaminaIncMaxDeltaFactor() );

    const auto & entries = PP.paramMap().parameters();
    // A fatal check, because the lines below index into the list and would run past its end if it
    // were shorter. Entries 0 to 18 are the positional ones, which makes random_seed the first
    // that only a named message can set.
    ASSERT_EQ( 29u, entries.size() );
    EXPECT_EQ( "player_types", entries.front()->longName() );
    EXPECT_EQ( "random_seed", entries[19]->longName() );
    EXPECT_EQ( "new_stamina_inc_max_delta_factor", entries.back()->longName() );
}

TEST_F( PlayerParamTest, NamedMessageSetsEveryParameter )
{
    // a trainer of protocol 9.4 is sent the parameters up to protocol 9, a
    // player of protocol 19 every one
    struct Case {
        const char * name;
        std::string msg;
        double version;
        // Number of distinct parameter names the message must contain; it pins the fixture itself.
        std::size_t names;
    };
    const Case cases[] = {
        { "protocol 9.4", read_file( VESK_SOURCE_DIR "/tests/fixtures/protocol-samples/player_param.txt" ), 9.4, 23 },
        { "protocol 19",
          vesk_test::read_line_starting( VESK_SOURCE_DIR "/tests/fixtures/rcssserver19/player_left.txt",
                                         "(player_param " ),
          19.0, 29 },
    };
    for ( const Case & c : cases )
    {
        SCOPED_TRACE( c.name );
        PP.setDefaultParam();
        const vesk::RCSSParamParser parser( c.msg.c_str() );
        std::set< std::string > named;
        for ( const auto & p : parser.pairs() ) named.insert( p.first );
        // Stops the test if a fixture is missing or altered. With an empty message the set
        // comparison below would hold trivially, since nothing named and nothing set agree.
        ASSERT_EQ( c.names, named.size() );

        // every value gets a sentinel first, so that a value equal to its
        // default still shows that the message set it (the one flag is 0
        // in both messages)
        std::map< std::string, std::string > sentinels;
        for ( const vesk::ParamPtr & e : PP.paramMap().parameters() )
        {
            ASSERT_TRUE( e->analyze( e->longName() == "allow_mult_default_type" ? "1" : "-777" ) ) << e->longName();
            // The sentinel is remembered in printed form, not as the text given to analyze,
            // because that is what the later comparison sees and printing may format it
            // differently.
            std::ostringstream os;
            e->printValue( os );
            sentinels[e->longName()] = os.str();
        }

        testing::internal::CaptureStderr();
        EXPECT_TRUE( PP.parse( c.msg.c_str(), c.version ) );
        EXPECT_EQ( "", testing::internal::GetCapturedStderr() );

        for ( const vesk::ParamPtr & e : PP.paramMap().parameters() )
        {
            std::ostringstream os;
            e->printValue( os );
            const bool set = os.str() != sentinels[e->longName()];
            // Works in both directions: a named parameter must have lost its sentinel and an
            // unnamed one must have kept it.
            EXPECT_EQ( named.count( e->longName() ) == 1, set ) << e->longName() << " = " << os.str();
        }

        EXPECT_EQ( 18, PP.playerTypes() );
        EXPECT_EQ( 1, PP.ptMax() );
        EXPECT_DOUBLE_EQ( -0.0012, PP.newDashPowerRateDeltaMin() );
        EXPECT_DOUBLE_EQ( -6000.0, PP.newStaminaIncMaxDeltaFactor() );
        EXPECT_DOUBLE_EQ( -0.1, PP.kickableMarginDeltaMin() );
    }
    // These run after the loop, so they see the state left by the last case, protocol 19.
    // Reordering the cases would break them.
    EXPECT_FALSE( PP.allowMultDefaultType() );
    EXPECT_DOUBLE_EQ( 1.3, PP.catchableAreaLStretchMax() );
    EXPECT_EQ( 1797694899, PP.randomSeed() );
}

TEST_F( PlayerParamTest, PositionalMessage )
{
    {
        SCOPED_TRACE( "19 values and a closing parenthesis" );
        EXPECT_TRUE( PP.parse( ( std::string( V7_VALUES ) + ")" ).c_str(), 7.0 ) );
        expectV7Values( true );
    }
    {
        SCOPED_TRACE( "ends right after the 19th value" );
        PP.setDefaultParam();
        // Failure does not mean rollback: the missing parenthesis makes parse return false, yet
        // all 19 values have been stored.
        EXPECT_FALSE( PP.parse( V7_VALUES, 7.0 ) );
        expectV7Values( true );
    }
    {
        SCOPED_TRACE( "18 values" );
        PP.setDefaultParam();
        std::string msg( V7_VALUES );
        // Cuts from the last space on, which removes " -0.005" and leaves 18 values before the
        // parenthesis is put back.
        msg.erase( msg.rfind( ' ' ) );
        EXPECT_FALSE( PP.parse( ( msg + ")" ).c_str(), 7.0 ) );
        expectV7Values( false );
    }
    {
        SCOPED_TRACE( "a word in place of a number" );
        PP.setDefaultParam();
        EXPECT_FALSE( PP.parse( "(player_param 18 four 2)", 7.0 ) );
        EXPECT_EQ( 18, PP.playerTypes() );
        EXPECT_EQ( 3, PP.subsMax() );
        // Reading stops at the bad word. The 2 after it is a valid number for pt_max, but it is
        // not used and the default 3 stays.
        EXPECT_EQ( 3, PP.ptMax() );
    }
}

TEST_F( PlayerParamTest, VersionSelectsTheFormat )
{
    const std::string positional = std::string( V7_VALUES ) + ")";
    EXPECT_FALSE( PP.parse( positional.c_str(), 8.0 ) );
    EXPECT_EQ( 7, PP.playerTypes() );

    EXPECT_FALSE( PP.parse( "(player_param (player_types 18))", 7.0 ) );
    EXPECT_EQ( 7, PP.playerTypes() );

    // The same text that was refused at 7.0 is accepted at 8.0, so the version argument alone
    // picks the format and not the look of the message.
    EXPECT_TRUE( PP.parse( "(player_param (player_types 18))", 8.0 ) );
    EXPECT_EQ( 18, PP.playerTypes() );
}

TEST_F( PlayerParamTest, EveryCutOfAMessageIsSafe )
{
    const std::string named = read_file( VESK_SOURCE_DIR "/tests/fixtures/protocol-samples/player_param.txt" );
    const std::string positional = std::string( V7_VALUES ) + ")";

    testing::internal::CaptureStderr();
    // The bound is inclusive, so both the empty string and the whole message are tried.
    for ( std::size_t len = 0; len <= named.size(); ++len )
    {
        PP.parse( named.substr( 0, len ).c_str(), 9.4 );
    }
    for ( std::size_t len = 0; len <= positional.size(); ++len )
    {
        PP.parse( positional.substr( 0, len ).c_str(), 7.0 );
    }
    PP.parse( nullptr, 7.0 );
    PP.parse( nullptr, 9.4 );
    testing::internal::GetCapturedStderr();

    // Nothing is reset between the cuts. The last positional cut is the complete message, which
    // sets 18, and the null messages after it must leave that value alone.
    EXPECT_EQ( 18, PP.playerTypes() );
}

} // namespace
