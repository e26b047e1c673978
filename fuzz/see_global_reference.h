// A plain reference reader of the see_global message, for differential
// testing of vesk::GlobalVisualSensor.
//
// It reads the message the straightforward way: sscanf with the patterns
// " ((b) %lf %lf %lf %lf) %n ", " ((p %[^ ] %d %n ",
// " %lf %lf %lf %lf %lf %lf %n " (and their older-format variants), strtod
// for the optional arm token and strchr for the goal entries and the
// parentheses.  Speed does not matter here; only that every input gives
// what the C library's own scanners give.  The hand-written scanner of
// GlobalVisualSensor must agree with it on every input.
//
// Where the plain reading leaves a choice, this reader makes the same one
// as GlobalVisualSensor (each is marked "choice:" in the source).

#ifndef VESK_FUZZ_SEE_GLOBAL_REFERENCE_H
#define VESK_FUZZ_SEE_GLOBAL_REFERENCE_H

#include <vesk/common/types.h>

#include <iosfwd>
#include <string>
#include <vector>

namespace vesk {
class GlobalVisualSensor;
}

namespace see_global_ref {

//! one player as read (angles already normalised as vesk::AngleDeg does)
struct Player {
    int side = vesk::NEUTRAL;
    int unum = -1;
    bool goalie = false;
    double pos_x = 0.0;
    double pos_y = 0.0;
    double vel_x = 0.0;
    double vel_y = 0.0;
    double body = 0.0;
    double face = 0.0;
    int arm_cycle = 0;
    double arm_dir = 0.0;
    int tackle_cycle = 0;
};

//! the reference reader; keeps ball and team names across messages
class Sensor {
public:
    std::string team_name_left;
    std::string team_name_right;
    double ball_pos_x = 0.0;
    double ball_pos_y = 0.0;
    double ball_vel_x = 0.0;
    double ball_vel_y = 0.0;
    std::vector< Player > players;

    /*!
      reads one message (null reads as ""); version >= 7 selects the current
      format.  Error lines go to std::cerr.
    */
    void parse( const char * message, const double version );

private:
    void parseBody( const char * start, const bool new_format, const bool angles_first );
};

/*!
  \brief parses one message with both readers and compares everything they
  show: time, ball, team names, every player field (doubles bit for bit,
  any two NaNs equal) and the text each wrote to std::cerr (captured).
  \return "" when they agree, else a description of the first difference
*/
std::string parseBoth( vesk::GlobalVisualSensor & fast,
                       Sensor & ref,
                       const char * message,
                       const double version,
                       const vesk::GameTime & current );

} // namespace see_global_ref

#endif
