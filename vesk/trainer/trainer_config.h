// -*-c++-*-

/*!
  \file trainer_config.h
  \brief The options that decide how the trainer reaches the server.
*/

#ifndef VESK_TRAINER_TRAINER_CONFIG_H
#define VESK_TRAINER_TRAINER_CONFIG_H

#include <vesk/param/option_table.h>

#include <string>

namespace vesk {

class ParamMap;

/*!
  \struct TrainerOptions
  \brief the trainer's options as plain values, with their defaults: what
  TrainerConfig holds, and what a program that does not read a command
  line (the Python module, the learning environment) fills directly.
*/
struct TrainerOptions {
    std::string team_name = "MORVEL"; //!< team whose player the drill moves
    double version = 9.4;             //!< protocol version announced at init
    int server_wait_seconds = 5;      //!< silence limit before the server counts as dead
    std::string host = "localhost";   //!< server host name
    int port = 6001;                  //!< server trainer port
    bool use_eye = true;              //!< ask for visual information after init
    bool use_ear = true;              //!< ask for auditory information after init

    //! the seven options in help order, with what a good value of each is
    static const OptionTable< TrainerOptions > & table();

    /*!
      \brief what is wrong with the values for a run that must reach a
      server: a team name that is not one plain word, a version outside
      [1, 100), a wait outside 1 to 86400 seconds, a host name that is not
      one plain word, a port outside 1 to 65535.  The trainer on its own
      (TrainerConfig, the command line) adds no checks: its entries report
      what cannot be read.
    */
    OptionError check() const;

    //! whether the text is one word the server can take in a command: not empty, no blank, parenthesis or quote
    static bool plainWord( const std::string & text );
};

/*!
  \class TrainerConfig
  \brief server host and port, protocol version, server wait limit, the
  team the drill moves, and the visual and auditory requests.

  Values come from the defaults, then an optional configuration file, then
  the command line, all through the entries registered by createParamMap();
  or all at once from a TrainerOptions (setOptions()).
*/
class TrainerConfig {
private:
    TrainerOptions M_options; //!< the seven values, in declaration order

public:
    TrainerConfig();

    void setDefaultParam();

    //! registers the seven options, in help order
    void createParamMap( ParamMap & param_map );

    //! takes every value at once, for a trainer that reads no command line
    void setOptions( const TrainerOptions & options ) { M_options = options; }

    const TrainerOptions & options() const { return M_options; }

    const std::string & teamName() const { return M_options.team_name; }
    double version() const { return M_options.version; }
    int serverWaitSeconds() const { return M_options.server_wait_seconds; }
    const std::string & host() const { return M_options.host; }
    int port() const { return M_options.port; }
    bool useEye() const { return M_options.use_eye; }
    bool useEar() const { return M_options.use_ear; }
};

} // namespace vesk

#endif
