// -*-c++-*-

/*!
  \file trainer_agent.h
  \brief The trainer: lifecycle, time keeping, message analysis and commands.
*/

#ifndef VESK_TRAINER_TRAINER_AGENT_H
#define VESK_TRAINER_TRAINER_AGENT_H

#include <vesk/client/soccer_agent.h>
#include <vesk/common/types.h>
#include <vesk/geometry/angle_deg.h>
#include <vesk/geometry/vector_2d.h>
#include <vesk/trainer/trainer_config.h>
#include <vesk/world/game_mode.h>
#include <vesk/world/global_world_model.h>

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>

namespace vesk {

class GlobalVisualSensor;
class ParamMap;
class TrainerAgentImpl;
class TrainerCommand;

/*!
  \class TrainerAgent
  \brief connects to the trainer port, registers, follows the match and
  calls actionImpl() once per simulation time.

  Every received message goes through parse(); the scenario (a subclass)
  acts in actionImpl() through the do* command operations, and may end
  the session itself with doBye().

  Output: the outcome of every sent command ("OK send command [...]" /
  "failed to send command [...]") goes to the command log, the log of the
  server's ok replies ("trainer: [cycle, stopped] recv ...") to the reply
  log; both are the standard output stream unless set otherwise, and a
  null log keeps them quiet.  The logs are flushed once per batch of
  messages (and when the trainer starts and finishes), not per line.
  Diagnostics always go to the standard error stream, whose writes flush
  the standard output stream first, so the two stay in order.
*/
class TrainerAgent : public SoccerAgent {
public:
    //! why the session with the server ended
    enum class SessionEnd {
        NONE,          //!< still running, or it ended otherwise (a failed connection or select)
        BYE,           //!< the trainer left (doBye())
        GAME_OVER,     //!< the referee announced the end of the game
        SERVER_SILENT, //!< the server said nothing for server_wait_seconds
    };

    //! what made a see_global unusable (see setSeeGlobalChecks())
    enum SeeGlobalFault {
        BAD_CYCLE,     //!< its cycle went backwards, below 0 or too far ahead
        NON_FINITE,    //!< a number was not finite
        OUT_OF_BOUNDS, //!< a position or velocity beyond any field
        SEE_GLOBAL_FAULTS,
    };

    //! the farthest a see_global's cycle may lie ahead of the last one taken
    static constexpr long MAX_CYCLE_JUMP = 1000;
    //! the largest cycle a server can send (it counts in an int)
    static constexpr long MAX_CYCLE = 2147483647L;
    //! the largest coordinate of a position (metres) or velocity (metres a cycle) taken
    static constexpr double MAX_COORDINATE = 1000.0;

private:
    std::unique_ptr< TrainerAgentImpl > M_impl;
    std::ostream * M_command_log;   //!< not owned; null: no command log
    std::ostream * M_reply_log;     //!< not owned; null: no reply log
    std::ostream * M_lifecycle_log; //!< not owned; null: no lifecycle lines

protected:
    TrainerConfig M_config;
    GlobalWorldModel M_world;

public:
    TrainerAgent();
    ~TrainerAgent() override;

    const TrainerConfig & config() const { return M_config; }
    const GlobalWorldModel & world() const { return M_world; }
    const GlobalVisualSensor & visualSensor() const;

    //! the current simulation time
    const GameTime & currentTime() const;
    //! the time at which actionImpl() last ran
    const GameTime & lastDecisionTime() const;
    //! the current play mode
    const GameMode & gameMode() const;

    /*!
      \brief whether the server accepted this trainer ("(init ok)").

      A trainer that never became the server's trainer (refused, no reply,
      no connection) should end with a failure status; one that did and
      later met a silent server or the game's end has done its work.
    */
    bool isRegistered() const;

    /*!
      \brief why the trainer gave up before it was registered: the
      server's refusal or init reply, "no reply from HOST:PORT within N s",
      or the connection failure.  Empty while registered or still waiting.
      The same text was written, in one line, to the standard error stream.
    */
    const std::string & registrationFailure() const;

    //! why the session ended (NONE while it runs)
    SessionEnd sessionEnd() const;

    /*!
      \brief checks every see_global before the world model takes it (off
      by default).  A see_global whose cycle goes backwards (also behind a
      referee message of a later cycle: it came late), is negative or
      above MAX_CYCLE, or lies more than MAX_CYCLE_JUMP cycles ahead of the
      last one taken
      is dropped, time and all; one with a number that is not finite, or
      a position or velocity beyond MAX_COORDINATE, is dropped after its
      cycle has been taken (the cycle then counts as not observed).  The
      first drop of each kind writes one warning line; every drop is
      counted (droppedSeeGlobals()).  Three see_globals in a row whose
      cycles follow each other are taken as the server's clock, however
      far it moved, with a warning.
    */
    void setSeeGlobalChecks( const bool on );
    //! see_globals dropped by the checks, of one kind
    long droppedSeeGlobals( SeeGlobalFault kind ) const;

    /*!
      \brief whether the end of the session sends "(bye)" (off by default,
      as the trainer protocol needs none).  On, finalize() leaves the
      server with doBye() when the loop ended for any other reason than
      the server (a signal, for instance), so that the server frees the
      trainer's place at once.
    */
    void setByeOnExit( const bool on );
    //! whether "(bye)" has gone out; nothing is sent after it
    bool byeSent() const;

    /*!
      \brief whether the server has confirmed the requests the trainer
      makes at registration: "(eye on)" (a see_global came) and "(ear on)"
      (answered, or given up after five unanswered requests).  Until then
      they are asked for again, after a second or, for the ear, ten
      see_globals.
    */
    bool requestsConfirmed() const;

    /*!
      \brief where the outcome of every sent command is written; null
      writes nothing.  The stream is not owned and must outlive its use.
      Default: the standard output stream.
    */
    void setCommandLog( std::ostream * os ) { M_command_log = os; }
    std::ostream * commandLog() const { return M_command_log; }

    /*!
      \brief where the server's ok replies are logged; null logs nothing.
      The stream is not owned and must outlive its use.  Default: the
      standard output stream.  Error and warning replies are diagnostics
      and always go to the standard error stream.
    */
    void setReplyLog( std::ostream * os ) { M_reply_log = os; }
    std::ostream * replyLog() const { return M_reply_log; }

    /*!
      \brief where the lifecycle lines go ("trainer: send init",
      "trainer: finished.", "Killed. Exiting trainer...", the set
      compression level, and the requests asked for again); null writes
      nothing.  Default: the standard error stream.  Warnings and errors
      always go to the standard error stream.
    */
    void setLifecycleLog( std::ostream * os ) { M_lifecycle_log = os; }
    std::ostream * lifecycleLog() const { return M_lifecycle_log; }

    bool handleStart() override;
    void handleMessage() override;
    void handleTimeout( const int timeout_count, const int waited_msec ) override;
    void handleExit() override;

    //! ends the session and prints "trainer: finished."
    void finalize();

    //! analyses one message from the server
    void parse( const char * msg );

    //! formats the command, sends it at once and logs the outcome
    bool sendCommand( const TrainerCommand & com );

    /*!
      \brief the text of the command that sendCommand() (and so every do*
      operation) formatted last, whether or not it went out; empty when
      that command refused its values.  It stays until the next command.
    */
    const std::string & lastCommandText() const;

    /*!
      \brief sends the text of a command formatted before (as
      lastCommandText() gave it) at once, and logs the outcome as
      sendCommand() does: the same command goes out again.  An empty text
      is not sent.
    */
    bool sendCommandText( const char * text );

    bool doMovePlayer( const std::string & team_name, const int unum, const Vector2D & pos, const AngleDeg & body );
    bool doMovePlayer( const std::string & team_name, const int unum, const Vector2D & pos );
    bool doMoveBall( const Vector2D & pos, const Vector2D & vel );
    bool doChangeMode( const PlayMode mode );
    bool doRecover();
    bool doKickOff();
    bool doEar( const bool on );
    bool doEye( const bool on );
    bool doTeamNames();
    bool doLook();
    bool doCheckBall();
    bool doSay( const std::string & msg );
    bool doChangePlayerType( const std::string & team_name, const int unum, const HeteroID type );

    /*!
      \brief answers the think request of the current time with "(done)"
      as if it had come: for a synchronous server whose "(think)" was lost
      (it waits for the "(done)" until its own time-out).  Runs the
      decision of this time first if it has not run.  handleTimeout()
      calls it after a silent interval.
    */
    void answerLostThink();

    /*!
      \brief ends the session from the trainer's side: answers a pending
      "(think)" with "(done)", sends "(bye)" and lets the client loop end
      after the current batch of messages; finalize() then runs as at any
      other end.
      \return whether "(bye)" went out (the session ends either way)
    */
    bool doBye();

protected:
    /*!
      \brief parses the options: "System options", then "Trainer options"
      (a configuration file first, then the command line), then the
      scenario's own group (scenarioOptions()).  --help prints every group
      and returns false.  Arguments that no group consumed are reported
      with "trainer: ***WARNING*** detected invalid options: " and ignored.
    */
    bool initImpl( CmdLineParser & cmd_parser ) override;

    //! the scenario's decision for the current simulation time
    virtual void actionImpl() = 0;

    /*!
      \brief the scenario's own option group, or null (the default).

      A subclass with options of its own returns a map it owns (its title
      heads the group in --help).  initImpl() lists it in --help after the
      trainer options, applies the configuration file and the command line
      to it, and does not report its options as invalid.
    */
    virtual ParamMap * scenarioOptions() { return nullptr; }

    /*!
      \brief called once for each see_global that the world model has
      taken over, right after it (several in one batch of messages each get
      their call, before actionImpl() runs once for the batch).  The
      default does nothing.
    */
    virtual void onSeeGlobal() { }

    /*!
      \brief called for every reply of the server to a command: each
      message beginning "(ok ", "(error " or "(warning ", after its own
      analysis.  The default does nothing.
    */
    virtual void onReply( const char * msg ) { (void)msg; }

    void sendByeCommand();

private:
    void sendInitCommand();
    void action();
    //! sends a command's text of n characters and logs the outcome
    bool sendText( const char * text, std::size_t n );
    //! flushes the command and reply logs
    void flushLogs();
    //! one line of the reply log
    void logReply( const char * msg );

    void analyzeSeeGlobal( const char * msg );
    bool analyzeCycle( const char * msg, const bool by_see_global );
    void analyzeHear( const char * msg );
    void analyzeHearReferee( const char * msg );
    void analyzeHearPlayer( const char * msg );
    void analyzeChangePlayerType( const char * msg );
    void analyzePlayerType( const char * msg );
    void analyzePlayerParam( const char * msg );
    void analyzeServerParam( const char * msg );
    void analyzeOK( const char * msg );
    //! true for the answer to a request the trainer made by itself (then not passed to onReply())
    bool isOwnRequestReply( const char * msg );
    void analyzeTeamNames( const char * msg );
    void analyzeError( const char * msg );
    void analyzeWarning( const char * msg );
    void analyzeInit( const char * msg );
    //! the server answers: registered, as on "(init ok)"
    void takeRegistration();
    //! sends the init command (again); false when it could not go out
    bool sendInit();
    //! sends "(eye on)" / "(ear on)" again when the server has not confirmed them
    void confirmRequests();
    //! the checks of setSeeGlobalChecks() on the cycle; false: drop the message
    bool acceptSeeGlobalCycle( const long cycle );
    //! the checks of setSeeGlobalChecks() on the values; false: drop the message
    bool acceptSeeGlobalValues();
    void dropSeeGlobal( SeeGlobalFault kind, const std::string & why );
    //! records why registration failed, writes it in one line and ends the loop
    void giveUpRegistration( const std::string & reason );
};

} // namespace vesk

#endif
