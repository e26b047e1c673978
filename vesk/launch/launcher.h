// -*-c++-*-

/*!
  \file launcher.h
  \brief Starts servers, teams and trainers as child processes and stops
  them, with everything they started, whatever way the run ends.
*/

#ifndef VESK_LAUNCH_LAUNCHER_H
#define VESK_LAUNCH_LAUNCHER_H

#include <sys/types.h>

#include <csignal>
#include <set>
#include <string>
#include <vector>

namespace vesk {

//! whether path names a regular file that this process may run
bool isProgram( const std::string & path );

/*!
  \brief a program by name: a name with a slash as it is, another the first
  program of that name in a folder of the PATH
  \return its path; empty when the PATH has none
*/
std::string findProgram( const std::string & name );

/*!
  \struct LaunchSpec
  \brief what to start: the program, where, with what, and how it stops
*/
struct LaunchSpec {
    //! the program (a path, or a name looked up on the PATH) and its arguments
    std::vector< std::string > argv;
    //! the working directory; empty: the launcher's own
    std::string directory;
    //! "NAME=value" set (or replaced) in the child's environment; a NAME alone is removed from it
    std::vector< std::string > environment;
    //! a file (made or emptied) for its standard output and error; empty: see capture
    std::string output;
    //! its standard output and error into two pipes that the launcher drains (capturedOutput(), capturedErrors())
    bool capture = false;
    //! the first signal of a stop
    int stop_signal = SIGTERM;
    //! the signal it gets when the thread that started it ends (PR_SET_PDEATHSIG); 0: none
    int parent_death_signal = SIGTERM;
};

/*!
  \struct LaunchError
  \brief why a start failed
*/
struct LaunchError {
    int number = 0;   //!< errno of the failure
    std::string text; //!< a line naming the program and the reason
};

/*!
  \struct LauncherOptions
  \brief what a launcher does to the process it runs in
*/
struct LauncherOptions {
    /*!
      the process becomes the child subreaper (PR_SET_CHILD_SUBREAPER):
      what a child leaves behind when it ends (a team script's players
      started with &) becomes this process's child, and every child of the
      process counts as the launcher's, to stop and reap.  For a program
      that starts its children through this launcher only.
    */
    bool subreaper = false;
    /*!
      SIGINT, SIGTERM and SIGHUP are caught: signalReceived() tells the
      first, and sleep() returns at once; the program then stops what it
      started (stopAll()) and ends.  One launcher of a process at most.
    */
    bool catch_signals = false;
    //! the signal this process gets when its parent ends (PR_SET_PDEATHSIG); 0: none
    int parent_death_signal = 0;
    //! the grace period of the destructor's stop, seconds
    double stop_grace = 2.0;
};

/*!
  \class Launcher
  \brief starts child processes, each in a session of its own, and stops
  each with every process of its session and every descendant: its stop
  signal, a grace period, SIGKILL, and all of them reaped.

  Every descriptor a child gets is its standard input (/dev/null), output
  and error; nothing else of this process (pipes, sockets) reaches it.  A
  child of a process that forked later belongs to the process that
  started it: a forked copy of the launcher leaves it alone.  The
  destructor stops everything that still runs (stopAll()).

  A child is named by the number start() gives (1, 2, ...).
*/
class Launcher {
public:
    explicit Launcher( const LauncherOptions & options = LauncherOptions() );
    ~Launcher();

    Launcher( const Launcher & ) = delete;
    Launcher & operator=( const Launcher & ) = delete;

    /*!
      \brief starts a child: after it returns the program runs (exec
      succeeded), in a session of its own
      \return its number, or 0 when it could not be started (*error tells why)
    */
    int start( const LaunchSpec & spec, LaunchError * error = nullptr );

    //! true in the process that made the launcher; a forked copy starts and stops nothing
    bool owned() const;

    //! its process id (also its session's and its process group's)
    pid_t pid( int id ) const;
    //! the program it runs
    const std::string & program( int id ) const;

    //! true until the child itself has ended (it is reaped then)
    bool running( int id );
    /*!
      \brief its exit status once it ended; the negated number of the
      signal that ended it; -1 while it runs or when no status could be had
    */
    int status( int id ) const;
    //! true while a process of its family (itself, its session, their descendants) lives
    bool familyAlive( int id );
    //! the living processes of its family
    std::vector< pid_t > family( int id );

    /*!
      \brief stops the children together: each family gets its child's stop
      signal (and SIGCONT), SIGKILL after grace seconds for what is left;
      returns when all of them have ended and are reaped
    */
    void stop( const std::vector< int > & ids, double grace );
    //! stop() of one child; its status()
    int stop( int id, double grace );
    /*!
      \brief stop() of every child; with the subreaper, also every other
      child of this process and its descendants (orphans it adopted)
    */
    void stopAll( double grace );

    //! the last `count` non-empty lines of its output (its file, or the captured errors, else output)
    std::string lastLines( int id, std::size_t count = 1 ) const;
    //! its output so far: its file's text, or the captured standard output
    std::string outputText( int id ) const;
    //! the captured standard output so far (capture only)
    const std::string & capturedOutput( int id ) const;
    //! the captured standard error so far (capture only)
    const std::string & capturedErrors( int id ) const;

    /*!
      \brief reads what the capturing children wrote, waiting at most
      wait_msec for something to come
      \return true while a capture pipe is open
    */
    bool drain( int wait_msec = 0 );

    /*!
      \brief waits `seconds` (reaping children, draining captures), or less
      when a caught signal comes
      \return false when a signal was caught (before or during the wait)
    */
    bool sleep( double seconds );

    //! the first signal caught (catch_signals), else 0
    static int signalReceived();

    //! "status N" or "signal N (name)" of a status()
    static std::string statusText( int status );

private:
    struct Child {
        pid_t pid = -1;
        std::string program;
        std::string output;
        int stop_signal = SIGTERM;
        int out_fd = -1; //!< capture: the read ends
        int err_fd = -1;
        std::string out_text;
        std::string err_text;
        bool reaped = false;
        int status = -1;
    };

    LauncherOptions M_options;
    pid_t M_owner; //!< the process that made the launcher
    std::vector< Child > M_children;

    Child * child( int id );
    const Child * child( int id ) const;
    //! waits (without blocking) for every child that ended; with the subreaper also for adopted orphans
    void reap();
    //! reaps the ended processes that this process adopted as the subreaper
    void reapOrphans();
    /*!
      \brief the living processes of the families of these children, and
      with orphans those of every other child of this process; each new
      one gets its family's stop signal (and SIGCONT) when send
    */
    std::vector< pid_t > living( const std::set< int > & ids, bool orphans, bool send, std::set< pid_t > & signalled );
    //! the stop of stop() and stopAll()
    void stopFamilies( const std::set< int > & ids, bool orphans, double grace );
    double M_last_orphan_reap = 0.0;
};

} // namespace vesk

#endif
