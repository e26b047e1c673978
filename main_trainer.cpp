// -*-c++-*-

/*!
  \file main_trainer.cpp
  \brief Entry point: the drill's trainer, run by the library.
*/

#include "zuno_trainer.h"

#include <vesk/trainer/run_trainer.h>

namespace {

zunoTrainer agent;

} // namespace

int
main( int argc, char ** argv )
{
    // signal handlers, command line, client loop and exit status
    return vesk::runTrainer( agent, argc, argv );
}
