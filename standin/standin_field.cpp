// -*-c++-*-

/*!
  \file standin_field.cpp
  \brief The field: its line-up, the order of a step, and the trainer's
  operations on it.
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

} // namespace

Field::Field( const ParamSet & params, const FieldConfig & config )
    : M_params( params ),
      M_state( config ),
      M_measures( readFieldMeasures( params.server() ) ),
      M_models( readPlayerModels( params.server() ) ),
      M_rng( field_seed( config.seed ) ),
      M_model_rng( model_seed( config.seed ) ),
      M_referee( M_state, params, M_measures, M_rng ),
      M_own( M_state, params, M_measures, M_rng, M_referee ),
      M_ball( M_state, params, M_measures, M_models, M_model_rng ),
      M_collisions( M_state, params, M_measures, M_model_rng, M_referee ),
      M_controlled( M_state, params, M_measures, M_models, M_model_rng, M_referee, M_collisions ),
      M_messages( M_state, params, M_models )
{
    if ( ! std::isfinite( M_state.config.shoot_distance ) ) M_state.config.shoot_distance = 25.0;
    if ( ! ( M_state.config.shot_spread >= 0.0 && M_state.config.shot_spread < 100.0 ) )
        M_state.config.shot_spread = 0.0;

    M_state.config.left_size = std::max( 0, std::min( 11, M_state.config.left_size ) );
    M_state.config.right_size = std::max( 0, std::min( 11, M_state.config.right_size ) );

    // Default line-up: the left number 1 stands next to the centre spot as
    // a kick-off taker (so a trainer finds a kickable ball at once), the
    // others spread over their own half.
    for ( int side = 0; side < 2; ++side )
    {
        const char s_char = side == 0 ? 'l' : 'r';
        const int size = side == 0 ? M_state.config.left_size : M_state.config.right_size;
        const int goalie = side == 0 ? M_state.config.left_goalie : M_state.config.right_goalie;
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
            M_state.players.push_back( p );
        }
    }
    for ( const Placement & pl : M_state.config.placements )
    {
        for ( Player & p : M_state.players )
        {
            if ( p.side == pl.side && p.unum == pl.unum )
            {
                p.pos.x = clamp_abs( pl.pos.x, HALF_LENGTH + MOVE_MARGIN );
                p.pos.y = clamp_abs( pl.pos.y, HALF_WIDTH + MOVE_MARGIN );
            }
        }
    }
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

} // namespace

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
Field::changeMode( const std::string & mode, std::vector< std::string > & said )
{
    Said full;
    changeMode( mode, full );
    append( said, full );
}

void
Field::start( Said & said )
{
    if ( M_state.mode == "before_kick_off" )
    {
        // the kick-off puts the ball on the centre spot and rests the players
        M_controlled.recoverAll();
        M_state.placeBall( Vec() );
        M_referee.setMode( "kick_off_l", M_state.cycle, said );
    }
}

void
Field::changeMode( const std::string & mode, Said & said )
{
    M_referee.setMode( mode, M_state.cycle, said );
}

void
Field::step( Said & said )
{
    if ( gameOver() ) return;

    // the clients' dashes of the cycle take effect, their next cycle begins
    M_controlled.beginStep();
    // what the players send during this cycle, on the state they saw
    M_own.commands( said );
    for ( Player & p : M_state.players )
    {
        if ( p.catch_ban > 0 ) --p.catch_ban;
    }

    if ( M_state.mode == "before_kick_off" )
    {
        // nothing moves before the kick-off; the clients' players turn
        ++M_state.stopped;
        M_state.ball_accel = Vec();
        M_controlled.turnInPlace();
        M_controlled.keepInTheirHalf();
        M_controlled.endStep();
        M_state.prev_ball_pos = M_state.ball_pos;
        M_state.stuck_pos = M_state.ball_pos;
        M_state.stuck_steps = 0;
        return;
    }

    if ( Referee::isStoppedMode( M_state.mode ) )
    {
        // the pause after a goal or an offence: the clock stands, the ball
        // rolls on, the players wait; the step that ends the pause starts
        // the next cycle
        M_state.catcher = -1;
        M_ball.step();
        M_controlled.moveAll();
        M_collisions.resolve();
        M_controlled.endStep();
        ++M_state.stopped;
        const std::string before = M_state.mode;
        M_referee.endPause( said );
        if ( M_state.mode != before )
        {
            ++M_state.cycle;
            M_state.stopped = 0;
        }
        M_state.prev_ball_pos = M_state.ball_pos;
        M_state.stuck_pos = M_state.ball_pos;
        M_state.stuck_steps = 0;
        return;
    }

    ++M_state.cycle;
    M_state.stopped = 0;
    M_ball.step();
    movePlayers();
    M_referee.judge( said );
    M_controlled.endStep();
    M_state.prev_ball_pos = M_state.ball_pos;
}

void
Field::movePlayers()
{
    M_own.move();
    // the clients' players, then everybody pushed apart, as the real server moves them
    M_controlled.moveAll();
    M_collisions.resolve();
    M_ball.followCatcher();
}

void
Field::moveBall( const double x, const double y, const bool with_vel, const double vx, const double vy )
{
    M_state.ball_pos = { clamp_abs( x, HALF_LENGTH + MOVE_MARGIN ), clamp_abs( y, HALF_WIDTH + MOVE_MARGIN ) };
    if ( with_vel )
    {
        M_state.ball_vel = { clamp_abs( vx, MOVE_SPEED_LIMIT ), clamp_abs( vy, MOVE_SPEED_LIMIT ) };
    }
    else
    {
        M_state.ball_vel = Vec();
    }
    M_state.ball_accel = Vec();
    M_state.client_ball_accel = Vec();
    // a goalie lets go of a ball the trainer takes away, and everybody
    // may run after it
    M_state.catcher = -1;
    M_state.own_kick = -1;
    // a ball put somewhere at rest waits for the trainer; a launched ball is chased
    M_state.ball_live = ( M_state.ball_vel.x != 0.0 || M_state.ball_vel.y != 0.0 );
}

Player *
Field::findPlayer( const std::string & team, const int unum, MoveResult * result )
{
    char side = 0;
    if ( team == M_state.config.left_name && M_state.config.left_size > 0 )
        side = 'l';
    else if ( team == M_state.config.right_name && M_state.config.right_size > 0 )
        side = 'r';
    if ( ! side )
    {
        *result = MOVE_NO_TEAM;
        return nullptr;
    }
    for ( Player & p : M_state.players )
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
    p->pos = { clamp_abs( x, HALF_LENGTH + MOVE_MARGIN ), clamp_abs( y, HALF_WIDTH + MOVE_MARGIN ) };
    if ( with_body ) p->body = normalize_angle( body );
    if ( p->client.on )
    {
        // as the real server: the speed stays unless given, the direction
        // is taken at once, and the players are pushed apart
        if ( with_body ) p->client.body = p->client.body_now = p->body * ( PI / 180.0 );
        if ( with_vel ) p->vel = { clamp_abs( vx, MOVE_SPEED_LIMIT ), clamp_abs( vy, MOVE_SPEED_LIMIT ) };
        M_collisions.resolve();
        return MOVE_OK;
    }
    p->vel = with_vel ? Vec{ clamp_abs( vx, MOVE_SPEED_LIMIT ), clamp_abs( vy, MOVE_SPEED_LIMIT ) } : Vec();
    return MOVE_OK;
}

Field::MoveResult
Field::changePlayerType( const std::string & team, const int unum, const int type )
{
    MoveResult result = MOVE_OK;
    Player * p = findPlayer( team, unum, &result );
    if ( p ) p->type = type;
    // a substitute comes in rested
    if ( p && p->client.on ) M_controlled.recover( *p );
    return result;
}

std::string
Field::ballStatus() const
{
    const double x = M_state.ball_pos.x;
    const double y = M_state.ball_pos.y;
    if ( std::fabs( x ) <= HALF_LENGTH + M_measures.ball_size && std::fabs( y ) <= HALF_WIDTH + M_measures.ball_size )
    {
        return "in_field";
    }
    if ( std::fabs( x ) > HALF_LENGTH && std::fabs( y ) < M_measures.goal_width * 0.5 )
    {
        // the goal on the right is the left team's target
        return x > 0.0 ? "goal_l" : "goal_r";
    }
    return "out_of_field";
}

double
Field::catchableArea() const
{
    return std::hypot( M_measures.catch_length, M_measures.catch_width * 0.5 );
}

bool
Field::existKickablePlayer() const
{
    for ( const Player & p : M_state.players )
    {
        if ( distance( p.pos, M_state.ball_pos ) < kickableArea( p ) )
        {
            return true;
        }
    }
    return false;
}

} // namespace standin
