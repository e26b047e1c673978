// -*-c++-*-

/*!
  \file standin_param_list.h
  \brief One list of the parameters the stand-in server announces: names
  and the value texts that go on the wire.
*/

#ifndef STANDIN_PARAM_LIST_H
#define STANDIN_PARAM_LIST_H

#include <string>
#include <utility>
#include <vector>

namespace standin {

/*!
  \brief An ordered list of (name, value text) pairs. The value is kept as
  the text that goes on the wire, so an announced value and the value the
  simulation uses are always the same number.
*/
class ParamList {
public:
    typedef std::pair< std::string, std::string > Entry;

private:
    std::vector< Entry > M_entries; //!< in the order of the named message

public:
    explicit ParamList( std::vector< Entry > entries )
        : M_entries( std::move( entries ) )
    { }

    const std::vector< Entry > & entries() const { return M_entries; }

    //! value text of a name, or nullptr
    const std::string * find( const std::string & name ) const;

    //! replaces the value of a known name, or inserts the name in sorted order
    void set( const std::string & name, const std::string & value );

    //! the value as a finite double, or def when absent or unreadable
    double number( const std::string & name, double def ) const;
};

} // namespace standin

#endif
