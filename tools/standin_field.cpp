// -*-c++-*-

/*!
  \file standin_field.cpp
  \brief Ball physics, chasing players and a small referee.
*/

#include "standin_field.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace standin {

namespace {

constexpr double PITCH_HALF_LENGTH = 52.5;
constexpr double PITCH_HALF_WIDTH = 34.0;
constexpr double GOAL_AREA_LENGTH = 5.5;
constexpr double GOAL_AREA_HALF_WIDTH = 9.16;
constexpr double PI = 3.14159265358979323846;

//! trainer moves land within the pitch plus this margin
constexpr double MOVE_MARGIN = 10.0;
//! largest speed a trainer move may give, metres per cycle
constexpr double MOVE_SPEED_LIMIT = 100.0;
//! steps the clock stands still after a goal or an offence before play goes on
constexpr long STOPPED_PAUSE_STEPS = 30;

// Exact texts that isKnownMode() accepts. Goals stand here without a score, so a text such as
// "goal_l_2", which judgeBall() builds itself, is not in the table.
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
    "penalty_score_r"
};

// A text shorter than the prefix gives false: compare() at position 0 takes what is there and
// finds it unequal, so callers need no length check.
bool
starts_with( const std::string & s, const char * prefix )
{
    return s.compare( 0, std::strlen( prefix ), prefix ) == 0;
}

// Anything other than 'l' gives 'l', so the result is always one of the two side letters.
char
other_side( const char side )
{
    return side == 'l' ? 'r' : 'l';
}

//! the side letter at the end of a mode text such as "offside_l"
char
mode_side( const std::string & mode )
{
    // goal texts carry the score after the side: goal_l_2
    if ( ( starts_with( mode, "goal_l" ) || starts_with( mode, "goal_r" ) ) ) return mode[5];
    // "offside_l" has '_' second from the end, so its last letter is the side. Goal texts must be
    // handled before this, since "goal_l_2" would give '2'.
    if ( mode.size() >= 2 && mode[mode.size() - 2] == '_' ) return mode.back();
    return 'l';
}

//! set plays that the referee turns into a drop ball when nobody takes them
bool
is_set_play( const std::string & mode )
{
    static const char * const SET_PLAYS[] = {
        "kick_off_", "kick_in_", "free_kick_", "corner_kick_", "goal_kick_",
        "indirect_free_kick_", "foul_charge_", "foul_push_", "foul_multiple_attack_",
        "foul_ballout_"
    };
    // "free_kick_fault_l" also begins with "free_kick_", so it has to be ruled out before the
    // prefix loop. It is a stopped mode, which step() ends with its own pause instead of the drop
    // ball timer.
    if ( starts_with( mode, "free_kick_fault_" ) ) return false;
    for ( const char * p : SET_PLAYS )
    {
        if ( starts_with( mode, p ) ) return true;
    }
    return false;
}

// The limit must not be negative. A NaN comes out as +limit, because std::min keeps its first
// argument when the comparison fails, so the order of the arguments matters.
double
clamp_abs( const double v, const double limit )
{
    return std::max( -limit, std::min( limit, v ) );
}

// Brings an angle in degrees into -180..180, both ends included. fmod keeps the sign and leaves
// less than one turn, so a single correction is enough: 270 becomes -90, and -190 becomes 170. NaN
// and infinities become 0, which also makes the result fit for the cast to int in visualMessage().
double
normalize_angle( double deg )
{
    if ( ! std::isfinite( deg ) ) return 0.0;
    deg = std::fmod( deg, 360.0 );
    if ( deg > 180.0 ) deg -= 360.0;
    if ( deg < -180.0 ) deg += 360.0;
    return deg;
}

}

// Rounds to four decimals before formatting, so 1.23456 is written from 1.2346. A tiny negative
// such as -0.00001 rounds to negative zero, which compares equal to 0.0 and is replaced by plain
// zero.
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
      M_config( config )
{
    const ParamList & s = params.server();
    M_ball_decay = s.number( "ball_decay", 0.94 );
    M_ball_speed_max = s.number( "ball_speed_max", 3.0 );
    M_ball_size = s.number( "ball_size", 0.085 );
    M_goal_width = s.number( "goal_width", 14.02 );
    // Zero or a negative value turns the drop ball timer off, because step() asks for a positive
    // time.
    M_drop_ball_time = static_cast< long >( s.number( "drop_ball_time", 100 ) );
    // a decay of 1 or more would never stop the ball
    if ( ! ( M_ball_decay >= 0.0 && M_ball_decay < 1.0 ) ) M_ball_decay = 0.94;
    // Written as a negated comparison so that NaN takes the default as well as zero and negative
    // values. step() divides by the speed only when it exceeds this limit, so a positive limit
    // also rules out a division by zero there.
    if ( ! ( M_ball_speed_max > 0.0 ) ) M_ball_speed_max = 3.0;

    // Shirt numbers run from 1 to the team size, so the clamp allows at most eleven players a
    // side. A size of 0 leaves the team out, and findPlayer() then does not know its name.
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
            // The goalie test comes first, so a left number 1 who is the goalie stands at x = -50
            // and not beside the centre spot. A goalie number outside 1..size leaves the team
            // without a goalie.
            if ( p.goalie )
            {
                p.pos = { sign * 50.0, 0.0 };
            }
            else if ( side == 0 && unum == 1 )
            {
                p.pos = { -0.5, 0.0 };
            }
            else
            {
                // rows of three at 10 m, 18 m, 26 m, ... from the centre line
                const int k = unum - 2;
                const double rows[] = { 0.0, -12.0, 12.0 };
                p.pos = { sign * ( 10.0 + 8.0 * ( k / 3 ) ), rows[k % 3] };
            }
            // Each team faces the other half: 0 degrees points to +x, 180 to -x.
            p.body = side == 0 ? 0.0 : 180.0;
            M_players.push_back( p );
        }
    }
    // Runs after the line-up so that configured positions replace the default ones. If a player is
    // listed twice the last entry wins, and an entry that matches no player has no effect.
    // Positions are held within 62.5 by 44 metres of the centre.
    for ( const Placement & pl : M_config.placements )
    {
        for ( Player & p : M_players )
        {
            if ( p.side == pl.side && p.unum == pl.unum )
            {
                p.pos.x = clamp_abs( pl.pos.x, PITCH_HALF_LENGTH + MOVE_MARGIN );
                p.pos.y = clamp_abs( pl.pos.y, PITCH_HALF_WIDTH + MOVE_MARGIN );
            }
        }
    }
}

// Modes in which step() holds the clock, the ball and the players. Goals are matched by prefix
// because their texts end in the score; "goal_kick_l" does not match, as its sixth character is
// 'k'.
bool
Field::isStoppedMode( const std::string & mode )
{
    return mode == "before_kick_off"
        || starts_with( mode, "goal_l" ) || starts_with( mode, "goal_r" )
        || starts_with( mode, "offside_" )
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

// Both the referee logic and trainer requests change the mode through here, so each change is
// announced and restarts the step count that the pause and the drop ball timer rely on. For a drop
// ball the announcement and the stored mode differ.
void
Field::setMode( const std::string & mode,
                std::vector< std::string > & announcements )
{
    announcements.push_back( mode );
    // the referee announces a drop ball and play goes on at once
    M_mode = ( mode == "drop_ball" ? std::string( "play_on" ) : mode );
    M_mode_steps = 0;
}

void
Field::start( std::vector< std::string > & announcements )
{
    // Only the first call has an effect while the mode is untouched: the kick-off leaves
    // "before_kick_off", so a repeated start announces nothing.
    if ( M_mode == "before_kick_off" )
    {
        setMode( "kick_off_l", announcements );
    }
}

void
Field::changeMode( const std::string & mode,
                   std::vector< std::string > & announcements )
{
    setMode( mode, announcements );
}

void
Field::step( std::vector< std::string > & announcements )
{
    if ( gameOver() ) return;

    // Counted before the checks below, while setMode() sets it to 0. A goal judged in one step
    // therefore gives way to the kick-off on the 30th step after it, and M_cycle does not move in
    // between.
    ++M_mode_steps;
    if ( isStoppedMode( M_mode ) )
    {
        ++M_stopped;
        // "before_kick_off" has no time limit; it lasts until start() or changeMode() ends it.
        if ( M_mode != "before_kick_off" && M_mode_steps >= STOPPED_PAUSE_STEPS )
        {
            // after a goal the conceding team kicks off from the centre;
            // after an offence the other team has a free kick
            const char side = mode_side( M_mode );
            if ( starts_with( M_mode, "goal_l" ) || starts_with( M_mode, "goal_r" ) )
            {
                M_ball_pos = Vec();
                M_ball_vel = Vec();
                // Keeps the players from chasing the ball on the centre spot until moveBall()
                // gives it a velocity.
                M_ball_live = false;
                setMode( std::string( "kick_off_" ) + other_side( side ), announcements );
            }
            else
            {
                // The ball is left where it was, with its velocity, and moves on from there when
                // the clock runs again.
                setMode( std::string( "free_kick_" ) + other_side( side ), announcements );
            }
        }
        return;
    }

    ++M_cycle;
    M_stopped = 0;

    // ball: speed limit, move, decay
    const double speed = std::hypot( M_ball_vel.x, M_ball_vel.y );
    // Both parts are scaled by the same factor, so the direction is kept: with a limit of 3, a
    // velocity of (6, 8) has speed 10 and becomes (1.8, 2.4). This also cuts down trainer
    // launches, which moveBall() limits much more loosely.
    if ( speed > M_ball_speed_max )
    {
        M_ball_vel.x *= M_ball_speed_max / speed;
        M_ball_vel.y *= M_ball_speed_max / speed;
    }
    // The ball moves with the full velocity first and decays afterwards. With a decay of 0.94, a
    // launch at 2.0 covers 2.0, then 1.88, and so on towards 2.0 / 0.06, about 33.3 metres.
    M_ball_pos.x += M_ball_vel.x;
    M_ball_pos.y += M_ball_vel.y;
    M_ball_vel.x *= M_ball_decay;
    M_ball_vel.y *= M_ball_decay;

    // Runs after the ball has moved, so players head for its new position, and in set plays as
    // well as in open play.
    movePlayers();

    // The lines are watched in open play only; during a set play the ball may cross them without a
    // call.
    if ( M_mode == "play_on" )
    {
        judgeBall( announcements );
    }
    else if ( is_set_play( M_mode )
              && M_drop_ball_time > 0 && M_mode_steps >= M_drop_ball_time )
    {
        setMode( "drop_ball", announcements );
    }

    // Checked last, so a goal in the final cycle is still counted and announced before "time_over"
    // replaces its mode.
    if ( M_cycle >= M_config.game_length )
    {
        setMode( "time_over", announcements );
    }
}

void
Field::judgeBall( std::vector< std::string > & announcements )
{
    const double x = M_ball_pos.x;
    const double y = M_ball_pos.y;
    // The ball is out only when its centre is more than M_ball_size past the line: with a size of
    // 0.085 that is beyond 52.585 in x or 34.085 in y.
    const double limit_x = PITCH_HALF_LENGTH + M_ball_size;
    const double limit_y = PITCH_HALF_WIDTH + M_ball_size;

    // Tested before the touch line, so a ball past both lines at a corner becomes a goal kick.
    // Only the position at the end of the step counts: with a goal width of 14.02, y = 6.9 is a
    // goal and y = 7.2 is not.
    if ( std::fabs( x ) > limit_x )
    {
        if ( std::fabs( y ) < M_goal_width * 0.5 )
        {
            // x > 0: into the right goal, a goal for the left team
            std::string text;
            if ( x > 0.0 )
            {
                ++M_score_l;
                text = "goal_l_" + std::to_string( M_score_l );
            }
            else
            {
                ++M_score_r;
                text = "goal_r_" + std::to_string( M_score_r );
            }
            // The ball stops but stays in the goal, so ballStatus() goes on reporting the goal
            // until step() puts it on the centre spot or a trainer moves it.
            M_ball_vel = Vec();
            setMode( text, announcements );
            return;
        }
        // over the goal line beside the goal: the defending team kicks off the goal area
        const double sign = x > 0.0 ? 1.0 : -1.0;
        // A corner of the goal area, at x = 47 or -47 and y = 9.16 or -9.16.
        M_ball_pos = { sign * ( PITCH_HALF_LENGTH - GOAL_AREA_LENGTH ),
                       y > 0.0 ? GOAL_AREA_HALF_WIDTH : -GOAL_AREA_HALF_WIDTH };
        M_ball_vel = Vec();
        setMode( x > 0.0 ? "goal_kick_r" : "goal_kick_l", announcements );
        return;
    }

    if ( std::fabs( y ) > limit_y )
    {
        // nobody kicks in the stand-in, so the throw goes to the team
        // attacking the half where the ball went out
        M_ball_pos = { clamp_abs( x, PITCH_HALF_LENGTH ),
                       y > 0.0 ? PITCH_HALF_WIDTH : -PITCH_HALF_WIDTH };
        // The ball now rests on the line itself, which is inside limit_y, so it is not called out
        // again when play resumes.
        M_ball_vel = Vec();
        setMode( x >= 0.0 ? "kick_in_l" : "kick_in_r", announcements );
    }
}

// Metres a player covers per cycle. Needs at least one player type, because a type number outside
// the list falls back to the first entry.
double
Field::playerSpeed( const Player & p ) const
{
    const std::vector< PlayerTypeValues > & types = M_params.types();
    const PlayerTypeValues & t
        = ( p.type >= 0 && p.type < static_cast< int >( types.size() ) )
        ? types[p.type] : types.front();
    const double maxpower = M_params.server().number( "maxpower", 100.0 );
    double speed = t.player_speed_max;
    // Each cycle adds the dash and keeps the decayed rest, so speed settles at dash / (1 - decay).
    // For example 100 * 0.006 * 1.0 / (1 - 0.4) gives 1.0. A decay of 1 or more has no such limit
    // and leaves player_speed_max alone.
    if ( t.player_decay < 1.0 )
    {
        // the top speed full-power dashes reach
        speed = std::min( speed, maxpower * t.dash_power_rate * t.effort_max
                          / ( 1.0 - t.player_decay ) );
    }
    if ( ! std::isfinite( speed ) || speed < 0.0 ) speed = 0.0;
    return std::min( speed, 10.0 );
}

void
Field::movePlayers()
{
    const bool chase = M_ball_live && M_mode != "before_kick_off";
    for ( Player & p : M_players )
    {
        // Cleared for each player on each running step, so a velocity set by movePlayer() is
        // replaced here, and a player who stands still reports zero.
        p.vel = Vec();
        if ( ! chase ) continue;

        const double dx = M_ball_pos.x - p.pos.x;
        const double dy = M_ball_pos.y - p.pos.y;
        const double dist = std::hypot( dx, dy );
        // A player exactly on the ball has no direction to turn to, and the division by dist below
        // would fail.
        if ( dist <= 0.0 ) continue;
        p.body = normalize_angle( std::atan2( dy, dx ) * 180.0 / PI );

        // stop well inside the kickable area
        const double stop = 0.5 * kickableArea( p );
        if ( dist <= stop ) continue;
        // The step ends at the stop radius at the latest, so a player never overshoots the ball.
        // With a kickable area of 1.085 the radius is 0.5425; from 1.2 metres away a player who
        // could run 1.0 moves only 0.6575.
        const double len = std::min( playerSpeed( p ), dist - stop );
        p.vel = { dx / dist * len, dy / dist * len };
        p.pos.x += p.vel.x;
        p.pos.y += p.vel.y;
    }
}

// Without a velocity the ball is put to rest, whatever it was doing before. The speed limit here
// applies to each axis; the limit on the whole speed follows in the next running step().
void
Field::moveBall( const double x,
                 const double y,
                 const bool with_vel,
                 const double vx,
                 const double vy )
{
    M_ball_pos = { clamp_abs( x, PITCH_HALF_LENGTH + MOVE_MARGIN ),
                   clamp_abs( y, PITCH_HALF_WIDTH + MOVE_MARGIN ) };
    if ( with_vel )
    {
        M_ball_vel = { clamp_abs( vx, MOVE_SPEED_LIMIT ), clamp_abs( vy, MOVE_SPEED_LIMIT ) };
    }
    else
    {
        M_ball_vel = Vec();
    }
    // a ball put somewhere at rest waits for the trainer; a launched ball is chased
    M_ball_live = ( M_ball_vel.x != 0.0 || M_ball_vel.y != 0.0 );
}

// Writes the result on each path, so it must not be null. The pointer refers into M_players, and
// the Field keeps ownership.
Player *
Field::findPlayer( const std::string & team,
                   const int unum,
                   MoveResult * result )
{
    char side = 0;
    // A team of size 0 counts as absent even if its name matches. If both teams have the same
    // name, the left one is found.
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
    p->pos = { clamp_abs( x, PITCH_HALF_LENGTH + MOVE_MARGIN ),
               clamp_abs( y, PITCH_HALF_WIDTH + MOVE_MARGIN ) };
    // A move without a body angle keeps the direction the player already had, while a move without
    // a velocity stops the player.
    if ( with_body ) p->body = normalize_angle( body );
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
    // Any number is stored as it is; playerSpeed() and kickableArea() use the first type when it
    // is not in the list.
    if ( p ) p->type = type;
    return result;
}

std::string
Field::ballStatus() const
{
    const double x = M_ball_pos.x;
    const double y = M_ball_pos.y;
    // The same limits as in judgeBall(), with the edge itself counted as in the field, so the two
    // agree on when the ball is out.
    if ( std::fabs( x ) <= PITCH_HALF_LENGTH + M_ball_size
         && std::fabs( y ) <= PITCH_HALF_WIDTH + M_ball_size )
    {
        return "in_field";
    }
    if ( std::fabs( x ) > PITCH_HALF_LENGTH && std::fabs( y ) < M_goal_width * 0.5 )
    {
        // the goal on the right is the left team's target
        return x > 0.0 ? "goal_l" : "goal_r";
    }
    return "out_of_field";
}

// Largest distance between the centres of player and ball for a kick: for example 0.3 + 0.7 +
// 0.085 = 1.085.
double
Field::kickableArea( const Player & p ) const
{
    const std::vector< PlayerTypeValues > & types = M_params.types();
    const PlayerTypeValues & t
        = ( p.type >= 0 && p.type < static_cast< int >( types.size() ) )
        ? types[p.type] : types.front();
    return t.player_size + t.kickable_margin + M_ball_size;
}

bool
Field::existKickablePlayer() const
{
    for ( const Player & p : M_players )
    {
        if ( std::hypot( p.pos.x - M_ball_pos.x, p.pos.y - M_ball_pos.y ) < kickableArea( p ) )
        {
            return true;
        }
    }
    return false;
}

// The head has to bring the opening bracket, since the last one added here closes it. From version
// 7 on, names are short, the team is quoted and a player's velocity comes before body and neck;
// older versions use long names and put the angles first.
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
