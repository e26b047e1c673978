// The stand-in server as a child process for tests, on a free port.

#ifndef VESK_TESTS_SUPPORT_STANDIN_PROCESS_H
#define VESK_TESTS_SUPPORT_STANDIN_PROCESS_H

#include "process.h"

#include <vesk/launch/server_ready.h>

#include <memory>
#include <string>
#include <vector>

namespace vesk_test {

/*!
  \brief waits at most `seconds` for the ready line of the stand-in that
  `process` runs (vesk::standinPort())
  \param kind "trainer" or "player"
  \return its port, or 0 when it did not come
*/
int waitForStandinPort( ChildProcess & process, const std::string & kind = "trainer", double seconds = 5.0 );

/*!
  The stand-in server (the program at `binary`) on a free port of
  127.0.0.1 that records what the trainer sends (--record), with no
  picture and a time limit of 60 s unless the options say otherwise.
*/
struct StandInProcess {
    std::string record;
    std::unique_ptr< ChildProcess > process;
    std::string port;

    StandInProcess( const std::string & binary, std::vector< std::string > extra_args = {} );
    ~StandInProcess();

    StandInProcess( const StandInProcess & ) = delete;
    StandInProcess & operator=( const StandInProcess & ) = delete;

    /*!
      \brief waits until the server has seen `count` trainers leave (by
      their "(bye)"), at most `seconds`: its record then holds them
    */
    bool waitForLeaving( int count, double seconds = 5.0 );

    //! the port as a number (0: the server did not start)
    int portNumber() const;

    //! stops the server (it would go on until time_over) as a signal does and returns its output
    ProcessResult stop();

    //! the texts the trainer sent, in order
    std::vector< std::string > commands() const;
};

/*!
  The stand-in server (the program at `binary`) with a player port, both
  on free ports of 127.0.0.1: `binary --port 0 --player-port 0 --no-svg`,
  then options, then more.  Both ports are 0 when it did not start; it
  gets SIGTERM at the end.
*/
struct StandInWithPlayers {
    std::unique_ptr< ChildProcess > process;
    int trainer_port = 0;
    int player_port = 0;

    StandInWithPlayers( const std::string & binary,
                        const std::vector< std::string > & options,
                        const std::vector< std::string > & more = {} );
    ~StandInWithPlayers();

    StandInWithPlayers( const StandInWithPlayers & ) = delete;
    StandInWithPlayers & operator=( const StandInWithPlayers & ) = delete;
};

} // namespace vesk_test

#endif
