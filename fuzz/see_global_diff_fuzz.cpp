// Differential fuzz target: the hand-written see_global scanner of
// vesk::GlobalVisualSensor against the plain sscanf/strtod reference reader
// (see_global_reference.h).  Any difference in what they show (ball,
// players, team names, error lines) traps.
//
// Input: the first byte selects the protocol version (even: 9.4, the format
// of version 7 and later; odd: 6, the older format); the rest is a sequence
// of NUL-separated messages read one after the other into one sensor of
// each kind, so that the ball and team names kept across messages are
// compared too.
//
// Run (from a clang build configured as fuzz/run.sh does):
//   see_global_diff_fuzz -dict=fuzz/see_global_diff.dict NEW_DIR fuzz/corpus/see_global_diff
// Every difference found is a fault of the hand-written scanner: fix it,
// keep the input in the corpus (regress-*) and add a case to
// tests/global_visual_sensor_test.cpp.  tests/see_global_differential_test
// replays the corpus and mutations of it without clang.

#include "fuzz_util.h"
#include "see_global_reference.h"

#include <vesk/world/global_visual_sensor.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// one copy of the reference, shared with the unit test that includes it too
#include "see_global_reference.cpp"

extern "C" int
LLVMFuzzerTestOneInput( const std::uint8_t * data, std::size_t size )
{
    const vesk_fuzz::MessageInput input( data, size );
    if ( input.empty() )
    {
        return 0;
    }

    const double version = input.version();
    vesk::GlobalVisualSensor fast;
    see_global_ref::Sensor ref;

    long cycle = 0;
    for ( const vesk_fuzz::Text & text : input.messages() )
    {
        const std::string diff =
            see_global_ref::parseBoth( fast, ref, text.c_str(), version, vesk::GameTime( ++cycle, 0 ) );
        if ( ! diff.empty() )
        {
            std::fprintf( stderr, "see_global difference (version %g) on [%s]:\n%s", version, text.c_str(),
                          diff.c_str() );
            __builtin_trap();
        }
    }
    return 0;
}
