// Fuzz target: GameMode::parse and GameMode::update on referee texts.
//
// Input: NUL-separated referee texts applied one after another to one
// record; the first byte of each text also decides whether the game time
// moves on or stays (stopped clock), so that same-time rules are reached.

#include "fuzz_util.h"

#include <vesk/world/game_mode.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int
LLVMFuzzerTestOneInput( const std::uint8_t * data, std::size_t size )
{
    vesk::GameMode mode;
    vesk::GameMode probe;
    long cycle = 0;
    long stopped = 0;

    const auto texts = vesk_fuzz::split_messages( reinterpret_cast< const char * >( data ), size );
    for ( const std::string & t : texts )
    {
        if ( ! t.empty() && ( static_cast< unsigned char >( t[0] ) & 1 ) )
        {
            ++stopped;
        }
        else
        {
            ++cycle;
            stopped = 0;
        }

        probe.parse( t );
        mode.update( t, vesk::GameTime( cycle, stopped ) );

        const vesk::PlayMode pm = mode.getServerPlayMode();
        (void)vesk::playModeText( pm );
        mode.isOurSetPlay( vesk::LEFT );
        mode.isOurSetPlay( vesk::RIGHT );
        mode.isServerCycleStoppedMode();
        mode.isPenaltyKickMode();
        mode.isGameEndMode();
    }

    mode.print( vesk_fuzz::null_stream() );
    probe.print( vesk_fuzz::null_stream() );
    return 0;
}
