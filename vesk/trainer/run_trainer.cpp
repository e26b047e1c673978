// -*-c++-*-

/*!
  \file run_trainer.cpp
  \brief The whole life of a trainer program in one call.
*/

#include "run_trainer.h"

#include "trainer_agent.h"

#include <vesk/client/basic_client.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>

namespace vesk {

namespace {

/*!
  Only async-signal-safe work here: the client records the signal and
  wakes its loop, and runTrainer() then prints the kill line, finishes the
  agent and returns status 1.
*/
void
sig_exit_handle( int sig )
{
    BasicClient::interrupt( sig );
}

//! the kill path: the same two lines and status 1 wherever the signal came
int
exit_on_signal( TrainerAgent & agent )
{
    if ( agent.lifecycleLog() ) *agent.lifecycleLog() << "Killed. Exiting trainer..." << std::endl;
    agent.finalize();
    std::cout << std::flush;
    return 1;
}

} // namespace

int
runTrainer( TrainerAgent & agent, const int argc, const char * const * argv )
{
    struct sigaction sig_action;
    std::memset( &sig_action, 0, sizeof( sig_action ) );
    sig_action.sa_handler = &sig_exit_handle;
    sig_action.sa_flags = 0;
    sigemptyset( &sig_action.sa_mask );
    // while one handler runs, the other two signals wait
    sigaddset( &sig_action.sa_mask, SIGINT );
    sigaddset( &sig_action.sa_mask, SIGTERM );
    sigaddset( &sig_action.sa_mask, SIGHUP );

    for ( const int sig : { SIGINT, SIGTERM, SIGHUP } )
    {
        if ( sigaction( sig, &sig_action, nullptr ) != 0 )
        {
            std::cerr << __FILE__ << ": " << __LINE__ << ": could not set signal handler: " << std::strerror( errno )
                      << std::endl;
            return 1;
        }
    }

    BasicClient client;

    if ( ! agent.init( &client, argc, argv ) )
    {
        return 1;
    }

    if ( BasicClient::interruptSignal() != 0 )
    {
        return exit_on_signal( agent );
    }

    client.run( &agent );

    if ( BasicClient::interruptSignal() != 0 )
    {
        return exit_on_signal( agent );
    }

    // a trainer the server never accepted has done nothing: its reason
    // was written when it gave up
    return agent.isRegistered() ? 0 : 2;
}

} // namespace vesk
