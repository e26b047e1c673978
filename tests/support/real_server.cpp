// The real simulator server (rcssserver) as a child process for tests.

#include "real_server.h"

#include "files.h"
#include "udp_peer.h"

#include <vesk/launch/process_table.h>
#include <vesk/launch/server_ready.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

namespace vesk_test {

int
free_pair_port_base( const int pairs )
{
    std::random_device seed;
    std::mt19937 engine( seed() );
    std::uniform_int_distribution< int > pick( 20000, 50000 );
    for ( int attempt = 0; attempt < 50; ++attempt )
    {
        // Rounded down to a multiple of 10. A pick of 34567 gives base 34560, and two pairs then
        // need ports 34570 to 34572 and 34580 to 34582; the base itself is not tried.
        const int base = pick( engine ) / 10 * 10;
        std::vector< int > fds;
        bool ok = true;
        for ( int i = 1; i <= pairs && ok; ++i )
        {
            for ( int k = 0; k < 3 && ok; ++k )
            {
                const int fd = open_udp_socket( INADDR_ANY, base + 10 * i + k );
                ok = ( fd >= 0 );
                // Each socket stays open until the whole set has been tried, and all are closed
                // whether or not the attempt succeeded. The ports are thus free at the return but
                // not reserved, and another process can still take one.
                if ( ok ) fds.push_back( fd );
            }
        }
        for ( const int fd : fds ) ::close( fd );
        if ( ok ) return base;
    }
    // No port base: 50 random picks each met a port in use.
    return 0;
}

std::string
find_rcssserver()
{
    const char * env = std::getenv( "RCSSSERVER" );
    if ( env && *env )
    {
        // A RCSSSERVER that is set decides alone: when it names no program the result is empty,
        // and the PATH is not searched.
        return vesk::isProgram( env ) ? std::string( env ) : std::string();
    }
    return vesk::findProgram( "rcssserver" );
}

const char *
no_rcssserver_reason()
{
    return "no rcssserver: set RCSSSERVER to the server binary or put rcssserver on the PATH";
}

std::vector< std::string >
short_game( const int half_time_seconds )
{
    // One normal half with no extra halves or shoot-out, so the game is over after a single half
    // of the given length.
    return { "server::coach_w_referee=true", "server::half_time=" + std::to_string( half_time_seconds ),
             "server::nr_normal_halfs=1", "server::nr_extra_halfs=0", "server::penalty_shoot_outs=false" };
}

std::string
version_case_name( const char * version )
{
    // "9.4" becomes "v9_4", as GoogleTest allows no dots in the names of parameterized cases.
    std::string name = std::string( "v" ) + version;
    for ( char & c : name )
        if ( c == '.' ) c = '_';
    return name;
}

double
angle_between( const double a, const double b )
{
    // The result is the shorter way round, from 0 to 180: for 350 and 10 the difference is 340,
    // which gives 20. fmod() first removes whole turns, so 370 and 5 give 5.
    const double d = std::fmod( std::fabs( a - b ), 360.0 );
    return d > 180.0 ? 360.0 - d : d;
}

RealServer::RealServer( const std::vector< std::string > & params )
    : M_params( params )
{
    std::string base = ::testing::TempDir();
    if ( base.empty() || base.back() != '/' ) base += '/';
    std::string templ = base + "vesk_rcss_XXXXXX";
    // mkdtemp() writes the name it chose over the X's, so it needs a buffer it can change. When it
    // fails M_dir stays empty, which start() reports and the other methods test for.
    if ( ::mkdtemp( &templ[0] ) )
    {
        M_dir = templ;
        ::mkdir( ( M_dir + "/conf" ).c_str(), 0700 );
    }
}

RealServer::~RealServer()
{
    // The server goes first, so that it no longer writes to the files read, copied and removed
    // below.
    kill();
    if ( ::testing::Test::HasFailure() && ! M_dir.empty() )
    {
        std::cerr << "---- rcssserver output (port " << M_port << ") ----\n"
                  << output() << "---- end of rcssserver output ----" << std::endl;
        if ( M_game_log )
        {
            // the game is what a failure is about: it outlives the folder
            std::string keep = ::testing::TempDir();
            if ( keep.empty() || keep.back() != '/' ) keep += '/';
            // Pid and port keep apart the logs of several servers and test programs that share the
            // temporary folder.
            keep += "vesk_rcss_game_" + std::to_string( ::getpid() ) + "_" + std::to_string( M_port ) + ".rcg";
            std::error_code ec;
            // The overload with an error code reports a failed copy as text; an exception leaving
            // a destructor would end the test program.
            std::filesystem::copy_file( gameLogPath(), keep, std::filesystem::copy_options::overwrite_existing, ec );
            std::cerr << "rcssserver game log kept as " << ( ec ? "(copy failed: " + ec.message() + ")" : keep )
                      << std::endl;
        }
    }
    if ( ! M_dir.empty() )
    {
        std::error_code ec;
        std::filesystem::remove_all( M_dir, ec );
    }
}

void
RealServer::keepGameLog()
{
    // Only a flag, which launch() reads when it builds the command line, so it has to be set
    // before start().
    M_game_log = true;
}

std::string
RealServer::gameLogPath() const
{
    // Must agree with the folder and the fixed name that launch() gives the server.
    return ( M_game_log && ! M_dir.empty() ) ? M_dir + "/logs/game.rcg" : std::string();
}

bool
RealServer::stop( const double timeout_sec )
{
    // A server that was never started or has already ended counts as stopped.
    if ( M_id == 0 || ! M_launcher.running( M_id ) ) return true;
    // its stop signal is SIGINT
    M_launcher.stop( M_id, timeout_sec );
    // False when the server did not end on its stop signal in time and had to be killed, which
    // shows as the negated SIGKILL.
    return M_launcher.status( M_id ) != -SIGKILL;
}

bool
RealServer::launch( const std::string & binary )
{
    // Three ports in a row: the first for players, the next for the trainer, the third for the
    // online coach.
    if ( ! M_ports.takeFree( 3 ) )
    {
        M_error = M_ports.error();
        return false;
    }
    M_port = M_ports.first();

    vesk::LaunchSpec spec;
    spec.argv = {
        binary,
        "server::port=" + std::to_string( M_port ),
        "server::coach_port=" + std::to_string( M_port + 1 ),
        "server::olcoach_port=" + std::to_string( M_port + 2 ),
        "server::coach=true",
        "server::game_logging=false",
        "server::text_logging=false",
        "server::keepaway_logging=false",
        "server::profile=false",
    };
    if ( M_game_log )
    {
        // a fixed name in a folder of its own; plain text with the referee's words
        spec.argv.insert( spec.argv.end(), {
                                               "server::game_logging=true",
                                               "server::game_log_dir=" + M_dir + "/logs",
                                               "server::game_log_fixed=true",
                                               "server::game_log_fixed_name=game",
                                               "server::game_log_dated=false",
                                               "server::game_log_compression=0",
                                               "server::game_log_version=6",
                                               "server::record_messages=true",
                                           } );
    }
    spec.argv.insert( spec.argv.end(), M_params.begin(), M_params.end() );
    spec.directory = M_dir;
    // Both point into the scratch folder, so that the server's settings are not taken from the
    // user's home and none are written there.
    spec.environment = { "RCSS_CONF_DIR=" + M_dir + "/conf", "HOME=" + M_dir };
    // A file rather than a pipe: nobody has to drain it while the server runs, and output() can
    // read it at any time.
    spec.output = M_dir + "/server.log";
    // a server must never outlive the test that started it; SIGINT closes its game log
    spec.stop_signal = SIGINT;
    spec.parent_death_signal = SIGKILL;
    vesk::LaunchError error;
    M_id = M_launcher.start( spec, &error );
    if ( M_id == 0 )
    {
        M_error = error.text;
        return false;
    }

    // The server is ready once its own sockets hold the three ports and it
    // answers on its online coach port: a message that is not an init gets
    // "(error illegal_command_form)" there and changes nothing.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds( 15 );
    while ( std::chrono::steady_clock::now() < deadline )
    {
        // Looked at first in each round, so that a server that ends at once is reported with its
        // own words instead of after 15 s.
        if ( ! running() )
        {
            M_error = "rcssserver ended at start:\n" + output();
            break;
        }
        // An answer alone would not prove that this server gave it, as another process could hold
        // the port; the ports are therefore looked up by the child's pid.
        const std::set< int > held = vesk::udpPortsOf( pid() );
        if ( held.count( M_port ) && held.count( M_port + 1 ) && held.count( M_port + 2 )
             && vesk::udpPortAnswers( M_port + 2, 50 ) )
        {
            return true;
        }
        std::this_thread::sleep_for( std::chrono::milliseconds( 10 ) );
    }
    if ( M_error.empty() ) M_error = "rcssserver did not answer within 15 s:\n" + output();
    kill();
    return false;
}

bool
RealServer::start( const std::string & binary )
{
    if ( M_dir.empty() )
    {
        M_error = "cannot make a scratch folder";
        return false;
    }
    // another test may take a port between the check and the server's bind
    for ( int attempt = 0; attempt < 5; ++attempt )
    {
        if ( launch( binary ) ) return true;
        kill();
        // Only a lost race for a port is worth another try; other failures would come back each
        // time. The second text lacks its first letter so that it matches with a capital or a
        // small one.
        if ( output().find( "Error initializing sockets" ) == std::string::npos
             && output().find( "ddress already in use" ) == std::string::npos )
        {
            break;
        }
    }
    return false;
}

bool
RealServer::running()
{
    return M_id != 0 && M_launcher.running( M_id );
}

void
RealServer::kill()
{
    // No grace time, unlike stop(), which lets the server end on SIGINT and close its game log.
    if ( M_id != 0 ) M_launcher.stop( M_id, 0.0 );
}

std::string
RealServer::output() const
{
    // With no scratch folder the path would become "/server.log" in the root folder.
    return M_dir.empty() ? std::string() : read_file( M_dir + "/server.log" );
}

} // namespace vesk_test
