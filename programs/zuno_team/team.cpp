// -*-c++-*-

/*!
  \file team.cpp
  \brief The sample team: its players on one thread, from registration to
  the end of the game.
*/

#include "team.h"

#include <vesk/client/basic_client.h>
#include <vesk/simparam/server_param.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

namespace team {

namespace {

// Runs a whole team on one thread: a single poll loop reads each client's messages, ticks its
// timers, brings in the next player once the newest one is playing, and then lets the registered
// players act. Clients, players, acted-on counts and reported catches sit in parallel vectors that
// share one index, so they must grow together. Past the first connection, the ways out of the loop
// go through leave(), which says goodbye for every client and hands back the exit status.
const char * const FULLSTATE_HINT = "start the server with server::fullstate_l=true server::fullstate_r=true";

} // namespace

// Nothing connects here; run() makes the first client. One generator, seeded once, serves all
// players, so their random draws depend on the order in which they act.
Team::Team( const Options & opt )
    : M_opt( opt ),
      M_rng( opt.seed ),
      M_fullstate_warned( false ),
      M_all_announced( false )
{ }

// Members go in reverse order of declaration, so the TeamPlayer objects are destroyed before the
// clients they were built on.
Team::~Team() = default;

bool
Team::connectNext()
{
    // Taken before the push, so the size is the new player's index: 0 for the first, which alone
    // can be goalie.
    const int slot = static_cast< int >( M_clients.size() );
    M_clients.emplace_back( new vesk::PlayerClient );
    vesk::PlayerClient & c = *M_clients.back();
    M_players.emplace_back( new TeamPlayer( c, slot, M_rng ) );
    // Zero means no full state acted on yet, so the first one to arrive (count 1) triggers an
    // action.
    M_acted_on.push_back( 0 );
    M_catches.push_back( 0 );
    const bool goalie = ( slot == 0 && M_opt.goalie );
    return c.connect( M_opt.host, M_opt.port, M_opt.team, goalie, M_opt.version,
                      static_cast< double >( M_opt.server_wait_seconds ) );
}

bool
Team::synchronous() const
{
    // Either sign is enough: the server's parameter, or a single client that has received a think
    // message. One such client switches the whole team.
    if ( vesk::ServerParam::instance().synchMode() ) return true;
    for ( const auto & c : M_clients )
    {
        if ( c->thinkCount() > 0 ) return true;
    }
    return false;
}

void
Team::actAll()
{
    const bool sync = synchronous();
    for ( std::size_t i = 0; i < M_clients.size(); ++i )
    {
        vesk::PlayerClient & c = *M_clients[i];
        if ( ! c.isRegistered() ) continue;
        if ( c.thinkPending() )
        {
            // this cycle's commands, then its done
            M_players[i]->act();
            M_acted_on[i] = c.fullStateCount();
            // Must follow act(), since it closes the cycle for this player.
            c.done();
        }
        else if ( ! sync && c.fullStateCount() > M_acted_on[i] )
        {
            // Runs once however many full states came in: if the count went from 5 to 7 in one
            // read, the player acts once, on the latest. Storing the count in both branches keeps
            // a state already used from triggering a second action.
            M_players[i]->act();
            M_acted_on[i] = c.fullStateCount();
        }
        if ( M_players[i]->catches() > M_catches[i] )
        {
            M_catches[i] = M_players[i]->catches();
            std::cout << "zuno_team: " << M_opt.team << " goalie " << c.unum() << " caught the ball at cycle "
                      << c.fullState().time() << std::endl;
        }
    }
}

int
Team::leave( const int status, const std::string & why )
{
    int kicks = 0;
    int catches = 0;
    for ( std::size_t i = 0; i < M_clients.size(); ++i )
    {
        kicks += M_players[i]->kicks();
        catches += M_players[i]->catches();
        M_clients[i]->bye();
    }
    // Stays -1 when there is no later time to report; otherwise the client furthest ahead gives
    // the cycle, so 120 and 121 print 121.
    long cycle = -1;
    for ( const auto & c : M_clients ) cycle = std::max( cycle, c->time() );
    std::cout << "zuno_team: " << M_opt.team << ": " << why << "; leaving at cycle " << cycle << " (kicks " << kicks
              << ", catches " << catches << ")" << std::endl;
    return status;
}

int
Team::run()
{
    if ( ! connectNext() )
    {
        return leave( EXIT_NOT_TAKEN, "player 1 could not start" );
    }

    std::vector< struct pollfd > fds;
    for ( ;; )
    {
        if ( const int sig = vesk::BasicClient::interruptSignal() )
        {
            return leave( EXIT_HELP_OR_SIGNAL, "signal " + std::to_string( sig ) );
        }

        // Rebuilt each turn because connectNext() may have added a client. Entry i belongs to
        // client i, which holds until the handling loop below is over.
        fds.clear();
        for ( const auto & c : M_clients ) fds.push_back( { c->fd(), POLLIN, 0 } );
        // The 20 ms limit keeps timers and the signal check running when no message arrives. An
        // interrupted poll (EINTR) is no error: nothing is read that turn and the signal is looked
        // at on the next one.
        const int ret = ::poll( fds.data(), fds.size(), 20 );
        if ( ret < 0 && errno != EINTR )
        {
            std::cerr << "zuno_team: ***ERROR*** poll: " << std::strerror( errno ) << std::endl;
            return leave( EXIT_NOT_TAKEN, "poll failed" );
        }
        for ( std::size_t i = 0; i < M_clients.size(); ++i )
        {
            if ( ret > 0 && ( fds[i].revents & POLLIN ) ) M_clients[i]->handleReadable();
            M_clients[i]->handleTimer();
        }

        // the registration, one player after the other
        vesk::PlayerClient & last = *M_clients.back();
        // Only the newest client is examined, because the next one is started only after it
        // reaches PLAYING. With three players wanted, the third finds 3 < 3 false and closes the
        // registration.
        switch ( last.status() )
        {
        case vesk::PlayerClient::Status::PLAYING:
            if ( ! M_all_announced )
            {
                std::cout << "zuno_team: " << M_opt.team << " player " << M_clients.size() << " is "
                          << ( last.side() == vesk::LEFT ? 'l' : 'r' ) << ' ' << last.unum()
                          << ( last.goalie() ? " (goalie)" : "" ) << std::endl;
                if ( static_cast< int >( M_clients.size() ) < M_opt.players )
                {
                    if ( ! connectNext() )
                    {
                        return leave( EXIT_NOT_TAKEN,
                                      "player " + std::to_string( M_clients.size() ) + " could not start" );
                    }
                }
                else
                {
                    M_all_announced = true;
                    std::cout << "zuno_team: " << M_opt.team << ": " << M_clients.size()
                              << ( M_clients.size() == 1 ? " player" : " players" ) << " on the "
                              << vesk::sideName( last.side() ) << " side" << std::endl;
                }
            }
            break;
        case vesk::PlayerClient::Status::WAITING: break;
        // Any other status ends the whole team, even if earlier players are already on the field.
        default:
            std::cerr << "zuno_team: ***ERROR*** " << M_opt.team << " player " << M_clients.size() << ": "
                      << last.failure() << std::endl;
            return leave( EXIT_NOT_TAKEN, "player " + std::to_string( M_clients.size() ) + " was not taken" );
        }

        // Players already registered act while later ones are still joining.
        actAll();

        // without full states the players cannot see: say so once
        if ( ! M_fullstate_warned )
        {
            for ( const auto & c : M_clients )
            {
                // Sense body messages serve as the cycle count here, so the warning needs a player
                // that has heard that many and not one full state.
                if ( c->isRegistered() && c->fullStateCount() == 0
                     && c->senseBodyCount() >= M_opt.fullstate_wait_cycles )
                {
                    M_fullstate_warned = true;
                    std::cerr << "zuno_team: ***WARNING*** " << M_opt.team << ": no full state message within "
                              << M_opt.fullstate_wait_cycles << " cycles: " << FULLSTATE_HINT
                              << "; until then the players stand and answer every (think)" << std::endl;
                    break;
                }
            }
        }

        // the end
        bool registered_any = false;
        // -1 marks that no registered client has been measured yet. After that the smallest
        // silence wins: with 500 and 200 ms the result is 200, so one client that still hears the
        // server keeps the team running.
        long quiet = -1;
        for ( const auto & c : M_clients )
        {
            if ( ! c->isRegistered() ) continue;
            registered_any = true;
            if ( c->gameOver() )
            {
                return leave( EXIT_GAME_DONE, "time_over" );
            }
            quiet = ( quiet < 0 ? c->silenceMsec() : std::min( quiet, c->silenceMsec() ) );
        }
        // Without a registered player this test is skipped; a server that never answers is left to
        // the registration switch above. A limit of 30 s ends the game only beyond 30000 ms.
        if ( registered_any && quiet > M_opt.server_wait_seconds * 1000L )
        {
            return leave( EXIT_GAME_DONE, "the server has been silent for more than "
                                              + std::to_string( M_opt.server_wait_seconds ) + " s" );
        }
    }
}

} // namespace team
