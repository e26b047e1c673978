// Speed of reading one see_global message with a full field, and of the
// world model taking it over.

#include <vesk/world/global_visual_sensor.h>
#include <vesk/world/global_world_model.h>

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

namespace {

std::string
fullField()
{
    std::ostringstream os;
    os << "(see_global 1234 ((g l) -52.5 0) ((g r) 52.5 0) ((b) 12.3456 -7.8901 1.2345 -0.6789)";
    for ( int t = 0; t < 2; ++t )
    {
        for ( int unum = 1; unum <= 11; ++unum )
        {
            os << " ((p \"" << ( t == 0 ? "Lions" : "Rovers" ) << "\" " << unum
               << ( unum == 1 ? " goalie" : "" ) << ") "
               << -48.1234 + unum * 4.321 << " " << 30.9876 - unum * 5.4321
               << " 0.1234 -0.0567 " << unum * 31.45 - 170 << " " << unum * 7.5 - 45;
            if ( unum == 7 )
            {
                os << " 33.2 t";
            }
            os << ")";
        }
    }
    os << ")";
    return os.str();
}

void
BM_ParseFullField( benchmark::State & state )
{
    const std::string msg = fullField();
    vesk::GlobalVisualSensor sensor;
    long cycle = 0;
    for ( auto _ : state )
    {
        sensor.parse( msg.c_str(), 9.4, vesk::GameTime( ++cycle, 0 ) );
        benchmark::DoNotOptimize( sensor.players().data() );
    }
}
BENCHMARK( BM_ParseFullField );

void
BM_ParseAndUpdateWorld( benchmark::State & state )
{
    const std::string msg = fullField();
    vesk::GlobalVisualSensor sensor;
    vesk::GlobalWorldModel world;
    long cycle = 0;
    for ( auto _ : state )
    {
        const vesk::GameTime t( ++cycle, 0 );
        sensor.parse( msg.c_str(), 9.4, t );
        world.updateAfterSeeGlobal( sensor, t );
        benchmark::DoNotOptimize( world.players().size() );
    }
}
BENCHMARK( BM_ParseAndUpdateWorld );

} // namespace

BENCHMARK_MAIN();
