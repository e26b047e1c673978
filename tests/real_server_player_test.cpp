// The library's player client against the real simulator server
// (rcssserver): players of both sides register, read their parameters,
// sense_body and full state messages, and every command of the current
// server is taken (no error back, and its effect shows); in synchronous
// mode each think is answered by exactly one done after that cycle's
// commands. The cases skip when no server binary is found.

#include "support/raw_trainer.h"
#include "support/real_server.h"
#include "support/real_server_fixture.h"
#include "support/test_team.h"
#include "support/udp_relay.h"

#include <vesk/player/player_client.h>
#include <vesk/simparam/player_param.h>
#include <vesk/simparam/player_type.h>
#include <vesk/simparam/server_param.h>

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vesk;
using namespace vesk_test;

namespace {

typedef std::chrono::steady_clock Clock;

class RealServerPlayerTest : public RealServerFixture {
protected:
    std::vector< std::unique_ptr< PlayerClient > > M_players;

    void SetUp() override
    {
        RealServerFixture::SetUp();
        ServerParam::instance().setDefaultParam();
        PlayerParam::instance().setDefaultParam();
        PlayerTypeSet::instance() = PlayerTypeSet();
    }

    void TearDown() override
    {
        for ( auto & p : M_players ) p->bye();
        M_players.clear();
        M_server.reset();
    }

    PlayerClient & addPlayer( const std::string & team, const bool goalie, const int port = 0 )
    {
        M_players.emplace_back( new PlayerClient );
        PlayerClient & p = *M_players.back();
        EXPECT_TRUE( p.connect( "127.0.0.1", port ? port : M_server->playerPort(), team, goalie ) );
        EXPECT_TRUE( p.waitForRegistration() ) << p.failure();
        return p;
    }

    //! every player's reading and timer, from one thread, for msec milliseconds or until done() holds
    bool pump( const int msec, const std::function< bool() > & done = nullptr )
    {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds( msec );
        std::vector< struct pollfd > fds( M_players.size() );
        while ( Clock::now() < end )
        {
            if ( done && done() ) return true;
            for ( std::size_t i = 0; i < M_players.size(); ++i ) fds[i] = { M_players[i]->fd(), POLLIN, 0 };
            if ( ::poll( fds.data(), fds.size(), 10 ) > 0 )
            {
                for ( std::size_t i = 0; i < M_players.size(); ++i )
                {
                    if ( fds[i].revents & POLLIN ) M_players[i]->handleReadable();
                }
            }
            for ( auto & p : M_players ) p->handleTimer();
        }
        return done && done();
    }

    //! until every player has read n more full states
    bool nextSteps( const long n = 1 )
    {
        std::vector< long > target;
        for ( auto & p : M_players ) target.push_back( p->fullStateCount() + n );
        return pump( 5000, [&] {
            for ( std::size_t i = 0; i < M_players.size(); ++i )
            {
                if ( M_players[i]->fullStateCount() < target[i] ) return false;
            }
            return true;
        } );
    }
};

} // namespace

TEST_F( RealServerPlayerTest, BothSidesReadTheServerAndEveryCommandIsTaken )
{
    ASSERT_NO_FATAL_FAILURE( startServer( {} ) );
    PlayerClient & keeper = addPlayer( "ALPHA", true );
    PlayerClient & striker = addPlayer( "ALPHA", false );
    PlayerClient & rival = addPlayer( "BETA", false );
    ASSERT_TRUE( keeper.isRegistered() && striker.isRegistered() && rival.isRegistered() );
    EXPECT_EQ( LEFT, keeper.side() );
    EXPECT_EQ( 1, keeper.unum() );
    EXPECT_EQ( LEFT, striker.side() );
    EXPECT_EQ( 2, striker.unum() );
    EXPECT_EQ( RIGHT, rival.side() );
    EXPECT_EQ( 1, rival.unum() );

    // the parameters of the server, all player types with them
    ASSERT_TRUE( nextSteps( 2 ) );
    EXPECT_DOUBLE_EQ( 3.0, ServerParam::instance().ballSpeedMax() );
    EXPECT_DOUBLE_EQ( 0.0, ServerParam::instance().minDashPower() );
    EXPECT_TRUE( ServerParam::instance().fullstateL() );
    EXPECT_EQ( 18, PlayerTypeSet::instance().typeCount() );
    EXPECT_EQ( 18u, PlayerTypeSet::instance().playerTypeMap().size() );
    EXPECT_TRUE( striker.synchSee() );
    for ( auto & p : M_players )
    {
        EXPECT_EQ( 3, p->fullState().playerCount() );
        EXPECT_NE( nullptr, p->self() );
        EXPECT_EQ( GameMode::BEFORE_KICK_OFF, p->gameMode().type() );
    }

    // places in each side's own coordinates; the full state shows them in the server's
    EXPECT_TRUE( keeper.move( -50.0, 0.0 ) );
    EXPECT_TRUE( striker.move( -10.0, 5.0 ) );
    EXPECT_TRUE( rival.move( -10.0, -5.0 ) );
    ASSERT_TRUE( nextSteps( 2 ) );
    ASSERT_NE( nullptr, rival.self() );
    EXPECT_NEAR( 10.0, rival.self()->pos.x, 1e-6 );
    EXPECT_NEAR( 5.0, rival.self()->pos.y, 1e-6 );
    EXPECT_NEAR( -10.0, rival.ownFrame( rival.self()->pos ).x, 1e-6 );
    const FullStatePlayer * seen = keeper.fullState().findPlayer( LEFT, 2 );
    ASSERT_NE( nullptr, seen );
    EXPECT_NEAR( -10.0, seen->pos.x, 1e-6 );
    EXPECT_NEAR( 5.0, seen->pos.y, 1e-6 );

    // the ball in front of the striker, then play on
    RawTrainer trainer( M_server->trainerPort() );
    ASSERT_TRUE( trainer.start() );
    trainer.send( "(move (ball) -9.4 5 0 0 0)" );
    trainer.send( "(change_mode play_on)" );
    ASSERT_TRUE( pump( 3000, [&] {
        return striker.gameMode().type() == GameMode::PLAY_ON && striker.fullState().playMode() == PM_PlayOn;
    } ) );
    ASSERT_TRUE( nextSteps() );
    const double dist = striker.fullState().ballPos().distance( striker.self()->pos );
    ASSERT_LT( dist, striker.playerType().kickableArea() );

    // a kick moves the ball, a dash the player (along its body)
    const Vector2D ball_before = striker.fullState().ballPos();
    const Vector2D rival_before = rival.self()->pos;
    const double rival_body = rival.self()->body;
    EXPECT_TRUE( striker.kick( 80.0, 0.0 ) );
    for ( int i = 0; i < 5; ++i )
    {
        EXPECT_TRUE( rival.dash( 100.0 ) );
        ASSERT_TRUE( nextSteps() );
    }
    const Vector2D ball_after = striker.fullState().ballPos();
    EXPECT_GT( ball_after.distance( ball_before ), 3.0 ) << ball_before << " -> " << ball_after;
    EXPECT_GT( ball_after.x, ball_before.x );
    const Vector2D moved = rival.self()->pos - rival_before;
    EXPECT_GT( moved.length(), 1.5 );
    EXPECT_LT( angle_between( moved.direction().degree(), rival_body ), 10.0 ) << moved << " body " << rival_body;
    EXPECT_GT( rival.body().dashCount(), 0 );
    EXPECT_GT( rival.body().stamina(), 0.0 );

    // every other command, body commands one a cycle
    const std::vector< std::function< bool() > > commands = {
        [&] { return striker.turn( 45.0 ) && rival.dash( 50.0, 90.0 ); },
        [&] {
            return striker.turnNeck( 30.0 ) && striker.changeView( ViewWidth::WIDE )
                   && rival.dashLegs( 40.0, 0.0, 60.0, -30.0 );
        },
        [&] { return striker.pointTo( 10.0, 20.0 ) && striker.attentionTo( TeamSide::OPP, 1 ) && rival.turn( -90.0 ); },
        [&] { return striker.say( "pass (7)" ) && striker.changeFocus( 5.0, 10.0 ) && rival.tackle( 0.0 ); },
        [&] {
            return striker.attentionToOff() && striker.ear( false )
                   && striker.ear( true, TeamSide::OUR, EarMode::COMPLETE );
        },
        [&] { return striker.senseBody() && striker.score() && striker.gaussianSee() && striker.synchSeeCommand(); },
        [&] { return striker.changeView( ViewWidth::NORMAL, ViewQuality::HIGH ) && striker.clang( 7, 8 ); },
    };
    for ( const auto & c : commands )
    {
        EXPECT_TRUE( c() );
        ASSERT_TRUE( nextSteps() );
    }
    EXPECT_TRUE( striker.pointToOff() );

    // the goalie catches a ball put in front of it
    trainer.send( "(move (ball) -49.4 0 0 0 0)" );
    ASSERT_TRUE( nextSteps() );
    EXPECT_TRUE( keeper.goalieCatch( 0.0 ) );
    ASSERT_TRUE( pump( 3000, [&] { return keeper.refereeText() == "goalie_catch_ball_l"; } ) );
    ASSERT_TRUE( nextSteps() );
    EXPECT_TRUE( keeper.tackle( 30.0, false ) );

    // compressed from here on, both ways
    EXPECT_TRUE( rival.compression( 3 ) );
    ASSERT_TRUE( nextSteps( 3 ) );
    const long before = rival.fullStateCount();
    EXPECT_TRUE( rival.turnNeck( -45.0 ) );
    ASSERT_TRUE( nextSteps( 3 ) );
    EXPECT_GT( rival.fullStateCount(), before );
    EXPECT_NEAR( -45.0, rival.body().headAngle(), 1.0 );

    // no complaint from the server, and each command's effect in the sense_body
    for ( auto & p : M_players )
    {
        EXPECT_EQ( 0, p->errorCount() ) << p->lastError();
        EXPECT_EQ( 0, p->warningCount() ) << p->lastWarning();
        EXPECT_EQ( 0, p->unknownCount() );
    }
    const BodySensor & b = striker.body();
    EXPECT_EQ( 1, b.kickCount() );
    EXPECT_EQ( 1, b.turnCount() );
    EXPECT_EQ( 1, b.turnNeckCount() );
    EXPECT_EQ( 2, b.changeViewCount() );
    EXPECT_EQ( 1, b.sayCount() );
    EXPECT_EQ( 1, b.changeFocusCount() );
    EXPECT_EQ( 2, b.focusCount() ); // attentionto on and off
    EXPECT_EQ( 2, b.armCount() );   // pointto and pointto off
    EXPECT_EQ( ViewWidth::NORMAL, b.viewWidth() );
    // whole degrees in the sense_body
    EXPECT_NEAR( 30.0, b.headAngle(), 1.0 );
    EXPECT_EQ( 1, rival.body().tackleCount() );
    EXPECT_EQ( 1, rival.body().turnCount() );
    EXPECT_EQ( 1, keeper.body().tackleCount() );
    EXPECT_EQ( 1, keeper.body().catchCount() );
    EXPECT_GT( trainer.count( "(ok move)" ), 0 );
    EXPECT_EQ( 0, trainer.count( "(error" ) );
}

TEST_F( RealServerPlayerTest, SynchronousModeEveryThinkGetsOneDoneAfterTheCycleCommands )
{
    ASSERT_NO_FATAL_FAILURE( startServer( { "server::synch_mode=true" } ) );
    // one player through a recording relay, one answering on its own
    UdpRelay relay( M_server->playerPort() );
    PlayerClient & left = addPlayer( "ALPHA", false, relay.port() );
    PlayerClient & right = addPlayer( "BETA", true );
    ASSERT_TRUE( left.isRegistered() && right.isRegistered() );
    RawTrainer trainer( M_server->trainerPort() );
    ASSERT_TRUE( trainer.start() );
    trainer.send( "(change_mode play_on)" );
    int handled = 0;
    right.setAutoDone( true );
    right.setCycleHandler( [&]( PlayerClient & c ) {
        ++handled;
        c.turn( 10.0 );
    } );

    const Clock::time_point t0 = Clock::now();
    Vector2D first_pos;
    bool have_first = false;
    pump( 30000, [&] {
        if ( left.thinkPending() )
        {
            if ( ! have_first && left.self() && left.fullState().playMode() == PM_PlayOn )
            {
                first_pos = left.self()->pos;
                have_first = true;
            }
            left.dash( 100.0 );
            left.turnNeck( left.thinkCount() % 2 ? 20.0 : -20.0 );
            left.done();
        }
        return left.thinkCount() >= 200;
    } );
    const double wall = std::chrono::duration< double >( Clock::now() - t0 ).count();
    relay.stop();

    ASSERT_GE( left.thinkCount(), 200 );
    EXPECT_EQ( left.thinkCount(), left.doneCount() );
    EXPECT_GE( handled, 150 );
    EXPECT_LE( std::abs( right.thinkCount() - right.doneCount() ), 1 );
    // 200 cycles in much less than their 20 s of 100 ms steps: the server
    // stepped as soon as everybody answered
    EXPECT_LT( wall, 15.0 );
    EXPECT_EQ( std::string::npos, M_server->output().find( "missed a cycle" ) ) << M_server->output();
    ASSERT_TRUE( have_first );
    ASSERT_NE( nullptr, left.self() );
    EXPECT_GT( left.self()->pos.distance( first_pos ), 5.0 );
    EXPECT_EQ( 0, left.errorCount() );
    EXPECT_EQ( 0, right.errorCount() );

    // on the wire: after each think one done, and commands only between the two
    const ThinkDoneCount count = check_think_done( relay.records(), true );
    EXPECT_GE( count.thinks, 200 );
    EXPECT_GE( count.commands, 2 * 199 );
}
