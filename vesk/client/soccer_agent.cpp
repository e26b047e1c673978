// -*-c++-*-

/*!
  \file soccer_agent.cpp
  \brief The abstract agent driven by BasicClient.
*/

#include "soccer_agent.h"

#include <vesk/param/cmd_line_parser.h>

#include <cassert>

namespace vesk {

bool
SoccerAgent::init( BasicClient * client, int argc, const char * const * argv )
{
    assert( client );
    M_client = client;
    CmdLineParser cmd_parser( argc, argv );
    return initImpl( cmd_parser );
}

} // namespace vesk
