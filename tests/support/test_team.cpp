// Small player clients for tests against the real server.

#include "test_team.h"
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
#include <cstring>
#include <sstream>

namespace vesk_test {

namespace {

//! one datagram within timeout_msec: its text and the port it came from
bool
receive_text( const int fd, const int timeout_msec, std::string * text, int * from_port )
{
    struct pollfd p = { fd, POLLIN, 0 };
    // A time-out and a poll error both return false. With a timeout of 0 this never waits, which
    // lets loop() drain a socket until it is empty.
    if ( ::poll( &p, 1, timeout_msec ) <= 0 ) return false;
    char buf[8192];
    struct sockaddr_in from;
    socklen_t len = sizeof( from );
    // One byte is held back so that the terminator below fits even when the datagram fills the
    // buffer; anything past 8191 bytes is cut off.
    const ssize_t n = ::recvfrom( fd, buf, sizeof( buf ) - 1, 0, reinterpret_cast< sockaddr * >( &from ), &len );
    if ( n < 0 ) return false;
    buf[n] = '\0';
    text->assign( buf );
    *from_port = ntohs( from.sin_port );
    return true;
}

} // namespace

TestTeam::TestTeam( const int server_port,
                    const std::string & name,
                    const std::vector< PlayerPlan > & plans,
                    const bool synchronous )
    : M_server_port( server_port ),
      M_name( name ),
      M_plans( plans ),
      M_synchronous( synchronous ),
      M_stop( false ),
      M_thinks( 0 ),
      M_dones( 0 )
{ }

TestTeam::~TestTeam()
{
    // The thread polls and reads these sockets, so it has to be joined before they are closed.
    stop();
    for ( Player & p : M_players )
    {
        if ( p.fd >= 0 ) ::close( p.fd );
    }
}

bool
TestTeam::start()
{
    for ( const PlayerPlan & plan : M_plans )
    {
        Player p;
        p.fd = open_loopback_socket();
        if ( p.fd < 0 )
        {
            M_error = "cannot open a player socket";
            return false;
        }
        // The goalie suffix also closes the init expression: a team T sends "(init T (version
        // 15))" for a field player and "(init T (version 15) (goalie))" for a goalie.
        send_loopback_text( p.fd, M_server_port,
                            "(init " + M_name + " (version 15)" + ( plan.goalie ? " (goalie))" : ")" ) );
        // the reply comes from the player's own port; parameter messages may follow it
        std::string text;
        int from = 0;
        bool registered = false;
        // Each received message restarts the 3 s wait, so the loop ends on an init reply, an error
        // reply or 3 s of silence.
        while ( receive_text( p.fd, 3000, &text, &from ) )
        {
            char side = '?';
            int unum = 0;
            // Both the side and the number must parse, so any other message falls through and the
            // loop reads on.
            if ( std::sscanf( text.c_str(), "(init %c %d ", &side, &unum ) == 2 )
            {
                M_side = side;
                p.unum = unum;
                p.port = from;
                registered = true;
                break;
            }
            if ( startsWith( text, "(error" ) )
            {
                // This player is not in M_players yet, so the destructor would not close its
                // socket. Players registered earlier stay in the list and are closed there.
                M_error = "player " + M_name + " refused: " + text;
                ::close( p.fd );
                return false;
            }
        }
        if ( ! registered )
        {
            M_error = "no init reply for a player of " + M_name;
            ::close( p.fd );
            return false;
        }
        std::ostringstream move;
        move << "(move " << plan.x << ' ' << plan.y << ')';
        send( p, move.str() );
        M_players.push_back( p );
    }
    // The thread starts only after the last player is stored. From then on it alone works on the
    // Player entries, which is why they need no lock.
    M_thread = std::thread( &TestTeam::loop, this );
    return true;
}

void
TestTeam::stop()
{
    M_stop = true;
    // The loop sees the flag after at most one 20 ms poll. The joinable test lets stop() run
    // twice, or after a start() that failed before creating the thread.
    if ( M_thread.joinable() ) M_thread.join();
}

void
TestTeam::send( const Player & p, const std::string & text )
{
    send_loopback_text( p.fd, p.port, text );
}

void
TestTeam::loop()
{
    std::vector< struct pollfd > fds( M_players.size() );
    while ( ! M_stop )
    {
        for ( std::size_t i = 0; i < M_players.size(); ++i )
        {
            fds[i] = { M_players[i].fd, POLLIN, 0 };
        }
        if ( ::poll( fds.data(), fds.size(), 20 ) <= 0 ) continue;
        for ( std::size_t i = 0; i < M_players.size(); ++i )
        {
            if ( ! ( fds[i].revents & POLLIN ) ) continue;
            std::string text;
            int from = 0;
            // everything pending for this player, in order
            while ( receive_text( M_players[i].fd, 0, &text, &from ) )
            {
                handle( M_players[i], text );
            }
        }
    }
}

void
TestTeam::handle( Player & p, const std::string & text )
{
    if ( startsWith( text, "(fullstate " ) )
    {
        // "((b) x y vx vy)" and "((p SIDE UNUM TYPE) x y vx vy body neck ...)"
        const std::string::size_type b = text.find( "((b) " );
        char me[32];
        // The blank after the number keeps player 1 from matching player 11: "((p l 1 " is not
        // found in "((p l 11 ".
        std::snprintf( me, sizeof( me ), "((p %c %d ", M_side, p.unum );
        const std::string::size_type self = text.find( me );
        // The player type and whatever else stands inside the inner parentheses is skipped by
        // going to its closing one; the five numbers are read from just behind it.
        const std::string::size_type self_end = ( self == std::string::npos ? self : text.find( ')', self ) );
        if ( b != std::string::npos && self_end != std::string::npos
             && std::sscanf( text.c_str() + b, "((b) %lf %lf %lf %lf", &p.bx, &p.by, &p.bvx, &p.bvy ) == 4
             && std::sscanf( text.c_str() + self_end + 1, "%lf %lf %lf %lf %lf", &p.x, &p.y, &p.vx, &p.vy, &p.body )
                    == 5 )
        {
            p.known = true;
            // In synchronous mode the state is only stored here, and the command waits for
            // "(think)".
            if ( ! M_synchronous ) act( p );
        }
    }
    else if ( startsWith( text, "(think)" ) )
    {
        ++M_thinks;
        // act() may send nothing when no full state has arrived yet, but the "(done)" still
        // follows, so each think is answered. It goes out after the command, which belongs to the
        // same think.
        act( p );
        send( p, "(done)" );
        ++M_dones;
    }
}

void
TestTeam::act( Player & p )
{
    if ( ! p.known ) return;

    // The ball rolls on with decay 0.94; a player covers about 1 m a
    // cycle. Aim at the first point of the ball's path that the player
    // reaches in time (a turn costs a cycle), else at where it stops.
    const double decay = 0.94;
    const double reach = 1.0;
    double tx = p.bx, ty = p.by;
    double bx = p.bx, by = p.by, bvx = p.bvx, bvy = p.bvy;
    // Step k allows k - 1 metres of running plus the 1 m reach. For a ball at rest 5 m away the
    // test first holds at k = 5, since 5 - 1 <= 4. If it never holds, the target is the ball's
    // place after 60 steps: at speed 1 that is about 16.3 m of the 16.7 m it rolls in all.
    for ( int k = 0; k <= 60; ++k )
    {
        tx = bx;
        ty = by;
        if ( std::hypot( bx - p.x, by - p.y ) - reach <= 1.0 * std::max( 0, k - 1 ) ) break;
        bx += bvx;
        by += bvy;
        bvx *= decay;
        bvy *= decay;
    }
    const double dist = std::hypot( tx - p.x, ty - p.y );
    // The difference of two angles can leave the half circle, so it is wrapped to the shorter way
    // round: a target at 170 degrees with the body at -170 gives 340, which becomes -20.
    double rel = std::atan2( ty - p.y, tx - p.x ) * 180.0 / M_PI - p.body;
    while ( rel > 180.0 ) rel -= 360.0;
    while ( rel < -180.0 ) rel += 360.0;
    if ( dist > 0.5 && std::fabs( rel ) > 12.0 )
    {
        // the server divides a turn by 1 + inertia_moment (5) times the speed
        const double moment = std::max( -180.0, std::min( 180.0, rel * ( 1.0 + 5.0 * std::hypot( p.vx, p.vy ) ) ) );
        // At speed 0.4 the factor is 3, so 30 degrees needs a moment of 90. For 90 degrees the
        // product 270 is capped at 180, which turns the body by 60; a later call makes up the
        // rest.
        std::ostringstream turn;
        turn << "(turn " << moment << ')';
        send( p, turn.str() );
        // One call sends at most one command, so a turn excludes the dash.
        return;
    }
    send( p, "(dash 100)" );
}

std::vector< std::string >
fullstate_params()
{
    return { "server::fullstate_l=true", "server::fullstate_r=true" };
}

} // namespace vesk_test
