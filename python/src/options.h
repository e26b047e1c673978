// -*-c++-*-

/*!
  \file options.h
  \brief Keyword arguments into the library's option structs: each keyword
  is looked up in the struct's table, converted to the member's type and
  set; the struct's check() then says what is wrong, in the words the
  command line uses.
*/

#ifndef VESK_PYTHON_OPTIONS_H
#define VESK_PYTHON_OPTIONS_H

#include "vesk_python.h"

#include <vesk/param/option_table.h>

#include <climits>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace vesk_python {

//! an int within the range of int; outside it, the option's own message
int toIntOption( py::handle obj, const char * name, const std::string & out_of_range );

//! a wide integer (a seed); None gives none_value; beyond long long, the option's own message
long long toIntegerOption( py::handle obj, const char * name, long long none_value, const std::string & out_of_range );

//! N for both counts, or a pair (first, second) of ints
vesk::CountPair toCountPair( py::handle obj, const char * name, const std::string & out_of_range );

/*!
  \brief sets the option of that name in options from the Python value
  \return false when the table has no option of that name
*/
template < class Options >
bool
setOption( const vesk::OptionTable< Options > & table, Options & options, const std::string & name, py::handle value )
{
    const typename vesk::OptionTable< Options >::Option * o = table.find( name );
    if ( ! o )
    {
        return false;
    }
    const Options defaults;
    std::visit(
        [&]( auto member ) {
            auto & field = options.*member;
            typedef std::decay_t< decltype( field ) > T;
            const std::string shown = std::string( py::str( value ) );
            if constexpr ( std::is_same_v< T, int > )
            {
                field = toIntOption( value, o->name, table.mustBe( o->name, shown ).message );
            }
            else if constexpr ( std::is_same_v< T, long long > )
            {
                field = toIntegerOption( value, o->name, defaults.*member,
                                         table.mustBe( o->name, "[" + shown + "]" ).message );
            }
            else if constexpr ( std::is_same_v< T, double > )
            {
                field = toDouble( value, o->name );
            }
            else if constexpr ( std::is_same_v< T, bool > )
            {
                field = toBool( value, o->name );
            }
            else if constexpr ( std::is_same_v< T, std::string > )
            {
                // None: none (the default)
                field = ( value.is_none() ? defaults.*member
                          : o->path       ? toPath( value, o->name )
                                          : toString( value, o->name, true ) );
            }
            else
            {
                field = toCountPair( value, o->name, table.mustBe( o->name, "[" + shown + "]" ).message );
            }
        },
        o->member );
    return true;
}

//! the names of the table's options, appended to names
template < class Options >
void
appendOptionNames( const vesk::OptionTable< Options > & table, std::vector< std::string > & names )
{
    for ( const auto & o : table.options() )
    {
        names.push_back( o.name );
    }
}

/*!
  \brief raises TypeError "unknown WHAT 'NAME'", with the closest of the
  known names as a hint
*/
[[noreturn]] void
raiseUnknownOption( const std::string & what, const std::string & name, const std::vector< std::string > & known );

//! raises ValueError with the error's message when there is one
void raiseOptionError( const vesk::OptionError & error );

} // namespace vesk_python

#endif
