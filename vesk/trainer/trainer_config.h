// -*-c++-*-

/*!
  \file trainer_config.h
  \brief The options that decide how the trainer reaches the server.
*/

#ifndef VESK_TRAINER_TRAINER_CONFIG_H
#define VESK_TRAINER_TRAINER_CONFIG_H

#include <string>

namespace vesk {

class ParamMap;

/*!
  \class TrainerConfig
  \brief server host and port, protocol version, server wait limit, the
  team the drill moves, and the visual and auditory requests.

  Values come from the defaults, then an optional configuration file, then
  the command line, all through the entries registered by createParamMap().
*/
class TrainerConfig {
private:
    std::string M_team_name;   //!< team whose player the drill moves
    double M_version;          //!< protocol version announced at init
    int M_server_wait_seconds; //!< silence limit before the server counts as dead
    std::string M_host;        //!< server host name
    int M_port;                //!< server trainer port
    bool M_use_eye;            //!< ask for visual information after init
    bool M_use_ear;            //!< ask for auditory information after init

public:
    TrainerConfig();

    void setDefaultParam();

    //! registers the seven options, in help order
    void createParamMap( ParamMap & param_map );

    const std::string & teamName() const { return M_team_name; }
    double version() const { return M_version; }
    int serverWaitSeconds() const { return M_server_wait_seconds; }
    const std::string & host() const { return M_host; }
    int port() const { return M_port; }
    bool useEye() const { return M_use_eye; }
    bool useEar() const { return M_use_ear; }
};

} // namespace vesk

#endif
