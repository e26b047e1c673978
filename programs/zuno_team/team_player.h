// -*-c++-*-

/*!
  \file team_player.h
  \brief What one player of the sample team does in a cycle.
*/

#ifndef ZUNO_TEAM_PLAYER_H
#define ZUNO_TEAM_PLAYER_H

#include <vesk/geometry/vector_2d.h>
#include <vesk/player/player_client.h>

#include <random>

namespace team {

//! a player of the full state in the own side's frame
struct Mate {
    int unum = 0;
    bool goalie = false;
    vesk::Vector2D pos;
    vesk::Vector2D vel;
};

/*!
  \brief one cycle's view of the field from the last full state, in the
  player's own side's frame: its goal at x = -52.5, the opponent goal at
  +52.5, directions turned with the coordinates.
*/
struct Situation {
    bool valid = false;
    long time = -1;
    vesk::PlayMode mode = vesk::PM_Null;
    bool goalie_catch = false;
    vesk::Vector2D ball;
    vesk::Vector2D ball_vel;
    vesk::Vector2D me;
    vesk::Vector2D my_vel;
    double body = 0.0;
    double stamina = 0.0;
    int mate_count = 0;
    int opponent_count = 0;
    Mate mates[11]; //!< teammates, this player excluded
    Mate opponents[11];
    //! a player of this side kicked or tackled the ball in the last cycle
    bool our_touch = false;
    //! a player of the other side did
    bool their_touch = false;
};

/*!
  \class TeamPlayer
  \brief the decisions of one player from the server's full state: at most
  one body command a cycle.

  Before kick-off (and after a goal) it moves to its formation place in
  its own half.  The field player of the team that gets to the ball first
  (the lower number on a tie) runs to the first point of the ball's path
  it can reach in time, turning first when that point lies off its body
  direction; the others keep their places, shifted with the ball.  The
  taker of a set play leaves the ball to the others once it has kicked.  With the ball
  kickable it shoots near the opponent goal (at the corner away from the
  goalie), else passes to a free teammate ahead, else dribbles forward;
  each kick's power comes from the server's kick model (the type's
  kick_power_rate, the ball's direction and distance from the body), so
  that the ball leaves at the speed intended.  The goalie keeps between the
  ball and the goal centre near its line, catches a ball within its
  catchable reach inside its penalty area (never one a teammate kicked to
  it), waiting for a ball that comes at it rather than running into it,
  and after a catch kicks the ball out to a teammate.
*/
class TeamPlayer {
public:
    //! formation slot: 0 to 10 (the goalie's is 0)
    TeamPlayer( vesk::PlayerClient & client, const int slot, std::mt19937 & rng );

    //! one decision on the last full state (nothing without one)
    void act();

    //! the catches this player made
    int catches() const { return M_catches; }
    //! the kicks it sent
    int kicks() const { return M_kicks; }

    vesk::PlayerClient & client() { return M_client; }

    //! the formation place of a slot, in the own side's frame
    static vesk::Vector2D formationPlace( const int slot );

private:
    vesk::PlayerClient & M_client;
    const int M_slot;
    std::mt19937 & M_rng;
    Situation M_s;
    long M_last_move_time;
    long M_catch_time;      //!< the cycle of the last catch, -1 before
    long M_catch_ban_until; //!< no catch before this cycle
    bool M_last_touch_ours; //!< whether the ball was last touched by this side
    //! this player took a set play: it may not touch the ball again before another player has
    bool M_set_play_kicker;
    int M_catches;
    int M_kicks;

    void readSituation();
    void playGoalie();
    void playField();
    //! whether a set play or play on lets this side kick the ball now
    bool mayKick() const;
    bool ourSetPlay() const;
    bool theirSetPlay() const;

    //! cycles until the player can reach the ball, and where
    int interceptCycles( vesk::Vector2D * point ) const;
    //! the fewest cycles a field teammate needs to reach the ball (a large number for none), and its number
    int bestMateCycles( int * unum = nullptr ) const;
    //! whether an opponent stands within dist of the ball
    bool opponentNear( const double dist ) const;

    bool ballKickable() const;
    //! kicks the ball towards target so that it leaves at speed (within what one kick can give)
    bool kickTo( const vesk::Vector2D & target, const double speed );
    //! the kick of a player that has the ball: shoot, pass or dribble
    void kickWithBall();
    //! a free teammate ahead to pass to; false when there is none
    bool choosePass( vesk::Vector2D * target ) const;
    //! the speed that carries the ball dist metres and leaves it at end_speed
    static double passSpeed( const double dist, const double end_speed );

    //! turns or dashes towards target; false when already within tolerance
    bool goTo( const vesk::Vector2D & target, const double tolerance );
    //! the goalie's way there: facing the ball, dashing sideways or backwards when it must
    bool goalieGoTo( const vesk::Vector2D & target, const double tolerance );
    void turnTo( const vesk::Vector2D & point );
    void moveToFormation();
    //! the place to keep in play, shifted with the ball
    vesk::Vector2D homePlace() const;
};

//! a direction in [-180, 180)
double normalizeAngle( double deg );

} // namespace team

#endif
