// -*-c++-*-

/*!
  \file outcomes.cpp
  \brief How an episode ends: the outcome tests the library provides.
*/

#include "outcomes.h"

#include <vesk/simparam/server_param.h>

#include <cmath>
#include <utility>

namespace vesk {

namespace {

//! the side that scores in the goal at that side
SideID
scorer_of( const SideID goal )
{
    return ( goal == LEFT ? RIGHT : LEFT );
}

bool
side_matches( const SideID wanted, const SideID side )
{
    return wanted == NEUTRAL || wanted == side;
}

} // namespace

OutcomeTest::OutcomeTest( std::string label )
    : M_label( std::move( label ) )
{ }

OutcomeTest::~OutcomeTest() = default;

GoalTest::GoalTest( std::string label, const TeamSelector scorer )
    : OutcomeTest( std::move( label ) ),
      M_scorer( scorer )
{ }

bool
GoalTest::test( const EpisodeView & view, EpisodePlayer & who )
{
    const SideID wanted = view.side( M_scorer );

    bool goal = false;
    const SideID goal_side = view.goalCrossed();
    if ( goal_side != NEUTRAL )
    {
        goal = side_matches( wanted, scorer_of( goal_side ) );
    }
    else if ( view.refereeSpoke() && view.gameMode().type() == GameMode::GOAL )
    {
        // the referee's goal texts name the scoring side
        goal = side_matches( wanted, view.gameMode().side() );
    }

    if ( goal )
    {
        who = view.lastKicker();
    }
    return goal;
}

BallOutTest::BallOutTest( std::string label )
    : OutcomeTest( std::move( label ) )
{ }

bool
BallOutTest::test( const EpisodeView & view, EpisodePlayer & who )
{
    bool out = view.ballLeftField();
    if ( ! out && view.refereeSpoke() )
    {
        const GameMode::Type type = view.gameMode().type();
        out = ( type == GameMode::KICK_IN || type == GameMode::CORNER_KICK || type == GameMode::GOAL_KICK );
    }

    if ( out )
    {
        who = view.lastKicker();
    }
    return out;
}

GoalieCatchTest::GoalieCatchTest( std::string label, const TeamSelector team )
    : OutcomeTest( std::move( label ) ),
      M_team( team )
{ }

bool
GoalieCatchTest::test( const EpisodeView & view, EpisodePlayer & who )
{
    const SideID wanted = view.side( M_team );
    const Vector2D & ball = view.ballPos();

    // the goalie of the team nearest to the ball
    const GlobalPlayerObject * goalie = nullptr;
    double goalie_dist2 = 0.0;
    for ( const GlobalPlayerObject & p : view.world().players() )
    {
        if ( ! p.goalie() || ! side_matches( wanted, p.side() ) ) continue;
        const double d2 = p.pos().squaredDistance( ball );
        if ( ! goalie || d2 < goalie_dist2 )
        {
            goalie = &p;
            goalie_dist2 = d2;
        }
    }

    bool caught = false;
    if ( view.refereeSpoke() && view.gameMode().type() == GameMode::GOALIE_CATCH
         && view.time().cycle() > view.gameMode().time().cycle() )
    {
        // The catch is a goalie's command: the referee names it with the
        // cycle in which the command came, and the first picture that
        // shows it is that of the next cycle.  (A picture of the same cycle
        // that comes after the announcement came late, from before it.)
        // the referee's text names the goalie's side
        caught = side_matches( wanted, view.gameMode().side() );
        if ( caught && goalie && goalie->side() != view.gameMode().side() )
        {
            goalie = nullptr;
        }
    }
    else if ( goalie && view.ballVel().x == 0.0 && view.ballVel().y == 0.0 )
    {
        // a held ball lies still within the goalie's reach
        const ServerParam & SP = ServerParam::instance();
        const double reach = std::hypot( SP.catchableAreaL(), SP.catchableAreaW() * 0.5 );
        caught = goalie_dist2 <= reach * reach;
    }

    if ( caught && goalie )
    {
        who.side = goalie->side();
        who.unum = goalie->unum();
    }
    else if ( caught )
    {
        who.side = view.gameMode().side();
    }
    return caught;
}

KickableTest::KickableTest( std::string label, const TeamSelector team, const int unum, const bool skip_goalies )
    : OutcomeTest( std::move( label ) ),
      M_team( team ),
      M_unum( unum ),
      M_skip_goalies( skip_goalies )
{ }

bool
KickableTest::test( const EpisodeView & view, EpisodePlayer & who )
{
    const SideID wanted = view.side( M_team );
    for ( const GlobalPlayerObject * p : view.kickable() )
    {
        if ( ! side_matches( wanted, p->side() ) ) continue;
        if ( M_unum != 0 && p->unum() != M_unum ) continue;
        if ( M_skip_goalies && p->goalie() ) continue;
        who.side = p->side();
        who.unum = p->unum();
        return true;
    }
    return false;
}

BallStoppedTest::BallStoppedTest( std::string label, const double speed )
    : OutcomeTest( std::move( label ) ),
      M_speed( speed )
{ }

bool
BallStoppedTest::test( const EpisodeView & view, EpisodePlayer & )
{
    return view.ballVel().length() < M_speed;
}

FunctionTest::FunctionTest( std::string label, Function function )
    : OutcomeTest( std::move( label ) ),
      M_function( std::move( function ) )
{ }

bool
FunctionTest::test( const EpisodeView & view, EpisodePlayer & who )
{
    return M_function && M_function( view, who );
}

} // namespace vesk
