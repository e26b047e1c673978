// -*-c++-*-

/*!
  \file episode_view.cpp
  \brief What outcome tests and drills see of a running episode.
*/

#include "episode_view.h"

#include <vesk/simparam/server_param.h>

#include <algorithm>
#include <cmath>
#include <limits>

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
crossed_goal( const Vector2D & prev, const Vector2D & cur )
{
    if ( prev.x == cur.x )
    {
        return NEUTRAL;
    }
    const double line = goal_line_x();
    if ( std::fabs( cur.x ) <= line || std::fabs( prev.x ) > line )
    {
        return NEUTRAL;
    }
    const double mouth = half_mouth();
    if ( std::fabs( prev.y ) > mouth && std::fabs( prev.x ) > ServerParam::DEFAULT_PITCH_LENGTH * 0.5 )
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
    return std::fabs( p.x ) > goal_line_x() || std::fabs( p.y ) > touch_line_y();
}

/*!
  where the path from p (within the lines) along d first meets the
  referee's lines: p + t d with the smallest t >= 0; false when it never
  does (d is zero, or not a number).  The crossed coordinate is the
  line's own.
*/
bool
first_crossing( const Vector2D & p, const Vector2D & d, double * t, Vector2D * at )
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
earlier( const GameTime & a, const GameTime & b )
{
    return a.cycle() < b.cycle() || ( a.cycle() == b.cycle() && a.stopped() < b.stopped() );
}

} // namespace

SideID
EpisodeView::side( const TeamSelector team ) const
{
    switch ( team )
    {
    case TeamSelector::LEFT: return LEFT;
    case TeamSelector::RIGHT: return RIGHT;
    case TeamSelector::OURS: return M_our_side;
    case TeamSelector::THEIRS: return ( M_our_side == LEFT ? RIGHT : LEFT );
    case TeamSelector::EITHER:
    default: return NEUTRAL;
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
        return status != GlobalWorldModel::BALL_IN_LEFT_GOAL && status != GlobalWorldModel::BALL_IN_RIGHT_GOAL;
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
    return beyond_lines( predicted ) && crossed_goal( M_prev_ball_pos, predicted ) == NEUTRAL && ballVel().x == 0.0
           && ballVel().y == 0.0 && ballPos() != predicted;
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
                        && ( type == GameMode::KICK_IN || type == GameMode::CORNER_KICK || type == GameMode::GOAL_KICK
                             || type == GameMode::GOAL )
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

} // namespace vesk
