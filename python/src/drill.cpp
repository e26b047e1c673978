// -*-c++-*-

/*!
  \file drill.cpp
  \brief Drills written in Python, run by the C++ episode layer.

  A drill is a subclass of vesk.Drill: its setup() is called for every
  episode, its outcome tests are the library's (GoalTest, ...) or Python
  functions, and on_cycle() / on_episode_end() are called only when the
  subclass defines them.  The C++ loop runs without the GIL and takes it
  for each of these calls only, so a drill made of setup() and library
  tests never enters Python during an episode.

  What a callback receives (the setup, the cycle, the view of a test, the
  world model) lives in C++ for the duration of the call; the Python
  objects that stand for it refuse to be used afterwards.
*/

#include "options.h"
#include "standin.h"
#include "vesk_python.h"

#include <vesk/client/basic_client.h>
#include <vesk/episode/drill.h>
#include <vesk/episode/episode_trainer.h>
#include <vesk/results/results_format.h>

#include <pybind11/stl.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace vesk_python {

using namespace pybind11::literals;

// Lets a Python subclass of vesk.Drill run inside the C++ episode loop and gives its results back
// to Python. Run, or a DrillHandle, ties a RunState to the PyDrill; the trainer then calls
// PyDrill's hooks, and RunState::call() takes the GIL, enters Python and keeps the first
// exception. Callbacks get proxy objects that are bound to the C++ data for one call and refuse
// use afterwards. When the loop has ended the drill is detached, the records move into a Python
// list and a kept exception is raised again. g_active allows one run at a time in the process.
class PyDrill;
struct RunState;

namespace {

//! the run under way in this process (one at a time), or null
RunState * g_active = nullptr;

// pybind11 turns a std::runtime_error leaving a bound function into a Python RuntimeError. Since
// this never returns, callers can test a pointer, call it on null and use the pointer on the next
// line.
[[noreturn]] void
raise_runtime( const std::string & text )
{
    throw std::runtime_error( text );
}

} // namespace

/*!
  \brief what a run shares with its drill and with the Python objects
  handed to callbacks.  Python objects in it are touched with the GIL only.
*/
struct RunState {
    // Weak, because a shared pointer to itself would keep the state alive for ever. attach_drill()
    // fills it in, and the hooks lock it to give each proxy a share in the state.
    std::weak_ptr< RunState > self;
    vesk::EpisodeTrainer * trainer = nullptr; //!< set while the run is under way
    py::object setup_fn;                      //!< the drill's bound methods
    py::object cycle_fn;                      //!< None when the drill has no on_cycle
    py::object end_fn;                        //!< None when the drill has no on_episode_end
    py::object cycle_proxy;                   //!< reused from cycle to cycle while nobody else holds it
    // True while a hook is inside Python. world(), records() and stop() ask it whether the loop is
    // paused in a callback; between callbacks the loop runs without the GIL and may be changing
    // the data they want to read.
    bool in_callback = false;
    // Set by keep() and not cleared again in this state, so one exception silences the drill for
    // the rest of the run. A new attach makes a new RunState, which starts with false.
    bool failed = false;
    bool stopped = false; //!< the drill called stop()
    std::unique_ptr< py::error_already_set > error;
    //! the kinds of calls into Python, counted and timed apart
    enum Kind { SETUP, CYCLE, OUTCOME, END, KINDS };
    // The names stand in the order of the Kind enumerators, because pythonProfile() uses the same
    // index for the name, the count and the time. A new kind goes before KINDS in the enum and at
    // the same place here.
    static constexpr const char * KIND_NAMES[KINDS] = { "setup", "on_cycle", "outcome", "on_episode_end" };
    long python_calls[KINDS] = {};
    double python_seconds[KINDS] = {}; //!< from taking the GIL for a call to giving it back
    std::vector< vesk::EpisodeRecord > records;

    /*!
      \brief calls into Python with the GIL.  An exception ends the run:
      it is kept to be raised again when the run returns, and nothing more
      is called.
    */
    template < typename F >
    void call( const Kind kind, F && f )
    {
        // Tested before the GIL is taken, so after a failure the hooks the trainer still calls
        // cost next to nothing and are not counted as calls.
        if ( failed )
        {
            return;
        }
        // the time of the call, taking and giving back the GIL included
        struct Clock {
            double & total;
            std::chrono::steady_clock::time_point start;
            ~Clock() { total += std::chrono::duration< double >( std::chrono::steady_clock::now() - start ).count(); }
        } clock{ python_seconds[kind], std::chrono::steady_clock::now() };
        // Declared after the clock, so it is destroyed before it: the GIL is given back first and
        // the clock adds its time last. The wait for another Python thread to let go of the GIL is
        // therefore part of the total.
        py::gil_scoped_acquire gil;
        ++python_calls[kind];
        // The old value is put back at the end instead of plain false, so a call made within
        // another call does not close the outer callback's access to the world model.
        const bool outer = in_callback;
        in_callback = true;
        try
        {
            f();
        }
        catch ( py::error_already_set & e )
        {
            // No exception may travel on into the trainer's loop, so each kind ends up in keep().
            // The order of the handlers matters: error_already_set and builtin_exception both
            // derive from std::exception, and the last handler would reduce a TypeError to a
            // RuntimeError if it came first.
            keep( std::move( e ) );
        }
        catch ( const py::builtin_exception & e )
        {
            // A py::type_error or py::value_error thrown by the converters is so far a C++ object
            // only. set_error() makes it the current Python error, which the error_already_set
            // built on the next line then fetches.
            e.set_error();
            keep( py::error_already_set() );
        }
        catch ( const std::exception & e )
        {
            PyErr_SetString( PyExc_RuntimeError, e.what() );
            keep( py::error_already_set() );
        }
        in_callback = outer;
    }

    // Stores the first exception and asks the trainer to stop; a later one is dropped, since it is
    // likely a consequence of the first. The stop is a request: control still goes back through
    // the hook to the loop. The GIL must be held, because the stored object owns Python
    // references.
    void keep( py::error_already_set && e )
    {
        if ( ! error )
        {
            error.reset( new py::error_already_set( std::move( e ) ) );
        }
        failed = true;
        if ( trainer )
        {
            trainer->stop();
        }
    }

    //! the world model, readable only inside a callback of the run
    const vesk::GlobalWorldModel & world( const char * what ) const
    {
        // The two refusals differ for the user: the trainer pointer is null once the drill is
        // detached, so a world object kept after the run gets the first message. One used during
        // the run but between callbacks, for example from another Python thread, gets the second.
        if ( ! trainer )
        {
            raise_runtime( std::string( what ) + ": the run has ended; the world model is gone" );
        }
        if ( ! in_callback )
        {
            raise_runtime( std::string( what ) + ": the world model is readable only inside a callback of the drill" );
        }
        return trainer->world();
    }
};

void
checkSharedStateReadable( const char * what )
{
    // Passes at once when no run is under way or when the run is inside a callback. In the
    // remaining case the loop is working without the GIL, so holding the GIL would not keep the
    // shared data still.
    if ( g_active && ! g_active->in_callback )
    {
        raise_runtime( std::string( what )
                       + " cannot be read from another thread while a run is under way; "
                         "read it in a callback of the drill or after the run" );
    }
}

//
// the objects callbacks receive
//

//! the world model of the run
class WorldProxy {
private:
    // Shared ownership keeps the RunState in memory as long as a script holds the object. Used
    // after the run, it finds a state with a null trainer and raises, instead of following a
    // dangling pointer.
    std::shared_ptr< RunState > M_state;

public:
    explicit WorldProxy( std::shared_ptr< RunState > state )
        : M_state( std::move( state ) )
    { }

    // The checks run at each access and no reference to the model is stored, so a world object
    // kept from one callback works again in the next one of the same run.
    const vesk::GlobalWorldModel & world() const { return M_state->world( "world" ); }
};

//! what setup() works with
class SetupProxy {
private:
    // Borrowed from the trainer for one setup() call. release() sets it to null at the end of that
    // call, and a script that kept the object then gets an error.
    vesk::EpisodeSetup * M_setup;
    std::shared_ptr< RunState > M_state;

public:
    SetupProxy( vesk::EpisodeSetup * setup, std::shared_ptr< RunState > state )
        : M_setup( setup ),
          M_state( std::move( state ) )
    { }

    void release() { M_setup = nullptr; }

    vesk::EpisodeSetup & setup() const
    {
        if ( ! M_setup ) raise_runtime( "this setup object is only valid during the setup() call that received it" );
        return *M_setup;
    }
    // An EpisodeSetup is also an EpisodeCommands, so going through setup() gives the commands the
    // same check: a move_ball() on a kept object raises.
    vesk::EpisodeCommands & commands() const { return setup(); }
    const std::shared_ptr< RunState > & state() const { return M_state; }
};

//! what on_cycle() works with
class CycleProxy {
private:
    vesk::EpisodeCycle * M_cycle = nullptr;
    std::shared_ptr< RunState > M_state;

public:
    // end() only notes its request in these three members. PyDrill::onCycle() carries it out after
    // the Python function has returned, so an on_cycle() that calls end() and then raises does not
    // end the episode with that label.
    std::string end_label;
    vesk::EpisodePlayer end_who;
    bool end_asked = false;

    explicit CycleProxy( std::shared_ptr< RunState > state )
        : M_state( std::move( state ) )
    { }

    // The proxy is reused from cycle to cycle, so the old request has to go. Without the reset, an
    // end() asked for in one cycle would be carried out again in the next.
    void bind( vesk::EpisodeCycle * cycle )
    {
        M_cycle = cycle;
        end_asked = false;
        end_label.clear();
        end_who = vesk::EpisodePlayer();
    }
    void release() { M_cycle = nullptr; }

    vesk::EpisodeCycle & cycle() const
    {
        if ( ! M_cycle ) raise_runtime( "this cycle object is only valid during the on_cycle() call that received it" );
        return *M_cycle;
    }
    vesk::EpisodeCommands & commands() const { return cycle(); }
    // The view is reached through cycle(), so a kept cycle object cannot read the episode either.
    const vesk::EpisodeView & view() const { return cycle().view(); }
    const std::shared_ptr< RunState > & state() const { return M_state; }
};

//! what a Python outcome function sees
class ViewProxy {
private:
    const vesk::EpisodeView * M_view;
    std::shared_ptr< RunState > M_state;

public:
    ViewProxy( const vesk::EpisodeView * view, std::shared_ptr< RunState > state )
        : M_view( view ),
          M_state( std::move( state ) )
    { }

    void release() { M_view = nullptr; }

    const vesk::EpisodeView & view() const
    {
        if ( ! M_view ) raise_runtime( "this view is only valid during the outcome test's call that received it" );
        return *M_view;
    }
    const std::shared_ptr< RunState > & state() const { return M_state; }
};

//! releases a callback's object however the call ends
template < typename Proxy >
struct Release {
    // The hooks declare their Release after the py::object that holds the proxy, so it is
    // destroyed first: the proxy still exists when release() is called on it. Being a destructor,
    // it also runs when the Python function raises.
    Proxy * proxy;
    ~Release() { proxy->release(); }
};

//
// the drill
//

/*!
  \class PyDrill
  \brief the C++ side of vesk.Drill: every hook goes to the run's Python
  callbacks, with the GIL taken for the call only.
*/
class PyDrill : public vesk::Drill {
public:
    // Not owned: the Run or the DrillHandle holds the state. attach_drill() sets the pointer and
    // detach_drill() clears it, and until then it also marks the drill as taken, so a second run
    // with the same drill is refused.
    RunState * M_run = nullptr; //!< set while the drill runs

    PyDrill( std::string name, long cycle_limit )
        : vesk::Drill( std::move( name ), cycle_limit )
    { }

    // onCycle() calls cycle_fn without testing it, so the hook may be on only while that method is
    // set. attach_drill() keeps the two together and detach_drill() turns the hook off again.
    void setCycleHook( const bool on ) { enableCycleHook( on ); }

    // Called by the trainer without the GIL. Outside a run M_run is null and nothing happens.
    // Python owns the proxy from the cast on, so a script may keep it; it is then an empty shell,
    // because Release has cleared its pointer to the setup.
    void setup( vesk::EpisodeSetup & s ) override
    {
        RunState * run = M_run;
        if ( ! run ) return;
        run->call( RunState::SETUP, [&] {
            auto * proxy = new SetupProxy( &s, run->self.lock() );
            py::object obj = py::cast( proxy, py::return_value_policy::take_ownership );
            Release< SetupProxy > release{ proxy };
            run->setup_fn( obj );
        } );
    }

    void onCycle( vesk::EpisodeCycle & c ) override
    {
        RunState * run = M_run;
        if ( ! run ) return;
        run->call( RunState::CYCLE, [&] {
            // one object serves every cycle unless the drill kept it
            if ( ! run->cycle_proxy || run->cycle_proxy.ref_count() > 1 )
            {
                // A count above 1 means that the drill stored the object of an earlier cycle. That
                // one stays released and a fresh proxy takes its place; reusing it would bring the
                // stored object back to life. With a count of 1 the run holds the sole reference,
                // and no object is made for this cycle.
                run->cycle_proxy =
                    py::cast( new CycleProxy( run->self.lock() ), py::return_value_policy::take_ownership );
            }
            py::object obj = run->cycle_proxy;
            CycleProxy * proxy = obj.cast< CycleProxy * >();
            // Binding comes first and Release is set up right after it, so the proxy points at
            // this cycle for exactly the length of the Python call.
            proxy->bind( &c );
            Release< CycleProxy > release{ proxy };
            run->cycle_fn( obj );
            if ( proxy->end_asked )
            {
                // only a call that returned normally ends the episode
                c.end( proxy->end_label, proxy->end_who );
            }
        } );
    }

    void onEpisodeEnd( const vesk::EpisodeRecord & r ) override
    {
        RunState * run = M_run;
        if ( ! run ) return;
        // Stored before the callback runs, so run.records read inside on_episode_end() already
        // holds the episode that just ended, and it is kept even if the callback raises.
        run->records.push_back( r );
        if ( run->end_fn )
        {
            // Python gets a copy of its own, since the record passed in is a reference that
            // belongs to the trainer. A script may therefore keep the object after the call.
            run->call( RunState::END, [&] { run->end_fn( py::cast( vesk::EpisodeRecord( r ) ) ); } );
        }
    }
};

namespace {

//! an outcome test held by Python as well as by the drill
class SharedOutcome : public vesk::OutcomeTest {
private:
    // The drill wants sole ownership of its tests, while the Python object of the test holds a
    // share of its own. This wrapper is what the drill owns and it forwards to the shared test, so
    // a test added to two drills is one object with one state.
    std::shared_ptr< vesk::OutcomeTest > M_test;

public:
    // The label is read from the pointer in the base initialiser, which runs before the member
    // initialiser moves the pointer away.
    explicit SharedOutcome( std::shared_ptr< vesk::OutcomeTest > test )
        : vesk::OutcomeTest( test->label() ),
          M_test( std::move( test ) )
    { }

    // Passed on because the inner test may carry state from one episode to the next; the wrapper
    // itself has none.
    void reset() override { M_test->reset(); }
    bool test( const vesk::EpisodeView & view, vesk::EpisodePlayer & who ) override
    {
        return M_test->test( view, who );
    }
};

//! an outcome test that is a Python function of the view
class PyFunctionTest : public vesk::OutcomeTest {
private:
    py::object M_function;

public:
    PyFunctionTest( std::string label, py::object function )
        : vesk::OutcomeTest( std::move( label ) ),
          M_function( std::move( function ) )
    { }

    const py::object & function() const { return M_function; }

    // A test does not know which drill it was added to, so it finds the run through g_active,
    // which is unambiguous because runs go one at a time. Without a run it reports that the
    // outcome does not hold.
    bool test( const vesk::EpisodeView & view, vesk::EpisodePlayer & who ) override
    {
        RunState * run = g_active;
        if ( ! run ) return false;
        bool result = false;
        run->call( RunState::OUTCOME, [&] {
            auto * proxy = new ViewProxy( &view, run->self.lock() );
            py::object obj = py::cast( proxy, py::return_value_policy::take_ownership );
            Release< ViewProxy > release{ proxy };
            py::object r = M_function( obj );
            // None and False mean "not yet" and True ends the episode without naming a player. The
            // test is for a real bool, so a function returning 1 or an empty list gets the
            // TypeError below instead of being read by its truth value.
            if ( r.is_none() || PyBool_Check( r.ptr() ) )
            {
                result = ( r.ptr() == Py_True );
                return;
            }
            // A pair such as (LEFT, 7) ends the episode and names player 7 of the left side. who
            // is converted before result is set, so a bad pair such as (LEFT, 12) raises and
            // leaves the outcome unreported.
            if ( py::isinstance< PlayerValue >( r ) || PyTuple_Check( r.ptr() ) )
            {
                who = toEpisodePlayer( r, ( "the result of outcome '" + label() + "'" ).c_str() );
                result = true;
                return;
            }
            throw py::type_error( "the function of outcome '" + label()
                                  + "' must return a bool, a "
                                    "vesk.Player or a (side, unum) pair, not "
                                  + typeName( r ) );
        } );
        // An exception leaves result false, and a run that has failed does not report an outcome
        // from a Python function.
        return result && ! run->failed;
    }
};

std::string
toLabel( py::handle obj, const char * what = "label" )
{
    const std::string label = toString( obj, what );
    // toString() has already refused NUL characters; line breaks are refused here, both the
    // carriage return and the newline.
    if ( label.find_first_of( "\r\n" ) != std::string::npos )
    {
        throw py::value_error( std::string( what ) + " must be one line" );
    }
    return label;
}

//! the name of a drawn or recorded value: one line, not empty, not a column of every record
std::string
toValueName( py::handle obj )
{
    const std::string name = toLabel( obj, "name" );
    if ( name.empty() )
    {
        throw py::value_error( "name must not be empty" );
    }
    // A drawn value is kept under its name beside the fixed columns of a record, so a name equal
    // to one of those columns would stand for two different things.
    if ( vesk::isRecordColumn( name ) )
    {
        throw py::value_error( "name '" + name + "' is a column of every record; give the value another name" );
    }
    return name;
}

//
// the parts that setup(), on_cycle() and outcome functions share
//

template < typename Proxy >
const vesk::GlobalWorldModel &
world_of( const Proxy & p )
{
    return p.state()->world( "world" );
}

// Binds the commands once for both SetupProxy and CycleProxy, which need commands() and state()
// for this. Arguments arrive as plain Python objects and go through the converters of
// conversions.cpp, so a wrong one raises an error that names the argument. commands() throws when
// the proxy has been released, so a kept object cannot send anything.
template < typename Proxy, typename Class >
void
def_commands( Class & cls )
{
    cls.def(
           "move_ball",
           []( const Proxy & p, py::object pos, py::object vel ) {
               return p.commands().moveBall( toVector( pos, "pos" ),
                                             vel.is_none() ? vesk::Vector2D() : toVector( vel, "vel" ) );
           },
           "pos"_a, "vel"_a = py::none(), "Puts the ball at pos with velocity vel (at rest by default)." )
        .def(
            "move_player",
            []( const Proxy & p, py::object side, py::object unum, py::object pos, py::object body ) {
                // Each argument is converted before the command is called, so a bad unum or
                // position raises and nothing is sent for this player.
                const vesk::SideID s = toSide( side, "side" );
                const int u = static_cast< int >( toInt( unum, "unum", 1, 11 ) );
                const vesk::Vector2D at = toVector( pos, "pos" );
                // A body left out picks the overload without an angle instead of passing 0, since
                // 0 degrees would be a direction of its own.
                if ( body.is_none() ) return p.commands().movePlayer( s, u, at );
                return p.commands().movePlayer( s, u, at, vesk::AngleDeg( toDouble( body, "body" ) ) );
            },
            "side"_a, "unum"_a, "pos"_a, "body"_a = py::none(),
            "Moves player unum of that side to pos, turned to body (degrees) if given." )
        .def(
            "change_mode",
            []( const Proxy & p, py::object mode ) { return p.commands().changeMode( toPlayMode( mode, "mode" ) ); },
            "mode"_a, "Changes the play mode, by the server's text: 'play_on', 'free_kick_l' ..." )
        .def(
            "recover", []( const Proxy & p ) { return p.commands().recover(); }, "Restores every player's stamina." )
        .def(
            "say",
            []( const Proxy & p, py::object message ) { return p.commands().say( toString( message, "message" ) ); },
            "message"_a )
        .def( "kick_off", []( const Proxy & p ) { return p.commands().kickOff(); } )
        .def( "look", []( const Proxy & p ) { return p.commands().look(); } )
        .def( "check_ball", []( const Proxy & p ) { return p.commands().checkBall(); } )
        .def( "team_names", []( const Proxy & p ) { return p.commands().teamNames(); } )
        .def(
            "ear", []( const Proxy & p, py::object on ) { return p.commands().ear( toBool( on, "on" ) ); },
            "on"_a = true )
        .def(
            "eye", []( const Proxy & p, py::object on ) { return p.commands().eye( toBool( on, "on" ) ); },
            "on"_a = true, "The whole-field view; with it off no episode is observed any more." )
        .def(
            "change_player_type",
            []( const Proxy & p, py::object side, py::object unum, py::object type ) {
                return p.commands().changePlayerType(
                    toSide( side, "side" ), static_cast< int >( toInt( unum, "unum", 1, 11 ) ),
                    static_cast< vesk::HeteroID >( toInt( type, "type", 0, INT_MAX ) ) );
            },
            "side"_a, "unum"_a, "type"_a,
            "Gives the player another of the announced player types (False when the id is not one)." )
        .def(
            "compression",
            []( const Proxy & p, py::object level ) {
                // The range is that of zlib's levels: 0 stores without compressing, 9 compresses
                // hardest and -1 is zlib's own default.
                return p.commands().compression( static_cast< int >( toInt( level, "level", -1, 9 ) ) );
            },
            "level"_a,
            "Asks the server to compress what both sides send.  Once a run: at each confirmation the "
            "trainer starts its zlib streams anew while the server goes on with its own." )
        .def_property_readonly( "world",
                                []( const Proxy & p ) {
                                    // Called for its check alone: a setup or cycle object kept
                                    // after its call raises here and does not hand out a new world
                                    // object.
                                    p.commands();
                                    return WorldProxy( p.state() );
                                } )
        .def_property_readonly(
            "our_side", []( const Proxy & p ) { return p.commands().ourSide(); },
            "the side of the run's team_name (LEFT when that team is not on the field)" )
        .def_property_readonly( "their_side", []( const Proxy & p ) { return p.commands().theirSide(); } )
        .def(
            "team_name",
            []( const Proxy & p, py::object side ) { return p.commands().teamName( toSide( side, "side" ) ); },
            "side"_a )
        .def(
            "goalie",
            []( const Proxy & p, py::object side ) -> py::object {
                // The pointer is null when the model shows no goalie for that side, and Python
                // gets None for it.
                const vesk::GlobalPlayerObject * g = p.commands().goalie( toSide( side, "side" ) );
                if ( ! g ) return py::none();
                return py::cast( PlayerValue( world_of( p ), *g ) );
            },
            "side"_a, "The goalie of the side as the world model shows it, or None." );
}

py::object
last_kicker( const vesk::EpisodePlayer & p )
{
    // The result has the form an outcome function may return, so a function can simply return
    // view.last_kicker: None lets the episode go on, and (RIGHT, 4) ends it with that player.
    if ( ! p.known() ) return py::none();
    return py::make_tuple( p.side, p.unum );
}

// Binds the read-only side of an episode for both CycleProxy and ViewProxy, which need view() and
// state() for this. Each property asks view() again and so repeats the validity check; nothing is
// read in advance, and a property the drill does not touch costs nothing.
template < typename Proxy, typename Class >
void
def_view( Class & cls )
{
    cls.def_property_readonly(
           "index", []( const Proxy & p ) { return p.view().index(); }, "the episode's number, from 1" )
        .def_property_readonly(
            "cycles", []( const Proxy & p ) { return p.view().cycles(); }, "server cycles since the episode began" )
        .def_property_readonly(
            "steps", []( const Proxy & p ) { return p.view().steps(); },
            "see_global messages observed in the episode, 1 at the first" )
        .def_property_readonly( "time", []( const Proxy & p ) { return p.view().time(); } )
        .def_property_readonly( "start_time", []( const Proxy & p ) { return p.view().startTime(); } )
        .def_property_readonly( "ball_pos", []( const Proxy & p ) { return p.view().ballPos(); } )
        .def_property_readonly( "ball_vel", []( const Proxy & p ) { return p.view().ballVel(); } )
        .def_property_readonly( "prev_ball_pos", []( const Proxy & p ) { return p.view().prevBallPos(); } )
        .def_property_readonly( "prev_ball_vel", []( const Proxy & p ) { return p.view().prevBallVel(); } )
        .def_property_readonly( "start_ball_pos", []( const Proxy & p ) { return p.view().startBallPos(); } )
        .def_property_readonly(
            "referee_spoke", []( const Proxy & p ) { return p.view().refereeSpoke(); },
            "whether the referee announced a play mode since the episode began" )
        .def_property_readonly( "game_mode", []( const Proxy & p ) { return GameModeValue( p.view().gameMode() ); } )
        .def_property_readonly(
            "kickable", []( const Proxy & p ) { return playersOf( p.view().world(), p.view().kickable() ); },
            "the players who can kick the ball, nearest first" )
        .def_property_readonly(
            "last_kicker", []( const Proxy & p ) { return last_kicker( p.view().lastKicker() ); },
            "(side, unum) of the last player who could kick the ball, or None" )
        .def_property_readonly(
            "goal_crossed", []( const Proxy & p ) { return p.view().goalCrossed(); },
            "LEFT / RIGHT: the ball went into that goal since the last observation" )
        .def_property_readonly( "ball_left_field", []( const Proxy & p ) { return p.view().ballLeftField(); } );
}

//
// the run
//

/*!
  Installs the run's handlers of SIGINT and SIGTERM in the main thread: the
  C++ loop ends at once and the trainer leaves the server.  SIGINT reaches
  Python as if it had come to its own handler (KeyboardInterrupt); it is
  left alone when it is ignored or kills the process.  SIGTERM is left
  alone when ignored; otherwise it is given back to its old disposition
  once the run has ended cleanly (resend()): a program that does not
  handle it still dies of it, after the "(bye)".
*/
class SignalGuard {
private:
    // The dispositions found before the run. They are put back only when the matching flag below
    // is true, because install() may have filled one in and still have left the signal alone.
    struct sigaction M_old_int;
    struct sigaction M_old_term;
    bool M_int_installed = false;
    bool M_term_installed = false;

    // Two receivers need the signal: interrupt() makes the C++ loop leave, and the Python call
    // marks SIGINT as pending for Python's own handler. That handler does not run here but later,
    // at the latest when Run::run() calls PyErr_CheckSignals(). Both steps have to be fit for a
    // signal handler, so nothing that allocates or takes a lock belongs here.
    static void handleInt( int sig )
    {
        vesk::BasicClient::interrupt( sig );
#if PY_VERSION_HEX >= 0x030A0000
        PyErr_SetInterruptEx( SIGINT );
#else
        PyErr_SetInterrupt();
#endif
    }

    static void handleTerm( int sig )
    {
        vesk::BasicClient::interrupt( sig );
    }

    // Returns true only if the handler is now in place. Called with keep_default true for SIGINT,
    // so a process that dies of Ctrl-C goes on doing so, and false for SIGTERM, where the default
    // disposition is replaced to let the trainer leave first.
    static bool install( const int sig, void ( *handler )( int ), struct sigaction * old, const bool keep_default )
    {
        // A null action only asks for the current disposition. It has to be known before anything
        // is changed, because the answer decides whether to change it.
        if ( ::sigaction( sig, nullptr, old ) != 0 )
        {
            return false;
        }
        // sa_handler means something only without SA_SIGINFO; with that flag the handler is in
        // sa_sigaction, which may share its storage. A handler of that kind is neither "ignore"
        // nor "default", so it is replaced and later put back.
        if ( ! ( old->sa_flags & SA_SIGINFO )
             && ( old->sa_handler == SIG_IGN || ( keep_default && old->sa_handler == SIG_DFL ) ) )
        {
            // ignored, or left to kill the process: as the user wants
            return false;
        }
        struct sigaction action;
        std::memset( &action, 0, sizeof( action ) );
        // The flags stay 0, so SA_RESTART is off: a system call that waits when the signal comes
        // returns with EINTR instead of being resumed.
        action.sa_handler = handler;
        sigemptyset( &action.sa_mask );
        return ::sigaction( sig, &action, nullptr ) == 0;
    }

public:
    SignalGuard()
    {
        py::module_ threading = py::module_::import( "threading" );
        // Python runs its signal handlers in the main thread. When the run is started from another
        // thread nothing is installed, both flags stay false and restore() has nothing to do.
        if ( ! threading.attr( "main_thread" )().is( threading.attr( "current_thread" )() ) )
        {
            return;
        }
        M_int_installed = install( SIGINT, &SignalGuard::handleInt, &M_old_int, true );
        M_term_installed = install( SIGTERM, &SignalGuard::handleTerm, &M_old_term, false );
    }

    ~SignalGuard()
    {
        restore();
    }

    // May be called more than once: each flag is cleared with its signal, so the destructor does
    // nothing after an explicit restore(). On an exception the destructor is what puts the
    // handlers back.
    void restore()
    {
        if ( M_int_installed )
        {
            ::sigaction( SIGINT, &M_old_int, nullptr );
            M_int_installed = false;
        }
        if ( M_term_installed )
        {
            ::sigaction( SIGTERM, &M_old_term, nullptr );
            M_term_installed = false;
        }
    }

    //! gives a SIGTERM that ended the run to its old disposition (which may end the process)
    static void resend( const int sig )
    {
        // Must come after restore(): raised earlier, the signal would land in handleTerm() again
        // and go no further. SIGINT is not raised again, because handleInt() has already passed it
        // to Python.
        if ( sig == SIGTERM )
        {
            ::raise( SIGTERM );
        }
    }
};

//! whether the drill's class defines the method itself, not only the base class
bool
defines( const py::object & drill, const char * name )
{
    // Looks the name up on the class and compares it with the base's own function: a subclass that
    // does not override it inherits the identical object. Setting on_cycle = None in the class
    // counts as not defined, and a function assigned to the instance, as in self.on_cycle = f, is
    // not seen.
    const py::object own = py::getattr( py::type::of( drill ), name );
    return ! own.is_none() && ! own.is( py::getattr( py::type::of< PyDrill >(), name ) );
}

//! a drill without setup() has no episodes: refused with a TypeError
void
require_setup( const py::object & drill )
{
    if ( ! defines( drill, "setup" ) )
    {
        throw py::type_error( "the drill " + typeName( drill ) + " must define setup(self, s): how an episode begins" );
    }
}

/*!
  \brief ties the drill to a trainer for a run: the trainer's hooks call
  the drill's methods (the hooks it does not define stay off) through
  the state returned, which is the process's run under way
*/
std::shared_ptr< RunState >
attach_drill( PyDrill & d, const py::object & obj, vesk::EpisodeTrainer & trainer )
{
    std::shared_ptr< RunState > state = std::make_shared< RunState >();
    state->self = state;
    state->trainer = &trainer;
    // These are bound methods, each with a reference to the drill object. Looking them up can
    // raise, so it is done before the drill and g_active are marked as running further down; a
    // failure then leaves nothing to undo.
    state->setup_fn = obj.attr( "setup" );
    if ( defines( obj, "on_cycle" ) ) state->cycle_fn = obj.attr( "on_cycle" );
    if ( defines( obj, "on_episode_end" ) ) state->end_fn = obj.attr( "on_episode_end" );
    // With no on_cycle() in the subclass the cycle hook stays off, and the cycles of an episode do
    // not take the GIL for it.
    d.setCycleHook( static_cast< bool >( state->cycle_fn ) );
    d.M_run = state.get();
    g_active = state.get();
    return state;
}

//! unties the drill from its run; what the run recorded stays in the state
void
detach_drill( PyDrill & d, RunState & state )
{
    // Compared first, so that detaching one state cannot clear the mark of another run.
    if ( g_active == &state ) g_active = nullptr;
    d.M_run = nullptr;
    d.setCycleHook( false );
    // With a null trainer the kept proxies answer that the run has ended, and a late keep() does
    // not reach for a trainer that may be gone.
    state.trainer = nullptr;
    // The state lives on in the Run or the handle, so without this the bound methods would keep
    // the drill object alive with it. Dropping Python references needs the GIL, so the caller must
    // hold it. The records, a kept exception and the call counts stay.
    state.setup_fn = py::object();
    state.cycle_fn = py::object();
    state.end_fn = py::object();
    state.cycle_proxy = py::object();
}

} // namespace

/*!
  \class Run
  \brief one run of a drill: its options, checked when it is made, and
  what it gave once run() has returned (also after an exception).
*/
class Run {
private:
    // Keeps the Python drill alive for as long as the Run exists; M_drill is a plain pointer into
    // that object and relies on it.
    py::object M_drill_obj;
    PyDrill * M_drill;

    // options
    vesk::TrainerOptions M_trainer_options;
    vesk::EpisodeOptions M_options;
    py::object M_standin_spec;
    bool M_log = false;
    bool M_print_summary = false;

    // what happened
    std::shared_ptr< RunState > M_state;
    // Started is set before the server is contacted and finished after the loop is over. A run
    // that fails in between leaves started true and finished false, so it cannot be tried again
    // and its results cannot be asked for.
    bool M_started = false;
    bool M_finished = false;
    vesk::EpisodeSummary M_summary;
    bool M_has_summary = false;
    // Filled in one go after the loop. During the run the finished episodes are in
    // M_state->records, and records() picks the right one of the two.
    py::list M_records;
    long M_seed_used = -1;
    bool M_interrupted = false;
    bool M_registered = false;
    std::string M_end_reason;
    std::string M_end_message;
    std::string M_end_cause;
    bool M_complete = false;
    // A flag of its own, because an empty cache can also mean that the file was read and held no
    // trajectory.
    bool M_trajectories_read = false;
    std::vector< vesk::TrajectoryData > M_trajectory_cache;
    std::string M_server;

public:
    // Checks the options as far as possible before anything runs, so a misspelt keyword shows up
    // when the Run is made. A keyword is tried as one of the three names handled here, then in the
    // trainer's table, then in the episode layer's; setOption() returns false for a name its table
    // does not have, and that is what leads to the next one.
    Run( py::object drill, py::kwargs options )
        : M_drill_obj( drill ),
          M_drill( nullptr ),
          M_standin_spec( py::none() )
    {
        if ( ! py::isinstance< PyDrill >( drill ) )
        {
            throw py::type_error( "the drill must be a vesk.Drill, not " + typeName( drill ) );
        }
        M_drill = drill.cast< PyDrill * >();

        bool host_given = false;
        bool port_given = false;
        for ( const auto & item : options )
        {
            const std::string key = py::str( item.first );
            py::handle v = item.second;
            if ( key == "standin" )
                M_standin_spec = py::reinterpret_borrow< py::object >( v );
            else if ( key == "log" )
                M_log = toBool( v, "log" );
            else if ( key == "print_summary" )
                M_print_summary = toBool( v, "print_summary" );
            else if ( setOption( vesk::TrainerOptions::table(), M_trainer_options, key, v ) )
            {
                // The two flags record that the keyword was given, not what it said:
                // host='localhost' together with standin=True is refused even though it equals the
                // default.
                host_given = host_given || key == "host";
                port_given = port_given || key == "port";
            }
            else if ( ! setOption( vesk::EpisodeOptions::table(), M_options, key, v ) )
            {
                // The names from all three sources are collected for the error message only, so a
                // correct call does not build this list.
                std::vector< std::string > names = { "standin", "log", "print_summary" };
                appendOptionNames( vesk::TrainerOptions::table(), names );
                appendOptionNames( vesk::EpisodeOptions::table(), names );
                raiseUnknownOption( "run option", key, names );
            }
        }
        // Run after the loop because it looks at both sets of options together, and the order of
        // the keywords is the caller's.
        raiseOptionError( vesk::EpisodeOptions::check( M_trainer_options, M_options ) );

        if ( ! M_standin_spec.is_none()
             && ! ( PyBool_Check( M_standin_spec.ptr() ) && M_standin_spec.ptr() == Py_False ) )
        {
            if ( host_given || port_given )
            {
                throw py::value_error( "give either standin or host and port, not both" );
            }
            const bool ok = ( M_standin_spec.ptr() == Py_True || PyList_Check( M_standin_spec.ptr() )
                              || PyTuple_Check( M_standin_spec.ptr() ) || PyDict_Check( M_standin_spec.ptr() )
                              || py::isinstance< StandIn >( M_standin_spec ) );
            if ( ! ok )
            {
                throw py::type_error( "standin must be True, a list of the server's options, a dict of "
                                      "StandIn options or a vesk.StandIn, not "
                                      + typeName( M_standin_spec ) );
            }
        }
        else
        {
            M_standin_spec = py::none();
        }
    }

    //! runs the episodes; the object itself, for chaining
    void run()
    {
        if ( M_started )
        {
            raise_runtime( "a Run runs once; make a new one for another run" );
        }
        // A callback of the running drill could otherwise start a second run, and g_active, which
        // the Python outcome tests use to find their run, would then point at the wrong one.
        if ( g_active )
        {
            raise_runtime( "another run is under way in this process; runs go one at a time" );
        }
        if ( M_drill->M_run )
        {
            raise_runtime( "the drill is already running" );
        }

        // the drill's methods: setup() is required, the hooks are called
        // only when the drill defines them
        require_setup( M_drill_obj );
        // Something must be able to end an episode: an outcome test, a limit of the drill or of
        // the run, or an on_cycle() that may call end(). A drill made with cycle_limit=0 and no
        // outcome is accepted if the run is given cycle_limit=30.
        if ( M_drill->outcomeTests().empty() && M_drill->cycleLimit() <= 0 && M_options.cycle_limit <= 0
             && ! defines( M_drill_obj, "on_cycle" ) )
        {
            throw py::value_error( "the drill " + M_drill->name()
                                   + " has no outcome test, no cycle limit and no "
                                     "on_cycle(): its episodes would never end" );
        }

        // Done before a server is started or contacted, so an output path that cannot be written
        // costs no episodes. The checks create nothing, so a later check that fails leaves no
        // empty files behind.
        checkWritable( M_options.results, "results" );
        checkWritable( M_options.svg, "svg" );
        checkWritable( M_options.trajectories, "trajectories" );
        checkWritable( M_options.html, "html" );

        // The refusals above leave the Run as it was: after creating a missing directory the
        // caller may call run() again. From this line on the Run is used up, whatever happens.
        M_started = true;

        // the stand-in, when the run starts its own
        std::shared_ptr< StandIn > own_standin;
        // standin is the server to play on, whoever made it. own_standin is set only when this run
        // made it, and it alone decides whether the server is stopped at the end: a StandIn handed
        // in by the caller goes on running for the next run.
        std::shared_ptr< StandIn > standin;
        if ( ! M_standin_spec.is_none() )
        {
            if ( py::isinstance< StandIn >( M_standin_spec ) )
            {
                standin = M_standin_spec.cast< std::shared_ptr< StandIn > >();
            }
            else
            {
                // Made through the Python class, so its arguments are checked as in a call from a
                // script. A dict becomes keyword arguments and a list or tuple positional ones:
                // standin=['--sync'] is the same as StandIn('--sync').
                py::object cls_standin = py::module_::import( "vesk" ).attr( "StandIn" );
                py::object made;
                if ( M_standin_spec.ptr() == Py_True )
                    made = cls_standin();
                else if ( PyDict_Check( M_standin_spec.ptr() ) )
                    made = cls_standin( **M_standin_spec );
                else
                    made = cls_standin( *M_standin_spec );
                own_standin = made.cast< std::shared_ptr< StandIn > >();
                standin = own_standin;
            }
            if ( ! standin->running() )
            {
                raise_runtime( "the stand-in server is not running" );
            }
            M_trainer_options.host = standin->host();
            M_trainer_options.port = static_cast< int >( standin->port() );
        }
        M_server = M_trainer_options.host + ":" + std::to_string( M_trainer_options.port );
        struct StopStandIn {
            std::shared_ptr< StandIn > s;
            ~StopStandIn()
            {
                if ( s ) s->stop();
            }
        } stop_standin{ own_standin };

        // what the C++ side writes follows what Python wrote before
        py::module_ sys = py::module_::import( "sys" );
        // C++ and Python buffer their output separately, so lines printed earlier could otherwise
        // appear after the trainer's. A stream may be None in a process without a console, or be
        // replaced by an object that has no flush().
        for ( const char * stream : { "stdout", "stderr" } )
        {
            py::object s = sys.attr( stream );
            if ( ! s.is_none() && py::hasattr( s, "flush" ) ) s.attr( "flush" )();
        }

        // The summary is collected here and later written through sys.stdout, so it follows a
        // redirection made in Python, which std::cout would not notice.
        std::ostringstream summary_text;
        vesk::EpisodeTrainer trainer( *M_drill );
        trainer.setSummaryStream( &summary_text );
        if ( ! M_log )
        {
            // A null stream switches the log off. The lifecycle lines go as well only when
            // progress is "off" too; with log=False alone they stay.
            trainer.setCommandLog( nullptr );
            trainer.setReplyLog( nullptr );
            if ( M_options.progress == "off" )
            {
                // quiet: only warnings and errors
                trainer.setLifecycleLog( nullptr );
            }
        }

        // The last step with the GIL before the loop: from here on g_active is set and the drill's
        // hooks reach Python. The matching detach_drill() follows right after the block that runs
        // the loop.
        M_state = attach_drill( *M_drill, M_drill_obj, trainer );

        bool initialised = false;
        int signal_seen = 0;
        {
            // The order of these two lines matters: the guard's constructor imports a Python
            // module and so needs the GIL, which the next line gives up. At the end of the block
            // they go in reverse, the GIL being taken back before the guard is destroyed.
            SignalGuard signals;
            py::gil_scoped_release nogil;
            // The interrupt mark belongs to the process, not to a run. One left from before would
            // make the test after init() skip the loop.
            vesk::BasicClient::clearInterrupt();
            vesk::BasicClient client;
            initialised = trainer.init( &client, M_trainer_options, M_options );
            // A signal that came while the trainer was starting is honoured here, without entering
            // the loop for it.
            if ( initialised && vesk::BasicClient::interruptSignal() == 0 )
            {
                client.run( &trainer );
            }
            // Read before the cleanup below, so it says whether a signal cut the run short, not
            // whether one came while the run was being finished.
            M_interrupted = ( vesk::BasicClient::interruptSignal() != 0 );
            if ( M_interrupted )
            {
                // the loop left at once: leave the server as at any other end
                trainer.finalize();
            }
            // Called on each path, also when init() failed or a signal came, and after finalize()
            // in the interrupted case. The C++ output is flushed after it, so that it stands
            // before what Python prints next.
            trainer.finishRun();
            std::cout.flush();
            // Read a second time so that a SIGTERM arriving during the cleanup is still handed on.
            // The mark is then cleared for the next run, the old handlers go back, and only after
            // that is the signal raised again; it may end the process at that point.
            signal_seen = vesk::BasicClient::interruptSignal();
            vesk::BasicClient::clearInterrupt();
            signals.restore();
            SignalGuard::resend( signal_seen );
        }

        // what the run gave
        detach_drill( *M_drill, *M_state );
        M_summary = trainer.summary();
        M_has_summary = initialised;
        M_seed_used = static_cast< long >( trainer.seed() );
        M_registered = trainer.isRegistered();
        const std::string start_error = trainer.startError();
        // The records move into the Python list, and the emptied shells are cleared from the
        // state. The trainer pointer is null by now, so records() answers from M_records from here
        // on.
        for ( vesk::EpisodeRecord & r : M_state->records ) M_records.append( py::cast( std::move( r ) ) );
        M_state->records.clear();
        M_finished = true;

        if ( M_state->error && M_state->error->matches( PyExc_KeyboardInterrupt ) )
        {
            // Ctrl-C while the drill's own code ran
            M_interrupted = true;
        }
        typedef vesk::EpisodeTrainer::RunEnd RunEnd;
        const RunEnd end = trainer.runEnd();
        M_end_message = trainer.endMessage();
        M_end_cause = trainer.endCause();
        // The order is the precedence. An exception in a callback also stops the trainer, whose
        // own end could then read STOPPED, so the kept error is asked for before the stop. A
        // signal comes before both, and what the trainer reports decides only when none of the
        // three applies.
        if ( M_interrupted )
            M_end_reason = "interrupted";
        else if ( M_state->error )
            M_end_reason = "error";
        else if ( M_state->stopped || end == RunEnd::STOPPED )
            M_end_reason = "stopped";
        else if ( end == RunEnd::EPISODES )
            M_end_reason = "episodes";
        else if ( end == RunEnd::SETUP )
            M_end_reason = "setup";
        else if ( end == RunEnd::PLAYERS )
            M_end_reason = "players";
        else if ( end == RunEnd::WRITE_ERROR )
            M_end_reason = "write_error";
        else if ( end == RunEnd::DRILL_ERROR )
            M_end_reason = "error";
        else
            M_end_reason = "server";
        // With episodes=1000 a server that ends the game after 400 leaves the run incomplete. With
        // episodes=0 the end of the game is the expected end, provided the server had taken the
        // trainer at all.
        M_complete = ( M_end_reason == "episodes" || M_end_reason == "stopped"
                       || ( M_end_reason == "server" && M_options.episodes == 0 && M_registered ) );

        // Printed before any exception is raised below, so a run that was broken off still shows
        // the summary of the episodes it finished.
        if ( M_print_summary && initialised )
        {
            sys.attr( "stdout" ).attr( "write" )( summary_text.str() );
        }

        // An exception of the drill's own goes first, since the later conditions may only be its
        // consequences. It is moved out of the state, so the finished Run does not hold on to the
        // traceback and the frames it refers to.
        if ( M_state->error )
        {
            std::unique_ptr< py::error_already_set > error = std::move( M_state->error );
            throw py::error_already_set( *error );
        }
        // Runs the Python handlers of pending signals; the SIGINT marked in handleInt() becomes
        // KeyboardInterrupt here. If the program's own handler raises nothing the result is 0, and
        // run() goes on with interrupted set to true.
        if ( M_interrupted && PyErr_CheckSignals() != 0 )
        {
            // KeyboardInterrupt, or whatever the program's own SIGINT handler raised
            throw py::error_already_set();
        }
        if ( ! initialised )
        {
            raise_runtime( "the trainer did not start: " + start_error );
        }
        // The loop came to an end but the server never accepted the trainer. An interrupted run is
        // left out, because there the user gave up waiting and that is no connection error.
        if ( ! M_registered && ! M_interrupted )
        {
            const std::string why = trainer.registrationFailure();
            PyErr_SetString( PyExc_ConnectionError, ( "the server at " + M_server + " did not take the trainer: "
                                                      + ( why.empty() ? std::string( "no reply" ) : why ) )
                                                        .c_str() );
            throw py::error_already_set();
        }
        if ( end == RunEnd::WRITE_ERROR )
        {
            // the records so far stay in run.records; the file ends with the last good one
            PyErr_SetString( PyExc_OSError, M_end_cause.c_str() );
            throw py::error_already_set();
        }
    }

    py::object drill() const { return M_drill_obj; }

    //! the run's trajectories, read from its file once
    const std::vector< vesk::TrajectoryData > & trajectories( const char * what )
    {
        // The missing option is reported before the missing run, since running would not help:
        // without a path there will be no file to read.
        if ( M_options.trajectories.empty() )
        {
            throw py::value_error( std::string( what )
                                   + ": the run wrote no trajectories; run it with "
                                     "trajectories=PATH" );
        }
        if ( ! M_finished )
        {
            raise_runtime( std::string( what ) + ": the run has not run yet" );
        }
        if ( ! M_trajectories_read )
        {
            // The flag is set after the reading, so a file that could not be read is tried again
            // at the next call. Once it has been read the file is not looked at again, even if it
            // changes.
            M_trajectory_cache = readTrajectoryFile( M_options.trajectories );
            M_trajectories_read = true;
        }
        return M_trajectory_cache;
    }

    py::object trajectory( py::object index )
    {
        const long i = toInt( index, "index", 1, LONG_MAX );
        // Searches by the episode's own number, counted from 1, and not by position in the file; a
        // number that is not there raises IndexError.
        for ( const vesk::TrajectoryData & t : trajectories( "trajectory()" ) )
        {
            if ( t.index == i ) return trajectoryObject( t );
        }
        throw py::index_error( "trajectory(): the run has no episode " + std::to_string( i ) );
    }

    std::vector< vesk::EpisodeRecord > recordList() const
    {
        std::vector< vesk::EpisodeRecord > out;
        // Copies the records out of M_records. records() hands out that same list after the run,
        // so an entry the caller removes from it is missing from breakdown() and write_html() too.
        for ( py::handle r : M_records ) out.push_back( r.cast< const vesk::EpisodeRecord & >() );
        return out;
    }

    std::vector< std::string > outcomeOrder() const
    {
        std::vector< std::string > order;
        for ( const vesk::EpisodeSummary::Outcome & o : M_summary.outcomes() ) order.push_back( o.label );
        return order;
    }

    py::object breakdown( py::object name, py::object bins )
    {
        if ( ! M_finished ) raise_runtime( "breakdown(): the run has not run yet" );
        return breakdownObject( recordList(), toString( name, "name" ), toInt( bins, "bins", 1, INT_MAX ),
                                outcomeOrder() );
    }

    void writeHtml( py::object path, py::object title )
    {
        if ( ! M_finished ) raise_runtime( "write_html(): the run has not run yet" );
        const std::string out = toPath( path, "path" );
        vesk::ResultsInfo info;
        info.drill = M_drill->name();
        info.outcomes = outcomeOrder();
        static const std::vector< vesk::TrajectoryData > s_none;
        // Both arms of the choice are lvalues of the same type, so the reference binds to one of
        // them without copying the trajectories. That is why the empty vector is a static object
        // and not a temporary.
        const std::vector< vesk::TrajectoryData > & seen =
            ( M_options.trajectories.empty() ? s_none : trajectories( "write_html()" ) );
        writePage( out, title.is_none() ? std::string() : toString( title, "title" ), info, recordList(), seen );
    }
    py::list records() const
    {
        // A non-null trainer means that the loop is still going and may add to the vector, so it
        // is read in a callback only. The list built here is a snapshot of copies; it does not
        // grow with later episodes.
        if ( M_state && M_state->trainer )
        {
            // under way: the finished episodes so far, read from a callback
            if ( ! M_state->in_callback )
                raise_runtime( "records: the run is under way; read them in a callback "
                               "of the drill or after the run" );
            py::list l;
            for ( const vesk::EpisodeRecord & r : M_state->records ) l.append( py::cast( r ) );
            return l;
        }
        return M_records;
    }
    py::object summary() const
    {
        if ( ! M_has_summary ) return py::none();
        return py::cast( M_summary );
    }
    // Counts the list that is filled after the loop, so it is 0 while the run is under way; a
    // callback that wants the number so far can take len(run.records).
    long episodesDone() const { return static_cast< long >( py::len( M_records ) ); }
    py::object seed() const
    {
        return M_seed_used < 0 ? py::object( py::none() ) : py::object( py::int_( M_seed_used ) );
    }
    bool interrupted() const { return M_interrupted; }
    bool registered() const { return M_registered; }
    bool finished() const { return M_finished; }
    long pythonCalls() const
    {
        long n = 0;
        // Before run() there is no state and the sum is 0. The state is kept after the run, so the
        // figures stay available.
        if ( M_state )
            for ( const long c : M_state->python_calls ) n += c;
        return n;
    }
    double pythonSeconds() const
    {
        double t = 0.0;
        if ( M_state )
            for ( const double s : M_state->python_seconds ) t += s;
        return t;
    }
    py::dict pythonProfile() const
    {
        py::dict d;
        for ( int k = 0; k < RunState::KINDS; ++k )
        {
            // Each kind is listed, also one that was never called, so a script can look up
            // "on_cycle" without testing for it: the entry is then (0, 0.0).
            d[RunState::KIND_NAMES[k]] =
                py::make_tuple( M_state ? M_state->python_calls[k] : 0L, M_state ? M_state->python_seconds[k] : 0.0 );
        }
        return d;
    }
    py::object endReason() const
    {
        return M_end_reason.empty() ? py::object( py::none() ) : py::object( py::str( M_end_reason ) );
    }
    py::object endMessage() const
    {
        return M_end_message.empty() ? py::object( py::none() ) : py::object( py::str( M_end_message ) );
    }
    bool complete() const { return M_complete; }
    py::object results() const
    {
        return M_options.results.empty() ? py::object( py::none() ) : py::object( py::str( M_options.results ) );
    }
    py::object server() const
    {
        return M_server.empty() ? py::object( py::none() ) : py::object( py::str( M_server ) );
    }

    std::string repr() const
    {
        std::string s = "<vesk.Run " + M_drill->name() + ": ";
        if ( ! M_finished ) return s + "not run>";
        s += std::to_string( episodesDone() ) + " episodes";
        for ( const auto & o : M_summary.outcomes() )
        {
            char buf[64];
            // share() gives a fraction, so 0.25 is shown as "25.0%". The buffer is of fixed size
            // and snprintf() is given that size, so the text cannot run past it.
            std::snprintf( buf, sizeof( buf ), "%.1f%%", 100.0 * M_summary.share( o.label ) );
            s += ", " + o.label + " " + buf;
        }
        return s + ", " + M_end_reason + ">";
    }

private:
    //! raises the OSError of a file that could not be written there; creates and changes nothing
    static void checkWritable( const std::string & path, const char * what )
    {
        (void)what;
        if ( path.empty() ) return;
        struct stat st;
        // An existing path must be a writable file that is not a directory. For one that stat()
        // does not find, the directory has to allow the file to be created. A path that passes
        // returns early; the others reach the end with errno telling why.
        if ( ::stat( path.c_str(), &st ) == 0 )
        {
            if ( S_ISDIR( st.st_mode ) )
                errno = EISDIR;
            else if ( ::access( path.c_str(), W_OK ) == 0 )
                return;
        }
        else
        {
            const std::string::size_type slash = path.rfind( '/' );
            // "out.csv" gives ".", "/out.csv" gives "/" and "runs/a/out.csv" gives "runs/a". The
            // root needs its own case because cutting before the slash would leave an empty name.
            const std::string dir = ( slash == std::string::npos ? std::string( "." )
                                      : slash == 0               ? std::string( "/" )
                                                                 : path.substr( 0, slash ) );
            // Creating a file takes both permissions on the directory: writing to add the entry
            // and searching to reach it.
            if ( ::access( dir.c_str(), W_OK | X_OK ) == 0 ) return;
        }
        // Reads errno as the failed test left it, so no call that could change errno may be put in
        // between.
        PyErr_SetFromErrnoWithFilename( PyExc_OSError, path.c_str() );
        throw py::error_already_set();
    }
};

//
// a drill lent to the learning environment
//

struct DrillHandle::Impl {
    // Holds the Python drill so that the plain pointer below stays valid for the life of the
    // handle.
    py::object obj;
    PyDrill * drill = nullptr;
    std::shared_ptr< RunState > state;
    bool attached = false;
};

// Checks the drill's type and its setup() at once, so an environment is refused when it is made
// and not at its first episode. Nothing is attached yet: that waits for attach(), which needs the
// trainer.
DrillHandle::DrillHandle( py::object drill )
    : M_impl( new Impl )
{
    if ( ! py::isinstance< PyDrill >( drill ) )
    {
        throw py::type_error( "drill must be a vesk.Drill, not " + typeName( drill ) );
    }
    require_setup( drill );
    M_impl->obj = drill;
    M_impl->drill = drill.cast< PyDrill * >();
}

// A handle dropped while attached would leave g_active and the drill pointing at a state about to
// be freed, so it detaches first. This lets go of Python references, so the handle has to be
// destroyed with the GIL held.
DrillHandle::~DrillHandle()
{
    detach();
}

vesk::Drill &
DrillHandle::drill()
{
    return *M_impl->drill;
}

py::object
DrillHandle::object() const
{
    return M_impl->obj;
}

void
DrillHandle::attach( vesk::EpisodeTrainer & trainer )
{
    // A second attach() is a no-op, whatever trainer it is given: the drill stays tied to the
    // first one until detach(). Otherwise the two refusals are those of Run::run(), so a run and
    // an environment cannot overlap.
    if ( M_impl->attached ) return;
    if ( g_active )
    {
        raise_runtime( "another run is under way in this process; runs and environments go one at a time" );
    }
    if ( M_impl->drill->M_run )
    {
        raise_runtime( "the drill is already running" );
    }
    M_impl->state = attach_drill( *M_impl->drill, M_impl->obj, trainer );
    M_impl->attached = true;
}

void
DrillHandle::detach()
{
    if ( ! M_impl->attached ) return;
    // The state itself is kept, so takeRecords() and raiseIfFailed() still work after detaching.
    // The next attach() replaces it, and with it whatever had not been collected.
    M_impl->attached = false;
    detach_drill( *M_impl->drill, *M_impl->state );
}

std::vector< vesk::EpisodeRecord >
DrillHandle::takeRecords()
{
    std::vector< vesk::EpisodeRecord > out;
    // Swapping leaves the state's vector empty while the run goes on, so each record is handed out
    // once and successive calls give successive episodes. Before the first attach() the result is
    // empty.
    if ( M_impl->state ) out.swap( M_impl->state->records );
    return out;
}

void
DrillHandle::raiseIfFailed()
{
    // Moving the exception out makes it raise once. The state's failed mark stays, so the drill's
    // methods are not called again until a new attach() brings a fresh state.
    if ( M_impl->state && M_impl->state->error )
    {
        std::unique_ptr< py::error_already_set > error = std::move( M_impl->state->error );
        throw py::error_already_set( *error );
    }
}

// The order of the registrations matters: pybind11 needs OutcomeTest before the classes derived
// from it. Default arguments such as TeamSelector::EITHER are converted to Python objects while
// the binding is made, so that enum has to be registered before this function is called.
void
bindDrill( py::module_ & m )
{
    py::class_< vesk::OutcomeTest, std::shared_ptr< vesk::OutcomeTest > >(
        m, "OutcomeTest",
        "One way an episode ends.  A drill asks its tests in the order they were added; the first "
        "that holds ends the episode with its label." )
        .def_property_readonly( "label", &vesk::OutcomeTest::label )
        .def( "__repr__", []( const vesk::OutcomeTest & t ) {
            // The class name is taken from the Python object, so this one function serves the
            // derived tests as well and prints, for example, <GoalTest 'goal'>. The reference
            // policy keeps Python from taking ownership of the test.
            return "<" + typeName( py::cast( &t, py::return_value_policy::reference ) ) + " '" + t.label() + "'>";
        } );

    py::class_< vesk::GoalTest, vesk::OutcomeTest, std::shared_ptr< vesk::GoalTest > >(
        m, "GoalTest",
        "A goal by the scorer team: the ball crossed a goal line between the posts, or the referee "
        "announced one.  The player involved is the last one who could kick the ball." )
        .def( py::init( []( py::object label, py::object scorer ) {
                  return std::make_shared< vesk::GoalTest >( toLabel( label ), toTeam( scorer, "scorer" ) );
              } ),
              "label"_a, "scorer"_a = vesk::TeamSelector::EITHER );

    py::class_< vesk::BallOutTest, vesk::OutcomeTest, std::shared_ptr< vesk::BallOutTest > >(
        m, "BallOutTest", "The ball left the field over a touch line or a goal line (not between the posts)." )
        .def( py::init( []( py::object label ) { return std::make_shared< vesk::BallOutTest >( toLabel( label ) ); } ),
              "label"_a );

    py::class_< vesk::GoalieCatchTest, vesk::OutcomeTest, std::shared_ptr< vesk::GoalieCatchTest > >(
        m, "GoalieCatchTest", "A goalie of the team caught the ball.  The player involved is the goalie." )
        .def( py::init( []( py::object label, py::object team ) {
                  return std::make_shared< vesk::GoalieCatchTest >( toLabel( label ), toTeam( team, "team" ) );
              } ),
              "label"_a, "team"_a = vesk::TeamSelector::EITHER );

    py::class_< vesk::KickableTest, vesk::OutcomeTest, std::shared_ptr< vesk::KickableTest > >(
        m, "KickableTest",
        "A player of the team (or player unum of it) can kick the ball; goalies do not count with "
        "skip_goalies.  The player involved is the nearest such player." )
        .def( py::init( []( py::object label, py::object team, py::object unum, py::object skip_goalies ) {
                  // unum may be 0 here, unlike in the commands: it is the default and picks no
                  // single player, so the whole team counts.
                  return std::make_shared< vesk::KickableTest >( toLabel( label ), toTeam( team, "team" ),
                                                                 static_cast< int >( toInt( unum, "unum", 0, 11 ) ),
                                                                 toBool( skip_goalies, "skip_goalies" ) );
              } ),
              "label"_a, "team"_a = vesk::TeamSelector::EITHER, "unum"_a = 0, "skip_goalies"_a = false );

    py::class_< vesk::BallStoppedTest, vesk::OutcomeTest, std::shared_ptr< vesk::BallStoppedTest > >(
        m, "BallStoppedTest", "The ball has (nearly) stopped: its speed is below speed." )
        .def( py::init( []( py::object label, py::object speed ) {
                  const double s = toDouble( speed, "speed" );
                  // The test holds when the ball is slower than this value, and no speed is below
                  // 0, so a limit of 0 or less could never be met.
                  if ( s <= 0.0 ) throw py::value_error( "speed must be more than 0" );
                  return std::make_shared< vesk::BallStoppedTest >( toLabel( label ), s );
              } ),
              "label"_a, "speed"_a = 0.01 );

    py::class_< PyFunctionTest, vesk::OutcomeTest, std::shared_ptr< PyFunctionTest > >(
        m, "FunctionTest",
        "An outcome of the drill's own: function(view) is asked at every observed cycle and returns\n"
        "False (or None), True, or the player involved (a vesk.Player or a (side, unum) pair).\n"
        "It runs in Python at every cycle; the library's tests do not." )
        .def( py::init( []( py::object label, py::object function ) {
                  // Checked when the test is made; otherwise the mistake would show only at the
                  // first observed cycle, with a server already running.
                  if ( ! PyCallable_Check( function.ptr() ) )
                  {
                      throw py::type_error( "function must be callable, not " + typeName( function ) );
                  }
                  return std::make_shared< PyFunctionTest >( toLabel( label ), function );
              } ),
              "label"_a, "function"_a )
        .def_property_readonly( "function", &PyFunctionTest::function );

    py::class_< WorldProxy >( m, "World", "The trainer's world model, readable inside the drill's callbacks." )
        .def_property_readonly( "time", []( const WorldProxy & w ) { return w.world().time(); } )
        .def_property_readonly( "game_mode",
                                []( const WorldProxy & w ) { return GameModeValue( w.world().gameMode() ); } )
        .def_property_readonly(
            "play_mode",
            []( const WorldProxy & w ) {
                return std::string( vesk::playModeText( w.world().gameMode().getServerPlayMode() ) );
            },
            "the server's text of the current play mode" )
        .def_property_readonly(
            "team_names",
            []( const WorldProxy & w ) {
                return py::make_tuple( w.world().teamNameLeft(), w.world().teamNameRight() );
            },
            "(left, right); empty for a side without a team" )
        .def_property_readonly( "ball_pos", []( const WorldProxy & w ) { return w.world().ballPos(); } )
        .def_property_readonly( "ball_vel", []( const WorldProxy & w ) { return w.world().ballVel(); } )
        .def_property_readonly(
            "players", []( const WorldProxy & w ) { return playersOf( w.world() ); },
            "every player of the last see_global, in its order" )
        .def(
            "players_of",
            []( const WorldProxy & w, py::object side ) { return playersOf( w.world(), toSide( side, "side" ) ); },
            "side"_a )
        .def(
            "player",
            []( const WorldProxy & w, py::object side, py::object unum ) -> py::object {
                const vesk::SideID s = toSide( side, "side" );
                const long u = toInt( unum, "unum", 1, 11 );
                for ( const vesk::GlobalPlayerObject & p : w.world().players() )
                {
                    // Compares side and number together, since both teams number their players
                    // from 1 to 11.
                    if ( p.side() == s && p.unum() == u ) return py::cast( PlayerValue( w.world(), p ) );
                }
                return py::none();
            },
            "side"_a, "unum"_a, "The player, or None when the last see_global did not show it." )
        .def_property_readonly(
            "kickable_players",
            []( const WorldProxy & w ) {
                vesk::GlobalWorldModel::PlayerPtrCont players;
                w.world().kickablePlayers( players );
                return playersOf( w.world(), players );
            },
            "every player who can kick the ball, nearest first" )
        .def(
            "nearest_player",
            []( const WorldProxy & w, py::object point ) -> py::object {
                const vesk::GlobalPlayerObject * p = w.world().getPlayerNearestTo( toVector( point, "point" ) );
                if ( ! p ) return py::none();
                return py::cast( PlayerValue( w.world(), *p ) );
            },
            "point"_a )
        .def_property_readonly( "ball_status", []( const WorldProxy & w ) {
            switch ( w.world().getBallStatus() )
            {
            case vesk::GlobalWorldModel::BALL_IN_LEFT_GOAL: return "left_goal";
            case vesk::GlobalWorldModel::BALL_IN_RIGHT_GOAL: return "right_goal";
            case vesk::GlobalWorldModel::BALL_OUT_OF_FIELD: return "out_of_field";
            default: return "in_field";
            }
        } );

    py::class_< SetupProxy > setup_cls(
        m, "EpisodeSetup",
        "What setup() works with: the trainer's commands, addressed by side, the world model, and\n"
        "random draws from the run's seeded engine that are recorded with the episode." );
    def_commands< SetupProxy >( setup_cls );
    setup_cls
        .def_property_readonly(
            "index", []( const SetupProxy & p ) { return p.setup().index(); },
            "the number of the episode being set up, from 1" )
        .def(
            "uniform",
            []( const SetupProxy & p, py::object lo, py::object hi ) {
                return p.setup().uniform( toDouble( lo, "lo" ), toDouble( hi, "hi" ) );
            },
            "lo"_a, "hi"_a, "A value from [lo, hi) of the run's engine, not recorded." )
        .def(
            "draw",
            []( const SetupProxy & p, py::object name, py::object lo, py::object hi ) {
                // The name is checked and the bounds are converted before the engine is asked, so
                // a refused call uses up no random number and the later draws of a seeded run stay
                // the same.
                const std::string n = toValueName( name );
                return p.setup().draw( n, toDouble( lo, "lo" ), toDouble( hi, "hi" ) );
            },
            "name"_a, "lo"_a, "hi"_a, "A value from [lo, hi) of the run's engine, recorded under the name." )
        .def(
            "track",
            []( const SetupProxy & p, py::object side, py::object unum ) {
                p.setup().track( toSide( side, "side" ), static_cast< int >( toInt( unum, "unum", 1, 11 ) ) );
            },
            "side"_a, "unum"_a,
            "Names a player whose positions the episode's trajectory keeps (and the picture shows); "
            "an episode that names none keeps every player." )
        .def(
            "record",
            []( const SetupProxy & p, py::object name, py::object value ) {
                const std::string n = toValueName( name );
                p.setup().record( n, toDouble( value, "value" ) );
            },
            "name"_a, "value"_a, "Records a value of the setup under the name." );

    py::class_< CycleProxy > cycle_cls(
        m, "EpisodeCycle",
        "What on_cycle() works with: the episode at this cycle, the trainer's commands, and end()." );
    def_commands< CycleProxy >( cycle_cls );
    def_view< CycleProxy >( cycle_cls );
    cycle_cls.def(
        "end",
        []( CycleProxy & p, py::object label, py::object who ) {
            // Called for its check alone: without it an end() on a kept object would be noted and
            // then silently forgotten by the next bind().
            p.cycle();
            p.end_label = toLabel( label );
            p.end_who = toEpisodePlayer( who, "who" );
            // Set last, so a bad label or player raises without leaving a request behind. A second
            // successful end() in the same call replaces the label and the player of the first.
            p.end_asked = true;
        },
        "label"_a, "who"_a = py::none(),
        "Ends the episode at this cycle with an outcome of the drill's own, once on_cycle() returns." );

    py::class_< ViewProxy > view_cls( m, "EpisodeView", "What an outcome function sees of the episode at one cycle." );
    def_view< ViewProxy >( view_cls );
    view_cls
        .def_property_readonly( "world",
                                []( const ViewProxy & p ) {
                                    // The result is not used; the call makes a view kept after its
                                    // test raise here instead of giving out a world object.
                                    p.view();
                                    return WorldProxy( p.state() );
                                } )
        .def_property_readonly( "our_side", []( const ViewProxy & p ) { return p.view().ourSide(); } );

    py::class_< PyDrill >( m, "Drill",
                           "A training situation run as episodes.  Subclass it:\n\n"
                           "    class Shot(vesk.Drill):\n"
                           "        def __init__(self):\n"
                           "            super().__init__('shot', cycle_limit=30)\n"
                           "            self.add_outcome(vesk.GoalTest('goal', vesk.Team.OURS))\n"
                           "        def setup(self, s):           # every episode: vesk.EpisodeSetup\n"
                           "            s.move_ball((40, 0), (2.5, 0))\n"
                           "            s.change_mode('play_on')\n"
                           "        def on_cycle(self, c):        # optional: vesk.EpisodeCycle, every cycle\n"
                           "            ...\n"
                           "        def on_episode_end(self, r):  # optional: vesk.EpisodeRecord\n"
                           "            ...\n\n"
                           "Without on_cycle() the cycles of an episode run in C++ alone." )
        .def( py::init( []( py::object name, py::object cycle_limit ) {
                  return new PyDrill( toLabel( name, "name" ), toInt( cycle_limit, "cycle_limit", 0, INT_MAX ) );
              } ),
              "name"_a, "cycle_limit"_a = 100 )
        .def_property_readonly( "name", &PyDrill::name )
        .def_property(
            "cycle_limit", &PyDrill::cycleLimit,
            []( PyDrill & d, py::object v ) { d.setCycleLimit( toInt( v, "cycle_limit", 0, INT_MAX ) ); },
            "cycles an episode may last, then it ends as 'time_out'; 0: no limit" )
        .def(
            "add_outcome",
            []( PyDrill & d, py::object test ) {
                // The loop goes through the drill's tests while it runs, so adding one from a
                // callback could change the list under it.
                if ( d.M_run ) raise_runtime( "the outcomes of a drill cannot change while it runs" );
                if ( ! py::isinstance< vesk::OutcomeTest >( test ) )
                {
                    throw py::type_error( "add_outcome() takes a vesk.OutcomeTest (GoalTest, BallOutTest, "
                                          "GoalieCatchTest, KickableTest, BallStoppedTest, FunctionTest), not "
                                          + typeName( test ) );
                }
                // The drill gets a wrapper of its own, and the caller gets back the very object
                // passed in, so a test can be made, added and stored in one line.
                d.addOutcome( std::unique_ptr< vesk::OutcomeTest >(
                    new SharedOutcome( test.cast< std::shared_ptr< vesk::OutcomeTest > >() ) ) );
                return test;
            },
            "test"_a, "Adds an outcome test; earlier tests take precedence.  Returns the test." )
        .def_property_readonly(
            "outcomes",
            []( const PyDrill & d ) {
                py::list l;
                for ( const auto & t : d.outcomeTests() ) l.append( t->label() );
                return l;
            },
            "the labels of the outcome tests, in order" )
        .def(
            "setup",
            []( PyDrill & d, py::object ) {
                // Reached when a subclass calls super().setup(s). A drill without a setup() of its
                // own is refused earlier by require_setup(), which recognises this function as the
                // base's. The base versions of on_cycle() and on_episode_end() do nothing, so
                // calling them through super() is harmless.
                PyErr_SetString( PyExc_NotImplementedError,
                                 ( "the drill " + d.name() + " must define setup(self, s)" ).c_str() );
                throw py::error_already_set();
            },
            "s"_a, "Sets up one episode (to be defined by the drill)." )
        .def(
            "on_cycle", []( PyDrill &, py::object ) {}, "c"_a,
            "Called at every observed cycle of a running episode, after the outcome tests, when the "
            "drill defines it." )
        .def(
            "on_episode_end", []( PyDrill &, py::object ) {}, "record"_a,
            "Called with each episode's record, when the drill defines it." )
        .def(
            "stop",
            []( PyDrill & d ) {
                // The two errors tell a drill that is not running from one that is, but whose loop
                // is between callbacks. The trainer pointer is tested as well because the lines
                // below use it.
                if ( ! d.M_run || ! d.M_run->trainer ) raise_runtime( "the drill is not running" );
                if ( ! d.M_run->in_callback ) raise_runtime( "stop() works from the drill's own callbacks only" );
                // Noted separately from the trainer's own end, so end_reason becomes "stopped" and
                // the run counts as complete, while a stop caused by an exception is reported as
                // "error".
                d.M_run->stopped = true;
                d.M_run->trainer->stop();
            },
            "Ends the run from one of the drill's callbacks: the episode under way (set up or running) is "
            "not recorded, nothing more is called, and the trainer leaves the server.  From "
            "on_episode_end() the episode just recorded stays." )
        .def( "__repr__", []( const PyDrill & d ) { return "<vesk.Drill " + d.name() + ">"; } );

    py::class_< Run, std::shared_ptr< Run > >(
        m, "Run",
        "One run of a drill against a server:\n\n"
        "    run = vesk.Run(drill, standin=['--sync'], episodes=1000, seed=1, results='out.csv')\n"
        "    run.run()\n\n"
        "Options (all keywords): host ('localhost') and port (6001) of the server, or standin:\n"
        "True, a list of the stand-in's options, a dict of StandIn options, or a vesk.StandIn;\n"
        "episodes (100; 0: until stopped), cycle_limit (0: the drill's), seed (None: from the\n"
        "clock), results (a file, written as episodes end), results_format ('csv' or 'jsonl'),\n"
        "svg, progress ('auto', 'line', 'plain', 'off'), log (False: the command and reply logs),\n"
        "print_summary (False), team_name ('MORVEL'), version (9.4), server_wait_seconds (5),\n"
        "use_eye, use_ear (True), setup_wait (5), setup_rounds (50), wait_players (0 or a pair\n"
        "(ours, theirs)), wait_seconds (60), quiet (False: no logs or progress), game_log (the\n"
        "server's game log of the run, named in the results file), trajectories (a file of each\n"
        "episode's ball and players at every cycle), trajectory_cycles (300), html (the run's\n"
        "replay page): every option of a drill program, checked as the program checks it.\n\n"
        "Ctrl-C stops the run and raises KeyboardInterrupt; an exception in a callback stops it\n"
        "and is raised again.  Either way the results file holds every finished episode, and so\n"
        "do records." )
        .def( py::init(
                  []( py::object drill, py::kwargs options ) { return std::make_shared< Run >( drill, options ); } ),
              "drill"_a )
        .def(
            "run",
            []( std::shared_ptr< Run > r ) {
                // Takes and returns the shared pointer, so Python gets back the same Run object
                // and can write vesk.Run(drill).run().records.
                r->run();
                return r;
            },
            "Runs the episodes; returns the Run." )
        .def_property_readonly( "drill", &Run::drill )
        .def_property_readonly( "records", &Run::records, "every finished episode, as vesk.EpisodeRecord" )
        .def_property_readonly( "summary", &Run::summary, "vesk.Summary of the run, once it has run" )
        .def_property_readonly( "episodes", &Run::episodesDone, "episodes finished" )
        .def_property_readonly( "seed", &Run::seed, "the seed of the drill's draws, once it has run" )
        .def_property_readonly( "interrupted", &Run::interrupted )
        .def_property_readonly( "registered", &Run::registered, "whether the server took the trainer" )
        .def_property_readonly( "finished", &Run::finished )
        .def_property_readonly( "end_reason", &Run::endReason,
                                "'episodes', 'stopped' (by the drill), 'server' (the game ended or the server "
                                "fell silent), 'setup' (a setup never took: datagrams lost), 'players' (those of "
                                "wait_players did not come, or left), 'interrupted', "
                                "'error' or 'write_error' (then the run raised OSError)" )
        .def_property_readonly( "complete", &Run::complete,
                                "whether the run did what was asked: the episodes asked for, or until the "
                                "server ended a run of episodes=0, or until the drill stopped it" )
        .def_property_readonly( "end_message", &Run::endMessage,
                                "the line that said why the run ended early or failed, or None" )
        .def_property_readonly( "python_calls", &Run::pythonCalls,
                                "calls into Python the run made (setups, hooks, outcome functions)" )
        .def_property_readonly( "python_seconds", &Run::pythonSeconds,
                                "wall-clock time of those calls, taking and giving back the GIL included" )
        .def_property_readonly( "python_profile", &Run::pythonProfile,
                                "(calls, seconds) of each kind of call: setup, on_cycle, outcome, on_episode_end" )
        .def( "trajectory", &Run::trajectory, "index"_a,
              "The trajectory of episode index (its record's index) as a vesk.Trajectory: cycles, ball "
              "(n x 2) and players (n x k x 2) as numpy arrays.  Needs trajectories=PATH." )
        .def( "breakdown", &Run::breakdown, "name"_a, "bins"_a = 5,
              "The outcomes' counts and shares per bin of a drawn value (or a number every record has): "
              "equal bins from its smallest to its largest value, each [lo, hi), the last [lo, hi]; "
              "a vesk.Breakdown." )
        .def( "write_html", &Run::writeHtml, "path"_a, "title"_a = py::none(),
              "Writes the run's replay page (with replays when the run wrote trajectories=PATH)." )
        .def_property_readonly( "results", &Run::results )
        .def_property_readonly( "server", &Run::server, "host:port of the server it ran against" )
        .def( "__repr__", &Run::repr );

    m.def(
        "run",
        []( py::object drill, py::kwargs options ) {
            // The Run exists only inside this call until it is returned. When run() raises, the
            // caller has no object to ask for the records so far; a script that wants them makes
            // the vesk.Run itself and calls its run().
            auto r = std::make_shared< Run >( drill, options );
            r->run();
            return r;
        },
        "drill"_a, "vesk.Run(drill, **options).run(): runs the drill and returns the Run (see vesk.Run)." );
}

} // namespace vesk_python
