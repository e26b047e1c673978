// -*-c++-*-

/*!
  \file types.h
  \brief Small value types shared by every subsystem: time, side, type id.
*/

#ifndef VESK_COMMON_TYPES_H
#define VESK_COMMON_TYPES_H

#include <cstdint>
#include <ostream>

namespace vesk {

//! field side
enum SideID {
    LEFT = 1,
    NEUTRAL = 0,
    RIGHT = -1,
};

//! the side as one letter, as the server's messages write it: "l", "r"; "n" for NEUTRAL
inline const char *
sideLetter( const SideID side )
{
    return ( side == LEFT ? "l" : side == RIGHT ? "r" : "n" );
}

//! the side as a word, for messages: "left", "right"; "neutral" for NEUTRAL
inline const char *
sideName( const SideID side )
{
    return ( side == LEFT ? "left" : side == RIGHT ? "right" : "neutral" );
}

//! player-type id: HETERO_UNKNOWN, 0 for the default type, then the heterogeneous types
typedef std::int32_t HeteroID;
constexpr HeteroID HETERO_UNKNOWN = -1;
constexpr HeteroID HETERO_DEFAULT = 0;

/*!
  \class GameTime
  \brief simulation time: the server cycle and the number of see_global
  messages within one cycle while the server's clock stands still.
*/
class GameTime {
private:
    long M_cycle;
    long M_stopped;

public:
    constexpr GameTime()
        : M_cycle( -1 ),
          M_stopped( 0 )
    { }

    constexpr GameTime( const long cycle, const long stopped )
        : M_cycle( cycle ),
          M_stopped( stopped )
    { }

    long cycle() const { return M_cycle; }
    long stopped() const { return M_stopped; }

    GameTime & assign( const long cycle, const long stopped )
    {
        M_cycle = cycle;
        M_stopped = stopped;
        return *this;
    }

    GameTime & addStopped( const long n = 1 )
    {
        M_stopped += n;
        return *this;
    }

    bool operator==( const GameTime & other ) const { return M_cycle == other.M_cycle && M_stopped == other.M_stopped; }

    bool operator!=( const GameTime & other ) const { return ! operator==( other ); }

    //! writes "[cycle, stopped]"
    friend std::ostream & operator<<( std::ostream & os, const GameTime & t )
    {
        return os << '[' << t.M_cycle << ", " << t.M_stopped << ']';
    }
};

} // namespace vesk

#endif
