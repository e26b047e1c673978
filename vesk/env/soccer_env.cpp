// -*-c++-*-

/*!
  \file soccer_env.cpp
  \brief The learning environment: registration, lockstep stepping,
  observations and actions.
*/

#include "soccer_env.h"

#include <vesk/client/udp_socket.h>
#include <vesk/episode/drill.h>
#include <vesk/episode/episode_trainer.h>
#include <vesk/player/player_client.h>
#include <vesk/simparam/player_type.h>
#include <vesk/simparam/server_param.h>
#include <vesk/world/global_world_model.h>

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>

namespace vesk {

namespace {

// Runs an environment in which a caller drives players of a match in lockstep with the server.
// Control runs from open(), which registers the players and the trainer, through reset(), which
// waits for a fresh episode, to repeated step() calls and at last close(). A step applies one
// action per agent, answers the pending thinks and waits until each agent has a new one; the think
// counts kept per agent tell when a step is complete and whether the server went on alone. The
// watched trainer supplies the global world model and the record of the ended episode. M_phase
// decides which calls are allowed, and observations are written as flat float arrays from the
// world model or from a player's own see message.
typedef std::chrono::steady_clock Clock;

double
seconds_since( const Clock::time_point & t )
{
    return std::chrono::duration< double >( Clock::now() - t ).count();
}

// The upper bound is applied last. A NaN passes through unchanged, because its comparisons are
// false, so apply() has to reject such values before they come here.
double
clamp_to( const double v, const double lo, const double hi )
{
    return std::min( std::max( v, lo ), hi );
}

// Default stream formatting keeps messages short: 30.0 becomes "30" and 0.5 stays "0.5", where
// std::to_string would print six decimals.
std::string
number_text( const double v )
{
    std::ostringstream os;
    os << v;
    return os.str();
}

} // namespace

//
// the configuration
//

EnvConfig::EnvConfig()
{
    // Zero sets no limit on the run: allPlayed() compares the episode count only when this number
    // is above 0.
    episode.episodes = 0;
    episode.progress = "off";
}

// The table is built on the first call and shared by all configurations. It holds member pointers,
// not values, so one table serves each EnvConfig object.
const OptionTable< EnvConfig > &
EnvConfig::table()
{
    typedef EnvConfig C;
    static const OptionTable< EnvConfig > s_table = {
        { "player_port", "", "the server's player port.", "from 1 to 65535", &C::player_port },
        { "team_left", "", "the name of the left team, the trainer's.",
          "one word without spaces, parentheses or quotes", &C::team_left },
        { "team_right", "", "the name of the right team.", "one word without spaces, parentheses or quotes",
          &C::team_right },
        { "think_timeout", "", "seconds the server waits for a (done).", "more than late_margin", &C::think_timeout },
        { "late_margin", "", "a step later than think_timeout - late_margin after its observation is late.",
          "0 or more", &C::late_margin },
        { "server_wait_seconds", "", "longest silence of the server, and longest registration, in seconds.",
          "from 1 to 86400", &C::server_wait_seconds },
        { "reset_seconds", "", "longest wait for an episode to start, in seconds.", "more than 0", &C::reset_seconds },
        { "wait_ours", "", "players of the left team the field must show first; -1: the agents.", "-1 to 11",
          &C::wait_ours },
        { "wait_theirs", "", "players of the right team the field must show first; -1: the agents.", "-1 to 11",
          &C::wait_theirs },
        { "player_version", "", "protocol version of the players.", "from 1 to below 100", &C::player_version },
        { "quiet", "", "the clients' logs off (warnings and errors stay).", "on or off", &C::quiet },
    };
    return s_table;
}

// Reports the first rule broken, the agent list before the single options. The later checks build
// on it: the agents counted per side here are handed to episodeOptions() at the end. The bound of
// 11 per side also limits open() to 22 players, which its fixed poll array relies on.
OptionError
EnvConfig::check() const
{
    OptionError e;
    e.option = "agents";
    if ( agents.empty() )
    {
        e.message = "no agents: an environment controls at least one player";
        return e;
    }
    // Index 0 is the left side and 1 the right, the same order as the two arguments of
    // episodeOptions().
    int count[2] = { 0, 0 };
    int goalies[2] = { 0, 0 };
    for ( const EnvAgent & a : agents )
    {
        if ( a.side != LEFT && a.side != RIGHT )
        {
            e.message = "an agent's side must be left or right";
            return e;
        }
        const int s = ( a.side == LEFT ? 0 : 1 );
        ++count[s];
        if ( a.goalie ) ++goalies[s];
    }
    if ( count[0] > 11 || count[1] > 11 || goalies[0] > 1 || goalies[1] > 1 )
    {
        e.message = "a side has at most 11 agents, one of them the goalie";
        return e;
    }

    const OptionTable< EnvConfig > & t = table();
    if ( player_port < 1 || player_port > 65535 ) return t.mustBe( "player_port", std::to_string( player_port ) );
    for ( const auto & team :
          { std::make_pair( "team_left", &team_left ), std::make_pair( "team_right", &team_right ) } )
    {
        if ( ! TrainerOptions::plainWord( *team.second ) )
        {
            return t.mustBe( team.first, "[" + *team.second + "]" );
        }
    }
    // The comparison is negated so that a NaN is refused as well: every ordered comparison with
    // NaN is false, and a plain late_margin < 0.0 would let it through. Infinity passes the
    // comparison and needs the isfinite test. The checks of the other floating-point options are
    // written in the same way.
    if ( ! ( late_margin >= 0.0 ) || ! std::isfinite( late_margin ) )
    {
        return t.mustBe( "late_margin", optionNumberText( late_margin ) );
    }
    if ( ! ( think_timeout > late_margin ) || ! std::isfinite( think_timeout ) )
    {
        return t.mustBe( "think_timeout", optionNumberText( think_timeout ) );
    }
    if ( ! ( server_wait_seconds >= 1.0 && server_wait_seconds <= 86400.0 ) )
    {
        return t.mustBe( "server_wait_seconds", optionNumberText( server_wait_seconds ) );
    }
    if ( ! ( reset_seconds > 0.0 ) || ! std::isfinite( reset_seconds ) )
    {
        return t.mustBe( "reset_seconds", optionNumberText( reset_seconds ) );
    }
    if ( wait_ours < -1 || wait_ours > 11 ) return t.mustBe( "wait_ours", std::to_string( wait_ours ) );
    if ( wait_theirs < -1 || wait_theirs > 11 ) return t.mustBe( "wait_theirs", std::to_string( wait_theirs ) );
    if ( ! ( player_version >= 1.0 && player_version < 100.0 ) )
    {
        return t.mustBe( "player_version", optionNumberText( player_version ) );
    }
    // The derived options are checked, not the raw members, so the trainer is judged on the values
    // that open() will give it.
    return EpisodeOptions::check( trainerOptions(), episodeOptions( count[0], count[1] ) );
}

// Works on a copy, so the configured trainer options stay as they were. The team name, both senses
// and the waiting time are overridden whatever the member holds. The wait is rounded to whole
// seconds, 2.5 becoming 3, and fits an int because check() limits it to 86400.
TrainerOptions
EnvConfig::trainerOptions() const
{
    TrainerOptions o = trainer;
    o.team_name = team_left;
    o.use_eye = true;
    o.use_ear = true;
    o.server_wait_seconds = static_cast< int >( std::lround( server_wait_seconds ) );
    return o;
}

// Completes the episode options with what depends on the agents. A wait of -1 stands for the
// number of agents on that side: with 3 left agents, wait_ours -1 gives 3, while wait_ours 0 waits
// for nobody. The start wait is at least one second, so a reset_seconds of 0.2 still gives 1.0.
EpisodeOptions
EnvConfig::episodeOptions( const int left_agents, const int right_agents ) const
{
    EpisodeOptions o = episode;
    o.progress = "off";
    o.quiet = o.quiet || quiet;
    o.wait_players.first = ( wait_ours >= 0 ? wait_ours : left_agents );
    o.wait_players.second = ( wait_theirs >= 0 ? wait_theirs : right_agents );
    o.wait_seconds = std::max( 1.0, reset_seconds );
    return o;
}

//
// the parts
//

struct SoccerEnv::Agent {
    EnvAgent wanted;
    PlayerClient client;
    long think_at_sync = 0; //!< the client's thinks when its last think was answered
    long think_at_obs = 0;  //!< the client's thinks at the last synchronised step
    mutable PlayerView view;
    mutable long view_see_time = -2; //!< the see message the view was read from
};

/*!
  The episode trainer, watched: which episode ended at which see_global,
  with its record kept for the environment.
*/
class SoccerEnv::Trainer : public EpisodeTrainer {
public:
    // Counts the see_global messages handled. It is raised after the base class has done its work,
    // so a value above 0 tells open() that one has been processed to its end.
    long sights = 0;
    PlayMode play_mode = PM_Null;
    long watched = 0; //!< the episode the agents act in
    // Raised in onSeeGlobal() and lowered by step() once the record is taken, or by reset() when a
    // new episode is watched.
    bool watched_ended = false;
    EpisodeRecord watched_record;

    explicit Trainer( Drill & drill )
        : EpisodeTrainer( drill )
    { }

protected:
    // Wraps the base handler to notice the end of the watched episode. The done count is read
    // before and after the call, since the base handler is where an episode can finish and the
    // next one be prepared.
    void onSeeGlobal() override
    {
        // the play mode this see_global shows (the replies to the next
        // setup's commands may change the world model's before the step)
        play_mode = world().gameMode().getServerPlayMode();
        const long done_before = episodesDone();
        EpisodeTrainer::onSeeGlobal();
        ++sights;
        // The index test keeps out the end of an episode the agents were not acting in, such as
        // one that finished while reset() was still waiting. Before the first reset() watched is 0
        // and nothing is recorded.
        if ( episodesDone() > done_before && watched > 0 && lastRecord().index == watched )
        {
            // The record is copied because lastRecord() can move on to a later episode before
            // step() reads it.
            watched_ended = true;
            watched_record = lastRecord();
        }
    }
};

//
// the environment
//

SoccerEnv::SoccerEnv( Drill & drill )
    : M_trainer( new Trainer( drill ) )
{ }

SoccerEnv::~SoccerEnv()
{
    close();
}

// Stores the reason, prints it and moves to FAILED. It returns false in every case so that callers
// can write "return fail( ... )". The phase is lasting: close() leaves it in place, and reset()
// then returns false with M_error untouched.
bool
SoccerEnv::fail( const std::string & text )
{
    M_phase = Phase::FAILED;
    M_error = text;
    std::cerr << "env: ***ERROR*** " << text << std::endl;
    return false;
}

long
SoccerEnv::episodesDone() const
{
    return M_trainer ? M_trainer->episodesDone() : 0;
}

// Stays 0 until the first reset() has given the agents an episode, even if the trainer is already
// running one.
long
SoccerEnv::episodeSteps() const
{
    if ( ! M_trainer || M_env_episode == 0 ) return 0;
    return M_trainer->episodeView().steps();
}

SideID
SoccerEnv::agentSide( const std::size_t i ) const
{
    return M_agents[i]->client.side();
}

int
SoccerEnv::agentUnum( const std::size_t i ) const
{
    return M_agents[i]->client.unum();
}

PlayerClient &
SoccerEnv::player( const std::size_t i )
{
    return M_agents[i]->client;
}

const PlayerClient &
SoccerEnv::player( const std::size_t i ) const
{
    return M_agents[i]->client;
}

const GlobalWorldModel &
SoccerEnv::world() const
{
    return M_trainer->world();
}

EpisodeTrainer &
SoccerEnv::trainer()
{
    return *M_trainer;
}

// Registers the players one after another, then the trainer, and ends on the first synchronised
// step. Until then nobody may hold up the server, so both waiting loops keep answering the thinks
// of the players already connected. Failures after the phase check go through fail() and leave the
// environment in FAILED, with the players connected so far kept until close().
bool
SoccerEnv::open()
{
    if ( M_phase != Phase::CLOSED )
    {
        M_error = "the environment is open already";
        return false;
    }
    M_error.clear();

    const EnvConfig & c = M_config;
    if ( const OptionError e = c.check() )
    {
        return fail( e.message );
    }
    int count[2] = { 0, 0 };
    for ( const EnvAgent & a : c.agents )
    {
        ++count[a.side == LEFT ? 0 : 1];
    }

    // the players, left ones first: on rcssserver the first team to come plays left
    M_agents.clear();
    for ( const SideID side : { LEFT, RIGHT } )
    {
        for ( const EnvAgent & a : c.agents )
        {
            if ( a.side != side ) continue;
            std::unique_ptr< Agent > agent( new Agent );
            agent->wanted = a;
            if ( c.quiet ) agent->client.setLifecycleLog( nullptr );
            const std::string & team = ( side == LEFT ? c.team_left : c.team_right );
            if ( ! agent->client.connect( c.trainer.host, c.player_port, team, a.goalie, c.player_version,
                                          c.server_wait_seconds ) )
            {
                return fail( "player of " + team + ": " + agent->client.failure() );
            }
            M_agents.push_back( std::move( agent ) );
            Agent & mine = *M_agents.back();
            // the others' thinks are answered while this one registers
            const Clock::time_point start = Clock::now();
            while ( mine.client.status() == PlayerClient::Status::WAITING )
            {
                // The last entry is the player now registering; its timer runs after the reads
                // below, so a reply that has just arrived is handled before its time-out is
                // considered.
                for ( std::size_t i = 0; i + 1 < M_agents.size(); ++i )
                {
                    M_agents[i]->client.handleTimer();
                }
                // Room for the 22 players that check() allows at most. The entries are filled in
                // the order of M_agents, so index i means the same agent in both.
                struct pollfd fds[24];
                std::size_t n = 0;
                for ( const auto & ag : M_agents )
                {
                    fds[n].fd = ag->client.fd();
                    fds[n].events = POLLIN;
                    fds[n].revents = 0;
                    ++n;
                }
                ::poll( fds, n, 20 );
                for ( std::size_t i = 0; i < n; ++i )
                {
                    if ( fds[i].revents & POLLIN ) M_agents[i]->client.handleReadable();
                }
                mine.client.handleTimer();
                answerThinks();
                // Leaving the loop here is not yet an error: the player is still unregistered, and
                // the test below reports it with the client's own reason or, if there is none, as
                // a server that did not reply.
                if ( seconds_since( start ) > c.server_wait_seconds + 1.0 ) break;
                if ( BasicClient::interruptSignal() != 0 ) return fail( "interrupted" );
            }
            if ( ! mine.client.isRegistered() )
            {
                const std::string why =
                    mine.client.failure().empty() ? std::string( "no reply from the server" ) : mine.client.failure();
                return fail( "the player of " + team + " was not taken: " + why );
            }
            // The server hands out the sides, so the side is known only after registration. Going
            // on with a swapped side would mix up the agents' sides and the team names configured
            // for them.
            if ( mine.client.side() != side )
            {
                return fail( "the player of " + team + " plays on the " + sideName( mine.client.side() ) + ", not the "
                             + sideName( side )
                             + ": on rcssserver the first team to connect plays left (start the left team first)" );
            }
        }
    }

    // the trainer
    Trainer & t = *M_trainer;
    t.setSummaryStream( nullptr );
    if ( c.quiet )
    {
        t.setCommandLog( nullptr );
        t.setReplyLog( nullptr );
        t.setLifecycleLog( nullptr );
    }
    if ( ! t.init( &M_trainer_client, c.trainerOptions(), c.episodeOptions( count[0], count[1] ) ) )
    {
        return fail( "the trainer did not start: " + t.startError() );
    }
    if ( ! t.handleStart() || ! M_trainer_client.socket() )
    {
        return fail( "the trainer could not connect: " + t.registrationFailure() );
    }

    // the poll set: the trainer, then the players
    M_poll.assign( 1 + M_agents.size(), pollfd() );
    // Entry 0 belongs to the trainer and entry i + 1 to agent i. pollOnce() depends on this
    // layout, so M_agents must not change while M_poll is in use.
    M_poll[0].fd = M_trainer_client.socket()->fd();
    M_poll[0].events = POLLIN;
    for ( std::size_t i = 0; i < M_agents.size(); ++i )
    {
        M_poll[i + 1].fd = M_agents[i]->client.fd();
        M_poll[i + 1].events = POLLIN;
    }
    M_trainer_tick = Clock::now();
    M_trainer_timeouts = 0;
    M_trainer_waited = 0;

    // until the trainer is taken and watches the field, the players'
    // thinks are answered at once
    const Clock::time_point start = Clock::now();
    // Being registered is not enough: the observations and the episode logic need a world model,
    // so the loop also waits for the first see_global.
    while ( ! ( t.isRegistered() && t.sights > 0 ) )
    {
        pollOnce( 10 );
        answerThinks();
        if ( ! M_trainer_client.isServerAlive() )
        {
            return fail( "the trainer was not taken: "
                         + ( t.registrationFailure().empty() ? std::string( "the server went away" )
                                                             : t.registrationFailure() ) );
        }
        if ( seconds_since( start ) > c.server_wait_seconds + 1.0 )
        {
            return fail( "the trainer saw nothing from the server within " + number_text( c.server_wait_seconds )
                         + " s" );
        }
        if ( BasicClient::interruptSignal() != 0 ) return fail( "interrupted" );
    }
    // Tested once the trainer is registered and has seen the field. Lockstep needs a server that
    // waits for the clients' done messages, which is what waitStep() counts on.
    if ( ! ServerParam::instance().synchMode() )
    {
        return fail( "the server does not run in synchronous mode (rcssserver: server::synch_mode=true; "
                     "the stand-in: --sync): steps could not be kept in lockstep" );
    }

    // from now on every step waits for every client
    answerThinks();
    M_phase = Phase::OPEN;
    // The limit adds both times because the server may first wait out a full think_timeout for a
    // slow client. With 10 s and 30 s, a step may take up to 40 s before it counts as failed.
    if ( ! waitStep( c.think_timeout + c.server_wait_seconds ) )
    {
        return false;
    }
    markSynced();
    return true;
}

// Says goodbye for the players first and then for the trainer, while the sockets still exist, and
// only afterwards destroys the agents. The poll set is emptied with them because it holds their
// descriptors. The destructor calls this too, also for an environment that was never opened, whose
// agent list is empty.
void
SoccerEnv::close()
{
    for ( auto & a : M_agents )
    {
        if ( a->client.isRegistered() ) a->client.bye();
    }
    if ( M_trainer && M_trainer_client.isServerAlive() && M_trainer->isRegistered() )
    {
        // the trainer leaves (an episode under way is not recorded); every
        // record is in the results file already
        M_trainer->stop();
    }
    if ( M_trainer )
    {
        // the picture and the page, when asked for (a failure to write
        // them is reported on the standard error stream)
        M_trainer->finishRun();
    }
    M_agents.clear();
    M_poll.clear();
    // A failure outlives close(), so its phase and message can still be read afterwards.
    if ( M_phase != Phase::FAILED ) M_phase = Phase::CLOSED;
}

// One round of the event loop: waits up to timeout_ms for input, hands it to the trainer first and
// then to the players, and finally runs the timers. The timers run even when nothing arrived,
// since this is the only place where the clients learn of silence after open() has set up the poll
// set.
void
SoccerEnv::pollOnce( const int timeout_ms )
{
    // poll() ignores entries with a negative descriptor, so the trainer drops out while the
    // positions of the players stay the same.
    if ( M_poll[0].fd >= 0 && ! M_trainer_client.isServerAlive() )
    {
        // the trainer's session is over: its socket is not read any more
        M_poll[0].fd = -1;
    }
    for ( pollfd & p : M_poll ) p.revents = 0;
    const int ready = ::poll( M_poll.data(), M_poll.size(), timeout_ms );

    bool trainer_read = false;
    if ( ready > 0 )
    {
        // POLLERR is served like input, so that the reading call meets the pending socket error
        // and clears it. Otherwise poll() would return at once again and again.
        if ( M_poll[0].fd >= 0 && ( M_poll[0].revents & ( POLLIN | POLLERR ) ) )
        {
            M_trainer->handleMessage();
            trainer_read = true;
        }
        for ( std::size_t i = 0; i < M_agents.size(); ++i )
        {
            if ( M_poll[i + 1].revents & ( POLLIN | POLLERR ) )
            {
                M_agents[i]->client.handleReadable();
            }
        }
    }

    // the trainer's time-outs as its own loop would give them
    const Clock::time_point now = Clock::now();
    if ( trainer_read )
    {
        M_trainer_tick = now;
        M_trainer_timeouts = 0;
        M_trainer_waited = 0;
    }
    else if ( M_poll[0].fd >= 0 )
    {
        // Counts silence in whole intervals, at most one per call. With an interval of 1000 ms,
        // the second silent interval in a row reports 2 time-outs and 2000 ms; any trainer input
        // sets both back to 0. The sum is capped at the largest int before the cast.
        const long interval = M_trainer_client.intervalMSec();
        if ( now - M_trainer_tick >= std::chrono::milliseconds( interval ) )
        {
            M_trainer_tick = now;
            ++M_trainer_timeouts;
            M_trainer_waited += interval;
            M_trainer->handleTimeout( M_trainer_timeouts,
                                      static_cast< int >( std::min( M_trainer_waited, 2147483647L ) ) );
        }
    }
    for ( auto & a : M_agents )
    {
        a->client.handleTimer();
    }
}

// A step is complete when each agent holds an unanswered think newer than the last one answered.
// The count alone or the pending flag alone would not do, since both a fresh arrival and an open
// answer are needed before the next actions can be sent.
bool
SoccerEnv::stepComplete() const
{
    for ( const auto & a : M_agents )
    {
        if ( ! a->client.thinkPending() || a->client.thinkCount() <= a->think_at_sync )
        {
            return false;
        }
    }
    return true;
}

// Polls until stepComplete() holds, and returns false with phase and message set when the step
// cannot come. It sends no answers itself, so answerThinks() must have run before it, or the
// server would have nothing to go on with.
bool
SoccerEnv::waitStep( const double seconds )
{
    const Clock::time_point start = Clock::now();
    // Restarts the trainer's silence interval, so the time the caller spent between two calls is
    // not charged to the server.
    M_trainer_tick = start;
    while ( ! stepComplete() )
    {
        for ( const auto & a : M_agents )
        {
            if ( ! a->client.isRegistered() || a->client.gameOver() )
            {
                return fail( "player " + std::string( a->client.side() == LEFT ? "l" : "r" )
                             + std::to_string( a->client.unum() ) + " is off the server: "
                             + ( a->client.gameOver() ? "the game is over" : a->client.failure() ) );
            }
        }
        // With all episodes played, a finished trainer session is expected. The loop then keeps
        // waiting for the players' thinks, so the final step can still return its result, and
        // reset() reports the end of the run later.
        if ( ! M_trainer_client.isServerAlive() && ! allPlayed() )
        {
            // a drill that stops the run at the end of the watched episode
            // has said goodbye already: the step ended that episode
            if ( M_trainer->watched_ended ) return true;
            return trainerGone();
        }
        const double left = seconds - seconds_since( start );
        if ( left <= 0.0 )
        {
            return fail( "no step of the server within " + number_text( seconds ) + " s" );
        }
        if ( BasicClient::interruptSignal() != 0 )
        {
            return fail( "interrupted" );
        }
        // Rounded up so that a rest of 0.4 ms waits 1 ms rather than spinning with a zero timeout.
        // The cap of 50 ms bounds how long an interrupt or a lost player goes unnoticed.
        pollOnce( static_cast< int >( std::min( 50.0, std::ceil( left * 1000.0 ) ) ) );
    }
    return true;
}

// Runs after a successful waitStep() and fixes the point the next step is measured from: the think
// counts that belong to this observation and the time it became available.
void
SoccerEnv::markSynced()
{
    // The players' thinks of this step came after the trainer's
    // see_global of it (both servers send it first): what is pending on
    // the trainer's socket now holds that see_global.
    drain();
    for ( auto & a : M_agents )
    {
        a->think_at_obs = a->client.thinkCount();
    }
    ++M_steps;
    M_synced_at = Clock::now();
}

// Lets the server go on. Only a pending think is answered, but the count is recorded for each
// agent, so stepComplete() accepts nothing that arrived before this call.
void
SoccerEnv::answerThinks()
{
    for ( auto & a : M_agents )
    {
        if ( a->client.thinkPending() ) a->client.done();
        a->think_at_sync = a->client.thinkCount();
    }
}

bool
SoccerEnv::allPlayed() const
{
    return M_trainer->runEnd() == EpisodeTrainer::RunEnd::EPISODES
           || ( M_config.episode.episodes > 0 && M_trainer->episodesDone() >= M_config.episode.episodes );
}

// Sorts out why the trainer's session is over. A run played to its end or stopped by the drill is
// FINISHED; anything else is a failure with the first reason found. It returns false in each case,
// and reset() calls it again in the FINISHED phase to renew the message.
bool
SoccerEnv::trainerGone()
{
    if ( allPlayed() )
    {
        M_phase = Phase::FINISHED;
        M_error = "all " + std::to_string( M_config.episode.episodes ) + " episodes asked for have been played";
        return false;
    }
    if ( M_trainer->stopped() )
    {
        M_phase = Phase::FINISHED;
        M_error = "the drill stopped the run";
        return false;
    }
    std::string why = M_trainer->endMessage();
    if ( why.empty() ) why = M_trainer->registrationFailure();
    if ( why.empty() ) why = "the server ended the trainer's session (the game is over, or the server fell silent)";
    return fail( why );
}

// Lets steps pass without agent actions until the trainer runs an episode the agents have not had
// yet. From RUNNING the current episode is abandoned first; from OPEN or ENDED the wait begins at
// once.
bool
SoccerEnv::reset()
{
    M_terminated = false;
    M_truncated = false;
    M_late = false;
    M_missed = 0;
    switch ( M_phase )
    {
    case Phase::CLOSED: M_error = "the environment is not open"; return false;
    case Phase::FAILED: return false;
    case Phase::FINISHED: return trainerGone();
    default: break;
    }
    Trainer & t = *M_trainer;

    if ( M_phase == Phase::RUNNING )
    {
        // given up before its end: the next one is set up at once
        if ( t.abandonEpisode() ) ++M_abandoned;
    }

    // Taken after the abandoning above, so only episodes finished during the wait count as
    // skipped. If 4 are done here and 6 when an episode starts for the agents, 2 were skipped.
    const long done_at_start = t.episodesDone();
    const Clock::time_point start = Clock::now();
    while ( true )
    {
        // The index must have grown; a running episode alone could still be the one the agents
        // already had.
        if ( t.episodeRunning() && t.episodeIndex() > M_env_episode )
        {
            break;
        }
        if ( allPlayed() || ! M_trainer_client.isServerAlive() || t.runEnd() != EpisodeTrainer::RunEnd::NONE )
        {
            M_skipped_episodes += t.episodesDone() - done_at_start;
            return trainerGone();
        }
        // Looked at between steps only, so a slow step can carry the wait beyond reset_seconds by
        // up to the limit given to waitStep().
        if ( seconds_since( start ) > M_config.reset_seconds )
        {
            return fail( "no episode started within " + number_text( M_config.reset_seconds ) + " s" );
        }
        // a step without the agents' actions
        answerThinks();
        if ( ! waitStep( M_config.think_timeout + M_config.server_wait_seconds ) )
        {
            return false;
        }
        markSynced();
    }
    // episodes that ended on their first see_global gave the agents no step
    M_skipped_episodes += t.episodesDone() - done_at_start;
    M_env_episode = t.episodeIndex();
    // From here on the trainer keeps the record of this episode when it ends; step() looks for it
    // through watched_ended.
    t.watched = M_env_episode;
    t.watched_ended = false;
    M_phase = Phase::RUNNING;
    return true;
}

// Applies one action per agent and returns after the next synchronised step. A false return means
// no step was completed, or that the run is over; a late step still returns true, with M_late set
// and its actions dropped. The result flags are cleared first, so they describe this call alone,
// even when it is refused.
bool
SoccerEnv::step( const EnvAction * actions, const std::size_t count )
{
    M_terminated = false;
    M_truncated = false;
    M_late = false;
    M_missed = 0;
    if ( M_phase != Phase::RUNNING )
    {
        // FAILED has no branch here, so M_error keeps the reason given when the failure happened.
        if ( M_phase == Phase::ENDED )
            M_error = "the episode has ended: reset() first";
        else if ( M_phase == Phase::OPEN )
            M_error = "no episode yet: reset() first";
        else if ( M_phase == Phase::CLOSED )
            M_error = "the environment is not open";
        else if ( M_phase == Phase::FINISHED )
            M_error = "all episodes asked for have been played";
        return false;
    }
    if ( count != M_agents.size() || ( count > 0 && ! actions ) )
    {
        M_error = "one action per agent: " + std::to_string( M_agents.size() ) + ", not " + std::to_string( count );
        return false;
    }

    // has the server gone on without the agents?
    M_trainer_tick = Clock::now();
    drain();
    // With a think_timeout of 10 s and a late_margin of 2 s, a call 8.5 s after the observation is
    // late: the server may stop waiting before the commands reach it.
    bool late = seconds_since( M_synced_at ) > M_config.think_timeout - M_config.late_margin;
    long before[24];
    for ( std::size_t i = 0; i < M_agents.size(); ++i )
    {
        const Agent & a = *M_agents[i];
        // The baseline is the count at the observation, not the count now, so steps the server
        // took before this call are included in delta.
        before[i] = a.think_at_obs;
        if ( a.client.thinkCount() > a.think_at_obs ) late = true;
    }

    // A late action was chosen for a state that may be gone, so none is sent for any agent. The
    // thinks are answered all the same, which brings the players back into step.
    if ( ! late )
    {
        for ( std::size_t i = 0; i < M_agents.size(); ++i )
        {
            apply( i, actions[i] );
        }
    }
    answerThinks();
    if ( ! waitStep( M_config.think_timeout + M_config.server_wait_seconds ) )
    {
        return false;
    }
    markSynced();

    // The largest advance among the agents. Observed at count 10, a normal step ends at 11 and
    // gives 1; ending at 13 gives 3, which marks the step as late even if it looked punctual
    // before the actions were sent.
    long delta = 0;
    for ( std::size_t i = 0; i < M_agents.size(); ++i )
    {
        delta = std::max( delta, M_agents[i]->client.thinkCount() - before[i] );
    }
    if ( late || delta > 1 )
    {
        M_late = true;
        M_missed = delta;
        ++M_late_steps;
    }

    Trainer & t = *M_trainer;
    // Tested before the running state, because the trainer may already be setting up the next
    // episode when this one's record is read.
    if ( t.watched_ended )
    {
        t.watched_ended = false;
        M_record = t.watched_record;
        // Exactly one of the two flags is set at an ending: running out of time truncates the
        // episode, any other outcome terminates it.
        M_truncated = ( M_record.outcome == Drill::TIME_OUT );
        M_terminated = ! M_truncated;
        M_phase = Phase::ENDED;
    }
    else if ( ! t.episodeRunning() || t.episodeIndex() != M_env_episode )
    {
        // the episode ended without a record (the drill stopped the run)
        if ( ! M_trainer_client.isServerAlive() || t.runEnd() != EpisodeTrainer::RunEnd::NONE )
        {
            return trainerGone();
        }
    }
    return true;
}

//
// actions
//

void
SoccerEnv::apply( const std::size_t i, const EnvAction & action )
{
    // Both arguments are tested whatever the kind, so an action with a NaN in an argument it does
    // not use is dropped too. clamp_to() would pass a NaN on to the server command.
    if ( ! std::isfinite( action.arg1 ) || ! std::isfinite( action.arg2 ) )
    {
        return;
    }
    const ServerParam & sp = ServerParam::instance();
    PlayerClient & p = M_agents[i]->client;
    const GlobalWorldModel & w = world();
    const GlobalPlayerObject * me = worldPlayer( i );

    switch ( action.kind )
    {
    case EnvAction::NOOP: break;
    case EnvAction::DASH:
        p.dash( clamp_to( action.arg1, sp.minDashPower(), sp.maxDashPower() ),
                clamp_to( action.arg2, sp.minDashAngle(), sp.maxDashAngle() ) );
        break;
    case EnvAction::TURN: p.turn( clamp_to( action.arg1, sp.minmoment(), sp.maxmoment() ) ); break;
    case EnvAction::KICK:
        p.kick( clamp_to( action.arg1, sp.minpower(), sp.maxpower() ),
                clamp_to( action.arg2, sp.minmoment(), sp.maxmoment() ) );
        break;
    case EnvAction::TACKLE: p.tackle( clamp_to( action.arg1, sp.minmoment(), sp.maxmoment() ) ); break;
    case EnvAction::CATCH: p.goalieCatch( clamp_to( action.arg1, sp.minCatchAngle(), sp.maxCatchAngle() ) ); break;
    case EnvAction::DASH_FORWARD: p.dash( sp.maxDashPower(), 0.0 ); break;
    // Directions grow clockwise, so a negative moment turns to the left.
    case EnvAction::TURN_LEFT: p.turn( -30.0 ); break;
    case EnvAction::TURN_RIGHT: p.turn( 30.0 ); break;
    case EnvAction::KICK_TO_GOAL:
        // The player's position comes from the trainer's view of the field. When it is not shown
        // there, no command is sent and the agent idles for this step.
        if ( me )
        {
            // The centre of the opponents' goal in the server's frame: the left team attacks
            // towards positive x, the right team towards negative x.
            const Vector2D goal( p.side() == LEFT ? ServerParam::DEFAULT_PITCH_LENGTH * 0.5
                                                  : -ServerParam::DEFAULT_PITCH_LENGTH * 0.5,
                                 0.0 );
            // A kick direction is relative to the body. A goal at 10 degrees seen from a body
            // facing -20 gives 30; normalizing keeps a difference across the 180-degree line
            // small.
            const double dir = AngleDeg::normalize( ( goal - me->pos() ).direction().degree() - me->body().degree() );
            p.kick( sp.maxpower(), clamp_to( dir, sp.minmoment(), sp.maxmoment() ) );
        }
        break;
    case EnvAction::DASH_TO_BALL:
        if ( me )
        {
            // Aims where the ball will be after one more move at its present velocity, not where
            // it is now.
            const Vector2D target = w.ballPos() + w.ballVel();
            const double diff =
                AngleDeg::normalize( ( target - me->pos() ).direction().degree() - me->body().degree() );
            // Turning and dashing exclude each other within a step. Small errors are accepted, and
            // within 0.5 m the agent dashes whatever the angle, since the direction to so near a
            // point swings too much to chase.
            if ( std::fabs( diff ) > 10.0 && me->pos().distance( target ) > 0.5 )
            {
                // the turn that reaches the direction at the player's speed
                const PlayerType & type = p.playerType();
                // A moving player turns by less than the moment it gives, so the moment is scaled
                // up. With an inertia of 5 and a speed of 0.4 the factor is 3, and a turn of 30
                // degrees asks for 90. Beyond the server's limit the rest of the turn is left to
                // later steps.
                const double moment = diff * ( 1.0 + type.inertiaMoment() * me->vel().length() );
                p.turn( clamp_to( moment, sp.minmoment(), sp.maxmoment() ) );
            }
            else
            {
                p.dash( sp.maxDashPower(), 0.0 );
            }
        }
        break;
    default: break;
    }
}

//
// observations
//

const GlobalPlayerObject *
SoccerEnv::worldPlayer( const std::size_t i ) const
{
    const PlayerClient & p = M_agents[i]->client;
    // Matches by side and number together, as both teams use the same numbers. The result is null
    // when the field does not show the player, and callers have to expect that.
    for ( const GlobalPlayerObject & o : world().players() )
    {
        if ( o.side() == p.side() && o.unum() == p.unum() ) return &o;
    }
    return nullptr;
}

namespace {

//! from the server's frame into the observation's
struct Frame {
    // When false, the conversions return their input unchanged and the fields below are not used.
    bool relative = false;
    Vector2D origin;
    double cos_a = 1.0; //!< of minus the agent's body
    double sin_a = 0.0;
    double body = 0.0;

    // Moves the origin to the agent and rotates by minus its body angle, so x points ahead of it.
    // For a body at 90 degrees the cosine is 0 and the sine -1, and a point 5 m away at (0, 5)
    // becomes (5, 0).
    Vector2D pos( const Vector2D & p ) const
    {
        if ( ! relative ) return p;
        const Vector2D d = p - origin;
        return Vector2D( d.x * cos_a - d.y * sin_a, d.x * sin_a + d.y * cos_a );
    }
    // A velocity is rotated but not shifted, and the agent's own velocity is not subtracted: it is
    // the speed over the field, seen along the agent's axes.
    Vector2D vel( const Vector2D & v ) const
    {
        if ( ! relative ) return v;
        return Vector2D( v.x * cos_a - v.y * sin_a, v.x * sin_a + v.y * cos_a );
    }
    // The difference is left unnormalized; write_player() only takes its sine and cosine, which do
    // not change by full turns.
    double dir( const double d ) const { return relative ? d - body : d; }
};

// Fills one player block at out. Stamina comes from the caller because the world model's player is
// not its source here; -1 stands for unknown.
void
write_player(
    float * out, const GlobalWorldModel & w, const GlobalPlayerObject & p, const Frame & f, const double stamina )
{
    const Vector2D pos = f.pos( p.pos() );
    const Vector2D vel = f.vel( p.vel() );
    const double body = f.dir( p.body().degree() ) * M_PI / 180.0;
    out[SoccerEnv::P_PRESENT] = 1.0f;
    out[SoccerEnv::P_X] = static_cast< float >( pos.x );
    out[SoccerEnv::P_Y] = static_cast< float >( pos.y );
    out[SoccerEnv::P_VX] = static_cast< float >( vel.x );
    out[SoccerEnv::P_VY] = static_cast< float >( vel.y );
    out[SoccerEnv::P_COS_BODY] = static_cast< float >( std::cos( body ) );
    out[SoccerEnv::P_SIN_BODY] = static_cast< float >( std::sin( body ) );
    out[SoccerEnv::P_STAMINA] = static_cast< float >( stamina );
    // Measured with the untransformed positions. A shift and a rotation keep distances, so the
    // answer is the same in either frame.
    out[SoccerEnv::P_KICKABLE] = ( p.pos().distance( w.ballPos() ) <= w.kickableArea( p ) ) ? 1.0f : 0.0f;
    out[SoccerEnv::P_GOALIE] = p.goalie() ? 1.0f : 0.0f;
}

} // namespace

void
SoccerEnv::writeObservation( const std::size_t i, float * out ) const
{
    // Players not written below keep a block of zeros, and its P_PRESENT of 0 tells an absent
    // player from one standing at the origin.
    std::fill( out, out + OBSERVATION_SIZE, 0.0f );
    const GlobalWorldModel & w = world();
    const PlayerClient & client = M_agents[i]->client;
    const GlobalPlayerObject * me = worldPlayer( i );

    Frame f;
    // Without the agent on the field there is no origin to use, and the values stay in the
    // server's frame. A reader can tell from the zero P_PRESENT in the SELF block.
    if ( M_config.frame == EnvFrame::RELATIVE && me )
    {
        f.relative = true;
        f.origin = me->pos();
        f.body = me->body().degree();
        const double a = -f.body * M_PI / 180.0;
        f.cos_a = std::cos( a );
        f.sin_a = std::sin( a );
    }

    out[0] = static_cast< float >( episodeSteps() );
    out[1] = static_cast< float >( M_trainer->play_mode );
    const Vector2D ball = f.pos( w.ballPos() );
    const Vector2D ball_vel = f.vel( w.ballVel() );
    out[BALL + 0] = static_cast< float >( ball.x );
    out[BALL + 1] = static_cast< float >( ball.y );
    out[BALL + 2] = static_cast< float >( ball_vel.x );
    out[BALL + 3] = static_cast< float >( ball_vel.y );

    const double stamina_max = ServerParam::instance().staminaMax();
    if ( me )
    {
        // Given as a share of the maximum and known only from the agent's own body sense. Before
        // the first one, or without a positive maximum, it is -1 rather than a misleading 0.
        const double stamina =
            ( client.senseBodyCount() > 0 && stamina_max > 0.0 ) ? client.body().stamina() / stamina_max : -1.0;
        write_player( out + SELF, w, *me, f, stamina );
    }
    for ( const GlobalPlayerObject & o : w.players() )
    {
        // Numbers outside 1 to 11 would index beyond the blocks. The agent itself is skipped by
        // address, as it has its own block already.
        if ( o.unum() < 1 || o.unum() > 11 || &o == me ) continue;
        float * block = nullptr;
        if ( o.side() == client.side() )
        {
            // Closes the gap left by the agent's own number, so ten slots hold the other ten. For
            // agent 7, teammate 3 goes to slot 2, teammate 8 to slot 6 and teammate 11 to slot 9.
            // A player keeps its slot from step to step.
            const int slot = ( o.unum() < client.unum() ? o.unum() - 1 : o.unum() - 2 );
            if ( slot < 0 || slot >= 10 ) continue;
            block = out + TEAMMATES + slot * PLAYER_BLOCK;
        }
        else if ( o.side() != NEUTRAL )
        {
            block = out + OPPONENTS + ( o.unum() - 1 ) * PLAYER_BLOCK;
        }
        if ( block ) write_player( block, w, o, f, -1.0 );
    }
}

// Reads the see message only when asked, and keeps the result until the message time changes.
// While there is no text the parse is repeated, which leaves the view empty with a time of -1.
const PlayerView &
SoccerEnv::view( const std::size_t i ) const
{
    const Agent & a = *M_agents[i];
    if ( a.view_see_time != a.client.seeTime() || a.client.seeText().empty() )
    {
        a.view.parse( a.client.seeText(), a.client.teamName() );
        a.view_see_time = a.client.seeTime();
    }
    return a.view;
}

// Writes what the agent itself saw, in polar terms, unlike writeObservation(), which draws on the
// trainer's view. Unseen objects keep three zeros.
void
SoccerEnv::writeView( const std::size_t i, float * out ) const
{
    std::fill( out, out + VIEW_SIZE, 0.0f );
    const PlayerView & v = view( i );
    const PlayerClient & client = M_agents[i]->client;
    // A first value of -1 marks that nothing has been seen yet; otherwise it holds the age of the
    // view in cycles, 0 being fresh.
    if ( v.time() < 0 )
    {
        out[0] = -1.0f;
        return;
    }
    out[0] = static_cast< float >( std::max( 0L, client.time() - v.time() ) );
    const auto put = [&]( float * o, const PlayerView::Object & obj ) {
        if ( ! obj.seen ) return;
        o[0] = 1.0f;
        o[1] = static_cast< float >( obj.dist );
        o[2] = static_cast< float >( obj.dir );
    };
    put( out + VIEW_BALL, v.ball() );
    for ( int u = 1; u <= PlayerView::MAX_UNUM; ++u )
    {
        if ( u != client.unum() )
        {
            // Uses the same gap-closing as the teammate blocks of writeObservation(), with three
            // values per slot: for agent 7, teammate 9 starts at offset 21.
            const int slot = ( u < client.unum() ? u - 1 : u - 2 );
            put( out + VIEW_TEAMMATES + 3 * slot, v.player( true, u ) );
        }
        put( out + VIEW_OPPONENTS + 3 * ( u - 1 ), v.player( false, u ) );
    }
}

} // namespace vesk
