// -*-c++-*-

/*!
  \file message_scanner.cpp
  \brief A bounded reader of the server's parenthesised messages.
*/

#include "message_scanner.h"

#include <vesk/internal/text.h>

#include <climits>
#include <cmath>

namespace vesk {

namespace {

using internal::isSpace;

// A zero byte ends a word even when M_end lies behind it, so word() and the readers built on it
// stop at an embedded terminator.
inline bool
is_word_char( const char c )
{
    return c != '\0' && c != '(' && c != ')' && c != '"' && ! isSpace( c );
}

} // namespace

void
MessageScanner::skipSpace()
{
    while ( M_pos < M_end && isSpace( *M_pos ) ) ++M_pos;
}

bool
MessageScanner::atEnd()
{
    skipSpace();
    return M_pos >= M_end || *M_pos == '\0';
}

char
MessageScanner::peek()
{
    skipSpace();
    return M_pos < M_end ? *M_pos : '\0';
}

bool
MessageScanner::consume( const char c )
{
    skipSpace();
    if ( M_pos < M_end && *M_pos == c )
    {
        ++M_pos;
        return true;
    }
    return false;
}

bool
MessageScanner::open( std::string_view w )
{
    // consume() may have taken the '(' before the word proves to be another one. Going back to the
    // start lets a caller try open( "init" ) and then open( "reconnect" ) on the same text.
    const char * const start = M_pos;
    if ( consume( '(' ) && literal( w ) )
    {
        return true;
    }
    M_pos = start;
    return false;
}

bool
MessageScanner::word( std::string_view * w )
{
    skipSpace();
    const char * p = M_pos;
    while ( p < M_end && is_word_char( *p ) ) ++p;
    if ( p == M_pos )
    {
        return false;
    }
    *w = std::string_view( M_pos, static_cast< std::size_t >( p - M_pos ) );
    M_pos = p;
    return true;
}

bool
MessageScanner::literal( std::string_view w )
{
    const char * const start = M_pos;
    std::string_view got;
    if ( word( &got ) && got == w )
    {
        return true;
    }
    M_pos = start;
    return false;
}

bool
MessageScanner::number( double * value )
{
    skipSpace();
    const char * const start = M_pos;
    std::string_view w;
    if ( ! word( &w ) )
    {
        return false;
    }
    double v = 0.0;
    // the whole word, and a finite value: "nan", "inf" and overflows are no position
    if ( ! internal::parseDouble( w, &v ) || ! std::isfinite( v ) )
    {
        M_pos = start;
        return false;
    }
    *value = v;
    return true;
}

bool
MessageScanner::integer( long * value )
{
    skipSpace();
    const char * const start = M_pos;
    std::string_view w;
    if ( ! word( &w ) )
    {
        return false;
    }
    long v = 0;
    if ( ! internal::parseLong( w, &v ) )
    {
        M_pos = start;
        return false;
    }
    *value = v;
    return true;
}

// Reads through the long version and then narrows. Where long has 64 bits, 3000000000 passes there
// but is refused here, and the position goes back in front of it.
bool
MessageScanner::integer( int * value )
{
    const char * const start = M_pos;
    long v = 0;
    if ( ! integer( &v ) )
    {
        return false;
    }
    if ( v < INT_MIN || INT_MAX < v )
    {
        M_pos = start;
        return false;
    }
    *value = static_cast< int >( v );
    return true;
}

bool
MessageScanner::quoted( std::string_view * text )
{
    skipSpace();
    if ( M_pos >= M_end || *M_pos != '"' )
    {
        return false;
    }
    // M_pos moves only once the closing quote is found. There is no escape character, so the next
    // quote ends the text, and two quotes in a row give an empty one.
    const char * p = M_pos + 1;
    while ( p < M_end && *p != '"' && *p != '\0' ) ++p;
    if ( p >= M_end || *p != '"' )
    {
        return false;
    }
    *text = std::string_view( M_pos + 1, static_cast< std::size_t >( p - M_pos - 1 ) );
    M_pos = p + 1;
    return true;
}

bool
MessageScanner::skipItem()
{
    skipSpace();
    if ( M_pos >= M_end || *M_pos == ')' || *M_pos == '\0' )
    {
        return false;
    }
    std::string_view ignored;
    if ( *M_pos == '"' )
    {
        if ( quoted( &ignored ) ) return true;
        // an unterminated quote swallows the rest
        M_pos = M_end;
        return false;
    }
    if ( *M_pos != '(' )
    {
        return word( &ignored );
    }

    const char * const start = M_pos;
    int depth = 0;
    bool in_quote = false;
    // Parentheses inside quotes do not count: in (a "x)" (b)) the depth runs 1, 2, 1, 0 and the
    // group ends at the last ')'.
    for ( const char * p = M_pos; p < M_end && *p != '\0'; ++p )
    {
        if ( in_quote )
        {
            if ( *p == '"' ) in_quote = false;
            continue;
        }
        if ( *p == '"' )
            in_quote = true;
        else if ( *p == '(' )
            ++depth;
        else if ( *p == ')' && --depth == 0 )
        {
            M_pos = p + 1;
            return true;
        }
    }
    M_pos = start;
    return false;
}

// Nested groups are skipped as single items, so the ')' that consume() meets belongs to the
// current group. skipItem() moves forward whenever it returns true, which ends the loop at the
// latest with the text. On failure the items already passed over stay read; the position is not
// put back.
bool
MessageScanner::closeGroup()
{
    while ( ! consume( ')' ) )
    {
        if ( ! skipItem() )
        {
            return false;
        }
    }
    return true;
}

} // namespace vesk
