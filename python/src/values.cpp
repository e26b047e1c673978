// -*-c++-*-

/*!
  \file values.cpp
  \brief The module's plain values: vectors, times, sides, players, play
  modes, player types, episode records and summaries.
*/

#include "vesk_python.h"

#include <vesk/geometry/angle_deg.h>
#include <vesk/report/episode_summary.h>
#include <vesk/results/episode_record.h>
#include <vesk/simparam/player_type.h>

#include <pybind11/stl.h>

#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace vesk_python {

using namespace pybind11::literals;

namespace {

//! the texts of GameMode::Type, in the enum's order
const char * const GAME_MODE_TYPE_NAMES[] = {
    "before_kick_off",
    "time_over",
    "play_on",
    "kick_off",
    "kick_in",
    "free_kick",
    "corner_kick",
    "goal_kick",
    "goal",
    "offside",
    "penalty_kick",
    "half_time",
    "pause",
    "human_judge",
    "foul_charge",
    "foul_push",
    "foul_multiple_attack",
    "foul_ball_out",
    "back_pass",
    "free_kick_fault",
    "catch_fault",
    "indirect_free_kick",
    "penalty_setup",
    "penalty_ready",
    "penalty_taken",
    "penalty_miss",
    "penalty_score",
    "penalty_onfield",
    "penalty_foul",
    "goalie_catch",
    "time_extended",
    "unrecognised",
    "illegal_defense",
};
// The count is taken from the table, so a name added at its end also widens the range check in
// GameModeValue: 33 names give the valid indices 0 to 32. Nothing compares the table with the enum
// itself. A name inserted out of the enum's order would shift the texts of all later types without
// a compile error.
constexpr int GAME_MODE_TYPE_COUNT = sizeof( GAME_MODE_TYPE_NAMES ) / sizeof( GAME_MODE_TYPE_NAMES[0] );

//! "(1.5, -2.0)" with Python's shortest float texts
std::string
pair_text( const double x, const double y )
{
    // Going through Python's repr gives 0.1 as "0.1", where std::to_string would give "0.100000".
    // It creates Python objects, so the caller must hold the GIL.
    return "(" + std::string( py::repr( py::float_( x ) ) ) + ", " + std::string( py::repr( py::float_( y ) ) ) + ")";
}

// Returns string literals, which the caller must not free. A value that is neither LEFT nor RIGHT
// gives the empty string, so the result is never null and can be joined to a std::string directly.
const char *
side_letter( const vesk::SideID side )
{
    return ( side == vesk::LEFT ? "l" : side == vesk::RIGHT ? "r" : "" );
}

// The keys are the names of the properties that bindValues gives PlayerType. The two lists are
// written out separately, so a new getter has to be added to both, or as_dict() and the attributes
// will differ.
py::dict
player_type_dict( const vesk::PlayerType & t )
{
    py::dict d;
    d["id"] = t.id();
    d["player_speed_max"] = t.playerSpeedMax();
    d["stamina_inc_max"] = t.staminaIncMax();
    d["player_decay"] = t.playerDecay();
    d["inertia_moment"] = t.inertiaMoment();
    d["dash_power_rate"] = t.dashPowerRate();
    d["player_size"] = t.playerSize();
    d["kickable_margin"] = t.kickableMargin();
    d["kick_rand"] = t.kickRand();
    d["extra_stamina"] = t.extraStamina();
    d["effort_max"] = t.effortMax();
    d["effort_min"] = t.effortMin();
    d["kickable_area"] = t.kickableArea();
    d["real_speed_max"] = t.realSpeedMax();
    return d;
}

// Flattens a record for as_dict(). The ball positions become separate x and y numbers, while the
// drawn values stay together in a nested dict, so a drawn value named "index" cannot overwrite the
// record's own "index".
py::dict
record_dict( const vesk::EpisodeRecord & r )
{
    py::dict d;
    // The key is left out for a single run instead of being stored as 0. Python code that handles
    // both kinds of record has to test for "run" before reading it.
    if ( r.run != 0 ) d["run"] = r.run;
    d["index"] = r.index;
    d["start_cycle"] = r.start_cycle;
    d["end_cycle"] = r.end_cycle;
    d["cycles"] = r.cycles;
    d["outcome"] = r.outcome;
    // Both branches are wrapped in py::object because the conditional operator needs one common
    // type, and py::none and py::str are different classes. A NEUTRAL side becomes None here, not
    // the empty string that side_letter would give.
    d["side"] = ( r.side == vesk::NEUTRAL ? py::object( py::none() ) : py::object( py::str( side_letter( r.side ) ) ) );
    // Uniform number 0 stands for no player and becomes None, so a reader of the dict cannot take
    // it for a real number.
    d["unum"] = ( r.unum == 0 ? py::object( py::none() ) : py::object( py::int_( r.unum ) ) );
    d["ball_start_x"] = r.ball_start.x;
    d["ball_start_y"] = r.ball_start.y;
    d["ball_end_x"] = r.ball_end.x;
    d["ball_end_y"] = r.ball_end.y;
    d["unobserved"] = r.unobserved;
    // None where the ball did not leave the field, as null in JSON Lines
    for ( const auto & c :
          { std::make_pair( "ball_out_x", r.ball_out.x ), std::make_pair( "ball_out_y", r.ball_out.y ) } )
    {
        // A NaN or an infinity becomes None, since JSON has no number for either. Each coordinate
        // is tested by itself, unlike the ball_out property below, which asks ballLeft() once for
        // the whole point.
        d[c.first] = ( std::isfinite( c.second ) ? py::object( py::float_( c.second ) ) : py::object( py::none() ) );
    }
    py::dict values;
    for ( const vesk::EpisodeValue & v : r.values )
    {
        // A dict keeps insertion order, so the names come out in the order of r.values. If a name
        // occurs twice, the later value replaces the earlier one but stays at the first one's
        // position.
        values[py::str( v.name )] = v.value;
    }
    d["values"] = values;
    return d;
}

} // namespace

//
// values
//

PlayerValue::PlayerValue( const vesk::GlobalWorldModel & world, const vesk::GlobalPlayerObject & p )
    : side( p.side() ),
      unum( p.unum() ),
      goalie( p.goalie() ),
      pos( p.pos() ),
      vel( p.vel() ),
      body( p.body().degree() ),
      face( p.face().degree() ),
      type( vesk::HETERO_UNKNOWN ),
      kickable_area( world.kickableArea( p ) ),
      arm_cycle( p.armCycle() ),
      arm_dir( p.armDir().degree() ),
      tackle_cycle( p.tackleCycle() )
{
    // The per-player lookups are made with a real side and a number from 1 to 11 only. Otherwise,
    // as for unum 0, type stays HETERO_UNKNOWN from the initialiser list and both card counts stay
    // 0 from the defaults in the class. The kickable area is outside this guard: it was already
    // asked of the world model with the player object itself.
    if ( side != vesk::NEUTRAL && 1 <= unum && unum <= 11 )
    {
        type = world.getPlayerType( side, unum );
        yellow_cards = world.yellowCards( side, unum );
        red_cards = world.redCards( side, unum );
    }
}

// The type is checked against both ends of the name table before it is used as an index, so a type
// of 33 or more, or a negative one, reads as "unrecognised" instead of reading past the array. The
// text in play_mode comes from another source, the server's play mode, and does not depend on this
// table.
GameModeValue::GameModeValue( const vesk::GameMode & mode )
    : type( 0 <= mode.type() && mode.type() < GAME_MODE_TYPE_COUNT ? GAME_MODE_TYPE_NAMES[mode.type()]
                                                                   : "unrecognised" ),
      side( mode.side() ),
      score_left( mode.scoreLeft() ),
      score_right( mode.scoreRight() ),
      time( mode.time() ),
      play_mode( vesk::playModeText( mode.getServerPlayMode() ) ),
      clock_stopped( mode.isServerCycleStoppedMode() )
{ }

// NEUTRAL means no filter here, so the call returns players of all sides and cannot be used to
// pick out just those whose side is NEUTRAL. The list is empty, not None, when nobody matches.
py::list
playersOf( const vesk::GlobalWorldModel & world, const vesk::SideID side )
{
    py::list l;
    for ( const vesk::GlobalPlayerObject & p : world.players() )
    {
        if ( side == vesk::NEUTRAL || p.side() == side )
        {
            // The temporary PlayerValue is moved into an object that Python owns, so the list
            // stays valid when the world model changes. The cast needs the Player class to be
            // registered, so bindValues must have run before this is called.
            l.append( py::cast( PlayerValue( world, p ) ) );
        }
    }
    return l;
}

// Keeps the order of the given container, so a sorted selection stays sorted in Python. The
// pointers must not be null and need to be valid during this call only, as each player is copied
// into its PlayerValue.
py::list
playersOf( const vesk::GlobalWorldModel & world, const vesk::GlobalWorldModel::PlayerPtrCont & players )
{
    py::list l;
    for ( const vesk::GlobalPlayerObject * p : players )
    {
        l.append( py::cast( PlayerValue( world, *p ) ) );
    }
    return l;
}

// Registers the classes with the module, simple ones first: Side, Vector2D and GameTime come
// before the Player and GameMode classes that hand them out. pybind11 writes a signature's text
// when a function is defined, and a type not yet registered would appear there under its C++ name.
// Default arguments of these types elsewhere are also converted at definition, which fails if the
// type is not yet known.
void
bindValues( py::module_ & m )
{
    // The arithmetic() tag adds ordering and bit operators to the enum. Team, below, is bound
    // without it, so its members can be tested for equality but not ordered.
    py::enum_< vesk::SideID >( m, "Side", "A side of the field (LEFT 1, RIGHT -1).", py::arithmetic() )
        .value( "LEFT", vesk::LEFT )
        .value( "NEUTRAL", vesk::NEUTRAL )
        .value( "RIGHT", vesk::RIGHT )
        .def_property_readonly(
            "letter", []( vesk::SideID s ) { return side_letter( s ); },
            "'l', 'r', or '' for NEUTRAL, as in results files" );

    py::enum_< vesk::TeamSelector >( m, "Team",
                                     "A team as an outcome test names it: OURS is the team of the run's "
                                     "team_name, THEIRS the other one." )
        .value( "EITHER", vesk::TeamSelector::EITHER )
        .value( "LEFT", vesk::TeamSelector::LEFT )
        .value( "RIGHT", vesk::TeamSelector::RIGHT )
        .value( "OURS", vesk::TeamSelector::OURS )
        .value( "THEIRS", vesk::TeamSelector::THEIRS );

    // A tuple created by size has empty slots, which must all be filled before Python sees it. The
    // loop runs over the same range as the size, with PM_MAX itself left out. Play mode
    // PM_BeforeKickOff goes to slot 0 and PM_BeforeKickOff + 2 to slot 2, so an index into
    // PLAY_MODES is the offset from the first mode, not the mode's own number.
    py::tuple modes( vesk::PM_MAX - vesk::PM_BeforeKickOff );
    for ( int i = vesk::PM_BeforeKickOff; i < vesk::PM_MAX; ++i )
    {
        modes[i - vesk::PM_BeforeKickOff] = py::str( vesk::playModeText( i ) );
    }
    m.attr( "PLAY_MODES" ) = modes;

    // The coordinates are read-only and no operator changes a vector in place, which keeps its
    // hash steady while it is a dict key or in a set. The hash is that of the tuple (x, y), so
    // Vector2D(1, 2) and (1, 2) hash alike, as they must when __eq__ accepts tuples.
    py::class_< vesk::Vector2D >( m, "Vector2D",
                                  "A point or a velocity on the field (metres, metres per cycle). "
                                  "Wherever the module takes one, a pair of numbers (x, y) will do." )
        .def( py::init( []( py::object x, py::object y ) {
                  // The arguments arrive as plain objects and are converted here, so that a wrong
                  // one raises an error naming "x" or "y" instead of pybind11's general message
                  // about incompatible arguments. The other methods of this class that take
                  // numbers or points follow the same pattern.
                  return vesk::Vector2D( toDouble( x, "x" ), toDouble( y, "y" ) );
              } ),
              "x"_a = 0.0, "y"_a = 0.0 )
        .def_readonly( "x", &vesk::Vector2D::x )
        .def_readonly( "y", &vesk::Vector2D::y )
        .def_static(
            "from_polar",
            []( py::object length, py::object direction ) {
                return vesk::Vector2D::fromPolar( toDouble( length, "length" ),
                                                  vesk::AngleDeg( toDouble( direction, "direction" ) ) );
            },
            "length"_a, "direction"_a, "The vector of that length and direction (degrees)." )
        .def( "length", &vesk::Vector2D::length )
        .def(
            "direction", []( const vesk::Vector2D & v ) { return v.direction().degree(); },
            "Degrees from -180 to 180; 0 for (0, 0)." )
        .def(
            "distance", []( const vesk::Vector2D & v, py::object p ) { return v.distance( toVector( p, "point" ) ); },
            "point"_a )
        .def(
            "rotated",
            []( const vesk::Vector2D & v, py::object deg ) {
                return v.rotatedVector( vesk::AngleDeg( toDouble( deg, "degrees" ) ) );
            },
            "degrees"_a )
        .def( "__add__", []( const vesk::Vector2D & a, py::object b ) { return a + toVector( b, "other" ); } )
        .def( "__radd__", []( const vesk::Vector2D & a, py::object b ) { return toVector( b, "other" ) + a; } )
        .def( "__sub__", []( const vesk::Vector2D & a, py::object b ) { return a - toVector( b, "other" ); } )
        .def( "__rsub__", []( const vesk::Vector2D & a, py::object b ) { return toVector( b, "other" ) - a; } )
        .def( "__neg__", []( const vesk::Vector2D & a ) { return -a; } )
        .def( "__mul__", []( const vesk::Vector2D & a, py::object s ) { return a * toDouble( s, "factor" ); } )
        .def( "__rmul__", []( const vesk::Vector2D & a, py::object s ) { return a * toDouble( s, "factor" ); } )
        .def( "__eq__",
              []( const vesk::Vector2D & a, py::object b ) -> py::object {
                  // Equality is narrower than the arithmetic operators: it considers vectors and
                  // tuples, including subclasses such as named tuples. A list [1, 2] therefore
                  // does not equal Vector2D(1, 2); lists cannot be hashed, so they have no place
                  // in the hash agreement with tuples.
                  if ( ! py::isinstance< vesk::Vector2D >( b ) && ! PyTuple_Check( b.ptr() ) )
                  {
                      // NotImplemented lets Python try the other operand's comparison and then
                      // fall back to identity, so comparing with a string gives False and not an
                      // error. The object is a shared singleton, so it is borrowed: this takes a
                      // new reference for the return value, where stealing would drop one that
                      // belongs to the interpreter.
                      return py::reinterpret_borrow< py::object >( Py_NotImplemented );
                  }
                  try
                  {
                      return py::bool_( a == toVector( b, "other" ) );
                  }
                  catch ( const py::builtin_exception & )
                  {
                      // A tuple that is not a point, such as (1, 2, 3) or ("a", "b"), makes
                      // toVector raise a TypeError or ValueError, and for a comparison that simply
                      // means not equal. An error raised inside Python code arrives as
                      // error_already_set, which is not a builtin_exception, and passes through.
                      return py::bool_( false );
                  }
              } )
        .def( "__hash__", []( const vesk::Vector2D & a ) { return py::hash( py::make_tuple( a.x, a.y ) ); } )
        .def( "__len__", []( const vesk::Vector2D & ) { return 2; } )
        .def( "__getitem__",
              []( const vesk::Vector2D & a, long i ) {
                  // Negative indices count from the end, as for a Python pair: v[-2] is x and
                  // v[-1] is y.
                  if ( i == 0 || i == -2 ) return a.x;
                  if ( i == 1 || i == -1 ) return a.y;
                  throw py::index_error( "a Vector2D has two items" );
              } )
        .def( "__iter__", []( const vesk::Vector2D & a ) { return py::iter( py::make_tuple( a.x, a.y ) ); } )
        .def( "__repr__", []( const vesk::Vector2D & a ) { return "Vector2D" + pair_text( a.x, a.y ); } );

    // There is no constructor, so scripts receive times from the module but cannot make them.
    // Equality, hash and iteration all work with the cycle together with the stopped count: cycle
    // 100 with stopped 0 and cycle 100 with stopped 3 have different hash inputs, and "cycle,
    // stopped = t" unpacks a time.
    py::class_< vesk::GameTime >( m, "GameTime",
                                  "Simulation time: the server's cycle, and the see_global messages "
                                  "within that cycle while the clock stands still." )
        .def_property_readonly( "cycle", &vesk::GameTime::cycle )
        .def_property_readonly( "stopped", &vesk::GameTime::stopped )
        .def( "__eq__", []( const vesk::GameTime & a, const vesk::GameTime & b ) { return a == b; } )
        .def( "__hash__",
              []( const vesk::GameTime & a ) { return py::hash( py::make_tuple( a.cycle(), a.stopped() ) ); } )
        .def( "__iter__",
              []( const vesk::GameTime & a ) { return py::iter( py::make_tuple( a.cycle(), a.stopped() ) ); } )
        .def( "__repr__", []( const vesk::GameTime & a ) {
            return "GameTime(" + std::to_string( a.cycle() ) + ", " + std::to_string( a.stopped() ) + ")";
        } );

    // The fields are read-only and there is no constructor. Reading pos or vel gives a view into
    // this object, not another copy, and pybind11 keeps the player alive as long as that view is
    // in use.
    py::class_< PlayerValue >( m, "Player", "One player as the world model showed it (a copy). Angles in degrees." )
        .def_readonly( "side", &PlayerValue::side )
        .def_readonly( "unum", &PlayerValue::unum )
        .def_readonly( "goalie", &PlayerValue::goalie )
        .def_readonly( "pos", &PlayerValue::pos )
        .def_readonly( "vel", &PlayerValue::vel )
        .def_readonly( "body", &PlayerValue::body )
        .def_readonly( "face", &PlayerValue::face, "body direction plus neck angle" )
        .def_readonly( "type", &PlayerValue::type, "player type id; -1: unknown" )
        .def_readonly( "kickable_area", &PlayerValue::kickable_area, "of its own player type" )
        .def_readonly( "arm_cycle", &PlayerValue::arm_cycle, "observations in a row showing the arm pointing" )
        .def_readonly( "arm_dir", &PlayerValue::arm_dir )
        .def_readonly( "tackle_cycle", &PlayerValue::tackle_cycle, "observations in a row showing a tackle" )
        .def_readonly( "yellow_cards", &PlayerValue::yellow_cards )
        .def_readonly( "red_cards", &PlayerValue::red_cards )
        .def( "__repr__", []( const PlayerValue & p ) {
            // The first literal is made a std::string so that + joins texts; two plain character
            // pointers could not be added. A goalie gives, for example, "Player(l 1 goalie,
            // pos=(-50.0, 0.0), vel=(0.0, 0.0), body=90.0, type=0)".
            return std::string( "Player(" ) + side_letter( p.side ) + " " + std::to_string( p.unum )
                   + ( p.goalie ? " goalie" : "" ) + ", pos=" + pair_text( p.pos.x, p.pos.y ) + ", vel="
                   + pair_text( p.vel.x, p.vel.y ) + ", body=" + std::string( py::repr( py::float_( p.body ) ) )
                   + ", type=" + std::to_string( p.type ) + ")";
        } );

    py::class_< GameModeValue >( m, "GameMode", "A play mode as the referee announced it (a copy)." )
        .def_readonly( "type", &GameModeValue::type, "the kind: 'play_on', 'goal', 'goalie_catch', 'kick_in' ..." )
        .def_readonly( "side", &GameModeValue::side, "the side the mode names" )
        .def_readonly( "score_left", &GameModeValue::score_left )
        .def_readonly( "score_right", &GameModeValue::score_right )
        .def_readonly( "time", &GameModeValue::time, "when it was announced" )
        .def_readonly( "play_mode", &GameModeValue::play_mode, "the server's text: 'play_on', 'goal_l' ..." )
        .def_readonly( "clock_stopped", &GameModeValue::clock_stopped, "whether the server's clock stands in it" )
        .def( "__repr__", []( const GameModeValue & g ) {
            return "GameMode(" + g.play_mode + ", " + std::to_string( g.score_left ) + "-"
                   + std::to_string( g.score_right ) + ")";
        } );

    py::class_< vesk::PlayerType >( m, "PlayerType", "A player type the server announced." )
        .def_property_readonly( "id", &vesk::PlayerType::id )
        .def_property_readonly( "player_speed_max", &vesk::PlayerType::playerSpeedMax )
        .def_property_readonly( "stamina_inc_max", &vesk::PlayerType::staminaIncMax )
        .def_property_readonly( "player_decay", &vesk::PlayerType::playerDecay )
        .def_property_readonly( "inertia_moment", &vesk::PlayerType::inertiaMoment )
        .def_property_readonly( "dash_power_rate", &vesk::PlayerType::dashPowerRate )
        .def_property_readonly( "player_size", &vesk::PlayerType::playerSize )
        .def_property_readonly( "kickable_margin", &vesk::PlayerType::kickableMargin )
        .def_property_readonly( "kick_rand", &vesk::PlayerType::kickRand )
        .def_property_readonly( "extra_stamina", &vesk::PlayerType::extraStamina )
        .def_property_readonly( "effort_max", &vesk::PlayerType::effortMax )
        .def_property_readonly( "effort_min", &vesk::PlayerType::effortMin )
        .def_property_readonly( "kickable_area", &vesk::PlayerType::kickableArea )
        .def_property_readonly( "real_speed_max", &vesk::PlayerType::realSpeedMax )
        .def( "as_dict", &player_type_dict )
        .def( "__repr__", []( const vesk::PlayerType & t ) {
            return "PlayerType(" + std::to_string( t.id() )
                   + ", player_speed_max=" + std::string( py::repr( py::float_( t.playerSpeedMax() ) ) ) + ")";
        } );

    // The attributes keep the C++ markers, while as_dict() turns them into None: with no player
    // involved, r.unum is 0 and r.side is NEUTRAL, but both dict entries are None. Code that moves
    // from one form to the other has to change its tests.
    py::class_< vesk::EpisodeRecord >( m, "EpisodeRecord", "One finished episode, as a results file holds it." )
        .def_readonly( "run", &vesk::EpisodeRecord::run, "the run of a merged record (from 1); 0 in a single run" )
        .def_readonly( "index", &vesk::EpisodeRecord::index, "the episode's number, from 1" )
        .def_readonly( "start_cycle", &vesk::EpisodeRecord::start_cycle )
        .def_readonly( "end_cycle", &vesk::EpisodeRecord::end_cycle )
        .def_readonly( "cycles", &vesk::EpisodeRecord::cycles )
        .def_readonly( "outcome", &vesk::EpisodeRecord::outcome )
        .def_readonly( "side", &vesk::EpisodeRecord::side, "the side of the player involved; NEUTRAL: none" )
        .def_readonly( "unum", &vesk::EpisodeRecord::unum, "the player's uniform number; 0: none" )
        .def_readonly( "ball_start", &vesk::EpisodeRecord::ball_start )
        .def_readonly( "ball_end", &vesk::EpisodeRecord::ball_end )
        .def_property_readonly(
            "ball_out",
            []( const vesk::EpisodeRecord & r ) -> py::object {
                // The check comes first because ball_out holds no usable point when the ball
                // stayed in. The cast then copies the vector, so the returned point does not
                // depend on the record's lifetime.
                if ( ! r.ballLeft() ) return py::none();
                return py::cast( r.ball_out );
            },
            "where the ball first left the field (over a line, or into a goal), not where "
            "the referee put it back; None when it did not leave" )
        .def_readonly( "unobserved", &vesk::EpisodeRecord::unobserved,
                       "cycles of the episode that no see_global showed (lost datagrams); 0: every one was seen" )
        .def_property_readonly(
            "values",
            []( const vesk::EpisodeRecord & r ) {
                // A new dict is built at each access, so changing it leaves the record as it was.
                // A loop that reads many values should fetch the dict once.
                py::dict d;
                for ( const vesk::EpisodeValue & v : r.values ) d[py::str( v.name )] = v.value;
                return d;
            },
            "the values the setup drew, by name, in drawing order" )
        .def( "as_dict", &record_dict, "the record as a dict, the fields of a JSON Lines results file" )
        .def( "__repr__", []( const vesk::EpisodeRecord & r ) {
            // The player part stays empty for a NEUTRAL side. With LEFT and number 9 the text is
            // "EpisodeRecord(3, goal, 57 cycles, l 9)", and without a player "EpisodeRecord(3,
            // goal, 57 cycles)".
            std::string who;
            if ( r.side != vesk::NEUTRAL )
                who = std::string( ", " ) + side_letter( r.side ) + " " + std::to_string( r.unum );
            return "EpisodeRecord(" + std::to_string( r.index ) + ", " + r.outcome + ", " + std::to_string( r.cycles )
                   + " cycles" + who + ")";
        } );

    // The class has no constructor here, so summaries come from C++ code. The outcomes property
    // and the counts() and shares() methods all walk the same outcome list, so their entries have
    // the same labels in the same order.
    py::class_< vesk::EpisodeSummary >( m, "Summary",
                                        "Counts and shares per outcome, the lengths of the episodes and the rate." )
        .def_property_readonly( "episodes", &vesk::EpisodeSummary::episodes )
        .def_property_readonly(
            "outcomes",
            []( const vesk::EpisodeSummary & s ) {
                py::list l;
                for ( const auto & o : s.outcomes() ) l.append( py::make_tuple( o.label, o.count ) );
                return l;
            },
            "(label, count) of every outcome, those that never happened too" )
        .def(
            "count",
            []( const vesk::EpisodeSummary & s, py::object label ) { return s.count( toString( label, "label" ) ); },
            "label"_a )
        .def(
            "share",
            []( const vesk::EpisodeSummary & s, py::object label ) { return s.share( toString( label, "label" ) ); },
            "label"_a, "From 0 to 1." )
        .def( "counts",
              []( const vesk::EpisodeSummary & s ) {
                  // Holds the same pairs as the outcomes property, keyed by label for lookup.
                  // Labels with a count of 0 are included, so a known outcome that did not happen
                  // gives 0 and not a KeyError.
                  py::dict d;
                  for ( const auto & o : s.outcomes() ) d[py::str( o.label )] = o.count;
                  return d;
              } )
        .def( "shares",
              []( const vesk::EpisodeSummary & s ) {
                  py::dict d;
                  // The share is asked of the summary for each label instead of being divided out
                  // here, so shares()[label] and share(label) agree.
                  for ( const auto & o : s.outcomes() ) d[py::str( o.label )] = s.share( o.label );
                  return d;
              } )
        .def_property_readonly( "mean_cycles", &vesk::EpisodeSummary::meanCycles )
        .def_property_readonly( "sd_cycles", &vesk::EpisodeSummary::sdCycles )
        .def_property_readonly( "min_cycles", &vesk::EpisodeSummary::minCycles )
        .def_property_readonly( "max_cycles", &vesk::EpisodeSummary::maxCycles )
        .def_property_readonly( "unobserved_episodes", &vesk::EpisodeSummary::unobservedEpisodes,
                                "episodes that had cycles no see_global showed" )
        .def_property_readonly( "seconds", &vesk::EpisodeSummary::seconds, "wall-clock time of the episodes" )
        .def_property_readonly( "rate", &vesk::EpisodeSummary::rate, "episodes per second" )
        .def( "__str__",
              []( const vesk::EpisodeSummary & s ) {
                  // The summary prints to a C++ stream, so its text is collected in memory and
                  // returned as a str. This way print(summary) goes through Python's own
                  // sys.stdout and respects a redirection made there.
                  std::ostringstream os;
                  s.print( os );
                  return os.str();
              } )
        .def( "__repr__", []( const vesk::EpisodeSummary & s ) {
            return "<vesk.Summary of " + std::to_string( s.episodes() ) + " episodes>";
        } );
}

} // namespace vesk_python
