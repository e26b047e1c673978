// What a whole-field view message of the server shows, read independently
// of the library, so that tests can check the server's picture.

#ifndef VESK_TESTS_SUPPORT_SEE_VIEW_H
#define VESK_TESTS_SUPPORT_SEE_VIEW_H

#include <string>
#include <vector>

namespace vesk_test {

struct SeenPlayer {
    std::string team; //!< without quotes
    int unum = 0;
    bool goalie = false;
    double x = 0.0, y = 0.0, vx = 0.0, vy = 0.0;
    double body = 0.0, neck = 0.0;
    std::vector< std::string > extra; //!< tokens after the six numbers (arm, "t", ...)
};

struct SeenField {
    long cycle = -1;
    double bx = 0.0, by = 0.0, bvx = 0.0, bvy = 0.0;
    std::vector< SeenPlayer > players;

    const SeenPlayer * find( const std::string & team, int unum ) const;
};

/*!
  Reads "(see_global T ...)" and "(ok look T ...)" of protocol 7 and later
  ((g r), (b), (p "TEAM" U), numbers x y vx vy body neck) and "(see T ...)"
  and "(ok look T ...)" of older protocols ((goal r), (ball), (player TEAM U),
  numbers x y body neck vx vy). False for anything else or a malformed
  message.
*/
bool read_see_message( const std::string & text, SeenField * field );

} // namespace vesk_test

#endif
