// -*-c++-*-

/*!
  \file outcomes.h
  \brief How an episode ends: the outcome test a drill gives, and the
  tests the library provides.
*/

#ifndef VESK_EPISODE_OUTCOMES_H
#define VESK_EPISODE_OUTCOMES_H

#include <vesk/episode/episode_view.h>

#include <functional>
#include <string>

namespace vesk {

/*!
  \class OutcomeTest
  \brief one way an episode can end.  The runner asks a drill's tests in
  their order at every observed cycle; the first that holds ends the
  episode with its label.
*/
class OutcomeTest {
private:
    std::string M_label;

public:
    explicit OutcomeTest( std::string label );
    virtual ~OutcomeTest();

    OutcomeTest( const OutcomeTest & ) = delete;
    OutcomeTest & operator=( const OutcomeTest & ) = delete;

    //! the outcome's name in records and summaries
    const std::string & label() const { return M_label; }

    //! called when an episode begins, before its first observation
    virtual void reset() { }

    /*!
      \brief whether the episode ends now with this outcome.
      \param view the episode as observed up to this cycle
      \param who receives the player involved, when there is one; it comes
      in as "none"
    */
    virtual bool test( const EpisodeView & view, EpisodePlayer & who ) = 0;
};

/*!
  \brief a goal: the ball crossed a goal line between the posts (the
  referee's own rule, judged on consecutive observations), or the referee
  announced a goal.  The player involved is the last one who could kick
  the ball.
*/
class GoalTest : public OutcomeTest {
private:
    TeamSelector M_scorer;

public:
    /*!
      \param label the outcome's name in records and summaries
      \param scorer the team that scores (the ball goes into the other team's goal)
    */
    GoalTest( std::string label, TeamSelector scorer = TeamSelector::EITHER );
    bool test( const EpisodeView & view, EpisodePlayer & who ) override;
};

/*!
  \brief the ball left the field over a touch line or a goal line (not
  between the posts): seen beyond a line, put back by the referee, or
  announced as a kick-in, corner kick or goal kick.  The player involved is
  the last one who could kick the ball.
*/
class BallOutTest : public OutcomeTest {
public:
    explicit BallOutTest( std::string label );
    bool test( const EpisodeView & view, EpisodePlayer & who ) override;
};

/*!
  \brief a goalie caught the ball: the referee announced the catch, or a
  goalie of the team holds the ball at rest within its catchable area.
  The player involved is the goalie.
*/
class GoalieCatchTest : public OutcomeTest {
private:
    TeamSelector M_team;

public:
    GoalieCatchTest( std::string label, TeamSelector team = TeamSelector::EITHER );
    bool test( const EpisodeView & view, EpisodePlayer & who ) override;
};

/*!
  \brief a player of the team (or the one player with that uniform number)
  can kick the ball, judged with each player's own kickable area.  The
  player involved is the nearest such player.
*/
class KickableTest : public OutcomeTest {
private:
    TeamSelector M_team;
    int M_unum;
    bool M_skip_goalies;

public:
    /*!
      \param label the outcome's name in records and summaries
      \param team the team whose players count
      \param unum 0 for any player of the team
      \param skip_goalies true: goalies do not count
    */
    KickableTest( std::string label,
                  TeamSelector team = TeamSelector::EITHER,
                  int unum = 0,
                  bool skip_goalies = false );
    bool test( const EpisodeView & view, EpisodePlayer & who ) override;
};

/*!
  \brief the ball has (nearly) stopped: its speed is below the threshold.
*/
class BallStoppedTest : public OutcomeTest {
private:
    double M_speed;

public:
    BallStoppedTest( std::string label, double speed = 0.01 );
    bool test( const EpisodeView & view, EpisodePlayer & who ) override;
};

/*!
  \brief a test given as a function, for drills with an outcome of their
  own.
*/
class FunctionTest : public OutcomeTest {
public:
    typedef std::function< bool( const EpisodeView &, EpisodePlayer & ) > Function;

private:
    Function M_function;

public:
    FunctionTest( std::string label, Function function );
    bool test( const EpisodeView & view, EpisodePlayer & who ) override;
};

} // namespace vesk

#endif
