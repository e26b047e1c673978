// -*-c++-*-

/*!
  \file param_map.h
  \brief Registry of named options bound to plain variables.

  A ParamMap binds member variables of their owners to option names, so that
  the command line, a configuration file and the server's named-parameter
  messages can all set them by name without knowing their types.  Entries
  hold plain pointers to the variables and never own them.
*/

#ifndef VESK_PARAM_PARAM_MAP_H
#define VESK_PARAM_PARAM_MAP_H

#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

/*!
  \class ParamEntry
  \brief One binding of a name (and optional short name) to a variable.
*/
class ParamEntry {
private:
    std::string M_long_name;   //!< used with "--", in files and in server messages
    std::string M_short_name;  //!< used with "-"; empty for none
    std::string M_description; //!< help text; empty for none

protected:
    ParamEntry( const std::string & long_name, const std::string & short_name, const char * description );

public:
    virtual ~ParamEntry() = default;

    ParamEntry( const ParamEntry & ) = delete;
    ParamEntry & operator=( const ParamEntry & ) = delete;

    const std::string & longName() const { return M_long_name; }
    const std::string & shortName() const { return M_short_name; }
    const std::string & description() const { return M_description; }

    //! true for an entry that takes no value on the command line
    virtual bool isSwitch() const { return false; }

    /*!
      \brief converts the value text and stores it into the bound variable.
      \return true on success; on failure the variable keeps its value.
    */
    virtual bool analyze( const std::string & value ) = 0;

    //! writes the bound variable's current value
    virtual std::ostream & printValue( std::ostream & os ) const = 0;
};

/*!
  \class ParamGeneric
  \brief a value-taking entry, instantiated for int, double, bool and std::string.
*/
template < typename T >
class ParamGeneric : public ParamEntry {
private:
    T * M_value_ptr; //!< the bound variable, not owned

public:
    ParamGeneric( const std::string & long_name,
                  const std::string & short_name,
                  T * value_ptr,
                  const char * description = "" )
        : ParamEntry( long_name, short_name, description ),
          M_value_ptr( value_ptr )
    { }

    bool analyze( const std::string & value ) override;
    std::ostream & printValue( std::ostream & os ) const override;
};

/*!
  \class ParamSwitch
  \brief a bool entry that takes no value on the command line.
*/
class ParamSwitch : public ParamEntry {
private:
    bool * M_value_ptr; //!< the bound flag, not owned and never null

public:
    ParamSwitch( const std::string & long_name,
                 const std::string & short_name,
                 bool * value_ptr,
                 const char * description = "" );

    bool isSwitch() const override { return true; }
    bool analyze( const std::string & value ) override;
    std::ostream & printValue( std::ostream & os ) const override;
};

/*!
  \class BoolSwitch
  \brief selects switch registration: registering BoolSwitch( &flag ) makes a
  ParamSwitch, registering &flag makes a value-taking ParamGeneric< bool >.
*/
class BoolSwitch {
private:
    bool * M_value_ptr;

public:
    explicit BoolSwitch( bool * value_ptr );
    bool * ptr() const { return M_value_ptr; }
};

typedef std::shared_ptr< ParamEntry > ParamPtr;

/*!
  \class ParamMap
  \brief an ordered set of entries with lookup by long and short name.
*/
class ParamMap {
public:
    /*!
      \class Registrar
      \brief chained registration: map.registrar()( "a", "", &a )( "b", "", &b );
    */
    class Registrar {
    private:
        ParamMap & M_param_map;

    public:
        explicit Registrar( ParamMap & pmap )
            : M_param_map( pmap )
        { }

        Registrar( const Registrar & ) = delete;
        Registrar & operator=( const Registrar & ) = delete;

        Registrar & operator()( const std::string & long_name,
                                const std::string & short_name,
                                int * value_ptr,
                                const char * description = "" );
        Registrar & operator()( const std::string & long_name,
                                const std::string & short_name,
                                double * value_ptr,
                                const char * description = "" );
        Registrar & operator()( const std::string & long_name,
                                const std::string & short_name,
                                bool * value_ptr,
                                const char * description = "" );
        Registrar & operator()( const std::string & long_name,
                                const std::string & short_name,
                                std::string * value_ptr,
                                const char * description = "" );
        Registrar & operator()( const std::string & long_name,
                                const std::string & short_name,
                                const BoolSwitch & value,
                                const char * description = "" );
    };

private:
    Registrar M_registrar;
    std::string M_group_name;             //!< help title; empty for an untitled map
    std::vector< ParamPtr > M_parameters; //!< registration order
    std::map< std::string, ParamPtr, std::less<> > M_long_name_map;
    std::map< std::string, ParamPtr, std::less<> > M_short_name_map;

public:
    ParamMap();
    explicit ParamMap( const std::string & group_name );

    ParamMap( const ParamMap & ) = delete;
    ParamMap & operator=( const ParamMap & ) = delete;

    Registrar & registrar() { return M_registrar; }

    const std::string & groupName() const { return M_group_name; }
    const std::vector< ParamPtr > & parameters() const { return M_parameters; }

    ParamMap & add( ParamPtr param );
    ParamMap & add( ParamMap & other );

    void remove( const std::string & long_name );

    //! the entry of that long name, or a null pointer
    ParamPtr getParamPtr( const std::string & long_name ) const;
    //! the entry of that short name, or a null pointer
    ParamPtr getParamPtrShortName( const std::string & short_name ) const;

    //! the entry of that long name, or null; builds no std::string key
    ParamEntry * findLongName( std::string_view long_name ) const;

    std::ostream & printHelp( std::ostream & os, const bool with_default = true ) const;
    std::ostream & printValues( std::ostream & os ) const;
};

/*!
  \class ParamParser
  \brief base of the text sources that set the entries of a ParamMap.
*/
class ParamParser {
public:
    virtual ~ParamParser() = default;

    //! applies what this source holds to the entries of the map
    virtual bool parse( ParamMap & param_map ) = 0;
};

} // namespace vesk

#endif
