// -*-c++-*-

/*!
  \file standin_server.h
  \brief The stand-in simulator server: the trainer port, the dedicated
  port of the registered trainer, the simulation clock, the trainer
  commands and the fault injection used by tests; the player port
  (PlayerPort) beside them.
*/

#ifndef STANDIN_SERVER_H
#define STANDIN_SERVER_H

#include "standin_deflater.h"
#include "standin_field.h"
#include "standin_game_log.h"
#include "standin_inflater.h"
#include "standin_params.h"
#include "standin_player_port.h"
#include "standin_random.h"
#include "standin_report.h"

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace standin {

struct Options {
    // network and clock
    std::string bind_address = "127.0.0.1";
    int port = 6001;             //!< 0: any free port
    int step_ms = 100;           //!< simulator_step
    bool sync = false;           //!< synchronous mode
    int think_timeout_ms = 1000; //!< longest wait for "(done)"
    int grace_ms = 500;          //!< time between time_over and exit
    double time_limit_s = 900.0; //!< hard wall-clock limit; 0: none
    long auto_start =
        0; //!< steps after the trainer's registration (or, without one, with players) before a kick-off; 0: never
    int offer_compression = 0; //!< after the parameters, switch to this level unasked; 0: never
    int player_port = -1;      //!< port for player clients; 0: any free port; -1: none

    // field and parameters
    FieldConfig field;
    int player_types = 18;
    std::vector< std::string > server_overrides; //!< name=value
    std::vector< std::string > player_overrides; //!< name=value

    // faults
    std::uint32_t seed = 1;
    double drop = 0.0;
    double drop_in = 0.0; //!< share of the registered trainer's datagrams never handled
    double duplicate = 0.0;
    double reorder = 0.0;
    double garbage = 0.0;     //!< per step
    double truncate = 0.0;    //!< per message
    double oversize = 0.0;    //!< per step
    double bad_numbers = 0.0; //!< per see_global
    double bad_params = 0.0;  //!< share of values in the parameter messages
    long silent_after = 0;    //!< steps after registration; 0: never
    double spoof = 0.0;       //!< per step
    std::string spoof_address = "127.0.0.2";
    std::vector< std::string > spoof_texts;

    // output
    std::string record_path;
    std::string game_log_path;                //!< empty: no game log
    std::string svg_path = "standin_run.svg"; //!< empty: no picture
};

class Server {
public:
    typedef std::chrono::steady_clock Clock;

private:
    Options M_opt;
    ParamSet M_params;
    Field M_field;
    Report M_report;
    Random M_rng;
    std::ofstream M_record;
    GameLog M_game_log;

    // sockets
    int M_init_fd = -1;
    int M_trainer_fd = -1;
    int M_spoof_fd = -1;
    sockaddr_in M_bind_addr;
    sockaddr_in M_trainer_addr;
    int M_init_port = 0;

    // the registered trainer
    bool M_registered = false;
    double M_version = 0.0;
    bool M_eye = false;
    bool M_ear = false;
    int M_compression = -1; //!< below 0: plain text
    std::unique_ptr< Deflater > M_deflater;
    std::unique_ptr< Inflater > M_inflater;
    bool M_inflate_started = false; //!< a compressed command has arrived
    bool M_waiting_done = false;    //!< synchronous mode: "(think)" sent, no "(done)" yet
    bool M_step_at_once = false;    //!< synchronous mode: "(done)" came, step now
    Clock::time_point M_think_deadline;
    long M_steps_since_register = 0;
    bool M_silent = false;
    bool M_trainer_gone = false; //!< its port was found closed: it left without "(bye)"

    // reorder fault: one datagram held back until the next one is sent
    bool M_has_held = false;
    std::string M_held;

    // the player port and the clients that control players
    PlayerPort M_players;
    long M_steps_with_clients = 0; //!< steps with clients and no trainer, for --auto-start

    bool M_game_over = false;
    Clock::time_point M_game_over_at;
    long M_ignored = 0; //!< datagrams from strangers on the trainer's port
    long M_think_timeouts = 0;
    std::size_t M_spoof_index = 0;

public:
    explicit Server( const Options & options );
    ~Server();

    /*!
      \brief opens the sockets and prints "standin: trainer port N" (and
      "standin: player port N" with a player port).
      \return false when the trainer port or the player port cannot be bound
    */
    bool open();

    //! runs until the game ends, the time limit or a signal; returns the exit status
    int run();

    //! called from a signal handler: ends the run at the next turn
    static void requestStop();

private:
    void doStep();
    void receive( int fd );
    void handleInitPort( const char * data, std::size_t size, const sockaddr_in & from );
    void handleTrainerPort( const char * data, std::size_t size, const sockaddr_in & from );
    void registerTrainer( const sockaddr_in & from, double version );
    //! "(ok compression N)" and the level, when --offer-compression asks for it
    void sendOfferedCompression();
    /*!
      \brief the trainer's place is free: it said "(bye)", or its port was
      found closed (port_closed)
    */
    void unregisterTrainer( bool port_closed );
    //! the trainer's port was found closed: it leaves once what it sent before is handled
    void trainerGone();
    //! one datagram to the trainer, as it is; a closed port marks the trainer gone
    void toTrainer( const std::string & payload );
    void dispatch( const std::string & text );
    std::string commandMove( const std::string & rest );
    std::string commandChangePlayerType( const std::string & rest );
    void setCompression( int level );

    //! the referee messages, to the clients and to a trainer whose ear is on
    void announce( const Said & said );
    //! sends one message to the trainer; reliable messages bypass drop and reorder
    void send( const std::string & text, bool reliable = false );
    void wire( const std::string & payload, bool reliable );
    void injectPerStepFaults();
    std::string garbage();

    void record( const std::string & text );
    void finish( int status, const std::string & reason );

    //! true while a "(think)" of the synchronous mode waits for its "(done)"
    bool waitingForDone() const;
    //! a "(done)" came: the next step comes at once when nobody else is awaited
    void doneArrived();

    //! referee messages of a client's command and their game log lines
    void clientCommandSaid( const Said & said );
};

} // namespace standin

#endif
