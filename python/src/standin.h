// -*-c++-*-

/*!
  \file standin.h
  \brief The stand-in server as a child process of the Python module.
*/

#ifndef VESK_PYTHON_STANDIN_H
#define VESK_PYTHON_STANDIN_H

#include <vesk/launch/launcher.h>

#include <sys/types.h>

#include <string>
#include <vector>

namespace vesk_python {

/*!
  \class StandIn
  \brief a stand-in server started on a free port, stopped when this
  object goes (or by stop()).

  Its standard output and error go to a log file, removed at the end
  unless the user named it.  The library's launcher starts it in a session
  of its own (a Ctrl-C in the terminal stops the run, not the server under
  it), with nothing of this process but its standard streams; it dies with
  the thread that started it, and a forked copy of this object leaves it
  alone.
*/
class StandIn {
private:
    std::string M_path;
    std::vector< std::string > M_args; //!< the options after the program
    std::string M_host;
    std::string M_log_path;
    bool M_keep_log;
    vesk::Launcher M_launcher;
    int M_id = 0;
    int M_port = 0;
    int M_player_port = 0; //!< with --player-port
    bool M_stopped = false;
    std::string M_output; //!< the log, kept once the process is stopped

public:
    /*!
      \brief starts the program and waits for its port line.
      \param log_path where its output goes; empty: a temporary file
      \throws OSError when the program cannot be run, RuntimeError when it
      exits before it names its port, TimeoutError when it does not name
      it within timeout seconds
    */
    StandIn( std::string path, std::vector< std::string > args, std::string log_path, double timeout );
    ~StandIn();

    StandIn( const StandIn & ) = delete;
    StandIn & operator=( const StandIn & ) = delete;

    const std::string & path() const { return M_path; }
    const std::vector< std::string > & args() const { return M_args; }
    const std::string & host() const { return M_host; }
    int port() const { return M_port; }
    //! the player port, with --player-port; 0 without
    int playerPort() const { return M_player_port; }
    pid_t pid() const { return M_launcher.pid( M_id ); }

    //! whether the process is still there
    bool running();

    /*!
      \brief ends the process: SIGTERM, SIGKILL after timeout seconds.
      \return its exit status, or the negated number of the signal that
      ended it; again the same value when called again
    */
    int stop( double timeout = 5.0 );

    //! what it wrote so far (all of it once stopped)
    std::string output() const;
};

/*!
  \brief where the stand-in server is: $VESK_STANDIN, else beside the
  module (the build tree's standin/, or <prefix>/bin of an installed module),
  else standin_server on the PATH.
  \return the path, or empty when there is none
*/
std::string findStandin();

} // namespace vesk_python

#endif
