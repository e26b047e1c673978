// -*-c++-*-

/*!
  \file pair_options.cpp
  \brief What zuno_pair is asked to run: its options, checked.
*/

#include "pair_options.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace zuno_pair {

namespace {

//! digits only, at most 9 of them
bool
is_count( const std::string & text )
{
    // Nine digits are at most 999999999, which fits a 32-bit int, so callers can convert the text
    // without overflow. A sign, a blank or an empty text is refused, which also means that no
    // negative number gets through.
    return ! text.empty() && text.size() <= 9 && text.find_first_not_of( "0123456789" ) == std::string::npos;
}

//! the characters the server takes in a team name
bool
is_team_name( const std::string & name )
{
    // The length is tested first: 15 characters pass, 16 do not, and an empty name never reaches
    // the loop, which would accept it.
    if ( name.empty() || name.size() > 15 ) return false;
    for ( const char c : name )
    {
        // std::isalnum is undefined for negative values, and a plain char above 127 can be
        // negative; the cast keeps such bytes in its range.
        if ( ! ( std::isalnum( static_cast< unsigned char >( c ) ) || c == '_' || c == '+' || c == '-' ) ) return false;
    }
    return true;
}

// A variable that is set but empty counts as not set, so ZUNO_FORMAT= keeps the default. The value
// is copied into a string, as the pointer from getenv may not outlast a later change of the
// environment.
std::string
env_or( const char * name, const std::string & fallback )
{
    const char * value = std::getenv( name );
    return ( value && *value ? std::string( value ) : fallback );
}

} // namespace

const char *
pairUsage()
{
    return "Usage: zuno_pair [options] INDEX -- DRILL [drill options...]\n"
           "\n"
           "Runs pair INDEX (1, 2, ...) of a run: a server, the teams and the drill,\n"
           "each in a session of its own, and stops them all (with everything they\n"
           "started) when the pair ends, also on SIGINT, SIGTERM and SIGHUP and when\n"
           "the process that started zuno_pair ends.  Writes DIR/run_INDEX.csv (the\n"
           "drill's results), DIR/run_INDEX.trajectories.jsonl with --trajectories,\n"
           "and DIR/pair_INDEX/ (server.log, left.log, right.log, trainer.log,\n"
           "status, the server's game log with --game-log).\n"
           "\n"
           "Options (each also from the environment variable named after it):\n"
           "  -d DIR               folder of the run (ZUNO_RUN_DIR; default: runs)\n"
           "  -s SEED              the pair's seed is SEED + INDEX (ZUNO_SEED_BASE; default 1)\n"
           "  --format csv|jsonl   results format (ZUNO_FORMAT; default csv)\n"
           "  --standin PATH       run the stand-in server (ZUNO_STANDIN; default: the\n"
           "                       standin_server beside this program)\n"
           "  --rcssserver PATH    run the real server instead (ZUNO_RCSSSERVER)\n"
           "  --server-args ARGS   the server's own options, as words (ZUNO_SERVER_ARGS):\n"
           "                       the stand-in's (e.g. \"--sync --players kick\"), or\n"
           "                       rcssserver's (e.g. \"server::synch_mode=true\")\n"
           "  --port-base P        rcssserver: pair i takes the ports P + 10 i (players),\n"
           "                       P + 10 i + 1 (trainer), P + 10 i + 2 (online coach)\n"
           "                       (ZUNO_PORT_BASE; default: free ports of the pair's own,\n"
           "                       which no other run on this machine takes meanwhile)\n"
           "  --left CMD           the left team's start command (ZUNO_LEFT), run by\n"
           "                       /bin/sh once the server answers, with the programs\n"
           "                       beside this one first on its PATH; rcssserver only\n"
           "  --right CMD          the right team's (ZUNO_RIGHT), started once the\n"
           "                       left team's first player is on the field\n"
           "  --left-name NAME     the left team's name (ZUNO_LEFT_NAME; default MORVEL),\n"
           "                       also the drill's team (its --team_name)\n"
           "  --right-name NAME    the right team's name (ZUNO_RIGHT_NAME; default RIVALS)\n"
           "  --trajectories       the drill writes each episode's trajectory to\n"
           "                       DIR/run_INDEX.trajectories.jsonl (ZUNO_TRAJECTORIES=1)\n"
           "  --game-log           keep the server's game log (ZUNO_GAME_LOG=1):\n"
           "                       pair_INDEX/game.rcg (rcssserver), game.log (stand-in);\n"
           "                       the results file names it\n"
           "  --start-wait S       longest wait for the server to answer and for each\n"
           "                       team's first player (ZUNO_START_WAIT; default 30)\n"
           "\n"
           "In a team command, {host} {port} {coach_port} {side} {team} {pair} {seed}\n"
           "stand for the server's host, its player port, its online coach port, the\n"
           "side (l or r), the team's name, INDEX and the pair's seed; for example\n"
           "  --left \"zuno_team --host {host} --port {port} --team {team} --players 11\"\n"
           "A team has connected once the server shows its first player under its\n"
           "name, whether its command still runs or not (a script may start its\n"
           "players in the background and end); a player under another name ends the\n"
           "pair at once.  The stand-in plays its own teams, named as these options say.\n"
           "\n"
           "DRILL is a path, or a program beside this one or on the PATH; it gets\n"
           "--host, --port, --seed, --results, --quiet on, --team_name (and\n"
           "--game_log, --trajectories) before the drill options.  Exit status: 0\n"
           "when the pair did what was asked; the drill's own status when it failed\n"
           "(2: never taken by the server, 3: ended short, 4: a file could not be\n"
           "written); 10: the server did not start, or ended while the drill ran;\n"
           "11: a team did not start or connect, or registered under another name;\n"
           "1: bad usage; 129/130/143 after SIGHUP/SIGINT/SIGTERM.\n";
}

// Works in three passes: the environment fills the options, the command line overwrites them, and
// only the final values are checked. A bad value in the environment therefore does no harm when an
// option replaces it. On false, the options may be partly filled and are not to be used.
bool
readPairOptions( const int argc, const char * const * argv, PairOptions & o, std::string & error )
{
    o.run_dir = env_or( "ZUNO_RUN_DIR", o.run_dir );
    // Seed, port base and start wait stay text until the command line is read, so that one check
    // serves both sources and the message can quote what was given.
    std::string seed_base = env_or( "ZUNO_SEED_BASE", "1" );
    o.format = env_or( "ZUNO_FORMAT", o.format );
    o.standin = env_or( "ZUNO_STANDIN", "" );
    o.rcssserver = env_or( "ZUNO_RCSSSERVER", "" );
    o.server_args = env_or( "ZUNO_SERVER_ARGS", "" );
    std::string port_base = env_or( "ZUNO_PORT_BASE", "" );
    o.left_cmd = env_or( "ZUNO_LEFT", "" );
    o.right_cmd = env_or( "ZUNO_RIGHT", "" );
    o.left_name = env_or( "ZUNO_LEFT_NAME", o.left_name );
    o.right_name = env_or( "ZUNO_RIGHT_NAME", o.right_name );
    // Any non-empty text turns this on, "0" included, and the command line can only turn it on as
    // well. The same holds for the trajectories.
    o.game_log = ! env_or( "ZUNO_GAME_LOG", "" ).empty();
    o.trajectories = ! env_or( "ZUNO_TRAJECTORIES", "" ).empty();
    std::string start_wait = env_or( "ZUNO_START_WAIT", "30" );

    int i = 1;
    // Takes the word after the current option and steps over both. With argc 3 and the option at i
    // = 2 there is no such word, so it sets the error and leaves i alone. It shares i and error
    // with the loop by reference.
    const auto value = [&]( std::string & into ) {
        if ( i + 1 >= argc )
        {
            error = std::string( argv[i] ) + " needs a value (zuno_pair --help lists the options)";
            return false;
        }
        into = argv[i + 1];
        i += 2;
        return true;
    };
    while ( i < argc )
    {
        const std::string a = argv[i];
        bool ok = true;
        if ( a == "-h" || a == "--help" )
        {
            // Returns before the checks, so --help works without a pair number or drill. The other
            // options may be unchecked then, and the caller must look at help first, as main does.
            o.help = true;
            return true;
        }
        else if ( a == "-d" )
            ok = value( o.run_dir );
        else if ( a == "-s" )
            ok = value( seed_base );
        else if ( a == "--format" )
            ok = value( o.format );
        else if ( a == "--standin" )
            ok = value( o.standin );
        else if ( a == "--rcssserver" )
            ok = value( o.rcssserver );
        else if ( a == "--server-args" )
            ok = value( o.server_args );
        else if ( a == "--port-base" )
            ok = value( port_base );
        else if ( a == "--left" )
            ok = value( o.left_cmd );
        else if ( a == "--right" )
            ok = value( o.right_cmd );
        else if ( a == "--left-name" )
            ok = value( o.left_name );
        else if ( a == "--right-name" )
            ok = value( o.right_name );
        else if ( a == "--start-wait" )
            ok = value( start_wait );
        else if ( a == "--game-log" )
        {
            o.game_log = true;
            ++i;
        }
        else if ( a == "--trajectories" )
        {
            o.trajectories = true;
            ++i;
        }
        else if ( a == "--" )
        {
            // The separator is consumed, so the next word is taken as the pair number, whatever it
            // begins with.
            ++i;
            break;
        }
        else if ( ! a.empty() && a[0] == '-' )
        {
            error = "unknown option [" + a + "] (zuno_pair --help lists the options)";
            return false;
        }
        else
        {
            // The first word without a dash is the pair number. It is not consumed here; the code
            // after the loop reads it.
            break;
        }
        if ( ! ok ) return false;
    }

    if ( i >= argc )
    {
        error = "no pair number (zuno_pair --help)";
        return false;
    }
    const std::string index = argv[i++];
    // The separator before the drill may be left out, and just one is skipped. "3 -- drill --x 1"
    // gives index "3", the drill "drill" and the arguments "--x" and "1".
    if ( i < argc && std::strcmp( argv[i], "--" ) == 0 ) ++i;
    if ( i >= argc )
    {
        error = "no drill (zuno_pair --help)";
        return false;
    }
    o.drill = argv[i++];
    // The rest goes to the drill word for word, without a check here, even words that look like
    // options of this program. The list is empty when the drill was the last word.
    o.drill_args.assign( argv + i, argv + argc );

    // everything that goes into a command line or a file name is checked
    if ( ! is_count( index ) || std::atol( index.c_str() ) < 1 )
    {
        error = "the pair number must be 1 or more, not [" + index + "]";
        return false;
    }
    o.index = std::atoi( index.c_str() );
    if ( ! is_count( seed_base ) )
    {
        error = "-s must be a number 0 or more, not [" + seed_base + "]";
        return false;
    }
    o.seed_base = std::strtoul( seed_base.c_str(), nullptr, 10 );
    // Empty means that no base was given, and port_base then keeps its 0, which makes
    // startRcssserver() take free ports. A given base is at least 1024, so it cannot be mistaken
    // for that 0.
    if ( ! port_base.empty() )
    {
        if ( ! is_count( port_base ) || std::atol( port_base.c_str() ) < 1024 )
        {
            error = "--port-base must be a port from 1024, not [" + port_base + "]";
            return false;
        }
        o.port_base = std::atoi( port_base.c_str() );
    }
    // The same digits rule as is_count, and at least 1: the waiting loops compare their time with
    // this value and would not run once with 0.
    if ( start_wait.empty() || start_wait.size() > 9
         || start_wait.find_first_not_of( "0123456789" ) != std::string::npos || std::atol( start_wait.c_str() ) < 1 )
    {
        error = "--start-wait must be a whole number of seconds, not [" + start_wait + "]";
        return false;
    }
    o.start_wait = std::atoi( start_wait.c_str() );
    if ( o.format != "csv" && o.format != "jsonl" )
    {
        error = "--format must be csv or jsonl, not [" + o.format + "]";
        return false;
    }
    for ( const std::string & name : { o.left_name, o.right_name } )
    {
        if ( ! is_team_name( name ) )
        {
            error = "a team name is 1 to 15 of A-Z a-z 0-9 _ + -, not [" + name + "]";
            return false;
        }
    }
    // Pair::checkNames() tells the teams apart by name alone. With one name for both, the right
    // team's players would count as already known from the left, and waitTeam() would wait for
    // them until its time ran out.
    if ( o.left_name == o.right_name )
    {
        error = "the teams need names of their own, not both [" + o.left_name + "]";
        return false;
    }
    // The same sum as prepare() gives to the server and the drill as the pair's seed: SEED 1 and
    // INDEX 3 make 4. Both parts are unsigned long before they are added.
    if ( o.seed_base + static_cast< unsigned long >( o.index ) > 4294967295UL )
    {
        error = "the pair's seed " + std::to_string( o.seed_base + static_cast< unsigned long >( o.index ) )
                + " is beyond 4294967295";
        return false;
    }
    // The highest of the pair's three ports must stay within 65535. Base 65500 gives pair 3 the
    // ports 65530 to 65532, while pair 4 would need up to 65542 and is refused. 10L makes the sum
    // a long, as ten times a nine-digit index does not fit a 32-bit int. Without a base or without
    // rcssserver there is nothing to check.
    if ( ! o.rcssserver.empty() && o.port_base > 0 && o.port_base + 10L * o.index + 2 > 65535 )
    {
        error = "pair " + index + " has no ports below 65536 from --port-base " + port_base;
        return false;
    }
    if ( o.rcssserver.empty() && ! ( o.left_cmd + o.right_cmd ).empty() )
    {
        error = "the stand-in plays its own teams: --left and --right need --rcssserver";
        return false;
    }
    return true;
}

} // namespace zuno_pair
