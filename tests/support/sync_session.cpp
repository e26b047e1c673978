// A trainer and players on a synchronous server, driven a cycle at a time.

#include "sync_session.h"
#include "text.h"
#include "udp_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vesk_test {

namespace {

//! the longest wait for a server that has something to say
constexpr int SILENCE_MSEC = 5000;

// The whole token must be a finite number: "1.5" passes, while "1.5x", "nan" and "inf" do not and
// are compared as words. The value may be overwritten even when the result is false.
bool
as_number( const std::string & token, double * value )
{
    if ( token.empty() ) return false;
    char * end = nullptr;
    *value = std::strtod( token.c_str(), &end );
    return end == token.c_str() + token.size() && std::isfinite( *value );
}

} // namespace

SyncSession::SyncSession( const int player_port, const int trainer_port )
    : M_player_port( player_port ),
      M_trainer_port( trainer_port )
{
    // A failed open is not reported here; start() checks the descriptor and sets the error.
    M_trainer_fd = open_loopback_socket();
}

// Player has no destructor of its own and is copied freely inside the vector, so its socket is
// closed here, once.
SyncSession::~SyncSession()
{
    if ( M_trainer_fd >= 0 ) ::close( M_trainer_fd );
    for ( const Player & p : M_players )
    {
        if ( p.fd >= 0 ) ::close( p.fd );
    }
}

// Waits until some socket is readable, then takes at most one datagram from each readable one, so
// callers loop until their own condition holds. The flag trainer_reply is only ever set to true;
// the caller must clear it before waiting for another reply.
bool
SyncSession::pump( bool * trainer_reply )
{
    std::vector< pollfd > fds;
    // The trainer takes slot 0, so slot k belongs to player k - 1. The loop below relies on this
    // order.
    fds.push_back( pollfd{ M_trainer_fd, POLLIN, 0 } );
    for ( const Player & p : M_players ) fds.push_back( pollfd{ p.fd, POLLIN, 0 } );
    if ( ::poll( fds.data(), static_cast< nfds_t >( fds.size() ), SILENCE_MSEC ) <= 0 )
    {
        M_error = "the server fell silent";
        return false;
    }
    for ( std::size_t k = 0; k < fds.size(); ++k )
    {
        if ( ! ( fds[k].revents & POLLIN ) ) continue;
        char buf[65536];
        struct sockaddr_in from;
        socklen_t len = sizeof( from );
        const ssize_t n =
            ::recvfrom( fds[k].fd, buf, sizeof( buf ) - 1, 0, reinterpret_cast< sockaddr * >( &from ), &len );
        if ( n < 0 ) continue;
        // The read leaves one byte free for this terminator. Building the string from the C string
        // also drops a trailing NUL in the datagram, without which the exact comparisons with
        // "(think)" would fail.
        buf[n] = '\0';
        const std::string text( buf );
        if ( k == 0 )
        {
            // Answered at once and not counted as a reply, so a think that arrives while a command
            // is pending does not end the wait for that command.
            if ( text == "(think)" )
            {
                send_loopback_text( M_trainer_fd, M_trainer_dedicated, "(done)" );
            }
            else if ( startsWith( text, "(ok" ) || startsWith( text, "(error" ) || startsWith( text, "(warning" )
                      || text == "(init ok)" )
            {
                // The server answers from a port made for this client. It is taken from the first
                // reply, and everything after the init goes there.
                if ( M_trainer_dedicated == 0 ) M_trainer_dedicated = ntohs( from.sin_port );
                M_trainer_replies.push_back( text );
                if ( trainer_reply ) *trainer_reply = true;
            }
            continue;
        }
        Player & p = M_players[k - 1];
        if ( ! p.started )
        {
            // Both answers end the wait for registration, but an error leaves port at 0, which is
            // how start() recognises a refusal.
            if ( startsWith( text, "(init " ) ) p.port = ntohs( from.sin_port );
            p.started = startsWith( text, "(init " ) || startsWith( text, "(error" );
        }
        // Only what comes before the first think is kept here, without the periodic messages. The
        // same texts also go into the current cycle's replies below.
        if ( p.thinks == 0 && text != "(think)" && ! startsWith( text, "(sense_body " )
             && ! startsWith( text, "(fullstate " ) && ! startsWith( text, "(see " ) && ! startsWith( text, "(hear " ) )
        {
            p.init.push_back( text );
        }
        if ( text == "(think)" )
        {
            // A think closes the cycle: what has gathered since the previous one becomes last, and
            // gathering starts anew. Messages that arrive after it belong to the next cycle.
            ++p.thinks;
            p.open_think = true;
            p.last = p.current;
            p.current = PlayerCycle();
        }
        else if ( startsWith( text, "(sense_body " ) )
        {
            p.current.sense_body = text;
            // 12 is the length of "(sense_body ", so "(sense_body 7 ..." gives cycle 7.
            p.body_cycle = std::atol( text.c_str() + 12 );
        }
        else if ( startsWith( text, "(fullstate " ) )
        {
            p.current.fullstate = text;
        }
        else if ( startsWith( text, "(hear " ) )
        {
            p.current.hears.push_back( text );
        }
        else if ( ! startsWith( text, "(see " ) )
        {
            p.current.replies.push_back( text );
        }
    }
    return true;
}

bool
SyncSession::start( const std::vector< std::string > & player_inits )
{
    if ( M_trainer_fd < 0 )
    {
        M_error = "no trainer socket";
        return false;
    }
    // The init goes to the public trainer port, as no dedicated one is known yet; pump() learns it
    // from the reply awaited below.
    send_loopback_text( M_trainer_fd, M_trainer_port, "(init (version 9.4))" );
    bool reply = false;
    while ( ! reply )
    {
        if ( ! pump( &reply ) ) return false;
    }
    if ( M_trainer_replies.back() != "(init ok)" )
    {
        M_error = "trainer refused: " + M_trainer_replies.back();
        return false;
    }

    for ( const std::string & init : player_inits )
    {
        Player p;
        p.fd = open_loopback_socket();
        M_players.push_back( p );
        // Players register one after another, each waiting for its answer, so their order in
        // M_players is that of the inits. Thinks that reach earlier players meanwhile stay open
        // until the alignment loop.
        send_loopback_text( M_players.back().fd, M_player_port, init );
        while ( ! M_players.back().started )
        {
            if ( ! pump( nullptr ) ) return false;
        }
        if ( M_players.back().port == 0 )
        {
            M_error = "player refused: " + M_players.back().init.front();
            return false;
        }
    }

    // Every player registered before the step into cycle 1, so from then
    // on every think goes to all of them: the earlier ones are answered
    // at once, and the players stop at an open think of the same cycle.
    send_loopback_text( M_trainer_fd, M_trainer_dedicated, "(change_mode play_on)" );
    // A think whose last sense_body was before cycle 1 is answered, which lets the server move on;
    // one at cycle 1 or later is held. If player 0 has an open think at cycle 1 and player 1 at
    // cycle 0, only player 1 sends "(done)", and the loop ends when both hold the same cycle. With
    // no players it ends at once.
    for ( ;; )
    {
        bool aligned = true;
        for ( Player & p : M_players )
        {
            if ( p.open_think && p.body_cycle < 1 )
            {
                send_loopback_text( p.fd, p.port, "(done)" );
                p.open_think = false;
            }
            aligned = aligned && p.open_think && p.body_cycle == M_players.front().body_cycle;
        }
        if ( aligned ) return true;
        if ( ! pump( nullptr ) ) return false;
    }
}

// Needs the state start() or an earlier cycle() leaves, with one open think per player. Trainer
// commands go first, so they take effect before any player releases the cycle.
bool
SyncSession::cycle( const std::vector< std::string > & trainer, const std::vector< std::string > & players )
{
    for ( const std::string & command : trainer )
    {
        send_loopback_text( M_trainer_fd, M_trainer_dedicated, command );
        // An error or a warning counts as an answer too and does not make this call fail; callers
        // find it in trainerReplies().
        bool reply = false;
        while ( ! reply )
        {
            if ( ! pump( &reply ) ) return false;
        }
    }
    std::vector< long > before;
    for ( std::size_t i = 0; i < M_players.size(); ++i )
    {
        Player & p = M_players[i];
        // The command must precede "(done)", which ends the player's turn. A list shorter than the
        // number of players is allowed: the rest send only "(done)".
        if ( i < players.size() && ! players[i].empty() ) send_loopback_text( p.fd, p.port, players[i] );
        send_loopback_text( p.fd, p.port, "(done)" );
        p.open_think = false;
        // No datagram is read while the answers go out, so this is the count before the new think.
        // A player at 3 is waited for until it reaches 4.
        before.push_back( p.thinks );
    }
    for ( ;; )
    {
        bool all = true;
        for ( std::size_t i = 0; i < M_players.size(); ++i )
        {
            all = all && M_players[i].thinks > before[i];
        }
        if ( all ) return true;
        if ( ! pump( nullptr ) ) return false;
    }
}

// Blanks only separate words, while parentheses are tokens themselves: "(b 1.5 -2)" gives "(",
// "b", "1.5", "-2", ")". Quotes are ordinary characters, so a quoted text with blanks is split.
std::vector< std::string >
message_tokens( const std::string & text )
{
    std::vector< std::string > tokens;
    std::string word;
    for ( const char c : text )
    {
        if ( c == '(' || c == ')' || c == ' ' )
        {
            if ( ! word.empty() ) tokens.push_back( word );
            word.clear();
            if ( c != ' ' ) tokens.push_back( std::string( 1, c ) );
        }
        else
        {
            word += c;
        }
    }
    if ( ! word.empty() ) tokens.push_back( word );
    return tokens;
}

std::string
compare_messages(
    const std::string & a, const std::string & b, const double abs_tol, const double rel_tol, double * largest )
{
    const std::vector< std::string > ta = message_tokens( a );
    const std::vector< std::string > tb = message_tokens( b );
    // Tokens are paired by position, so a different count ends the comparison before any number is
    // looked at, and largest stays as it was.
    if ( ta.size() != tb.size() ) return "different lengths";
    for ( std::size_t i = 0; i < ta.size(); ++i )
    {
        double x = 0.0;
        double y = 0.0;
        if ( as_number( ta[i], &x ) && as_number( tb[i], &y ) )
        {
            const double d = std::fabs( x - y );
            // Only ever raised, so the caller must initialise it and can carry it over several
            // comparisons. It is updated before the check and so includes a difference that fails.
            if ( largest ) *largest = std::max( *largest, d );
            // With abs_tol 0.01 and rel_tol 0.001, 100 against 100.1 differs by 0.1 and is allowed
            // 0.01 + 0.1001, so the two agree.
            if ( d > abs_tol + rel_tol * std::max( std::fabs( x ), std::fabs( y ) ) )
            {
                return "token " + std::to_string( i ) + ": " + ta[i] + " against " + tb[i];
            }
        }
        else if ( ta[i] != tb[i] )
        {
            return "token " + std::to_string( i ) + ": " + ta[i] + " against " + tb[i];
        }
    }
    return std::string();
}

} // namespace vesk_test
