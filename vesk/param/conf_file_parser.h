// -*-c++-*-

/*!
  \file conf_file_parser.h
  \brief Reads option values from a text file, one option per line.
*/

#ifndef VESK_PARAM_CONF_FILE_PARSER_H
#define VESK_PARAM_CONF_FILE_PARSER_H

#include <vesk/param/param_map.h>

#include <string>

namespace vesk {

/*!
  \class ConfFileParser
  \brief applies "name value" lines of a file to the entries of a map.

  Blank lines and lines starting with '#', ';' or "//" are comments.  The
  first character of a line that belongs to the delimiter set (for example
  ':' or '=') is read as a blank, so "port: 6000", "port=6000" and
  "port 6000" are the same.  Names the map does not know are skipped.
*/
class ConfFileParser : public ParamParser {
private:
    std::string M_file_path;
    std::string M_delimiters;

public:
    ConfFileParser( const std::string & file_path, const std::string & delimiters = "" );

    //! false only when the file cannot be opened
    bool parse( ParamMap & param_map ) override;
};

} // namespace vesk

#endif
