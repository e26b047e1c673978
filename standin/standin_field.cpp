// -*-c++-*-

/*!
  \file standin_field.cpp
  \brief The field's state, its clock and the trainer's operations on it.
*/

#include "standin_field.h"
#include "standin_pitch.h"

#include <algorithm>
#include <cmath>

namespace standin {

using namespace pitch;

namespace {

//! trainer moves land within the pitch plus this margin
constexpr double MOVE_MARGIN = 10.0;
//! largest speed a trainer move may give, metres per cycle
constexpr double MOVE_SPEED_LIMIT = 100.0;

const char * const MODES[] = {
    "before_kick_off", "time_over", "play_on", "kick_off_l", "kick_off_r",
    "kick_in_l", "kick_in_r", "free_kick_l", "free_kick_r", "corner_kick_l",
    "corner_kick_r", "goal_kick_l", "goal_kick_r", "goal_l", "goal_r", "drop_ball",
    "offside_l", "offside_r", "penalty_kick_l", "penalty_kick_r", "first_half_over",
    "pause", "human_judge", "foul_charge_l", "foul_charge_r", "foul_push_l",
    "foul_push_r", "foul_multiple_attack_l", "foul_multiple_attack_r",
    "foul_ballout_l", "foul_ballout_r", "back_pass_l", "back_pass_r",
    "free_kick_fault_l", "free_kick_fault_r", "catch_fault_l", "catch_fault_r",
    "indirect_free_kick_l", "indirect_free_kick_r", "penalty_setup_l",
    "penalty_setup_r", "penalty_ready_l", "penalty_ready_r", "penalty_taken_l",
    "penalty_taken_r", "penalty_miss_l", "penalty_miss_r", "penalty_score_l",
    "penalty_score_r", "illegal_defense_l", "illegal_defense_r"
};

//! the field's own generator: a stream apart from the one of the faults
std::uint32_t
field_seed( const std::uint32_t seed )
{
    return seed ^ 0x5bd1e995u;
}

//! the noise of the server's models: a stream apart from the play's
std::uint32_t
model_seed( const std::uint32_t seed )
{
    return seed ^ 0x27d4eb2fu;
}

}

const char *
behaviourName( const Behaviour b )
{
    switch ( b ) {
    case Behaviour::KICK: return "kick";
    case Behaviour::STILL: return "still";
    default: return "chase";
    }
}

bool
parseBehaviour( const std::string & text,
                Behaviour * out )
{
    for ( const Behaviour b : { Behaviour::CHASE, Behaviour::KICK, Behaviour::STILL } )
    {
        if ( text == behaviourName( b ) )
        {
            *out = b;
            return true;
        }
    }
    return false;
}

std::string
formatCoord( const double value )
{
    double r = std::round( value * 10000.0 ) / 10000.0;
    if ( r == 0.0 || ! std::isfinite( r ) ) r = 0.0; // no "-0", never "nan"
    return formatNumber( r );
}

Field::Field( const ParamSet & params,
              const FieldConfig & config )
    : M_params( params ),
      M_config( config ),
      M_rng( field_seed( config.seed ) ),
      M_model_rng( model_seed( config.seed ) )
{
    const ParamList & s = params.server();
    M_ball_decay = s.number( "ball_decay", 0.94 );
    M_ball_speed_max = s.number( "ball_speed_max", 3.0 );
    M_ball_accel_max = s.number( "ball_accel_max", 2.7 );
    M_ball_size = s.number( "ball_size", 0.085 );
    M_goal_width = s.number( "goal_width", 14.02 );
    M_kick_power_rate = s.number( "kick_power_rate", 0.027 );
    M_max_power = s.number( "maxpower", 100.0 );
    M_catch_length = s.number( "catchable_area_l", 1.2 );
    M_catch_width = s.number( "catchable_area_w", 1.0 );
    M_catch_probability = s.number( "catch_probability", 1.0 );
    M_catch_ban_cycle = static_cast< long >( s.number( "catch_ban_cycle", 5 ) );
    M_corner_kick_margin = s.number( "ckick_margin", 1.0 );
    M_ball_stuck_area = s.number( "ball_stuck_area", 3.0 );
    M_kick_off_offside = s.number( "forbid_kick_off_offside", 1.0 ) != 0.0;
    M_drop_ball_time = static_cast< long >( s.number( "drop_ball_time", 100 ) );
    // a decay of 1 or more would never stop the ball
    if ( ! ( M_ball_decay >= 0.0 && M_ball_decay < 1.0 ) ) M_ball_decay = 0.94;
    if ( ! ( M_ball_speed_max > 0.0 ) ) M_ball_speed_max = 3.0;
    if ( ! ( M_ball_accel_max > 0.0 ) ) M_ball_accel_max = 2.7;
    if ( ! ( M_ball_size >= 0.0 && M_ball_size < 10.0 ) ) M_ball_size = 0.085;
    if ( ! ( M_max_power > 0.0 && M_max_power < 1.0e6 ) ) M_max_power = 100.0;
    if ( ! ( M_kick_power_rate >= 0.0 && M_kick_power_rate < 10.0 ) ) M_kick_power_rate = 0.027;
    if ( ! ( M_catch_length >= 0.0 && M_catch_length < 100.0 ) ) M_catch_length = 1.2;
    if ( ! ( M_catch_width >= 0.0 && M_catch_width < 100.0 ) ) M_catch_width = 1.0;
    if ( ! ( M_corner_kick_margin >= 0.0 && M_corner_kick_margin < HALF_WIDTH ) ) M_corner_kick_margin = 1.0;
    M_catch_ban_cycle = std::max( 0L, std::min( 1000000L, M_catch_ban_cycle ) );
    M_drop_ball_time = std::max( 0L, std::min( 100000000L, M_drop_ball_time ) );
    if ( ! std::isfinite( M_config.shoot_distance ) ) M_config.shoot_distance = 25.0;
    if ( ! ( M_config.shot_spread >= 0.0 && M_config.shot_spread < 100.0 ) ) M_config.shot_spread = 0.0;

    readModels();

    M_config.left_size = std::max( 0, std::min( 11, M_config.left_size ) );
    M_config.right_size = std::max( 0, std::min( 11, M_config.right_size ) );

    // Default line-up: the left number 1 stands next to the centre spot as
    // a kick-off taker (so a trainer finds a kickable ball at once), the
    // others spread over their own half.
    for ( int side = 0; side < 2; ++side )
    {
        const char s_char = side == 0 ? 'l' : 'r';
        const int size = side == 0 ? M_config.left_size : M_config.right_size;
        const int goalie = side == 0 ? M_config.left_goalie : M_config.right_goalie;
        const double sign = side == 0 ? -1.0 : 1.0;
        for ( int unum = 1; unum <= size; ++unum )
        {
            Player p;
            p.side = s_char;
            p.unum = unum;
            p.goalie = ( unum == goalie );
            if ( p.goalie )
            {
                p.pos = { sign * 50.0, 0.0 };
            }
            else if ( side == 0 && unum == 1 )
            {
                p.pos = { -0.5, 0.0 };
            }
            else if ( unum == 1 )
            {
                // a right number 1 that does not keep goal
                p.pos = { sign * 10.0, 6.0 };
            }
            else
            {
                // rows of three at 10 m, 18 m, 26 m, ... from the centre line
                const int k = unum - 2;
                const double rows[] = { 0.0, -12.0, 12.0 };
                p.pos = { sign * ( 10.0 + 8.0 * ( k / 3 ) ), rows[k % 3] };
            }
            p.body = side == 0 ? 0.0 : 180.0;
            M_players.push_back( p );
        }
    }
    for ( const Placement & pl : M_config.placements )
    {
        for ( Player & p : M_players )
        {
            if ( p.side == pl.side && p.unum == pl.unum )
            {
                p.pos.x = clamp_abs( pl.pos.x, HALF_LENGTH + MOVE_MARGIN );
                p.pos.y = clamp_abs( pl.pos.y, HALF_WIDTH + MOVE_MARGIN );
            }
        }
    }
}

bool
Field::isStoppedMode( const std::string & mode )
{
    return mode == "before_kick_off"
        || starts_with( mode, "goal_l" ) || starts_with( mode, "goal_r" )
        || starts_with( mode, "offside_" )
        || starts_with( mode, "illegal_defense_" )
        || starts_with( mode, "foul_charge_" )
        || starts_with( mode, "foul_push_" )
        || starts_with( mode, "back_pass_" )
        || starts_with( mode, "free_kick_fault_" )
        || starts_with( mode, "catch_fault_" );
}

bool
Field::isKnownMode( const std::string & mode )
{
    for ( const char * m : MODES )
    {
        if ( mode == m ) return true;
    }
    return false;
}

namespace {

std::vector< std::string >
texts( const Field::Said & said )
{
    std::vector< std::string > out;
    for ( const Announcement & a : said ) out.push_back( a.text );
    return out;
}

void
append( std::vector< std::string > & to, const Field::Said & said )
{
    const std::vector< std::string > t = texts( said );
    to.insert( to.end(), t.begin(), t.end() );
}

}

void
Field::step( std::vector< std::string > & said )
{
    Said full;
    step( full );
    append( said, full );
}

void
Field::start( std::vector< std::string > & said )
{
    Said full;
    start( full );
    append( said, full );
}

void
Field::changeMode( const std::string & mode,
                   std::vector< std::string > & said )
{
    Said full;
    changeMode( mode, full );
    append( said, full );
}

void
Field::start( Said & said )
{
    if ( M_mode == "before_kick_off" )
    {
        // the kick-off puts the ball on the centre spot and rests the players
        recoverClients();
        placeBall( Vec() );
        setMode( "kick_off_l", M_cycle, said );
    }
}

void
Field::changeMode( const std::string & mode,
                   Said & said )
{
    setMode( mode, M_cycle, said );
}

void
Field::step( Said & said )
{
    if ( gameOver() ) return;

    // the clients' dashes of the cycle take effect, their next cycle begins
    beginClientStep();
    // what the players send during this cycle, on the state they saw
    playerCommands( said );
    for ( Player & p : M_players )
    {
        if ( p.catch_ban > 0 ) --p.catch_ban;
    }

    if ( M_mode == "before_kick_off" )
    {
        // nothing moves before the kick-off; the clients' players turn
        ++M_stopped;
        M_ball_accel = Vec();
        turnClients();
        keepClientsInTheirHalf();
        endClientStep();
        M_prev_ball_pos = M_ball_pos;
        M_stuck_pos = M_ball_pos;
        M_stuck_steps = 0;
        return;
    }

    if ( isStoppedMode( M_mode ) )
    {
        // the pause after a goal or an offence: the clock stands, the ball
        // rolls on, the players wait; the step that ends the pause starts
        // the next cycle
        M_catcher = -1;
        moveBallOneStep();
        moveClients();
        collisions();
        endClientStep();
        ++M_stopped;
        const std::string before = M_mode;
        endPause( said );
        if ( M_mode != before )
        {
            ++M_cycle;
            M_stopped = 0;
        }
        M_prev_ball_pos = M_ball_pos;
        M_stuck_pos = M_ball_pos;
        M_stuck_steps = 0;
        return;
    }

    ++M_cycle;
    M_stopped = 0;
    moveBallOneStep();
    movePlayers();
    judge( said );
    endClientStep();
    M_prev_ball_pos = M_ball_pos;
}

const PlayerTypeValues &
Field::typeOf( const Player & p ) const
{
    const std::vector< PlayerTypeValues > & types = M_params.types();
    return ( p.type >= 0 && p.type < static_cast< int >( types.size() ) )
        ? types[p.type] : types.front();
}

Behaviour
Field::behaviourOf( const Player & p ) const
{
    return p.side == 'l' ? M_config.left_behaviour : M_config.right_behaviour;
}

double
Field::playerSpeed( const Player & p ) const
{
    const PlayerTypeValues & t = typeOf( p );
    double speed = t.player_speed_max;
    if ( t.player_decay < 1.0 )
    {
        // the top speed full-power dashes reach
        speed = std::min( speed, M_max_power * t.dash_power_rate * t.effort_max
                          / ( 1.0 - t.player_decay ) );
    }
    if ( ! std::isfinite( speed ) || speed < 0.0 ) speed = 0.0;
    return std::min( speed, 10.0 );
}

void
Field::moveBall( const double x,
                 const double y,
                 const bool with_vel,
                 const double vx,
                 const double vy )
{
    M_ball_pos = { clamp_abs( x, HALF_LENGTH + MOVE_MARGIN ),
                   clamp_abs( y, HALF_WIDTH + MOVE_MARGIN ) };
    if ( with_vel )
    {
        M_ball_vel = { clamp_abs( vx, MOVE_SPEED_LIMIT ), clamp_abs( vy, MOVE_SPEED_LIMIT ) };
    }
    else
    {
        M_ball_vel = Vec();
    }
    M_ball_accel = Vec();
    M_client_ball_accel = Vec();
    // a goalie lets go of a ball the trainer takes away, and everybody
    // may run after it
    M_catcher = -1;
    M_own_kick = -1;
    // a ball put somewhere at rest waits for the trainer; a launched ball is chased
    M_ball_live = ( M_ball_vel.x != 0.0 || M_ball_vel.y != 0.0 );
}

Player *
Field::findPlayer( const std::string & team,
                   const int unum,
                   MoveResult * result )
{
    char side = 0;
    if ( team == M_config.left_name && M_config.left_size > 0 ) side = 'l';
    else if ( team == M_config.right_name && M_config.right_size > 0 ) side = 'r';
    if ( ! side )
    {
        *result = MOVE_NO_TEAM;
        return nullptr;
    }
    for ( Player & p : M_players )
    {
        if ( p.side == side && p.unum == unum )
        {
            *result = MOVE_OK;
            return &p;
        }
    }
    *result = MOVE_NO_PLAYER;
    return nullptr;
}

Field::MoveResult
Field::movePlayer( const std::string & team,
                   const int unum,
                   const double x,
                   const double y,
                   const bool with_body,
                   const double body,
                   const bool with_vel,
                   const double vx,
                   const double vy )
{
    MoveResult result = MOVE_OK;
    Player * p = findPlayer( team, unum, &result );
    if ( ! p ) return result;
    p->pos = { clamp_abs( x, HALF_LENGTH + MOVE_MARGIN ),
               clamp_abs( y, HALF_WIDTH + MOVE_MARGIN ) };
    if ( with_body ) p->body = normalize_angle( body );
    if ( p->client.on )
    {
        // as the real server: the speed stays unless given, the direction
        // is taken at once, and the players are pushed apart
        if ( with_body ) p->client.body = p->client.body_now = p->body * ( PI / 180.0 );
        if ( with_vel ) p->vel = { clamp_abs( vx, MOVE_SPEED_LIMIT ), clamp_abs( vy, MOVE_SPEED_LIMIT ) };
        collisions();
        return MOVE_OK;
    }
    p->vel = with_vel
        ? Vec{ clamp_abs( vx, MOVE_SPEED_LIMIT ), clamp_abs( vy, MOVE_SPEED_LIMIT ) }
        : Vec();
    return MOVE_OK;
}

Field::MoveResult
Field::changePlayerType( const std::string & team,
                         const int unum,
                         const int type )
{
    MoveResult result = MOVE_OK;
    Player * p = findPlayer( team, unum, &result );
    if ( p ) p->type = type;
    // a substitute comes in rested
    if ( p && p->client.on ) recover( *p );
    return result;
}

std::string
Field::ballStatus() const
{
    const double x = M_ball_pos.x;
    const double y = M_ball_pos.y;
    if ( std::fabs( x ) <= HALF_LENGTH + M_ball_size
         && std::fabs( y ) <= HALF_WIDTH + M_ball_size )
    {
        return "in_field";
    }
    if ( std::fabs( x ) > HALF_LENGTH && std::fabs( y ) < M_goal_width * 0.5 )
    {
        // the goal on the right is the left team's target
        return x > 0.0 ? "goal_l" : "goal_r";
    }
    return "out_of_field";
}

double
Field::kickableArea( const Player & p ) const
{
    const PlayerTypeValues & t = typeOf( p );
    return t.player_size + t.kickable_margin + M_ball_size;
}

double
Field::catchableArea() const
{
    return std::hypot( M_catch_length, M_catch_width * 0.5 );
}

bool
Field::existKickablePlayer() const
{
    for ( const Player & p : M_players )
    {
        if ( distance( p.pos, M_ball_pos ) < kickableArea( p ) )
        {
            return true;
        }
    }
    return false;
}

std::string
Field::visualMessage( const char * head,
                      const double version ) const
{
    const bool v7 = version >= 7.0;
    std::string msg = head;
    msg += ' ' + std::to_string( M_cycle );
    msg += v7 ? " ((g r) 52.5 0) ((g l) -52.5 0) ((b) "
              : " ((goal r) 52.5 0) ((goal l) -52.5 0) ((ball) ";
    msg += formatCoord( M_ball_pos.x ) + ' ' + formatCoord( M_ball_pos.y ) + ' '
        + formatCoord( M_ball_vel.x ) + ' ' + formatCoord( M_ball_vel.y ) + ')';
    for ( const Player & p : M_players )
    {
        const std::string & team = p.side == 'l' ? M_config.left_name : M_config.right_name;
        msg += v7 ? " ((p \"" + team + "\" " : " ((player " + team + ' ';
        msg += std::to_string( p.unum );
        // the long names of the older protocols carry no goalie mark
        if ( p.goalie && v7 ) msg += " goalie";
        // directions go out as whole degrees, cut towards zero, as the server writes them
        const std::string body = std::to_string( static_cast< int >( normalize_angle( p.body ) ) );
        const std::string neck = std::to_string( static_cast< int >( normalize_angle( p.neck ) ) );
        const std::string vel = formatCoord( p.vel.x ) + ' ' + formatCoord( p.vel.y );
        msg += ") " + formatCoord( p.pos.x ) + ' ' + formatCoord( p.pos.y ) + ' '
            + ( v7 ? vel + ' ' + body + ' ' + neck : body + ' ' + neck + ' ' + vel ) + ')';
    }
    msg += ')';
    return msg;
}

}
