// -*-c++-*-

/*!
  \file drill.h
  \brief A drill: how an episode is set up, how it may end, and how long
  it may last; and the small command facades it works through.
*/

#ifndef VESK_EPISODE_DRILL_H
#define VESK_EPISODE_DRILL_H

#include <vesk/episode/outcomes.h>
#include <vesk/geometry/angle_deg.h>
#include <vesk/geometry/vector_2d.h>
#include <vesk/world/game_mode.h>

#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk {

class EpisodeTrainer;
class ParamMap;
struct EpisodeRecord;

/*!
  \class EpisodeCommands
  \brief the trainer commands a drill may give, addressed by side rather
  than by team name.  Every command goes out at once, through the
  trainer's own operations (TrainerAgent::doMoveBall() ...); the runner
  counts the server's replies to them.  A setup's commands are kept as the
  texts that went out, and a setup sent again sends those texts; a command
  refused (no team on the side, values the trainer's command refuses) is
  reported once, when it is given, and is not part of the setup.
*/
class EpisodeCommands {
protected:
    EpisodeTrainer & M_trainer;
    bool M_setup; //!< commands of a setup are kept, to be sent again if their replies do not come

public:
    EpisodeCommands( EpisodeTrainer & trainer, bool setup );

    EpisodeCommands( const EpisodeCommands & ) = delete;
    EpisodeCommands & operator=( const EpisodeCommands & ) = delete;

    //! puts the ball at pos with the velocity vel (at rest by default)
    bool moveBall( const Vector2D & pos, const Vector2D & vel = Vector2D( 0.0, 0.0 ) );

    /*!
      \brief moves a player of the side.  The team's name is the one the
      server gave; a side without a team is reported and nothing is sent.
    */
    bool movePlayer( SideID side, int unum, const Vector2D & pos, const AngleDeg & body );
    bool movePlayer( SideID side, int unum, const Vector2D & pos );

    bool changeMode( PlayMode mode );
    //! restores every player's stamina
    bool recover();
    bool say( const std::string & message );
    //! kicks off ("(start)")
    bool kickOff();
    //! asks for the whole field at once ("(look)")
    bool look();
    //! asks where the ball is ("(check_ball)")
    bool checkBall();
    //! asks for the team names again
    bool teamNames();
    //! turns the referee's messages on or off
    bool ear( bool on );
    /*!
      \brief turns the whole-field view on or off.  An episode is watched
      through that view: with the eye off nothing is observed any more.
    */
    bool eye( bool on );
    /*!
      \brief gives a player of the side another player type (an id of the
      announced types); a side without a team is reported and nothing is sent
    */
    bool changePlayerType( SideID side, int unum, HeteroID type );
    //! asks the server to compress what both sides send at level 0 (framed, not compressed) to 9; -1 turns it off
    bool compression( int level );

    const GlobalWorldModel & world() const;
    //! the side of the trainer's team_name (LEFT when it is not on the field)
    SideID ourSide() const;
    SideID theirSide() const;
    //! the name of the team on that side, empty when unknown
    const std::string & teamName( SideID side ) const;
    //! the goalie of the side as the world model shows it, or nullptr
    const GlobalPlayerObject * goalie( SideID side ) const;
};

/*!
  \class EpisodeSetup
  \brief what Drill::setup() works with: the commands, and random draws
  from the run's seeded engine that are recorded with the episode.
*/
class EpisodeSetup : public EpisodeCommands {
private:
    long M_index;

public:
    EpisodeSetup( EpisodeTrainer & trainer, long index );

    //! the number of the episode being set up, from 1
    long index() const { return M_index; }

    /*!
      \brief a uniform value in [lo, hi) from the run's engine: lo + u (hi
      - lo) with u the engine's next output divided by 2^32, the same on
      every platform.
    */
    double uniform( double lo, double hi );

    //! uniform(lo, hi), recorded under the name
    double draw( std::string_view name, double lo, double hi );

    //! records a value of the setup under the name (a later one of the same name replaces it)
    void record( std::string_view name, double value );

    /*!
      \brief names a player whose positions the episode's trajectory keeps
      (--trajectories, and the picture's players); an episode whose setup
      names none keeps every player on the field.  At most 22; a player
      named twice counts once.
    */
    void track( SideID side, int unum );

    //! the run's engine, for draws of other kinds (not recorded by themselves)
    std::mt19937 & engine();
};

/*!
  \class EpisodeCycle
  \brief what Drill::onCycle() works with: the episode as seen at this
  cycle, the commands, and a way to end the episode with an outcome of the
  drill's own.
*/
class EpisodeCycle : public EpisodeCommands {
private:
    const EpisodeView & M_view;
    std::string_view M_label;
    EpisodePlayer M_who;
    bool M_ended;

public:
    EpisodeCycle( EpisodeTrainer & trainer, const EpisodeView & view );

    const EpisodeView & view() const { return M_view; }

    //! ends the episode at this cycle; the label must outlive the call (a literal or a member)
    void end( std::string_view label, const EpisodePlayer & who = EpisodePlayer() );

    bool ended() const { return M_ended; }
    std::string_view label() const { return M_label; }
    const EpisodePlayer & who() const { return M_who; }
};

/*!
  \class Drill
  \brief a training situation run as episodes.

  A drill sets an episode up (setup(): ball, players, play mode,
  stamina), names the outcomes that end it (outcome tests, asked in the
  order they were added) and how many cycles it may last at most (then it
  ends as "time_out").  Optional hooks: options of its own, a per-cycle
  hook (only called for a drill that enabled it, so a drill made of
  library tests alone runs its cycles without any call into the drill),
  and a call when an episode has ended.
*/
class Drill {
public:
    //! the outcome of an episode that reached the cycle limit
    static constexpr const char * TIME_OUT = "time_out";

private:
    std::string M_name;
    long M_cycle_limit;
    bool M_cycle_hook = false;
    std::vector< std::unique_ptr< OutcomeTest > > M_tests;

public:
    explicit Drill( std::string name, long cycle_limit = 100 );
    virtual ~Drill();

    Drill( const Drill & ) = delete;
    Drill & operator=( const Drill & ) = delete;

    const std::string & name() const { return M_name; }

    //! cycles an episode may last; at that many it ends as TIME_OUT
    long cycleLimit() const { return M_cycle_limit; }
    void setCycleLimit( const long cycles ) { M_cycle_limit = cycles; }

    //! adds an outcome test; earlier tests take precedence
    OutcomeTest & addOutcome( std::unique_ptr< OutcomeTest > test );

    template < typename Test, typename... Args >
    Test & addOutcome( Args &&... args )
    {
        Test * t = new Test( std::forward< Args >( args )... );
        addOutcome( std::unique_ptr< OutcomeTest >( t ) );
        return *t;
    }

    const std::vector< std::unique_ptr< OutcomeTest > > & outcomeTests() const { return M_tests; }

    bool cycleHookEnabled() const { return M_cycle_hook; }

    //! the drill's own options, listed with the episode options
    virtual void addOptions( ParamMap & options ) { (void)options; }

    /*!
      \brief called once the options are read, before the first episode;
      false stops the trainer (the drill reports why on the standard error
      stream).
    */
    virtual bool prepare() { return true; }

    //! issues the commands that set up one episode
    virtual void setup( EpisodeSetup & setup ) = 0;

    //! once per observed cycle of a running episode, after the outcome tests; see enableCycleHook()
    virtual void onCycle( EpisodeCycle & cycle ) { (void)cycle; }

    //! after an episode has been recorded
    virtual void onEpisodeEnd( const EpisodeRecord & record ) { (void)record; }

protected:
    //! onCycle() is called only when enabled
    void enableCycleHook( const bool on = true ) { M_cycle_hook = on; }
};

} // namespace vesk

#endif
