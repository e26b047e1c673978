// -*-c++-*-

/*!
  \file body_sensor.h
  \brief The player's sense of its own body: the sense_body message.
*/

#ifndef VESK_PLAYER_BODY_SENSOR_H
#define VESK_PLAYER_BODY_SENSOR_H

#include <vesk/common/types.h>

namespace vesk {

//! the width of a player's view cone
enum class ViewWidth { NARROW, NORMAL, WIDE };
//! the quality of a player's view
enum class ViewQuality { HIGH, LOW };

//! the text the server uses for a view width ("narrow", "normal", "wide")
const char * viewWidthText( const ViewWidth w );
//! the text the server uses for a view quality ("high", "low")
const char * viewQualityText( const ViewQuality q );

//! the card a player was shown
enum class Card { NONE, YELLOW, RED };

/*!
  \class BodySensor
  \brief what the last sense_body message said.

  The server sends one every step (also while its clock stands):

      (sense_body T (view_mode Q W) (stamina S E [CAPACITY]) (speed M [DIR])
        (head_angle A) (kick N) (dash N) (turn N) (say N) (turn_neck N)
        (catch N) (move N) (change_view N) [(change_focus N)]
        (arm (movable N) (expires N) (target DIST DIR) (count N))
        (focus (target none | target SIDE UNUM) (count N))
        (tackle (expires N) (count N)) (collision none | (ball) (player) (post))
        (foul (charged N) (card none|yellow|red)) [(focus_point DIST DIR)])

  Each protocol version sends a prefix of these groups (capacity from 13,
  collision from 12, foul from 14, change_focus and focus_point from 18);
  a group the message lacks keeps its default, and groups this reader does
  not know are passed over.  Directions are in degrees, relative to the
  body (head_angle) or to the face (speed, arm target, focus point), as
  the server sends them.  A message that cannot be read leaves the record
  as it was.
*/
class BodySensor {
public:
    BodySensor();

    /*!
      \brief reads one sense_body message
      \return false (the record unchanged) when it is no readable sense_body
    */
    bool parse( const char * msg );

    //! the cycle of the last message read; -1 before any
    long time() const { return M_time; }

    ViewQuality viewQuality() const { return M_view_quality; }
    ViewWidth viewWidth() const { return M_view_width; }

    double stamina() const { return M_stamina; }
    double effort() const { return M_effort; }
    //! the stamina capacity left; -1 when the message had none (before protocol 13)
    double staminaCapacity() const { return M_stamina_capacity; }

    double speed() const { return M_speed; }
    //! the direction of the speed relative to the face (0 below protocol 6)
    double speedDir() const { return M_speed_dir; }
    //! the neck's angle relative to the body
    double headAngle() const { return M_head_angle; }

    // the commands the server has carried out so far
    int kickCount() const { return M_kick_count; }
    int dashCount() const { return M_dash_count; }
    int turnCount() const { return M_turn_count; }
    int sayCount() const { return M_say_count; }
    int turnNeckCount() const { return M_turn_neck_count; }
    int catchCount() const { return M_catch_count; }
    int moveCount() const { return M_move_count; }
    int changeViewCount() const { return M_change_view_count; }
    int changeFocusCount() const { return M_change_focus_count; }

    //! cycles until the arm can point again
    int armMovable() const { return M_arm_movable; }
    //! cycles until the pointing ends
    int armExpires() const { return M_arm_expires; }
    double armTargetDist() const { return M_arm_target_dist; }
    double armTargetDir() const { return M_arm_target_dir; }
    int armCount() const { return M_arm_count; }

    //! the side of the player attended to (attentionto), NEUTRAL when none
    SideID focusSide() const { return M_focus_side; }
    //! its number, 0 when none
    int focusUnum() const { return M_focus_unum; }
    int focusCount() const { return M_focus_count; }

    //! cycles a tackle still holds the player
    int tackleExpires() const { return M_tackle_expires; }
    int tackleCount() const { return M_tackle_count; }

    bool collisionBall() const { return M_collision_ball; }
    bool collisionPlayer() const { return M_collision_player; }
    bool collisionPost() const { return M_collision_post; }

    //! cycles the player is still charged for a foul
    int foulCharged() const { return M_foul_charged; }
    Card card() const { return M_card; }

    double focusPointDist() const { return M_focus_point_dist; }
    double focusPointDir() const { return M_focus_point_dir; }

private:
    long M_time;
    ViewQuality M_view_quality;
    ViewWidth M_view_width;
    double M_stamina;
    double M_effort;
    double M_stamina_capacity;
    double M_speed;
    double M_speed_dir;
    double M_head_angle;
    int M_kick_count;
    int M_dash_count;
    int M_turn_count;
    int M_say_count;
    int M_turn_neck_count;
    int M_catch_count;
    int M_move_count;
    int M_change_view_count;
    int M_change_focus_count;
    int M_arm_movable;
    int M_arm_expires;
    double M_arm_target_dist;
    double M_arm_target_dir;
    int M_arm_count;
    SideID M_focus_side;
    int M_focus_unum;
    int M_focus_count;
    int M_tackle_expires;
    int M_tackle_count;
    bool M_collision_ball;
    bool M_collision_player;
    bool M_collision_post;
    int M_foul_charged;
    Card M_card;
    double M_focus_point_dist;
    double M_focus_point_dir;
};

} // namespace vesk

#endif
