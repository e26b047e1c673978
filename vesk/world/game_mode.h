// -*-c++-*-

/*!
  \file game_mode.h
  \brief Play modes: the server's numbering and the referee's announcements.
*/

#ifndef VESK_WORLD_GAME_MODE_H
#define VESK_WORLD_GAME_MODE_H

#include <vesk/common/types.h>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

namespace vesk {

/*!
  \enum PlayMode
  \brief the server's own numbering of play modes.

  The values go to the server as texts (see playModeText()), never as numbers.
  The underlying type is int, so that a value outside the table is still a
  well-defined value (and is refused where a text is looked up).
*/
enum PlayMode : int {
    PM_Null = 0,
    PM_BeforeKickOff = 1,
    PM_TimeOver = 2,
    PM_PlayOn = 3,
    PM_KickOff_Left = 4,
    PM_KickOff_Right = 5,
    PM_KickIn_Left = 6,
    PM_KickIn_Right = 7,
    PM_FreeKick_Left = 8,
    PM_FreeKick_Right = 9,
    PM_CornerKick_Left = 10,
    PM_CornerKick_Right = 11,
    PM_GoalKick_Left = 12,
    PM_GoalKick_Right = 13,
    PM_AfterGoal_Left = 14,
    PM_AfterGoal_Right = 15,
    PM_Drop_Ball = 16,
    PM_OffSide_Left = 17,
    PM_OffSide_Right = 18,
    PM_PK_Left = 19,
    PM_PK_Right = 20,
    PM_FirstHalfOver = 21,
    PM_Pause = 22,
    PM_Human = 23,
    PM_Foul_Charge_Left = 24,
    PM_Foul_Charge_Right = 25,
    PM_Foul_Push_Left = 26,
    PM_Foul_Push_Right = 27,
    PM_Foul_MultipleAttacker_Left = 28,
    PM_Foul_MultipleAttacker_Right = 29,
    PM_Foul_BallOut_Left = 30,
    PM_Foul_BallOut_Right = 31,
    PM_Back_Pass_Left = 32,
    PM_Back_Pass_Right = 33,
    PM_Free_Kick_Fault_Left = 34,
    PM_Free_Kick_Fault_Right = 35,
    PM_CatchFault_Left = 36,
    PM_CatchFault_Right = 37,
    PM_IndFreeKick_Left = 38,
    PM_IndFreeKick_Right = 39,
    PM_PenaltySetup_Left = 40,
    PM_PenaltySetup_Right = 41,
    PM_PenaltyReady_Left = 42,
    PM_PenaltyReady_Right = 43,
    PM_PenaltyTaken_Left = 44,
    PM_PenaltyTaken_Right = 45,
    PM_PenaltyMiss_Left = 46,
    PM_PenaltyMiss_Right = 47,
    PM_PenaltyScore_Left = 48,
    PM_PenaltyScore_Right = 49,
    PM_Illegal_Defense_Left = 50,
    PM_Illegal_Defense_Right = 51,
    PM_MAX = 52, //!< end marker: no play mode of the server
};

//! number of entries of the server text table (values 0 to 51)
constexpr int PLAY_MODE_TEXT_COUNT = PM_MAX;

/*!
  \brief the server text of a play mode value.
  \return the text for 0..51 (empty for 0); an empty text for any other
  value, so that a bad value never reads outside the table.
*/
const char * playModeText( const int pmode );

//! whether the value is a play mode the server accepts (1 .. 51)
bool isValidPlayMode( const int pmode );

/*!
  \class GameMode
  \brief the play-mode record built from the referee's announcements.
*/
class GameMode {
public:
    //! kinds of play mode (int-based, so that any value is well defined)
    enum Type : int {
        BEFORE_KICK_OFF = 0,
        TIME_OVER = 1,
        PLAY_ON = 2,
        KICK_OFF = 3,
        KICK_IN = 4,
        FREE_KICK = 5,
        CORNER_KICK = 6,
        GOAL_KICK = 7,
        GOAL = 8,
        OFFSIDE = 9,
        PENALTY_KICK = 10,
        HALF_TIME = 11,
        PAUSE = 12,
        HUMAN_JUDGE = 13,
        FOUL_CHARGE = 14,
        FOUL_PUSH = 15,
        FOUL_MULTIPLE_ATTACK = 16,
        FOUL_BALL_OUT = 17,
        BACK_PASS = 18,
        FREE_KICK_FAULT = 19,
        CATCH_FAULT = 20,
        INDIRECT_FREE_KICK = 21,
        PENALTY_SETUP = 22,
        PENALTY_READY = 23,
        PENALTY_TAKEN = 24,
        PENALTY_MISS = 25,
        PENALTY_SCORE = 26,
        PENALTY_ONFIELD = 27,
        PENALTY_FOUL = 28,
        GOALIE_CATCH = 29,
        TIME_EXTENDED = 30,
        MODE_UNRECOGNISED = 31,
        ILLEGAL_DEFENSE = 32, //!< the side that defended illegally; free kick of the other
    };

    typedef std::pair< Type, SideID > Pair;

private:
    GameTime M_time; //!< game time of the last accepted update
    Type M_type;     //!< kind of play mode
    SideID M_side;   //!< side that the mode names
    std::int32_t M_score_left;
    std::int32_t M_score_right;

public:
    //! before_kick_off, neutral, time (-1, 0), scores 0
    GameMode();

    const GameTime & time() const { return M_time; }
    Type type() const { return M_type; }
    SideID side() const { return M_side; }
    std::int32_t scoreLeft() const { return M_score_left; }
    std::int32_t scoreRight() const { return M_score_right; }

    /*!
      \brief classifies one referee text.

      A goal text ("goal_l" or "goal_r", one more character and the score)
      stores its score as a side effect; nothing else changes.  Never throws,
      never reads past the text.
      \return (MODE_UNRECOGNISED, NEUTRAL) for an unknown text
    */
    Pair parse( std::string_view mode_str );

    /*!
      \brief classifies the text and, if known, adopts it at the given time.

      A free kick announced at the same time as a goalie catch keeps the
      goalie catch.
      \return false for an unrecognised text (the record is unchanged)
    */
    bool update( std::string_view mode_str, const GameTime & current );

    //! the server's play mode value for this kind and side
    PlayMode getServerPlayMode() const;

    //! whether the set play belongs to the given side
    bool isOurSetPlay( const SideID our_side ) const;

    /*!
      \brief whether the server's cycle counter stands still in this mode.

      As the server steps its clock: before kick-off, after a goal, at an
      offside, an illegal defense, a charge or push foul, a back pass, a
      free-kick fault or a catch fault, and once time is over.  Every other
      mode (set plays, play on, penalties, pause ...) runs the clock.
    */
    bool isServerCycleStoppedMode() const;

    //! penalty_setup .. penalty_foul
    bool isPenaltyKickMode() const;

    //! time over
    bool isGameEndMode() const;

    //! "[cycle, stopped]", the kind's text and the side, then std::endl
    std::ostream & print( std::ostream & os ) const;
};

/*!
  \brief writes the side as " Left" (any positive value), " Right" (-1),
  " Neutral" (0) or " Unknown Side" (any other negative value).
*/
std::ostream & printSide( std::ostream & os, const SideID side );

/*!
  \struct RefereeCard
  \brief a card the referee shows: "yellow_card_l_5" or "red_card_r_3".
*/
struct RefereeCard {
    SideID side = NEUTRAL; //!< team of the player
    int unum = 0;          //!< the player's uniform number (1 .. 11)
    bool red = false;      //!< red card (else yellow)
};

/*!
  \brief reads a card text: "yellow_card_" or "red_card_", "l" or "r", "_"
  and a uniform number 1 .. 11, nothing else.
  \return false (card untouched) for any other text
*/
bool parseRefereeCard( std::string_view text, RefereeCard * card );

/*!
  \brief whether the text is a referee notice that is no play mode and
  carries nothing the trainer keeps (the keepaway referee's episode end,
  "training Keepaway 1").
*/
bool isRefereeNotice( std::string_view text );

} // namespace vesk

#endif
