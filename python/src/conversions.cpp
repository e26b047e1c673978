// -*-c++-*-

/*!
  \file conversions.cpp
  \brief The conversions of Python arguments, with the messages of their
  errors, and the errors and warnings the module raises for files.
*/

#include "vesk_python.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace vesk_python {

std::string
typeName( py::handle obj )
{
    return py::str( py::type::handle_of( obj ).attr( "__name__" ) );
}

namespace {

[[noreturn]] void
type_error( const char * what, const std::string & expected, py::handle obj )
{
    throw py::type_error( std::string( what ) + " must be " + expected + ", not " + typeName( obj ) );
}

std::string
range_text( const long lo, const long hi )
{
    // INT_MAX as the upper bound means "no limit" in the text: a range of 0 to INT_MAX reads "0 or
    // more", while 1 to 11 reads "from 1 to 11".
    if ( hi == INT_MAX ) return std::to_string( lo ) + " or more";
    return "from " + std::to_string( lo ) + " to " + std::to_string( hi );
}

std::string
lower( std::string s )
{
    for ( char & c : s )
    {
        if ( 'A' <= c && c <= 'Z' ) c = static_cast< char >( c - 'A' + 'a' );
    }
    return s;
}

} // namespace

void
raiseOsError( const int error_number, const std::string & path )
{
    // An error number of 0 would make an OSError without a cause, so EIO takes its place. Python
    // picks the subclass from errno: ENOENT, for example, raises FileNotFoundError.
    errno = ( error_number != 0 ? error_number : EIO );
    PyErr_SetFromErrnoWithFilename( PyExc_OSError, path.c_str() );
    throw py::error_already_set();
}

void
warnLines( const std::string & lines, const int stack_level )
{
    // Newlines inside the text stay and those at its end go: "a\nb\n\n" gives one warning of two
    // lines, and a text of newlines alone gives none.
    std::string text = lines;
    while ( ! text.empty() && text.back() == '\n' ) text.pop_back();
    if ( ! text.empty() )
    {
        PyErr_WarnEx( PyExc_RuntimeWarning, text.c_str(), stack_level );
    }
}

std::vector< vesk::EpisodeRecord >
recordsOf( py::handle records, const char * what )
{
    std::vector< vesk::EpisodeRecord > out;
    std::size_t i = 0;
    // Building the py::iterable raises a TypeError when the object cannot be iterated; a generator
    // is accepted as well as a list.
    for ( py::handle item : py::iterable( py::reinterpret_borrow< py::object >( records ) ) )
    {
        if ( ! py::isinstance< vesk::EpisodeRecord >( item ) )
        {
            throw py::type_error( std::string( what ) + "[" + std::to_string( i )
                                  + "] must be a vesk.EpisodeRecord, not " + typeName( item ) );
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
toInt( py::handle obj, const char * what, const long lo, const long hi )
{
    // bool is a subclass of int in Python, so True would pass as 1 without the first test. The
    // index check lets integer-like objects in and keeps floats out, even 3.0.
    if ( PyBool_Check( obj.ptr() ) || ! PyIndex_Check( obj.ptr() ) )
    {
        type_error( what, "an int", obj );
    }
    py::object index = py::reinterpret_steal< py::object >( PyNumber_Index( obj.ptr() ) );
    if ( ! index ) throw py::error_already_set();
    int overflow = 0;
    const long v = PyLong_AsLongAndOverflow( index.ptr(), &overflow );
    // -1 is a legal value as well as the error mark, so only a pending exception tells them apart.
    // A number too big for a long sets overflow without an exception and is reported by the range
    // test below.
    if ( v == -1 && PyErr_Occurred() ) throw py::error_already_set();
    if ( overflow != 0 || v < lo || v > hi )
    {
        throw py::value_error( std::string( what ) + " must be " + range_text( lo, hi ) + ", not "
                               + std::string( py::str( obj ) ) );
    }
    return v;
}

double
toDouble( py::handle obj, const char * what )
{
    if ( PyBool_Check( obj.ptr() ) || PyUnicode_Check( obj.ptr() )
         || ! ( PyFloat_Check( obj.ptr() ) || PyLong_Check( obj.ptr() ) || PyNumber_Check( obj.ptr() ) ) )
    {
        type_error( what, "a number", obj );
    }
    const double v = PyFloat_AsDouble( obj.ptr() );
    if ( v == -1.0 && PyErr_Occurred() )
    {
        PyErr_Clear();
        type_error( what, "a number", obj );
    }
    // NaN and the infinities stop here, because a NaN would slip through later range tests: every
    // ordered comparison with it is false.
    if ( ! std::isfinite( v ) )
    {
        throw py::value_error( std::string( what ) + " must be a finite number, not "
                               + std::string( py::repr( obj ) ) );
    }
    return v;
}

bool
toBool( py::handle obj, const char * what )
{
    if ( ! PyBool_Check( obj.ptr() ) )
    {
        type_error( what, "True or False", obj );
    }
    return obj.ptr() == Py_True;
}

std::string
toString( py::handle obj, const char * what, const bool allow_empty )
{
    if ( ! PyUnicode_Check( obj.ptr() ) )
    {
        type_error( what, "a str", obj );
    }
    const std::string s = obj.cast< std::string >();
    // Python strings may hold a NUL, but a C string ends at it: a path "a\0b" handed on through
    // c_str() would name the file "a".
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
toPath( py::handle obj, const char * what )
{
    // PyOS_FSPath() would also take plain bytes; this test refuses them, so bytes can reach the
    // decoding below only as the result of an object's __fspath__().
    if ( ! PyUnicode_Check( obj.ptr() ) && ! PyObject_HasAttrString( obj.ptr(), "__fspath__" ) )
    {
        type_error( what, "a str or a path", obj );
    }
    py::object fs = py::reinterpret_steal< py::object >( PyOS_FSPath( obj.ptr() ) );
    if ( ! fs ) throw py::error_already_set();
    if ( PyBytes_Check( fs.ptr() ) )
    {
        fs = py::reinterpret_steal< py::object >( PyUnicode_DecodeFSDefault( PyBytes_AsString( fs.ptr() ) ) );
        if ( ! fs ) throw py::error_already_set();
    }
    return toString( fs, what );
}

vesk::Vector2D
toVector( py::handle obj, const char * what )
{
    if ( py::isinstance< vesk::Vector2D >( obj ) )
    {
        return obj.cast< vesk::Vector2D >();
    }
    // str and bytes are sequences too: "ab" has length 2 and would get past the length test, to
    // fail later with a message about pos[0] instead of pos.
    if ( PyUnicode_Check( obj.ptr() ) || PyBytes_Check( obj.ptr() ) || ! PySequence_Check( obj.ptr() ) )
    {
        type_error( what, "a vesk.Vector2D or a pair of numbers (x, y)", obj );
    }
    const Py_ssize_t n = PySequence_Size( obj.ptr() );
    if ( n < 0 ) throw py::error_already_set();
    if ( n != 2 )
    {
        throw py::value_error( std::string( what ) + " must have two numbers (x, y), not " + std::to_string( n ) );
    }
    py::sequence seq = py::reinterpret_borrow< py::sequence >( obj );
    const std::string w( what );
    // The index goes into the name: pos=(1, 'a') fails with "pos[1] must be a number, not str".
    const double x = toDouble( seq[0], ( w + "[0]" ).c_str() );
    const double y = toDouble( seq[1], ( w + "[1]" ).c_str() );
    return vesk::Vector2D( x, y );
}

vesk::SideID
toSide( py::handle obj, const char * what )
{
    vesk::SideID side = vesk::NEUTRAL;
    if ( py::isinstance< vesk::SideID >( obj ) )
    {
        side = obj.cast< vesk::SideID >();
    }
    else if ( PyUnicode_Check( obj.ptr() ) )
    {
        const std::string s = lower( obj.cast< std::string >() );
        if ( s == "l" || s == "left" )
            side = vesk::LEFT;
        else if ( s == "r" || s == "right" )
            side = vesk::RIGHT;
        else
            throw py::value_error( std::string( what ) + " must be 'l', 'r', 'left' or 'right', not "
                                   + std::string( py::repr( obj ) ) );
    }
    else
    {
        type_error( what, "a vesk.Side or 'l' / 'r'", obj );
    }
    // NEUTRAL is a member of the same enum but names no team, so it is refused; the string branch
    // cannot produce it.
    if ( side == vesk::NEUTRAL )
    {
        throw py::value_error( std::string( what ) + " must be vesk.Side.LEFT or vesk.Side.RIGHT, not NEUTRAL" );
    }
    return side;
}

vesk::TeamSelector
toTeam( py::handle obj, const char * what )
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

vesk::PlayMode
toPlayMode( py::handle obj, const char * what )
{
    const std::string s = toString( obj, what );
    // A linear search by the server's own text; unlike toSide(), the comparison is case-sensitive.
    for ( int m = vesk::PM_BeforeKickOff; m < vesk::PM_MAX; ++m )
    {
        if ( s == vesk::playModeText( m ) ) return static_cast< vesk::PlayMode >( m );
    }
    throw py::value_error( std::string( what ) + ": no play mode '" + s
                           + "' (vesk.PLAY_MODES lists them: 'play_on', 'kick_off_l', ...)" );
}

vesk::EpisodePlayer
toEpisodePlayer( py::handle obj, const char * what )
{
    vesk::EpisodePlayer who;
    if ( obj.is_none() )
    {
        return who;
    }
    if ( py::isinstance< PlayerValue >( obj ) )
    {
        const PlayerValue & p = obj.cast< const PlayerValue & >();
        who.side = p.side;
        who.unum = p.unum;
        return who;
    }
    // Only a tuple or a list counts as a pair here. (LEFT, 12) fails in toInt() with "who unum
    // must be from 1 to 11, not 12" when the argument is called who.
    if ( PyTuple_Check( obj.ptr() ) || PyList_Check( obj.ptr() ) )
    {
        py::sequence seq = py::reinterpret_borrow< py::sequence >( obj );
        if ( seq.size() != 2 )
        {
            throw py::value_error( std::string( what ) + " must be a (side, unum) pair, not "
                                   + std::to_string( seq.size() ) + " items" );
        }
        const std::string w( what );
        who.side = toSide( seq[0], ( w + " side" ).c_str() );
        who.unum = static_cast< int >( toInt( seq[1], ( w + " unum" ).c_str(), 1, 11 ) );
        return who;
    }
    type_error( what, "a vesk.Player, a (side, unum) pair or None", obj );
}

} // namespace vesk_python
