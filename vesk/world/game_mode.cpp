// -*-c++-*-

/*!
  \file game_mode.cpp
  \brief Play modes: the server's numbering and the referee's announcements.
*/

#include <vesk/world/game_mode.h>

#include <cctype>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <ostream>

namespace vesk {

namespace {

// server texts of the PlayMode values 0 .. 51
const char * const PLAY_MODE_TEXTS[PLAY_MODE_TEXT_COUNT] = {
    "",
    "before_kick_off",
    "time_over",
    "play_on",
    "kick_off_l",
    "kick_off_r",
    "kick_in_l",
    "kick_in_r",
    "free_kick_l",
    "free_kick_r",
    "corner_kick_l",
    "corner_kick_r",
    "goal_kick_l",
    "goal_kick_r",
    "goal_l",
    "goal_r",
    "drop_ball",
    "offside_l",
    "offside_r",
    "penalty_kick_l",
    "penalty_kick_r",
    "first_half_over",
    "pause",
    "human_judge",
    "foul_charge_l",
    "foul_charge_r",
    "foul_push_l",
    "foul_push_r",
    "foul_multiple_attack_l",
    "foul_multiple_attack_r",
    "foul_ballout_l",
    "foul_ballout_r",
    "back_pass_l",
    "back_pass_r",
    "free_kick_fault_l",
    "free_kick_fault_r",
    "catch_fault_l",
    "catch_fault_r",
    "indirect_free_kick_l",
    "indirect_free_kick_r",
    "penalty_setup_l",
    "penalty_setup_r",
    "penalty_ready_l",
    "penalty_ready_r",
    "penalty_taken_l",
    "penalty_taken_r",
    "penalty_miss_l",
    "penalty_miss_r",
    "penalty_score_l",
    "penalty_score_r",
    "illegal_defense_l",
    "illegal_defense_r",
};

// print texts of the kinds 0 .. 30, written exactly as they stand
const char * const PRINT_TEXTS[] = {
    " before_kick_off",
    " game_over",
    " play_on",
    " kick_off",
    " kick_in",
    " free_kick",
    " corner_kick",
    " goal_kick",
    "goal_?",
    " offside",
    " Unexpected playmode",
    " half_time",
    " Unexpected playmode",
    " Unexpected playmode",
    " Unexpected playmode",
    " Unexpected playmode",
    " Unexpected playmode",
    " Unexpected playmode",
    " back_pass",
    " free_kick_fault",
    " catch_fault",
    " indirect_free_kick",
    " penalty_setup_",
    " penalty_ready",
    "penalty_taken",
    "penalty_miss",
    "penalty_score",
    "penalty_onfield_l",
    "penalty_foul_l",
    " goalie_catch",
    " time_extend",
    " Unexpected playmode", // MODE_UNRECOGNISED is never stored
    " illegal_defense",
};
constexpr int PRINT_TEXT_COUNT = sizeof( PRINT_TEXTS ) / sizeof( PRINT_TEXTS[0] );
static_assert( PRINT_TEXT_COUNT == GameMode::ILLEGAL_DEFENSE + 1, "one print text for each kind" );

/*!
  \class MapHolder
  \brief the referee text table: text -> (kind, side).
*/
class MapHolder {
public:
    // transparent comparison: texts are looked up without building a string
    std::map< std::string, GameMode::Pair, std::less<> > M_map;

    MapHolder()
    {
        add( "before_kick_off", GameMode::BEFORE_KICK_OFF, NEUTRAL );
        add( "time_over", GameMode::TIME_OVER, NEUTRAL );
        add( "play_on", GameMode::PLAY_ON, NEUTRAL );
        addPair( "kick_off", GameMode::KICK_OFF );
        addPair( "kick_in", GameMode::KICK_IN );
        addPair( "free_kick", GameMode::FREE_KICK );
        addPair( "corner_kick", GameMode::CORNER_KICK );
        addPair( "goal_kick", GameMode::GOAL_KICK );
        add( "drop_ball", GameMode::PLAY_ON, NEUTRAL );
        addPair( "offside", GameMode::OFFSIDE );
        addPair( "back_pass", GameMode::BACK_PASS );
        addPair( "free_kick_fault", GameMode::FREE_KICK_FAULT );
        addPair( "catch_fault", GameMode::CATCH_FAULT );
        addPair( "indirect_free_kick", GameMode::INDIRECT_FREE_KICK );
        addPair( "penalty_setup", GameMode::PENALTY_SETUP );
        addPair( "penalty_ready", GameMode::PENALTY_READY );
        addPair( "penalty_taken", GameMode::PENALTY_TAKEN );
        addPair( "penalty_miss", GameMode::PENALTY_MISS );
        addPair( "penalty_score", GameMode::PENALTY_SCORE );
        add( "half_time", GameMode::HALF_TIME, NEUTRAL );
        add( "time_extended", GameMode::TIME_EXTENDED, NEUTRAL );
        add( "time_up_without_a_team", GameMode::TIME_OVER, NEUTRAL );
        add( "time_up", GameMode::TIME_OVER, NEUTRAL );
        // the free kick goes to the side that did not foul
        add( "foul_l", GameMode::FREE_KICK, RIGHT );
        add( "foul_r", GameMode::FREE_KICK, LEFT );
        addPair( "goalie_catch_ball", GameMode::GOALIE_CATCH );
        addPair( "penalty_onfield", GameMode::PENALTY_ONFIELD );
        addPair( "penalty_foul", GameMode::PENALTY_FOUL );
        add( "penalty_winner_l", GameMode::TIME_OVER, NEUTRAL );
        add( "penalty_winner_r", GameMode::TIME_OVER, NEUTRAL );
        add( "penalty_draw", GameMode::TIME_OVER, NEUTRAL );

        // the rest of the server's play modes: set by the referee (fouls,
        // illegal defense) or by a trainer's change_mode
        addPair( "penalty_kick", GameMode::PENALTY_KICK );
        add( "first_half_over", GameMode::HALF_TIME, NEUTRAL );
        add( "pause", GameMode::PAUSE, NEUTRAL );
        add( "human_judge", GameMode::HUMAN_JUDGE, NEUTRAL );
        addPair( "foul_charge", GameMode::FOUL_CHARGE );
        addPair( "foul_push", GameMode::FOUL_PUSH );
        addPair( "foul_multiple_attack", GameMode::FOUL_MULTIPLE_ATTACK );
        addPair( "foul_ballout", GameMode::FOUL_BALL_OUT );
        addPair( "illegal_defense", GameMode::ILLEGAL_DEFENSE );
    }

private:
    void add( const char * text, const GameMode::Type type, const SideID side )
    {
        M_map.insert( std::make_pair( std::string( text ), GameMode::Pair( type, side ) ) );
    }

    void addPair( const std::string & base, const GameMode::Type type )
    {
        add( ( base + "_l" ).c_str(), type, LEFT );
        add( ( base + "_r" ).c_str(), type, RIGHT );
    }
};

const MapHolder &
mapHolder()
{
    static const MapHolder s_map_holder;
    return s_map_holder;
}

/*
  Reads the score of a goal text, which begins at index 7 ("goal_l_3"), the
  way strtol reads a decimal number: leading blanks skipped, optional sign,
  digits up to the first non-digit, no digits give 0.  A value outside the
  32-bit range is clamped to it.
*/
std::int32_t
readGoalScore( std::string_view text )
{
    // as strtol with base 10 reads it from the eighth character (leading
    // blanks skipped, an optional sign, digits up to the first other
    // character, none gives 0), clamped to 32 bits; the text need not end
    // in a NUL
    std::string_view::size_type i = 7;
    while ( i < text.size() && std::isspace( static_cast< unsigned char >( text[i] ) ) ) ++i;
    bool negative = false;
    if ( i < text.size() && ( text[i] == '+' || text[i] == '-' ) )
    {
        negative = ( text[i] == '-' );
        ++i;
    }
    long long value = 0;
    for ( ; i < text.size() && '0' <= text[i] && text[i] <= '9'; ++i )
    {
        if ( value <= static_cast< long long >( INT32_MAX ) + 1 )
        {
            value = value * 10 + ( text[i] - '0' );
        }
    }
    if ( negative ) value = -value;
    if ( value > INT32_MAX ) value = INT32_MAX;
    if ( value < INT32_MIN ) value = INT32_MIN;
    return static_cast< std::int32_t >( value );
}

} // namespace

const char *
playModeText( const int pmode )
{
    if ( pmode < 0 || PLAY_MODE_TEXT_COUNT <= pmode )
    {
        return "";
    }
    return PLAY_MODE_TEXTS[pmode];
}

bool
isValidPlayMode( const int pmode )
{
    return PM_BeforeKickOff <= pmode && pmode < PM_MAX;
}

GameMode::GameMode()
    : M_time( -1, 0 ),
      M_type( BEFORE_KICK_OFF ),
      M_side( NEUTRAL ),
      M_score_left( 0 ),
      M_score_right( 0 )
{ }

GameMode::Pair
GameMode::parse( std::string_view mode_str )
{
    const auto & table = mapHolder().M_map;
    const auto it = table.find( mode_str );
    if ( it != table.end() )
    {
        return it->second;
    }

    // goal texts: "goal_l" or "goal_r", one more character (normally "_")
    // and the new score.  A bare "goal_l" / "goal_r" without anything after
    // it is still the goal announcement; the score is left unchanged.
    if ( mode_str.compare( 0, 6, "goal_l" ) == 0 )
    {
        if ( mode_str.size() > 6 )
        {
            M_score_left = readGoalScore( mode_str );
        }
        return Pair( GOAL, LEFT );
    }

    if ( mode_str.compare( 0, 6, "goal_r" ) == 0 )
    {
        if ( mode_str.size() > 6 )
        {
            M_score_right = readGoalScore( mode_str );
        }
        return Pair( GOAL, RIGHT );
    }

    return Pair( MODE_UNRECOGNISED, NEUTRAL );
}

bool
GameMode::update( std::string_view mode_str, const GameTime & current )
{
    const Pair mode = parse( mode_str );
    if ( mode.first == MODE_UNRECOGNISED )
    {
        return false;
    }

    // a free kick announced in the same instant as a goalie catch does not
    // replace the catch
    if ( ! ( M_type == GOALIE_CATCH && mode.first == FREE_KICK && M_time == current ) )
    {
        M_type = mode.first;
        M_side = mode.second;
    }

    M_time = current;
    return true;
}

PlayMode
GameMode::getServerPlayMode() const
{
    const int kind = static_cast< int >( M_type );
    const int right = ( M_side == LEFT ? 0 : 1 );

    if ( 0 <= kind && kind <= 2 )
    {
        return static_cast< PlayMode >( PM_BeforeKickOff + kind );
    }
    if ( KICK_OFF <= kind && kind <= PENALTY_KICK )
    {
        // the goals take 14/15, the drop ball 16: offside and penalty kick
        // follow after it
        const int base =
            ( kind <= GOAL ? PM_KickOff_Left + 2 * ( kind - KICK_OFF ) : PM_OffSide_Left + 2 * ( kind - OFFSIDE ) );
        return static_cast< PlayMode >( base + right );
    }
    if ( HALF_TIME <= kind && kind <= HUMAN_JUDGE )
    {
        return static_cast< PlayMode >( PM_FirstHalfOver + ( kind - HALF_TIME ) );
    }
    if ( FOUL_CHARGE <= kind && kind <= INDIRECT_FREE_KICK )
    {
        return static_cast< PlayMode >( PM_Foul_Charge_Left + 2 * ( kind - FOUL_CHARGE ) + right );
    }
    if ( PENALTY_SETUP <= kind && kind <= PENALTY_SCORE )
    {
        return static_cast< PlayMode >( PM_PenaltySetup_Left + 2 * ( kind - PENALTY_SETUP ) + right );
    }
    if ( kind == ILLEGAL_DEFENSE )
    {
        return static_cast< PlayMode >( PM_Illegal_Defense_Left + right );
    }
    // no server play mode of its own (goalie catch, penalty on field ...)
    return PM_MAX;
}

bool
GameMode::isOurSetPlay( const SideID our_side ) const
{
    switch ( M_type )
    {
    case KICK_OFF:
    case KICK_IN:
    case FREE_KICK:
    case CORNER_KICK:
    case GOAL_KICK:
    case INDIRECT_FREE_KICK:
    case GOALIE_CATCH: return our_side == M_side;
    case OFFSIDE:
    case BACK_PASS:
    case FREE_KICK_FAULT:
    case CATCH_FAULT:
    case FOUL_CHARGE:
    case FOUL_PUSH:
    case ILLEGAL_DEFENSE:
        // the mode names the offending side
        return our_side != M_side;
    default: break;
    }
    return false;
}

bool
GameMode::isServerCycleStoppedMode() const
{
    // the server steps its clock only outside these modes
    switch ( M_type )
    {
    case BEFORE_KICK_OFF:
    case TIME_OVER:
    case GOAL:
    case OFFSIDE:
    case ILLEGAL_DEFENSE:
    case FOUL_CHARGE:
    case FOUL_PUSH:
    case BACK_PASS:
    case FREE_KICK_FAULT:
    case CATCH_FAULT: return true;
    default: break;
    }
    return false;
}

bool
GameMode::isPenaltyKickMode() const
{
    return PENALTY_SETUP <= M_type && M_type <= PENALTY_FOUL;
}

bool
GameMode::isGameEndMode() const
{
    return M_type == TIME_OVER;
}

std::ostream &
GameMode::print( std::ostream & os ) const
{
    const int kind = static_cast< int >( M_type );
    os << M_time << ( 0 <= kind && kind < PRINT_TEXT_COUNT ? PRINT_TEXTS[kind] : " Unexpected playmode" );
    printSide( os, M_side );
    return os << std::endl;
}

std::ostream &
printSide( std::ostream & os, const SideID side )
{
    const int s = static_cast< int >( side );
    if ( s == 0 ) return os << " Neutral";
    if ( s > 0 ) return os << " Left";
    if ( s == -1 ) return os << " Right";
    return os << " Unknown Side";
}

bool
parseRefereeCard( std::string_view text, RefereeCard * card )
{
    constexpr std::string_view yellow = "yellow_card_";
    constexpr std::string_view red = "red_card_";

    bool is_red = false;
    std::string_view::size_type pos = 0;
    if ( text.compare( 0, yellow.size(), yellow ) == 0 )
    {
        pos = yellow.size();
    }
    else if ( text.compare( 0, red.size(), red ) == 0 )
    {
        pos = red.size();
        is_red = true;
    }
    else
    {
        return false;
    }

    // "l" or "r", "_", then 1 .. 11 in one or two digits and nothing more
    if ( text.size() < pos + 3 || text.size() > pos + 4 || ( text[pos] != 'l' && text[pos] != 'r' )
         || text[pos + 1] != '_' )
    {
        return false;
    }

    int unum = 0;
    for ( std::string_view::size_type i = pos + 2; i < text.size(); ++i )
    {
        if ( text[i] < '0' || '9' < text[i] )
        {
            return false;
        }
        unum = unum * 10 + ( text[i] - '0' );
    }
    if ( unum < 1 || 11 < unum )
    {
        return false;
    }

    if ( card )
    {
        card->side = ( text[pos] == 'l' ? LEFT : RIGHT );
        card->unum = unum;
        card->red = is_red;
    }
    return true;
}

bool
isRefereeNotice( std::string_view text )
{
    // the keepaway referee announces the end of each episode with this
    return text == "training Keepaway 1";
}

} // namespace vesk
