// -*-c++-*-

/*!
  \file global_visual_sensor.h
  \brief Parser of the server's whole-field view (see_global).
*/

#ifndef VESK_WORLD_GLOBAL_VISUAL_SENSOR_H
#define VESK_WORLD_GLOBAL_VISUAL_SENSOR_H

#include <vesk/common/types.h>
#include <vesk/geometry/vector_2d.h>
#include <vesk/world/global_object.h>

#include <iosfwd>
#include <string>
#include <vector>

namespace vesk {

/*!
  \class GlobalVisualSensor
  \brief reads one see_global message into ball and player records and keeps
  them until the next message.

  Two formats exist: protocol version 7 and later ("(see_global T", "((b)",
  "((p \"name\" ...", each player's velocity before its body and neck
  angles, optional arm and tackle tokens) and the older one, which the
  server sends as "(see T" with "((ball)", "((player name N)" (no
  goalkeeper mark) and each player's body and neck angles before its
  velocity.  The older format spelled "(see_global T" is read with the
  velocity first, as in the newer one.

  The sides go by the order in which the team names appear in a message,
  the first on the left.  In version 7 and later, where the names are
  taken once, the team taken on the right stays there when it comes first
  (every player of the left team has left the field).

  Problems are reported on the standard error stream
  as "***ERROR*** invalide message(N) ..." (N = 1 to 5); what was read before
  the problem is kept.

  The parser works on the NUL-terminated text in place: it never reads past
  the terminator, and once the record vector has grown to the number of
  players on the field it allocates nothing.
*/
class GlobalVisualSensor {
public:
    //! the longest team-name token, quotes included; longer ones are refused
    static constexpr int MAX_TEAM_NAME_TOKEN = 31;

private:
    GameTime M_time; //!< time of the last message
    std::string M_team_name_left;
    std::string M_team_name_right;
    Vector2D M_ball_pos;
    Vector2D M_ball_vel;
    std::vector< GlobalPlayerObject > M_players; //!< in message order

public:
    //! time (-1, 0), no names, ball at rest at (0, 0), no players (room for 22)
    GlobalVisualSensor();

    const GameTime & time() const { return M_time; }
    const std::string & teamNameLeft() const { return M_team_name_left; }
    const std::string & teamNameRight() const { return M_team_name_right; }
    const Vector2D & ballPos() const { return M_ball_pos; }
    const Vector2D & ballVel() const { return M_ball_vel; }
    const std::vector< GlobalPlayerObject > & players() const { return M_players; }

    /*!
      \brief reads one see_global message.
      \param message the complete NUL-terminated text (null reads as "")
      \param version the protocol version the trainer announced: 7.0 or
      more selects parseV7(), anything else parseV6()
      \param current the game time of this message
      Sets the time, empties the players, then reads the message.
    */
    void parse( const char * message, const double version, const GameTime & current );

    /*!
      \brief reads the body in the format of version 7 and later.
      Players read so far are appended to players(); the caller empties it.
      \return false after any of the five errors
    */
    bool parseV7( const char * message );

    /*!
      \brief reads the body in the format of the versions below 7 (see
      parseV7()): "(see T" or "(ok look T" with x y body neck vx vy for each
      player, "(see_global T" with x y vx vy body neck.
    */
    bool parseV6( const char * message );

    //! "Coach Visual [c, s] ball: (x, y)(vx, vy)", then one line per player
    std::ostream & print( std::ostream & os ) const;

private:
    /*!
      \brief the scan shared by both formats.
      \param new_format version 7 and later
      \param angles_first each player's body and neck come before its velocity
    */
    bool parseBody( const char * start, const bool new_format, const bool angles_first );
};

} // namespace vesk

#endif
