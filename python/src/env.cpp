// -*-c++-*-

/*!
  \file env.cpp
  \brief The learning environment's core for Python (vesk._core._EnvCore): the
  C++ SoccerEnv with numpy arrays in and out, and the GIL released while
  it waits for the server.  The Gymnasium- and PettingZoo-shaped classes
  are written in Python on top of it (env.py).
*/

#include "options.h"
#include "vesk_python.h"

#include <vesk/env/soccer_env.h>
#include <vesk/episode/drill.h>
#include <vesk/episode/episode_trainer.h>
#include <vesk/player/player_client.h>
#include <vesk/simparam/server_param.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

namespace vesk_python {

namespace {

//! raises ValueError "NAME must be a KIND array of shape (ROWS, WIDTH)" unless a has that shape
template < typename T >
void
check_shape( const py::array_t< T, py::array::c_style > & a,
             const char * name,
             const char * kind,
             const std::size_t rows,
             const long width )
{
    // The dimension count is tested first, because shape( 1 ) has no meaning for a one-dimensional
    // array. Both sizes must match exactly, so an array with spare rows is refused too.
    if ( a.ndim() != 2 || static_cast< std::size_t >( a.shape( 0 ) ) != rows || a.shape( 1 ) != width )
    {
        throw py::value_error( std::string( name ) + " must be a " + kind + " array of shape (" + std::to_string( rows )
                               + ", " + std::to_string( width ) + ")" );
    }
}

/*!
  While the environment waits long (its opening, a reset), Ctrl-C
  interrupts the wait: SIGINT is recorded by BasicClient::interrupt(),
  which the loop checks, and raised as KeyboardInterrupt afterwards.
*/
class InterruptibleWait {
    // Holds the handler that was active before, and has a value only while M_installed is true.
    struct sigaction M_old;
    bool M_installed = false;

    // Static, because sigaction() takes a plain function pointer and cannot carry an object along.
    static void onSignal( int sig ) { vesk::BasicClient::interrupt( sig ); }

public:
    InterruptibleWait()
    {
        // An interrupt recorded before this wait began must not end it, so the record is cleared
        // before the handler goes in.
        vesk::BasicClient::clearInterrupt();
        struct sigaction a;
        std::memset( &a, 0, sizeof( a ) );
        a.sa_handler = &InterruptibleWait::onSignal;
        sigemptyset( &a.sa_mask );
        // If sigaction() fails, M_old was not filled in, so restore() must then leave the signal
        // handling alone.
        M_installed = ( ::sigaction( SIGINT, &a, &M_old ) == 0 );
    }
    // Covers the ways out by exception, so that the temporary handler does not outlive the object.
    ~InterruptibleWait() { restore(); }

    // May be called repeatedly: the first call puts the old handler back and clears M_installed,
    // after which further calls, including the destructor's, do nothing.
    void restore()
    {
        if ( M_installed ) ::sigaction( SIGINT, &M_old, nullptr );
        M_installed = false;
    }

    //! KeyboardInterrupt when a Ctrl-C came (with the GIL)
    void raiseIfInterrupted()
    {
        // The previous handler goes back first, so a second Ctrl-C during the unwinding is handled
        // as it was before the wait.
        restore();
        if ( vesk::BasicClient::interruptSignal() == SIGINT )
        {
            // Cleared before the throw, so that one Ctrl-C gives one KeyboardInterrupt.
            vesk::BasicClient::clearInterrupt();
            PyErr_SetNone( PyExc_KeyboardInterrupt );
            // error_already_set picks up the Python error set on the line above and carries it
            // through the C++ frames to pybind11, which hands it to the caller.
            throw py::error_already_set();
        }
    }
};

//! the kinds of actions, by the name Python gives them
const char * const ACTION_NAMES[vesk::EnvAction::KINDS] = {
    "noop",         "dash",      "turn",       "kick",         "tackle",       "catch",
    "dash_forward", "turn_left", "turn_right", "kick_to_goal", "dash_to_ball",
};

// Copies the record into a fresh dict, with the ball positions as (x, y) tuples. It creates Python
// objects, so the caller must hold the GIL.
py::dict
record_dict( const vesk::EpisodeRecord & r )
{
    py::dict d;
    d["index"] = r.index;
    d["start_cycle"] = r.start_cycle;
    d["end_cycle"] = r.end_cycle;
    d["cycles"] = r.cycles;
    d["outcome"] = r.outcome;
    d["side"] = vesk::sideLetter( r.side );
    d["unum"] = r.unum;
    d["ball_start"] = py::make_tuple( r.ball_start.x, r.ball_start.y );
    d["ball_end"] = py::make_tuple( r.ball_end.x, r.ball_end.y );
    d["unobserved"] = r.unobserved;
    return d;
}

} // namespace

/*!
  \class EnvCore
  \brief one SoccerEnv and the Python drill it runs.
*/
class EnvCore {
private:
    // Declared before M_env on purpose: members are built in this order and M_env's constructor
    // needs M_drill.drill(). Destruction runs the other way, so the environment goes before the
    // drill it was given.
    DrillHandle M_drill;
    std::unique_ptr< vesk::SoccerEnv > M_env;
    // Every finished record collected so far, in the order takeRecords() received them; nothing
    // here empties it.
    py::list M_records;
    double M_core_seconds = 0.0; //!< time spent in the C++ reset() and step(), the GIL given back

public:
    EnvCore( py::object drill, py::dict options )
        : M_drill( drill ),
          M_env( new vesk::SoccerEnv( M_drill.drill() ) )
    {
        // If an option is refused, the exception leaves the constructor, so ~EnvCore() does not
        // run, but the members already built are destroyed.
        fillConfig( M_env->config(), options );
    }

    /*!
      \brief the environment's configuration from the options: the agents,
      the frame, the environment's own options, the episode options and the
      trainer's but those the environment sets itself; then checked
    */
    static void fillConfig( vesk::EnvConfig & c, py::dict options )
    {
        for ( const auto & item : options )
        {
            // The key is turned into text whatever its type, so a key that is not a string ends up
            // in the unknown-option error like a misspelt name.
            const std::string key = py::str( item.first );
            py::handle v = item.second;
            if ( key == "frame" )
            {
                const std::string f = toString( v, "frame" );
                if ( f == "absolute" )
                    c.frame = vesk::EnvFrame::ABSOLUTE;
                else if ( f == "relative" )
                    c.frame = vesk::EnvFrame::RELATIVE;
                else
                    throw py::value_error( "frame must be 'absolute' or 'relative', not '" + f + "'" );
            }
            else if ( key == "agents" )
            {
                // The given list replaces the agents the configuration had instead of adding to
                // them. In each entry, item 0 is the side and item 1 says whether the agent is a
                // goalie.
                c.agents.clear();
                for ( py::handle a : py::reinterpret_borrow< py::iterable >( v ) )
                {
                    py::tuple t = py::reinterpret_borrow< py::tuple >( a );
                    vesk::EnvAgent agent;
                    agent.side = toSide( t[0], "agents" );
                    agent.goalie = toBool( t[1], "agents" );
                    c.agents.push_back( agent );
                }
            }
            else if ( setByEnvironment( key )
                      || ! ( setOption( vesk::EnvConfig::table(), c, key, v )
                             || setOption( vesk::EpisodeOptions::table(), c.episode, key, v )
                             || setOption( vesk::TrainerOptions::table(), c.trainer, key, v ) ) )
            {
                // Reached when the name is reserved for the environment or when no table took it.
                // The reserved names are tested first, so they are refused even if a table knows
                // them. The tables are then tried in turn, environment, episode, trainer, and the
                // first to accept a name ends the search.
                raiseUnknownOption( "environment option", key, optionNames() );
            }
        }
        // Checked once after the loop, so rules that tie several options together see the final
        // values whatever order the dict had.
        raiseOptionError( c.check() );
    }

    //! an episode or trainer option the environment sets itself
    static bool setByEnvironment( const std::string & name )
    {
        return name == "progress" || name == "wait_players" || name == "wait_seconds" || name == "use_eye"
               || name == "use_ear" || name == "team_name";
    }

    //! the options the environment takes
    static std::vector< std::string > optionNames()
    {
        std::vector< std::string > names = { "agents", "frame" };
        appendOptionNames( vesk::EnvConfig::table(), names );
        // The episode and trainer names are gathered apart from the others because they need
        // filtering before they may be offered.
        std::vector< std::string > more;
        appendOptionNames( vesk::EpisodeOptions::table(), more );
        appendOptionNames( vesk::TrainerOptions::table(), more );
        for ( const std::string & n : more )
        {
            // Leaves out the names a user may not set and those the environment's own table
            // already supplied. The second kind would otherwise be listed twice, though
            // fillConfig() gives them to the environment's table.
            if ( ! setByEnvironment( n ) && ! vesk::EnvConfig::table().find( n ) )
            {
                names.push_back( n );
            }
        }
        return names;
    }

    // Runs for an object dropped without close() as well as for one closed before.
    ~EnvCore() { close(); }

    // Attaches the drill, waits for the environment to open, and turns a failure into an
    // exception, in the order Ctrl-C, then the drill's own error, then ConnectionError.
    void open()
    {
        M_drill.attach( M_env->trainer() );
        bool ok = false;
        InterruptibleWait wait;
        {
            // The GIL is given back only inside these braces; the code after them raises
            // exceptions and touches Python objects, and so needs it again.
            py::gil_scoped_release nogil;
            ok = M_env->open();
        }
        if ( ! ok ) wait.raiseIfInterrupted();
        wait.restore();
        M_drill.raiseIfFailed();
        if ( ! ok )
        {
            // Copied before close(), which works on the same environment and could change its
            // error text.
            const std::string why = M_env->error();
            close();
            PyErr_SetString( PyExc_ConnectionError, why.c_str() );
            throw py::error_already_set();
        }
    }

    // Can run several times on one object: from Python, from open() after a failure, and from the
    // destructor. Whatever is called here must therefore accept a repeated call.
    void close()
    {
        if ( ! M_env ) return;
        {
            py::gil_scoped_release nogil;
            M_env->close();
        }
        // Comes after the environment has closed, so records added by the closing are collected
        // too, and before detach(), while the drill is still connected.
        takeRecords();
        M_drill.detach();
    }

    //! the failure of a reset or step as an exception
    [[noreturn]] void raiseFailure()
    {
        // An exception from the drill is reported first, since it says more about the cause than
        // the environment's state does. Otherwise the FAILED phase gives ConnectionError, and any
        // other phase gives a RuntimeError with the environment's message.
        M_drill.raiseIfFailed();
        const vesk::SoccerEnv::Phase p = M_env->phase();
        if ( p == vesk::SoccerEnv::Phase::FAILED )
        {
            PyErr_SetString( PyExc_ConnectionError, M_env->error().c_str() );
            throw py::error_already_set();
        }
        throw std::runtime_error( M_env->error() );
    }

    // Moves what the drill has gathered into M_records. It is called at an episode's end, on
    // closing and when the records are read, each time with the GIL held.
    void takeRecords()
    {
        for ( vesk::EpisodeRecord & r : M_drill.takeRecords() )
        {
            M_records.append( record_dict( r ) );
        }
    }

    //! writes the observations (and views) of every agent
    void fill( py::array_t< float, py::array::c_style > & obs, py::object & view )
    {
        const std::size_t n = M_env->agentCount();
        // The writes below go through raw pointers without bounds checks, so the shape has to be
        // right before the first of them.
        check_shape( obs, "obs", "float32", n, vesk::SoccerEnv::OBSERVATION_SIZE );
        float * out = obs.mutable_data();
        for ( std::size_t i = 0; i < n; ++i )
        {
            // Row i starts i * OBSERVATION_SIZE floats into the buffer: agent 0 writes at the
            // start, agent 2 after two full rows. This relies on the C-ordered layout in the
            // array's type.
            M_env->writeObservation( i, out + i * vesk::SoccerEnv::OBSERVATION_SIZE );
        }
        // The view is optional; None, the default in the binding, skips this part altogether.
        if ( ! view.is_none() )
        {
            py::array_t< float, py::array::c_style > v = view.cast< py::array_t< float, py::array::c_style > >();
            check_shape( v, "view", "float32", n, vesk::SoccerEnv::VIEW_SIZE );
            float * vo = v.mutable_data();
            for ( std::size_t i = 0; i < n; ++i )
            {
                M_env->writeView( i, vo + i * vesk::SoccerEnv::VIEW_SIZE );
            }
        }
    }

    // Builds what both reset() and step() return. The Python side reads the tuple by position, so
    // its order is part of the interface.
    py::tuple result()
    {
        // Stays None while the episode goes on, and becomes the outcome text once it has
        // terminated or been truncated.
        py::object outcome = py::none();
        if ( M_env->terminated() || M_env->truncated() )
        {
            outcome = py::str( M_env->record().outcome );
            // Collected at once, so the finished episode is in M_records by the time the caller
            // learns that it ended.
            takeRecords();
        }
        return py::make_tuple( M_env->terminated(), M_env->truncated(), outcome, M_env->late(), M_env->missedSteps(),
                               M_env->episode(), M_env->episodeSteps(), M_env->world().time().cycle() );
    }

    py::tuple reset( py::array_t< float, py::array::c_style > obs, py::object view )
    {
        bool ok = false;
        // Created while the GIL is still held and before the wait starts, so that a Ctrl-C during
        // the whole of reset() is recorded.
        InterruptibleWait wait;
        {
            py::gil_scoped_release nogil;
            const auto start = std::chrono::steady_clock::now();
            ok = M_env->reset();
            // Measured inside the block without the GIL, so the time needed to get the GIL back is
            // not counted.
            M_core_seconds += std::chrono::duration< double >( std::chrono::steady_clock::now() - start ).count();
        }
        // Asked before raiseFailure(), because an interrupted wait also comes back as a failure
        // and should show as KeyboardInterrupt.
        if ( ! ok ) wait.raiseIfInterrupted();
        wait.restore();
        if ( ! ok ) raiseFailure();
        fill( obs, view );
        return result();
    }

    /*!
      \param actions float64 (agents, 3): kind, first and second argument
    */
    py::tuple step( py::array_t< double, py::array::c_style > actions,
                    py::array_t< float, py::array::c_style > obs,
                    py::object view )
    {
        const std::size_t n = M_env->agentCount();
        check_shape( actions, "actions", "float64", n, 3 );
        // One slot per agent, so the agent count must not exceed 24. Plain C++ values are used so
        // that the step can read them without the GIL.
        vesk::EnvAction acts[24];
        const double * a = actions.data();
        for ( std::size_t i = 0; i < n; ++i )
        {
            // Each agent has three consecutive numbers; for agent 1 they are elements 3, 4 and 5.
            const double kind = a[3 * i];
            // Written as a negated range test so that NaN, for which every comparison is false, is
            // refused as well.
            if ( ! ( kind >= 0.0 && kind < vesk::EnvAction::KINDS ) )
            {
                throw py::value_error( "action kind must be 0 to " + std::to_string( vesk::EnvAction::KINDS - 1 ) );
            }
            // The cast drops the fraction: 2.7 passes the test and becomes 2, which is "turn" in
            // ACTION_NAMES.
            acts[i].kind = static_cast< int >( kind );
            acts[i].arg1 = a[3 * i + 1];
            acts[i].arg2 = a[3 * i + 2];
        }
        bool ok = false;
        {
            // The actions were checked and copied above, since raising ValueError and reading the
            // array belong under the GIL. Unlike reset(), a step installs no InterruptibleWait and
            // leaves the SIGINT handler as it is.
            py::gil_scoped_release nogil;
            const auto start = std::chrono::steady_clock::now();
            ok = M_env->step( acts, n );
            M_core_seconds += std::chrono::duration< double >( std::chrono::steady_clock::now() - start ).count();
        }
        // raiseFailure() does not return, so the observations are written only after a successful
        // step.
        if ( ! ok ) raiseFailure();
        fill( obs, view );
        return result();
    }

    // One (side letter, uniform number, goalie) tuple per agent. The index is the one used for the
    // rows of the actions, the observations and the views.
    py::list agents() const
    {
        py::list out;
        for ( std::size_t i = 0; i < M_env->agentCount(); ++i )
        {
            out.append( py::make_tuple( vesk::sideLetter( M_env->agentSide( i ) ), M_env->agentUnum( i ),
                                        M_env->player( i ).goalie() ) );
        }
        return out;
    }

    // Fetches what is still pending, then returns the member list itself rather than a copy, so a
    // list obtained earlier grows with later records.
    py::list records()
    {
        takeRecords();
        return M_records;
    }

    py::dict counters() const
    {
        py::dict d;
        d["steps"] = M_env->steps();
        d["late_steps"] = M_env->lateSteps();
        d["skipped_episodes"] = M_env->skippedEpisodes();
        d["abandoned_episodes"] = M_env->abandonedEpisodes();
        d["episodes_done"] = M_env->episodesDone();
        d["core_seconds"] = M_core_seconds;
        return d;
    }

    std::string phase() const
    {
        switch ( M_env->phase() )
        {
        case vesk::SoccerEnv::Phase::CLOSED: return "closed";
        case vesk::SoccerEnv::Phase::OPEN: return "open";
        case vesk::SoccerEnv::Phase::RUNNING: return "running";
        case vesk::SoccerEnv::Phase::ENDED: return "ended";
        case vesk::SoccerEnv::Phase::FINISHED: return "finished";
        case vesk::SoccerEnv::Phase::FAILED: return "failed";
        }
        // The switch has no default label, which lets a compiler warn when a new phase is not
        // handled; this line answers for a value outside the listed ones.
        return "?";
    }

    //! the command ranges the server announced (what the action space's boxes hold)
    py::dict ranges() const
    {
        // The values come from the shared ServerParam instance and not from M_env, so they are not
        // kept separately for each EnvCore.
        const vesk::ServerParam & sp = vesk::ServerParam::instance();
        py::dict d;
        d["min_dash_power"] = sp.minDashPower();
        d["max_dash_power"] = sp.maxDashPower();
        d["min_dash_angle"] = sp.minDashAngle();
        d["max_dash_angle"] = sp.maxDashAngle();
        d["minmoment"] = sp.minmoment();
        d["maxmoment"] = sp.maxmoment();
        d["minpower"] = sp.minpower();
        d["maxpower"] = sp.maxpower();
        d["min_catch_angle"] = sp.minCatchAngle();
        d["max_catch_angle"] = sp.maxCatchAngle();
        d["stamina_max"] = sp.staminaMax();
        return d;
    }

    //! the drill's seed as the episode layer used it
    long seed() { return static_cast< long >( M_env->trainer().seed() ); }

    /*!
      \brief for the benchmark: n steps of no-op actions in C++ alone (no
      observation written, nothing back to Python), resetting at each
      episode's end; the seconds they took
    */
    double benchSteps( long n )
    {
        vesk::EnvAction acts[24];
        const std::size_t count = M_env->agentCount();
        bool ok = true;
        std::chrono::steady_clock::time_point start;
        double seconds = 0.0;
        {
            py::gil_scoped_release nogil;
            start = std::chrono::steady_clock::now();
            for ( long i = 0; i < n && ok; ++i )
            {
                // Also true on the first pass if no episode is running yet. A reset uses no
                // iteration of its own, so n = 1000 still means 1000 steps, but its time is part
                // of the result.
                if ( M_env->phase() != vesk::SoccerEnv::Phase::RUNNING ) ok = M_env->reset();
                // Skipped when the reset failed; the loop condition then ends the run, and the
                // failure is raised below once the GIL is back.
                if ( ok ) ok = M_env->step( acts, count );
            }
            // Returned to the caller only; M_core_seconds is not changed by this run.
            seconds = std::chrono::duration< double >( std::chrono::steady_clock::now() - start ).count();
        }
        if ( ! ok ) raiseFailure();
        return seconds;
    }

    //! the see text of agent i (for tests of the view)
    std::string seeText( std::size_t i ) const
    {
        // The index is unsigned, so the upper bound is the only one to test; pybind11 refuses a
        // negative Python number before the call.
        if ( i >= M_env->agentCount() ) throw py::index_error( "agent index out of range" );
        return M_env->player( i ).seeText();
    }
};

namespace {

/*!
  The floor of the benchmark: a trainer and one player that do nothing
  but answer every (think) with (done) at once, on raw sockets, without
  reading anything else.  Returns the cycles per second the server then
  steps over `cycles` cycles after `warmup`.
*/
double
bare_cycles(
    const std::string & host, int trainer_port, int player_port, const std::string & team, long cycles, long warmup )
{
    struct Peer {
        int fd = -1;
        sockaddr_in to{};
        bool moved = false; //!< the reply port is known
    };
    // The socket is left unconnected, so it can receive an answer that comes from another port
    // than the one written to.
    const auto open_peer = [&]( Peer & p, int port ) {
        p.fd = ::socket( AF_INET, SOCK_DGRAM, 0 );
        p.to.sin_family = AF_INET;
        p.to.sin_port = htons( static_cast< uint16_t >( port ) );
        ::inet_pton( AF_INET, host == "localhost" ? "127.0.0.1" : host.c_str(), &p.to.sin_addr );
    };
    // The length includes the terminating zero byte, so the text arrives as a complete C string.
    const auto send = [&]( Peer & p, const char * text ) {
        ::sendto( p.fd, text, std::strlen( text ) + 1, 0, reinterpret_cast< sockaddr * >( &p.to ), sizeof( p.to ) );
    };
    Peer player, trainer;
    open_peer( player, player_port );
    open_peer( trainer, trainer_port );
    const std::string init = "(init " + team + " (version 19))";
    // Only the player introduces itself here; the trainer's turn comes when the player's answer
    // has arrived.
    send( player, init.c_str() );

    char buf[8192];
    long trainer_thinks = 0;
    bool trainer_started = false;
    std::chrono::steady_clock::time_point start;
    // Bounds the whole exchange, handshake and warm-up included, so a silent server cannot hold
    // the caller for ever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds( 120 );
    double rate = 0.0;
    while ( std::chrono::steady_clock::now() < deadline )
    {
        pollfd fds[2] = { { player.fd, POLLIN, 0 }, { trainer.fd, POLLIN, 0 } };
        // The 100 ms limit brings the loop back to its deadline test even when nothing arrives. A
        // timeout and an error are treated alike: try again.
        if ( ::poll( fds, 2, 100 ) <= 0 ) continue;
        Peer * peers[2] = { &player, &trainer };
        for ( int k = 0; k < 2; ++k )
        {
            if ( ! ( fds[k].revents & POLLIN ) ) continue;
            Peer & p = *peers[k];
            sockaddr_in from{};
            socklen_t len = sizeof( from );
            const ssize_t n =
                ::recvfrom( p.fd, buf, sizeof( buf ) - 1, 0, reinterpret_cast< sockaddr * >( &from ), &len );
            // One byte of the buffer was kept back in the call above, so the zero byte written
            // next always fits.
            if ( n <= 0 ) continue;
            buf[n] = '\0';
            // Only a peer's first "(init" message counts; moved keeps a later one from repeating
            // the handshake.
            if ( ! p.moved && ( std::strncmp( buf, "(init", 5 ) == 0 ) )
            {
                p.moved = true;
                p.to.sin_port = from.sin_port; // the client's own port on the server
                if ( &p == &player )
                {
                    // The trainer joins only after the server has answered the player, so the
                    // player is already known when play is started.
                    send( trainer, "(init (version 9.4))" );
                }
                else
                {
                    // Sent once the trainer's own answer has come and its port is updated, so both
                    // commands go to the new port.
                    send( trainer, "(eye on)" );
                    send( trainer, "(change_mode play_on)" );
                }
            }
            // Each peer answers for itself, but only the trainer's messages are counted, so a
            // cycle is not counted twice.
            if ( std::strncmp( buf, "(think)", 7 ) == 0 )
            {
                send( p, "(done)" );
                if ( &p == &trainer )
                {
                    ++trainer_thinks;
                    // With warmup 100 and cycles 1000, the clock starts at the trainer's 100th
                    // (think) and stops at its 1100th, which spans 1000 cycles; if that took 2 s,
                    // the rate is 500. The counter is already 1 at the first test, so warmup must
                    // be at least 1.
                    if ( ! trainer_started && trainer_thinks == warmup )
                    {
                        trainer_started = true;
                        start = std::chrono::steady_clock::now();
                    }
                    else if ( trainer_started && trainer_thinks == warmup + cycles )
                    {
                        rate = cycles
                               / std::chrono::duration< double >( std::chrono::steady_clock::now() - start ).count();
                        // Both peers sign off before their sockets are closed, so the server need
                        // not wait for them to time out.
                        send( player, "(bye)" );
                        send( trainer, "(bye)" );
                        ::close( player.fd );
                        ::close( trainer.fd );
                        return rate;
                    }
                }
            }
        }
    }
    ::close( player.fd );
    ::close( trainer.fd );
    // The deadline passed before the last cycle; 0.0 tells the caller that there is no
    // measurement.
    return 0.0;
}

} // namespace

void
bindEnv( py::module_ & m )
{
    py::class_< EnvCore >( m, "_EnvCore",
                           "The C++ core of vesk.Env and vesk.ParallelEnv: an episode trainer running the drill\n"
                           "and one player client per agent, stepped in lockstep with a synchronous server.\n"
                           "Use vesk.Env / vesk.ParallelEnv rather than this class." )
        .def( py::init< py::object, py::dict >(), py::arg( "drill" ), py::arg( "options" ) )
        .def( "open", &EnvCore::open )
        .def( "close", &EnvCore::close )
        .def( "reset", &EnvCore::reset, py::arg( "obs" ), py::arg( "view" ) = py::none() )
        .def( "step", &EnvCore::step, py::arg( "actions" ), py::arg( "obs" ), py::arg( "view" ) = py::none() )
        .def_property_readonly( "agents", &EnvCore::agents )
        .def_property_readonly( "records", &EnvCore::records )
        .def_property_readonly( "counters", &EnvCore::counters )
        .def_property_readonly( "phase", &EnvCore::phase )
        .def_property_readonly( "seed", &EnvCore::seed )
        .def_property_readonly( "ranges", &EnvCore::ranges )
        .def( "see_text", &EnvCore::seeText )
        .def( "_bench_steps", &EnvCore::benchSteps, py::arg( "n" ) );

    m.def(
        "_check_env_options",
        []( py::dict options ) {
            // A throwaway configuration is enough: fillConfig() is static and needs neither a
            // drill nor an EnvCore, and being the constructor's own routine it raises the same
            // errors.
            vesk::EnvConfig c;
            EnvCore::fillConfig( c, options );
        },
        py::arg( "options" ), "Raises what vesk.Env would raise for these options, before any server is started." );

    // Hands Python the array sizes and block offsets from the C++ constants, so that they are
    // defined in one place.
    py::dict layout;
    layout["observation_size"] = vesk::SoccerEnv::OBSERVATION_SIZE;
    layout["player_block"] = vesk::SoccerEnv::PLAYER_BLOCK;
    layout["ball"] = vesk::SoccerEnv::BALL;
    layout["self"] = vesk::SoccerEnv::SELF;
    layout["teammates"] = vesk::SoccerEnv::TEAMMATES;
    layout["opponents"] = vesk::SoccerEnv::OPPONENTS;
    layout["view_size"] = vesk::SoccerEnv::VIEW_SIZE;
    layout["view_ball"] = vesk::SoccerEnv::VIEW_BALL;
    layout["view_teammates"] = vesk::SoccerEnv::VIEW_TEAMMATES;
    layout["view_opponents"] = vesk::SoccerEnv::VIEW_OPPONENTS;
    py::list names;
    // The order matters: a name's position in this list is the kind number that step() expects in
    // an action row.
    for ( const char * n : ACTION_NAMES ) names.append( n );
    layout["actions"] = names;
    m.attr( "_ENV_LAYOUT" ) = layout;

    m.def(
        "_bare_cycles",
        []( std::string host, int trainer_port, int player_port, std::string team, long cycles, long warmup ) {
            // Possible because the arguments were already converted to C++ strings and numbers, so
            // the run touches no Python object.
            py::gil_scoped_release nogil;
            return bare_cycles( host, trainer_port, player_port, team, cycles, warmup );
        },
        py::arg( "host" ), py::arg( "trainer_port" ), py::arg( "player_port" ), py::arg( "team" ), py::arg( "cycles" ),
        py::arg( "warmup" ) = 100,
        "For the benchmark: the cycles per second of a synchronous server whose trainer and one player\n"
        "only answer (think) with (done), on raw sockets; 0.0 when it did not get there in 120 s." );
}

} // namespace vesk_python
