// -*-c++-*-

/*!
  \file two_on_one_drill.cpp
  \brief Two attackers against one defender and the goalie, from a random
  point in front of the penalty area.  The ball lies at the first
  attacker's feet, the second one runs in support, the defender stands
  between the ball and the goal.  Outcomes: goal, saved, out,
  intercepted (the defender reached the ball), pushed_back (the ball ended
  far behind where the attack began, a test of the drill's own), time_out.
*/

#include <vesk/episode/episode_trainer.h>
#include <vesk/simparam/server_param.h>

#include <algorithm>
#include <cmath>

namespace {

using vesk::AngleDeg;
using vesk::EpisodePlayer;
using vesk::EpisodeView;
using vesk::SideID;
using vesk::TeamSelector;
using vesk::Vector2D;

constexpr double HALF_LENGTH = vesk::ServerParam::DEFAULT_PITCH_LENGTH * 0.5;

//! the attackers' uniform numbers, the defender's, and the distance that counts as pushed back
constexpr int ATTACKER_1 = 2;
constexpr int ATTACKER_2 = 3;
constexpr int DEFENDER = 2;
constexpr double PUSHED_BACK = 10.0;

class TwoOnOneDrill : public vesk::Drill {
public:
    TwoOnOneDrill()
        : vesk::Drill( "two_on_one", 60 )
    {
        addOutcome< vesk::GoalTest >( "goal", TeamSelector::OURS );
        addOutcome< vesk::GoalieCatchTest >( "saved", TeamSelector::THEIRS );
        addOutcome< vesk::BallOutTest >( "out" );
        addOutcome< vesk::KickableTest >( "intercepted", TeamSelector::THEIRS, 0, true );
        // the drill's own test: the attack lost ground
        addOutcome< vesk::FunctionTest >( "pushed_back", []( const EpisodeView & v, EpisodePlayer & ) {
            const double dir = ( v.ourSide() == vesk::LEFT ? 1.0 : -1.0 );
            return dir * ( v.startBallPos().x - v.ballPos().x ) > PUSHED_BACK;
        } );
    }

    void setup( vesk::EpisodeSetup & s ) override
    {
        const SideID us = s.ourSide();
        const SideID them = s.theirSide();
        const double dir = ( us == vesk::LEFT ? 1.0 : -1.0 );
        const AngleDeg forward( dir > 0.0 ? 0.0 : 180.0 );

        const double x = s.draw( "start_x", 25.0, 38.0 );
        const double y = s.draw( "start_y", -15.0, 15.0 );
        const double support = s.draw( "support_y", -12.0, 12.0 );
        const double gap = s.draw( "defender_gap", 3.0, 8.0 );
        const double aside = s.draw( "defender_aside", -4.0, 4.0 );
        const Vector2D ball( dir * x, y );

        s.recover();

        // nobody else near the attack: the rest of both teams in our half
        int slot = 0;
        const vesk::GlobalPlayerObject * keeper = s.goalie( them );
        for ( const vesk::GlobalPlayerObject & p : s.world().players() )
        {
            const bool ours = ( p.side() == us && ( p.unum() == ATTACKER_1 || p.unum() == ATTACKER_2 ) );
            const bool theirs = ( p.side() == them && ( p.unum() == DEFENDER || &p == keeper ) );
            if ( ours || theirs ) continue;
            s.movePlayer( p.side(), p.unum(), Vector2D( -dir * 40.0, -30.0 + 6.0 * ( slot++ % 11 ) ), forward );
        }

        s.movePlayer( us, ATTACKER_1, ball - Vector2D( dir * 0.6, 0.0 ), forward );
        s.movePlayer( us, ATTACKER_2, Vector2D( dir * ( x + 6.0 ), std::max( -30.0, std::min( 30.0, y + support ) ) ),
                      forward );
        const Vector2D goal( dir * HALF_LENGTH, 0.0 );
        const Vector2D defender =
            ball + Vector2D::fromPolar( gap, ( goal - ball ).direction() ) + Vector2D( 0.0, aside );
        s.movePlayer( them, DEFENDER, defender, ( ball - defender ).direction() );
        s.movePlayer( them, keeper ? keeper->unum() : 1, Vector2D( dir * ( HALF_LENGTH - 0.5 ), 0.0 ),
                      AngleDeg( dir > 0.0 ? 180.0 : 0.0 ) );
        s.moveBall( ball );
        s.changeMode( vesk::PM_PlayOn );
        // the trajectories and the picture follow the four in play
        s.track( us, ATTACKER_1 );
        s.track( us, ATTACKER_2 );
        s.track( them, DEFENDER );
        s.track( them, keeper ? keeper->unum() : 1 );
    }
};

} // namespace

int
main( int argc, char ** argv )
{
    TwoOnOneDrill drill;
    vesk::EpisodeTrainer trainer( drill );
    return vesk::runEpisodes( trainer, argc, argv );
}
