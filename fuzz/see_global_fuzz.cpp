// Fuzz target: the see_global parser followed by the world-model takeover.
//
// Input: first byte selects the protocol version (even: 9.4, the format of
// version 7 and later; odd: 6, the older format), the rest is a sequence of
// NUL-separated see_global messages read at successive cycles into one
// sensor and one world model.

#include "fuzz_util.h"

#include <vesk/world/global_visual_sensor.h>
#include <vesk/world/global_world_model.h>

#include <cstddef>
#include <cstdint>

extern "C" int
LLVMFuzzerTestOneInput( const std::uint8_t * data, std::size_t size )
{
    const vesk_fuzz::MessageInput input( data, size );
    if ( input.empty() )
    {
        return 0;
    }

    const double version = input.version();
    vesk::GlobalVisualSensor sensor;
    vesk::GlobalWorldModel world;
    world.init( vesk::NEUTRAL );

    long cycle = 0;
    for ( const vesk_fuzz::Text & text : input.messages() )
    {
        const vesk::GameTime now( ++cycle, 0 );
        sensor.parse( text.c_str(), version, now );
        world.updateAfterSeeGlobal( sensor, now );

        world.existKickablePlayer();
        world.getBallStatus();
        world.getPlayerNearestTo( vesk::Vector2D( 0.0, 0.0 ) );
        world.getPlayerNearestTo( sensor.ballPos() );
    }

    std::ostream & os = vesk_fuzz::null_stream();
    sensor.print( os );
    world.print( os );
    return 0;
}
