// The player client's own work per message and per cycle, each beside its floor.
//
//   a 22-player full state through the client   vs  from_chars over its numbers
//   a synchronous cycle on loopback: sense_body, full state and "(think)" in,
//   three commands and "(done)" out             vs  a bare socket that reads the
//                                                   three and answers "(done)"
//   heap allocations per cycle

#include "bench_support.h"

#include <vesk/player/player_client.h>
#include <vesk/simparam/server_param.h>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <sstream>
#include <string>

// every allocation of the process is counted
#include "../tests/support/counting_new.h"

namespace {

using namespace vesk;

//! a full field of protocol 19: the ball and 22 players, some pointing, kicking or tackling
std::string
full_field_fullstate( const long cycle )
{
    // The stream keeps its default precision of six significant digits, so the computed positions
    // go out rounded to that, as 50.6544 does for x of number 11 on the right.
    std::ostringstream os;
    os << "(fullstate " << cycle << " (pmode play_on) (vmode high normal) (count 12 345 67 0 1 8 2 3 0)"
       << " (arm (movable 0) (expires 0) (target 0 0) (count 0)) (score 1 2)"
       << " ((b) 12.3456 -7.8901 1.2345 -0.6789)";
    for ( int t = 0; t < 2; ++t )
    {
        for ( int unum = 1; unum <= 11; ++unum )
        {
            // The sign puts side l at negative x and side r at positive x. Number 1 stands at x
            // 3.1234 + 4.321 = 7.4444 and y 30.9876 - 5.4321 = 25.5555, number 11 at x 50.6544 and
            // y -28.7655. The last two values run from -138.55 to 175.95 and from -37.5 to 37.5,
            // so the digits vary from player to player.
            os << " ((p " << ( t == 0 ? 'l' : 'r' ) << ' ' << unum << ( unum == 1 ? " g" : "" ) << ' ' << unum % 18
               << ") " << ( t == 0 ? -1 : 1 ) * ( 3.1234 + unum * 4.321 ) << ' ' << 30.9876 - unum * 5.4321
               << " 0.1234 -0.0567 " << unum * 31.45 - 170 << ' ' << unum * 7.5 - 45;
            // Number 7 of either side carries two extra numbers before its focus_point, so the
            // reader meets entries of both lengths in one message.
            if ( unum == 7 ) os << " 12.5 -0.75";
            os << " (focus_point 0 0) (stamina " << 8000 - unum * 123.5 << " 0.9876 1 " << 130000 - unum * 1000 << ")";
            if ( unum == 4 ) os << " k";
            if ( unum == 9 ) os << " t";
            os << ")";
        }
    }
    os << ")";
    return os.str();
}

std::string
sense_body( const long cycle )
{
    // Apart from the cycle the text is fixed, so its command counts stay the same however often a
    // benchmark sends it.
    return "(sense_body " + std::to_string( cycle )
           + " (view_mode high normal) (stamina 7654.5 0.9876 125000)"
             " (speed 0.45 -12) (head_angle 20) (kick 12) (dash 345) (turn 67) (say 3) (turn_neck 8) (catch 0)"
             " (move 1) (change_view 2) (change_focus 0) (arm (movable 0) (expires 0) (target 0 0) (count 0))"
             " (focus (target none) (count 0)) (tackle (expires 0) (count 0)) (collision none)"
             " (foul (charged 0) (card none)) (focus_point 0 0))";
}

void
BM_PlayerFullState( benchmark::State & state )
{
    vesk_bench::QuietOutput quiet;
    const std::string msg = full_field_fullstate( 100 );
    PlayerClient client;
    // The init reply is handed straight to parse, so the client has its side and number without a
    // socket or a server.
    client.parse( "(init l 7 play_on)" );
    for ( auto _ : state )
    {
        client.parse( msg.c_str() );
    }
    // Reading a result out of the client after the loop keeps the parsing from looking unused to
    // the optimizer.
    benchmark::DoNotOptimize( client.fullState().playerCount() );
    // The floor below counts bytes over the same message, so the two throughputs can be compared
    // directly.
    state.SetBytesProcessed( state.iterations() * msg.size() );
}
BENCHMARK( BM_PlayerFullState );

void
BM_FullStateFromCharsFloor( benchmark::State & state )
{
    // every number of the message read with from_chars, nothing else
    const std::string msg = full_field_fullstate( 100 );
    for ( auto _ : state )
    {
        double sum = 0.0;
        const char * p = msg.data();
        const char * const end = p + msg.size();
        while ( p < end )
        {
            // A number begins at a digit or a minus sign. For "12.3456" from_chars takes all seven
            // characters and p lands on the space after them.
            if ( ( *p >= '0' && *p <= '9' ) || *p == '-' )
            {
                double v = 0.0;
                const std::from_chars_result r = std::from_chars( p, end, v );
                // When nothing converts, from_chars returns its start. A minus sign with no number
                // behind it must therefore be stepped over by hand, or the scan would stay on it
                // for good.
                if ( r.ptr == p )
                {
                    ++p;
                    continue;
                }
                sum += v;
                p = r.ptr;
            }
            else
            {
                ++p;
            }
        }
        benchmark::DoNotOptimize( sum );
    }
    state.SetBytesProcessed( state.iterations() * msg.size() );
}
BENCHMARK( BM_FullStateFromCharsFloor );

//
// a synchronous cycle on loopback, server and player on one thread
//

using vesk_bench::Endpoint;

//! the player's part: reads until the think, acts, answers
bool
player_cycle( PlayerClient & client )
{
    // The pending think is tested before each poll, so no wait is added once handleReadable has
    // taken it in. The count bounds the wait: 1000 polls of 100 ms when nothing arrives.
    for ( int tries = 0; ! client.thinkPending() && tries < 1000; ++tries )
    {
        pollfd p = { client.fd(), POLLIN, 0 };
        if ( ::poll( &p, 1, 100 ) > 0 ) client.handleReadable();
    }
    if ( ! client.thinkPending() ) return false;
    // self() can be null, and the dash then goes out with direction 0.
    const FullStatePlayer * me = client.self();
    client.dash( 80.0, me ? me->neck : 0.0 );
    client.turnNeck( -20.0 );
    // Using the ball's x makes this command depend on the full state just parsed: the 12.3456 of
    // the message comes back as the second argument.
    client.pointTo( 10.0, client.fullState().ballPos().x );
    return client.done();
}

void
BM_PlayerSyncCycle( benchmark::State & state )
{
    vesk_bench::QuietOutput quiet;
    Endpoint server;
    // The client writes to server first, but the init reply leaves from this second socket. The
    // cycle below waits for the commands here, so it relies on the client turning to the port that
    // answered.
    Endpoint own;
    PlayerClient client;
    client.setLifecycleLog( nullptr );
    client.connect( "127.0.0.1", server.port, "MORVEL", false );
    char buf[8192];
    int player_port = 0;
    server.receive( buf, sizeof( buf ), &player_port ); // the init
    // Player and server share one thread, so the reply has to be in the client's socket queue
    // before waitForRegistration is entered. The length 19 is the 18 characters and the closing
    // NUL.
    own.sendTo( player_port, "(init l 7 play_on)", 19 );
    client.waitForRegistration();

    const std::string body = sense_body( 100 );
    const std::string full = full_field_fullstate( 100 );
    // the server's messages come from the player's own port
    auto cycle = [&]() {
        own.sendTo( player_port, body.c_str(), body.size() + 1 );
        own.sendTo( player_port, full.c_str(), full.size() + 1 );
        own.sendTo( player_port, "(think)", 8 );
        if ( ! player_cycle( client ) ) return false;
        // The commands sent ahead of "(done)" are read and dropped here, which leaves none queued
        // for the next cycle. A silent player ends the loop through the timeout of receive.
        for ( ;; )
        {
            if ( own.receive( buf, sizeof( buf ), nullptr ) < 0 ) return false;
            if ( std::strncmp( buf, "(done)", 6 ) == 0 ) return true;
        }
    };
    for ( int i = 0; i < 100; ++i ) cycle(); // warm-up

    // Taken after the messages are built and the warm-up is over, so the allocations of setup and
    // of first use stay out of the figure.
    const std::size_t allocs_before = vesk_test::allocation_count();
    for ( auto _ : state )
    {
        if ( ! cycle() )
        {
            state.SkipWithError( "no (done) from the player" );
            break;
        }
    }
    // The difference is fixed before the counters are filled in, since adding entries to that map
    // allocates too.
    const std::size_t allocs = vesk_test::allocation_count() - allocs_before;
    state.counters["cycles_per_sec"] = benchmark::Counter( state.iterations(), benchmark::Counter::kIsRate );
    state.counters["allocs_per_cycle"] = static_cast< double >( allocs ) / std::max< double >( 1, state.iterations() );
}
// Much of a cycle passes in the kernel and in poll, so the rate is taken over wall-clock time and
// not over CPU time.
BENCHMARK( BM_PlayerSyncCycle )->UseRealTime();

void
BM_SyncCycleBareSocketFloor( benchmark::State & state )
{
    // the same datagrams, read by a bare socket that answers "(done)" to the think
    Endpoint server;
    Endpoint bare;
    const std::string body = sense_body( 100 );
    const std::string full = full_field_fullstate( 100 );
    char buf[8192];
    char in[8192];
    for ( auto _ : state )
    {
        server.sendTo( bare.port, body.c_str(), body.size() + 1 );
        server.sendTo( bare.port, full.c_str(), full.size() + 1 );
        server.sendTo( bare.port, "(think)", 8 );
        int from = 0;
        for ( ;; )
        {
            if ( bare.receive( in, sizeof( in ), &from ) < 0 ) break;
            if ( std::strncmp( in, "(think)", 7 ) == 0 ) break;
        }
        // These texts are ready-made, so no formatting is timed. Each length counts the closing
        // NUL: "(dash 80 0)" has 11 characters and goes out as 12 bytes.
        bare.sendTo( from, "(dash 80 0)", 12 );
        bare.sendTo( from, "(turn_neck -20)", 16 );
        bare.sendTo( from, "(pointto 10 12.3456)", 21 );
        bare.sendTo( from, "(done)", 7 );
        for ( ;; )
        {
            if ( server.receive( buf, sizeof( buf ), nullptr ) < 0 ) break;
            if ( std::strncmp( buf, "(done)", 6 ) == 0 ) break;
        }
    }
    state.counters["cycles_per_sec"] = benchmark::Counter( state.iterations(), benchmark::Counter::kIsRate );
}
BENCHMARK( BM_SyncCycleBareSocketFloor )->UseRealTime();

} // namespace

BENCHMARK_MAIN();
