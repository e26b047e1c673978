// A server's record of a game, read into one per-step form: the stand-in's
// --game-log file or rcssserver's text game log (.rcg).

#ifndef VESK_TESTS_SUPPORT_GAME_LOG_H
#define VESK_TESTS_SUPPORT_GAME_LOG_H

#include <vesk/geometry/vector_2d.h>

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace vesk_test {

//! one player as the log shows it after a step
struct LogPlayer {
    char side = 'l'; //!< 'l' or 'r'
    int unum = 0;
    bool goalie = false;
    int type = -1; //!< player type id; -1 when the log does not say
    vesk::Vector2D pos;
    double kickable_area = 0.0;  //!< player_size + kickable_margin of its type + ball_size
    double catchable_area = 0.0; //!< a goalie's catch reach; 0 for the others
};

/*!
  The state after one simulation step.  While the clock stands (before the
  kick-off, after a goal or an offence) several steps share a cycle; they
  are told apart by stopped: 0 for the step that reached the cycle, then
  1, 2, ...
*/
struct LogState {
    long cycle = 0;
    long stopped = 0;
    std::string mode; //!< the play mode in force after the step
    int score_l = 0;
    int score_r = 0;
    vesk::Vector2D ball_pos;
    vesk::Vector2D ball_vel;
    std::vector< LogPlayer > players;

    //! the player, or nullptr
    const LogPlayer * player( char side, int unum ) const;
};

/*!
  A referee announcement: its text, the cycle it carried, and where it
  falls among the states: before the state with index next (next ==
  states().size() when no state followed it).
*/
struct LogAnnouncement {
    long cycle = 0;
    std::string text;
    std::size_t next = 0;
};

/*!
  A trainer command that changed the state (the stand-in's log only): the
  state right after it, and where it falls among the step states.
*/
struct LogCommand {
    std::string text;
    LogState state;
    std::size_t next = 0;
};

class GameLog {
public:
    enum class Source {
        NONE,
        STANDIN, //!< the stand-in's --game-log
        RCG,     //!< rcssserver's text game log, versions 4 to 6
    };

private:
    Source M_source = Source::NONE;
    std::string M_name;
    double M_ball_size = 0.085;
    double M_goal_width = 14.02;
    double M_tolerance = 1.0e-6;
    std::string M_team_left;
    std::string M_team_right;
    std::vector< LogState > M_states;
    std::vector< LogAnnouncement > M_announcements;
    std::vector< LogCommand > M_commands;

public:
    Source source() const { return M_source; }
    //! how the input was named when it was read
    const std::string & name() const { return M_name; }
    double ballSize() const { return M_ball_size; }
    double goalWidth() const { return M_goal_width; }
    /*!
      \brief how far the log's numbers may lie from those a trainer saw:
      1e-6 for the stand-in (its log prints the see_global's own text),
      2e-4 for rcssserver (its log rounds to 4 decimals, its see_global
      prints 6 significant digits)
    */
    double tolerance() const { return M_tolerance; }
    const std::string & teamLeft() const { return M_team_left; }
    const std::string & teamRight() const { return M_team_right; }
    //! 'l' or 'r' for a team name, 0 when neither team has it
    char sideOf( const std::string & team ) const;

    //! every step, in order
    const std::vector< LogState > & states() const { return M_states; }
    //! every referee announcement, in order
    const std::vector< LogAnnouncement > & announcements() const { return M_announcements; }
    //! every trainer command that changed the state (stand-in only)
    const std::vector< LogCommand > & commands() const { return M_commands; }

    //! the index of the first state with a cycle at or after cycle (states().size() when none)
    std::size_t firstAtOrAfter( long cycle ) const;

    /*!
      \brief reads the stand-in's game log, or rcssserver's, told apart by
      the first line.  Lines the reader does not know are skipped; a line
      of a known kind that cannot be read stops it.
      \param name how the input is named in errors
      \param error receives one line ("NAME:LINE: reason") on failure
      \return false on a bad line or an unknown head
    */
    bool read( std::istream & is, const std::string & name, std::string & error );

    //! the same from a file
    bool readFile( const std::string & path, std::string & error );

private:
    bool readStandin( std::istream & is, std::string & error );
    bool readRcg( std::istream & is, std::string & error );
};

} // namespace vesk_test

#endif
