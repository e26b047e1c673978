// -*-c++-*-

/*!
  \file standin_referee.cpp
  \brief The referee of the stand-in: play modes and what they do to ball
  and players, goals, balls over the lines, set plays that nobody takes, a
  stuck ball, the pauses after goals and offences, and the end of the game.

  The rules, their order within a step, their waiting times and the texts
  are those of the real server with its referee on.
*/

#include "standin_referee.h"
#include "standin_pitch.h"

#include <algorithm>
#include <cmath>

namespace standin {

using namespace pitch;

namespace {

const char * const MODES[] = { "before_kick_off",
                               "time_over",
                               "play_on",
                               "kick_off_l",
                               "kick_off_r",
                               "kick_in_l",
                               "kick_in_r",
                               "free_kick_l",
                               "free_kick_r",
                               "corner_kick_l",
                               "corner_kick_r",
                               "goal_kick_l",
                               "goal_kick_r",
                               "goal_l",
                               "goal_r",
                               "drop_ball",
                               "offside_l",
                               "offside_r",
                               "penalty_kick_l",
                               "penalty_kick_r",
                               "first_half_over",
                               "pause",
                               "human_judge",
                               "foul_charge_l",
                               "foul_charge_r",
                               "foul_push_l",
                               "foul_push_r",
                               "foul_multiple_attack_l",
                               "foul_multiple_attack_r",
                               "foul_ballout_l",
                               "foul_ballout_r",
                               "back_pass_l",
                               "back_pass_r",
                               "free_kick_fault_l",
                               "free_kick_fault_r",
                               "catch_fault_l",
                               "catch_fault_r",
                               "indirect_free_kick_l",
                               "indirect_free_kick_r",
                               "penalty_setup_l",
                               "penalty_setup_r",
                               "penalty_ready_l",
                               "penalty_ready_r",
                               "penalty_taken_l",
                               "penalty_taken_r",
                               "penalty_miss_l",
                               "penalty_miss_r",
                               "penalty_score_l",
                               "penalty_score_r",
                               "illegal_defense_l",
                               "illegal_defense_r" };

//! steps the clock stands after a goal before the kick-off
constexpr long AFTER_GOAL_WAIT = 50;
//! steps the clock stands after an offence before the free kick
constexpr long AFTER_OFFENCE_WAIT = 30;
//! in the last steps of such a pause the offenders are sent away from the ball
constexpr long CLEAR_PLAYER_TIME = 5;

//! the side letter at the end of a mode text such as "offside_l"
char
mode_side( const std::string & mode )
{
    if ( mode.size() >= 2 && mode[mode.size() - 2] == '_' && ( mode.back() == 'l' || mode.back() == 'r' ) )
    {
        return mode.back();
    }
    return 0;
}

bool
is_goal_kick( const std::string & mode )
{
    return starts_with( mode, "goal_kick_" );
}

//! the set plays that a team takes with a kick and that time out into a drop ball
bool
is_free_kick_like( const std::string & mode )
{
    return starts_with( mode, "kick_off_" ) || starts_with( mode, "kick_in_" )
           || ( starts_with( mode, "free_kick_" ) && ! starts_with( mode, "free_kick_fault_" ) )
           || starts_with( mode, "corner_kick_" ) || starts_with( mode, "indirect_free_kick_" );
}

bool
is_after_goal( const std::string & mode )
{
    return mode == "goal_l" || mode == "goal_r";
}

/*!
  the nearest point on the border of the rectangle [left, right] x [top,
  bottom] for a point, the way the real server finds it: the nearer pair of
  edges first
*/
Vec
nearest_edge( const Vec & p, const double left, const double right, const double top, const double bottom )
{
    if ( std::min( std::fabs( p.x - left ), std::fabs( p.x - right ) )
         < std::min( std::fabs( p.y - top ), std::fabs( p.y - bottom ) ) )
    {
        return { std::fabs( p.x - left ) < std::fabs( p.x - right ) ? left : right,
                 std::min( std::max( p.y, top ), bottom ) };
    }
    return { std::min( std::max( p.x, left ), right ),
             std::fabs( p.y - top ) < std::fabs( p.y - bottom ) ? top : bottom };
}

//! the point at distance radius from centre in the direction of p
Vec
on_circle( const Vec & centre, const Vec & p, const double radius )
{
    Vec d = { p.x - centre.x, p.y - centre.y };
    if ( d.x == 0.0 && d.y == 0.0 ) d = { EPS, EPS };
    const double len = length( d );
    return { centre.x + d.x / len * radius, centre.y + d.y / len * radius };
}

} // namespace

Referee::Referee( FieldState & state, const ParamSet & params, const FieldMeasures & measures, Random & rng )
    : M_state( state ),
      M_params( params ),
      M_measures( measures ),
      M_rng( rng )
{ }

bool
Referee::isStoppedMode( const std::string & mode )
{
    return mode == "before_kick_off" || starts_with( mode, "goal_l" ) || starts_with( mode, "goal_r" )
           || starts_with( mode, "offside_" ) || starts_with( mode, "illegal_defense_" )
           || starts_with( mode, "foul_charge_" ) || starts_with( mode, "foul_push_" )
           || starts_with( mode, "back_pass_" ) || starts_with( mode, "free_kick_fault_" )
           || starts_with( mode, "catch_fault_" );
}

bool
Referee::isKnownMode( const std::string & mode )
{
    for ( const char * m : MODES )
    {
        if ( mode == m ) return true;
    }
    return false;
}

void
Referee::announce( const std::string & text, const long cycle, Said & said )
{
    Announcement a;
    a.cycle = cycle;
    a.text = text;
    said.push_back( a );
}

void
Referee::setMode( const std::string & mode, const long cycle, Said & said )
{
    M_state.mode = mode;
    M_state.mode_steps = 0;

    // only play on keeps the record of who touched or kicked the ball last
    if ( mode != "play_on" )
    {
        M_state.last_toucher = -1;
        M_state.own_kick = -1;
        M_state.last_kicker = -1;
        M_state.before_last_kicker = -1;
    }

    const char side = mode_side( mode );
    if ( is_free_kick_like( mode ) || is_goal_kick( mode ) )
    {
        M_state.kick_off_side = side;
        clearPlayersFromBall( other_side( side ) );
    }
    else if ( mode == "drop_ball" )
    {
        M_state.kick_off_side = 0;
        clearPlayersFromBall( 0 );
    }
    if ( starts_with( mode, "free_kick_fault_" ) || starts_with( mode, "catch_fault_" )
         || starts_with( mode, "back_pass_" ) )
    {
        M_state.catcher = -1;
    }

    // the mode after a goal is never announced: the goal text was
    if ( ! is_after_goal( mode ) ) announce( mode, cycle, said );
}

void
Referee::endPause( Said & said )
{
    ++M_state.mode_steps;
    const char side = mode_side( M_state.mode );
    if ( is_after_goal( M_state.mode ) )
    {
        if ( M_state.mode_steps <= AFTER_GOAL_WAIT ) return;
        // the team that conceded kicks off; everybody back to their own half
        M_state.placeBall( Vec() );
        setMode( std::string( "kick_off_" ) + other_side( side ), M_state.cycle, said );
        placePlayersInTheirField();
        return;
    }

    if ( M_state.mode_steps > AFTER_OFFENCE_WAIT - CLEAR_PLAYER_TIME ) clearPlayersFromBall( side );
    if ( M_state.mode_steps <= AFTER_OFFENCE_WAIT ) return;

    std::string next = "free_kick_";
    if ( starts_with( M_state.mode, "back_pass_" )
         || ( ( starts_with( M_state.mode, "foul_charge_" ) || starts_with( M_state.mode, "foul_push_" ) )
              && in_penalty_area( side, M_state.ball_pos, M_measures.ball_size ) ) )
    {
        next = "indirect_free_kick_";
    }
    setMode( next + other_side( side ), M_state.cycle, said );
}

void
Referee::judge( Said & said )
{
    // the end of the game comes before anything else of the step
    if ( M_state.cycle >= M_state.config.game_length )
    {
        announce( "time_up", M_state.cycle, said );
        setMode( "time_over", M_state.cycle, said );
        return;
    }

    // a ball that stays within a small area for too long is dropped
    if ( M_state.mode == "play_on" && M_measures.ball_stuck_area > 0.0 && M_measures.drop_ball_time > 0 )
    {
        if ( distance( M_state.ball_pos, M_state.stuck_pos ) <= M_measures.ball_stuck_area )
        {
            if ( ++M_state.stuck_steps >= M_measures.drop_ball_time )
            {
                M_state.stuck_pos = M_state.ball_pos;
                M_state.stuck_steps = 0;
                dropBall( M_state.ball_pos, M_state.cycle, said );
            }
        }
        else
        {
            M_state.stuck_pos = M_state.ball_pos;
            M_state.stuck_steps = 0;
        }
    }
    else
    {
        M_state.stuck_pos = M_state.ball_pos;
        M_state.stuck_steps = 0;
    }

    // at a kick-off every player stays in its own half
    if ( starts_with( M_state.mode, "kick_off_" ) && M_measures.kick_off_offside ) placePlayersInTheirField();

    judgeSetPlay( said );
    judgeTouchLines( said );

    // a goalie may hold the ball only inside its own penalty area
    if ( M_state.catcher >= 0 && ! is_after_goal( M_state.mode ) && M_state.mode != "time_over"
         && ! in_penalty_area( M_state.players[M_state.catcher].side, M_state.ball_pos, M_measures.ball_size ) )
    {
        const char side = M_state.players[M_state.catcher].side;
        Vec pos = move_out_of_penalty_area( side, truncate_to_pitch( M_state.ball_pos ) );
        M_state.catcher = -1;
        M_state.placeBall( pos );
        M_state.kick_off_side = other_side( side );
        setMode( std::string( "catch_fault_" ) + side, M_state.cycle, said );
    }
}

void
Referee::judgeSetPlay( Said & said )
{
    const std::string mode = M_state.mode;

    if ( is_goal_kick( mode ) )
    {
        // the attackers wait outside the penalty area; the ball is in play
        // once it leaves the area, else it is dropped after a while
        placePlayersForGoalKick( mode_side( mode ) );
        placePlayersInField();
        if ( ! in_penalty_area( 0, M_state.ball_pos, M_measures.ball_size ) )
        {
            setMode( "play_on", M_state.cycle, said );
        }
        else if ( M_measures.drop_ball_time > 0 && ++M_state.mode_steps >= M_measures.drop_ball_time )
        {
            dropBall( M_state.ball_pos, M_state.cycle, said );
        }
        return;
    }

    if ( mode != "play_on" && ( M_state.ball_vel.x != 0.0 || M_state.ball_vel.y != 0.0 ) )
    {
        // a moving ball is in play
        setMode( "play_on", M_state.cycle, said );
    }
    placePlayersInField();
    if ( mode != "play_on" ) clearPlayersFromBall( M_state.kick_off_side ? other_side( M_state.kick_off_side ) : 0 );

    if ( is_free_kick_like( mode ) && M_state.mode == mode && M_measures.drop_ball_time > 0
         && ++M_state.mode_steps >= M_measures.drop_ball_time )
    {
        dropBall( M_state.ball_pos, M_state.cycle, said );
    }
}

namespace {

/*!
  true when the ball crossed the goal line of the side ('l' the goal at
  negative x) between the goal posts since prev
*/
bool
cross_goal_line(
    const char goal_side, const Vec & prev, const Vec & cur, const double ball_size, const double goal_width )
{
    if ( prev.x == cur.x ) return false;
    const double line = HALF_LENGTH + ball_size;
    if ( std::fabs( cur.x ) <= line ) return false; // not over the line
    if ( std::fabs( prev.x ) > line ) return false; // over it already
    if ( goal_side == 'l' ? cur.x >= 0.0 : cur.x <= 0.0 ) return false;
    const double mouth = goal_width * 0.5 + GOAL_POST_RADIUS;
    if ( std::fabs( prev.y ) > mouth && std::fabs( prev.x ) > HALF_LENGTH ) return false;

    const double gradient = ( cur.y - prev.y ) / ( cur.x - prev.x );
    const double offset = prev.y - gradient * prev.x;
    const double x = goal_side == 'l' ? -line : line;
    return std::fabs( gradient * x + offset ) <= mouth;
}

} // namespace

void
Referee::judgeTouchLines( Said & said )
{
    const Vec ball = M_state.ball_pos;

    // goals: a ball held by the defending goalie never scores
    for ( const char goal_side : { 'l', 'r' } )
    {
        if ( std::fabs( ball.x ) <= HALF_LENGTH + M_measures.ball_size ) break;
        if ( M_state.catcher >= 0 && M_state.players[M_state.catcher].side != goal_side ) continue;
        if ( ! cross_goal_line( goal_side, M_state.prev_ball_pos, ball, M_measures.ball_size, M_measures.goal_width ) )
            continue;

        const char scorer = other_side( goal_side );
        // a goal counts for a team that has players
        int & score = scorer == 'l' ? M_state.score_l : M_state.score_r;
        if ( ( scorer == 'l' ? M_state.config.left_size : M_state.config.right_size ) > 0 ) ++score;
        announce( std::string( "goal_" ) + scorer + '_' + std::to_string( score ), M_state.cycle, said );
        M_state.placeBall( ball );
        M_state.kick_off_side = goal_side;
        setMode( std::string( "goal_" ) + scorer, M_state.cycle, said );
        return;
    }

    const char toucher = M_state.last_toucher >= 0 ? M_state.players[M_state.last_toucher].side : 0;
    if ( std::fabs( ball.x ) > HALF_LENGTH + M_measures.ball_size )
    {
        // over a goal line: a corner kick when the defenders touched it last
        const char defending = ball.x > 0.0 ? 'r' : 'l';
        if ( toucher == defending )
        {
            awardCornerKick( other_side( defending ), ball, said );
        }
        else if ( M_state.catcher < 0 )
        {
            awardGoalKick( defending, ball, said );
        }
    }
    else if ( std::fabs( ball.y ) > HALF_WIDTH + M_measures.ball_size )
    {
        // over a touch line: the other team throws in; a ball nobody
        // touched is dropped on the line
        if ( toucher == 0 )
        {
            dropBall( ball, M_state.cycle, said );
        }
        else
        {
            M_state.catcher = -1;
            M_state.placeBall( truncate_to_pitch( ball ) );
            setMode( std::string( "kick_in_" ) + other_side( toucher ), M_state.cycle, said );
        }
    }
}

void
Referee::dropBall( Vec pos, const long cycle, Said & said )
{
    M_state.catcher = -1;
    pos = move_out_of_penalty_area( 0, truncate_to_pitch( pos ) );
    M_state.placeBall( pos );
    setMode( "drop_ball", cycle, said );
    placePlayersInField();
    setMode( "play_on", cycle, said );
}

void
Referee::awardFreeKick( const char side, Vec pos, const long cycle, Said & said )
{
    pos = move_out_of_penalty_area( other_side( side ), truncate_to_pitch( pos ) );
    M_state.placeBall( pos );
    setMode( std::string( "free_kick_" ) + side, cycle, said );
}

void
Referee::awardGoalKick( const char side, Vec pos, Said & said )
{
    pos.y = pos.y > 0.0 ? GOAL_AREA_HALF_WIDTH : -GOAL_AREA_HALF_WIDTH;
    pos.x = side == 'l' ? -HALF_LENGTH + GOAL_AREA_LENGTH : HALF_LENGTH - GOAL_AREA_LENGTH;
    M_state.catcher = -1;
    M_state.placeBall( pos );
    setMode( std::string( "goal_kick_" ) + side, M_state.cycle, said );
}

void
Referee::awardCornerKick( const char side, Vec pos, Said & said )
{
    pos.y = pos.y > 0.0 ? HALF_WIDTH - M_measures.corner_kick_margin : -HALF_WIDTH + M_measures.corner_kick_margin;
    pos.x = side == 'l' ? HALF_LENGTH - M_measures.corner_kick_margin : -HALF_LENGTH + M_measures.corner_kick_margin;
    M_state.catcher = -1;
    M_state.placeBall( pos );
    setMode( std::string( "corner_kick_" ) + side, M_state.cycle, said );
}

void
Referee::touch( const int index, const double accel, const long cycle )
{
    // somebody else at the ball: the last kicker runs after it again
    if ( index != M_state.own_kick ) M_state.own_kick = -1;
    // touches beyond a goal line do not count; of two touches in one
    // cycle the stronger one does
    if ( std::fabs( M_state.ball_pos.x ) > HALF_LENGTH + M_measures.ball_size ) return;
    if ( M_state.last_touch_cycle < cycle
         || ( M_state.last_touch_cycle == cycle && M_state.last_touch_accel <= accel ) )
    {
        M_state.last_toucher = index;
        M_state.last_touch_cycle = cycle;
        M_state.last_touch_accel = accel;
    }
}

bool
Referee::isBackPass( const int goalie ) const
{
    // the referee's rule: a catch after a kick by the own team is a back
    // pass, unless the goalie kicked last right after an opponent
    if ( M_state.last_kicker < 0 ) return false;
    const char side = M_state.players[goalie].side;
    if ( M_state.players[M_state.last_kicker].side != side ) return false;
    if ( M_state.last_kicker == goalie && M_state.before_last_kicker >= 0
         && M_state.players[M_state.before_last_kicker].side != side )
    {
        return false;
    }
    return true;
}

void
Referee::clearPlayersFromBall( const char side )
{
    const std::string & mode = M_state.mode;
    const Vec ball = M_state.ball_pos;
    const bool short_distance = starts_with( mode, "illegal_defense_" ) || starts_with( mode, "back_pass_" )
                                || ( ( starts_with( mode, "foul_charge_" ) || starts_with( mode, "foul_push_" ) )
                                     && in_penalty_area( mode_side( mode ), ball, M_measures.ball_size ) );
    const double clear = short_distance ? GOAL_AREA_LENGTH : CENTRE_CIRCLE_RADIUS;
    const bool indirect = starts_with( mode, "back_pass_" ) || starts_with( mode, "foul_charge_" )
                          || starts_with( mode, "foul_push_" ) || starts_with( mode, "indirect_free_kick_" );
    const double max_x = HALF_LENGTH + MARGIN;
    const double max_y = HALF_WIDTH + MARGIN;
    const bool ball_at_corner = std::fabs( ball.x ) > max_x - clear && std::fabs( ball.y ) > max_y - clear;

    for ( Player & p : M_state.players )
    {
        if ( side != 0 && p.side != side ) continue;
        // defenders may stand on their goal line at an indirect free kick
        if ( indirect && std::fabs( p.pos.x ) >= HALF_LENGTH ) continue;

        const double size = typeOf( M_params, p ).player_size;
        const double r = clear + size;
        if ( distance( p.pos, ball ) > r ) continue;

        Vec np = on_circle( ball, p.pos, r + 1.0e-5 );
        if ( ball_at_corner && std::fabs( np.x ) > HALF_LENGTH && std::fabs( np.y ) > HALF_WIDTH )
        {
            np = { 2.0 * ball.x - np.x, 2.0 * ball.y - np.y };
        }
        if ( std::fabs( np.x ) > max_x )
        {
            const double c = std::max( -1.0, std::min( 1.0, ( max_x - std::fabs( ball.x ) ) / r ) );
            const double dy = std::fabs( r * std::sin( std::acos( c ) ) );
            np.x = np.x < 0.0 ? -max_x : max_x;
            np.y = ball.y + ( np.y < ball.y ? -dy - 1.0e-5 : dy + 1.0e-5 );
        }
        if ( std::fabs( np.y ) > max_y )
        {
            const double c = std::max( -1.0, std::min( 1.0, ( max_y - std::fabs( ball.y ) ) / r ) );
            const double dx = std::fabs( r * std::sin( std::acos( c ) ) );
            np.x = ball.x + ( np.x < ball.x ? -dx - 1.0e-5 : dx + 1.0e-5 );
            np.y = np.y < 0.0 ? -max_y : max_y;
        }
        if ( std::fabs( np.x ) > max_x || std::fabs( np.y ) > max_y )
        {
            np = { 2.0 * ball.x - np.x, 2.0 * ball.y - np.y };
        }
        p.pos = np;
    }
}

void
Referee::placePlayersForGoalKick( const char defending_side )
{
    const char attackers = other_side( defending_side );
    const double sign = defending_side == 'l' ? -1.0 : 1.0;
    const double inner = sign * ( HALF_LENGTH - PENALTY_AREA_LENGTH );
    const double outer = sign * HALF_LENGTH;
    for ( Player & p : M_state.players )
    {
        if ( p.side != attackers ) continue;
        const double size = typeOf( M_params, p ).player_size;
        const double left = std::min( inner, outer ) - size;
        const double right = std::max( inner, outer ) + size;
        const double top = -PENALTY_AREA_HALF_WIDTH - size;
        const double bottom = PENALTY_AREA_HALF_WIDTH + size;
        if ( p.pos.x < left || p.pos.x > right || p.pos.y < top || p.pos.y > bottom ) continue;

        Vec np = nearest_edge( p.pos, left, right, top, bottom );
        if ( sign * np.x >= HALF_LENGTH )
        {
            // not behind the goal line: to the front of the area
            np.x = sign * ( HALF_LENGTH - PENALTY_AREA_LENGTH - size );
        }
        p.pos = np;
    }
}

void
Referee::placePlayersInTheirField()
{
    const bool kick_off = starts_with( M_state.mode, "kick_off_" ) && M_measures.kick_off_offside;
    for ( Player & p : M_state.players )
    {
        const double size = typeOf( M_params, p ).player_size;
        const double sign = attack_sign( p.side );
        if ( sign * p.pos.x > 0.0 )
        {
            if ( kick_off )
            {
                p.pos.x = -sign * size;
            }
            else
            {
                p.pos = { -sign * M_rng.uniform( 0.0, HALF_LENGTH ), M_rng.uniform( -HALF_WIDTH, HALF_WIDTH ) };
            }
        }
        if ( p.side != M_state.kick_off_side && distance( p.pos, Vec() ) <= CENTRE_CIRCLE_RADIUS + size )
        {
            p.pos = on_circle( Vec(), p.pos, CENTRE_CIRCLE_RADIUS + size );
        }
    }
}

void
Referee::placePlayersInField()
{
    const double max_x = HALF_LENGTH + MARGIN;
    const double max_y = HALF_WIDTH + MARGIN;
    for ( Player & p : M_state.players )
    {
        if ( std::fabs( p.pos.x ) > max_x || std::fabs( p.pos.y ) > max_y )
        {
            p.pos = nearest_edge( p.pos, -max_x, max_x, -max_y, max_y );
        }
    }
}

} // namespace standin
