// -*-c++-*-

/*!
  \file values.cpp
  \brief The module's plain values (vectors, times, sides, players, play
  modes, player types, episode records and summaries), the server's and
  the players' parameters, results files, and the conversions of Python
  arguments.
*/

#include "vesk_python.h"

#include <vesk/geometry/angle_deg.h>
#include <vesk/report/episode_summary.h>
#include <vesk/results/results_reader.h>
#include <vesk/results/results_writer.h>
#include <vesk/simparam/player_param.h>
#include <vesk/simparam/player_type.h>
#include <vesk/simparam/server_param.h>

#include <pybind11/stl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace vesk_python {

// the guard of the parameter singletons while a run is under way (drill.cpp)
void checkSharedStateReadable( const char * what );

using namespace pybind11::literals;

std::string
typeName( py::handle obj )
{
    return py::str( py::type::handle_of( obj ).attr( "__name__" ) );
}

namespace {

// Being noreturn, it can be the last statement of a converter that has no value left to return, as
// in toTeam. A str given for bins reads "bins must be an int, not str".
[[noreturn]] void
type_error( const char * what,
            const std::string & expected,
            py::handle obj )
{
    throw py::type_error( std::string( what ) + " must be " + expected + ", not " + typeName( obj ) );
}

// INT_MAX as the upper limit is read as no limit: 1 and INT_MAX give "1 or more", while 1 and 11
// give "from 1 to 11".
std::string
range_text( const long lo,
            const long hi )
{
    if ( hi == INT_MAX ) return std::to_string( lo ) + " or more";
    return "from " + std::to_string( lo ) + " to " + std::to_string( hi );
}

//! the texts of GameMode::Type, in the enum's order
const char * const GAME_MODE_TYPE_NAMES[] = {
    "before_kick_off", "time_over", "play_on", "kick_off", "kick_in", "free_kick",
    "corner_kick", "goal_kick", "goal", "offside", "penalty_kick", "half_time",
    "pause", "human_judge", "foul_charge", "foul_push", "foul_multiple_attack",
    "foul_ball_out", "back_pass", "free_kick_fault", "catch_fault",
    "indirect_free_kick", "penalty_setup", "penalty_ready", "penalty_taken",
    "penalty_miss", "penalty_score", "penalty_onfield", "penalty_foul",
    "goalie_catch", "time_extended", "unrecognised", "illegal_defense",
};
// Taken from the table itself, so the bounds check in GameModeValue follows when a name is added.
// The table has 33 names, indices 0 to 32; index 8 is "goal".
constexpr int GAME_MODE_TYPE_COUNT = sizeof( GAME_MODE_TYPE_NAMES ) / sizeof( GAME_MODE_TYPE_NAMES[0] );

// Changes only the ASCII letters, independent of the locale. Bytes of multi-byte UTF-8 characters
// lie outside 'A' to 'Z' and pass unchanged.
std::string
lower( std::string s )
{
    for ( char & c : s )
    {
        if ( 'A' <= c && c <= 'Z' ) c = static_cast< char >( c - 'A' + 'a' );
    }
    return s;
}

//! "(1.5, -2.0)" with Python's shortest float texts
std::string
pair_text( const double x,
           const double y )
{
    return "(" + std::string( py::repr( py::float_( x ) ) ) + ", "
        + std::string( py::repr( py::float_( y ) ) ) + ")";
}

// The empty text covers NEUTRAL. The results are string literals, so callers may keep the pointer
// and need not free it.
const char *
side_letter( const vesk::SideID side )
{
    return ( side == vesk::LEFT ? "l" : side == vesk::RIGHT ? "r" : "" );
}

//
// the parameter tables, from the same lists the C++ classes are made of
//

typedef py::object ( *ServerParamGetter )( const vesk::ServerParam & );
// Plain function pointers are enough for the tables, because the lambdas in them capture nothing.
typedef py::object ( *PlayerParamGetter )( const vesk::PlayerParam & );

// The .def file expands the macro once per parameter, with #name as the key and the accessor in a
// small getter. A parameter added to that list shows up here without further edits. The table is
// built at the first call and lives until the program ends, so the returned reference stays valid.
const std::vector< std::pair< const char *, ServerParamGetter > > &
server_param_table()
{
    static const std::vector< std::pair< const char *, ServerParamGetter > > s_table = {
#define VESK_SERVER_PARAM( type, kind, name, accessor, def, v7_pos, rcg ) \
        { #name, []( const vesk::ServerParam & p ) -> py::object { return py::cast( p.accessor() ); } },
#include <vesk/simparam/server_param.def>
    };
    return s_table;
}

// Built like the server table, but from a list whose macro has no kind argument, so each list
// needs its own macro definition.
const std::vector< std::pair< const char *, PlayerParamGetter > > &
player_param_table()
{
    static const std::vector< std::pair< const char *, PlayerParamGetter > > s_table = {
#define VESK_PLAYER_PARAM( type, name, accessor, def, v7_pos, rcg ) \
        { #name, []( const vesk::PlayerParam & p ) -> py::object { return py::cast( p.accessor() ); } },
#include <vesk/simparam/player_param.def>
    };
    return s_table;
}

// A template because the two tables hold getters for different parameter classes. None as the name
// asks for all parameters, a str for a single one.
template < typename Table, typename Params >
py::object
param_lookup( const Table & table,
              const Params & params,
              py::object name,
              const char * kind )
{
    if ( name.is_none() )
    {
        py::dict d;
        for ( const auto & entry : table )
        {
            // The getter runs now, so the dict is a snapshot: parameters announced later do not
            // change a dict already handed out.
            d[entry.first] = entry.second( params );
        }
        // The function returns py::object, not py::dict; the move passes the reference on instead
        // of taking another one.
        return std::move( d );
    }
    const std::string key = toString( name, "name" );
    for ( const auto & entry : table )
    {
        // An exact comparison of the texts, case included. The linear search is enough for a table
        // of this kind.
        if ( key == entry.first ) return entry.second( params );
    }
    throw py::key_error( std::string( "no " ) + kind + " parameter '" + key + "'" );
}

// The keys repeat the property names of PlayerType in bindValues; a property added there needs a
// line here to appear in as_dict().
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

// The absent values of a record, which C++ marks with NEUTRAL, 0 or a non-finite number, become
// None here.
py::dict
record_dict( const vesk::EpisodeRecord & r )
{
    py::dict d;
    // The key is left out for a single run instead of being 0, so code that reads the dict must
    // not count on it.
    if ( r.run != 0 ) d["run"] = r.run;
    d["index"] = r.index;
    d["start_cycle"] = r.start_cycle;
    d["end_cycle"] = r.end_cycle;
    d["cycles"] = r.cycles;
    d["outcome"] = r.outcome;
    // Both branches are wrapped in py::object because the conditional operator needs one common
    // type. NEUTRAL gives None here, where the letter alone would give ''.
    d["side"] = ( r.side == vesk::NEUTRAL ? py::object( py::none() ) : py::object( py::str( side_letter( r.side ) ) ) );
    d["unum"] = ( r.unum == 0 ? py::object( py::none() ) : py::object( py::int_( r.unum ) ) );
    d["ball_start_x"] = r.ball_start.x;
    d["ball_start_y"] = r.ball_start.y;
    d["ball_end_x"] = r.ball_end.x;
    d["ball_end_y"] = r.ball_end.y;
    d["unobserved"] = r.unobserved;
    // None where the ball did not leave the field, as null in JSON Lines
    for ( const auto & c : { std::make_pair( "ball_out_x", r.ball_out.x ), std::make_pair( "ball_out_y", r.ball_out.y ) } )
    {
        // Each coordinate is tested on its own, and infinity counts as absent just like NaN.
        d[c.first] = ( std::isfinite( c.second ) ? py::object( py::float_( c.second ) ) : py::object( py::none() ) );
    }
    py::dict values;
    for ( const vesk::EpisodeValue & v : r.values )
    {
        // A name that occurs twice keeps its first place in the dict but shows the later value.
        values[py::str( v.name )] = v.value;
    }
    d["values"] = values;
    return d;
}

} // namespace

// Does not return: it leaves by a C++ exception that carries the Python error. Python picks the
// subclass of OSError by the number, so ENOENT arrives as FileNotFoundError.
void
raiseOsError( const int error_number,
              const std::string & path )
{
    // The Python call below reads errno, not an argument. A 0 would describe success, so it is
    // replaced by the general I/O error.
    errno = ( error_number != 0 ? error_number : EIO );
    PyErr_SetFromErrnoWithFilename( PyExc_OSError, path.c_str() );
    // Takes over the Python error set just above; thrown without a pending error it would have
    // nothing to carry.
    throw py::error_already_set();
}

// Trailing newlines are cut and inner ones kept, so three bad lines make one warning of three
// lines. Text that is empty or only newlines gives no warning. The caller must hold the GIL.
void
warnLines( const std::string & lines,
           const int stack_level )
{
    std::string text = lines;
    while ( ! text.empty() && text.back() == '\n' ) text.pop_back();
    if ( ! text.empty() )
    {
        PyErr_WarnEx( PyExc_RuntimeWarning, text.c_str(), stack_level );
    }
}

// Takes any iterable, a generator included, which is used up by the call. The result holds copies,
// so later work on it needs neither the Python objects nor the GIL.
std::vector< vesk::EpisodeRecord >
recordsOf( py::handle records,
           const char * what )
{
    std::vector< vesk::EpisodeRecord > out;
    std::size_t i = 0;
    // The handle is borrowed as an object first, because py::iterable checks an object and raises
    // TypeError when it cannot be iterated.
    for ( py::handle item : py::iterable( py::reinterpret_borrow< py::object >( records ) ) )
    {
        // Tested before the cast so that the message can name the position: a str as the third
        // item is reported as records[2].
        if ( ! py::isinstance< vesk::EpisodeRecord >( item ) )
        {
            throw py::type_error( std::string( what ) + "[" + std::to_string( i ) + "] must be a vesk.EpisodeRecord, not "
                                  + typeName( item ) );
        }
        out.push_back( item.cast< const vesk::EpisodeRecord & >() );
        ++i;
    }
    return out;
}

//
// conversions
//

long
toInt( py::handle obj,
        const char * what,
        const long lo,
        const long hi )
{
    // bool is a subclass of int in Python, so True would pass as 1 without its own test.
    // PyIndex_Check lets in types with __index__, such as numpy integers, and keeps floats out,
    // even 3.0.
    if ( PyBool_Check( obj.ptr() ) || ! PyIndex_Check( obj.ptr() ) )
    {
        type_error( what, "an int", obj );
    }
    // PyNumber_Index returns a new reference, which the object takes over without another
    // increment. Null means that __index__ raised, and that error is passed on.
    py::object index = py::reinterpret_steal< py::object >( PyNumber_Index( obj.ptr() ) );
    if ( ! index ) throw py::error_already_set();
    int overflow = 0;
    // A value too large for long does not raise here: it returns -1 and sets overflow, and the
    // range test below reports it. As -1 is also a valid number, only PyErr_Occurred() tells a
    // real error apart.
    const long v = PyLong_AsLongAndOverflow( index.ptr(), &overflow );
    if ( v == -1 && PyErr_Occurred() ) throw py::error_already_set();
    // Both limits are allowed values. With lo 1 and hi 11, 11 passes and 12 raises "must be from 1
    // to 11, not 12".
    if ( overflow != 0 || v < lo || v > hi )
    {
        throw py::value_error( std::string( what ) + " must be " + range_text( lo, hi )
                               + ", not " + std::string( py::str( obj ) ) );
    }
    return v;
}

double
toDouble( py::handle obj,
           const char * what )
{
    // bool has to be refused first, as it would pass PyLong_Check as an int. PyNumber_Check is the
    // wide door for other numeric types, such as numpy scalars.
    if ( PyBool_Check( obj.ptr() )
         || PyUnicode_Check( obj.ptr() )
         || ! ( PyFloat_Check( obj.ptr() ) || PyLong_Check( obj.ptr() ) || PyNumber_Check( obj.ptr() ) ) )
    {
        type_error( what, "a number", obj );
    }
    const double v = PyFloat_AsDouble( obj.ptr() );
    // -1.0 is a valid result as well, so the pending error decides. A complex number gets this far
    // and fails here; its error is cleared and replaced by one that names the argument.
    if ( v == -1.0 && PyErr_Occurred() )
    {
        PyErr_Clear();
        type_error( what, "a number", obj );
    }
    // Stops NaN and the infinities, so the coordinates, lengths and angles that pass through here
    // are finite.
    if ( ! std::isfinite( v ) )
    {
        throw py::value_error( std::string( what ) + " must be a finite number, not "
                               + std::string( py::repr( obj ) ) );
    }
    return v;
}

// Accepts only the two bool objects: 0, 1 and None raise TypeError instead of being read by their
// truth value. As True exists once, comparing pointers is enough.
bool
toBool( py::handle obj,
         const char * what )
{
    if ( ! PyBool_Check( obj.ptr() ) )
    {
        type_error( what, "True or False", obj );
    }
    return obj.ptr() == Py_True;
}

// The result is UTF-8. Whether an empty text is an error depends on allow_empty, and the test for
// NUL holds in both cases.
std::string
toString( py::handle obj,
           const char * what,
           const bool allow_empty )
{
    if ( ! PyUnicode_Check( obj.ptr() ) )
    {
        type_error( what, "a str", obj );
    }
    const std::string s = obj.cast< std::string >();
    // A std::string can carry a NUL, but code that takes c_str(), as raiseOsError does with a
    // path, would see the text end there.
    if ( s.find( '\0' ) != std::string::npos )
    {
        throw py::value_error( std::string( what ) + " must not contain NUL characters" );
    }
    if ( s.empty() && ! allow_empty )
    {
        throw py::value_error( std::string( what ) + " must not be empty" );
    }
    return s;
}

std::string
toPath( py::handle obj,
         const char * what )
{
    // A bytes object has no __fspath__ and is refused here, although PyOS_FSPath would take it. An
    // object whose __fspath__ returns bytes does pass.
    if ( ! PyUnicode_Check( obj.ptr() ) && ! PyObject_HasAttrString( obj.ptr(), "__fspath__" ) )
    {
        type_error( what, "a str or a path", obj );
    }
    py::object fs = py::reinterpret_steal< py::object >( PyOS_FSPath( obj.ptr() ) );
    if ( ! fs ) throw py::error_already_set();
    // Bytes are decoded with Python's file system encoding, so both forms of a path end as str.
    // The old object is released only by the assignment, after its bytes have been read.
    if ( PyBytes_Check( fs.ptr() ) )
    {
        fs = py::reinterpret_steal< py::object >( PyUnicode_DecodeFSDefault( PyBytes_AsString( fs.ptr() ) ) );
        if ( ! fs ) throw py::error_already_set();
    }
    // Going through toString gives paths the same test for NUL characters as other texts.
    return toString( fs, what );
}

vesk::Vector2D
toVector( py::handle obj,
           const char * what )
{
    if ( py::isinstance< vesk::Vector2D >( obj ) )
    {
        return obj.cast< vesk::Vector2D >();
    }
    // str and bytes are sequences too, so without this test '12' would count as a pair and fail
    // later with a less fitting message.
    if ( PyUnicode_Check( obj.ptr() ) || PyBytes_Check( obj.ptr() ) || ! PySequence_Check( obj.ptr() ) )
    {
        type_error( what, "a vesk.Vector2D or a pair of numbers (x, y)", obj );
    }
    const Py_ssize_t n = PySequence_Size( obj.ptr() );
    // A negative size means that the object's __len__ raised; that Python error is passed on
    // unchanged.
    if ( n < 0 ) throw py::error_already_set();
    if ( n != 2 )
    {
        throw py::value_error( std::string( what ) + " must have two numbers (x, y), not "
                               + std::to_string( n ) );
    }
    py::sequence seq = py::reinterpret_borrow< py::sequence >( obj );
    const std::string w( what );
    // The item's position goes into the name, so a str as the second number of pos reads "pos[1]
    // must be a number, not str".
    const double x = toDouble( seq[0], ( w + "[0]" ).c_str() );
    const double y = toDouble( seq[1], ( w + "[1]" ).c_str() );
    return vesk::Vector2D( x, y );
}

// Returns LEFT or RIGHT only, so callers need not handle NEUTRAL. Texts are compared without
// regard to case: 'L' and 'Left' both give LEFT.
vesk::SideID
toSide( py::handle obj,
         const char * what )
{
    vesk::SideID side = vesk::NEUTRAL;
    if ( py::isinstance< vesk::SideID >( obj ) )
    {
        side = obj.cast< vesk::SideID >();
    }
    else if ( PyUnicode_Check( obj.ptr() ) )
    {
        const std::string s = lower( obj.cast< std::string >() );
        if ( s == "l" || s == "left" ) side = vesk::LEFT;
        else if ( s == "r" || s == "right" ) side = vesk::RIGHT;
        else throw py::value_error( std::string( what ) + " must be 'l', 'r', 'left' or 'right', not "
                                    + std::string( py::repr( obj ) ) );
    }
    else
    {
        type_error( what, "a vesk.Side or 'l' / 'r'", obj );
    }
    // Only a vesk.Side can get here as NEUTRAL, since the texts above set a real side or raise.
    if ( side == vesk::NEUTRAL )
    {
        throw py::value_error( std::string( what ) + " must be vesk.Side.LEFT or vesk.Side.RIGHT, not NEUTRAL" );
    }
    return side;
}

// Texts are compared without regard to case, but unlike toSide there are no short forms: 'l'
// raises ValueError. The last call does not return, so no path lacks a value.
vesk::TeamSelector
toTeam( py::handle obj,
         const char * what )
{
    if ( py::isinstance< vesk::TeamSelector >( obj ) )
    {
        return obj.cast< vesk::TeamSelector >();
    }
    if ( PyUnicode_Check( obj.ptr() ) )
    {
        const std::string s = lower( obj.cast< std::string >() );
        if ( s == "either" ) return vesk::TeamSelector::EITHER;
        if ( s == "left" ) return vesk::TeamSelector::LEFT;
        if ( s == "right" ) return vesk::TeamSelector::RIGHT;
        if ( s == "ours" ) return vesk::TeamSelector::OURS;
        if ( s == "theirs" ) return vesk::TeamSelector::THEIRS;
        throw py::value_error( std::string( what ) + " must be 'either', 'left', 'right', 'ours' or 'theirs', not "
                               + std::string( py::repr( obj ) ) );
    }
    type_error( what, "a vesk.Team", obj );
}

// Searches the same range of modes that fills PLAY_MODES, PM_MAX itself excluded. Case counts
// here: 'Play_On' is not found.
vesk::PlayMode
toPlayMode( py::handle obj,
              const char * what )
{
    const std::string s = toString( obj, what );
    for ( int m = vesk::PM_BeforeKickOff; m < vesk::PM_MAX; ++m )
    {
        if ( s == vesk::playModeText( m ) ) return static_cast< vesk::PlayMode >( m );
    }
    throw py::value_error( std::string( what ) + ": no play mode '" + s
                           + "' (vesk.PLAY_MODES lists them: 'play_on', 'kick_off_l', ...)" );
}

// None gives a default-constructed EpisodePlayer, which stands for nobody in particular. Only a
// tuple or list is taken as a pair, so a str such as 'l7' ends in the TypeError below.
vesk::EpisodePlayer
toEpisodePlayer( py::handle obj,
                   const char * what )
{
    vesk::EpisodePlayer who;
    if ( obj.is_none() )
    {
        return who;
    }
    if ( py::isinstance< PlayerValue >( obj ) )
    {
        const PlayerValue & p = obj.cast< const PlayerValue & >();
        // Side and number are copied without the checks that a pair goes through, since they come
        // from a Player value and not from user text.
        who.side = p.side;
        who.unum = p.unum;
        return who;
    }
    if ( PyTuple_Check( obj.ptr() ) || PyList_Check( obj.ptr() ) )
    {
        py::sequence seq = py::reinterpret_borrow< py::sequence >( obj );
        if ( seq.size() != 2 )
        {
            throw py::value_error( std::string( what ) + " must be a (side, unum) pair, not "
                                   + std::to_string( seq.size() ) + " items" );
        }
        const std::string w( what );
        // The joined name is a temporary that lives to the end of the statement, so its c_str() is
        // valid during the call. A wrong side for who is reported as "who side".
        who.side = toSide( seq[0], ( w + " side" ).c_str() );
        who.unum = static_cast< int >( toInt( seq[1], ( w + " unum" ).c_str(), 1, 11 ) );
        return who;
    }
    type_error( what, "a vesk.Player, a (side, unum) pair or None", obj );
}

//
// values
//

PlayerValue::PlayerValue( const vesk::GlobalWorldModel & world,
                          const vesk::GlobalPlayerObject & p )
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
    // The world is asked about type and cards only for a real side and a number from 1 to 11. For
    // another player, type stays HETERO_UNKNOWN from the initializer list and the card counts are
    // not set here.
    if ( side != vesk::NEUTRAL && 1 <= unum && unum <= 11 )
    {
        type = world.getPlayerType( side, unum );
        yellow_cards = world.yellowCards( side, unum );
        red_cards = world.redCards( side, unum );
    }
}

// Copies what Python may ask for, so the object does not depend on the world's current mode. A
// type outside the name table becomes "unrecognised" instead of an index past its end.
GameModeValue::GameModeValue( const vesk::GameMode & mode )
    : type( 0 <= mode.type() && mode.type() < GAME_MODE_TYPE_COUNT
            ? GAME_MODE_TYPE_NAMES[mode.type()] : "unrecognised" ),
      side( mode.side() ),
      score_left( mode.scoreLeft() ),
      score_right( mode.scoreRight() ),
      time( mode.time() ),
      play_mode( vesk::playModeText( mode.getServerPlayMode() ) ),
      clock_stopped( mode.isServerCycleStoppedMode() )
{
}

// NEUTRAL as the side means no filter, so players of both sides and those without a known side are
// listed, in the world's order.
py::list
playersOf( const vesk::GlobalWorldModel & world,
            const vesk::SideID side )
{
    py::list l;
    for ( const vesk::GlobalPlayerObject & p : world.players() )
    {
        if ( side == vesk::NEUTRAL || p.side() == side )
        {
            l.append( py::cast( PlayerValue( world, p ) ) );
        }
    }
    return l;
}

// For a selection already made by the world model. The pointers are followed without a test, so
// none may be null; the values in the list are copies and do not keep them.
py::list
playersOf( const vesk::GlobalWorldModel & world,
            const vesk::GlobalWorldModel::PlayerPtrCont & players )
{
    py::list l;
    for ( const vesk::GlobalPlayerObject * p : players )
    {
        l.append( py::cast( PlayerValue( world, *p ) ) );
    }
    return l;
}

namespace {

//! reads a results file for Python: OSError when it cannot be opened, a RuntimeWarning for bad lines
void
read_results_file( py::object path_obj,
                   std::vector< vesk::EpisodeRecord > & records,
                   vesk::ResultsInfo * info )
{
    // Converted before the file is touched, so a wrong argument raises TypeError or ValueError and
    // not OSError.
    const std::string path = toPath( path_obj, "path" );
    std::ifstream is;
    // errno is read straight after the failed call, before other code can change it. Should it be
    // 0, raiseOsError reports EIO.
    if ( ! vesk::openResultsInput( path, is, nullptr ) ) raiseOsError( errno, path );
    std::ostringstream errors;
    // Complaints about bad lines go to a string stream and not to the terminal, so they can become
    // one Python warning. info may be null, as read_results passes it.
    vesk::readResults( is, path, records, errors, info );
    // the good records are kept; the bad lines are named
    warnLines( errors.str(), 1 );
}

} // namespace

// Has to run before C++ code casts one of these types to Python, as playersOf does with
// PlayerValue; a cast of an unregistered type fails.
void
bindValues( py::module_ & m )
{
    // py::arithmetic() adds integer arithmetic and ordering to the members, so a side can serve as
    // a sign.
    py::enum_< vesk::SideID >( m, "Side", "A side of the field (LEFT 1, RIGHT -1).", py::arithmetic() )
        .value( "LEFT", vesk::LEFT )
        .value( "NEUTRAL", vesk::NEUTRAL )
        .value( "RIGHT", vesk::RIGHT )
        .def_property_readonly( "letter", []( vesk::SideID s ) { return side_letter( s ); },
                                "'l', 'r', or '' for NEUTRAL, as in results files" );

    py::enum_< vesk::TeamSelector >( m, "Team",
                                     "A team as an outcome test names it: OURS is the team of the run's "
                                     "team_name, THEIRS the other one." )
        .value( "EITHER", vesk::TeamSelector::EITHER )
        .value( "LEFT", vesk::TeamSelector::LEFT )
        .value( "RIGHT", vesk::TeamSelector::RIGHT )
        .value( "OURS", vesk::TeamSelector::OURS )
        .value( "THEIRS", vesk::TeamSelector::THEIRS );

    // The tuple is filled by i - PM_BeforeKickOff, so its first entry is the first mode whatever
    // number the enum starts from. The size is the number of modes before PM_MAX.
    py::tuple modes( vesk::PM_MAX - vesk::PM_BeforeKickOff );
    for ( int i = vesk::PM_BeforeKickOff; i < vesk::PM_MAX; ++i )
    {
        modes[i - vesk::PM_BeforeKickOff] = py::str( vesk::playModeText( i ) );
    }
    m.attr( "PLAY_MODES" ) = modes;

    py::class_< vesk::Vector2D >( m, "Vector2D",
                                  "A point or a velocity on the field (metres, metres per cycle). "
                                  "Wherever the module takes one, a pair of numbers (x, y) will do." )
        .def( py::init( []( py::object x, py::object y ) {
                  return vesk::Vector2D( toDouble( x, "x" ), toDouble( y, "y" ) );
              } ), "x"_a = 0.0, "y"_a = 0.0 )
        .def_readonly( "x", &vesk::Vector2D::x )
        .def_readonly( "y", &vesk::Vector2D::y )
        .def_static( "from_polar", []( py::object length, py::object direction ) {
                         return vesk::Vector2D::fromPolar( toDouble( length, "length" ),
                                                           vesk::AngleDeg( toDouble( direction, "direction" ) ) );
                     }, "length"_a, "direction"_a,
                     "The vector of that length and direction (degrees)." )
        .def( "length", &vesk::Vector2D::length )
        .def( "direction", []( const vesk::Vector2D & v ) { return v.direction().degree(); },
              "Degrees from -180 to 180; 0 for (0, 0)." )
        .def( "distance", []( const vesk::Vector2D & v, py::object p ) {
                  // toVector lets the other point be a plain pair, as the operators below do for
                  // their operand.
                  return v.distance( toVector( p, "point" ) );
              }, "point"_a )
        .def( "rotated", []( const vesk::Vector2D & v, py::object deg ) {
                  return v.rotatedVector( vesk::AngleDeg( toDouble( deg, "degrees" ) ) );
              }, "degrees"_a )
        .def( "__add__", []( const vesk::Vector2D & a, py::object b ) { return a + toVector( b, "other" ); } )
        .def( "__radd__", []( const vesk::Vector2D & a, py::object b ) { return toVector( b, "other" ) + a; } )
        .def( "__sub__", []( const vesk::Vector2D & a, py::object b ) { return a - toVector( b, "other" ); } )
        .def( "__rsub__", []( const vesk::Vector2D & a, py::object b ) { return toVector( b, "other" ) - a; } )
        .def( "__neg__", []( const vesk::Vector2D & a ) { return -a; } )
        .def( "__mul__", []( const vesk::Vector2D & a, py::object s ) { return a * toDouble( s, "factor" ); } )
        .def( "__rmul__", []( const vesk::Vector2D & a, py::object s ) { return a * toDouble( s, "factor" ); } )
        .def( "__eq__", []( const vesk::Vector2D & a, py::object b ) -> py::object {
                  // NotImplemented leaves the decision to the other operand and in the end to
                  // Python, which gives False for unrelated objects. Lists take this way too, so a
                  // vector equals (1.0, 2.0) but not [1.0, 2.0].
                  if ( ! py::isinstance< vesk::Vector2D >( b ) && ! PyTuple_Check( b.ptr() ) )
                  {
                      return py::reinterpret_borrow< py::object >( Py_NotImplemented );
                  }
                  // A tuple of the wrong length or with items that are no numbers makes toVector
                  // throw. A comparison should not raise for that, so (1, 2, 3) simply counts as
                  // unequal.
                  try
                  {
                      return py::bool_( a == toVector( b, "other" ) );
                  }
                  catch ( const py::builtin_exception & )
                  {
                      return py::bool_( false );
                  }
              } )
        .def( "__hash__", []( const vesk::Vector2D & a ) { return py::hash( py::make_tuple( a.x, a.y ) ); } )
        .def( "__len__", []( const vesk::Vector2D & ) { return 2; } )
        .def( "__getitem__", []( const vesk::Vector2D & a, long i ) {
                  // Negative indices count from the end as in a tuple: -2 is x and -1 is y. Others
                  // raise IndexError, which Python expects from a sequence.
                  if ( i == 0 || i == -2 ) return a.x;
                  if ( i == 1 || i == -1 ) return a.y;
                  throw py::index_error( "a Vector2D has two items" );
              } )
        .def( "__iter__", []( const vesk::Vector2D & a ) { return py::iter( py::make_tuple( a.x, a.y ) ); } )
        .def( "__repr__", []( const vesk::Vector2D & a ) { return "Vector2D" + pair_text( a.x, a.y ); } );

    py::class_< vesk::GameTime >( m, "GameTime",
                                  "Simulation time: the server's cycle, and the see_global messages "
                                  "within that cycle while the clock stands still." )
        .def_property_readonly( "cycle", &vesk::GameTime::cycle )
        .def_property_readonly( "stopped", &vesk::GameTime::stopped )
        .def( "__eq__", []( const vesk::GameTime & a, const vesk::GameTime & b ) { return a == b; } )
        .def( "__hash__", []( const vesk::GameTime & a ) { return py::hash( py::make_tuple( a.cycle(), a.stopped() ) ); } )
        .def( "__iter__", []( const vesk::GameTime & a ) { return py::iter( py::make_tuple( a.cycle(), a.stopped() ) ); } )
        .def( "__repr__", []( const vesk::GameTime & a ) {
                  return "GameTime(" + std::to_string( a.cycle() ) + ", " + std::to_string( a.stopped() ) + ")";
              } );

    py::class_< PlayerValue >( m, "Player",
                               "One player as the world model showed it (a copy). Angles in degrees." )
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
                  // Left player 7 at (1.5, -2.0), standing still, with body 90 and type 0, reads
                  // "Player(l 7, pos=(1.5, -2.0), vel=(0.0, 0.0), body=90.0, type=0)". A goalie
                  // has " goalie" after the number.
                  return std::string( "Player(" ) + side_letter( p.side ) + " " + std::to_string( p.unum )
                      + ( p.goalie ? " goalie" : "" ) + ", pos=" + pair_text( p.pos.x, p.pos.y )
                      + ", vel=" + pair_text( p.vel.x, p.vel.y ) + ", body="
                      + std::string( py::repr( py::float_( p.body ) ) ) + ", type=" + std::to_string( p.type ) + ")";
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
                  // The server's text carries the side, so side is not repeated: "GameMode(goal_l,
                  // 1-0)", the left score first.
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
                  return "PlayerType(" + std::to_string( t.id() ) + ", player_speed_max="
                      + std::string( py::repr( py::float_( t.playerSpeedMax() ) ) ) + ")";
              } );

    py::class_< vesk::EpisodeRecord >( m, "EpisodeRecord",
                                       "One finished episode, as a results file holds it." )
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
        .def_property_readonly( "ball_out", []( const vesk::EpisodeRecord & r ) -> py::object {
                                    // The record itself decides whether the ball left. The
                                    // explicit return type lets the lambda give either None or a
                                    // vector.
                                    if ( ! r.ballLeft() ) return py::none();
                                    return py::cast( r.ball_out );
                                }, "where the ball first left the field (over a line, or into a goal), not where "
                                "the referee put it back; None when it did not leave" )
        .def_readonly( "unobserved", &vesk::EpisodeRecord::unobserved,
                       "cycles of the episode that no see_global showed (lost datagrams); 0: every one was seen" )
        .def_property_readonly( "values", []( const vesk::EpisodeRecord & r ) {
                                    py::dict d;
                                    // A dict keeps the order of insertion, so the order of
                                    // r.values survives. Each access builds a new dict, and
                                    // changes to it do not reach the record.
                                    for ( const vesk::EpisodeValue & v : r.values ) d[py::str( v.name )] = v.value;
                                    return d;
                                }, "the values the setup drew, by name, in drawing order" )
        .def( "as_dict", &record_dict, "the record as a dict, the fields of a JSON Lines results file" )
        .def( "__repr__", []( const vesk::EpisodeRecord & r ) {
                  std::string who;
                  // Stays empty without a player: "EpisodeRecord(4, goal, 87 cycles)", against
                  // "EpisodeRecord(4, goal, 87 cycles, l 9)" with one.
                  if ( r.side != vesk::NEUTRAL ) who = std::string( ", " ) + side_letter( r.side ) + " " + std::to_string( r.unum );
                  return "EpisodeRecord(" + std::to_string( r.index ) + ", " + r.outcome + ", "
                      + std::to_string( r.cycles ) + " cycles" + who + ")";
              } );

    py::class_< vesk::EpisodeSummary >( m, "Summary",
                                        "Counts and shares per outcome, the lengths of the episodes and the rate." )
        .def_property_readonly( "episodes", &vesk::EpisodeSummary::episodes )
        .def_property_readonly( "outcomes", []( const vesk::EpisodeSummary & s ) {
                                    // A list of pairs keeps the summary's order and its labels as
                                    // they are; counts() gives the same numbers as a dict.
                                    py::list l;
                                    for ( const auto & o : s.outcomes() ) l.append( py::make_tuple( o.label, o.count ) );
                                    return l;
                                }, "(label, count) of every outcome, those that never happened too" )
        .def( "count", []( const vesk::EpisodeSummary & s, py::object label ) {
                  return s.count( toString( label, "label" ) );
              }, "label"_a )
        .def( "share", []( const vesk::EpisodeSummary & s, py::object label ) {
                  return s.share( toString( label, "label" ) );
              }, "label"_a, "From 0 to 1." )
        .def( "counts", []( const vesk::EpisodeSummary & s ) {
                  py::dict d;
                  for ( const auto & o : s.outcomes() ) d[py::str( o.label )] = o.count;
                  return d;
              } )
        .def( "shares", []( const vesk::EpisodeSummary & s ) {
                  py::dict d;
                  // Each share is asked for by its label, so it agrees with what share(label)
                  // returns for that outcome.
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
        .def( "__str__", []( const vesk::EpisodeSummary & s ) {
                  // The text comes from the summary's own print, so str() in Python and printing
                  // in C++ give the same table.
                  std::ostringstream os;
                  s.print( os );
                  return os.str();
              } )
        .def( "__repr__", []( const vesk::EpisodeSummary & s ) {
                  return "<vesk.Summary of " + std::to_string( s.episodes() ) + " episodes>";
              } );

    m.def( "server_param", []( py::object name ) {
               // The guard comes before the singleton is touched, since a run under way may be
               // using the parameters.
               checkSharedStateReadable( "server_param()" );
               return param_lookup( server_param_table(), vesk::ServerParam::instance(), name, "server" );
           }, "name"_a = py::none(),
           "The server's parameters, as the last server announced them (the defaults before): "
           "all of them as a dict, or the one named." );
    m.def( "player_param", []( py::object name ) {
               checkSharedStateReadable( "player_param()" );
               // None as the name gives the whole dict, a str one value, and an unknown name a
               // KeyError that says "player".
               return param_lookup( player_param_table(), vesk::PlayerParam::instance(), name, "player" );
           }, "name"_a = py::none(),
           "The players' parameters, as the last server announced them: all of them as a dict, "
           "or the one named." );
    m.def( "player_types", []() {
               // Guarded like the two functions above, because the set of player types is shared
               // in the same way.
               checkSharedStateReadable( "player_types()" );
               py::list l;
               for ( const auto & t : vesk::PlayerTypeSet::instance().playerTypeMap() ) l.append( py::cast( t.second ) );
               return l;
           }, "The player types the last server announced, by id." );

    m.def( "read_results", []( py::object path_obj ) {
               std::vector< vesk::EpisodeRecord > records;
               // A null info, as only the records are wanted here.
               read_results_file( path_obj, records, nullptr );
               py::list l;
               // The vector is dropped after the loop, so each record is moved into its Python
               // object and not copied. That is why the loop variable is not const.
               for ( vesk::EpisodeRecord & r : records ) l.append( py::cast( std::move( r ) ) );
               return l;
           }, "path"_a,
           "The records of a results file (CSV or JSON Lines). Lines that cannot be read are "
           "skipped with a RuntimeWarning." );

    m.def( "results_info", []( py::object path_obj ) {
               std::vector< vesk::EpisodeRecord > records;
               vesk::ResultsInfo info;
               // The file is read whole even though the records are then dropped, so bad lines
               // give the same RuntimeWarning as in read_results.
               read_results_file( path_obj, records, &info );
               py::dict d;
               d["drill"] = info.drill;
               // The conversion from pybind11/stl.h makes this a new Python list, in the order the
               // file gives.
               d["outcomes"] = info.outcomes;
               d["game_log"] = info.game_log;
               py::list runs;
               for ( const vesk::RunInfo & r : info.runs )
               {
                   py::dict run;
                   run["run"] = r.run;
                   run["game_log"] = r.game_log;
                   runs.append( run );
               }
               d["runs"] = runs;
               return d;
           }, "path"_a,
           "What a results file says of its run besides the records: the drill's name, its outcomes "
           "in its order, the server's game log the run is in (game_log, '' when not named), and for a "
           "merged file each run's number and game log (runs; a record's run column names its run)." );

    m.def( "write_results", []( py::iterable records_obj, py::object path_obj, py::object format_obj,
                                py::object drill_obj, py::object outcomes_obj, py::object game_log_obj ) {
               // Arguments left at None keep the defaults of ResultsInfo. All arguments are
               // converted before the file is written, so a wrong one leaves an existing file
               // alone.
               vesk::ResultsInfo info;
               if ( ! drill_obj.is_none() ) info.drill = toString( drill_obj, "drill" );
               if ( ! game_log_obj.is_none() ) info.game_log = toPath( game_log_obj, "game_log" );
               if ( ! outcomes_obj.is_none() )
               {
                   for ( py::handle label : py::iterable( outcomes_obj ) ) info.outcomes.push_back( toString( label, "outcomes" ) );
               }
               const std::string path = toPath( path_obj, "path" );
               // The name of the file picks the format first; an explicit format then overrides
               // it, so a .csv name with format='jsonl' gets JSON Lines.
               vesk::ResultsFormat format = vesk::resultsFormatForPath( path );
               if ( ! format_obj.is_none() )
               {
                   const std::string name = toString( format_obj, "format" );
                   if ( ! vesk::parseResultsFormat( name, &format ) )
                   {
                       throw py::value_error( "format must be 'csv' or 'jsonl', not '" + name + "'" );
                   }
               }
               // Copied into C++ records while the GIL is held, because the write below runs
               // without it and must not touch Python objects.
               const std::vector< vesk::EpisodeRecord > records = recordsOf( records_obj, "records" );
               // One record from a merged file is enough to write the run number for all: runs 0,
               // 0 and 2 turn it on. If all are 0, it is left out.
               const bool with_run = std::any_of( records.begin(), records.end(),
                                                  []( const vesk::EpisodeRecord & r ) { return r.run != 0; } );
               // The error comes back in a variable and not in errno, which taking the GIL again
               // could change.
               int error_number = 0;
               bool written = false;
               {
                   // Lets other Python threads run during the write. The block ends before
                   // raiseOsError, since setting a Python error needs the GIL again.
                   py::gil_scoped_release release;
                   written = vesk::writeResultsFile( path, records, format, with_run, nullptr, &error_number, &info );
               }
               if ( ! written ) raiseOsError( error_number, path );
           }, "records"_a, "path"_a, "format"_a = py::none(), "drill"_a = py::none(), "outcomes"_a = py::none(),
           "game_log"_a = py::none(),
           "Writes records to a results file: CSV, or JSON Lines for a name ending in .jsonl "
           "(or format='jsonl'). With drill (its name), outcomes (its labels in its order) and "
           "game_log (the server's game log of the run) the file says what a run's own file says, "
           "so that merges keep the drill's order. The file "
           "is written whole: on an error (OSError) an older file of that name is left as it was." );
}

} // namespace vesk_python
