// -*-c++-*-

/*!
  \file zuno_pair.cpp
  \brief zuno_pair: one server-and-trainer pair of a run of a drill.
  Starts a server (the stand-in, or rcssserver on ports of the pair's own),
  waits until it answers, starts each side's team (rcssserver), runs the
  drill against it with the pair's own seed and results file, then stops
  everything the pair started, also on a signal and when its parent ends.
  One line says how the pair went, with the cause in the words of whoever
  ended it.
*/

#include "pair_options.h"

#include <vesk/launch/launcher.h>
#include <vesk/launch/port_lease.h>
#include <vesk/launch/process_table.h>
#include <vesk/launch/server_ready.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

using zuno_pair::PairOptions;

const char HOST[] = "127.0.0.1";
//! seconds a stop waits for a process before SIGKILL: the drill's first, then the rest
const double STOP_GRACE = 5.0;
//! how often a pair tries new free ports for rcssserver when they were taken before it bound them
const int PORT_TRIES = 5;

//! how the pair ends: its exit status and its line
struct PairEnd {
    int status;
    std::string text;
};

[[noreturn]] void
usage_error( const std::string & text )
{
    std::cerr << "zuno_pair: " << text << std::endl;
    std::exit( 1 );
}

//! the folder of the working directory as the shell names it ($PWD when it is that folder)
std::string
working_dir()
{
    const char * pwd = std::getenv( "PWD" );
    struct stat a, b;
    if ( pwd && pwd[0] == '/' && ::stat( pwd, &a ) == 0 && ::stat( ".", &b ) == 0 && a.st_dev == b.st_dev
         && a.st_ino == b.st_ino )
    {
        return pwd;
    }
    char buf[PATH_MAX];
    return ( ::getcwd( buf, sizeof( buf ) ) ? std::string( buf ) : std::string( "." ) );
}

//! an absolute path without "." parts or a trailing slash
std::string
absolute( const std::string & path )
{
    const std::string full = ( ! path.empty() && path[0] == '/' ? path : working_dir() + "/" + path );
    std::vector< std::string > parts;
    std::istringstream in( full );
    std::string part;
    while ( std::getline( in, part, '/' ) )
    {
        if ( part.empty() || part == "." ) continue;
        parts.push_back( part );
    }
    std::string out;
    for ( const std::string & p : parts ) out += "/" + p;
    return out.empty() ? "/" : out;
}

//! the folder this program was run from, as the caller named it (a link's own folder)
std::string
program_dir( const char * argv0 )
{
    std::string path = argv0;
    if ( path.find( '/' ) == std::string::npos ) path = vesk::findProgram( path );
    if ( path.empty() )
    {
        char buf[PATH_MAX];
        const ssize_t n = ::readlink( "/proc/self/exe", buf, sizeof( buf ) - 1 );
        path = ( n > 0 ? std::string( buf, static_cast< std::size_t >( n ) ) : std::string( "." ) );
    }
    const std::string full = absolute( path );
    return full.substr( 0, full.rfind( '/' ) );
}

bool
make_dirs( const std::string & path )
{
    std::string sofar;
    std::istringstream in( path );
    std::string part;
    while ( std::getline( in, part, '/' ) )
    {
        if ( part.empty() ) continue;
        sofar += "/" + part;
        if ( ::mkdir( sofar.c_str(), 0755 ) != 0 && errno != EEXIST ) return false;
    }
    struct stat st;
    return ::stat( path.c_str(), &st ) == 0 && S_ISDIR( st.st_mode );
}

std::vector< std::string >
words( const std::string & text )
{
    std::vector< std::string > out;
    std::istringstream in( text );
    std::string w;
    while ( in >> w ) out.push_back( w );
    return out;
}

std::string
read_file( const std::string & path )
{
    std::ifstream in( path, std::ios::binary );
    std::ostringstream os;
    os << in.rdbuf();
    return os.str();
}

//! at most 200 characters of a line, as a pair's line quotes it
std::string
quoted( const std::string & line )
{
    return line.size() <= 200 ? line : line.substr( 0, 200 );
}

/*!
  the line of a server's last lines that says why it ended: the last that
  reads like a cause (an error, a refusal, its exit), else its last line
*/
std::string
cause_line( const std::string & lines )
{
    // what a server says when it fails, before what it says whenever it exits
    static const char * const causes[] = { "rror", "Waiting too long", "annot", "ailed", "efused", "Killed",
                                           "***",  "nknown",           "nvalid" };
    static const char * const exits[] = { "xiting" };
    std::vector< std::string > all;
    std::istringstream in( lines );
    std::string line;
    while ( std::getline( in, line ) ) all.push_back( line );
    for ( const auto & markers : { std::vector< const char * >( std::begin( causes ), std::end( causes ) ),
                                   std::vector< const char * >( std::begin( exits ), std::end( exits ) ) } )
    {
        for ( std::vector< std::string >::reverse_iterator it = all.rbegin(); it != all.rend(); ++it )
        {
            for ( const char * m : markers )
            {
                if ( it->find( m ) != std::string::npos ) return quoted( *it );
            }
        }
    }
    return all.empty() ? std::string() : quoted( all.back() );
}

const char *
signal_name( const int sig )
{
    switch ( sig )
    {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

/*!
  rcssserver closes its game log from its signal handler: a signal while
  it writes a step leaves that step cut, with the log's closing lines right
  after it.  The cut step is dropped.
*/
void
repair_game_log( const std::string & path )
{
    std::ifstream in( path, std::ios::binary );
    if ( ! in ) return;
    const std::string text = read_file( path );
    std::vector< std::string > lines;
    std::istringstream is( text );
    std::string line;
    bool cut = false;
    while ( std::getline( is, line ) )
    {
        if ( line.compare( 0, 6, "(show " ) == 0 )
        {
            const std::string::size_type msg = line.find( "(msg " );
            if ( msg != std::string::npos && msg > 0 )
            {
                line = line.substr( msg );
                cut = true;
            }
        }
        lines.push_back( line );
    }
    const bool unended = ! text.empty() && text.back() != '\n';
    if ( ! cut && ! unended ) return;
    if ( ! lines.empty() && ( lines.back().empty() || lines.back().back() != ')' ) ) lines.pop_back();
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out( tmp, std::ios::binary | std::ios::trunc );
        for ( const std::string & l : lines ) out << l << '\n';
        if ( ! out ) return;
    }
    std::rename( tmp.c_str(), path.c_str() );
}

/*!
  \class Pair
  \brief one pair's run: its files, its processes and how it went
*/
class Pair {
public:
    Pair( const PairOptions & options, const std::string & here )
        : M_o( options ),
          M_here( here ),
          M_launcher( launcher_options() )
    { }

    //! runs the pair; its exit status
    int run();

private:
    PairOptions M_o;
    std::string M_here;
    vesk::Launcher M_launcher;
    vesk::PortLease M_ports;

    std::string M_pair_dir;
    std::string M_results;
    std::string M_trajectories;
    std::string M_server_log;
    std::string M_trainer_log;
    std::string M_status_file;
    std::string M_game_log; //!< the server's game log, with --game-log
    std::string M_drill;
    unsigned long M_seed = 0;
    bool M_rcss = false;
    int M_player_port = 0;
    int M_trainer_port = 0;
    int M_coach_port = 0;

    int M_server = 0;
    int M_left = 0;
    int M_right = 0;
    int M_drill_id = 0;

    //! the names of the teams that are on the field
    std::vector< std::string > M_connected;
    //! how much of the server's output newPlayers() read
    off_t M_log_read = 0;

    static vesk::LauncherOptions launcher_options()
    {
        vesk::LauncherOptions o;
        o.subreaper = true;
        o.catch_signals = true;
        o.parent_death_signal = SIGTERM;
        o.stop_grace = STOP_GRACE;
        return o;
    }

    void prepare();
    void startServer();
    void startStandin();
    void startRcssserver();
    int startChild( const std::vector< std::string > & argv,
                    const std::string & log,
                    int stop_signal,
                    int failure_status,
                    const std::string & what,
                    const std::string & directory = std::string(),
                    const std::vector< std::string > & environment = {} );
    /*!
      the server parameters a team needs on a side ('l', 'r'), as
      server::NAME=VALUE: for a command that starts with zuno_team, what
      "zuno_team --server_params SIDE" prints (its full state); none for
      another command
    */
    std::vector< std::string > teamServerParams( const char * side, const std::string & command );
    void startTeam( int & id, const std::string & side, const std::string & command, const std::string & name );
    void waitTeam( int id, const std::string & side, const std::string & name );
    //! the team names of the players the server showed since the last call
    std::vector< std::string > newPlayers();
    /*!
      a player under another name than those of the teams on the field and
      the team waited for (side, name; none while the drill runs) ends the pair
      \return true when the team waited for has a player on the field
    */
    bool checkNames( const std::string & side, const std::string & name );
    void pause();
    int runDrill();
    std::string teamCommand( const std::string & command, const std::string & side, const std::string & name ) const;
    std::string serverWords() const;
    std::string lastLine( int id ) const;
    void stopAll();
    int report( int status, const std::string & text );
};

int
Pair::run()
{
    prepare();
    try
    {
        startServer();
        if ( ! M_o.left_cmd.empty() ) startTeam( M_left, "left", M_o.left_cmd, M_o.left_name );
        if ( ! M_o.right_cmd.empty() ) startTeam( M_right, "right", M_o.right_cmd, M_o.right_name );
        return runDrill();
    }
    catch ( const PairEnd & end )
    {
        stopAll();
        return report( end.status, end.text );
    }
}

void
Pair::prepare()
{
    if ( ! make_dirs( absolute( M_o.run_dir ) ) ) usage_error( "cannot make the folder [" + M_o.run_dir + "]" );
    const std::string run_dir = absolute( M_o.run_dir );
    M_pair_dir = run_dir + "/pair_" + std::to_string( M_o.index );
    if ( ! make_dirs( M_pair_dir ) ) usage_error( "cannot make the folder [" + M_pair_dir + "]" );
    M_results = run_dir + "/run_" + std::to_string( M_o.index ) + "." + M_o.format;
    M_trajectories = run_dir + "/run_" + std::to_string( M_o.index ) + ".trajectories.jsonl";
    M_server_log = M_pair_dir + "/server.log";
    M_trainer_log = M_pair_dir + "/trainer.log";
    M_status_file = M_pair_dir + "/status";
    for ( const std::string & old :
          { M_status_file, M_results, M_trajectories, M_pair_dir + "/game.rcg", M_pair_dir + "/game.log" } )
    {
        std::remove( old.c_str() );
    }
    M_seed = M_o.seed_base + static_cast< unsigned long >( M_o.index );
    M_rcss = ! M_o.rcssserver.empty();
    if ( ! M_rcss && M_o.standin.empty() ) M_o.standin = M_here + "/standin_server";

    // the drill: a path, a program beside this one, or one on the PATH
    M_drill = M_o.drill;
    if ( M_drill.find( '/' ) == std::string::npos )
    {
        if ( vesk::isProgram( M_here + "/" + M_drill ) )
        {
            M_drill = M_here + "/" + M_drill;
        }
        else
        {
            M_drill = vesk::findProgram( M_drill );
            if ( M_drill.empty() ) usage_error( "no drill [" + M_o.drill + "] beside " + M_here + " or on the PATH" );
        }
    }
    if ( ! vesk::isProgram( M_drill ) ) usage_error( "the drill [" + M_drill + "] is not a program" );
}

int
Pair::startChild( const std::vector< std::string > & argv,
                  const std::string & log,
                  const int stop_signal,
                  const int failure_status,
                  const std::string & what,
                  const std::string & directory,
                  const std::vector< std::string > & environment )
{
    vesk::LaunchSpec spec;
    spec.argv = argv;
    spec.output = log;
    spec.stop_signal = stop_signal;
    spec.parent_death_signal = stop_signal;
    spec.directory = directory;
    spec.environment = environment;
    vesk::LaunchError error;
    const int id = M_launcher.start( spec, &error );
    if ( id == 0 ) throw PairEnd{ failure_status, what + " did not start: " + error.text };
    return id;
}

std::vector< std::string >
Pair::teamServerParams( const char * side, const std::string & command )
{
    const std::vector< std::string > w = words( command );
    if ( w.empty() ) return {};
    const std::string::size_type slash = w[0].rfind( '/' );
    if ( w[0].substr( slash == std::string::npos ? 0 : slash + 1 ) != "zuno_team" ) return {};
    // as the team's shell finds it: a path, or beside this program first, then the PATH
    std::string program = w[0];
    if ( slash == std::string::npos )
    {
        program = vesk::isProgram( M_here + "/zuno_team" ) ? M_here + "/zuno_team" : vesk::findProgram( "zuno_team" );
    }
    const std::string what = std::string( "team " ) + side + ": [" + program + " --server_params " + side + "]";
    vesk::LaunchSpec spec;
    spec.argv = { program, "--server_params", side };
    spec.capture = true;
    vesk::LaunchError error;
    const int id = program.empty() ? 0 : M_launcher.start( spec, &error );
    if ( id == 0 ) throw PairEnd{ 11, what + " did not start: " + error.text };
    for ( int waited = 0; M_launcher.running( id ) && waited < 200; ++waited )
    {
        M_launcher.drain( 50 );
    }
    if ( M_launcher.running( id ) ) M_launcher.stop( id, 1.0 );
    M_launcher.drain( 0 );
    const int status = M_launcher.status( id );
    if ( status != 0 )
    {
        throw PairEnd{ 11, what + " failed (" + vesk::Launcher::statusText( status )
                               + "): " + quoted( M_launcher.lastLines( id ) ) };
    }
    std::vector< std::string > params;
    for ( const std::string & p : words( M_launcher.capturedOutput( id ) ) ) params.push_back( "server::" + p );
    return params;
}

std::string
Pair::lastLine( const int id ) const
{
    return quoted( M_launcher.lastLines( id ) );
}

std::string
Pair::serverWords() const
{
    return cause_line( M_launcher.lastLines( M_server, 40 ) );
}

void
Pair::pause()
{
    if ( ! M_launcher.sleep( 0.05 ) )
    {
        const int sig = vesk::Launcher::signalReceived();
        throw PairEnd{ 128 + sig, std::string( "stopped by a signal (" ) + signal_name( sig ) + ")" };
    }
}

void
Pair::startServer()
{
    if ( M_rcss )
    {
        startRcssserver();
    }
    else
    {
        startStandin();
    }
}

void
Pair::startStandin()
{
    if ( ! vesk::isProgram( M_o.standin ) )
    {
        throw PairEnd{ 10, "the server did not start: no stand-in at [" + M_o.standin + "]" };
    }
    std::vector< std::string > args = { M_o.standin,   "--port",      "0",
                                        "--no-svg",    "--seed",      std::to_string( M_seed ),
                                        "--left-team", M_o.left_name, "--right-team",
                                        M_o.right_name };
    if ( M_o.game_log )
    {
        M_game_log = M_pair_dir + "/game.log";
        args.insert( args.end(), { "--game-log", M_game_log } );
    }
    for ( const std::string & w : words( M_o.server_args ) ) args.push_back( w );
    M_server = startChild( args, M_server_log, SIGTERM, 10, "the server" );
    const double waited_max = M_o.start_wait;
    for ( double waited = 0.0; waited < waited_max; waited += 0.05 )
    {
        M_trainer_port = vesk::standinPort( M_launcher.outputText( M_server ) );
        if ( M_trainer_port > 0 ) return;
        if ( ! M_launcher.running( M_server ) ) break;
        pause();
    }
    throw PairEnd{ 10, "the server did not start (see " + M_server_log + ": " + serverWords() + ")" };
}

void
Pair::startRcssserver()
{
    if ( ! vesk::isProgram( M_o.rcssserver ) )
    {
        throw PairEnd{ 10, "the server did not start: no rcssserver at [" + M_o.rcssserver + "]" };
    }
    const std::string work = M_pair_dir + "/server";
    if ( ! make_dirs( work + "/conf" ) ) throw PairEnd{ 10, "the server did not start: cannot make [" + work + "]" };
    for ( int attempt = 1;; ++attempt )
    {
        // the pair's own ports, which no other run takes meanwhile
        const bool chosen = ( M_o.port_base == 0 );
        const bool leased = chosen ? M_ports.takeFree( 3 ) : M_ports.take( M_o.port_base + 10 * M_o.index, 3 );
        if ( ! leased ) throw PairEnd{ 10, "the server did not start: " + M_ports.error() };
        M_player_port = M_ports.first();
        M_trainer_port = M_player_port + 1;
        M_coach_port = M_player_port + 2;

        std::vector< std::string > args = { M_o.rcssserver,
                                            "server::port=" + std::to_string( M_player_port ),
                                            "server::coach_port=" + std::to_string( M_trainer_port ),
                                            "server::olcoach_port=" + std::to_string( M_coach_port ),
                                            "server::coach=true",
                                            "server::text_logging=false",
                                            "server::keepaway_logging=false",
                                            "server::text_log_dir=" + work,
                                            "server::game_log_dir=" + work };
        if ( M_o.game_log )
        {
            // text format 6, with the referee's announcements (a catch that
            // changes no play mode in coach mode is only there)
            M_game_log = M_pair_dir + "/game.rcg";
            args.insert( args.end(), { "server::game_logging=true", "server::game_log_fixed=true",
                                       "server::game_log_fixed_name=game", "server::game_log_dated=false",
                                       "server::game_log_compression=0", "server::game_log_version=6",
                                       "server::record_messages=true", "server::game_log_dir=" + M_pair_dir } );
        }
        else
        {
            args.push_back( "server::game_logging=false" );
        }
        // a team that starts the sample team gets the server parameters it
        // needs on its side; --server-args come after them
        for ( const char * side : { "l", "r" } )
        {
            for ( const std::string & p : teamServerParams( side, *side == 'l' ? M_o.left_cmd : M_o.right_cmd ) )
            {
                args.push_back( p );
            }
        }
        for ( const std::string & w : words( M_o.server_args ) ) args.push_back( w );
        // rcssserver closes its game log on SIGINT
        M_server = startChild( args, M_server_log, SIGINT, 10, "the server", work,
                               { "RCSS_CONF_DIR=" + work + "/conf", "HOME=" + work } );
        M_log_read = 0;

        // ready once its own sockets hold the three ports and it reads them
        bool ended = false;
        for ( double waited = 0.0; waited < M_o.start_wait; waited += 0.05 )
        {
            if ( ! M_launcher.running( M_server ) )
            {
                ended = true;
                break;
            }
            const std::set< int > held = vesk::udpPortsOf( M_launcher.pid( M_server ) );
            if ( held.count( M_player_port ) && held.count( M_trainer_port ) && held.count( M_coach_port )
                 && vesk::udpPortAnswers( M_coach_port, 50 ) )
            {
                return;
            }
            pause();
        }
        const std::string words = serverWords();
        // ports taken by a program that holds no lease between the choice and the bind: others
        if ( ended && chosen && attempt < PORT_TRIES && words.find( "ddress already in use" ) != std::string::npos )
        {
            M_ports.release();
            continue;
        }
        if ( ! ended ) M_launcher.stop( M_server, STOP_GRACE );
        throw PairEnd{ 10,
                       "the server did not start (see " + M_server_log + ": "
                           + ( ended ? words : "it did not answer within " + std::to_string( M_o.start_wait ) + " s" )
                           + ")" };
    }
}

std::string
Pair::teamCommand( const std::string & command, const std::string & side, const std::string & name ) const
{
    const std::pair< const char *, std::string > fields[] = {
        { "{host}", HOST },
        { "{port}", std::to_string( M_player_port ) },
        { "{coach_port}", std::to_string( M_coach_port ) },
        { "{side}", side.substr( 0, 1 ) },
        { "{team}", name },
        { "{pair}", std::to_string( M_o.index ) },
        { "{seed}", std::to_string( M_seed ) },
    };
    std::string out = command;
    for ( const auto & f : fields )
    {
        const std::string key = f.first;
        for ( std::string::size_type at = out.find( key ); at != std::string::npos; at = out.find( key, at ) )
        {
            out.replace( at, key.size(), f.second );
            at += f.second.size();
        }
    }
    return out;
}

void
Pair::startTeam( int & id, const std::string & side, const std::string & command, const std::string & name )
{
    const char * path = std::getenv( "PATH" );
    id = startChild( { "/bin/sh", "-c", teamCommand( command, side, name ) }, M_pair_dir + "/" + side + ".log", SIGTERM,
                     11, "team " + side + " (" + name + ")", std::string(),
                     { "PATH=" + M_here + ( path && *path ? ":" + std::string( path ) : std::string() ) } );
    waitTeam( id, side, name );
}

std::vector< std::string >
Pair::newPlayers()
{
    // "A new (v19) player (MORVEL 1) connected.", "A player (MORVEL 1) reconnected."
    std::vector< std::string > names;
    std::ifstream in( M_server_log, std::ios::binary );
    if ( ! in.seekg( M_log_read ) ) return names;
    std::string line;
    while ( std::getline( in, line ) && ! in.eof() )
    {
        M_log_read += static_cast< off_t >( line.size() + 1 );
        const std::string::size_type at = line.find( "player (" );
        if ( at == std::string::npos || line.find( "connected." ) == std::string::npos ) continue;
        const std::string::size_type from = at + 8;
        const std::string::size_type blank = line.find( ' ', from );
        if ( blank != std::string::npos ) names.push_back( line.substr( from, blank - from ) );
    }
    return names;
}

bool
Pair::checkNames( const std::string & side, const std::string & name )
{
    bool arrived = false;
    for ( const std::string & seen : newPlayers() )
    {
        bool known = false;
        for ( const std::string & on : M_connected ) known = known || seen == on;
        if ( known ) continue;
        if ( ! name.empty() && seen == name )
        {
            M_connected.push_back( name );
            arrived = true;
            continue;
        }
        if ( name.empty() )
        {
            throw PairEnd{ 11, "a player registered as [" + seen + "] while the drill ran, and the teams are ["
                                   + M_o.left_name + "] and [" + M_o.right_name + "] (see " + M_server_log + ")" };
        }
        throw PairEnd{ 11, "team " + side + " registered a player as [" + seen + "], not as [" + name + "] (see "
                               + M_server_log + ", " + M_pair_dir + "/" + side + ".log)" };
    }
    return arrived;
}

void
Pair::waitTeam( const int id, const std::string & side, const std::string & name )
{
    const std::string log = M_pair_dir + "/" + side + ".log";
    for ( double waited = 0.0; waited < M_o.start_wait; waited += 0.05 )
    {
        if ( checkNames( side, name ) ) return;
        if ( ! M_launcher.running( M_server ) )
        {
            throw PairEnd{ 10, "the server ended while team " + side + " connected (see " + M_server_log + ": "
                                   + serverWords() + ")" };
        }
        // a start script may end once its players run: the team is gone when all its processes are
        if ( ! M_launcher.familyAlive( id ) )
        {
            if ( checkNames( side, name ) ) return;
            throw PairEnd{ 11, "team " + side + " (" + name + ") ended with "
                                   + vesk::Launcher::statusText( M_launcher.status( id ) )
                                   + " before a player connected (see " + log + ": " + lastLine( id ) + ")" };
        }
        pause();
    }
    throw PairEnd{ 11, "team " + side + " (" + name + ") did not connect within " + std::to_string( M_o.start_wait )
                           + " s (see " + log + ": " + lastLine( id ) + ")" };
}

int
Pair::runDrill()
{
    std::vector< std::string > args = { M_drill,
                                        "--host",
                                        HOST,
                                        "--port",
                                        std::to_string( M_trainer_port ),
                                        "--seed",
                                        std::to_string( M_seed ),
                                        "--results",
                                        M_results,
                                        "--quiet",
                                        "on",
                                        "--team_name",
                                        M_o.left_name };
    if ( ! M_game_log.empty() ) args.insert( args.end(), { "--game_log", M_game_log } );
    if ( M_o.trajectories ) args.insert( args.end(), { "--trajectories", M_trajectories } );
    args.insert( args.end(), M_o.drill_args.begin(), M_o.drill_args.end() );
    M_drill_id = startChild( args, M_trainer_log, SIGTERM, 127, "the drill" );

    bool server_ended = false;
    for ( ;; )
    {
        // the server first: one that ended before the drill ended it
        if ( ! server_ended && ! M_launcher.running( M_server ) ) server_ended = true;
        if ( ! M_launcher.running( M_drill_id ) ) break;
        if ( M_rcss ) checkNames( std::string(), std::string() );
        pause();
    }
    const int drill_status = M_launcher.status( M_drill_id );

    const std::string trainer = read_file( M_trainer_log );
    std::string summary;
    std::string why;
    std::istringstream lines( trainer );
    for ( std::string line; std::getline( lines, line ); )
    {
        if ( summary.empty() && line.compare( 0, 9, "episodes:" ) == 0 ) summary = line;
        if ( why.empty() && line.find( "***ERROR***" ) != std::string::npos ) why = line;
    }
    const std::string where = " (port " + std::to_string( M_trainer_port ) + ", seed " + std::to_string( M_seed ) + ")";

    // a team whose every process ended while the drill ran is news
    std::string teams_ended;
    for ( const std::pair< int, std::string > & team :
          { std::make_pair( M_left, std::string( "left" ) ), std::make_pair( M_right, std::string( "right" ) ) } )
    {
        if ( team.first == 0 || M_launcher.familyAlive( team.first ) ) continue;
        teams_ended += "; team " + team.second + " ended early with "
                       + vesk::Launcher::statusText( M_launcher.status( team.first ) ) + " (see " + M_pair_dir + "/"
                       + team.second + ".log: " + lastLine( team.first ) + ")";
    }
    std::string server_note;
    int status = 0;
    std::string text;
    if ( server_ended )
    {
        const int server_status = M_launcher.status( M_server );
        const std::string words = serverWords();
        const std::string said = "the server ended with " + vesk::Launcher::statusText( server_status )
                                 + " while the drill ran (see " + M_server_log + ": " + words + ")";
        // killed, failed, or given up on its clients: the pair failed, whatever the drill made of it
        if ( server_status != 0 || words.find( "Waiting too long" ) != std::string::npos )
        {
            status = 10;
            text = said + "; the drill ended with " + vesk::Launcher::statusText( drill_status ) + ": "
                   + ( drill_status == 0 ? ( summary.empty() ? "no summary" : summary )
                                         : ( why.empty() ? "see " + M_trainer_log : why ) );
            stopAll();
            return report( status, text + where + teams_ended );
        }
        server_note = "; " + said;
    }
    stopAll();
    if ( drill_status == 0 ) return report( 0, ( summary.empty() ? "no summary" : summary ) + where + teams_ended );
    status = ( drill_status > 0 ? drill_status : 128 - drill_status );
    text = "the drill ended with " + vesk::Launcher::statusText( drill_status ) + ": "
           + ( why.empty() ? "see " + M_trainer_log : why ) + where + server_note + teams_ended;
    return report( status, text );
}

void
Pair::stopAll()
{
    // the drill first (it leaves the server and closes its files), then the rest
    if ( M_drill_id != 0 ) M_launcher.stop( M_drill_id, STOP_GRACE );
    M_launcher.stopAll( STOP_GRACE );
    if ( M_rcss && ! M_game_log.empty() ) repair_game_log( M_game_log );
    M_ports.release();
}

int
Pair::report( const int status, const std::string & text )
{
    const std::string line = "pair " + std::to_string( M_o.index ) + ( status == 0 ? ": ok: " : ": FAILED: " ) + text;
    ( status == 0 ? std::cout : std::cerr ) << line << std::endl;
    std::ofstream out( M_status_file, std::ios::trunc );
    out << status << ' ' << line << '\n';
    out.close();
    if ( ! out ) std::cerr << "zuno_pair: cannot write [" << M_status_file << "]" << std::endl;
    return status;
}

} // namespace

int
main( int argc, char ** argv )
{
    // a closed output (the reader gone) is a failed write, not the end of the pair
    std::signal( SIGPIPE, SIG_IGN );
    PairOptions options;
    std::string error;
    if ( ! zuno_pair::readPairOptions( argc, argv, options, error ) ) usage_error( error );
    if ( options.help )
    {
        std::cout << zuno_pair::pairUsage();
        return 0;
    }
    Pair pair( options, program_dir( argv[0] ) );
    return pair.run();
}
