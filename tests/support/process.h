// Runs a program as a child process and collects its output and status.

#ifndef VESK_TESTS_SUPPORT_PROCESS_H
#define VESK_TESTS_SUPPORT_PROCESS_H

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
  A running child whose standard output and error go to pipes.  The
  destructor kills a child that is still running.
*/
class ChildProcess {
public:
    explicit ChildProcess( const std::vector< std::string > & argv );
    ~ChildProcess();

    ChildProcess( const ChildProcess & ) = delete;
    ChildProcess & operator=( const ChildProcess & ) = delete;

    pid_t pid() const { return M_pid; }

    //! reads output until the given text appears in stdout or stderr or the time is up
    bool waitFor( const std::string & text, const double timeout_sec );

    void signal( const int sig );

    //! reads what the child has written, waiting at most wait_msec, so that it never blocks on a full pipe
    void drain( const int wait_msec = 0 );

    //! true while the child has not been reaped and has not ended
    bool running();

    //! waits for the end (killing the child after timeout_sec) and returns everything
    ProcessResult finish( const double timeout_sec );

    const std::string & out() const { return M_out; }
    const std::string & err() const { return M_err; }

private:
    pid_t M_pid = -1;
    int M_out_fd = -1;
    int M_err_fd = -1;
    std::string M_out;
    std::string M_err;
    bool M_done = false;
    ProcessResult M_result;

    //! reads what is available, waiting at most wait_msec; false when both pipes closed
    bool pump( const int wait_msec );
};

//! runs the program to its end (killed after timeout_sec)
ProcessResult run_process( const std::vector< std::string > & argv, const double timeout_sec );

/*!
  \brief the processes this one started that still run or are not reaped,
  and theirs, found in /proc (for tests that check that none is left)
*/
std::vector< pid_t > live_descendants();

} // namespace vesk_test

#endif
