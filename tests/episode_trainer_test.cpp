// The episode runner: exact start and end cycles against a hand-driven
// server (late replies, batches, lost replies, a setup split by a step),
// the setup's commands sent again as they went out (and without
// allocating once warm), and scripted games against the stand-in whose
// outcomes are known, in normal and synchronous mode.

#include <vesk/client/basic_client.h>
#include <vesk/episode/episode_trainer.h>
#include <vesk/results/results_reader.h>

#include "support/counting_new.h"
#include "support/files.h"
#include "support/process.h"
#include "support/standin_process.h"
#include "support/text.h"
#include "support/trainer_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace vesk;
using vesk_test::ChildProcess;
using vesk_test::temp_path;

namespace {

/*!
  a see_global of that cycle with the ball and the players named in
  players, in that order: A (player 1 of the left team A) and B (the goalie
  1 of the right team B)
*/
std::string
see( const long cycle,
     const double bx,
     const double by = 0.0,
     const double vx = 0.0,
     const double vy = 0.0,
     const std::string & players = "AB" )
{
    std::ostringstream os;
    os << "(see_global " << cycle << " ((g l) -52.5 0) ((g r) 52.5 0) ((b) " << bx << ' ' << by << ' ' << vx << ' '
       << vy << ")";
    for ( const char p : players )
    {
        os << ( p == 'A' ? " ((p \"A\" 1) -30 0 0 0 0 0)" : " ((p \"B\" 1 goalie) -40 20 0 0 0 0)" );
    }
    os << ")";
    return os.str();
}

//! a drill that keeps the record of every episode it ends
class RecordingDrill : public Drill {
public:
    std::vector< EpisodeRecord > records;

    using Drill::Drill;

    void onEpisodeEnd( const EpisodeRecord & r ) override { records.push_back( r ); }
};

//! a drill that shoots the ball at the right goal from (50, 0), recording what it draws and gets
class ShotDrill : public RecordingDrill {
public:
    ShotDrill()
        : RecordingDrill( "shot", 3 )
    {
        addOutcome< GoalTest >( "goal" );
    }

    void setup( EpisodeSetup & s ) override
    {
        s.draw( "x", 0.0, 1.0 );
        s.moveBall( Vector2D( 50.0, 0.0 ), Vector2D( 1.0, 0.0 ) );
        s.changeMode( PM_PlayOn );
    }
};

template < typename D >
struct DrillHolder {
    D drill;
};

//! an episode trainer that owns its drill (the drill is built first)
template < typename D >
class OwnDrillTrainer : private DrillHolder< D >, public EpisodeTrainer {
public:
    OwnDrillTrainer()
        : DrillHolder< D >(),
          EpisodeTrainer( DrillHolder< D >::drill )
    {
        setSummaryStream( nullptr );
    }

    D & theDrill() { return DrillHolder< D >::drill; }
};

//! a hand-driven server for an episode trainer that owns its drill
template < typename D >
class EpisodeFixture : public vesk_test::TrainerFixtureT< OwnDrillTrainer< D > > {
protected:
    //! the first see_global, and the names it asks for given: the next see_global sets the first episode up
    void giveNames()
    {
        this->feed( { see( 0, 0.0 ) } );
        this->sent();
        this->feed( { "(ok team_names (team l A) (team r B))" } );
    }
};

typedef EpisodeFixture< ShotDrill > EpisodeRunnerFixture;

const std::vector< std::string > SETUP = { "(move (ball) 50 0 0 1 0)", "(change_mode play_on)" };
const std::vector< std::string > REPLIES = { "(ok move)", "(ok change_mode)" };

} // namespace

TEST_F( EpisodeRunnerFixture, StartAndEndCyclesAreExact )
{
    startRegistered( { "--episodes", "4", "--seed", "7", "--quiet", "on", "--setup_wait", "2", "--team_name", "A" } );
    trainer.setLifecycleLog( &std::cerr ); // the notices of a quiet trainer are looked at
    ShotDrill & drill = trainer.theDrill();

    // the names first, then the first setup at the next sight
    feed( { see( 0, 0.0 ) } );
    EXPECT_EQ( std::vector< std::string >{ "(team_names)" }, sent() );
    feed( { "(ok team_names (team l A) (team r B))" } );
    EXPECT_TRUE( sent().empty() );
    feed( { see( 0, 0.0 ) } );
    EXPECT_EQ( SETUP, sent() );

    // The replies come in the cycle the server is in (0): the episode
    // starts there.  Its cycles are judged one see_global at a time even
    // when they come in one batch: the goal is at cycle 3, not 4, and the
    // next setup goes out at once.
    feed( { "(hear 0 referee play_on)", REPLIES[0], REPLIES[1] } );
    feed( { see( 1, 51.0, 0.0, 0.94 ) } );
    EXPECT_TRUE( sent().empty() );
    feed( { see( 2, 51.94, 0.0, 0.88 ), see( 3, 52.82, 0.0, 0.83 ), see( 4, 53.65 ) } );
    EXPECT_EQ( SETUP, sent() );
    ASSERT_EQ( 1u, drill.records.size() );

    // Replies after the next see_global: the server took the setup in
    // cycle 5, so the episode starts at 5 (the see_global of 5 was from
    // before it).  Three cycles later it times out.
    feed( { see( 5, 53.65 ) } );
    feed( REPLIES );
    feed( { see( 6, 51.0, 0.0, 0.94 ) } );
    feed( { see( 7, 51.5, 0.0, 0.1 ) } );
    EXPECT_TRUE( sent().empty() );
    feed( { see( 8, 51.6 ) } );
    EXPECT_EQ( SETUP, sent() );
    ASSERT_EQ( 2u, drill.records.size() );

    // A step of the server between the two replies: the first command took
    // effect a cycle before the second.  The round failed; what still
    // comes for it before the next see_global is dropped, then the setup
    // goes out again, and the episode starts when all of the new round is
    // answered.
    testing::internal::CaptureStderr();
    feed( { REPLIES[0], see( 9, 51.0 ) } );
    EXPECT_TRUE( sent().empty() );
    feed( { REPLIES[1] } );
    feed( { see( 10, 51.0 ) } );
    EXPECT_EQ( SETUP, sent() );
    EXPECT_NE( std::string::npos,
               testing::internal::GetCapturedStderr().find( "episode: [9, 0] episode 3: 1 of 2 replies to its setup "
                                                            "came before a step of the server; sending it again" ) );
    feed( REPLIES );
    feed( { see( 11, 53.0, 0.0, 0.94 ) } ); // in at the first sight: prev is the setup's ball
    EXPECT_EQ( SETUP, sent() );
    ASSERT_EQ( 3u, drill.records.size() );

    // Lost replies: after setup_wait cycles without them the round has
    // failed, and the same setup goes out again at the next see_global
    // (the draw is not repeated), with a warning.
    feed( { see( 12, 53.0 ) } );
    feed( { see( 13, 53.0 ) } );
    testing::internal::CaptureStderr();
    feed( { see( 14, 53.0 ) } );
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_NE(
        std::string::npos,
        warning.find(
            "episode: ***WARNING*** [14, 0] episode 4: no reply to its setup after 2 cycles; sending it again" ) )
        << warning;
    EXPECT_TRUE( sent().empty() );
    feed( { see( 15, 53.0 ) } );
    EXPECT_EQ( SETUP, sent() );
    feed( REPLIES );
    feed( { see( 16, 51.0 ), see( 17, 51.5 ), see( 18, 52.0 ) } );
    EXPECT_EQ( std::vector< std::string >{ "(bye)" }, sent() );

    const struct {
        long start;
        long end;
        const char * outcome;
    } expected[] = {
        { 0, 3, "goal" },
        { 5, 8, "time_out" },
        { 10, 11, "goal" },
        { 15, 18, "time_out" },
    };
    ASSERT_EQ( 4u, drill.records.size() );
    for ( std::size_t i = 0; i < 4; ++i )
    {
        SCOPED_TRACE( i );
        const EpisodeRecord & r = drill.records[i];
        EXPECT_EQ( static_cast< long >( i + 1 ), r.index );
        EXPECT_EQ( expected[i].start, r.start_cycle );
        EXPECT_EQ( expected[i].end, r.end_cycle );
        EXPECT_EQ( expected[i].end - expected[i].start, r.cycles );
        EXPECT_EQ( expected[i].outcome, r.outcome );
        EXPECT_EQ( Vector2D( 50.0, 0.0 ), r.ball_start );
        ASSERT_EQ( 1u, r.values.size() );
        EXPECT_EQ( "x", r.values[0].name );
    }
    // the draws come from the seed: the first output of MT19937 seeded with 7
    std::mt19937 engine( 7 );
    EXPECT_EQ( static_cast< double >( engine() ) / 4294967296.0, drill.records[0].values[0].value );
    EXPECT_EQ( 4, trainer.summary().episodes() );
    EXPECT_EQ( 2, trainer.summary().count( "goal" ) );
}

TEST_F( EpisodeRunnerFixture, LostDatagramsAreCountedAndNeverStallTheRun )
{
    startRegistered(
        { "--episodes", "3", "--quiet", "on", "--setup_wait", "2", "--setup_rounds", "3", "--team_name", "A" } );
    ShotDrill & drill = trainer.theDrill();
    testing::internal::CaptureStderr();
    giveNames();
    feed( { see( 0, 0.0 ) } );
    EXPECT_EQ( SETUP, sent() );

    // The replies came in cycle 0, but the see_global of cycle 1 was lost:
    // a step may have cut them unseen, so the round does not count.
    feed( REPLIES );
    feed( { see( 2, 51.0 ) } );
    EXPECT_TRUE( sent().empty() );
    feed( { see( 3, 51.0 ) } );
    EXPECT_EQ( SETUP, sent() );

    // One reply lost while the other comes: the round fails, the next one
    // holds.  In the episode the see_globals of cycles 6 and 7 are lost:
    // the record says so.
    feed( { REPLIES[1] } );
    feed( { see( 4, 51.0 ) } );
    feed( { see( 5, 51.0 ) } );
    EXPECT_EQ( SETUP, sent() );
    feed( REPLIES );
    feed( { see( 6, 51.0 ), see( 8, 53.0 ) } );
    ASSERT_EQ( 1u, drill.records.size() );
    EXPECT_EQ( 5, drill.records[0].start_cycle );
    EXPECT_EQ( 8, drill.records[0].end_cycle );
    EXPECT_EQ( 1, drill.records[0].unobserved );
    EXPECT_EQ( SETUP, sent() );

    // A setup that fails setup_rounds rounds in a row ends the run.
    feed( { see( 9, 51.0 ) } );
    feed( { see( 10, 51.0 ) } );
    feed( { see( 11, 51.0 ) } ); // no reply in two cycles: round 1 failed
    feed( { see( 12, 51.0 ) } );
    EXPECT_EQ( SETUP, sent() );
    feed( { REPLIES[0] } );
    feed( { see( 13, 51.0 ) } ); // round 2 failed
    feed( { see( 14, 51.0 ) } );
    EXPECT_EQ( SETUP, sent() );
    feed( { see( 15, 51.0 ), see( 16, 51.0 ), see( 17, 51.0 ) } ); // round 3 failed
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ( std::vector< std::string >{ "(bye)" }, sent() );
    EXPECT_NE( std::string::npos, err.find( "episode: ***ERROR*** episode 2: its setup did not take in 3 rounds" ) )
        << err;
    EXPECT_EQ( EpisodeTrainer::STATUS_SHORT, trainer.runStatus() );
    EXPECT_EQ( 1u, drill.records.size() );
    feed( { see( 18, 51.0 ) } );
    EXPECT_TRUE( sent().empty() );
}

namespace {

//! ShotDrill with a cycle hook: at the second cycle it moves the ball, at the third it ends the episode
class HookDrill : public ShotDrill {
public:
    std::vector< long > hook_cycles;

    explicit HookDrill( const bool enabled = true ) { enableCycleHook( enabled ); }

    void onCycle( EpisodeCycle & c ) override
    {
        hook_cycles.push_back( c.view().cycles() );
        if ( c.view().cycles() == 1 ) c.moveBall( Vector2D( 0.0, 0.0 ) );
        if ( c.view().cycles() == 2 ) c.end( "stopped_by_hook", EpisodePlayer{ RIGHT, 4 } );
    }
};

//! the same drill with its hook left disabled
class DisabledHookDrill : public HookDrill {
public:
    DisabledHookDrill()
        : HookDrill( false )
    { }
};

typedef EpisodeFixture< HookDrill > EpisodeHookFixture;
typedef EpisodeFixture< DisabledHookDrill > EpisodeNoHookFixture;

} // namespace

TEST_F( EpisodeHookFixture, CycleHookSendsCommandsAndEndsEpisodes )
{
    startRegistered( { "--episodes", "2", "--quiet", "on", "--cycle_limit", "5", "--team_name", "A" } );
    HookDrill & drill = trainer.theDrill();
    feed( { see( 0, 0.0 ) } );
    EXPECT_EQ( std::vector< std::string >{ "(team_names)" }, sent() );
    feed( { "(ok team_names (team l A) (team r B))" } );
    feed( { see( 0, 0.0 ) } );
    EXPECT_EQ( SETUP, sent() );
    feed( REPLIES );

    // the hook runs after the outcome tests, at every cycle that ends nothing
    feed( { see( 1, 51.0 ) } );
    EXPECT_EQ( std::vector< std::string >{ "(move (ball) 0 0 0 0 0)" }, sent() );
    feed( { "(ok move)", see( 2, 0.0 ) } );
    EXPECT_EQ( SETUP, sent() );
    feed( REPLIES );
    feed( { see( 3, 53.0 ) } ); // a goal at the first cycle: the hook is not asked
    EXPECT_EQ( std::vector< std::string >{ "(bye)" }, sent() );

    EXPECT_EQ( ( std::vector< long >{ 1, 2 } ), drill.hook_cycles );
    ASSERT_EQ( 2u, drill.records.size() );
    EXPECT_EQ( "stopped_by_hook", drill.records[0].outcome );
    EXPECT_EQ( RIGHT, drill.records[0].side );
    EXPECT_EQ( 4, drill.records[0].unum );
    EXPECT_EQ( 2, drill.records[0].cycles );
    EXPECT_EQ( 2, drill.records[1].start_cycle );
    EXPECT_EQ( "goal", drill.records[1].outcome );
    EXPECT_EQ( 1, trainer.summary().count( "stopped_by_hook" ) );
}

TEST_F( EpisodeNoHookFixture, DisabledCycleHookIsNeverCalled )
{
    startRegistered( { "--episodes", "1", "--quiet", "on", "--cycle_limit", "3", "--team_name", "A" } );
    feed( { see( 0, 0.0 ) } );
    feed( { "(ok team_names (team l A) (team r B))" } );
    feed( { see( 0, 0.0 ) } );
    feed( REPLIES );
    feed( { see( 1, 51.0 ), see( 2, 51.0 ), see( 3, 51.0 ) } );
    EXPECT_TRUE( trainer.theDrill().hook_cycles.empty() );
    ASSERT_EQ( 1u, trainer.theDrill().records.size() );
    EXPECT_EQ( "time_out", trainer.theDrill().records[0].outcome );
}

namespace {

//! a setup that gives every command a drill may give, and the server's reply to each
class AllCommandsDrill : public RecordingDrill {
public:
    AllCommandsDrill()
        : RecordingDrill( "all_commands", 2 )
    {
        addOutcome< GoalTest >( "goal" );
    }

    void setup( EpisodeSetup & s ) override
    {
        s.moveBall( Vector2D( 50.0, 0.0 ), Vector2D( 1.0, 0.0 ) );
        s.movePlayer( RIGHT, 1, Vector2D( -40.0, 20.0 ) );
        s.movePlayer( LEFT, 1, Vector2D( -30.0, 0.0 ), AngleDeg( 90.0 ) );
        s.changeMode( PM_PlayOn );
        s.recover();
        s.say( "go" );
        s.kickOff();
        s.look();
        s.checkBall();
        s.teamNames();
        s.ear( true );
        s.eye( true );
        s.changePlayerType( RIGHT, 1, 0 );
        s.compression( 0 );
        // refused here, so never sent: no team on the neutral side, a
        // level the client cannot decompress
        s.changePlayerType( NEUTRAL, 1, 0 );
        s.compression( 10 );
    }
};

//! a drill whose hook stops the run at the second cycle of its second episode, or when it hears of an episode's end
class StoppingDrill : public ShotDrill {
public:
    EpisodeTrainer * trainer = nullptr;
    long stop_after = 0; //!< the episode at whose end it stops the run (0: none)

    StoppingDrill() { enableCycleHook(); }

    void onCycle( EpisodeCycle & c ) override
    {
        if ( c.view().index() == 2 && c.view().cycles() == 2 )
        {
            c.end( "ignored" ); // the stop wins
            trainer->stop();
        }
    }

    void onEpisodeEnd( const EpisodeRecord & r ) override
    {
        ShotDrill::onEpisodeEnd( r );
        if ( r.index == stop_after ) trainer->stop();
    }
};

typedef EpisodeFixture< AllCommandsDrill > EpisodeCommandsFixture;
typedef EpisodeFixture< StoppingDrill > EpisodeStopFixture;

//! what AllCommandsDrill's setup sends, in order
const std::vector< std::string > ALL_COMMANDS = {
    "(move (ball) 50 0 0 1 0)",
    "(move (player B 1) -40 20)",
    "(move (player A 1) -30 0 90)",
    "(change_mode play_on)",
    "(recover)",
    "(say go)",
    "(start)",
    "(look)",
    "(check_ball)",
    "(team_names)",
    "(ear on)",
    "(eye on)",
    "(change_player_type B 1 0)",
    "(compression 0)",
};

//! the server's replies to them (a server without zlib answers the compression with a warning)
const std::vector< std::string > ALL_REPLIES = {
    "(ok move)",
    "(ok move)",
    "(ok move)",
    "(ok change_mode)",
    "(ok recover)",
    "(ok say)",
    "(ok start)",
    "(ok look 0 ((b) 50 0 1 0))",
    "(ok check_ball 0 in_field)",
    "(ok team_names (team l A) (team r B))",
    "(ok ear on)",
    "(ok eye on)",
    "(ok change_player_type B 1 0)",
    "(warning compression_unsupported)",
};

} // namespace

TEST_F( EpisodeCommandsFixture, EveryCommandIsSentAndItsReplyWaitedFor )
{
    startRegistered( { "--episodes", "1", "--quiet", "on", "--team_name", "A" } );
    giveNames();
    testing::internal::CaptureStderr();
    feed( { see( 0, 0.0 ) } );
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE( std::string::npos, err.find( "no team on the neutral side; player 1 is not changed" ) ) << err;
    EXPECT_NE( std::string::npos, err.find( "compression level 10 is not -1 to 9; not sent" ) ) << err;
    EXPECT_EQ( ALL_COMMANDS, sent() );

    // the episode begins with the last reply, in the cycle it came in (the
    // referee's answer to the change of mode comes among them; a server
    // without zlib answers the compression with a warning, and nothing is
    // compressed)
    const std::vector< std::string > & replies = ALL_REPLIES;
    testing::internal::CaptureStderr();
    feed( std::vector< std::string >( replies.begin(), replies.end() - 1 ) );
    feed( { "(hear 0 referee play_on)" } );
    feed( { replies.back() } );
    feed( { see( 1, 53.0 ) } );
    testing::internal::GetCapturedStderr();
    EXPECT_EQ( std::vector< std::string >{ "(bye)" }, sent() );
    ASSERT_EQ( 1u, trainer.theDrill().records.size() );
    EXPECT_EQ( 0, trainer.theDrill().records[0].start_cycle );
    EXPECT_EQ( 1, trainer.theDrill().records[0].cycles );
    EXPECT_EQ( "goal", trainer.theDrill().records[0].outcome );
}

TEST_F( EpisodeCommandsFixture, EveryCommandGoesOutAgainAsItWentOutInEachRound )
{
    startRegistered( { "--episodes", "1", "--quiet", "on", "--team_name", "A", "--setup_wait", "1" } );
    trainer.setLifecycleLog( &std::cerr ); // the notice of the split round is looked at
    giveNames();
    testing::internal::CaptureStderr();
    feed( { see( 0, 0.0 ) } );
    EXPECT_EQ( ALL_COMMANDS, sent() );

    // no reply within a cycle: at the next see_global the same texts go
    // out again, in the same order; the two refused commands are not among
    // them
    feed( { see( 1, 0.0 ) } );
    feed( { see( 2, 0.0 ) } );
    EXPECT_TRUE( sent().empty() );
    feed( { see( 3, 0.0 ) } );
    EXPECT_EQ( ALL_COMMANDS, sent() );

    // every one of them gets a reply: one missing fails the round, whose
    // late reply is dropped, and the next round is the same again
    feed( std::vector< std::string >( ALL_REPLIES.begin(), ALL_REPLIES.end() - 1 ) );
    feed( { see( 4, 50.0 ) } );
    feed( { ALL_REPLIES.back() } );
    EXPECT_TRUE( sent().empty() );
    feed( { see( 5, 50.0 ) } );
    EXPECT_EQ( ALL_COMMANDS, sent() );
    feed( ALL_REPLIES );
    feed( { see( 6, 53.0 ) } );
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ( std::vector< std::string >{ "(bye)" }, sent() );
    EXPECT_NE( std::string::npos, err.find( "episode 1: 13 of 14 replies to its setup came before a step" ) ) << err;
    // a refused command is reported when the drill gives it, not at every round
    EXPECT_EQ( 1, vesk_test::count_of( err, "player 1 is not changed" ) ) << err;
    EXPECT_EQ( 1, vesk_test::count_of( err, "compression level 10" ) ) << err;
    ASSERT_EQ( 1u, trainer.theDrill().records.size() );
    EXPECT_EQ( 5, trainer.theDrill().records[0].start_cycle );
    EXPECT_EQ( "goal", trainer.theDrill().records[0].outcome );
    EXPECT_EQ( 2, trainer.setupsSentAgain() );
}

namespace {

//! a shot with a draw, a player placed and a text said, whose records are not kept
class PlacedShotDrill : public Drill {
public:
    PlacedShotDrill()
        : Drill( "placed_shot", 3 )
    {
        addOutcome< GoalTest >( "goal" );
    }

    void setup( EpisodeSetup & s ) override
    {
        const double y = s.draw( "y", -1.0, 1.0 );
        s.moveBall( Vector2D( 50.0, 0.0 ), Vector2D( 1.0, 0.0 ) );
        s.movePlayer( LEFT, 1, Vector2D( -30.0, y ), AngleDeg( 90.0 ) );
        s.say( "go" );
        s.changeMode( PM_PlayOn );
    }
};

typedef EpisodeFixture< PlacedShotDrill > EpisodeAllocationFixture;

} // namespace

TEST_F( EpisodeAllocationFixture, SetupsAndTheRoundsThatSendThemAgainAllocateNothingOnceWarm )
{
    startRegistered( { "--episodes", "10", "--quiet", "on", "--team_name", "A", "--setup_wait", "1" } );
    giveNames();
    // what the trainer allocates while it handles the texts (not what the test does)
    const auto handle = [this]( const std::vector< std::string > & texts ) {
        for ( const std::string & t : texts ) server.sendText( trainer_port, t );
        vesk_test::wait_readable( client.socket()->fd(), 2000 );
        ::usleep( 2000 );
        const std::size_t before = vesk_test::allocation_count();
        trainer.handleMessage();
        return static_cast< long >( vesk_test::allocation_count() - before );
    };
    const std::vector< std::string > replies = { "(ok move)", "(ok move)", "(ok say)", "(ok change_mode)" };
    long allocations = 0;
    long cycle = 0;
    handle( { see( cycle, 0.0 ) } ); // the first setup
    for ( int episode = 1; episode <= 10; ++episode )
    {
        SCOPED_TRACE( episode );
        ASSERT_EQ( 4u, sent().size() );
        // its replies lost: after a cycle without them the round fails (the
        // notice it writes is not counted), and at the next see_global the
        // setup goes out again
        long n = handle( { see( ++cycle, 50.0 ) } );
        handle( { see( ++cycle, 50.0 ) } );
        EXPECT_TRUE( sent().empty() );
        n += handle( { see( ++cycle, 50.0 ) } );
        ASSERT_EQ( 4u, sent().size() );
        // answered: a goal at the next cycle, and the next setup at once
        n += handle( replies );
        n += handle( { see( ++cycle, 53.0 ) } );
        ASSERT_EQ( episode, trainer.episodesDone() );
        if ( episode > 3 )
        {
            allocations += n;
        }
    }
    EXPECT_EQ( 0, allocations );
    EXPECT_EQ( 10, trainer.setupsSentAgain() );
}

TEST_F( EpisodeStopFixture, StopDropsTheRunningEpisodeAndLeaves )
{
    trainer.theDrill().trainer = &trainer;
    std::ostringstream summary;
    trainer.setSummaryStream( &summary );
    startRegistered( { "--episodes", "5", "--quiet", "on", "--cycle_limit", "4", "--team_name", "A" } );
    giveNames();
    feed( { see( 0, 0.0 ) } );
    EXPECT_EQ( SETUP, sent() );
    feed( REPLIES );
    feed( { see( 1, 53.0 ) } );
    EXPECT_EQ( SETUP, sent() );
    feed( REPLIES );
    // the second episode: the hook stops the run at its second cycle; the
    // rest of the batch is not looked at
    feed( { see( 2, 51.0 ), see( 3, 51.0 ), see( 4, 53.0 ) } );
    EXPECT_EQ( std::vector< std::string >{ "(bye)" }, sent() );
    EXPECT_TRUE( trainer.stopped() );
    EXPECT_FALSE( client.isServerAlive() );
    feed( { see( 5, 53.0 ) } );
    EXPECT_TRUE( sent().empty() );

    ASSERT_EQ( 1u, trainer.theDrill().records.size() );
    EXPECT_EQ( "goal", trainer.theDrill().records[0].outcome );
    EXPECT_EQ( 1, trainer.summary().episodes() );
    EXPECT_EQ( 0, trainer.summary().count( "ignored" ) );
    trainer.finishRun();
    EXPECT_NE( std::string::npos, summary.str().find( "episode 2 did not finish and is not recorded" ) )
        << summary.str();
    EXPECT_NE( std::string::npos, summary.str().find( "the drill stopped the run" ) ) << summary.str();
}

TEST_F( EpisodeStopFixture, StopAtTheEndOfAnEpisodeKeepsItsRecord )
{
    trainer.theDrill().trainer = &trainer;
    trainer.theDrill().stop_after = 1;
    std::ostringstream summary;
    trainer.setSummaryStream( &summary );
    startRegistered( { "--episodes", "5", "--quiet", "on", "--team_name", "A" } );
    giveNames();
    feed( { see( 0, 0.0 ) } );
    EXPECT_EQ( SETUP, sent() );
    feed( REPLIES );
    feed( { see( 1, 53.0 ) } );
    EXPECT_EQ( std::vector< std::string >{ "(bye)" }, sent() );
    ASSERT_EQ( 1u, trainer.theDrill().records.size() );
    trainer.finishRun();
    EXPECT_EQ( std::string::npos, summary.str().find( "did not finish" ) ) << summary.str();
    EXPECT_NE( std::string::npos, summary.str().find( "the drill stopped the run" ) ) << summary.str();
}

TEST( EpisodeRunner, BadOptionsStopTheTrainer )
{
    const struct {
        std::vector< std::string > args;
        const char * report;
    } cases[] = {
        { { "--episodes", "-1" }, "episode: ***ERROR*** episodes must be 0 or more, not -1\n" },
        // a value that cannot be read is refused, not left at its default
        { { "--episodes", "abc" }, "episode: ***ERROR*** episodes must be 0 or more, not [abc]\n" },
        { { "--wait_seconds", "soon" }, "episode: ***ERROR*** wait_seconds must be more than 0, not [soon]\n" },
        { { "--port", "70000" }, "episode: ***ERROR*** port must be from 1 to 65535, not 70000\n" },
        { { "--quiet", "maybe" }, "episode: ***ERROR*** quiet must be on or off, not [maybe]\n" },
        { { "--version", "200" }, "episode: ***ERROR*** version must be from 1 to below 100, not 200\n" },
        { { "--progress", "loud" }, "episode: ***ERROR*** progress must be auto, line, plain or off, not [loud]\n" },
        { { "--results_format", "xml" }, "episode: ***ERROR*** results_format must be csv or jsonl, not [xml]\n" },
        { { "--results", "/nonexistent/dir/r.csv" },
          "episode: ***ERROR*** cannot open the results file [/nonexistent/dir/r.csv]: No such file or directory\n" },
        { { "--seed", "-2" }, "episode: ***ERROR*** seed must be 0 to 4294967295, or -1 for the clock, not [-2]\n" },
        { { "--seed", "4294967296" },
          "episode: ***ERROR*** seed must be 0 to 4294967295, or -1 for the clock, not [4294967296]\n" },
        { { "--seed", "1e3" }, "episode: ***ERROR*** seed must be 0 to 4294967295, or -1 for the clock, not [1e3]\n" },
        { { "--setup_rounds", "0" }, "episode: ***ERROR*** setup_rounds must be 1 or more, not 0\n" },
        { { "--wait_players", "12" },
          "episode: ***ERROR*** wait_players must be N (each team) or OURS,THEIRS, each 0 to 11, not [12]\n" },
        { { "--wait_players", "3,x" },
          "episode: ***ERROR*** wait_players must be N (each team) or OURS,THEIRS, each 0 to 11, not [3,x]\n" },
        { { "--use_eye", "off" },
          "episode: ***ERROR*** use_eye must be on: the episodes are watched through the server's see_globals\n" },
    };
    for ( const auto & c : cases )
    {
        OwnDrillTrainer< ShotDrill > t;
        BasicClient cl;
        std::vector< const char * > argv = { "trainer" };
        for ( const std::string & a : c.args ) argv.push_back( a.c_str() );
        testing::internal::CaptureStderr();
        EXPECT_FALSE( t.init( &cl, static_cast< int >( argv.size() ), argv.data() ) );
        EXPECT_EQ( c.report, testing::internal::GetCapturedStderr() );
        EXPECT_FALSE( cl.isServerAlive() );
    }
}

TEST_F( EpisodeRunnerFixture, TheFirstEpisodeWaitsForThePlayersAndNoneIsPlayedWithoutThem )
{
    startRegistered( { "--episodes", "3", "--quiet", "on", "--team_name", "A", "--wait_players", "1,1" } );
    const std::string only_ours = "(see_global 0 ((g l) -52.5 0) ((g r) 52.5 0) ((b) 0 0 0 0)"
                                  " ((p \"A\" 1) -30 0 0 0 0 0))";
    // our player is there, theirs is not: nothing is asked or set up
    feed( { only_ours } );
    feed( { only_ours } );
    EXPECT_TRUE( sent().empty() );
    // both are: the names, then the first episode
    feed( { see( 0, 0.0 ) } );
    EXPECT_EQ( std::vector< std::string >{ "(team_names)" }, sent() );
    feed( { "(ok team_names (team l A) (team r B))" } );
    feed( { see( 0, 0.0 ) } );
    EXPECT_EQ( SETUP, sent() );
    feed( REPLIES );
    // their player leaves in the cycle of a goal: the goal waits for the
    // player, who does not come back; the episode is not recorded and no
    // other begins
    testing::internal::CaptureStderr();
    for ( long cycle = 1; cycle < EpisodeTrainer::LEAVING_SIGHTS; ++cycle )
    {
        feed( { see( cycle, 53.0, 0.0, 0.0, 0.0, "A" ) } );
    }
    EXPECT_TRUE( sent().empty() );
    feed( { see( EpisodeTrainer::LEAVING_SIGHTS, 53.0, 0.0, 0.0, 0.0, "A" ) } );
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE( std::string::npos,
               err.find( "episode: ***ERROR*** episode 1: player 1 of the right team [B] has left the field "
                         "(missing from 10 see_globals in a row): our team [A] has 1 of 1 players on the field, "
                         "theirs 0 of 1; the episode is not recorded and the run ends" ) )
        << err;
    EXPECT_EQ( std::vector< std::string >{ "(bye)" }, sent() );
    EXPECT_EQ( 0u, trainer.theDrill().records.size() );
    EXPECT_EQ( EpisodeTrainer::RunEnd::PLAYERS, trainer.runEnd() );
    EXPECT_EQ( EpisodeTrainer::STATUS_SHORT, trainer.runStatus() );
}

namespace {

//! a team that leaves the field in the middle of an episode
struct LeavingCase {
    const char * stays;   //!< the players still on the field, as see() takes them
    const char * message; //!< what the run says of it
};

void
PrintTo( const LeavingCase & c, std::ostream * os )
{
    *os << "players staying [" << c.stays << "]";
}

class EpisodeLeavingFixture : public EpisodeRunnerFixture, public testing::WithParamInterface< LeavingCase > { };

} // namespace

TEST_P( EpisodeLeavingFixture, APlayerWhoLeavesEndsTheRunAndItsEpisodeIsNotRecorded )
{
    const LeavingCase & c = GetParam();
    const std::string results = temp_path( "leaving.csv" );
    std::ostringstream summary;
    trainer.setSummaryStream( &summary );
    startRegistered( { "--episodes", "5", "--quiet", "on", "--team_name", "A", "--wait_players", "1,1", "--cycle_limit",
                       "50", "--results", results } );
    giveNames();
    feed( { see( 0, 0.0 ) } );
    EXPECT_EQ( SETUP, sent() );
    feed( REPLIES );
    feed( { see( 1, 53.0 ) } ); // episode 1: a goal
    EXPECT_EQ( SETUP, sent() );
    feed( REPLIES );
    feed( { see( 2, 51.0 ), see( 3, 51.0 ) } );

    // a team leaves in the middle of episode 2, which goes on until the
    // player has been missing long enough not to be a damaged datagram
    testing::internal::CaptureStderr();
    long cycle = 4;
    for ( int i = 1; i < EpisodeTrainer::LEAVING_SIGHTS; ++i )
    {
        feed( { see( cycle++, 51.0, 0.0, 0.0, 0.0, c.stays ) } );
    }
    EXPECT_TRUE( sent().empty() );
    EXPECT_TRUE( trainer.episodeRunning() );
    feed( { see( cycle++, 51.0, 0.0, 0.0, 0.0, c.stays ) } );
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE( std::string::npos, err.find( std::string( "episode: ***ERROR*** episode 2: " ) + c.message ) ) << err;
    EXPECT_EQ( std::vector< std::string >{ "(bye)" }, sent() );
    EXPECT_EQ( EpisodeTrainer::RunEnd::PLAYERS, trainer.runEnd() );
    EXPECT_EQ( EpisodeTrainer::STATUS_SHORT, trainer.runStatus() );

    // only episode 1 is recorded, and the summary says that 2 is not
    trainer.finishRun();
    ASSERT_EQ( 1u, trainer.theDrill().records.size() );
    std::ifstream in( results );
    std::vector< EpisodeRecord > in_file;
    std::ostringstream errors;
    ASSERT_TRUE( readResults( in, results, in_file, errors ) ) << errors.str();
    ASSERT_EQ( 1u, in_file.size() );
    EXPECT_EQ( 1, in_file[0].index );
    EXPECT_EQ( "goal", in_file[0].outcome );
    EXPECT_NE( std::string::npos, summary.str().find( "episodes: 1 " ) ) << summary.str();
    EXPECT_NE( std::string::npos, summary.str().find( "episode: episode 2 did not finish and is not recorded" ) )
        << summary.str();
    std::remove( results.c_str() );
}

INSTANTIATE_TEST_SUITE_P(
    Sides,
    EpisodeLeavingFixture,
    testing::Values( LeavingCase{ "B",
                                  "player 1 of the left team [A] has left the field (missing from 10 see_globals in a "
                                  "row): our team [A] has 0 of 1 players on the field, theirs 1 of 1; the episode is "
                                  "not recorded and the run ends" },
                     LeavingCase{ "A",
                                  "player 1 of the right team [B] has left the field (missing from 10 see_globals in a "
                                  "row): our team [A] has 1 of 1 players on the field, theirs 0 of 1; the episode is "
                                  "not recorded and the run ends" } ),
    []( const testing::TestParamInfo< LeavingCase > & info ) {
        return std::string( info.param.stays[0] == 'B' ? "OursOnTheLeft" : "TheirsOnTheRight" );
    } );

TEST_F( EpisodeRunnerFixture, APlayerMissingFromAFewSeeGlobalsHasNotLeft )
{
    // A damaged see_global can show fewer players than there are: a
    // player missing from fewer than LEAVING_SIGHTS in a row is still on
    // the field.  An episode that ends while one is missing waits for it.
    startRegistered(
        { "--episodes", "3", "--quiet", "on", "--team_name", "A", "--wait_players", "1,1", "--cycle_limit", "50" } );
    ShotDrill & drill = trainer.theDrill();
    const int missing = EpisodeTrainer::LEAVING_SIGHTS - 1;
    giveNames();
    // the names came while a player was missing: the setup waits for it
    feed( { see( 0, 0.0, 0.0, 0.0, 0.0, "B" ) } );
    EXPECT_TRUE( sent().empty() );
    feed( { see( 1, 0.0 ) } );
    EXPECT_EQ( SETUP, sent() );
    feed( REPLIES );

    // episode 1: each team's player missing in turn, as long as it can be
    // without having left; then a goal with both on the field
    long cycle = 2;
    for ( const char * stays : { "B", "A" } )
    {
        for ( int i = 0; i < missing; ++i ) feed( { see( cycle++, 51.0, 0.0, 0.0, 0.0, stays ) } );
        feed( { see( cycle++, 51.0 ) } );
    }
    EXPECT_TRUE( sent().empty() );
    const long goal_1 = cycle;
    feed( { see( cycle++, 53.0 ) } );
    ASSERT_EQ( 1u, drill.records.size() );
    EXPECT_EQ( goal_1, drill.records[0].end_cycle );
    EXPECT_EQ( SETUP, sent() );
    feed( REPLIES );

    // episode 2 ends while a player is missing: its record waits until the
    // player is back, and the next setup goes out then
    const long goal_2 = cycle;
    feed( { see( cycle++, 53.0, 0.0, 0.0, 0.0, "A" ) } );
    for ( int i = 1; i < missing; ++i ) feed( { see( cycle++, 0.0, 0.0, 0.0, 0.0, "A" ) } );
    EXPECT_TRUE( sent().empty() );
    EXPECT_EQ( 1u, drill.records.size() );
    EXPECT_FALSE( trainer.episodeRunning() );
    feed( { see( cycle++, 0.0 ) } );
    ASSERT_EQ( 2u, drill.records.size() );
    EXPECT_EQ( "goal", drill.records[1].outcome );
    EXPECT_EQ( goal_2, drill.records[1].end_cycle );
    EXPECT_EQ( 53.0, drill.records[1].ball_end.x );
    EXPECT_EQ( SETUP, sent() );
    feed( REPLIES );
    feed( { see( cycle++, 53.0 ) } );
    EXPECT_EQ( std::vector< std::string >{ "(bye)" }, sent() );
    EXPECT_EQ( 3u, drill.records.size() );
    EXPECT_EQ( 0, trainer.runStatus() );
    EXPECT_EQ( "", trainer.endCause() );
}

TEST_F( EpisodeRunnerFixture, PlayersThatNeverComeEndTheRun )
{
    startRegistered(
        { "--episodes", "3", "--quiet", "on", "--team_name", "A", "--wait_players", "11", "--wait_seconds", "0.2" } );
    feed( { see( 0, 0.0 ) } );
    std::this_thread::sleep_for( std::chrono::milliseconds( 300 ) );
    testing::internal::CaptureStderr();
    feed( { see( 0, 0.0 ) } );
    EXPECT_NE( std::string::npos,
               testing::internal::GetCapturedStderr().find(
                   "episode: ***ERROR*** the players asked for were not on the field within 0.2 s: our team [A] "
                   "has 1 of 11 players on the field, theirs 1 of 11" ) );
    EXPECT_EQ( std::vector< std::string >{ "(bye)" }, sent() );
    EXPECT_EQ( EpisodeTrainer::RunEnd::PLAYERS, trainer.runEnd() );
}

TEST( EpisodeRunner, EverySeedTheRunPrintsCanBeGivenBack )
{
    for ( const char * seed : { "0", "2147483648", "4294967295" } )
    {
        OwnDrillTrainer< ShotDrill > t;
        BasicClient cl;
        const char * argv[] = { "trainer", "--seed", seed };
        ASSERT_TRUE( t.init( &cl, 3, argv ) ) << seed;
        EXPECT_EQ( std::to_string( t.seed() ), seed );
    }
}

namespace {

//! a drill that makes one mistake in its setup
class MistakenDrill : public ShotDrill {
public:
    std::function< void( EpisodeSetup & ) > mistake;
    double drawn = 0.0;

    void setup( EpisodeSetup & s ) override
    {
        mistake( s );
        ShotDrill::setup( s );
    }
};

typedef EpisodeFixture< MistakenDrill > EpisodeMistakeFixture;

} // namespace

TEST_F( EpisodeMistakeFixture, ValuesNamedLikeAColumnEndTheRun )
{
    // a value named like a fixed column would corrupt the results file
    trainer.theDrill().mistake = []( EpisodeSetup & s ) { s.record( "cycles", 1000.0 ); };
    startRegistered( { "--episodes", "3", "--quiet", "on", "--team_name", "A" } );
    giveNames();
    testing::internal::CaptureStderr();
    feed( { see( 0, 0.0 ) } );
    EXPECT_NE( std::string::npos,
               testing::internal::GetCapturedStderr().find(
                   "episode: ***ERROR*** episode 1: a value cannot be named [cycles]: every record has a column "
                   "of that name; the run ends" ) );
    // nothing of the setup went out: the trainer left
    EXPECT_EQ( std::vector< std::string >{ "(bye)" }, sent() );
    EXPECT_EQ( EpisodeTrainer::RunEnd::DRILL_ERROR, trainer.runEnd() );
    EXPECT_EQ( EpisodeTrainer::STATUS_SHORT, trainer.runStatus() );
    EXPECT_TRUE( trainer.theDrill().records.empty() );
}

TEST_F( EpisodeMistakeFixture, DrawsStayFinite )
{
    MistakenDrill & drill = trainer.theDrill();
    drill.mistake = [&drill]( EpisodeSetup & s ) { drill.drawn = s.draw( "wide", -1e308, 1e308 ); };
    startRegistered( { "--episodes", "1", "--quiet", "on", "--team_name", "A", "--seed", "4" } );
    giveNames();
    feed( { see( 0, 0.0 ) } );
    EXPECT_TRUE( std::isfinite( drill.drawn ) );
    EXPECT_EQ( SETUP, sent() );

    // bounds that are not finite are a mistake of the drill
    OwnDrillTrainer< MistakenDrill > t;
    t.theDrill().mistake = []( EpisodeSetup & s ) { s.draw( "x", 0.0, std::numeric_limits< double >::infinity() ); };
    BasicClient cl;
    const char * argv[] = { "trainer" };
    ASSERT_TRUE( t.init( &cl, 1, argv ) );
    testing::internal::CaptureStderr();
    EpisodeSetup s( t, 1 );
    t.theDrill().setup( s );
    EXPECT_NE( std::string::npos,
               testing::internal::GetCapturedStderr().find( "bounds that are not finite; the run ends" ) );
    EXPECT_EQ( EpisodeTrainer::RunEnd::DRILL_ERROR, t.runEnd() );
}

//
// scripted games against the stand-in
//

namespace {

//! one scripted situation: where the ball and three players start, and how it must end
struct Scenario {
    const char * name;
    Vector2D ball;
    Vector2D vel;
    Vector2D ours;   //!< our player 1
    Vector2D keeper; //!< their goalie, 1
    Vector2D theirs; //!< their player 2
    const char * outcome;
    long cycles; //!< -1: not known beforehand
    SideID side;
    int unum;
};

const Scenario SCENARIOS[] = {
    // 40 + 3 + 2.82 + 2.65 + 2.49 = 50.96, then 53.31 beyond the line at 52.585
    { "goal", Vector2D( 40, 0 ), Vector2D( 3, 0 ), Vector2D( -40, -20 ), Vector2D( 45, 30 ), Vector2D( -40, 20 ),
      "goal", 5, NEUTRAL, 0 },
    { "save", Vector2D( 44, 0 ), Vector2D( 1.6, 0 ), Vector2D( -40, -20 ), Vector2D( 51, 0 ), Vector2D( -40, 20 ),
      "saved", -1, RIGHT, 1 },
    // 20 + 3 + 2.82 + ... reaches 35.51 at the sixth step, beyond 34.085
    { "out", Vector2D( 0, 20 ), Vector2D( 0, 3 ), Vector2D( -40, -20 ), Vector2D( 50, 0 ), Vector2D( 40, -20 ), "out",
      6, NEUTRAL, 0 },
    { "nobody near", Vector2D( 0, 0 ), Vector2D( 0, 0 ), Vector2D( -40, -20 ), Vector2D( 50, 0 ), Vector2D( 40, -20 ),
      "time_out", 12, NEUTRAL, 0 },
    { "interception", Vector2D( 0, 0 ), Vector2D( 2, 0 ), Vector2D( -40, -20 ), Vector2D( 50, 0 ), Vector2D( 10, 0 ),
      "intercepted", -1, RIGHT, 2 },
    { "pass", Vector2D( 0, 0 ), Vector2D( -2, 0 ), Vector2D( -10, 0 ), Vector2D( 50, 0 ), Vector2D( 40, 20 ), "reached",
      -1, LEFT, 1 },
    // our player right behind the ball kicks it into the empty goal
    { "shot", Vector2D( 40, 0 ), Vector2D( 0, 0 ), Vector2D( 39.4, 0 ), Vector2D( 45, 30 ), Vector2D( -40, 20 ), "goal",
      -1, LEFT, 1 },
};
constexpr std::size_t SCENARIO_COUNT = sizeof( SCENARIOS ) / sizeof( SCENARIOS[0] );

class ScriptedDrill : public RecordingDrill {
public:
    ScriptedDrill()
        : RecordingDrill( "scripted", 12 )
    {
        addOutcome< GoalTest >( "goal" );
        addOutcome< GoalieCatchTest >( "saved", TeamSelector::THEIRS );
        addOutcome< BallOutTest >( "out" );
        addOutcome< KickableTest >( "reached", TeamSelector::OURS );
        addOutcome< KickableTest >( "intercepted", TeamSelector::THEIRS, 0, true );
    }

    void setup( EpisodeSetup & s ) override
    {
        const Scenario & sc = SCENARIOS[( s.index() - 1 ) % SCENARIO_COUNT];
        s.recover();
        s.movePlayer( s.ourSide(), 1, sc.ours, AngleDeg( 0.0 ) );
        s.movePlayer( s.theirSide(), 1, sc.keeper, AngleDeg( 180.0 ) );
        s.movePlayer( s.theirSide(), 2, sc.theirs, AngleDeg( 180.0 ) );
        s.moveBall( sc.ball, sc.vel );
        s.changeMode( PM_PlayOn );
    }
};

//! a stand-in on a free port; the port it announced
class StandIn {
public:
    std::unique_ptr< ChildProcess > process;
    int port = 0;

    explicit StandIn( std::vector< std::string > args )
    {
        std::vector< std::string > argv = { STANDIN_SERVER_BIN, "--port", "0", "--no-svg", "--time-limit", "60",
                                            "--game-length",    "100000" };
        argv.insert( argv.end(), args.begin(), args.end() );
        process.reset( new ChildProcess( argv ) );
        port = vesk_test::waitForStandinPort( *process );
        EXPECT_GT( port, 0 );
    }
};

//! runs the trainer in this process against the server until its episodes are done
template < typename Trainer >
void
run_trainer( Trainer & trainer, const int port, std::vector< std::string > args )
{
    BasicClient client;
    args.insert( args.begin(), { "trainer", "--port", std::to_string( port ), "--quiet", "on" } );
    std::vector< const char * > argv;
    for ( const std::string & a : args ) argv.push_back( a.c_str() );
    testing::internal::CaptureStderr();
    ASSERT_TRUE( trainer.init( &client, static_cast< int >( argv.size() ), argv.data() ) );
    client.run( &trainer );
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ( std::string::npos, err.find( "***WARNING***" ) ) << err;
    EXPECT_EQ( std::string::npos, err.find( "***ERROR***" ) ) << err;
}

} // namespace

TEST( EpisodeScriptedGames, KnownOutcomesWithTheSameCyclesInNormalAndSynchronousMode )
{
    std::vector< std::vector< EpisodeRecord > > runs;
    for ( const bool sync : { false, true } )
    {
        SCOPED_TRACE( sync ? "synchronous" : "normal" );
        std::vector< std::string > server_args = { "--left-size", "1",  "--right-size", "2",
                                                   "--step",      "20", "--players",    "kick" };
        if ( sync ) server_args.push_back( "--sync" );
        StandIn server( server_args );
        ASSERT_NE( 0, server.port );

        OwnDrillTrainer< ScriptedDrill > trainer;
        run_trainer( trainer, server.port, { "--episodes", std::to_string( 2 * SCENARIO_COUNT ) } );
        const std::vector< EpisodeRecord > & records = trainer.theDrill().records;
        ASSERT_EQ( 2 * SCENARIO_COUNT, records.size() );

        for ( std::size_t i = 0; i < records.size(); ++i )
        {
            const Scenario & sc = SCENARIOS[i % SCENARIO_COUNT];
            const EpisodeRecord & r = records[i];
            SCOPED_TRACE( sc.name );
            EXPECT_EQ( sc.outcome, r.outcome );
            if ( sc.cycles >= 0 )
            {
                EXPECT_EQ( sc.cycles, r.cycles );
            }
            EXPECT_GE( r.cycles, 1 );
            EXPECT_EQ( r.end_cycle - r.start_cycle, r.cycles );
            EXPECT_EQ( sc.side, r.side );
            EXPECT_EQ( sc.unum, r.unum );
            EXPECT_EQ( sc.ball, r.ball_start );
            if ( i > 0 )
            {
                // each setup goes out at the end of the episode before; in
                // synchronous mode the server takes it before its next step
                if ( sync )
                {
                    EXPECT_EQ( records[i - 1].end_cycle, r.start_cycle );
                }
                else
                {
                    EXPECT_GE( r.start_cycle, records[i - 1].end_cycle );
                }
            }
            // the same situation plays out the same way every time
            if ( i >= SCENARIO_COUNT )
            {
                EXPECT_EQ( records[i - SCENARIO_COUNT].cycles, r.cycles );
            }
        }
        runs.push_back( records );
    }

    // physics and referee do not depend on the mode: the same lengths
    for ( std::size_t i = 0; i < runs[0].size(); ++i )
    {
        SCOPED_TRACE( SCENARIOS[i % SCENARIO_COUNT].name );
        EXPECT_EQ( runs[0][i].cycles, runs[1][i].cycles );
        EXPECT_EQ( runs[0][i].ball_end, runs[1][i].ball_end );
    }
}

namespace {

//! the bundled drill's draws as episodes: a launch towards our placed player
class LaunchDrill : public Drill {
public:
    LaunchDrill()
        : Drill( "launch", 40 )
    {
        addOutcome< KickableTest >( "reached", TeamSelector::OURS );
        addOutcome< KickableTest >( "intercepted", TeamSelector::THEIRS );
        addOutcome< BallOutTest >( "out" );
    }

    void setup( EpisodeSetup & s ) override
    {
        const AngleDeg place( s.draw( "place_dir", -180.0, 180.0 ) );
        const double offset = s.draw( "launch_offset", -50.0, 50.0 );
        const double speed = s.draw( "speed", 2.0, 3.0 );
        s.movePlayer( s.ourSide(), 1, Vector2D::fromPolar( 20.0, place ), AngleDeg( place.degree() - 180.0 ) );
        s.moveBall( Vector2D( 0.0, 0.0 ), Vector2D::fromPolar( speed, AngleDeg( place.degree() + offset ) ) );
        s.changeMode( PM_PlayOn );
    }
};

} // namespace

TEST( EpisodeScriptedGames, SameSeedSameResultsInSynchronousMode )
{
    std::vector< std::string > files;
    std::vector< std::string > trajectories;
    for ( const char * seed : { "11", "11", "12" } )
    {
        StandIn server( { "--sync", "--seed", "5" } );
        ASSERT_NE( 0, server.port );
        const std::string path =
            temp_path( std::string( "seed_" ) + seed + "_" + std::to_string( files.size() ) + ".csv" );
        const std::string seen = path + ".jsonl";
        OwnDrillTrainer< LaunchDrill > trainer;
        run_trainer( trainer, server.port,
                     { "--episodes", "25", "--seed", seed, "--results", path, "--trajectories", seen,
                       "--trajectory_cycles", "16" } );
        EXPECT_EQ( 25, trainer.summary().episodes() );
        files.push_back( vesk_test::read_file( path ) );
        trajectories.push_back( vesk_test::read_file( seen ) );
        std::remove( path.c_str() );
        std::remove( seen.c_str() );
    }
    // the trajectories too: a head line and one line per episode, the same for the same seed
    EXPECT_EQ( 0u, trajectories[0].find( "{\"drill\":\"launch\",\"trajectory_format\":1,\"max_cycles\":16}\n"
                                         "{\"index\":1," ) )
        << trajectories[0].substr( 0, 200 );
    EXPECT_EQ( 26, std::count( trajectories[0].begin(), trajectories[0].end(), '\n' ) );
    EXPECT_EQ( trajectories[0], trajectories[1] );
    EXPECT_NE( trajectories[0], trajectories[2] );
    // the drill and its outcomes, the header, the records
    EXPECT_EQ( 0u, files[0].find( "#drill,launch\n#outcomes,reached,intercepted,out,time_out\nindex," ) ) << files[0];
    EXPECT_EQ( 28, std::count( files[0].begin(), files[0].end(), '\n' ) );
    EXPECT_EQ( files[0], files[1] );
    EXPECT_NE( files[0], files[2] );
}
