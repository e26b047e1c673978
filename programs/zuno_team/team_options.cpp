// -*-c++-*-

/*!
  \file team_options.cpp
  \brief The command line of the sample team.
*/

#include "team_options.h"

#include <vesk/param/cmd_line_parser.h>
#include <vesk/param/param_map.h>
#include <vesk/player/player_client.h>
#include <vesk/player/player_command.h>

#include <cstdlib>
#include <iostream>
#include <sstream>

namespace team {

// Turns the command line into an Options, or into an exit status when the program should stop at
// once. parseOptions() runs one parser over two maps, first the system options and then the team
// options, and afterwards checks the values one by one, stopping at the first bad one. It returns
// -1 to go on. Values are written into opt before they are checked, so opt is fit for use only
// after -1. serverParams() puts the side letter into the name unchecked, giving fullstate_l=1 for
// l, so callers must pass l or r.
std::vector< std::string >
serverParams( const char side )
{
    return { std::string( "fullstate_" ) + side + "=1" };
}

int
parseOptions( const int argc, const char * const * argv, Options * opt, std::ostream & out, std::ostream & err )
{
    bool help = false;
    // The seed is read as text and converted further down, so its range can be checked before it
    // is narrowed to 32 bits. Starting from the current value sends the default through the same
    // check.
    std::string seed = std::to_string( opt->seed );
    std::string params_side;
    vesk::ParamMap system_map( "System options" );
    system_map.registrar()( "help", "", vesk::BoolSwitch( &help ), "print this help and exit (status 1)." )(
        "server_params", "", &params_side,
        "print the server parameters the team needs on side l or r, one NAME=VALUE a line (rcssserver: "
        "server::NAME=VALUE, the stand-in: --server-param NAME=VALUE), and exit (status 0)." );

    // Both maps are filled before any parsing, so the help can list the team options too.
    vesk::ParamMap team_map( "Team options" );
    team_map.registrar()( "team", "t", &opt->team, "team name: 1 to 15 characters of A-Z a-z 0-9 _ + -." )(
        "players", "n", &opt->players, "players to connect, 1 to 11; numbers go to them in order of registration." )(
        "goalie", "g", &opt->goalie, "whether the first player registers as the goalie." )(
        "host", "", &opt->host, "server host." )( "port", "p", &opt->port, "server player port." )(
        "version", "v", &opt->version, "protocol version sent at init, 5 to 19." )(
        "server_wait_seconds", "", &opt->server_wait_seconds,
        "end when the server has not answered for more than N seconds (a player's init: with status 2)." )(
        "seed", "", &seed, "seed of the team's random choices (which goal corner, which pass), 0 to 4294967295." )(
        "fullstate_wait_cycles", "", &opt->fullstate_wait_cycles,
        "cycles after init within which full state messages must come, else one line says how to turn them on." );

    vesk::CmdLineParser parser( argc, argv );
    // The result is not used, as the team options are still unread at this point; the second pass
    // decides whether anything is left over.
    parser.parse( system_map );
    // Tested before the team options are parsed, so a request for help works even beside a bad
    // team option.
    if ( help )
    {
        out << "Usage: zuno_team [options]\n"
            << "A sample team on the library's player client: N players of one team steer by\n"
            << "the server's full state messages, so run rcssserver with\n"
            << "    server::fullstate_l=true server::fullstate_r=true\n"
            << "They take formation places before kick-off, chase and kick the ball, and the\n"
            << "goalie keeps its goal and catches.\n"
            << "Exit status: 0 at the end of the game or when the server fell silent after\n"
            << "taking the team, 1 after --help or a signal, 2 when the server refused a player\n"
            << "or never answered, 3 for a bad command line.\n";
        system_map.printHelp( out );
        team_map.printHelp( out );
        return EXIT_HELP_OR_SIGNAL;
    }
    const bool all_read = parser.parse( team_map );
    if ( ! all_read )
    {
        std::ostringstream rest;
        parser.print( rest );
        err << "zuno_team: ***ERROR*** unknown options or bad values: " << rest.str() << "; see --help" << std::endl;
        return EXIT_BAD_OPTIONS;
    }
    // Comes after the unknown option test but before the value checks: with --server_params l
    // --players 0 the parameters are printed and the status is 0.
    if ( ! params_side.empty() )
    {
        // Compares the whole string, so "left" or "L" is refused and the first character taken
        // below is all there is.
        if ( params_side != "l" && params_side != "r" )
        {
            err << "zuno_team: ***ERROR*** --server_params [" << params_side << "]: the side is l or r" << std::endl;
            return EXIT_BAD_OPTIONS;
        }
        for ( const std::string & p : serverParams( params_side[0] ) )
        {
            out << p << '\n';
        }
        out.flush();
        return EXIT_GAME_DONE;
    }

    if ( ! vesk::PlayerCommandWriter::isValidTeamName( opt->team ) )
    {
        err << "zuno_team: ***ERROR*** --team [" << opt->team
            << "]: a team name is 1 to 15 characters of A-Z a-z 0-9 _ + -" << std::endl;
        return EXIT_BAD_OPTIONS;
    }
    if ( opt->players < 1 || 11 < opt->players )
    {
        err << "zuno_team: ***ERROR*** --players " << opt->players << ": a team has 1 to 11 players" << std::endl;
        return EXIT_BAD_OPTIONS;
    }
    if ( opt->port < 1 || 65535 < opt->port )
    {
        err << "zuno_team: ***ERROR*** --port " << opt->port << ": not a port (1 to 65535)" << std::endl;
        return EXIT_BAD_OPTIONS;
    }
    if ( opt->host.empty() )
    {
        err << "zuno_team: ***ERROR*** --host: empty" << std::endl;
        return EXIT_BAD_OPTIONS;
    }
    // Both ends are allowed. The help text above spells this range out as numbers, so it has to be
    // kept in step with these constants.
    if ( ! ( vesk::PlayerClient::MIN_VERSION <= opt->version && opt->version <= vesk::PlayerClient::MAX_VERSION ) )
    {
        err << "zuno_team: ***ERROR*** --version " << opt->version << ": the team speaks protocols "
            << vesk::PlayerClient::MIN_VERSION << " to " << vesk::PlayerClient::MAX_VERSION << std::endl;
        return EXIT_BAD_OPTIONS;
    }
    // The same number limits each player's connection and the silence during play, where Team
    // multiplies it by 1000; 0 would end the game after the first silent millisecond.
    if ( opt->server_wait_seconds < 1 )
    {
        err << "zuno_team: ***ERROR*** --server_wait_seconds " << opt->server_wait_seconds << ": at least 1"
            << std::endl;
        return EXIT_BAD_OPTIONS;
    }
    {
        char * end = nullptr;
        const unsigned long long v = std::strtoull( seed.c_str(), &end, 10 );
        // Each test catches what the conversion lets through: empty text gives 0, "12x" stops at
        // the x, and a minus sign wraps round, so that -18446744073709551615 would come out as 1.
        // A number too large for the type comes back as its maximum, which fails the upper bound.
        if ( seed.empty() || *end != '\0' || seed[0] == '-' || 4294967295ULL < v )
        {
            err << "zuno_team: ***ERROR*** --seed " << seed << ": 0 to 4294967295" << std::endl;
            return EXIT_BAD_OPTIONS;
        }
        opt->seed = static_cast< std::uint32_t >( v );
    }
    // With 0 the warning would be due as soon as a player registered, before any full state had a
    // chance to arrive.
    if ( opt->fullstate_wait_cycles < 1 )
    {
        err << "zuno_team: ***ERROR*** --fullstate_wait_cycles " << opt->fullstate_wait_cycles << ": at least 1"
            << std::endl;
        return EXIT_BAD_OPTIONS;
    }
    // Cannot be mistaken for an exit status, as those run from 0 to 3.
    return -1;
}

} // namespace team
