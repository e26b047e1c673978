// -*-c++-*-

/*!
  \file server_param.h
  \brief The simulator server's parameters.
*/

#ifndef VESK_SIMPARAM_SERVER_PARAM_H
#define VESK_SIMPARAM_SERVER_PARAM_H

#include <memory>
#include <string>
#include <type_traits>

namespace vesk {

// An incomplete type is enough in this header: the class only holds a pointer to the registry and
// hands out a reference to it. Code that calls anything on the result of paramMap() has to include
// the param_map header itself, as server_param.cpp does.
class ParamMap;

namespace rcg {
// The record is only named in reference parameters of convertTo() and convertFrom(), so users of
// this header do not depend on the game-log format. The full definition is needed where those two
// bodies are compiled, since they access the record's fields by parameter name.
struct server_params_t;
}

/*!
  \class ServerParam
  \brief the process-wide record of the server's parameters.

  It starts with the built-in defaults and takes the server's values from
  its server_param message: the named format from protocol version 8 on,
  the positional format before.  Every parameter is registered under the
  server's own name in a ParamMap, so the named format sets it by name.

  The parameter list lives in server_param.def; the members (M_<name>),
  their read accessors, the defaults, the registration, the positional
  reader and the game-log conversion are all generated from it.
*/
class ServerParam {
public:
    //
    // fixed dimensions, not parameters
    //

    static constexpr int DEFAULT_MAX_PLAYER = 11;
    // These are compile-time constants with no member behind them, so neither parse() nor
    // convertFrom() can change them. Being static constexpr, they are implicitly inline and need
    // no definition in the source file.
    static constexpr double DEFAULT_PITCH_LENGTH = 105.0;
    // The full width from touch line to touch line; half of it is 34.0, as half the length is
    // 52.5.
    static constexpr double DEFAULT_PITCH_WIDTH = 68.0;
    static constexpr double DEFAULT_PITCH_MARGIN = 5.0;
    static constexpr double DEFAULT_CENTER_CIRCLE_R = 9.15;
    static constexpr double DEFAULT_PENALTY_AREA_LENGTH = 16.5;
    // This matches a real football goal of 7.32 with 16.5 on either side: 7.32 + 2 * 16.5 = 40.32.
    // It is not derived from DEFAULT_GOAL_WIDTH, whose 14.02 is much wider, so changing the goal
    // width does not move the penalty area.
    static constexpr double DEFAULT_PENALTY_AREA_WIDTH = 40.32;
    static constexpr double DEFAULT_PENALTY_CIRCLE_R = 9.15;
    static constexpr double DEFAULT_PENALTY_SPOT_DIST = 11.0;
    static constexpr double DEFAULT_GOAL_AREA_LENGTH = 5.5;
    // Built like the penalty area width, from the real goal and the goal area length: 7.32 + 2 *
    // 5.5 = 18.32. It likewise stays independent of DEFAULT_GOAL_WIDTH.
    static constexpr double DEFAULT_GOAL_AREA_WIDTH = 18.32;
    static constexpr double DEFAULT_GOAL_DEPTH = 2.44;
    static constexpr double DEFAULT_CORNER_ARC_R = 1.0;
    static constexpr double DEFAULT_GOAL_POST_RADIUS = 0.06;
    static constexpr double DEFAULT_WIND_WEIGHT = 10000.0;

    //
    // parameter defaults
    //

    static constexpr double DEFAULT_GOAL_WIDTH = 14.02;
    static constexpr double DEFAULT_INERTIA_MOMENT = 5.0;
    // The player size enters two values that parse() recomputes after every message, once added
    // and once subtracted. With the defaults here, kickable_area is 0.7 + 0.085 + 0.3 = 1.085 and
    // control_radius_width is 2.0 - 0.3 = 1.7.
    static constexpr double DEFAULT_PLAYER_SIZE = 0.3;
    // The share of the speed that survives a cycle. setAdditionalParam() divides by one minus this
    // value, so it has to stay below 1 for a steady speed to exist; at 1 or above the result falls
    // back to the speed cap.
    static constexpr double DEFAULT_PLAYER_DECAY = 0.4;
    static constexpr double DEFAULT_PLAYER_RAND = 0.05;
    static constexpr double DEFAULT_PLAYER_WEIGHT = 60.0;
    // The upper bound for real_speed_max, not necessarily a speed that dashing reaches: with the
    // other defaults here a player settles at 1.0, below this 1.2.
    static constexpr double DEFAULT_PLAYER_SPEED_MAX = 1.2;
    static constexpr double DEFAULT_PLAYER_ACCEL_MAX = 1.0;
    static constexpr double DEFAULT_STAMINA_MAX = 4000.0;
    static constexpr double DEFAULT_STAMINA_INC_MAX = 45.0;
    static constexpr double DEFAULT_RECOVER_INIT = 1.0;
    static constexpr double DEFAULT_RECOVER_DEC_THR = 0.3;
    static constexpr double DEFAULT_RECOVER_MIN = 0.5;
    static constexpr double DEFAULT_RECOVER_DEC = 0.002;
    // Scales real_speed_max linearly, because setAdditionalParam() takes the initial effort and
    // not the current effort of some player. An effort of 0.6 in its place would lower the steady
    // speed from 1.0 to 0.6.
    static constexpr double DEFAULT_EFFORT_INIT = 1.0;
    static constexpr double DEFAULT_EFFORT_DEC_THR = 0.3;
    static constexpr double DEFAULT_EFFORT_MIN = 0.6;
    static constexpr double DEFAULT_EFFORT_DEC = 0.005;
    static constexpr double DEFAULT_EFFORT_INC_THR = 0.6;
    static constexpr double DEFAULT_EFFORT_INC = 0.01;
    static constexpr double DEFAULT_KICK_RAND = 0.0;
    static constexpr bool DEFAULT_TEAM_ACTUATOR_NOISE = false;
    static constexpr double DEFAULT_PLAYER_RAND_FACTOR_L = 1.0;
    static constexpr double DEFAULT_PLAYER_RAND_FACTOR_R = 1.0;
    static constexpr double DEFAULT_KICK_RAND_FACTOR_L = 1.0;
    static constexpr double DEFAULT_KICK_RAND_FACTOR_R = 1.0;
    static constexpr double DEFAULT_BALL_SIZE = 0.085;
    static constexpr double DEFAULT_BALL_DECAY = 0.94;
    static constexpr double DEFAULT_BALL_RAND = 0.05;
    static constexpr double DEFAULT_BALL_WEIGHT = 0.2;
    static constexpr double DEFAULT_BALL_SPEED_MAX = 2.7;
    static constexpr double DEFAULT_BALL_ACCEL_MAX = 2.7;
    static constexpr double DEFAULT_DASH_POWER_RATE = 0.006;
    static constexpr double DEFAULT_KICK_POWER_RATE = 0.027;
    // Only the margin beyond the two bodies, not the whole kicking distance. Use kickable_area for
    // distances between centres, since it adds the ball size and the player size.
    static constexpr double DEFAULT_KICKABLE_MARGIN = 0.7;
    static constexpr double DEFAULT_CONTROL_RADIUS = 2.0;
    // The dash power assumed for real_speed_max. With the other defaults here, a power of 120
    // would give 120 * 0.006 / 0.6 = 1.2, exactly the speed cap, and anything higher would no
    // longer raise the result.
    static constexpr double DEFAULT_MAX_POWER = 100.0;
    static constexpr double DEFAULT_MIN_POWER = -100.0;
    static constexpr double DEFAULT_MAX_MOMENT = 180.0;
    static constexpr double DEFAULT_MIN_MOMENT = -180.0;
    static constexpr double DEFAULT_MAX_NECK_MOMENT = 180.0;
    static constexpr double DEFAULT_MIN_NECK_MOMENT = -180.0;
    static constexpr double DEFAULT_MAX_NECK_ANGLE = 90.0;
    static constexpr double DEFAULT_MIN_NECK_ANGLE = -90.0;
    static constexpr double DEFAULT_VISIBLE_ANGLE = 90.0;
    static constexpr double DEFAULT_VISIBLE_DISTANCE = 3.0;
    static constexpr double DEFAULT_WIND_DIR = 0.0;
    static constexpr double DEFAULT_WIND_FORCE = 0.0;
    static constexpr double DEFAULT_WIND_ANGLE = 0.0;
    static constexpr double DEFAULT_WIND_RAND = 0.0;
    // The length counts in full in catchable_area, while the width is halved first because the
    // area extends to both sides of its centre line.
    static constexpr double DEFAULT_CATCH_AREA_L = 2.0;
    static constexpr double DEFAULT_CATCH_AREA_W = 1.0;
    static constexpr double DEFAULT_CATCH_PROBABILITY = 1.0;
    static constexpr int DEFAULT_GOALIE_MAX_MOVES = 2;
    static constexpr double DEFAULT_CORNER_KICK_MARGIN = 1.0;
    static constexpr double DEFAULT_OFFSIDE_ACTIVE_AREA_SIZE = 2.5;
    static constexpr bool DEFAULT_WIND_NONE = false;
    static constexpr bool DEFAULT_USE_WIND_RANDOM = false;
    static constexpr int DEFAULT_COACH_SAY_COUNT_MAX = 128;
    static constexpr int DEFAULT_COACH_SAY_MSG_SIZE = 128;
    static constexpr int DEFAULT_CLANG_WIN_SIZE = 300;
    static constexpr int DEFAULT_CLANG_DEFINE_WIN = 1;
    static constexpr int DEFAULT_CLANG_META_WIN = 1;
    static constexpr int DEFAULT_CLANG_ADVICE_WIN = 1;
    static constexpr int DEFAULT_CLANG_INFO_WIN = 1;
    static constexpr int DEFAULT_CLANG_MESS_DELAY = 50;
    static constexpr int DEFAULT_CLANG_MESS_PER_CYCLE = 1;
    static constexpr int DEFAULT_HALF_TIME = 300;
    static constexpr int DEFAULT_SIMULATOR_STEP = 100;
    static constexpr int DEFAULT_SEND_STEP = 150;
    static constexpr int DEFAULT_RECV_STEP = 10;
    static constexpr int DEFAULT_SENSE_BODY_STEP = 100;
    static constexpr int DEFAULT_PLAYER_SAY_MSG_SIZE = 10;
    static constexpr int DEFAULT_PLAYER_HEAR_MAX = 1;
    static constexpr int DEFAULT_PLAYER_HEAR_INC = 1;
    static constexpr int DEFAULT_PLAYER_HEAR_DECAY = 1;
    static constexpr int DEFAULT_CATCH_BAN_CYCLE = 5;
    static constexpr int DEFAULT_SLOW_DOWN_FACTOR = 1;
    static constexpr bool DEFAULT_USE_OFFSIDE = true;
    static constexpr bool DEFAULT_KICKOFF_OFFSIDE = true;
    // The same number as the centre circle radius, but kept apart from it: this one is the default
    // of a parameter, while the circle is a fixed dimension.
    static constexpr double DEFAULT_OFFSIDE_KICK_MARGIN = 9.15;
    static constexpr double DEFAULT_AUDIO_CUT_DIST = 50.0;
    static constexpr double DEFAULT_DIST_QUANTIZE_STEP = 0.1;
    static constexpr double DEFAULT_LANDMARK_DIST_QUANTIZE_STEP = 0.01;
    static constexpr double DEFAULT_DIR_QUANTIZE_STEP = 0.1;
    static constexpr bool DEFAULT_COACH_MODE = false;
    static constexpr bool DEFAULT_COACH_WITH_REFEREE_MODE = false;
    static constexpr bool DEFAULT_USE_OLD_COACH_HEAR = false;
    static constexpr double DEFAULT_SLOWNESS_ON_TOP_FOR_LEFT_TEAM = 1.0;
    static constexpr double DEFAULT_SLOWNESS_ON_TOP_FOR_RIGHT_TEAM = 1.0;
    static constexpr int DEFAULT_START_GOAL_L = 0;
    static constexpr int DEFAULT_START_GOAL_R = 0;
    static constexpr bool DEFAULT_FULLSTATE_L = false;
    static constexpr bool DEFAULT_FULLSTATE_R = false;
    static constexpr int DEFAULT_DROP_BALL_TIME = 200;
    static constexpr bool DEFAULT_SYNC_MODE = false;
    static constexpr int DEFAULT_SYNC_OFFSET = 60;
    static constexpr int DEFAULT_SYNC_MICRO_SLEEP = 1;
    static constexpr int DEFAULT_POINT_TO_BAN = 5;
    static constexpr int DEFAULT_POINT_TO_DURATION = 20;
    static constexpr int DEFAULT_PLAYER_PORT = 6000;
    static constexpr int DEFAULT_TRAINER_PORT = 6001;
    static constexpr int DEFAULT_ONLINE_COACH_PORT = 6002;
    static constexpr bool DEFAULT_VERBOSE_MODE = false;
    static constexpr int DEFAULT_COACH_SEND_VI_STEP = 100;
    static constexpr bool DEFAULT_SEND_COMMS = false;
    static constexpr bool DEFAULT_TEXT_LOGGING = true;
    static constexpr bool DEFAULT_GAME_LOGGING = true;
    static constexpr int DEFAULT_GAME_LOG_VERSION = 3;
    static constexpr bool DEFAULT_USE_TEXT_LOG_FIXED = false;
    static constexpr bool DEFAULT_USE_GAME_LOG_FIXED = false;
    static constexpr bool DEFAULT_USE_TEXT_LOG_DATED = true;
    static constexpr bool DEFAULT_USE_GAME_LOG_DATED = true;
    static constexpr bool DEFAULT_LOG_TIMES = false;
    static constexpr bool DEFAULT_RECORD_MESSAGES = false;
    static constexpr int DEFAULT_TEXT_LOG_COMPRESSION = 0;
    static constexpr int DEFAULT_GAME_LOG_COMPRESSION = 0;
    static constexpr bool DEFAULT_USE_PROFILE = false;
    static constexpr double DEFAULT_TACKLE_DIST = 2.0;
    static constexpr double DEFAULT_TACKLE_BACK_DIST = 0.5;
    static constexpr double DEFAULT_TACKLE_WIDTH = 1.0;
    static constexpr double DEFAULT_TACKLE_EXPONENT = 6.0;
    static constexpr int DEFAULT_TACKLE_CYCLES = 10;
    // Equal to DEFAULT_KICK_POWER_RATE but a separate constant, so changing one rate leaves the
    // other as it is.
    static constexpr double DEFAULT_TACKLE_POWER_RATE = 0.027;
    static constexpr int DEFAULT_FREEFORM_WAIT_PERIOD = 600;
    static constexpr int DEFAULT_FREEFORM_SEND_PERIOD = 20;
    static constexpr bool DEFAULT_FREE_KICK_FAULTS = true;
    static constexpr bool DEFAULT_BACK_PASSES = true;
    static constexpr bool DEFAULT_PROPER_GOAL_KICKS = false;
    static constexpr double DEFAULT_STOPPED_BALL_VEL = 0.01;
    static constexpr int DEFAULT_MAX_GOAL_KICKS = 3;
    static constexpr int DEFAULT_CLANG_DEL_WIN = 1;
    static constexpr int DEFAULT_CLANG_RULE_WIN = 1;
    static constexpr bool DEFAULT_AUTO_MODE = false;
    static constexpr int DEFAULT_KICK_OFF_WAIT = 100;
    static constexpr int DEFAULT_CONNECT_WAIT = 300;
    static constexpr int DEFAULT_GAME_OVER_WAIT = 100;
    static constexpr bool DEFAULT_KEEPAWAY_MODE = false;
    static constexpr double DEFAULT_KEEPAWAY_LENGTH = 20.0;
    static constexpr double DEFAULT_KEEPAWAY_WIDTH = 20.0;
    static constexpr bool DEFAULT_KEEPAWAY_LOGGING = true;
    static constexpr bool DEFAULT_KEEPAWAY_LOG_FIXED = false;
    static constexpr bool DEFAULT_KEEPAWAY_LOG_DATED = true;
    static constexpr int DEFAULT_KEEPAWAY_START = -1;
    static constexpr int DEFAULT_NR_NORMAL_HALFS = 2;
    static constexpr int DEFAULT_NR_EXTRA_HALFS = 2;
    static constexpr bool DEFAULT_PENALTY_SHOOT_OUTS = true;
    static constexpr int DEFAULT_PEN_BEFORE_SETUP_WAIT = 30;
    static constexpr int DEFAULT_PEN_SETUP_WAIT = 100;
    static constexpr int DEFAULT_PEN_READY_WAIT = 50;
    static constexpr int DEFAULT_PEN_TAKEN_WAIT = 200;
    static constexpr int DEFAULT_PEN_NR_KICKS = 5;
    static constexpr int DEFAULT_PEN_MAX_EXTRA_KICKS = 10;
    static constexpr double DEFAULT_PEN_DIST_X = 42.5;
    static constexpr bool DEFAULT_PEN_RANDOM_WINNER = false;
    static constexpr double DEFAULT_PEN_MAX_GOALIE_DIST_X = 14.0;
    static constexpr bool DEFAULT_PEN_ALLOW_MULT_KICKS = true;
    static constexpr bool DEFAULT_PEN_COACH_MOVES_PLAYERS = true;
    // protocol 11 to 19 (rcssserver 19's defaults)
    static constexpr double DEFAULT_BALL_STUCK_AREA = 3.0;
    static constexpr double DEFAULT_MAX_TACKLE_POWER = 100.0;
    static constexpr double DEFAULT_MAX_BACK_TACKLE_POWER = 0.0;
    static constexpr double DEFAULT_PLAYER_SPEED_MAX_MIN = 0.75;
    static constexpr double DEFAULT_EXTRA_STAMINA = 50.0;
    static constexpr int DEFAULT_SYNCH_SEE_OFFSET = 0;
    static constexpr int DEFAULT_EXTRA_HALF_TIME = 100;
    static constexpr double DEFAULT_STAMINA_CAPACITY = 130600.0;
    static constexpr double DEFAULT_MAX_DASH_ANGLE = 180.0;
    static constexpr double DEFAULT_MIN_DASH_ANGLE = -180.0;
    static constexpr double DEFAULT_DASH_ANGLE_STEP = 1.0;
    static constexpr double DEFAULT_SIDE_DASH_RATE = 0.4;
    static constexpr double DEFAULT_BACK_DASH_RATE = 0.7;
    // Not the power behind real_speed_max: setAdditionalParam() multiplies by M_maxpower, so a
    // change of this limit alone leaves the derived speed untouched.
    static constexpr double DEFAULT_MAX_DASH_POWER = 100.0;
    static constexpr double DEFAULT_MIN_DASH_POWER = 0.0;
    static constexpr double DEFAULT_TACKLE_RAND_FACTOR = 2.0;
    static constexpr double DEFAULT_FOUL_DETECT_PROBABILITY = 0.5;
    static constexpr double DEFAULT_FOUL_EXPONENT = 10.0;
    static constexpr int DEFAULT_FOUL_CYCLES = 5;
    static constexpr bool DEFAULT_GOLDEN_GOAL = false;
    static constexpr double DEFAULT_RED_CARD_PROBABILITY = 0.0;
    static constexpr int DEFAULT_ILLEGAL_DEFENSE_DURATION = 20;
    static constexpr int DEFAULT_ILLEGAL_DEFENSE_NUMBER = 0;
    static constexpr double DEFAULT_ILLEGAL_DEFENSE_DIST_X = 16.5;
    // This and the distance above repeat the numbers of the penalty area, 40.32 and 16.5, without
    // referring to those constants. Changing the penalty area therefore does not change these
    // defaults.
    static constexpr double DEFAULT_ILLEGAL_DEFENSE_WIDTH = 40.32;
    static constexpr double DEFAULT_MAX_CATCH_ANGLE = 90.0;
    static constexpr double DEFAULT_MIN_CATCH_ANGLE = -90.0;
    static constexpr double DEFAULT_DIST_NOISE_RATE = 0.0125;
    static constexpr double DEFAULT_FOCUS_DIST_NOISE_RATE = 0.0125;
    // The two landmark rates are a tenth of the two general ones, 0.00125 against 0.0125. A
    // dropped zero is easy to miss here.
    static constexpr double DEFAULT_LAND_DIST_NOISE_RATE = 0.00125;
    static constexpr double DEFAULT_LAND_FOCUS_DIST_NOISE_RATE = 0.00125;
    // The text defaults are std::string objects, which cannot be constexpr members here, so each
    // needs a declaration in this list and a definition in server_param.cpp. They are constructed
    // during program start-up; the first call of instance() belongs after that, because
    // setDefaultParam() copies the defaults into the members.
    static const std::string DEFAULT_REPLAY_FILE;
    // The tilde is kept as plain text: ServerParam does not expand it to a home directory, so that
    // is left to whoever opens the path.
    static const std::string DEFAULT_LANDMARK_FILE;
    static const std::string DEFAULT_TEXT_LOG_DIR;
    static const std::string DEFAULT_GAME_LOG_DIR;
    static const std::string DEFAULT_TEXT_LOG_FIXED_NAME;
    static const std::string DEFAULT_GAME_LOG_FIXED_NAME;
    // A pattern in strftime notation, not a finished date; this class only stores it. Formatted
    // with a four-digit year it gives twelve digits and the closing hyphen, 13 characters, which
    // sort by time when used as a prefix.
    static const std::string DEFAULT_LOG_DATE_FORMAT;
    static const std::string DEFAULT_TEAM_L_START;
    static const std::string DEFAULT_TEAM_R_START;
    static const std::string DEFAULT_KEEPAWAY_LOG_DIR;
    static const std::string DEFAULT_KEEPAWAY_LOG_FIXED_NAME;
    static const std::string DEFAULT_MODULE_DIR;
    static const std::string DEFAULT_FIXED_TEAMNAME_L;
    static const std::string DEFAULT_FIXED_TEAMNAME_R;

    //! number of parameters in the table
    static constexpr int PARAM_COUNT = 0
#define VESK_SERVER_PARAM( type, kind, name, accessor, def, v7_pos, rcg ) +1
#include <vesk/simparam/server_param.def>
        ;

    //! number of values in the positional format
    static constexpr int V7_PARAM_COUNT = 103;

private:
    //! read accessors return texts by reference and everything else by value
    template < typename T >
    using Ret = std::conditional_t< std::is_same_v< T, std::string >, const T &, T >;

    // The registry stores the addresses of the parameter members below, so a named message parsed
    // through it writes straight into this object. It is created once by the constructor and
    // filled by createMap(). The derived values do not follow such writes by themselves, which is
    // why parse() recomputes them afterwards.
    std::unique_ptr< ParamMap > M_param_map;

#define VESK_SERVER_PARAM_DECLARATION_ORDER
// Each table row becomes one member without an initializer, so numbers and flags are indeterminate
// until setDefaultParam() has run. The table must undefine VESK_SERVER_PARAM at its end, because
// the next expansion defines it again with a different body. The compile-time check in
// server_param.cpp gives positions 1 to 103 to one row each; the remaining 109 of the 212 rows
// have position 0 and are reachable by name only.
#define VESK_SERVER_PARAM( type, kind, name, accessor, def, v7_pos, rcg ) type M_##name;
#include <vesk/simparam/server_param.def>

    // derived values, neither registered nor read from messages
    double M_catchable_area;
    // The speed that endless full-power dashing approaches, limited to player_speed_max. With the
    // defaults above each dash adds 100 * 0.006 * 1.0 = 0.6 and 0.4 of the old speed remains, so
    // the speeds run 0.6, 0.84, 0.936 and tend to 0.6 / (1 - 0.4) = 1.0. Code that changes one of
    // the inputs has to call setAdditionalParam() afterwards, as setDefaultParam(), parse() and
    // convertFrom() do.
    double M_real_speed_max;

    // Private, so that instance() is the way to obtain the object. The body first assigns the
    // defaults, which also computes the derived values from them, and then registers the members'
    // addresses.
    ServerParam();

public:
    // Defined as defaulted in server_param.cpp, where ParamMap is complete. Defaulting it here
    // would make std::unique_ptr delete an incomplete type, which does not compile in files that
    // see only the forward declaration.
    ~ServerParam();

    // A copy would need a registry of its own: the pointers in the existing one refer to the
    // members of the source object, so parsing into a shared or duplicated registry would change
    // the source instead of the copy.
    ServerParam( const ServerParam & ) = delete;
    // Deleting the copy operations also keeps the compiler from generating move operations. The
    // object thus stays at one address, and the member addresses held by the registry remain valid
    // for its whole life.
    ServerParam & operator=( const ServerParam & ) = delete;

    //! the process-wide instance, built on first use
    static ServerParam & instance();

    //! every parameter back to its default, then the derived values
    void setDefaultParam();

    //! recomputes catchable_area and real_speed_max
    void setAdditionalParam();

    //! registers every parameter in the registry, in table order
    void createMap();

    /*!
      \brief reads a server_param message.
      \param msg the message text (null is read as the empty text)
      \param version the client protocol version: from 8.0 on the named
      format, below it the positional one
      \return the result of the format's reader.  Whatever it is,
      kickable_area and control_radius_width are then recomputed from their
      parts and the derived values follow.
    */
    bool parse( const char * msg, const double version );

    /*!
      \brief reads the positional format: a head word, then 103 values.
      \return true when all 103 values were read and text remains after
      the last one.  Values before a bad item stay set.
    */
    bool parseV7( const char * msg );

    //! fills the game-log record from the parameters
    void convertTo( rcg::server_params_t & rec ) const;
    //! takes the carried parameters from a game-log record
    void convertFrom( const rcg::server_params_t & rec );

    //! the registry of the parameters
    const ParamMap & paramMap() const
    {
        // The pointer is set in the constructor and not replaced later, so it is not null here and
        // the reference stays valid as long as the ServerParam object.
        return *M_param_map;
    }

    //
    // read accessors
    //

#define VESK_SERVER_PARAM( type, kind, name, accessor, def, v7_pos, rcg )                                              \
    Ret< type > accessor() const                                                                                       \
    {                                                                                                                  \
        return M_##name;                                                                                               \
    }
#include <vesk/simparam/server_param.def>

    // The distance from the middle of the catch area's near edge to a far corner, thus the
    // farthest point of the rectangle. With a length of 2.0 and a width of 1.0 it is sqrt(0.5 *
    // 0.5 + 2.0 * 2.0), about 2.06. It takes no account of a player type's stretch, for which
    // PlayerType has its own functions.
    double catchableArea() const
    {
        return M_catchable_area;
    }
    // Returns the stored result for the server-wide player values. For a heterogeneous player use
    // the function of the same name in PlayerType, since its speed, decay and dash rate may differ
    // from these.
    double realSpeedMax() const
    {
        return M_real_speed_max;
    }
};

} // namespace vesk

#endif
