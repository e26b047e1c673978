// -*-c++-*-

/*!
  \file param_map.cpp
  \brief Registry of named options bound to plain variables.
*/

#include "param_map.h"

#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace vesk {

namespace {

//! "param_map.cpp:LINE", the position of a reporting statement
std::string
source_position( const int line )
{
    // __FILE__ may carry the directories given to the compiler; only the part after the last slash
    // is kept, or all of it when there is none.
    const char * file = __FILE__;
    const char * slash = std::strrchr( file, '/' );
    return std::string( slash ? slash + 1 : file ) + ':' + std::to_string( line );
}

// A macro, because __LINE__ must expand where the message is written; inside a function it would
// give the same line each time.
#define VESK_PARAM_POSITION source_position( __LINE__ )

// The comparison is exact, so "True" or "ON" is neither true nor false and ends up in the callers'
// error branch.
bool
is_true( const std::string & value )
{
    return value == "true" || value == "on" || value == "1" || value == "yes";
}

bool
is_false( const std::string & value )
{
    return value == "false" || value == "off" || value == "0" || value == "no";
}

// A failed cast throws before the assignment, so the bound variable keeps its earlier value, which
// is usually the default. The message names only the text; the option's name is added by the
// parser that called analyze().
template < typename T >
bool
lexical_analyze( const std::string & value, T * ptr )
{
    try
    {
        *ptr = boost::lexical_cast< T >( value );
        return true;
    }
    catch ( const boost::bad_lexical_cast & e )
    {
        std::cerr << e.what() << "  [" << value << "]" << std::endl;
        return false;
    }
}

} // namespace

// A null description becomes an empty one, which printHelp() leaves out.
ParamEntry::ParamEntry( const std::string & long_name, const std::string & short_name, const char * description )
    : M_long_name( long_name ),
      M_short_name( short_name ),
      M_description( description ? description : "" )
{ }

template <>
bool
ParamGeneric< int >::analyze( const std::string & value )
{
    return lexical_analyze( value, M_value_ptr );
}

template <>
bool
ParamGeneric< double >::analyze( const std::string & value )
{
    return lexical_analyze( value, M_value_ptr );
}

// Any text is accepted, an empty one included, so this kind of entry never fails.
template <>
bool
ParamGeneric< std::string >::analyze( const std::string & value )
{
    *M_value_ptr = value;
    return true;
}

template <>
bool
ParamGeneric< bool >::analyze( const std::string & value )
{
    // An empty text is refused without a message of its own; the caller reports it. This is where
    // a bool option differs from a ParamSwitch, which reads an empty text as true.
    if ( value.empty() )
    {
        return false;
    }

    if ( is_true( value ) )
    {
        *M_value_ptr = true;
    }
    else if ( is_false( value ) )
    {
        *M_value_ptr = false;
    }
    else
    {
        std::cerr << VESK_PARAM_POSITION << " ***ERROR*** Unexpected value string: type bool. [" << value << "]"
                  << std::endl;
        return false;
    }
    return true;
}

// Serves int, double and std::string; a double appears with the precision the stream has at that
// time, six digits by default.
template < typename T >
std::ostream &
ParamGeneric< T >::printValue( std::ostream & os ) const
{
    return os << *M_value_ptr;
}

// Must be declared before the instantiations below, otherwise bool would use the general version
// and print 1 or 0. The stream keeps boolalpha afterwards.
template <>
std::ostream &
ParamGeneric< bool >::printValue( std::ostream & os ) const
{
    return os << std::boolalpha << *M_value_ptr;
}

// The members are defined in this source file, so other translation units can link only against
// the types instantiated here. A new value type needs its own line, and its own analyze() before
// it.
template class ParamGeneric< int >;
template class ParamGeneric< double >;
template class ParamGeneric< bool >;
template class ParamGeneric< std::string >;

ParamSwitch::ParamSwitch( const std::string & long_name,
                          const std::string & short_name,
                          bool * value_ptr,
                          const char * description )
    : ParamEntry( long_name, short_name, description ),
      M_value_ptr( value_ptr )
{
    // A null target ends the program at registration, so analyze() and printValue() can use the
    // pointer without testing it.
    if ( ! value_ptr )
    {
        std::cerr << VESK_PARAM_POSITION << " ***ERROR*** ParamSwitch. null pointer for the option " << long_name
                  << std::endl;
        std::abort();
    }
}

bool
ParamSwitch::analyze( const std::string & value )
{
    // The command line passes an empty text for a switch, so its mere presence turns it on. A
    // configuration file can still turn it off with a value such as "off".
    if ( value.empty() || is_true( value ) )
    {
        *M_value_ptr = true;
    }
    else if ( is_false( value ) )
    {
        *M_value_ptr = false;
    }
    else
    {
        std::cerr << VESK_PARAM_POSITION << " ***ERROR*** Unexpected value string: type switch. [" << value << "]"
                  << std::endl;
        return false;
    }
    return true;
}

std::ostream &
ParamSwitch::printValue( std::ostream & os ) const
{
    // Both words are among those analyze() accepts, so a printed value can be read back.
    return os << ( *M_value_ptr ? "on" : "off" );
}

BoolSwitch::BoolSwitch( bool * value_ptr )
    : M_value_ptr( value_ptr )
{
    // Stops at the place where the wrapper is made, before any option name is known, which is why
    // the message names none.
    if ( ! value_ptr )
    {
        std::cerr << VESK_PARAM_POSITION << " ***ERROR*** BoolSwitch. detected null pointer." << std::endl;
        std::abort();
    }
}

namespace {

// Common path of all the registrar overloads: Entry is the class to create, and Ptr follows from
// the variable's type. The entry stores the address and not the value, so the variable must
// outlive every map that shares the entry.
template < typename Entry, typename Ptr >
void
register_entry( ParamMap & pmap,
                const std::string & long_name,
                const std::string & short_name,
                Ptr * value_ptr,
                const char * description )
{
    // A null pointer only drops this one option; the caller still returns the registrar, so the
    // rest of a chain is registered.
    if ( ! value_ptr )
    {
        std::cerr << "***ERROR*** detected null pointer for the option " << long_name << std::endl;
        return;
    }
    pmap.add( std::make_shared< Entry >( long_name, short_name, value_ptr, description ) );
}

} // namespace

// The type of the pointer selects the overload and with it how the text is read. Returning the
// registrar lets calls be chained, and the order of the chain is the order in the help.
ParamMap::Registrar &
ParamMap::Registrar::operator()( const std::string & long_name,
                                 const std::string & short_name,
                                 int * value_ptr,
                                 const char * description )
{
    register_entry< ParamGeneric< int > >( M_param_map, long_name, short_name, value_ptr, description );
    return *this;
}

ParamMap::Registrar &
ParamMap::Registrar::operator()( const std::string & long_name,
                                 const std::string & short_name,
                                 double * value_ptr,
                                 const char * description )
{
    register_entry< ParamGeneric< double > >( M_param_map, long_name, short_name, value_ptr, description );
    return *this;
}

ParamMap::Registrar &
ParamMap::Registrar::operator()( const std::string & long_name,
                                 const std::string & short_name,
                                 bool * value_ptr,
                                 const char * description )
{
    register_entry< ParamGeneric< bool > >( M_param_map, long_name, short_name, value_ptr, description );
    return *this;
}

ParamMap::Registrar &
ParamMap::Registrar::operator()( const std::string & long_name,
                                 const std::string & short_name,
                                 std::string * value_ptr,
                                 const char * description )
{
    register_entry< ParamGeneric< std::string > >( M_param_map, long_name, short_name, value_ptr, description );
    return *this;
}

// The BoolSwitch wrapper is what sets a switch apart from a bool option: a bare bool pointer picks
// the overload above, whose entry refuses an empty text.
ParamMap::Registrar &
ParamMap::Registrar::operator()( const std::string & long_name,
                                 const std::string & short_name,
                                 const BoolSwitch & value,
                                 const char * description )
{
    register_entry< ParamSwitch >( M_param_map, long_name, short_name, value.ptr(), description );
    return *this;
}

ParamMap::ParamMap()
    : M_registrar( *this )
{ }

ParamMap::ParamMap( const std::string & group_name )
    : M_registrar( *this ),
      M_group_name( group_name )
{ }

ParamMap &
ParamMap::add( ParamPtr param )
{
    // Tested first because every check below dereferences the pointer.
    if ( ! param )
    {
        std::cerr << VESK_PARAM_POSITION << " ***ERROR*** ParamMap::add(). "
                  << "detected null ParamPtr." << std::endl;
        return *this;
    }

    if ( param->longName().empty() )
    {
        std::cerr << VESK_PARAM_POSITION << " ***ERROR*** ParamMap::add(). "
                  << "Empty parameter name! parameter was not registered." << std::endl;
        return *this;
    }

    // An entry without a short name cannot clash on it, since empty short names are never stored.
    // The message does not stop the registration: the newer entry takes over the lookup by name,
    // while M_parameters lists both.
    if ( M_long_name_map.find( param->longName() ) != M_long_name_map.end()
         || M_short_name_map.find( param->shortName() ) != M_short_name_map.end() )
    {
        std::cerr << " ***ERROR*** "
                  << " the option name [" << param->longName() << "] or [" << param->shortName()
                  << "] is already registered by other map." << std::endl;
    }

    // The vector keeps the registration order for printHelp() and printValues(); the two maps
    // serve the lookups. All three share one entry, so add() and remove() have to keep them in
    // step.
    M_parameters.push_back( param );
    M_long_name_map[param->longName()] = param;
    if ( ! param->shortName().empty() )
    {
        M_short_name_map[param->shortName()] = param;
    }
    return *this;
}

ParamMap &
ParamMap::add( ParamMap & other )
{
    // Adding a map to itself would append to M_parameters while the loop below walks it, which
    // invalidates the loop's iterators.
    if ( &other == this )
    {
        return *this;
    }
    // the entries are shared, not copied
    for ( const ParamPtr & p : other.M_parameters )
    {
        // Going through add() applies the same duplicate check to each entry. A value set through
        // either map is seen by both, as they hold the same object.
        add( p );
    }
    return *this;
}

void
ParamMap::remove( const std::string & long_name )
{
    // Takes out every entry with this long name, since a name registered twice is listed twice. An
    // unknown name changes nothing.
    M_parameters.erase( std::remove_if( M_parameters.begin(), M_parameters.end(),
                                        [&]( const ParamPtr & p ) { return p->longName() == long_name; } ),
                        M_parameters.end() );

    auto it = M_long_name_map.find( long_name );
    if ( it == M_long_name_map.end() )
    {
        return;
    }

    // The short name is known only through the entry, so its key is erased while the iterator to
    // that entry is still valid.
    if ( ! it->second->shortName().empty() )
    {
        M_short_name_map.erase( it->second->shortName() );
    }
    M_long_name_map.erase( it );
}

// An unknown name gives a null pointer and no message, because the parsers treat that as an option
// meant for another map.
ParamPtr
ParamMap::getParamPtr( const std::string & long_name ) const
{
    auto it = M_long_name_map.find( long_name );
    return it == M_long_name_map.end() ? ParamPtr() : it->second;
}

ParamPtr
ParamMap::getParamPtrShortName( const std::string & short_name ) const
{
    auto it = M_short_name_map.find( short_name );
    return it == M_short_name_map.end() ? ParamPtr() : it->second;
}

// Looks up the view directly, without building a std::string. The raw pointer owns nothing and is
// good only as long as some map or ParamPtr holds the entry.
ParamEntry *
ParamMap::findLongName( std::string_view long_name ) const
{
    auto it = M_long_name_map.find( long_name );
    return it == M_long_name_map.end() ? nullptr : it->second.get();
}

std::ostream &
ParamMap::printHelp( std::ostream & os, const bool with_default ) const
{
    static const char * const separator = "\n        ";
    static const std::string::size_type max_line = 66;

    if ( ! M_group_name.empty() )
    {
        os << M_group_name << ":\n";
    }

    for ( const ParamPtr & p : M_parameters )
    {
        os << "    --" << p->longName();
        if ( ! p->shortName().empty() )
        {
            os << " [ -" << p->shortName() << " ]";
        }
        if ( ! p->isSwitch() )
        {
            os << " <Value>";
        }
        if ( with_default )
        {
            // Reads the bound variable at the time of the call, so the help shows true defaults
            // only when printed before any arguments are parsed.
            os << " : (DefaultValue=\"";
            p->printValue( os );
            os << "\")";
        }

        const std::string & desc = p->description();
        if ( ! desc.empty() )
        {
            // break at the first blank lying more than max_line characters
            // after the start of the line; long words are never split
            std::string::size_type start = 0;
            for ( std::string::size_type pos = desc.find( ' ' ); pos != std::string::npos;
                  pos = desc.find( ' ', pos + 1 ) )
            {
                // With start at 0, a blank at 66 is passed over and one at 70 ends the line:
                // characters 0 to 69 are printed and the next line starts at 71, dropping the
                // blank.
                if ( pos > start + max_line )
                {
                    os << separator << desc.substr( start, pos - start );
                    start = pos + 1;
                }
            }
            // Prints what follows the last break, or the whole text when there was none.
            os << separator << desc.substr( start );
        }
        os << '\n';
    }
    return os << std::flush;
}

// Writes one name, a tab and the value per line in registration order, using each entry's own
// printValue().
std::ostream &
ParamMap::printValues( std::ostream & os ) const
{
    for ( const ParamPtr & p : M_parameters )
    {
        os << p->longName() << '\t';
        p->printValue( os );
        os << '\n';
    }
    return os << std::flush;
}

} // namespace vesk
