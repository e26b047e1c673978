// -*-c++-*-

/*!
  \file standin.cpp
  \brief The stand-in server as a child process of the Python module, and
  its Python class.
*/

#include "standin.h"

#include "vesk_python.h"

#include <vesk/launch/launcher.h>
#include <vesk/launch/server_ready.h>

#include <pybind11/stl.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <thread>

namespace vesk_python {

using namespace pybind11::literals;

namespace {

// Resolves symbolic links and relative parts, so that two spellings of a directory compare equal.
// A path that cannot be resolved, for example because it does not exist, comes back unchanged.
std::string
real_path( const std::string & path )
{
    char buf[PATH_MAX];
    return ( ::realpath( path.c_str(), buf ) ? std::string( buf ) : path );
}

//! the directory of this module's shared object
std::string
module_dir()
{
    Dl_info info;
    // dladdr() tells which loaded object an address lies in. findStandin is compiled into this
    // module, so its address leads to the module's own file and not to the Python program's.
    if ( ::dladdr( reinterpret_cast< void * >( &findStandin ), &info ) == 0 || ! info.dli_fname )
    {
        return std::string();
    }
    std::string file = real_path( info.dli_fname );
    const std::string::size_type slash = file.rfind( '/' );
    return ( slash == std::string::npos ? std::string( "." ) : file.substr( 0, slash ) );
}

// A file that cannot be opened gives an empty string and no error, which the start-up loop takes
// as a log without a port yet.
std::string
read_file( const std::string & path )
{
    std::ifstream is( path, std::ios::in | std::ios::binary );
    std::ostringstream os;
    os << is.rdbuf();
    return os.str();
}

// Sets a Python exception of the given type and throws it through C++; error_already_set picks up
// the error just set, so the GIL must be held.
[[noreturn]] void
raise_error( PyObject * type, const std::string & text )
{
    PyErr_SetString( type, text.c_str() );
    throw py::error_already_set();
}

//! the last lines of a text, for messages
std::string
tail( const std::string & text )
{
    // The limit counts bytes: a text of 2500 comes back as "..." and its last 2000, one of 2000
    // comes back whole.
    const std::size_t max = 2000;
    return ( text.size() <= max ? text : "..." + text.substr( text.size() - max ) );
}

// Looks for the option as a word of its own, since an option and its value are separate entries in
// args.
bool
has_option( const std::vector< std::string > & args, const std::string & name )
{
    for ( const std::string & a : args )
    {
        if ( a == name ) return true;
    }
    return false;
}

//! keyword options of StandIn(): left_size=1 -> --left-size 1; True: the flag alone
void
append_option( std::vector< std::string > & args, const std::string & key, py::handle value )
{
    std::string name = "--" + key;
    for ( char & c : name )
    {
        if ( c == '_' ) c = '-';
    }
    // None and False leave the option out altogether, so a caller can pass on a setting that may
    // be unset.
    if ( value.is_none() || value.ptr() == Py_False )
    {
        return;
    }
    // Must come before the number test: True is also a Python int and would otherwise be passed as
    // a value, "--sync True" instead of "--sync".
    if ( value.ptr() == Py_True )
    {
        args.push_back( name );
        return;
    }
    // A list repeats the option for each item: place=['l,1,40,0', 'r,1,52,0'] gives --place
    // l,1,40,0 --place r,1,52,0. Items go through the same rules, so None in a list is skipped and
    // an empty list adds nothing.
    if ( PyList_Check( value.ptr() ) || PyTuple_Check( value.ptr() ) )
    {
        for ( py::handle item : value )
        {
            append_option( args, key, item );
        }
        return;
    }
    if ( PyUnicode_Check( value.ptr() ) )
    {
        args.push_back( name );
        args.push_back( toString( value, key.c_str(), true ) );
        return;
    }
    if ( PyLong_Check( value.ptr() ) || PyFloat_Check( value.ptr() ) )
    {
        args.push_back( name );
        args.push_back( py::str( value ) );
        return;
    }
    throw py::type_error( "StandIn option " + key + " must be a str, a number, a bool or a list of them, not "
                          + typeName( value ) );
}

} // namespace

// Tries the environment variable, the build's own server, the one installed beside the module and
// last the PATH; the first hit wins. An empty variable counts as unset. A path from the variable
// is returned unchecked, and makeStandIn() tests it before use.
std::string
findStandin()
{
    if ( const char * env = std::getenv( "VESK_STANDIN" ) )
    {
        if ( *env ) return env;
    }

    const std::string dir = module_dir();
    if ( ! dir.empty() )
    {
#ifdef VESK_STANDIN_BUILD
        // The build's server is taken only when this module was itself loaded from the build
        // directory, so an installed copy does not pick it up.
        if ( dir == real_path( VESK_PYTHON_BUILD_DIR ) && vesk::isProgram( VESK_STANDIN_BUILD ) )
        {
            return VESK_STANDIN_BUILD;
        }
#endif
        const std::string installed = dir + "/" + VESK_STANDIN_FROM_MODULE;
        if ( vesk::isProgram( installed ) )
        {
            return real_path( installed );
        }
    }

    return vesk::findProgram( "standin_server" );
}

// Starts the server and returns only when its port is known, so a StandIn that exists has a port
// to connect to. The server's output goes to a log file, which is read again and again until the
// port line is in it. With no log path given the log is a temporary file, removed by stop().
StandIn::StandIn( std::string path, std::vector< std::string > args, std::string log_path, const double timeout )
    : M_path( std::move( path ) ),
      M_args( std::move( args ) ),
      M_host( "127.0.0.1" ),
      M_log_path( std::move( log_path ) ),
      M_keep_log( ! M_log_path.empty() )
{
    // The server's address is taken from its own arguments; with --bind given twice the last one
    // counts. The loop stops one short of the end because the value is the word after the option.
    for ( std::size_t i = 0; i + 1 < M_args.size(); ++i )
    {
        if ( M_args[i] == "--bind" ) M_host = M_args[i + 1];
    }
    if ( ! M_keep_log )
    {
        const char * tmp = std::getenv( "TMPDIR" );
        std::string name = std::string( tmp && *tmp ? tmp : "/tmp" ) + "/vesk-standin-XXXXXX.log";
        // mkostemps() replaces the XXXXXX in name itself, so name is the real path afterwards. 4
        // is the length of the suffix ".log". The descriptor is closed at once, as only the new
        // file's name is needed here.
        const int fd = ::mkostemps( &name[0], 4, O_CLOEXEC );
        if ( fd < 0 ) raiseOsError( errno, name );
        ::close( fd );
        M_log_path = name;
    }

    vesk::LaunchSpec spec;
    spec.argv.push_back( M_path );
    spec.argv.insert( spec.argv.end(), M_args.begin(), M_args.end() );
    spec.output = M_log_path;
    vesk::LaunchError error;
    M_id = M_launcher.start( spec, &error );
    if ( M_id == 0 )
    {
        // A constructor that throws gets no destructor call, so the temporary log has to be
        // removed here.
        if ( ! M_keep_log ) ::unlink( M_log_path.c_str() );
        M_stopped = true;
        raiseOsError( error.number, M_path );
    }

    // the port line (and the player port's with --player-port), or the reason there is none
    bool wants_player_port = false;
    for ( const std::string & a : M_args )
    {
        if ( a == "--player-port" ) wants_player_port = true;
    }
    // steady_clock is not moved by changes of the system time. The deadline is tested last in the
    // loop, so the log is read at least once however short the timeout.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration< double >( timeout );
    for ( ;; )
    {
        const std::string text = read_file( M_log_path );
        M_port = vesk::standinPort( text );
        M_player_port = vesk::standinPort( text, "player" );
        // With --player-port both ports must be there; a log with only the first line written yet
        // leads to another round.
        if ( M_port > 0 && ( ! wants_player_port || M_player_port > 0 ) )
        {
            break;
        }
        if ( ! M_launcher.running( M_id ) )
        {
            // stop() comes before the message is built because it fills M_output, from which
            // tail() quotes, and then removes a temporary log.
            stop( 0.0 );
            raise_error( PyExc_RuntimeError, "the stand-in server " + M_path + " exited with status "
                                                 + std::to_string( M_launcher.status( M_id ) )
                                                 + " before it named its port:\n" + tail( M_output ) );
        }
        // Python runs its signal handlers only when asked during a long C++ call; without this
        // Ctrl-C would wait for the loop to end. The pending exception is taken out of the
        // interpreter first, the server is stopped, and then it is thrown on.
        if ( PyErr_CheckSignals() != 0 )
        {
            const py::error_already_set pending;
            stop( 1.0 );
            throw pending;
        }
        if ( std::chrono::steady_clock::now() > deadline )
        {
            stop( 1.0 );
            raise_error( PyExc_TimeoutError, "the stand-in server " + M_path + " did not name its port within "
                                                 + std::string( py::str( py::float_( timeout ) ) ) + " s:\n"
                                                 + tail( M_output ) );
        }
        std::this_thread::sleep_for( std::chrono::milliseconds( 5 ) );
    }
}

StandIn::~StandIn()
{
    stop( 2.0 );
}

bool
StandIn::running()
{
    return M_id != 0 && M_launcher.running( M_id );
}

// May be called repeatedly: the first call ends the server, keeps its whole output in M_output and
// removes a temporary log; later ones only return the status. The output must be read after the
// server has ended and before the unlink, or text would be lost.
int
StandIn::stop( const double timeout )
{
    if ( M_id == 0 ) return 0;
    if ( ! M_stopped && M_launcher.owned() )
    {
        M_launcher.stop( M_id, timeout );
        M_stopped = true;
        M_output = read_file( M_log_path );
        if ( ! M_keep_log ) ::unlink( M_log_path.c_str() );
    }
    return M_launcher.status( M_id );
}

std::string
StandIn::output() const
{
    // After the stop a temporary log is gone, so the kept text is used; before it the file is read
    // afresh on each call.
    return ( M_stopped ? M_output : read_file( M_log_path ) );
}

// Sorts the Python arguments into the constructor's: path, log and timeout are for this module,
// and any other keyword becomes a server option. Positional words come first, then the keyword
// options in the order given.
std::shared_ptr< StandIn >
makeStandIn( py::args args, py::kwargs kwargs )
{
    std::string path;
    std::string log;
    double timeout = 10.0;
    std::vector< std::string > options;

    for ( py::handle a : args )
    {
        options.push_back( toString( a, "a StandIn argument" ) );
    }
    for ( const auto & item : kwargs )
    {
        const std::string key = py::str( item.first );
        if ( key == "path" )
        {
            if ( ! item.second.is_none() ) path = toPath( item.second, "path" );
        }
        else if ( key == "log" )
        {
            if ( ! item.second.is_none() ) log = toPath( item.second, "log" );
        }
        else if ( key == "timeout" )
        {
            timeout = toDouble( item.second, "timeout" );
            if ( timeout <= 0.0 ) throw py::value_error( "timeout must be more than 0" );
        }
        else
        {
            append_option( options, key, item.second );
        }
    }

    if ( path.empty() )
    {
        path = findStandin();
        if ( path.empty() )
        {
            PyErr_SetString( PyExc_FileNotFoundError,
                             "no stand-in server found: not in $VESK_STANDIN, beside the module or on the PATH "
                             "(give StandIn(path=...))" );
            throw py::error_already_set();
        }
    }
    if ( ! vesk::isProgram( path ) )
    {
        // A file that is there but is no program gives EACCES, one that is missing ENOENT, which
        // Python raises as PermissionError and FileNotFoundError.
        raiseOsError( ::access( path.c_str(), F_OK ) == 0 ? EACCES : ENOENT, path );
    }

    // a free port, no picture, a game that does not end and no time limit
    // unless asked: the module stops the server itself
    std::vector< std::string > defaults;
    // Each default is added only when its option is absent, so none is given twice:
    // StandIn(port=6000) keeps --port 6000 and still gets the other three. They go in front of the
    // caller's options.
    if ( ! has_option( options, "--port" ) ) defaults.insert( defaults.end(), { "--port", "0" } );
    if ( ! has_option( options, "--svg" ) && ! has_option( options, "--no-svg" ) ) defaults.push_back( "--no-svg" );
    if ( ! has_option( options, "--game-length" ) ) defaults.insert( defaults.end(), { "--game-length", "100000000" } );
    if ( ! has_option( options, "--time-limit" ) ) defaults.insert( defaults.end(), { "--time-limit", "0" } );
    options.insert( options.begin(), defaults.begin(), defaults.end() );

    return std::make_shared< StandIn >( path, options, log, timeout );
}

void
bindStandin( py::module_ & m )
{
    py::class_< StandIn, std::shared_ptr< StandIn > >(
        m, "StandIn",
        "The stand-in server, started on a free port and stopped when this object goes\n"
        "(or by stop(), or at the end of a with block).\n\n"
        "    StandIn('--sync', '--left-size', '1', path=None, log=None, timeout=10, **options)\n\n"
        "Arguments are the server's own options; keyword options are spelt the Python way\n"
        "(sync=True, left_size=1, players='kick', place=['l,1,40,0', 'r,1,52,0']).  Unless\n"
        "given: --port 0, --no-svg, --game-length 100000000, --time-limit 0.  path: the\n"
        "program (default: vesk.standin_path()); log: a file to keep its output in." )
        .def( py::init( &makeStandIn ) )
        .def_property_readonly( "host", &StandIn::host )
        .def_property_readonly( "port", &StandIn::port )
        .def_property_readonly( "player_port", &StandIn::playerPort,
                                "the player port, with --player-port (player_port=0); 0 without" )
        .def_property_readonly( "pid", &StandIn::pid )
        .def_property_readonly( "path", &StandIn::path )
        .def_property_readonly( "args", &StandIn::args )
        .def_property_readonly( "running", &StandIn::running )
        .def( "stop", &StandIn::stop, "timeout"_a = 5.0,
              "Ends the server (SIGTERM, SIGKILL after timeout seconds); its exit status, or the "
              "negated signal number." )
        .def( "output", &StandIn::output, "What the server wrote so far (all of it once stopped)." )
        .def( "__enter__", []( std::shared_ptr< StandIn > s ) { return s; } )
        .def( "__exit__",
              []( StandIn & s, py::args ) {
                  // The result is false so that Python does not swallow an exception raised inside
                  // the with block.
                  s.stop();
                  return false;
              } )
        .def( "__repr__", []( StandIn & s ) {
            return "<vesk.StandIn " + s.host() + ":" + std::to_string( s.port() )
                   + ( s.running() ? " running" : " stopped" ) + ">";
        } );

    m.def(
        "standin_path",
        []() -> py::object {
            const std::string p = findStandin();
            return p.empty() ? py::object( py::none() ) : py::object( py::str( p ) );
        },
        "Where the module finds the stand-in server: $VESK_STANDIN, beside the module, or on "
        "the PATH; None when there is none." );
}

} // namespace vesk_python
