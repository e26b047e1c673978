// Fuzz target: the player client's whole message handling.
//
// Input: first byte selects the protocol version (its value modulo 4: 19,
// 14, 8 or 5); the rest is a sequence of NUL-separated server messages
// handed one after another to one player client, so that registration,
// parameters, time, play mode, sense_body and full state build up across
// messages.  After each message the client's state is read and commands
// are written from it, so that every number the messages can give goes
// through the command checks and their number format.

#include "fuzz_util.h"

#include <vesk/player/player_client.h>
#include <vesk/player/player_command.h>
#include <vesk/simparam/player_param.h>
#include <vesk/simparam/player_type.h>
#include <vesk/simparam/server_param.h>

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

    vesk_fuzz::reset_params();

    static const double versions[] = { 19.0, 14.0, 8.0, 5.0 };
    const double version = versions[input.first() % 4];

    // never connected: every message comes through parse(), and the
    // commands are only written
    vesk::PlayerClient client;
    client.setLifecycleLog( nullptr );
    vesk::PlayerCommandWriter writer( version );

    for ( const vesk_fuzz::Text & text : input.messages() )
    {
        client.parse( text.c_str() );

        const vesk::FullState & fs = client.fullState();
        const vesk::FullStatePlayer * me = client.self();
        const vesk::Vector2D ball = client.ownFrame( fs.ballPos() );
        const vesk::PlayerType & type = client.playerType();
        writer.setSelf( client.side(), client.unum() );
        writer.dash( ball.x, ball.y );
        writer.kick( fs.ballVel().x * 40.0, client.ownFrameDir( me ? me->body : 0.0 ) );
        writer.turn( client.body().headAngle() );
        writer.goalieCatch( client.body().speedDir() );
        writer.move( ball.x, ball.y );
        writer.tackle( client.body().stamina(), client.body().card() == vesk::Card::RED );
        writer.pointTo( fs.armTargetDist(), fs.armTargetDir() );
        writer.changeFocus( client.body().focusPointDist(), client.body().focusPointDir() );
        writer.attentionTo( vesk::TeamSide::OUR, client.body().focusUnum() );
        writer.say( client.hearText() );
        writer.init( client.refereeText(), fs.playerCount() % 2 == 1 );
        type.kickRate( vesk::ServerParam::instance(), fs.ballPos().distance( me ? me->pos : vesk::Vector2D() ), 90.0 );
        for ( int i = 0; i < fs.playerCount(); ++i )
        {
            writer.turnNeck( fs.player( i ).neck );
        }
    }
    return 0;
}
