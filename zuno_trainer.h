// -*-c++-*-

/*!
  \file zuno_trainer.h
  \brief The drill: send the ball from the centre towards a placed player.
*/

#ifndef ZUNO_TRAINER_H
#define ZUNO_TRAINER_H

#include <vesk/trainer/trainer_agent.h>

#include <random>

namespace vesk {

/*!
  \class RandomEngine
  \brief the process-wide MT19937 engine of the drill, seeded with the
  calendar time in seconds on first use.
*/
class RandomEngine {
public:
    static std::mt19937 & instance();

    //! the engine's next output scaled to [0, 1): y / 2^32
    static double draw();
};

} // namespace vesk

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
