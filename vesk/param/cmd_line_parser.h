// -*-c++-*-

/*!
  \file cmd_line_parser.h
  \brief Applies command-line arguments to one option map after another.
*/

#ifndef VESK_PARAM_CMD_LINE_PARSER_H
#define VESK_PARAM_CMD_LINE_PARSER_H

#include <vesk/param/param_map.h>

#include <iosfwd>
#include <list>
#include <string>
#include <vector>

namespace vesk {

/*!
  \class CmdLineParser
  \brief consumes the arguments a map knows and leaves the rest in place.

  Long options are "--name", short options "-n"; a value option takes the
  following argument as its value, whatever it looks like.  After every
  parse the arguments that do not look like options are the positional ones.
*/
class CmdLineParser : public ParamParser {
private:
    std::list< std::string > M_args;              //!< arguments not consumed yet
    std::vector< std::string > M_positional_args; //!< rebuilt by every parse

public:
    CmdLineParser( const int argc, const char * const * argv );

    bool parse( ParamMap & param_map ) override;

    const std::list< std::string > & remainingArguments() const { return M_args; }
    const std::vector< std::string > & positionalArguments() const { return M_positional_args; }

    //! every remaining argument followed by one blank
    std::ostream & print( std::ostream & os ) const;

private:
    void parsePositional();
};

} // namespace vesk

#endif
