// -*-c++-*-

/*!
  \file player_view.h
  \brief What a player's own see message shows of the ball and the
  players: the partial, noisy view of the field, read without allocating.
*/

#ifndef VESK_ENV_PLAYER_VIEW_H
#define VESK_ENV_PLAYER_VIEW_H

#include <string_view>

namespace vesk {

/*!
  \class PlayerView
  \brief the ball and the identified players of one see message, in the
  player's own polar terms: distance (metres) and direction (degrees,
  relative to the player's head, positive clockwise as the server gives
  it).

  The server writes the ball as "((b) D DIR ...)" ("((B) D DIR)" when it
  is close behind the player, below protocol 7 "((ball) ...)") and a
  player as "((p "TEAM" UNUM [goalie]) D DIR ...)"; players whose team or
  number the view does not name (too far away) are counted in
  unidentified() but have no slot, and flags, lines and goals are skipped.
  A see message of an unknown shape leaves the view empty.
*/
class PlayerView {
public:
    static constexpr int MAX_UNUM = 11;

    struct Object {
        bool seen = false;
        double dist = 0.0;
        double dir = 0.0;
    };

private:
    long M_time = -1;
    Object M_ball;
    Object M_players[2][MAX_UNUM]; //!< [0] the player's team, [1] the other, by unum - 1
    int M_unidentified = 0;

public:
    /*!
      \brief reads one see message
      \param msg the message text, "(see T ...)"
      \param team the player's own team name (players of that name are teammates)
      \return false (the view left empty) when the text is not a see message
    */
    bool parse( std::string_view msg, std::string_view team );

    //! forgets everything
    void clear();

    //! the cycle of the see message; -1 before any
    long time() const { return M_time; }
    const Object & ball() const { return M_ball; }
    //! a player of the player's own team (ours true) or of the other, by uniform number 1 to 11
    const Object & player( bool ours, int unum ) const { return M_players[ours ? 0 : 1][unum - 1]; }
    //! players seen without their team or number
    int unidentified() const { return M_unidentified; }
};

} // namespace vesk

#endif
