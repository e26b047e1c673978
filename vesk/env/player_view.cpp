// -*-c++-*-

/*!
  \file player_view.cpp
  \brief The reader of a player's see message.
*/

#include "player_view.h"

#include <cmath>
#include <cstdlib>

namespace vesk {

namespace {

//! a small cursor over the text
struct Cursor {
    const char * p;
    const char * end;

    bool atEnd() const { return p >= end; }
    void skipSpaces()
    {
        while ( p < end && ( *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' ) ) ++p;
    }
    bool take( char c )
    {
        skipSpaces();
        if ( p < end && *p == c )
        {
            ++p;
            return true;
        }
        return false;
    }

    //! a number; false when none is there
    bool number( double * out )
    {
        skipSpaces();
        // strtod needs a terminated text: copy what can be a number
        char buf[32];
        int n = 0;
        while ( p + n < end && n < 31
                && ( ( p[n] >= '0' && p[n] <= '9' ) || p[n] == '-' || p[n] == '+' || p[n] == '.' || p[n] == 'e'
                     || p[n] == 'E' ) )
        {
            buf[n] = p[n];
            ++n;
        }
        if ( n == 0 ) return false;
        buf[n] = '\0';
        char * stop = nullptr;
        const double v = std::strtod( buf, &stop );
        if ( stop == buf || ! std::isfinite( v ) ) return false;
        p += ( stop - buf );
        *out = v;
        return true;
    }

    //! skips to after the parenthesis that closes the one just opened
    bool closeGroup()
    {
        int depth = 1;
        while ( p < end )
        {
            const char c = *p++;
            if ( c == '(' )
                ++depth;
            else if ( c == ')' && --depth == 0 )
                return true;
        }
        return false;
    }
};

} // namespace

void
PlayerView::clear()
{
    M_time = -1;
    M_ball = Object();
    for ( auto & team : M_players )
    {
        for ( Object & o : team ) o = Object();
    }
    M_unidentified = 0;
}

bool
PlayerView::parse( std::string_view msg, std::string_view team )
{
    clear();
    Cursor c{ msg.data(), msg.data() + msg.size() };
    static constexpr std::string_view head = "(see ";
    if ( msg.substr( 0, head.size() ) != head )
    {
        return false;
    }
    c.p += head.size();
    double t = 0.0;
    if ( ! c.number( &t ) || t < 0.0 || t > 1.0e9 )
    {
        return false;
    }
    const long time = static_cast< long >( t );

    // each object: "((NAME ...) numbers...)"
    while ( c.take( '(' ) )
    {
        if ( ! c.take( '(' ) )
        {
            clear();
            return false;
        }
        c.skipSpaces();
        const char * name = c.p;
        while ( c.p < c.end && *c.p != ' ' && *c.p != ')' ) ++c.p;
        const std::string_view kind( name, static_cast< std::size_t >( c.p - name ) );

        Object * slot = nullptr;
        bool player = false;
        if ( kind == "b" || kind == "B" || kind == "ball" || kind == "Ball" )
        {
            slot = &M_ball;
        }
        else if ( kind == "p" || kind == "P" || kind == "player" || kind == "Player" )
        {
            player = true;
            // optional "TEAM" and number
            c.skipSpaces();
            if ( c.p < c.end && *c.p == '"' )
            {
                const char * t0 = ++c.p;
                while ( c.p < c.end && *c.p != '"' ) ++c.p;
                const std::string_view name_seen( t0, static_cast< std::size_t >( c.p - t0 ) );
                if ( c.p < c.end ) ++c.p;
                double u = 0.0;
                if ( c.number( &u ) && u >= 1.0 && u <= MAX_UNUM )
                {
                    slot = &M_players[name_seen == team ? 0 : 1][static_cast< int >( u ) - 1];
                }
            }
        }
        // the rest of the name
        if ( ! c.closeGroup() )
        {
            clear();
            return false;
        }
        double dist = 0.0;
        double dir = 0.0;
        const bool has_dist = c.number( &dist );
        // a single number is a direction only (a far flag, a line): not kept
        const bool has_dir = has_dist && c.number( &dir );
        if ( slot && has_dir )
        {
            slot->seen = true;
            slot->dist = dist;
            slot->dir = dir;
        }
        else if ( player && has_dir )
        {
            ++M_unidentified;
        }
        // the object's other numbers and its closing parenthesis
        if ( ! c.closeGroup() )
        {
            clear();
            return false;
        }
    }
    M_time = time;
    return true;
}

} // namespace vesk
