// -*-c++-*-

/*!
  \file zuno_trainer.cpp
  \brief The drill: send the ball from the centre towards a placed player.
*/

#include "zuno_trainer.h"

#include <vesk/client/basic_client.h>
#include <vesk/param/cmd_line_parser.h>
#include <vesk/param/param_map.h>

#include <iostream>

zunoTrainer::zunoTrainer()
    : vesk::TrainerAgent()
{
}

zunoTrainer::~zunoTrainer() = default;

bool
zunoTrainer::initImpl( vesk::CmdLineParser & cmd_parser )
{
    // the drill itself has no options
    vesk::ParamMap my_params;

    if ( ! vesk::TrainerAgent::initImpl( cmd_parser ) )
    {
        my_params.printHelp( std::cout );
        if ( M_client )
        {
            M_client->setServerAlive( false );
        }
        return false;
    }

    if ( cmd_parser.remainingArguments().size() != cmd_parser.positionalArguments().size() )
    {
        std::cerr << "trainer: ***WARNING*** detected invalid options: ";
        cmd_parser.print( std::cerr );
        std::cerr << std::endl;
    }

    return true;
}

void
zunoTrainer::actionImpl()
{
    sampleAction();
}

void
zunoTrainer::sampleAction()
{
}
