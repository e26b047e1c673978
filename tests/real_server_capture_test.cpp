// The trainer fed with what the real server (rcssserver 19) sent a trainer
// of protocol 9.4, 7 and 6: parameters, player types, the whole-field view,
// referee messages and replies (tests/fixtures/rcssserver19/).

#include "support/files.h"
#include "support/trainer_fixture.h"

#include <vesk/simparam/player_param.h>
#include <vesk/simparam/player_type.h>
#include <vesk/simparam/server_param.h>
#include <vesk/world/global_visual_sensor.h>

#include <gtest/gtest.h>

#include <sstream>

using namespace vesk;
using vesk_test::TrainerFixture;

namespace {

//! a capture of rcssserver 19's messages, one a line
std::vector< std::string >
capture( const std::string & name )
{
    return vesk_test::read_lines( VESK_SOURCE_DIR "/tests/fixtures/rcssserver19/" + name );
}

class CaptureTest : public TrainerFixture {
protected:
    std::string M_err;

    void SetUp() override
    {
        // what an earlier test of this program announced is gone
        ServerParam::instance().setDefaultParam();
        PlayerParam::instance().setDefaultParam();
        PlayerTypeSet::instance() = PlayerTypeSet();
    }

    //! registers with the version, then feeds the capture one datagram per step
    void replay( const char * version, const std::string & name )
    {
        start( { "-v", version } );
        const std::vector< std::string > lines = capture( name );
        ASSERT_GT( lines.size(), 20u ) << name;
        ASSERT_EQ( "(init ok)", lines.front() );
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        for ( const std::string & line : lines )
        {
            feed( { line } );
        }
        M_err = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        sent();
    }

    //! the decisions taken at the given cycle, in order
    std::vector< GameTime > decisionsAt( const long cycle ) const
    {
        std::vector< GameTime > times;
        for ( const GameTime & t : trainer.M_actions )
        {
            if ( t.cycle() == cycle ) times.push_back( t );
        }
        return times;
    }
};

} // namespace

TEST_F( CaptureTest, CurrentProtocolEveryTypeEveryModeAndTheKickableAreaOfEachType )
{
    replay( "9.4", "trainer_v9.4.txt" );

    // the only complaint is the server's own answer to the type id 18
    EXPECT_EQ( "trainer: [7, 8] recv (error out_of_range_player_type)\n", M_err );

    const PlayerTypeSet & types = PlayerTypeSet::instance();
    EXPECT_EQ( 18, types.typeCount() );
    EXPECT_EQ( 18u, types.playerTypeMap().size() );
    // every type of this server has player_speed_max 1.05: the dummy is
    // one of them (the quickest to reach it), not the old default of 1.2
    EXPECT_LE( 0, types.dummyType().id() );
    EXPECT_DOUBLE_EQ( 1.05, types.dummyType().playerSpeedMax() );
    EXPECT_EQ( 15, trainer.world().getPlayerType( LEFT, 1 ) );

    // foul_charge_l and illegal_defense_r stop the server's clock: every
    // see_global of cycle 7 after the foul is a new time with its decision
    EXPECT_EQ( GameMode::ILLEGAL_DEFENSE, trainer.gameMode().type() );
    const std::vector< GameTime > at7 = decisionsAt( 7 );
    ASSERT_GE( at7.size(), 10u );
    for ( std::size_t i = 0; i < at7.size(); ++i )
    {
        EXPECT_EQ( GameTime( 7, static_cast< long >( i ) ), at7[i] );
    }

    ASSERT_EQ( 2u, trainer.world().players().size() );
    EXPECT_TRUE( trainer.world().playersRight().front()->goalie() );

    // player 1 is of type 15 (kickable area 0.3 + 0.76463 + 0.085): a ball
    // 1.13 m away is kickable for it, though not for the default type
    const PlayerType * t15 = types.get( 15 );
    ASSERT_NE( nullptr, t15 );
    EXPECT_NEAR( 1.14963, t15->kickableArea(), 1e-9 );
    testing::internal::CaptureStderr();
    feed( { "(see_global 7 ((g r) 52.5 0) ((g l) -52.5 0) ((b) -9.38293 6.83032 0 0)"
            " ((p \"alpha\" 1) -9.38293 5.70032 0 0 45 30) ((p \"beta\" 1 goalie) 3 -37 0 0 0 0))" } );
    EXPECT_EQ( "", testing::internal::GetCapturedStderr() );
    EXPECT_TRUE( trainer.world().existKickablePlayer() );
}

TEST_F( CaptureTest, PositionalParametersOfProtocolSeven )
{
    replay( "7", "trainer_v7.txt" );
    EXPECT_EQ( "trainer: [7, 8] recv (error out_of_range_player_type)\n", M_err );
    EXPECT_EQ( 18u, PlayerTypeSet::instance().playerTypeMap().size() );
    ASSERT_NE( nullptr, PlayerTypeSet::instance().get( 15 ) );
    EXPECT_NEAR( 0.3 + 0.752352 + 0.085, PlayerTypeSet::instance().get( 15 )->kickableArea(), 1e-9 );
    EXPECT_EQ( 15, trainer.world().getPlayerType( LEFT, 1 ) );
    EXPECT_EQ( "alpha", trainer.world().teamNameLeft() );
    EXPECT_EQ( "beta", trainer.world().teamNameRight() );
}

TEST_F( CaptureTest, ProtocolSixReadsTheOldViewAndFollowsTheClock )
{
    replay( "6", "trainer_v6.txt" );
    EXPECT_EQ( "trainer: [7, 8] recv (error out_of_range_player_type)\n", M_err );

    // no parameter messages below 7: the defaults stand
    EXPECT_TRUE( PlayerTypeSet::instance().playerTypeMap().empty() );

    // "(see T ...)": body and neck before the velocity, long names
    const GlobalVisualSensor & s = trainer.visualSensor();
    ASSERT_EQ( 2u, s.players().size() );
    const GlobalPlayerObject & alpha = s.players()[0];
    EXPECT_EQ( LEFT, alpha.side() );
    EXPECT_EQ( 1, alpha.unum() );
    EXPECT_FALSE( alpha.goalie() );
    EXPECT_DOUBLE_EQ( -9.36605, alpha.pos().x );
    EXPECT_DOUBLE_EQ( 5.84611, alpha.pos().y );
    EXPECT_DOUBLE_EQ( 49.0, alpha.body().degree() );
    EXPECT_DOUBLE_EQ( 78.0, alpha.face().degree() );
    EXPECT_DOUBLE_EQ( 7.60134e-08, alpha.vel().x );
    EXPECT_DOUBLE_EQ( 1.51396e-07, alpha.vel().y );
    const GlobalPlayerObject & beta = s.players()[1];
    EXPECT_EQ( RIGHT, beta.side() );
    EXPECT_DOUBLE_EQ( 3.0, beta.pos().x );
    EXPECT_DOUBLE_EQ( -37.0, beta.pos().y );
    EXPECT_EQ( "alpha", s.teamNameLeft() );
    EXPECT_EQ( "beta", s.teamNameRight() );

    // the drill gets its decisions: one per cycle in play, one per view
    // while the foul stops the clock
    EXPECT_EQ( ( std::vector< GameTime >{ { 5, 0 } } ), decisionsAt( 5 ) );
    const std::vector< GameTime > at7 = decisionsAt( 7 );
    ASSERT_GE( at7.size(), 10u );
    EXPECT_EQ( GameTime( 7, 0 ), at7.front() );
    EXPECT_EQ( GameTime( 7, static_cast< long >( at7.size() ) - 1 ), at7.back() );
    EXPECT_EQ( 15, trainer.world().getPlayerType( LEFT, 1 ) );
}
