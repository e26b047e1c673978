// -*-c++-*-

/*!
  \file player_param.h
  \brief The server's heterogeneous-player parameters.
*/

#ifndef VESK_SIMPARAM_PLAYER_PARAM_H
#define VESK_SIMPARAM_PLAYER_PARAM_H

#include <memory>

namespace vesk {

class ParamMap;

namespace rcg {
struct player_params_t;
}

/*!
  \class PlayerParam
  \brief the process-wide record of the heterogeneous-player settings.

  Built like ServerParam on a smaller scale: the parameters are registered
  by their server names, read from the player_param message in the named
  format from protocol version 8 on and in the positional format before.
  Nothing is derived from them.  The list lives in player_param.def.
*/
class PlayerParam {
public:
    static constexpr int DEFAULT_PLAYER_TYPES = 7;
    static constexpr int DEFAULT_SUBS_MAX = 3;
    static constexpr int DEFAULT_PT_MAX = 3;
    static constexpr double DEFAULT_PLAYER_SPEED_MAX_DELTA_MIN = 0.0;
    static constexpr double DEFAULT_PLAYER_SPEED_MAX_DELTA_MAX = 0.0;
    static constexpr double DEFAULT_STAMINA_INC_MAX_DELTA_FACTOR = 0.0;
    static constexpr double DEFAULT_PLAYER_DECAY_DELTA_MIN = 0.0;
    static constexpr double DEFAULT_PLAYER_DECAY_DELTA_MAX = 0.2;
    static constexpr double DEFAULT_INERTIA_MOMENT_DELTA_FACTOR = 25.0;
    static constexpr double DEFAULT_DASH_POWER_RATE_DELTA_MIN = 0.0;
    static constexpr double DEFAULT_DASH_POWER_RATE_DELTA_MAX = 0.0;
    static constexpr double DEFAULT_PLAYER_SIZE_DELTA_FACTOR = -100.0;
    static constexpr double DEFAULT_KICKABLE_MARGIN_DELTA_MIN = 0.0;
    static constexpr double DEFAULT_KICKABLE_MARGIN_DELTA_MAX = 0.2;
    static constexpr double DEFAULT_KICK_RAND_DELTA_FACTOR = 0.5;
    static constexpr double DEFAULT_EXTRA_STAMINA_DELTA_MIN = 0.0;
    static constexpr double DEFAULT_EXTRA_STAMINA_DELTA_MAX = 100.0;
    static constexpr double DEFAULT_EFFORT_MAX_DELTA_FACTOR = -0.002;
    static constexpr double DEFAULT_EFFORT_MIN_DELTA_FACTOR = -0.002;
    static constexpr int DEFAULT_RANDOM_SEED = -1;
    static constexpr double DEFAULT_NEW_DASH_POWER_RATE_DELTA_MIN = 0.0;
    static constexpr double DEFAULT_NEW_DASH_POWER_RATE_DELTA_MAX = 0.002;
    static constexpr double DEFAULT_NEW_STAMINA_INC_MAX_DELTA_FACTOR = -10000.0;
    static constexpr bool DEFAULT_ALLOW_MULT_DEFAULT_TYPE = false;
    static constexpr double DEFAULT_KICK_POWER_RATE_DELTA_MIN = 0.0;
    static constexpr double DEFAULT_KICK_POWER_RATE_DELTA_MAX = 0.0;
    static constexpr double DEFAULT_FOUL_DETECT_PROBABILITY_DELTA_FACTOR = 0.0;
    static constexpr double DEFAULT_CATCHABLE_AREA_L_STRETCH_MIN = 1.0;
    static constexpr double DEFAULT_CATCHABLE_AREA_L_STRETCH_MAX = 1.3;

    //! number of parameters in the table
    static constexpr int PARAM_COUNT = 0
#define VESK_PLAYER_PARAM( type, name, accessor, def, v7_pos, rcg ) +1
#include <vesk/simparam/player_param.def>
        ;

    //! number of values in the positional format
    static constexpr int V7_PARAM_COUNT = 19;

private:
    std::unique_ptr< ParamMap > M_param_map;

#define VESK_PLAYER_PARAM( type, name, accessor, def, v7_pos, rcg ) type M_##name;
#include <vesk/simparam/player_param.def>

    PlayerParam();

public:
    ~PlayerParam();

    PlayerParam( const PlayerParam & ) = delete;
    PlayerParam & operator=( const PlayerParam & ) = delete;

    //! the process-wide instance, built on first use
    static PlayerParam & instance();

    //! every parameter back to its default
    void setDefaultParam();

    //! registers every parameter in the registry, in table order
    void createMap();

    /*!
      \brief reads a player_param message.
      \param msg the message text (null is read as the empty text)
      \param version the client protocol version: from 8.0 on the named
      format, below it the positional one
    */
    bool parse( const char * msg, const double version );

    /*!
      \brief reads the positional format: a head word, then 19 values.
      \return true when all 19 values were read and text remains after the
      last one.  Values before a bad item stay set.
    */
    bool parseV7( const char * msg );

    //! fills the game-log record from the parameters
    void convertTo( rcg::player_params_t & rec ) const;
    //! takes every parameter from a game-log record
    void convertFrom( const rcg::player_params_t & rec );

    //! the registry of the parameters
    const ParamMap & paramMap() const
    {
        return *M_param_map;
    }

    //
    // read accessors
    //

#define VESK_PLAYER_PARAM( type, name, accessor, def, v7_pos, rcg )                                                    \
    type accessor() const                                                                                              \
    {                                                                                                                  \
        return M_##name;                                                                                               \
    }
#include <vesk/simparam/player_param.def>
};

} // namespace vesk

#endif
