// -*-c++-*-

/*!
  \file zuno_trainer.h
  \brief The drill: send the ball from the centre towards a placed player.
*/

#ifndef ZUNO_TRAINER_H
#define ZUNO_TRAINER_H

#include <vesk/trainer/trainer_agent.h>

/*!
  \class zunoTrainer
  \brief whenever a player can kick the ball: recentre it, place player 1
  of the configured team 20 m away facing the centre, wait a few steps and
  launch the ball towards that player.
*/
class zunoTrainer : public vesk::TrainerAgent {
public:
    zunoTrainer();
    ~zunoTrainer() override;

protected:
    bool initImpl( vesk::CmdLineParser & cmd_parser ) override;
    void actionImpl() override;

private:
    void sampleAction();
};

#endif
