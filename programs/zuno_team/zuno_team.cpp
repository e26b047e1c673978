// -*-c++-*-

/*!
  \file zuno_team.cpp
  \brief The sample team's program: options, signals and the game.
*/

#include "team.h"
#include "team_options.h"

#include <vesk/client/basic_client.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>

namespace {

//! only async-signal-safe work: the loop sees the signal and the players leave
void
on_signal( int sig )
{
    vesk::BasicClient::interrupt( sig );
}

} // namespace

int
main( int argc, char ** argv )
{
    team::Options opt;
    const int status = team::parseOptions( argc, argv, &opt, std::cout, std::cerr );
    if ( status >= 0 )
    {
        return status;
    }

    struct sigaction sa;
    std::memset( &sa, 0, sizeof( sa ) );
    sa.sa_handler = &on_signal;
    sigemptyset( &sa.sa_mask );
    for ( const int sig : { SIGINT, SIGTERM, SIGHUP } )
    {
        sigaddset( &sa.sa_mask, sig );
    }
    for ( const int sig : { SIGINT, SIGTERM, SIGHUP } )
    {
        if ( sigaction( sig, &sa, nullptr ) != 0 )
        {
            std::cerr << "zuno_team: ***ERROR*** cannot handle signal " << sig << ": " << std::strerror( errno )
                      << std::endl;
            return team::EXIT_HELP_OR_SIGNAL;
        }
    }

    team::Team t( opt );
    return t.run();
}
