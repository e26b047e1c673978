// The episode layer's cost, each figure beside its floor in the same run.
//
//   the penalty drill against the stand-in in synchronous mode:
//     episodes and cycles per second, heap allocations per cycle; the same
//     with trajectories written, and with the picture and the page kept too
//   vs the stand-in's own cycle rate with no trainer logic (a bare loop
//     that answers every "(think)" with "(done)")
//   one observed cycle of a running episode (see_global dispatch, world
//     model, kickable players, outcome tests), and with its trajectory recorded
//   vs the same see_global through a trainer without episodes

#include "bench_support.h"

#include <programs/drills/penalty_drill.h>

#include <vesk/client/basic_client.h>
#include <vesk/episode/episode_trainer.h>
#include <vesk/launch/launcher.h>
#include <vesk/launch/server_ready.h>
#include <vesk/simparam/server_param.h>
#include <vesk/trainer/trainer_agent.h>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// every allocation of the process is counted
#include "../tests/support/counting_new.h"

namespace {

using namespace vesk;

constexpr long EPISODES = 2000;
constexpr long FLOOR_CYCLES = 12000;

//! the stand-in of this build (STANDIN_SERVER_BIN), when it is there
std::string
standin_path()
{
    const std::string path = STANDIN_SERVER_BIN;
    return ( ::access( path.c_str(), X_OK ) == 0 ? path : std::string() );
}

//! a stand-in child on a free port (started by the library's launcher), stopped when this goes away
class StandIn {
public:
    int port = 0;

    explicit StandIn( const std::vector< std::string > & extra )
    {
        const std::string path = standin_path();
        if ( path.empty() ) return;
        vesk::LaunchSpec spec;
        spec.argv = { path, "--port", "0", "--no-svg", "--sync", "--game-length", "10000000", "--time-limit", "600" };
        spec.argv.insert( spec.argv.end(), extra.begin(), extra.end() );
        // its output is read until it names its port; its later lines are left in the pipe
        spec.capture = true;
        M_id = M_launcher.start( spec );
        if ( M_id == 0 ) return;
        for ( int i = 0; i < 250 && port == 0 && M_launcher.running( M_id ); ++i )
        {
            M_launcher.drain( 20 );
            port = vesk::standinPort( M_launcher.capturedOutput( M_id ) );
        }
    }

    //! whether it runs; if not, the benchmark is skipped with the reason
    bool started( benchmark::State & state ) const
    {
        if ( port == 0 ) state.SkipWithError( "no stand-in server beside the benchmark" );
        return port != 0;
    }

private:
    vesk::Launcher M_launcher;
    int M_id = 0;
};

//! the penalty drill, and where the allocations stand when warm-up ends
class BenchPenaltyDrill : public penalty::PenaltyDrill {
public:
    long cycles = 0;
    long warm_cycles = 0;
    std::size_t warm_allocations = 0;
    std::chrono::steady_clock::time_point warm_time;
    static constexpr long WARM_UP = 100;

    void onEpisodeEnd( const EpisodeRecord & r ) override
    {
        cycles += r.cycles;
        if ( r.index == WARM_UP )
        {
            warm_cycles = cycles;
            warm_allocations = vesk_test::allocation_count();
            warm_time = std::chrono::steady_clock::now();
        }
    }
};

const std::vector< std::string > PENALTY_SERVER = { "--left-size", "1",    "--right-size",  "1",
                                                    "--players",   "kick", "--shot-spread", "7" };

//! the penalty drill against the synchronous stand-in, with the episode options given
void
penalty_episodes( benchmark::State & state, const std::vector< std::string > & extra )
{
    for ( auto _ : state )
    {
        StandIn server( PENALTY_SERVER );
        if ( ! server.started( state ) ) return;
        BenchPenaltyDrill drill;
        EpisodeTrainer trainer( drill );
        trainer.setSummaryStream( nullptr );
        BasicClient client;
        const std::string port = std::to_string( server.port );
        const std::string episodes = std::to_string( EPISODES );
        std::vector< std::string > args = { "bench",   "--port", port,     "--episodes", episodes,
                                            "--quiet", "on",     "--seed", "1" };
        args.insert( args.end(), extra.begin(), extra.end() );
        std::vector< const char * > argv;
        for ( const std::string & a : args ) argv.push_back( a.c_str() );
        vesk_bench::QuietOutput quiet;
        trainer.init( &client, static_cast< int >( argv.size() ), argv.data() );
        client.run( &trainer );
        const auto end = std::chrono::steady_clock::now();

        const double seconds = std::chrono::duration< double >( end - drill.warm_time ).count();
        const long episodes_timed = trainer.episodesDone() - BenchPenaltyDrill::WARM_UP;
        const long cycles_timed = drill.cycles - drill.warm_cycles;
        state.SetIterationTime( seconds );
        state.counters["episodes_per_s"] = static_cast< double >( episodes_timed ) / seconds;
        state.counters["cycles_per_s"] = static_cast< double >( cycles_timed ) / seconds;
        state.counters["cycles_per_episode"] =
            static_cast< double >( cycles_timed ) / static_cast< double >( episodes_timed );
        state.counters["allocs_per_cycle"] =
            static_cast< double >( vesk_test::allocation_count() - drill.warm_allocations )
            / static_cast< double >( cycles_timed );
    }
}

//! a scratch file beside the benchmark's other files, removed at the end
struct ScratchFile {
    std::string path;
    explicit ScratchFile( const char * name )
        : path( "/tmp/vesk_bench_" + std::to_string( ::getpid() ) + "_" + name )
    { }
    ~ScratchFile() { ::unlink( path.c_str() ); }
};

void
BM_PenaltyEpisodesSync( benchmark::State & state )
{
    penalty_episodes( state, {} );
}
BENCHMARK( BM_PenaltyEpisodesSync )->Iterations( 1 )->UseManualTime()->Unit( benchmark::kMillisecond );

//! the same with each episode's trajectory recorded and written to a file as it ends
void
BM_PenaltyEpisodesSyncTrajectories( benchmark::State & state )
{
    ScratchFile file( "trajectories.jsonl" );
    penalty_episodes( state, { "--trajectories", file.path } );
}
BENCHMARK( BM_PenaltyEpisodesSyncTrajectories )->Iterations( 1 )->UseManualTime()->Unit( benchmark::kMillisecond );

//! and with everything that keeps the run's episodes for the end: the picture and the replay page
void
BM_PenaltyEpisodesSyncTrajectoriesPicturePage( benchmark::State & state )
{
    ScratchFile file( "trajectories.jsonl" );
    ScratchFile svg( "picture.svg" );
    ScratchFile html( "page.html" );
    penalty_episodes( state, { "--trajectories", file.path, "--svg", svg.path, "--html", html.path } );
}
BENCHMARK( BM_PenaltyEpisodesSyncTrajectoriesPicturePage )
    ->Iterations( 1 )
    ->UseManualTime()
    ->Unit( benchmark::kMillisecond );

constexpr long SOAK_EPISODES = 10000;

/*!
  the soak: 10,000 penalties against a synchronous stand-in that loses 2 %
  of the datagrams each way.  Lost thinks and dones cost the trainer's and
  the server's waits (one 20 ms cycle each), so the rate is not the point:
  the run must end with every episode asked for.
*/
void
BM_PenaltyEpisodesLossySoak( benchmark::State & state )
{
    for ( auto _ : state )
    {
        std::vector< std::string > args = PENALTY_SERVER;
        args.insert( args.end(), { "--step", "20", "--think-timeout", "20", "--drop", "0.02", "--drop-in", "0.02",
                                   "--seed", "7" } );
        StandIn server( args );
        if ( ! server.started( state ) ) return;
        penalty::PenaltyDrill drill;
        EpisodeTrainer trainer( drill );
        trainer.setSummaryStream( nullptr );
        BasicClient client;
        const std::string port = std::to_string( server.port );
        const std::string episodes = std::to_string( SOAK_EPISODES );
        const char * argv[] = { "bench",   "--port", port.c_str(), "--episodes", episodes.c_str(),
                                "--quiet", "on",     "--seed",     "1",          "--server_wait_seconds",
                                "10" };
        const auto start = std::chrono::steady_clock::now();
        {
            vesk_bench::QuietOutput quiet;
            trainer.init( &client, 11, argv );
            client.run( &trainer );
            trainer.finishRun();
        }
        const double seconds = std::chrono::duration< double >( std::chrono::steady_clock::now() - start ).count();
        if ( trainer.runStatus() != 0 || trainer.episodesDone() != SOAK_EPISODES )
        {
            state.SkipWithError( ( "the soak ended after " + std::to_string( trainer.episodesDone() )
                                   + " episodes: " + trainer.endMessage() )
                                     .c_str() );
            return;
        }
        state.SetIterationTime( seconds );
        state.counters["episodes"] = static_cast< double >( trainer.episodesDone() );
        state.counters["episodes_per_s"] = static_cast< double >( trainer.episodesDone() ) / seconds;
        state.counters["unobserved_episodes"] = static_cast< double >( trainer.summary().unobservedEpisodes() );
        state.counters["cycles_mean"] = trainer.summary().meanCycles();
        state.counters["setups_sent_again"] = static_cast< double >( trainer.setupsSentAgain() );
    }
}
BENCHMARK( BM_PenaltyEpisodesLossySoak )->Iterations( 1 )->UseManualTime()->Unit( benchmark::kSecond );

class QuietTrainer : public TrainerAgent {
public:
    long cycles = 0;
    std::chrono::steady_clock::time_point start;

protected:
    void actionImpl() override
    {
        if ( ++cycles == 500 )
        {
            start = std::chrono::steady_clock::now();
        }
        else if ( cycles == FLOOR_CYCLES + 500 )
        {
            doBye();
        }
    }
};

//! between the two: a trainer that parses everything and does nothing else
void
BM_PlainTrainerSync( benchmark::State & state )
{
    for ( auto _ : state )
    {
        StandIn server( PENALTY_SERVER );
        if ( ! server.started( state ) ) return;
        QuietTrainer trainer;
        BasicClient client;
        const std::string port = std::to_string( server.port );
        const char * argv[] = { "bench", "--port", port.c_str() };
        vesk_bench::QuietOutput quiet;
        trainer.setCommandLog( nullptr );
        trainer.setReplyLog( nullptr );
        trainer.init( &client, 3, argv );
        client.run( &trainer );
        const double seconds =
            std::chrono::duration< double >( std::chrono::steady_clock::now() - trainer.start ).count();
        state.SetIterationTime( seconds );
        state.counters["cycles_per_s"] = static_cast< double >( FLOOR_CYCLES ) / seconds;
    }
}
BENCHMARK( BM_PlainTrainerSync )->Iterations( 1 )->UseManualTime()->Unit( benchmark::kMillisecond );

//! the floor: a bare loop that registers, asks for the view and answers every think
void
BM_StandInCycleFloorSync( benchmark::State & state )
{
    for ( auto _ : state )
    {
        StandIn server( PENALTY_SERVER );
        if ( ! server.started( state ) ) return;
        const int fd = ::socket( AF_INET, SOCK_DGRAM, 0 );
        sockaddr_in to;
        std::memset( &to, 0, sizeof( to ) );
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl( INADDR_LOOPBACK );
        to.sin_port = htons( static_cast< uint16_t >( server.port ) );
        const char init[] = "(init (version 9.4))";
        ::sendto( fd, init, sizeof( init ), 0, reinterpret_cast< sockaddr * >( &to ), sizeof( to ) );

        char buf[9000];
        long cycles = 0;
        bool eye = false;
        std::chrono::steady_clock::time_point start;
        while ( cycles < FLOOR_CYCLES + 500 )
        {
            pollfd p = { fd, POLLIN, 0 };
            if ( ::poll( &p, 1, 3000 ) <= 0 ) break;
            sockaddr_in from;
            socklen_t len = sizeof( from );
            const ssize_t n =
                ::recvfrom( fd, buf, sizeof( buf ) - 1, 0, reinterpret_cast< sockaddr * >( &from ), &len );
            if ( n <= 0 ) continue;
            buf[n] = '\0';
            if ( ! eye && std::strncmp( buf, "(init ok)", 9 ) == 0 )
            {
                to = from; // the dedicated port
                ::sendto( fd, "(eye on)", 9, 0, reinterpret_cast< sockaddr * >( &to ), sizeof( to ) );
                eye = true;
            }
            else if ( std::strncmp( buf, "(think)", 7 ) == 0 )
            {
                ::sendto( fd, "(done)", 7, 0, reinterpret_cast< sockaddr * >( &to ), sizeof( to ) );
            }
            else if ( std::strncmp( buf, "(see_global ", 12 ) == 0 )
            {
                if ( ++cycles == 500 ) start = std::chrono::steady_clock::now();
            }
        }
        const double seconds = std::chrono::duration< double >( std::chrono::steady_clock::now() - start ).count();
        ::close( fd );
        state.SetIterationTime( seconds );
        state.counters["cycles_per_s"] = static_cast< double >( cycles - 500 ) / seconds;
    }
}
BENCHMARK( BM_StandInCycleFloorSync )->Iterations( 1 )->UseManualTime()->Unit( benchmark::kMillisecond );

//
// one observed cycle, in-process
//

//! a penalty scene with both teams on the field: nobody can kick, nothing ends
std::string
penalty_scene()
{
    std::string see = vesk_bench::full_field_see_global( 0 );
    const std::string ball = "((b) 12.3456 -7.8901 1.2345 -0.6789)";
    see.replace( see.find( ball ), ball.size(), "((b) 44.1 0.3 1.8 0.1)" );
    return see;
}

//! one observed cycle, with the episode options given
void
episode_cycle( benchmark::State & state, const std::vector< std::string > & extra )
{
    vesk_bench::QuietOutput quiet;
    penalty::PenaltyDrill drill;
    EpisodeTrainer trainer( drill );
    trainer.setSummaryStream( nullptr );
    trainer.setCommandLog( nullptr );
    BasicClient client; // not connected: commands go nowhere, and no replies are awaited
    std::vector< std::string > args = { "bench", "--quiet", "on", "--episodes", "0", "--cycle_limit", "1000000000" };
    args.insert( args.end(), extra.begin(), extra.end() );
    std::vector< const char * > argv;
    for ( const std::string & a : args ) argv.push_back( a.c_str() );
    trainer.init( &client, static_cast< int >( argv.size() ), argv.data() );

    // before the kick-off every see_global opens a new time: the first
    // asks for the names, the second sets up, the third starts the episode
    const std::string see = penalty_scene();
    for ( int i = 0; i < 100; ++i ) trainer.parse( see.c_str() );

    const std::size_t before = vesk_test::allocation_count();
    for ( auto _ : state )
    {
        trainer.parse( see.c_str() );
    }
    state.counters["allocs_per_cycle"] =
        static_cast< double >( vesk_test::allocation_count() - before ) / static_cast< double >( state.iterations() );
    state.counters["episodes"] = static_cast< double >( trainer.episodesDone() );
}

void
BM_EpisodeCycle( benchmark::State & state )
{
    episode_cycle( state, {} );
}
BENCHMARK( BM_EpisodeCycle );

//! the same cycle with the trajectory recorded: the ball and the two named players (an
//! episode that never ends, so thinned again and again)
void
BM_EpisodeCycleTrajectory( benchmark::State & state )
{
    ScratchFile file( "cycle.jsonl" );
    episode_cycle( state, { "--trajectories", file.path } );
}
BENCHMARK( BM_EpisodeCycleTrajectory );

void
BM_PlainTrainerCycleFloor( benchmark::State & state )
{
    vesk_bench::QuietOutput quiet;
    QuietTrainer trainer;
    const std::string see = penalty_scene();
    for ( int i = 0; i < 100; ++i ) trainer.parse( see.c_str() );
    for ( auto _ : state )
    {
        trainer.parse( see.c_str() );
    }
}
BENCHMARK( BM_PlainTrainerCycleFloor );

} // namespace

BENCHMARK_MAIN();
