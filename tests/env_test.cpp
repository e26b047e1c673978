// The learning environment against the stand-in's player port: lockstep
// steps, episodes that end where their outcome was decided, exactly the
// episodes asked for, late steps detected, no allocation per step, and
// the reader of a player's see message.

// every heap allocation of this program is counted
#include "support/counting_new.h"
#include "support/process.h"
#include "support/standin_process.h"

#include <vesk/env/player_view.h>
#include <vesk/env/soccer_env.h>
#include <vesk/episode/drill.h>
#include <vesk/episode/episode_trainer.h>
#include <vesk/player/player_client.h>
#include <vesk/world/global_world_model.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

using vesk::EnvAction;
using vesk::SoccerEnv;

//! the ball half a metre in front of player 1 of the left team, 12.5 m from the goal
class KickDrill : public vesk::Drill {
public:
    explicit KickDrill( long limit )
        : vesk::Drill( "kick", limit )
    {
        addOutcome< vesk::GoalTest >( "goal", vesk::TeamSelector::OURS );
        addOutcome< vesk::BallOutTest >( "out" );
    }

    void setup( vesk::EpisodeSetup & s ) override
    {
        s.movePlayer( s.ourSide(), 1, vesk::Vector2D( 40.0, 0.0 ), vesk::AngleDeg( 0.0 ) );
        s.moveBall( vesk::Vector2D( 40.5, 0.0 ) );
        s.changeMode( vesk::PM_PlayOn );
    }
};

//! the stand-in with a player port, synchronous, its own players still
struct StandIn : vesk_test::StandInWithPlayers {
    explicit StandIn( const std::vector< std::string > & extra )
        : vesk_test::StandInWithPlayers(
            STANDIN_SERVER_BIN,
            { "--sync", "--time-limit", "60", "--players", "still", "--left-size", "1", "--right-size", "0" },
            extra )
    { }
};

struct EnvCase {
    KickDrill drill;
    StandIn server;
    SoccerEnv env;

    EnvCase( long limit, long episodes, const std::vector< std::string > & extra = {}, double think_timeout = 1.25 )
        : drill( limit ),
          server( extra ),
          env( drill )
    {
        vesk::EnvConfig & c = env.config();
        c.trainer.host = "127.0.0.1";
        c.trainer.port = server.trainer_port;
        c.player_port = server.player_port;
        c.agents = { vesk::EnvAgent() };
        c.episode.episodes = episodes;
        c.episode.seed = 1;
        c.think_timeout = think_timeout;
        c.late_margin = std::min( 0.1, think_timeout / 4.0 );
    }
};

EnvAction
action( int kind, double a = 0.0, double b = 0.0 )
{
    EnvAction x;
    x.kind = kind;
    x.arg1 = a;
    x.arg2 = b;
    return x;
}

TEST( SoccerEnv, StepsAreServerCyclesAndEpisodesEndWhereTheirOutcomeWasDecided )
{
    EnvCase t( 30, 2 );
    ASSERT_GT( t.server.player_port, 0 ) << t.server.process->out();
    ASSERT_TRUE( t.env.open() ) << t.env.error();
    ASSERT_EQ( t.env.agentCount(), 1u );
    EXPECT_EQ( t.env.agentSide( 0 ), vesk::LEFT );

    float obs[SoccerEnv::OBSERVATION_SIZE];
    for ( long episode = 1; episode <= 2; ++episode )
    {
        SCOPED_TRACE( "episode " + std::to_string( episode ) );
        ASSERT_TRUE( t.env.reset() ) << t.env.error();
        EXPECT_EQ( t.env.episode(), episode );
        EXPECT_EQ( t.env.episodeSteps(), 1 );
        t.env.writeObservation( 0, obs );
        EXPECT_FLOAT_EQ( obs[SoccerEnv::BALL], 40.5f );
        EXPECT_FLOAT_EQ( obs[SoccerEnv::SELF + SoccerEnv::P_X], 40.0f );
        EXPECT_EQ( obs[SoccerEnv::SELF + SoccerEnv::P_KICKABLE], 1.0f );

        long cycle = t.env.world().time().cycle();
        const EnvAction kick = action( EnvAction::KICK, 100.0, 0.0 );
        const EnvAction noop = action( EnvAction::NOOP );
        bool first = true;
        while ( ! t.env.terminated() && ! t.env.truncated() )
        {
            ASSERT_TRUE( t.env.step( first ? &kick : &noop, 1 ) ) << t.env.error();
            first = false;
            // one step of the environment is one cycle of the server
            EXPECT_EQ( t.env.world().time().cycle(), cycle + 1 );
            EXPECT_FALSE( t.env.late() );
            cycle = t.env.world().time().cycle();
        }
        EXPECT_TRUE( t.env.terminated() );
        EXPECT_EQ( t.env.record().outcome, "goal" );
        EXPECT_EQ( t.env.record().index, episode );
        // the last observation is the state the outcome was decided in
        t.env.writeObservation( 0, obs );
        EXPECT_GT( obs[SoccerEnv::BALL], 52.5f );
        EXPECT_FLOAT_EQ( obs[SoccerEnv::BALL], static_cast< float >( t.env.record().ball_end.x ) );
        EXPECT_EQ( t.env.world().time().cycle(), t.env.record().end_cycle );
        EXPECT_EQ( t.env.episodeSteps(), t.env.record().cycles );

        // no step after the end
        EXPECT_FALSE( t.env.step( &noop, 1 ) );
        EXPECT_NE( t.env.error().find( "reset" ), std::string::npos );
    }
    // exactly the episodes asked for
    EXPECT_FALSE( t.env.reset() );
    EXPECT_EQ( t.env.phase(), SoccerEnv::Phase::FINISHED );
    EXPECT_NE( t.env.error().find( "all 2 episodes" ), std::string::npos ) << t.env.error();
    EXPECT_EQ( t.env.trainer().episodesDone(), 2 );
}

TEST( SoccerEnv, CycleLimitTruncatesAndResetGivesUpAnEpisode )
{
    EnvCase t( 5, 0 );
    ASSERT_TRUE( t.env.open() ) << t.env.error();
    const EnvAction noop = action( EnvAction::NOOP );

    ASSERT_TRUE( t.env.reset() );
    int steps = 0;
    while ( ! t.env.terminated() && ! t.env.truncated() )
    {
        ASSERT_TRUE( t.env.step( &noop, 1 ) ) << t.env.error();
        ++steps;
    }
    EXPECT_TRUE( t.env.truncated() );
    EXPECT_FALSE( t.env.terminated() );
    EXPECT_EQ( t.env.record().outcome, "time_out" );
    EXPECT_EQ( t.env.record().cycles, 5 );
    EXPECT_EQ( steps, 4 ); // the first observation is the episode's first cycle

    // a reset in the middle of an episode gives it up without a record
    ASSERT_TRUE( t.env.reset() );
    EXPECT_EQ( t.env.episode(), 2 );
    ASSERT_TRUE( t.env.step( &noop, 1 ) );
    ASSERT_TRUE( t.env.reset() ) << t.env.error();
    EXPECT_EQ( t.env.episode(), 3 );
    EXPECT_EQ( t.env.abandonedEpisodes(), 1 );
    EXPECT_EQ( t.env.trainer().episodesDone(), 1 );
    EXPECT_EQ( t.env.episodeSteps(), 1 );
}

TEST( SoccerEnv, ALateStepSendsNoActionAndSaysSo )
{
    // the stand-in waits 300 ms for the (done)s
    EnvCase t( 100, 0, { "--think-timeout", "300" }, 0.3 );
    ASSERT_TRUE( t.env.open() ) << t.env.error();
    ASSERT_TRUE( t.env.reset() );
    const EnvAction dash = action( EnvAction::DASH, 100.0, 0.0 );

    ASSERT_TRUE( t.env.step( &dash, 1 ) );
    EXPECT_FALSE( t.env.late() );
    const long cycle = t.env.world().time().cycle();
    ASSERT_TRUE( t.env.step( &dash, 1 ) );
    const int dashes = t.env.player( 0 ).body().dashCount();
    EXPECT_EQ( t.env.world().time().cycle(), cycle + 1 );

    // longer than the server waits: the server has gone on
    std::this_thread::sleep_for( std::chrono::milliseconds( 450 ) );
    ASSERT_TRUE( t.env.step( &dash, 1 ) ) << t.env.error();
    EXPECT_TRUE( t.env.late() );
    EXPECT_GE( t.env.missedSteps(), 2 );
    EXPECT_EQ( t.env.lateSteps(), 1 );
    EXPECT_EQ( t.env.world().time().cycle(), cycle + 1 + t.env.missedSteps() );
    // the dash went nowhere: the server's count of dashes did not move
    EXPECT_EQ( t.env.player( 0 ).body().dashCount(), dashes );

    // the next step in time is in lockstep again, and its dash counts
    ASSERT_TRUE( t.env.step( &dash, 1 ) );
    EXPECT_FALSE( t.env.late() );
    EXPECT_EQ( t.env.player( 0 ).body().dashCount(), dashes + 1 );
}

TEST( SoccerEnv, StepsAllocateNothing )
{
    EnvCase t( 100000, 0 );
    ASSERT_TRUE( t.env.open() ) << t.env.error();
    ASSERT_TRUE( t.env.reset() );
    float obs[SoccerEnv::OBSERVATION_SIZE];
    float view[SoccerEnv::VIEW_SIZE];
    const EnvAction actions[] = {
        action( EnvAction::DASH, 50.0, 10.0 ), action( EnvAction::TURN, 20.0 ), action( EnvAction::DASH_TO_BALL ),
        action( EnvAction::KICK_TO_GOAL ),     action( EnvAction::NOOP ),       action( EnvAction::TURN_LEFT ),
    };
    // the steps are counted, the resets between episodes are not
    long allocations = 0;
    int episodes = 0;
    for ( int i = 0; i < 400; ++i )
    {
        if ( t.env.terminated() || t.env.truncated() )
        {
            ASSERT_TRUE( t.env.reset() ) << t.env.error();
            ++episodes;
        }
        const std::size_t before = vesk_test::allocation_count();
        ASSERT_TRUE( t.env.step( &actions[i % 6], 1 ) ) << t.env.error();
        t.env.writeObservation( 0, obs );
        t.env.writeView( 0, view );
        // after warm-up; the step that ends an episode records it (the
        // episode layer's list of points for its picture may grow)
        if ( i >= 100 && ! t.env.terminated() && ! t.env.truncated() )
        {
            allocations += static_cast< long >( vesk_test::allocation_count() - before );
        }
    }
    EXPECT_EQ( allocations, 0 );
    EXPECT_GT( episodes, 1 ); // the kicks score: steps across several episodes
}

TEST( SoccerEnv, BadUseIsRefusedAndChangesNothing )
{
    EnvCase t( 30, 0 );
    const EnvAction noop = action( EnvAction::NOOP );
    EXPECT_FALSE( t.env.step( &noop, 1 ) ); // not open
    EXPECT_FALSE( t.env.reset() );

    KickDrill drill( 10 );
    SoccerEnv none( drill );
    EXPECT_FALSE( none.open() );
    EXPECT_NE( none.error().find( "no agents" ), std::string::npos );

    SoccerEnv refused( drill );
    refused.config().agents = { vesk::EnvAgent() };
    refused.config().player_port = t.server.player_port;
    refused.config().trainer.port = t.server.trainer_port;
    refused.config().think_timeout = 0.0;
    EXPECT_FALSE( refused.open() );

    ASSERT_TRUE( t.env.open() ) << t.env.error();
    EXPECT_FALSE( t.env.step( &noop, 1 ) ); // no episode yet
    ASSERT_TRUE( t.env.reset() );
    EXPECT_FALSE( t.env.step( &noop, 2 ) ); // one action per agent
    EXPECT_EQ( t.env.phase(), SoccerEnv::Phase::RUNNING );
    const EnvAction bad = action( EnvAction::DASH, std::nan( "" ), 0.0 );
    ASSERT_TRUE( t.env.step( &bad, 1 ) ); // not a number: nothing is sent
    ASSERT_TRUE( t.env.step( &noop, 1 ) );
    EXPECT_EQ( t.env.player( 0 ).body().dashCount(), 0 );
}

TEST( PlayerView, ReadsTheBallAndIdentifiedPlayers )
{
    struct Case {
        const char * text;
        bool ok;
        bool ball;
        double ball_dist;
        double ball_dir;
        int mates;
        int opponents;
        int unidentified;
    };
    const Case cases[] = {
        { "(see 12 ((f c) 10.5 -3) ((b) 12.2 5 0.1 0.3) ((p \"MORVEL\" 2) 5.5 10 0 0 90 0) "
          "((p \"RIVALS\" 1 goalie) 20 -4) ((p \"RIVALS\") 30 12) ((p) 50 3) ((l b) 40 -70))",
          true, true, 12.2, 5.0, 1, 1, 2 },
        { "(see 3 ((B) 1.2 30) ((P) 0.8 -90))", true, true, 1.2, 30.0, 0, 0, 1 },
        { "(see 7 ((ball) 3 -1) ((player MORVEL 4) 2 2))", true, true, 3.0, -1.0, 0, 0, 1 },
        { "(see 9)", true, false, 0, 0, 0, 0, 0 },
        { "(sense_body 9 (stamina 8000 1))", false, false, 0, 0, 0, 0, 0 },
        { "(see 9 ((b) 12", false, false, 0, 0, 0, 0, 0 },
        { "(see x ((b) 1 2))", false, false, 0, 0, 0, 0, 0 },
        { "(see 5 ((p \"MORVEL\" 99) 3 4) ((b) inf 2))", true, false, 0, 0, 0, 0, 1 },
    };
    for ( const Case & c : cases )
    {
        SCOPED_TRACE( c.text );
        vesk::PlayerView v;
        EXPECT_EQ( v.parse( c.text, "MORVEL" ), c.ok );
        EXPECT_EQ( v.ball().seen, c.ball );
        if ( c.ball )
        {
            EXPECT_DOUBLE_EQ( v.ball().dist, c.ball_dist );
            EXPECT_DOUBLE_EQ( v.ball().dir, c.ball_dir );
        }
        int mates = 0;
        int opponents = 0;
        for ( int u = 1; u <= 11; ++u )
        {
            mates += v.player( true, u ).seen;
            opponents += v.player( false, u ).seen;
        }
        EXPECT_EQ( mates, c.mates );
        EXPECT_EQ( opponents, c.opponents );
        if ( c.ok )
        {
            EXPECT_EQ( v.unidentified(), c.unidentified );
        }
    }
    vesk::PlayerView v;
    ASSERT_TRUE( v.parse( "(see 12 ((p \"MORVEL\" 2) 5.5 10) ((p \"RIVALS\" 1 goalie) 20 -4))", "MORVEL" ) );
    EXPECT_EQ( v.time(), 12 );
    EXPECT_DOUBLE_EQ( v.player( true, 2 ).dist, 5.5 );
    EXPECT_DOUBLE_EQ( v.player( false, 1 ).dir, -4.0 );
}

} // namespace
