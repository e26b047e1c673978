// -*-c++-*-

/*!
  \file standin_params.h
  \brief The parameter sets the stand-in server announces: server_param,
  player_param and the player types, in the named format (protocol 8 and
  later) and the positional format (older protocols).
*/

#ifndef STANDIN_PARAMS_H
#define STANDIN_PARAMS_H

#include "standin_param_list.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace standin {

class Random;

//! one player type: its id and the announced values
struct PlayerTypeValues {
    int id = 0;
    double player_speed_max = 1.05;
    double stamina_inc_max = 45.0;
    double player_decay = 0.4;
    double inertia_moment = 5.0;
    double dash_power_rate = 0.006;
    double player_size = 0.3;
    double kickable_margin = 0.7;
    double kick_rand = 0.1;
    double extra_stamina = 50.0;
    double effort_max = 1.0;
    double effort_min = 0.6;
    // announced from protocol 14
    double kick_power_rate = 0.027;
    double foul_detect_probability = 0.5;
    double catchable_area_l_stretch = 1.0;
};

/*!
  \brief Everything the server announces after "(init ok)".
*/
class ParamSet {
private:
    ParamList M_server; //!< server_param, names as a current server sends them
    ParamList M_extra;  //!< parameters carried only by the positional format
    ParamList M_player; //!< player_param
    std::vector< PlayerTypeValues > M_types;

public:
    ParamSet();

    ParamList & server() { return M_server; }
    const ParamList & server() const { return M_server; }
    ParamList & player() { return M_player; }
    const ParamList & player() const { return M_player; }
    const std::vector< PlayerTypeValues > & types() const { return M_types; }

    /*!
      \brief overrides one parameter given as name=value: a server parameter
      first, then a positional-only one, then a player parameter.
      \param in_player true to look in player_param first
      \return false when the text has no '=' or an empty name
    */
    bool override( const std::string & assignment, bool in_player );

    //! (re)builds the player types from the current parameters
    void buildTypes( int count );

    //! number of player types announced (player_types of player_param)
    int typeCount() const { return static_cast< int >( M_types.size() ); }

    /*!
      \brief the protocol version from which a client is told of a
      parameter of server_param or player_param (8 for the oldest ones);
      a client of an older version does not hear of it, as from the real
      server
    */
    static int sinceVersion( const std::string & name );

    // message texts, without the trailing NUL
    std::string serverParamMessage( double version ) const;
    std::string playerParamMessage( double version ) const;
    std::string playerTypeMessage( const PlayerTypeValues & type, double version ) const;
};

//! formats a double like a default C++ output stream (6 significant digits)
std::string formatNumber( double value );

/*!
  \brief replaces the values of a share of the parameters of a parameter
  message (named or positional) by huge, NaN or infinite numbers.
  Every message keeps its shape, so a reader gets as far as the values.
*/
std::string corruptNumbers( const std::string & message, Random & rng, double share );

//! one value among "nan", "inf", "-inf", "1e999", a 40-digit integer, ...
const char * badNumber( Random & rng );

} // namespace standin

#endif
