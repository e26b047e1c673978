// -*-c++-*-

/*!
  \file trajectory.h
  \brief What was seen of an episode, cycle by cycle: the ball and the
  players the drill names, as the trainer's world model showed them;
  recorded within fixed bounds, written as one JSON line per episode,
  and read back.
*/

#ifndef VESK_EPISODE_TRAJECTORY_H
#define VESK_EPISODE_TRAJECTORY_H

#include <vesk/common/types.h>
#include <vesk/episode/line_file.h>
#include <vesk/geometry/vector_2d.h>

#include <cstddef>
#include <fstream>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace vesk {

class GlobalWorldModel;

//! a player a trajectory follows
struct TrajectoryPlayer {
    SideID side = NEUTRAL;
    int unum = 0;
    bool goalie = false;  //!< a see_global of the episode marked it as its team's goalie
};

/*!
  \struct TrajectoryData
  \brief one episode's trajectory, a plain value: the cycles of the
  observations kept, the ball at each, and each player's position at each
  (NaN where the see_global did not show the player).

  cycles, ball and positions[k] (k < players.size()) have one entry per
  kept observation, in order; while the server's clock stands several
  observations share a cycle.  every is the thinning: 1 when every
  observation was kept, 2 when every second one was (a long episode),
  4, ...; the last observation is always kept.  unobserved lists the
  cycles no see_global showed, as [first, last] ranges.  ball_out and
  out_cycle say where the ball first left the field and the cycle of the
  observation that showed it (NaN and -1: it did not).
*/
struct TrajectoryData {
    int run = 0;                    //!< the run of a merged file's episode (from 1); 0 in a run's own file
    long index = 0;
    long start_cycle = 0;
    long end_cycle = 0;
    std::string outcome;
    long every = 1;
    std::vector< long > cycles;
    std::vector< Vector2D > ball;
    std::vector< TrajectoryPlayer > players;
    //! positions[k][i]: player k at observation i; at least players.size() entries
    std::vector< std::vector< Vector2D > > positions;
    std::vector< std::pair< long, long > > unobserved;
    Vector2D ball_out;
    long out_cycle = -1;

    TrajectoryData();

    //! the observations kept
    std::size_t size() const { return cycles.size(); }
};

/*!
  \class EpisodeTrajectory
  \brief records one episode's trajectory within fixed bounds: reserve()
  allocates for at most a number of observations and 22 players once, and
  nothing is allocated per observation after that.

  An episode with more observations than that is thinned: when the
  buffer is full every second observation kept is dropped and from then
  on only every second one is kept (every doubles), so that the whole
  episode stays in view; its last observation is always kept.  The players
  are those named before the episode (begin()), or, when none is named,
  every player of its first observation (left before right, by uniform
  number), at most 22.  At most as many unobserved ranges as observations
  are kept; past that the last range is widened over the later ones.
*/
class EpisodeTrajectory {
public:
    static constexpr std::size_t MAX_PLAYERS = 22;

private:
    std::size_t M_capacity = 0;   //!< observations kept at most
    TrajectoryData M_data;
    long M_observed = 0;          //!< observations offered in this episode
    bool M_last_kept = true;      //!< the latest observation is in M_data
    bool M_named = false;         //!< the players were named before the episode
    bool M_started = false;       //!< the first observation has been seen
    signed char M_slot[2][12];    //!< side (0: left, 1: right), unum -> index in players, -1: not followed
    // the latest observation when it was not kept
    long M_last_cycle = 0;
    Vector2D M_last_ball;
    Vector2D M_last_pos[MAX_PLAYERS];

public:
    EpisodeTrajectory();

    /*!
      \brief allocates for at most cycles observations (2 or more) per
      episode; 0 records nothing
    */
    void reserve( std::size_t cycles );
    std::size_t capacity() const { return M_capacity; }

    /*!
      \brief starts an episode
      \param named the players to follow (count of them, at most 22 are
      taken); none: every player of the first observation
    */
    void begin( long index, long start_cycle, const TrajectoryPlayer * named, std::size_t count );

    //! one observation of the episode; allocates nothing
    void add( long cycle, const GlobalWorldModel & world );

    //! cycles first to last that no see_global showed
    void addUnobserved( long first, long last );

    //! ends the episode: its end, outcome, and where the ball left the field (out_cycle -1: it did not)
    void finish( long end_cycle, const std::string & outcome, const Vector2D & ball_out, long out_cycle );

    //! what was recorded (complete once finish() has run)
    const TrajectoryData & data() const { return M_data; }

private:
    void store( long cycle, const Vector2D & ball, const Vector2D * pos );
    void thin();
};

/*!
  \brief appends text as a JSON string: quotes, backslashes and control
  characters escaped, and <, > and & as \u003c ... too, so that the text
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
    LineFile M_file;
    std::string M_line;

public:
    TrajectoryFile( const std::string & path, const std::string & drill, std::size_t max_cycles );
    ~TrajectoryFile();

    TrajectoryFile( const TrajectoryFile & ) = delete;
    TrajectoryFile & operator=( const TrajectoryFile & ) = delete;

    bool isOpen() const { return M_file.isOpen() && M_file.error().empty(); }
    const std::string & path() const { return M_file.path(); }

    //! writes one episode and flushes; false when it, or one before, could not be written
    bool write( const TrajectoryData & t );

    //! flushes and closes; false when the file is not complete
    bool close();

    //! "cannot open [path]: reason", "cannot write [path]: reason"; empty when none
    const std::string & error() const { return M_file.error(); }

private:
    bool writeLine();
};

/*!
  \brief reads a trajectories file's lines (the head line and lines
  without an index are taken apart).  A line that cannot be read (not
  this form, numbers that are not numbers, arrays of different lengths,
  more than 22 players) is reported to error with its line number and
  skipped; the good ones are kept.
  \param drill receives the head line's drill name, if not null
  \return false when a line was bad or the stream failed
*/
bool readTrajectories( std::istream & is,
                       const std::string & name,
                       std::vector< TrajectoryData > & trajectories,
                       std::ostream & error,
                       std::string * drill = nullptr );

} // namespace vesk

#endif
