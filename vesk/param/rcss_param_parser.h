// -*-c++-*-

/*!
  \file rcss_param_parser.h
  \brief Reader of the server's named parameter messages.
*/

#ifndef VESK_PARAM_RCSS_PARAM_PARSER_H
#define VESK_PARAM_RCSS_PARAM_PARSER_H

#include <vesk/param/param_map.h>

#include <string>
#include <utility>
#include <vector>

namespace vesk {

/*!
  \class RCSSParamParser
  \brief splits "(type (name value)(name "text")...)" into name/value pairs
  and applies them to the entries of a ParamMap.

  The message is tokenised at construction.  A syntax error anywhere drops
  every pair, so such a message applies nothing.  Unknown names and values
  that an entry refuses cost only their own pair.
*/
class RCSSParamParser : public ParamParser {
public:
    //! the longest type name kept; longer head words are cut to this length
    static constexpr std::size_t MAX_TYPE_NAME_LENGTH = 31;

    typedef std::pair< std::string, std::string > Pair;

private:
    std::string M_param_name;        //!< the message's head word
    std::vector< Pair > M_str_pairs; //!< name and cleaned value, in message order

public:
    //! tokenises msg at once; a null msg is read as the empty text
    explicit RCSSParamParser( const char * msg );

    /*!
      \brief tokenises a message into the type name and the pairs.
      \return false on a syntax error (reported on the standard error stream)
    */
    bool init( const char * msg );

    //! removes enclosing quotes (' or ") and undoes the matching escapes
    static std::string cleanString( std::string str );

    //! applies the pairs; false when there are none
    bool parse( ParamMap & param_map ) override;

    const std::string & typeName() const { return M_param_name; }
    const std::vector< Pair > & pairs() const { return M_str_pairs; }
};

} // namespace vesk

#endif
