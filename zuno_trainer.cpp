// -*-c++-*-

/*!
  \file zuno_trainer.cpp
  \brief The drill: send the ball from the centre towards a placed player.
*/

#include "zuno_trainer.h"

#include <vesk/client/basic_client.h>
#include <vesk/param/cmd_line_parser.h>
#include <vesk/param/param_map.h>
#include <vesk/simparam/server_param.h>

#include <cstdint>
#include <ctime>
#include <iostream>

namespace vesk {

std::mt19937 &
RandomEngine::instance()
{
    static std::mt19937 s_instance( static_cast< std::uint32_t >( std::time( nullptr ) ) );
    return s_instance;
}

double
RandomEngine::draw()
{
    return static_cast< double >( instance()() ) / 4294967296.0;
}

} // namespace vesk

namespace {

//! distance of player 1 from the centre spot
constexpr double PLAYER_DISTANCE = 20.0;
//! the moved player
constexpr int PLAYER_UNUM = 1;
//! the launch comes when the wait counter exceeds this
constexpr int WAIT_STEPS = 3;
//! launch direction spread around the placement direction, in degrees
constexpr double LAUNCH_SPREAD = 50.0;
//! lowest launch speed
constexpr double LAUNCH_SPEED_MIN = 2.0;

} // namespace

zunoTrainer::zunoTrainer()
    : vesk::TrainerAgent()
{ }

zunoTrainer::~zunoTrainer() = default;

bool
zunoTrainer::initImpl( vesk::CmdLineParser & cmd_parser )
{
    // the drill itself has no options
    vesk::ParamMap my_params;

    if ( ! vesk::TrainerAgent::initImpl( cmd_parser ) )
    {
        my_params.printHelp( std::cout );
        if ( M_client )
        {
            M_client->setServerAlive( false );
        }
        return false;
    }

    // options that no group consumed were reported by the base
    return true;
}

void
zunoTrainer::actionImpl()
{
    sampleAction();
}

void
zunoTrainer::sampleAction()
{
    using vesk::AngleDeg;
    using vesk::RandomEngine;
    using vesk::Vector2D;

    // 0: ball in play (or not started), 1: reset requested, 2: waiting to launch
    static std::int32_t s_state = 0;
    static std::int32_t s_wait_counter = 0;
    static Vector2D s_last_player_move_pos( 0.0, 0.0 );

    if ( world().existKickablePlayer() )
    {
        s_state = 1;
    }

    if ( s_state == 1 )
    {
        doRecover();
        doMoveBall( Vector2D( 0.0, 0.0 ), Vector2D( 0.0, 0.0 ) );
        doChangeMode( vesk::PM_PlayOn );

        const AngleDeg angle( 360.0 * RandomEngine::draw() );
        const Vector2D pos = Vector2D::fromPolar( PLAYER_DISTANCE, angle );
        s_last_player_move_pos = pos;
        const AngleDeg body( pos.direction().degree() - 180.0 );

        doMovePlayer( config().teamName(), PLAYER_UNUM, pos, body );
        doSay( "move player" );

        s_state = 2;
        std::cout << "trainer: actionImpl set ball center" << std::endl;
        return;
    }

    if ( s_state != 2 )
    {
        return;
    }

    ++s_wait_counter;
    if ( s_wait_counter <= WAIT_STEPS )
    {
        return;
    }

    if ( world().playersLeft().empty() )
    {
        return;
    }

    const double offset = -LAUNCH_SPREAD + 2.0 * LAUNCH_SPREAD * RandomEngine::draw();
    const double base =
        ( s_last_player_move_pos == Vector2D( 0.0, 0.0 ) ? 0.0 : s_last_player_move_pos.direction().degree() );
    const AngleDeg dir( base + offset );

    // A speed limit of 2.0 or less (or a broken one) leaves no range to
    // draw from: the ball is then launched at the lowest launch speed.  The
    // draw is made all the same, so the sequence of draws does not change.
    const double speed_max = vesk::ServerParam::instance().ballSpeedMax();
    const double u = RandomEngine::draw();
    const double speed =
        ( speed_max > LAUNCH_SPEED_MIN ? LAUNCH_SPEED_MIN + u * ( speed_max - LAUNCH_SPEED_MIN ) : LAUNCH_SPEED_MIN );

    doMoveBall( Vector2D( 0.0, 0.0 ), Vector2D::fromPolar( speed, dir ) );

    s_state = 0;
    s_wait_counter = 0;
    std::cout << "trainer: actionImpl start ball" << std::endl;
}
