// -*-c++-*-

/*!
  \file params.cpp
  \brief The server's and the players' parameters and the player types,
  as the last server announced them.
*/

#include "vesk_python.h"

#include <vesk/simparam/player_param.h>
#include <vesk/simparam/player_type.h>
#include <vesk/simparam/server_param.h>

#include <pybind11/stl.h>

#include <string>
#include <utility>
#include <vector>

namespace vesk_python {

// the guard of the parameter singletons while a run is under way (drill.cpp)
void checkSharedStateReadable( const char * what );

using namespace pybind11::literals;
namespace {

//
// the parameter tables, from the same lists the C++ classes are made of
//

typedef py::object ( *ServerParamGetter )( const vesk::ServerParam & );
// Plain function pointers are enough for the tables, since the lambdas made by the macros capture
// nothing and convert to them.
typedef py::object ( *PlayerParamGetter )( const vesk::PlayerParam & );

// The macro turns each entry of the .def list into a pair of the parameter's name and a getter
// that calls its accessor. A parameter added to that list thus appears in Python without a change
// here. The table holds getters, not values, so building it once, on the first call, does not
// freeze the parameters.
const std::vector< std::pair< const char *, ServerParamGetter > > &
server_param_table()
{
    static const std::vector< std::pair< const char *, ServerParamGetter > > s_table = {
#define VESK_SERVER_PARAM( type, kind, name, accessor, def, v7_pos, rcg )                                              \
    { #name, []( const vesk::ServerParam & p ) -> py::object { return py::cast( p.accessor() ); } },
#include <vesk/simparam/server_param.def>
    };
    return s_table;
}

// Built like server_param_table(), from the players' list; its macro has one argument fewer, as
// these entries carry no kind.
const std::vector< std::pair< const char *, PlayerParamGetter > > &
player_param_table()
{
    static const std::vector< std::pair< const char *, PlayerParamGetter > > s_table = {
#define VESK_PLAYER_PARAM( type, name, accessor, def, v7_pos, rcg )                                                    \
    { #name, []( const vesk::PlayerParam & p ) -> py::object { return py::cast( p.accessor() ); } },
#include <vesk/simparam/player_param.def>
    };
    return s_table;
}

// Serves both tables: Table and Params only have to fit together, so that each getter accepts
// params. kind is a word for the error message.
template < typename Table, typename Params >
py::object
param_lookup( const Table & table, const Params & params, py::object name, const char * kind )
{
    if ( name.is_none() )
    {
        // Without a name each getter is called now, so the dict is a snapshot: parameters
        // announced later do not change it.
        py::dict d;
        for ( const auto & entry : table )
        {
            d[entry.first] = entry.second( params );
        }
        return std::move( d );
    }
    const std::string key = toString( name, "name" );
    // A linear search that compares the text of the names exactly, case included. An unknown name
    // ends in a KeyError, as a missing key of the dict form would.
    for ( const auto & entry : table )
    {
        if ( key == entry.first ) return entry.second( params );
    }
    throw py::key_error( std::string( "no " ) + kind + " parameter '" + key + "'" );
}

} // namespace

// Each of the three functions calls checkSharedStateReadable() before it touches a singleton,
// passing its own Python name. A new function that reads these instances must keep that order.
void
bindParams( py::module_ & m )
{
    m.def(
        "server_param",
        []( py::object name ) {
            checkSharedStateReadable( "server_param()" );
            return param_lookup( server_param_table(), vesk::ServerParam::instance(), name, "server" );
        },
        "name"_a = py::none(),
        "The server's parameters, as the last server announced them (the defaults before): "
        "all of them as a dict, or the one named." );
    m.def(
        "player_param",
        []( py::object name ) {
            checkSharedStateReadable( "player_param()" );
            return param_lookup( player_param_table(), vesk::PlayerParam::instance(), name, "player" );
        },
        "name"_a = py::none(),
        "The players' parameters, as the last server announced them: all of them as a dict, "
        "or the one named." );
    m.def(
        "player_types",
        []() {
            checkSharedStateReadable( "player_types()" );
            // The list is built anew on each call, in the map's order, so a caller may change the
            // list without touching the set of types.
            py::list l;
            for ( const auto & t : vesk::PlayerTypeSet::instance().playerTypeMap() ) l.append( py::cast( t.second ) );
            return l;
        },
        "The player types the last server announced, by id." );
}

} // namespace vesk_python
