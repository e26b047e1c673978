// -*-c++-*-

/*!
  \file standin_main.cpp
  \brief Command line of the stand-in simulator server.
*/

#include "standin_server.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

const char * const HELP =
    "Usage: standin_server [options]\n"
    "A stand-in for the soccer simulator server, as far as a trainer sees it and,\n"
    "with --player-port, as far as players see it without see messages.\n"
    "\n"
    "Network and clock:\n"
    "  --port N              trainer port (default 6001; 0 picks a free port)\n"
    "  --bind ADDR           local IPv4 address of the server (default 127.0.0.1)\n"
    "  --step MS             simulator_step, milliseconds per cycle (default 100)\n"
    "  --sync                synchronous mode: see_global, (think), then the next\n"
    "                        cycle as soon as (done) arrives from the trainer and\n"
    "                        from every player\n"
    "  --think-timeout MS    synchronous mode: longest wait for the (done)s (default 1000)\n"
    "  --game-length C       cycles until time_over (default 6000)\n"
    "  --grace MS            time between time_over and exit (default 500)\n"
    "  --time-limit S        hard wall-clock limit in seconds; 0: none (default 900)\n"
    "  --auto-start N        kick off N steps after a trainer registered, or without a\n"
    "                        trainer after N steps with players (default 0: never)\n"
    "  --offer-compression N after the parameter messages, announce \"(ok compression N)\"\n"
    "                        unasked and switch both directions to zlib (default 0: never)\n"
    "  --player-port N       accept player clients on port N (0 picks a free port;\n"
    "                        default: no player port); see \"Players\" below\n"
    "\n"
    "Field:\n"
    "  --left-team NAME      left team name (default MORVEL)\n"
    "  --left-size N         left players, 0 to 11 (default 3)\n"
    "  --left-goalie U       uniform number of the left goalie; 0: none (default 0)\n"
    "  --right-team NAME     right team name (default RIVALS)\n"
    "  --right-size N        right players, 0 to 11 (default 2)\n"
    "  --right-goalie U      uniform number of the right goalie; 0: none (default 1)\n"
    "  --place S,U,X,Y       start position of player U of side S (l or r); repeatable\n"
    "  --player-types N      player types announced (default 18)\n"
    "  --server-param N=V    announce server parameter N with value V; repeatable\n"
    "  --player-param N=V    announce player parameter N with value V; repeatable\n"
    "\n"
    "Play (the referee follows the real server's rules; random choices come\n"
    "from --seed, so a synchronous run repeats exactly):\n"
    "  --players B           behaviour of both teams: chase, kick or still\n"
    "                        (default chase)\n"
    "  --left-players B      behaviour of the left team only\n"
    "  --right-players B     behaviour of the right team only\n"
    "                        chase: once the trainer has launched the ball (a\n"
    "                        ball move with a speed) or a player has kicked it,\n"
    "                        players run to it and stop next to it; a ball the\n"
    "                        trainer put down at rest waits for the trainer; a\n"
    "                        goalie leaves its place only for a ball in its own\n"
    "                        penalty area and catches every ball it can reach\n"
    "                        there, except a pass back\n"
    "                        kick: as chase, and a player that can kick the ball\n"
    "                        kicks it: a shot at the opponent goal within\n"
    "                        --shoot-distance of it, else a pass to the teammate\n"
    "                        farthest ahead, else a long ball towards the goal;\n"
    "                        at a set play only the team whose set play it is;\n"
    "                        a kicker does not run after its own kick\n"
    "                        still: nobody moves, kicks or catches\n"
    "  --shoot-distance M    kicking players shoot within M metres of the\n"
    "                        opponent goal centre (default 25)\n"
    "  --shot-spread M       shots aim at a point of the goal line drawn within\n"
    "                        M metres of the goal centre (default 0: the centre)\n"
    "\n"
    "Players (with --player-port): a client registers as the real server's players\n"
    "do, \"(init TEAM (version V))\" or \"(init TEAM (version V) (goalie))\" for\n"
    "protocols 1 to 19, and gets \"(init SIDE UNUM MODE)\" from a port of its own,\n"
    "then server_param, player_param and the player types as a trainer of its\n"
    "version gets them. A team name of one of the stand-in's teams joins that\n"
    "side; another name takes the first side no client joined yet, left first,\n"
    "and renames it. The client takes over one of the stand-in's players of that\n"
    "team, which the stand-in then no longer plays (a team has as many players\n"
    "as --left-size / --right-size give it): a goalie the team's goalie (in a team\n"
    "without one, the lowest free number, which then keeps goal), a field player\n"
    "the lowest free number other than the goalie's. After (bye), or once a message\n"
    "finds the client's port closed, the stand-in plays that player again.\n"
    "Every cycle a client gets (sense_body ...) in its version's\n"
    "format, (fullstate ...) when fullstate_l / fullstate_r is 1 (--server-param\n"
    "fullstate_l=1; coordinates are not mirrored for the right side), the referee's\n"
    "play modes as (hear T referee MODE), and in synchronous mode (think): the step\n"
    "waits for every client's (done) and the trainer's, up to --think-timeout. No\n"
    "see messages are sent. Commands, one body command a cycle as the real server\n"
    "counts them: dash (power, direction, each leg), turn, kick, catch (a goalie,\n"
    "in play_on; outside its penalty area a catch fault), tackle, move (before the\n"
    "kick-off, after a goal, a goalie after its catch), turn_neck, change_view,\n"
    "change_focus, say, pointto, attentionto, sense_body, score, ear, synch_see,\n"
    "clang, done, bye; (compression N) gets (warning compression_unsupported).\n"
    "They follow rcssserver's models with the announced parameters and the\n"
    "player's type, noise from --seed (player_rand, ball_rand, kick_rand; 0 turns\n"
    "it off). With a player port the ball also gets ball_rand noise, the ball and\n"
    "all players collide as on the real server, and a ball keeps a speed above\n"
    "ball_speed_max unless pushed. Not modelled: see, the offside rule, fouls and\n"
    "cards, goal posts, wind, (reconnect ...), player-to-player hearing. Faults\n"
    "apply to the trainer's traffic only.\n"
    "\n"
    "Faults (random choices come from --seed):\n"
    "  --seed N              seed of the random choices: faults, and kick noise,\n"
    "                        shot aims and catches of the play (default 1)\n"
    "  --drop P              drop a share P of the datagrams to the trainer\n"
    "  --drop-in P           drop a share P of the datagrams the registered trainer\n"
    "                        sends (commands, (done)): they are never handled\n"
    "  --duplicate P         send a share P twice\n"
    "  --reorder P           hold a share P back until after the next datagram\n"
    "  --garbage P           per step, send a garbage datagram with probability P\n"
    "  --truncate P          per message, send a cut copy first with probability P\n"
    "  --oversize P          per step, send a see_global longer than 8192 bytes\n"
    "  --bad-numbers P       per see_global, put NaN, inf or huge numbers in it\n"
    "  --bad-params P        replace a share P of the values of the parameter messages\n"
    "  --silent-after N      send nothing more N steps after the trainer registered\n"
    "  --spoof P             per step, send a false message from another address\n"
    "  --spoof-address ADDR  address of the spoofing sender (default 127.0.0.2)\n"
    "  --spoof-text TEXT     the false message (default: a rotation); repeatable\n"
    "\n"
    "Output:\n"
    "  --record FILE         write every datagram the trainer sent as a line\n"
    "                        \"CYCLE STOPPED TEXT\" (bytes below 0x20 or above 0x7e\n"
    "                        and '\\' as \\xNN; a compressed datagram that does not\n"
    "                        decode as <undecodable N bytes>); a datagram lost to\n"
    "                        --drop-in as \"CYCLE STOPPED <dropped> TEXT\" (a\n"
    "                        compressed one as <dropped N bytes>)\n"
    "  --game-log FILE       the server's own record of the game, written as it\n"
    "                        plays and flushed every step; lines (numbers in their\n"
    "                        shortest form, coordinates as the see_global writes them):\n"
    "                          standin_game_log 1\n"
    "                          field ball_size B goal_width W left NAME right NAME\n"
    "                          referee CYCLE TEXT\n"
    "                          step CYCLE STOPPED MODE SCORE_L SCORE_R\n"
    "                            ball X Y VX VY players N P1 ... PN\n"
    "                          trainer CYCLE STOPPED MODE SCORE_L SCORE_R\n"
    "                            ball X Y VX VY players N P1 ... PN command TEXT\n"
    "                        (step and trainer lines are one line each); a player\n"
    "                        is (SIDE UNUM G TYPE X Y KA CA): G g for a goalie, else\n"
    "                        -, KA its kickable area (player_size + kickable_margin\n"
    "                        + ball_size), CA a goalie's catchable area, else 0.\n"
    "                        A step line is the state after a step, as that cycle's\n"
    "                        see_global shows it before any fault; STOPPED counts\n"
    "                        the steps the clock has stood at CYCLE. Referee lines\n"
    "                        come before the state line their announcement leads\n"
    "                        to; a trainer line follows each command that changed\n"
    "                        the state (move, change_mode, change_player_type,\n"
    "                        start). A write error is reported once on standard\n"
    "                        error and the game goes on without the log; a field\n"
    "                        line comes again when a player client's team name\n"
    "                        renames a side\n"
    "  --svg FILE            picture of the run (default standin_run.svg)\n"
    "  --no-svg              no picture\n"
    "  --help                this text\n"
    "\n"
    "Faults start after \"(init ok)\"; that reply, the trainer's init and the\n"
    "time_up and time_over messages are never dropped or reordered. Garbage, cut and oversize datagrams are sent\n"
    "as they are, never compressed; cut copies are made only without compression.\n"
    "\n"
    "Standard output, one line each:\n"
    "  standin: trainer port N\n"
    "  standin: player port N                     (with --player-port)\n"
    "  standin: trainer registered from ADDR:PORT version V port P\n"
    "  standin: player registered from ADDR:PORT team T side S unum U [goalie]\n"
    "           version V port P                  (one line)\n"
    "  standin: player left at cycle C side S unum U   (after its (bye))\n"
    "  standin: player left at cycle C side S unum U (its port is closed)\n"
    "                                             (gone without (bye))\n"
    "  standin: trainer left at cycle C           (after its (bye))\n"
    "  standin: trainer gone at cycle C (its port is closed)   (without (bye))\n"
    "  standin: falling silent at cycle C\n"
    "  standin: time_over at cycle C\n"
    "  standin: summary cycles=C resets=R launches=L kickable=K\n"
    "           mean_cycles_to_kickable=M min_cycles_to_kickable=A\n"
    "           max_cycles_to_kickable=B player_moves=P final_mode=MODE  (one line)\n"
    "  standin: play score=L-R kicks=K catches=C\n"
    "  standin: launch I cycle=C x=X y=Y speed=S dir=D kickable_after=K  (-1: never)\n"
    "  standin: svg FILE\n"
    "  standin: exit S (REASON)\n"
    "A reset is a ball move to the centre at rest, a launch a ball move with a\n"
    "speed. Exit status: 0 after the game, 1 on errors or a signal, 2 at the\n"
    "time limit.\n";

bool
to_long( const char * text, long lo, long hi, long * out )
{
    if ( ! text || ! *text ) return false;
    char * end = nullptr;
    const long v = std::strtol( text, &end, 10 );
    if ( *end != '\0' || v < lo || v > hi ) return false;
    *out = v;
    return true;
}

bool
to_number( const char * text, double lo, double hi, double * out )
{
    if ( ! text || ! *text ) return false;
    char * end = nullptr;
    const double v = std::strtod( text, &end );
    if ( *end != '\0' || ! ( v >= lo && v <= hi ) ) return false;
    *out = v;
    return true;
}

bool
to_share( const char * text, double * out )
{
    return to_number( text, 0.0, 1.0, out );
}

bool
to_metres( const char * text, double * out )
{
    return to_number( text, 0.0, 100.0, out );
}

bool
valid_team_name( const std::string & name )
{
    if ( name.empty() || name.size() > 64 ) return false;
    for ( const char c : name )
    {
        if ( c <= ' ' || c == '(' || c == ')' || c == '"' || c == 0x7f ) return false;
    }
    return true;
}

bool
parse_place( const std::string & text, standin::Placement * out )
{
    char side = 0;
    int unum = 0;
    double x = 0.0;
    double y = 0.0;
    int consumed = -1;
    if ( std::sscanf( text.c_str(), "%c,%d,%lf,%lf%n", &side, &unum, &x, &y, &consumed ) != 4
         || consumed != static_cast< int >( text.size() ) || ( side != 'l' && side != 'r' ) || unum < 1 || unum > 11 )
    {
        return false;
    }
    out->side = side;
    out->unum = unum;
    out->pos = { x, y };
    return true;
}

void
on_signal( int )
{
    standin::Server::requestStop();
}

} // namespace

int
main( int argc, char ** argv )
{
    standin::Options opt;

    for ( int i = 1; i < argc; ++i )
    {
        const std::string arg = argv[i];
        const char * value = ( i + 1 < argc ) ? argv[i + 1] : nullptr;
        bool ok = true;
        bool takes_value = true;
        long n = 0;

        if ( arg == "--help" || arg == "-h" )
        {
            std::cout << HELP;
            return 0;
        }
        else if ( arg == "--sync" )
        {
            opt.sync = true;
            takes_value = false;
        }
        else if ( arg == "--no-svg" )
        {
            opt.svg_path.clear();
            takes_value = false;
        }
        else if ( arg == "--port" )
        {
            ok = to_long( value, 0, 65535, &n );
            opt.port = static_cast< int >( n );
        }
        else if ( arg == "--bind" )
        {
            ok = value != nullptr;
            if ( ok ) opt.bind_address = value;
        }
        else if ( arg == "--step" )
        {
            ok = to_long( value, 1, 60000, &n );
            opt.step_ms = static_cast< int >( n );
        }
        else if ( arg == "--think-timeout" )
        {
            ok = to_long( value, 1, 600000, &n );
            opt.think_timeout_ms = static_cast< int >( n );
        }
        else if ( arg == "--game-length" )
        {
            ok = to_long( value, 1, 100000000, &n );
            opt.field.game_length = n;
        }
        else if ( arg == "--grace" )
        {
            ok = to_long( value, 0, 600000, &n );
            opt.grace_ms = static_cast< int >( n );
        }
        else if ( arg == "--time-limit" )
        {
            char * end = nullptr;
            const double v = value ? std::strtod( value, &end ) : -1.0;
            ok = value && *end == '\0' && v >= 0.0 && v < 1.0e7;
            opt.time_limit_s = v;
        }
        else if ( arg == "--auto-start" )
        {
            ok = to_long( value, 0, 100000000, &n );
            opt.auto_start = n;
        }
        else if ( arg == "--offer-compression" )
        {
            ok = to_long( value, 0, 9, &n );
            opt.offer_compression = static_cast< int >( n );
        }
        else if ( arg == "--player-port" )
        {
            ok = to_long( value, 0, 65535, &n );
            opt.player_port = static_cast< int >( n );
        }
        else if ( arg == "--left-team" || arg == "--right-team" )
        {
            ok = value && valid_team_name( value );
            if ( ok ) ( arg == "--left-team" ? opt.field.left_name : opt.field.right_name ) = value;
        }
        else if ( arg == "--left-size" )
        {
            ok = to_long( value, 0, 11, &n );
            opt.field.left_size = static_cast< int >( n );
        }
        else if ( arg == "--right-size" )
        {
            ok = to_long( value, 0, 11, &n );
            opt.field.right_size = static_cast< int >( n );
        }
        else if ( arg == "--left-goalie" )
        {
            ok = to_long( value, 0, 11, &n );
            opt.field.left_goalie = static_cast< int >( n );
        }
        else if ( arg == "--right-goalie" )
        {
            ok = to_long( value, 0, 11, &n );
            opt.field.right_goalie = static_cast< int >( n );
        }
        else if ( arg == "--place" )
        {
            standin::Placement p;
            ok = value && parse_place( value, &p );
            if ( ok ) opt.field.placements.push_back( p );
        }
        else if ( arg == "--players" || arg == "--left-players" || arg == "--right-players" )
        {
            standin::Behaviour b = standin::Behaviour::CHASE;
            ok = value && standin::parseBehaviour( value, &b );
            if ( ok && arg != "--right-players" ) opt.field.left_behaviour = b;
            if ( ok && arg != "--left-players" ) opt.field.right_behaviour = b;
        }
        else if ( arg == "--shoot-distance" )
            ok = to_metres( value, &opt.field.shoot_distance );
        else if ( arg == "--shot-spread" )
            ok = to_metres( value, &opt.field.shot_spread );
        else if ( arg == "--player-types" )
        {
            ok = to_long( value, 1, 1000, &n );
            opt.player_types = static_cast< int >( n );
        }
        else if ( arg == "--server-param" || arg == "--player-param" )
        {
            ok = value && std::strchr( value, '=' ) && value[0] != '=';
            if ( ok ) ( arg == "--server-param" ? opt.server_overrides : opt.player_overrides ).push_back( value );
        }
        else if ( arg == "--seed" )
        {
            ok = to_long( value, 0, 4294967295L, &n );
            opt.seed = static_cast< std::uint32_t >( n );
        }
        else if ( arg == "--drop" )
            ok = to_share( value, &opt.drop );
        else if ( arg == "--drop-in" )
            ok = to_share( value, &opt.drop_in );
        else if ( arg == "--duplicate" )
            ok = to_share( value, &opt.duplicate );
        else if ( arg == "--reorder" )
            ok = to_share( value, &opt.reorder );
        else if ( arg == "--garbage" )
            ok = to_share( value, &opt.garbage );
        else if ( arg == "--truncate" )
            ok = to_share( value, &opt.truncate );
        else if ( arg == "--oversize" )
            ok = to_share( value, &opt.oversize );
        else if ( arg == "--bad-numbers" )
            ok = to_share( value, &opt.bad_numbers );
        else if ( arg == "--bad-params" )
            ok = to_share( value, &opt.bad_params );
        else if ( arg == "--silent-after" )
        {
            ok = to_long( value, 0, 100000000, &n );
            opt.silent_after = n;
        }
        else if ( arg == "--spoof" )
            ok = to_share( value, &opt.spoof );
        else if ( arg == "--spoof-address" )
        {
            ok = value != nullptr;
            if ( ok ) opt.spoof_address = value;
        }
        else if ( arg == "--spoof-text" )
        {
            ok = value != nullptr;
            if ( ok ) opt.spoof_texts.push_back( value );
        }
        else if ( arg == "--record" )
        {
            ok = value != nullptr;
            if ( ok ) opt.record_path = value;
        }
        else if ( arg == "--game-log" )
        {
            ok = value != nullptr && *value;
            if ( ok ) opt.game_log_path = value;
        }
        else if ( arg == "--svg" )
        {
            ok = value != nullptr;
            if ( ok ) opt.svg_path = value;
        }
        else
        {
            std::cerr << "standin: unknown option [" << arg << "]; see --help" << std::endl;
            return 1;
        }

        if ( ! ok )
        {
            std::cerr << "standin: bad value for " << arg << " [" << ( value ? value : "" ) << "]; see --help"
                      << std::endl;
            return 1;
        }
        if ( takes_value ) ++i;
    }

    struct sigaction sa;
    std::memset( &sa, 0, sizeof( sa ) );
    sa.sa_handler = on_signal;
    sigemptyset( &sa.sa_mask );
    sigaction( SIGINT, &sa, nullptr );
    sigaction( SIGTERM, &sa, nullptr );
    sigaction( SIGHUP, &sa, nullptr );
    // a reader that went away must not end the server before its summary
    std::signal( SIGPIPE, SIG_IGN );

    standin::Server server( opt );
    if ( ! server.open() ) return 1;
    return server.run();
}
