// -*-c++-*-

/*!
  \file standin_report.h
  \brief What the stand-in server learns about a trainer's drill: resets,
  launches, the cycles until a player could kick the launched ball, and a
  picture of the run.
*/

#ifndef STANDIN_REPORT_H
#define STANDIN_REPORT_H

#include "standin_field.h"

#include <ostream>
#include <string>
#include <vector>

namespace standin {

class Report {
public:
    struct Launch {
        long cycle = 0; //!< cycle of the move command
        Vec pos;
        Vec vel;
        long kickable_after = -1; //!< cycles until a kickable ball; -1: never
        bool open = true;         //!< still watched
        std::vector< Vec > path;  //!< ball positions after each cycle
    };

    struct PlayerMove {
        long cycle = 0;
        char side = 'l';
        int unum = 0;
        Vec pos;
    };

    //! bounds that keep a long run's memory small
    static constexpr std::size_t MAX_LAUNCHES = 20000;
    static constexpr std::size_t MAX_PATHS = 400;
    static constexpr std::size_t MAX_PATH_POINTS = 400;
    static constexpr std::size_t MAX_PLAYER_MOVES = 2000;
    //! launch lines of the summary; more would fill a pipe nobody reads
    static constexpr std::size_t MAX_LAUNCH_LINES = 500;

private:
    std::vector< Player > M_initial;
    std::vector< Launch > M_launches;
    std::vector< PlayerMove > M_player_moves;
    long M_resets = 0;
    long M_launch_count = 0; //!< also counts launches beyond MAX_LAUNCHES
    long M_player_move_count = 0;

public:
    explicit Report( const Field & field );

    //! a ball move of the trainer, applied at the given cycle
    void ballMove( long cycle, const Vec & pos, const Vec & vel );

    //! a player move of the trainer that the field accepted
    void playerMove( long cycle, char side, int unum, const Vec & pos );

    //! after each simulation step: follows the launched ball
    void afterStep( const Field & field );

    long resets() const { return M_resets; }
    long launches() const { return M_launch_count; }
    const std::vector< Launch > & launchList() const { return M_launches; }

    //! the summary lines, each beginning "standin: "
    void printSummary( std::ostream & os, const Field & field ) const;

    //! an SVG picture of the run; false when the file cannot be written
    bool writeSvg( const std::string & path, const Field & field ) const;
};

} // namespace standin

#endif
