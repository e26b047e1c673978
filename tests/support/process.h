// Runs a program as a child process (through the library's launcher) and
// collects its output and status; counts the processes a test left.

#ifndef VESK_TESTS_SUPPORT_PROCESS_H
#define VESK_TESTS_SUPPORT_PROCESS_H

#include <vesk/launch/launcher.h>

#include <string>
#include <vector>

#include <sys/types.h>

namespace vesk_test {

struct ProcessResult {
    int status = -1; //!< exit status, or -1 when killed by a signal or timed out
    int signal = 0;  //!< the signal that ended it, if any
    bool timed_out = false;
    std::string out;
    std::string err;
};

/*!
  A running child, in a session of its own, whose standard output and
  error go to pipes.  The destructor kills it and everything it started
  that is still there.
*/
class ChildProcess {
public:
    //! environment: "NAME=value" entries set for the child (process_mark() among them)
    explicit ChildProcess( const std::vector< std::string > & argv,
                           const std::vector< std::string > & environment = {} );
    ~ChildProcess();

    ChildProcess( const ChildProcess & ) = delete;
    ChildProcess & operator=( const ChildProcess & ) = delete;

    pid_t pid() const { return M_launcher.pid( M_id ); }

    //! reads output until the given text appears in stdout or stderr or the time is up
    bool waitFor( const std::string & text, const double timeout_sec );

    void signal( const int sig );

    //! reads what the child has written, waiting at most wait_msec, so that it never blocks on a full pipe
    void drain( const int wait_msec = 0 );

    //! true while the child has not ended
    bool running();

    /*!
      waits for the end (killing the child after timeout_sec) and returns
      everything; what it left behind (its session, its descendants) is
      stopped then
    */
    ProcessResult finish( const double timeout_sec );

    const std::string & out() const { return M_launcher.capturedOutput( M_id ); }
    const std::string & err() const { return M_launcher.capturedErrors( M_id ); }

private:
    vesk::Launcher M_launcher;
    int M_id = 0;
    bool M_done = false;
    ProcessResult M_result;
};

//! runs the program to its end (killed after timeout_sec)
ProcessResult run_process( const std::vector< std::string > & argv,
                           const double timeout_sec,
                           const std::vector< std::string > & environment = {} );

/*!
  \brief "VESK_TEST_MARK=..." with a text of its own for each call: an
  environment entry that the processes a test starts (and all they start)
  inherit, so that processes_marked() finds them
*/
std::string process_mark();

/*!
  \brief the living processes whose environment holds the mark
  (process_mark()), waiting up to `seconds` for them to end
*/
std::vector< pid_t > processes_marked( const std::string & mark, double seconds = 0.0 );

/*!
  The processes of this machine (other than this one) whose command line,
  its words joined by spaces, holds text: "PID COMMAND LINE" each (a
  zombie's command line is empty, so a reaped or unreaped end both count
  as gone).
*/
std::vector< std::string > processes_with( const std::string & text );

/*!
  \brief the processes this one started that still run or are not reaped,
  and theirs, found in /proc (for tests that check that none is left)
*/
std::vector< pid_t > live_descendants();

} // namespace vesk_test

#endif
