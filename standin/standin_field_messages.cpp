// -*-c++-*-

/*!
  \file standin_field_messages.cpp
  \brief The messages built from the field's state, as the real server
  writes them.
*/

#include "standin_field_messages.h"
#include "standin_pitch.h"

#include <algorithm>
#include <cmath>

namespace standin {

using namespace pitch;

namespace {

// Reads the field's state and writes it as protocol text, leaving the state untouched, so a
// message can be built again within a cycle with the same result. Each builder appends to one
// string from left to right, so the order of the appends is the wire format and the version tests
// decide which parts go in. The whole-field view rounds through formatCoord, while sense_body and
// fullstate print through num and quantize where their format asks for it. Players without a
// client get rested values from the models and their type, because their ClientBody is not in use.
const char *
view_width_name( const int w )
{
    return w == 0 ? "narrow" : w == 2 ? "wide" : "normal";
}

// Prints the value as given, without formatCoord's rounding to four decimals or its replacement of
// non-finite values, so a caller that wants a coarser number quantizes first.
std::string
num( const double v )
{
    return formatNumber( v );
}

//! Rad2IDeg of the real server: whole degrees, cut towards zero
int
whole_degrees( const double deg )
{
    // The cast drops the fraction on both sides of zero: 12.9 gives 12 and -12.9 gives -12, where
    // rounding down would give -13.
    return static_cast< int >( deg );
}

//! the real server's Quantize
double
quantize( const double v, const double q )
{
    // A step below EPS returns the value unchanged, which also avoids dividing by zero. Otherwise
    // the value goes to the nearest multiple: 0.437 with step 0.01 is 43.7 steps, rounded to 44,
    // so 0.44.
    return q < EPS ? v : std::rint( v / q ) * q;
}

} // namespace

// Keeps references, not copies, so each message shows the state at the moment it is built. The
// three objects must outlive this one; Field therefore declares its state and models before its
// messages.
FieldMessages::FieldMessages( const FieldState & state, const ParamSet & params, const PlayerModels & models )
    : M_state( state ),
      M_params( params ),
      M_models( models )
{ }

std::string
FieldMessages::visual( const char * head, const double version ) const
{
    const bool v7 = version >= 7.0;
    std::string msg = head;
    msg += ' ' + std::to_string( M_state.cycle );
    // The goals are constants and carry no velocity. Both variants leave the ball's parenthesis
    // open for the four numbers appended next.
    msg += v7 ? " ((g r) 52.5 0) ((g l) -52.5 0) ((b) " : " ((goal r) 52.5 0) ((goal l) -52.5 0) ((ball) ";
    msg += formatCoord( M_state.ball_pos.x ) + ' ' + formatCoord( M_state.ball_pos.y ) + ' '
           + formatCoord( M_state.ball_vel.x ) + ' ' + formatCoord( M_state.ball_vel.y ) + ')';
    for ( const Player & p : M_state.players )
    {
        const std::string & team = p.side == 'l' ? M_state.config.left_name : M_state.config.right_name;
        // From version 7 the team name is quoted; below that it goes out bare, so a reader there
        // splits at the spaces.
        msg += v7 ? " ((p \"" + team + "\" " : " ((player " + team + ' ';
        msg += std::to_string( p.unum );
        // the long names of the older protocols carry no goalie mark
        if ( p.goalie && v7 ) msg += " goalie";
        // directions go out as whole degrees, cut towards zero, as the server writes them
        const std::string body = std::to_string( static_cast< int >( normalize_angle( p.body ) ) );
        // The player's own body and neck are degrees, whereas body_now and neck_now of its client
        // are radians. Code that mixes the two pairs has to convert.
        const std::string neck = std::to_string( static_cast< int >( normalize_angle( p.neck ) ) );
        const std::string vel = formatCoord( p.vel.x ) + ' ' + formatCoord( p.vel.y );
        msg += ") " + formatCoord( p.pos.x ) + ' ' + formatCoord( p.pos.y ) + ' '
               + ( v7 ? vel + ' ' + body + ' ' + neck : body + ' ' + neck + ' ' + vel ) + ')';
    }
    msg += ')';
    return msg;
}

std::string
FieldMessages::senseBody( const int index ) const
{
    // The index is used unchecked and must be a valid position in the player list, such as the one
    // joinClient hands out.
    const Player & p = M_state.players[index];
    const ClientBody & c = p.client;
    // The fraction of the version is dropped, so 8.03 counts as 8. The tests below add parts to
    // the older format, so a version gets the parts of all lower thresholds too.
    const int v = static_cast< int >( c.version );
    std::string msg = "(sense_body " + std::to_string( M_state.cycle );
    msg +=
        std::string( " (view_mode " ) + ( c.high_quality ? "high " : "low " ) + view_width_name( c.view_width ) + ')';
    msg += " (stamina " + num( c.stamina ) + ' ' + num( c.effort );
    if ( v >= 13 ) msg += ' ' + num( c.capacity );
    msg += ')';
    const double speed = quantize( norm( p.vel ), 0.01 );
    msg += " (speed " + num( speed );
    if ( v >= 6 )
    {
        // Subtracting body and neck turns the direction of motion on the field into one relative
        // to the head. All three are radians; the conversion to degrees comes last, just before
        // the cut to whole degrees.
        const double head = normalize_rad( direction( p.vel ) - c.body_now - c.neck_now );
        msg += ' ' + std::to_string( whole_degrees( head * RAD2DEG ) );
    }
    msg += ')';
    if ( v >= 5 ) msg += " (head_angle " + std::to_string( whole_degrees( c.neck_now * RAD2DEG ) ) + ')';
    msg += " (kick " + std::to_string( c.kick_count ) + ") (dash " + std::to_string( c.dash_count ) + ") (turn "
           + std::to_string( c.turn_count ) + ") (say " + std::to_string( c.say_count ) + ')';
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
        // The timer counts up from the pointing. With a ban of 5 and a duration of 20, timer 3
        // gives movable 2 and expires 17; at timer 20 both are 0.
        const long movable = c.arm_timer >= M_models.point_to_ban ? 0 : M_models.point_to_ban - c.arm_timer;
        const long expires = pointing ? M_models.point_to_duration - c.arm_timer : 0;
        double dist = 0.0;
        double head = 0.0;
        if ( pointing )
        {
            // The target is stored as a point on the field. Taking off the player's position and
            // rotating back by body plus neck gives it as seen from the head, so it changes while
            // the player moves or turns.
            const Vec rel = rotated( { c.arm_dest.x - p.pos.x, c.arm_dest.y - p.pos.y }, -( c.body_now + c.neck_now ) );
            dist = std::rint( norm( rel ) * 10.0 ) * 0.1;
            // Rounding to tenths before the cut in the message matters near whole degrees: 12.96
            // becomes 13.0 and prints 13, while 12.94 becomes 12.9 and prints 12.
            head = std::rint( direction( rel ) * RAD2DEG * 10.0 ) * 0.1;
        }
        msg += " (arm (movable " + std::to_string( movable ) + ") (expires " + std::to_string( expires ) + ") (target "
               + num( dist ) + ' ' + std::to_string( static_cast< int >( head ) ) + ") (count "
               + std::to_string( c.arm_count ) + "))";
        msg += " (focus (target ";
        // A side of 0 means no attention, and the uniform number is then left out.
        msg += c.attention_side ? std::string( 1, c.attention_side ) + ' ' + std::to_string( c.attention_unum )
                                : std::string( "none" );
        msg += ") (count " + std::to_string( c.attention_count ) + "))";
        msg += " (tackle (expires " + std::to_string( c.tackle_cycles ) + ") (count " + std::to_string( c.tackle_count )
               + "))";
    }
    if ( v >= 12 )
    {
        // Building the message does not reset the flags. Field::clearCollisionFlags does, so it
        // has to come after the sense_body messages that should report them.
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

// The mark brings its own leading space, so fullState can append the result as it is; an empty
// string adds nothing.
std::string
FieldMessages::clientState( const Player & q, const int v ) const
{
    // tackling, else kicking (from the kick to the end of the next step),
    // then (never: no fouls are judged) charged and carded
    if ( v < 13 || ! q.client.on ) return std::string();
    if ( q.client.tackle_cycles > 0 ) return " t";
    // Zero still counts as kicking; a negative count means no kick is under way.
    if ( q.client.kick_cycles >= 0 ) return " k";
    return std::string();
}

std::string
FieldMessages::fullState( const int index ) const
{
    const Player & self = M_state.players[index];
    const ClientBody & c = self.client;
    const int v = static_cast< int >( c.version );
    if ( v < 5 ) return std::string();

    std::string msg = "(fullstate " + std::to_string( M_state.cycle );
    std::string mode = M_state.mode;
    if ( M_state.catcher >= 0 && ( M_state.mode == "free_kick_l" || M_state.mode == "free_kick_r" ) )
    {
        // While a goalie holds the ball, the free kick is announced under another name:
        // free_kick_l becomes goalie_catch_ball_l, the side taken from the last letter. The change
        // is made on a copy, so the field's own mode stays a free kick.
        mode = std::string( "goalie_catch_ball_" ) + M_state.mode.back();
    }
    msg += " (pmode " + mode + ')';
    msg += std::string( " (vmode " ) + ( c.high_quality ? "high " : "low " ) + view_width_name( c.view_width ) + ')';

    const bool left_on = M_state.config.left_size > 0;
    const bool right_on = M_state.config.right_size > 0;
    if ( v < 8 )
    {
        // protocols 5 to 7: positions in thousandths, no counts; the score
        // as the real server writes it there: the right team's goals first,
        // then 0
        const double q = static_cast< double >( 0.001f );
        msg += " (score " + std::to_string( left_on ? M_state.score_r : 0 ) + " 0)";
        // The step q is the float 0.001 widened to double, slightly above 0.001, so a coordinate
        // of 50 becomes about 50.0000024 before it is formatted.
        msg += " (ball " + num( quantize( M_state.ball_pos.x, q ) ) + ' ' + num( quantize( M_state.ball_pos.y, q ) )
               + ' ' + num( quantize( M_state.ball_vel.x, q ) ) + ' ' + num( quantize( M_state.ball_vel.y, q ) ) + ')';
        for ( const Player & p : M_state.players )
        {
            const bool on = p.client.on;
            // A player without a client is reported as fully rested: maximum stamina, its type's
            // highest effort and recovery 1.
            const double stamina = on ? p.client.stamina : M_models.stamina_max;
            const double effort = on ? p.client.effort : typeOf( M_params, p ).effort_max;
            const double recovery = on ? p.client.recovery : 1.0;
            msg += std::string( " (" ) + p.side + '_' + std::to_string( p.unum ) + ' ' + num( quantize( p.pos.x, q ) )
                   + ' ' + num( quantize( p.pos.y, q ) ) + ' ' + num( quantize( p.vel.x, q ) ) + ' '
                   + num( quantize( p.vel.y, q ) ) + ' ' + num( quantize( p.body, q ) ) + ' '
                   + num( quantize( p.neck, q ) ) + ' ' + std::to_string( static_cast< int >( stamina ) ) + ' '
                   + num( quantize( effort, 0.0001 ) ) + ' ' + num( quantize( recovery, 0.0001 ) ) + ')';
        }
        msg += ')';
        return msg;
    }

    // These counts carry no names, so their order is all a reader has, and it differs from the
    // order in sense_body.
    msg += " (count " + std::to_string( c.kick_count ) + ' ' + std::to_string( c.dash_count ) + ' '
           + std::to_string( c.turn_count ) + ' ' + std::to_string( c.catch_count ) + ' '
           + std::to_string( c.move_count ) + ' ' + std::to_string( c.turn_neck_count ) + ' '
           + std::to_string( c.change_view_count ) + ' ' + std::to_string( c.say_count );
    if ( v >= 18 ) msg += ' ' + std::to_string( c.change_focus_count );
    msg += ')';

    // the own arm: its target relative to the head
    const bool pointing = c.arm_timer < M_models.point_to_duration;
    // Keeps its default value when the arm is not pointing, and the target is printed from that.
    Vec arm;
    if ( pointing )
    {
        arm = rotated( { c.arm_dest.x - self.pos.x, c.arm_dest.y - self.pos.y }, -( c.body_now + c.neck_now ) );
    }
    const long movable = c.arm_timer >= M_models.point_to_ban ? 0 : M_models.point_to_ban - c.arm_timer;
    const long expires = pointing ? M_models.point_to_duration - c.arm_timer : 0;
    // Unlike sense_body, the distance is not rounded and the direction goes to the nearest whole
    // degree: 12.6 prints as 13 here and as 12 there.
    msg += " (arm (movable " + std::to_string( movable ) + ") (expires " + std::to_string( expires ) + ") (target "
           + num( norm( arm ) ) + ' ' + std::to_string( static_cast< int >( std::rint( direction( arm ) * RAD2DEG ) ) )
           + ") (count " + std::to_string( c.arm_count ) + "))";

    int ours = left_on ? M_state.score_l : 0;
    int theirs = right_on ? M_state.score_r : 0;
    // The swap comes after an absent team's goals were set to 0. At 2 to 1 for the left team, a
    // right player reads "1 2".
    if ( self.side == 'r' ) std::swap( ours, theirs );
    msg += " (score " + std::to_string( ours ) + ' ' + std::to_string( theirs ) + ')';
    msg += " ((b) " + num( M_state.ball_pos.x ) + ' ' + num( M_state.ball_pos.y ) + ' ' + num( M_state.ball_vel.x )
           + ' ' + num( M_state.ball_vel.y ) + ')';

    for ( const Player & p : M_state.players )
    {
        msg += std::string( " ((p " ) + p.side + ' ' + std::to_string( p.unum );
        if ( p.goalie ) msg += " g";
        // A goalie's type is left out from version 8 to 13 and follows the "g" from 14 on; field
        // players have it in each of these versions.
        if ( ! p.goalie || v >= 14 ) msg += ' ' + std::to_string( p.type );
        msg += ") " + num( p.pos.x ) + ' ' + num( p.pos.y ) + ' ' + num( p.vel.x ) + ' ' + num( p.vel.y ) + ' '
               + num( p.body ) + ' ' + num( p.neck );
        const ClientBody & pc = p.client;
        // The arm's two numbers appear just while a client's player is pointing, so the count of
        // fields before the next part varies.
        if ( pc.on && pc.arm_timer < M_models.point_to_duration )
        {
            const Vec rel =
                rotated( { pc.arm_dest.x - p.pos.x, pc.arm_dest.y - p.pos.y }, -( pc.body_now + pc.neck_now ) );
            msg += ' ' + num( norm( rel ) ) + ' ' + num( direction( rel ) );
        }
        if ( v >= 18 )
        {
            msg +=
                " (focus_point " + num( pc.on ? pc.focus_dist : 0.0 ) + ' ' + num( pc.on ? pc.focus_dir : 0.0 ) + ')';
        }
        const double stamina = pc.on ? pc.stamina : M_models.stamina_max;
        const double effort = pc.on ? pc.effort : typeOf( M_params, p ).effort_max;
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

std::string
FieldMessages::score( const int index ) const
{
    const Player & p = M_state.players[index];
    const int ours = p.side == 'l' ? M_state.score_l : M_state.score_r;
    // A team of size 0 counts as absent and its goals are sent as 0. With both teams present at 2
    // to 1 in cycle 300, a right player gets "(score 300 1 2)".
    const bool other_on = ( p.side == 'l' ? M_state.config.right_size : M_state.config.left_size ) > 0;
    const int theirs = other_on ? ( p.side == 'l' ? M_state.score_r : M_state.score_l ) : 0;
    return "(score " + std::to_string( M_state.cycle ) + ' ' + std::to_string( ours ) + ' ' + std::to_string( theirs )
           + ')';
}

} // namespace standin
