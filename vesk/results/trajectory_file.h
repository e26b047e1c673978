// -*-c++-*-

/*!
  \file trajectory_file.h
  \brief A trajectories file: one JSON line per episode, written as
  episodes end.
*/

#ifndef VESK_RESULTS_TRAJECTORY_FILE_H
#define VESK_RESULTS_TRAJECTORY_FILE_H

#include <vesk/results/trajectory.h>

#include <cstddef>
#include <memory>
#include <string>

namespace vesk {

class LineFile;

/*!
  \brief appends text as a JSON string: quotes, backslashes and control
  characters escaped, and <, > and & as \\u003c ... too, so that the text
  is safe inside an HTML page's script
*/
void appendJsonString( std::string & out, const std::string & text );

//! appends a number in its shortest exact form, or null when it is not finite
void appendJsonNumber( std::string & out, double value );

/*!
  \brief appends the trajectory as one JSON object, without a line end:
  {"run":N (only when not 0), "index", "start_cycle", "end_cycle",
  "outcome", "every", "cycles":[...], "ball":[[x,y],...],
  "players":[{"side":"l","unum":1,"goalie":false,"pos":[[x,y],null,...]}],
  "unobserved":[[first,last],...], "ball_out":[x,y] or null,
  "out_cycle":N or null}.  Numbers in their shortest exact form; a
  position that is not known is null.  Allocates nothing once out has
  grown to the longest line.
*/
void appendTrajectoryJson( std::string & out, const TrajectoryData & t );

/*!
  \brief the first line of a trajectories file:
  {"drill":NAME,"trajectory_format":1,"max_cycles":N}
*/
void appendTrajectoryHead( std::string & out, const std::string & drill, std::size_t max_cycles );

/*!
  \class TrajectoryFile
  \brief a trajectories file: opened (and emptied) once, its head line,
  then one line per episode, each flushed as it is written.  Every
  failure is kept: error() tells the first with the path and the reason;
  nothing more is written after one.
*/
class TrajectoryFile {
private:
    std::unique_ptr< LineFile > M_file; //!< one allocation per file, none per episode
    std::string M_line;

public:
    TrajectoryFile( const std::string & path, const std::string & drill, std::size_t max_cycles );
    ~TrajectoryFile();

    TrajectoryFile( const TrajectoryFile & ) = delete;
    TrajectoryFile & operator=( const TrajectoryFile & ) = delete;

    bool isOpen() const;
    const std::string & path() const;

    //! writes one episode and flushes; false when it, or one before, could not be written
    bool write( const TrajectoryData & t );

    //! flushes and closes; false when the file is not complete
    bool close();

    //! "cannot open [path]: reason", "cannot write [path]: reason"; empty when none
    const std::string & error() const;

private:
    bool writeLine();
};

} // namespace vesk

#endif
