// -*-c++-*-

/*!
  \file player_type.cpp
  \brief Heterogeneous player types and the set of announced types.
*/

#include "player_type.h"

#include <vesk/geometry/angle_deg.h>
#include <vesk/geometry/vector_2d.h>
#include <vesk/simparam/server_param.h>
#include <vesk/simparam/util.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

namespace vesk {

namespace {

/*!
  \brief a whole number of cycles or dashes as an int.

  Converting a NaN or an out-of-range double to int is undefined, so NaN
  gives 0 and larger magnitudes are clamped to the int range.
*/
int
to_int( const double val )
{
    if ( std::isnan( val ) ) return 0;
    if ( val <= static_cast< double >( INT_MIN ) ) return INT_MIN;
    if ( val >= static_cast< double >( INT_MAX ) ) return INT_MAX;
    return static_cast< int >( val );
}

/*!
  \brief the length of an acceleration in direction accel_angle that
  brings velocity to the speed whose square is speed_max2.

  When the sideways speed alone is beyond the maximum, no acceleration
  along this direction reaches the limit; the best it can do is to cancel
  the forward part, so the root is taken as 0.
*/
double
accel_to_speed_max( const Vector2D & velocity, const AngleDeg & accel_angle, const double speed_max2 )
{
    const double r = velocity.length();
    const double theta = ( velocity.direction().degree() - accel_angle.degree() ) * AngleDeg::DEG2RAD;
    const double rx = r * std::cos( theta );
    const double ry = r * std::sin( theta );
    const double side = speed_max2 - ry * ry;
    return std::sqrt( std::max( 0.0, side ) ) - rx;
}

//! the stamina a dash of this power costs; a backward dash costs double
double
dash_consumption( const double dash_power )
{
    return dash_power > 0.0 ? dash_power : -2.0 * dash_power;
}

const char *
skip_space( const char * p )
{
    while ( *p != '\0' && std::isspace( static_cast< unsigned char >( *p ) ) ) ++p;
    return p;
}

bool
read_number( const char * p, int * value )
{
    char * end = nullptr;
    errno = 0;
    const long v = std::strtol( p, &end, 10 );
    if ( end == p )
    {
        return false;
    }
    // an id beyond the int range is clamped rather than wrapped
    *value = static_cast< int >( std::clamp< long >( v, INT_MIN, INT_MAX ) );
    return true;
}

bool
read_number( const char * p, double * value )
{
    char * end = nullptr;
    const double v = std::strtod( p, &end );
    // "nan", "inf" and numbers beyond the double range are no usable
    // values: they would poison every derived quantity
    if ( end == p || ! std::isfinite( v ) )
    {
        return false;
    }
    *value = v;
    return true;
}

/*!
  \brief reads one "(word number" group at p, as the scan formats
  "(%s %d)" and "(%s %lf)" do: '(' exactly at p, optional blanks, a word of
  non-blank characters, optional blanks, the number.

  The word is read whole into a string, so a long word cannot overflow
  anything; it simply matches no parameter name.

  \return the number of items read: 0, 1 (the word only) or 2
*/
template < typename Number >
int
scan_group( const char * p, std::string * word, Number * value )
{
    if ( *p != '(' )
    {
        return 0;
    }
    p = skip_space( p + 1 );
    const char * begin = p;
    while ( *p != '\0' && ! std::isspace( static_cast< unsigned char >( *p ) ) ) ++p;
    if ( p == begin )
    {
        return 0;
    }
    word->assign( begin, p );

    return read_number( skip_space( p ), value ) ? 2 : 1;
}

/*!
  \brief the next group: the first ')' at or after p, then the first '('
  after it; null when the text ends first.
*/
const char *
next_group( const char * p )
{
    p = std::strchr( p, ')' );
    return p ? std::strchr( p, '(' ) : nullptr;
}

} // namespace

/*-------------------------------------------------------------------*/

PlayerType::PlayerType( const ServerParam & param )
{
    setDefaultValues( param );
    initAdditionalParams( param );
}

PlayerType::PlayerType( const ServerParam & param, const char * msg, const double version )
{
    // Values the message does not carry keep those of the default type; the
    // id starts unknown, so a message without a readable id gives a type
    // that the set refuses.
    setDefaultValues( param );
    M_id = HETERO_UNKNOWN;

    if ( version >= 8.0 )
    {
        parseV8( msg );
    }
    else
    {
        parseV7( msg );
    }

    initAdditionalParams( param );
}

PlayerType::PlayerType( const ServerParam & param,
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
                        const double effort_min )
    : M_id( id ),
      M_player_speed_max( player_speed_max ),
      M_stamina_inc_max( stamina_inc_max ),
      M_player_decay( player_decay ),
      M_inertia_moment( inertia_moment ),
      M_dash_power_rate( dash_power_rate ),
      M_player_size( player_size ),
      M_kickable_margin( kickable_margin ),
      M_kick_rand( kick_rand ),
      M_extra_stamina( extra_stamina ),
      M_effort_max( effort_max ),
      M_effort_min( effort_min )
{
    setDefaultV14Values( param );
    if ( id < HETERO_UNKNOWN || MAX_PLAYER_TYPES <= id )
    {
        std::cerr << "PlayerType. Invalid player type id " << id << std::endl;
    }

    initAdditionalParams( param );
}

PlayerType::PlayerType( const ServerParam & param, const rcg::player_type_t & rec )
{
    M_id = rcg::nstohi( rec.id );
    M_player_speed_max = rcg::nltohd( rec.player_speed_max );
    M_stamina_inc_max = rcg::nltohd( rec.stamina_inc_max );
    M_player_decay = rcg::nltohd( rec.player_decay );
    M_inertia_moment = rcg::nltohd( rec.inertia_moment );
    M_dash_power_rate = rcg::nltohd( rec.dash_power_rate );
    M_player_size = rcg::nltohd( rec.player_size );
    M_kickable_margin = rcg::nltohd( rec.kickable_margin );
    M_kick_rand = rcg::nltohd( rec.kick_rand );
    M_extra_stamina = rcg::nltohd( rec.extra_stamina );
    M_effort_max = rcg::nltohd( rec.effort_max );
    M_effort_min = rcg::nltohd( rec.effort_min );
    // not in the record
    setDefaultV14Values( param );

    initAdditionalParams( param );
}

void
PlayerType::setDefaultValues( const ServerParam & param )
{
    M_id = HETERO_DEFAULT;
    M_player_speed_max = param.playerSpeedMax();
    M_stamina_inc_max = param.staminaIncMax();
    M_player_decay = param.playerDecay();
    M_inertia_moment = param.inertiaMoment();
    M_dash_power_rate = param.dashPowerRate();
    M_player_size = param.playerSize();
    M_kickable_margin = param.kickableMargin();
    M_kick_rand = param.kickRand();
    M_extra_stamina = 0.0;
    M_effort_max = param.effortInit();
    M_effort_min = param.effortMin();
    setDefaultV14Values( param );
}

void
PlayerType::setDefaultV14Values( const ServerParam & param )
{
    M_kick_power_rate = param.kickPowerRate();
    M_foul_detect_probability = param.foulDetectProbability();
    M_catchable_area_l_stretch = 1.0;
}

/*-------------------------------------------------------------------*/

void
PlayerType::parseV7( const char * msg )
{
    std::istringstream is( msg ? msg : "" );

    std::string head;
    is >> head;

    int id = 0;
    if ( is >> id )
    {
        M_id = id;
    }

    double * const values[] = {
        &M_player_speed_max, &M_stamina_inc_max, &M_player_decay,    &M_inertia_moment,
        &M_dash_power_rate,  &M_player_size,     &M_kickable_margin, &M_kick_rand,
        &M_extra_stamina,    &M_effort_max,      &M_effort_min,
    };

    // a failed item leaves its member and, as the stream stays failed,
    // every later one as they were
    for ( double * member : values )
    {
        double v = 0.0;
        if ( is >> v )
        {
            *member = v;
        }
    }
}

void
PlayerType::parseV8( const char * msg )
{
    if ( ! msg ) msg = "";

    const char * p = std::strchr( msg, ' ' );

    std::string word;
    int id = 0;
    if ( ! p || scan_group( p + 1, &word, &id ) < 2 )
    {
        std::cerr << "id read error" << std::endl;
        return;
    }
    M_id = id;

    struct Named {
        const char * name;
        double * member;
    };
    const Named named[] = {
        { "player_speed_max", &M_player_speed_max },
        { "stamina_inc_max", &M_stamina_inc_max },
        { "player_decay", &M_player_decay },
        { "inertia_moment", &M_inertia_moment },
        { "dash_power_rate", &M_dash_power_rate },
        { "player_size", &M_player_size },
        { "kickable_margin", &M_kickable_margin },
        { "kick_rand", &M_kick_rand },
        { "extra_stamina", &M_extra_stamina },
        { "effort_max", &M_effort_max },
        { "effort_min", &M_effort_min },
        { "kick_power_rate", &M_kick_power_rate },
        { "foul_detect_probability", &M_foul_detect_probability },
        { "catchable_area_l_stretch", &M_catchable_area_l_stretch },
    };
    // what protocol 18 and 19 add for the player's sight: not kept
    static const char * const passed_over[] = {
        "unum_far_length",         "unum_too_far_length",           "team_far_length",
        "team_too_far_length",     "player_max_observation_length", "ball_vel_far_length",
        "ball_vel_too_far_length", "ball_max_observation_length",   "flag_chg_far_length",
        "flag_chg_too_far_length", "flag_max_observation_length",   "dist_noise_rate",
        "focus_dist_noise_rate",   "land_dist_noise_rate",          "land_focus_dist_noise_rate",
    };

    // every step moves strictly forward through the text
    p = next_group( p + 1 );
    while ( p )
    {
        double value = 0.0;
        if ( scan_group( p, &word, &value ) < 2 )
        {
            std::cerr << "id read error: " << p << std::endl;
            return;
        }

        const Named * it =
            std::find_if( std::begin( named ), std::end( named ), [&]( const Named & n ) { return word == n.name; } );
        if ( it != std::end( named ) )
        {
            *it->member = value;
        }
        else if ( std::none_of( std::begin( passed_over ), std::end( passed_over ),
                                [&]( const char * n ) { return word == n; } ) )
        {
            std::cerr << "player_type: param name error " << p << std::endl;
            return;
        }

        p = next_group( p );
    }
}

/*-------------------------------------------------------------------*/

void
PlayerType::initAdditionalParams( const ServerParam & param )
{
    M_kickable_area = M_player_size + M_kickable_margin + param.ballSize();

    // a decay of 1 or more never lets the speed settle: the cap applies
    const double accel_max = param.maxpower() * M_dash_power_rate * M_effort_max;
    const double keep = 1.0 - M_player_decay;
    M_real_speed_max = ( keep > 0.0 ? accel_max / keep : M_player_speed_max );
    if ( ! ( M_real_speed_max <= M_player_speed_max ) )
    {
        M_real_speed_max = M_player_speed_max;
    }

    M_player_speed_max2 = M_player_speed_max * M_player_speed_max;
    M_real_speed_max2 = M_real_speed_max * M_real_speed_max;

    //
    // full-power dashes from rest
    //

    M_cycles_to_reach_max_speed = -1;
    M_dash_distance_table.clear();
    M_dash_distance_table.reserve( MAX_DASH_TABLE_SIZE );

    double accel = accel_max;
    double speed = 0.0;
    double carried = 0.0;
    double dash_power = param.maxpower();
    double stamina = param.staminaMax();
    double effort = M_effort_max;
    double recovery = param.recoverInit();
    double distance = 0.0;

    for ( int n = 1; n <= MAX_DASH_TABLE_SIZE; ++n )
    {
        speed = carried + accel;
        if ( speed > M_player_speed_max )
        {
            accel = M_player_speed_max - carried;
            // no rate means no power can be told from the acceleration
            const double rate = M_dash_power_rate * effort;
            dash_power = ( rate > 0.0 ? std::min( param.maxpower(), accel / rate ) : param.maxpower() );
            speed = carried + accel;
        }

        distance += speed;
        M_dash_distance_table.push_back( distance );

        if ( M_cycles_to_reach_max_speed == -1 && speed >= M_real_speed_max - 0.01 )
        {
            M_cycles_to_reach_max_speed = n;
        }

        predictStaminaAfterDash( param, dash_power, &stamina, &effort, &recovery );

        if ( stamina == 0.0 )
        {
            break;
        }

        carried = M_player_decay * speed;
    }
}

/*-------------------------------------------------------------------*/

double
PlayerType::kickRate( const ServerParam & param, const double ball_dist, const double dir_diff ) const
{
    // with no margin the ball is kickable only at the body: no distance loss
    const double dist_rate =
        ( M_kickable_margin > 0.0 ? ( ball_dist - param.ballSize() - M_player_size ) / M_kickable_margin : 0.0 );
    return M_kick_power_rate * ( 1.0 - 0.25 * std::fabs( dir_diff ) / 180.0 - 0.25 * dist_rate );
}

double
PlayerType::catchableAreaLengthMax( const ServerParam & param ) const
{
    return param.catchableAreaL() * M_catchable_area_l_stretch;
}

double
PlayerType::catchableAreaLengthMin( const ServerParam & param ) const
{
    return param.catchableAreaL() * ( 2.0 - M_catchable_area_l_stretch );
}

double
PlayerType::getDashPowerToKeepMaxSpeed( const ServerParam & param, const double effort ) const
{
    // with no rate (or no effort) no power is enough: dash at full power
    const double rate = M_dash_power_rate * effort;
    if ( ! ( rate > 0.0 ) )
    {
        return param.maxpower();
    }
    return std::min( param.maxpower(), M_player_speed_max * ( 1.0 - M_player_decay ) / rate );
}

int
PlayerType::cyclesToReachMaxSpeed( const double dash_power ) const
{
    const double accel = std::fabs( dash_power ) * M_dash_power_rate * M_effort_max;

    // Zero power (or a zero rate) never accelerates: the reachable speed is
    // 0, which the player already has.
    if ( ! ( accel > 0.0 ) )
    {
        return 0;
    }

    // Without decay one dash reaches the speed of a dash.
    if ( M_player_decay <= 0.0 )
    {
        return 1;
    }

    // A decay of 1 or more keeps all speed: the cap is reached linearly.
    if ( M_player_decay >= 1.0 )
    {
        return std::max( 0, to_int( std::ceil( ( M_player_speed_max - 0.01 ) / accel ) ) );
    }

    const double keep = 1.0 - M_player_decay;
    const double speed_max = std::min( accel / keep, M_player_speed_max );
    // The argument of the logarithm is at least keep * 0.01 / accel > 0.
    // A reachable speed below 0.01 is held from rest: the formula then
    // gives a count of zero or below, read as 0.
    const double n = std::ceil( std::log( 1.0 - keep * ( speed_max - 0.01 ) / accel ) / std::log( M_player_decay ) );
    return std::max( 0, to_int( n ) );
}

int
PlayerType::cyclesToReachDistance( const double dash_dist ) const
{
    if ( M_dash_distance_table.empty() )
    {
        return 1;
    }

    const auto it = std::lower_bound( M_dash_distance_table.begin(), M_dash_distance_table.end(), dash_dist );
    if ( it != M_dash_distance_table.end() )
    {
        return static_cast< int >( it - M_dash_distance_table.begin() ) + 1;
    }

    const int table_size = static_cast< int >( M_dash_distance_table.size() );

    // a type that cannot move never covers the rest
    if ( ! ( M_real_speed_max > 0.0 ) )
    {
        return INT_MAX;
    }

    const double extra = std::ceil( ( dash_dist - M_dash_distance_table.back() ) / M_real_speed_max );
    const int n = to_int( extra );
    return n > INT_MAX - table_size ? INT_MAX : table_size + n;
}

bool
PlayerType::normalizeAccel( const Vector2D & velocity, const AngleDeg & accel_angle, double * accel_mag ) const
{
    if ( ! accel_mag )
    {
        return false;
    }

    const Vector2D accel = Vector2D::fromPolar( *accel_mag, accel_angle );
    if ( ( velocity + accel ).squaredLength() <= M_player_speed_max2 + 0.0001 )
    {
        return false;
    }

    *accel_mag = accel_to_speed_max( velocity, accel_angle, M_player_speed_max2 );
    return true;
}

bool
PlayerType::normalizeAccel( const Vector2D & velocity, Vector2D * accel ) const
{
    if ( ! accel )
    {
        return false;
    }

    if ( ( velocity + *accel ).squaredLength() <= M_player_speed_max2 + 0.0001 )
    {
        return false;
    }

    const double new_mag = accel_to_speed_max( velocity, accel->direction(), M_player_speed_max2 );

    const double mag = accel->length();
    if ( mag != 0.0 )
    {
        *accel *= new_mag / mag;
    }
    return true;
}

/*-------------------------------------------------------------------*/

int
PlayerType::getMaxDashCyclesSavingStamina( const ServerParam & param,
                                           const double dash_power,
                                           const double stamina,
                                           const double recovery ) const
{
    const double consumption = dash_consumption( dash_power );
    const double available = stamina - param.recoverDecThr() * param.staminaMax() - 1.0 - consumption;

    // (a NaN is no stamina to spend either)
    if ( ! ( available >= 0.0 ) )
    {
        return 0;
    }

    // When a dash regains at least what it costs, the stamina never sinks
    // towards the threshold: any number of dashes keeps it, so the answer
    // is the largest count there is.
    const double loss = consumption - M_stamina_inc_max * recovery;
    if ( ! ( loss > 0.0 ) )
    {
        return INT_MAX;
    }

    return to_int( std::floor( available / loss ) );
}

void
PlayerType::predictStaminaAfterDash(
    const ServerParam & param, const double dash_power, double * stamina, double * effort, double * recovery ) const
{
    if ( ! stamina || ! effort || ! recovery )
    {
        return;
    }

    *stamina = std::max( 0.0, *stamina - dash_consumption( dash_power ) );

    if ( *stamina <= param.recoverDecThr() * param.staminaMax() && *recovery > param.recoverMin() )
    {
        *recovery = std::max( param.recoverMin(), *recovery - param.recoverDec() );
    }

    if ( *stamina <= param.effortDecThr() * param.staminaMax() )
    {
        if ( *effort > M_effort_min )
        {
            *effort = std::max( M_effort_min, *effort - param.effortDec() );
        }
    }
    else if ( *stamina >= param.effortIncThr() * param.staminaMax() && *effort < M_effort_max )
    {
        *effort = std::min( M_effort_max, *effort + param.effortInc() );
    }

    *stamina = std::min( param.staminaMax(), *stamina + M_stamina_inc_max * *recovery );
}

void
PlayerType::predictStaminaAfterNrDash( const ServerParam & param,
                                       const double dash_power,
                                       const int n_dash,
                                       double * stamina,
                                       double * effort,
                                       double * recovery ) const
{
    // no dashes, nothing happens (as for waiting)
    if ( n_dash <= 0 || ! stamina || ! effort || ! recovery )
    {
        return;
    }

    const int n_saving = std::min( getMaxDashCyclesSavingStamina( param, dash_power, *stamina, *recovery ), n_dash );
    const double loss = dash_consumption( dash_power ) - M_stamina_inc_max * *recovery;
    *stamina -= n_saving * loss;
    // a dash that regains more than it costs fills the stamina only up to
    // its maximum
    *stamina = std::min( param.staminaMax(), *stamina );

    for ( int i = n_saving; i < n_dash; ++i )
    {
        const double s = *stamina, e = *effort, r = *recovery;
        predictStaminaAfterDash( param, dash_power, stamina, effort, recovery );
        // once a dash changes nothing, no later dash will
        if ( s == *stamina && e == *effort && r == *recovery )
        {
            break;
        }
    }
}

void
PlayerType::predictStaminaAfterWait(
    const ServerParam & param, const int n_wait, double * stamina, double * effort, const double recovery ) const
{
    if ( ! stamina || ! effort )
    {
        return;
    }

    for ( int i = 0; i < n_wait; ++i )
    {
        const double s = *stamina, e = *effort;

        if ( *stamina <= param.effortDecThr() * param.staminaMax() && *effort > M_effort_min )
        {
            *effort = std::max( M_effort_min, *effort - param.effortDec() );
        }
        else if ( *stamina > param.effortIncThr() * param.staminaMax() && *effort < M_effort_max )
        {
            *effort = std::min( M_effort_max, *effort + param.effortInc() );
        }

        *stamina = std::min( param.staminaMax(), *stamina + M_stamina_inc_max * recovery );

        // once a cycle changes nothing, no later cycle will
        if ( s == *stamina && e == *effort )
        {
            break;
        }
    }
}

/*-------------------------------------------------------------------*/

std::ostream &
PlayerType::print( std::ostream & os ) const
{
    os << "player_type id : " << M_id << "\n  player_speed_max : " << M_player_speed_max
       << "\n  stamina_inc_max :  " << M_stamina_inc_max << "\n  player_decay : " << M_player_decay
       << "\n  inertia_moment : " << M_inertia_moment << "\n  dash_power_rate : " << M_dash_power_rate
       << "\n  player_size : " << M_player_size << "\n  kickable_margin : " << M_kickable_margin
       << "\n  kick_rand : " << M_kick_rand << "\n  extra_stamina : " << M_extra_stamina
       << "\n  effort_max : " << M_effort_max << "\n  effort_min : " << M_effort_min
       << "\n  kick_power_rate : " << M_kick_power_rate << "\n  foul_detect_probability : " << M_foul_detect_probability
       << "\n  catchable_area_l_stretch : " << M_catchable_area_l_stretch << std::endl;
    return os;
}

void
PlayerType::convertTo( rcg::player_type_t & rec ) const
{
    rcg::encode( rec.id, M_id );
    rcg::encode( rec.player_speed_max, M_player_speed_max );
    rcg::encode( rec.stamina_inc_max, M_stamina_inc_max );
    rcg::encode( rec.player_decay, M_player_decay );
    rcg::encode( rec.inertia_moment, M_inertia_moment );
    rcg::encode( rec.dash_power_rate, M_dash_power_rate );
    rcg::encode( rec.player_size, M_player_size );
    rcg::encode( rec.kickable_margin, M_kickable_margin );
    rcg::encode( rec.kick_rand, M_kick_rand );
    rcg::encode( rec.extra_stamina, M_extra_stamina );
    rcg::encode( rec.effort_max, M_effort_max );
    rcg::encode( rec.effort_min, M_effort_min );
}

/*-------------------------------------------------------------------*/

PlayerTypeSet::PlayerTypeSet()
    : M_dummy_type( ServerParam::instance(),
                    HETERO_UNKNOWN,
                    ServerParam::DEFAULT_PLAYER_SPEED_MAX,
                    ServerParam::DEFAULT_STAMINA_INC_MAX,
                    ServerParam::DEFAULT_PLAYER_DECAY,
                    ServerParam::DEFAULT_INERTIA_MOMENT,
                    ServerParam::DEFAULT_DASH_POWER_RATE,
                    ServerParam::DEFAULT_PLAYER_SIZE,
                    ServerParam::DEFAULT_KICKABLE_MARGIN,
                    ServerParam::DEFAULT_KICK_RAND,
                    0.0,
                    ServerParam::DEFAULT_EFFORT_INIT,
                    ServerParam::DEFAULT_EFFORT_MIN ),
      M_type_count( DEFAULT_PLAYER_TYPE_COUNT )
{ }

PlayerTypeSet &
PlayerTypeSet::instance()
{
    static PlayerTypeSet S_instance;
    return S_instance;
}

bool
PlayerTypeSet::setTypeCount( const int count )
{
    if ( count < 1 || MAX_TYPES < count )
    {
        std::cerr << "PlayerTypeSet: ***ERROR*** player_types " << count << " is outside 1.." << MAX_TYPES
                  << "; keeping " << M_type_count << std::endl;
        return false;
    }

    if ( count == M_type_count )
    {
        return true;
    }

    M_type_count = count;
    // ids beyond a smaller announcement are no longer types of this server
    M_player_type_map.erase( M_player_type_map.lower_bound( count ), M_player_type_map.end() );

    if ( static_cast< int >( M_player_type_map.size() ) == M_type_count )
    {
        createDummyType();
    }
    return true;
}

void
PlayerTypeSet::insert( const PlayerType & param )
{
    // A negative id is no type: -1 is answered by the dummy, so such an
    // entry could never be asked for and would only take a place.  This is
    // what a player_type message without a readable id gives.
    if ( param.id() < 0 )
    {
        std::cerr << "PlayerTypeSet: insert : player type id error " << param.id() << std::endl;
        return;
    }

    if ( ! isValidId( param.id() ) )
    {
        std::cerr << "player types over flow: id " << param.id() << " is beyond the " << M_type_count
                  << " announced types" << std::endl;
        return;
    }

    // a known id keeps its entry
    if ( ! M_player_type_map.emplace( param.id(), param ).second )
    {
        return;
    }

    // ids are unique and below the count: the map is complete exactly when
    // it holds as many types as were announced
    if ( static_cast< int >( M_player_type_map.size() ) == M_type_count )
    {
        createDummyType();
    }
}

const PlayerType *
PlayerTypeSet::get( const HeteroID id ) const
{
    if ( id == HETERO_UNKNOWN )
    {
        return &M_dummy_type;
    }

    const Map::const_iterator it = M_player_type_map.find( id );
    if ( it == M_player_type_map.end() )
    {
        std::cerr << "PlayerTypeSet: get : player type id error " << id << std::endl;
        return nullptr;
    }
    return &it->second;
}

void
PlayerTypeSet::resetDefaultType( const ServerParam & param )
{
    const PlayerType default_type( param );
    insert( default_type );
    M_dummy_type = default_type;
}

void
PlayerTypeSet::createDummyType()
{
    // -1 means "not reached within the table", which is slower than any count
    auto slower = []( const int a, const int b ) {
        if ( a == b ) return false;
        if ( a < 0 ) return true;
        if ( b < 0 ) return false;
        return a > b;
    };

    // The dummy is one of the announced types: the search starts from the
    // lowest id, not from the previous dummy, whose default values may be
    // faster than every type of the server (a current server announces
    // player_speed_max 1.05 for all its types, the old default was 1.2).
    if ( M_player_type_map.empty() )
    {
        return;
    }
    M_dummy_type = M_player_type_map.begin()->second;

    for ( const Map::value_type & v : M_player_type_map )
    {
        const PlayerType & t = v.second;
        if ( t.playerSpeedMax() > M_dummy_type.playerSpeedMax()
             || ( std::fabs( t.playerSpeedMax() - M_dummy_type.playerSpeedMax() ) < 0.01
                  && slower( M_dummy_type.cyclesToReachMaxSpeed(), t.cyclesToReachMaxSpeed() ) ) )
        {
            M_dummy_type = t;
        }
    }
}

std::ostream &
PlayerTypeSet::print( std::ostream & os ) const
{
    os << "All Player Types: " << M_player_type_map.size();
    for ( const Map::value_type & v : M_player_type_map )
    {
        v.second.print( os );
    }
    return os;
}

} // namespace vesk
