// Runs a program as a child process and collects its output and status.

#include "process.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

namespace vesk_test {

namespace {

double
now_sec()
{
    using namespace std::chrono;
    return duration_cast< duration< double > >( steady_clock::now().time_since_epoch() ).count();
}

} // namespace

ChildProcess::ChildProcess( const std::vector< std::string > & argv )
{
    int out_pipe[2], err_pipe[2];
    if ( ::pipe( out_pipe ) != 0 || ::pipe( err_pipe ) != 0 )
    {
        return;
    }

    M_pid = ::fork();
    if ( M_pid == 0 )
    {
        ::dup2( out_pipe[1], 1 );
        ::dup2( err_pipe[1], 2 );
        ::close( out_pipe[0] );
        ::close( out_pipe[1] );
        ::close( err_pipe[0] );
        ::close( err_pipe[1] );
        std::vector< char * > args;
        for ( const std::string & a : argv ) args.push_back( const_cast< char * >( a.c_str() ) );
        args.push_back( nullptr );
        ::execv( args[0], args.data() );
        ::_exit( 127 );
    }

    ::close( out_pipe[1] );
    ::close( err_pipe[1] );
    M_out_fd = out_pipe[0];
    M_err_fd = err_pipe[0];
}

ChildProcess::~ChildProcess()
{
    if ( M_pid > 0 && ! M_done )
    {
        ::kill( M_pid, SIGKILL );
        ::waitpid( M_pid, nullptr, 0 );
    }
    if ( M_out_fd >= 0 ) ::close( M_out_fd );
    if ( M_err_fd >= 0 ) ::close( M_err_fd );
}

bool
ChildProcess::pump( const int wait_msec )
{
    struct pollfd fds[2] = { { M_out_fd, POLLIN, 0 }, { M_err_fd, POLLIN, 0 } };
    if ( M_out_fd < 0 && M_err_fd < 0 )
    {
        return false;
    }
    if ( ::poll( fds, 2, wait_msec ) <= 0 )
    {
        return true;
    }
    char buf[4096];
    int * fd_ptrs[2] = { &M_out_fd, &M_err_fd };
    std::string * sinks[2] = { &M_out, &M_err };
    for ( int i = 0; i < 2; ++i )
    {
        if ( *fd_ptrs[i] < 0 || ! ( fds[i].revents & ( POLLIN | POLLHUP | POLLERR ) ) )
        {
            continue;
        }
        const ssize_t n = ::read( *fd_ptrs[i], buf, sizeof( buf ) );
        if ( n > 0 )
        {
            sinks[i]->append( buf, n );
        }
        else
        {
            ::close( *fd_ptrs[i] );
            *fd_ptrs[i] = -1;
        }
    }
    return M_out_fd >= 0 || M_err_fd >= 0;
}

bool
ChildProcess::waitFor( const std::string & text, const double timeout_sec )
{
    const double end = now_sec() + timeout_sec;
    while ( now_sec() < end )
    {
        if ( M_out.find( text ) != std::string::npos || M_err.find( text ) != std::string::npos )
        {
            return true;
        }
        if ( ! pump( 20 ) )
        {
            break;
        }
    }
    return M_out.find( text ) != std::string::npos || M_err.find( text ) != std::string::npos;
}

void
ChildProcess::drain( const int wait_msec )
{
    if ( ! M_done ) pump( wait_msec );
}

bool
ChildProcess::running()
{
    if ( M_pid <= 0 || M_done ) return false;
    // peek without reaping: finish() still collects the status
    siginfo_t info;
    std::memset( &info, 0, sizeof( info ) );
    if ( ::waitid( P_PID, static_cast< id_t >( M_pid ), &info, WEXITED | WNOHANG | WNOWAIT ) != 0 ) return false;
    return info.si_pid == 0;
}

void
ChildProcess::signal( const int sig )
{
    if ( M_pid > 0 && ! M_done )
    {
        ::kill( M_pid, sig );
    }
}

ProcessResult
ChildProcess::finish( const double timeout_sec )
{
    if ( M_done )
    {
        return M_result;
    }
    const double end = now_sec() + timeout_sec;
    int wstatus = 0;
    bool reaped = false;
    while ( now_sec() < end )
    {
        const bool open = pump( 20 );
        if ( ::waitpid( M_pid, &wstatus, WNOHANG ) == M_pid )
        {
            reaped = true;
            break;
        }
        if ( ! open )
        {
            ::usleep( 5000 );
        }
    }
    if ( ! reaped )
    {
        M_result.timed_out = true;
        ::kill( M_pid, SIGKILL );
        ::waitpid( M_pid, &wstatus, 0 );
    }
    // the pipes close when the child is gone, unless something it started holds them
    for ( int i = 0; i < 100 && pump( 10 ); ++i )
    { }
    M_done = true;
    M_result.out = M_out;
    M_result.err = M_err;
    if ( WIFEXITED( wstatus ) && ! M_result.timed_out )
    {
        M_result.status = WEXITSTATUS( wstatus );
    }
    else if ( WIFSIGNALED( wstatus ) )
    {
        M_result.signal = WTERMSIG( wstatus );
    }
    return M_result;
}

ProcessResult
run_process( const std::vector< std::string > & argv, const double timeout_sec )
{
    ChildProcess child( argv );
    return child.finish( timeout_sec );
}

std::vector< pid_t >
live_descendants()
{
    // every process with its parent: "PID (COMMAND) STATE PPID ...", the
    // command possibly holding blanks and parentheses
    std::vector< std::pair< pid_t, pid_t > > all;
    if ( DIR * proc = ::opendir( "/proc" ) )
    {
        while ( const dirent * entry = ::readdir( proc ) )
        {
            char * end = nullptr;
            const long pid = std::strtol( entry->d_name, &end, 10 );
            if ( pid <= 0 || *end != '\0' ) continue;
            std::ifstream in( std::string( "/proc/" ) + entry->d_name + "/stat" );
            std::string stat;
            std::getline( in, stat );
            const std::string::size_type close = stat.rfind( ')' );
            char state = 0;
            long ppid = 0;
            if ( close != std::string::npos && std::sscanf( stat.c_str() + close + 1, " %c %ld", &state, &ppid ) == 2 )
            {
                all.emplace_back( static_cast< pid_t >( pid ), static_cast< pid_t >( ppid ) );
            }
        }
        ::closedir( proc );
    }
    std::vector< pid_t > found;
    std::vector< pid_t > parents = { ::getpid() };
    while ( ! parents.empty() )
    {
        const pid_t parent = parents.back();
        parents.pop_back();
        for ( const std::pair< pid_t, pid_t > & p : all )
        {
            if ( p.second == parent )
            {
                found.push_back( p.first );
                parents.push_back( p.first );
            }
        }
    }
    return found;
}

} // namespace vesk_test
