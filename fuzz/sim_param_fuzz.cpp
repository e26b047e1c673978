// Fuzz target: ServerParam::parse and PlayerParam::parse.
//
// Input: first byte selects the record and the format: bit 0 the protocol
// version (even: 9.4, the named format; odd: 6, the positional format),
// bit 1 the record (0: server_param, 1: player_param).  The rest is the
// message.

#include "fuzz_util.h"

#include <vesk/simparam/player_param.h>
#include <vesk/simparam/server_param.h>
#include <vesk/simparam/util.h>

#include <cstddef>
#include <cstdint>

extern "C" int
LLVMFuzzerTestOneInput( const std::uint8_t * data, std::size_t size )
{
    if ( size < 1 )
    {
        return 0;
    }

    const double version = vesk_fuzz::version_from_byte( data[0] );
    const vesk_fuzz::Text text( reinterpret_cast< const char * >( data ) + 1, size - 1 );

    if ( data[0] & 2 )
    {
        vesk::PlayerParam & param = vesk::PlayerParam::instance();
        param.setDefaultParam();
        param.parse( text.c_str(), version );
        vesk::rcg::player_params_t rec;
        param.convertTo( rec );
    }
    else
    {
        vesk::ServerParam & param = vesk::ServerParam::instance();
        param.setDefaultParam();
        param.parse( text.c_str(), version );
        // the derived values must stay usable
        (void)param.catchableArea();
        (void)param.realSpeedMax();
        vesk::rcg::server_params_t rec;
        param.convertTo( rec );
    }
    return 0;
}
