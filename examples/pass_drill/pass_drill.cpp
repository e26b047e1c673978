// A drill with options of its own: after the kick-off it puts the ball on
// the half-way line near the touchline and launches it towards the nearest
// player of the left team, waits until some player can kick it (or 50
// cycles), and leaves after a given number of launches with a summary line.
//
//   pass_drill [trainer options] [--launches N] [--speed V] [--command_log FILE]
//
// Its options are listed by --help under "Drill options", may also be set
// in the file given by --trainer-config, and are not reported as invalid.

#include <vesk/param/param_map.h>
#include <vesk/trainer/run_trainer.h>
#include <vesk/trainer/trainer_agent.h>

#include <fstream>
#include <iostream>
#include <string>

class PassDrill : public vesk::TrainerAgent {
public:
    PassDrill()
        : M_options( "Drill options" )
    {
        M_options.registrar()( "launches", "", &M_launches, "launches before the drill ends." )(
            "speed", "", &M_speed, "ball speed of a launch, in metres per cycle." )(
            "command_log", "", &M_command_log_path,
            "write the sent commands to this file instead of the standard output; "
            "\"off\" for none." );
    }

protected:
    vesk::ParamMap * scenarioOptions() override { return &M_options; }

    bool initImpl( vesk::CmdLineParser & cmd_parser ) override
    {
        if ( ! vesk::TrainerAgent::initImpl( cmd_parser ) )
        {
            return false; // --help
        }

        // the options are read now: place the command log
        if ( M_command_log_path == "off" )
        {
            setCommandLog( nullptr );
        }
        else if ( ! M_command_log_path.empty() )
        {
            M_command_log_file.open( M_command_log_path );
            if ( ! M_command_log_file )
            {
                std::cerr << "pass_drill: cannot write " << M_command_log_path << std::endl;
                return false;
            }
            setCommandLog( &M_command_log_file );
        }
        setReplyLog( nullptr );
        return true;
    }

    void actionImpl() override
    {
        if ( gameMode().type() == vesk::GameMode::BEFORE_KICK_OFF )
        {
            doKickOff();
            return;
        }

        const long now = currentTime().cycle();
        if ( M_launched > 0 && M_waiting )
        {
            if ( world().existKickablePlayer() )
            {
                ++M_reached;
                M_waiting = false;
            }
            else if ( now - M_launch_cycle >= 50 )
            {
                M_waiting = false;
            }
            else
            {
                return;
            }
        }

        if ( M_launched >= M_launches )
        {
            std::cout << "pass_drill: " << M_launched << " launches, " << M_reached << " reached" << std::endl;
            doBye();
            return;
        }

        const vesk::Vector2D start( 0.0, -25.0 );
        const vesk::GlobalPlayerObject * target = world().getPlayerNearestTo( start );
        if ( ! target || target->side() != vesk::LEFT )
        {
            target = ( world().playersLeft().empty() ? nullptr : world().playersLeft().front() );
        }
        if ( ! target )
        {
            return; // nobody to pass to yet
        }

        const vesk::Vector2D vel = vesk::Vector2D::fromPolar( M_speed, ( target->pos() - start ).direction() );
        doMoveBall( start, vel );
        ++M_launched;
        M_waiting = true;
        M_launch_cycle = now;
        std::cout << "pass_drill: launch " << M_launched << " towards player " << target->unum() << " at cycle " << now
                  << std::endl;
    }

private:
    vesk::ParamMap M_options;
    int M_launches = 3;
    double M_speed = 2.0;
    std::string M_command_log_path;
    std::ofstream M_command_log_file;

    int M_launched = 0;
    int M_reached = 0;
    bool M_waiting = false;
    long M_launch_cycle = 0;
};

int
main( int argc, char ** argv )
{
    static PassDrill drill;
    return vesk::runTrainer( drill, argc, argv );
}
