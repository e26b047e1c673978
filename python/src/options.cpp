// -*-c++-*-

/*!
  \file options.cpp
  \brief Keyword arguments into the library's option structs.
*/

#include "options.h"

namespace vesk_python {

namespace {

[[noreturn]] void
not_an_int( py::handle obj, const char * name )
{
    throw py::type_error( std::string( name ) + " must be an int, not " + typeName( obj ) );
}

//! the Python int as a long long; false when it does not fit
bool
as_long_long( py::handle obj, const char * name, long long * value )
{
    // bool is a subclass of int in Python and would pass the index test, so True is refused by
    // name. Whatever has __index__ is taken, such as numpy integers; a float is not, even 3.0.
    if ( PyBool_Check( obj.ptr() ) || ! PyIndex_Check( obj.ptr() ) )
    {
        not_an_int( obj, name );
    }
    py::object index = py::reinterpret_steal< py::object >( PyNumber_Index( obj.ptr() ) );
    if ( ! index ) throw py::error_already_set();
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow( index.ptr(), &overflow );
    // -1 is a proper value as well as the error mark, so only a pending exception tells them
    // apart. An overflow sets no exception: it gives -1 with overflow nonzero, so callers must not
    // use the value when this returns false.
    if ( v == -1 && PyErr_Occurred() ) throw py::error_already_set();
    *value = v;
    return overflow == 0;
}

int
count_of( py::handle obj, const char * name, const std::string & out_of_range )
{
    return toIntOption( obj, name, out_of_range );
}

} // namespace

int
toIntOption( py::handle obj, const char * name, const std::string & out_of_range )
{
    long long v = 0;
    // Two limits share one message: 2**70 does not fit a long long and fails in as_long_long,
    // while 2**31 fits but is above INT_MAX. v is compared only after the conversion succeeded.
    if ( ! as_long_long( obj, name, &v ) || v < INT_MIN || v > INT_MAX )
    {
        throw py::value_error( out_of_range );
    }
    return static_cast< int >( v );
}

long long
toIntegerOption( py::handle obj, const char * name, const long long none_value, const std::string & out_of_range )
{
    // None is tested before the conversion, which would refuse it with a TypeError.
    if ( obj.is_none() )
    {
        return none_value;
    }
    long long v = 0;
    if ( ! as_long_long( obj, name, &v ) )
    {
        throw py::value_error( out_of_range );
    }
    return v;
}

vesk::CountPair
toCountPair( py::handle obj, const char * name, const std::string & out_of_range )
{
    vesk::CountPair pair;
    // A tuple or list must hold exactly two numbers: (5, 7) gives first 5 and second 7. Anything
    // else is read as one number for both, so 3 gives 3 and 3.
    if ( PyTuple_Check( obj.ptr() ) || PyList_Check( obj.ptr() ) )
    {
        py::sequence seq = py::reinterpret_borrow< py::sequence >( obj );
        if ( py::len( seq ) != 2 )
        {
            throw py::value_error( std::string( name ) + " must be a number or a pair (ours, theirs), not "
                                   + std::to_string( py::len( seq ) ) + " numbers" );
        }
        pair.first = count_of( seq[0], name, out_of_range );
        pair.second = count_of( seq[1], name, out_of_range );
        return pair;
    }
    pair.first = pair.second = count_of( obj, name, out_of_range );
    return pair;
}

void
raiseUnknownOption( const std::string & what, const std::string & name, const std::vector< std::string > & known )
{
    py::list names;
    for ( const std::string & n : known ) names.append( n );
    // At most one name is asked for, and the list is empty when none is close enough; the message
    // then ends without a hint.
    py::list close = py::module_::import( "difflib" ).attr( "get_close_matches" )( name, names, 1 );
    std::string hint;
    if ( ! close.empty() ) hint = " (did you mean '" + std::string( py::str( close[0] ) ) + "'?)";
    throw py::type_error( "unknown " + what + " '" + name + "'" + hint );
}

void
raiseOptionError( const vesk::OptionError & error )
{
    // Does nothing without an error, so a check's result can be passed in directly.
    if ( error )
    {
        throw py::value_error( error.message );
    }
}

} // namespace vesk_python
