// -*-c++-*-

/*!
  \file standin_referee.h
  \brief The referee of the stand-in: play modes and what they do to ball
  and players, goals, balls over the lines, set plays that nobody takes, a
  stuck ball, the pauses after goals and offences, the end of the game,
  and the record of who touched and kicked the ball.
*/

#ifndef STANDIN_REFEREE_H
#define STANDIN_REFEREE_H

#include "standin_field_state.h"
#include "standin_params.h"
#include "standin_random.h"

#include <string>

namespace standin {

/*!
  \brief The referee on the field's state. The rules, their order within
  a step, their waiting times and the texts are those of the real server
  with its referee on.
*/
class Referee {
private:
    FieldState & M_state;
    const ParamSet & M_params;
    const FieldMeasures & M_measures;
    Random & M_rng; //!< the play's generator (players sent back to their half)

public:
    Referee( FieldState & state, const ParamSet & params, const FieldMeasures & measures, Random & rng );

    //! true when the clock stands still in this play mode
    static bool isStoppedMode( const std::string & mode );

    //! true for the texts that "(change_mode ...)" accepts
    static bool isKnownMode( const std::string & mode );

    //! one referee message
    static void announce( const std::string & text, long cycle, Said & said );

    /*!
      \brief the play mode changes: a set play clears the ball's
      surroundings, anything but play on forgets who touched and kicked the
      ball, and the mode is announced (the mode after a goal is not: the
      goal text was)
    */
    void setMode( const std::string & mode, long cycle, Said & said );

    //! one step of a pause (after a goal or an offence), and the set play that ends it
    void endPause( Said & said );

    //! the referee's judgement after the ball and the players moved
    void judge( Said & said );

    //! a free kick of the side at pos, outside the other side's penalty area
    void awardFreeKick( char side, Vec pos, long cycle, Said & said );

    //! a goal kick of the side, from the corner of its goal area on pos's side
    void awardGoalKick( char side, Vec pos, Said & said );

    //! the player touched the ball with this acceleration (the stronger of two touches in a cycle counts)
    void touch( int index, double accel, long cycle );

    /*!
      \brief true when a catch by the goalie would take a pass back: the
      own team kicked last, unless the goalie kicked last right after an
      opponent
    */
    bool isBackPass( int goalie ) const;

private:
    void judgeSetPlay( Said & said );
    void judgeTouchLines( Said & said );
    void dropBall( Vec pos, long cycle, Said & said );
    void awardCornerKick( char side, Vec pos, Said & said );
    void clearPlayersFromBall( char side );
    void placePlayersForGoalKick( char defending_side );
    void placePlayersInTheirField();
    void placePlayersInField();
};

} // namespace standin

#endif
