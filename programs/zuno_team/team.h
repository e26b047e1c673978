// -*-c++-*-

/*!
  \file team.h
  \brief The sample team: its players on one thread, from registration to
  the end of the game.
*/

#ifndef ZUNO_TEAM_TEAM_H
#define ZUNO_TEAM_TEAM_H

#include "team_options.h"
#include "team_player.h"

#include <vesk/player/player_client.h>

#include <memory>
#include <random>
#include <vector>

namespace team {

/*!
  \class Team
  \brief registers the players one after the other (the first as the
  goalie unless told otherwise), then runs them on one poll loop: each
  acts once a cycle, on its full state (or on "(think)" in synchronous
  mode, which it then answers with "(done)").  It ends at time_over, when
  the server has been silent for --server_wait_seconds, on a signal
  recorded by vesk::BasicClient::interrupt(), or when the server refuses a
  player or never answers; every registered player sends "(bye)" first.
*/
class Team {
public:
    explicit Team( const Options & opt );
    ~Team();

    //! the whole game; returns the exit status
    int run();

private:
    const Options M_opt;
    std::mt19937 M_rng;
    std::vector< std::unique_ptr< vesk::PlayerClient > > M_clients;
    std::vector< std::unique_ptr< TeamPlayer > > M_players;
    std::vector< long > M_acted_on; //!< the full state count each player last acted on
    std::vector< int > M_catches;   //!< catches already reported
    bool M_fullstate_warned;
    bool M_all_announced;

    //! starts the registration of the next player; false when it could not start
    bool connectNext();
    //! every registered player's decision for the messages just read
    void actAll();
    //! the players leave; returns status after the last line
    int leave( const int status, const std::string & why );
    bool synchronous() const;
};

} // namespace team

#endif
