// The launcher (vesk/launch): a stop ends every process a child started,
// however it started them; a child that ignores SIGTERM is killed after the
// grace period; a program on the launcher stops everything when it gets
// SIGINT, SIGTERM or SIGHUP and when its parent dies; a child gets nothing
// of this process but its three standard streams.  Every test counts the
// processes left by the mark their environment carries: none.

#include "support/files.h"
#include "support/process.h"

#include <vesk/launch/launcher.h>
#include <vesk/launch/process_table.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <set>
#include <thread>

namespace {

using vesk_test::process_mark;
using vesk_test::processes_marked;

// The steady clock does not jump when the system time is set, so the bounds on the grace period
// stay meaningful.
double
seconds_since( const std::chrono::steady_clock::time_point start )
{
    return std::chrono::duration< double >( std::chrono::steady_clock::now() - start ).count();
}

//! starts `script` under /bin/sh with the mark, and waits for its line "ready"
int
start_ready( vesk::Launcher & launcher, const std::string & script, const std::string & mark )
{
    vesk::LaunchSpec spec;
    spec.argv = { "/bin/sh", "-c", script };
    // Descendants inherit the environment, so the mark finds them even after they have changed
    // session or lost their parent.
    spec.environment = { mark };
    spec.capture = true;
    vesk::LaunchError error;
    // The id is 0 when the start failed. The checks are EXPECT and not ASSERT because gtest's
    // ASSERT works only in functions that return void.
    const int id = launcher.start( spec, &error );
    EXPECT_NE( id, 0 ) << error.text;
    // A bounded wait, so a script that never prints its line fails the test and does not hang it.
    // drain() collects the output that capturedOutput() then shows.
    for ( int i = 0; i < 500 && launcher.capturedOutput( id ).find( "ready" ) == std::string::npos; ++i )
    {
        launcher.drain( 10 );
    }
    EXPECT_NE( launcher.capturedOutput( id ).find( "ready" ), std::string::npos ) << script;
    return id;
}

TEST( LauncherStop, AChildThatIgnoresTermIsKilledAfterTheGrace )
{
    const std::string mark = process_mark();
    vesk::Launcher launcher;
    // The script says "ready" after setting its trap, so the stop cannot come before SIGTERM is
    // ignored. Ignored signals stay ignored across exec, which makes the inner sleep immune too.
    const int id = start_ready( launcher, "trap '' TERM; echo ready; while :; do sleep 1; done", mark );
    const auto start = std::chrono::steady_clock::now();
    // A child ended by a signal is reported as the negative signal number. The lower bound on the
    // time then shows that the full grace of 0.5 s was given before the kill.
    EXPECT_EQ( launcher.stop( id, 0.5 ), -SIGKILL );
    const double took = seconds_since( start );
    EXPECT_GE( took, 0.5 );
    EXPECT_LT( took, 3.0 );
    EXPECT_TRUE( processes_marked( mark ).empty() );
}

TEST( LauncherStop, EverythingAChildLeftIsStopped )
{
    // The cases differ in how a process gets away from the child: its parent ends, it opens a
    // session of its own, it ignores SIGTERM, or it is born while the stop is under way. An orphan
    // is handed to the nearest subreaper above it, which is how the launcher can still find one
    // that left the session.
    const struct {
        const char * what;
        const char * script;
        bool subreaper; //!< a launcher that is the subreaper (an orphan that left the session is found so only)
    } cases[] = {
        { "players a script started with & before it ended", "sleep 60 & sleep 60 & sleep 60 & echo ready", false },
        { "the same under the subreaper", "sleep 60 & sleep 60 & sleep 60 & echo ready", true },
        { "a process in a session of its own, its parent running", "setsid sleep 60 & echo ready; wait", false },
        { "an orphan in a session of its own", "(setsid sleep 60 &); (setsid sleep 60 &); echo ready", true },
        { "one that ignores SIGTERM, left behind", "(trap '' TERM; exec sleep 60) & echo ready", false },
        { "a script that starts more when it is told to stop",
          "trap 'sleep 60 & exit 0' TERM; echo ready; while :; do sleep 1; done", true },
    };
    for ( const auto & c : cases )
    {
        SCOPED_TRACE( c.what );
        const std::string mark = process_mark();
        vesk::LauncherOptions options;
        options.subreaper = c.subreaper;
        vesk::Launcher launcher( options );
        const int id = start_ready( launcher, c.script, mark );
        // (a sleep that follows a shell that ended has no parent to wait for)
        std::this_thread::sleep_for( std::chrono::milliseconds( 100 ) );
        // Without something running at this point, the empty count after the stop would prove
        // nothing.
        ASSERT_FALSE( processes_marked( mark ).empty() );
        const auto start = std::chrono::steady_clock::now();
        // The grace is 1 s and the limit below 4 s, which leaves room for the stubborn case that
        // has to wait the grace out and be killed.
        launcher.stopAll( 1.0 );
        EXPECT_LT( seconds_since( start ), 4.0 );
        EXPECT_TRUE( processes_marked( mark ).empty() ) << processes_marked( mark ).size() << " left";
        EXPECT_FALSE( launcher.familyAlive( id ) );
        EXPECT_FALSE( launcher.running( id ) );
    }
}

TEST( LauncherStop, TheDestructorStopsWhatRuns )
{
    const std::string mark = process_mark();
    {
        // The inner block ends the launcher's life before the count; no stop is called, so only
        // the destructor can have ended the processes.
        vesk::Launcher launcher;
        start_ready( launcher, "sleep 60 & echo ready; sleep 60", mark );
        ASSERT_FALSE( processes_marked( mark ).empty() );
    }
    EXPECT_TRUE( processes_marked( mark ).empty() );
}

TEST( LauncherProgram, ASignalStopsEverythingItStarted )
{
    for ( const int sig : { SIGTERM, SIGINT, SIGHUP } )
    {
        SCOPED_TRACE( ::strsignal( sig ) );
        const std::string mark = process_mark();
        vesk_test::ChildProcess probe( { LAUNCH_PROBE_BIN, "1", "sleep 60 & sleep 60 & exit 0",
                                         "(setsid sleep 60 &); sleep 60", "trap '' TERM INT HUP; sleep 60" },
                                       { mark } );
        ASSERT_TRUE( probe.waitFor( "launch_probe: started 3", 10.0 ) ) << probe.err();
        std::this_thread::sleep_for( std::chrono::milliseconds( 200 ) );
        // At least six: the probe itself, two sleeps left by the first script, the detached sleep
        // and the waiting process of the second, and one for the third. Shells that stay beside
        // their sleep add to that.
        ASSERT_GE( processes_marked( mark ).size(), 6u );
        probe.signal( sig );
        const vesk_test::ProcessResult r = probe.finish( 15.0 );
        // The shell's convention for an end by signal: SIGTERM, 15, gives 143.
        EXPECT_EQ( r.status, 128 + sig ) << r.err;
        EXPECT_NE( r.out.find( "launch_probe: stopped" ), std::string::npos ) << r.out;
        EXPECT_TRUE( processes_marked( mark ).empty() );
    }
}

TEST( LauncherProgram, ItStopsEverythingWhenItsParentDies )
{
    // SIGKILL cannot be caught, so the shell has no chance to pass anything on; the probe must
    // notice the death of its parent by itself.
    const std::string mark = process_mark();
    // the probe's parent is a shell that the test kills
    vesk_test::ChildProcess parent(
        { "/bin/sh", "-c", "\"$0\" 1 'sleep 60 & sleep 60 & exit 0' 'sleep 60'; sleep 60", LAUNCH_PROBE_BIN },
        { mark } );
    ASSERT_TRUE( parent.waitFor( "launch_probe: started 2", 10.0 ) ) << parent.err();
    std::this_thread::sleep_for( std::chrono::milliseconds( 200 ) );
    ASSERT_GE( processes_marked( mark ).size(), 4u );
    ::kill( parent.pid(), SIGKILL );
    // the probe, told by the kernel, stops its children and itself
    EXPECT_TRUE( parent.waitFor( "launch_probe: stopped", 10.0 ) ) << parent.out();
    EXPECT_TRUE( processes_marked( mark, 5.0 ).empty() );
}

TEST( LauncherStart, AChildGetsOnlyItsStandardStreams )
{
    // a descriptor of this process that is not close-on-exec
    int fds[2];
    // Plain pipe() sets no close-on-exec flag, so both ends would reach the child unless the
    // launcher closes them.
    ASSERT_EQ( ::pipe( fds ), 0 );
    vesk::Launcher launcher;
    vesk::LaunchSpec spec;
    // The trailing true keeps the shell from turning into ls. $$ then names the shell, and the
    // list does not contain the descriptor that ls opens to read the folder.
    spec.argv = { "/bin/sh", "-c", "ls /proc/$$/fd; true" };
    spec.capture = true;
    const int id = launcher.start( spec );
    ASSERT_NE( id, 0 );
    // Reads until there is nothing more to come, so the output is complete before the child is
    // stopped and its text compared.
    while ( launcher.drain( 100 ) )
    { }
    launcher.stop( id, 1.0 );
    EXPECT_EQ( launcher.capturedOutput( id ), "0\n1\n2\n" );
    EXPECT_EQ( launcher.status( id ), 0 );
    ::close( fds[0] );
    ::close( fds[1] );
}

TEST( LauncherStart, WhatItRunsAndWhereItWrites )
{
    const std::string dir = vesk_test::temp_path( "launcher_start" );
    ASSERT_EQ( ::system( ( "mkdir -p " + dir ).c_str() ), 0 );
    vesk::Launcher launcher;
    vesk::LaunchSpec spec;
    // "sh" has no slash and must be looked up on the PATH. The last two commands write to stderr
    // and end with 3, to check that both streams reach the same file and that the status is passed
    // on.
    spec.argv = { "sh", "-c", "pwd; echo \"$LAUNCH_WORD\"; echo last words >&2; exit 3" };
    spec.directory = dir;
    spec.environment = { "LAUNCH_WORD=hello", "HOME" };
    spec.output = dir + "/out.log";
    const int id = launcher.start( spec );
    ASSERT_NE( id, 0 );
    EXPECT_EQ( launcher.program( id ).front(), '/' ); // found on the PATH
    while ( launcher.running( id ) ) launcher.sleep( 0.01 );
    EXPECT_EQ( launcher.status( id ), 3 );
    EXPECT_EQ( vesk_test::read_file( spec.output ), dir + "\nhello\nlast words\n" );
    EXPECT_EQ( launcher.lastLines( id ), "last words" );
    EXPECT_EQ( launcher.lastLines( id, 2 ), "hello\nlast words" );
    EXPECT_EQ( vesk::Launcher::statusText( 3 ), "status 3" );
    // rfind with position 0 tests the beginning only; the name of the signal after the parenthesis
    // is left open.
    EXPECT_EQ( vesk::Launcher::statusText( -9 ).rfind( "signal 9 (", 0 ), 0u );

    // Each of these fails at the start itself: start() returns 0 and the errno value comes back in
    // the error, not as an exit status of a child. The last row uses a program that runs, so only
    // the folder can be the cause.
    const struct {
        const char * what;
        std::vector< std::string > argv;
        std::string directory;
        int number;
        const char * text;
    } failures[] = {
        { "no such program", { "no_such_program_anywhere" }, "", ENOENT, "cannot run [no_such_program_anywhere]" },
        { "not a program", { "/dev/null" }, "", EACCES, "cannot run [/dev/null]: Permission denied" },
        { "no such folder", { "/bin/true" }, dir + "/none", ENOENT, "cannot enter the folder [" },
    };
    for ( const auto & f : failures )
    {
        SCOPED_TRACE( f.what );
        vesk::LaunchSpec bad;
        bad.argv = f.argv;
        bad.directory = f.directory;
        vesk::LaunchError error;
        EXPECT_EQ( launcher.start( bad, &error ), 0 );
        EXPECT_EQ( error.number, f.number );
        EXPECT_NE( error.text.find( f.text ), std::string::npos ) << error.text;
    }
}

TEST( ProcessTable, FamiliesAndPorts )
{
    const std::vector< vesk::ProcessEntry > table = vesk::readProcessTable();
    bool self = false;
    for ( const vesk::ProcessEntry & e : table )
    {
        if ( e.pid == ::getpid() )
        {
            self = true;
            EXPECT_EQ( e.ppid, ::getppid() );
            EXPECT_EQ( e.session, ::getsid( 0 ) );
            EXPECT_TRUE( e.alive() );
        }
    }
    EXPECT_TRUE( self );
    // a made-up table: 10 in session 10 with a child 11 that left it, whose child is 12
    const std::vector< vesk::ProcessEntry > made = {
        { 10, 1, 10, 10, 'S' }, { 11, 10, 11, 11, 'S' }, { 12, 11, 11, 11, 'Z' },
        { 13, 1, 10, 10, 'S' }, { 14, 1, 14, 14, 'S' },
    };
    std::set< pid_t > found;
    for ( const vesk::ProcessEntry & e : vesk::familyOf( made, {}, { 10 } ) ) found.insert( e.pid );
    EXPECT_EQ( found, ( std::set< pid_t >{ 10, 11, 12, 13 } ) );

    // a UDP socket of this process
    const int fd = ::socket( AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0 );
    ASSERT_GE( fd, 0 );
    // The port is left at 0, so the kernel picks a free one and the test cannot clash with another
    // program. getsockname() below reads back which it was, in network byte order.
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl( INADDR_LOOPBACK );
    ASSERT_EQ( ::bind( fd, reinterpret_cast< sockaddr * >( &a ), sizeof( a ) ), 0 );
    socklen_t len = sizeof( a );
    ::getsockname( fd, reinterpret_cast< sockaddr * >( &a ), &len );
    EXPECT_EQ( vesk::udpPortsOf( ::getpid() ).count( ntohs( a.sin_port ) ), 1u );
    ::close( fd );
    // The same port must vanish with the socket, so the list reflects the present state and not an
    // earlier reading.
    EXPECT_EQ( vesk::udpPortsOf( ::getpid() ).count( ntohs( a.sin_port ) ), 0u );
}

} // namespace
