// -*-c++-*-

/*!
  \file option_table.cpp
  \brief Options as a plain struct and one table of them.
*/

#include "option_table.h"

#include <boost/lexical_cast.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace vesk {

namespace {

//! a plain unsigned number of at most 9 digits
bool
read_count( const std::string_view text, int * count )
{
    // Nine digits give at most 999999999, which fits a 32-bit int, so atoi below cannot overflow.
    // Signs and blanks are refused as non-digits.
    if ( text.empty() || text.size() > 9 || text.find_first_not_of( "0123456789" ) != std::string_view::npos )
    {
        return false;
    }
    *count = std::atoi( std::string( text ).c_str() );
    return true;
}

//! an optional minus sign and digits, within the range of long long
bool
read_integer( const std::string & text, long long * value )
{
    const std::size_t digits = ( ! text.empty() && text[0] == '-' ) ? 1 : 0;
    // The index digits is where the number proper begins, so "" and a lone "-" both fail the size
    // test. Leading blanks and a plus sign, which strtoll would accept, are refused here.
    if ( text.size() == digits || text.find_first_not_of( "0123456789", digits ) != std::string::npos )
    {
        return false;
    }
    // strtoll does not clear errno on success, so an old ERANGE would pass for an overflow.
    // "9223372036854775808", one above the largest long long, is refused this way.
    errno = 0;
    const long long v = std::strtoll( text.c_str(), nullptr, 10 );
    if ( errno == ERANGE )
    {
        return false;
    }
    *value = v;
    return true;
}

// The whole text must convert: "1.5" or "12 " is no int. The assignment comes after the cast, so a
// failure leaves *value as it was, and the caller words the message.
template < typename T >
bool
read_lexical( const std::string & text, T * value )
{
    try
    {
        *value = boost::lexical_cast< T >( text );
        return true;
    }
    catch ( const boost::bad_lexical_cast & )
    {
        return false;
    }
}

// Matches exact lower-case words; "True" or an empty text is refused and *value stays untouched.
bool
read_bool( const std::string & text, bool * value )
{
    if ( text == "true" || text == "on" || text == "1" || text == "yes" )
    {
        *value = true;
        return true;
    }
    if ( text == "false" || text == "off" || text == "0" || text == "no" )
    {
        *value = false;
        return true;
    }
    return false;
}

} // namespace

std::string
CountPair::text() const
{
    if ( first == second )
    {
        return std::to_string( first );
    }
    return std::to_string( first ) + "," + std::to_string( second );
}

bool
CountPair::parse( const std::string_view text, CountPair * pair )
{
    // Splitting at the first comma leaves "2,3" as the second part of "1,2,3", which read_count
    // refuses; "5," fails on its empty second part. Both halves go into a local pair, so *pair
    // changes only on success.
    const std::string_view::size_type comma = text.find( ',' );
    CountPair p;
    if ( comma == std::string_view::npos )
    {
        if ( ! read_count( text, &p.first ) ) return false;
        p.second = p.first;
    }
    else if ( ! read_count( text.substr( 0, comma ), &p.first ) || ! read_count( text.substr( comma + 1 ), &p.second ) )
    {
        return false;
    }
    *pair = p;
    return true;
}

std::string
optionNumberText( const double value )
{
    // six digits as a stream writes them ("200", "0.1", "1e-07"), more
    // only where they do not give the value back
    char buf[32];
    // 1234567 prints as "1.23457e+06" with six digits, which reads back as another number, so
    // seven digits are tried and give "1234567". Seventeen digits are enough for every finite IEEE
    // double.
    for ( int precision = 6; precision <= 17; ++precision )
    {
        std::snprintf( buf, sizeof( buf ), "%.*g", precision, value );
        // NaN never equals itself, so without the isfinite test it would run through every
        // precision.
        if ( std::strtod( buf, nullptr ) == value || ! std::isfinite( value ) )
        {
            break;
        }
    }
    return buf;
}

// The value pointer loses its type here and is cast back by M_type alone, so the two must agree;
// nothing checks it later.
OptionEntry::OptionEntry( const char * name,
                          const char * short_name,
                          const char * description,
                          const char * rule,
                          const OptionType type,
                          void * value,
                          OptionError * bad )
    : ParamEntry( name, short_name, description ),
      M_type( type ),
      M_value( value ),
      M_rule( rule ),
      M_bad( bad )
{ }

// Checks only that the text can be read as the type, not that it obeys the rule: "-1" passes for
// an int whose rule is "0 or more".
bool
OptionEntry::analyze( const std::string & value )
{
    bool ok = false;
    switch ( M_type )
    {
    case OptionType::INT: ok = read_lexical( value, static_cast< int * >( M_value ) ); break;
    case OptionType::INTEGER: ok = read_integer( value, static_cast< long long * >( M_value ) ); break;
    case OptionType::DOUBLE: ok = read_lexical( value, static_cast< double * >( M_value ) ); break;
    case OptionType::BOOL: ok = read_bool( value, static_cast< bool * >( M_value ) ); break;
    case OptionType::TEXT:
    case OptionType::PATH:
        *static_cast< std::string * >( M_value ) = value;
        ok = true;
        break;
    case OptionType::COUNT_PAIR: ok = CountPair::parse( value, static_cast< CountPair * >( M_value ) ); break;
    }
    // Without an error slot a failure goes back to the parser, which reports it and carries on.
    if ( ok || ! M_bad )
    {
        return ok;
    }
    // Later failures do not overwrite the first. With the rule "0 or more", the text "abc" for
    // episodes is kept as "episodes must be 0 or more, not [abc]".
    if ( ! *M_bad )
    {
        M_bad->option = longName();
        M_bad->message = longName() + " must be " + M_rule + ", not [" + value + "]";
    }
    // kept for the caller to report: the command line goes on
    return true;
}

std::ostream &
OptionEntry::printValue( std::ostream & os ) const
{
    switch ( M_type )
    {
    case OptionType::INT: return os << *static_cast< const int * >( M_value );
    case OptionType::INTEGER: return os << *static_cast< const long long * >( M_value );
    case OptionType::DOUBLE: return os << *static_cast< const double * >( M_value );
    // boolalpha stays set on the stream after this call, so bools printed to it later also appear
    // as words.
    case OptionType::BOOL: return os << std::boolalpha << *static_cast< const bool * >( M_value );
    case OptionType::TEXT:
    case OptionType::PATH: return os << *static_cast< const std::string * >( M_value );
    case OptionType::COUNT_PAIR: return os << static_cast< const CountPair * >( M_value )->text();
    }
    // Reached only if M_type holds none of the listed values.
    return os;
}

} // namespace vesk
