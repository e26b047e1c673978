// -*-c++-*-

/*!
  \file team_player.cpp
  \brief What one player of the sample team does in a cycle.
*/

#include "team_player.h"

#include <vesk/geometry/angle_deg.h>
#include <vesk/simparam/player_type.h>
#include <vesk/simparam/server_param.h>

#include <algorithm>
#include <cmath>

using vesk::PlayMode;
using vesk::ServerParam;
using vesk::Vector2D;

namespace team {

namespace {

constexpr double HALF_LENGTH = ServerParam::DEFAULT_PITCH_LENGTH * 0.5;
constexpr double HALF_WIDTH = ServerParam::DEFAULT_PITCH_WIDTH * 0.5;
constexpr double PENALTY_X = -HALF_LENGTH + ServerParam::DEFAULT_PENALTY_AREA_LENGTH;
constexpr double PENALTY_HALF_WIDTH = ServerParam::DEFAULT_PENALTY_AREA_WIDTH * 0.5;

//! a shot is taken within this distance of the opponent goal's centre
constexpr double SHOOT_DISTANCE = 25.0;
//! the longest pass
constexpr double MAX_PASS = 35.0;
//! cycles the goalie holds the ball after a catch
constexpr long HOLD_CYCLES = 3;
//! the longest look ahead for a ball to reach
constexpr int MAX_INTERCEPT = 50;
//! the distance to keep from the ball at the other side's set play
constexpr double SET_PLAY_DISTANCE = 9.15;

double
direction_of( const Vector2D & v )
{
    return std::atan2( v.y, v.x ) * 180.0 / M_PI;
}

Vector2D
polar( const double length, const double deg )
{
    const double r = deg * M_PI / 180.0;
    return Vector2D( length * std::cos( r ), length * std::sin( r ) );
}

//! the side letter's half of the play modes that name a side (0: left, 1: right, -1: none)
int
mode_side( const PlayMode m )
{
    if ( ( vesk::PM_KickOff_Left <= m && m <= vesk::PM_GoalKick_Right ) || m == vesk::PM_IndFreeKick_Left
         || m == vesk::PM_IndFreeKick_Right )
    {
        return ( m % 2 == 0 ) ? 0 : 1;
    }
    return -1;
}

//! the distance from p to the segment a-b
double
segment_distance( const Vector2D & p, const Vector2D & a, const Vector2D & b )
{
    const Vector2D ab = b - a;
    const double len2 = ab.squaredLength();
    double t = len2 > 0.0 ? ( ( p.x - a.x ) * ab.x + ( p.y - a.y ) * ab.y ) / len2 : 0.0;
    t = std::clamp( t, 0.0, 1.0 );
    return p.distance( Vector2D( a.x + ab.x * t, a.y + ab.y * t ) );
}

} // namespace

double
normalizeAngle( double deg )
{
    if ( ! std::isfinite( deg ) ) return 0.0;
    deg = std::fmod( deg + 180.0, 360.0 );
    if ( deg < 0.0 ) deg += 360.0;
    return deg - 180.0;
}

TeamPlayer::TeamPlayer( vesk::PlayerClient & client, const int slot, std::mt19937 & rng )
    : M_client( client ),
      M_slot( slot ),
      M_rng( rng ),
      M_last_move_time( -2 ),
      M_catch_time( -1 ),
      M_catch_ban_until( -1 ),
      M_last_touch_ours( false ),
      M_set_play_kicker( false ),
      M_catches( 0 ),
      M_kicks( 0 )
{ }

Vector2D
TeamPlayer::formationPlace( const int slot )
{
    // the goalie, then the places a small team needs first
    static const Vector2D places[11] = {
        { -50.0, 0.0 },   { -12.0, 0.0 },  { -22.0, -14.0 }, { -22.0, 14.0 },  { -36.0, -8.0 }, { -36.0, 8.0 },
        { -10.0, -22.0 }, { -10.0, 22.0 }, { -28.0, 0.0 },   { -38.0, -22.0 }, { -38.0, 22.0 },
    };
    return places[std::clamp( slot, 0, 10 )];
}

void
TeamPlayer::readSituation()
{
    Situation & s = M_s;
    s.valid = false;
    const vesk::FullState & fs = M_client.fullState();
    const vesk::FullStatePlayer * self = M_client.self();
    if ( fs.time() < 0 || ! self )
    {
        return;
    }
    s.valid = true;
    s.time = fs.time();
    s.mode = fs.playMode();
    s.goalie_catch = fs.goalieCatch();
    s.ball = M_client.ownFrame( fs.ballPos() );
    s.ball_vel = M_client.ownFrame( fs.ballVel() );
    s.me = M_client.ownFrame( self->pos );
    s.my_vel = M_client.ownFrame( self->vel );
    s.body = M_client.ownFrameDir( self->body );
    s.stamina = self->stamina;
    s.mate_count = s.opponent_count = 0;
    s.our_touch = s.their_touch = false;
    for ( int i = 0; i < fs.playerCount(); ++i )
    {
        const vesk::FullStatePlayer & p = fs.player( i );
        const bool ours = ( p.side == M_client.side() );
        if ( ( p.kicked || p.tackling ) && ( ours ? ! s.our_touch : ! s.their_touch ) )
        {
            ( ours ? s.our_touch : s.their_touch ) = true;
        }
        if ( &p == self ) continue;
        if ( p.kicked || p.tackling )
        {
            // another player has touched the ball: a set play's kicker may again
            M_set_play_kicker = false;
        }
        Mate m;
        m.unum = p.unum;
        m.goalie = p.goalie;
        m.pos = M_client.ownFrame( p.pos );
        m.vel = M_client.ownFrame( p.vel );
        if ( ours && s.mate_count < 11 )
            s.mates[s.mate_count++] = m;
        else if ( ! ours && s.opponent_count < 11 )
            s.opponents[s.opponent_count++] = m;
    }
    if ( s.our_touch != s.their_touch )
    {
        M_last_touch_ours = s.our_touch;
    }
}

bool
TeamPlayer::ourSetPlay() const
{
    const int side = mode_side( M_s.mode );
    return side >= 0 && side == ( M_client.side() == vesk::LEFT ? 0 : 1 );
}

bool
TeamPlayer::theirSetPlay() const
{
    const int side = mode_side( M_s.mode );
    return side >= 0 && side != ( M_client.side() == vesk::LEFT ? 0 : 1 );
}

bool
TeamPlayer::mayKick() const
{
    return M_s.mode == vesk::PM_PlayOn || ourSetPlay();
}

void
TeamPlayer::act()
{
    const bool was_catch = M_s.valid && M_s.goalie_catch && ourSetPlay();
    readSituation();
    if ( ! M_s.valid )
    {
        return;
    }
    const bool our_catch = M_s.goalie_catch && ourSetPlay();
    if ( our_catch && ! was_catch && M_client.goalie() )
    {
        ++M_catches;
        M_catch_time = M_s.time;
    }

    switch ( M_s.mode )
    {
    case vesk::PM_BeforeKickOff:
    case vesk::PM_AfterGoal_Left:
    case vesk::PM_AfterGoal_Right: moveToFormation(); return;
    case vesk::PM_TimeOver:
    case vesk::PM_Null: return;
    default: break;
    }
    if ( M_s.mode != vesk::PM_PlayOn && mode_side( M_s.mode ) < 0 )
    {
        // a foul, an offside, a pause: the clock or the ball stands; keep the place
        if ( ! goTo( homePlace(), 2.0 ) ) turnTo( M_s.ball );
        return;
    }
    if ( M_client.goalie() )
    {
        playGoalie();
    }
    else
    {
        playField();
    }
}

void
TeamPlayer::moveToFormation()
{
    Vector2D place = formationPlace( M_slot );
    if ( M_slot == 0 && ! M_client.goalie() ) place.assign( -40.0, 0.0 );
    // a move takes the place at once; one a cycle
    if ( M_s.me.distance( place ) > 0.5 && M_last_move_time != M_s.time )
    {
        M_last_move_time = M_s.time;
        M_client.move( place.x, place.y );
        return;
    }
    turnTo( M_s.ball );
}

Vector2D
TeamPlayer::homePlace() const
{
    Vector2D base = formationPlace( M_slot );
    if ( M_slot == 0 && ! M_client.goalie() ) base.assign( -40.0, 0.0 );
    // the block follows the ball: its forwards ahead of it, its defenders behind
    return Vector2D( std::clamp( base.x + 14.0 + M_s.ball.x * 0.6, -HALF_LENGTH + 4.0, HALF_LENGTH - 6.0 ),
                     std::clamp( base.y + M_s.ball.y * 0.25, -HALF_WIDTH + 2.0, HALF_WIDTH - 2.0 ) );
}

bool
TeamPlayer::ballKickable() const
{
    return M_s.me.distance( M_s.ball ) <= M_client.playerType().kickableArea() - 0.02;
}

int
TeamPlayer::interceptCycles( Vector2D * point ) const
{
    const vesk::PlayerType & type = M_client.playerType();
    const double decay = ServerParam::instance().ballDecay();
    const double reach = type.kickableArea() * 0.7;
    Vector2D b = M_s.ball;
    Vector2D v = M_s.ball_vel;
    for ( int k = 0; k < MAX_INTERCEPT; ++k )
    {
        const double dist = M_s.me.distance( b ) - reach;
        if ( dist <= 0.0 )
        {
            *point = b;
            return k;
        }
        const double angle = std::fabs( normalizeAngle( direction_of( b - M_s.me ) - M_s.body ) );
        const int turn = ( angle > 20.0 ? 1 : 0 );
        const int dash = type.cyclesToReachDistance( dist );
        if ( turn + dash <= k )
        {
            *point = b;
            return k;
        }
        b += v;
        v *= decay;
    }
    *point = b;
    return MAX_INTERCEPT;
}

int
TeamPlayer::bestMateCycles( int * unum ) const
{
    if ( unum ) *unum = 0;
    const vesk::PlayerType & type = M_client.playerType();
    const double decay = ServerParam::instance().ballDecay();
    const double reach = type.kickableArea() * 0.7;
    int best = MAX_INTERCEPT + 1;
    for ( int i = 0; i < M_s.mate_count; ++i )
    {
        const Mate & m = M_s.mates[i];
        if ( m.goalie ) continue;
        Vector2D b = M_s.ball;
        Vector2D v = M_s.ball_vel;
        for ( int k = 0; k < std::min( best, MAX_INTERCEPT ); ++k )
        {
            const double dist = m.pos.distance( b ) - reach;
            if ( dist <= 0.0 || type.cyclesToReachDistance( dist ) + 1 <= k )
            {
                if ( k < best || ( unum && k == best && m.unum < *unum ) )
                {
                    best = k;
                    if ( unum ) *unum = m.unum;
                }
                break;
            }
            b += v;
            v *= decay;
        }
    }
    return best;
}

bool
TeamPlayer::opponentNear( const double dist ) const
{
    for ( int j = 0; j < M_s.opponent_count; ++j )
    {
        if ( M_s.opponents[j].pos.distance( M_s.ball ) < dist ) return true;
    }
    return false;
}

void
TeamPlayer::turnTo( const Vector2D & point )
{
    const double angle = normalizeAngle( direction_of( point - M_s.me ) - M_s.body );
    if ( std::fabs( angle ) < 5.0 )
    {
        return;
    }
    // the server divides a turn by 1 + inertia_moment times the speed
    const ServerParam & sp = ServerParam::instance();
    const double moment = angle * ( 1.0 + M_client.playerType().inertiaMoment() * M_s.my_vel.length() );
    M_client.turn( std::clamp( moment, sp.minmoment(), sp.maxmoment() ) );
}

bool
TeamPlayer::goTo( const Vector2D & target, const double tolerance )
{
    const Vector2D rel = target - M_s.me;
    const double dist = rel.length();
    if ( dist <= tolerance )
    {
        return false;
    }
    const double angle = normalizeAngle( direction_of( rel ) - M_s.body );
    const double allowed = ( dist < 3.0 ? 30.0 : 12.0 );
    if ( std::fabs( angle ) > allowed )
    {
        turnTo( target );
        return true;
    }
    const ServerParam & sp = ServerParam::instance();
    double power = sp.maxDashPower();
    if ( M_s.stamina < sp.staminaMax() * 0.25 ) power *= 0.4;
    if ( dist < 1.0 ) power = std::max( 20.0, power * dist );
    M_client.dash( std::clamp( power, sp.minDashPower(), sp.maxDashPower() ) );
    return true;
}

double
TeamPlayer::passSpeed( const double dist, const double end_speed )
{
    // a ball of speed v covers (v - end) / (1 - decay) until it slows to end
    const ServerParam & sp = ServerParam::instance();
    return std::min( sp.ballSpeedMax(), dist * ( 1.0 - sp.ballDecay() ) + end_speed );
}

bool
TeamPlayer::kickTo( const Vector2D & target, const double speed )
{
    const ServerParam & sp = ServerParam::instance();
    const vesk::PlayerType & type = M_client.playerType();
    const Vector2D rel = M_s.ball - M_s.me;
    const double dir_diff = std::fabs( normalizeAngle( direction_of( rel ) - M_s.body ) );
    // the server's kick model: power times the type's kick_power_rate,
    // less a quarter for a ball behind and a quarter at the edge of reach
    const double rate = type.kickRate( sp, rel.length(), dir_diff );
    if ( ! ( rate > 0.0 ) )
    {
        return false;
    }
    // the kick adds to the ball's velocity: what it must add
    const Vector2D wanted = polar( std::min( speed, sp.ballSpeedMax() ), direction_of( target - M_s.ball ) );
    Vector2D accel = wanted - M_s.ball_vel;
    double need = accel.length();
    const double most = std::min( sp.ballAccelMax(), sp.maxpower() * rate );
    if ( need > most )
    {
        accel *= most / need;
        need = most;
    }
    const double power = std::clamp( need / rate, 0.0, sp.maxpower() );
    const double dir = normalizeAngle( direction_of( accel ) - M_s.body );
    if ( ! M_client.kick( power, std::clamp( dir, sp.minmoment(), sp.maxmoment() ) ) )
    {
        return false;
    }
    ++M_kicks;
    return true;
}

bool
TeamPlayer::choosePass( Vector2D * target ) const
{
    bool found = false;
    double best = -1.0e9;
    for ( int i = 0; i < M_s.mate_count; ++i )
    {
        const Mate & m = M_s.mates[i];
        if ( m.goalie ) continue;
        const double dist = M_s.ball.distance( m.pos );
        // ahead, unless the passer is pressed
        const double ahead = ( opponentNear( 4.0 ) ? -2.0 : 3.0 );
        if ( dist < 5.0 || MAX_PASS < dist || m.pos.x < M_s.me.x + ahead ) continue;
        bool free = true;
        for ( int j = 0; j < M_s.opponent_count && free; ++j )
        {
            const Vector2D & o = M_s.opponents[j].pos;
            // an opponent near the path, or near the receiver, would take it
            free = segment_distance( o, M_s.ball, m.pos ) > 2.0 + 0.1 * M_s.ball.distance( o )
                   && o.distance( m.pos ) > 3.0;
        }
        if ( ! free ) continue;
        // forward first, the middle rather than the wings, a little chance in ties
        const double score =
            m.pos.x - 0.2 * std::fabs( m.pos.y ) + std::uniform_real_distribution< double >( 0.0, 0.5 )( M_rng );
        if ( score > best )
        {
            best = score;
            *target = m.pos + m.vel;
            found = true;
        }
    }
    return found;
}

void
TeamPlayer::kickWithBall()
{
    const ServerParam & sp = ServerParam::instance();
    const Vector2D goal( HALF_LENGTH, 0.0 );
    // the taker of a set play may not play the ball twice in a row
    const bool set_play = ourSetPlay();
    if ( set_play ) M_set_play_kicker = true;
    if ( M_s.ball.distance( goal ) < SHOOT_DISTANCE )
    {
        // the corner away from the goalie
        const double half = sp.goalWidth() * 0.5 - 0.7;
        double aim = ( M_rng() % 2 ? half : -half );
        for ( int j = 0; j < M_s.opponent_count; ++j )
        {
            if ( M_s.opponents[j].goalie ) aim = ( M_s.opponents[j].pos.y > 0.0 ? -half : half );
        }
        kickTo( Vector2D( HALF_LENGTH, aim ), sp.ballSpeedMax() );
        return;
    }
    Vector2D target;
    if ( choosePass( &target ) )
    {
        kickTo( target, passSpeed( M_s.ball.distance( target ), 0.8 ) );
        return;
    }
    if ( set_play )
    {
        // no teammate free: a long ball forward for whoever gets there
        kickTo( Vector2D( std::min( M_s.ball.x + 25.0, HALF_LENGTH - 5.0 ), M_s.ball.y * 0.6 ),
                passSpeed( 25.0, 0.6 ) );
        return;
    }
    if ( opponentNear( 4.0 ) )
    {
        // pressed: away from the opponents, forward and to the wing the ball is on
        kickTo( Vector2D( std::min( M_s.ball.x + 20.0, HALF_LENGTH - 3.0 ),
                          std::clamp( M_s.ball.y * 1.2 + ( M_s.ball.y >= 0.0 ? 6.0 : -6.0 ), -30.0, 30.0 ) ),
                passSpeed( 20.0, 0.8 ) );
        return;
    }
    // forward, a little to the middle: the player runs after it
    target.assign( std::min( M_s.ball.x + 8.0, HALF_LENGTH ), M_s.ball.y * 0.85 );
    kickTo( target, 0.7 );
}

void
TeamPlayer::playField()
{
    if ( M_s.mode != vesk::PM_PlayOn && ! ourSetPlay() )
    {
        M_set_play_kicker = false;
    }
    if ( ( M_set_play_kicker && M_s.mode == vesk::PM_PlayOn ) || ( M_s.goalie_catch && ourSetPlay() ) )
    {
        // the set play's taker, and the goalie with the ball in its hands,
        // leave the ball to the others
        if ( ! goTo( homePlace(), 2.0 ) ) turnTo( M_s.ball );
        return;
    }
    if ( ballKickable() && mayKick() )
    {
        kickWithBall();
        return;
    }
    if ( theirSetPlay() )
    {
        // away from the ball until they have played it
        const double dist = M_s.me.distance( M_s.ball );
        if ( dist < SET_PLAY_DISTANCE + 0.5 )
        {
            const Vector2D away = M_s.me - M_s.ball;
            const double len = std::max( away.length(), 0.1 );
            goTo( M_s.ball + away * ( ( SET_PLAY_DISTANCE + 2.0 ) / len ), 0.5 );
        }
        else if ( ! goTo( homePlace(), 2.0 ) )
        {
            turnTo( M_s.ball );
        }
        return;
    }

    // one player of the team goes for the ball: the quickest, the lower number on a tie
    Vector2D point;
    const int mine = interceptCycles( &point );
    int best_unum = 0;
    const int best = bestMateCycles( &best_unum );
    const bool chase = ( mine < best ) || ( mine == best && M_client.unum() < best_unum );
    if ( chase )
    {
        point.assign( std::clamp( point.x, -HALF_LENGTH, HALF_LENGTH ),
                      std::clamp( point.y, -HALF_WIDTH, HALF_WIDTH ) );
        if ( ! goTo( point, 0.3 ) ) turnTo( M_s.ball );
        return;
    }
    if ( ! goTo( homePlace(), 2.0 ) )
    {
        turnTo( M_s.ball );
    }
}

void
TeamPlayer::playGoalie()
{
    const ServerParam & sp = ServerParam::instance();
    const vesk::PlayerType & type = M_client.playerType();

    if ( M_s.goalie_catch && ourSetPlay() )
    {
        // the ball in hands: hold it a moment, then out to a teammate
        if ( M_catch_time < 0 ) M_catch_time = M_s.time;
        if ( M_s.time - M_catch_time < HOLD_CYCLES )
        {
            return;
        }
        Vector2D target;
        if ( choosePass( &target ) )
        {
            kickTo( target, passSpeed( M_s.ball.distance( target ), 0.8 ) );
        }
        else
        {
            kickTo( Vector2D( M_s.me.x + 35.0, M_s.ball.y >= 0.0 ? 20.0 : -20.0 ), sp.ballSpeedMax() );
        }
        return;
    }

    const bool in_area = ( M_s.ball.x <= PENALTY_X && std::fabs( M_s.ball.y ) <= PENALTY_HALF_WIDTH );
    const double dist = M_s.me.distance( M_s.ball );
    if ( M_s.mode == vesk::PM_PlayOn && in_area && M_s.time >= M_catch_ban_until && ! M_last_touch_ours )
    {
        // sure within the shorter reach, likely up to halfway to the longer
        const double reach = 0.5 * ( type.catchableAreaLengthMin( sp ) + type.catchableAreaLengthMax( sp ) );
        const double dir = normalizeAngle( direction_of( M_s.ball - M_s.me ) - M_s.body );
        if ( dist <= reach )
        {
            if ( sp.minCatchAngle() <= dir && dir <= sp.maxCatchAngle() )
            {
                M_client.goalieCatch( dir );
                M_catch_ban_until = M_s.time + sp.catchBanCycle();
                return;
            }
            if ( ! ballKickable() )
            {
                turnTo( M_s.ball );
                return;
            }
        }
    }
    if ( ballKickable() && mayKick() )
    {
        Vector2D target;
        if ( choosePass( &target ) )
        {
            kickTo( target, passSpeed( M_s.ball.distance( target ), 0.8 ) );
        }
        else
        {
            kickTo( Vector2D( M_s.me.x + 30.0, M_s.ball.y >= 0.0 ? 25.0 : -25.0 ), sp.ballSpeedMax() );
        }
        return;
    }

    const Vector2D goal( -HALF_LENGTH, 0.0 );
    const double half = sp.goalWidth() * 0.5;
    // a ball coming at the goalie is awaited, not run into: it would pass
    // through the catchable reach in one step
    const Vector2D to_me = M_s.me - M_s.ball;
    const bool coming = M_s.ball_vel.length() > 0.3 && M_s.ball_vel.x * to_me.x + M_s.ball_vel.y * to_me.y > 0.0;
    Vector2D target;
    Vector2D point;
    if ( in_area && ! coming && M_s.ball_vel.length() < 0.8 && interceptCycles( &point ) <= bestMateCycles() )
    {
        // a loose ball in the area: the goalie's
        target.assign( std::clamp( point.x, -HALF_LENGTH, PENALTY_X ),
                       std::clamp( point.y, -PENALTY_HALF_WIDTH, PENALTY_HALF_WIDTH ) );
        if ( ! goTo( target, 0.3 ) ) turnTo( M_s.ball );
        return;
    }
    if ( M_s.ball_vel.x < -0.1 && M_s.ball.x > -HALF_LENGTH + 1.5 )
    {
        // where the ball's path crosses the line the goalie keeps
        const double line = std::max( -HALF_LENGTH + 1.5, std::min( M_s.me.x, -HALF_LENGTH + 3.0 ) );
        const double y = M_s.ball.y + M_s.ball_vel.y * ( ( line - M_s.ball.x ) / M_s.ball_vel.x );
        if ( std::fabs( y ) < half + 2.0 )
        {
            target.assign( line, std::clamp( y, -half + 0.3, half - 0.3 ) );
        }
        else
        {
            target = goal + ( M_s.ball - goal ) * ( 2.0 / std::max( 2.0, M_s.ball.distance( goal ) ) );
        }
    }
    else
    {
        // on the line from the goal's centre to the ball, near the goal line
        target = goal + ( M_s.ball - goal ) * ( 2.0 / std::max( 2.0, M_s.ball.distance( goal ) ) );
        target.assign( std::max( target.x, -HALF_LENGTH + 0.5 ), std::clamp( target.y, -half + 0.5, half - 0.5 ) );
    }
    goalieGoTo( target, coming ? 0.3 : 0.6 );
}

bool
TeamPlayer::goalieGoTo( const Vector2D & target, const double tolerance )
{
    const ServerParam & sp = ServerParam::instance();
    if ( M_client.version() < 13.0 )
    {
        // no dash to the side before protocol 13
        if ( goTo( target, tolerance ) ) return true;
        turnTo( M_s.ball );
        return false;
    }
    const double face = normalizeAngle( direction_of( M_s.ball - M_s.me ) - M_s.body );
    if ( std::fabs( face ) > 35.0 )
    {
        turnTo( M_s.ball );
        return true;
    }
    const Vector2D rel = target - M_s.me;
    const double dist = rel.length();
    if ( dist <= tolerance )
    {
        turnTo( M_s.ball );
        return false;
    }
    // the body stays towards the ball; the dash goes where the target is
    const double dir =
        std::clamp( normalizeAngle( direction_of( rel ) - M_s.body ), sp.minDashAngle(), sp.maxDashAngle() );
    double power = sp.maxDashPower();
    if ( dist < 1.0 ) power = std::max( 20.0, power * dist );
    M_client.dash( std::clamp( power, sp.minDashPower(), sp.maxDashPower() ), dir );
    return true;
}

} // namespace team
