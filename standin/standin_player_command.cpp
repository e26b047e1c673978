// -*-c++-*-

/*!
  \file standin_player_command.cpp
  \brief A player's message read as rcssserver reads it.
*/

#include "standin_player_command.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace standin {

// Holds a reference to the text and starts at position 0. Each call of next() then pulls tokens
// through token(), which moves M_pos forward, so the reader makes a single pass and cannot go
// back.
PlayerCommandReader::PlayerCommandReader( const std::string & text )
    : M_text( text )
{ }

bool
PlayerCommandReader::sayChar( const char c )
{
    // The set holds '(' and ')' but not '"'. A say text can therefore contain parentheses, while a
    // quote ends the run, which is how token() finds the end of a quoted text.
    return std::isalnum( static_cast< unsigned char >( c ) ) || std::strchr( "().+-*/?<>_ ", c );
}

bool
PlayerCommandReader::wordChar( const char c )
{
    return std::isalnum( static_cast< unsigned char >( c ) ) || c == '-' || c == '_';
}

bool
PlayerCommandReader::digit( const char c )
{
    return c >= '0' && c <= '9';
}

bool
PlayerCommandReader::isInteger( const Token & t )
{
    // Judges the spelling, not the value: "1e2" and "9.0" are refused although both are whole.
    return t.kind == NUMBER && t.text.find_first_of( ".eE" ) == std::string::npos;
}

// Measures without moving M_pos, so token() can compare the result with the length of a word. It
// gives 0 when no number starts at i: "-" gives 0, ".5" gives 2 and "12.5e3" gives 6.
std::size_t
PlayerCommandReader::numberLength( std::size_t i ) const
{
    const std::string & s = M_text;
    const std::size_t start = i;
    if ( i < s.size() && ( s[i] == '+' || s[i] == '-' ) ) ++i;
    std::size_t digits = 0;
    while ( i < s.size() && digit( s[i] ) )
    {
        ++i;
        ++digits;
    }
    // A point counts only with a digit behind it, so "5." has length 1 and the point is left for
    // the next token.
    if ( i + 1 < s.size() && s[i] == '.' && digit( s[i + 1] ) )
    {
        ++i;
        while ( i < s.size() && digit( s[i] ) ) ++i;
    }
    else if ( digits == 0 )
    {
        return 0;
    }
    if ( i < s.size() && ( s[i] == 'e' || s[i] == 'E' ) )
    {
        // The exponent is tried on a second index, and i moves only once a digit is found. "1e+"
        // thus stays a number of length 1.
        std::size_t j = i + 1;
        if ( j < s.size() && ( s[j] == '+' || s[j] == '-' ) ) ++j;
        if ( j < s.size() && digit( s[j] ) )
        {
            while ( j < s.size() && digit( s[j] ) ) ++j;
            i = j;
        }
    }
    return i - start;
}

PlayerCommandReader::Token
PlayerCommandReader::token()
{
    const std::string & s = M_text;
    Token t;
    while ( M_pos < s.size() && ( s[M_pos] == ' ' || s[M_pos] == '\t' || s[M_pos] == '\n' ) ) ++M_pos;
    // A fresh Token has the kind END, so running out of text needs no further mark.
    if ( M_pos >= s.size() ) return t;
    const char c = s[M_pos];
    if ( c == '(' )
    {
        if ( s.compare( M_pos, 5, "(say " ) == 0 )
        {
            // "(say TEXT)": the longest run of say characters that ends in ')'
            std::size_t end = M_pos + 5;
            while ( end < s.size() && sayChar( s[end] ) ) ++end;
            // The run may go past the first ')', and the last one in it closes the say. "(say
            // hi)(turn 5)" is a single SAY token with the text "hi)(turn 5", and no turn is read
            // from it.
            const std::size_t close = s.rfind( ')', end - 1 );
            // An empty text, or a run cut short by a quote, falls through to a plain LP. The form
            // (say "hello") is then read by the grammar in next().
            if ( close != std::string::npos && close > M_pos + 5 )
            {
                t.kind = SAY;
                t.text = s.substr( M_pos + 5, close - M_pos - 5 );
                M_pos = close + 1;
                return t;
            }
        }
        t.kind = LP;
        ++M_pos;
        return t;
    }
    if ( c == ')' )
    {
        t.kind = RP;
        ++M_pos;
        return t;
    }
    if ( c == '"' )
    {
        std::size_t end = M_pos + 1;
        while ( end < s.size() && sayChar( s[end] ) ) ++end;
        // Demands a closing quote and at least one character between the quotes, so an empty
        // quoted text is a fault.
        if ( end < s.size() && s[end] == '"' && end > M_pos + 1 )
        {
            t.kind = QUOTED;
            t.text = s.substr( M_pos + 1, end - M_pos - 1 );
            M_pos = end + 1;
            return t;
        }
        // M_pos stays on the quote, so another call would meet the same fault again. A caller has
        // to stop once next() returns false.
        t.kind = BAD;
        return t;
    }
    const std::size_t number = numberLength( M_pos );
    std::size_t word = 0;
    while ( M_pos + word < s.size() && wordChar( s[M_pos + word] ) ) ++word;
    // The longer reading wins. "-5" is 2 characters long both ways and becomes a number, "5abc" is
    // 1 against 4 and becomes a word, and "12.5" is 4 against 2 and becomes a number.
    if ( number > 0 && number >= word )
    {
        t.kind = NUMBER;
        t.text = s.substr( M_pos, number );
        t.value = std::strtod( t.text.c_str(), nullptr );
        M_pos += number;
        // a number beyond the range of a double is no number to act on
        if ( ! std::isfinite( t.value ) ) t.kind = BAD;
        return t;
    }
    if ( word > 0 )
    {
        t.kind = WORD;
        t.text = s.substr( M_pos, word );
        M_pos += word;
        return t;
    }
    t.kind = BAD;
    return t;
}

// Works by recursive descent without looking back: each token() call consumes its token, so the
// order of the checks in every branch is the order of the grammar. After false, cmd may be half
// filled and must not be acted on.
bool
PlayerCommandReader::next( PlayerCommand * cmd, bool * end )
{
    *cmd = PlayerCommand();
    *end = false;
    Token t = token();
    // The end of the text counts as success with an empty command, so the caller has to test end
    // before it uses cmd.
    if ( t.kind == END )
    {
        *end = true;
        return true;
    }
    if ( t.kind == SAY )
    {
        cmd->name = "say";
        cmd->word = t.text;
        return true;
    }
    if ( t.kind != LP ) return false;
    const Token kw = token();
    if ( kw.kind != WORD ) return false;
    cmd->name = kw.text;
    const std::string & k = kw.text;

    // Appends to the numbers already read, and stops at the first token that is no number. The
    // callers join it to close() with &&, so the parenthesis is looked for only after all numbers
    // were found.
    auto numbers = [&]( const std::size_t n ) {
        for ( std::size_t i = 0; i < n; ++i )
        {
            const Token v = token();
            if ( v.kind != NUMBER ) return false;
            cmd->numbers.push_back( v.value );
        }
        return true;
    };
    auto close = [&]() { return token().kind == RP; };

    // The fixed counts here are a promise to PlayerPort::dispatchClient, which indexes the numbers
    // without checking their size.
    if ( k == "turn" || k == "turn_neck" || k == "catch" ) return numbers( 1 ) && close();
    if ( k == "kick" || k == "long_kick" || k == "move" || k == "change_focus" ) return numbers( 2 ) && close();
    if ( k == "sense_body" || k == "score" || k == "bye" || k == "done" || k == "synch_see" || k == "gaussian_see" )
    {
        return close();
    }
    if ( k == "dash" )
    {
        // The first token decides the form: a number means power with an optional direction, a
        // parenthesis means legs.
        Token v = token();
        if ( v.kind == NUMBER )
        {
            cmd->numbers.push_back( v.value );
            v = token();
            if ( v.kind == RP ) return true;
            if ( v.kind != NUMBER ) return false;
            cmd->numbers.push_back( v.value );
            return close();
        }
        // legs: "(dash (l POWER DIR) (r POWER DIR))", either or both, once each
        while ( v.kind == LP && cmd->legs.size() < 2 )
        {
            const Token leg = token();
            char side = 0;
            if ( leg.kind == WORD && ( leg.text == "l" || leg.text == "left" ) ) side = 'l';
            if ( leg.kind == WORD && ( leg.text == "r" || leg.text == "right" ) ) side = 'r';
            // Refuses an unknown side and a leg given twice, so the legs hold at most one 'l' and
            // one 'r'.
            if ( ! side || std::find( cmd->legs.begin(), cmd->legs.end(), side ) != cmd->legs.end() ) return false;
            if ( ! numbers( 2 ) || ! close() ) return false;
            // The numbers of a leg lie at twice its index: "(dash (l 50 0) (r 60 10))" gives the
            // legs l, r and the numbers 50, 0, 60, 10.
            cmd->legs.push_back( side );
            v = token();
        }
        return ! cmd->legs.empty() && v.kind == RP;
    }
    if ( k == "say" )
    {
        // Reached when token() did not take the whole as SAY, as for a quoted text or for "( say
        // hi)" with a blank after the parenthesis.
        const Token v = token();
        if ( v.kind != WORD && v.kind != QUOTED ) return false;
        cmd->word = v.text;
        return close();
    }
    if ( k == "change_view" )
    {
        const Token w = token();
        if ( w.kind != WORD || ( w.text != "narrow" && w.text != "normal" && w.text != "wide" ) ) return false;
        cmd->word = w.text;
        const Token q = token();
        // Without a quality word2 stays empty, which dispatchClient passes on as -1.
        if ( q.kind == RP ) return true;
        if ( q.kind != WORD || ( q.text != "low" && q.text != "high" ) ) return false;
        cmd->word2 = q.text;
        return close();
    }
    if ( k == "compression" )
    {
        const Token v = token();
        if ( ! isInteger( v ) ) return false;
        cmd->numbers.push_back( v.value );
        return close();
    }
    if ( k == "pointto" )
    {
        const Token v = token();
        if ( v.kind == WORD && v.text == "off" )
        {
            // No numbers are stored in this form, so a user of the command must look at on before
            // it reads them.
            cmd->on = false;
            return close();
        }
        if ( v.kind != NUMBER ) return false;
        // The first number was already consumed to tell it from "off", so it is stored by hand and
        // just one more is read.
        cmd->numbers.push_back( v.value );
        return numbers( 1 ) && close();
    }
    if ( k == "attentionto" )
    {
        const Token v = token();
        if ( v.kind == WORD && v.text == "off" )
        {
            cmd->on = false;
            return close();
        }
        if ( v.kind != WORD && v.kind != QUOTED ) return false;
        cmd->word = v.text;
        const Token u = token();
        if ( ! isInteger( u ) ) return false;
        cmd->numbers.push_back( u.value );
        return close();
    }
    if ( k == "tackle" )
    {
        if ( ! numbers( 1 ) ) return false;
        const Token v = token();
        // The flag is optional. Left out, word stays empty, which dispatchClient treats like "off"
        // since it compares with "on".
        if ( v.kind == RP ) return true;
        if ( v.kind != WORD ) return false;
        if ( v.text == "on" || v.text == "true" )
            cmd->word = "on";
        else if ( v.text == "off" || v.text == "false" )
            cmd->word = "off";
        else
            return false;
        return close();
    }
    if ( k == "clang" )
    {
        if ( token().kind != LP ) return false;
        const Token ver = token();
        if ( ver.kind != WORD || ver.text != "ver" ) return false;
        const Token lo = token();
        const Token hi = token();
        if ( ! isInteger( lo ) || ! isInteger( hi ) ) return false;
        cmd->numbers = { lo.value, hi.value };
        // Two parentheses are due, one for "(ver" and one for the command.
        return close() && close();
    }
    if ( k == "ear" )
    {
        // "(ear (on|off [TEAM] [partial|complete]))"
        if ( token().kind != LP ) return false;
        const Token onoff = token();
        if ( onoff.kind != WORD || ( onoff.text != "on" && onoff.text != "off" ) ) return false;
        cmd->on = onoff.text == "on";
        Token v = token();
        // Only a bare word can be a mode. A team called p has to be quoted, since p without quotes
        // is taken for "partial".
        auto is_mode = []( const Token & x ) {
            return x.kind == WORD && ( x.text == "partial" || x.text == "p" || x.text == "complete" || x.text == "c" );
        };
        if ( ( v.kind == WORD || v.kind == QUOTED ) && ! is_mode( v ) )
        {
            cmd->word = v.text;
            v = token();
        }
        if ( is_mode( v ) )
        {
            cmd->word2 = v.text;
            v = token();
        }
        // v holds the token that should end the inner group; close() then reads the outer
        // parenthesis.
        return v.kind == RP && close();
    }
    // An unknown keyword is a fault of the grammar, so the rest of the message is not read either.
    return false;
}

} // namespace standin
