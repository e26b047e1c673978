// -*-c++-*-

/*!
  \file main_trainer.cpp
  \brief Entry point: signal set-up, command line, then the client loop.
*/

#include "zuno_trainer.h"

#include <vesk/client/basic_client.h>

#include <csignal>
#include <cerrno>
#include <cstring>
#include <iostream>

namespace {

zunoTrainer agent;

/*!
  Only async-signal-safe work here: the client records the signal and
  wakes its loop, and main() then prints the kill line, finishes the agent
  and exits with status 1.
*/
void
sig_exit_handle( int sig )
{
    vesk::BasicClient::interrupt( sig );
}

//! the kill path: the same two lines and status 1 wherever the signal came
int
exit_on_signal()
{
    std::cerr << "Killed. Exiting trainer..." << std::endl;
    agent.finalize();
    std::cout << std::flush;
    return 1;
}

} // namespace

int
main( int argc, char ** argv )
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
            std::cerr << __FILE__ << ": " << __LINE__
                      << ": could not set signal handler: "
                      << std::strerror( errno ) << std::endl;
            return 1;
        }
    }

    vesk::BasicClient client;

    if ( ! agent.init( &client, argc, argv ) )
    {
        return 1;
    }

    if ( vesk::BasicClient::interruptSignal() != 0 )
    {
        return exit_on_signal();
    }

    client.run( &agent );

    if ( vesk::BasicClient::interruptSignal() != 0 )
    {
        return exit_on_signal();
    }

    // the reason was written when the trainer gave up
    return agent.isRegistered() ? 0 : 2;
}
