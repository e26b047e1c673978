// The real simulator server (rcssserver) as a child process for tests.

#include "real_server.h"

#include "files.h"
#include "udp_peer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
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
#include <sstream>
#include <thread>

extern char ** environ;

namespace vesk_test {

namespace {

bool
is_executable( const std::string & path )
{
    struct stat st;
    return ! path.empty() && ::stat( path.c_str(), &st ) == 0 && S_ISREG( st.st_mode )
           && ::access( path.c_str(), X_OK ) == 0;
}

//! a port P such that P, P+1 and P+2 are free at this moment; 0 when none was found
int
free_port_triple()
{
    // bound as the server binds them: on every local address
    for ( int attempt = 0; attempt < 50; ++attempt )
    {
        const int first = open_udp_socket( INADDR_ANY, 0 );
        if ( first < 0 ) continue;
        const int port = local_udp_port( first );
        int second = -1;
        int third = -1;
        if ( port + 2 <= 65535 )
        {
            second = open_udp_socket( INADDR_ANY, port + 1 );
            third = open_udp_socket( INADDR_ANY, port + 2 );
        }
        const bool ok = second >= 0 && third >= 0;
        for ( int fd : { first, second, third } )
        {
            if ( fd >= 0 ) ::close( fd );
        }
        if ( ok ) return port;
    }
    return 0;
}

} // namespace

int
free_pair_port_base( const int pairs )
{
    std::random_device seed;
    std::mt19937 engine( seed() );
    std::uniform_int_distribution< int > pick( 20000, 50000 );
    for ( int attempt = 0; attempt < 50; ++attempt )
    {
        const int base = pick( engine ) / 10 * 10;
        std::vector< int > fds;
        bool ok = true;
        for ( int i = 1; i <= pairs && ok; ++i )
        {
            for ( int k = 0; k < 3 && ok; ++k )
            {
                const int fd = open_udp_socket( INADDR_ANY, base + 10 * i + k );
                ok = ( fd >= 0 );
                if ( ok ) fds.push_back( fd );
            }
        }
        for ( const int fd : fds ) ::close( fd );
        if ( ok ) return base;
    }
    return 0;
}

std::string
find_rcssserver()
{
    const char * env = std::getenv( "RCSSSERVER" );
    if ( env && *env )
    {
        return is_executable( env ) ? std::string( env ) : std::string();
    }
    const char * path = std::getenv( "PATH" );
    std::istringstream dirs( path ? path : "" );
    std::string dir;
    while ( std::getline( dirs, dir, ':' ) )
    {
        const std::string candidate = ( dir.empty() ? std::string( "." ) : dir ) + "/rcssserver";
        if ( is_executable( candidate ) ) return candidate;
    }
    return std::string();
}

const char *
no_rcssserver_reason()
{
    return "no rcssserver: set RCSSSERVER to the server binary or put rcssserver on the PATH";
}

std::vector< std::string >
short_game( const int half_time_seconds )
{
    return { "server::coach_w_referee=true", "server::half_time=" + std::to_string( half_time_seconds ),
             "server::nr_normal_halfs=1", "server::nr_extra_halfs=0", "server::penalty_shoot_outs=false" };
}

std::string
version_case_name( const char * version )
{
    std::string name = std::string( "v" ) + version;
    for ( char & c : name )
        if ( c == '.' ) c = '_';
    return name;
}

double
angle_between( const double a, const double b )
{
    const double d = std::fmod( std::fabs( a - b ), 360.0 );
    return d > 180.0 ? 360.0 - d : d;
}

RealServer::RealServer( const std::vector< std::string > & params )
    : M_params( params )
{
    std::string base = ::testing::TempDir();
    if ( base.empty() || base.back() != '/' ) base += '/';
    std::string templ = base + "vesk_rcss_XXXXXX";
    if ( ::mkdtemp( &templ[0] ) )
    {
        M_dir = templ;
        ::mkdir( ( M_dir + "/conf" ).c_str(), 0700 );
    }
}

RealServer::~RealServer()
{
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
            keep += "vesk_rcss_game_" + std::to_string( ::getpid() ) + "_" + std::to_string( M_port ) + ".rcg";
            std::error_code ec;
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
    M_game_log = true;
}

std::string
RealServer::gameLogPath() const
{
    return ( M_game_log && ! M_dir.empty() ) ? M_dir + "/logs/game.rcg" : std::string();
}

bool
RealServer::stop( const double timeout_sec )
{
    if ( M_pid <= 0 || M_reaped ) return true;
    ::kill( M_pid, SIGINT );
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds( static_cast< long >( timeout_sec * 1000.0 ) );
    while ( std::chrono::steady_clock::now() < deadline )
    {
        if ( ! running() ) return true;
        std::this_thread::sleep_for( std::chrono::milliseconds( 10 ) );
    }
    kill();
    return false;
}

bool
RealServer::launch( const std::string & binary )
{
    M_port = free_port_triple();
    if ( M_port == 0 )
    {
        M_error = "no free port triple on 127.0.0.1";
        return false;
    }

    std::vector< std::string > args = {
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
        args.insert( args.end(), {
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
    args.insert( args.end(), M_params.begin(), M_params.end() );

    const std::string log = M_dir + "/server.log";
    // everything the child needs is made before the fork: it only calls exec
    std::vector< char * > argv;
    for ( std::string & a : args ) argv.push_back( &a[0] );
    argv.push_back( nullptr );
    std::vector< std::string > env_texts = { "RCSS_CONF_DIR=" + M_dir + "/conf", "HOME=" + M_dir };
    for ( char ** e = environ; e && *e; ++e )
    {
        if ( std::strncmp( *e, "RCSS_CONF_DIR=", 14 ) != 0 && std::strncmp( *e, "HOME=", 5 ) != 0 )
        {
            env_texts.push_back( *e );
        }
    }
    std::vector< char * > envp;
    for ( std::string & e : env_texts ) envp.push_back( &e[0] );
    envp.push_back( nullptr );

    M_reaped = false;
    M_pid = ::fork();
    if ( M_pid < 0 )
    {
        M_error = std::string( "fork: " ) + std::strerror( errno );
        return false;
    }
    if ( M_pid == 0 )
    {
        // a server must never outlive the test that started it
        ::prctl( PR_SET_PDEATHSIG, SIGKILL );
        const int out = ::open( log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600 );
        const int in = ::open( "/dev/null", O_RDONLY );
        if ( out < 0 || in < 0 || ::chdir( M_dir.c_str() ) != 0 ) ::_exit( 126 );
        ::dup2( in, 0 );
        ::dup2( out, 1 );
        ::dup2( out, 2 );
        ::execve( argv[0], argv.data(), envp.data() );
        ::_exit( 127 );
    }

    // The server is ready once it answers on its online coach port; a
    // message that is not an init gets "(error illegal_command_form)" there
    // and changes nothing. (Its standard output is buffered in the file.)
    const int probe = open_loopback_socket();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds( 15 );
    bool ready = false;
    while ( ! ready && std::chrono::steady_clock::now() < deadline )
    {
        if ( ! running() )
        {
            M_error = "rcssserver ended at start:\n" + output();
            break;
        }
        static const char ping[] = "(ready?)";
        send_loopback( probe, M_port + 2, ping, sizeof( ping ) );
        struct pollfd p = { probe, POLLIN, 0 };
        if ( ::poll( &p, 1, 50 ) > 0 )
        {
            char buf[256];
            ready = ::recv( probe, buf, sizeof( buf ), 0 ) > 0;
        }
    }
    ::close( probe );
    if ( ready ) return true;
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
        if ( M_pid > 0 ) kill();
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
    if ( M_pid <= 0 || M_reaped ) return false;
    int status = 0;
    if ( ::waitpid( M_pid, &status, WNOHANG ) == M_pid )
    {
        M_reaped = true;
        return false;
    }
    return true;
}

void
RealServer::kill()
{
    if ( M_pid > 0 && ! M_reaped )
    {
        ::kill( M_pid, SIGKILL );
        ::waitpid( M_pid, nullptr, 0 );
        M_reaped = true;
    }
}

std::string
RealServer::output() const
{
    return M_dir.empty() ? std::string() : read_file( M_dir + "/server.log" );
}

} // namespace vesk_test
