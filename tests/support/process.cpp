// Runs a program as a child process (through the library's launcher) and
// collects its output and status; counts the processes a test left.

#include "process.h"

#include <vesk/launch/process_table.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace vesk_test {

namespace {

// The steady clock keeps deadlines right when the system time is set while a test waits.
double
now_sec()
{
    using namespace std::chrono;
    return duration_cast< duration< double > >( steady_clock::now().time_since_epoch() ).count();
}

//! the environment of a process, its entries separated by NULs
bool
environment_of( const pid_t pid, std::string & text )
{
    // Cleared before the open, since processes_marked() reuses one string for many processes:
    // after a failed open no entries of the process before remain in it.
    text.clear();
    const int fd = ::open( ( "/proc/" + std::to_string( pid ) + "/environ" ).c_str(), O_RDONLY | O_CLOEXEC );
    // The process may have ended since the table was read, or belong to another user; the caller
    // then passes over it.
    if ( fd < 0 ) return false;
    char buf[8192];
    ssize_t n;
    while ( ( n = ::read( fd, buf, sizeof( buf ) ) ) > 0 ) text.append( buf, static_cast< std::size_t >( n ) );
    ::close( fd );
    return true;
}

} // namespace

ChildProcess::ChildProcess( const std::vector< std::string > & argv, const std::vector< std::string > & environment )
{
    vesk::LaunchSpec spec;
    spec.argv = argv;
    spec.environment = environment;
    spec.capture = true;
    // Covers a test process that dies without running the destructor.
    spec.parent_death_signal = SIGKILL;
    vesk::LaunchError error;
    // An id of 0 means that nothing was started; running(), drain() and the destructor test for it
    // before they use the launcher.
    M_id = M_launcher.start( spec, &error );
    if ( M_id == 0 )
    {
        // as a program that could not be run: status 127, the reason on its standard error
        M_done = true;
        M_result.status = 127;
        M_result.err = error.text + "\n";
    }
}

ChildProcess::~ChildProcess()
{
    if ( M_id != 0 ) M_launcher.stop( M_id, 0.0 );
}

bool
ChildProcess::waitFor( const std::string & text, const double timeout_sec )
{
    // Searches all output captured so far, not just the newest piece, so a text printed before the
    // call or split over two reads is found too.
    const auto seen = [&]() {
        return out().find( text ) != std::string::npos || err().find( text ) != std::string::npos;
    };
    const double end = now_sec() + timeout_sec;
    while ( now_sec() < end )
    {
        if ( seen() ) return true;
        if ( ! M_launcher.drain( 20 ) ) break;
    }
    // One more look, for what the last drain brought in before the time ran out or the loop broke
    // off.
    return seen();
}

void
ChildProcess::drain( const int wait_msec )
{
    if ( M_id != 0 ) M_launcher.drain( wait_msec );
}

bool
ChildProcess::running()
{
    return M_id != 0 && M_launcher.running( M_id );
}

void
ChildProcess::signal( const int sig )
{
    // Once a child has ended and been reaped, the system may give its pid to another process, so a
    // signal goes out only while the child runs.
    if ( running() ) ::kill( pid(), sig );
}

ProcessResult
ChildProcess::finish( const double timeout_sec )
{
    // A second call, or one after a failed start, gets the stored result at once, whatever its
    // timeout.
    if ( M_done ) return M_result;
    const double end = now_sec() + timeout_sec;
    while ( M_launcher.running( M_id ) && now_sec() < end )
    {
        // Draining goes on during the wait, as a child blocked on a full pipe would never end.
        // When drain() returns false while the child still runs, the short sleep keeps the loop
        // from spinning.
        if ( ! M_launcher.drain( 20 ) ) std::this_thread::sleep_for( std::chrono::milliseconds( 5 ) );
    }
    // Has to be asked before the stop below, after which a child that ran out of time looks like
    // one that ended by itself.
    M_result.timed_out = M_launcher.running( M_id );
    // the pipes close when the child is gone, unless something it started holds them
    for ( int i = 0; i < 100 && M_launcher.drain( 10 ); ++i )
    { }
    // A child that timed out gets no grace; after a normal end, what it left behind has up to a
    // second to go.
    M_launcher.stop( M_id, M_result.timed_out ? 0.0 : 1.0 );
    M_done = true;
    const int status = M_launcher.status( M_id );
    M_result.out = out();
    M_result.err = err();
    // A negative status is the signal negated: -11 gives signal 11 and leaves the result's status
    // at -1. A timed-out child keeps status -1 even when it managed to exit with a code of its own
    // during the stop.
    if ( status >= 0 && ! M_result.timed_out )
    {
        M_result.status = status;
    }
    else if ( status < 0 )
    {
        M_result.signal = -status;
    }
    return M_result;
}

ProcessResult
run_process( const std::vector< std::string > & argv,
             const double timeout_sec,
             const std::vector< std::string > & environment )
{
    ChildProcess child( argv, environment );
    return child.finish( timeout_sec );
}

std::string
process_mark()
{
    static std::atomic< int > count( 0 );
    // The pid keeps apart test programs running at the same time, the counter the calls within
    // one: the first call in process 1234 ends in "1234_1", the next in "1234_2".
    return "VESK_TEST_MARK=" + std::to_string( ::getpid() ) + "_" + std::to_string( ++count );
}

std::vector< pid_t >
processes_marked( const std::string & mark, const double seconds )
{
    const double end = now_sec() + seconds;
    std::string env;
    // a process just started by one that just ended can be missing from
    // /proc for some milliseconds: none is believed after a few looks only
    for ( int empty_looks = 0;; )
    {
        std::vector< pid_t > found;
        for ( const vesk::ProcessEntry & e : vesk::readProcessTable() )
        {
            if ( ! e.alive() || e.pid == ::getpid() || ! environment_of( e.pid, env ) ) continue;
            // a whole entry: at the start or after a NUL, up to a NUL
            for ( std::string::size_type at = env.find( mark ); at != std::string::npos; at = env.find( mark, at + 1 ) )
            {
                const std::string::size_type after = at + mark.size();
                // Without the check of both ends, a mark ending in "_1" would also match the entry
                // of a later one ending in "_12".
                if ( ( at == 0 || env[at - 1] == '\0' ) && ( after == env.size() || env[after] == '\0' ) )
                {
                    found.push_back( e.pid );
                    break;
                }
            }
        }
        empty_looks = ( found.empty() ? empty_looks + 1 : 0 );
        // An empty answer takes four empty looks in a row, about 30 ms even when seconds is 0, and
        // a single find starts that count again. Processes that were found are returned at the
        // first look at or past the deadline, so with seconds at 0 that is the first look that
        // sees them.
        if ( empty_looks >= 4 || ( ! found.empty() && now_sec() >= end ) ) return found;
        std::this_thread::sleep_for( std::chrono::milliseconds( empty_looks > 0 ? 10 : 20 ) );
    }
}

std::vector< std::string >
processes_with( const std::string & text )
{
    std::vector< std::string > found;
    for ( const vesk::ProcessEntry & e : vesk::readProcessTable() )
    {
        if ( e.pid == ::getpid() ) continue;
        // The kernel separates the arguments with NULs, turned into spaces below so that text can
        // span several words. For a process gone by now the file does not open and the line stays
        // empty.
        std::ifstream in( "/proc/" + std::to_string( e.pid ) + "/cmdline", std::ios::binary );
        std::string line( ( std::istreambuf_iterator< char >( in ) ), std::istreambuf_iterator< char >() );
        for ( char & c : line )
        {
            if ( c == '\0' ) c = ' ';
        }
        if ( line.find( text ) != std::string::npos ) found.push_back( std::to_string( e.pid ) + " " + line );
    }
    return found;
}

std::vector< pid_t >
live_descendants()
{
    std::vector< pid_t > found;
    for ( const vesk::ProcessEntry & e : vesk::familyOf( vesk::readProcessTable(), { ::getpid() }, {} ) )
    {
        // The family is built from this process as its root, which is not a descendant of itself.
        if ( e.pid != ::getpid() ) found.push_back( e.pid );
    }
    return found;
}

} // namespace vesk_test
