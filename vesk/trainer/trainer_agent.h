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

#include <memory>
#include <string>

namespace vesk {

class GlobalVisualSensor;
class TrainerAgentImpl;
class TrainerCommand;

/*!
  \class TrainerAgent
  \brief connects to the trainer port, registers, follows the match and
  calls actionImpl() once per simulation time.

  Every received message goes through parse(); the scenario (a subclass)
  acts in actionImpl() through the do* command operations.
*/
class TrainerAgent : public SoccerAgent {
private:
    std::unique_ptr< TrainerAgentImpl > M_impl;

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

    bool doMovePlayer( const std::string & team_name,
                       const int unum,
                       const Vector2D & pos,
                       const AngleDeg & body );
    bool doMovePlayer( const std::string & team_name,
                       const int unum,
                       const Vector2D & pos );
    bool doMoveBall( const Vector2D & pos,
                     const Vector2D & vel );
    bool doChangeMode( const PlayMode mode );
    bool doRecover();
    bool doKickOff();
    bool doEar( const bool on );
    bool doEye( const bool on );
    bool doTeamNames();
    bool doLook();
    bool doCheckBall();
    bool doSay( const std::string & msg );
    bool doChangePlayerType( const std::string & team_name,
                             const int unum,
                             const HeteroID type );

protected:
    bool initImpl( CmdLineParser & cmd_parser ) override;

    //! the scenario's decision for the current simulation time
    virtual void actionImpl() = 0;

    void sendByeCommand();

private:
    void sendInitCommand();
    void action();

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
    void analyzeTeamNames( const char * msg );
    void analyzeError( const char * msg );
    void analyzeWarning( const char * msg );
    void analyzeInit( const char * msg );
    //! records why registration failed, writes it in one line and ends the loop
    void giveUpRegistration( const std::string & reason );
};

} // namespace vesk

#endif
