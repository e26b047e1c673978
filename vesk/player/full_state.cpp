// -*-c++-*-

/*!
  \file full_state.cpp
  \brief The whole field as the fullstate message shows it to a player.
*/

#include "full_state.h"

#include "message_scanner.h"

#include <cmath>
#include <cstring>

namespace vesk {

namespace {

// Turns the text of a fullstate message into a FullState record in one pass. FullState::parse()
// walks the groups with a single MessageScanner and lends it to the helper readers, so each of
// them goes on where the last one stopped. The values gather in a local record that replaces *this
// only after the closing ')', so a failed read leaves the earlier state in place. Player entries
// take one of two routes, told apart by their opening parentheses and the protocol version.
constexpr double RAD_TO_DEG = 180.0 / 3.14159265358979323846;

bool
read_vector( MessageScanner & s, Vector2D * v )
{
    double x = 0.0, y = 0.0;
    if ( ! s.number( &x ) || ! s.number( &y ) ) return false;
    v->assign( x, y );
    return true;
}

bool
read_side_letter( std::string_view w, SideID * side )
{
    if ( w == "l" )
        *side = LEFT;
    else if ( w == "r" )
        *side = RIGHT;
    else
        return false;
    return true;
}

//! "(movable N) (expires N) (target DIST DIR) (count N))", the closing ')' included
bool
read_arm( MessageScanner & s, int * movable, int * expires, double * dist, double * dir, int * count )
{
    while ( ! s.consume( ')' ) )
    {
        std::string_view item;
        if ( ! s.consume( '(' ) || ! s.word( &item ) ) return false;
        bool ok = true;
        if ( item == "movable" )
            ok = s.integer( movable );
        else if ( item == "expires" )
            ok = s.integer( expires );
        else if ( item == "target" )
            ok = s.number( dist ) && s.number( dir );
        else if ( item == "count" )
            ok = s.integer( count );
        // closeGroup() takes the item's ')' and passes over whatever else it holds. An item of
        // unknown name leaves ok true and is skipped whole, with nothing stored.
        if ( ! ok || ! s.closeGroup() ) return false;
    }
    return true;
}

/*!
  the rest of a player entry of protocol 8 and later, after "((p SIDE UNUM
  [g] [TYPE])": the numbers, the groups and the flags, the closing ')'
  included
*/
bool
read_player_v8( MessageScanner & s, FullStatePlayer * p )
{
    double x, y, vx, vy;
    if ( ! s.number( &x ) || ! s.number( &y ) || ! s.number( &vx ) || ! s.number( &vy ) || ! s.number( &p->body )
         || ! s.number( &p->neck ) )
    {
        return false;
    }
    p->pos.assign( x, y );
    p->vel.assign( vx, vy );

    // a pointing player's arm: distance and direction (radians)
    double point_dist = 0.0;
    // What comes next decides the form: number() fails and steps back at a group or a flag letter,
    // and the player is not pointing. One number commits to a pair, so a missing second one fails
    // the message.
    if ( s.number( &point_dist ) )
    {
        double point_dir = 0.0;
        if ( ! s.number( &point_dir ) ) return false;
        p->pointing = true;
        p->point_dist = point_dist;
        // An angle of 1.5708 is kept as about 90.0; body and neck are stored as they come.
        p->point_dir = point_dir * RAD_TO_DEG;
    }

    while ( ! s.consume( ')' ) )
    {
        if ( s.consume( '(' ) )
        {
            std::string_view name;
            if ( ! s.word( &name ) ) return false;
            bool ok = true;
            if ( name == "stamina" )
            {
                ok = s.number( &p->stamina ) && s.number( &p->effort ) && s.number( &p->recovery );
                // The result is left unchecked because the capacity is optional: without it the
                // default of -1 stays.
                if ( ok ) s.number( &p->stamina_capacity );
            }
            else if ( name == "focus_point" )
            {
                ok = s.number( &p->focus_dist ) && s.number( &p->focus_dir );
            }
            if ( ! ok || ! s.closeGroup() ) return false;
            continue;
        }
        std::string_view flag;
        if ( ! s.word( &flag ) ) return false;
        if ( flag == "t" )
            p->tackling = true;
        else if ( flag == "k" )
            p->kicked = true;
        else if ( flag == "f" )
            p->charged = true;
        else if ( flag == "y" )
            p->card = Card::YELLOW;
        else if ( flag == "r" )
            p->card = Card::RED;
    }
    return true;
}

//! "(p SIDE UNUM [g] [TYPE])", the head of a player entry, after its '('
bool
read_player_head( MessageScanner & s, FullStatePlayer * p )
{
    std::string_view side;
    if ( ! s.literal( "p" ) || ! s.word( &side ) || ! read_side_letter( side, &p->side ) || ! s.integer( &p->unum ) )
    {
        return false;
    }
    // The goalie mark and the type may each be missing, as both readers step back on a mismatch.
    // "(p l 1 g)" sets goalie and leaves the type HETERO_UNKNOWN, while "(p l 1 g 0)" gives type
    // 0.
    if ( s.literal( "g" ) ) p->goalie = true;
    int type = HETERO_UNKNOWN;
    if ( s.integer( &type ) ) p->type = type;
    return s.consume( ')' );
}

/*!
  an entry of protocols 5 to 7, after its '(' and its name "l_UNUM" (or
  "r_UNUM"): "X Y VX VY BODY NECK STAMINA EFFORT RECOVERY)"
*/
bool
read_player_v5( MessageScanner & s, std::string_view name, FullStatePlayer * p )
{
    if ( name.size() < 3 || name[1] != '_' || ! read_side_letter( name.substr( 0, 1 ), &p->side ) )
    {
        return false;
    }
    // The number sits inside a word that s has already passed, so it gets a scanner of its own:
    // "l_11" leaves "11" and gives unum 11.
    MessageScanner unum( name.substr( 2 ) );
    if ( ! unum.integer( &p->unum ) || ! unum.atEnd() ) return false;
    double x, y, vx, vy;
    if ( ! s.number( &x ) || ! s.number( &y ) || ! s.number( &vx ) || ! s.number( &vy ) || ! s.number( &p->body )
         || ! s.number( &p->neck ) || ! s.number( &p->stamina ) || ! s.number( &p->effort )
         || ! s.number( &p->recovery ) )
    {
        return false;
    }
    p->pos.assign( x, y );
    p->vel.assign( vx, vy );
    return s.closeGroup();
}

} // namespace

PlayMode
playModeFromText( std::string_view text )
{
    // Entry 0 is left out of the search. The index is cast straight to PlayMode, so the text table
    // must keep the order of the enum.
    for ( int m = 1; m < PLAY_MODE_TEXT_COUNT; ++m )
    {
        if ( text == ::vesk::playModeText( m ) )
        {
            return static_cast< PlayMode >( m );
        }
    }
    return PM_Null;
}

// The state before any message. parse() also starts each message from it, so a group the message
// lacks reads as its default and not as the previous value. The empty play mode text is how
// PlayerClient tells that no pmode group came.
FullState::FullState()
    : M_time( -1 ),
      M_play_mode( PM_Null ),
      M_goalie_catch( false ),
      M_view_quality( ViewQuality::HIGH ),
      M_view_width( ViewWidth::NORMAL ),
      M_arm_movable( 0 ),
      M_arm_expires( 0 ),
      M_arm_target_dist( 0.0 ),
      M_arm_target_dir( 0.0 ),
      M_arm_count( 0 ),
      M_our_score( 0 ),
      M_their_score( 0 ),
      M_player_count( 0 )
{
    M_play_mode_text[0] = '\0';
    std::memset( M_counts, 0, sizeof( M_counts ) );
}

const FullStatePlayer *
FullState::findPlayer( const SideID side, const int unum ) const
{
    for ( int i = 0; i < M_player_count; ++i )
    {
        if ( M_players[i].side == side && M_players[i].unum == unum )
        {
            return &M_players[i];
        }
    }
    return nullptr;
}

bool
FullState::parse( const char * msg, const double version )
{
    if ( ! msg ) return false;
    MessageScanner s( msg, msg + std::strlen( msg ) );
    FullState n; // taken over only when the whole message reads
    if ( ! s.open( "fullstate" ) || ! s.integer( &n.M_time ) ) return false;

    while ( ! s.consume( ')' ) )
    {
        if ( ! s.consume( '(' ) ) return false;

        // A second '(' right away marks an entry of protocol 8 and later, whose name is a group of
        // its own. The text decides this, not the version argument.
        if ( s.consume( '(' ) )
        {
            // "((b) ...)" or "((p ...) ...)"
            if ( s.literal( "b" ) )
            {
                if ( ! s.consume( ')' ) || ! read_vector( s, &n.M_ball_pos ) || ! read_vector( s, &n.M_ball_vel )
                     || ! s.closeGroup() )
                {
                    return false;
                }
                continue;
            }
            FullStatePlayer p;
            if ( ! read_player_head( s, &p ) || ! read_player_v8( s, &p ) ) return false;
            // A player past the 22nd is still read in full, so the scanner stands at the next
            // group when the entry is dropped.
            if ( n.M_player_count < MAX_PLAYERS ) n.M_players[n.M_player_count++] = p;
            continue;
        }

        std::string_view name;
        if ( ! s.word( &name ) ) return false;
        bool ok = true;
        if ( name == "pmode" )
        {
            std::string_view mode;
            ok = s.word( &mode ) && mode.size() < sizeof( n.M_play_mode_text );
            if ( ok )
            {
                std::memcpy( n.M_play_mode_text, mode.data(), mode.size() );
                n.M_play_mode_text[mode.size()] = '\0';
                n.M_goalie_catch = false;
                // The catch texts are not looked up: "goalie_catch_ball_r" becomes
                // PM_FreeKick_Right by its last letter, with the catch flag set.
                if ( mode == "goalie_catch_ball_l" || mode == "goalie_catch_ball_r" )
                {
                    n.M_goalie_catch = true;
                    n.M_play_mode = ( mode.back() == 'l' ? PM_FreeKick_Left : PM_FreeKick_Right );
                }
                else
                {
                    n.M_play_mode = playModeFromText( mode );
                }
            }
        }
        else if ( name == "vmode" )
        {
            std::string_view quality, width;
            ok = s.word( &quality ) && s.word( &width );
            n.M_view_quality = ( quality == "low" ? ViewQuality::LOW : ViewQuality::HIGH );
            n.M_view_width = ( width == "narrow" ? ViewWidth::NARROW
                               : width == "wide" ? ViewWidth::WIDE
                                                 : ViewWidth::NORMAL );
        }
        else if ( name == "count" )
        {
            for ( int i = 0; ok && i < 8; ++i )
            {
                ok = s.integer( &n.M_counts[i] );
            }
            // the ninth, change_focus, from protocol 18 on
            if ( ok ) s.integer( &n.M_counts[8] );
        }
        else if ( name == "arm" )
        {
            if ( ! read_arm( s, &n.M_arm_movable, &n.M_arm_expires, &n.M_arm_target_dist, &n.M_arm_target_dir,
                             &n.M_arm_count ) )
            {
                return false;
            }
            // read_arm() has taken the ')' of the group already. Going on to closeGroup() below
            // would pass over the groups that follow and take the ')' of the whole message, and
            // the read would fail.
            continue;
        }
        else if ( name == "score" )
        {
            ok = s.integer( &n.M_our_score ) && s.integer( &n.M_their_score );
        }
        else if ( name == "ball" )
        {
            ok = read_vector( s, &n.M_ball_pos ) && read_vector( s, &n.M_ball_vel );
        }
        else if ( version < 8.0 && ( name.front() == 'l' || name.front() == 'r' ) )
        {
            // From protocol 8 on, a group whose name begins with l or r does not come here and is
            // skipped like other unknown groups. word() gives at least one character, so front()
            // is valid.
            FullStatePlayer p;
            if ( ! read_player_v5( s, name, &p ) ) return false;
            if ( n.M_player_count < MAX_PLAYERS ) n.M_players[n.M_player_count++] = p;
            continue;
        }
        // Groups of unknown name get here with ok still true and are passed over, so they do not
        // fail the message.
        if ( ! ok || ! s.closeGroup() ) return false;
    }

    *this = n;
    return true;
}

} // namespace vesk
