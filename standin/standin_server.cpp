// -*-c++-*-

/*!
  \file standin_server.cpp
  \brief Trainer port, commands, clock and faults of the stand-in server.
*/

#include "standin_server.h"
#include "standin_net.h"
#include "standin_pitch.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

namespace standin {

using namespace net;
using pitch::starts_with;

namespace {

std::atomic< bool > s_stop_requested( false );

//! the server reads at most this much of a datagram, like the real one
constexpr std::size_t RECV_BUFFER = 8192;
//! datagrams handled per socket before the clock gets its turn again
constexpr int DRAIN_LIMIT = 64;

std::string
trim( const std::string & s )
{
    const char * ws = " \t\r\n";
    const std::string::size_type b = s.find_first_not_of( ws );
    if ( b == std::string::npos ) return std::string();
    const std::string::size_type e = s.find_last_not_of( ws );
    return s.substr( b, e - b + 1 );
}

std::vector< std::string >
split( const std::string & s )
{
    std::vector< std::string > out;
    std::istringstream is( s );
    std::string token;
    while ( is >> token ) out.push_back( token );
    return out;
}

//! a whole token as a finite number
bool
to_double( const std::string & token, double * value )
{
    if ( token.empty() ) return false;
    char * end = nullptr;
    errno = 0;
    const double v = std::strtod( token.c_str(), &end );
    if ( end != token.c_str() + token.size() || ! std::isfinite( v ) ) return false;
    *value = v;
    return true;
}

//! a whole token as an int
bool
to_int( const std::string & token, int * value )
{
    if ( token.empty() ) return false;
    char * end = nullptr;
    errno = 0;
    const long v = std::strtol( token.c_str(), &end, 10 );
    if ( end != token.c_str() + token.size() || errno == ERANGE || v < -2147483647L || v > 2147483647L )
    {
        return false;
    }
    *value = static_cast< int >( v );
    return true;
}

//! printable text for the record: control bytes, non-ASCII and '\' escaped
std::string
escape( const std::string & text )
{
    std::string out;
    char buf[8];
    for ( const char c : text )
    {
        const unsigned char u = static_cast< unsigned char >( c );
        if ( u < 0x20 || u >= 0x7f || c == '\\' )
        {
            std::snprintf( buf, sizeof( buf ), "\\x%02x", u );
            out += buf;
        }
        else
        {
            out += c;
        }
    }
    return out;
}

long
ms_between( const Server::Clock::time_point & from, const Server::Clock::time_point & to )
{
    return static_cast< long >( std::chrono::duration_cast< std::chrono::milliseconds >( to - from ).count() );
}

} // namespace

namespace {

//! the announced parameters: defaults, then the command line's overrides
ParamSet
build_params( const Options & options )
{
    ParamSet params;
    for ( const std::string & o : options.server_overrides ) params.override( o, false );
    for ( const std::string & o : options.player_overrides ) params.override( o, true );
    params.server().set( "simulator_step", std::to_string( options.step_ms ) );
    params.server().set( "synch_mode", options.sync ? "1" : "0" );
    params.buildTypes( options.player_types );
    return params;
}

//! the field's configuration; its play draws on the run's seed
FieldConfig
field_config( const Options & options )
{
    FieldConfig config = options.field;
    config.seed = options.seed;
    // clients' players move with the real server's models
    config.server_models = options.player_port >= 0;
    return config;
}

} // namespace

Server::Server( const Options & options )
    : M_opt( options ),
      M_params( build_params( options ) ),
      M_field( M_params, field_config( options ) ),
      M_report( M_field ),
      M_rng( options.seed ),
      M_players(
          M_field,
          M_params,
          M_game_log,
          [this]( const Said & said ) { clientCommandSaid( said ); },
          [this]() { doneArrived(); } )
{
    std::memset( &M_bind_addr, 0, sizeof( M_bind_addr ) );
    std::memset( &M_trainer_addr, 0, sizeof( M_trainer_addr ) );
}

Server::~Server()
{
    for ( int fd : { M_init_fd, M_trainer_fd, M_spoof_fd } )
    {
        if ( fd >= 0 ) ::close( fd );
    }
}

void
Server::requestStop()
{
    s_stop_requested = true;
}

bool
Server::open()
{
    M_bind_addr.sin_family = AF_INET;
    if ( ::inet_pton( AF_INET, M_opt.bind_address.c_str(), &M_bind_addr.sin_addr ) != 1 )
    {
        std::cerr << "standin: bad bind address [" << M_opt.bind_address << "]" << std::endl;
        return false;
    }
    M_init_fd = open_socket( M_bind_addr, M_opt.port );
    if ( M_init_fd < 0 )
    {
        std::cerr << "standin: cannot bind the trainer port " << M_opt.port << ": " << std::strerror( errno )
                  << std::endl;
        return false;
    }
    M_init_port = local_port( M_init_fd );

    if ( M_opt.spoof > 0.0 )
    {
        sockaddr_in spoof;
        std::memset( &spoof, 0, sizeof( spoof ) );
        spoof.sin_family = AF_INET;
        if ( ::inet_pton( AF_INET, M_opt.spoof_address.c_str(), &spoof.sin_addr ) == 1 )
        {
            M_spoof_fd = open_socket( spoof, 0 );
        }
        if ( M_spoof_fd < 0 )
        {
            std::cerr << "standin: spoofing disabled: cannot bind " << M_opt.spoof_address << std::endl;
        }
    }

    if ( ! M_opt.record_path.empty() )
    {
        M_record.open( M_opt.record_path );
        if ( ! M_record )
        {
            std::cerr << "standin: cannot write the record [" << M_opt.record_path << "]" << std::endl;
        }
    }

    if ( ! M_opt.game_log_path.empty() )
    {
        // a file that cannot be written is reported; the game goes on without it
        M_game_log.open( M_opt.game_log_path, M_field );
    }

    if ( M_opt.player_port >= 0 )
    {
        if ( ! M_players.open( M_bind_addr, M_opt.player_port ) )
        {
            std::cerr << "standin: cannot bind the player port " << M_opt.bind_address << ':' << M_opt.player_port
                      << std::endl;
            return false;
        }
    }

    std::cout << "standin: trainer port " << M_init_port << std::endl;
    if ( M_players.fd() >= 0 ) std::cout << "standin: player port " << M_players.port() << std::endl;
    return true;
}

int
Server::run()
{
    const Clock::time_point start = Clock::now();
    const std::chrono::milliseconds step( std::max( 1, M_opt.step_ms ) );
    Clock::time_point next_step = start + step;
    std::vector< pollfd > fds; // the sockets waited on, refilled on every pass

    for ( ;; )
    {
        if ( M_trainer_gone ) trainerGone();
        for ( const int fd : M_players.closedPorts() )
        {
            receive( fd ); // what came before it went, a "(bye)" among it
        }
        M_players.removeClosed();

        const Clock::time_point now = Clock::now();
        if ( s_stop_requested )
        {
            finish( 1, "signal" );
            return 1;
        }
        if ( M_opt.time_limit_s > 0.0 && ms_between( start, now ) >= M_opt.time_limit_s * 1000.0 )
        {
            // tell the trainer the game is over so that it stops as well
            if ( M_registered && ! M_game_over )
            {
                send( "(hear referee " + std::to_string( M_field.cycle() ) + " time_over)", true );
            }
            finish( 2, "time limit" );
            return 2;
        }
        if ( M_game_over && ms_between( M_game_over_at, now ) >= M_opt.grace_ms )
        {
            finish( 0, "game over" );
            return 0;
        }

        // Is a step due? In synchronous mode the "(done)" of the
        // registered trainer and of every client (or the think time-out)
        // opens the next cycle.
        Clock::time_point due = next_step;
        if ( waitingForDone() ) due = M_think_deadline;
        if ( M_step_at_once ) due = now;
        if ( ! M_game_over && now >= due )
        {
            if ( waitingForDone() )
            {
                if ( M_think_timeouts++ < 5 )
                {
                    std::cerr << "standin: no (done) within " << M_opt.think_timeout_ms << " ms at cycle "
                              << M_field.cycle() << std::endl;
                }
                M_waiting_done = false;
                M_players.stopWaiting();
            }
            M_step_at_once = false;
            doStep();
            // The clock goes on from this step: no burst after a stall,
            // and in synchronous mode, where the "(done)"s open each cycle
            // early, no wait for the time those cycles ran ahead of the
            // clock once no think is answered (the trainer left).
            next_step += step;
            if ( next_step < now || next_step > now + step ) next_step = now + step;
            continue;
        }

        // wait for datagrams until the next deadline
        Clock::time_point wake = M_game_over ? M_game_over_at + std::chrono::milliseconds( M_opt.grace_ms ) : due;
        long wait_ms = std::max( 0L, ms_between( now, wake ) );
        wait_ms = std::min( wait_ms, 100L );
        if ( wait_ms == 0 && wake > now ) wait_ms = 1;

        fds.clear();
        for ( int fd : { M_init_fd, M_trainer_fd, M_spoof_fd, M_players.fd() } )
        {
            if ( fd >= 0 ) fds.push_back( pollfd{ fd, POLLIN, 0 } );
        }
        M_players.addPollFds( fds );
        const int n = static_cast< int >( fds.size() );
        const int rc = ::poll( fds.data(), static_cast< nfds_t >( n ), static_cast< int >( wait_ms ) );
        if ( rc < 0 )
        {
            if ( errno == EINTR ) continue;
            std::cerr << "standin: poll failed: " << std::strerror( errno ) << std::endl;
            finish( 1, "poll failure" );
            return 1;
        }
        for ( int i = 0; i < n; ++i )
        {
            // an error: a client's port was found closed
            if ( fds[i].revents & ( POLLIN | POLLERR ) ) receive( fds[i].fd );
        }
    }
}

bool
Server::waitingForDone() const
{
    return M_waiting_done || M_players.waitingForDone();
}

void
Server::doneArrived()
{
    if ( ! waitingForDone() ) M_step_at_once = true;
}

void
Server::doStep()
{
    Said announcements;
    M_field.step( announcements );
    M_report.afterStep( M_field );

    if ( M_registered )
    {
        ++M_steps_since_register;
        if ( M_opt.auto_start > 0 && M_steps_since_register >= M_opt.auto_start && M_field.mode() == "before_kick_off" )
        {
            M_field.start( announcements );
        }
    }
    else if ( M_players.hasClients() )
    {
        // without a trainer the players' presence counts towards the kick-off
        ++M_steps_with_clients;
        if ( M_opt.auto_start > 0 && M_steps_with_clients >= M_opt.auto_start && M_field.mode() == "before_kick_off" )
        {
            M_field.start( announcements );
        }
    }
    // the state as the see_global of this cycle shows it, before any fault
    M_game_log.referee( announcements );
    M_game_log.step( M_field );

    if ( M_registered )
    {
        if ( M_opt.silent_after > 0 && ! M_silent && M_steps_since_register > M_opt.silent_after )
        {
            M_silent = true;
            std::cout << "standin: falling silent at cycle " << M_field.cycle() << std::endl;
        }
        // as the real server does, the referee speaks during the step,
        // before the picture of the new cycle goes out
        announce( announcements );
        if ( M_eye )
        {
            // below protocol 7 the real server's whole-field view is "(see T ...)"
            std::string see = M_field.visualMessage( M_version >= 7.0 ? "(see_global" : "(see", M_version );
            if ( M_opt.oversize > 0.0 && M_rng.chance( M_opt.oversize ) && ! M_silent )
            {
                // the same picture, padded beyond any 8192-byte buffer after the ball
                std::string big = see;
                const std::string::size_type ball_end = big.find( ')', big.find( "((b" ) );
                if ( ball_end != std::string::npos )
                {
                    big.insert( ball_end + 1, std::string( 9000, ' ' ) );
                }
                toTrainer( big + '\0' );
            }
            if ( M_rng.chance( M_opt.bad_numbers ) )
            {
                see = corruptNumbers( see, M_rng, 0.1 );
            }
            send( see );
        }
        if ( M_opt.sync && ! M_silent && ! M_field.gameOver() )
        {
            send( "(think)" );
            M_waiting_done = true;
            M_think_deadline = Clock::now() + std::chrono::milliseconds( std::max( 1, M_opt.think_timeout_ms ) );
        }
        injectPerStepFaults();
    }
    else
    {
        // the clients hear the referee whether or not a trainer listens
        M_players.announce( announcements );
    }
    if ( M_players.sendStep( M_opt.sync && ! M_field.gameOver() ) )
    {
        M_think_deadline = Clock::now() + std::chrono::milliseconds( std::max( 1, M_opt.think_timeout_ms ) );
    }

    if ( M_field.gameOver() && ! M_game_over )
    {
        M_game_over = true;
        M_game_over_at = Clock::now();
        M_waiting_done = false;
        std::cout << "standin: time_over at cycle " << M_field.cycle() << std::endl;
    }
    if ( M_record ) M_record.flush();
    M_game_log.flush();
}

void
Server::announce( const Said & said )
{
    M_players.announce( said );
    if ( ! M_ear ) return;
    for ( const Announcement & a : said )
    {
        // the real server's form towards a trainer: the sender before the
        // cycle; the end of the game always reaches the trainer
        send( "(hear referee " + std::to_string( a.cycle ) + ' ' + a.text + ')',
              a.text == "time_over" || a.text == "time_up" );
    }
}

void
Server::clientCommandSaid( const Said & said )
{
    M_game_log.referee( said );
    announce( said );
}

void
Server::receive( const int fd )
{
    char buf[RECV_BUFFER];
    for ( int i = 0; i < DRAIN_LIMIT; ++i )
    {
        sockaddr_in from;
        socklen_t len = sizeof( from );
        std::memset( &from, 0, sizeof( from ) );
        const ssize_t n = ::recvfrom( fd, buf, sizeof( buf ), 0, reinterpret_cast< sockaddr * >( &from ), &len );
        if ( n < 0 && errno == ECONNREFUSED )
        {
            // the client's port is closed; what it sent before is read still
            if ( fd == M_trainer_fd )
                M_trainer_gone = true;
            else
                M_players.portClosed( fd );
            continue;
        }
        if ( n < 0 ) return; // nothing more pending, or an error the next poll reports
        if ( fd == M_init_fd )
        {
            handleInitPort( buf, static_cast< std::size_t >( n ), from );
        }
        else if ( fd == M_trainer_fd )
        {
            handleTrainerPort( buf, static_cast< std::size_t >( n ), from );
        }
        else if ( fd == M_players.fd() )
        {
            M_players.receive( buf, static_cast< std::size_t >( n ), from );
        }
        else if ( ! M_players.receiveAtClient( fd, buf, static_cast< std::size_t >( n ), from ) )
        {
            // a client that left closed its port: nothing more comes from it
            return;
        }
        // the spoofing socket only sends; whatever reaches it is dropped
    }
}

void
Server::record( const std::string & text )
{
    if ( ! M_record ) return;
    M_record << M_field.cycle() << ' ' << M_field.stopped() << ' ' << escape( text ) << '\n';
}

void
Server::handleInitPort( const char * data, const std::size_t size, const sockaddr_in & from )
{
    // the text ends at the first NUL
    const std::string text( data, strnlen( data, size ) );
    if ( ! M_registered || same_peer( from, M_trainer_addr ) ) record( text );

    const bool is_init = starts_with( trim( text ), "(init" );
    if ( M_registered || ! is_init )
    {
        send_datagram( M_init_fd, from,
                       std::string( M_registered && is_init ? "(error already_have_offline_coach)"
                                                            : "(error only_init_allowed_on_init_port)" )
                           + '\0' );
        return;
    }

    double version = 0.0;
    int consumed = -1;
    const std::string t = trim( text );
    if ( std::sscanf( t.c_str(), " ( init ( version %lf ) ) %n", &version, &consumed ) != 1
         || consumed != static_cast< int >( t.size() ) || ! std::isfinite( version ) || version <= 0.0
         || version > 1000.0 )
    {
        send_datagram( M_init_fd, from, std::string( "(error illegal_command_form)" ) + '\0' );
        return;
    }
    registerTrainer( from, version );
}

void
Server::registerTrainer( const sockaddr_in & from, const double version )
{
    M_trainer_fd = open_socket( M_bind_addr, 0 );
    if ( M_trainer_fd >= 0 && ! connect_peer( M_trainer_fd, from ) )
    {
        ::close( M_trainer_fd );
        M_trainer_fd = -1;
    }
    if ( M_trainer_fd < 0 )
    {
        std::cerr << "standin: cannot open a port for the trainer" << std::endl;
        return;
    }
    M_registered = true;
    M_trainer_gone = false;
    M_trainer_addr = from;
    M_version = version;
    M_eye = false;
    M_ear = false;
    M_waiting_done = false;
    M_steps_since_register = 0;
    setCompression( -1 );

    std::cout << "standin: trainer registered from " << address_text( from ) << " version " << formatNumber( version )
              << " port " << local_port( M_trainer_fd ) << std::endl;

    send( "(init ok)", true );

    // below protocol 7 the real server sends no parameter messages at all
    if ( version < 7.0 )
    {
        sendOfferedCompression();
        return;
    }

    std::string server_param = M_params.serverParamMessage( version );
    std::string player_param = M_params.playerParamMessage( version );
    if ( M_opt.bad_params > 0.0 )
    {
        server_param = corruptNumbers( server_param, M_rng, M_opt.bad_params );
        player_param = corruptNumbers( player_param, M_rng, M_opt.bad_params );
    }
    send( server_param );
    send( player_param );
    for ( const PlayerTypeValues & t : M_params.types() )
    {
        std::string msg = M_params.playerTypeMessage( t, version );
        if ( M_opt.bad_params > 0.0 ) msg = corruptNumbers( msg, M_rng, M_opt.bad_params );
        send( msg );
    }
    sendOfferedCompression();
}

void
Server::sendOfferedCompression()
{
    if ( M_opt.offer_compression > 0 )
    {
        // as if the trainer had sent "(compression N)": a way to run
        // compressed traffic against a trainer that never asks for it
        send( "(ok compression " + std::to_string( M_opt.offer_compression ) + ')', true );
        setCompression( M_opt.offer_compression );
    }
}

void
Server::unregisterTrainer( const bool port_closed )
{
    if ( port_closed )
    {
        std::cout << "standin: trainer gone at cycle " << M_field.cycle() << " (its port is closed)" << std::endl;
    }
    else
    {
        std::cout << "standin: trainer left at cycle " << M_field.cycle() << std::endl;
        if ( M_has_held && ! M_silent ) toTrainer( M_held );
    }
    M_has_held = false;
    M_held.clear();
    ::close( M_trainer_fd );
    M_trainer_fd = -1;
    M_registered = false;
    M_trainer_gone = false;
    M_eye = false;
    M_ear = false;
    setCompression( -1 );
    if ( M_waiting_done )
    {
        // the step waited for this one's "(done)" too
        M_waiting_done = false;
        doneArrived();
    }
}

void
Server::trainerGone()
{
    M_trainer_gone = false;
    if ( ! M_registered ) return;
    receive( M_trainer_fd ); // what came before it went, a "(bye)" among it
    if ( M_registered ) unregisterTrainer( true );
}

void
Server::toTrainer( const std::string & payload )
{
    if ( ! send_datagram( M_trainer_fd, M_trainer_addr, payload ) ) M_trainer_gone = true;
}

void
Server::handleTrainerPort( const char * data, const std::size_t size, const sockaddr_in & from )
{
    if ( ! M_registered ) return;
    if ( ! same_peer( from, M_trainer_addr ) )
    {
        // a client port answers only its own client
        if ( M_ignored++ < 10 )
        {
            std::cerr << "standin: ignored a datagram from " << address_text( from ) << std::endl;
        }
        return;
    }

    const bool compressed = M_inflater && size > 0 && ( M_inflate_started || data[0] != '(' );
    if ( M_rng.chance( M_opt.drop_in ) )
    {
        // lost on the way in: never handled, only recorded
        record( compressed ? "<dropped " + std::to_string( size ) + " bytes>"
                           : "<dropped> " + std::string( data, strnlen( data, size ) ) );
        return;
    }

    std::string text;
    if ( compressed )
    {
        // Commands sent before the trainer saw "(ok compression N)" still
        // come as plain text; once a compressed one arrived, all are compressed.
        std::string plain;
        if ( ! M_inflater->decompress( data, size, plain ) )
        {
            record( std::string( "<undecodable " ) + std::to_string( size ) + " bytes>" );
            send( "(error illegal_command_form)" );
            return;
        }
        M_inflate_started = true;
        text.assign( plain.c_str(), strnlen( plain.c_str(), plain.size() ) );
    }
    else
    {
        text.assign( data, strnlen( data, size ) );
    }
    record( text );
    dispatch( text );
}

void
Server::setCompression( const int level )
{
    M_compression = level;
    M_inflate_started = false;
    if ( level >= 0 )
    {
        M_deflater.reset( new Deflater( level ) );
        M_inflater.reset( new Inflater() );
    }
    else
    {
        M_deflater.reset();
        M_inflater.reset();
    }
}

void
Server::dispatch( const std::string & raw )
{
    const std::string text = trim( raw );
    if ( text.size() < 2 || text.front() != '(' || text.back() != ')' )
    {
        send( "(error illegal_command_form)" );
        return;
    }
    const std::string inner = text.substr( 1, text.size() - 2 );
    const std::string::size_type kw_end = inner.find_first_of( " \t()" );
    const std::string keyword = inner.substr( 0, kw_end );
    const std::string rest = ( kw_end == std::string::npos ) ? std::string() : trim( inner.substr( kw_end ) );
    Said announcements;

    if ( keyword == "eye" || keyword == "ear" )
    {
        if ( rest != "on" && rest != "off" )
        {
            send( "(error illegal_command_form)" );
            return;
        }
        ( keyword == "eye" ? M_eye : M_ear ) = ( rest == "on" );
        send( "(ok " + keyword + ' ' + rest + ')' );
    }
    else if ( keyword == "move" )
    {
        const std::string reply = commandMove( rest );
        send( reply );
        if ( reply == "(ok move)" ) M_game_log.trainer( M_field, text );
    }
    else if ( keyword == "change_mode" )
    {
        const std::vector< std::string > args = split( rest );
        if ( args.size() != 1 || rest.find_first_of( "()" ) != std::string::npos )
        {
            send( "(error illegal_command_form)" );
        }
        else if ( ! Referee::isKnownMode( args[0] ) )
        {
            send( "(error illegal_mode)" );
        }
        else
        {
            M_field.changeMode( args[0], announcements );
            M_game_log.referee( announcements );
            M_game_log.trainer( M_field, text );
            announce( announcements );
            send( "(ok change_mode)" );
            if ( M_field.gameOver() && ! M_game_over )
            {
                M_game_over = true;
                M_game_over_at = Clock::now();
                M_waiting_done = false;
                std::cout << "standin: time_over at cycle " << M_field.cycle() << std::endl;
            }
        }
    }
    else if ( keyword == "recover" || keyword == "start" || keyword == "look" || keyword == "check_ball"
              || keyword == "team_names" )
    {
        if ( ! rest.empty() )
        {
            send( "(error illegal_command_form)" );
        }
        else if ( keyword == "recover" )
        {
            // the stand-in's own players are always rested, the clients'
            // players rest now; the server ends this reply with a newline
            M_field.recoverClients();
            send( "(ok recover)\n" );
        }
        else if ( keyword == "start" )
        {
            const bool kick_off = ( M_field.mode() == "before_kick_off" );
            M_field.start( announcements );
            if ( kick_off )
            {
                M_game_log.referee( announcements );
                M_game_log.trainer( M_field, text );
            }
            announce( announcements );
            send( "(ok start)" );
        }
        else if ( keyword == "look" )
        {
            send( M_field.visualMessage( "(ok look", M_version ) );
        }
        else if ( keyword == "check_ball" )
        {
            send( "(ok check_ball " + std::to_string( M_field.cycle() ) + ' ' + M_field.ballStatus() + ')' );
        }
        else
        {
            const FieldConfig & c = M_field.config();
            std::string reply = "(ok team_names";
            if ( c.left_size > 0 ) reply += " (team l " + c.left_name + ')';
            if ( c.right_size > 0 ) reply += " (team r " + c.right_name + ')';
            send( reply + ")\n" ); // with the server's newline
        }
    }
    else if ( keyword == "say" )
    {
        if ( rest.empty() )
        {
            send( "(error illegal_command_form)" );
        }
        else
        {
            // with the ear on, the trainer hears itself as the referee
            const std::string cycle = std::to_string( M_field.cycle() );
            if ( M_ear )
            {
                send( M_version >= 7.0 ? "(hear " + cycle + " referee \"" + rest + "\")"
                                       : "(hear referee " + cycle + ' ' + rest + ')' );
            }
            // and so do the clients
            M_players.trainerSaid( rest );
            send( "(ok say)" );
        }
    }
    else if ( keyword == "change_player_type" )
    {
        const std::string reply = commandChangePlayerType( rest );
        send( reply );
        if ( starts_with( reply, "(ok " ) )
        {
            M_game_log.trainer( M_field, text );
            // the clients are told of the substitution: their teammates with the type
            const std::vector< std::string > args = split( rest );
            const char side = args[0] == M_field.config().left_name ? 'l' : 'r';
            M_players.tell( "(change_player_type " + args[1] + ' ' + args[2] + ')', side,
                            "(change_player_type " + args[1] + ')' );
        }
    }
    else if ( keyword == "compression" )
    {
        // as the server: up to 9; 0 deflates without compressing, below 0 is plain text
        int level = -1;
        const std::vector< std::string > args = split( rest );
        if ( args.size() != 1 || ! to_int( args[0], &level ) || level > 9 )
        {
            send( "(error illegal_command_form)" );
            return;
        }
        // the reply still travels the old way; the new framing starts after it
        send( "(ok compression " + std::to_string( level ) + ')' );
        setCompression( level );
    }
    else if ( keyword == "done" )
    {
        if ( M_waiting_done )
        {
            // the trainer has answered: the next cycle begins at once, or
            // once the clients have answered as well
            M_waiting_done = false;
            doneArrived();
        }
    }
    else if ( keyword == "bye" )
    {
        unregisterTrainer( false );
    }
    else if ( keyword == "init" )
    {
        send( "(error illegal_command_form)" );
    }
    else
    {
        send( "(error unknown_command)" );
    }
}

std::string
Server::commandMove( const std::string & rest )
{
    // "(ball) x y [dir vx vy]" or "(player TEAM UNUM) x y [body [vx vy]]"
    if ( rest.empty() || rest.front() != '(' ) return "(error illegal_command_form)";
    const std::string::size_type close = rest.find( ')' );
    if ( close == std::string::npos ) return "(error illegal_command_form)";
    const std::vector< std::string > object = split( rest.substr( 1, close - 1 ) );
    const std::string tail = rest.substr( close + 1 );
    if ( tail.find_first_of( "()" ) != std::string::npos ) return "(error illegal_command_form)";

    std::vector< double > v;
    for ( const std::string & token : split( tail ) )
    {
        double d = 0.0;
        if ( ! to_double( token, &d ) ) return "(error illegal_command_form)";
        v.push_back( d );
    }

    if ( object.size() == 1 && object[0] == "ball" )
    {
        if ( v.size() != 2 && v.size() != 3 && v.size() != 5 ) return "(error illegal_command_form)";
        const bool with_vel = v.size() == 5;
        M_field.moveBall( v[0], v[1], with_vel, with_vel ? v[3] : 0.0, with_vel ? v[4] : 0.0 );
        M_report.ballMove( M_field.cycle(), M_field.ballPos(), M_field.ballVel() );
        return "(ok move)";
    }

    int unum = 0;
    if ( object.size() != 3 || object[0] != "player" || ! to_int( object[2], &unum ) )
    {
        return "(error illegal_object_form)";
    }
    if ( v.size() != 2 && v.size() != 3 && v.size() != 5 ) return "(error illegal_command_form)";
    const Field::MoveResult r =
        M_field.movePlayer( object[1], unum, v[0], v[1], v.size() >= 3, v.size() >= 3 ? v[2] : 0.0, v.size() == 5,
                            v.size() == 5 ? v[3] : 0.0, v.size() == 5 ? v[4] : 0.0 );
    if ( r != Field::MOVE_OK ) return "(error illegal_object_form)";
    for ( const Player & p : M_field.players() )
    {
        if ( p.unum == unum
             && ( p.side == 'l' ? M_field.config().left_name : M_field.config().right_name ) == object[1] )
        {
            M_report.playerMove( M_field.cycle(), p.side, p.unum, p.pos );
            break;
        }
    }
    return "(ok move)";
}

std::string
Server::commandChangePlayerType( const std::string & rest )
{
    const std::vector< std::string > args = split( rest );
    int unum = 0;
    int type = 0;
    if ( args.size() != 3 || ! to_int( args[1], &unum ) || ! to_int( args[2], &type ) )
    {
        return "(error illegal_command_form)";
    }
    if ( type < 0 || type >= M_params.typeCount() ) return "(error out_of_range_player_type)";
    switch ( M_field.changePlayerType( args[0], unum, type ) )
    {
    case Field::MOVE_NO_TEAM: return "(warning no_team_found)";
    case Field::MOVE_NO_PLAYER: return "(warning no_such_player)";
    default: break;
    }
    return "(ok change_player_type " + args[0] + ' ' + std::to_string( unum ) + ' ' + std::to_string( type ) + ')';
}

void
Server::send( const std::string & text, const bool reliable )
{
    if ( ! M_registered || M_silent ) return;
    std::string payload = text;
    payload += '\0';
    if ( M_deflater )
    {
        std::string packed;
        if ( ! M_deflater->compress( payload, packed ) ) return;
        payload.swap( packed );
    }
    else if ( ! reliable && M_rng.chance( M_opt.truncate ) && text.size() > 1 )
    {
        // a cut copy goes first: a prefix, with or without its NUL
        const std::size_t cut = 1 + static_cast< std::size_t >( M_rng.below( static_cast< int >( text.size() - 1 ) ) );
        std::string piece = text.substr( 0, cut );
        if ( M_rng.chance( 0.5 ) ) piece += '\0';
        toTrainer( piece );
    }
    wire( payload, reliable );
}

void
Server::wire( const std::string & payload, const bool reliable )
{
    if ( ! reliable )
    {
        if ( M_rng.chance( M_opt.drop ) ) return;
        if ( ! M_has_held && M_rng.chance( M_opt.reorder ) )
        {
            // sent after the next datagram
            M_held = payload;
            M_has_held = true;
            return;
        }
    }
    const int copies = ( ! reliable && M_rng.chance( M_opt.duplicate ) ) ? 2 : 1;
    for ( int i = 0; i < copies; ++i ) toTrainer( payload );
    if ( M_has_held )
    {
        toTrainer( M_held );
        M_has_held = false;
        M_held.clear();
    }
}

std::string
Server::garbage()
{
    const std::string cycle = std::to_string( M_field.cycle() );
    switch ( M_rng.below( 10 ) )
    {
    case 0:
    {
        std::string bytes( 1 + M_rng.below( 64 ), '\0' );
        for ( char & c : bytes ) c = static_cast< char >( M_rng.below( 256 ) );
        return bytes;
    }
    case 1: return std::string( "(see_global " ) + cycle + " ((g r) 52.5 0) ((g l" + '\0';
    case 2: return "(hear " + cycle + " referee"; // no NUL, no closing
    case 3: return std::string( 200, '(' ) + '\0';
    case 4:
        return std::string( "(see_global -99999999999999999999999 ((g r) 52.5 0) ((g l) -52.5 0) ((b) 1e999 nan)" )
               + '\0';
    case 5: return std::string( "" );
    case 6: return std::string( "(server_param (ball_decay" ) + '\0';
    case 7: return std::string( "(hear (referee) " ) + cycle + " \"play_on)" + '\0';
    case 8: return std::string( "(player_type (id 99999999999)(player_speed_max" ) + '\0';
    default: return std::string( "))))(((( \x01\x02\xff" ) + '\0';
    }
}

void
Server::injectPerStepFaults()
{
    if ( M_silent ) return;
    if ( M_rng.chance( M_opt.garbage ) )
    {
        toTrainer( garbage() );
    }
    if ( M_spoof_fd >= 0 && M_rng.chance( M_opt.spoof ) )
    {
        std::string text;
        const std::string cycle = std::to_string( M_field.cycle() );
        if ( ! M_opt.spoof_texts.empty() )
        {
            text = M_opt.spoof_texts[M_spoof_index++ % M_opt.spoof_texts.size()];
        }
        else
        {
            // a stranger's lies: the game is over, the ball is at someone's feet, ...
            const std::string fake_see =
                M_version >= 7.0
                    ? "(see_global " + cycle + " ((g r) 52.5 0) ((g l) -52.5 0) ((b) 30 30 0 0) ((p \""
                          + M_field.config().left_name + "\" 1) 30 30.5 0 0 0 0))"
                    : "(see " + cycle + " ((goal r) 52.5 0) ((goal l) -52.5 0) ((ball) 30 30 0 0) ((player "
                          + M_field.config().left_name + " 1) 30 30.5 0 0 0 0))";
            const std::string lies[] = { "(hear referee " + cycle + " time_over)", fake_see, "(init ok)", "(think)",
                                         "(ok compression 1)" };
            text = lies[M_spoof_index++ % 5];
        }
        send_datagram( M_spoof_fd, M_trainer_addr, text + '\0' );
    }
}

void
Server::finish( const int status, const std::string & reason )
{
    if ( M_has_held && M_registered && ! M_silent )
    {
        toTrainer( M_held );
        M_has_held = false;
    }
    if ( M_record ) M_record.flush();
    M_game_log.flush();

    M_report.printSummary( std::cout, M_field );
    if ( ! M_opt.svg_path.empty() )
    {
        if ( M_report.writeSvg( M_opt.svg_path, M_field ) )
        {
            std::cout << "standin: svg " << M_opt.svg_path << '\n';
        }
        else
        {
            std::cerr << "standin: cannot write the picture [" << M_opt.svg_path << "]" << std::endl;
        }
    }
    std::cout << "standin: exit " << status << " (" << reason << ")" << std::endl;
}

} // namespace standin
