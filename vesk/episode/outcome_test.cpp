// -*-c++-*-

/*!
  \file outcome_test.cpp
  \brief How an episode ends: the view of a running episode and the
  outcome tests the library provides.
*/

#include "outcome_test.h"

#include <vesk/simparam/server_param.h>

#include <cmath>
#include <limits>
#include <utility>

namespace vesk {

namespace {

//! the goal line as the referee draws it: the pitch's end plus a ball size
double
goal_line_x()
{
    return ServerParam::DEFAULT_PITCH_LENGTH * 0.5 + ServerParam::instance().ballSize();
}

double
touch_line_y()
{
    return ServerParam::DEFAULT_PITCH_WIDTH * 0.5 + ServerParam::instance().ballSize();
}

//! half the goal mouth, posts included
double
half_mouth()
{
    return ServerParam::instance().goalWidth() * 0.5 + ServerParam::DEFAULT_GOAL_POST_RADIUS;
}

/*!
  the goal whose line the ball crossed between the posts on its way from
  prev to cur: LEFT (x < 0), RIGHT, or NEUTRAL.  This is the referee's
  rule: the ball is over the line now, was not over it before, and the
  straight path between the two points meets the line within the mouth.
*/
SideID
crossed_goal( const Vector2D & prev,
              const Vector2D & cur )
{
    if ( prev.x == cur.x )
    {
        return NEUTRAL;
    }
    const double line = goal_line_x();
    if ( std::fabs( cur.x ) <= line
         || std::fabs( prev.x ) > line )
    {
        return NEUTRAL;
    }
    const double mouth = half_mouth();
    if ( std::fabs( prev.y ) > mouth
         && std::fabs( prev.x ) > ServerParam::DEFAULT_PITCH_LENGTH * 0.5 )
    {
        // beside the goal already: only a path behind the post is left
        return NEUTRAL;
    }

    const double x = ( cur.x < 0.0 ? -line : line );
    const double gradient = ( cur.y - prev.y ) / ( cur.x - prev.x );
    const double y = prev.y + gradient * ( x - prev.x );
    if ( ! ( std::fabs( y ) <= mouth ) )
    {
        return NEUTRAL;
    }
    return ( cur.x < 0.0 ? LEFT : RIGHT );
}

bool
beyond_lines( const Vector2D & p )
{
    return std::fabs( p.x ) > goal_line_x()
        || std::fabs( p.y ) > touch_line_y();
}

/*!
  where the path from p (within the lines) along d first meets the
  referee's lines: p + t d with the smallest t >= 0; false when it never
  does (d is zero, or not a number).  The crossed coordinate is the
  line's own.
*/
bool
first_crossing( const Vector2D & p,
                const Vector2D & d,
                double * t,
                Vector2D * at )
{
    const double lx = goal_line_x();
    const double ly = touch_line_y();
    const double inf = std::numeric_limits< double >::infinity();
    const double tx = ( d.x > 0.0 ? ( lx - p.x ) / d.x : d.x < 0.0 ? ( -lx - p.x ) / d.x : inf );
    const double ty = ( d.y > 0.0 ? ( ly - p.y ) / d.y : d.y < 0.0 ? ( -ly - p.y ) / d.y : inf );
    const double best = std::max( 0.0, std::min( tx, ty ) );
    if ( ! std::isfinite( best ) )
    {
        return false;
    }
    *t = best;
    if ( tx <= ty )
    {
        at->assign( d.x > 0.0 ? lx : -lx, p.y + best * d.y );
    }
    else
    {
        at->assign( p.x + best * d.x, d.y > 0.0 ? ly : -ly );
    }
    return true;
}

//! a before b
bool
earlier( const GameTime & a,
         const GameTime & b )
{
    return a.cycle() < b.cycle()
        || ( a.cycle() == b.cycle() && a.stopped() < b.stopped() );
}

//! the side that scores in the goal at that side
SideID
scorer_of( const SideID goal )
{
    return ( goal == LEFT ? RIGHT : LEFT );
}

bool
side_matches( const SideID wanted,
              const SideID side )
{
    return wanted == NEUTRAL || wanted == side;
}

} // namespace

SideID
EpisodeView::side( const TeamSelector team ) const
{
    switch ( team ) {
    case TeamSelector::LEFT:
        return LEFT;
    case TeamSelector::RIGHT:
        return RIGHT;
    case TeamSelector::OURS:
        return M_our_side;
    case TeamSelector::THEIRS:
        return ( M_our_side == LEFT ? RIGHT : LEFT );
    case TeamSelector::EITHER:
    default:
        return NEUTRAL;
    }
}

SideID
EpisodeView::goalCrossed() const
{
    return crossed_goal( M_prev_ball_pos, ballPos() );
}

bool
EpisodeView::ballLeftField() const
{
    const Vector2D & ball = ballPos();
    if ( goalCrossed() != NEUTRAL )
    {
        return false;
    }

    if ( beyond_lines( ball ) )
    {
        // a ball resting in a goal went in, it did not go out
        const GlobalWorldModel::BallStatus status = M_world->getBallStatus();
        return status != GlobalWorldModel::BALL_IN_LEFT_GOAL
            && status != GlobalWorldModel::BALL_IN_RIGHT_GOAL;
    }

    // The referee puts a ball that went out back on the field at rest
    // (on the touch line, at the goal area or the corner) in the same step,
    // so the see_global never shows it outside.  Its path tells.
    return putBackInStep();
}

bool
EpisodeView::putBackInStep() const
{
    const Vector2D predicted = M_prev_ball_pos + M_prev_ball_vel;
    return beyond_lines( predicted )
        && crossed_goal( M_prev_ball_pos, predicted ) == NEUTRAL
        && ballVel().x == 0.0 && ballVel().y == 0.0
        && ballPos() != predicted;
}

bool
EpisodeView::ballExit( Vector2D * where ) const
{
    const Vector2D & prev = M_prev_ball_pos;
    const Vector2D & ball = ballPos();
    if ( beyond_lines( prev ) || ! std::isfinite( prev.x ) || ! std::isfinite( prev.y ) )
    {
        // it was outside already (or nowhere known): it cannot leave now
        return false;
    }
    double t = 0.0;
    if ( beyond_lines( ball ) )
    {
        // seen outside: where the straight path between the two crossed
        if ( ! first_crossing( prev, ball - prev, &t, where ) ) *where = ball;
        return true;
    }

    // put back in the same step: by its path, or by the referee's word
    const bool put_back = putBackInStep();
    const GameMode::Type type = gameMode().type();
    const bool placed = M_referee_spoke
        && ( type == GameMode::KICK_IN || type == GameMode::CORNER_KICK
             || type == GameMode::GOAL_KICK || type == GameMode::GOAL )
        && earlier( M_prev_time, gameMode().time() );
    if ( ! put_back && ! placed )
    {
        return false;
    }

    // along the last velocity, as far as the ball could have rolled since
    // (the velocity decays each cycle), with a quarter of a cycle for noise
    const long since = std::max( 1L, std::min( 1000L, M_time.cycle() - M_prev_time.cycle() ) );
    const double decay = ServerParam::instance().ballDecay();
    double reach = 0.0;
    double step = 1.0;
    for ( long i = 0; i < since; ++i )
    {
        reach += step;
        step *= decay;
    }
    Vector2D at;
    if ( first_crossing( prev, M_prev_ball_vel, &t, &at ) && t <= reach + 0.25 )
    {
        *where = at;
    }
    else
    {
        const double nan = std::numeric_limits< double >::quiet_NaN();
        where->assign( nan, nan );
    }
    return true;
}

//
// OutcomeTest
//

OutcomeTest::OutcomeTest( std::string label )
    : M_label( std::move( label ) )
{
}

OutcomeTest::~OutcomeTest() = default;

GoalTest::GoalTest( std::string label,
                    const TeamSelector scorer )
    : OutcomeTest( std::move( label ) ),
      M_scorer( scorer )
{
}

bool
GoalTest::test( const EpisodeView & view,
                EpisodePlayer & who )
{
    const SideID wanted = view.side( M_scorer );

    bool goal = false;
    const SideID goal_side = view.goalCrossed();
    if ( goal_side != NEUTRAL )
    {
        goal = side_matches( wanted, scorer_of( goal_side ) );
    }
    else if ( view.refereeSpoke()
              && view.gameMode().type() == GameMode::GOAL )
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
{
}

bool
BallOutTest::test( const EpisodeView & view,
                   EpisodePlayer & who )
{
    bool out = view.ballLeftField();
    if ( ! out && view.refereeSpoke() )
    {
        const GameMode::Type type = view.gameMode().type();
        out = ( type == GameMode::KICK_IN
                || type == GameMode::CORNER_KICK
                || type == GameMode::GOAL_KICK );
    }

    if ( out )
    {
        who = view.lastKicker();
    }
    return out;
}

GoalieCatchTest::GoalieCatchTest( std::string label,
                                  const TeamSelector team )
    : OutcomeTest( std::move( label ) ),
      M_team( team )
{
}

bool
GoalieCatchTest::test( const EpisodeView & view,
                       EpisodePlayer & who )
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
    if ( view.refereeSpoke()
         && view.gameMode().type() == GameMode::GOALIE_CATCH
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
    else if ( goalie
              && view.ballVel().x == 0.0 && view.ballVel().y == 0.0 )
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

KickableTest::KickableTest( std::string label,
                            const TeamSelector team,
                            const int unum,
                            const bool skip_goalies )
    : OutcomeTest( std::move( label ) ),
      M_team( team ),
      M_unum( unum ),
      M_skip_goalies( skip_goalies )
{
}

bool
KickableTest::test( const EpisodeView & view,
                    EpisodePlayer & who )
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

BallStoppedTest::BallStoppedTest( std::string label,
                                  const double speed )
    : OutcomeTest( std::move( label ) ),
      M_speed( speed )
{
}

bool
BallStoppedTest::test( const EpisodeView & view,
                       EpisodePlayer & )
{
    return view.ballVel().length() < M_speed;
}

FunctionTest::FunctionTest( std::string label,
                            Function function )
    : OutcomeTest( std::move( label ) ),
      M_function( std::move( function ) )
{
}

bool
FunctionTest::test( const EpisodeView & view,
                    EpisodePlayer & who )
{
    return M_function && M_function( view, who );
}

} // namespace vesk
