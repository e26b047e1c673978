// -*-c++-*-

/*!
  \file standin_game_log.h
  \brief The stand-in's own record of the game (--game-log): one line per
  simulation step with the state the step left, the referee's
  announcements, and the state after each trainer command that changed
  it, so that a reader can tell the state at any cycle.

  Lines, each a keyword and fields separated by single spaces:

      standin_game_log 1
      field ball_size B goal_width W left NAME right NAME
      referee CYCLE TEXT
      step CYCLE STOPPED MODE SCORE_L SCORE_R ball X Y VX VY players N P1 ... PN
      trainer CYCLE STOPPED MODE SCORE_L SCORE_R ball X Y VX VY players N P1 ... PN command TEXT

  with each player Pi written as "(SIDE UNUM G TYPE X Y KA CA)": SIDE l
  or r, G "g" for a goalie and "-" for the others, TYPE its player type,
  KA its kickable area (player_size + kickable_margin of its type +
  ball_size), CA the catchable area of a goalie (0 for the others).

  A field line comes again, with the new names, when a client's team
  name becomes the name of a side.  A step line shows exactly what that cycle's see_global shows before any
  fault: its cycle, how many steps the clock has stood at it (STOPPED),
  and ball and player coordinates in the see_global's own text.  Referee
  lines come before the state line (step or trainer) that follows their
  announcement, in the order they were said, with the cycle they carry.
  A trainer line follows each command that changed the state (a ball or
  player move, a change of play mode or player type, a kick-off); its
  TEXT is the command as received.  Other numbers are in their shortest
  round-trip form.
*/

#ifndef STANDIN_GAME_LOG_H
#define STANDIN_GAME_LOG_H

#include "standin_field.h"

#include <fstream>
#include <string>

namespace standin {

class GameLog {
private:
    std::ofstream M_out;
    std::string M_path;
    std::string M_line; //!< the line being written, reused

public:
    /*!
      \brief opens the file and writes the head lines.  A failure is
      reported in one line on the standard error stream; the log then
      stays closed.
      \return false when the file cannot be written
    */
    bool open( const std::string & path, const Field & field );

    bool isOpen() const { return M_out.is_open(); }

    //! the field line again, after a client's team name became a side's name
    void teams( const Field & field );

    //! the referee's announcements, in order
    void referee( const Field::Said & said );

    //! the state after a simulation step
    void step( const Field & field );

    //! the state after a trainer command that changed it
    void trainer( const Field & field, const std::string & command );

    //! flushes the file; a write error closes the log (reported once)
    void flush();

private:
    void state( const char * keyword, const Field & field );
    void write();
    void fail();
};

//! a number in its shortest round-trip form
std::string formatShortest( double value );

} // namespace standin

#endif
