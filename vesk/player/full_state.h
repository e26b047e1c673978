// -*-c++-*-

/*!
  \file full_state.h
  \brief The whole field as the fullstate message shows it to a player.
*/

#ifndef VESK_PLAYER_FULL_STATE_H
#define VESK_PLAYER_FULL_STATE_H

#include <vesk/common/types.h>
#include <vesk/geometry/vector_2d.h>
#include <vesk/player/body_sensor.h>
#include <vesk/world/game_mode.h>

namespace vesk {

/*!
  \struct FullStatePlayer
  \brief one player of a fullstate message.

  Positions, velocities and directions are in the server's own frame, the
  left team's: the right team's goal is at x = +52.5 for both teams, and
  nothing is mirrored for a player of the right side.
*/
struct FullStatePlayer {
    SideID side = NEUTRAL;
    int unum = 0;
    bool goalie = false;
    //! the player type; HETERO_UNKNOWN where the message does not tell it (a goalie before protocol 14, any player before 8)
    HeteroID type = HETERO_UNKNOWN;
    Vector2D pos;
    Vector2D vel;
    double body = 0.0; //!< degrees
    double neck = 0.0; //!< degrees, relative to the body
    bool pointing = false;
    double point_dist = 0.0;
    double point_dir = 0.0; //!< degrees (the server sends radians here), relative to the face
    double focus_dist = 0.0;
    double focus_dir = 0.0;
    double stamina = 0.0;
    double effort = 0.0;
    double recovery = 0.0;
    //! the stamina capacity left; -1 before protocol 13
    double stamina_capacity = -1.0;
    bool tackling = false;
    bool kicked = false;
    bool charged = false; //!< charged for a foul
    Card card = Card::NONE;
};

/*!
  \class FullState
  \brief what the last fullstate message said.

  The server sends it every step to the players of a side with
  server::fullstate_l (or _r) on, after the sense_body.  From protocol 8 on:

      (fullstate T (pmode MODE) (vmode Q W)
        (count KICK DASH TURN CATCH MOVE TURN_NECK CHANGE_VIEW SAY [CHANGE_FOCUS])
        (arm (movable N) (expires N) (target DIST DIR) (count N))
        (score OURS THEIRS) ((b) X Y VX VY)
        ((p SIDE UNUM [g] TYPE) X Y VX VY BODY NECK [POINT_DIST POINT_DIR]
          [(focus_point DIST DIR)] (stamina S E R [CAPACITY]) [t|k|f] [y|r]) ...)

  (before protocol 14 a goalie's entry is "(p SIDE UNUM g)", without its
  type; the capacity and the flags come with 13, the fouls and cards with
  14, the focus points and the ninth count with 18).  Protocols 5 to 7
  send "(score L R)", "(ball X Y VX VY)" and "(l_UNUM X Y VX VY BODY NECK
  STAMINA EFFORT RECOVERY)".

  The score comes as the player's own side sees it from protocol 8 on
  (ours first); below 8 the server sends the right team's score first and
  0 second, which this record keeps as it comes.  The play mode text
  "goalie_catch_ball_l" (or _r) stands for the free kick after a catch.

  A message that cannot be read leaves the record as it was; players past
  MAX_PLAYERS are dropped.
*/
class FullState {
public:
    static constexpr int MAX_PLAYERS = 22;

    FullState();

    /*!
      \brief reads one fullstate message of the given protocol version
      \return false (the record unchanged) when it is no readable fullstate
    */
    bool parse( const char * msg, const double version );

    //! the cycle of the last message read; -1 before any
    long time() const { return M_time; }

    //! the play mode, PM_Null for a text that is no play mode
    PlayMode playMode() const { return M_play_mode; }
    //! whether the mode is the free kick after a goalie's catch
    bool goalieCatch() const { return M_goalie_catch; }
    //! the play mode as a referee text: kind and side, for GameMode::update()
    const char * playModeText() const { return M_play_mode_text; }

    ViewQuality viewQuality() const { return M_view_quality; }
    ViewWidth viewWidth() const { return M_view_width; }

    //! the receiver's own command counts (kick, dash, turn, catch, move, turn_neck, change_view, say, change_focus)
    const int * counts() const { return M_counts; }
    int countOf( const int i ) const { return ( 0 <= i && i < 9 ) ? M_counts[i] : 0; }

    int armMovable() const { return M_arm_movable; }
    int armExpires() const { return M_arm_expires; }
    double armTargetDist() const { return M_arm_target_dist; }
    double armTargetDir() const { return M_arm_target_dir; }
    int armCount() const { return M_arm_count; }

    int ourScore() const { return M_our_score; }
    int theirScore() const { return M_their_score; }

    const Vector2D & ballPos() const { return M_ball_pos; }
    const Vector2D & ballVel() const { return M_ball_vel; }

    int playerCount() const { return M_player_count; }
    const FullStatePlayer & player( const int i ) const { return M_players[i]; }
    const FullStatePlayer * players() const { return M_players; }
    //! the player of that side and number, or null
    const FullStatePlayer * findPlayer( const SideID side, const int unum ) const;

private:
    long M_time;
    PlayMode M_play_mode;
    bool M_goalie_catch;
    char M_play_mode_text[40];
    ViewQuality M_view_quality;
    ViewWidth M_view_width;
    int M_counts[9];
    int M_arm_movable;
    int M_arm_expires;
    double M_arm_target_dist;
    double M_arm_target_dir;
    int M_arm_count;
    int M_our_score;
    int M_their_score;
    Vector2D M_ball_pos;
    Vector2D M_ball_vel;
    int M_player_count;
    FullStatePlayer M_players[MAX_PLAYERS];
};

//! the play mode of a server text ("play_on", "kick_off_l" ...), PM_Null for any other text
PlayMode playModeFromText( std::string_view text );

} // namespace vesk

#endif
