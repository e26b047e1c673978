// A first trainer: kicks off, puts the ball back on the centre spot
// whenever a player can kick it, and leaves after 100 cycles of play.
//
//   first_trainer [--host HOST] [--port PORT] [other trainer options]

#include <vesk/trainer/run_trainer.h>
#include <vesk/trainer/trainer_agent.h>

#include <iostream>

class FirstTrainer : public vesk::TrainerAgent {
public:
    FirstTrainer()
    {
        // no command or reply log: only this trainer's own lines
        setCommandLog( nullptr );
        setReplyLog( nullptr );
    }

protected:
    void actionImpl() override
    {
        if ( gameMode().type() == vesk::GameMode::BEFORE_KICK_OFF )
        {
            doKickOff();
            return;
        }

        if ( world().existKickablePlayer() )
        {
            doMoveBall( vesk::Vector2D( 0.0, 0.0 ), vesk::Vector2D( 0.0, 0.0 ) );
            ++M_resets;
        }

        if ( currentTime().cycle() >= 100 )
        {
            std::cout << "first_trainer: " << M_resets << " resets in " << currentTime().cycle() << " cycles"
                      << std::endl;
            doBye(); // the loop ends, finalize() runs, main returns 0
        }
    }

private:
    int M_resets = 0;
};

int
main( int argc, char ** argv )
{
    static FirstTrainer trainer;
    // signal handlers, command line (--help), client loop, exit status
    return vesk::runTrainer( trainer, argc, argv );
}
