// What a whole-field view message of the server shows.

#include "see_view.h"

#include "text.h"

#include <cstdlib>
#include <sstream>

namespace vesk_test {

// Walks the players in message order and returns the first match, with the team name compared
// without its quotes. The pointer refers into players, so it dies with the field or when that
// vector changes.
const SeenPlayer *
SeenField::find( const std::string & team, const int unum ) const
{
    for ( const SeenPlayer & p : players )
    {
        if ( p.team == team && p.unum == unum ) return &p;
    }
    return nullptr;
}

bool
read_see_message( const std::string & text, SeenField * field )
{
    // Each number is the length of the prefix beside it, so pos lands on the first character of
    // the cycle number. Nothing is written to the field until a prefix has matched; a failure
    // after that leaves it partly filled.
    std::string::size_type pos = 0;
    if ( text.compare( 0, 12, "(see_global " ) == 0 )
        pos = 12;
    else if ( text.compare( 0, 5, "(see " ) == 0 )
        pos = 5;
    else if ( text.compare( 0, 9, "(ok look " ) == 0 )
        pos = 9;
    else
        return false;

    *field = SeenField();
    char * end = nullptr;
    field->cycle = std::strtol( text.c_str() + pos, &end, 10 );
    // strtol() leaves end at its start when it finds no digits, which tells a missing cycle from a
    // real cycle 0.
    if ( end == text.c_str() + pos ) return false;
    pos = static_cast< std::string::size_type >( end - text.c_str() );

    bool ball = false;
    // every entry: "((name) numbers...)"
    while ( ( pos = text.find( "((", pos ) ) != std::string::npos )
    {
        // In "((b) 1 2 0 0)" the first ')' closes the name, giving "b", and the next one closes
        // the entry, giving the four values between them. This holds because entries nest no
        // deeper.
        const std::string::size_type name_end = text.find( ')', pos );
        if ( name_end == std::string::npos ) return false;
        const std::string::size_type entry_end = text.find( ')', name_end + 1 );
        if ( entry_end == std::string::npos ) return false;
        const std::vector< std::string > name = words( text.substr( pos + 2, name_end - pos - 2 ) );
        const std::vector< std::string > values = words( text.substr( name_end + 1, entry_end - name_end - 1 ) );
        pos = entry_end + 1;
        if ( name.empty() ) return false;

        double n[6] = { 0, 0, 0, 0, 0, 0 };
        const std::string & kind = name[0];
        // Goals are skipped before their values are looked at, so their count does not matter.
        if ( kind == "g" || kind == "goal" )
        {
            continue;
        }
        if ( kind == "b" || kind == "ball" )
        {
            if ( values.size() != 4 ) return false;
            for ( int i = 0; i < 4; ++i )
                if ( ! to_double( values[i], &n[i] ) ) return false;
            field->bx = n[0];
            field->by = n[1];
            field->bvx = n[2];
            field->bvy = n[3];
            ball = true;
            continue;
        }
        if ( kind != "p" && kind != "player" ) return false;
        if ( name.size() < 3 || values.size() < 6 ) return false;
        for ( int i = 0; i < 6; ++i )
            if ( ! to_double( values[i], &n[i] ) ) return false;
        SeenPlayer p;
        p.team = name[1];
        if ( p.team.size() >= 2 && p.team.front() == '"' && p.team.back() == '"' )
        {
            p.team = p.team.substr( 1, p.team.size() - 2 );
        }
        p.unum = std::atoi( name[2].c_str() );
        p.goalie = name.size() > 3 && name[3] == "goalie";
        p.x = n[0];
        p.y = n[1];
        // The long name marks the older protocols, which put the two angles before the velocity;
        // the short one has the velocity first.
        if ( kind == "player" )
        {
            p.body = n[2];
            p.neck = n[3];
            p.vx = n[4];
            p.vy = n[5];
        }
        else
        {
            p.vx = n[2];
            p.vy = n[3];
            p.body = n[4];
            p.neck = n[5];
        }
        p.extra.assign( values.begin() + 6, values.end() );
        field->players.push_back( p );
    }
    // A message without a ball entry counts as malformed, even when all its players were read.
    return ball;
}

} // namespace vesk_test
