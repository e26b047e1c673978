// The trainer's own work per message and per cycle, each beside its floor.
//
//   dispatch of a 22-player see_global     vs  from_chars over its numbers
//   parameter messages through their parsers
//   formatting and sending a drill reset    vs  sending the five texts ready-made
//   synchronous turnaround on loopback      vs  a bare loop that answers "(done)"
//   heap allocations per cycle, peak resident memory over 100,000 cycles

#include "bench_support.h"

#include <vesk/client/basic_client.h>
#include <vesk/client/udp_socket.h>
#include <vesk/simparam/player_param.h>
#include <vesk/simparam/player_type.h>
#include <vesk/simparam/server_param.h>
#include <vesk/trainer/trainer_agent.h>
#include <vesk/world/game_mode.h>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "../tests/support/files.h"

// every allocation of the process is counted
#include "../tests/support/counting_new.h"

namespace {

using namespace vesk;

// Does nothing with a cycle, so what is measured is the work of the base class and the client. The
// turnaround benchmark still gets its "(done)" from this trainer, although the action sends none.
class QuietTrainer : public TrainerAgent {
protected:
    void actionImpl() override { }
};

//
// see_global dispatch against its floor
//

void
BM_DispatchSeeGlobal( benchmark::State & state )
{
    // Built once before the loop, so the formatting of the message stays out of the timing.
    const std::string msg = vesk_bench::full_field_see_global( 0 );
    QuietTrainer trainer;
    // the clock stands still before kick-off: every message opens a new
    // time, so each one is parsed and taken over by the world model
    for ( auto _ : state )
    {
        trainer.parse( msg.c_str() );
    }
    benchmark::DoNotOptimize( trainer.world().players().size() );
    state.SetBytesProcessed( state.iterations() * msg.size() );
}
BENCHMARK( BM_DispatchSeeGlobal );

//! the least any reader must do: find and convert every number once
void
BM_FromCharsFloor( benchmark::State & state )
{
    const std::string msg = vesk_bench::full_field_see_global( 0 );
    const char * const end = msg.data() + msg.size();
    for ( auto _ : state )
    {
        double sum = 0.0;
        const char * p = msg.data();
        while ( p < end )
        {
            const char c = *p;
            // Besides digits, a minus sign or a point may open a number.
            if ( ( c >= '0' && c <= '9' ) || c == '-' || c == '.' )
            {
                double v = 0.0;
                const std::from_chars_result r = std::from_chars( p, end, v );
                // A failed conversion falls through to the single step below, so a lone '-' or '.'
                // costs one character and the scan still reaches the end.
                if ( r.ec == std::errc() )
                {
                    sum += v;
                    p = r.ptr;
                    continue;
                }
            }
            ++p;
        }
        // Without a use of the sum the compiler could drop the whole scan.
        benchmark::DoNotOptimize( sum );
    }
    state.SetBytesProcessed( state.iterations() * msg.size() );
}
BENCHMARK( BM_FromCharsFloor );

//
// parameter messages
//

void
BM_ServerParamNamed( benchmark::State & state )
{
    // VESK_SOURCE_DIR is joined to the path as a string literal, so the fixture's place is fixed
    // at compile time. The file is read before the loop and disk access is not timed.
    const std::string msg = vesk_test::read_message( VESK_SOURCE_DIR "/tests/fixtures/server_param_full.txt" );
    vesk_bench::QuietOutput quiet;
    for ( auto _ : state )
    {
        // The shared instance is overwritten on each pass and keeps the last values, which the
        // benchmarks after this one in the process then find there.
        ServerParam::instance().parse( msg.c_str(), 9.4 );
    }
}
BENCHMARK( BM_ServerParamNamed );

void
BM_PlayerParamNamed( benchmark::State & state )
{
    const std::string msg =
        vesk_test::read_message( VESK_SOURCE_DIR "/tests/fixtures/protocol-samples/player_param.txt" );
    vesk_bench::QuietOutput quiet;
    for ( auto _ : state )
    {
        PlayerParam::instance().parse( msg.c_str(), 9.4 );
    }
}
BENCHMARK( BM_PlayerParamNamed );

void
BM_PlayerTypeNamed( benchmark::State & state )
{
    const std::string msg =
        vesk_test::read_message( VESK_SOURCE_DIR "/tests/fixtures/protocol-samples/player_type.txt" );
    vesk_bench::QuietOutput quiet;
    for ( auto _ : state )
    {
        // A new object is built from the text on each pass, so its construction and destruction
        // are timed with the parsing. It is given the shared ServerParam as earlier benchmarks
        // left it.
        PlayerType type( ServerParam::instance(), msg.c_str(), 9.4 );
        benchmark::DoNotOptimize( type.kickableArea() );
    }
}
BENCHMARK( BM_PlayerTypeNamed );

//
// the peers below: UDP endpoints (bench_support.h) with a receive buffer of 1 MiB
//

using vesk_bench::Endpoint;

// 1 << 20 is 1,048,576 bytes. It is a request to the kernel, which may grant less.
constexpr int RECEIVE_BUFFER = 1 << 20;

//
// a drill reset: five commands formatted and sent
//

void
BM_DrillResetFormatAndSend( benchmark::State & state )
{
    Endpoint sink( RECEIVE_BUFFER );
    BasicClient client;
    QuietTrainer trainer;
    const std::string port = std::to_string( sink.port );
    const char * argv[] = { "bench", "--port", port.c_str() };
    vesk_bench::QuietOutput quiet;
    trainer.init( &client, 3, argv );
    // The client is connected by hand and its run loop is not entered, so the timed loop holds the
    // five commands and the occasional drain. The sink never answers.
    client.connectTo( "127.0.0.1", sink.port, 100 );

    // The player's angle below is the direction of this point less 180: 123.456 - 180 = -56.544,
    // which faces the origin.
    const Vector2D pos = Vector2D::fromPolar( 20.0, 123.456 );
    long n = 0;
    for ( auto _ : state )
    {
        trainer.doRecover();
        trainer.doMoveBall( Vector2D( 0.0, 0.0 ), Vector2D( 0.0, 0.0 ) );
        trainer.doChangeMode( PM_PlayOn );
        trainer.doMovePlayer( "MORVEL", 1, pos, pos.direction() - 180.0 );
        trainer.doSay( "move player" );
        // Nothing else reads the sink, so it is emptied every 64 passes, after 320 commands, to
        // keep its buffer from filling up. Draining on each pass would add a system call to every
        // one.
        if ( ++n % 64 == 0 ) sink.drain();
    }
}
BENCHMARK( BM_DrillResetFormatAndSend );

void
BM_DrillResetSendOnly( benchmark::State & state )
{
    Endpoint sink( RECEIVE_BUFFER );
    UDPSocket sock( "127.0.0.1", sink.port );
    const char * texts[] = { "(recover)", "(move (ball) 0 0 0 0 0)", "(change_mode play_on)",
                             "(move (player MORVEL 1) -11.1769 16.6527 -56.544)", "(say move player)" };
    std::size_t lens[5];
    // The lengths are worked out before the timing starts and include the closing NUL: "(recover)"
    // has 9 characters and is sent as 10 bytes.
    for ( int i = 0; i < 5; ++i ) lens[i] = std::strlen( texts[i] ) + 1;
    long n = 0;
    for ( auto _ : state )
    {
        for ( int i = 0; i < 5; ++i )
        {
            sock.send( texts[i], static_cast< int >( lens[i] ) );
        }
        // The interval is that of the formatting benchmark, so the cost of draining falls on both
        // alike and their difference stays that of the client's and trainer's work.
        if ( ++n % 64 == 0 ) sink.drain();
    }
}
BENCHMARK( BM_DrillResetSendOnly );

//
// synchronous turnaround: see_global + "(think)" out, "(done)" back
//

//! the peer's side of one cycle; false if the answer did not come
bool
one_sync_cycle( const Endpoint & peer, const int client_port, const std::string & see, char * buf )
{
    // The state must go out before the think, because the think is what the other side answers.
    // The extra byte is the closing NUL.
    peer.sendTo( client_port, see.c_str(), see.size() + 1 );
    peer.sendTo( client_port, "(think)", 8 );
    while ( true )
    {
        // The capacity is written out because buf arrives as a bare pointer: a caller must pass at
        // least 8192 bytes, as both benchmarks do. Anything other than "(done)" is dropped and the
        // wait begins anew.
        const int n = peer.receive( buf, 8192, nullptr );
        if ( n < 0 ) return false;
        if ( std::strncmp( buf, "(done)", 6 ) == 0 ) return true;
    }
}

void
BM_SyncTurnaroundTrainer( benchmark::State & state )
{
    vesk_bench::QuietOutput quiet;
    // The peer sends no server_param of its own, so synchronous mode is set by hand in the shared
    // instance, before the trainer's thread starts.
    ServerParam::instance().parse( "(server_param (synch_mode 1))", 9.4 );
    Endpoint peer( RECEIVE_BUFFER );
    const std::string see = vesk_bench::full_field_see_global( 0 );

    BasicClient client;
    QuietTrainer trainer;
    const std::string port = std::to_string( peer.port );
    const char * argv[] = { "bench", "--port", port.c_str(), "--server_wait_seconds", "5" };
    trainer.init( &client, 5, argv );
    // client.run keeps its thread until the run ends, so the trainer gets one of its own while
    // this thread plays the server. The lambda holds references to client and trainer, hence the
    // join before they go out of scope.
    std::thread loop( [&]() { client.run( &trainer ); } );

    char buf[8192];
    int client_port = 0;
    // The client's port is known only from the sender of its first datagram, so this receive has
    // to come before anything can be sent to it.
    peer.receive( buf, sizeof( buf ), &client_port ); // init
    peer.sendTo( client_port, "(init ok)", 10 );
    peer.receive( buf, sizeof( buf ), nullptr ); // eye on

    for ( int i = 0; i < 100; ++i ) one_sync_cycle( peer, client_port, see, buf ); // warm-up

    // The counter covers the whole process, so what the trainer's thread allocates is included
    // although it is read from this one.
    const std::size_t allocs_before = vesk_test::allocation_count();
    for ( auto _ : state )
    {
        if ( ! one_sync_cycle( peer, client_port, see, buf ) )
        {
            // Leaving by break and not by return matters: the thread still has to be ended and
            // joined below.
            state.SkipWithError( "no (done) from the trainer" );
            break;
        }
    }
    const std::size_t allocs = vesk_test::allocation_count() - allocs_before;

    // The referee's time_over ends the trainer's run, which lets the join return. The length 27 is
    // 26 characters and the closing NUL.
    peer.sendTo( client_port, "(hear 1 referee time_over)", 27 );
    loop.join();
    // The mode is put back for the benchmarks that follow, and only after the join, when the
    // trainer's thread can no longer be reading it.
    ServerParam::instance().parse( "(server_param (synch_mode 0))", 9.4 );

    state.counters["cycles_per_sec"] = benchmark::Counter( state.iterations(), benchmark::Counter::kIsRate );
    state.counters["allocs_per_cycle"] = static_cast< double >( allocs ) / std::max< double >( 1, state.iterations() );
}
// The trainer works on another thread, so the CPU time of this one would miss its share;
// wall-clock time takes in both.
BENCHMARK( BM_SyncTurnaroundTrainer )->UseRealTime();

void
BM_SyncTurnaroundEchoFloor( benchmark::State & state )
{
    Endpoint peer( RECEIVE_BUFFER );
    Endpoint echo( RECEIVE_BUFFER );
    const std::string see = vesk_bench::full_field_see_global( 0 );
    // Written by this thread and read by the echo thread, hence atomic.
    std::atomic< bool > stop( false );

    // answers every "(think)" with "(done)" and reads nothing else
    std::thread loop( [&]() {
        char buf[8192];
        while ( ! stop.load() )
        {
            int from = 0;
            // The short timeout brings the loop back to its stop test at least every 100 ms when
            // no datagrams come, so the join below is not held up for long.
            const int n = echo.receive( buf, sizeof( buf ), &from, 100 );
            if ( n > 0 && std::strncmp( buf, "(think)", 7 ) == 0 )
            {
                echo.sendTo( from, "(done)", 7 );
            }
        }
    } );

    char buf[8192];
    for ( auto _ : state )
    {
        if ( ! one_sync_cycle( peer, echo.port, see, buf ) )
        {
            state.SkipWithError( "no (done) from the echo loop" );
            break;
        }
    }
    // Has to be set before the join, since the echo loop has no other way to end.
    stop = true;
    loop.join();
    state.counters["cycles_per_sec"] = benchmark::Counter( state.iterations(), benchmark::Counter::kIsRate );
}
BENCHMARK( BM_SyncTurnaroundEchoFloor )->UseRealTime();

//
// memory over a long run
//

long
max_rss_kb()
{
    rusage u;
    ::getrusage( RUSAGE_SELF, &u );
    // On Linux this is in kilobytes. It is the peak of the whole process and never falls, so
    // memory used by earlier benchmarks is part of it, and growth shows only once it passes that
    // peak.
    return u.ru_maxrss;
}

void
BM_DispatchAllocationsAndMemory( benchmark::State & state )
{
    QuietTrainer trainer;
    vesk_bench::QuietOutput quiet;
    std::string msgs[4];
    for ( int i = 0; i < 4; ++i ) msgs[i] = vesk_bench::full_field_see_global( i );
    // Play is put on first, so that the rising cycle numbers below count as a running clock.
    trainer.parse( "(hear 0 referee play_on)" );

    long rss_at_1000 = 0;
    std::size_t allocs_after_warmup = 0;
    const long cycles = 100000;
    for ( auto _ : state )
    {
        char text[64];
        for ( long c = 1; c <= cycles; ++c )
        {
            // a running clock: each see_global is a new cycle
            const std::string & m = msgs[c % 4];
            std::snprintf( text, sizeof( text ), "%ld", c );
            // patch the cycle into a copy-free buffer: the message text after "(see_global "
            static std::string buf;
            // The static buffer keeps its capacity between cycles. Once it has grown to the
            // message's size, patching allocates nothing, and the count per cycle is not raised by
            // the benchmark itself.
            buf.assign( "(see_global " );
            buf.append( text );
            // "(see_global " is 12 characters long, so the search starts on the old cycle number
            // and finds the space behind it. With c = 1000 the text becomes "(see_global 1000 ((g
            // r) ..." and the rest is copied over unchanged.
            buf.append( m, m.find( ' ', 12 ), std::string::npos );
            trainer.parse( buf.c_str() );
            // The first 1000 cycles serve as warm-up. Both baselines are taken here, and the
            // allocations are later divided by the remaining 99,000 cycles.
            if ( c == 1000 )
            {
                rss_at_1000 = max_rss_kb();
                allocs_after_warmup = vesk_test::allocation_count();
            }
        }
    }
    state.counters["allocs_per_cycle_after_1000"] =
        static_cast< double >( vesk_test::allocation_count() - allocs_after_warmup ) / ( cycles - 1000 );
    state.counters["max_rss_kb_at_1000"] = static_cast< double >( rss_at_1000 );
    state.counters["max_rss_kb_at_100000"] = static_cast< double >( max_rss_kb() );
}
// One iteration already runs all 100,000 cycles. A second would start again at cycle 1 and
// overwrite both baselines.
BENCHMARK( BM_DispatchAllocationsAndMemory )->Iterations( 1 )->Unit( benchmark::kMillisecond );

} // namespace

BENCHMARK_MAIN();
