// -*-c++-*-

/*!
  \file standin_player_port.cpp
  \brief The player port of the stand-in server and its clients, the way
  rcssserver answers them.
*/

#include "standin_player_port.h"
#include "standin_net.h"
#include "standin_pitch.h"
#include "standin_player_command.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <utility>

namespace standin {

using namespace net;
using pitch::starts_with;

namespace {

//! a number of a command as an int, kept in range
int
whole( const double v )
{
    // Limits before the cast, because converting a double outside the range of int is undefined in
    // C++. 3e9 becomes 2147483647.
    return static_cast< int >( std::max( -2147483647.0, std::min( 2147483647.0, v ) ) );
}

} // namespace

// Keeps the field, the parameters and the game log for later use, and takes two callbacks: said
// receives the referee's announcements caused by a command, done is called when a client that was
// waited for has answered or left. No socket is opened before open().
PlayerPort::PlayerPort( Field & field, const ParamSet & params, GameLog & game_log, SaidHandler said, DoneHandler done )
    : M_field( field ),
      M_params( params ),
      M_game_log( game_log ),
      M_said( std::move( said ) ),
      M_done( std::move( done ) )
{
    std::memset( &M_bind_addr, 0, sizeof( M_bind_addr ) );
}

PlayerPort::~PlayerPort()
{
    // A negative descriptor means that there is no socket. The players are not taken off the field
    // here, only the sockets are closed.
    if ( M_fd >= 0 ) ::close( M_fd );
    for ( const Client & c : M_clients )
    {
        if ( c.fd >= 0 ) ::close( c.fd );
    }
}

bool
PlayerPort::open( const sockaddr_in & bind_addr, const int port )
{
    // The address is kept because registerClient() opens a further socket on it for each client.
    M_bind_addr = bind_addr;
    M_fd = open_socket( M_bind_addr, port );
    return M_fd >= 0;
}

int
PlayerPort::port() const
{
    return local_port( M_fd );
}

void
PlayerPort::addPollFds( std::vector< pollfd > & fds ) const
{
    // Lists the clients' own sockets only; the port that takes the init messages is not among
    // them.
    for ( const Client & c : M_clients ) fds.push_back( pollfd{ c.fd, POLLIN, 0 } );
}

// Returns whether the client is still registered after its datagram. On false its descriptor is
// already closed, so a caller draining the socket must stop reading from it.
bool
PlayerPort::receiveAtClient( const int fd, const char * data, const std::size_t size, const sockaddr_in & from )
{
    for ( std::size_t c = 0; c < M_clients.size(); ++c )
    {
        if ( M_clients[c].fd != fd ) continue;
        handleClient( c, data, size, from );
        // A "(bye)" inside handleClient() erases the entry and shifts those behind it, so the loop
        // must not go on with its index.
        break;
    }
    // a client that left closed its port: nothing more comes from it
    return std::any_of( M_clients.begin(), M_clients.end(), [fd]( const Client & c ) { return c.fd == fd; } );
}

bool
PlayerPort::waitingForDone() const
{
    for ( const Client & c : M_clients )
    {
        if ( c.waiting_done ) return true;
    }
    return false;
}

void
PlayerPort::stopWaiting()
{
    // Clears the flags without calling M_done. A "(done)" that comes in later is ignored, because
    // dispatchClient() counts it only while the flag is set.
    for ( Client & c : M_clients ) c.waiting_done = false;
}

void
PlayerPort::refuse( const sockaddr_in & to, const char * error )
{
    // Answers from the common port, since a refused sender has no socket of its own. The NUL is
    // part of the datagram.
    send_datagram( M_fd, to, std::string( error ) + '\0' );
}

void
PlayerPort::sendClient( Client & client, const std::string & text )
{
    // A failed send only marks the client. Removing it here would erase from M_clients while
    // announce(), tell() or sendStep() is looping over it; removeClosed() does it later.
    if ( ! send_datagram( client.fd, client.addr, text + '\0' ) ) client.port_closed = true;
}

void
PlayerPort::portClosed( const int fd )
{
    // Marks the client like a failed send does, and leaves the removal to removeClosed().
    for ( Client & c : M_clients )
    {
        if ( c.fd == fd ) c.port_closed = true;
    }
}

std::vector< int >
PlayerPort::closedPorts() const
{
    std::vector< int > fds;
    for ( const Client & c : M_clients )
    {
        if ( c.port_closed ) fds.push_back( c.fd );
    }
    return fds;
}

void
PlayerPort::removeClosed()
{
    // Goes from the back, because erasing an entry moves those behind it forward. With entries 0
    // and 2 closed, 2 goes first and 0 still names the same client.
    for ( std::size_t c = M_clients.size(); c-- > 0; )
    {
        if ( M_clients[c].port_closed ) removeClient( c, true );
    }
}

// Takes datagrams at the common port. A known sender is handled as a client, anyone else must send
// an init, which is checked piece by piece and ends either in one refusal or in registerClient().
void
PlayerPort::receive( const char * data, std::size_t size, const sockaddr_in & from )
{
    // The last byte is looked at below, so an empty datagram has to leave first.
    if ( size == 0 ) return;
    for ( std::size_t c = 0; c < M_clients.size(); ++c )
    {
        if ( ! same_peer( M_clients[c].addr, from ) ) continue;
        // a registered client: from protocol 8 on only its own port takes commands
        if ( M_clients[c].version >= 8.0 )
        {
            sendClient( M_clients[c], "(error only_init_allowed_on_init_port)" );
        }
        else
        {
            // Clients below protocol 8 may send commands here as well as to their own port; both
            // ways meet in handleClient().
            handleClient( c, data, size, from );
        }
        return;
    }

    // the message ends at its first NUL; a final newline is cut off
    if ( data[size - 1] == '\n' ) --size;
    // strnlen stays within the datagram even when it holds no NUL. A lone newline leaves an empty
    // text, which is answered as an unknown command.
    const std::string text( data, strnlen( data, size ) );

    if ( starts_with( text, "(reconnect " ) )
    {
        // players come back with a new init here
        refuse( from, M_field.mode() == "play_on" ? "(error cannot_reconnect_while_playon)"
                                                  : "(error no_such_team_or_player)" );
        return;
    }
    if ( ! starts_with( text, "(init " ) )
    {
        refuse( from, "(error unknown_command)" );
        return;
    }

    // "(init TEAM [(version V)] [(goalie)])", read as the real server reads it
    char team[16] = { 0 };
    // Holds when the init names no version. Such a client gets no parameter messages, as those
    // start at protocol 7.
    double version = 3.0;
    bool goalie = false;
    int n_read = 0;
    const char * msg = text.c_str();
    // (the set is the real server's: "+-_" is the range from '+' to '_')
    if ( std::sscanf( msg, " ( init %15[+-_a-zA-Z0-9] %n ", team, &n_read ) != 1 || n_read == 0 )
    {
        refuse( from, "(error illegal_teamname)" );
        return;
    }
    msg += n_read;
    // The scan stops after 15 characters, so the 16th of a longer name stands here and causes the
    // refusal. A text that ends right after the name is refused too.
    if ( *msg != '(' && *msg != ')' && ! std::isspace( static_cast< unsigned char >( *msg ) ) )
    {
        refuse( from, "(error illegal_teamname_or_too_long_teamname)" );
        return;
    }
    while ( *msg != '\0' && *msg != '(' ) ++msg;
    // Reads the options in any order until the closing parenthesis. If a version is given twice,
    // the later one counts.
    while ( *msg != '\0' && *msg != ')' )
    {
        if ( std::strncmp( msg, "(version ", 9 ) == 0 )
        {
            // Still holds the length from the team name, so it must be reset for the test below to
            // mean anything.
            n_read = 0;
            // sscanf does not count %n in its result. For "(version 15(" it returns 1 although the
            // parenthesis failed to match, and only n_read staying 0 shows that.
            if ( std::sscanf( msg, " ( version %lf ) %n ", &version, &n_read ) != 1 || n_read == 0 )
            {
                refuse( from, "(error illegal_command_form)" );
                return;
            }
            msg += n_read;
        }
        else if ( std::strncmp( msg, "(goalie)", 8 ) == 0 )
        {
            goalie = true;
            msg += 8;
        }
        else
        {
            refuse( from, "(error illegal_command_form)" );
            return;
        }
        // After an option only another option, a blank or the closing parenthesis may follow, so
        // "(goalie)x" is refused.
        if ( *msg != '(' && *msg != ')' && ! std::isspace( static_cast< unsigned char >( *msg ) ) )
        {
            refuse( from, "(error illegal_command_form)" );
            return;
        }
        while ( *msg != '\0' && std::isspace( static_cast< unsigned char >( *msg ) ) ) ++msg;
    }
    registerClient( from, team, version, goalie );
}

void
PlayerPort::registerClient( const sockaddr_in & from,
                            const std::string & team,
                            const double version,
                            const bool goalie )
{
    // the team takes its side first, as on the real server, even when its
    // player is refused then
    const std::string left_before = M_field.config().left_name;
    // Both names are copied before claimSide() so that a change can be seen afterwards; the game
    // log gets a teams entry only when one of them changed.
    const std::string right_before = M_field.config().right_name;
    const char side = M_field.claimSide( team );
    if ( M_field.config().left_name != left_before || M_field.config().right_name != right_before )
    {
        M_game_log.teams( M_field );
    }
    if ( ! side )
    {
        refuse( from, "(error no_more_team)" );
        return;
    }
    // the real server speaks the protocols 1 to 19
    int index = -1;
    // The version is tested first, and || stops there, so a client with a version out of range
    // never takes a player from the field.
    if ( ! std::isfinite( version ) || version < 1.0 || version >= 20.0
         || M_field.joinClient( side, goalie, version, &index ) != Field::JOIN_OK )
    {
        refuse( from, "(error no_more_player_or_goalie_or_illegal_client_version)" );
        return;
    }

    Client client;
    // Each client gets a socket of its own on the same address. Port 0 leaves the choice of the
    // port to the system.
    client.fd = open_socket( M_bind_addr, 0 );
    if ( client.fd >= 0 && ! connect_peer( client.fd, from ) )
    {
        ::close( client.fd );
        client.fd = -1;
    }
    if ( client.fd < 0 )
    {
        // joinClient() has already given the player away, so it must be handed back before the
        // refusal.
        M_field.leaveClient( index );
        refuse( from, "(error connection_failed)" );
        return;
    }
    client.addr = from;
    client.version = version;
    client.index = index;
    M_clients.push_back( client );
    // Taken only after push_back, which may move the whole vector. The local client is a separate
    // copy from here on, and marks set by sendClient() have to land in the stored entry.
    Client & joined = M_clients.back();

    const Player & p = M_field.players()[index];
    std::cout << "standin: player registered from " << address_text( from ) << " team " << team << " side " << p.side
              << " unum " << p.unum << ( p.goalie ? " goalie" : "" ) << " version " << formatNumber( version )
              << " port " << local_port( joined.fd ) << std::endl;

    // Goes out first and through the client's own socket. A client from protocol 8 on has to send
    // its commands to the port this reply comes from, since the common port turns them away.
    sendClient( joined,
                std::string( "(init " ) + p.side + ' ' + std::to_string( p.unum ) + ' ' + M_field.mode() + ')' );
    // The order is server_param, player_param, the player types and then the substitutions, so the
    // types are announced before a substitution refers to one by number.
    if ( version >= 7.0 )
    {
        sendClient( joined, M_params.serverParamMessage( version ) );
        sendClient( joined, M_params.playerParamMessage( version ) );
        for ( const PlayerTypeValues & t : M_params.types() )
        {
            sendClient( joined, M_params.playerTypeMessage( t, version ) );
        }
        // the substitutions so far: the teammates' types, the opponents' numbers
        for ( const Player & q : M_field.players() )
        {
            // Players of type 0 are left out, so only changes from the default type are told.
            if ( q.type == 0 ) continue;
            sendClient( joined, q.side == p.side ? "(change_player_type " + std::to_string( q.unum ) + ' '
                                                       + std::to_string( q.type ) + ')'
                                                 : "(change_player_type " + std::to_string( q.unum ) + ')' );
        }
    }
    // from protocol 18 a player sees in step with the simulation
    if ( version >= 18.0 ) sendClient( joined, "(ok synch_see)" );
}

void
PlayerPort::removeClient( const std::size_t c, const bool port_closed )
{
    // A copy, because the descriptor, the index and the waiting flag are still needed after the
    // entry is erased. Any reference or index into M_clients held by a caller is stale once this
    // returns.
    const Client client = M_clients[c];
    // The player is read and logged before leaveClient() gives it up.
    const Player & p = M_field.players()[client.index];
    std::cout << "standin: player left at cycle " << M_field.cycle() << " side " << p.side << " unum " << p.unum
              << ( port_closed ? " (its port is closed)" : "" ) << std::endl;
    M_field.leaveClient( client.index );
    ::close( client.fd );
    // The entry must be gone before M_done is called, so that waitingForDone() no longer counts
    // this client when the callback asks.
    M_clients.erase( M_clients.begin() + static_cast< long >( c ) );
    // the step waited for this one's "(done)" too
    if ( client.waiting_done ) M_done();
}

void
PlayerPort::handleClient( const std::size_t c, const char * data, const std::size_t size, const sockaddr_in & from )
{
    // Both ports lead here, and the sender is compared with the registered address each time. The
    // note about a stranger is printed for the first ten datagrams only, so a flood cannot fill
    // the log.
    if ( ! same_peer( M_clients[c].addr, from ) )
    {
        // a client's port answers only its own client
        if ( M_ignored++ < 10 )
        {
            std::cerr << "standin: ignored a datagram from " << address_text( from ) << std::endl;
        }
        return;
    }
    if ( size == 0 ) return;
    // Only a warning: the message is carried out all the same. Clients below protocol 8 are not
    // told.
    if ( data[size - 1] != '\0' && M_clients[c].version >= 8.0 )
    {
        sendClient( M_clients[c], "(warning message_not_null_terminated)" );
    }
    dispatchClient( c, std::string( data, strnlen( data, size ) ) );
}

void
PlayerPort::dispatchClient( const std::size_t c, const std::string & text )
{
    // Carries out the commands of a message one by one as they are read. A fault therefore does
    // not undo the earlier ones: with "(turn 5) foo" the turn is passed to the field, then the
    // error is sent.
    PlayerCommandReader reader( text );
    PlayerCommand cmd;
    bool end = false;
    int count = 0;
    for ( ;; )
    {
        // A message without any command is an error, while running out of text after at least one
        // command is the normal end; count tells the two apart.
        if ( ! reader.next( &cmd, &end ) || ( end && count == 0 ) )
        {
            sendClient( M_clients[c], "(error illegal_command_form)" );
            return;
        }
        if ( end ) return;
        ++count;

        // Looked up anew for each command rather than held across the loop.
        Client & client = M_clients[c];
        const int i = client.index;
        const std::vector< double > & n = cmd.numbers;
        const std::string & k = cmd.name;
        // Fresh for each command, so the announcements of one are never passed on again with the
        // next.
        Said said;
        if ( k == "dash" )
        {
            if ( cmd.legs.empty() )
            {
                // A dash without a direction goes straight ahead, with direction 0.
                M_field.clientDash( i, n[0], n.size() > 1 ? n[1] : 0.0 );
            }
            else
            {
                for ( std::size_t l = 0; l < cmd.legs.size(); ++l )
                {
                    // Two numbers belong to each leg: leg 0 uses n[0] and n[1], leg 1 uses n[2]
                    // and n[3].
                    M_field.clientDashLeg( i, cmd.legs[l], n[2 * l], n[2 * l + 1] );
                }
            }
        }
        else if ( k == "turn" )
            M_field.clientTurn( i, n[0] );
        else if ( k == "turn_neck" )
            M_field.clientTurnNeck( i, n[0] );
        else if ( k == "change_focus" )
            M_field.clientChangeFocus( i, n[0], n[1] );
        else if ( k == "kick" )
            M_field.clientKick( i, n[0], n[1], said );
        else if ( k == "long_kick" )
        { } // switched off on the real server
        else if ( k == "catch" )
            M_field.clientCatch( i, n[0], said );
        else if ( k == "tackle" )
            M_field.clientTackle( i, n[0], cmd.word == "on", said );
        else if ( k == "move" )
        {
            const std::string reply = M_field.clientMove( i, n[0], n[1] );
            // The field answers a move with a text only in some cases; an empty one means there is
            // nothing to send.
            if ( ! reply.empty() ) sendClient( client, reply );
        }
        else if ( k == "say" )
            M_field.clientSay( i, cmd.word );
        else if ( k == "sense_body" )
            sendClient( client, M_field.senseBodyMessage( i ) );
        else if ( k == "score" )
            sendClient( client, M_field.scoreMessage( i ) );
        else if ( k == "change_view" )
        {
            // The widths are numbered 0 narrow, 1 normal and 2 wide. The quality is 1 for high, 0
            // for low and -1 when the command named none.
            const int width = cmd.word == "narrow" ? 0 : cmd.word == "wide" ? 2 : 1;
            const int quality = cmd.word2.empty() ? -1 : cmd.word2 == "high" ? 1 : 0;
            M_field.clientChangeView( i, width, quality );
        }
        else if ( k == "compression" )
            sendClient( client, "(warning compression_unsupported)" );
        else if ( k == "pointto" )
            M_field.clientPointTo( i, cmd.on, cmd.on ? n[0] : 0.0, cmd.on ? n[1] : 0.0 );
        else if ( k == "attentionto" )
        {
            const std::string & w = cmd.word;
            // "our" and "opp" are relative to the player and get the letters o and p, apart from
            // the fixed sides l and r. With 0 the word is none of these, and the field gets it as
            // w to look at itself.
            const char side = w == "our"                     ? 'o'
                              : w == "opp"                   ? 'p'
                              : ( w == "l" || w == "left" )  ? 'l'
                              : ( w == "r" || w == "right" ) ? 'r'
                                                             : 0;
            M_field.clientAttentionTo( i, cmd.on, side, w, cmd.on ? whole( n[0] ) : 0 );
        }
        else if ( k == "clang" )
        {
            sendClient( client, "(ok clang (ver " + std::to_string( whole( n[0] ) ) + ' '
                                    + std::to_string( whole( n[1] ) ) + "))" );
        }
        else if ( k == "ear" )
        {
            const std::string & w = cmd.word;
            // A reply is sent only for a team that is neither a side word nor one of the two names
            // in play. An omitted team passes.
            if ( ! w.empty() && w != "our" && w != "opp" && w != "l" && w != "left" && w != "r" && w != "right"
                 && w != M_field.config().left_name && w != M_field.config().right_name )
            {
                sendClient( client, "(error no team with name " + w + ')' );
            }
        }
        else if ( k == "synch_see" )
        {
            M_field.clientSynchSee( i );
            sendClient( client, "(ok synch_see)" );
        }
        else if ( k == "gaussian_see" )
            sendClient( client, "(ok gaussian_see)" );
        else if ( k == "done" )
        {
            // Counts only while an answer is awaited, so a second "(done)" in the same step does
            // nothing. The flag is cleared before the callback, which may ask waitingForDone().
            if ( client.waiting_done )
            {
                client.waiting_done = false;
                M_done();
            }
        }
        else if ( k == "bye" )
        {
            removeClient( c, false );
            // The entry c is erased and client refers to nothing valid any more, so the loop must
            // end here; commands behind a "(bye)" are not read.
            return;
        }
        else
        {
            // a command of the grammar that moves nothing here
        }
        // referee messages of the command, and their game log lines
        if ( ! said.empty() ) M_said( said );
    }
}

void
PlayerPort::announce( const Said & said )
{
    // Goes through the announcements on the outside, so each client hears them in their order. The
    // cycle is the one stored with the announcement, not the current one.
    for ( const Announcement & a : said )
    {
        for ( Client & c : M_clients )
        {
            sendClient( c, "(hear " + std::to_string( a.cycle ) + " referee " + a.text + ')' );
        }
    }
}

void
PlayerPort::tell( const std::string & text, const char side, const std::string & other_text )
{
    // a substitution, told from protocol 7
    for ( Client & c : M_clients )
    {
        // The same limit as in registerClient(), which tells the substitutions made so far from
        // protocol 7 on.
        if ( c.version < 7.0 ) continue;
        // Players of the given side get text, the others other_text, so the two sides can be told
        // different amounts.
        sendClient( c, M_field.players()[c.index].side == side ? text : other_text );
    }
}

void
PlayerPort::trainerSaid( const std::string & message )
{
    // as the real server: below protocol 7 at once from the referee, in
    // 7 at once from the coach, quoted, and from 8 on after the next step,
    // behind its sense_body
    const std::string cycle = std::to_string( M_field.cycle() );
    // The queue for protocol 8 and later holds at most 64 messages; further ones are dropped until
    // sendStep() empties it.
    for ( Client & c : M_clients )
    {
        if ( c.version < 7.0 )
            sendClient( c, "(hear " + cycle + " referee " + message + ')' );
        else if ( c.version < 8.0 )
            sendClient( c, "(hear " + cycle + " coach \"" + message + "\")" );
        else if ( c.heard.size() < 64 )
            c.heard.push_back( message );
    }
}

// Sends each client its messages for the step, in the order sense_body, full state, trainer's
// words. Returns true only if "(think)" was sent and answers are now awaited.
bool
PlayerPort::sendStep( const bool think )
{
    // With no clients nobody could answer, so false is returned even when think is set; otherwise
    // the caller would wait for nothing.
    if ( M_clients.empty() ) return false;
    // Read from the parameters at every step, each side by its own switch, and 0 when the
    // parameter is missing.
    const bool full_l = M_params.server().number( "fullstate_l", 0.0 ) != 0.0;
    const bool full_r = M_params.server().number( "fullstate_r", 0.0 ) != 0.0;
    for ( Client & c : M_clients )
    {
        sendClient( c, M_field.senseBodyMessage( c.index ) );
        const char side = M_field.players()[c.index].side;
        if ( side == 'l' ? full_l : full_r )
        {
            const std::string full = M_field.fullStateMessage( c.index );
            if ( ! full.empty() ) sendClient( c, full );
        }
        for ( const std::string & h : c.heard )
        {
            // Carries the cycle at the time of sending, not the one in which the trainer spoke.
            sendClient( c, "(hear " + std::to_string( M_field.cycle() ) + " coach \"" + h + "\")" );
        }
        c.heard.clear();
    }
    // Stands after the loop so that the messages of all clients are built before the flags go;
    // clearing them inside it would treat later clients differently from the first.
    M_field.clearCollisionFlags();
    if ( ! think ) return false;
    for ( Client & c : M_clients )
    {
        sendClient( c, "(think)" );
        // Set even if the send just failed. Such a client is marked as closed, and removeClient()
        // calls M_done in its place, so the wait can still come to an end.
        c.waiting_done = true;
    }
    return true;
}

} // namespace standin
