// -*-c++-*-

/*!
  \file global_world_model.cpp
  \brief The trainer's memory of the match.
*/

#include <vesk/world/global_world_model.h>

#include <vesk/simparam/player_type.h>
#include <vesk/simparam/server_param.h>
#include <vesk/world/global_visual_sensor.h>

#include <cstring>
#include <iostream>
#include <limits>

namespace vesk {

namespace {

//! writes "global_world_model.cpp:LINE", the position of a reporting statement
std::ostream &
source_position( std::ostream & os, const int line )
{
    const char * file = __FILE__;
    const char * slash = std::strrchr( file, '/' );
    return os << ( slash ? slash + 1 : file ) << ':' << line;
}

#define VESK_WORLD_POSITION( os ) source_position( os, __LINE__ )

//! a + b, held within the 32-bit range
std::int32_t
saturated_add( const std::int32_t a, const std::int32_t b )
{
    const long long sum = static_cast< long long >( a ) + b;
    if ( sum > std::numeric_limits< std::int32_t >::max() )
    {
        return std::numeric_limits< std::int32_t >::max();
    }
    if ( sum < std::numeric_limits< std::int32_t >::min() )
    {
        return std::numeric_limits< std::int32_t >::min();
    }
    return static_cast< std::int32_t >( sum );
}

//! an axis-aligned rectangle; a point on its border is inside
struct Rect {
    double left;
    double top;
    double length;
    double width;

    bool contains( const Vector2D & p ) const
    {
        return left <= p.x && p.x <= left + length && top <= p.y && p.y <= top + width;
    }
};

} // namespace

GlobalWorldModel::GlobalWorldModel()
    : M_time( -1, 0 ),
      M_our_side( NEUTRAL ),
      M_team_name_left(),
      M_team_name_right(),
      M_game_mode(),
      M_ball_pos( 0.0, 0.0 ),
      M_ball_vel( 0.0, 0.0 ),
      M_players(),
      M_players_left(),
      M_players_right(),
      M_player_type_changed_left( 0 ),
      M_player_type_changed_right( 0 ),
      M_play_on_start_cycle( 0 ),
      M_freeform_allowed_count( ServerParam::instance().sayCoachCntMax() ),
      M_freeform_send_count( 0 )
{
    M_player_types_left.fill( HETERO_DEFAULT );
    M_player_types_right.fill( HETERO_DEFAULT );
    M_yellow_cards_left.fill( 0 );
    M_yellow_cards_right.fill( 0 );
    M_red_cards_left.fill( 0 );
    M_red_cards_right.fill( 0 );
    M_players_left.reserve( 11 );
    M_players_right.reserve( 11 );
}

void
GlobalWorldModel::init( const SideID side )
{
    M_our_side = side;
}

void
GlobalWorldModel::setTeamName( const SideID side, const std::string & name )
{
    if ( name.empty() )
    {
        VESK_WORLD_POSITION( std::cerr ) << " *** ERROR *** Empty team name " << std::endl;
    }

    if ( side == LEFT )
    {
        M_team_name_left = name;
    }
    else if ( side == RIGHT )
    {
        M_team_name_right = name;
    }
    else
    {
        VESK_WORLD_POSITION( std::cerr ) << " *** ERROR *** Invalid side = " << static_cast< int >( side ) << std::endl;
    }
}

void
GlobalWorldModel::updateAfterSeeGlobal( const GlobalVisualSensor & sensor, const GameTime & current )
{
    M_time = current;

    if ( ! sensor.teamNameLeft().empty() )
    {
        M_team_name_left = sensor.teamNameLeft();
    }
    if ( ! sensor.teamNameRight().empty() )
    {
        M_team_name_right = sensor.teamNameRight();
    }

    M_ball_pos = sensor.ballPos();
    M_ball_vel = sensor.ballVel();

    M_players_left.clear();
    M_players_right.clear();

    // Kept records are moved (spliced) into the new list, so their counters
    // go on and no memory is allocated for players already known.
    PlayerList new_players;
    for ( const GlobalPlayerObject & seen : sensor.players() )
    {
        PlayerList::iterator it = M_players.begin();
        for ( ; it != M_players.end(); ++it )
        {
            if ( it->side() == seen.side() && it->unum() == seen.unum() )
            {
                break;
            }
        }

        if ( it != M_players.end() )
        {
            it->update( seen );
            new_players.splice( new_players.end(), M_players, it );
        }
        else
        {
            new_players.push_back( seen );
        }
    }

    M_players.swap( new_players ); // the players not seen go with new_players

    for ( const GlobalPlayerObject & p : M_players )
    {
        if ( p.side() == LEFT )
        {
            M_players_left.push_back( &p );
        }
        else
        {
            M_players_right.push_back( &p );
        }
    }
}

void
GlobalWorldModel::updatePlayMode( const GameMode & mode, const GameTime & current )
{
    const ServerParam & SP = ServerParam::instance();

    M_time = current;
    M_game_mode = mode;

    if ( mode.type() == GameMode::BEFORE_KICK_OFF )
    {
        M_player_type_changed_left = 0;
        M_player_type_changed_right = 0;

        // The regular halves end every nr_normal_halfs * half_time cycles.
        // A product of 0 means there is no such end: no new allowance
        // (and no division by zero).
        const long long normal_time = static_cast< long long >( SP.nrNormalHalfs() ) * SP.halfTime();
        if ( current.cycle() > 0 && normal_time != 0 && current.cycle() % normal_time == 0 )
        {
            std::cerr << "coach: " << current << " add new freeform allowed" << std::endl;
            M_freeform_allowed_count = saturated_add( M_freeform_allowed_count, SP.sayCoachCntMax() );
        }
    }
    else if ( mode.type() == GameMode::PLAY_ON )
    {
        M_play_on_start_cycle = static_cast< std::int32_t >( current.cycle() );
    }
}

void
GlobalWorldModel::setPlayerType( const SideID side, const int unum, const HeteroID type )
{
    if ( side == NEUTRAL )
    {
        VESK_WORLD_POSITION( std::cerr ) << " ***ERROR*** Invalid side = " << static_cast< int >( side ) << std::endl;
        return;
    }

    if ( unum < 1 || 11 < unum )
    {
        VESK_WORLD_POSITION( std::cerr ) << " ***ERROR*** Invalid unum " << unum << std::endl;
        return;
    }

    const bool counts = ( M_game_mode.type() != GameMode::BEFORE_KICK_OFF );
    if ( side == LEFT )
    {
        M_player_types_left[unum - 1] = type;
        if ( counts )
        {
            M_player_type_changed_left = saturated_add( M_player_type_changed_left, 1 );
        }
    }
    else
    {
        M_player_types_right[unum - 1] = type;
        if ( counts )
        {
            M_player_type_changed_right = saturated_add( M_player_type_changed_right, 1 );
        }
    }
}

HeteroID
GlobalWorldModel::getPlayerType( const SideID side, const int unum ) const
{
    if ( side == NEUTRAL )
    {
        VESK_WORLD_POSITION( std::cerr ) << " ***ERROR*** Invalid side = " << static_cast< int >( side ) << std::endl;
        return HETERO_UNKNOWN;
    }

    if ( unum < 1 || 11 < unum )
    {
        VESK_WORLD_POSITION( std::cerr ) << " ***ERROR*** Invalid unum = " << unum << std::endl;
        return HETERO_UNKNOWN;
    }

    return ( side == LEFT ? M_player_types_left[unum - 1] : M_player_types_right[unum - 1] );
}

void
GlobalWorldModel::addCard( const RefereeCard & card )
{
    if ( card.side != LEFT && card.side != RIGHT )
    {
        VESK_WORLD_POSITION( std::cerr ) << " ***ERROR*** Invalid side = " << static_cast< int >( card.side )
                                         << std::endl;
        return;
    }

    if ( card.unum < 1 || 11 < card.unum )
    {
        VESK_WORLD_POSITION( std::cerr ) << " ***ERROR*** Invalid unum " << card.unum << std::endl;
        return;
    }

    CardArray & cards = ( card.red ? ( card.side == LEFT ? M_red_cards_left : M_red_cards_right )
                                   : ( card.side == LEFT ? M_yellow_cards_left : M_yellow_cards_right ) );
    cards[card.unum - 1] = saturated_add( cards[card.unum - 1], 1 );
}

namespace {

//! the count of the player in the side's array; 0 for a NEUTRAL side or a bad number
std::int32_t
card_count( const GlobalWorldModel::CardArray & left,
            const GlobalWorldModel::CardArray & right,
            const SideID side,
            const int unum )
{
    if ( unum < 1 || 11 < unum ) return 0;
    if ( side == LEFT ) return left[unum - 1];
    if ( side == RIGHT ) return right[unum - 1];
    return 0;
}

} // namespace

std::int32_t
GlobalWorldModel::yellowCards( const SideID side, const int unum ) const
{
    return card_count( M_yellow_cards_left, M_yellow_cards_right, side, unum );
}

std::int32_t
GlobalWorldModel::redCards( const SideID side, const int unum ) const
{
    return card_count( M_red_cards_left, M_red_cards_right, side, unum );
}

namespace {

/*!
  The kickable area of a player of type id.  A type the set does not hold
  (its message has not arrived, or never comes, as below protocol 7) counts
  as the server's kickable area, that of the default type; this is asked
  every cycle, so it is not reported.
*/
double
kickable_area_of_type( const HeteroID id )
{
    const PlayerTypeSet & types = PlayerTypeSet::instance();
    if ( id == HETERO_UNKNOWN )
    {
        return types.dummyType().kickableArea();
    }
    const PlayerTypeSet::Map::const_iterator it = types.playerTypeMap().find( id );
    return ( it != types.playerTypeMap().end() ? it->second.kickableArea() : ServerParam::instance().kickableArea() );
}

} // namespace

bool
GlobalWorldModel::existKickablePlayer() const
{
    for ( const GlobalPlayerObject & p : M_players )
    {
        // each player by its own type
        const double kickable = kickable_area_of_type( getPlayerType( p.side(), p.unum() ) );
        if ( kickable > p.pos().distance( M_ball_pos ) )
        {
            return true;
        }
    }
    return false;
}

double
GlobalWorldModel::kickableArea( const GlobalPlayerObject & p ) const
{
    // the recorded type, read without the lookup's reports: a record with
    // a number outside 1..11 simply has no known type
    HeteroID id = HETERO_UNKNOWN;
    if ( p.unum() >= 1 && p.unum() <= 11 && p.side() != NEUTRAL )
    {
        id = ( p.side() == LEFT ? M_player_types_left[p.unum() - 1] : M_player_types_right[p.unum() - 1] );
    }
    return kickable_area_of_type( id );
}

std::size_t
GlobalWorldModel::kickablePlayers( PlayerPtrCont & out ) const
{
    out.clear();
    for ( const GlobalPlayerObject & p : M_players )
    {
        if ( kickableArea( p ) > p.pos().distance( M_ball_pos ) )
        {
            out.push_back( &p );
        }
    }

    // nearest first; a stable insertion sort keeps list order among equals
    // and allocates nothing (the sequence is a handful of players)
    for ( std::size_t i = 1; i < out.size(); ++i )
    {
        const GlobalPlayerObject * p = out[i];
        const double d = p->pos().squaredDistance( M_ball_pos );
        std::size_t j = i;
        while ( j > 0 && out[j - 1]->pos().squaredDistance( M_ball_pos ) > d )
        {
            out[j] = out[j - 1];
            --j;
        }
        out[j] = p;
    }
    return out.size();
}

GlobalWorldModel::BallStatus
GlobalWorldModel::getBallStatus() const
{
    // Built once, from the server parameters of the first call.
    //
    // WIDTH is half the goal mouth plus the post radius, so a goal spans
    // -WIDTH .. +WIDTH across the field: every ball inside the mouth, posts
    // included, reads as in that goal.
    static const double S_ball_size = ServerParam::instance().ballSize();
    static const double S_width = ServerParam::instance().goalWidth() * 0.5 + ServerParam::DEFAULT_GOAL_POST_RADIUS;

    static const double S_half_length = ServerParam::DEFAULT_PITCH_LENGTH * 0.5;
    static const double S_half_width = ServerParam::DEFAULT_PITCH_WIDTH * 0.5;
    static const double S_goal_depth = ServerParam::DEFAULT_GOAL_DEPTH;

    static const Rect S_goal_l = { -S_half_length - S_goal_depth - S_ball_size, -S_width, S_goal_depth, S_width * 2.0 };
    static const Rect S_goal_r = { S_half_length + S_ball_size, -S_width, S_goal_depth, S_width * 2.0 };
    static const Rect S_pitch = { -S_half_length - S_ball_size * 0.5, -S_half_width - S_ball_size * 0.5,
                                  ServerParam::DEFAULT_PITCH_LENGTH + S_ball_size,
                                  ServerParam::DEFAULT_PITCH_WIDTH + S_ball_size };

    if ( S_goal_l.contains( M_ball_pos ) )
    {
        return BALL_IN_LEFT_GOAL;
    }
    if ( S_goal_r.contains( M_ball_pos ) )
    {
        return BALL_IN_RIGHT_GOAL;
    }
    if ( S_pitch.contains( M_ball_pos ) )
    {
        return BALL_IN_FIELD;
    }
    return BALL_OUT_OF_FIELD;
}

const GlobalPlayerObject *
GlobalWorldModel::getPlayerNearestTo( const Vector2D & point ) const
{
    const GlobalPlayerObject * nearest = nullptr;
    double bound = 20000.0;
    for ( const GlobalPlayerObject & p : M_players )
    {
        const double d2 = p.pos().squaredDistance( point );
        if ( d2 < bound )
        {
            nearest = &p;
            bound = d2;
        }
    }
    return nearest;
}

void
GlobalWorldModel::initFreeformCount()
{
    M_freeform_allowed_count = ServerParam::instance().sayCoachCntMax();
}

bool
GlobalWorldModel::canSendFreeform() const
{
    const ServerParam & SP = ServerParam::instance();

    if ( M_freeform_allowed_count >= 0 && M_freeform_send_count >= M_freeform_allowed_count )
    {
        return false;
    }

    if ( M_game_mode.type() != GameMode::PLAY_ON )
    {
        return true;
    }

    // Cycles come from the server's text and may lie at the ends of the
    // long range: a difference beyond it saturates instead of overflowing.
    long elapsed = 0;
    if ( __builtin_sub_overflow( M_time.cycle(), static_cast< long >( M_play_on_start_cycle ), &elapsed ) )
    {
        elapsed = ( M_time.cycle() > M_play_on_start_cycle ? std::numeric_limits< long >::max()
                                                           : std::numeric_limits< long >::min() );
    }
    const long wait_period = SP.freeformWaitPeriod();
    if ( elapsed <= wait_period )
    {
        return false;
    }

    // Without a waiting period there is no window to stay within: once
    // play_on has lasted a cycle, sending is allowed (and nothing is
    // divided by zero).
    if ( wait_period <= 0 )
    {
        return true;
    }

    return elapsed % wait_period < SP.freeformSendPeriod();
}

std::ostream &
GlobalWorldModel::print( std::ostream & os ) const
{
    os << "coach world " << M_time << '\n' << "Ball: " << M_ball_pos << ' ' << M_ball_vel << '\n';
    for ( const GlobalPlayerObject & p : M_players )
    {
        p.print( os ) << '\n';
    }
    os.flush();
    return os;
}

} // namespace vesk
