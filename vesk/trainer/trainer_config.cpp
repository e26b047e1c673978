// -*-c++-*-

/*!
  \file trainer_config.cpp
  \brief The options that decide how the trainer reaches the server.
*/

#include "trainer_config.h"

#include <vesk/param/param_map.h>

namespace vesk {

TrainerConfig::TrainerConfig()
{
    setDefaultParam();
}

void
TrainerConfig::setDefaultParam()
{
    M_team_name = "MORVEL";
    M_version = 9.4;
    M_server_wait_seconds = 5;
    M_host = "localhost";
    M_port = 6001;
    M_use_eye = true;
    M_use_ear = true;
}

void
TrainerConfig::createParamMap( ParamMap & param_map )
{
    param_map.registrar()
        ( "team_name", "t", &M_team_name, "" )
        ( "version", "v", &M_version, "" )
        ( "server_wait_seconds", "", &M_server_wait_seconds, "" )
        ( "host", "h", &M_host, "" )
        ( "port", "", &M_port, "" )
        ( "use_eye", "", &M_use_eye, "" )
        ( "use_ear", "", &M_use_ear, "" );
}

} // namespace vesk
