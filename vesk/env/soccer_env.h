// -*-c++-*-

/*!
  \file soccer_env.h
  \brief A learning environment: an episode trainer running a drill and
  one player client per controlled player, stepped in lockstep with a
  synchronous server.
*/

#ifndef VESK_ENV_SOCCER_ENV_H
#define VESK_ENV_SOCCER_ENV_H

#include <vesk/client/basic_client.h>
#include <vesk/common/types.h>
#include <vesk/env/player_view.h>
#include <vesk/episode/episode_options.h>
#include <vesk/results/episode_record.h>
#include <vesk/trainer/trainer_config.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct pollfd;

namespace vesk {

class Drill;
class EpisodeTrainer;
class GlobalWorldModel;
class GlobalPlayerObject;
class PlayerClient;

//! one controlled player: its side and whether it registers as the goalie
struct EnvAgent {
    SideID side = LEFT;
    bool goalie = false;
};

/*!
  \struct EnvAction
  \brief what one controlled player does in one cycle.

  The low-level kinds carry the command's arguments (each clamped to the
  server's range: dash power and direction, turn moment, kick power and
  direction, tackle direction, catch direction); the high-level ones are
  computed from the trainer's exact world model.
*/
struct EnvAction {
    enum Kind {
        NOOP = 0,     //!< nothing
        DASH,         //!< arg1 power, arg2 direction (degrees, relative to the body)
        TURN,         //!< arg1 moment (degrees)
        KICK,         //!< arg1 power, arg2 direction (degrees, relative to the body)
        TACKLE,       //!< arg1 direction (degrees, relative to the body)
        CATCH,        //!< arg1 direction (degrees, relative to the body); a goalie's catch
        DASH_FORWARD, //!< a dash at full power straight ahead
        TURN_LEFT,    //!< a turn of -30 degrees
        TURN_RIGHT,   //!< a turn of +30 degrees
        KICK_TO_GOAL, //!< a kick at full power towards the centre of the opponent goal
        DASH_TO_BALL, //!< a turn towards where the ball will be, or a dash at full power when facing it
        KINDS
    };
    int kind = NOOP;
    double arg1 = 0.0;
    double arg2 = 0.0;
};

//! how observations give positions
enum class EnvFrame {
    ABSOLUTE, //!< the server's frame (the left team's), for every agent
    RELATIVE, //!< centred on the agent, x along its body; velocities and bodies turned the same way
};

/*!
  \struct EnvConfig
  \brief what an environment connects to and how it runs its episodes.

  The trainer's and the episode layer's options are their own structs,
  filled and checked as everywhere else; the environment sets some of
  them itself (see trainerOptions(), episodeOptions()).  The rest are the
  environment's own, listed with their rules in table() (the agents and
  the frame are structured and set directly).
*/
struct EnvConfig {
    /*!
      the trainer: host, port (its own port), version; its team is the left
      team, its eye and ear are always on and its server_wait_seconds
      follows the environment's
    */
    TrainerOptions trainer;
    /*!
      the episodes: episodes (0: until closed), cycle_limit, seed, the
      files; progress is off, and wait_players and wait_seconds follow
      the agents and reset_seconds
    */
    EpisodeOptions episode;
    int player_port = 6000;
    std::string team_left = "MORVEL";
    std::string team_right = "RIVALS";
    std::vector< EnvAgent > agents;
    double think_timeout = 1.25;      //!< seconds the server waits for a (done): rcssserver's 1.25
    double late_margin = 0.1;         //!< a step later than think_timeout - late_margin after its observation is late
    double server_wait_seconds = 5.0; //!< longest silence of the server, and longest registration
    double reset_seconds = 30.0;      //!< longest wait for an episode to start
    int wait_ours = -1;   //!< players of the left team the field must show before the first episode; -1: the agents
    int wait_theirs = -1; //!< of the right team; -1: the agents
    double player_version = 19.0;
    EnvFrame frame = EnvFrame::ABSOLUTE;
    bool quiet = true; //!< the clients' logs off (warnings and errors stay)

    EnvConfig();

    //! the environment's own options, with what a good value of each is
    static const OptionTable< EnvConfig > & table();

    //! what is wrong, the first thing found: the agents, the environment's own options, then the trainer's and the episodes'
    OptionError check() const;

    //! the trainer's options the environment runs with
    TrainerOptions trainerOptions() const;

    //! the episode options it runs with, for that many agents on each side
    EpisodeOptions episodeOptions( int left_agents, int right_agents ) const;
};

/*!
  \class SoccerEnv
  \brief an environment for learning: the drill's episodes, observed
  through the trainer's world model and acted in by player clients.

  The server must run in synchronous mode: every step of the environment
  is then exactly one step of the server.  reset() runs until the next
  episode has started and its first observation is in; step() sends each
  controlled player's action for the cycle that observation showed, answers
  the players' (think) with (done), and returns when the next step's
  see_global (with the episode layer's outcome tests applied) and every
  player's messages of that step are in.

  Single-threaded.  The environment has no thread of its own: reset() and
  step() run the loop on the caller's thread (poll() over the trainer's
  and the players' sockets) until their condition holds, and return.
  Between two calls nothing runs, and a synchronous server waits for the
  players' (done)s, so an action can only be executed in the cycle whose
  observation it answered, and an episode can never end or begin while
  the caller decides; there is no handshake to get wrong, no lock, and
  nothing to stop.  (A loop thread would have to hand every step across
  and could not keep the server waiting any better.)  A caller that
  thinks for longer than the server waits (rcssserver: 1.25 s, after 20
  such cycles in a row it exits) is detected: the next step() sends no
  action, catches up with the server and says so (late(), missedSteps()).

  After open() no step allocates on the heap: the poll set, the
  observation layout and the records are reused.

  Failures are reported, not thrown: false, error() holds one line.
*/
class SoccerEnv {
public:
    //! where the environment stands
    enum class Phase {
        CLOSED,   //!< not opened, or closed
        OPEN,     //!< connected; no episode yet
        RUNNING,  //!< an episode is under way and its observation is in
        ENDED,    //!< the episode ended with the last step: reset() next
        FINISHED, //!< every episode asked for has been played
        FAILED,   //!< the server went away, or a wait ran out (error())
    };

    //
    // the observation's layout (float32 values)
    //

    //! values of one player's block
    static constexpr int PLAYER_BLOCK = 10;
    //! in a player block: 0 present, 1 x, 2 y, 3 vx, 4 vy, 5 cos body, 6 sin body, 7 stamina, 8 kickable, 9 goalie
    enum PlayerField { P_PRESENT, P_X, P_Y, P_VX, P_VY, P_COS_BODY, P_SIN_BODY, P_STAMINA, P_KICKABLE, P_GOALIE };
    static constexpr int HEAD = 2;        //!< 0 the episode's cycles, 1 the play mode
    static constexpr int BALL = HEAD;     //!< 2..5: ball x, y, vx, vy
    static constexpr int SELF = BALL + 4; //!< the agent's own block
    static constexpr int TEAMMATES =
        SELF + PLAYER_BLOCK; //!< 10 blocks: teammates by uniform number, the agent left out
    static constexpr int OPPONENTS = TEAMMATES + 10 * PLAYER_BLOCK; //!< 11 blocks: opponents by uniform number
    static constexpr int OBSERVATION_SIZE = OPPONENTS + 11 * PLAYER_BLOCK;

    //! the view: 0 steps since the see message (-1: none), 1..3 ball seen, distance, direction, then 10 teammates and 11 opponents (seen, distance, direction)
    static constexpr int VIEW_BALL = 1;
    static constexpr int VIEW_TEAMMATES = VIEW_BALL + 3;
    static constexpr int VIEW_OPPONENTS = VIEW_TEAMMATES + 10 * 3;
    static constexpr int VIEW_SIZE = VIEW_OPPONENTS + 11 * 3;

private:
    struct Agent;
    class Trainer;

    EnvConfig M_config;
    Phase M_phase = Phase::CLOSED;
    std::string M_error;

    std::unique_ptr< Trainer > M_trainer;
    BasicClient M_trainer_client;
    std::vector< std::unique_ptr< Agent > > M_agents;
    std::vector< struct pollfd > M_poll;

    // the trainer's time-outs, as BasicClient::run() gives them
    std::chrono::steady_clock::time_point M_trainer_tick;
    int M_trainer_timeouts = 0;
    long M_trainer_waited = 0;

    // the step under way
    long M_steps = 0; //!< synchronised steps since open()
    std::chrono::steady_clock::time_point M_synced_at;
    long M_env_episode = 0; //!< the episode the agents act in (0: none)
    bool M_terminated = false;
    bool M_truncated = false;
    bool M_late = false;
    long M_missed = 0; //!< server steps of the last step() that had no action of the agents
    long M_late_steps = 0;
    long M_skipped_episodes = 0; //!< episodes that ended on their first see_global: no step in them
    long M_abandoned = 0;
    EpisodeRecord M_record; //!< the episode that ended last

public:
    //! the drill is not owned and must outlive the environment
    explicit SoccerEnv( Drill & drill );
    ~SoccerEnv();

    SoccerEnv( const SoccerEnv & ) = delete;
    SoccerEnv & operator=( const SoccerEnv & ) = delete;

    //! the configuration; changes count only before open()
    EnvConfig & config() { return M_config; }
    const EnvConfig & config() const { return M_config; }

    /*!
      \brief registers the players (left ones first, then right ones) and
      then the trainer, and waits until the server has taken them all and
      runs in synchronous mode
    */
    bool open();

    //! runs until the next episode has started and its first observation is in
    bool reset();

    /*!
      \brief one cycle: the agents' actions (one per agent, in the order of
      agent()), then the next step's observation
    */
    bool step( const EnvAction * actions, std::size_t count );

    //! the players and the trainer leave the server
    void close();

    Phase phase() const { return M_phase; }
    const std::string & error() const { return M_error; }

    //
    // the last reset() or step()
    //

    bool terminated() const { return M_terminated; }
    bool truncated() const { return M_truncated; }
    //! the step came later than the server waits: its actions were not sent
    bool late() const { return M_late; }
    long missedSteps() const { return M_missed; }
    long lateSteps() const { return M_late_steps; }
    //! the record of the episode that ended last (the outcome: record().outcome)
    const EpisodeRecord & record() const { return M_record; }
    long skippedEpisodes() const { return M_skipped_episodes; }
    long abandonedEpisodes() const { return M_abandoned; }
    //! the episode under way (or just ended), from 1
    long episode() const { return M_env_episode; }
    long episodesDone() const;
    //! steps of the episode so far (the episode's first observation: 1)
    long episodeSteps() const;
    //! steps since open() that every client took part in
    long steps() const { return M_steps; }

    //
    // the agents and the observations
    //

    std::size_t agentCount() const { return M_agents.size(); }
    SideID agentSide( std::size_t i ) const;
    int agentUnum( std::size_t i ) const;
    PlayerClient & player( std::size_t i );
    const PlayerClient & player( std::size_t i ) const;

    //! the trainer's world model
    const GlobalWorldModel & world() const;
    //! the episode trainer that runs the drill (made with the environment, started by open())
    EpisodeTrainer & trainer();

    //! writes agent i's observation (OBSERVATION_SIZE values)
    void writeObservation( std::size_t i, float * out ) const;
    //! writes agent i's own view from its last see message (VIEW_SIZE values)
    void writeView( std::size_t i, float * out ) const;
    //! the player i's view, as its last see message shows it
    const PlayerView & view( std::size_t i ) const;

private:
    bool fail( const std::string & text );
    void pollOnce( int timeout_ms );
    //! handles every pending datagram without waiting
    void drain() { pollOnce( 0 ); }
    //! whether every client has reached the step after the last synchronised one
    bool stepComplete() const;
    //! waits until stepComplete(); false on a time-out or a dead server
    bool waitStep( double seconds );
    //! takes the completed step as the synchronised one
    void markSynced();
    //! answers every pending think with done
    void answerThinks();
    //! agent i's action, sent as its commands within the server's ranges
    void apply( std::size_t i, const EnvAction & action );
    //! the trainer's session has ended: the phase and error that follow
    bool trainerGone();
    //! every episode asked for has been recorded
    bool allPlayed() const;
    const GlobalPlayerObject * worldPlayer( std::size_t i ) const;
};

} // namespace vesk

#endif
