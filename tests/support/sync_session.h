// A trainer and players on a synchronous server (the real one or the
// stand-in), driven a cycle at a time over the protocol itself.

#ifndef VESK_TESTS_SUPPORT_SYNC_SESSION_H
#define VESK_TESTS_SUPPORT_SYNC_SESSION_H

#include <string>
#include <vector>

namespace vesk_test {

//! what a player got from the server up to a "(think)"
struct PlayerCycle {
    std::string sense_body;
    std::string fullstate;
    std::vector< std::string > hears;   //!< "(hear ...)" messages
    std::vector< std::string > replies; //!< anything else but see, sense_body, fullstate and think
};

/*!
  One trainer ("(init (version 9.4))", eye and ear left off) and players,
  each on a socket of its own on 127.0.0.1, against a server in
  synchronous mode. The trainer answers every "(think)" with "(done)" as
  it comes. start() brings every player to the same cycle: the trainer
  changes to play_on, players answer their thinks until each has one open
  for the same cycle (1 or later); the play mode is the caller's to set
  then. cycle() sends the trainer's commands (each answered before the
  next), the players' commands and their "(done)", and returns once every
  player has its next "(think)".
*/
class SyncSession {
public:
    SyncSession( int player_port, int trainer_port );
    ~SyncSession();

    SyncSession( const SyncSession & ) = delete;
    SyncSession & operator=( const SyncSession & ) = delete;

    //! registers the trainer and the players (one init text each) and aligns them
    bool start( const std::vector< std::string > & player_inits );

    /*!
      \param trainer commands of the trainer, each sent once the last one was answered
      \param players one command text per player, "" for none
    */
    bool cycle( const std::vector< std::string > & trainer, const std::vector< std::string > & players );

    //! what player i got up to its last "(think)"
    const PlayerCycle & last( std::size_t i ) const { return M_players[i].last; }
    //! the messages player i got before its first "(think)" but the periodic ones: its init reply, the parameters, ...
    const std::vector< std::string > & initMessages( std::size_t i ) const { return M_players[i].init; }
    //! the trainer's replies, in order
    const std::vector< std::string > & trainerReplies() const { return M_trainer_replies; }
    const std::string & error() const { return M_error; }

private:
    struct Player {
        int fd = -1;
        int port = 0;            //!< the server's port for this player
        bool started = false;    //!< its init reply came
        bool open_think = false; //!< a "(think)" not answered yet
        long thinks = 0;
        long body_cycle = -1; //!< the cycle of its last sense_body
        PlayerCycle current;
        PlayerCycle last;
        std::vector< std::string > init;
    };

    int M_player_port;
    int M_trainer_port;
    int M_trainer_fd = -1;
    int M_trainer_dedicated = 0;
    std::vector< Player > M_players;
    std::vector< std::string > M_trainer_replies;
    std::string M_error;

    //! handles one datagram (waiting at most 5 s); false on silence
    bool pump( bool * trainer_reply );
};

//! the tokens of a message: parentheses and the words between them
std::vector< std::string > message_tokens( const std::string & text );

/*!
  \brief compares two messages token by token: words exactly, numbers
  within abs_tol + rel_tol times the larger magnitude
  \param largest receives the largest difference of two numbers
  \return empty when they agree, else what differs first
*/
std::string
compare_messages( const std::string & a, const std::string & b, double abs_tol, double rel_tol, double * largest );

} // namespace vesk_test

#endif
