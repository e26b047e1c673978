// Whether the episodes a trainer recorded really ended as recorded: each
// record's outcome checked at its end cycle against the server's own
// record of the game.

#ifndef VESK_TESTS_SUPPORT_OUTCOME_CHECK_H
#define VESK_TESTS_SUPPORT_OUTCOME_CHECK_H

#include "game_log.h"

#include <vesk/results/episode_record.h>
#include <vesk/results/trajectory.h>

#include <map>
#include <string>
#include <vector>

namespace vesk_test {

enum class OutcomeKind {
    GOAL,      //!< the side scored
    CATCH,     //!< the side's goalie caught the ball
    OUT,       //!< the ball left the field (not into a goal)
    KICKABLE,  //!< a player of the side can kick the ball
    TIME_OUT,  //!< the episode lasted its limit
    BALL_BACK, //!< the ball went back more than some metres from where the episode began
    OTHER,     //!< not checked beyond the record's cycles and ball
};

/*!
  How an outcome label is checked.  side is 'l', 'r', or 0 for either:
  the scoring side for GOAL, the goalie's for CATCH, the team's for
  KICKABLE, the attacking side (the one whose goal is at negative x for
  'l') for BALL_BACK.
*/
struct OutcomeRule {
    OutcomeKind kind = OutcomeKind::OTHER;
    char side = 0;
    bool skip_goalies = false; //!< KICKABLE: goalies do not count
    long limit = 0;            //!< TIME_OUT: the episode's cycle limit
    double metres = 0.0;       //!< BALL_BACK

    static OutcomeRule goal( char side );
    static OutcomeRule caught( char side );
    static OutcomeRule out();
    static OutcomeRule kickable( char side, bool skip_goalies = false );
    static OutcomeRule timeOut( long limit );
    static OutcomeRule ballBack( char side, double metres );
    static OutcomeRule other();
};

//! outcome label -> rule
typedef std::map< std::string, OutcomeRule > OutcomeTable;

struct OutcomeVerdict {
    bool holds = false;
    std::string explanation; //!< what contradicts the record (empty when it holds)
};

/*!
  \brief whether a record's outcome held at its end cycle in the log.

  Every record: cycles = end_cycle - start_cycle, the log has a step at
  end_cycle, and ball_end is where the log has the ball at one of the
  steps of end_cycle (within the log's tolerance); the outcome is judged
  at those steps (several while the clock stands), and holds when it
  holds at one of them.  The referee's announcements that count are those
  of the episode: after the log's first step at start_cycle (or from its
  first step after start_cycle) and before the step judged.

  - GOAL: the ball crossed that goal line between the posts in the step
    (from the state before it: the previous step, or a trainer command
    after it), or the play mode is goal_SIDE and the episode announced a
    goal of that side (goal_SIDE or goal_SIDE_N).
  - CATCH: the episode announced goalie_catch_ball_SIDE, or that side's
    goalie nearest the ball holds it: the ball at rest within the goalie's
    catchable area.
  - OUT: the ball is beyond a line and not resting in a goal (nor did it
    just cross a goal line between the posts); or the episode announced
    the kick-in, corner kick or goal kick that is the play mode; or the
    ball was heading beyond a line (not into a goal) and now lies at rest
    elsewhere: the referee put it back.
  - KICKABLE: a player of the side (goalies skipped when asked) is within
    its kickable area of the ball, tolerance included; a recorded player
    must be such a player.
  - TIME_OUT: cycles is the limit or more (more when see_globals were
    lost), or, with the clock standing, the episode saw at least limit
    steps.
  - BALL_BACK: the ball is more than metres behind ball_start, seen from
    the side's attack.
*/
OutcomeVerdict checkOutcome( const GameLog & log, const vesk::EpisodeRecord & record, const OutcomeTable & table );

/*!
  \brief whether a record's ball_out is where the ball first left the
  field in the episode, as the log shows it: the first step whose state
  before (the previous step, or a trainer command after it) has the ball
  within the referee's lines (a ball size beyond the painted ones) and
  that shows it beyond them, or at rest where its last velocity would not
  have taken it after heading out (not into a goal), or that follows a
  placement's announcement (kick-in, corner kick, goal kick, goal).  The
  crossing: of the straight path to where it is seen, else of its last
  velocity as far as it could roll since (decay 0.94) and a quarter of a
  cycle; none there, and ball_out must be NaN.  No exit: ball_out must be
  NaN.  Within ten times the log's tolerance, more for a path nearly
  along the line.  Holds when the log cannot tell (rcssserver's log at
  the episode's first step, which has no state of the setup).
*/
OutcomeVerdict checkBallOut( const GameLog & log, const vesk::EpisodeRecord & record );

/*!
  \brief every record checked, its outcome (checkOutcome()) and where
  the ball left (checkBallOut()); one line per contradiction, naming the
  episode ("episode 7 (reached, cycles 120..131): ..."); empty when all
  hold
*/
std::vector< std::string >
checkRecords( const GameLog & log, const std::vector< vesk::EpisodeRecord > & records, const OutcomeTable & table );

/*!
  \brief the records of a results file (CSV or JSON Lines) checked against
  the log; a file that cannot be read, or has bad lines, is a
  contradiction too
*/
std::vector< std::string >
checkResultsFile( const GameLog & log, const std::string & results_path, const OutcomeTable & table );

/*!
  \brief whether a trajectory shows what the log shows: it is the
  record's (index, cycles, outcome, where the ball left), it ends at the
  record's end with the ball at ball_end, each observation's ball and
  followed players are where one step of the log at that cycle has them
  (a player the trajectory does not know there is not in that step), and,
  unthinned and without unobserved cycles, it has one observation per
  step of the episode.  One line per contradiction.
*/
std::vector< std::string >
checkTrajectory( const GameLog & log, const vesk::EpisodeRecord & record, const vesk::TrajectoryData & trajectory );

/*!
  \brief a trajectories file against the records and the log: one
  trajectory per record, in order, each checked by checkTrajectory(); a
  file that cannot be read, or has bad lines, is a contradiction too
*/
std::vector< std::string > checkTrajectoriesFile( const GameLog & log,
                                                  const std::vector< vesk::EpisodeRecord > & records,
                                                  const std::string & path );

/*!
  \brief exactness: the earliest cycle of the episode before end_cycle at
  which its outcome already held in the log (for TIME_OUT: the limit was
  reached), or -1 when none (also for OTHER).  A trainer that saw every
  step ends an episode at the first cycle its outcome holds.
*/
long heldEarlier( const GameLog & log, const vesk::EpisodeRecord & record, const OutcomeTable & table );

//! heldEarlier() for every record: one line per episode that ended late
std::vector< std::string >
checkExactness( const GameLog & log, const std::vector< vesk::EpisodeRecord > & records, const OutcomeTable & table );

} // namespace vesk_test

#endif
