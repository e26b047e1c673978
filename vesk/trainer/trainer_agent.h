// -*-c++-*-

/*!
  \file trainer_agent.h
  \brief The trainer: lifecycle, time keeping, message analysis and commands.
*/

#ifndef VESK_TRAINER_TRAINER_AGENT_H
#define VESK_TRAINER_TRAINER_AGENT_H

#include <vesk/client/soccer_agent.h>
#include <vesk/trainer/trainer_config.h>

#include <memory>

namespace vesk {

class TrainerAgentImpl;

/*!
  \class TrainerAgent
  \brief connects to the trainer port, registers, follows the match and
  calls actionImpl() once per simulation time.
*/
class TrainerAgent : public SoccerAgent {
private:
    std::unique_ptr< TrainerAgentImpl > M_impl;

protected:
    TrainerConfig M_config;

public:
    TrainerAgent();
    ~TrainerAgent() override;

    const TrainerConfig & config() const { return M_config; }

    bool handleStart() override;
    void handleMessage() override;
    void handleTimeout( const int timeout_count, const int waited_msec ) override;
    void handleExit() override;

    //! ends the session and prints "trainer: finished."
    void finalize();

protected:
    bool initImpl( CmdLineParser & cmd_parser ) override;

    //! the scenario's decision for the current simulation time
    virtual void actionImpl() = 0;

private:
    void sendByeCommand();
};

} // namespace vesk

#endif
