// Fuzz target: the trainer's whole message dispatch.
//
// Input: first byte selects the protocol version (even: 9.4, odd: 6) and,
// with its bit 1, the see_global checks of an episode run; the rest is a sequence of NUL-separated server messages handed one after
// another to one trainer, so that time, play mode, team names, player types
// and the world model build up across messages.

#include "fuzz_util.h"

#include <vesk/client/basic_client.h>
#include <vesk/simparam/player_param.h>
#include <vesk/simparam/player_type.h>
#include <vesk/simparam/server_param.h>
#include <vesk/trainer/trainer_agent.h>
#include <vesk/world/global_visual_sensor.h>
#include <vesk/world/global_world_model.h>

#include <cstddef>
#include <cstdint>

namespace {

// A scenario that only asks the world model what a drill would ask.
class FuzzTrainer : public vesk::TrainerAgent {
protected:
    void actionImpl() override
    {
        const vesk::GlobalWorldModel & wm = world();
        wm.existKickablePlayer();
        wm.getBallStatus();
        wm.getPlayerNearestTo( wm.ballPos() );
        wm.canSendFreeform();
        for ( int unum = 1; unum <= 11; ++unum )
        {
            vesk::PlayerTypeSet::instance().get( wm.getPlayerType( vesk::LEFT, unum ) );
        }
    }
};

} // namespace

extern "C" int
LLVMFuzzerTestOneInput( const std::uint8_t * data, std::size_t size )
{
    const vesk_fuzz::MessageInput input( data, size );
    if ( input.empty() )
    {
        return 0;
    }

    vesk_fuzz::reset_params();

    const bool old_version = ( input.version() < 7.0 );
    const char * argv_new[] = { "zuno_trainer", "--version", "9.4" };
    const char * argv_old[] = { "zuno_trainer", "--version", "6" };

    vesk::BasicClient client; // never connected: commands fail harmlessly
    FuzzTrainer trainer;
    if ( ! trainer.init( &client, 3, old_version ? argv_old : argv_new ) )
    {
        __builtin_trap();
    }
    client.setServerAlive( true );
    trainer.setSeeGlobalChecks( ( input.first() & 2 ) != 0 );

    for ( const vesk_fuzz::Text & text : input.messages() )
    {
        trainer.parse( text.c_str() );
        trainer.handleMessage();
    }

    std::ostream & os = vesk_fuzz::null_stream();
    trainer.world().print( os );
    trainer.gameMode().print( os );
    trainer.visualSensor().print( os );
    vesk::PlayerTypeSet::instance().print( os );
    return 0;
}
