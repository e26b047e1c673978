// -*-c++-*-

/*!
  \file body_sensor.cpp
  \brief The player's sense of its own body: the sense_body message.
*/

#include "body_sensor.h"

#include "message_scanner.h"

#include <cstring>

namespace vesk {

// Reads one sense_body text into a record of plain values and gives view settings back as the
// server's words. BodySensor::parse walks the message group by group with a MessageScanner,
// choosing a branch by group name, while the small helpers read the shapes that need their own
// rules. Results collect in a copy of the record, which replaces the real one only after the
// closing parenthesis of the whole message. The scanner's position is the state all these
// functions share, so each must leave it exactly where its caller expects.
const char *
viewWidthText( const ViewWidth w )
{
    switch ( w )
    {
    case ViewWidth::NARROW: return "narrow";
    case ViewWidth::WIDE: return "wide";
    case ViewWidth::NORMAL: break;
    }
    return "normal";
}

// Any value other than LOW gives "high".
const char *
viewQualityText( const ViewQuality q )
{
    return q == ViewQuality::LOW ? "low" : "high";
}

namespace {

// Reads two words in fixed order, quality then width, and refuses any other spelling. The quality
// is stored before the width is checked, so a failure can leave *q changed; parse passes fields of
// its working copy, which it then drops.
bool
read_view_mode( MessageScanner & s, ViewQuality * q, ViewWidth * w )
{
    std::string_view quality, width;
    if ( ! s.word( &quality ) || ! s.word( &width ) ) return false;
    if ( quality == "high" )
        *q = ViewQuality::HIGH;
    else if ( quality == "low" )
        *q = ViewQuality::LOW;
    else
        return false;
    if ( width == "narrow" )
        *w = ViewWidth::NARROW;
    else if ( width == "normal" )
        *w = ViewWidth::NORMAL;
    else if ( width == "wide" )
        *w = ViewWidth::WIDE;
    else
        return false;
    return true;
}

//! "(name N)" groups inside a group, up to its ')': each name that a slot names sets its int
struct IntSlot {
    const char * name;
    // Written through during reading; the slot does not own it.
    int * value;
};

// Expects the scanner just after the enclosing group's name and consumes that group's ')' itself,
// so the caller must not close it again. An empty group succeeds and changes nothing.
bool
read_int_groups( MessageScanner & s, const IntSlot * slots, const std::size_t n )
{
    while ( ! s.consume( ')' ) )
    {
        if ( ! s.consume( '(' ) ) return false;
        std::string_view name;
        if ( ! s.word( &name ) ) return false;
        for ( std::size_t i = 0; i < n; ++i )
        {
            // Compares text, not pointers. A name that matches no slot falls through to
            // closeGroup, which passes over its contents.
            if ( name == slots[i].name )
            {
                if ( ! s.integer( slots[i].value ) ) return false;
                break;
            }
        }
        if ( ! s.closeGroup() ) return false;
    }
    return true;
}

// Accepts only "l" and "r". NEUTRAL never comes from here; the caller handles the "none" target
// before calling.
bool
read_side( MessageScanner & s, SideID * side )
{
    std::string_view w;
    if ( ! s.word( &w ) ) return false;
    if ( w == "l" )
        *side = LEFT;
    else if ( w == "r" )
        *side = RIGHT;
    else
        return false;
    return true;
}

} // namespace

// These values stay visible for any group that no message has carried yet, because parse starts
// from the current record.
BodySensor::BodySensor()
    : M_time( -1 ),
      M_view_quality( ViewQuality::HIGH ),
      M_view_width( ViewWidth::NORMAL ),
      M_stamina( 0.0 ),
      M_effort( 0.0 ),
      M_stamina_capacity( -1.0 ),
      M_speed( 0.0 ),
      M_speed_dir( 0.0 ),
      M_head_angle( 0.0 ),
      M_kick_count( 0 ),
      M_dash_count( 0 ),
      M_turn_count( 0 ),
      M_say_count( 0 ),
      M_turn_neck_count( 0 ),
      M_catch_count( 0 ),
      M_move_count( 0 ),
      M_change_view_count( 0 ),
      M_change_focus_count( 0 ),
      M_arm_movable( 0 ),
      M_arm_expires( 0 ),
      M_arm_target_dist( 0.0 ),
      M_arm_target_dir( 0.0 ),
      M_arm_count( 0 ),
      M_focus_side( NEUTRAL ),
      M_focus_unum( 0 ),
      M_focus_count( 0 ),
      M_tackle_expires( 0 ),
      M_tackle_count( 0 ),
      M_collision_ball( false ),
      M_collision_player( false ),
      M_collision_post( false ),
      M_foul_charged( 0 ),
      M_card( Card::NONE ),
      M_focus_point_dist( 0.0 ),
      M_focus_point_dir( 0.0 )
{ }

// The cycle is not compared with the stored one, so a message with the same or an earlier time
// still replaces the record. A group absent from the message keeps what the record held before the
// call.
bool
BodySensor::parse( const char * msg )
{
    if ( ! msg ) return false;
    MessageScanner s( msg, msg + std::strlen( msg ) );
    BodySensor n = *this; // taken over only when the whole message reads
    if ( ! s.open( "sense_body" ) || ! s.integer( &n.M_time ) ) return false;

    // The ')' that ends this loop is the one closing the whole message; text after it is not
    // looked at.
    while ( ! s.consume( ')' ) )
    {
        std::string_view name;
        if ( ! s.consume( '(' ) || ! s.word( &name ) ) return false;

        // A branch that leaves its group open reports through ok and falls to the shared
        // closeGroup at the bottom. A branch that has consumed its group's ')' must use continue
        // instead, or the shared call would act on the enclosing message.
        bool ok = true;
        if ( name == "view_mode" )
        {
            ok = read_view_mode( s, &n.M_view_quality, &n.M_view_width );
        }
        else if ( name == "stamina" )
        {
            ok = s.number( &n.M_stamina ) && s.number( &n.M_effort );
            // Reset first because n still holds the previous message's capacity. The third number
            // is optional and its result is ignored: "(stamina 8000 1)" gives stamina 8000, effort
            // 1 and capacity -1.
            n.M_stamina_capacity = -1.0;
            if ( ok ) s.number( &n.M_stamina_capacity );
        }
        else if ( name == "speed" )
        {
            ok = s.number( &n.M_speed );
            // The direction is optional too: "(speed 0.4)" gives 0.4 with direction 0, not the
            // direction of an earlier message.
            n.M_speed_dir = 0.0;
            if ( ok ) s.number( &n.M_speed_dir );
        }
        else if ( name == "head_angle" )
            ok = s.number( &n.M_head_angle );
        else if ( name == "kick" )
            ok = s.integer( &n.M_kick_count );
        else if ( name == "dash" )
            ok = s.integer( &n.M_dash_count );
        else if ( name == "turn" )
            ok = s.integer( &n.M_turn_count );
        else if ( name == "say" )
            ok = s.integer( &n.M_say_count );
        else if ( name == "turn_neck" )
            ok = s.integer( &n.M_turn_neck_count );
        else if ( name == "catch" )
            ok = s.integer( &n.M_catch_count );
        else if ( name == "move" )
            ok = s.integer( &n.M_move_count );
        else if ( name == "change_view" )
            ok = s.integer( &n.M_change_view_count );
        else if ( name == "change_focus" )
            ok = s.integer( &n.M_change_focus_count );
        else if ( name == "arm" )
        {
            // (movable N) (expires N) (target DIST DIR) (count N)
            while ( ok && ! s.consume( ')' ) )
            {
                // An item with an unknown name leaves ok true and is skipped by closeGroup.
                std::string_view item;
                ok = s.consume( '(' ) && s.word( &item );
                if ( ! ok ) break;
                if ( item == "movable" )
                    ok = s.integer( &n.M_arm_movable );
                else if ( item == "expires" )
                    ok = s.integer( &n.M_arm_expires );
                else if ( item == "target" )
                    ok = s.number( &n.M_arm_target_dist ) && s.number( &n.M_arm_target_dir );
                else if ( item == "count" )
                    ok = s.integer( &n.M_arm_count );
                // The short circuit keeps a failed read from being hidden by a successful close.
                ok = ok && s.closeGroup();
            }
            if ( ! ok ) return false;
            // The loop has already taken the arm group's ')'.
            continue;
        }
        else if ( name == "focus" )
        {
            // (target none) or (target SIDE UNUM), (count N)
            while ( ok && ! s.consume( ')' ) )
            {
                std::string_view item;
                ok = s.consume( '(' ) && s.word( &item );
                if ( ! ok ) break;
                if ( item == "target" )
                {
                    // Tried before read_side, which would refuse "none" as a side. Both fields are
                    // reset so that an earlier target does not linger; "(target l 7)" instead
                    // gives LEFT and 7.
                    if ( s.literal( "none" ) )
                    {
                        n.M_focus_side = NEUTRAL;
                        n.M_focus_unum = 0;
                    }
                    else
                    {
                        ok = read_side( s, &n.M_focus_side ) && s.integer( &n.M_focus_unum );
                    }
                }
                else if ( item == "count" )
                    ok = s.integer( &n.M_focus_count );
                ok = ok && s.closeGroup();
            }
            if ( ! ok ) return false;
            continue;
        }
        else if ( name == "tackle" )
        {
            // The slots point into the working copy, so a failure halfway leaves the record
            // untouched. The count passed below must match the number of slots.
            const IntSlot slots[] = { { "expires", &n.M_tackle_expires }, { "count", &n.M_tackle_count } };
            if ( ! read_int_groups( s, slots, 2 ) ) return false;
            continue;
        }
        else if ( name == "collision" )
        {
            // The message names only what was hit, so all three flags are cleared before reading;
            // otherwise an old collision would persist. "(collision (ball) (post))" leaves the
            // player flag false.
            n.M_collision_ball = n.M_collision_player = n.M_collision_post = false;
            if ( ! s.literal( "none" ) )
            {
                while ( s.consume( '(' ) )
                {
                    std::string_view item;
                    if ( ! s.word( &item ) ) return false;
                    if ( item == "ball" )
                        n.M_collision_ball = true;
                    else if ( item == "player" )
                        n.M_collision_player = true;
                    else if ( item == "post" )
                        n.M_collision_post = true;
                    // Closes only the inner item, such as "(ball)"; the collision group itself is
                    // closed by the shared call below.
                    if ( ! s.closeGroup() ) return false;
                }
            }
        }
        else if ( name == "foul" )
        {
            // (charged N) (card none|yellow|red)
            while ( ok && ! s.consume( ')' ) )
            {
                std::string_view item;
                ok = s.consume( '(' ) && s.word( &item );
                if ( ! ok ) break;
                if ( item == "charged" )
                    ok = s.integer( &n.M_foul_charged );
                else if ( item == "card" )
                {
                    std::string_view card;
                    // Unlike an unknown item name, an unknown card word makes the whole message
                    // unreadable.
                    ok = s.word( &card );
                    if ( card == "yellow" )
                        n.M_card = Card::YELLOW;
                    else if ( card == "red" )
                        n.M_card = Card::RED;
                    else if ( card == "none" )
                        n.M_card = Card::NONE;
                    else
                        ok = false;
                }
                ok = ok && s.closeGroup();
            }
            if ( ! ok ) return false;
            continue;
        }
        else if ( name == "focus_point" )
        {
            // Both numbers are required once the group is present.
            ok = s.number( &n.M_focus_point_dist ) && s.number( &n.M_focus_point_dir );
        }
        // any group: its rest, up to its ')'
        if ( ! ok || ! s.closeGroup() ) return false;
    }

    *this = n;
    return true;
}

} // namespace vesk
