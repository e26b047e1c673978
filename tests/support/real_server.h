// The real simulator server (rcssserver) as a child process for tests.

#ifndef VESK_TESTS_SUPPORT_REAL_SERVER_H
#define VESK_TESTS_SUPPORT_REAL_SERVER_H

#include <vesk/launch/launcher.h>
#include <vesk/launch/port_lease.h>

#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vesk_test {

/*!
  The server binary: the environment variable RCSSSERVER when it names an
  executable file, else "rcssserver" found on the PATH, else empty.
*/
std::string find_rcssserver();

//! the one-line reason a real-server test gives when it skips
const char * no_rcssserver_reason();

//! the server parameters of a game with the referee that ends at time_over after half_time_seconds of play
std::vector< std::string > short_game( int half_time_seconds );

//! the name of the case of a protocol version: "v" and the version, '.' as '_' ("9.4": "v9_4")
std::string version_case_name( const char * version );

//! version_case_name() as the name generator of INSTANTIATE_TEST_SUITE_P over versions
struct VersionCaseName {
    template < typename ParamInfo >
    std::string operator()( const ParamInfo & info ) const
    {
        return version_case_name( info.param );
    }
};

//! the difference of two directions in degrees, in [0, 180]
double angle_between( double a, double b );

/*!
  A port base P for zuno_pair's --port-base such that the ports P + 10 i,
  + 1 and + 2 of every pair i from 1 to pairs are free at this moment; 0
  when none was found.
*/
int free_pair_port_base( int pairs );

/*!
  One rcssserver on a free port triple of 127.0.0.1 (player port P,
  trainer port P+1, online coach port P+2, held by a vesk::PortLease),
  started by the library's launcher in a scratch folder that holds its
  configuration (RCSS_CONF_DIR and HOME point into it) with every log off,
  unless keepGameLog() asks for the game log. Its standard output and
  error go to a file in that folder. The destructor kills and reaps it,
  shows its output when the running test has failed (and keeps its game
  log, naming the copy), and removes the folder.
*/
class RealServer {
public:
    /*!
      \param params extra "server::name=value" (or "player::...") arguments;
      they come after the defaults (ports, coach mode, no logs) and win
    */
    explicit RealServer( const std::vector< std::string > & params );
    ~RealServer();

    RealServer( const RealServer & ) = delete;
    RealServer & operator=( const RealServer & ) = delete;

    /*!
      \brief before start(): the server keeps its game log, a text log of
      version 6 (ULG6) without compression and with the referee's
      messages (server::record_messages), as game.rcg in the scratch
      folder.  The server writes and flushes it once per step; it is
      complete (its last lines written, the file closed) only after the
      server ended by itself or by stop().
    */
    void keepGameLog();

    //! the game log's path; empty unless keepGameLog() was called
    std::string gameLogPath() const;

    //! starts the server and waits until it listens; false with error() on failure
    bool start( const std::string & binary );

    /*!
      \brief ends the server as Ctrl-C does: SIGINT, on which it closes its
      logs and leaves; waits for it and kills it after timeout_sec
      \return true when it ended by itself
    */
    bool stop( double timeout_sec = 10.0 );

    int playerPort() const { return M_port; }
    int trainerPort() const { return M_port + 1; }
    int onlineCoachPort() const { return M_port + 2; }
    pid_t pid() const { return M_launcher.pid( M_id ); }

    //! true while the process has not ended
    bool running();
    //! SIGKILL and reap (safe to call twice)
    void kill();

    //! everything the server printed so far
    std::string output() const;
    const std::string & error() const { return M_error; }

private:
    std::vector< std::string > M_params;
    std::string M_dir;
    vesk::PortLease M_ports;
    int M_port = 0;
    vesk::Launcher M_launcher;
    int M_id = 0;
    bool M_game_log = false;
    std::string M_error;

    bool launch( const std::string & binary );
};

} // namespace vesk_test

#endif
