// Tests of the player types and of the set of announced types.

#include "support/files.h"

#include <vesk/geometry/angle_deg.h>
#include <vesk/geometry/vector_2d.h>
#include <vesk/simparam/player_type.h>
#include <vesk/simparam/server_param.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

using vesk::AngleDeg;
using vesk::PlayerType;
using vesk::PlayerTypeSet;
using vesk::ServerParam;
using vesk::Vector2D;

namespace {

using vesk_test::read_file;

class PlayerTypeTest : public testing::Test {
protected:
    ServerParam & SP = ServerParam::instance();

    void SetUp() override { SP.setDefaultParam(); }

    //! a type of the default values but the given speed, dash rate and decay
    PlayerType
    makeType( const int id, const double speed_max, const double dash_power_rate = 0.006, const double decay = 0.4 )
    {
        return PlayerType( SP, id, speed_max, 45.0, decay, 5.0, dash_power_rate, 0.3, 0.7, 0.0, 0.0, 1.0, 0.6 );
    }
};

TEST_F( PlayerTypeTest, Protocol19TypeCarriesItsKickRateAndCatchStretch )
{
    // protocol 14 adds three values, 18 and 19 the lengths and noise rates of sight
    const std::string msg = vesk_test::read_line_starting(
        VESK_SOURCE_DIR "/tests/fixtures/rcssserver19/player_left.txt", "(player_type (id 1)" );
    ASSERT_FALSE( msg.empty() );
    SP.parse( "(server_param (kick_power_rate 0.03)(catchable_area_l 1.2)(foul_detect_probability 0.25))", 19.0 );

    const PlayerType defaults( SP );
    EXPECT_DOUBLE_EQ( 0.03, defaults.kickPowerRate() );
    EXPECT_DOUBLE_EQ( 0.25, defaults.foulDetectProbability() );
    EXPECT_DOUBLE_EQ( 1.0, defaults.catchableAreaLStretch() );
    EXPECT_DOUBLE_EQ( 1.2, defaults.catchableAreaLengthMax( SP ) );

    testing::internal::CaptureStderr();
    const PlayerType t( SP, msg.c_str(), 19.0 );
    EXPECT_EQ( "", testing::internal::GetCapturedStderr() );
    EXPECT_EQ( 1, t.id() );
    EXPECT_DOUBLE_EQ( 0.027, t.kickPowerRate() );
    EXPECT_DOUBLE_EQ( 0.5, t.foulDetectProbability() );
    // the last value before the ones passed over was read too
    EXPECT_DOUBLE_EQ( 0.520951, t.effortMin() );
    const double stretch = t.catchableAreaLStretch();
    EXPECT_GT( stretch, 1.0 );
    EXPECT_DOUBLE_EQ( 1.2 * stretch, t.catchableAreaLengthMax( SP ) );
    EXPECT_DOUBLE_EQ( 1.2 * ( 2.0 - stretch ), t.catchableAreaLengthMin( SP ) );
    // the kick rate is the type's own
    EXPECT_DOUBLE_EQ( 0.027, t.kickRate( SP, 0.085 + 0.3, 0.0 ) );
}

TEST_F( PlayerTypeTest, DefaultTypeAndItsDashTable )
{
    const PlayerType t( SP );

    EXPECT_EQ( 0, t.id() );
    EXPECT_DOUBLE_EQ( 1.085, t.kickableArea() );
    EXPECT_DOUBLE_EQ( 1.0, t.realSpeedMax() );
    EXPECT_DOUBLE_EQ( 1.44, t.playerSpeedMax2() );
    EXPECT_DOUBLE_EQ( 1.0, t.realSpeedMax2() );
    EXPECT_EQ( 6, t.cyclesToReachMaxSpeed() );

    const std::vector< double > & table = t.dashDistanceTable();
    ASSERT_EQ( 50u, table.size() );
    const double head[] = { 0.6, 1.44, 2.376, 3.3504, 4.34016 };
    for ( std::size_t i = 0; i < 5; ++i )
    {
        EXPECT_NEAR( head[i], table[i], 1e-12 ) << i;
    }
    EXPECT_NEAR( 49.3333, table.back(), 1e-4 );
}

TEST_F( PlayerTypeTest, SpeedCapLimitsTheTable )
{
    // 100 * 0.0072 / 0.6 = 1.2, above the type's maximum speed of 1.0
    const PlayerType t = makeType( 1, 1.0, 0.0072 );

    EXPECT_DOUBLE_EQ( 1.0, t.realSpeedMax() );
    double prev = 0.0;
    for ( const double d : t.dashDistanceTable() )
    {
        EXPECT_LE( d - prev, 1.0 + 1e-12 );
        prev = d;
    }
}

TEST_F( PlayerTypeTest, StaminaModel )
{
    const PlayerType t( SP );

    EXPECT_EQ( 49, t.getMaxDashCyclesSavingStamina( SP, 100.0, 4000.0, 1.0 ) );
    EXPECT_EQ( 0, t.getMaxDashCyclesSavingStamina( SP, 100.0, 1300.0, 1.0 ) );

    double stamina = 4000.0, effort = 1.0, recovery = 1.0;
    t.predictStaminaAfterNrDash( SP, 100.0, 10, &stamina, &effort, &recovery );
    EXPECT_DOUBLE_EQ( 3450.0, stamina );
    EXPECT_DOUBLE_EQ( 1.0, effort );
    EXPECT_DOUBLE_EQ( 1.0, recovery );

    // a backward dash costs double
    stamina = 2000.0;
    t.predictStaminaAfterDash( SP, -50.0, &stamina, &effort, &recovery );
    EXPECT_DOUBLE_EQ( 2000.0 - 100.0 + 45.0, stamina );

    // exactly at effort_inc_thr * stamina_max (2400): a dash raises the
    // effort, a wait does not
    stamina = 2500.0;
    effort = 0.9;
    t.predictStaminaAfterDash( SP, 100.0, &stamina, &effort, &recovery );
    EXPECT_DOUBLE_EQ( 0.91, effort );
    stamina = 2400.0;
    effort = 0.9;
    t.predictStaminaAfterWait( SP, 1, &stamina, &effort, 1.0 );
    EXPECT_DOUBLE_EQ( 0.9, effort );
    EXPECT_DOUBLE_EQ( 2445.0, stamina );

    // low stamina lowers effort and recovery
    stamina = 1000.0;
    effort = 1.0;
    recovery = 1.0;
    t.predictStaminaAfterDash( SP, 100.0, &stamina, &effort, &recovery );
    EXPECT_DOUBLE_EQ( 0.995, effort );
    EXPECT_DOUBLE_EQ( 0.998, recovery );
    EXPECT_DOUBLE_EQ( 900.0 + 45.0 * 0.998, stamina );
}

TEST_F( PlayerTypeTest, StaminaModelWithoutLossOrWithHugeCounts )
{
    const PlayerType t( SP );

    // A dash of 40 regains more (45) than it costs: the count is unlimited,
    // and the stamina stays at its maximum.
    EXPECT_EQ( INT_MAX, t.getMaxDashCyclesSavingStamina( SP, 40.0, 3990.0, 1.0 ) );
    EXPECT_EQ( INT_MAX, t.getMaxDashCyclesSavingStamina( SP, 45.0, 3990.0, 1.0 ) );
    double stamina = 3990.0, effort = 1.0, recovery = 1.0;
    t.predictStaminaAfterNrDash( SP, 40.0, 10, &stamina, &effort, &recovery );
    EXPECT_DOUBLE_EQ( 4000.0, stamina );

    // below the threshold already: nothing to spend
    EXPECT_EQ( 0, t.getMaxDashCyclesSavingStamina( SP, 40.0, 1000.0, 1.0 ) );
    EXPECT_EQ( 0, t.getMaxDashCyclesSavingStamina( SP, 100.0, std::nan( "" ), 1.0 ) );

    // huge counts end once the state stops changing
    stamina = 4000.0;
    t.predictStaminaAfterNrDash( SP, 100.0, INT_MAX, &stamina, &effort, &recovery );
    EXPECT_DOUBLE_EQ( 0.6, effort );
    EXPECT_DOUBLE_EQ( 0.5, recovery );
    EXPECT_DOUBLE_EQ( 45.0 * 0.5, stamina );

    t.predictStaminaAfterWait( SP, INT_MAX, &stamina, &effort, 1.0 );
    EXPECT_DOUBLE_EQ( 4000.0, stamina );
    EXPECT_DOUBLE_EQ( 1.0, effort );

    // no dashes, no change
    stamina = 1234.0;
    t.predictStaminaAfterNrDash( SP, 100.0, -3, &stamina, &effort, &recovery );
    EXPECT_DOUBLE_EQ( 1234.0, stamina );
}

TEST_F( PlayerTypeTest, KickRateAndDashPower )
{
    const PlayerType t( SP );

    EXPECT_DOUBLE_EQ( 0.027, t.kickRate( SP, 0.085 + 0.3, 0.0 ) );
    EXPECT_DOUBLE_EQ( 0.0135, t.kickRate( SP, 1.085, 180.0 ) );
    EXPECT_DOUBLE_EQ( 0.0135, t.kickRate( SP, 1.085, -180.0 ) );

    // 1.2 * 0.6 / 0.006 = 120, above maxpower
    EXPECT_DOUBLE_EQ( 100.0, t.getDashPowerToKeepMaxSpeed( SP, 1.0 ) );
    EXPECT_DOUBLE_EQ( 80.0, makeType( 1, 0.8 ).getDashPowerToKeepMaxSpeed( SP, 1.0 ) );
    EXPECT_DOUBLE_EQ( 100.0, t.getDashPowerToKeepMaxSpeed( SP, 0.0 ) );

    // a type without kickable margin does not divide by it
    const PlayerType no_margin( SP, 1, 1.2, 45.0, 0.4, 5.0, 0.006, 0.3, 0.0, 0.0, 0.0, 1.0, 0.6 );
    EXPECT_DOUBLE_EQ( 0.027, no_margin.kickRate( SP, 0.385, 0.0 ) );
}

TEST_F( PlayerTypeTest, CyclesToReach )
{
    const PlayerType t( SP );

    EXPECT_EQ( 6, t.cyclesToReachMaxSpeed( 100.0 ) );
    EXPECT_EQ( 6, t.cyclesToReachMaxSpeed( -100.0 ) );
    EXPECT_EQ( 5, t.cyclesToReachMaxSpeed( 50.0 ) );
    // no power never accelerates: the reachable speed 0 is held from rest
    EXPECT_EQ( 0, t.cyclesToReachMaxSpeed( 0.0 ) );
    // a reachable speed below 0.01 gives no negative count
    EXPECT_EQ( 0, t.cyclesToReachMaxSpeed( 0.1 ) );
    EXPECT_EQ( 0, t.cyclesToReachMaxSpeed( std::nan( "" ) ) );

    EXPECT_EQ( 11, t.cyclesToReachDistance( 10.0 ) );
    EXPECT_EQ( 1, t.cyclesToReachDistance( 0.6 ) );
    EXPECT_EQ( 1, t.cyclesToReachDistance( 0.0 ) );
    EXPECT_EQ( 101, t.cyclesToReachDistance( 100.0 ) );
    EXPECT_EQ( INT_MAX, t.cyclesToReachDistance( 1e300 ) );

    // a type that cannot move never covers a distance beyond its table
    const PlayerType still = makeType( 1, 1.2, 0.0 );
    EXPECT_EQ( 0, still.cyclesToReachMaxSpeed( 100.0 ) );
    EXPECT_EQ( 1, still.cyclesToReachDistance( 0.0 ) );
    EXPECT_EQ( INT_MAX, still.cyclesToReachDistance( 1.0 ) );
}

TEST_F( PlayerTypeTest, NormalizeAccel )
{
    const PlayerType t( SP );

    // within the limit: unchanged
    double mag = 0.5;
    EXPECT_FALSE( t.normalizeAccel( Vector2D( 0.5, 0.0 ), AngleDeg( 0.0 ), &mag ) );
    EXPECT_DOUBLE_EQ( 0.5, mag );

    // along the velocity: cut to what is left up to 1.2
    mag = 0.5;
    EXPECT_TRUE( t.normalizeAccel( Vector2D( 1.0, 0.0 ), AngleDeg( 0.0 ), &mag ) );
    EXPECT_NEAR( 0.2, mag, 1e-12 );

    // across the velocity: the result just reaches the maximum speed
    mag = 1.0;
    EXPECT_TRUE( t.normalizeAccel( Vector2D( 0.0, 1.0 ), AngleDeg( 0.0 ), &mag ) );
    EXPECT_NEAR( std::sqrt( 1.44 - 1.0 ), mag, 1e-12 );

    // the sideways speed alone is beyond the maximum: no NaN, the
    // forward part is cancelled
    mag = 1.0;
    EXPECT_TRUE( t.normalizeAccel( Vector2D( 0.3, 1.5 ), AngleDeg( 0.0 ), &mag ) );
    EXPECT_NEAR( -0.3, mag, 1e-12 );

    Vector2D accel( 0.5, 0.0 );
    EXPECT_TRUE( t.normalizeAccel( Vector2D( 1.0, 0.0 ), &accel ) );
    EXPECT_NEAR( 0.2, accel.x, 1e-12 );
    EXPECT_NEAR( 0.0, accel.y, 1e-12 );

    accel = Vector2D( 0.0, 0.5 );
    EXPECT_TRUE( t.normalizeAccel( Vector2D( 2.0, 0.0 ), &accel ) );
    EXPECT_FALSE( std::isnan( accel.x ) || std::isnan( accel.y ) );
    EXPECT_NEAR( 0.0, accel.y, 1e-12 );

    // a zero acceleration over the limit stays zero
    accel = Vector2D( 0.0, 0.0 );
    EXPECT_TRUE( t.normalizeAccel( Vector2D( 2.0, 0.0 ), &accel ) );
    EXPECT_EQ( Vector2D( 0.0, 0.0 ), accel );

    EXPECT_FALSE( t.normalizeAccel( Vector2D( 2.0, 0.0 ), nullptr ) );
}

TEST_F( PlayerTypeTest, NamedMessage )
{
    const std::string msg = read_file( VESK_SOURCE_DIR "/tests/fixtures/protocol-samples/player_type.txt" );

    testing::internal::CaptureStderr();
    const PlayerType t( SP, msg.c_str(), 9.4 );
    EXPECT_EQ( "", testing::internal::GetCapturedStderr() );

    EXPECT_EQ( 0, t.id() );
    EXPECT_DOUBLE_EQ( 1.05, t.playerSpeedMax() );
    EXPECT_DOUBLE_EQ( 0.1, t.kickRand() );
    EXPECT_DOUBLE_EQ( 50.0, t.extraStamina() );
    EXPECT_DOUBLE_EQ( 0.6, t.effortMin() );
    EXPECT_DOUBLE_EQ( 1.05 * 1.05, t.playerSpeedMax2() );

    // groups in any order; a repeated name overwrites
    const PlayerType u( SP, "(player_type (id 4)(kick_rand 0.3)(player_size 0.2)(kick_rand 0.4))", 8.0 );
    EXPECT_EQ( 4, u.id() );
    EXPECT_DOUBLE_EQ( 0.4, u.kickRand() );
    EXPECT_DOUBLE_EQ( 0.2 + 0.7 + 0.085, u.kickableArea() );
}

TEST_F( PlayerTypeTest, NamedMessageErrors )
{
    const std::string long_name( 40, 'n' );
    const struct {
        std::string msg;
        std::string report;
        int id;
        double speed_max;
        double kick_rand;
    } cases[] = {
        { "(player_type)", "id read error\n", -1, 1.2, 0.0 },
        { "(player_type (id x)(player_speed_max 1.1))", "id read error\n", -1, 1.2, 0.0 },
        { "(player_type (id 3)(player_speed_max 1.1)(player_size))", "id read error: (player_size))\n", 3, 1.1, 0.0 },
        { "(player_type (id 3)(player_speed_max 1.1)(bogus 2)(kick_rand 0.5))",
          "player_type: param name error (bogus 2)(kick_rand 0.5))\n", 3, 1.1, 0.0 },
        { "(player_type (id 3)(" + long_name + " 2)(kick_rand 0.5))",
          "player_type: param name error (" + long_name + " 2)(kick_rand 0.5))\n", 3, 1.2, 0.0 },
        { "(player_type (id 3)(player_speed_max nan)(kick_rand 0.5))",
          "id read error: (player_speed_max nan)(kick_rand 0.5))\n", 3, 1.2, 0.0 },
        { "(player_type (id 3)(player_speed_max 1e999))", "id read error: (player_speed_max 1e999))\n", 3, 1.2, 0.0 },
        { "(player_type (id 3)(kick_rand 0.5", "", 3, 1.2, 0.5 },
        { "(player_type (id 99999999999)", "", INT_MAX, 1.2, 0.0 },
    };

    for ( const auto & c : cases )
    {
        testing::internal::CaptureStderr();
        const PlayerType t( SP, c.msg.c_str(), 8.0 );
        EXPECT_EQ( c.report, testing::internal::GetCapturedStderr() ) << c.msg;
        EXPECT_EQ( c.id, t.id() ) << c.msg;
        EXPECT_DOUBLE_EQ( c.speed_max, t.playerSpeedMax() ) << c.msg;
        EXPECT_DOUBLE_EQ( c.kick_rand, t.kickRand() ) << c.msg;
        EXPECT_EQ( 50u, t.dashDistanceTable().size() ) << c.msg;
    }
}

TEST_F( PlayerTypeTest, PositionalMessage )
{
    const PlayerType t( SP, "(player_type 2 1.1 40 0.5 6 0.007 0.35 0.8 0.2 30 0.95 0.55)", 7.0 );
    EXPECT_EQ( 2, t.id() );
    EXPECT_DOUBLE_EQ( 1.1, t.playerSpeedMax() );
    EXPECT_DOUBLE_EQ( 40.0, t.staminaIncMax() );
    EXPECT_DOUBLE_EQ( 0.5, t.playerDecay() );
    EXPECT_DOUBLE_EQ( 6.0, t.inertiaMoment() );
    EXPECT_DOUBLE_EQ( 0.007, t.dashPowerRate() );
    EXPECT_DOUBLE_EQ( 0.35, t.playerSize() );
    EXPECT_DOUBLE_EQ( 0.8, t.kickableMargin() );
    EXPECT_DOUBLE_EQ( 0.2, t.kickRand() );
    EXPECT_DOUBLE_EQ( 30.0, t.extraStamina() );
    EXPECT_DOUBLE_EQ( 0.95, t.effortMax() );
    EXPECT_DOUBLE_EQ( 0.55, t.effortMin() );

    // a bad item keeps it and every later value
    const PlayerType u( SP, "(player_type 5 1.1 forty 0.5)", 7.0 );
    EXPECT_EQ( 5, u.id() );
    EXPECT_DOUBLE_EQ( 1.1, u.playerSpeedMax() );
    EXPECT_DOUBLE_EQ( 45.0, u.staminaIncMax() );
    EXPECT_DOUBLE_EQ( 0.4, u.playerDecay() );

    EXPECT_EQ( -1, PlayerType( SP, "(player_type x)", 7.0 ).id() );
}

TEST_F( PlayerTypeTest, EveryCutOfAMessageIsSafe )
{
    const std::string msg = read_file( VESK_SOURCE_DIR "/tests/fixtures/protocol-samples/player_type.txt" );
    testing::internal::CaptureStderr();
    for ( std::size_t len = 0; len <= msg.size(); ++len )
    {
        const std::string cut = msg.substr( 0, len );
        PlayerType a( SP, cut.c_str(), 9.4 );
        PlayerType b( SP, cut.c_str(), 7.0 );
    }
    PlayerType c( SP, nullptr, 9.4 );
    PlayerType d( SP, nullptr, 7.0 );
    testing::internal::GetCapturedStderr();
    SUCCEED();
}

TEST_F( PlayerTypeTest, ExplicitIdOutOfRangeIsReportedButKept )
{
    testing::internal::CaptureStderr();
    const PlayerType t = makeType( vesk::MAX_PLAYER_TYPES, 1.2 );
    makeType( -2, 1.2 );
    EXPECT_EQ( "PlayerType. Invalid player type id 256\n"
               "PlayerType. Invalid player type id -2\n",
               testing::internal::GetCapturedStderr() );
    EXPECT_EQ( vesk::MAX_PLAYER_TYPES, t.id() );

    // the ids of a current server (0 .. 17) and beyond are types
    testing::internal::CaptureStderr();
    makeType( -1, 1.2 );
    makeType( 6, 1.2 );
    makeType( 7, 1.2 );
    makeType( 17, 1.2 );
    makeType( vesk::MAX_PLAYER_TYPES - 1, 1.2 );
    EXPECT_EQ( "", testing::internal::GetCapturedStderr() );
}

TEST_F( PlayerTypeTest, Print )
{
    std::ostringstream os;
    PlayerType( SP ).print( os );
    EXPECT_EQ( "player_type id : 0"
               "\n  player_speed_max : 1.2"
               "\n  stamina_inc_max :  45"
               "\n  player_decay : 0.4"
               "\n  inertia_moment : 5"
               "\n  dash_power_rate : 0.006"
               "\n  player_size : 0.3"
               "\n  kickable_margin : 0.7"
               "\n  kick_rand : 0"
               "\n  extra_stamina : 0"
               "\n  effort_max : 1"
               "\n  effort_min : 0.6"
               "\n  kick_power_rate : 0.027"
               "\n  foul_detect_probability : 0.5"
               "\n  catchable_area_l_stretch : 1\n",
               os.str() );
}

//
// the set
//

TEST_F( PlayerTypeTest, SetStartsWithTheDummyOnly )
{
    const PlayerTypeSet set;

    const PlayerType * dummy = set.get( -1 );
    ASSERT_NE( nullptr, dummy );
    EXPECT_EQ( -1, dummy->id() );
    EXPECT_DOUBLE_EQ( 1.2, dummy->playerSpeedMax() );
    EXPECT_EQ( 6, dummy->cyclesToReachMaxSpeed() );

    testing::internal::CaptureStderr();
    EXPECT_EQ( nullptr, set.get( 5 ) );
    EXPECT_EQ( nullptr, set.get( 17 ) );
    EXPECT_EQ( "PlayerTypeSet: get : player type id error 5\n"
               "PlayerTypeSet: get : player type id error 17\n",
               testing::internal::GetCapturedStderr() );
}

TEST_F( PlayerTypeTest, InsertOverflowAndDummySelection )
{
    PlayerTypeSet set;

    // cycles to reach the top speed: 6 for a dash rate of 0.006, 4 for
    // type 3 (rate 0.008)
    set.insert( makeType( 0, 1.05 ) );
    set.insert( makeType( 1, 1.25 ) );
    set.insert( makeType( 2, 1.30 ) );
    set.insert( makeType( 3, 1.295, 0.008 ) );
    set.insert( makeType( 4, 1.29 ) );
    set.insert( makeType( 5, 1.0 ) );
    ASSERT_EQ( 4, set.get( 3 )->cyclesToReachMaxSpeed() );
    ASSERT_EQ( 6, set.get( 2 )->cyclesToReachMaxSpeed() );

    // a known id with fewer than seven types changes nothing
    set.insert( makeType( 2, 2.0 ) );
    EXPECT_EQ( 6u, set.playerTypeMap().size() );
    EXPECT_DOUBLE_EQ( 1.30, set.get( 2 )->playerSpeedMax() );
    EXPECT_EQ( -1, set.get( -1 )->id() );

    // the seventh type picks the dummy: type 2 is the fastest, type 3 is
    // within 0.01 of it and reaches its speed in fewer dashes
    set.insert( makeType( 6, 1.1 ) );
    EXPECT_EQ( 7u, set.playerTypeMap().size() );
    EXPECT_EQ( 3, set.get( -1 )->id() );

    // ids beyond the seven announced types are refused
    testing::internal::CaptureStderr();
    set.insert( PlayerType( SP, "(player_type (id 7)(player_speed_max 1.5))", 9.4 ) );
    EXPECT_EQ( "player types over flow: id 7 is beyond the 7 announced types\n",
               testing::internal::GetCapturedStderr() );
    EXPECT_EQ( 7u, set.playerTypeMap().size() );
    EXPECT_EQ( 3, set.get( -1 )->id() );

    std::ostringstream os;
    set.print( os );
    EXPECT_EQ( 0u, os.str().find( "All Player Types: 7player_type id : 0\n" ) );
}

TEST_F( PlayerTypeTest, EighteenAnnouncedTypesAreAllKeptAndTheDummyWaitsForTheLast )
{
    PlayerTypeSet set;
    testing::internal::CaptureStderr();
    ASSERT_TRUE( set.setTypeCount( 18 ) );

    // as a current server sends them: named messages with ids 0 .. 17;
    // type 15 is the fastest and has the widest kickable area
    for ( int id = 0; id < 18; ++id )
    {
        std::ostringstream msg;
        msg << "(player_type (id " << id << ")(player_speed_max " << ( id == 15 ? 1.25 : 1.0 + 0.01 * id )
            << ")(kickable_margin " << ( id == 15 ? 0.83 : 0.7 ) << "))";
        set.insert( PlayerType( SP, msg.str().c_str(), 9.4 ) );
        // the dummy is chosen once every announced type is in
        EXPECT_EQ( id < 17 ? -1 : 15, set.get( -1 )->id() ) << id;
    }
    EXPECT_EQ( "", testing::internal::GetCapturedStderr() );

    EXPECT_EQ( 18u, set.playerTypeMap().size() );
    ASSERT_NE( nullptr, set.get( 15 ) );
    EXPECT_NEAR( 1.215, set.get( 15 )->kickableArea(), 1e-9 );
    ASSERT_NE( nullptr, set.get( 17 ) );
    EXPECT_TRUE( set.isValidId( 17 ) );
    EXPECT_FALSE( set.isValidId( 18 ) );
    EXPECT_FALSE( set.isValidId( -1 ) );
}

TEST_F( PlayerTypeTest, TypeCountIsBoundedAndShrinkingDropsTheTypesBeyondIt )
{
    PlayerTypeSet set;
    EXPECT_EQ( 7, set.typeCount() );

    // hostile counts never size anything: refused, the count stays
    for ( const int count : { 0, -1, vesk::MAX_PLAYER_TYPES + 1, INT_MAX, INT_MIN } )
    {
        testing::internal::CaptureStderr();
        EXPECT_FALSE( set.setTypeCount( count ) ) << count;
        EXPECT_EQ( "PlayerTypeSet: ***ERROR*** player_types " + std::to_string( count )
                       + " is outside 1..256; keeping 7\n",
                   testing::internal::GetCapturedStderr() );
        EXPECT_EQ( 7, set.typeCount() );
    }

    // the largest allowed count holds every id below it
    ASSERT_TRUE( set.setTypeCount( vesk::MAX_PLAYER_TYPES ) );
    set.insert( makeType( vesk::MAX_PLAYER_TYPES - 1, 1.0 ) );
    set.insert( makeType( 2, 1.3 ) );
    set.insert( makeType( 0, 1.1 ) );
    EXPECT_EQ( 3u, set.playerTypeMap().size() );
    EXPECT_EQ( -1, set.get( -1 )->id() );

    // a smaller announcement drops the ids beyond it; when every type of
    // the new count is held, the dummy is chosen
    ASSERT_TRUE( set.setTypeCount( 3 ) );
    EXPECT_EQ( 2u, set.playerTypeMap().size() );
    set.insert( makeType( 1, 1.0 ) );
    EXPECT_EQ( 2, set.get( -1 )->id() );

    ASSERT_TRUE( set.setTypeCount( 2 ) );
    EXPECT_EQ( 2u, set.playerTypeMap().size() );
    EXPECT_EQ( 0u, set.playerTypeMap().count( 2 ) );
}

TEST_F( PlayerTypeTest, InsertRefusesAnUnreadableId )
{
    PlayerTypeSet set;
    testing::internal::CaptureStderr();
    set.insert( PlayerType( SP, "(player_type garbage)", 9.4 ) );
    EXPECT_EQ( "id read error\nPlayerTypeSet: insert : player type id error -1\n",
               testing::internal::GetCapturedStderr() );
    EXPECT_TRUE( set.playerTypeMap().empty() );
}

TEST_F( PlayerTypeTest, DummyIgnoresATypeThatNeverReachesItsSpeed )
{
    PlayerTypeSet set;
    // equal top speeds; type 0 (decay 0.99, low rate) does not come within
    // 0.01 of its speed in 50 dashes, so its -1 must not win the tie
    set.insert( makeType( 0, 1.3, 0.0001, 0.99 ) );
    ASSERT_EQ( -1, set.get( 0 )->cyclesToReachMaxSpeed() );
    for ( int id = 1; id < 7; ++id )
    {
        set.insert( makeType( id, id == 1 ? 1.3 : 1.0 ) );
    }
    EXPECT_EQ( 1, set.get( -1 )->id() );
}

TEST_F( PlayerTypeTest, ResetDefaultType )
{
    PlayerTypeSet set;
    SP.parse( "(server_param (player_speed_max 1.05))", 9.4 );
    set.resetDefaultType( SP );
    ASSERT_NE( nullptr, set.get( 0 ) );
    EXPECT_DOUBLE_EQ( 1.05, set.get( 0 )->playerSpeedMax() );
    EXPECT_EQ( 0, set.get( -1 )->id() );
    EXPECT_DOUBLE_EQ( 1.05, set.get( -1 )->playerSpeedMax() );
}

} // namespace
