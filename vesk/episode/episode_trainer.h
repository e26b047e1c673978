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
#include <vesk/episode/episode_options.h>
#include <vesk/episode/episode_trajectory.h>
#include <vesk/episode/episode_view.h>
#include <vesk/episode/outcomes.h>
#include <vesk/param/param_map.h>
#include <vesk/report/episode_page.h>
#include <vesk/report/episode_progress.h>
#include <vesk/report/episode_summary.h>
#include <vesk/report/episode_svg.h>
#include <vesk/results/episode_record.h>
#include <vesk/results/results_writer.h>
#include <vesk/results/trajectory.h>
#include <vesk/results/trajectory_file.h>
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
  that many cycles.

  A setup goes out in rounds.  A round holds when every one of its
  commands was answered between the same two see_globals (so all of it
  took effect in one cycle) and no see_global was lost around it.  A
  round whose replies a step of the server split, or of which replies
  are missing (datagrams lost), fails: the replies that still come for it
  until the next see_global are dropped, and then the same setup goes out
  again as a new round: the same texts, with the same draws.  A setup that fails
  --setup_rounds rounds in a row ends the run.

  see_globals the server's clock skipped (lost datagrams) are counted in
  the episode's record (unobserved): its outcome may have been decided in
  a cycle nobody saw.  see_globals with numbers that cannot be right are
  dropped (TrainerAgent::setSeeGlobalChecks()).

  With --wait_players the field is looked at in every see_global, before
  anything else is judged in it.  A player asked for that is missing from
  LEAVING_SIGHTS see_globals in a row has left: the run ends with a line
  that names the player (side, team and uniform number) and both teams'
  counts, and the episode under way is not recorded.  A player missing
  from fewer is still there (a damaged datagram can show fewer players
  than the field has): the episode goes on; one that ends while a player
  asked for is missing keeps its record back until the player is seen
  again (then it is recorded) or has left (then it is not), and no setup
  goes out in the meantime.

  Before the first episode the trainer asks for the team names, so that
  drills address players by side, and it listens to the referee
  (use_ear on by default).  The results file is opened, and any old
  content replaced, only once the server has taken the trainer.

  Each record is written to the results file as soon as its episode ends,
  and its trajectory (what the world model showed of the ball and the
  players the setup named, at every observed cycle; EpisodeTrajectory) to
  the trajectories file; a write error ends the run.  Nothing is recorded
  per cycle unless a trajectories file, a picture or a page is asked for,
  and nothing is allocated per cycle when it is.  At the end: the summary
  on the standard output, the picture and the replay page if asked for.  Progress goes to the standard error
  stream.  A run that ends before the episodes asked for says why in one
  line and runStatus() tells it apart.
*/
class EpisodeTrainer : public TrainerAgent {
public:
    typedef std::chrono::steady_clock Clock;

    //! how the run ended
    enum class RunEnd {
        NONE,        //!< still running, or never started
        EPISODES,    //!< every episode asked for is recorded
        STOPPED,     //!< stop() ended it
        SERVER,      //!< the server ended it: the game over, silence, a failed connection
        SETUP,       //!< a setup did not take in --setup_rounds rounds
        PLAYERS,     //!< the players asked for (--wait_players) did not come, or left
        DRILL_ERROR, //!< a mistake of the drill (drillError())
        WRITE_ERROR, //!< the results file or the picture could not be written
    };

private:
    friend class EpisodeCommands;
    friend class EpisodeSetup;
    friend class EpisodeCycle;

    enum State {
        WAITING_FIRST_SIGHT, //!< nothing seen yet
        WAITING_PLAYERS,     //!< the players asked for are not all on the field yet
        ASKING_NAMES,        //!< team_names sent, waiting for the reply
        SETTING_UP,          //!< setup sent, waiting for its replies
        RUNNING,             //!< an episode is being watched
        WAITING_RETURN,      //!< between episodes, players asked for are missing: back, or gone for good
        DONE,                //!< every episode asked for is done, or the run ended
    };

    //! where the setup moved a player
    struct SetupPlacement {
        SideID side = NEUTRAL;
        int unum = 0;
        Vector2D pos;
    };

    //! one round of the setup (or the names request) and its replies
    struct Round {
        int number = 0;              //!< rounds of this setup so far, from 1
        int expected = 0;            //!< replies the round's commands will get
        int replies = 0;             //!< replies that came for it
        int sights = 0;              //!< see_globals since it went out
        long first_reply_cycle = -1; //!< the cycle its first reply came in
        int first_reply_sight = -1;  //!< the value of sights then
        bool split = false;          //!< a see_global came between its replies
        bool stale = false;          //!< it failed: its late replies are dropped until the next see_global
        GameTime reply_time;         //!< when its last reply came
        GameMode reply_mode;         //!< the play mode then
    };

    Drill & M_drill;

    // options
    ParamMap M_option_map; //!< the episode options and the drill's own, for the command line
    EpisodeOptions M_options;
    OptionError M_bad_option; //!< the first value of the command line that could not be read
    Clock::time_point M_wait_start;

    // the run
    std::mt19937 M_engine;
    std::uint32_t M_seed_used = 0;
    ResultsFormat M_format = ResultsFormat::CSV;
    std::unique_ptr< ResultsFile > M_results;
    std::unique_ptr< TrajectoryFile > M_trajectories;
    bool M_recording = false; //!< trajectories are recorded (for their file or the picture)
    EpisodeTrajectory M_trajectory;
    TrajectoryPlayer M_named[EpisodeTrajectory::MAX_PLAYERS]; //!< the players the setup named
    std::size_t M_named_count = 0;
    EpisodeSummary M_summary;
    EpisodeProgress M_progress;
    EpisodePicture M_picture;                          //!< what the picture draws (only when one is asked for)
    std::vector< EpisodeRecord > M_page_records;       //!< the page's records (only when one is asked for)
    std::vector< TrajectoryData > M_page_trajectories; //!< and its replays
    std::vector< std::size_t > M_outcome_index;        //!< summary index of each outcome test
    std::size_t M_time_out_index = 0;
    Clock::time_point M_run_start;
    bool M_run_started = false;
    bool M_initialised = false;
    bool M_finished = false;
    bool M_stopped = false;
    long M_dropped = 0; //!< the episode stop() dropped while it ran (0: none)
    Clock::time_point M_last_end;
    std::ostream * M_summary_out;
    int M_run_status = 0; //!< see runStatus()
    RunEnd M_run_end = RunEnd::NONE;
    std::string M_end_cause;   //!< why the run ended early or failed
    std::string M_start_error; //!< why init() refused to start it
    long M_rounds_split = 0;   //!< setup rounds a step of the server split
    long M_rounds_lost = 0;    //!< setup rounds with replies missing

    // the episode
    State M_state = WAITING_FIRST_SIGHT;
    long M_index = 0; //!< the current (or next) episode's number
    long M_done = 0;
    long M_abandoned = 0; //!< episodes given up by abandonEpisode()
    long M_recorded = 0;  //!< the number of the episode recorded last (0: none)
    Round M_round;
    GameTime M_start_time;      //!< when the setup took effect
    GameMode M_mode_at_start;   //!< the play mode when the setup took effect
    long M_last_seen_cycle = 0; //!< the cycle of the episode's last see_global
    long M_unobserved = 0;      //!< cycles of the episode no see_global showed
    Vector2D M_exit;            //!< where the ball first left the field in this episode (NaN: not known)
    long M_exit_cycle = -1;     //!< the cycle of the observation that showed it; -1: it has not left
    Vector2D M_setup_ball_pos;
    Vector2D M_setup_ball_vel;
    std::vector< EpisodeValue > M_setup_values;
    std::size_t M_setup_value_count = 0;
    //! the texts of the setup's commands as the trainer formatted them, each ended by a NUL: a round sends them again
    std::string M_setup_texts;
    std::vector< SetupPlacement > M_setup_placed; //!< the players the setup moved
    SideID M_our_side = LEFT;

    // the players asked for (--wait_players), once the names are asked for
    int M_short_sights = 0; //!< see_globals in a row that did not show them all
    //! each side's uniform numbers (bit u for number u) at the last see_global that showed them all
    unsigned M_roster[2] = { 0, 0 };
    //! the episode ended while some were missing: its end waits for them (WAITING_RETURN)
    bool M_held = false;
    std::size_t M_end_outcome = 0; //!< the outcome (summary index) of the episode that ended
    EpisodePlayer M_end_who;       //!< and who decided it
    Vector2D M_end_ball;           //!< where the ball was then

    EpisodeView M_view;
    GlobalWorldModel::PlayerPtrCont M_kickable;
    EpisodeRecord M_record;

public:
    //! the drill is not owned and must outlive the trainer
    explicit EpisodeTrainer( Drill & drill );
    ~EpisodeTrainer() override;

    Drill & drill() { return M_drill; }

    using SoccerAgent::init;

    /*!
      \brief attaches the client and takes the options as they are, for a
      run without a command line (the Python module, the learning
      environment): what init() with a command line does once it has read
      it.  A value that check() refuses is reported ("episode: ***ERROR***
      " and the message) and the trainer does not start.
      \return false when the run cannot start
    */
    bool init( BasicClient * client, const TrainerOptions & trainer, const EpisodeOptions & episode );

    //! the run's options (final once init() has returned)
    const EpisodeOptions & options() const { return M_options; }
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

    //! how the run ended (final once finishRun() has run; a signal leaves it NONE or SERVER)
    RunEnd runEnd() const { return M_run_end; }

    /*!
      see_globals in a row that a player asked for (--wait_players) is
      missing from before it counts as gone.  A player that leaves the
      real server's field (its (bye), or a dead process that the server's
      sends can no longer reach) does not come back unless it connects
      again, so its absence goes on; a lost datagram takes a whole
      see_global away and hides nobody.  Only a damaged datagram that
      still reads as a see_global, its player list cut short, hides
      players, and each such datagram is a fault of its own: with a share
      p of them damaged, ten in a row come once in 1/p^10 see_globals
      (p = 0.2, the stand-in's heaviest faults in the tests: once in
      10^7 cycles, some 1600 games).  Ten see_globals are a second of a
      normal server's time; the episode under way is not recorded either
      way, so noticing later costs that second and nothing else.
    */
    static constexpr int LEAVING_SIGHTS = 10;

    //! what runStatus() gives for a run that ended before the episodes asked for
    static constexpr int STATUS_SHORT = 3;
    //! what runStatus() gives when the results file or the picture could not be written
    static constexpr int STATUS_WRITE_ERROR = 4;

    /*!
      \brief 0 for a run that did what was asked (the episodes asked for,
      or until the server ended a run without a number of episodes, or
      until stop()); STATUS_SHORT when it ended before (the game over, a
      silent server, a setup that never took, a mistake of the drill);
      STATUS_WRITE_ERROR when a results file or the picture could not be
      written.  Final once finishRun() has run.
    */
    int runStatus() const { return M_run_status; }

    //! whether an episode is under way (set up and being watched)
    bool episodeRunning() const { return M_state == RUNNING; }
    //! the number of the episode under way, or being set up, or last ended (from 1; 0 before any)
    long episodeIndex() const { return M_index; }
    //! the episode under way as its outcome tests see it (after its end: as it ended)
    const EpisodeView & episodeView() const { return M_view; }
    //! the record of the episode that ended last (empty before one)
    const EpisodeRecord & lastRecord() const { return M_record; }
    //! episodes given up by abandonEpisode()
    long episodesAbandoned() const { return M_abandoned; }

    /*!
      \brief gives the episode under way up without a record, and sets
      the next one up at once (from outside the trainer's callbacks, for
      a caller that drives the loop itself, such as a learning
      environment whose user resets before the episode's end).  The given
      up episode does not count towards --episodes.
      \return false (nothing done) when no episode is under way
    */
    bool abandonEpisode();

    //! setup rounds that failed and were sent again (lost datagrams, steps of the server)
    long setupsSentAgain() const { return M_rounds_split + M_rounds_lost; }

    //! why the run ended early or failed ("cannot write [PATH]: ..."); empty otherwise
    const std::string & endCause() const { return M_end_cause; }

    //! the line that said so: "episode: ***ERROR*** " and endCause(); empty otherwise
    std::string endMessage() const;

    //! why init() refused to start the run (a bad option, a file that cannot be written ...); empty otherwise
    const std::string & startError() const { return M_start_error; }

    /*!
      \brief ends the run at once for a mistake of the drill (a value named
      like a fixed column, a draw between bounds that are not finite): the
      line "episode: ***ERROR*** " text, and runStatus() STATUS_SHORT.
    */
    void drillError( const std::string & text );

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
    ParamMap * scenarioOptions() override { return &M_option_map; }
    void onSeeGlobal() override;
    void onReply( const char * msg ) override;

private:
    //! checks the options, prepares the drill and the run; false: the trainer does not start
    bool prepareRun();
    //! reports why the options cannot be used and stops the client; false
    bool refuseOptions( const OptionError & error );
    void askNames();
    void resolveSides();
    void beginSetup();
    //! opens the results and trajectories files once the server has taken the trainer; false ends the run
    bool openResults();
    bool openTrajectories();
    /*!
      \brief whether the field shows the players asked for (--wait_players)
      \param shortage what is missing, when it does not
    */
    bool fieldReady( std::string * shortage ) const;
    //! the players asked for of the left (0) and the right (1) side, as the team names place our team
    void playersAsked( int asked[2] ) const;
    //! the uniform numbers (bit u for number u) of each side's players on the field now
    void playersOnField( unsigned on_field[2] ) const;
    /*!
      \brief follows the players asked for, at each see_global once the
      names are asked for: a player missing from LEAVING_SIGHTS in a row
      ends the run (endRun())
      \return false when it ended the run
    */
    bool watchPlayers();
    //! "player 3 of the left team [NAME] has left the field", for each short side's missing players
    std::string leavers() const;
    //! the number of the episode under way (being watched, or ended and waiting for its players); 0: none
    long episodeUnderWay() const;
    //! starts the bookkeeping of the round with that number
    void openRound( int number );
    //! a new round: the setup's commands (or the names request) go out again
    void sendRound();
    //! a see_global while a round is open: whether it held, failed, or is still open
    enum Verdict { OPEN, HELD, FAILED };
    Verdict judgeRound();
    //! the episode has been set up as the round shows
    void startEpisode();
    /*!
      \brief ends the run for good, for a reason that makes it fail or end
      short: one error line, nothing more is set up, the trainer leaves
      the server
    */
    void endRun( RunEnd end, const std::string & message );
    void observe();
    //! the episode ends with the outcome (summary index): recorded now, or once the players asked for are back
    void endEpisode( std::size_t outcome, const EpisodePlayer & who );
    //! writes the record of the episode that ended (endEpisode()), and sets the next one up
    void recordEpisode();

    /*!
      \brief sends one command of a drill: send() gives it to the agent
      (one of its do* operations, or sendCommand()).  A command of a setup
      (keep) is kept as the text the agent formatted, for the rounds that
      send it again, and its reply is waited for.
    */
    template < typename Send >
    bool sendDrillCommand( bool keep, Send send );
    /*!
      \brief the name of the team a command for player unum of the side
      goes to; null when the run has ended, or (reported: the player is not
      "what") when no team is on that side
    */
    const std::string * drillTeam( SideID side, int unum, const char * what ) const;
    void recordValue( std::string_view name, double value );
    void trackPlayer( SideID side, int unum );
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
