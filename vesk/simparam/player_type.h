// -*-c++-*-

/*!
  \file player_type.h
  \brief Heterogeneous player types and the set of announced types.
*/

#ifndef VESK_SIMPARAM_PLAYER_TYPE_H
#define VESK_SIMPARAM_PLAYER_TYPE_H

#include <vesk/common/types.h>

#include <cstddef>
#include <iosfwd>
#include <map>
#include <vector>

namespace vesk {

class AngleDeg;
class ServerParam;
class Vector2D;

namespace rcg {
struct player_type_t;
}

/*!
  \brief the most player types a server may announce (ids 0 .. 255).

  The server itself sets no limit on its player_types parameter; this bound
  keeps a hostile or broken announcement from making the set grow without
  end.  Real servers announce 7 (before version 12) or 18.
*/
constexpr int MAX_PLAYER_TYPES = 256;

//! the number of player types assumed until the player parameters arrive
constexpr int DEFAULT_PLAYER_TYPE_COUNT = 7;

/*!
  \class PlayerType
  \brief one player type: eleven announced values (fourteen from protocol
  14 on: kick_power_rate, foul_detect_probability and
  catchable_area_l_stretch) and the quantities derived from them against
  the server parameters.

  Every constructor ends by computing the derived members, so they always
  match the announced values.  They are not recomputed when the server
  parameters change later.
*/
class PlayerType {
public:
    //! most entries of the dash distance table
    static constexpr int MAX_DASH_TABLE_SIZE = 50;

private:
    int M_id;
    double M_player_speed_max;
    double M_stamina_inc_max;
    double M_player_decay;
    double M_inertia_moment;
    double M_dash_power_rate;
    double M_player_size;
    double M_kickable_margin;
    double M_kick_rand;
    double M_extra_stamina;
    double M_effort_max;
    double M_effort_min;
    // announced from protocol 14 on; before, the server parameters' values
    double M_kick_power_rate;
    double M_foul_detect_probability;
    double M_catchable_area_l_stretch;

    // derived
    double M_kickable_area;
    double M_real_speed_max;
    double M_player_speed_max2;
    double M_real_speed_max2;
    int M_cycles_to_reach_max_speed;
    std::vector< double > M_dash_distance_table;

    //! the announced values of the default type, without the derived ones
    void setDefaultValues( const ServerParam & param );
    //! the values of protocol 14 and later as the server parameters give them
    void setDefaultV14Values( const ServerParam & param );

public:
    //! the default type (id 0) made of the server parameters
    explicit PlayerType( const ServerParam & param );

    /*!
      \brief a type read from a player_type message.
      \param param the server parameters: the default type's values, which
      the message overrides, and those derived from them
      \param msg the message text (null is read as the empty text)
      \param version from 8.0 on the named format, below it the positional

      Values the message does not carry keep those of the default type;
      the id stays HETERO_UNKNOWN when it cannot be read (and such a type
      is refused by PlayerTypeSet::insert).
    */
    PlayerType( const ServerParam & param, const char * msg, const double version );

    //! a type of explicit values (the later three from the server parameters); an id outside -1 .. MAX_PLAYER_TYPES - 1 is reported but kept
    PlayerType( const ServerParam & param,
                const int id,
                const double player_speed_max,
                const double stamina_inc_max,
                const double player_decay,
                const double inertia_moment,
                const double dash_power_rate,
                const double player_size,
                const double kickable_margin,
                const double kick_rand,
                const double extra_stamina,
                const double effort_max,
                const double effort_min );

    //! a type read from a game-log record
    PlayerType( const ServerParam & param, const rcg::player_type_t & rec );

    //! reads the positional format: head word, id, eleven values
    void parseV7( const char * msg );

    /*!
      \brief reads the named format: head word, "(id N)", then "(name value)"
      groups.  The observation lengths and noise rates that protocol 18 and
      19 add are known and passed over; any other name ends the reading
      with an error line.
    */
    void parseV8( const char * msg );

    //! recomputes every derived member
    void initAdditionalParams( const ServerParam & param );

    //
    // announced values
    //

    int id() const { return M_id; }
    double playerSpeedMax() const { return M_player_speed_max; }
    double staminaIncMax() const { return M_stamina_inc_max; }
    double playerDecay() const { return M_player_decay; }
    double inertiaMoment() const { return M_inertia_moment; }
    double dashPowerRate() const { return M_dash_power_rate; }
    double playerSize() const { return M_player_size; }
    double kickableMargin() const { return M_kickable_margin; }
    double kickRand() const { return M_kick_rand; }
    double extraStamina() const { return M_extra_stamina; }
    double effortMax() const { return M_effort_max; }
    double effortMin() const { return M_effort_min; }
    double kickPowerRate() const { return M_kick_power_rate; }
    double foulDetectProbability() const { return M_foul_detect_probability; }
    double catchableAreaLStretch() const { return M_catchable_area_l_stretch; }

    //
    // derived values
    //

    double kickableArea() const { return M_kickable_area; }
    double realSpeedMax() const { return M_real_speed_max; }
    double playerSpeedMax2() const { return M_player_speed_max2; }
    double realSpeedMax2() const { return M_real_speed_max2; }
    //! full-power dashes from rest to come within 0.01 of realSpeedMax(); -1 if not within the table
    int cyclesToReachMaxSpeed() const { return M_cycles_to_reach_max_speed; }
    //! entry n-1: distance covered after n full-power dashes from rest
    const std::vector< double > & dashDistanceTable() const { return M_dash_distance_table; }

    //
    // predictions
    //

    /*!
      \brief the longest reach of a goalie's catch along the catch
      direction: catchable_area_l stretched by this type (the server
      catches surely within catchableAreaLengthMin(), and with a
      probability falling to 0 from there to this length)
    */
    double catchableAreaLengthMax( const ServerParam & param ) const;
    //! the reach within which a catch of this type succeeds with catch_probability
    double catchableAreaLengthMin( const ServerParam & param ) const;

    //! kick power rate (this type's kick_power_rate) for a ball at ball_dist whose direction differs from the body's by dir_diff degrees
    double kickRate( const ServerParam & param, const double ball_dist, const double dir_diff ) const;

    //! the dash power that keeps the maximum speed at this effort
    double getDashPowerToKeepMaxSpeed( const ServerParam & param, const double effort ) const;

    //! dashes of this power from rest until within 0.01 of the reachable speed
    int cyclesToReachMaxSpeed( const double dash_power ) const;

    //! full-power dashes from rest needed to cover dash_dist
    int cyclesToReachDistance( const double dash_dist ) const;

    /*!
      \brief limits a planned acceleration so that the resulting speed does
      not exceed player_speed_max.
      \return true if *accel_mag was changed
    */
    bool normalizeAccel( const Vector2D & velocity, const AngleDeg & accel_angle, double * accel_mag ) const;

    //! the same for an acceleration vector; true if *accel was over the limit
    bool normalizeAccel( const Vector2D & velocity, Vector2D * accel ) const;

    //! dashes of that power that keep the stamina above the recovery-decrease threshold
    int getMaxDashCyclesSavingStamina( const ServerParam & param,
                                       const double dash_power,
                                       const double stamina,
                                       const double recovery ) const;

    //! one dash, then the server's per-cycle stamina update
    void predictStaminaAfterDash( const ServerParam & param,
                                  const double dash_power,
                                  double * stamina,
                                  double * effort,
                                  double * recovery ) const;

    //! n_dash dashes of the same power
    void predictStaminaAfterNrDash( const ServerParam & param,
                                    const double dash_power,
                                    const int n_dash,
                                    double * stamina,
                                    double * effort,
                                    double * recovery ) const;

    //! n_wait cycles without dashing
    void predictStaminaAfterWait(
        const ServerParam & param, const int n_wait, double * stamina, double * effort, const double recovery ) const;

    std::ostream & print( std::ostream & os ) const;

    //! fills a game-log record (the derived values are not carried)
    void convertTo( rcg::player_type_t & rec ) const;
};

/*!
  \class PlayerTypeSet
  \brief the announced player types by id, and the dummy type that answers
  for players whose type is unknown.

  The server announces its number of types (player_types of the player
  parameters, 7 until they arrive) and then one message per type, ids 0 to
  player_types - 1.  Once every announced type is in, the fastest of them
  becomes the dummy type.  instance() is the process-wide set that the
  message handling fills.
*/
class PlayerTypeSet {
public:
    //! most types the set ever holds
    static constexpr int MAX_TYPES = MAX_PLAYER_TYPES;

    typedef std::map< HeteroID, PlayerType > Map;

private:
    Map M_player_type_map;
    PlayerType M_dummy_type;
    int M_type_count; //!< number of types announced (ids 0 .. count - 1)

public:
    //! an empty set of 7 announced types whose dummy has the default values and id -1
    PlayerTypeSet();

    //! the process-wide set, built on first use
    static PlayerTypeSet & instance();

    /*!
      \brief takes over the number of types the server announces.

      A count outside 1 .. MAX_TYPES is refused with one line on the
      standard error stream and the previous count stays.  Types already
      held whose id lies beyond a smaller count are dropped.  When every
      announced type is then held, the dummy type is chosen again.
      \return false when the count was refused
    */
    bool setTypeCount( const int count );

    //! the number of announced types
    int typeCount() const { return M_type_count; }

    //! whether the id names one of the announced types (0 .. typeCount() - 1)
    bool isValidId( const HeteroID id ) const { return 0 <= id && id < M_type_count; }

    /*!
      \brief adds a copy of the type.

      An id outside the announced types is refused with "player types over
      flow" and the reason; a known id keeps its entry; the last announced
      type to arrive makes the fastest type the dummy.
    */
    void insert( const PlayerType & param );

    //! the dummy for -1, else the stored type or null (reported)
    const PlayerType * get( const HeteroID id ) const;

    //! inserts the default type of the server parameters and makes it the dummy
    void resetDefaultType( const ServerParam & param );

    /*!
      \brief makes the fastest held type the dummy: the highest
      player_speed_max, and among speeds within 0.01 of each other the type
      that reaches its speed in fewer dashes; on a full tie the lower id.
      An empty set keeps its dummy.
    */
    void createDummyType();

    //! "All Player Types: n" and then every type, in ascending id
    std::ostream & print( std::ostream & os ) const;

    const Map & playerTypeMap() const { return M_player_type_map; }
    const PlayerType & dummyType() const { return M_dummy_type; }
};

} // namespace vesk

#endif
