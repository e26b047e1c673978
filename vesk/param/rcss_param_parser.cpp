// -*-c++-*-

/*!
  \file rcss_param_parser.cpp
  \brief Reader of the server's named parameter messages.
*/

#include "rcss_param_parser.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <string_view>

namespace vesk {

namespace {

const char * const ERROR_PREFIX = "***ERROR*** RCSSParamParser. ";

bool
is_space( const char c )
{
    return std::isspace( static_cast< unsigned char >( c ) ) != 0;
}

/*!
  \brief removes every run of backslashes that stands directly before a quote.

  This gives the same text as replacing the first backslash-quote pair by a
  lone quote over and over, each time searching again from the beginning:
  a replacement can only create a new pair with a backslash just before it,
  so a whole run of backslashes before a quote disappears and nothing else
  changes.  Done in one pass so that long runs cost linear time.
*/
std::string
unescape_quote( const std::string & str, const char quote )
{
    std::string result;
    result.reserve( str.size() );
    std::size_t backslashes = 0;
    for ( const char c : str )
    {
        if ( c == '\\' )
        {
            ++backslashes;
            continue;
        }
        if ( c != quote )
        {
            result.append( backslashes, '\\' );
        }
        backslashes = 0;
        result += c;
    }
    result.append( backslashes, '\\' );
    return result;
}

} // namespace

RCSSParamParser::RCSSParamParser( const char * msg )
{
    if ( ! init( msg ) )
    {
        // a message with any syntax error applies nothing
        M_str_pairs.clear();
    }
}

bool
RCSSParamParser::init( const char * msg )
{
    M_param_name.clear();
    M_str_pairs.clear();

    const std::string_view text( msg ? msg : "" );
    const std::size_t len = text.size();

    // " ( %s %n": blanks, '(', blanks, the head word, blanks
    std::size_t pos = 0;
    while ( pos < len && is_space( text[pos] ) ) ++pos;
    bool head_ok = ( pos < len && text[pos] == '(' );
    if ( head_ok )
    {
        ++pos;
        while ( pos < len && is_space( text[pos] ) ) ++pos;
        const std::size_t word_begin = pos;
        while ( pos < len && ! is_space( text[pos] ) ) ++pos;
        head_ok = ( pos > word_begin );
        // The head word is kept in at most 31 characters, as the server's
        // own fixed buffer would; a longer word is cut there, and reading
        // resumes after the whole word.
        M_param_name.assign( text.substr( word_begin, std::min( pos - word_begin, MAX_TYPE_NAME_LENGTH ) ) );
        while ( pos < len && is_space( text[pos] ) ) ++pos;
    }

    if ( ! head_ok )
    {
        M_param_name.clear();
        std::cerr << ERROR_PREFIX << "Failed to parse parameter type name. " << text << std::endl;
        return false;
    }

    while ( true )
    {
        const std::size_t open = text.find( '(', pos );
        if ( open == std::string_view::npos )
        {
            return true;
        }

        const std::size_t blank = text.find( ' ', open );
        if ( blank == std::string_view::npos )
        {
            std::cerr << ERROR_PREFIX << "Failed to parse parameter name. " << text << std::endl;
            return false;
        }

        const std::string name( text.substr( open + 1, blank - open - 1 ) );

        const std::size_t value_end = text.find_first_of( ")\"", blank );
        if ( value_end == std::string_view::npos )
        {
            std::cerr << ERROR_PREFIX << "Failed to parse parameter value for [" << name << "] in " << text
                      << std::endl;
            return false;
        }

        std::string raw;
        if ( text[value_end] == '"' )
        {
            const std::size_t close = text.find( '"', value_end + 1 );
            if ( close == std::string_view::npos )
            {
                std::cerr << ERROR_PREFIX << "Failed to parse string parameter value for [" << name << "] in " << text
                          << std::endl;
                return false;
            }
            raw.assign( text.substr( value_end, close - value_end + 1 ) );
            pos = close + 1;
        }
        else
        {
            raw.assign( text.substr( blank + 1, value_end - blank - 1 ) );
            pos = value_end;
        }

        M_str_pairs.emplace_back( name, cleanString( raw ) );
    }
}

std::string
RCSSParamParser::cleanString( std::string str )
{
    if ( str.empty() )
    {
        return str;
    }

    const char first = str.front();
    const char last = str.back();
    if ( ( first == '\'' && last == '\'' ) || ( first == '"' && last == '"' ) )
    {
        // a lone quote character is both ends and leaves the empty text
        str = ( str.size() < 2 ? std::string() : str.substr( 1, str.size() - 2 ) );
        return unescape_quote( str, first );
    }

    return str;
}

bool
RCSSParamParser::parse( ParamMap & param_map )
{
    if ( M_str_pairs.empty() )
    {
        return false;
    }

    for ( const Pair & p : M_str_pairs )
    {
        ParamEntry * entry = param_map.findLongName( p.first );
        if ( ! entry || ! entry->analyze( p.second ) )
        {
            std::cerr << ERROR_PREFIX << "unknown parameter name or invalid value. name=[" << p.first << "] value=["
                      << p.second << "]" << std::endl;
        }
    }

    return true;
}

} // namespace vesk
