// -*-c++-*-

/*!
  \file global_object.h
  \brief One player as the whole-field view shows it.
*/

#ifndef VESK_WORLD_GLOBAL_OBJECT_H
#define VESK_WORLD_GLOBAL_OBJECT_H

#include <vesk/common/types.h>
#include <vesk/geometry/angle_deg.h>
#include <vesk/geometry/vector_2d.h>

#include <cstdint>
#include <iosfwd>

namespace vesk {

/*!
  \class GlobalPlayerObject
  \brief one player's record: as read from one see_global message by the
  visual sensor, or kept across messages by the world model.

  A plain copyable value.  In a freshly read record arm_cycle and
  tackle_cycle are 0 or 1 (the mark is shown or not); the world model turns
  them into counts of consecutive messages (see update()).
*/
class GlobalPlayerObject {
private:
    SideID M_side;               //!< team, from the order of team names
    std::int32_t M_unum;         //!< uniform number
    bool M_goalie;               //!< goalkeeper mark present
    Vector2D M_pos;              //!< position
    Vector2D M_vel;              //!< velocity
    AngleDeg M_body;             //!< body direction
    AngleDeg M_face;             //!< body direction plus neck angle
    std::int32_t M_arm_cycle;    //!< messages in a row showing the arm pointing
    AngleDeg M_arm_dir;          //!< pointing direction
    std::int32_t M_tackle_cycle; //!< messages in a row showing a tackle

public:
    //! the values of a record being read: NEUTRAL, unum -1, pos INVALIDATED, the rest 0
    GlobalPlayerObject();

    SideID side() const { return M_side; }
    std::int32_t unum() const { return M_unum; }
    bool goalie() const { return M_goalie; }
    const Vector2D & pos() const { return M_pos; }
    const Vector2D & vel() const { return M_vel; }
    const AngleDeg & body() const { return M_body; }
    const AngleDeg & face() const { return M_face; }
    std::int32_t armCycle() const { return M_arm_cycle; }
    const AngleDeg & armDir() const { return M_arm_dir; }
    std::int32_t tackleCycle() const { return M_tackle_cycle; }

    void setSide( const SideID side ) { M_side = side; }
    void setUnum( const std::int32_t unum ) { M_unum = unum; }
    void setGoalie( const bool goalie ) { M_goalie = goalie; }
    void setPos( const Vector2D & pos ) { M_pos = pos; }
    void setVel( const Vector2D & vel ) { M_vel = vel; }
    void setBody( const AngleDeg & body ) { M_body = body; }
    void setFace( const AngleDeg & face ) { M_face = face; }

    //! the arm is shown pointing in the given direction (arm_cycle 1)
    void setArm( const AngleDeg & dir )
    {
        M_arm_cycle = 1;
        M_arm_dir = dir;
    }

    //! the player is shown tackling (tackle_cycle 1)
    void setTackle() { M_tackle_cycle = 1; }

    /*!
      \brief merges a newer observation of the same player into this record.

      Side, number, goalie mark, position, velocity, body and face are
      copied.  A shown arm adds one to arm_cycle and takes the new direction;
      otherwise arm_cycle falls to 0 and the old direction stays.  A shown
      tackle adds one to tackle_cycle; otherwise it falls to 0.
    */
    void update( const GlobalPlayerObject & o );

    /*!
      \brief writes one line without line end:
      "Player (l 7 g) (x, y) (vx, vy) body face[ arm:cycle=Ndir=D][ tackle=N]"
    */
    std::ostream & print( std::ostream & os ) const;
};

} // namespace vesk

#endif
