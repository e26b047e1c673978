// -*-c++-*-

/*!
  \file player_client.h
  \brief One player on the server's player port: registration, messages,
  state and commands, driven from outside.
*/

#ifndef VESK_PLAYER_PLAYER_CLIENT_H
#define VESK_PLAYER_PLAYER_CLIENT_H

#include <vesk/client/basic_client.h>
#include <vesk/common/types.h>
#include <vesk/geometry/vector_2d.h>
#include <vesk/player/body_sensor.h>
#include <vesk/player/full_state.h>
#include <vesk/player/player_command.h>
#include <vesk/world/game_mode.h>

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace vesk {

class PlayerType;

/*!
  \class PlayerClient
  \brief one player of a team: it registers at the server's player port,
  reads everything the server sends it into a record of the last state,
  and sends every player command with its arguments checked.

  It has no loop of its own.  Its owner waits on fd() (one thread can
  poll the descriptors of many players), calls handleReadable() when
  datagrams are pending (it reads every one of them) and handleTimer()
  now and then (at least every 100 ms while it waits for the server: the
  init goes out again after half a second without any reply, until the
  wait is over).  After warm-up neither allocates: the receive buffers and
  the command text are reused.

  Registration.  connect() opens the socket and sends "(init TEAM
  (version V))" (" (goalie)" for a goalie) to the player port.  The server
  answers "(init SIDE UNUM PLAYMODE)" from a port of the player's own,
  which becomes the port of every later command; refusals ("(error
  no_more_team)" ...) come from the player port and end the wait
  (status() REFUSED, failure() the reply).  A second registration that a
  repeated init made (its reply came after the repeat went out) is sent
  "(bye)" at once, so that it does not stand on the field.

  Parameters.  The server_param, player_param and player_type messages go
  into the process-wide ServerParam, PlayerParam and PlayerTypeSet.  All
  clients of a process talk to one server, which sends each of them the
  same values, and the rest of the library reads them there (the ranges
  of the command writer, the kick rates of the player types, a trainer of
  the same process).  The records are written without locks, so the
  clients of a process should read their messages on one thread (as one
  poll loop does).

  Synchronous mode.  "(think)" sets thinkPending(); the owner sends that
  cycle's commands and then calls done(), which answers it with "(done)"
  (exactly one per think, never one without).  setAutoDone() does it for
  simple owners: after each batch of messages that brought a think, the
  cycle handler (setCycleHandler()) runs and done() follows; against a
  server that is not synchronous the handler runs once for each batch that
  brought a new step.

  Coordinates.  The full state is in the server's frame (the left team's);
  move() takes the player's own side's coordinates, in which the player's
  goal is at x = -52.5 for both sides: ownFrame() turns one into the other.

  Diagnostics (refused commands, the server's errors and warnings,
  messages nobody knows) go to the standard error stream as one line each,
  led by "player TEAM UNUM:"; the lines about the registration (init sent
  again) go to the lifecycle log.
*/
class PlayerClient {
public:
    enum class Status {
        IDLE,     //!< not connected
        WAITING,  //!< the init went out, no reply yet
        PLAYING,  //!< registered
        REFUSED,  //!< the server refused the init: failure() holds its reply
        NO_REPLY, //!< the server did not answer within the wait
        FAILED,   //!< the socket failed, or the reply to a registration was lost
        LEFT,     //!< "(bye)" went out
    };

    //! the protocol versions this client reads (full state messages exist from 5 on)
    static constexpr double MIN_VERSION = 5.0;
    static constexpr double MAX_VERSION = 19.0;
    //! the silence after which an unanswered init goes out again
    static constexpr long INIT_RETRY_MSEC = 500;

    PlayerClient();
    ~PlayerClient();

    PlayerClient( const PlayerClient & ) = delete;
    PlayerClient & operator=( const PlayerClient & ) = delete;

    /*!
      \brief opens a socket to host:port (the server's player port) and
      sends the init.
      \param host the server's host name or address
      \param port the server's player port
      \param team the team name, 1 to 15 characters of [A-Za-z0-9_+-]
      \param goalie whether the player registers as its team's goalie
      \param version the protocol version sent, MIN_VERSION to MAX_VERSION
      \param wait_seconds how long the server may stay silent before the
      registration counts as failed
      \return false, with one error line, for a bad team name or version,
      a client that already connected, or a socket that cannot be opened
    */
    bool connect( const std::string & host,
                  const int port,
                  const std::string & team,
                  const bool goalie,
                  const double version = MAX_VERSION,
                  const double wait_seconds = 5.0 );

    //! the socket's descriptor, -1 before connect()
    int fd() const;

    /*!
      \brief reads and handles every datagram pending on the socket
      \return the number of datagrams read
    */
    int handleReadable();

    /*!
      \brief the time-based work: sends the init again after half a second
      of silence, and gives the registration up when the wait is over
    */
    void handleTimer();

    /*!
      \brief waits (polling the socket) until the server has taken or
      refused the player, or the wait is over, or a signal was recorded
      by BasicClient::interrupt()
      \return whether the player is registered
    */
    bool waitForRegistration();

    /*!
      \brief handles one message as if the server had sent it to this
      player; handleReadable() does this for every datagram from the
      player's port (for tests and replays)
    */
    void parse( const char * msg );

    //
    // registration
    //

    Status status() const { return M_status; }
    bool isRegistered() const { return M_status == Status::PLAYING; }
    //! why the registration failed (the server's reply, or what happened); empty otherwise
    const std::string & failure() const { return M_failure; }

    const std::string & teamName() const { return M_team_name; }
    bool goalie() const { return M_goalie; }
    double version() const { return M_writer.version(); }
    SideID side() const { return M_side; }
    int unum() const { return M_unum; }
    //! the host:port the init goes to
    const std::string & serverName() const { return M_server_name; }

    //
    // the last state
    //

    //! the latest cycle any message named; -1 before any
    long time() const { return M_time; }
    //! the play mode, from the referee's messages and the full state
    const GameMode & gameMode() const { return M_game_mode; }
    //! whether the referee announced time_over
    bool gameOver() const { return M_game_over; }
    //! the last sense_body
    const BodySensor & body() const { return M_body; }
    //! the last full state
    const FullState & fullState() const { return M_full_state; }
    //! this player's entry of the last full state, or null
    const FullStatePlayer * self() const;
    //! the text of the last see message (not parsed), empty before one
    const std::string & seeText() const { return M_see_text; }
    long seeTime() const { return M_see_time; }
    //! the last referee text heard ("play_on", "goal_l_1" ...), empty before one
    const std::string & refereeText() const { return M_referee_text; }
    //! the last hear message of anyone else than the referee
    const std::string & hearText() const { return M_hear_text; }

    //! this player's type id (from the full state or the server's change_player_type), HETERO_DEFAULT before
    HeteroID playerTypeId() const { return M_player_type_id; }
    //! this player's type as the server announced it; the default type until then
    const PlayerType & playerType() const;

    //! sense_body messages read: one per step of the server
    long senseBodyCount() const { return M_sense_body_count; }
    long fullStateCount() const { return M_full_state_count; }
    //! datagrams read in all
    long messageCount() const { return M_message_count; }
    //! milliseconds since the last datagram from the server (or since connect() before one)
    long silenceMsec() const;

    long okCount() const { return M_ok_count; }
    long errorCount() const { return M_error_count; }
    long warningCount() const { return M_warning_count; }
    //! the last "(error ...)" after registration, empty before one
    const std::string & lastError() const { return M_last_error; }
    //! the last "(warning ...)", empty before one
    const std::string & lastWarning() const { return M_last_warning; }
    //! messages of a kind this client does not know
    long unknownCount() const { return M_unknown_count; }
    //! datagrams from ports that are not this player's (dropped)
    long strayCount() const { return M_stray_count; }
    //! the server confirmed synchronous views ("(ok synch_see)"; protocol 18 and later get it at init)
    bool synchSee() const { return M_writer.synchSee(); }

    //
    // synchronous mode
    //

    //! a "(think)" came that done() has not answered yet
    bool thinkPending() const { return M_think_pending; }
    long thinkCount() const { return M_think_count; }
    long doneCount() const { return M_done_count; }

    //! answers the pending think with "(done)"; false (nothing sent) when none is pending
    bool done();

    //! after each batch of messages that brought a think: the cycle handler, then done()
    void setAutoDone( const bool on ) { M_auto_done = on; }
    bool autoDone() const { return M_auto_done; }
    void setCycleHandler( std::function< void( PlayerClient & ) > handler ) { M_cycle_handler = std::move( handler ); }

    //
    // coordinates
    //

    //! a point of the server's frame in this player's own side's frame, and back (the same mirror)
    Vector2D ownFrame( const Vector2D & p ) const { return M_side == RIGHT ? Vector2D( -p.x, -p.y ) : p; }
    //! a direction (degrees) of the server's frame in this player's own side's frame, and back
    double ownFrameDir( const double dir ) const;

    //
    // commands: each checked (PlayerCommandWriter), then sent at once; a
    // refused or unsent one writes one line and returns false.  Nothing
    // goes out before the registration or after bye().
    //

    bool dash( const double power );
    bool dash( const double power, const double direction );
    bool dashLegs( const double left_power,
                   const double left_direction,
                   const double right_power,
                   const double right_direction );
    bool turn( const double moment );
    bool turnNeck( const double moment );
    bool kick( const double power, const double direction );
    bool tackle( const double power_or_direction );
    bool tackle( const double power_or_direction, const bool foul );
    bool goalieCatch( const double direction );
    bool move( const double x, const double y );
    bool changeView( const ViewWidth width );
    bool changeView( const ViewWidth width, const ViewQuality quality );
    bool changeFocus( const double distance, const double direction );
    bool pointTo( const double distance, const double direction );
    bool pointToOff();
    bool attentionTo( const TeamSide side, const int unum );
    bool attentionToOff();
    bool say( std::string_view message );
    bool senseBody();
    bool score();
    bool compression( const int level );
    bool ear( const bool on );
    bool ear( const bool on, const TeamSide side, const EarMode mode = EarMode::BOTH );
    bool synchSeeCommand();
    bool gaussianSee();
    bool clang( const int min_version, const int max_version );

    /*!
      \brief leaves the server: answers a pending think first, then sends
      "(bye)"; nothing goes out after it
      \return whether "(bye)" went out
    */
    bool bye();

    //! commands sent (the init, done and bye included)
    long commandCount() const { return M_command_count; }

    //! where every sent command is logged ("player TEAM UNUM: send TEXT"); null (the default): nowhere
    void setCommandLog( std::ostream * os ) { M_command_log = os; }
    //! where the registration's lines go; null: nowhere; default: the standard error stream
    void setLifecycleLog( std::ostream * os ) { M_lifecycle_log = os; }

private:
    typedef std::chrono::steady_clock Clock;

    BasicClient M_client;
    PlayerCommandWriter M_writer;
    std::string M_team_name;
    bool M_goalie;
    std::string M_host;
    int M_server_port; //!< the player port of the server
    int M_player_port; //!< the port of this player, 0 before the init reply
    std::string M_server_name;
    double M_wait_seconds;

    Status M_status;
    std::string M_failure;
    SideID M_side;
    int M_unum;
    char M_label[48];

    Clock::time_point M_connected_at;
    Clock::time_point M_init_sent_at;
    Clock::time_point M_last_message_at;
    int M_init_sends;
    bool M_received_any;

    static constexpr int MAX_STRAY_PORTS = 8;
    int M_stray_ports[MAX_STRAY_PORTS];
    int M_stray_port_count;

    long M_time;
    GameMode M_game_mode;
    bool M_game_over;
    BodySensor M_body;
    FullState M_full_state;
    std::string M_see_text;
    long M_see_time;
    std::string M_referee_text;
    std::string M_hear_text;
    HeteroID M_player_type_id;
    std::unique_ptr< PlayerType > M_default_type; //!< of the server parameters, for an unknown type

    long M_sense_body_count;
    long M_full_state_count;
    long M_message_count;
    long M_ok_count;
    long M_error_count;
    long M_warning_count;
    long M_unknown_count;
    long M_stray_count;
    std::string M_last_error;
    std::string M_last_warning;
    bool M_player_param_seen;

    bool M_think_pending;
    long M_think_count;
    long M_done_count;
    bool M_auto_done;
    bool M_new_step;
    std::function< void( PlayerClient & ) > M_cycle_handler;

    long M_command_count;
    std::ostream * M_command_log;
    std::ostream * M_lifecycle_log;

    //! one datagram from the given source port
    void dispatch( const char * msg, const int port );
    //! after a batch: the automatic answer
    void afterBatch();
    bool sendInit();
    //! sends the writer's text; a refused command (written false) writes its reason
    bool sendWritten( const bool written );
    void setLabel();
    //! ends the registration with a reason (one error line) and the given status
    void giveUp( const Status status, const std::string & reason );
    //! sends "(bye)" to a port that is not this player's, once per port; true the first time
    bool dismissStray( const int port );
    void updateTime( const long cycle );

    void analyzeInit( const char * msg );
    void analyzeError( const char * msg );
    void analyzeWarning( const char * msg );
    void analyzeOk( const char * msg );
    void analyzeHear( const char * msg );
    void analyzeFullState( const char * msg );
    void analyzePlayerType( const char * msg );
    void analyzeChangePlayerType( const char * msg );
    void analyzeServerParam( const char * msg );
    void analyzePlayerParam( const char * msg );
    void analyzeUnknown( const char * msg );
};

} // namespace vesk

#endif
