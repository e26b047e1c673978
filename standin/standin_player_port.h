// -*-c++-*-

/*!
  \file standin_player_port.h
  \brief The player port of the stand-in server and the clients that
  control players through it.
*/

#ifndef STANDIN_PLAYER_PORT_H
#define STANDIN_PLAYER_PORT_H

#include "standin_field.h"
#include "standin_game_log.h"
#include "standin_params.h"

#include <netinet/in.h>
#include <poll.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace standin {

/*!
  \brief The player port: clients register there as players with "(init
  TEAM (version V) [(goalie)])" and get a port of their own, the way
  rcssserver answers them; their commands are read as its command grammar
  reads them, and after each step they get their sense_body, their
  fullstate (when fullstate_l / fullstate_r is on) and, in synchronous
  mode, "(think)".
*/
class PlayerPort {
public:
    //! referee messages that a client's command caused
    typedef std::function< void( const Said & ) > SaidHandler;
    //! a client's "(done)" came, or a client that was awaited left
    typedef std::function< void() > DoneHandler;

private:
    struct Client {
        int fd = -1; //!< the client's own port
        sockaddr_in addr;
        double version = 3.0;
        int index = -1;                   //!< its player in the field's list
        bool waiting_done = false;        //!< synchronous mode: "(think)" sent, no "(done)" yet
        bool port_closed = false;         //!< its port was found closed: it left without "(bye)"
        std::vector< std::string > heard; //!< the trainer's words, told after the next step (from protocol 8)
    };

    Field & M_field;
    const ParamSet & M_params;
    GameLog & M_game_log;
    SaidHandler M_said;
    DoneHandler M_done;

    sockaddr_in M_bind_addr;
    int M_fd = -1;
    std::vector< Client > M_clients;
    long M_ignored = 0; //!< datagrams from strangers on the clients' ports

public:
    PlayerPort( Field & field, const ParamSet & params, GameLog & game_log, SaidHandler said, DoneHandler done );
    ~PlayerPort();

    PlayerPort( const PlayerPort & ) = delete;
    PlayerPort & operator=( const PlayerPort & ) = delete;

    //! binds the port (0: any free one) on the address; false when it cannot
    bool open( const sockaddr_in & bind_addr, int port );

    //! the port's socket, -1 when it is not open
    int fd() const { return M_fd; }
    //! the port's number
    int port() const;

    bool hasClients() const { return ! M_clients.empty(); }

    //! the sockets to wait on besides the port's: the clients' own
    void addPollFds( std::vector< pollfd > & fds ) const;

    //! a datagram at the player port
    void receive( const char * data, std::size_t size, const sockaddr_in & from );

    /*!
      \brief a datagram at the socket fd, when it is a client's
      \return false when no client has that socket (any more)
    */
    bool receiveAtClient( int fd, const char * data, std::size_t size, const sockaddr_in & from );

    //! the client with the socket fd was found to have closed its port
    void portClosed( int fd );
    //! the sockets of the clients whose ports were found closed
    std::vector< int > closedPorts() const;
    //! the clients whose ports were found closed leave, as after "(bye)"
    void removeClosed();

    //! synchronous mode: some client's "(done)" is awaited
    bool waitingForDone() const;
    //! the think time is over: nobody is awaited any more
    void stopWaiting();

    //! the referee's messages, to every client
    void announce( const Said & said );
    /*!
      \brief after a step: sense_body, fullstate and, with think,
      "(think)"
      \return true when a "(think)" went out
    */
    bool sendStep( bool think );
    //! what the trainer's "(change_player_type ...)" tells the clients: the side's and the others' text
    void tell( const std::string & text, char side, const std::string & other_text );
    //! what the trainer says, as the clients of each protocol hear it
    void trainerSaid( const std::string & message );

private:
    void registerClient( const sockaddr_in & from, const std::string & team, double version, bool goalie );
    void handleClient( std::size_t client, const char * data, std::size_t size, const sockaddr_in & from );
    void dispatchClient( std::size_t client, const std::string & text );
    //! the client leaves: by its "(bye)", or when its port was found closed (port_closed)
    void removeClient( std::size_t client, bool port_closed );
    //! one message to the client; a closed port marks it
    void sendClient( Client & client, const std::string & text );
    void refuse( const sockaddr_in & to, const char * error );
};

} // namespace standin

#endif
