// -*-c++-*-

/*!
  \file launcher.cpp
  \brief Starts child processes in sessions of their own and stops them
  with everything they started.
*/

#include "launcher.h"

#include "process_table.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

// Forks and execs programs, follows them with waitpid and the process table, and gathers their
// output through pipes or a file. start() prepares everything before the fork, run_child()
// finishes the work in the child, and a close-on-exec pipe tells the parent whether the exec
// succeeded; the id it returns is what the other methods take. sleep() is the waiting loop: it
// drains pipes, reaps children and ends early on a caught signal. Stopping goes through
// stopFamilies(), which repeats living() with the stop signal and then turns to SIGKILL. The
// caught signal, the wake pipe and the set of started pids are shared by the launchers of the
// process.
extern char ** environ;

#ifndef CLOSE_RANGE_CLOEXEC
// For C library headers that lack the flag. A kernel that does not know it fails the call, and
// run_child() then marks the descriptors one by one.
#define CLOSE_RANGE_CLOEXEC ( 1U << 2 )
#endif

namespace vesk {

namespace {

/*!
  how many looks at /proc, 10 ms apart, must find no process of a family
  before it counts as gone: a process that one which just ended started
  can be missing from /proc for some milliseconds
*/
const int NO_PROCESS_LOOKS = 4;

// The first signal caught, 0 for none. Nothing clears it, so once it is set every later sleep()
// returns false at once.
volatile sig_atomic_t s_signal = 0;
int s_wake[2] = { -1, -1 }; //!< written by the signal handler: a wait ends at once

extern "C" void
on_caught_signal( const int sig )
{
    // Only the first signal is kept; later ones still write to the pipe.
    if ( s_signal == 0 ) s_signal = sig;
    // The handler may run between a failed call and the reading of its errno, so the value is put
    // back after write().
    const int saved = errno;
    const char byte = 1;
    if ( ::write( s_wake[1], &byte, 1 ) < 0 )
    { }
    errno = saved;
}

//! every child started by a launcher of this process (an orphan is a child not among them)
std::mutex s_started_mutex;
// Guarded by s_started_mutex. start() adds a pid right after the fork; the destructor, or a failed
// exec, takes it out.
std::set< pid_t > s_started;

bool
started_here( const pid_t pid )
{
    std::lock_guard< std::mutex > lock( s_started_mutex );
    return s_started.count( pid ) > 0;
}

// The steady clock keeps the deadlines right when the system time is changed.
double
now_seconds()
{
    using namespace std::chrono;
    return duration_cast< duration< double > >( steady_clock::now().time_since_epoch() ).count();
}

//! this process's environment with the spec's entries set or removed
std::vector< std::string >
child_environment( const std::vector< std::string > & changes )
{
    std::vector< std::string > env;
    // environ itself may be null, for instance after clearenv().
    for ( char ** e = environ; e && *e; ++e ) env.emplace_back( *e );
    for ( const std::string & change : changes )
    {
        const std::string::size_type eq = change.find( '=' );
        // The '=' belongs to the name compared, so that a change of PATH leaves PATH_X alone.
        // "A=1" replaces A, "A=" sets it empty, and "A" without '=' only removes it.
        const std::string name = change.substr( 0, eq ) + "=";
        for ( std::vector< std::string >::iterator it = env.begin(); it != env.end(); )
        {
            it = ( it->compare( 0, name.size(), name ) == 0 ? env.erase( it ) : it + 1 );
        }
        if ( eq != std::string::npos ) env.push_back( change );
    }
    return env;
}

//! what the child tells its parent when it could not run the program
struct ExecFailure {
    int stage; //!< 0: exec, 1: the working directory
    // The errno of the step that failed.
    int number;
};

//! everything the child needs, made before the fork: after it only async-signal-safe calls
struct ChildPlan {
    // The pointers borrow from strings and vectors local to start(), which must stay unchanged
    // until the fork.
    const char * path;
    char * const * argv;
    char * const * envp;
    const char * directory; //!< nullptr: stay
    int in_fd;
    int out_fd;
    int err_fd;
    int report_fd;
    int death_signal;
    // The pid of the forking process, which getppid() must still give once the death signal is
    // asked for.
    pid_t parent;
    // The end of the descriptor loop used when close_range fails.
    int fd_limit;
};

void
report_failure( const ChildPlan & plan, const int stage, const int number )
{
    const ExecFailure failure = { stage, number };
    if ( ::write( plan.report_fd, &failure, sizeof( failure ) ) < 0 )
    { }
}

// Runs in the forked child and never returns: it becomes the program or exits with 127. The order
// matters: signal actions are reset before the mask is lifted, and the descriptors are put in
// place before the rest are marked to close.
[[noreturn]] void
run_child( const ChildPlan & plan )
{
    struct sigaction dfl;
    std::memset( &dfl, 0, sizeof( dfl ) );
    dfl.sa_handler = SIG_DFL;
    sigemptyset( &dfl.sa_mask );
    // An exec resets caught signals but passes ignored ones on, so each is set to its default
    // here. The actions of SIGKILL and SIGSTOP cannot be changed.
    for ( int sig = 1; sig < NSIG; ++sig )
    {
        if ( sig != SIGKILL && sig != SIGSTOP ) ::sigaction( sig, &dfl, nullptr );
    }
    ::setsid();
    if ( plan.death_signal > 0 )
    {
        ::prctl( PR_SET_PDEATHSIG, plan.death_signal );
        // A parent that died before the prctl call sends no death signal; the changed parent pid
        // is the only sign of it.
        if ( ::getppid() != plan.parent ) ::_exit( 127 );
    }
    // start() forked with every signal blocked, and the mask would survive the exec. It is lifted
    // only now that no handler of the parent is left to run.
    sigset_t none;
    sigemptyset( &none );
    ::sigprocmask( SIG_SETMASK, &none, nullptr );
    // Stage 1 lets start() name the folder, not the program, in its error.
    if ( plan.directory && ::chdir( plan.directory ) != 0 )
    {
        report_failure( plan, 1, errno );
        ::_exit( 127 );
    }
    // above 2 first, so that none is lost when this process had 0, 1 or 2 closed
    const int in = ::fcntl( plan.in_fd, F_DUPFD_CLOEXEC, 3 );
    const int out = ::fcntl( plan.out_fd, F_DUPFD_CLOEXEC, 3 );
    const int err = ::fcntl( plan.err_fd, F_DUPFD_CLOEXEC, 3 );
    // dup2 does not copy the close-on-exec flag, so 0, 1 and 2 stay open in the program while the
    // copies above them go at the exec.
    if ( in < 0 || out < 0 || err < 0 || ::dup2( in, 0 ) < 0 || ::dup2( out, 1 ) < 0 || ::dup2( err, 2 ) < 0 )
    {
        report_failure( plan, 0, errno );
        ::_exit( 127 );
    }
    // nothing else of this process reaches the program
    if ( ::syscall( SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC ) != 0 )
    {
        // The descriptors are marked, not closed, because the report pipe must still work if
        // execve fails.
        for ( int fd = 3; fd < plan.fd_limit; ++fd ) ::fcntl( fd, F_SETFD, FD_CLOEXEC );
    }
    ::execve( plan.path, plan.argv, plan.envp );
    // Reached only when execve failed, since on success it does not return.
    report_failure( plan, 0, errno );
    ::_exit( 127 );
}

// Setting the descriptor to -1 makes a second call harmless, which start()'s cleanup relies on.
void
close_fd( int & fd )
{
    if ( fd >= 0 ) ::close( fd );
    fd = -1;
}

//! the last `count` non-empty lines of a text
std::string
last_lines( const std::string & text, const std::size_t count )
{
    std::vector< std::string > lines;
    std::string::size_type end = text.size();
    // Walks back from the end, one line a turn. For "a\n\nb\n" and a count of 2 it passes over the
    // empty piece after the last newline, takes b, passes over the blank line, takes a, and
    // returns "a\nb".
    while ( end > 0 && lines.size() < count )
    {
        const std::string::size_type nl = text.rfind( '\n', end - 1 );
        const std::string::size_type begin = ( nl == std::string::npos ? 0 : nl + 1 );
        std::string line = text.substr( begin, end - begin );
        while ( ! line.empty() && ( line.back() == '\r' || line.back() == ' ' || line.back() == '\t' ) )
        {
            line.pop_back();
        }
        if ( line.find_first_not_of( " \t" ) != std::string::npos ) lines.push_back( line );
        if ( nl == std::string::npos ) break;
        end = nl;
    }
    std::string joined;
    // The lines were gathered last first, so they are joined in reverse.
    for ( std::vector< std::string >::reverse_iterator it = lines.rbegin(); it != lines.rend(); ++it )
    {
        if ( ! joined.empty() ) joined += '\n';
        joined += *it;
    }
    return joined;
}

//! the end of a file, at most max bytes
std::string
file_tail( const std::string & path, const std::size_t max )
{
    std::string text;
    const int fd = ::open( path.c_str(), O_RDONLY | O_CLOEXEC );
    if ( fd < 0 ) return text;
    struct stat st;
    if ( ::fstat( fd, &st ) == 0 && st.st_size > static_cast< off_t >( max ) )
    {
        ::lseek( fd, st.st_size - static_cast< off_t >( max ), SEEK_SET );
    }
    char buf[8192];
    for ( ;; )
    {
        const ssize_t n = ::read( fd, buf, sizeof( buf ) );
        if ( n > 0 )
        {
            text.append( buf, static_cast< std::size_t >( n ) );
        }
        else if ( ! ( n < 0 && errno == EINTR ) )
        {
            break;
        }
    }
    ::close( fd );
    return text;
}

} // namespace

// stat follows links, so a link to a program counts. A directory does not, though its execute bit
// may be set.
bool
isProgram( const std::string & path )
{
    struct stat st;
    return ! path.empty() && ::stat( path.c_str(), &st ) == 0 && S_ISREG( st.st_mode )
           && ::access( path.c_str(), X_OK ) == 0;
}

// Looks the name up as a shell would; the result is empty when no folder on the PATH has it. A
// name with a slash comes back unchecked, and a bad one shows as a failed exec in start().
std::string
findProgram( const std::string & name )
{
    if ( name.find( '/' ) != std::string::npos ) return name;
    const char * path = std::getenv( "PATH" );
    const std::string dirs = ( path ? path : "/usr/local/bin:/usr/bin:/bin" );
    std::string::size_type from = 0;
    for ( ;; )
    {
        const std::string::size_type colon = dirs.find( ':', from );
        const std::string dir = dirs.substr( from, colon == std::string::npos ? std::string::npos : colon - from );
        // An empty PATH entry means the current directory: "/a::/b" tries /a/x, ./x and /b/x for
        // the name x.
        const std::string candidate = ( dir.empty() ? std::string( "." ) : dir ) + "/" + name;
        if ( isProgram( candidate ) ) return candidate;
        if ( colon == std::string::npos ) return std::string();
        from = colon + 1;
    }
}

Launcher::Launcher( const LauncherOptions & options )
    : M_options( options ),
      M_owner( ::getpid() )
{
    // As a subreaper this process becomes the parent of descendants whose own parent ended, so
    // that living() and reapOrphans() can find them by their ppid.
    if ( M_options.subreaper )
    {
        ::prctl( PR_SET_CHILD_SUBREAPER, 1 );
    }
    if ( M_options.catch_signals )
    {
        // Made once for the process and before the handlers that write to it. Being non-blocking,
        // it cannot hang the handler when full, and the read loop in sleep() ends when it is
        // empty.
        if ( s_wake[0] < 0 && ::pipe2( s_wake, O_CLOEXEC | O_NONBLOCK ) != 0 )
        {
            // Without the pipe the handler's write fails and is ignored; sleep() still sees
            // s_signal within a slice of 50 ms.
            s_wake[0] = s_wake[1] = -1;
        }
        struct sigaction sa;
        std::memset( &sa, 0, sizeof( sa ) );
        sa.sa_handler = &on_caught_signal;
        sigemptyset( &sa.sa_mask );
        // Restartable calls go on after the signal; sleep() learns of it from s_signal and the
        // pipe.
        sa.sa_flags = SA_RESTART;
        for ( const int sig : { SIGINT, SIGTERM, SIGHUP } ) ::sigaction( sig, &sa, nullptr );
    }
    if ( M_options.parent_death_signal > 0 )
    {
        const pid_t parent = ::getppid();
        ::prctl( PR_SET_PDEATHSIG, M_options.parent_death_signal );
        // the parent may have gone before the request
        if ( ::getppid() != parent ) ::raise( M_options.parent_death_signal );
    }
}

// A forked copy of the process must not stop the children of the original, so there the destructor
// does nothing.
Launcher::~Launcher()
{
    if ( ! owned() ) return;
    stopAll( M_options.stop_grace );
    for ( Child & c : M_children )
    {
        close_fd( c.out_fd );
        close_fd( c.err_fd );
        std::lock_guard< std::mutex > lock( s_started_mutex );
        s_started.erase( c.pid );
    }
}

bool
Launcher::owned() const
{
    return ::getpid() == M_owner;
}

Launcher::Child *
Launcher::child( const int id )
{
    // Ids count from 1, as 0 is start()'s sign of failure: id 1 is M_children[0]. An id out of
    // range gives nullptr.
    return ( id >= 1 && id <= static_cast< int >( M_children.size() ) ? &M_children[id - 1] : nullptr );
}

const Launcher::Child *
Launcher::child( const int id ) const
{
    return ( id >= 1 && id <= static_cast< int >( M_children.size() ) ? &M_children[id - 1] : nullptr );
}

// Returns the new child's id, or 0 with the reason in *error when error is given. It waits until
// the exec has succeeded or failed, so a program that cannot run is reported here and not as an
// early exit.
int
Launcher::start( const LaunchSpec & spec, LaunchError * error )
{
    const auto fail = [error]( const int number, const std::string & text ) {
        if ( error )
        {
            error->number = number;
            error->text = text;
        }
        return 0;
    };
    if ( ! owned() ) return fail( EPERM, "a launcher starts nothing in a forked copy of its process" );
    if ( spec.argv.empty() || spec.argv[0].empty() ) return fail( EINVAL, "nothing to start" );
    const std::string path = findProgram( spec.argv[0] );
    if ( path.empty() )
    {
        return fail( ENOENT, "cannot run [" + spec.argv[0] + "]: no such program on the PATH" );
    }

    // execve takes pointers to writable text, hence the copies. Neither text vector may change
    // once its pointers are taken.
    std::vector< std::string > arg_texts = spec.argv;
    std::vector< char * > argv;
    for ( std::string & a : arg_texts ) argv.push_back( &a[0] );
    argv.push_back( nullptr );
    std::vector< std::string > env_texts = child_environment( spec.environment );
    std::vector< char * > envp;
    for ( std::string & e : env_texts ) envp.push_back( &e[0] );
    envp.push_back( nullptr );

    Child c;
    c.program = path;
    c.output = spec.output;
    c.stop_signal = spec.stop_signal;

    int null_fd = ::open( "/dev/null", O_RDWR | O_CLOEXEC );
    int out_fd = -1;
    int err_fd = -1;
    int out_pipe[2] = { -1, -1 };
    int err_pipe[2] = { -1, -1 };
    int report[2] = { -1, -1 };
    // Leaves err_fd out: it is always a second name for a descriptor in the list.
    const auto close_all = [&]() {
        for ( int * fd :
              { &null_fd, &out_fd, &out_pipe[0], &out_pipe[1], &err_pipe[0], &err_pipe[1], &report[0], &report[1] } )
        {
            close_fd( *fd );
        }
    };
    if ( null_fd < 0 )
    {
        const int number = errno;
        close_all();
        return fail( number, std::string( "cannot open /dev/null: " ) + std::strerror( number ) );
    }
    if ( ! spec.output.empty() )
    {
        out_fd = ::open( spec.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644 );
        if ( out_fd < 0 )
        {
            const int number = errno;
            close_all();
            return fail( number, "cannot write [" + spec.output + "]: " + std::strerror( number ) );
        }
        // One open file for both streams means one shared offset, so output and errors follow each
        // other instead of overwriting.
        err_fd = out_fd;
    }
    else if ( spec.capture )
    {
        if ( ::pipe2( out_pipe, O_CLOEXEC ) != 0 || ::pipe2( err_pipe, O_CLOEXEC ) != 0 )
        {
            const int number = errno;
            close_all();
            return fail( number, std::string( "cannot make a pipe: " ) + std::strerror( number ) );
        }
        out_fd = out_pipe[1];
        err_fd = err_pipe[1];
    }
    else
    {
        out_fd = err_fd = null_fd;
    }
    if ( ::pipe2( report, O_CLOEXEC ) != 0 )
    {
        const int number = errno;
        // out_fd may be another name for null_fd or the pipe's end. It is forgotten first, or the
        // same number would be closed twice, by then perhaps in use by another thread.
        if ( out_fd == null_fd || out_fd == out_pipe[1] ) out_fd = -1;
        close_all();
        return fail( number, std::string( "cannot make a pipe: " ) + std::strerror( number ) );
    }

    struct rlimit limit;
    ChildPlan plan;
    plan.path = path.c_str();
    plan.argv = argv.data();
    plan.envp = envp.data();
    plan.directory = ( spec.directory.empty() ? nullptr : spec.directory.c_str() );
    plan.in_fd = null_fd;
    plan.out_fd = out_fd;
    plan.err_fd = err_fd;
    plan.report_fd = report[1];
    plan.death_signal = spec.parent_death_signal;
    plan.parent = ::getpid();
    // An unlimited or very high limit is cut to 65536, to keep the fallback loop in run_child()
    // bounded.
    plan.fd_limit =
        ( ::getrlimit( RLIMIT_NOFILE, &limit ) == 0 && limit.rlim_cur < 65536 ? static_cast< int >( limit.rlim_cur )
                                                                              : 65536 );

    // no handler of this process runs in the child before it resets them
    sigset_t all, old;
    sigfillset( &all );
    ::pthread_sigmask( SIG_SETMASK, &all, &old );
    const pid_t pid = ::fork();
    if ( pid == 0 ) run_child( plan );
    // Saved at once, because the calls that follow may change errno.
    const int fork_errno = errno;
    if ( pid > 0 )
    {
        std::lock_guard< std::mutex > lock( s_started_mutex );
        // From here on living() and reapOrphans() do not take this child for an orphan.
        s_started.insert( pid );
    }
    ::pthread_sigmask( SIG_SETMASK, &old, nullptr );

    if ( out_fd == null_fd || out_fd == out_pipe[1] ) out_fd = -1;
    // The parent's copy of the write end has to go before the read below, which would otherwise
    // never see the end of the pipe. The same holds for the output pipes and drain().
    close_fd( report[1] );
    close_fd( null_fd );
    close_fd( out_fd );
    close_fd( out_pipe[1] );
    close_fd( err_pipe[1] );
    if ( pid < 0 )
    {
        close_all();
        return fail( fork_errno, "cannot start [" + path + "]: " + std::strerror( fork_errno ) );
    }

    // the report pipe closes at the exec, or brings the reason there is none
    ExecFailure failure = { 0, 0 };
    ssize_t n;
    do {
        n = ::read( report[0], &failure, sizeof( failure ) );
    } while ( n < 0 && errno == EINTR );
    close_fd( report[0] );
    // A whole ExecFailure means the program never ran; 0 bytes mean that the write end was closed
    // with nothing reported.
    if ( n == static_cast< ssize_t >( sizeof( failure ) ) )
    {
        int st = 0;
        // The child exits right after its report, so this wait is short, and it leaves no zombie
        // behind.
        while ( ::waitpid( pid, &st, 0 ) < 0 && errno == EINTR )
        { }
        {
            std::lock_guard< std::mutex > lock( s_started_mutex );
            s_started.erase( pid );
        }
        close_all();
        if ( failure.stage == 1 )
        {
            return fail( failure.number,
                         "cannot enter the folder [" + spec.directory + "]: " + std::strerror( failure.number ) );
        }
        return fail( failure.number, "cannot run [" + path + "]: " + std::strerror( failure.number ) );
    }

    c.pid = pid;
    c.out_fd = out_pipe[0];
    c.err_fd = err_pipe[0];
    for ( const int fd : { c.out_fd, c.err_fd } )
    {
        // drain() reads until nothing is left and would hang on a blocking pipe. Only the read end
        // changes; the child's writes still block as usual.
        if ( fd >= 0 ) ::fcntl( fd, F_SETFL, ::fcntl( fd, F_GETFL ) | O_NONBLOCK );
    }
    M_children.push_back( c );
    // The new size is the id: the first child gets 1.
    return static_cast< int >( M_children.size() );
}

pid_t
Launcher::pid( const int id ) const
{
    const Child * c = child( id );
    return c ? c->pid : -1;
}

const std::string &
Launcher::program( const int id ) const
{
    // Returned by reference, so it must outlive the call.
    static const std::string none;
    const Child * c = child( id );
    return c ? c->program : none;
}

// Waits for each child by its own pid, never for any child, so that it takes no exit status
// belonging to other code in the process.
void
Launcher::reap()
{
    if ( ! owned() ) return;
    for ( Child & c : M_children )
    {
        // Once reaped, the pid may be given to another process and must not be waited for again.
        if ( c.reaped ) continue;
        int st = 0;
        const pid_t r = ::waitpid( c.pid, &st, WNOHANG );
        if ( r == c.pid )
        {
            c.reaped = true;
            // An exit code is kept as it is and a signal as its negative: exit( 3 ) gives 3,
            // SIGKILL gives -9.
            c.status = ( WIFEXITED( st ) ? WEXITSTATUS( st ) : WIFSIGNALED( st ) ? -WTERMSIG( st ) : -1 );
        }
        else if ( r < 0 && errno == ECHILD )
        {
            // reaped elsewhere (SIGCHLD ignored): nothing to wait for
            c.reaped = true;
            c.status = -1;
        }
    }
}

void
Launcher::reapOrphans()
{
    if ( ! M_options.subreaper || ! owned() ) return;
    M_last_orphan_reap = now_seconds();
    const pid_t self = ::getpid();
    for ( const ProcessEntry & e : readProcessTable() )
    {
        // An ended child of this process that no launcher started: it was handed over by the
        // subreaper setting and would stay a zombie.
        if ( e.ppid == self && ! e.alive() && ! started_here( e.pid ) )
        {
            ::waitpid( e.pid, nullptr, WNOHANG );
        }
    }
}

bool
Launcher::running( const int id )
{
    reap();
    const Child * c = child( id );
    return c && ! c->reaped;
}

// Does not reap: a child that has ended still gives -1 until running(), family(), sleep() or a
// stop has collected it.
int
Launcher::status( const int id ) const
{
    const Child * c = child( id );
    return ( c && c->reaped ? c->status : -1 );
}

// Returns the processes alive in the families of ids and, if asked, among the orphans, from one
// reading of the process table. With send it also signals each pid not yet in signalled, so
// repeated calls reach newcomers without signalling the others twice.
std::vector< pid_t >
Launcher::living( const std::set< int > & ids, const bool orphans, const bool send, std::set< pid_t > & signalled )
{
    const std::vector< ProcessEntry > table = readProcessTable();
    const pid_t self = ::getpid();
    std::vector< pid_t > alive;
    const auto take = [&]( const std::vector< ProcessEntry > & members, const int sig ) {
        for ( const ProcessEntry & e : members )
        {
            if ( e.pid == self || ! e.alive() ) continue;
            alive.push_back( e.pid );
            if ( send && signalled.insert( e.pid ).second )
            {
                ::kill( e.pid, sig );
                ::kill( e.pid, SIGCONT );
            }
        }
    };
    for ( const int id : ids )
    {
        const Child * c = child( id );
        if ( ! c ) continue;
        std::set< pid_t > roots;
        // After the reaping the pid may belong to a stranger, so it is no longer used as a root.
        if ( ! c->reaped ) roots.insert( c->pid );
        // the session keeps the child's number after it ended
        take( familyOf( table, roots, { c->pid } ), c->stop_signal );
    }
    if ( orphans && M_options.subreaper )
    {
        std::set< pid_t > roots;
        for ( const ProcessEntry & e : table )
        {
            // Orphans have no launch spec to name a stop signal, so they get SIGTERM.
            if ( e.ppid == self && ! started_here( e.pid ) ) roots.insert( e.pid );
        }
        if ( ! roots.empty() ) take( familyOf( table, roots, {} ), SIGTERM );
    }
    return alive;
}

bool
Launcher::familyAlive( const int id )
{
    return ! family( id ).empty();
}

// Returns at the first look that finds a process. An empty answer takes all four looks, with about
// 30 ms of sleep between them.
std::vector< pid_t >
Launcher::family( const int id )
{
    std::vector< pid_t > found;
    if ( ! child( id ) ) return found;
    for ( int look = 0; look < NO_PROCESS_LOOKS; ++look )
    {
        if ( look > 0 ) std::this_thread::sleep_for( std::chrono::milliseconds( 10 ) );
        reap();
        std::set< pid_t > none;
        found = living( { id }, false, false, none );
        if ( ! found.empty() ) break;
    }
    return found;
}

void
Launcher::stop( const std::vector< int > & ids, const double grace )
{
    std::set< int > wanted;
    for ( const int id : ids )
    {
        // Unknown ids are dropped here because stopFamilies() uses child( id ) without checking
        // it.
        if ( child( id ) ) wanted.insert( id );
    }
    stopFamilies( wanted, false, grace );
}

int
Launcher::stop( const int id, const double grace )
{
    // Braces make a list holding the id; parentheses would make a list of that many zeros.
    stop( std::vector< int >{ id }, grace );
    return status( id );
}

void
Launcher::stopAll( const double grace )
{
    std::set< int > all;
    for ( std::size_t i = 1; i <= M_children.size(); ++i ) all.insert( static_cast< int >( i ) );
    stopFamilies( all, true, grace );
}

// Works in three steps: the stop signal until the families are gone or grace runs out, SIGKILL for
// at most ten seconds, then the reaping of the children and a last drain of their pipes. The ids
// must be valid.
void
Launcher::stopFamilies( const std::set< int > & ids, const bool orphans, const double grace )
{
    if ( ! owned() ) return;
    // the stop signal to every process of the families, also to those they start meanwhile
    std::set< pid_t > signalled;
    const double soft_end = now_seconds() + std::max( 0.0, grace );
    for ( int empty_looks = 0;; )
    {
        reap();
        reapOrphans();
        // Only empty looks in a row count; one process found starts the count again. With a grace
        // of 0 the loop runs once, so the stop signal is still sent before SIGKILL.
        empty_looks = ( living( ids, orphans, true, signalled ).empty() ? empty_looks + 1 : 0 );
        if ( empty_looks >= NO_PROCESS_LOOKS || now_seconds() >= soft_end ) break;
        std::this_thread::sleep_for( std::chrono::milliseconds( 10 ) );
    }
    // then SIGKILL, until none is left (one in the kernel's hands ends when it comes back)
    const double hard_end = now_seconds() + 10.0;
    for ( int empty_looks = 0;; )
    {
        reap();
        reapOrphans();
        std::set< pid_t > none;
        // The table is read again each round, so processes started between two rounds are killed
        // as well.
        const std::vector< pid_t > left = living( ids, orphans, false, none );
        empty_looks = ( left.empty() ? empty_looks + 1 : 0 );
        if ( empty_looks >= NO_PROCESS_LOOKS || now_seconds() >= hard_end ) break;
        for ( const pid_t p : left ) ::kill( p, SIGKILL );
        std::this_thread::sleep_for( std::chrono::milliseconds( 10 ) );
    }
    // the children themselves, ended by now
    for ( const int id : ids )
    {
        const Child * c = child( id );
        // Shares the ten-second limit, so a child that cannot be killed does not hold the caller
        // forever.
        while ( ! c->reaped && now_seconds() < hard_end )
        {
            reap();
            if ( ! c->reaped ) std::this_thread::sleep_for( std::chrono::milliseconds( 5 ) );
        }
    }
    reapOrphans();
    // Collects what the children wrote before they ended.
    drain( 0 );
}

std::string
Launcher::outputText( const int id ) const
{
    const Child * c = child( id );
    if ( ! c ) return std::string();
    // Half the largest size_t still fits a signed off_t of the same width, so file_tail() never
    // seeks and reads the whole file.
    return ( c->output.empty() ? c->out_text : file_tail( c->output, static_cast< std::size_t >( -1 ) / 2 ) );
}

const std::string &
Launcher::capturedOutput( const int id ) const
{
    static const std::string none;
    const Child * c = child( id );
    return c ? c->out_text : none;
}

const std::string &
Launcher::capturedErrors( const int id ) const
{
    static const std::string none;
    const Child * c = child( id );
    return c ? c->err_text : none;
}

std::string
Launcher::lastLines( const int id, const std::size_t count ) const
{
    const Child * c = child( id );
    if ( ! c ) return std::string();
    // Only the last 16384 bytes are read, so a very long first line may come back cut.
    if ( ! c->output.empty() ) return last_lines( file_tail( c->output, 16384 ), count );
    const std::string errors = last_lines( c->err_text, count );
    // The error stream is preferred; standard output serves only when the errors hold no line with
    // text.
    return ( errors.empty() ? last_lines( c->out_text, count ) : errors );
}

// Moves what the pipes hold into the children's texts, waiting up to wait_msec for the first of
// it. Returns false once no pipe is open, and then without waiting.
bool
Launcher::drain( const int wait_msec )
{
    std::vector< pollfd > fds;
    for ( const Child & c : M_children )
    {
        if ( c.out_fd >= 0 ) fds.push_back( { c.out_fd, POLLIN, 0 } );
        if ( c.err_fd >= 0 ) fds.push_back( { c.err_fd, POLLIN, 0 } );
    }
    if ( fds.empty() ) return false;
    if ( ::poll( fds.data(), fds.size(), wait_msec ) <= 0 ) return true;
    char buf[8192];
    bool open = false;
    for ( Child & c : M_children )
    {
        for ( int * fd : { &c.out_fd, &c.err_fd } )
        {
            std::string & sink = ( fd == &c.out_fd ? c.out_text : c.err_text );
            // Every pipe is read, ready or not: being non-blocking, an idle one just gives EAGAIN.
            while ( *fd >= 0 )
            {
                const ssize_t n = ::read( *fd, buf, sizeof( buf ) );
                if ( n > 0 )
                {
                    sink.append( buf, static_cast< std::size_t >( n ) );
                    continue;
                }
                if ( n < 0 && ( errno == EAGAIN || errno == EINTR ) ) break;
                // The end of the pipe, or a real error. Closing it keeps later polls from waking
                // for it again and again.
                close_fd( *fd );
            }
            open = open || *fd >= 0;
        }
    }
    return open;
}

// Returns true when the time has passed, false as soon as a signal was caught, also one from
// before the call. Output is read meanwhile, so a child does not stall on a full pipe.
bool
Launcher::sleep( const double seconds )
{
    const double end = now_seconds() + std::max( 0.0, seconds );
    for ( ;; )
    {
        if ( s_signal != 0 ) return false;
        const double left = end - now_seconds();
        // At most 50 ms a turn, so ended children are noticed soon: 0.12 s is waited as about 50,
        // 50 and 20 ms.
        const int slice = static_cast< int >( std::min( 50.0, std::max( 0.0, left * 1000.0 ) ) );
        std::vector< pollfd > fds;
        if ( M_options.catch_signals && s_wake[0] >= 0 ) fds.push_back( { s_wake[0], POLLIN, 0 } );
        for ( const Child & c : M_children )
        {
            if ( c.out_fd >= 0 ) fds.push_back( { c.out_fd, POLLIN, 0 } );
            if ( c.err_fd >= 0 ) fds.push_back( { c.err_fd, POLLIN, 0 } );
        }
        if ( fds.empty() )
        {
            std::this_thread::sleep_for( std::chrono::milliseconds( slice ) );
        }
        else if ( ::poll( fds.data(), fds.size(), slice ) > 0 )
        {
            char buf[64];
            if ( M_options.catch_signals && s_wake[0] >= 0 )
            {
                // Emptied so that the next poll does not return at once; the signal itself stays
                // in s_signal.
                while ( ::read( s_wake[0], buf, sizeof( buf ) ) > 0 )
                { }
            }
            drain( 0 );
        }
        reap();
        // Limited to about four times a second, since each pass reads the whole process table.
        if ( M_options.subreaper && now_seconds() - M_last_orphan_reap > 0.25 ) reapOrphans();
        if ( s_signal != 0 ) return false;
        if ( now_seconds() >= end ) return true;
    }
}

int
Launcher::signalReceived()
{
    return s_signal;
}

// Turns status()'s number into words: 3 gives "status 3", -15 gives "signal 15" with the system's
// name for it in brackets.
std::string
Launcher::statusText( const int status )
{
    if ( status >= 0 ) return "status " + std::to_string( status );
    const char * name = ::strsignal( -status );
    return "signal " + std::to_string( -status ) + ( name ? std::string( " (" ) + name + ")" : std::string() );
}

} // namespace vesk
