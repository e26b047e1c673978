// In-process tests of the stand-in server's field and parameter sets.

#include <gtest/gtest.h>

#include "standin_field.h"
#include "standin_params.h"
#include "standin_random.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace standin;

namespace {

FieldConfig
config( std::vector< Placement > placements = {} )
{
    FieldConfig c;
    c.placements = std::move( placements );
    return c;
}

}

TEST( StandinField, ClockStandsBeforeKickOffAndBallFollowsDecayAndSpeedLimit )
{
    ParamSet params;
    Field field( params, config() );
    std::vector< std::string > said;

    field.step( said );
    field.step( said );
    EXPECT_EQ( field.cycle(), 0 );
    EXPECT_EQ( field.stopped(), 2 );

    field.moveBall( 0, 0, true, 5.0, 0.0 ); // faster than ball_speed_max 3
    field.step( said );
    EXPECT_EQ( field.cycle(), 0 ); // nothing moves while the clock stands
    EXPECT_DOUBLE_EQ( field.ballPos().x, 0.0 );

    field.changeMode( "play_on", said );
    ASSERT_EQ( said, std::vector< std::string >{ "play_on" } );
    field.step( said );
    EXPECT_EQ( field.cycle(), 1 );
    EXPECT_EQ( field.stopped(), 0 );
    EXPECT_DOUBLE_EQ( field.ballPos().x, 3.0 );
    EXPECT_DOUBLE_EQ( field.ballVel().x, 3.0 * 0.94 );
    field.step( said );
    EXPECT_DOUBLE_EQ( field.ballPos().x, 3.0 + 3.0 * 0.94 );

    // an announced decay is the decay that applies
    ParamSet slow;
    ASSERT_TRUE( slow.override( "ball_decay=0.5", false ) );
    Field other( slow, config() );
    other.changeMode( "play_on", said );
    other.moveBall( 0, 0, true, 2.0, 0.0 );
    other.step( said );
    EXPECT_DOUBLE_EQ( other.ballVel().x, 1.0 );
}

TEST( StandinField, KickableAreaFollowsThePlayerType )
{
    ParamSet params;
    // 1.085 is the kickable area of the default type: strictly less is kickable
    Field near( params, config( { { 'l', 1, { 1.084, 0.0 } } } ) );
    Field edge( params, config( { { 'l', 1, { 1.085, 0.0 } } } ) );
    EXPECT_TRUE( near.existKickablePlayer() );
    EXPECT_FALSE( edge.existKickablePlayer() );

    // a type with a wider margin reaches the ball from the same spot
    int wide = -1;
    for ( const PlayerTypeValues & t : params.types() )
    {
        if ( t.kickable_margin > 0.7 + 1.0e-3 ) { wide = t.id; break; }
    }
    ASSERT_GE( wide, 0 );
    EXPECT_EQ( edge.changePlayerType( "MORVEL", 1, wide ), Field::MOVE_OK );
    EXPECT_TRUE( edge.existKickablePlayer() );
    EXPECT_EQ( edge.changePlayerType( "NOBODY", 1, wide ), Field::MOVE_NO_TEAM );
    EXPECT_EQ( edge.changePlayerType( "RIVALS", 5, wide ), Field::MOVE_NO_PLAYER );
}

TEST( StandinField, PlayersChaseOnlyALaunchedBall )
{
    ParamSet params;
    Field field( params, config( { { 'l', 1, { 20.0, 0.0 } } } ) );
    std::vector< std::string > said;
    field.changeMode( "play_on", said );

    field.moveBall( 0, 0, true, 0.0, 0.0 ); // a reset: everybody waits
    field.step( said );
    EXPECT_DOUBLE_EQ( field.players()[0].pos.x, 20.0 );

    field.moveBall( 0, 0, true, 2.0, 0.0 );
    long cycles = 0;
    while ( ! field.existKickablePlayer() && cycles < 100 )
    {
        const double before = field.players()[0].pos.x;
        field.step( said );
        ++cycles;
        // never faster than the default type's top speed (1.0 per cycle)
        EXPECT_LE( before - field.players()[0].pos.x, 1.0 + 1.0e-9 );
    }
    EXPECT_LT( cycles, 100 );
}

TEST( StandinField, RefereeJudgesOutGoalAndGameEnd )
{
    ParamSet params;
    FieldConfig c = config();
    c.game_length = 200;
    std::vector< std::string > said;

    // over the side line: a kick-in with the ball on the line
    Field side( params, c );
    side.changeMode( "play_on", said );
    side.moveBall( 10, 33.5, true, 0.0, 1.0 );
    said.clear();
    side.step( said );
    EXPECT_EQ( said, std::vector< std::string >{ "kick_in_l" } );
    EXPECT_DOUBLE_EQ( side.ballPos().y, 34.0 );

    // into the right goal: the left team scores, the clock stands, then kick-off
    Field goal( params, c );
    goal.changeMode( "play_on", said );
    goal.moveBall( 52.0, 0.0, true, 1.0, 0.0 );
    said.clear();
    goal.step( said );
    EXPECT_EQ( said, std::vector< std::string >{ "goal_l_1" } );
    const long cycle = goal.cycle();
    said.clear();
    for ( int i = 0; i < 100 && said.empty(); ++i ) goal.step( said );
    EXPECT_EQ( said, std::vector< std::string >{ "kick_off_r" } );
    EXPECT_EQ( goal.cycle(), cycle );
    EXPECT_DOUBLE_EQ( goal.ballPos().x, 0.0 );

    // the game ends at its length and stays over
    c.game_length = 3;
    Field end( params, c );
    end.changeMode( "play_on", said );
    said.clear();
    for ( int i = 0; i < 10; ++i ) end.step( said );
    EXPECT_EQ( said, std::vector< std::string >{ "time_over" } );
    EXPECT_EQ( end.cycle(), 3 );
    EXPECT_TRUE( end.gameOver() );
}

TEST( StandinParams, OverridesAndCorruptionKeepTheMessageShape )
{
    ParamSet params;
    ASSERT_TRUE( params.override( "ball_speed_max=2.5", false ) );
    ASSERT_TRUE( params.override( "aaa_new=1", false ) );
    ASSERT_TRUE( params.override( "lcm_step=600", false ) );
    EXPECT_FALSE( params.override( "no_value", false ) );

    const std::string named = params.serverParamMessage( 9.4 );
    EXPECT_EQ( named.rfind( "(server_param (aaa_new 1)(audio_cut_dist 50)", 0 ), 0u ) << named;
    EXPECT_NE( named.find( "(ball_speed_max 2.5)" ), std::string::npos );
    EXPECT_EQ( named.find( "lcm_step" ), std::string::npos ); // positional only

    std::istringstream positional( params.serverParamMessage( 7.0 ) );
    std::vector< std::string > tokens;
    for ( std::string t; positional >> t; ) tokens.push_back( t );
    ASSERT_EQ( tokens.size(), 104u );
    EXPECT_EQ( tokens[31], "2.5" );
    EXPECT_EQ( tokens[75], "600" );

    Random rng( 3 );
    const std::string see = "(see_global 5 ((g r) 52.5 0) ((g l) -52.5 0) ((b) 1 2 0.5 0))";
    const std::string bad = corruptNumbers( see, rng, 0.0 );
    EXPECT_NE( bad, see ); // at least one value is replaced
    EXPECT_EQ( std::count( bad.begin(), bad.end(), '(' ), std::count( see.begin(), see.end(), '(' ) );
    EXPECT_NE( bad.find( "((g r)" ), std::string::npos ); // words stay
}
