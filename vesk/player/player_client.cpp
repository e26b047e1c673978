// -*-c++-*-

/*!
  \file player_client.cpp
  \brief One player on the server's player port: registration, messages,
  state and commands, driven from outside.
*/

#include "player_client.h"

#include "message_scanner.h"

#include <vesk/client/udp_socket.h>
#include <vesk/internal/text.h>
#include <vesk/simparam/player_param.h>
#include <vesk/simparam/player_type.h>
#include <vesk/simparam/server_param.h>

#include <poll.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace vesk {

namespace {

using internal::startsWith;

//! the most datagrams one handleReadable() reads, so that a flood cannot hold its caller
constexpr int MAX_BATCH = 256;

//! unknown messages written out before the client falls quiet about them
constexpr long MAX_UNKNOWN_LINES = 3;

} // namespace

// Starts in IDLE, the one status in which connect() goes ahead. M_default_type is built from the
// server parameters as they are now, answers for player types not known yet, and is built again
// when a server_param message arrives.
PlayerClient::PlayerClient()
    : M_writer( MAX_VERSION ),
      M_goalie( false ),
      M_server_port( 0 ),
      M_player_port( 0 ),
      M_wait_seconds( 5.0 ),
      M_status( Status::IDLE ),
      M_side( NEUTRAL ),
      M_unum( 0 ),
      M_init_sends( 0 ),
      M_received_any( false ),
      M_stray_port_count( 0 ),
      M_time( -1 ),
      M_game_over( false ),
      M_see_time( -1 ),
      M_player_type_id( HETERO_DEFAULT ),
      M_default_type( new PlayerType( ServerParam::instance() ) ),
      M_sense_body_count( 0 ),
      M_full_state_count( 0 ),
      M_message_count( 0 ),
      M_ok_count( 0 ),
      M_error_count( 0 ),
      M_warning_count( 0 ),
      M_unknown_count( 0 ),
      M_stray_count( 0 ),
      M_player_param_seen( false ),
      M_think_pending( false ),
      M_think_count( 0 ),
      M_done_count( 0 ),
      M_auto_done( false ),
      M_new_step( false ),
      M_command_count( 0 ),
      M_command_log( nullptr ),
      M_lifecycle_log( &std::cerr )
{
    std::memset( M_stray_ports, 0, sizeof( M_stray_ports ) );
    // Until the first batch of messages is read, silenceMsec() counts from here.
    M_connected_at = M_init_sent_at = M_last_message_at = Clock::now();
    // room for the largest messages, so that reading them allocates nothing later
    M_see_text.reserve( BasicClient::BUFFER_SIZE );
    M_hear_text.reserve( 512 );
    M_referee_text.reserve( 64 );
    M_last_error.reserve( 128 );
    M_last_warning.reserve( 128 );
    setLabel();
}

PlayerClient::~PlayerClient() = default;

// M_label heads the client's log lines, so it is written again when the team name or the number
// changes. After an init reply with number 7 it reads "player", the team name and 7; snprintf()
// cuts a name too long for the buffer.
void
PlayerClient::setLabel()
{
    if ( M_unum > 0 )
    {
        std::snprintf( M_label, sizeof( M_label ), "player %s %d", M_team_name.c_str(), M_unum );
    }
    else
    {
        std::snprintf( M_label, sizeof( M_label ), "player %s", M_team_name.empty() ? "?" : M_team_name.c_str() );
    }
}

bool
PlayerClient::connect( const std::string & host,
                       const int port,
                       const std::string & team,
                       const bool goalie,
                       const double version,
                       const double wait_seconds )
{
    M_team_name = team;
    setLabel();
    // The refusals from here down to the check of the wait leave an IDLE client IDLE, so a
    // corrected call may follow. Once the socket has been tried the status moves on and does not
    // come back to IDLE, so one object serves one connection.
    if ( M_status != Status::IDLE )
    {
        std::cerr << M_label << ": ***ERROR*** connect: the client has connected already" << std::endl;
        return false;
    }
    if ( ! PlayerCommandWriter::isValidTeamName( team ) )
    {
        std::cerr << M_label << ": ***ERROR*** connect: team name [" << team
                  << "] is not 1 to 15 characters of A-Z a-z 0-9 _ + -" << std::endl;
        return false;
    }
    // Comparisons with NaN are false, so the negated range refuses a NaN version too. The check of
    // the wait below has the same form for the same effect.
    if ( ! ( MIN_VERSION <= version && version <= MAX_VERSION ) )
    {
        std::cerr << M_label << ": ***ERROR*** connect: protocol version " << version << " is outside [" << MIN_VERSION
                  << ", " << MAX_VERSION << "]" << std::endl;
        return false;
    }
    if ( port <= 0 || 65535 < port || host.empty() )
    {
        std::cerr << M_label << ": ***ERROR*** connect: no server at [" << host << ":" << port << "]" << std::endl;
        return false;
    }
    if ( ! ( wait_seconds > 0.0 ) )
    {
        std::cerr << M_label << ": ***ERROR*** connect: the wait of " << wait_seconds << " s is no wait" << std::endl;
        return false;
    }

    M_goalie = goalie;
    M_host = host;
    M_server_port = port;
    M_server_name = host + ":" + std::to_string( port );
    M_wait_seconds = wait_seconds;
    M_writer.setVersion( version );

    if ( ! M_client.connectTo( host.c_str(), port, 100 ) )
    {
        giveUp( Status::FAILED, "cannot open a socket to " + M_server_name );
        return false;
    }
    // the peer port moves only when this client says so (the init reply's port)
    M_client.socket()->setFollowPeer( false );

    // The time allowed for a reply runs from here. Repeated inits move only M_init_sent_at, so
    // they do not extend it.
    M_connected_at = Clock::now();
    M_status = Status::WAITING;
    if ( ! sendInit() )
    {
        giveUp( Status::FAILED, "cannot send the init to " + M_server_name );
        return false;
    }
    return true;
}

int
PlayerClient::fd() const
{
    // poll() ignores a negative descriptor, so -1 can stand for a client without a socket.
    return M_client.socket() ? M_client.socket()->fd() : -1;
}

bool
PlayerClient::sendInit()
{
    // The init does not go through sendWritten(), which refuses to send anything before the status
    // is PLAYING.
    if ( ! M_writer.init( M_team_name, M_goalie ) )
    {
        std::cerr << M_label << ": ***ERROR*** " << M_writer.error() << std::endl;
        return false;
    }
    // The count and the time are set before the send, so a failed attempt counts as well.
    // handleTimer() spaces its repeats by this time, and analyzeError() uses the count to tell
    // whether an earlier init may have been taken.
    ++M_init_sends;
    M_init_sent_at = Clock::now();
    if ( M_client.sendMessage( M_writer.text() ) <= 0 )
    {
        return false;
    }
    ++M_command_count;
    if ( M_command_log ) *M_command_log << M_label << ": send " << M_writer.text() << '\n';
    return true;
}

// Ends the registration attempt. The callers pass a status other than WAITING, so handleTimer()
// does nothing from then on, waitForRegistration() leaves its loop and dispatch() drops whatever
// still arrives.
void
PlayerClient::giveUp( const Status status, const std::string & reason )
{
    M_status = status;
    M_failure = reason;
    std::cerr << M_label << ": ***ERROR*** " << reason << std::endl;
}

// Nothing runs on its own here: the repeated init and the timeout happen only when the driver of
// the client calls this, as waitForRegistration() does in each round. The timeout is tested first,
// so no further init goes out once the wait is over.
void
PlayerClient::handleTimer()
{
    if ( M_status != Status::WAITING )
    {
        return;
    }
    const Clock::time_point now = Clock::now();
    const long waited =
        static_cast< long >( std::chrono::duration_cast< std::chrono::milliseconds >( now - M_connected_at ).count() );
    const long since_init =
        static_cast< long >( std::chrono::duration_cast< std::chrono::milliseconds >( now - M_init_sent_at ).count() );
    // The default of 5.0 s gives 5000 ms. The fraction is cut off, so a wait below one millisecond
    // becomes 0 and the first call gives up.
    const long wait = static_cast< long >( M_wait_seconds * 1000.0 );

    if ( waited >= wait )
    {
        char seconds[32];
        std::snprintf( seconds, sizeof( seconds ), "%g", M_wait_seconds );
        giveUp( Status::NO_REPLY, "no reply from " + M_server_name + " within " + seconds + " s" );
        return;
    }
    // A single message of whatever kind stops the repeats, because a server that is answering
    // could register a second player for another init. sendInit() restarts the clock, so repeats
    // are at least INIT_RETRY_MSEC apart.
    if ( ! M_received_any && since_init >= INIT_RETRY_MSEC )
    {
        // the init or its reply was lost, or the server had not opened its port yet
        if ( M_lifecycle_log ) *M_lifecycle_log << M_label << ": no reply to init yet; sending it again" << std::endl;
        if ( ! sendInit() )
        {
            giveUp( Status::FAILED, "cannot send the init to " + M_server_name );
        }
    }
}

// Blocks until the status leaves WAITING or an interrupt signal has been noted. In the latter case
// the status is still WAITING and nothing has been sent to the server about it.
bool
PlayerClient::waitForRegistration()
{
    while ( M_status == Status::WAITING && BasicClient::interruptSignal() == 0 )
    {
        struct pollfd p = { fd(), POLLIN, 0 };
        // The limit of 50 ms keeps handleTimer() and the signal test going while the server is
        // silent. An EINTR is no failure: the loop condition looks at the signal next.
        const int ret = ::poll( &p, 1, 50 );
        if ( ret > 0 )
        {
            handleReadable();
        }
        else if ( ret < 0 && errno != EINTR )
        {
            giveUp( Status::FAILED, std::string( "poll: " ) + std::strerror( errno ) );
        }
        handleTimer();
    }
    return isRegistered();
}

long
PlayerClient::silenceMsec() const
{
    return static_cast< long >(
        std::chrono::duration_cast< std::chrono::milliseconds >( Clock::now() - M_last_message_at ).count() );
}

// Reads what is waiting, up to MAX_BATCH messages; the rest is left for the next call. Each
// message updates the state at once, but afterBatch() runs only after the last one, so the cycle
// handler decides on the newest state and not on one that a later message in the queue has
// overtaken.
int
PlayerClient::handleReadable()
{
    if ( ! M_client.socket() )
    {
        return 0;
    }
    int n = 0;
    while ( n < MAX_BATCH )
    {
        const int r = M_client.recvMessage();
        if ( r <= 0 )
        {
            break;
        }
        ++n;
        ++M_message_count;
        M_received_any = true;
        // The port goes along with the text because dispatch() tells the server port, the player's
        // own port and stray registrations apart by it. It has to be read before the next
        // recvMessage().
        dispatch( M_client.message().c_str(), M_client.socket()->lastPort() );
    }
    if ( n > 0 )
    {
        M_last_message_at = Clock::now();
        afterBatch();
    }
    return n;
}

// Returns true only for a port not seen before, after sending it a (bye). While waiting,
// dispatch() thus sends one new init per stray registration and not one per message from it. When
// the table of MAX_STRAY_PORTS is full, messages from further ports are only counted.
bool
PlayerClient::dismissStray( const int port )
{
    ++M_stray_count;
    for ( int i = 0; i < M_stray_port_count; ++i )
    {
        if ( M_stray_ports[i] == port ) return false;
    }
    if ( M_stray_port_count >= MAX_STRAY_PORTS )
    {
        return false;
    }
    M_stray_ports[M_stray_port_count++] = port;
    // a registration of this client's whose reply came late or was lost
    static const char bye[] = "(bye)";
    // sizeof takes in the ending zero, so 6 bytes go out for the 5 characters. The port is given
    // explicitly, as the peer port has to stay where this client's own commands go.
    M_client.socket()->sendTo( bye, sizeof( bye ), port );
    std::cerr << M_label << ": ***WARNING*** the server registered a player for an init sent again (port " << port
              << "); sent it (bye)" << std::endl;
    return true;
}

void
PlayerClient::dispatch( const char * msg, const int port )
{
    // The status decides first and the port second. While WAITING, an init reply is taken from
    // whichever port it comes, because the player's port is not known before it; once PLAYING,
    // only messages from M_player_port reach parse().
    switch ( M_status )
    {
    case Status::WAITING:
        if ( startsWith( msg, "(init " ) || startsWith( msg, "(reconnect " ) )
        {
            // the reply comes from the player's own port (from protocol 8 on
            // the server insists on it), which takes every later command
            M_player_port = port;
            M_client.socket()->setPeerPort( port );
            parse( msg );
        }
        else if ( port == M_server_port )
        {
            // else the player port answers only with refusals
            parse( msg );
        }
        else
        {
            // A registration whose init reply was lost: it cannot tell its
            // side and number.  It leaves, and a new init asks again.
            if ( dismissStray( port ) )
            {
                sendInit();
            }
        }
        break;
    case Status::PLAYING:
        if ( port == M_player_port )
        {
            parse( msg );
        }
        else if ( port == M_server_port )
        {
            // A late answer to a repeated init can still come from the server port. It is counted
            // but not parsed, so a refusal of that init is not taken for an error of the
            // registered player.
            ++M_stray_count;
        }
        else
        {
            dismissStray( port );
        }
        break;
    default:
        // refused, failed or gone: nothing more to read
        break;
    }
}

void
PlayerClient::afterBatch()
{
    // Without M_auto_done the handler is not called and no (done) is sent; the driver does both.
    // The step mark is dropped all the same, so that turning the mode on later does not act on an
    // old step.
    if ( ! M_auto_done || M_status != Status::PLAYING )
    {
        M_new_step = false;
        return;
    }
    if ( M_think_pending )
    {
        // The handler runs before done(), as its commands belong in front of the (done) that ends
        // the step. If the handler has called done() itself, the pending mark is gone and the call
        // below sends nothing.
        if ( M_cycle_handler ) M_cycle_handler( *this );
        done();
    }
    else if ( M_new_step && M_think_count == 0 && ! ServerParam::instance().synchMode() )
    {
        // This way is for a server that does not send (think): the handler runs once for a batch
        // with a new step, and no (done) follows. A single (think) received so far, or the synch
        // mode, closes it.
        if ( M_cycle_handler ) M_cycle_handler( *this );
    }
    M_new_step = false;
}

void
PlayerClient::updateTime( const long cycle )
{
    // The time only moves forward: a message of cycle 99 read after one of cycle 100 leaves it at
    // 100.
    if ( cycle > M_time ) M_time = cycle;
}

//
// messages
//

void
PlayerClient::parse( const char * msg )
{
    if ( ! msg ) return;

    // The blank or ')' at the end of each prefix closes the message name, so a longer name with
    // the same beginning does not match. What matches no prefix ends up in analyzeUnknown().
    if ( startsWith( msg, "(sense_body " ) )
    {
        if ( M_body.parse( msg ) )
        {
            ++M_sense_body_count;
            updateTime( M_body.time() );
            // A sense_body marks a new step only as long as no fullstate has been read. After that
            // analyzeFullState() does it, since the fullstate of a step follows its sense_body and
            // the handler would otherwise run before the field is up to date.
            if ( M_full_state_count == 0 ) M_new_step = true;
        }
        else
        {
            analyzeUnknown( msg );
        }
    }
    else if ( startsWith( msg, "(fullstate " ) )
    {
        analyzeFullState( msg );
    }
    else if ( startsWith( msg, "(see " ) )
    {
        long cycle = -1;
        MessageScanner s( msg, msg + std::strlen( msg ) );
        if ( s.open( "see" ) && s.integer( &cycle ) )
        {
            // The text is replaced only when the cycle has been read, so M_see_text and M_see_time
            // belong to the same message.
            M_see_text.assign( msg );
            M_see_time = cycle;
            updateTime( cycle );
        }
        else
        {
            analyzeUnknown( msg );
        }
    }
    else if ( startsWith( msg, "(think)" ) )
    {
        // Only noted here; the answer is sent by done(), from afterBatch() or from the driver.
        // Several (think) in one batch leave one mark and so get one (done), while M_think_count
        // counts them all.
        M_think_pending = true;
        ++M_think_count;
    }
    else if ( startsWith( msg, "(hear " ) )
    {
        analyzeHear( msg );
    }
    else if ( startsWith( msg, "(ok " ) )
    {
        analyzeOk( msg );
    }
    else if ( startsWith( msg, "(error " ) || startsWith( msg, "(error)" ) )
    {
        analyzeError( msg );
    }
    else if ( startsWith( msg, "(warning " ) )
    {
        analyzeWarning( msg );
    }
    else if ( startsWith( msg, "(init " ) || startsWith( msg, "(reconnect " ) )
    {
        analyzeInit( msg );
    }
    else if ( startsWith( msg, "(server_param " ) )
    {
        analyzeServerParam( msg );
    }
    else if ( startsWith( msg, "(player_param " ) )
    {
        analyzePlayerParam( msg );
    }
    else if ( startsWith( msg, "(player_type " ) )
    {
        analyzePlayerType( msg );
    }
    else if ( startsWith( msg, "(change_player_type " ) )
    {
        analyzeChangePlayerType( msg );
    }
    else if ( startsWith( msg, "(score " ) )
    {
        // the answer to (score): the time and both scores, nothing to keep
        // beyond what the full state and the referee tell
        ++M_ok_count;
    }
    else
    {
        analyzeUnknown( msg );
    }
}

void
PlayerClient::analyzeUnknown( const char * msg )
{
    ++M_unknown_count;
    if ( M_unknown_count <= MAX_UNKNOWN_LINES )
    {
        // strnlen() stops at 200, so a longer text is cut there and gets the "...". The counter
        // runs on after the third line, when the client has fallen quiet.
        const std::size_t len = ::strnlen( msg, 200 );
        std::cerr << M_label << ": ***WARNING*** [" << M_time << "] unreadable message ["
                  << std::string_view( msg, len ) << ( len == 200 ? "..." : "" ) << "]"
                  << ( M_unknown_count == MAX_UNKNOWN_LINES ? "; not reporting more of them" : "" ) << std::endl;
    }
}

void
PlayerClient::analyzeInit( const char * msg )
{
    if ( M_status != Status::WAITING && M_status != Status::IDLE )
    {
        // a registration is made once
        ++M_stray_count;
        return;
    }
    MessageScanner s( msg, msg + std::strlen( msg ) );
    std::string_view side, mode;
    int unum = 0;
    // "(init l 7 before_kick_off)" gives the left side, number 7 and the mode before_kick_off. A
    // number outside 1 to DEFAULT_MAX_PLAYER, another side letter or a missing ')' ends the
    // registration as FAILED.
    if ( ( ! s.open( "init" ) && ! s.open( "reconnect" ) ) || ! s.word( &side ) || ( side != "l" && side != "r" )
         || ! s.integer( &unum ) || unum < 1 || ServerParam::DEFAULT_MAX_PLAYER < unum || ! s.word( &mode )
         || ! s.consume( ')' ) )
    {
        giveUp( Status::FAILED, std::string( "unreadable init reply [" ) + msg + "]" );
        return;
    }
    M_side = ( side == "l" ? LEFT : RIGHT );
    M_unum = unum;
    M_status = Status::PLAYING;
    M_failure.clear();
    M_writer.setSelf( M_side, M_unum );
    // M_time is -1 until a message with a cycle has been read; the mode then starts at cycle 0.
    M_game_mode.update( mode, GameTime( std::max( 0L, M_time ), 0 ) );
    setLabel();
}

void
PlayerClient::analyzeError( const char * msg )
{
    if ( M_status == Status::WAITING || M_status == Status::IDLE )
    {
        // the only command so far is the init: the server refuses the player
        std::string reason = std::string( "the server refused the player: " ) + msg;
        if ( M_init_sends > 1 )
        {
            reason += " (after " + std::to_string( M_init_sends )
                      + " inits: the server may have taken an earlier one whose reply was lost)";
        }
        giveUp( Status::REFUSED, reason );
        return;
    }
    // Once registered, an error concerns a command and not the player: it is counted and kept, and
    // the status stays PLAYING.
    ++M_error_count;
    M_last_error.assign( msg );
    std::cerr << M_label << ": [" << M_time << "] recv " << msg << std::endl;
}

void
PlayerClient::analyzeWarning( const char * msg )
{
    ++M_warning_count;
    M_last_warning.assign( msg );
    std::cerr << M_label << ": [" << M_time << "] recv " << msg << std::endl;
}

void
PlayerClient::analyzeOk( const char * msg )
{
    ++M_ok_count;
    // Both settings change when the server confirms them, not when the command is sent, so the
    // client does not switch on a request the server has not taken.
    if ( startsWith( msg, "(ok synch_see)" ) )
    {
        M_writer.setSynchSee( true );
    }
    else if ( startsWith( msg, "(ok compression " ) )
    {
        int level = 0;
        if ( std::sscanf( msg, "(ok compression %d)", &level ) == 1 )
        {
            M_client.setCompressionLevel( level );
        }
    }
}

void
PlayerClient::analyzeHear( const char * msg )
{
    MessageScanner s( msg, msg + std::strlen( msg ) );
    long cycle = -1;
    std::string_view sender;
    if ( ! s.open( "hear" ) || ! s.integer( &cycle ) || ! s.word( &sender ) )
    {
        analyzeUnknown( msg );
        return;
    }
    updateTime( cycle );
    if ( sender != "referee" )
    {
        // Only the last text not from the referee is kept, as it came, with its cycle and sender
        // still in it.
        M_hear_text.assign( msg );
        return;
    }
    std::string_view text;
    if ( ! s.word( &text ) )
    {
        analyzeUnknown( msg );
        return;
    }
    M_referee_text.assign( text.data(), text.size() );
    // cards and notices are no play modes: the mode stays
    if ( M_game_mode.update( text, GameTime( cycle, 0 ) ) && M_game_mode.isGameEndMode() )
    {
        // Nothing sets this back: a later play mode leaves the game over.
        M_game_over = true;
    }
}

void
PlayerClient::analyzeFullState( const char * msg )
{
    if ( ! M_full_state.parse( msg, version() ) )
    {
        analyzeUnknown( msg );
        return;
    }
    ++M_full_state_count;
    M_new_step = true;
    updateTime( M_full_state.time() );
    // An empty text means that the message had no pmode group, and the current mode stays.
    // Otherwise the mode is taken from here as well, so a change is noticed even when the
    // referee's own message about it was lost.
    if ( M_full_state.playModeText()[0] != '\0' )
    {
        M_game_mode.update( M_full_state.playModeText(), GameTime( M_full_state.time(), 0 ) );
        if ( M_game_mode.isGameEndMode() ) M_game_over = true;
    }
    const FullStatePlayer * me = self();
    // Some protocols do not tell the type. Without this test HETERO_UNKNOWN would overwrite a type
    // learnt from a change_player_type message.
    if ( me && me->type != HETERO_UNKNOWN )
    {
        M_player_type_id = me->type;
    }
}

void
PlayerClient::analyzeServerParam( const char * msg )
{
    ServerParam & param = ServerParam::instance();
    // The default type is worked out from these parameters, so it is built anew right after them.
    // Otherwise playerType() would go on answering for unknown types with the values from
    // construction.
    param.parse( msg, version() );
    *M_default_type = PlayerType( param );
}

void
PlayerClient::analyzePlayerParam( const char * msg )
{
    // From now on analyzePlayerType() leaves the type count alone and relies on the one announced
    // here.
    M_player_param_seen = true;
    PlayerParam::instance().parse( msg, version() );
    // the player types that follow are those the server announces here
    PlayerTypeSet::instance().setTypeCount( PlayerParam::instance().playerTypes() );
}

void
PlayerClient::analyzePlayerType( const char * msg )
{
    const PlayerType type( ServerParam::instance(), msg, version() );
    PlayerTypeSet & types = PlayerTypeSet::instance();
    // Ids count from 0, so with a count of 1 the arrival of type 3 raises the count to 4. An id at
    // or past MAX_TYPES does not raise it, and once a player_param has been seen the count is not
    // touched.
    if ( ! M_player_param_seen && types.typeCount() <= type.id() && type.id() < PlayerTypeSet::MAX_TYPES )
    {
        // the player_param that announces how many types follow was lost
        types.setTypeCount( type.id() + 1 );
    }
    types.insert( type );
}

void
PlayerClient::analyzeChangePlayerType( const char * msg )
{
    // "(change_player_type UNUM TYPE)" for a teammate, "(change_player_type UNUM)" for an opponent
    MessageScanner s( msg, msg + std::strlen( msg ) );
    int unum = 0;
    int type = HETERO_UNKNOWN;
    if ( ! s.open( "change_player_type" ) || ! s.integer( &unum ) )
    {
        analyzeUnknown( msg );
        return;
    }
    // The opponent's form has no type, so integer() fails and nothing changes. A teammate's type
    // is read but not kept, as M_player_type_id is about this player alone.
    if ( s.integer( &type ) && unum == M_unum && type >= 0 )
    {
        M_player_type_id = type;
    }
}

//
// state
//

const FullStatePlayer *
PlayerClient::self() const
{
    // Null before the registration and when the last fullstate does not show this player. The
    // pointer leads into M_full_state, which the next readable fullstate overwrites, so ask again
    // after each batch.
    return M_unum > 0 ? M_full_state.findPlayer( M_side, M_unum ) : nullptr;
}

const PlayerType &
PlayerClient::playerType() const
{
    const PlayerTypeSet::Map & types = PlayerTypeSet::instance().playerTypeMap();
    const PlayerTypeSet::Map::const_iterator it = types.find( M_player_type_id );
    // An id without an entry, for example because its player_type message was lost, gets the
    // default type, so the caller has a type in either case.
    return it != types.end() ? it->second : *M_default_type;
}

double
PlayerClient::ownFrameDir( const double dir ) const
{
    // The left side gets the direction back untouched, not even brought into range. For the right
    // side it turns by half a circle and ends above -180 and up to 180: 90 becomes 270 and then
    // -90, and 0 becomes 180.
    if ( M_side != RIGHT ) return dir;
    double d = dir + 180.0;
    while ( d > 180.0 ) d -= 360.0;
    while ( d <= -180.0 ) d += 360.0;
    return d;
}

//
// commands
//

bool
PlayerClient::sendWritten( const bool written )
{
    // The writer has run before this call and left either its text or its error behind, so the
    // outcome has to be dealt with before the next command is written.
    if ( ! written )
    {
        std::cerr << M_label << ": ***ERROR*** " << M_writer.error() << "; not sent" << std::endl;
        return false;
    }
    if ( M_status != Status::PLAYING )
    {
        std::cerr << M_label << ": ***ERROR*** " << M_writer.text()
                  << ( M_status == Status::LEFT ? ": the player has left" : ": the player is not registered" )
                  << "; not sent" << std::endl;
        return false;
    }
    // A true result means that the message was handed to the socket. Whether the server accepts
    // the command shows only later, when an error or a warning comes back.
    if ( M_client.sendMessage( M_writer.text() ) <= 0 )
    {
        std::cerr << M_label << ": ***ERROR*** failed to send " << M_writer.text() << std::endl;
        return false;
    }
    ++M_command_count;
    if ( M_command_log ) *M_command_log << M_label << ": send " << M_writer.text() << '\n';
    return true;
}

bool
PlayerClient::done()
{
    // A second call for the same (think) finds the mark cleared and sends nothing.
    if ( ! M_think_pending || M_status != Status::PLAYING )
    {
        return false;
    }
    const bool sent = sendWritten( M_writer.done() );
    // Cleared even when the send failed: a (think) gets one attempt, and only a sent one raises
    // M_done_count.
    M_think_pending = false;
    if ( sent ) ++M_done_count;
    return sent;
}

bool
PlayerClient::bye()
{
    if ( M_status == Status::LEFT )
    {
        return true;
    }
    // There is no registration to end, so no message goes out. The status still becomes LEFT,
    // which also stops a running wait and keeps an IDLE client from connecting later.
    if ( M_status != Status::PLAYING )
    {
        M_status = Status::LEFT;
        return false;
    }
    // a synchronous server is not left waiting for this player
    done();
    const bool sent = sendWritten( M_writer.bye() );
    // Set after the send, because sendWritten() refuses anything once the status is not PLAYING.
    // It is set even if the send failed, so a second bye() sends nothing.
    M_status = Status::LEFT;
    return sent;
}

// This and the commands below differ only in the writer's method: the writer builds the text or
// refuses the arguments, and sendWritten() sends it at once or reports why not.
bool
PlayerClient::dash( const double power )
{
    return sendWritten( M_writer.dash( power ) );
}
bool
PlayerClient::dash( const double power, const double direction )
{
    return sendWritten( M_writer.dash( power, direction ) );
}
bool
PlayerClient::dashLegs( const double left_power,
                        const double left_direction,
                        const double right_power,
                        const double right_direction )
{
    return sendWritten( M_writer.dashLegs( left_power, left_direction, right_power, right_direction ) );
}
bool
PlayerClient::turn( const double moment )
{
    return sendWritten( M_writer.turn( moment ) );
}
bool
PlayerClient::turnNeck( const double moment )
{
    return sendWritten( M_writer.turnNeck( moment ) );
}
bool
PlayerClient::kick( const double power, const double direction )
{
    return sendWritten( M_writer.kick( power, direction ) );
}
bool
PlayerClient::tackle( const double power_or_direction )
{
    return sendWritten( M_writer.tackle( power_or_direction ) );
}
bool
PlayerClient::tackle( const double power_or_direction, const bool foul )
{
    return sendWritten( M_writer.tackle( power_or_direction, foul ) );
}
bool
PlayerClient::goalieCatch( const double direction )
{
    return sendWritten( M_writer.goalieCatch( direction ) );
}
bool
PlayerClient::move( const double x, const double y )
{
    return sendWritten( M_writer.move( x, y ) );
}
bool
PlayerClient::changeView( const ViewWidth width )
{
    return sendWritten( M_writer.changeView( width ) );
}
bool
PlayerClient::changeView( const ViewWidth width, const ViewQuality quality )
{
    return sendWritten( M_writer.changeView( width, quality ) );
}
bool
PlayerClient::changeFocus( const double distance, const double direction )
{
    return sendWritten( M_writer.changeFocus( distance, direction ) );
}
bool
PlayerClient::pointTo( const double distance, const double direction )
{
    return sendWritten( M_writer.pointTo( distance, direction ) );
}
bool
PlayerClient::pointToOff()
{
    return sendWritten( M_writer.pointToOff() );
}
bool
PlayerClient::attentionTo( const TeamSide side, const int unum )
{
    return sendWritten( M_writer.attentionTo( side, unum ) );
}
bool
PlayerClient::attentionToOff()
{
    return sendWritten( M_writer.attentionToOff() );
}
bool
PlayerClient::say( std::string_view message )
{
    return sendWritten( M_writer.say( message ) );
}
bool
PlayerClient::senseBody()
{
    return sendWritten( M_writer.senseBody() );
}
// The answer to this only raises M_ok_count in parse(); its scores are not stored.
bool
PlayerClient::score()
{
    return sendWritten( M_writer.score() );
}
// Only a request: the client's own level changes in analyzeOk(), with the number the server
// confirms.
bool
PlayerClient::compression( const int level )
{
    return sendWritten( M_writer.compression( level ) );
}
bool
PlayerClient::ear( const bool on )
{
    return sendWritten( M_writer.ear( on ) );
}
bool
PlayerClient::ear( const bool on, const TeamSide side, const EarMode mode )
{
    return sendWritten( M_writer.ear( on, side, mode ) );
}
// The writer switches to synch_see in analyzeOk(), once "(ok synch_see)" has come.
bool
PlayerClient::synchSeeCommand()
{
    return sendWritten( M_writer.synchSee() );
}
// An "(ok" reply to this is only counted, as analyzeOk() has no case for it and no state here
// depends on it.
bool
PlayerClient::gaussianSee()
{
    return sendWritten( M_writer.gaussianSee() );
}
bool
PlayerClient::clang( const int min_version, const int max_version )
{
    return sendWritten( M_writer.clang( min_version, max_version ) );
}

} // namespace vesk
