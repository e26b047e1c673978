// -*-c++-*-

/*!
  \file standin_param_list.cpp
  \brief One list of announced parameters.
*/

#include "standin_param_list.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace standin {

// The scan returns the first match and points into M_entries, so a later set() that inserts a name
// may leave the pointer dangling.
const std::string *
ParamList::find( const std::string & name ) const
{
    for ( const Entry & e : M_entries )
    {
        if ( e.first == name ) return &e.second;
    }
    return nullptr;
}

void
ParamList::set( const std::string & name, const std::string & value )
{
    for ( Entry & e : M_entries )
    {
        if ( e.first == name )
        {
            e.second = value;
            return;
        }
    }
    // The name goes before the first entry with a greater name, or at the end when there is none.
    auto it = std::find_if( M_entries.begin(), M_entries.end(), [&]( const Entry & e ) { return name < e.first; } );
    M_entries.insert( it, Entry( name, value ) );
}

double
ParamList::number( const std::string & name, const double def ) const
{
    const std::string * text = find( name );
    if ( ! text || text->empty() ) return def;
    char * end = nullptr;
    const double v = std::strtod( text->c_str(), &end );
    // The whole text must parse: "5x", a quoted string or "inf" gives def.
    if ( end == text->c_str() || *end != '\0' || ! std::isfinite( v ) ) return def;
    return v;
}

} // namespace standin
