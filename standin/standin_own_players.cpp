// -*-c++-*-

/*!
  \file standin_own_players.cpp
  \brief What the stand-in's own players do: chase the ball, kick it
  towards the opponent goal or a teammate, and, as goalies, catch it.

  Kicks and catches follow the real server's physics: the kick rate falls
  with the ball's distance and direction from the body, a kick carries the
  kick_rand noise of the player's type, and a goalie catches a ball inside
  its catchable area with catch_probability, or else punches it back.
  Every random choice comes from the play's seeded generator.
*/

#include "standin_own_players.h"
#include "standin_pitch.h"

#include <algorithm>
#include <cmath>

namespace standin {

using namespace pitch;

namespace {

//! set plays that only the team named in the mode may take
bool
is_team_set_play( const std::string & mode )
{
    return starts_with( mode, "kick_off_" ) || starts_with( mode, "kick_in_" )
           || ( starts_with( mode, "free_kick_" ) && ! starts_with( mode, "free_kick_fault_" ) )
           || starts_with( mode, "corner_kick_" ) || starts_with( mode, "goal_kick_" )
           || starts_with( mode, "indirect_free_kick_" );
}

} // namespace

OwnPlayers::OwnPlayers(
    FieldState & state, const ParamSet & params, const FieldMeasures & measures, Random & rng, Referee & referee )
    : M_state( state ),
      M_params( params ),
      M_measures( measures ),
      M_rng( rng ),
      M_referee( referee )
{ }

bool
OwnPlayers::mayAct() const
{
    return M_state.mode == "play_on" || M_state.mode == "drop_ball" || is_team_set_play( M_state.mode );
}

Behaviour
OwnPlayers::behaviourOf( const Player & p ) const
{
    return p.side == 'l' ? M_state.config.left_behaviour : M_state.config.right_behaviour;
}

double
OwnPlayers::runSpeed( const Player & p ) const
{
    const PlayerTypeValues & t = typeOf( M_params, p );
    double speed = t.player_speed_max;
    if ( t.player_decay < 1.0 )
    {
        // the top speed full-power dashes reach
        speed = std::min( speed, M_measures.max_power * t.dash_power_rate * t.effort_max / ( 1.0 - t.player_decay ) );
    }
    if ( ! std::isfinite( speed ) || speed < 0.0 ) speed = 0.0;
    return std::min( speed, 10.0 );
}

bool
OwnPlayers::mayKick( const Player & p ) const
{
    if ( p.client.on || behaviourOf( p ) != Behaviour::KICK ) return false;
    // as in the real server a player reaches the ball up to and including
    // the edge of its kickable area
    if ( distance( p.pos, M_state.ball_pos ) > kickableArea( M_params, M_measures, p ) ) return false;
    if ( is_team_set_play( M_state.mode ) ) return M_state.mode.back() == p.side;
    return true;
}

void
OwnPlayers::commands( Said & said )
{
    // the clients' kicks of the cycle came before
    M_state.ball_accel = M_state.client_ball_accel;
    M_state.client_ball_accel = Vec();
    if ( ! mayAct() ) return;
    const long now = M_state.cycle;

    // goalies first: a caught ball is not kicked in the same cycle
    if ( M_state.mode == "play_on" && M_state.catcher < 0 )
    {
        for ( std::size_t i = 0; i < M_state.players.size(); ++i )
        {
            if ( M_state.players[i].client.on ) continue; // its client catches
            if ( tryCatch( static_cast< int >( i ), said ) ) return;
        }
    }

    bool kicked = false;
    bool kicked_l = false;
    bool kicked_r = false;
    for ( std::size_t i = 0; i < M_state.players.size(); ++i )
    {
        const Player & p = M_state.players[i];
        if ( ! mayKick( p ) ) continue;
        const Vec a = kickAccel( p );
        M_state.ball_accel.x += a.x;
        M_state.ball_accel.y += a.y;
        ++M_state.kicks;
        M_referee.touch( static_cast< int >( i ), length( a ), now );
        kicked = true;
        M_state.own_kick = static_cast< int >( i );
        ( p.side == 'l' ? kicked_l : kicked_r ) = true;
        if ( M_state.last_kicker != static_cast< int >( i ) )
        {
            M_state.before_last_kicker = M_state.last_kicker;
            M_state.last_kicker = static_cast< int >( i );
        }
    }
    if ( ! kicked ) return;
    if ( kicked_l && kicked_r )
    {
        // both teams at the ball: nobody passed it back
        M_state.last_kicker = -1;
        M_state.before_last_kicker = -1;
    }

    M_state.catcher = -1;
    M_state.ball_live = true;
    // a kick takes a set play, except a goal kick, which is taken when
    // the ball leaves the penalty area
    if ( M_state.mode != "play_on" && ! starts_with( M_state.mode, "goal_kick_" ) )
    {
        M_referee.setMode( "play_on", now, said );
    }
}

bool
OwnPlayers::tryCatch( const int index, Said & said )
{
    Player & p = M_state.players[index];
    if ( ! p.goalie || behaviourOf( p ) == Behaviour::STILL || p.catch_ban > 0 ) return false;
    // only inside its own penalty area, and never a pass back
    if ( ! in_penalty_area( p.side, M_state.ball_pos, M_measures.ball_size ) ) return false;
    if ( M_referee.isBackPass( index ) ) return false;

    // The catchable area is a rectangle catchable_area_l long and
    // catchable_area_w wide in the catch direction; the goalie turns it
    // towards the ball, or as far beside it as reaches it.
    const Vec rel = { M_state.ball_pos.x - p.pos.x, M_state.ball_pos.y - p.pos.y };
    const double dist = length( rel );
    const double half_width = M_measures.catch_width * 0.5;
    if ( dist > std::hypot( M_measures.catch_length, half_width ) ) return false;
    double catch_dir = std::atan2( rel.y, rel.x );
    if ( dist > M_measures.catch_length && dist > 0.0 )
    {
        catch_dir -= std::asin( std::min( 1.0, half_width / dist ) );
    }

    const long now = M_state.cycle;
    p.catch_ban = static_cast< int >( M_measures.catch_ban_cycle );
    if ( M_rng.chance( M_measures.catch_probability ) )
    {
        // the goalie steps to the ball and holds it in front of its body
        const double size = typeOf( M_params, p ).player_size;
        if ( dist > 0.0 )
        {
            const double step = dist - M_measures.ball_size - size;
            p.pos.x += rel.x / dist * step;
            p.pos.y += rel.y / dist * step;
            p.body = normalize_angle( degrees( std::atan2( rel.y, rel.x ) ) );
        }
        p.vel = Vec();
        ++M_state.catches;
        Referee::announce( std::string( "goalie_catch_ball_" ) + p.side, now, said );
        M_referee.touch( index, 0.0, now );
        M_referee.awardFreeKick( p.side, M_state.ball_pos, now, said );
        M_state.catcher = index;
        return true;
    }

    // a failed catch punches the ball back: its velocity mirrored in the
    // catch direction
    const double c = std::cos( catch_dir );
    const double s = std::sin( catch_dir );
    const Vec v = M_state.ball_vel;
    const double along = v.x * c + v.y * s;
    const double across = -v.x * s + v.y * c;
    const Vec mirrored = { -along * c - across * s, -along * s + across * c };
    M_state.ball_accel.x += mirrored.x - v.x;
    M_state.ball_accel.y += mirrored.y - v.y;
    M_referee.touch( index, 0.0, now );
    return false;
}

Vec
OwnPlayers::kickTarget( const Player & p, double * speed )
{
    const double sign = attack_sign( p.side );
    const Vec goal = { sign * HALF_LENGTH, 0.0 };
    if ( distance( M_state.ball_pos, goal ) <= M_state.config.shoot_distance )
    {
        // a shot at full speed, aimed within the spread around the goal centre
        *speed = M_measures.ball_speed_max;
        const double y = M_state.config.shot_spread > 0.0
                             ? M_rng.uniform( -M_state.config.shot_spread, M_state.config.shot_spread )
                             : 0.0;
        return { goal.x, y };
    }

    // a pass to the field player farthest ahead of the ball; the lower
    // number wins a tie
    const Player * best = nullptr;
    for ( const Player & q : M_state.players )
    {
        if ( q.side != p.side || q.goalie || &q == &p ) continue;
        if ( sign * q.pos.x <= sign * M_state.ball_pos.x + 1.0 ) continue;
        if ( ! best || sign * q.pos.x > sign * best->pos.x ) best = &q;
    }
    if ( best )
    {
        // fast enough to roll a few metres past the receiver
        const double d = distance( M_state.ball_pos, best->pos );
        *speed = std::max( 1.0, std::min( M_measures.ball_speed_max, ( d + 3.0 ) * ( 1.0 - M_measures.ball_decay ) ) );
        return best->pos;
    }

    // nobody ahead: a long ball towards the goal
    *speed = M_measures.ball_speed_max;
    return goal;
}

Vec
OwnPlayers::kickAccel( const Player & p )
{
    const PlayerTypeValues & t = typeOf( M_params, p );
    const Vec rel = { M_state.ball_pos.x - p.pos.x, M_state.ball_pos.y - p.pos.y };
    const double dist = length( rel );
    const double dir_diff =
        dist > 0.0 ? std::fabs( normalize_angle( degrees( std::atan2( rel.y, rel.x ) ) - p.body ) ) : 0.0;
    const double dist_ball = dist - t.player_size - M_measures.ball_size;
    const double margin = t.kickable_margin > 0.0 ? t.kickable_margin : 0.7;
    const double rate = M_measures.kick_power_rate * ( 1.0 - 0.25 * dir_diff / 180.0 - 0.25 * dist_ball / margin );
    if ( ! ( rate > 0.0 ) ) return Vec();

    // the acceleration that gives the ball the wanted velocity, as far as
    // full power reaches
    double speed = 0.0;
    const Vec target = kickTarget( p, &speed );
    Vec to = { target.x - M_state.ball_pos.x, target.y - M_state.ball_pos.y };
    double to_len = length( to );
    if ( to_len <= 0.0 )
    {
        to = polar( 1.0, radians( p.body ) );
        to_len = 1.0;
    }
    Vec a = { to.x / to_len * speed - M_state.ball_vel.x, to.y / to_len * speed - M_state.ball_vel.y };
    const double need = length( a );
    const double most = M_measures.max_power * rate;
    double power = need / rate;
    if ( need > most )
    {
        a.x *= most / need;
        a.y *= most / need;
        power = M_measures.max_power;
    }

    // the kick noise of the real server
    const double pos_rate = 0.5 + 0.25 * ( dir_diff / 180.0 + dist_ball / margin );
    const double speed_rate =
        0.5 + 0.5 * ( length( M_state.ball_vel ) / ( M_measures.ball_speed_max * M_measures.ball_decay ) );
    const double max_rand = std::max( 0.0, t.kick_rand ) * ( power / M_measures.max_power ) * ( pos_rate + speed_rate );
    const double r = M_rng.uniform( 0.0, max_rand );
    const double th = M_rng.uniform( -PI, PI );
    const Vec noise = polar( r, th );
    a.x += noise.x;
    a.y += noise.y;
    return a;
}

void
OwnPlayers::move()
{
    for ( std::size_t i = 0; i < M_state.players.size(); ++i )
    {
        Player & p = M_state.players[i];
        if ( p.client.on ) continue; // moved by the server's model below
        p.vel = Vec();
        if ( ! M_state.ball_live || behaviourOf( p ) == Behaviour::STILL ) continue;
        // a goalie holding the ball stays; a kicker leaves its kick to the others
        if ( static_cast< int >( i ) == M_state.catcher || static_cast< int >( i ) == M_state.own_kick ) continue;
        // a goalie leaves its place only for a ball in its own penalty area
        if ( p.goalie && ! in_penalty_area( p.side, M_state.ball_pos, M_measures.ball_size ) ) continue;

        const double dx = M_state.ball_pos.x - p.pos.x;
        const double dy = M_state.ball_pos.y - p.pos.y;
        const double dist = std::hypot( dx, dy );
        if ( dist <= 0.0 ) continue;
        p.body = normalize_angle( degrees( std::atan2( dy, dx ) ) );

        // stop well inside the kickable area
        const double stop = 0.5 * kickableArea( M_params, M_measures, p );
        if ( dist <= stop ) continue;
        const double len = std::min( runSpeed( p ), dist - stop );
        p.vel = { dx / dist * len, dy / dist * len };
        p.pos.x += p.vel.x;
        p.pos.y += p.vel.y;
    }
}

} // namespace standin
