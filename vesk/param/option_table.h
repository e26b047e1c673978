// -*-c++-*-

/*!
  \file option_table.h
  \brief Options as a plain struct and one table of them: their names, help
  texts and what a good value is, shared by the command line and by every
  other caller that fills the struct directly.
*/

#ifndef VESK_PARAM_OPTION_TABLE_H
#define VESK_PARAM_OPTION_TABLE_H

#include <vesk/param/param_map.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace vesk {

/*!
  \struct CountPair
  \brief two counts given together: "N" for both, or "FIRST,SECOND"
*/
struct CountPair {
    int first = 0;
    int second = 0;

    bool operator==( const CountPair & other ) const { return first == other.first && second == other.second; }
    bool operator!=( const CountPair & other ) const { return ! ( *this == other ); }

    //! "N" when both are N, else "FIRST,SECOND"
    std::string text() const;

    //! reads "N" or "FIRST,SECOND" (each a plain unsigned number of at most 9 digits); false otherwise
    static bool parse( std::string_view text, CountPair * pair );
};

/*!
  \struct OptionError
  \brief why a set of options cannot be used: the option and one line
  ("episodes must be 0 or more, not -1"); empty when they can be.
*/
struct OptionError {
    std::string option;  //!< the option's name
    std::string message; //!< the whole line, without a prefix

    explicit operator bool() const { return ! message.empty(); }
};

//! the type of an option's value
enum class OptionType {
    INT,        //!< int
    INTEGER,    //!< long long (wide integers: seeds)
    DOUBLE,     //!< double
    BOOL,       //!< bool
    TEXT,       //!< std::string
    PATH,       //!< std::string naming a file; empty: none
    COUNT_PAIR, //!< CountPair
};

/*!
  \class OptionTable
  \brief the options of the struct Options, in help order: each one's
  name, short name, help text, the phrase that says what a good value is,
  and the member it sets.

  The table is the only list of the options.  The command line registers
  them from it (addTo()); other callers (the Python module, the learning
  environment) look them up by name and set the members directly; the
  struct's own check() says what is wrong with the values in the words of
  the table (mustBe()), so that every caller reports the same.
*/
template < class Options >
class OptionTable {
public:
    typedef std::variant< int Options::*,
                          long long Options::*,
                          double Options::*,
                          bool Options::*,
                          std::string Options::*,
                          CountPair Options::* >
        Member;

    //! one option
    struct Option {
        const char * name;
        const char * short_name;  //!< "" for none
        const char * description; //!< the help text; "" for none
        const char * rule;        //!< what a good value is: "0 or more", "on or off"
        Member member;
        bool path = false; //!< a std::string member that names a file

        OptionType type() const;
    };

private:
    std::vector< Option > M_options;

public:
    OptionTable( std::initializer_list< Option > options )
        : M_options( options )
    { }

    const std::vector< Option > & options() const { return M_options; }

    //! the option of that name, or nullptr
    const Option * find( std::string_view name ) const
    {
        for ( const Option & o : M_options )
        {
            if ( name == o.name ) return &o;
        }
        return nullptr;
    }

    /*!
      \brief the error "NAME must be RULE, not SHOWN"
      \param name the option's name; its rule is the table's (none for a
      name not in the table)
      \param shown the offending value as the message shows it (text in brackets: "[loud]")
    */
    OptionError mustBe( std::string_view name, const std::string & shown ) const;

    /*!
      \brief registers every option on the map, bound to the members of
      options, with its name, short name and help text, in table order.
      Values of the map's own kinds (int, double, bool, text) are read and
      reported as the map's own entries read them (ParamGeneric) when bad
      is null.  Otherwise a value that cannot be read is not
      reported at once: the first one is kept in *bad ("NAME must be RULE,
      not [TEXT]") for the caller to report with the struct's check(),
      and the member keeps its value.  The entries refer to options and to
      bad: both must outlive the map.
    */
    void addTo( ParamMap & map, Options & options, OptionError * bad = nullptr ) const;
};

//! a number as an option's message shows it: six digits, or as many more as give it back exactly ("0.5", "200", "1e-07")
std::string optionNumberText( double value );

/*!
  \class OptionEntry
  \brief the command-line entry of one option of a table: reads the value
  text into the member, and keeps the first value that cannot be read
  (see OptionTable::addTo()).
*/
class OptionEntry : public ParamEntry {
private:
    OptionType M_type;
    void * M_value; //!< the member, of M_type's type; not owned
    std::string M_rule;
    OptionError * M_bad; //!< where a value that cannot be read is kept; null: it is refused

public:
    OptionEntry( const char * name,
                 const char * short_name,
                 const char * description,
                 const char * rule,
                 OptionType type,
                 void * value,
                 OptionError * bad );

    bool analyze( const std::string & value ) override;
    std::ostream & printValue( std::ostream & os ) const override;
};

template < class Options >
OptionType
OptionTable< Options >::Option::type() const
{
    switch ( member.index() )
    {
    case 0: return OptionType::INT;
    case 1: return OptionType::INTEGER;
    case 2: return OptionType::DOUBLE;
    case 3: return OptionType::BOOL;
    case 4: return path ? OptionType::PATH : OptionType::TEXT;
    default: return OptionType::COUNT_PAIR;
    }
}

template < class Options >
OptionError
OptionTable< Options >::mustBe( const std::string_view name, const std::string & shown ) const
{
    const Option * o = find( name );
    OptionError e;
    e.option = std::string( name );
    e.message = e.option + " must be " + ( o ? o->rule : "" ) + ", not " + shown;
    return e;
}

template < class Options >
void
OptionTable< Options >::addTo( ParamMap & map, Options & options, OptionError * bad ) const
{
    for ( const Option & o : M_options )
    {
        std::visit(
            [&]( auto member ) {
                auto * value = &( options.*member );
                typedef std::remove_pointer_t< decltype( value ) > T;
                if constexpr (
                    std::is_same_v<
                        T,
                        int > || std::is_same_v< T, double > || std::is_same_v< T, bool > || std::is_same_v< T, std::string > )
                {
                    if ( ! bad )
                    {
                        map.registrar()( o.name, o.short_name, value, o.description );
                        return;
                    }
                }
                map.add( std::make_shared< OptionEntry >( o.name, o.short_name, o.description, o.rule, o.type(), value,
                                                          bad ) );
            },
            o.member );
    }
}

} // namespace vesk

#endif
