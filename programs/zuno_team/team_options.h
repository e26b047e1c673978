// -*-c++-*-

/*!
  \file team_options.h
  \brief The command line of the sample team.
*/

#ifndef ZUNO_TEAM_OPTIONS_H
#define ZUNO_TEAM_OPTIONS_H

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace team {

//! exit statuses of the program
enum ExitStatus {
    EXIT_GAME_DONE = 0,      //!< the game ended (time_over) or the server fell silent after taking the team
    EXIT_HELP_OR_SIGNAL = 1, //!< --help, or a signal ended the team
    EXIT_NOT_TAKEN = 2,      //!< the server refused a player or never answered
    EXIT_BAD_OPTIONS = 3,    //!< the command line was wrong
};

struct Options {
    std::string team = "MORVEL";
    int players = 11;
    bool goalie = true;
    std::string host = "localhost";
    int port = 6000;
    double version = 19.0;
    int server_wait_seconds = 5;
    std::uint32_t seed = 1;
    int fullstate_wait_cycles = 20;
};

/*!
  \brief the server parameters the team needs when it plays side ('l' or
  'r'): its side's full state messages.  Each is NAME=VALUE; rcssserver
  takes it as server::NAME=VALUE, the stand-in as --server-param
  NAME=VALUE.  "zuno_team --server_params SIDE" prints them, one a line,
  for whoever starts a server for the team.
*/
std::vector< std::string > serverParams( char side );

/*!
  \brief reads the command line into opt.
  \return -1 to go on, else the exit status: EXIT_HELP_OR_SIGNAL after
  --help (printed to out), EXIT_GAME_DONE after --server_params (printed
  to out), EXIT_BAD_OPTIONS with one line on err
*/
int parseOptions( int argc, const char * const * argv, Options * opt, std::ostream & out, std::ostream & err );

} // namespace team

#endif
