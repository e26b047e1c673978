// -*-c++-*-

/*!
  \file standin_control.cpp
  \brief The players that clients control: rcssserver's player model
  (dash with its legs, turn, kick, catch, tackle, move, turn_neck, view,
  arm and attention), stamina, the movement of the objects with their
  noise, collisions, and the sense_body and fullstate messages.

  The formulas, their order and their parameters are the real server's
  (player.cpp, leg.cpp, object.cpp, stadium.cpp of rcssserver 19), so
  that a client sees the same numbers: angles are handled in radians as
  there and kept in degrees here. The noise comes from the field's model
  generator, a stream apart from the play of the stand-in's own players.
*/

#include "standin_field.h"
#include "standin_pitch.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace standin {

using namespace pitch;

namespace {

// A ClientBody holds the body and neck directions in radians while Player holds them in degrees,
// so values that pass between the two go through these factors. Leg directions and the focus
// direction stay in degrees.
constexpr double DEG2RAD = PI / 180.0;
constexpr double RAD2DEG = 180.0 / PI;
constexpr double TWO_PI = 2.0 * PI;

//! the real server's normalisation of an angle in radians
double
normalize_rad( double a )
{
    // fmod leaves less than one full turn of either sign, so a single step of a full turn below is
    // enough: 4.0 becomes 4.0 - 6.283 = -2.283. A NaN fails each test and comes out unchanged,
    // which is why callers wrap results in finite.
    if ( std::fabs( a ) > TWO_PI ) a = std::fmod( a, TWO_PI );
    if ( a < -PI ) a += TWO_PI;
    if ( a > PI ) a -= TWO_PI;
    return a;
}

double
bound( const double lo, const double v, const double hi )
{
    // When lo is greater than hi the result is hi, because the upper limit is applied last. A NaN
    // in v passes through both limits.
    return std::min( std::max( v, lo ), hi );
}

double
direction( const Vec & v )
{
    // The zero vector is caught first because atan2 with a negative zero for x would give PI
    // instead of 0.
    return ( v.x == 0.0 && v.y == 0.0 ) ? 0.0 : std::atan2( v.y, v.x );
}

Vec
rotated( const Vec & v, const double rad )
{
    // Callers pass a negative angle to bring a vector from the pitch into the frame of a player:
    // (0, 1) turned by -90 degrees becomes (1, 0), that is, straight ahead.
    const double c = std::cos( rad );
    const double s = std::sin( rad );
    return { c * v.x - s * v.y, s * v.x + c * v.y };
}

//! the length as the real server takes it
double
norm( const Vec & v )
{
    return std::sqrt( v.x * v.x + v.y * v.y );
}

//! a vector of the same direction and the given length (the real server's normalize)
Vec
with_length( const Vec & v, const double len )
{
    // The lower limit on the divisor keeps a zero vector zero instead of NaN. A negative length
    // turns the vector round, which clientCatch relies on when goalie and ball overlap.
    const double k = len / std::max( norm( v ), EPS );
    return { v.x * k, v.y * k };
}

//! the real server's drand: uniform in [lo, hi), the middle of a tiny range
double
drand( Random & rng, double lo, double hi )
{
    // Callers may hand over a range with its ends reversed, as addKickNoise does when a negative
    // power makes its upper end negative.
    if ( lo > hi ) std::swap( lo, hi );
    // No number is taken from the generator in this case, so how far the stream advances depends
    // on the ranges asked for.
    if ( hi - lo < 1.0e-10 ) return ( lo + hi ) * 0.5;
    return rng.uniform( lo, hi );
}

//! the visible angle of a view width (degrees), in step with the simulation or not
double
visible_angle( const double normal, const int width, const bool synch )
{
    // With a normal angle of 90 degrees, narrow gives 60 in step or 45 otherwise, normal gives 120
    // or 90, and wide gives 180 either way.
    if ( width == 0 ) return normal * ( synch ? 2.0 / 3.0 : 0.5 );
    if ( width == 2 ) return normal * 2.0;
    return normal * ( synch ? 4.0 / 3.0 : 1.0 );
}

//! a number that stays finite whatever the parameters did
double
finite( const double v )
{
    // Zero stands in for infinity and NaN, so one absurd parameter cannot spread through positions
    // and directions in the steps that follow.
    return std::isfinite( v ) ? v : 0.0;
}

//! the modes in which a kick misses whatever the ball does
bool
kick_fault_mode( const std::string & mode )
{
    return Field::isStoppedMode( mode ) || mode == "time_over";
}

//! the modes in which a tackle has no effect: the same, but for a catch fault
bool
tackle_fault_mode( const std::string & mode )
{
    return ( Field::isStoppedMode( mode ) && ! starts_with( mode, "catch_fault_" ) ) || mode == "time_over";
}

const char *
view_width_name( const int w )
{
    return w == 0 ? "narrow" : w == 2 ? "wide" : "normal";
}

std::string
num( const double v )
{
    return formatNumber( v );
}

//! Rad2IDeg of the real server: whole degrees, cut towards zero
int
whole_degrees( const double deg )
{
    return static_cast< int >( deg );
}

//! the real server's Quantize
double
quantize( const double v, const double q )
{
    // A step near zero returns the value untouched, which avoids the division. Otherwise the
    // nearest multiple is taken: 0.456 in steps of 0.01 is 45.6 steps, so 46, so 0.46.
    return q < EPS ? v : std::rint( v / q ) * q;
}

}

// Copies the server parameters into M_models, where commands, step and messages read them as plain
// fields. The limits at the end must follow the reads, since later code divides by some of these
// values and counts with others.
void
Field::readModels()
{
    const ParamList & s = M_params.server();
    Models & m = M_models;
    m.player_accel_max = s.number( "player_accel_max", 1.0 );
    m.player_rand = s.number( "player_rand", 0.1 );
    m.ball_rand = s.number( "ball_rand", 0.05 );
    m.stamina_max = s.number( "stamina_max", 8000.0 );
    // A negative capacity means no limit: endClientStep then neither caps the regained stamina by
    // it nor uses it up.
    m.stamina_capacity = s.number( "stamina_capacity", 130600.0 );
    m.recover_dec_thr = s.number( "recover_dec_thr", 0.3 );
    m.recover_min = s.number( "recover_min", 0.5 );
    m.recover_dec = s.number( "recover_dec", 0.002 );
    m.effort_dec_thr = s.number( "effort_dec_thr", 0.3 );
    m.effort_dec = s.number( "effort_dec", 0.005 );
    m.effort_inc_thr = s.number( "effort_inc_thr", 0.6 );
    m.effort_inc = s.number( "effort_inc", 0.01 );
    m.min_dash_power = s.number( "min_dash_power", 0.0 );
    m.max_dash_power = s.number( "max_dash_power", 100.0 );
    m.min_dash_angle = s.number( "min_dash_angle", -180.0 );
    m.max_dash_angle = s.number( "max_dash_angle", 180.0 );
    m.dash_angle_step = s.number( "dash_angle_step", 1.0 );
    m.side_dash_rate = s.number( "side_dash_rate", 0.4 );
    m.back_dash_rate = s.number( "back_dash_rate", 0.7 );
    // These factors act only where a player's y is below 0: they divide the dash acceleration and
    // multiply the limits in maxAccel and maxSpeed.
    m.slowness_left = s.number( "slowness_on_top_for_left_team", 1.0 );
    m.slowness_right = s.number( "slowness_on_top_for_right_team", 1.0 );
    m.min_moment = s.number( "minmoment", -180.0 );
    m.max_moment = s.number( "maxmoment", 180.0 );
    m.min_neck_moment = s.number( "minneckmoment", -180.0 );
    m.max_neck_moment = s.number( "maxneckmoment", 180.0 );
    m.min_neck_angle = s.number( "minneckang", -90.0 );
    m.max_neck_angle = s.number( "maxneckang", 90.0 );
    m.min_power = s.number( "minpower", -100.0 );
    m.min_catch_angle = s.number( "min_catch_angle", -90.0 );
    m.max_catch_angle = s.number( "max_catch_angle", 90.0 );
    m.tackle_dist = s.number( "tackle_dist", 2.0 );
    // With a reach of 0 behind the player, clientTackle ends before it works out a chance unless
    // the ball is in front.
    m.tackle_back_dist = s.number( "tackle_back_dist", 0.0 );
    m.tackle_width = s.number( "tackle_width", 1.25 );
    m.tackle_exponent = s.number( "tackle_exponent", 6.0 );
    m.tackle_power_rate = s.number( "tackle_power_rate", 0.027 );
    m.max_tackle_power = s.number( "max_tackle_power", 100.0 );
    m.max_back_tackle_power = s.number( "max_back_tackle_power", 0.0 );
    m.tackle_rand_factor = s.number( "tackle_rand_factor", 2.0 );
    m.foul_exponent = s.number( "foul_exponent", 10.0 );
    m.tackle_cycles = static_cast< long >( s.number( "tackle_cycles", 10 ) );
    // A negative value lifts the limit on the goalie's moves in clientMove.
    m.goalie_max_moves = static_cast< long >( s.number( "goalie_max_moves", 2 ) );
    m.say_msg_size = static_cast< long >( s.number( "say_msg_size", 10 ) );
    m.point_to_ban = static_cast< long >( s.number( "point_to_ban", 5 ) );
    m.point_to_duration = static_cast< long >( s.number( "point_to_duration", 20 ) );
    m.visible_angle = s.number( "visible_angle", 90.0 );
    m.use_offside = s.number( "use_offside", 1.0 ) != 0.0;

    // what would stop a step or make it run away is kept in bounds
    m.tackle_cycles = std::max( 0L, std::min( 1000L, m.tackle_cycles ) );
    // The upper limits stay well below the value at which beginClientStep stops counting
    // arm_timer, so the timer can always reach both thresholds.
    m.point_to_ban = std::max( 0L, std::min( 1000000L, m.point_to_ban ) );
    m.point_to_duration = std::max( 0L, std::min( 1000000L, m.point_to_duration ) );
    // Written as a negation so that NaN is replaced too; clientTackle divides by this width.
    if ( ! ( m.tackle_width > 0.0 ) ) m.tackle_width = 1.25;
    if ( ! ( m.stamina_max > 0.0 ) ) m.stamina_max = 8000.0;
}

//
// joining and leaving
//

char
Field::claimSide( const std::string & team )
{
    if ( ! M_config.server_models ) return 0;
    // a joined side's name, then a name the teams started with, then the
    // first side nobody joined
    char side = 0;
    // The order matters when one name fits twice. If the right side has been joined as A and the
    // free left side also carries the name A, a further client of A must still go to the right, so
    // the joined sides are tested first.
    if ( M_joined_l && M_config.left_name == team ) side = 'l';
    else if ( M_joined_r && M_config.right_name == team ) side = 'r';
    else if ( ! M_joined_l && M_config.left_name == team ) side = 'l';
    else if ( ! M_joined_r && M_config.right_name == team ) side = 'r';
    else if ( ! M_joined_l ) side = 'l';
    else if ( ! M_joined_r ) side = 'r';
    // Both sides are joined under other names, so there is no room for a third team.
    if ( ! side ) return 0;
    ( side == 'l' ? M_config.left_name : M_config.right_name ) = team;
    ( side == 'l' ? M_joined_l : M_joined_r ) = true;
    // The name and the joined mark are set by now, so the next client of this team is caught by
    // the first two tests above.
    return side;
}

// Hands the client a player that already exists on the side instead of adding one. On success
// *index is its place in M_players; on failure *index is left as it was and no player has changed.
Field::JoinResult
Field::joinClient( const char side,
                   const bool goalie,
                   const double version,
                   int * index )
{
    if ( ! M_config.server_models || ( side != 'l' && side != 'r' ) ) return JOIN_NO_TEAM;

    int found = -1;
    int team_goalie = -1;
    for ( std::size_t i = 0; i < M_players.size(); ++i )
    {
        if ( M_players[i].side == side && M_players[i].goalie ) team_goalie = static_cast< int >( i );
    }
    // A side has at most one goalie here: if its goalie already has a client, found stays -1 and
    // the join fails instead of falling back to a field player.
    if ( goalie && team_goalie >= 0 )
    {
        if ( ! M_players[team_goalie].client.on ) found = team_goalie;
    }
    else
    {
        // This is also the way for a goalie request on a side without a goalie; the player found
        // is then made the goalie below. A client that did not ask for the goalie is never given
        // it.
        for ( std::size_t i = 0; i < M_players.size() && found < 0; ++i )
        {
            const Player & p = M_players[i];
            if ( p.side == side && ! p.client.on && ! p.goalie ) found = static_cast< int >( i );
        }
    }
    if ( found < 0 ) return JOIN_NO_PLAYER;

    Player & p = M_players[found];
    if ( goalie ) p.goalie = true;
    ClientBody & c = p.client;
    // Everything is reset before the single fields are set, so counters, arm and attention of an
    // earlier client do not reach the new one.
    c = ClientBody();
    c.on = true;
    c.version = version;
    // The present direction is taken from the player as it stands, so commands given before the
    // first step act from where it really faces.
    c.body_now = p.body * DEG2RAD;
    c.neck = c.neck_now = p.neck * DEG2RAD;
    // as on the real server, a new player's own direction is 0: the first
    // step turns it there (a player of the right team faces the right goal)
    c.body = 0.0;
    // Pointing means arm_timer below the duration, so starting at the duration leaves the arm
    // down.
    c.arm_timer = M_models.point_to_duration; // not pointing
    // from protocol 18 a player sees in step with the simulation
    c.synch_see = version >= 18.0;
    p.catch_ban = 0;
    // This must come after the reset above, which would wipe the stamina again.
    recover( p );
    *index = found;
    return JOIN_OK;
}

// The player stays in M_players with its place, type and goalie mark; only the client's state is
// dropped, so another client can take the player over. An index out of range is ignored.
void
Field::leaveClient( const int index )
{
    if ( index < 0 || index >= static_cast< int >( M_players.size() ) ) return;
    M_players[index].client = ClientBody();
}

// Fills the four values that endClientStep and applyDash wear down. The highest effort belongs to
// the player type, so the type must be settled before this is called.
void
Field::recover( Player & p )
{
    ClientBody & c = p.client;
    c.stamina = M_models.stamina_max;
    c.recovery = 1.0;
    c.effort = typeOf( p ).effort_max;
    c.capacity = M_models.stamina_capacity;
}

void
Field::recoverClients()
{
    for ( Player & p : M_players )
    {
        if ( p.client.on ) recover( p );
    }
}

//
// commands
//

bool
Field::clientDash( const int index,
                   const double power,
                   const double dir )
{
    Player & p = M_players[index];
    // Tested once here for both legs, because the first leg's dash sets command_done and
    // clientDashLeg looks only at the busy mark of its own leg.
    if ( p.client.command_done ) return false;
    // Equal power and direction on both legs give no difference between them, so applyDash moves
    // the player without turning it apart from its normalisation.
    clientDashLeg( index, 'l', power, dir );
    clientDashLeg( index, 'r', power, dir );
    return true;
}

// Only records the request; applyDash turns it into acceleration in beginClientStep. Testing the
// leg and not command_done lets a client dash with the left and the right leg in separate commands
// of one cycle.
bool
Field::clientDashLeg( const int index,
                      const char leg_name,
                      const double power,
                      const double dir )
{
    ClientBody & c = M_players[index].client;
    Leg & leg = leg_name == 'l' ? c.left : c.right;
    // Besides an earlier dash of this leg, a turn, a tackle or a move in this cycle has marked
    // both legs busy.
    if ( leg.busy ) return false;
    const Models & m = M_models;
    double d = bound( m.min_dash_angle, dir, m.max_dash_angle );
    // A step near zero leaves the direction as it is and avoids the division. With a step of 45, a
    // direction of 50 becomes 45 and 70 becomes 90.
    if ( m.dash_angle_step >= EPS )
    {
        // the dash direction in steps of dash_angle_step
        d = m.dash_angle_step * std::rint( d / m.dash_angle_step );
    }
    leg.busy = true;
    leg.dash = true;
    leg.power = bound( m.min_dash_power, power, m.max_dash_power );
    leg.dir = d;
    c.command_done = true;
    return true;
}

// The new direction goes to c.body while body_now keeps the old one until moveClients or
// turnClients takes it over. Whatever else is worked out in this cycle still uses the old
// direction.
bool
Field::clientTurn( const int index,
                   const double moment )
{
    Player & p = M_players[index];
    ClientBody & c = p.client;
    if ( c.command_done ) return false;
    // Busy legs keep clientDashLeg from accepting a dash in the same cycle, whose own turn would
    // overwrite this one.
    c.left.busy = c.right.busy = true;
    const double rand = M_models.player_rand;
    const double noise = drand( M_model_rng, -rand, rand );
    // The faster the player, the less it turns: with an inertia of 5 and a speed of 0.4, a moment
    // of 90 is divided by 1 + 2 and gives 30 degrees before the noise.
    const double turned = normalize_rad( c.body_now
                                         + ( 1.0 + noise )
                                         * ( bound( M_models.min_moment, moment, M_models.max_moment ) * DEG2RAD )
                                         / ( 1.0 + typeOf( p ).inertia_moment * norm( p.vel ) ) );
    c.body = finite( turned );
    ++c.turn_count;
    c.command_done = true;
    return true;
}

// It has its own done mark, so a neck turn can go with a body command in one cycle. A second neck
// turn before the next beginClientStep is dropped without being counted.
void
Field::clientTurnNeck( const int index,
                       const double moment )
{
    Player & p = M_players[index];
    ClientBody & c = p.client;
    if ( c.turn_neck_done ) return;
    const Models & m = M_models;
    // The moment is bounded first and the resulting neck angle second: a neck at 60 turned by 60
    // ends at 90 if that is the highest angle. The angle is relative to the body.
    c.neck = bound( m.min_neck_angle * DEG2RAD,
                    c.neck_now + bound( m.min_neck_moment, moment, m.max_neck_moment ) * DEG2RAD,
                    m.max_neck_angle * DEG2RAD );
    ++c.turn_neck_count;
    c.turn_neck_done = true;
}

bool
Field::clientMayActOnBall() const
{
    return ! kick_fault_mode( M_mode );
}

// Works out an acceleration from power, direction and the place of the ball, adds noise and passes
// it to clientKickTaken. The ball's velocity is not changed here. The return value tells whether
// the command was taken, not whether the ball was hit.
bool
Field::clientKick( const int index,
                   const double power_in,
                   const double dir_in,
                   Said & said )
{
    Player & p = M_players[index];
    ClientBody & c = p.client;
    if ( c.command_done ) return false;
    // Set before the tests on mode and distance, so a kick that misses still uses up the cycle's
    // command.
    c.command_done = true;
    // The next beginClientStep brings this to 0, which frees the player for a new command, and the
    // one after that to -1, which ends the kick mark of clientState.
    c.kick_cycles = 1;
    const double power = bound( M_models.min_power, power_in, M_max_power );
    const double dir = bound( M_models.min_moment, dir_in, M_models.max_moment ) * DEG2RAD;
    if ( ! clientMayActOnBall() ) return true;
    const double ka = kickableArea( p );
    const Vec rpos = { M_ball_pos.x - p.pos.x, M_ball_pos.y - p.pos.y };
    // Squares are compared, so no root is needed. The distance runs from centre to centre.
    if ( rpos.x * rpos.x + rpos.y * rpos.y > ka * ka ) return true;

    const PlayerTypeValues & t = typeOf( p );
    // The margin is a divisor below, so a type without a positive margin gets a substitute.
    const double margin = t.kickable_margin > 0.0 ? t.kickable_margin : 0.7;
    const double body = c.body_now;
    // Lies between 0 for a ball straight ahead and PI for one straight behind.
    const double dir_diff = std::fabs( normalize_rad( direction( rpos ) - body ) );
    // The gap between the edges of player and ball, not between their centres. It is negative
    // while the two overlap.
    const double dist_ball = norm( rpos ) - t.player_size - M_ball_size;
    // A ball touching the player straight ahead gets the full power. One straight behind at the
    // full margin loses a quarter for the angle and a quarter for the distance, so half the power
    // is left.
    const double eff_power = power * t.kick_power_rate
        * ( 1.0 - 0.25 * dir_diff / PI - 0.25 * dist_ball / margin );
    // The direction is relative to the body. A negative power sends the ball the opposite way.
    Vec accel = polar( eff_power, dir + body );

    // the kick noise
    const double pos_rate = 0.5 + 0.25 * ( dir_diff / PI + dist_ball / margin );
    // The noise grows with the share of the highest power used. A negative power makes the scale
    // negative, which drand copes with by swapping its ends.
    addKickNoise( accel, t.kick_rand * ( power / M_max_power ), pos_rate );

    clientKickTaken( index, accel, said );
    // The counters come after the tests, so they count kicks that reached the ball, not kick
    // commands.
    ++c.kick_count;
    ++M_kicks;
    return true;
}

// Adds a vector of random length and random direction to the acceleration. Kick and tackle share
// it, each with its own scale and place rate.
void
Field::addKickNoise( Vec & accel,
                     const double scale,
                     const double pos_rate )
{
    // Ranges from 0.5 for a ball at rest to 1 for one moving at its highest speed after decay, so
    // a fast ball is harder to control.
    const double speed_rate = 0.5 + 0.5 * ( norm( M_ball_vel ) / ( M_ball_speed_max * M_ball_decay ) );
    // With a scale of 0.1, a place rate of 0.5 and a ball at rest, the noise is at most 0.1 * (
    // 0.5 + 0.5 ) = 0.1 long.
    const double max_rand = scale * ( pos_rate + speed_rate );
    // Length first, direction second: the order of the draws fixes which number of the stream
    // serves for which, so swapping them changes later results.
    const double r = drand( M_model_rng, 0.0, max_rand );
    const Vec noise = polar( r, drand( M_model_rng, -PI, PI ) );
    accel.x = finite( accel.x + noise.x );
    accel.y = finite( accel.y + noise.y );
}

// What kick and tackle have in common once the ball is hit: the acceleration is gathered, the
// kicker is noted and the referee may change the mode. Its place after all tests of the caller
// matters, since it cannot be undone.
void
Field::clientKickTaken( const int index,
                        const Vec & accel,
                        Said & said )
{
    const Player & p = M_players[index];
    const long now = M_cycle;
    // A kicked ball is held by nobody. This ends the goalie's right to move with it in clientMove
    // and lets collisions treat the goalie like the others again.
    M_catcher = -1;
    // Added and not assigned, so several players who hit the ball in one cycle all have their
    // share in its movement.
    M_client_ball_accel.x += accel.x;
    M_client_ball_accel.y += accel.y;
    M_ball_live = true;
    touch( index, norm( accel ), now );
    M_own_kick = index;
    // The pair changes only when another player takes over, so several touches by one dribbling
    // player keep the one who had the ball before.
    if ( M_last_kicker != index )
    {
        M_before_last_kicker = M_last_kicker;
        M_last_kicker = index;
    }

    // the referee: an opponent's kick renews a goal kick, any other kick
    // takes a set play
    if ( starts_with( M_mode, "goal_kick_" ) )
    {
        // The last letter of the mode is the side that has the goal kick. A kick by that side
        // itself leaves the mode unchanged here.
        if ( M_mode.back() != p.side ) awardGoalKick( M_mode.back(), M_ball_pos, said );
    }
    else if ( M_mode != "play_on" && ! starts_with( M_mode, "offside_" ) )
    {
        setMode( "play_on", now, said );
    }
}

// Tests whether the ball lies in a rectangle that starts at the goalie and points in the catch
// direction, then draws the chance. The referee's rulings at the end hold for a missed catch too,
// except that the free kick needs a success.
bool
Field::clientCatch( const int index,
                    const double dir_in,
                    Said & said )
{
    Player & p = M_players[index];
    ClientBody & c = p.client;
    if ( c.command_done ) return false;
    const double dir = bound( M_models.min_catch_angle, dir_in, M_models.max_catch_angle );
    // The command is used up even when the player is no goalie, is still banned or the mode allows
    // no catch.
    c.command_done = true;
    if ( ! p.goalie || p.catch_ban > 0
         || ( M_mode != "play_on" && ! starts_with( M_mode, "penalty_" ) ) )
    {
        return true;
    }

    const PlayerTypeValues & t = typeOf( p );
    // The ban starts with the attempt, before the rectangle is tested, so reaching at thin air
    // also costs the goalie the waiting time.
    p.catch_ban = static_cast< int >( M_catch_ban_cycle );
    // With a length of 1.2 and a stretch of 1.3, delta is 0.36: the catch is at full chance up to
    // 0.84 and possible up to 1.56.
    const double delta = M_catch_length * ( t.catchable_area_l_stretch - 1.0 );
    const double l_max = M_catch_length + delta;
    const double l_min = M_catch_length - delta;
    const double half_width = M_catch_width * 0.5;
    const double catch_angle = c.body_now + bound( M_models.min_moment, dir, M_models.max_moment ) * DEG2RAD;
    // In this frame x runs along the catch direction and y across it, so the rectangle becomes two
    // plain range tests.
    const Vec rel = rotated( { M_ball_pos.x - p.pos.x, M_ball_pos.y - p.pos.y }, -catch_angle );
    if ( rel.x < 0.0 || rel.x > l_max || rel.y < -half_width || rel.y > half_width ) return true;

    double probability = M_catch_probability;
    // In the example above a ball at 1.2 is halfway between 0.84 and 1.56 and keeps half the
    // chance. With a stretch of 1 both lengths are equal and the test above has already refused a
    // farther ball, so the division by zero is not reached.
    if ( ! ( rel.x >= 0.0 && rel.x <= l_min ) )
    {
        // beyond the shorter rectangle the chance falls with the distance
        probability = M_catch_probability
            - M_catch_probability * ( ( rel.x - l_min ) / ( l_max - l_min ) );
        probability = std::min( std::max( 0.0, probability ), 1.0 );
    }
    const bool success = M_model_rng.chance( probability );
    const long now = M_cycle;
    ++c.catch_count;
    // A new catch attempt that reaches this point gives the goalie its full number of moves again,
    // whether or not it succeeds.
    c.goalie_moves = 0;

    // Taken before the catch is carried out, because collisions below may shift the ball.
    const bool in_area = in_penalty_area( p.side, M_ball_pos, M_ball_size );
    if ( success )
    {
        // the goalie steps to the ball and turns to it
        const Vec to_ball = { M_ball_pos.x - p.pos.x, M_ball_pos.y - p.pos.y };
        // The goalie stops where its edge meets the ball's edge. If they already overlap the
        // length is negative and it steps back instead.
        const Vec step = with_length( to_ball, norm( to_ball ) - M_ball_size - t.player_size );
        p.pos.x += step.x;
        p.pos.y += step.y;
        c.body = direction( step );
        p.vel = Vec();
        announce( std::string( "goalie_catch_ball_" ) + p.side, now, said );
        // The step may have put the goalie into another player, so overlaps are resolved at once.
        // M_catcher is not yet set here, so this goalie is not exempt from the ball.
        collisions();
        touch( index, 0.0, now );
        ++M_catches;
    }
    else
    {
        // a missed ball is punched back: its velocity mirrored in the catch direction
        Vec v = rotated( M_ball_vel, -catch_angle );
        // Only the part along the catch direction changes its sign: (-2, 1) in this frame becomes
        // (2, 1), so the sideways movement goes on.
        v.x = -v.x;
        v = rotated( v, catch_angle );
        // The difference between the mirrored and the present velocity is stored, so that adding
        // it to the present velocity gives exactly the mirrored one.
        M_client_ball_accel.x += v.x - M_ball_vel.x;
        M_client_ball_accel.y += v.y - M_ball_vel.y;
        touch( index, 0.0, now );
    }

    // the referee: a catch outside the own penalty area is a fault, a
    // pass back from a teammate is punished, else the goalie's free kick
    if ( ! in_area )
    {
        // The ball is first brought back onto the pitch and then out of the penalty area, since
        // the other team restarts from there.
        const Vec pos = move_out_of_penalty_area( p.side, truncate_to_pitch( M_ball_pos ) );
        M_catcher = -1;
        placeBall( pos );
        M_kick_off_side = other_side( p.side );
        setMode( std::string( "catch_fault_" ) + p.side, now, said );
        return true;
    }
    // Reached only for a ball inside the area, so a catch outside it is judged as a catch fault
    // even if it was a back pass as well.
    if ( isBackPass( index ) )
    {
        Vec pos = truncate_to_pitch( M_ball_pos );
        const double inner = HALF_LENGTH - GOAL_AREA_LENGTH;
        // Multiplying by the negative attack sign gives the depth towards the goalie's own goal,
        // so one test serves both sides. With a half length of 52.5 and a goal area of 5.5, a ball
        // deeper than 47 is brought forward to just in front of that line.
        if ( attack_sign( p.side ) * -pos.x >= inner && std::fabs( pos.y ) <= GOAL_AREA_HALF_WIDTH )
        {
            pos.x = -attack_sign( p.side ) * ( inner - EPS );
        }
        M_catcher = -1;
        placeBall( pos );
        M_kick_off_side = other_side( p.side );
        setMode( std::string( "back_pass_" ) + p.side, now, said );
        return true;
    }
    if ( success )
    {
        // The free kick begins with no earlier kicker on record, so touches from before the catch
        // no longer count.
        M_last_kicker = -1;
        M_before_last_kicker = -1;
        awardFreeKick( p.side, M_ball_pos, now, said );
        // Set last, after the free kick is awarded. It lets this goalie move in clientMove, spares
        // it from ball collisions and makes fullStateMessage report a goalie catch.
        M_catcher = index;
    }
    return true;
}

// The ball's place relative to the body gives a chance of failure, and a successful tackle
// accelerates the ball like a kick. For clients from version 12 the argument is an angle, for
// older ones a signed power.
bool
Field::clientTackle( const int index,
                     const double power_or_dir,
                     bool foul,
                     Said & said )
{
    Player & p = M_players[index];
    ClientBody & c = p.client;
    if ( c.command_done ) return false;
    const Models & m = M_models;
    c.left.busy = c.right.busy = true;
    c.command_done = true;
    // Set before the outcome is known, so a failed tackle holds the player just as long. With 10
    // cycles the tenth beginClientStep reaches 0 and only then frees the command.
    c.tackle_cycles = static_cast< int >( m.tackle_cycles );
    ++c.tackle_count;

    const double body = c.body_now;
    // In the frame of the body x is the distance ahead and y the distance to the side, which have
    // separate reaches below.
    const Vec to_ball = rotated( { M_ball_pos.x - p.pos.x, M_ball_pos.y - p.pos.y }, -body );
    const double tackle_dist = to_ball.x > 0.0 ? m.tackle_dist : m.tackle_back_dist;
    // A reach of zero means no tackle that way, and the value is a divisor further down.
    if ( std::fabs( tackle_dist ) <= 1.0e-5 ) return true;

    double exponent = m.tackle_exponent;
    if ( foul )
    {
        // a foul only when an opponent can kick the ball
        foul = false;
        // On entry foul is the client's wish; from here on it tells whether the tackle really is a
        // foul. One opponent within kicking distance is enough, and without one the normal
        // exponent stays in use.
        for ( const Player & q : M_players )
        {
            if ( q.side != p.side && distance( q.pos, M_ball_pos ) <= kickableArea( q ) )
            {
                foul = true;
                exponent = m.foul_exponent;
                break;
            }
        }
    }
    // This is the chance to fail. With a reach of 2 and an exponent of 6, a ball 1 ahead and not
    // to the side gives 0.5 to the sixth, about 0.016, so the tackle succeeds in about 98 of 100
    // tries; at 2 ahead it cannot succeed.
    const double prob = std::pow( std::fabs( to_ball.x ) / tackle_dist, exponent )
        + std::pow( std::fabs( to_ball.y ) / m.tackle_width, exponent );
    // The negated form also turns away NaN, which would pass a plain test for 1 or more.
    if ( ! ( prob < 1.0 ) ) return true;
    if ( ! M_model_rng.chance( 1.0 - prob ) ) return true;
    // Tested after the draw, so a tackle in a stopped mode still advances the generator. Moving
    // this up would shift the noise of what follows.
    if ( tackle_fault_mode( M_mode ) ) return true;
    // A foul that succeeds does not hold the player: the next beginClientStep finds 0 and frees
    // the command.
    if ( foul ) c.tackle_cycles = 0;

    const PlayerTypeValues & t = typeOf( p );
    // Scales the noise only. The angle form keeps it at 1, while the older form replaces it by the
    // share of the highest power used.
    double power_rate = 1.0;
    Vec accel;
    if ( c.version >= 12.0 )
    {
        // the tackle of protocol 12: an angle, strongest straight ahead
        const double angle = bound( m.min_moment, power_or_dir, m.max_moment ) * DEG2RAD;
        // With a highest power of 100 and a back power of 0, an angle of 90 degrees gives 50, and
        // a power rate of 0.027 makes that 1.35.
        double eff_power = ( m.max_back_tackle_power
                             + ( m.max_tackle_power - m.max_back_tackle_power )
                             * ( 1.0 - std::fabs( angle ) / PI ) )
            * m.tackle_power_rate;
        // The ball's own place counts as well as the aim: one straight behind the body receives
        // half the power.
        eff_power *= 1.0 - 0.5 * ( std::fabs( direction( to_ball ) ) / PI );
        accel = polar( eff_power, angle + body );
    }
    else
    {
        // Here the direction is fixed to the line of the body, and a negative power pulls the ball
        // back. Its size is limited by the back tackle power.
        const double power = bound( -m.max_back_tackle_power, power_or_dir, m.max_tackle_power );
        double eff_power = power * m.tackle_power_rate;
        if ( power >= 0.0 )
        {
            power_rate = m.max_tackle_power != 0.0 ? power / m.max_tackle_power : 0.0;
        }
        else if ( std::fabs( power ) < 1.0e-10 )
        {
            power_rate = 0.0;
        }
        else if ( std::fabs( m.max_back_tackle_power ) > 1.0e-10 )
        {
            // The power is negative here, so the minus sign makes the share positive.
            power_rate = -power / m.max_back_tackle_power;
        }
        eff_power *= 1.0 - 0.5 * ( std::fabs( direction( to_ball ) ) / PI );
        accel = polar( eff_power, body );
    }
    addKickNoise( accel, t.kick_rand * m.tackle_rand_factor * power_rate, 0.5 + 0.5 * ( 1.0 - prob ) );
    clientKickTaken( index, accel, said );
    return true;
}

// Returns the text to send to the client, which is empty both for a plain success and for a
// refused move. Coordinates come in the team's own view, in which its own half has negative x.
std::string
Field::clientMove( const int index,
                   const double x,
                   const double y )
{
    Player & p = M_players[index];
    ClientBody & c = p.client;
    if ( c.command_done ) return std::string();
    std::string reply;
    const double sign = attack_sign( p.side );
    if ( M_mode == "before_kick_off" || M_mode == "goal_l" || M_mode == "goal_r" )
    {
        // This only warns; the player is moved all the same, and keepClientsInTheirHalf is what
        // brings it back. The test uses x as the client gave it, before the sign of the side is
        // applied.
        if ( M_mode == "before_kick_off" && M_kick_off_offside && x >= -typeOf( p ).player_size )
        {
            reply = "(warning moving_to_opponent_field)";
        }
        // Places up to 10 beyond the lines are allowed, so a player can wait outside the pitch.
        p.pos = { clamp_abs( x * sign, HALF_LENGTH + 10.0 ), clamp_abs( y * sign, HALF_WIDTH + 10.0 ) };
        collisions();
    }
    else if ( ( M_mode == "free_kick_l" || M_mode == "free_kick_r" ) && M_catcher == index )
    {
        // the goalie that caught the ball may move with it a few times
        if ( M_models.goalie_max_moves < 0 || c.goalie_moves < M_models.goalie_max_moves )
        {
            p.pos = { clamp_abs( x * sign, HALF_LENGTH + 10.0 ), clamp_abs( y * sign, HALF_WIDTH + 10.0 ) };
            ++c.goalie_moves;
        }
        else
        {
            // A refused move still goes on to the lines below, so it uses up the command and is
            // counted.
            reply = "(error too_many_moves)";
        }
    }
    else
    {
        // In any other mode the move is ignored without a reply, and the client may still give
        // another command in this cycle.
        return std::string();
    }
    c.left.busy = c.right.busy = true;
    c.command_done = true;
    ++c.move_count;
    return reply;
}

// A width outside 0 to 2 and a low quality in step with the simulation are ignored without raising
// the count. A negative quality means none was given, and it counts as high.
void
Field::clientChangeView( const int index,
                         const int width,
                         const int quality )
{
    ClientBody & c = M_players[index].client;
    if ( width < 0 || width > 2 ) return;
    if ( quality == 0 && c.synch_see ) return; // no low quality in step with the simulation
    c.view_width = width;
    c.high_quality = quality != 0;
    if ( quality < 0 )
    {
        // without a quality the focus stays within the new view
        const double half = visible_angle( M_models.visible_angle, width, c.synch_see ) * 0.5;
        c.focus_dir = bound( -half, c.focus_dir, half );
    }
    ++c.change_view_count;
}

// Distance and direction are changes to the present focus, not new values. The distance stays
// within 0 to 40 and the direction within the visible angle.
void
Field::clientChangeFocus( const int index,
                          const double dist,
                          const double dir )
{
    ClientBody & c = M_players[index].client;
    const double half = visible_angle( M_models.visible_angle, c.view_width, c.synch_see ) * 0.5;
    c.focus_dist = bound( 0.0, c.focus_dist + dist, 40.0 );
    // With a visible angle of 120 the half is 60, so a focus at 50 moved by 20 stops at 60.
    c.focus_dir = bound( -half, normalize_rad( ( c.focus_dir + dir ) * DEG2RAD ) * RAD2DEG, half );
    ++c.change_focus_count;
}

// Only counts the message for sense_body. One longer than the permitted size in bytes is dropped
// and not counted.
void
Field::clientSay( const int index,
                  const std::string & message )
{
    if ( static_cast< long >( message.size() ) > M_models.say_msg_size ) return;
    ++M_players[index].client.say_count;
}

// Stores a fixed point on the pitch rather than an angle, so the messages work out a new relative
// direction as the player moves and turns. arm_timer counts the steps since pointing began and
// decides both when the arm may move again and when pointing ends.
void
Field::clientPointTo( const int index,
                      const bool on,
                      const double dist,
                      const double dir )
{
    Player & p = M_players[index];
    ClientBody & c = p.client;
    if ( c.arm_timer < M_models.point_to_ban ) return; // the arm is not movable yet
    if ( on )
    {
        // The direction is relative to the head, so the present body and neck directions are both
        // added.
        const double head = dir * DEG2RAD + c.body_now + c.neck_now;
        // a point beyond any pitch stays a number: the arm's target is kept within a kilometre
        const Vec to = polar( bound( -1000.0, finite( dist ), 1000.0 ), finite( normalize_rad( head ) ) );
        c.arm_dest = { p.pos.x + to.x, p.pos.y + to.y };
        // Starts the ban and the duration together: with 5 and 20 the arm can be moved again after
        // 5 steps and stops pointing after 20.
        c.arm_timer = 0;
    }
    else
    {
        c.arm_dest = Vec();
        // Puts the timer where pointing has run out. If the ban is no longer than the duration,
        // the arm can also point again at once.
        c.arm_timer = M_models.point_to_duration;
    }
    ++c.arm_count;
}

// Finds the side first, then looks for the player. If either is unknown, or the player names
// itself, the earlier attention stays and the count does not rise.
void
Field::clientAttentionTo( const int index,
                          const bool on,
                          const char side_in,
                          const std::string & team,
                          const int unum )
{
    Player & p = M_players[index];
    ClientBody & c = p.client;
    if ( ! on )
    {
        c.attention_side = 0;
        c.attention_unum = 0;
        ++c.attention_count;
        return;
    }
    char side = 0;
    // The letters o and p are relative to the speaker's team, l and r are absolute, and only when
    // none of them is given does the team name decide.
    if ( side_in == 'o' ) side = p.side;
    else if ( side_in == 'p' ) side = other_side( p.side );
    else if ( side_in == 'l' || side_in == 'r' ) side = side_in;
    else if ( team == M_config.left_name ) side = 'l';
    else if ( team == M_config.right_name ) side = 'r';
    if ( ! side ) return;
    if ( side == p.side && unum == p.unum ) return; // not to itself
    for ( const Player & q : M_players )
    {
        if ( q.side == side && q.unum == unum )
        {
            c.attention_side = side;
            c.attention_unum = unum;
            ++c.attention_count;
            return;
        }
    }
}

// High quality is forced along with it, because clientChangeView refuses low quality in this mode
// and a player must not be left in that pairing.
void
Field::clientSynchSee( const int index )
{
    ClientBody & c = M_players[index].client;
    c.synch_see = true;
    c.high_quality = true;
}

//
// the step
//

double
Field::dashAccelMagnitude( const Player & p,
                           const Leg & leg,
                           const double consumed ) const
{
    const Models & m = M_models;
    // Undoes the cost worked out in applyDash: forward power costs half its value, backward power
    // all of it. A forward power of 80 costs 40 and comes back as 80, but if stamina allows only
    // 25 the dash has a power of 50.
    const double power = bound( m.min_dash_power, leg.power < 0.0 ? -consumed : consumed * 2.0, m.max_dash_power );
    const double dir = std::fabs( leg.dir );
    // With a side rate of 0.4 and a back rate of 0.7 the factor is 1 straight ahead, 0.7 at 45
    // degrees, 0.4 at 90, 0.55 at 135 and 0.7 straight back.
    const double dir_rate = bound( 0.0,
                                   dir > 90.0
                                   ? m.back_dash_rate - ( ( m.back_dash_rate - m.side_dash_rate )
                                                          * ( 1.0 - ( dir - 90.0 ) / 90.0 ) )
                                   : m.side_dash_rate + ( ( 1.0 - m.side_dash_rate ) * ( 1.0 - dir / 90.0 ) ),
                                   1.0 );
    double magnitude = std::fabs( p.client.effort * power * dir_rate * typeOf( p ).dash_power_rate );
    // Only the half of the pitch with negative y is slowed, with a factor for each team. A factor
    // of 0 is skipped because it is a divisor.
    if ( p.pos.y < 0.0 )
    {
        const double slowness = p.side == 'l' ? m.slowness_left : m.slowness_right;
        if ( slowness != 0.0 ) magnitude /= slowness;
    }
    // The magnitude was made positive above, so the sign of the power is put back here for a
    // backward dash.
    return power < 0.0 ? -magnitude : magnitude;
}

// Turns the recorded dashes of both legs into acceleration, a turn of the body and a loss of
// stamina. It must run before beginClientStep clears the legs, and moveClients later applies what
// it leaves in c.accel.
void
Field::applyDash( Player & p )
{
    ClientBody & c = p.client;
    if ( ! c.left.dash && ! c.right.dash ) return;
    // Counts one for the step, whether one leg or both dashed and even if the power was zero.
    ++c.dash_count;

    const double left_power = c.left.dash ? c.left.power : 0.0;
    const double right_power = c.right.dash ? c.right.power : 0.0;
    // Two legs at a power of 100 cost 50 each, so 100 in all; two at -100 cost 200.
    double left_consumed = left_power < 0.0 ? -left_power : left_power * 0.5;
    double right_consumed = right_power < 0.0 ? -right_power : right_power * 0.5;
    double consumed = left_consumed + right_consumed;
    // Leaves before the shares are divided by the sum, which would be zero for a dash without
    // power.
    if ( consumed < 1.0e-5 ) return;
    const PlayerTypeValues & t = typeOf( p );
    // The extra stamina of the type can be spent beyond what the player has left; the last line of
    // the method keeps the stored value from falling below 0.
    consumed = std::min( consumed, c.stamina + t.extra_stamina );
    // in the real server's order: the right share is taken of the new left one
    left_consumed = consumed * left_consumed / ( left_consumed + right_consumed );
    // With enough stamina both shares stay as they were. If two shares of 50 have only 60 to draw
    // on, the left becomes 60 * 50 / 100 = 30 and the right 60 * 50 / 80 = 37.5, while the stamina
    // charged is still 60.
    right_consumed = consumed * right_consumed / ( left_consumed + right_consumed );

    const double body = c.body_now;
    const Leg idle;
    const Leg & left = c.left.dash ? c.left : idle;
    const Leg & right = c.right.dash ? c.right : idle;
    const Vec left_accel = polar( dashAccelMagnitude( p, left, left_consumed ),
                                  normalize_rad( body + left.dir * DEG2RAD ) );
    const Vec right_accel = polar( dashAccelMagnitude( p, right, right_consumed ),
                                   normalize_rad( body + right.dir * DEG2RAD ) );
    const Vec body_unit = polar( 1.0, body );
    const Vec vel_l = { p.vel.x + left_accel.x, p.vel.y + left_accel.y };
    const Vec vel_r = { p.vel.x + right_accel.x, p.vel.y + right_accel.y };
    // Only the speed along the body matters for turning, so each leg's velocity is projected on
    // the body direction.
    const double vel_l_body = body_unit.x * vel_l.x + body_unit.y * vel_l.y;
    const double vel_r_body = body_unit.x * vel_r.x + body_unit.y * vel_r.y;
    // The mean of the two legs: equal dashes give their full acceleration, while one leg alone
    // gives half of its own, since the idle leg contributes the old velocity.
    Vec new_vel = { vel_r.x + vel_l.x, vel_r.y + vel_l.y };
    new_vel.x /= 2.0;
    new_vel.y /= 2.0;
    // Only the change of velocity is stored, so moveClients can bound the acceleration before it
    // bounds the speed.
    c.accel.x += new_vel.x - p.vel.x;
    c.accel.y += new_vel.y - p.vel.y;

    // as the real server: the left leg's dash turns the body by the
    // difference of the legs (none when both legs dash alike)
    if ( c.left.dash )
    {
        // The difference in speed over the width of the player: with a size of 0.3 and the left
        // leg 0.6 faster, the body turns by 1 radian. It turns the other way when the right leg is
        // faster.
        const double omega = ( vel_l_body - vel_r_body ) / ( t.player_size * 2.0 );
        const double rand = M_models.player_rand;
        const double noise = drand( M_model_rng, -rand, rand );
        c.body = finite( normalize_rad( body + ( 1.0 + noise ) * omega ) );
    }
    c.stamina = std::max( 0.0, c.stamina - consumed );
}

// Opens the step: the dashes are carried out first, then the counters go down and the marks are
// cleared for the next commands. It has to come before moveClients, which uses the acceleration
// and the new body direction.
void
Field::beginClientStep()
{
    for ( Player & p : M_players )
    {
        ClientBody & c = p.client;
        if ( ! c.on ) continue;
        applyDash( p );
        if ( c.kick_cycles >= 0 ) --c.kick_cycles;
        if ( c.tackle_cycles > 0 ) --c.tackle_cycles;
        // A kick value of 0 is enough to act again, while a tackle must have run out fully.
        if ( c.kick_cycles <= 0 && c.tackle_cycles == 0 ) c.command_done = false;
        c.turn_neck_done = false;
        c.left = Leg();
        c.right = Leg();
        // The count stops at a value far above both thresholds, so it cannot overflow in a long
        // session.
        if ( c.arm_timer < 100000000L ) ++c.arm_timer;
    }
}

// The counterpart of moveClients for a cycle without movement: turns of body and neck take effect,
// but velocity and stored acceleration are dropped, so a dash given now does not carry over.
void
Field::turnClients()
{
    for ( Player & p : M_players )
    {
        ClientBody & c = p.client;
        if ( ! c.on ) continue;
        c.body_now = c.body;
        c.neck_now = c.neck;
        p.body = c.body * RAD2DEG;
        p.neck = c.neck * RAD2DEG;
        p.vel = Vec();
        c.accel = Vec();
    }
}

void
Field::keepClientsInTheirHalf()
{
    // the real server's offside referee before the kick-off: a client's
    // player in the other half goes to a place drawn in its own half, and
    // the players of the team that does not kick off leave the centre circle
    if ( ! M_models.use_offside || ! M_kick_off_offside ) return;
    for ( Player & p : M_players )
    {
        if ( ! p.client.on ) continue;
        const double sign = attack_sign( p.side );
        // Greater than 0 means the opponents' half for either side, because the sign points
        // towards the goal the team attacks.
        if ( sign * p.pos.x > 0.0 )
        {
            // The centre of the own half plus or minus half its length covers that half exactly:
            // for an attack sign of 1 and a half length of 52.5, x lies between -52.5 and 0. The
            // player loses the place it had chosen.
            p.pos = { -sign * HALF_LENGTH * 0.5 + M_model_rng.uniform( -HALF_LENGTH * 0.5, HALF_LENGTH * 0.5 ),
                      M_model_rng.uniform( -HALF_WIDTH, HALF_WIDTH ) };
        }
        const double radius = CENTRE_CIRCLE_RADIUS + typeOf( p ).player_size;
        // Tested after the draw above, so a drawn place inside the circle is corrected as well.
        if ( p.side != M_kick_off_side && norm( p.pos ) <= radius )
        {
            // Moves the player straight outwards to the edge. At the exact centre there is no
            // outward direction, so a tiny vector supplies one.
            p.pos = with_length( p.pos.x == 0.0 && p.pos.y == 0.0 ? Vec{ EPS, EPS } : p.pos, radius );
        }
    }
}

// The limit follows the half of the pitch the player stands in now, so it can change from one step
// to the next as the player crosses y = 0.
double
Field::maxAccel( const Player & p ) const
{
    if ( p.pos.y < 0.0 ) return M_models.player_accel_max * ( p.side == 'l' ? M_models.slowness_left : M_models.slowness_right );
    return M_models.player_accel_max;
}

double
Field::maxSpeed( const Player & p ) const
{
    const double speed = typeOf( p ).player_speed_max;
    if ( p.pos.y < 0.0 ) return speed * ( p.side == 'l' ? M_models.slowness_left : M_models.slowness_right );
    return speed;
}

// The order gives the result: the acceleration is bounded, then the speed, then the turns are
// taken over, noise is added, the player moves and last its velocity decays.
void
Field::moveClients()
{
    for ( Player & p : M_players )
    {
        ClientBody & c = p.client;
        if ( ! c.on ) continue;
        if ( c.accel.x != 0.0 || c.accel.y != 0.0 )
        {
            const double max_a = maxAccel( p );
            const double max_s = maxSpeed( p );
            double a = norm( c.accel );
            // Scales both parts alike, which keeps the direction. The length exceeds the limit
            // here, so a zero length is not divided by when the limit is not negative.
            if ( a > max_a )
            {
                c.accel.x *= max_a / a;
                c.accel.y *= max_a / a;
            }
            p.vel.x += c.accel.x;
            p.vel.y += c.accel.y;
            a = norm( p.vel );
            if ( a > max_s )
            {
                p.vel.x *= max_s / a;
                p.vel.y *= max_s / a;
            }
        }
        // the turns of the cycle are taken
        c.body_now = c.body;
        c.neck_now = c.neck;
        p.body = c.body * RAD2DEG;
        p.neck = c.neck * RAD2DEG;
        // The noise grows with the speed: at a speed of 1 and a player_rand of 0.1 it is at most
        // 0.1 long, and a player at rest gets none.
        const double r = drand( M_model_rng, 0.0, M_models.player_rand * norm( p.vel ) );
        const Vec noise = polar( r, drand( M_model_rng, -PI, PI ) );
        // Added after the speed limit, so a player at full speed can go slightly beyond it in one
        // step.
        p.vel.x = finite( p.vel.x + noise.x );
        p.vel.y = finite( p.vel.y + noise.y );
        p.pos.x = finite( p.pos.x + p.vel.x );
        p.pos.y = finite( p.pos.y + p.vel.y );
        // Applied after the position has changed, so the player covers the full velocity of this
        // step and starts the next with the reduced one.
        const double decay = typeOf( p ).player_decay;
        p.vel.x *= decay;
        p.vel.y *= decay;
        // Without this the same acceleration would act again in the next step.
        c.accel = Vec();
    }
}

// Wears down or restores recovery and effort by the stamina left after the dashes, then gives back
// stamina. Running it before beginClientStep would judge the player before it has paid.
void
Field::endClientStep()
{
    const Models & m = M_models;
    for ( Player & p : M_players )
    {
        ClientBody & c = p.client;
        if ( ! c.on ) continue;
        const PlayerTypeValues & t = typeOf( p );
        // With 8000 and a threshold of 0.3 this begins at 2400. Nothing in this method raises
        // recovery again; that takes a call of recover.
        if ( c.stamina <= m.recover_dec_thr * m.stamina_max )
        {
            if ( c.recovery > m.recover_min ) c.recovery -= m.recover_dec;
            // The step above may go past the lowest value, so it is set back to it.
            if ( c.recovery < m.recover_min ) c.recovery = m.recover_min;
        }
        if ( c.stamina <= m.effort_dec_thr * m.stamina_max )
        {
            if ( c.effort > t.effort_min ) c.effort -= m.effort_dec;
            if ( c.effort < t.effort_min ) c.effort = t.effort_min;
        }
        // With a threshold of 0.6 effort rises again from 4800. Between 2400 and 4800 it stays as
        // it is.
        if ( c.stamina >= m.effort_inc_thr * m.stamina_max )
        {
            if ( c.effort < t.effort_max )
            {
                c.effort += m.effort_inc;
                if ( c.effort > t.effort_max ) c.effort = t.effort_max;
            }
        }
        // Never more than there is room for: at 7980 of 8000 an increase of 45 becomes 20, so only
        // 20 is taken from the capacity.
        double inc = std::min( c.recovery * t.stamina_inc_max, m.stamina_max - c.stamina );
        // Once the capacity is used up the increase is 0, and from then on the stamina can only
        // fall until recover is called.
        if ( m.stamina_capacity >= 0.0 && inc > c.capacity ) inc = c.capacity;
        c.stamina = std::min( c.stamina + inc, m.stamina_max );
        if ( m.stamina_capacity >= 0.0 ) c.capacity = std::max( 0.0, c.capacity - inc );
        c.stamina = finite( c.stamina );
        c.effort = finite( c.effort );
    }
}

// Works on all players, with or without a client. Each round gathers the wished places of every
// overlapping object and moves each to their mean, because freeing one pair can create a new
// overlap.
void
Field::collisions()
{
    if ( ! M_config.server_models ) return;

    // as the real server: every overlap pushes both apart to the middle,
    // a ball at rest in a set play pushes only the player; up to ten
    // rounds; whoever collided bounces back at a tenth of its speed
    const std::size_t n = M_players.size();
    std::vector< Vec > sum( n );
    std::vector< int > count( n, 0 );
    // Unlike sum and count this is not reset between rounds, so the bounce at the end knows who
    // collided in any of them.
    std::vector< char > collided( n, 0 );
    Vec ball_sum;
    int ball_count = 0;
    bool ball_collided = false;

    auto apart = [this]( const Vec & a, const Vec & b, const double ra, const double rb, Vec * na, Vec * nb ) {
        const Vec mid = { ( a.x + b.x ) / 2.0, ( a.y + b.y ) / 2.0 };
        Vec mid2a = { a.x - mid.x, a.y - mid.y };
        Vec mid2b = { b.x - mid.x, b.y - mid.y };
        // The small addition puts the two just beyond touching, so the next round does not find
        // them overlapping again. For two radii of 0.3 each centre ends 0.3 and a little from the
        // middle.
        const double half = ( ra + rb ) / 2.0 + EPS;
        // Two objects on the same spot have no direction to part in, so one is drawn and they go
        // opposite ways.
        if ( ( a.x == b.x && a.y == b.y ) || ( norm( mid2a ) < EPS && norm( mid2b ) < EPS ) )
        {
            const double angle = drand( M_model_rng, -PI, PI );
            mid2a = polar( half, angle );
            mid2b = polar( half, normalize_rad( angle + PI ) );
        }
        else
        {
            mid2a = with_length( mid2a, half );
            mid2b = with_length( mid2b, half );
        }
        *na = { mid.x + mid2a.x, mid.y + mid2a.y };
        *nb = { mid.x + mid2b.x, mid.y + mid2b.y };
        const double min2 = ( ra + rb ) * ( ra + rb );
        // Rounding far from the origin can leave the pair a hair too close, so the distances grow
        // by a ten-thousandth at a time, at most ten times.
        for ( int k = 0; k < 10; ++k )
        {
            const double dx = na->x - nb->x;
            const double dy = na->y - nb->y;
            if ( dx * dx + dy * dy >= min2 ) break;
            mid2a = with_length( mid2a, norm( mid2a ) * 1.0001 );
            mid2b = with_length( mid2b, norm( mid2b ) * 1.0001 );
            *na = { mid.x + mid2a.x, mid.y + mid2a.y };
            *nb = { mid.x + mid2b.x, mid.y + mid2b.y };
        }
    };

    bool col = false;
    int rounds = 10;
    do
    {
        col = false;
        std::fill( sum.begin(), sum.end(), Vec() );
        std::fill( count.begin(), count.end(), 0 );
        ball_sum = Vec();
        ball_count = 0;

        for ( std::size_t i = 0; i < n; ++i )
        {
            Player & p = M_players[i];
            // The goalie that holds the ball may stand on it; without this it would be pushed off
            // in every call.
            if ( static_cast< int >( i ) == M_catcher ) continue;
            const double size = typeOf( p ).player_size;
            const double dx = M_ball_pos.x - p.pos.x;
            const double dy = M_ball_pos.y - p.pos.y;
            if ( dx * dx + dy * dy >= ( M_ball_size + size ) * ( M_ball_size + size ) ) continue;
            col = true;
            p.client.ball_collide = true;
            touch( static_cast< int >( i ), 0.0, M_cycle );
            Vec nb;
            Vec np;
            if ( M_mode == "play_on" )
            {
                apart( M_ball_pos, p.pos, M_ball_size, size, &nb, &np );
            }
            else
            {
                Vec b2p;
                if ( M_ball_pos.x == p.pos.x && M_ball_pos.y == p.pos.y )
                {
                    // Player and ball on the same spot: the player goes off in a drawn direction.
                    b2p = polar( M_ball_size + size + EPS, drand( M_model_rng, -PI, PI ) );
                }
                else
                {
                    b2p = with_length( { p.pos.x - M_ball_pos.x, p.pos.y - M_ball_pos.y }, M_ball_size + size + EPS );
                }
                // The ball asks for its own place, so the mean over all players touching it leaves
                // it where it is.
                nb = M_ball_pos;
                np = { M_ball_pos.x + b2p.x, M_ball_pos.y + b2p.y };
            }
            ball_sum.x += nb.x;
            ball_sum.y += nb.y;
            ++ball_count;
            ball_collided = true;
            sum[i].x += np.x;
            sum[i].y += np.y;
            ++count[i];
            collided[i] = 1;
        }

        for ( std::size_t i = 0; i + 1 < n; ++i )
        {
            // Starting after i visits each pair once and never compares a player with itself.
            for ( std::size_t j = i + 1; j < n; ++j )
            {
                Player & a = M_players[i];
                Player & b = M_players[j];
                const double sa = typeOf( a ).player_size;
                const double sb = typeOf( b ).player_size;
                const double dx = a.pos.x - b.pos.x;
                const double dy = a.pos.y - b.pos.y;
                if ( dx * dx + dy * dy >= ( sa + sb ) * ( sa + sb ) ) continue;
                col = true;
                a.client.player_collide = true;
                b.client.player_collide = true;
                Vec na;
                Vec nb;
                apart( a.pos, b.pos, sa, sb, &na, &nb );
                sum[i].x += na.x;
                sum[i].y += na.y;
                ++count[i];
                collided[i] = 1;
                sum[j].x += nb.x;
                sum[j].y += nb.y;
                ++count[j];
                collided[j] = 1;
            }
        }

        // Places change only after all overlaps of the round are known, so the result of a round
        // does not depend on who was moved first.
        if ( ball_count > 0 ) M_ball_pos = { ball_sum.x / ball_count, ball_sum.y / ball_count };
        for ( std::size_t i = 0; i < n; ++i )
        {
            if ( count[i] > 0 ) M_players[i].pos = { sum[i].x / count[i], sum[i].y / count[i] };
        }
        // Overlaps can remain after the tenth round in a dense crowd; the next call takes them up
        // again.
        --rounds;
    }
    while ( col && rounds > 0 );

    // Applied once for the whole call, however many rounds or partners there were: a speed of 1
    // becomes 0.1 in the opposite direction.
    if ( ball_collided )
    {
        M_ball_vel.x *= -0.1;
        M_ball_vel.y *= -0.1;
    }
    for ( std::size_t i = 0; i < n; ++i )
    {
        if ( ! collided[i] ) continue;
        M_players[i].vel.x *= -0.1;
        M_players[i].vel.y *= -0.1;
    }
}

// collisions only sets the marks, so they gather over several calls until they are cleared here.
// Clearing them before senseBodyMessage has read them would hide the collision from the client.
void
Field::clearCollisionFlags()
{
    for ( Player & p : M_players )
    {
        p.client.ball_collide = false;
        p.client.player_collide = false;
        p.client.post_collide = false;
    }
}

//
// messages
//

std::string
Field::senseBodyMessage( const int index ) const
{
    const Player & p = M_players[index];
    const ClientBody & c = p.client;
    // The groups below are added by protocol version, so an older client gets only the parts
    // tested for its version or below.
    const int v = static_cast< int >( c.version );
    std::string msg = "(sense_body " + std::to_string( M_cycle );
    msg += std::string( " (view_mode " ) + ( c.high_quality ? "high " : "low " ) + view_width_name( c.view_width ) + ')';
    msg += " (stamina " + num( c.stamina ) + ' ' + num( c.effort );
    if ( v >= 13 ) msg += ' ' + num( c.capacity );
    msg += ')';
    // The client learns its speed in steps of 0.01, not the exact value.
    const double speed = quantize( norm( p.vel ), 0.01 );
    msg += " (speed " + num( speed );
    if ( v >= 6 )
    {
        // The direction of movement is given relative to the head, so both body and neck are
        // subtracted, and then cut to whole degrees: -12.7 becomes -12.
        const double head = normalize_rad( direction( p.vel ) - c.body_now - c.neck_now );
        msg += ' ' + std::to_string( whole_degrees( head * RAD2DEG ) );
    }
    msg += ')';
    if ( v >= 5 ) msg += " (head_angle " + std::to_string( whole_degrees( c.neck_now * RAD2DEG ) ) + ')';
    msg += " (kick " + std::to_string( c.kick_count ) + ") (dash " + std::to_string( c.dash_count )
        + ") (turn " + std::to_string( c.turn_count ) + ") (say " + std::to_string( c.say_count ) + ')';
    if ( v >= 5 ) msg += " (turn_neck " + std::to_string( c.turn_neck_count ) + ')';
    if ( v >= 7 )
    {
        msg += " (catch " + std::to_string( c.catch_count ) + ") (move " + std::to_string( c.move_count )
            + ") (change_view " + std::to_string( c.change_view_count ) + ')';
    }
    if ( v >= 18 ) msg += " (change_focus " + std::to_string( c.change_focus_count ) + ')';
    if ( v >= 8 )
    {
        // the arm: cycles until it may move again, until the pointing
        // ends, the target relative to the head in tenths
        const bool pointing = c.arm_timer < M_models.point_to_duration;
        // With a ban of 5 and a timer of 2, the arm can move again in 3 cycles.
        const long movable = c.arm_timer >= M_models.point_to_ban ? 0 : M_models.point_to_ban - c.arm_timer;
        const long expires = pointing ? M_models.point_to_duration - c.arm_timer : 0;
        double dist = 0.0;
        double head = 0.0;
        if ( pointing )
        {
            const Vec rel = rotated( { c.arm_dest.x - p.pos.x, c.arm_dest.y - p.pos.y },
                                     -( c.body_now + c.neck_now ) );
            dist = std::rint( norm( rel ) * 10.0 ) * 0.1;
            head = std::rint( direction( rel ) * RAD2DEG * 10.0 ) * 0.1;
        }
        // The distance keeps its tenths, but the direction is cut to whole degrees after the
        // rounding: 12.7 is sent as 12.
        msg += " (arm (movable " + std::to_string( movable ) + ") (expires " + std::to_string( expires )
            + ") (target " + num( dist ) + ' ' + std::to_string( static_cast< int >( head ) )
            + ") (count " + std::to_string( c.arm_count ) + "))";
        msg += " (focus (target ";
        msg += c.attention_side ? std::string( 1, c.attention_side ) + ' ' + std::to_string( c.attention_unum )
                                : std::string( "none" );
        msg += ") (count " + std::to_string( c.attention_count ) + "))";
        msg += " (tackle (expires " + std::to_string( c.tackle_cycles ) + ") (count "
            + std::to_string( c.tackle_count ) + "))";
    }
    if ( v >= 12 )
    {
        msg += " (collision";
        if ( c.ball_collide ) msg += " (ball)";
        if ( c.player_collide ) msg += " (player)";
        if ( c.post_collide ) msg += " (post)";
        if ( ! c.ball_collide && ! c.player_collide && ! c.post_collide ) msg += " none";
        msg += ')';
    }
    // fouls and cards are not judged: never charged, never carded
    if ( v >= 14 ) msg += " (foul (charged 0) (card none))";
    if ( v >= 18 ) msg += " (focus_point " + num( c.focus_dist ) + ' ' + num( c.focus_dir ) + ')';
    msg += ')';
    return msg;
}

// Returns the mark that fullStateMessage adds for a player. A tackle hides a kick, and a player
// without a client has neither.
std::string
Field::clientState( const Player & q, const int v ) const
{
    // tackling, else kicking (from the kick to the end of the next step),
    // then (never: no fouls are judged) charged and carded
    if ( v < 13 || ! q.client.on ) return std::string();
    if ( q.client.tackle_cycles > 0 ) return " t";
    // Zero still counts, so the mark outlasts the beginClientStep that frees the command and goes
    // with the next one.
    if ( q.client.kick_cycles >= 0 ) return " k";
    return std::string();
}

// Tells one client the exact state of the ball and of all players in pitch coordinates. Own
// counters, arm and view come from the receiving player; the list at the end covers everyone,
// including those without a client.
std::string
Field::fullStateMessage( const int index ) const
{
    const Player & self = M_players[index];
    const ClientBody & c = self.client;
    const int v = static_cast< int >( c.version );
    if ( v < 5 ) return std::string();

    std::string msg = "(fullstate " + std::to_string( M_cycle );
    std::string mode = M_mode;
    // The free kick after a catch is reported as the catch itself while the goalie has the ball.
    // The last letter of the mode gives the side.
    if ( M_catcher >= 0 && ( M_mode == "free_kick_l" || M_mode == "free_kick_r" ) )
    {
        mode = std::string( "goalie_catch_ball_" ) + M_mode.back();
    }
    msg += " (pmode " + mode + ')';
    msg += std::string( " (vmode " ) + ( c.high_quality ? "high " : "low " ) + view_width_name( c.view_width ) + ')';

    // A team with no players counts as absent, and its goals are sent as 0.
    const bool left_on = M_config.left_size > 0;
    const bool right_on = M_config.right_size > 0;
    if ( v < 8 )
    {
        // protocols 5 to 7: positions in thousandths, no counts; the score
        // as the real server writes it there: the right team's goals first,
        // then 0
        const double q = static_cast< double >( 0.001f );
        msg += " (score " + std::to_string( left_on ? M_score_r : 0 ) + " 0)";
        msg += " (ball " + num( quantize( M_ball_pos.x, q ) ) + ' ' + num( quantize( M_ball_pos.y, q ) ) + ' '
            + num( quantize( M_ball_vel.x, q ) ) + ' ' + num( quantize( M_ball_vel.y, q ) ) + ')';
        for ( const Player & p : M_players )
        {
            const bool on = p.client.on;
            // A player without a client has no stamina model, so it is reported as fully rested.
            const double stamina = on ? p.client.stamina : M_models.stamina_max;
            const double effort = on ? p.client.effort : typeOf( p ).effort_max;
            const double recovery = on ? p.client.recovery : 1.0;
            msg += std::string( " (" ) + p.side + '_' + std::to_string( p.unum )
                + ' ' + num( quantize( p.pos.x, q ) ) + ' ' + num( quantize( p.pos.y, q ) )
                + ' ' + num( quantize( p.vel.x, q ) ) + ' ' + num( quantize( p.vel.y, q ) )
                + ' ' + num( quantize( p.body, q ) ) + ' ' + num( quantize( p.neck, q ) )
                + ' ' + std::to_string( static_cast< int >( stamina ) ) + ' ' + num( quantize( effort, 0.0001 ) )
                + ' ' + num( quantize( recovery, 0.0001 ) ) + ')';
        }
        msg += ')';
        return msg;
    }

    msg += " (count " + std::to_string( c.kick_count ) + ' ' + std::to_string( c.dash_count ) + ' '
        + std::to_string( c.turn_count ) + ' ' + std::to_string( c.catch_count ) + ' '
        + std::to_string( c.move_count ) + ' ' + std::to_string( c.turn_neck_count ) + ' '
        + std::to_string( c.change_view_count ) + ' ' + std::to_string( c.say_count );
    if ( v >= 18 ) msg += ' ' + std::to_string( c.change_focus_count );
    msg += ')';

    // the own arm: its target relative to the head
    const bool pointing = c.arm_timer < M_models.point_to_duration;
    Vec arm;
    if ( pointing )
    {
        // Left at its initial value when the arm is not pointing; otherwise the stored point is
        // seen from the player's present place and head direction.
        arm = rotated( { c.arm_dest.x - self.pos.x, c.arm_dest.y - self.pos.y },
                       -( c.body_now + c.neck_now ) );
    }
    const long movable = c.arm_timer >= M_models.point_to_ban ? 0 : M_models.point_to_ban - c.arm_timer;
    const long expires = pointing ? M_models.point_to_duration - c.arm_timer : 0;
    msg += " (arm (movable " + std::to_string( movable ) + ") (expires " + std::to_string( expires )
        + ") (target " + num( norm( arm ) ) + ' '
        + std::to_string( static_cast< int >( std::rint( direction( arm ) * RAD2DEG ) ) )
        + ") (count " + std::to_string( c.arm_count ) + "))";

    int ours = left_on ? M_score_l : 0;
    int theirs = right_on ? M_score_r : 0;
    // The receiving team's goals come first, so the two are exchanged for the right side.
    if ( self.side == 'r' ) std::swap( ours, theirs );
    msg += " (score " + std::to_string( ours ) + ' ' + std::to_string( theirs ) + ')';
    msg += " ((b) " + num( M_ball_pos.x ) + ' ' + num( M_ball_pos.y ) + ' ' + num( M_ball_vel.x ) + ' '
        + num( M_ball_vel.y ) + ')';

    for ( const Player & p : M_players )
    {
        msg += std::string( " ((p " ) + p.side + ' ' + std::to_string( p.unum );
        if ( p.goalie ) msg += " g";
        // The player type of a goalie is sent only from version 14; before that the letter g
        // stands alone.
        if ( ! p.goalie || v >= 14 ) msg += ' ' + std::to_string( p.type );
        msg += ") " + num( p.pos.x ) + ' ' + num( p.pos.y ) + ' ' + num( p.vel.x ) + ' ' + num( p.vel.y )
            + ' ' + num( p.body ) + ' ' + num( p.neck );
        const ClientBody & pc = p.client;
        // The pointing arm of another player is added only while it lasts, so the number of values
        // in this part varies from player to player.
        if ( pc.on && pc.arm_timer < M_models.point_to_duration )
        {
            const Vec rel = rotated( { pc.arm_dest.x - p.pos.x, pc.arm_dest.y - p.pos.y },
                                     -( pc.body_now + pc.neck_now ) );
            msg += ' ' + num( norm( rel ) ) + ' ' + num( direction( rel ) );
        }
        if ( v >= 18 )
        {
            msg += " (focus_point " + num( pc.on ? pc.focus_dist : 0.0 ) + ' ' + num( pc.on ? pc.focus_dir : 0.0 ) + ')';
        }
        const double stamina = pc.on ? pc.stamina : M_models.stamina_max;
        const double effort = pc.on ? pc.effort : typeOf( p ).effort_max;
        const double recovery = pc.on ? pc.recovery : 1.0;
        msg += " (stamina " + num( stamina ) + ' ' + num( effort ) + ' ' + num( recovery );
        if ( v >= 13 ) msg += ' ' + num( pc.on ? pc.capacity : M_models.stamina_capacity );
        msg += ')';
        msg += clientState( p, v );
        msg += ')';
    }
    msg += ')';
    return msg;
}

// Puts the receiving team's goals first, as in the fullstate message from version 8. If the other
// team has no players its goals are given as 0.
std::string
Field::scoreMessage( const int index ) const
{
    const Player & p = M_players[index];
    const int ours = p.side == 'l' ? M_score_l : M_score_r;
    const bool other_on = ( p.side == 'l' ? M_config.right_size : M_config.left_size ) > 0;
    const int theirs = other_on ? ( p.side == 'l' ? M_score_r : M_score_l ) : 0;
    return "(score " + std::to_string( M_cycle ) + ' ' + std::to_string( ours ) + ' ' + std::to_string( theirs ) + ')';
}

}
