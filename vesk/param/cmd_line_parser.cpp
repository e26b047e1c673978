// -*-c++-*-

/*!
  \file cmd_line_parser.cpp
  \brief Applies command-line arguments to one option map after another.
*/

#include "cmd_line_parser.h"

#include <iostream>

namespace vesk {

namespace {

// Walks a list of argument strings and removes those that an option map accepts, so that several
// maps can be tried in turn on what is left. Leading dashes sort each argument into long, short or
// plain; an option's name is looked up in the map and the entry found reads the value. Unknown and
// refused arguments stay in the shared list, from which the positional ones are collected again at
// the end of each parse.
enum class ArgKind { Long, Short, Plain };

//! classifies an argument and gives the option name it carries
ArgKind
classify( const std::string & arg, std::string * name )
{
    if ( arg.compare( 0, 2, "--" ) == 0 )
    {
        *name = arg.substr( 2 );
        return ArgKind::Long;
    }
    // A lone "-" carries no name and counts as plain, while "-5" is read as the short option "5".
    if ( arg.size() >= 2 && arg[0] == '-' )
    {
        *name = arg.substr( 1 );
        return ArgKind::Short;
    }
    return ArgKind::Plain;
}

} // namespace

CmdLineParser::CmdLineParser( const int argc, const char * const * argv )
{
    for ( int i = 1; i < argc; ++i )
    {
        M_args.emplace_back( argv[i] ? argv[i] : "" );
    }
}

bool
CmdLineParser::parse( ParamMap & param_map )
{
    std::string name;
    auto it = M_args.begin();
    while ( it != M_args.end() )
    {
        const ArgKind kind = classify( *it, &name );
        if ( kind == ArgKind::Plain )
        {
            ++it;
            continue;
        }

        if ( name.empty() )
        {
            std::cerr << "***ERROR*** CmdLineParser. Empty parameter name" << std::endl;
            ++it;
            continue;
        }

        ParamPtr param =
            ( kind == ArgKind::Long ? param_map.getParamPtr( name ) : param_map.getParamPtrShortName( name ) );
        if ( ! param )
        {
            // another map may know it
            ++it;
            continue;
        }

        if ( param->isSwitch() )
        {
            param->analyze( "" );
            it = M_args.erase( it );
            continue;
        }

        auto value_it = std::next( it );
        if ( value_it == M_args.end() )
        {
            std::cerr << "***ERROR*** CmdLineParser. Value must be specified for [--" << name << "]" << std::endl;
            ++it;
            continue;
        }

        if ( param->analyze( *value_it ) )
        {
            // List iterators survive the removal of other elements, so value_it still holds after
            // the name is erased.
            M_args.erase( it );
            it = M_args.erase( value_it );
        }
        else
        {
            std::cerr << "***ERROR*** CmdLineParser. Invalid option. name=[" << name << "] value=[" << *value_it << "]"
                      << std::endl;
            // The scan resumes at the refused value, which may be an option itself: in "--port
            // --quiet" a numeric port refuses "--quiet", and that is then looked up in its own
            // right.
            it = value_it;
        }
    }

    parsePositional();
    // Leftover positional arguments make this false too, not only options the map does not know.
    return M_args.empty();
}

void
CmdLineParser::parsePositional()
{
    // The value of an option no map has claimed yet is listed here as well: an unknown "--foo 3"
    // yields "3" until a later parse consumes both.
    M_positional_args.clear();
    std::string name;
    for ( const std::string & arg : M_args )
    {
        if ( classify( arg, &name ) == ArgKind::Plain )
        {
            M_positional_args.push_back( arg );
        }
    }
}

std::ostream &
CmdLineParser::print( std::ostream & os ) const
{
    for ( const std::string & arg : M_args )
    {
        os << arg << ' ';
    }
    return os << std::flush;
}

} // namespace vesk
