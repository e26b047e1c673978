// -*-c++-*-

/*!
  \file standin_players.cpp
  \brief What the stand-in's players do: chase the ball, kick it towards
  the opponent goal or a teammate, and, as goalies, catch it; and how the
  ball moves.

  Kicks and catches follow the real server's physics: the kick rate falls
  with the ball's distance and direction from the body, the ball takes at
  most ball_accel_max per cycle and never exceeds ball_speed_max, a kick
  carries the kick_rand noise of the player's type, and a goalie catches a
  ball inside its catchable area with catch_probability, or else punches
  it back. Every random choice comes from the field's seeded generator.
*/

#include "standin_field.h"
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

double
degrees( const double rad )
{
    return rad * 180.0 / PI;
}

double
radians( const double deg )
{
    return deg * PI / 180.0;
}

}

bool
Field::playersMayAct() const
{
    return M_mode == "play_on" || M_mode == "drop_ball" || is_team_set_play( M_mode );
}

bool
Field::mayKick( const Player & p ) const
{
    if ( p.client.on || behaviourOf( p ) != Behaviour::KICK ) return false;
    // as in the real server a player reaches the ball up to and including
    // the edge of its kickable area
    if ( distance( p.pos, M_ball_pos ) > kickableArea( p ) ) return false;
    if ( is_team_set_play( M_mode ) ) return M_mode.back() == p.side;
    return true;
}

void
Field::playerCommands( Said & said )
{
    // the clients' kicks of the cycle came before
    M_ball_accel = M_client_ball_accel;
    M_client_ball_accel = Vec();
    if ( ! playersMayAct() ) return;
    const long now = M_cycle;

    // goalies first: a caught ball is not kicked in the same cycle
    if ( M_mode == "play_on" && M_catcher < 0 )
    {
        for ( std::size_t i = 0; i < M_players.size(); ++i )
        {
            if ( M_players[i].client.on ) continue; // its client catches
            if ( tryCatch( static_cast< int >( i ), said ) ) return;
        }
    }

    bool kicked = false;
    bool kicked_l = false;
    bool kicked_r = false;
    for ( std::size_t i = 0; i < M_players.size(); ++i )
    {
        const Player & p = M_players[i];
        if ( ! mayKick( p ) ) continue;
        const Vec a = kickAccel( p );
        M_ball_accel.x += a.x;
        M_ball_accel.y += a.y;
        ++M_kicks;
        touch( static_cast< int >( i ), length( a ), now );
        kicked = true;
        M_own_kick = static_cast< int >( i );
        ( p.side == 'l' ? kicked_l : kicked_r ) = true;
        if ( M_last_kicker != static_cast< int >( i ) )
        {
            M_before_last_kicker = M_last_kicker;
            M_last_kicker = static_cast< int >( i );
        }
    }
    if ( ! kicked ) return;
    if ( kicked_l && kicked_r )
    {
        // both teams at the ball: nobody passed it back
        M_last_kicker = -1;
        M_before_last_kicker = -1;
    }

    M_catcher = -1;
    M_ball_live = true;
    // a kick takes a set play, except a goal kick, which is taken when
    // the ball leaves the penalty area
    if ( M_mode != "play_on" && ! starts_with( M_mode, "goal_kick_" ) )
    {
        setMode( "play_on", now, said );
    }
}

bool
Field::tryCatch( const int index,
                 Said & said )
{
    Player & p = M_players[index];
    if ( ! p.goalie || behaviourOf( p ) == Behaviour::STILL || p.catch_ban > 0 ) return false;
    // only inside its own penalty area, and never a pass back
    if ( ! in_penalty_area( p.side, M_ball_pos, M_ball_size ) ) return false;
    if ( isBackPass( index ) ) return false;

    // The catchable area is a rectangle catchable_area_l long and
    // catchable_area_w wide in the catch direction; the goalie turns it
    // towards the ball, or as far beside it as reaches it.
    const Vec rel = { M_ball_pos.x - p.pos.x, M_ball_pos.y - p.pos.y };
    const double dist = length( rel );
    const double half_width = M_catch_width * 0.5;
    if ( dist > std::hypot( M_catch_length, half_width ) ) return false;
    double catch_dir = std::atan2( rel.y, rel.x );
    if ( dist > M_catch_length && dist > 0.0 )
    {
        catch_dir -= std::asin( std::min( 1.0, half_width / dist ) );
    }

    const long now = M_cycle;
    p.catch_ban = static_cast< int >( M_catch_ban_cycle );
    if ( M_rng.chance( M_catch_probability ) )
    {
        // the goalie steps to the ball and holds it in front of its body
        const double size = typeOf( p ).player_size;
        if ( dist > 0.0 )
        {
            const double step = dist - M_ball_size - size;
            p.pos.x += rel.x / dist * step;
            p.pos.y += rel.y / dist * step;
            p.body = normalize_angle( degrees( std::atan2( rel.y, rel.x ) ) );
        }
        p.vel = Vec();
        ++M_catches;
        announce( std::string( "goalie_catch_ball_" ) + p.side, now, said );
        touch( index, 0.0, now );
        awardFreeKick( p.side, M_ball_pos, now, said );
        M_catcher = index;
        return true;
    }

    // a failed catch punches the ball back: its velocity mirrored in the
    // catch direction
    const double c = std::cos( catch_dir );
    const double s = std::sin( catch_dir );
    const Vec v = M_ball_vel;
    const double along = v.x * c + v.y * s;
    const double across = -v.x * s + v.y * c;
    const Vec mirrored = { -along * c - across * s, -along * s + across * c };
    M_ball_accel.x += mirrored.x - v.x;
    M_ball_accel.y += mirrored.y - v.y;
    touch( index, 0.0, now );
    return false;
}

bool
Field::isBackPass( const int goalie ) const
{
    // the referee's rule: a catch after a kick by the own team is a back
    // pass, unless the goalie kicked last right after an opponent
    if ( M_last_kicker < 0 ) return false;
    const char side = M_players[goalie].side;
    if ( M_players[M_last_kicker].side != side ) return false;
    if ( M_last_kicker == goalie && M_before_last_kicker >= 0
         && M_players[M_before_last_kicker].side != side )
    {
        return false;
    }
    return true;
}

Vec
Field::kickTarget( const Player & p,
                   double * speed )
{
    const double sign = attack_sign( p.side );
    const Vec goal = { sign * HALF_LENGTH, 0.0 };
    if ( distance( M_ball_pos, goal ) <= M_config.shoot_distance )
    {
        // a shot at full speed, aimed within the spread around the goal centre
        *speed = M_ball_speed_max;
        const double y = M_config.shot_spread > 0.0
            ? M_rng.uniform( -M_config.shot_spread, M_config.shot_spread ) : 0.0;
        return { goal.x, y };
    }

    // a pass to the field player farthest ahead of the ball; the lower
    // number wins a tie
    const Player * best = nullptr;
    for ( const Player & q : M_players )
    {
        if ( q.side != p.side || q.goalie || &q == &p ) continue;
        if ( sign * q.pos.x <= sign * M_ball_pos.x + 1.0 ) continue;
        if ( ! best || sign * q.pos.x > sign * best->pos.x ) best = &q;
    }
    if ( best )
    {
        // fast enough to roll a few metres past the receiver
        const double d = distance( M_ball_pos, best->pos );
        *speed = std::max( 1.0, std::min( M_ball_speed_max, ( d + 3.0 ) * ( 1.0 - M_ball_decay ) ) );
        return best->pos;
    }

    // nobody ahead: a long ball towards the goal
    *speed = M_ball_speed_max;
    return goal;
}

Vec
Field::kickAccel( const Player & p )
{
    const PlayerTypeValues & t = typeOf( p );
    const Vec rel = { M_ball_pos.x - p.pos.x, M_ball_pos.y - p.pos.y };
    const double dist = length( rel );
    const double dir_diff = dist > 0.0
        ? std::fabs( normalize_angle( degrees( std::atan2( rel.y, rel.x ) ) - p.body ) ) : 0.0;
    const double dist_ball = dist - t.player_size - M_ball_size;
    const double margin = t.kickable_margin > 0.0 ? t.kickable_margin : 0.7;
    const double rate = M_kick_power_rate
        * ( 1.0 - 0.25 * dir_diff / 180.0 - 0.25 * dist_ball / margin );
    if ( ! ( rate > 0.0 ) ) return Vec();

    // the acceleration that gives the ball the wanted velocity, as far as
    // full power reaches
    double speed = 0.0;
    const Vec target = kickTarget( p, &speed );
    Vec to = { target.x - M_ball_pos.x, target.y - M_ball_pos.y };
    double to_len = length( to );
    if ( to_len <= 0.0 )
    {
        to = polar( 1.0, radians( p.body ) );
        to_len = 1.0;
    }
    Vec a = { to.x / to_len * speed - M_ball_vel.x, to.y / to_len * speed - M_ball_vel.y };
    const double need = length( a );
    const double most = M_max_power * rate;
    double power = need / rate;
    if ( need > most )
    {
        a.x *= most / need;
        a.y *= most / need;
        power = M_max_power;
    }

    // the kick noise of the real server
    const double pos_rate = 0.5 + 0.25 * ( dir_diff / 180.0 + dist_ball / margin );
    const double speed_rate = 0.5 + 0.5 * ( length( M_ball_vel ) / ( M_ball_speed_max * M_ball_decay ) );
    const double max_rand = std::max( 0.0, t.kick_rand ) * ( power / M_max_power ) * ( pos_rate + speed_rate );
    const double r = M_rng.uniform( 0.0, max_rand );
    const double th = M_rng.uniform( -PI, PI );
    const Vec noise = polar( r, th );
    a.x += noise.x;
    a.y += noise.y;
    return a;
}

void
Field::moveBallOneStep()
{
    if ( M_config.server_models )
    {
        // the real server's step of the ball: the push limited to
        // ball_accel_max, the speed of a pushed ball to ball_speed_max,
        // noise in proportion to the speed, then move and decay
        const Vec a = M_ball_accel;
        if ( a.x != 0.0 || a.y != 0.0 )
        {
            double r = std::sqrt( a.x * a.x + a.y * a.y );
            const double k = r > M_ball_accel_max ? M_ball_accel_max / r : 1.0;
            M_ball_vel.x += a.x * k;
            M_ball_vel.y += a.y * k;
            r = std::sqrt( M_ball_vel.x * M_ball_vel.x + M_ball_vel.y * M_ball_vel.y );
            if ( r > M_ball_speed_max )
            {
                M_ball_vel.x *= M_ball_speed_max / r;
                M_ball_vel.y *= M_ball_speed_max / r;
            }
        }
        M_ball_accel = Vec();
        const double speed = std::sqrt( M_ball_vel.x * M_ball_vel.x + M_ball_vel.y * M_ball_vel.y );
        const double most = M_models.ball_rand * speed;
        const double r = most < 1.0e-10 ? most * 0.5 : M_model_rng.uniform( 0.0, most );
        const Vec noise = polar( r, M_model_rng.uniform( -PI, PI ) );
        M_ball_vel.x += noise.x;
        M_ball_vel.y += noise.y;
        M_ball_pos.x += M_ball_vel.x;
        M_ball_pos.y += M_ball_vel.y;
        M_ball_vel.x *= M_ball_decay;
        M_ball_vel.y *= M_ball_decay;
        if ( ! std::isfinite( M_ball_pos.x ) || ! std::isfinite( M_ball_pos.y )
             || ! std::isfinite( M_ball_vel.x ) || ! std::isfinite( M_ball_vel.y ) )
        {
            placeBall( Vec() );
        }
        return;
    }

    const double accel = length( M_ball_accel );
    if ( accel > 0.0 )
    {
        const double k = accel > M_ball_accel_max ? M_ball_accel_max / accel : 1.0;
        M_ball_vel.x += M_ball_accel.x * k;
        M_ball_vel.y += M_ball_accel.y * k;
    }
    M_ball_accel = Vec();

    // speed limit, move, decay
    const double speed = length( M_ball_vel );
    if ( speed > M_ball_speed_max )
    {
        M_ball_vel.x *= M_ball_speed_max / speed;
        M_ball_vel.y *= M_ball_speed_max / speed;
    }
    M_ball_pos.x += M_ball_vel.x;
    M_ball_pos.y += M_ball_vel.y;
    M_ball_vel.x *= M_ball_decay;
    M_ball_vel.y *= M_ball_decay;
}

void
Field::movePlayers()
{
    for ( std::size_t i = 0; i < M_players.size(); ++i )
    {
        Player & p = M_players[i];
        if ( p.client.on ) continue; // moved by the server's model below
        p.vel = Vec();
        if ( ! M_ball_live || behaviourOf( p ) == Behaviour::STILL ) continue;
        // a goalie holding the ball stays; a kicker leaves its kick to the others
        if ( static_cast< int >( i ) == M_catcher || static_cast< int >( i ) == M_own_kick ) continue;
        // a goalie leaves its place only for a ball in its own penalty area
        if ( p.goalie && ! in_penalty_area( p.side, M_ball_pos, M_ball_size ) ) continue;

        const double dx = M_ball_pos.x - p.pos.x;
        const double dy = M_ball_pos.y - p.pos.y;
        const double dist = std::hypot( dx, dy );
        if ( dist <= 0.0 ) continue;
        p.body = normalize_angle( degrees( std::atan2( dy, dx ) ) );

        // stop well inside the kickable area
        const double stop = 0.5 * kickableArea( p );
        if ( dist <= stop ) continue;
        const double len = std::min( playerSpeed( p ), dist - stop );
        p.vel = { dx / dist * len, dy / dist * len };
        p.pos.x += p.vel.x;
        p.pos.y += p.vel.y;
    }

    // the clients' players, then everybody pushed apart, as the real server moves them
    moveClients();
    collisions();

    // a held ball stays in front of its goalie
    if ( M_catcher >= 0 )
    {
        const Player & g = M_players[M_catcher];
        const Vec front = polar( typeOf( g ).player_size + M_ball_size, radians( g.body ) );
        M_ball_pos = { g.pos.x + front.x, g.pos.y + front.y };
    }
}

}
