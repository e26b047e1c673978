// -*-c++-*-

/*!
  \file conf_file_parser.cpp
  \brief Reads option values from a text file, one option per line.
*/

#include "conf_file_parser.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace vesk {

// Opens a text file at each parse, cuts every line that is not a comment into a name and a value,
// and hands the value to the map entry with that long name. The constructor only stores the path
// and the delimiters, so a missing file shows up in parse(). A refused value is reported with its
// line number and reading goes on.
ConfFileParser::ConfFileParser( const std::string & file_path, const std::string & delimiters )
    : M_file_path( file_path ),
      M_delimiters( delimiters )
{ }

bool
ConfFileParser::parse( ParamMap & param_map )
{
    std::ifstream fin( M_file_path.c_str() );
    if ( ! fin.is_open() )
    {
        std::cerr << "***ERROR*** ConfFileParser. "
                  << "Failed to open config file [" << M_file_path << "]" << std::endl;
        return false;
    }

    std::string line;
    long line_count = 0;
    while ( true )
    {
        if ( ! std::getline( fin, line ) )
        {
            // A last line without a newline is still delivered before the end of file is met. Any
            // other stop is a read error: it is reported, and the values applied so far stay.
            if ( ! fin.eof() )
            {
                std::cerr << "***ERROR*** ConfFileParser. "
                          << "Parser did not reach the end of file. [" << M_file_path << "]" << std::endl;
            }
            break;
        }
        ++line_count;

        const std::string::size_type first = line.find_first_not_of( " \t" );
        if ( first == std::string::npos || line[first] == '#' || line[first] == ';'
             || line.compare( first, 2, "//" ) == 0 )
        {
            continue;
        }

        if ( ! M_delimiters.empty() )
        {
            const std::string::size_type delim = line.find_first_of( M_delimiters );
            if ( delim != std::string::npos )
            {
                // Later delimiters belong to the value: with "=", the line "expr=a=b" gives the
                // name "expr" and the value "a=b".
                line[delim] = ' ';
            }
        }

        std::istringstream istr( line );
        std::string name, value;
        istr >> name >> value;
        // A line holding just a delimiter or a carriage return gets past the comment test but
        // yields no name.
        if ( name.empty() )
        {
            continue;
        }

        ParamPtr param = param_map.getParamPtr( name );
        // A name alone leaves value empty and the entry decides: a ParamSwitch turns on, a number
        // refuses it.
        if ( param && ! param->analyze( value ) )
        {
            std::cerr << "***ERROR*** ConfFileParser. "
                      << "Parse error at line " << line_count << " name=[" << name << "] value=[" << value << "]"
                      << std::endl;
        }
    }
    return true;
}

} // namespace vesk
