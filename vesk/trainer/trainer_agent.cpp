// -*-c++-*-

/*!
  \file trainer_agent.cpp
  \brief The trainer: lifecycle, time keeping, message analysis and commands.
*/

#include "trainer_agent.h"

#include <vesk/client/basic_client.h>
#include <vesk/param/cmd_line_parser.h>
#include <vesk/param/conf_file_parser.h>
#include <vesk/param/param_map.h>

#include <iostream>

namespace vesk {

class TrainerAgentImpl {
public:
};

TrainerAgent::TrainerAgent()
    : M_impl( new TrainerAgentImpl )
{
}

TrainerAgent::~TrainerAgent() = default;

bool
TrainerAgent::initImpl( CmdLineParser & cmd_parser )
{
    bool help = false;
    std::string trainer_config_file;

    ParamMap system_param_map( "System options" );
    system_param_map.registrar()
        ( "help", "", BoolSwitch( &help ), "print help message." )
        ( "trainer-config", "", &trainer_config_file, "specifies trainer config file." );

    ParamMap trainer_param_map( "Trainer options" );
    M_config.createParamMap( trainer_param_map );

    cmd_parser.parse( system_param_map );

    if ( help )
    {
        system_param_map.printHelp( std::cout );
        trainer_param_map.printHelp( std::cout );
        if ( M_client )
        {
            M_client->setServerAlive( false );
        }
        return false;
    }

    if ( ! trainer_config_file.empty() )
    {
        ConfFileParser conf_parser( trainer_config_file, ":=" );
        conf_parser.parse( trainer_param_map );
    }

    cmd_parser.parse( trainer_param_map );
    return true;
}

bool
TrainerAgent::handleStart()
{
    return false;
}

void
TrainerAgent::handleMessage()
{
}

void
TrainerAgent::handleTimeout( const int, const int )
{
}

void
TrainerAgent::handleExit()
{
    finalize();
}

void
TrainerAgent::finalize()
{
    if ( M_client && M_client->isServerAlive() )
    {
        sendByeCommand();
    }
    std::cerr << "trainer: finished." << std::endl;
}

void
TrainerAgent::sendByeCommand()
{
    if ( M_client )
    {
        M_client->setServerAlive( false );
    }
}

} // namespace vesk
