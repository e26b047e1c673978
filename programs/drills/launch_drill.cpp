// -*-c++-*-

/*!
  \file launch_drill.cpp
  \brief The bundled drill as episodes: player 1 of our team stands 20 m
  from the centre spot, and the ball is launched from the spot towards it
  (within 50 degrees of its direction, at a speed between 2 and the
  server's ball_speed_max).  Outcomes: reached (a player of our team can
  kick the ball), intercepted (an opponent can), out, time_out.
*/

#include <vesk/episode/episode_trainer.h>
#include <vesk/simparam/server_param.h>

namespace {

using vesk::AngleDeg;
using vesk::TeamSelector;
using vesk::Vector2D;

class LaunchDrill : public vesk::Drill {
public:
    LaunchDrill()
        : vesk::Drill( "launch", 50 )
    {
        addOutcome< vesk::KickableTest >( "reached", TeamSelector::OURS );
        addOutcome< vesk::KickableTest >( "intercepted", TeamSelector::THEIRS );
        addOutcome< vesk::BallOutTest >( "out" );
    }

    void setup( vesk::EpisodeSetup & s ) override
    {
        // the draws of the bundled drill, in its order: the placement,
        // then the launch's direction offset and speed
        const AngleDeg place( s.draw( "place_dir", -180.0, 180.0 ) );
        const double offset = s.draw( "launch_offset", -50.0, 50.0 );
        const double speed_max = vesk::ServerParam::instance().ballSpeedMax();
        const double speed = s.draw( "speed", 2.0, speed_max > 2.0 ? speed_max : 2.0 );

        const Vector2D pos = Vector2D::fromPolar( 20.0, place );
        s.recover();
        s.movePlayer( s.ourSide(), 1, pos, AngleDeg( place.degree() - 180.0 ) );
        s.moveBall( Vector2D( 0.0, 0.0 ), Vector2D::fromPolar( speed, AngleDeg( place.degree() + offset ) ) );
        s.changeMode( vesk::PM_PlayOn );
    }
};

} // namespace

int
main( int argc, char ** argv )
{
    LaunchDrill drill;
    vesk::EpisodeTrainer trainer( drill );
    return vesk::runEpisodes( trainer, argc, argv );
}
