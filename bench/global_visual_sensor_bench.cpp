// Speed of reading one see_global message with a full field, and of the
// world model taking it over.

#include "bench_support.h"

#include <vesk/world/global_visual_sensor.h>
#include <vesk/world/global_world_model.h>

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

namespace {

void
BM_ParseFullField( benchmark::State & state )
{
    // Built once before the loop, so formatting the text stays out of the measured time.
    const std::string msg = vesk_bench::full_field_see_global( 1234 );
    vesk::GlobalVisualSensor sensor;
    long cycle = 0;
    for ( auto _ : state )
    {
        // The text says cycle 1234 throughout; only the time passed in advances, 1, 2, 3, so no
        // two passes of a run share one.
        sensor.parse( msg.c_str(), 9.4, vesk::GameTime( ++cycle, 0 ) );
        benchmark::DoNotOptimize( sensor.players().data() );
    }
}
BENCHMARK( BM_ParseFullField );

// Repeats the parse above and adds the update; the difference between the two results approximates
// the world model's share.
void
BM_ParseAndUpdateWorld( benchmark::State & state )
{
    const std::string msg = vesk_bench::full_field_see_global( 1234 );
    vesk::GlobalVisualSensor sensor;
    vesk::GlobalWorldModel world;
    long cycle = 0;
    for ( auto _ : state )
    {
        // One time serves both calls, so sensor and world model agree on the cycle.
        const vesk::GameTime t( ++cycle, 0 );
        sensor.parse( msg.c_str(), 9.4, t );
        world.updateAfterSeeGlobal( sensor, t );
        benchmark::DoNotOptimize( world.players().size() );
    }
}
BENCHMARK( BM_ParseAndUpdateWorld );

} // namespace

BENCHMARK_MAIN();
