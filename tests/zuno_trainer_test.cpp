// The drill, step by step, against an in-test peer.
//
// The drill's state is process-wide and never reset, so the whole sequence
// lives in one test.

#include "support/trainer_fixture.h"

#include "zuno_trainer.h"

#include <vesk/geometry/angle_deg.h>
#include <vesk/geometry/vector_2d.h>
#include <vesk/simparam/server_param.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

using namespace vesk;

namespace {

typedef vesk_test::TrainerFixtureT< zunoTrainer > DrillTest;

//! a field with the ball at the centre, the given players (x, y) of MORVEL
//! and, when there are some, one far-away opponent
std::string
see_global( long cycle, const std::vector< std::pair< double, double > > & left_players )
{
    std::ostringstream os;
    os << "(see_global " << cycle << " ((g r) 52.5 0) ((g l) -52.5 0) ((b) 0 0 0 0)";
    int unum = 1;
    for ( const auto & p : left_players )
    {
        os << " ((p \"MORVEL\" " << unum++ << ") " << p.first << ' ' << p.second << " 0 0 0 0)";
    }
    if ( ! left_players.empty() )
    {
        os << " ((p \"OTHER\" 1) 30 30 0 0 0 0)";
    }
    os << ')';
    return os.str();
}

const std::vector< std::pair< double, double > > FAR = { { -10.0, 0.0 } };
const std::vector< std::pair< double, double > > NEAR = { { 1.0, 0.0 } }; // within 1.085 of the ball

struct Step {
    std::vector< std::string > sent;
    std::string out;
};

//! numbers of a "(move ...)" text after its leading words
std::vector< double >
numbers_after( const std::string & text, const std::string & head )
{
    std::vector< double > v;
    if ( text.compare( 0, head.size(), head ) != 0 ) return v;
    std::istringstream is( text.substr( head.size() ) );
    double d;
    while ( is >> d ) v.push_back( d );
    return v;
}

} // namespace

TEST_F( DrillTest, ResetWaitLaunchCycle )
{
    RandomEngine::instance().seed( 42 );
    std::mt19937 reference( 42 );
    startRegistered();

    testing::internal::CaptureStdout();
    feed( { "(hear 0 referee play_on)" } );
    testing::internal::GetCapturedStdout();

    long cycle = 1;
    auto step = [&]( const std::vector< std::pair< double, double > > & players ) {
        testing::internal::CaptureStdout();
        feed( { see_global( cycle, players ) } );
        ++cycle;
        Step s;
        s.out = testing::internal::GetCapturedStdout();
        s.sent = sent();
        return s;
    };

    // nobody can kick: nothing at all
    for ( int i = 0; i < 3; ++i )
    {
        const Step s = step( FAR );
        EXPECT_TRUE( s.sent.empty() );
        EXPECT_EQ( "", s.out );
    }

    // a kickable ball: the reset, in order
    Step s = step( NEAR );
    ASSERT_EQ( 5u, s.sent.size() );
    EXPECT_EQ( "(recover)", s.sent[0] );
    EXPECT_EQ( "(move (ball) 0 0 0 0 0)", s.sent[1] );
    EXPECT_EQ( "(change_mode play_on)", s.sent[2] );
    EXPECT_EQ( "(say move player)", s.sent[4] );
    EXPECT_NE( std::string::npos, s.out.find( "trainer: actionImpl set ball center\n" ) );

    const std::vector< double > move = numbers_after( s.sent[3], "(move (player MORVEL 1) " );
    ASSERT_EQ( 3u, move.size() ) << s.sent[3];
    const Vector2D placed( move[0], move[1] );
    EXPECT_NEAR( 20.0, placed.length(), 1e-3 );
    EXPECT_NEAR( 0.0, ( AngleDeg( placed.direction().degree() + 180.0 ) - AngleDeg( move[2] ) ).degree(), 1e-3 );
    // the same seed gives the same placement
    const double u1 = reference() / 4294967296.0;
    EXPECT_NEAR( AngleDeg( 360.0 * u1 ).degree(), placed.direction().degree(), 1e-3 );

    // three quiet steps, then the launch
    for ( int i = 0; i < 3; ++i )
    {
        EXPECT_TRUE( step( FAR ).sent.empty() );
    }
    s = step( FAR );
    ASSERT_EQ( 1u, s.sent.size() );
    EXPECT_EQ( "trainer: actionImpl start ball\n", s.out.substr( s.out.size() - 31 ) );
    std::vector< double > ball = numbers_after( s.sent[0], "(move (ball) 0 0 0 " );
    ASSERT_EQ( 2u, ball.size() ) << s.sent[0];
    Vector2D vel( ball[0], ball[1] );
    const double speed_max = ServerParam::instance().ballSpeedMax();
    EXPECT_GE( vel.length(), 2.0 - 1e-4 );
    EXPECT_LT( vel.length(), speed_max );
    EXPECT_LT( std::fabs( ( vel.direction() - placed.direction() ).degree() ), 50.0 + 1e-3 );
    const double u_offset = reference() / 4294967296.0;
    const double u_speed = reference() / 4294967296.0;
    EXPECT_NEAR( AngleDeg( placed.direction().degree() - 50.0 + 100.0 * u_offset ).degree(), vel.direction().degree(),
                 1e-3 );
    EXPECT_NEAR( 2.0 + u_speed * ( speed_max - 2.0 ), vel.length(), 1e-4 );

    // back in play: quiet until the next kickable ball
    EXPECT_TRUE( step( FAR ).sent.empty() );

    // a reset while waiting keeps the counter: two quiet steps, a second
    // reset, and the launch comes two steps after it
    EXPECT_EQ( 5u, step( NEAR ).sent.size() );
    EXPECT_TRUE( step( FAR ).sent.empty() );
    EXPECT_TRUE( step( FAR ).sent.empty() );
    EXPECT_EQ( 5u, step( NEAR ).sent.size() );
    EXPECT_TRUE( step( FAR ).sent.empty() );
    EXPECT_EQ( 1u, step( FAR ).sent.size() );

    // no left player on the field: the launch waits for one
    EXPECT_EQ( 5u, step( NEAR ).sent.size() );
    for ( int i = 0; i < 6; ++i )
    {
        EXPECT_TRUE( step( {} ).sent.empty() );
    }
    EXPECT_EQ( 1u, step( FAR ).sent.size() );

    // a speed limit of 2.0 or less launches at 2.0
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    trainer.parse( "(server_param (ball_speed_max 1.5))" );
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ( 5u, step( NEAR ).sent.size() );
    for ( int i = 0; i < 3; ++i ) step( FAR );
    s = step( FAR );
    ASSERT_EQ( 1u, s.sent.size() );
    ball = numbers_after( s.sent[0], "(move (ball) 0 0 0 " );
    ASSERT_EQ( 2u, ball.size() );
    EXPECT_NEAR( 2.0, Vector2D( ball[0], ball[1] ).length(), 1e-4 );
}
