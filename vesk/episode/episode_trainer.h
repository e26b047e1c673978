// -*-c++-*-

/*!
  \file episode_trainer.h
  \brief The trainer that runs a drill as episodes: sets each one up,
  watches it cycle by cycle, classifies how it ended, records it, and
  reports the run.
*/

#ifndef VESK_EPISODE_EPISODE_TRAINER_H
#define VESK_EPISODE_EPISODE_TRAINER_H

#include <vesk/episode/drill.h>
#include <vesk/episode/episode_progress.h>
#include <vesk/episode/episode_record.h>
#include <vesk/episode/episode_svg.h>
#include <vesk/episode/outcome_test.h>
#include <vesk/episode/results_writer.h>
#include <vesk/param/param_map.h>
#include <vesk/trainer/trainer_agent.h>

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vesk {

/*!
  \class EpisodeTrainer
  \brief runs a drill for a number of episodes, or until stopped.

  The cycles of an episode are counted exactly.  The server handles each
  command as it arrives and replies at once, and sends each see_global
  after its step; so the first see_global that arrives after the replies
  to all of a setup's commands is the first one that shows the setup.  The
  episode starts at the cycle in which the last reply arrived (the cycle
  the setup took effect in) and every see_global from then on is judged
  on its own, in the order of arrival, whatever the batching of messages
  or the synchronous mode: the outcome is decided on the see_global of the
  cycle in which it happens, and its cycle is the episode's end.  An
  episode that reaches the cycle limit ends as "time_out" with exactly
  that many cycles.  A see_global between the replies of one setup shows
  that the server stepped in the middle of it (some commands took effect
  a cycle earlier than the others); the same setup is then sent again, so
  that all of it takes effect in one cycle.  When the replies do not come
  within a few cycles (datagrams lost), the same setup is sent again, with
  a warning.

  Before the first episode the trainer asks for the team names, so that
  drills address players by side, and it listens to the referee
  (use_ear on by default).

  Each record is written to the results file as soon as its episode ends.
  At the end: the summary on the standard output, the picture if asked
  for.  Progress goes to the standard error stream.
*/
class EpisodeTrainer : public TrainerAgent {
public:
    typedef std::chrono::steady_clock Clock;

private:
    friend class EpisodeCommands;
    friend class EpisodeSetup;
    friend class EpisodeCycle;

    enum State {
        WAITING_FIRST_SIGHT, //!< nothing seen yet
        ASKING_NAMES,        //!< team_names sent, waiting for the reply
        SETTING_UP,          //!< setup sent, waiting for its replies
        RUNNING,             //!< an episode is being watched
        DONE,                //!< every episode asked for is done
    };

    //! one setup command, kept to be sent again
    struct SetupCommand {
        enum Kind {
            BALL, PLAYER, PLAYER_BODY, MODE, RECOVER, SAY,
            KICK_OFF, LOOK, CHECK_BALL, TEAM_NAMES, EAR, EYE, PLAYER_TYPE, COMPRESSION,
        } kind = BALL;
        Vector2D pos;
        Vector2D vel;
        AngleDeg body;
        SideID side = NEUTRAL;
        int unum = 0;
        PlayMode mode = PM_Null;
        std::string text;
        bool on = false;  //!< EAR, EYE
        int number = 0;   //!< the player type of PLAYER_TYPE, the level of COMPRESSION
    };

    Drill & M_drill;

    // options
    ParamMap M_options;
    int M_episodes;
    int M_cycle_limit;
    std::string M_results_path;
    std::string M_results_format;
    int M_seed;
    std::string M_svg_path;
    std::string M_progress_mode;
    bool M_quiet;
    int M_setup_wait;

    // the run
    std::mt19937 M_engine;
    std::uint32_t M_seed_used = 0;
    std::unique_ptr< ResultsFile > M_results;
    EpisodeSummary M_summary;
    EpisodeProgress M_progress;
    std::vector< EpisodePoint > M_points;
    std::vector< std::size_t > M_outcome_index; //!< summary index of each outcome test
    std::size_t M_time_out_index = 0;
    Clock::time_point M_run_start;
    bool M_run_started = false;
    bool M_initialised = false;
    bool M_finished = false;
    bool M_stopped = false;
    long M_dropped = 0;            //!< the episode stop() dropped while it ran (0: none)
    Clock::time_point M_last_end;
    std::ostream * M_summary_out;

    // the episode
    State M_state = WAITING_FIRST_SIGHT;
    long M_index = 0;              //!< the current (or next) episode's number
    long M_done = 0;
    int M_outstanding = 0;         //!< replies still expected
    int M_setup_replies = 0;       //!< replies that came since the setup went out
    bool M_replied = false;        //!< every setup reply has arrived
    GameTime M_replied_time;       //!< the time the last one arrived at
    long M_wait = 0;               //!< see_globals since the setup (or names request) went out
    GameMode M_mode_at_start;      //!< the play mode when the setup took effect
    bool M_setup_ball_moved = false;
    Vector2D M_setup_ball_pos;
    Vector2D M_setup_ball_vel;
    std::vector< EpisodeValue > M_setup_values;
    std::size_t M_setup_value_count = 0;
    std::vector< SetupCommand > M_setup_commands;
    std::size_t M_setup_command_count = 0;
    SideID M_our_side = LEFT;

    EpisodeView M_view;
    GlobalWorldModel::PlayerPtrCont M_kickable;
    EpisodeRecord M_record;

public:
    //! the drill is not owned and must outlive the trainer
    explicit EpisodeTrainer( Drill & drill );
    ~EpisodeTrainer() override;

    Drill & drill() { return M_drill; }
    const EpisodeSummary & summary() const { return M_summary; }
    //! episodes finished so far
    long episodesDone() const { return M_done; }
    //! the seed of the run's engine (known once the options are read)
    std::uint32_t seed() const { return M_seed_used; }

    /*!
      \brief ends the run at once, from a hook of the drill: the episode
      under way is dropped without a record, nothing more is set up,
      observed or recorded, and the trainer leaves the server (doBye()).
      Every record written so far stays.  Calling it again does nothing.
    */
    void stop();

    //! whether stop() ended the run
    bool stopped() const { return M_stopped; }

    //! where the summary goes (default: the standard output stream); null: nowhere
    void setSummaryStream( std::ostream * os ) { M_summary_out = os; }

    /*!
      \brief ends the run's reporting: the progress line, the summary and
      the picture.  Runs once; the trainer's end calls it, and so does
      runEpisodes() after a signal.
    */
    void finishRun();

    void handleExit() override;

protected:
    bool initImpl( CmdLineParser & cmd_parser ) override;
    void actionImpl() override;
    ParamMap * scenarioOptions() override { return &M_options; }
    void onSeeGlobal() override;
    void onReply( const char * msg ) override;

private:
    void askNames();
    void resolveSides();
    void beginSetup();
    /*!
      \brief sends the setup's commands again.
      \param lost true: the missing replies are taken as lost; false: they
      are still to come and are waited for as well
    */
    void resendSetup( bool lost );
    //! the server has handled the whole setup now: the episode starts at this time
    void setupHandled();
    void startEpisode();
    void observe();
    void endEpisode( std::size_t outcome, const std::string & label, const EpisodePlayer & who );

    //! sends one command of a drill, keeping it for a resend when it belongs to a setup
    bool sendDrillCommand( const SetupCommand & command, bool keep );
    bool sendNow( const SetupCommand & command );
    void recordValue( std::string_view name, double value );
    double draw();
};

/*!
  \brief runs an episode trainer as a program does (runTrainer(): signals,
  command line, client loop) and then finishes its reporting, also after a
  signal.
  \return the program's exit status, as runTrainer()
*/
int runEpisodes( EpisodeTrainer & trainer, int argc, const char * const * argv );

} // namespace vesk

#endif
