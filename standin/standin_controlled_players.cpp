// -*-c++-*-

/*!
  \file standin_controlled_players.cpp
  \brief The players that clients control: rcssserver's player model
  (dash with its legs, turn, kick, catch, tackle, move, turn_neck, view,
  arm and attention), stamina, and their movement with its noise.

  The formulas, their order and their parameters are the real server's
  (player.cpp, leg.cpp, object.cpp of rcssserver 19), so that a client
  sees the same numbers: angles are handled in radians as there and kept
  in degrees on the field. The noise comes from the field's model
  generator, a stream apart from the play of the stand-in's own players.
*/
#include "standin_controlled_players.h"
#include "standin_pitch.h"

#include <algorithm>
#include <cmath>

namespace standin {

using namespace pitch;

namespace {

// Limits v to the range lo to hi. A NaN in v passes through unchanged, because both comparisons
// are false for it.
double
bound( const double lo, const double v, const double hi )
{
    return std::min( std::max( v, lo ), hi );
}

//! the visible angle of a view width (degrees), in step with the simulation or not
double
visible_angle( const double normal, const int width, const bool synch )
{
    // With a normal angle of 90, the widths 0, 1 and 2 see 60, 120 and 180 degrees in step with
    // the simulation, and 45, 90 and 180 otherwise. Width 2 is the same in both cases.
    if ( width == 0 ) return normal * ( synch ? 2.0 / 3.0 : 0.5 );
    if ( width == 2 ) return normal * 2.0;
    return normal * ( synch ? 4.0 / 3.0 : 1.0 );
}

//! the modes in which a kick misses whatever the ball does
bool
kick_fault_mode( const std::string & mode )
{
    return Referee::isStoppedMode( mode ) || mode == "time_over";
}

//! the modes in which a tackle has no effect: the same, but for a catch fault
bool
tackle_fault_mode( const std::string & mode )
{
    // In a catch fault mode a tackle can therefore still move the ball, while a kick cannot.
    return ( Referee::isStoppedMode( mode ) && ! starts_with( mode, "catch_fault_" ) ) || mode == "time_over";
}

} // namespace

ControlledPlayers::ControlledPlayers( FieldState & state,
                                      const ParamSet & params,
                                      const FieldMeasures & measures,
                                      const PlayerModels & models,
                                      Random & model_rng,
                                      Referee & referee,
                                      Collisions & collisions )
    : M_state( state ),
      M_params( params ),
      M_measures( measures ),
      M_models( models ),
      M_model_rng( model_rng ),
      M_referee( referee ),
      M_collisions( collisions )
{ }

//
// joining and leaving
//

char
ControlledPlayers::claimSide( const std::string & team )
{
    // A result of 0 means that no side can be given: either the server models are off, or both
    // sides were joined under other names.
    if ( ! M_state.config.server_models ) return 0;
    // a joined side's name, then a name the teams started with, then the
    // first side nobody joined
    char side = 0;
    // The order matters. Names of joined sides come first, so that every further client of a team
    // lands on its team's side. Example: the teams start as A and B with nobody joined. A client
    // of B gets 'r', then a client of C gets 'l', and C replaces A as the left name.
    if ( M_state.joined_l && M_state.config.left_name == team )
        side = 'l';
    else if ( M_state.joined_r && M_state.config.right_name == team )
        side = 'r';
    else if ( ! M_state.joined_l && M_state.config.left_name == team )
        side = 'l';
    else if ( ! M_state.joined_r && M_state.config.right_name == team )
        side = 'r';
    else if ( ! M_state.joined_l )
        side = 'l';
    else if ( ! M_state.joined_r )
        side = 'r';
    if ( ! side ) return 0;
    ( side == 'l' ? M_state.config.left_name : M_state.config.right_name ) = team;
    ( side == 'l' ? M_state.joined_l : M_state.joined_r ) = true;
    return side;
}

// Finds a free body on the side and gives it to a new client. The index is written only when the
// result is JOIN_OK.
ControlledPlayers::JoinResult
ControlledPlayers::join( const char side, const bool goalie, const double version, int * index )
{
    if ( ! M_state.config.server_models || ( side != 'l' && side != 'r' ) ) return JOIN_NO_TEAM;

    int found = -1;
    int team_goalie = -1;
    for ( std::size_t i = 0; i < M_state.players.size(); ++i )
    {
        if ( M_state.players[i].side == side && M_state.players[i].goalie ) team_goalie = static_cast< int >( i );
    }
    // If the side has a goalie, a client asking to be goalie can get only that body, and the join
    // fails when it is taken. If the side has none, the first free player is used and becomes the
    // goalie below. A client that does not ask for the goalie is never given the goalie's body.
    if ( goalie && team_goalie >= 0 )
    {
        if ( ! M_state.players[team_goalie].client.on ) found = team_goalie;
    }
    else
    {
        for ( std::size_t i = 0; i < M_state.players.size() && found < 0; ++i )
        {
            const Player & p = M_state.players[i];
            if ( p.side == side && ! p.client.on && ! p.goalie ) found = static_cast< int >( i );
        }
    }
    if ( found < 0 ) return JOIN_NO_PLAYER;

    Player & p = M_state.players[found];
    if ( goalie ) p.goalie = true;
    ClientBody & c = p.client;
    // Start from a default state, so that nothing of an earlier client remains. This has to come
    // before the fields below and before recover(), which write into the same object.
    c = ClientBody();
    c.on = true;
    c.version = version;
    // body_now and neck_now are the directions the commands calculate with. body and neck hold the
    // directions that take effect when the step is made.
    c.body_now = p.body * DEG2RAD;
    c.neck = c.neck_now = p.neck * DEG2RAD;
    // as on the real server, a new player's own direction is 0: the first
    // step turns it there (a player of the right team faces the right goal)
    c.body = 0.0;
    c.arm_timer = M_models.point_to_duration; // not pointing
    // from protocol 18 a player sees in step with the simulation
    c.synch_see = version >= 18.0;
    p.catch_ban = 0;
    recover( p );
    *index = found;
    return JOIN_OK;
}

void
ControlledPlayers::leave( const int index )
{
    // An index outside the list is ignored, so a client without a player can leave too.
    if ( index < 0 || index >= static_cast< int >( M_state.players.size() ) ) return;
    M_state.players[index].client = ClientBody();
}

// Fills stamina, recovery, effort and capacity to their highest values. Effort starts at the
// maximum of the player's own type, so the type has to be settled before this call.
void
ControlledPlayers::recover( Player & p )
{
    ClientBody & c = p.client;
    c.stamina = M_models.stamina_max;
    c.recovery = 1.0;
    c.effort = typeOf( M_params, p ).effort_max;
    c.capacity = M_models.stamina_capacity;
}

void
ControlledPlayers::recoverAll()
{
    for ( Player & p : M_state.players )
    {
        // Players without a client are left as they are.
        if ( p.client.on ) recover( p );
    }
}

//
// commands
//

bool
ControlledPlayers::dash( const int index, const double power, const double dir )
{
    Player & p = M_state.players[index];
    // dash() has to ask this itself, because dashLeg() looks only at whether its own leg is busy.
    if ( p.client.command_done ) return false;
    dashLeg( index, 'l', power, dir );
    dashLeg( index, 'r', power, dir );
    return true;
}

// Stores a dash for one leg; nothing moves until applyDash() reads it at the next step. The check
// is made on the leg and not on command_done, so two calls in one cycle can give the two legs
// different orders.
bool
ControlledPlayers::dashLeg( const int index, const char leg_name, const double power, const double dir )
{
    ClientBody & c = M_state.players[index].client;
    Leg & leg = leg_name == 'l' ? c.left : c.right;
    if ( leg.busy ) return false;
    const PlayerModels & m = M_models;
    double d = bound( m.min_dash_angle, dir, m.max_dash_angle );
    // Example: with a step of 45, a direction of 100 gives 2.22 steps, rounded to 2, so 90
    // degrees. A step near zero would divide by almost nothing, so the direction then stays as it
    // was given.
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

// Turns the body by the moment, reduced by the player's speed. Example without noise: a moment of
// 60 at speed 0.2 with an inertia of 5 turns the body by 60 / (1 + 5 * 0.2) = 30 degrees.
bool
ControlledPlayers::turn( const int index, const double moment )
{
    Player & p = M_state.players[index];
    ClientBody & c = p.client;
    if ( c.command_done ) return false;
    // Busy legs make dashLeg() refuse, so no dash can be added to a turn in the same cycle.
    c.left.busy = c.right.busy = true;
    const double rand = M_models.player_rand;
    const double noise = drand( M_model_rng, -rand, rand );
    const double turned =
        normalize_rad( c.body_now
                       + ( 1.0 + noise ) * ( bound( M_models.min_moment, moment, M_models.max_moment ) * DEG2RAD )
                             / ( 1.0 + typeOf( M_params, p ).inertia_moment * norm( p.vel ) ) );
    // Only the coming direction is set. Until moveAll() or turnInPlace() copies it, other commands
    // of this cycle still calculate with the old body_now.
    c.body = finite( turned );
    ++c.turn_count;
    c.command_done = true;
    return true;
}

void
ControlledPlayers::turnNeck( const int index, const double moment )
{
    Player & p = M_state.players[index];
    ClientBody & c = p.client;
    // The neck has a flag of its own, so it can turn in the same cycle as a dash, kick or turn,
    // but only once.
    if ( c.turn_neck_done ) return;
    const PlayerModels & m = M_models;
    // Moment and result are limited separately. Example: with the neck at 80, a moment of 30 and a
    // limit of 90, the neck stops at 90.
    c.neck =
        bound( m.min_neck_angle * DEG2RAD, c.neck_now + bound( m.min_neck_moment, moment, m.max_neck_moment ) * DEG2RAD,
               m.max_neck_angle * DEG2RAD );
    ++c.turn_neck_count;
    c.turn_neck_done = true;
}

bool
ControlledPlayers::mayActOnBall() const
{
    return ! kick_fault_mode( M_state.mode );
}

// Returns false only when the player has already used its command in this cycle. A kick that
// misses, or that comes in a stopped mode, returns true: the command is spent but the ball gets
// nothing.
bool
ControlledPlayers::kick( const int index, const double power_in, const double dir_in, Said & said )
{
    Player & p = M_state.players[index];
    ClientBody & c = p.client;
    if ( c.command_done ) return false;
    c.command_done = true;
    // The next beginStep() counts this down to 0 and frees the player for a new command.
    c.kick_cycles = 1;
    const double power = bound( M_models.min_power, power_in, M_measures.max_power );
    const double dir = bound( M_models.min_moment, dir_in, M_models.max_moment ) * DEG2RAD;
    // This check and the distance check come before any noise is drawn, so a kick without effect
    // takes no numbers from the model generator.
    if ( ! mayActOnBall() ) return true;
    const double ka = kickableArea( M_params, M_measures, p );
    const Vec rpos = { M_state.ball_pos.x - p.pos.x, M_state.ball_pos.y - p.pos.y };
    // Squares are compared, which gives the same answer without a root.
    if ( rpos.x * rpos.x + rpos.y * rpos.y > ka * ka ) return true;

    const PlayerTypeValues & t = typeOf( M_params, p );
    // The margin divides below, so a type without a positive one gets a usable value.
    const double margin = t.kickable_margin > 0.0 ? t.kickable_margin : 0.7;
    const double body = c.body_now;
    const double dir_diff = std::fabs( normalize_rad( direction( rpos ) - body ) );
    const double dist_ball = norm( rpos ) - t.player_size - M_measures.ball_size;
    // A ball touching the player straight ahead gets the full power. A ball exactly behind, at the
    // edge of the margin, loses a quarter for each, so half remains.
    const double eff_power = power * t.kick_power_rate * ( 1.0 - 0.25 * dir_diff / PI - 0.25 * dist_ball / margin );
    Vec accel = polar( eff_power, dir + body );

    // the kick noise
    const double pos_rate = 0.5 + 0.25 * ( dir_diff / PI + dist_ball / margin );
    // pos_rate runs the other way from the power: 0.5 for a ball touching the front, up to 1.0 for
    // one behind at the edge. The noise also grows with the share of the maximum power used.
    addKickNoise( accel, t.kick_rand * ( power / M_measures.max_power ), pos_rate );

    kickTaken( index, accel, said );
    ++c.kick_count;
    ++M_state.kicks;
    return true;
}

void
ControlledPlayers::addKickNoise( Vec & accel, const double scale, const double pos_rate )
{
    const double speed_rate =
        0.5 + 0.5 * ( norm( M_state.ball_vel ) / ( M_measures.ball_speed_max * M_measures.ball_decay ) );
    const double max_rand = scale * ( pos_rate + speed_rate );
    // The length is drawn first and the angle second. Swapping the two would change every later
    // number of the same random stream.
    const double r = drand( M_model_rng, 0.0, max_rand );
    const Vec noise = polar( r, drand( M_model_rng, -PI, PI ) );
    accel.x = finite( accel.x + noise.x );
    accel.y = finite( accel.y + noise.y );
}

// The common end of a successful kick or tackle: it hands the push to the ball, records who
// touched it and changes the mode where needed.
void
ControlledPlayers::kickTaken( const int index, const Vec & accel, Said & said )
{
    const Player & p = M_state.players[index];
    const long now = M_state.cycle;
    // The ball is no longer held, so move() stops allowing the goalie's moves with it.
    M_state.catcher = -1;
    // The pushes are summed, so several players can kick in the same cycle and each one counts.
    M_state.client_ball_accel.x += accel.x;
    M_state.client_ball_accel.y += accel.y;
    M_state.ball_live = true;
    M_referee.touch( index, norm( accel ), now );
    M_state.own_kick = index;
    // The pair is shifted only when the kicker changes. A player kicking twice in a row therefore
    // does not push the other kicker out of before_last_kicker.
    if ( M_state.last_kicker != index )
    {
        M_state.before_last_kicker = M_state.last_kicker;
        M_state.last_kicker = index;
    }

    // the referee: an opponent's kick renews a goal kick, any other kick
    // takes a set play
    if ( starts_with( M_state.mode, "goal_kick_" ) )
    {
        // The last letter of the mode is the side that has the goal kick. A kick by that side
        // itself changes no mode here.
        if ( M_state.mode.back() != p.side ) M_referee.awardGoalKick( M_state.mode.back(), M_state.ball_pos, said );
    }
    else if ( M_state.mode != "play_on" && ! starts_with( M_state.mode, "offside_" ) )
    {
        M_referee.setMode( "play_on", now, said );
    }
}

bool
ControlledPlayers::catchBall( const int index, const double dir_in, Said & said )
{
    Player & p = M_state.players[index];
    ClientBody & c = p.client;
    if ( c.command_done ) return false;
    const double dir = bound( M_models.min_catch_angle, dir_in, M_models.max_catch_angle );
    c.command_done = true;
    // The command is already spent at this point, so a catch that is not allowed still costs the
    // player its cycle.
    if ( ! p.goalie || p.catch_ban > 0 || ( M_state.mode != "play_on" && ! starts_with( M_state.mode, "penalty_" ) ) )
    {
        return true;
    }

    const PlayerTypeValues & t = typeOf( M_params, p );
    // The ban starts with the attempt, before the reach is tested, so a catch that misses the ball
    // starts it too.
    p.catch_ban = static_cast< int >( M_measures.catch_ban_cycle );
    // The stretch makes a longer and a shorter rectangle. Example: a length of 1.2 with a stretch
    // of 1.1 gives a delta of 0.12, so l_max is 1.32 and l_min is 1.08.
    const double delta = M_measures.catch_length * ( t.catchable_area_l_stretch - 1.0 );
    const double l_max = M_measures.catch_length + delta;
    const double l_min = M_measures.catch_length - delta;
    const double half_width = M_measures.catch_width * 0.5;
    const double catch_angle = c.body_now + bound( M_models.min_moment, dir, M_models.max_moment ) * DEG2RAD;
    // The ball as seen along the catch direction: x is the distance ahead and y the distance to
    // the side, so the reach becomes a plain rectangle test.
    const Vec rel = rotated( { M_state.ball_pos.x - p.pos.x, M_state.ball_pos.y - p.pos.y }, -catch_angle );
    if ( rel.x < 0.0 || rel.x > l_max || rel.y < -half_width || rel.y > half_width ) return true;

    double probability = M_measures.catch_probability;
    // With a stretch of 1 both lengths are equal and the test above leaves nothing beyond l_min,
    // so the division by their difference is not reached. Example: at x = 1.20 between 1.08 and
    // 1.32, half of the probability remains.
    if ( ! ( rel.x >= 0.0 && rel.x <= l_min ) )
    {
        // beyond the shorter rectangle the chance falls with the distance
        probability =
            M_measures.catch_probability - M_measures.catch_probability * ( ( rel.x - l_min ) / ( l_max - l_min ) );
        probability = std::min( std::max( 0.0, probability ), 1.0 );
    }
    const bool success = M_model_rng.chance( probability );
    const long now = M_state.cycle;
    ++c.catch_count;
    c.goalie_moves = 0;

    // Taken now, before the collisions are resolved, so that the ruling is about where the ball
    // was when the goalie reached for it.
    const bool in_area = in_penalty_area( p.side, M_state.ball_pos, M_measures.ball_size );
    if ( success )
    {
        // the goalie steps to the ball and turns to it
        const Vec to_ball = { M_state.ball_pos.x - p.pos.x, M_state.ball_pos.y - p.pos.y };
        // The step stops where the two bodies touch. Example: a distance of 1.0 with radii of
        // 0.085 and 0.3 gives a step of 0.615.
        const Vec step = with_length( to_ball, norm( to_ball ) - M_measures.ball_size - t.player_size );
        p.pos.x += step.x;
        p.pos.y += step.y;
        c.body = direction( step );
        p.vel = Vec();
        Referee::announce( std::string( "goalie_catch_ball_" ) + p.side, now, said );
        M_collisions.resolve();
        M_referee.touch( index, 0.0, now );
        ++M_state.catches;
    }
    else
    {
        // a missed ball is punched back: its velocity mirrored in the catch direction
        Vec v = rotated( M_state.ball_vel, -catch_angle );
        // Only the part along the catch direction is turned round; the sideways part stays. The
        // difference to the present velocity is stored as an acceleration. Example: a ball coming
        // in at -2 should leave at +2, so the push is 4.
        v.x = -v.x;
        v = rotated( v, catch_angle );
        M_state.client_ball_accel.x += v.x - M_state.ball_vel.x;
        M_state.client_ball_accel.y += v.y - M_state.ball_vel.y;
        M_referee.touch( index, 0.0, now );
    }

    // the referee: a catch outside the own penalty area is a fault, a
    // pass back from a teammate is punished, else the goalie's free kick
    if ( ! in_area )
    {
        // This fault and the back pass below are judged whether or not the ball was held. Each
        // returns at once, so at most one ruling follows a catch.
        const Vec pos = move_out_of_penalty_area( p.side, truncate_to_pitch( M_state.ball_pos ) );
        M_state.catcher = -1;
        M_state.placeBall( pos );
        M_state.kick_off_side = other_side( p.side );
        M_referee.setMode( std::string( "catch_fault_" ) + p.side, now, said );
        return true;
    }
    if ( M_referee.isBackPass( index ) )
    {
        Vec pos = truncate_to_pitch( M_state.ball_pos );
        const double inner = HALF_LENGTH - GOAL_AREA_LENGTH;
        // The left side of the test is the distance from the centre line towards the own goal. A
        // ball inside the goal area is brought out to just before its front line, with its y kept.
        if ( attack_sign( p.side ) * -pos.x >= inner && std::fabs( pos.y ) <= GOAL_AREA_HALF_WIDTH )
        {
            pos.x = -attack_sign( p.side ) * ( inner - EPS );
        }
        M_state.catcher = -1;
        M_state.placeBall( pos );
        M_state.kick_off_side = other_side( p.side );
        M_referee.setMode( std::string( "back_pass_" ) + p.side, now, said );
        return true;
    }
    // A ball that was punched back inside the area, without a back pass, leaves the mode alone and
    // play goes on.
    if ( success )
    {
        M_state.last_kicker = -1;
        M_state.before_last_kicker = -1;
        M_referee.awardFreeKick( p.side, M_state.ball_pos, now, said );
        // move() compares this index, so only the goalie that holds the ball may move during its
        // free kick.
        M_state.catcher = index;
    }
    return true;
}

// Tries to win the ball in front of or behind the player. The command, the legs and the tackle
// cycles are spent before the outcome is known, so a failed tackle holds the player just as long.
bool
ControlledPlayers::tackle( const int index, const double power_or_dir, bool foul, Said & said )
{
    Player & p = M_state.players[index];
    ClientBody & c = p.client;
    if ( c.command_done ) return false;
    const PlayerModels & m = M_models;
    c.left.busy = c.right.busy = true;
    c.command_done = true;
    c.tackle_cycles = static_cast< int >( m.tackle_cycles );
    ++c.tackle_count;

    const double body = c.body_now;
    const Vec to_ball = rotated( { M_state.ball_pos.x - p.pos.x, M_state.ball_pos.y - p.pos.y }, -body );
    const double tackle_dist = to_ball.x > 0.0 ? m.tackle_dist : m.tackle_back_dist;
    // A distance of almost zero means that tackles on that side cannot succeed. Leaving here also
    // keeps it out of the division below.
    if ( std::fabs( tackle_dist ) <= 1.0e-5 ) return true;

    double exponent = m.tackle_exponent;
    if ( foul )
    {
        // a foul only when an opponent can kick the ball
        foul = false;
        for ( const Player & q : M_state.players )
        {
            if ( q.side != p.side && distance( q.pos, M_state.ball_pos ) <= kickableArea( M_params, M_measures, q ) )
            {
                foul = true;
                exponent = m.foul_exponent;
                break;
            }
        }
    }
    // This is the chance to fail. Example: with a distance of 2, an exponent of 6 and the ball 1
    // straight ahead, it is 0.5 to the power of 6, about 0.016, so the tackle succeeds in about 98
    // of 100 cases.
    const double prob = std::pow( std::fabs( to_ball.x ) / tackle_dist, exponent )
                        + std::pow( std::fabs( to_ball.y ) / m.tackle_width, exponent );
    // Written as a negation so that a NaN also counts as a failure.
    if ( ! ( prob < 1.0 ) ) return true;
    if ( ! M_model_rng.chance( 1.0 - prob ) ) return true;
    // The mode is asked only after the draw, so a tackle in a stopped mode still uses a number of
    // the random stream.
    if ( tackle_fault_mode( M_state.mode ) ) return true;
    if ( foul ) c.tackle_cycles = 0;

    const PlayerTypeValues & t = typeOf( M_params, p );
    double power_rate = 1.0;
    Vec accel;
    if ( c.version >= 12.0 )
    {
        // the tackle of protocol 12: an angle, strongest straight ahead
        const double angle = bound( m.min_moment, power_or_dir, m.max_moment ) * DEG2RAD;
        // The power falls evenly from straight ahead to straight back. Example: with maxima of 100
        // ahead and 0 back, an angle of 90 degrees gives 50, before the rate is applied.
        double eff_power = ( m.max_back_tackle_power
                             + ( m.max_tackle_power - m.max_back_tackle_power ) * ( 1.0 - std::fabs( angle ) / PI ) )
                           * m.tackle_power_rate;
        // A ball directly behind the player gets only half of the push.
        eff_power *= 1.0 - 0.5 * ( std::fabs( direction( to_ball ) ) / PI );
        accel = polar( eff_power, angle + body );
    }
    else
    {
        // Older clients send a power instead of an angle, and the push goes along the body:
        // forwards when positive, backwards when negative. power_rate then scales the noise with
        // the share of the maximum used.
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
            power_rate = -power / m.max_back_tackle_power;
        }
        eff_power *= 1.0 - 0.5 * ( std::fabs( direction( to_ball ) ) / PI );
        accel = polar( eff_power, body );
    }
    addKickNoise( accel, t.kick_rand * m.tackle_rand_factor * power_rate, 0.5 + 0.5 * ( 1.0 - prob ) );
    kickTaken( index, accel, said );
    return true;
}

// Places the player directly. The reply is empty both for a plain success and for a move that is
// ignored, so it does not tell the two apart.
std::string
ControlledPlayers::move( const int index, const double x, const double y )
{
    Player & p = M_state.players[index];
    ClientBody & c = p.client;
    if ( c.command_done ) return std::string();
    std::string reply;
    // Clients give positions from their own team's view. Example: (-10, 5) from the right team
    // becomes (10, -5) on the field.
    const double sign = attack_sign( p.side );
    if ( M_state.mode == "before_kick_off" || M_state.mode == "goal_l" || M_state.mode == "goal_r" )
    {
        // This is only a warning; the player is still moved there. keepInTheirHalf() is what
        // brings such a player back.
        if ( M_state.mode == "before_kick_off" && M_measures.kick_off_offside
             && x >= -typeOf( M_params, p ).player_size )
        {
            reply = "(warning moving_to_opponent_field)";
        }
        p.pos = { clamp_abs( x * sign, HALF_LENGTH + 10.0 ), clamp_abs( y * sign, HALF_WIDTH + 10.0 ) };
        M_collisions.resolve();
    }
    else if ( ( M_state.mode == "free_kick_l" || M_state.mode == "free_kick_r" ) && M_state.catcher == index )
    {
        // the goalie that caught the ball may move with it a few times
        if ( M_models.goalie_max_moves < 0 || c.goalie_moves < M_models.goalie_max_moves )
        {
            p.pos = { clamp_abs( x * sign, HALF_LENGTH + 10.0 ), clamp_abs( y * sign, HALF_WIDTH + 10.0 ) };
            ++c.goalie_moves;
        }
        else
        {
            reply = "(error too_many_moves)";
        }
    }
    else
    {
        // In other modes the command is ignored and not spent, so the player can still act in this
        // cycle.
        return std::string();
    }
    // Reached after a refused move as well, so asking for one move too many also costs the cycle.
    c.left.busy = c.right.busy = true;
    c.command_done = true;
    ++c.move_count;
    return reply;
}

void
ControlledPlayers::changeView( const int index, const int width, const int quality )
{
    ClientBody & c = M_state.players[index].client;
    if ( width < 0 || width > 2 ) return;
    if ( quality == 0 && c.synch_see ) return; // no low quality in step with the simulation
    c.view_width = width;
    // A negative quality stands for none given and counts as high.
    c.high_quality = quality != 0;
    if ( quality < 0 )
    {
        // without a quality the focus stays within the new view
        const double half = visible_angle( M_models.visible_angle, width, c.synch_see ) * 0.5;
        // Example: if half of the new view is 30 degrees, a focus at 45 is brought to 30.
        c.focus_dir = bound( -half, c.focus_dir, half );
    }
    ++c.change_view_count;
}

// Both values are changes added to the present focus, not new positions.
void
ControlledPlayers::changeFocus( const int index, const double dist, const double dir )
{
    ClientBody & c = M_state.players[index].client;
    const double half = visible_angle( M_models.visible_angle, c.view_width, c.synch_see ) * 0.5;
    c.focus_dist = bound( 0.0, c.focus_dist + dist, 40.0 );
    // The sum is brought into one full turn before it is limited, so a large change can come out
    // on the other side. Example: 80 plus 110 is 190, which becomes -170 and ends at the left
    // limit, -half.
    c.focus_dir = bound( -half, normalize_rad( ( c.focus_dir + dir ) * DEG2RAD ) * RAD2DEG, half );
    ++c.change_focus_count;
}

void
ControlledPlayers::say( const int index, const std::string & message )
{
    // A message that is too long is dropped whole and not counted.
    if ( static_cast< long >( message.size() ) > M_models.say_msg_size ) return;
    ++M_state.players[index].client.say_count;
}

void
ControlledPlayers::pointTo( const int index, const bool on, const double dist, const double dir )
{
    Player & p = M_state.players[index];
    ClientBody & c = p.client;
    // The timer is 0 when the arm is raised and grows by one with each step, so for a while the
    // player can neither point elsewhere nor lower the arm.
    if ( c.arm_timer < M_models.point_to_ban ) return; // the arm is not movable yet
    if ( on )
    {
        // The direction is given relative to the head, so body and neck are added. The target is
        // then kept as a point on the field and does not follow the player.
        const double head = dir * DEG2RAD + c.body_now + c.neck_now;
        // a point beyond any pitch stays a number: the arm's target is kept within a kilometre
        const Vec to = polar( bound( -1000.0, finite( dist ), 1000.0 ), finite( normalize_rad( head ) ) );
        c.arm_dest = { p.pos.x + to.x, p.pos.y + to.y };
        c.arm_timer = 0;
    }
    else
    {
        c.arm_dest = Vec();
        // A timer already at its full duration is what marks an arm that does not point.
        c.arm_timer = M_models.point_to_duration;
    }
    ++c.arm_count;
}

void
ControlledPlayers::attentionTo(
    const int index, const bool on, const char side_in, const std::string & team, const int unum )
{
    Player & p = M_state.players[index];
    ClientBody & c = p.client;
    if ( ! on )
    {
        c.attention_side = 0;
        c.attention_unum = 0;
        ++c.attention_count;
        return;
    }
    char side = 0;
    // 'o' means the player's own side and 'p' the other one, so the meaning depends on who asks.
    // The team name is looked at only when no known letter was given.
    if ( side_in == 'o' )
        side = p.side;
    else if ( side_in == 'p' )
        side = other_side( p.side );
    else if ( side_in == 'l' || side_in == 'r' )
        side = side_in;
    else if ( team == M_state.config.left_name )
        side = 'l';
    else if ( team == M_state.config.right_name )
        side = 'r';
    if ( ! side ) return;
    if ( side == p.side && unum == p.unum ) return; // not to itself
    // The attention changes only if such a player exists. Otherwise the earlier choice stays.
    for ( const Player & q : M_state.players )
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

void
ControlledPlayers::synchSee( const int index )
{
    ClientBody & c = M_state.players[index].client;
    c.synch_see = true;
    // changeView() refuses low quality in this state, so it has to be raised here as well.
    c.high_quality = true;
}

//
// the step
//

double
ControlledPlayers::dashAccelMagnitude( const Player & p, const Leg & leg, const double consumed ) const
{
    const PlayerModels & m = M_models;
    // The way back from stamina to power: a forward dash costs half its power and a backward dash
    // all of it. Example: 50 consumed is a power of 100 forwards, and if only 20 could be paid, it
    // is 40.
    const double power = bound( m.min_dash_power, leg.power < 0.0 ? -consumed : consumed * 2.0, m.max_dash_power );
    const double dir = std::fabs( leg.dir );
    // The rate goes from 1 ahead to side_dash_rate at 90 degrees, and from there to back_dash_rate
    // at 180. Example: with rates of 0.4 to the side and 0.6 back, 45 degrees gives 0.7 and 135
    // gives 0.5.
    const double dir_rate = bound(
        0.0,
        dir > 90.0 ? m.back_dash_rate - ( ( m.back_dash_rate - m.side_dash_rate ) * ( 1.0 - ( dir - 90.0 ) / 90.0 ) )
                   : m.side_dash_rate + ( ( 1.0 - m.side_dash_rate ) * ( 1.0 - dir / 90.0 ) ),
        1.0 );
    double magnitude = std::fabs( p.client.effort * power * dir_rate * typeOf( M_params, p ).dash_power_rate );
    if ( p.pos.y < 0.0 )
    {
        const double slowness = p.side == 'l' ? m.slowness_left : m.slowness_right;
        if ( slowness != 0.0 ) magnitude /= slowness;
    }
    // A negative power pushes against the leg's direction.
    return power < 0.0 ? -magnitude : magnitude;
}

// Turns the orders of the two legs into an acceleration, a new body direction and a loss of
// stamina. The position is not touched; moveAll() does that.
void
ControlledPlayers::applyDash( Player & p )
{
    ClientBody & c = p.client;
    if ( ! c.left.dash && ! c.right.dash ) return;
    ++c.dash_count;

    const double left_power = c.left.dash ? c.left.power : 0.0;
    const double right_power = c.right.dash ? c.right.power : 0.0;
    double left_consumed = left_power < 0.0 ? -left_power : left_power * 0.5;
    double right_consumed = right_power < 0.0 ? -right_power : right_power * 0.5;
    double consumed = left_consumed + right_consumed;
    if ( consumed < 1.0e-5 ) return;
    const PlayerTypeValues & t = typeOf( M_params, p );
    // The type's extra stamina can be used for a dash beyond what is left, which is why the
    // stamina is kept from falling below zero at the end.
    consumed = std::min( consumed, c.stamina + t.extra_stamina );
    // in the real server's order: the right share is taken of the new left one
    left_consumed = consumed * left_consumed / ( left_consumed + right_consumed );
    // Example: both legs dash with 100, so each asks for 50, but only 60 is there. The left gets
    // 60 * 50 / 100 = 30, and the right 60 * 50 / (30 + 50) = 37.5.
    right_consumed = consumed * right_consumed / ( left_consumed + right_consumed );

    const double body = c.body_now;
    const Leg idle;
    const Leg & left = c.left.dash ? c.left : idle;
    const Leg & right = c.right.dash ? c.right : idle;
    const Vec left_accel =
        polar( dashAccelMagnitude( p, left, left_consumed ), normalize_rad( body + left.dir * DEG2RAD ) );
    const Vec right_accel =
        polar( dashAccelMagnitude( p, right, right_consumed ), normalize_rad( body + right.dir * DEG2RAD ) );
    const Vec body_unit = polar( 1.0, body );
    const Vec vel_l = { p.vel.x + left_accel.x, p.vel.y + left_accel.y };
    const Vec vel_r = { p.vel.x + right_accel.x, p.vel.y + right_accel.y };
    const double vel_l_body = body_unit.x * vel_l.x + body_unit.y * vel_l.y;
    const double vel_r_body = body_unit.x * vel_r.x + body_unit.y * vel_r.y;
    // The player gets the mean of what the two legs would do alone. Example: legs that each add
    // 0.6 give 0.6 together, and one leg alone gives 0.3.
    Vec new_vel = { vel_r.x + vel_l.x, vel_r.y + vel_l.y };
    new_vel.x /= 2.0;
    new_vel.y /= 2.0;
    c.accel.x += new_vel.x - p.vel.x;
    c.accel.y += new_vel.y - p.vel.y;

    // as the real server: the left leg's dash turns the body by the
    // difference of the legs (none when both legs dash alike)
    if ( c.left.dash )
    {
        // Like a body on two wheels, one player width apart. Example: a left leg faster by 0.6
        // along the body, with a player size of 0.3, turns it by 0.6 / 0.6 = 1 radian.
        const double omega = ( vel_l_body - vel_r_body ) / ( t.player_size * 2.0 );
        const double rand = M_models.player_rand;
        const double noise = drand( M_model_rng, -rand, rand );
        c.body = finite( normalize_rad( body + ( 1.0 + noise ) * omega ) );
    }
    c.stamina = std::max( 0.0, c.stamina - consumed );
}

// Opens a step: it uses up the stored dashes, counts the running kicks and tackles down and frees
// the players for new commands. It has to run before moveAll(), which needs the accelerations.
void
ControlledPlayers::beginStep()
{
    for ( Player & p : M_state.players )
    {
        ClientBody & c = p.client;
        if ( ! c.on ) continue;
        // First of all, because the leg orders it reads are cleared below.
        applyDash( p );
        if ( c.kick_cycles >= 0 ) --c.kick_cycles;
        if ( c.tackle_cycles > 0 ) --c.tackle_cycles;
        // Example: tackle cycles of 10 keep the player from a new command through nine calls, and
        // the tenth frees it.
        if ( c.kick_cycles <= 0 && c.tackle_cycles == 0 ) c.command_done = false;
        c.turn_neck_done = false;
        c.left = Leg();
        c.right = Leg();
        // The limit stops the count long before it could overflow.
        if ( c.arm_timer < 100000000L ) ++c.arm_timer;
    }
}

// Takes over the turns of the cycle without any movement. Velocity and acceleration are cleared,
// so a dash given meanwhile has no later effect.
void
ControlledPlayers::turnInPlace()
{
    for ( Player & p : M_state.players )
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
ControlledPlayers::keepInTheirHalf()
{
    // the real server's offside referee before the kick-off: a client's
    // player in the other half goes to a place drawn in its own half, and
    // the players of the team that does not kick off leave the centre circle
    if ( ! M_models.use_offside || ! M_measures.kick_off_offside ) return;
    for ( Player & p : M_state.players )
    {
        if ( ! p.client.on ) continue;
        const double sign = attack_sign( p.side );
        if ( sign * p.pos.x > 0.0 )
        {
            // The draw covers the whole own half. Example: with a half length of 52.5, a left
            // player lands between -52.5 and 0.
            p.pos = { -sign * HALF_LENGTH * 0.5 + M_model_rng.uniform( -HALF_LENGTH * 0.5, HALF_LENGTH * 0.5 ),
                      M_model_rng.uniform( -HALF_WIDTH, HALF_WIDTH ) };
        }
        // The player's size is added so that its whole body, not just its centre, is outside the
        // circle. The test comes after the draw because a drawn place can lie inside the circle
        // too.
        const double radius = CENTRE_CIRCLE_RADIUS + typeOf( M_params, p ).player_size;
        if ( p.side != M_state.kick_off_side && norm( p.pos ) <= radius )
        {
            // A player exactly on the centre spot has no direction to be pushed in, so it gets a
            // tiny one.
            p.pos = with_length( p.pos.x == 0.0 && p.pos.y == 0.0 ? Vec{ EPS, EPS } : p.pos, radius );
        }
    }
}

double
ControlledPlayers::maxAccel( const Player & p ) const
{
    if ( p.pos.y < 0.0 )
        return M_models.player_accel_max * ( p.side == 'l' ? M_models.slowness_left : M_models.slowness_right );
    return M_models.player_accel_max;
}

double
ControlledPlayers::maxSpeed( const Player & p ) const
{
    const double speed = typeOf( M_params, p ).player_speed_max;
    if ( p.pos.y < 0.0 ) return speed * ( p.side == 'l' ? M_models.slowness_left : M_models.slowness_right );
    return speed;
}

// Moves the clients' players by one cycle: the push first, then the noise, the position and last
// the decay. The order decides which velocity each part sees.
void
ControlledPlayers::moveAll()
{
    for ( Player & p : M_state.players )
    {
        ClientBody & c = p.client;
        if ( ! c.on ) continue;
        if ( c.accel.x != 0.0 || c.accel.y != 0.0 )
        {
            const double max_a = maxAccel( p );
            const double max_s = maxSpeed( p );
            double a = norm( c.accel );
            // Both parts are scaled by the same factor, so the direction stays. Example: 1.5 with
            // a limit of 1.0 is multiplied by 2/3.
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
        // From here on, the commands of the next cycle calculate with the new directions.
        c.neck_now = c.neck;
        p.body = c.body * RAD2DEG;
        p.neck = c.neck * RAD2DEG;
        // The noise grows with the speed, so a player at rest gets none, though both numbers are
        // still drawn.
        const double r = drand( M_model_rng, 0.0, M_models.player_rand * norm( p.vel ) );
        const Vec noise = polar( r, drand( M_model_rng, -PI, PI ) );
        p.vel.x = finite( p.vel.x + noise.x );
        p.vel.y = finite( p.vel.y + noise.y );
        p.pos.x = finite( p.pos.x + p.vel.x );
        p.pos.y = finite( p.pos.y + p.vel.y );
        const double decay = typeOf( M_params, p ).player_decay;
        // The decay comes after the position. Example: a velocity of 1.0 with a decay of 0.4 moves
        // the player by 1.0 and leaves 0.4 for the next step.
        p.vel.x *= decay;
        p.vel.y *= decay;
        c.accel = Vec();
    }
}

// Closes a step by adapting recovery and effort to the stamina that is left, and then giving some
// stamina back.
void
ControlledPlayers::endStep()
{
    const PlayerModels & m = M_models;
    for ( Player & p : M_state.players )
    {
        ClientBody & c = p.client;
        if ( ! c.on ) continue;
        const PlayerTypeValues & t = typeOf( M_params, p );
        if ( c.stamina <= m.recover_dec_thr * m.stamina_max )
        {
            // Recovery only falls here; it is recover() that raises it again. The second line
            // catches a step that went below the minimum.
            if ( c.recovery > m.recover_min ) c.recovery -= m.recover_dec;
            if ( c.recovery < m.recover_min ) c.recovery = m.recover_min;
        }
        if ( c.stamina <= m.effort_dec_thr * m.stamina_max )
        {
            if ( c.effort > t.effort_min ) c.effort -= m.effort_dec;
            if ( c.effort < t.effort_min ) c.effort = t.effort_min;
        }
        // Unlike recovery, effort climbs back once there is enough stamina, up to the maximum of
        // the type.
        if ( c.stamina >= m.effort_inc_thr * m.stamina_max )
        {
            if ( c.effort < t.effort_max )
            {
                c.effort += m.effort_inc;
                if ( c.effort > t.effort_max ) c.effort = t.effort_max;
            }
        }
        double inc = std::min( c.recovery * t.stamina_inc_max, m.stamina_max - c.stamina );
        // A negative stamina_capacity means that the reserve is unlimited. Otherwise what is given
        // back is taken from it. Example: a gain of 45 with 30 left gives 30, and after that the
        // stamina no longer rises.
        if ( m.stamina_capacity >= 0.0 && inc > c.capacity ) inc = c.capacity;
        c.stamina = std::min( c.stamina + inc, m.stamina_max );
        if ( m.stamina_capacity >= 0.0 ) c.capacity = std::max( 0.0, c.capacity - inc );
        c.stamina = finite( c.stamina );
        c.effort = finite( c.effort );
    }
}

} // namespace standin
