// -*-c++-*-

/*!
  \file episode_view.h
  \brief What outcome tests and drills see of a running episode, and a
  builder that fills it by hand.
*/

#ifndef VESK_EPISODE_EPISODE_VIEW_H
#define VESK_EPISODE_EPISODE_VIEW_H

#include <vesk/common/types.h>
#include <vesk/geometry/vector_2d.h>
#include <vesk/world/game_mode.h>
#include <vesk/world/global_world_model.h>

namespace vesk {

//! the player an outcome names: a side and a uniform number (0: none)
struct EpisodePlayer {
    SideID side = NEUTRAL;
    int unum = 0;

    bool known() const { return side != NEUTRAL; }
};

/*!
  \brief a team as an outcome test names it.  OURS is the team of the
  trainer's team_name option, THEIRS the other one; which side they play
  on is learnt from the server before the first episode.
*/
enum class TeamSelector {
    EITHER,
    LEFT,
    RIGHT,
    OURS,
    THEIRS,
};

/*!
  \class EpisodeView
  \brief what outcome tests and drills see of the running episode at one
  observed cycle: the world model of that cycle's see_global and the
  episode's own bookkeeping.  It is filled by the episode runner; tests
  only read it.
*/
class EpisodeView {
public:
    EpisodeView() = default;
    EpisodeView( const EpisodeView & ) = delete;
    EpisodeView & operator=( const EpisodeView & ) = delete;

    const GlobalWorldModel & world() const { return *M_world; }

    //! the episode's number, from 1
    long index() const { return M_index; }

    //! the time at which the episode's setup took effect on the server
    const GameTime & startTime() const { return M_start_time; }
    //! the time of the see_global being judged
    const GameTime & time() const { return M_time; }
    //! server cycles since the start: 1 at the first observation of a running clock
    long cycles() const { return M_time.cycle() - M_start_time.cycle(); }
    //! see_global messages observed in this episode, 1 at the first
    long steps() const { return M_steps; }

    const Vector2D & ballPos() const { return M_world->ballPos(); }
    const Vector2D & ballVel() const { return M_world->ballVel(); }
    //! the ball at the previous observation (at the first one: where the setup put it)
    const Vector2D & prevBallPos() const { return M_prev_ball_pos; }
    const Vector2D & prevBallVel() const { return M_prev_ball_vel; }
    //! where the ball was when the episode began
    const Vector2D & startBallPos() const { return M_start_ball_pos; }

    //! the side of a team (NEUTRAL for EITHER)
    SideID side( const TeamSelector team ) const;
    //! the side of the trainer's own team
    SideID ourSide() const { return M_our_side; }

    /*!
      \brief whether the referee has announced a play mode since the
      episode began (its setup's own announcements excluded).  Only a
      trainer whose ear is on hears the referee.
    */
    bool refereeSpoke() const { return M_referee_spoke; }
    //! the current play mode, as the referee last announced it
    const GameMode & gameMode() const { return M_world->gameMode(); }

    //! the players who can kick the ball at this cycle, nearest first
    const GlobalWorldModel::PlayerPtrCont & kickable() const { return *M_kickable; }
    /*!
      \brief the last player who could kick the ball in this episode (none
      yet: side NEUTRAL); a player the setup put within reach of the ball
      counts from the start.
    */
    const EpisodePlayer & lastKicker() const { return M_last_kicker; }

    /*!
      \brief whether the ball crossed a goal line between the goal posts
      since the previous observation, as the referee judges it.
      \return LEFT for the left goal (x < 0), RIGHT for the right goal,
      NEUTRAL for none
    */
    SideID goalCrossed() const;

    /*!
      \brief whether the ball has left the field at this cycle: it is
      beyond a line now, or its path led beyond one and the referee has put
      it back on the field at rest.  A ball that crossed a goal line
      between the posts is not out.
    */
    bool ballLeftField() const;

    /*!
      \brief whether the ball left the field since the previous
      observation, over any line, into a goal too, and where: the point
      where its centre crossed the referee's lines (a goal line or a touch
      line, each a ball's size beyond the painted one).

      Seen beyond a line (a goal, or a ball the referee has not put back
      yet): the crossing of the straight path from the last position
      inside to the first outside.  Put back by the referee in the same
      step (a kick-in, corner kick, goal kick or drop ball: the see_global
      shows the ball at the placement, never outside; known from its path
      as ballLeftField() tells, or from the referee's announcement since
      the previous observation): the crossing of the path from the last
      position along the last velocity, if it comes within the cycles
      since then (and a quarter of a cycle for the ball's noise).  When it
      does not (the ball was kicked in that step) where is NaN.
      \param where receives the point; untouched when the ball did not leave
      \return true when the ball left the field in this step
    */
    bool ballExit( Vector2D * where ) const;

private:
    friend class EpisodeTrainer;
    friend class EpisodeViewBuilder;

    //! the ball's path led beyond a line (not into a goal) and it now lies still elsewhere
    bool putBackInStep() const;

    const GlobalWorldModel * M_world = nullptr;
    const GlobalWorldModel::PlayerPtrCont * M_kickable = nullptr;
    long M_index = 0;
    GameTime M_start_time;
    GameTime M_time;
    long M_steps = 0;
    Vector2D M_prev_ball_pos;
    Vector2D M_prev_ball_vel;
    GameTime M_prev_time; //!< the time of the previous observation (the start at the first)
    Vector2D M_start_ball_pos;
    SideID M_our_side = LEFT;
    bool M_referee_spoke = false;
    EpisodePlayer M_last_kicker;
};

/*!
  \class EpisodeViewBuilder
  \brief fills an EpisodeView by hand: for outcome tests judged outside a
  running trainer (unit tests, replays of recorded games).
*/
class EpisodeViewBuilder {
private:
    EpisodeView & M_view;

public:
    EpisodeViewBuilder( EpisodeView & view,
                        const GlobalWorldModel & world,
                        const GlobalWorldModel::PlayerPtrCont & kickable )
        : M_view( view )
    {
        M_view.M_world = &world;
        M_view.M_kickable = &kickable;
    }

    EpisodeViewBuilder & index( const long i )
    {
        M_view.M_index = i;
        return *this;
    }
    EpisodeViewBuilder & startTime( const GameTime & t )
    {
        M_view.M_start_time = t;
        return *this;
    }
    EpisodeViewBuilder & time( const GameTime & t )
    {
        M_view.M_time = t;
        return *this;
    }
    EpisodeViewBuilder & steps( const long n )
    {
        M_view.M_steps = n;
        return *this;
    }
    EpisodeViewBuilder & prevBall( const Vector2D & pos, const Vector2D & vel )
    {
        M_view.M_prev_ball_pos = pos;
        M_view.M_prev_ball_vel = vel;
        return *this;
    }
    EpisodeViewBuilder & prevTime( const GameTime & t )
    {
        M_view.M_prev_time = t;
        return *this;
    }
    EpisodeViewBuilder & startBall( const Vector2D & pos )
    {
        M_view.M_start_ball_pos = pos;
        return *this;
    }
    EpisodeViewBuilder & ourSide( const SideID s )
    {
        M_view.M_our_side = s;
        return *this;
    }
    EpisodeViewBuilder & refereeSpoke( const bool b )
    {
        M_view.M_referee_spoke = b;
        return *this;
    }
    EpisodeViewBuilder & lastKicker( const EpisodePlayer & p )
    {
        M_view.M_last_kicker = p;
        return *this;
    }
};

} // namespace vesk

#endif
