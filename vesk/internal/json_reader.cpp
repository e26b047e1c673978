// -*-c++-*-

/*!
  \file json_reader.cpp
  \brief Reading the JSON lines of the library's files.
*/

#include "json_reader.h"

#include "text.h"

#include <cmath>

namespace vesk {
namespace internal {

namespace {

/*!
  reads the escape of a JSON string that follows a backslash at
  text[pos] (pos past the backslash) and appends what it stands for to
  out, a \\u escape as UTF-8; pos is left past the escape.  false for an
  escape that is not one, or cut short.
*/
bool
read_escape( const std::string & text, std::size_t & pos, std::string & out )
{
    // A backslash that ends the line has no escape after it.
    if ( pos >= text.size() ) return false;
    const char e = text[pos++];
    switch ( e )
    {
    case '"':
    case '\\':
    case '/': out += e; break;
    case 'n': out += '\n'; break;
    case 't': out += '\t'; break;
    case 'r': out += '\r'; break;
    case 'b': out += '\b'; break;
    case 'f': out += '\f'; break;
    case 'u':
    {
        // The length is checked once here, so the loop below may index four characters unchecked.
        if ( pos + 4 > text.size() ) return false;
        unsigned code = 0;
        for ( int k = 0; k < 4; ++k )
        {
            const char h = text[pos++];
            // Each digit shifts the earlier ones up four bits: 0, 0, e, 9 give 0xe9.
            code <<= 4;
            if ( h >= '0' && h <= '9' )
                code |= static_cast< unsigned >( h - '0' );
            else if ( h >= 'a' && h <= 'f' )
                code |= static_cast< unsigned >( h - 'a' + 10 );
            else if ( h >= 'A' && h <= 'F' )
                code |= static_cast< unsigned >( h - 'A' + 10 );
            else
                return false;
        }
        // the writers escape only control characters and markup; others are
        // kept as UTF-8
        if ( code < 0x80 )
        {
            out += static_cast< char >( code );
        }
        else if ( code < 0x800 )
        {
            // Two bytes, five bits and then six: 0xe9 becomes 0xc3 0xa9.
            out += static_cast< char >( 0xc0 | ( code >> 6 ) );
            out += static_cast< char >( 0x80 | ( code & 0x3f ) );
        }
        else
        {
            // Three bytes reach 0xffff, the most that four hex digits can give: 0x20ac becomes
            // 0xe2 0x82 0xac.
            out += static_cast< char >( 0xe0 | ( code >> 12 ) );
            out += static_cast< char >( 0x80 | ( ( code >> 6 ) & 0x3f ) );
            out += static_cast< char >( 0x80 | ( code & 0x3f ) );
        }
        break;
    }
    default: return false;
    }
    return true;
}

// Recursive descent: the next character picks the kind, and arrays and objects call this again for
// what they hold. On false, *v keeps whatever was read so far.
bool
read_value( JsonScanner & in, JsonValue * v, const int depth, const int max_depth )
{
    // Scalars count as a level too: with max_depth 1, {"a":1} and {"a":[]} pass, but {"a":[1]}
    // fails because the 1 is at depth 2.
    if ( in.atEnd() || depth > max_depth ) return false;
    if ( in.expect( '{' ) )
    {
        v->kind = JsonValue::OBJECT;
        // The empty object is settled before the loop, so that after a comma a member must follow
        // and a trailing comma fails.
        if ( in.expect( '}' ) ) return true;
        while ( true )
        {
            std::pair< std::string, JsonValue > m;
            if ( ! in.string( m.first ) || ! in.expect( ':' ) ) return false;
            if ( ! read_value( in, &m.second, depth + 1, max_depth ) ) return false;
            // Duplicate names are all kept, in the line's order; member() finds the first.
            v->members.push_back( std::move( m ) );
            if ( in.expect( ',' ) ) continue;
            return in.expect( '}' );
        }
    }
    if ( in.expect( '[' ) )
    {
        v->kind = JsonValue::ARRAY;
        if ( in.expect( ']' ) ) return true;
        while ( true )
        {
            // The item is read in place; the recursion grows only the item's own vectors, so the
            // pointer to back() stays good.
            v->items.emplace_back();
            if ( ! read_value( in, &v->items.back(), depth + 1, max_depth ) ) return false;
            if ( in.expect( ',' ) ) continue;
            return in.expect( ']' );
        }
    }
    if ( in.sees( '"' ) )
    {
        v->kind = JsonValue::STRING;
        return in.string( v->text );
    }
    // The token is empty at a stray ',' or ']', which parseDouble then refuses.
    const std::string_view t = in.token();
    if ( t == "null" )
    {
        v->kind = JsonValue::NUL;
        return true;
    }
    if ( t == "true" )
    {
        v->kind = JsonValue::BOOL;
        v->boolean = true;
        return true;
    }
    if ( t == "false" )
    {
        v->kind = JsonValue::BOOL;
        v->boolean = false;
        return true;
    }
    // a number: from_chars reads the token whole, or it is not one
    if ( ! parseDouble( t, &v->number ) || ! std::isfinite( v->number ) ) return false;
    v->kind = JsonValue::NUMBER;
    return true;
}

} // namespace

void
JsonScanner::skipSpace()
{
    // A newline is not a blank here: one left at the end of the line makes readJsonValue fail.
    while ( M_pos < M_text.size() && ( M_text[M_pos] == ' ' || M_text[M_pos] == '\t' || M_text[M_pos] == '\r' ) )
    {
        ++M_pos;
    }
}

bool
JsonScanner::atEnd()
{
    skipSpace();
    return M_pos == M_text.size();
}

bool
JsonScanner::expect( const char c )
{
    if ( ! sees( c ) ) return false;
    ++M_pos;
    return true;
}

bool
JsonScanner::sees( const char c )
{
    skipSpace();
    return M_pos < M_text.size() && M_text[M_pos] == c;
}

bool
JsonScanner::string( std::string & out )
{
    out.clear();
    if ( ! expect( '"' ) ) return false;
    while ( M_pos < M_text.size() )
    {
        const char c = M_text[M_pos++];
        if ( c == '"' ) return true;
        if ( c != '\\' )
        {
            out += c;
            continue;
        }
        if ( ! read_escape( M_text, M_pos, out ) ) return false;
    }
    // The line ran out before the closing quote.
    return false;
}

std::string_view
JsonScanner::token()
{
    skipSpace();
    const std::size_t begin = M_pos;
    while ( M_pos < M_text.size() )
    {
        const char c = M_text[M_pos];
        if ( c == ',' || c == '}' || c == ']' || c == ' ' || c == '\t' || c == '\r' ) break;
        ++M_pos;
    }
    // The view is made before substr: std::string's own substr would return a temporary and leave
    // the result dangling.
    return std::string_view( M_text ).substr( begin, M_pos - begin );
}

const JsonValue *
JsonValue::member( const char * name ) const
{
    for ( const auto & m : members )
    {
        if ( m.first == name ) return &m.second;
    }
    return nullptr;
}

// Expects a freshly made *value: members and items are appended to those it already holds, not put
// in their place.
bool
readJsonValue( const std::string & line, JsonValue * value, const int max_depth )
{
    JsonScanner in( line );
    return read_value( in, value, 0, max_depth ) && in.atEnd();
}

} // namespace internal
} // namespace vesk
