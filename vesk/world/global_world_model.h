// -*-c++-*-

/*!
  \file global_world_model.h
  \brief The trainer's memory of the match.
*/

#ifndef VESK_WORLD_GLOBAL_WORLD_MODEL_H
#define VESK_WORLD_GLOBAL_WORLD_MODEL_H

#include <vesk/common/types.h>
#include <vesk/geometry/vector_2d.h>
#include <vesk/world/game_mode.h>
#include <vesk/world/global_object.h>

#include <array>
#include <cstdint>
#include <iosfwd>
#include <list>
#include <string>
#include <vector>

namespace vesk {

class GlobalVisualSensor;

/*!
  \class GlobalWorldModel
  \brief the match as the trainer knows it: time, play mode, team names,
  ball, players with their arm and tackle counters, player types and the
  free-form message allowance.
*/
class GlobalWorldModel {
public:
    //! where the ball is, see getBallStatus()
    enum BallStatus {
        BALL_IN_FIELD = 1,
        BALL_IN_LEFT_GOAL = 2,
        BALL_IN_RIGHT_GOAL = 3,
        BALL_OUT_OF_FIELD = 4,
    };

    typedef std::list< GlobalPlayerObject > PlayerList;
    typedef std::vector< const GlobalPlayerObject * > PlayerPtrCont;
    typedef std::array< HeteroID, 11 > PlayerTypeArray;
    typedef std::array< std::int32_t, 11 > CardArray;

private:
    GameTime M_time;   //!< time of the last update
    SideID M_our_side; //!< NEUTRAL for the trainer
    std::string M_team_name_left;
    std::string M_team_name_right;
    GameMode M_game_mode; //!< copy of the current play mode
    Vector2D M_ball_pos;
    Vector2D M_ball_vel;
    PlayerList M_players;                    //!< players of the last see_global, in message order
    PlayerPtrCont M_players_left;            //!< records of M_players on the left side
    PlayerPtrCont M_players_right;           //!< every other record of M_players
    std::int32_t M_player_type_changed_left; //!< changes since the last before_kick_off
    std::int32_t M_player_type_changed_right;
    PlayerTypeArray M_player_types_left; //!< type of uniform number i at index i - 1
    PlayerTypeArray M_player_types_right;
    CardArray M_yellow_cards_left; //!< yellow cards of uniform number i at index i - 1
    CardArray M_yellow_cards_right;
    CardArray M_red_cards_left; //!< red cards of uniform number i at index i - 1
    CardArray M_red_cards_right;
    std::int32_t M_play_on_start_cycle;    //!< cycle at which play_on last began
    std::int32_t M_freeform_allowed_count; //!< negative: unlimited
    std::int32_t M_freeform_send_count;

public:
    //! the initial state; the free-form allowance is the server's say_coach_cnt_max
    GlobalWorldModel();

    // A copy would carry pointer sequences into the other model's list, so
    // the model is not copied.  Moving keeps the list's nodes, and with
    // them every pointer.
    GlobalWorldModel( const GlobalWorldModel & ) = delete;
    GlobalWorldModel & operator=( const GlobalWorldModel & ) = delete;
    GlobalWorldModel( GlobalWorldModel && ) = default;
    GlobalWorldModel & operator=( GlobalWorldModel && ) = default;

    //! sets our side (the trainer uses NEUTRAL)
    void init( const SideID side );

    const GameTime & time() const { return M_time; }
    SideID ourSide() const { return M_our_side; }
    const std::string & teamNameLeft() const { return M_team_name_left; }
    const std::string & teamNameRight() const { return M_team_name_right; }
    const GameMode & gameMode() const { return M_game_mode; }
    const Vector2D & ballPos() const { return M_ball_pos; }
    const Vector2D & ballVel() const { return M_ball_vel; }
    const PlayerList & players() const { return M_players; }
    const PlayerPtrCont & playersLeft() const { return M_players_left; }
    const PlayerPtrCont & playersRight() const { return M_players_right; }
    std::int32_t playerTypeChangedLeft() const { return M_player_type_changed_left; }
    std::int32_t playerTypeChangedRight() const { return M_player_type_changed_right; }
    const PlayerTypeArray & playerTypesLeft() const { return M_player_types_left; }
    const PlayerTypeArray & playerTypesRight() const { return M_player_types_right; }
    std::int32_t playOnStartCycle() const { return M_play_on_start_cycle; }
    std::int32_t freeformAllowedCount() const { return M_freeform_allowed_count; }
    std::int32_t freeformSendCount() const { return M_freeform_send_count; }

    /*!
      \brief stores a team name for LEFT or RIGHT.
      An empty name is reported and still stored; another side is reported
      and nothing is stored.
    */
    void setTeamName( const SideID side, const std::string & name );

    /*!
      \brief takes over the sensor's content at the given time.

      Records are matched to the kept ones by side and uniform number; a
      matched record is updated in place (its arm and tackle counters go
      on), players missing from the message are dropped.
    */
    void updateAfterSeeGlobal( const GlobalVisualSensor & sensor, const GameTime & current );

    /*!
      \brief takes over a new play mode.  before_kick_off resets the
      player-type change counters and, at the end of the regular halves,
      raises the free-form allowance; play_on records its start cycle.
    */
    void updatePlayMode( const GameMode & mode, const GameTime & current );

    /*!
      \brief records the type of a player.  A NEUTRAL side or a uniform
      number outside 1..11 is reported and changes nothing.  Outside
      before_kick_off the side's change counter goes up.
    */
    void setPlayerType( const SideID side, const int unum, const HeteroID type );

    //! the recorded type; HETERO_UNKNOWN (reported) for a NEUTRAL side or a bad number
    HeteroID getPlayerType( const SideID side, const int unum ) const;

    /*!
      \brief counts a card the referee showed.  A NEUTRAL side or a
      uniform number outside 1..11 is reported and changes nothing.
    */
    void addCard( const RefereeCard & card );

    //! yellow cards shown to the player (0 for a NEUTRAL side or a bad number)
    std::int32_t yellowCards( const SideID side, const int unum ) const;

    //! red cards shown to the player (0 for a NEUTRAL side or a bad number)
    std::int32_t redCards( const SideID side, const int unum ) const;

    /*!
      \brief whether some player's kickable area reaches the ball
      (strictly).  Each player is judged by the kickable area of its own
      type (getPlayerType()); a type the set does not hold counts as the
      server's default kickable area.
    */
    bool existKickablePlayer() const;

    /*!
      \brief the kickable area of a player: that of its own recorded type
      (player size, kickable margin and ball size), or the server's
      kickable_area when the type is not known.  Reports nothing.
    */
    double kickableArea( const GlobalPlayerObject & p ) const;

    /*!
      \brief every player whose own kickable area reaches the ball
      (strictly), nearest to the ball first (list order among equals).
      \param out receives the players; it is cleared first and keeps its
      capacity, so a reused sequence allocates nothing.
      \return the number of players found
    */
    std::size_t kickablePlayers( PlayerPtrCont & out ) const;

    //! where the ball is: in a goal, in the field or out of it
    BallStatus getBallStatus() const;

    //! the first of the nearest players within sqrt(20000) of the point, or null
    const GlobalPlayerObject * getPlayerNearestTo( const Vector2D & point ) const;

    //! the free-form allowance back to say_coach_cnt_max
    void initFreeformCount();

    //! whether a free-form message may be sent now
    bool canSendFreeform() const;

    //! "coach world [c, s]", the ball and one line per player
    std::ostream & print( std::ostream & os ) const;
};

} // namespace vesk

#endif
