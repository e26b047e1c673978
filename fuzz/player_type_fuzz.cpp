// Fuzz target: PlayerType read from a player_type message (both formats)
// and its insertion into a PlayerTypeSet.
//
// Input: first byte selects the protocol version (even: 9.4, the named
// format; odd: 6, the positional format), the rest is a sequence of
// NUL-separated player_type messages inserted into one set.  A
// player_param message among them announces the number of types, as the
// server's does before its player_type messages.

#include "fuzz_util.h"

#include <vesk/geometry/angle_deg.h>
#include <vesk/geometry/vector_2d.h>
#include <vesk/simparam/player_param.h>
#include <vesk/simparam/player_type.h>
#include <vesk/simparam/server_param.h>
#include <vesk/simparam/util.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int
LLVMFuzzerTestOneInput( const std::uint8_t * data, std::size_t size )
{
    const vesk_fuzz::MessageInput input( data, size );
    if ( input.empty() )
    {
        return 0;
    }

    const double version = input.version();
    const vesk::ServerParam & sp = vesk::ServerParam::instance();
    vesk::PlayerTypeSet set;
    vesk::PlayerParam & pp = vesk::PlayerParam::instance();
    pp.setDefaultParam();

    for ( const vesk_fuzz::Text & text : input.messages() )
    {
        if ( std::strncmp( text.c_str(), "(player_param ", 14 ) == 0 )
        {
            pp.parse( text.c_str(), version );
            set.setTypeCount( pp.playerTypes() );
            continue;
        }
        const vesk::PlayerType type( sp, text.c_str(), version );

        // the derived quantities of whatever was read
        type.cyclesToReachMaxSpeed( 100.0 );
        type.cyclesToReachDistance( 10.0 );
        type.kickRate( sp, 0.5, 30.0 );
        type.getDashPowerToKeepMaxSpeed( sp, 1.0 );
        double accel = 1.0;
        type.normalizeAccel( vesk::Vector2D( 0.5, 0.5 ), vesk::AngleDeg( 45.0 ), &accel );
        double stamina = sp.staminaMax();
        double effort = 1.0;
        double recovery = 1.0;
        type.predictStaminaAfterNrDash( sp, 100.0, 5, &stamina, &effort, &recovery );
        type.getMaxDashCyclesSavingStamina( sp, 100.0, sp.staminaMax(), 1.0 );

        vesk::rcg::player_type_t rec;
        type.convertTo( rec );

        set.insert( type );
    }

    for ( int id = -1; id <= set.typeCount(); ++id )
    {
        if ( id < 0 || set.playerTypeMap().count( id ) )
        {
            set.get( id );
        }
    }
    set.print( vesk_fuzz::null_stream() );
    return 0;
}
