// -*-c++-*-

/*!
  \file pair_options.h
  \brief What zuno_pair is asked to run: its options, each also from the
  environment variable named after it, checked.
*/

#ifndef VESK_PROGRAMS_ZUNO_PAIR_PAIR_OPTIONS_H
#define VESK_PROGRAMS_ZUNO_PAIR_PAIR_OPTIONS_H

#include <string>
#include <vector>

namespace zuno_pair {

/*!
  \struct PairOptions
  \brief a pair's options, after the environment and then the command line
*/
struct PairOptions {
    std::string run_dir = "runs";
    unsigned long seed_base = 1;
    std::string format = "csv";
    std::string standin;    //!< empty: the standin_server beside zuno_pair
    std::string rcssserver; //!< non-empty: the real server instead
    std::string server_args;
    int port_base = 0; //!< rcssserver: 0 for free ports of the pair's own
    std::string left_cmd;
    std::string right_cmd;
    std::string left_name = "MORVEL";
    std::string right_name = "RIVALS";
    bool trajectories = false;
    bool game_log = false;
    int start_wait = 30;
    int index = 0;
    std::string drill; //!< as given
    std::vector< std::string > drill_args;
    bool help = false;
};

//! the usage text of --help
const char * pairUsage();

/*!
  \brief reads the options: the environment's (ZUNO_RUN_DIR, ...), then the
  command line's, and checks them
  \return false with the reason (one line, without the program's name)
*/
bool readPairOptions( int argc, const char * const * argv, PairOptions & options, std::string & error );

} // namespace zuno_pair

#endif
