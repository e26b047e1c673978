// -*-c++-*-

/*!
  \file vesk_python.h
  \brief The parts of the Python module that its source files share: the
  conversions of Python arguments, with the messages of their errors, and
  the value types handed to Python.
*/

#ifndef VESK_PYTHON_VESK_PYTHON_H
#define VESK_PYTHON_VESK_PYTHON_H

#include <vesk/common/types.h>
#include <vesk/episode/episode_view.h>
#include <vesk/geometry/vector_2d.h>
#include <vesk/results/episode_record.h>
#include <vesk/results/results_format.h>
#include <vesk/results/trajectory.h>
#include <vesk/world/game_mode.h>
#include <vesk/world/global_object.h>
#include <vesk/world/global_world_model.h>

#include <pybind11/pybind11.h>

#include <memory>
#include <string>
#include <vector>

namespace vesk {
class Drill;
class EpisodeTrainer;
} // namespace vesk

namespace vesk_python {

namespace py = pybind11;

//
// argument conversions: each raises TypeError or ValueError naming the
// argument (what) and what it should have been
//

//! a vesk.Vector2D or a pair of finite numbers
vesk::Vector2D toVector( py::handle obj, const char * what );

//! an int (not a bool) within [lo, hi]
long toInt( py::handle obj, const char * what, long lo, long hi );

//! a finite float or int (not a bool)
double toDouble( py::handle obj, const char * what );

//! a bool
bool toBool( py::handle obj, const char * what );

//! a str without NUL characters; non-empty unless allowed
std::string toString( py::handle obj, const char * what, bool allow_empty = false );

//! a str or an os.PathLike, as a file system path
std::string toPath( py::handle obj, const char * what );

//! vesk.Side.LEFT / RIGHT, or "l", "r", "left", "right"
vesk::SideID toSide( py::handle obj, const char * what );

//! vesk.Team, or "either", "left", "right", "ours", "theirs"
vesk::TeamSelector toTeam( py::handle obj, const char * what );

//! a play mode by the server's text ("play_on", "kick_off_l", ...)
vesk::PlayMode toPlayMode( py::handle obj, const char * what );

/*!
  \brief the player an outcome names: a vesk.Player, a (side, unum) pair,
  or None for nobody
*/
vesk::EpisodePlayer toEpisodePlayer( py::handle obj, const char * what );

//! the name of a Python object's type, for messages
std::string typeName( py::handle obj );

/*!
  \brief raises the OSError of the error number (EIO for 0) for the path:
  FileNotFoundError, IsADirectoryError ...
*/
[[noreturn]] void raiseOsError( int error_number, const std::string & path );

//! the lines that could not be read, one RuntimeWarning (none when there are none) at the stack level
void warnLines( const std::string & lines, int stack_level );

//! the records of a Python iterable; a TypeError names the first item that is not an EpisodeRecord (what[i])
std::vector< vesk::EpisodeRecord > recordsOf( py::handle records, const char * what );

//
// values handed to Python: copies, valid after the call that made them
//

//! one player as the world model shows it
struct PlayerValue {
    vesk::SideID side = vesk::NEUTRAL;
    int unum = 0;
    bool goalie = false;
    vesk::Vector2D pos;
    vesk::Vector2D vel;
    double body = 0.0;
    double face = 0.0;
    int type = vesk::HETERO_UNKNOWN;
    double kickable_area = 0.0;
    int arm_cycle = 0;
    double arm_dir = 0.0;
    int tackle_cycle = 0;
    int yellow_cards = 0;
    int red_cards = 0;

    PlayerValue() = default;
    PlayerValue( const vesk::GlobalWorldModel & world, const vesk::GlobalPlayerObject & p );
};

//! a play mode as the referee announced it
struct GameModeValue {
    std::string type; //!< the kind: "play_on", "goal", "goalie_catch" ...
    vesk::SideID side = vesk::NEUTRAL;
    int score_left = 0;
    int score_right = 0;
    vesk::GameTime time;
    std::string play_mode; //!< the server's text of the mode: "play_on", "goal_l" ...
    bool clock_stopped = false;

    GameModeValue() = default;
    explicit GameModeValue( const vesk::GameMode & mode );
};

//! the list of every player of the world model (optionally of one side)
py::list playersOf( const vesk::GlobalWorldModel & world, vesk::SideID side = vesk::NEUTRAL );

//! a list of players by pointer (kickable players, nearest first)
py::list playersOf( const vesk::GlobalWorldModel & world, const vesk::GlobalWorldModel::PlayerPtrCont & players );

//
// the parts of the module
//

/*!
  \class DrillHandle
  \brief a vesk.Drill lent to a trainer that someone else drives (the
  learning environment): its callbacks go to Python with the GIL taken
  for each call, as in a run, while the handle is attached.  An exception
  in a callback stops the trainer and is kept to be raised again.
*/
class DrillHandle {
public:
    struct Impl;

private:
    std::unique_ptr< Impl > M_impl;

public:
    //! raises TypeError for anything but a vesk.Drill that defines setup()
    explicit DrillHandle( py::object drill );
    ~DrillHandle();

    vesk::Drill & drill();
    py::object object() const;

    //! the drill's callbacks go to Python while the trainer runs; RuntimeError when another run is under way
    void attach( vesk::EpisodeTrainer & trainer );
    void detach();

    //! the records of the episodes finished so far, taken out
    std::vector< vesk::EpisodeRecord > takeRecords();

    //! raises the exception of a callback again, if one failed (with the GIL)
    void raiseIfFailed();
};

void bindValues( py::module_ & m );
void bindParams( py::module_ & m );
void bindFiles( py::module_ & m );
void bindDrill( py::module_ & m );
void bindStandin( py::module_ & m );
void bindLaunch( py::module_ & m );
void bindEnv( py::module_ & m );
void bindViews( py::module_ & m );

//
// what views.cpp and files.cpp give the run
//

//! the trajectories of a file: OSError when it cannot be read, a RuntimeWarning for bad lines
std::vector< vesk::TrajectoryData > readTrajectoryFile( const std::string & path );

//! a vesk.Trajectory
py::object trajectoryObject( const vesk::TrajectoryData & t );

//! a vesk.Breakdown; ValueError when there is none (no such value, bins below 1)
py::object breakdownObject( const std::vector< vesk::EpisodeRecord > & records,
                            const std::string & name,
                            long bins,
                            const std::vector< std::string > & outcomes );

//! writes the replay page; OSError when it cannot be written
void writePage( const std::string & path,
                const std::string & title,
                const vesk::ResultsInfo & info,
                const std::vector< vesk::EpisodeRecord > & records,
                const std::vector< vesk::TrajectoryData > & trajectories );

} // namespace vesk_python

#endif
