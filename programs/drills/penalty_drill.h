// -*-c++-*-

/*!
  \file penalty_drill.h
  \brief A penalty: the ball on the penalty spot, the taker right behind
  it, the defending goalie on its goal line.  Outcomes: goal, saved (the
  goalie caught the ball), wide (it left the field), time_out.

  The taker shoots by itself (a player program, or the stand-in's kicking
  players); with --shot trainer the trainer gives the ball the shot's
  velocity instead, aimed at a drawn point of the goal line, which needs
  no kicking player.
*/

#ifndef VESK_EXAMPLES_PENALTY_DRILL_H
#define VESK_EXAMPLES_PENALTY_DRILL_H

#include <vesk/episode/episode_trainer.h>
#include <vesk/param/param_map.h>
#include <vesk/simparam/server_param.h>

#include <cmath>
#include <iostream>
#include <string>

namespace penalty {

using vesk::AngleDeg;
using vesk::EpisodeSetup;
using vesk::SideID;
using vesk::TeamSelector;
using vesk::Vector2D;

inline constexpr double HALF_LENGTH = vesk::ServerParam::DEFAULT_PITCH_LENGTH * 0.5;
inline constexpr double SPOT_DISTANCE = vesk::ServerParam::DEFAULT_PENALTY_SPOT_DIST;

class PenaltyDrill : public vesk::Drill {
private:
    int M_taker = 1;
    int M_keeper = 1;
    std::string M_shot = "player";

public:
    PenaltyDrill()
        : vesk::Drill( "penalty", 30 )
    {
        addOutcome< vesk::GoalTest >( "goal", TeamSelector::OURS );
        addOutcome< vesk::GoalieCatchTest >( "saved", TeamSelector::THEIRS );
        addOutcome< vesk::BallOutTest >( "wide" );
    }

    void addOptions( vesk::ParamMap & options ) override
    {
        options.registrar()( "taker", "", &M_taker, "uniform number of the penalty taker (our team)." )(
            "keeper", "", &M_keeper, "uniform number of the goalie when the server marks none." )(
            "shot", "", &M_shot, "who shoots: player (the taker kicks) or trainer (drawn aim and speed)." );
    }

    bool prepare() override
    {
        if ( M_shot != "player" && M_shot != "trainer" )
        {
            std::cerr << "penalty: ***ERROR*** --shot must be player or trainer, not [" << M_shot << "]" << std::endl;
            return false;
        }
        return true;
    }

    void setup( EpisodeSetup & s ) override
    {
        const SideID us = s.ourSide();
        const SideID them = s.theirSide();
        const double dir = ( us == vesk::LEFT ? 1.0 : -1.0 ); // towards the goal we attack
        const Vector2D spot( dir * ( HALF_LENGTH - SPOT_DISTANCE ), 0.0 );
        const bool trainer_shot = ( M_shot == "trainer" );

        s.recover();

        // everybody else well away from the penalty area, in the
        // attacked half: they must not interfere with the kick
        int slot = 0;
        for ( const vesk::GlobalPlayerObject & p : s.world().players() )
        {
            const bool taker = ( p.side() == us && p.unum() == M_taker );
            const bool keeper = ( p.side() == them && isKeeper( s, p ) );
            if ( taker || keeper ) continue;
            s.movePlayer( p.side(), p.unum(), Vector2D( dir * 20.0, -25.0 + 5.0 * ( slot++ % 11 ) ),
                          AngleDeg( dir > 0.0 ? 0.0 : 180.0 ) );
        }

        // the goalie on its line, somewhere in the middle of the goal
        const double keeper_y = s.draw( "keeper_y", -1.5, 1.5 );
        const int keeper = keeperOf( s );
        s.movePlayer( them, keeper, Vector2D( dir * ( HALF_LENGTH - 0.3 ), keeper_y ),
                      AngleDeg( dir > 0.0 ? 180.0 : 0.0 ) );

        // the taker right behind the ball, facing it: close enough to
        // kick at once, unless the trainer takes the shot
        const double angle = s.draw( "taker_angle", -30.0, 30.0 );
        const double back = ( trainer_shot ? 3.0 : 0.7 );
        const Vector2D taker = spot - Vector2D::fromPolar( dir * back, AngleDeg( angle ) );
        s.movePlayer( us, M_taker, taker, ( spot - taker ).direction() );

        Vector2D vel( 0.0, 0.0 );
        if ( trainer_shot )
        {
            const double aim_y = s.draw( "aim_y", -9.0, 9.0 );
            const double speed = s.draw( "speed", 2.0, vesk::ServerParam::instance().ballSpeedMax() );
            const Vector2D aim( dir * HALF_LENGTH, aim_y );
            vel = Vector2D::fromPolar( speed, ( aim - spot ).direction() );
        }
        s.moveBall( spot, vel );
        s.changeMode( vesk::PM_PlayOn );
        // the trajectories and the picture follow these two
        s.track( us, M_taker );
        s.track( them, keeper );
    }

private:
    bool isKeeper( const EpisodeSetup & s, const vesk::GlobalPlayerObject & p ) const
    {
        return p.unum() == keeperOf( s );
    }

    int keeperOf( const EpisodeSetup & s ) const
    {
        const vesk::GlobalPlayerObject * g = s.goalie( s.theirSide() );
        return ( g ? g->unum() : M_keeper );
    }
};

} // namespace penalty

#endif
