// -*-c++-*-

/*!
  \file trainer_agent.cpp
  \brief The trainer: lifecycle, time keeping, message analysis and commands.
*/

#include "trainer_agent.h"

#include "trainer_command.h"

#include <vesk/client/basic_client.h>
#include <vesk/param/cmd_line_parser.h>
#include <vesk/param/conf_file_parser.h>
#include <vesk/param/param_map.h>
#include <vesk/simparam/player_param.h>
#include <vesk/simparam/player_type.h>
#include <vesk/simparam/server_param.h>
#include <vesk/world/global_visual_sensor.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <limits>
#include <locale>
#include <streambuf>

namespace vesk {

/*!
  \class CommandText
  \brief the text of the command being sent: one stream and one buffer,
  reused for every command.  The buffer keeps its capacity, so after the
  first commands formatting allocates nothing.
*/
class CommandText : private std::streambuf {
private:
    std::string M_text;
    std::ostream M_stream;
    bool M_imbued; //!< a command gave the stream another locale

public:
    CommandText()
        : M_stream( this ),
          M_imbued( false )
      {
          M_text.reserve( 256 );
          M_stream.imbue( std::locale::classic() );
          M_stream.register_callback( &CommandText::onEvent, 0 );
      }

    /*!
      \brief empties the text and gives the stream the state of a fresh
      one in the classic locale, whatever the last command did to it.
    */
    std::ostream & start()
      {
          M_text.clear();
          M_stream.clear();
          M_stream.flags( std::ios_base::dec | std::ios_base::skipws );
          M_stream.precision( 6 );
          M_stream.width( 0 );
          M_stream.fill( ' ' );
          if ( M_imbued )
          {
              M_stream.imbue( std::locale::classic() );
              M_imbued = false;
          }
          return M_stream;
      }

    const std::string & text() const { return M_text; }

private:
    //! notes a change of locale, so that start() need not compare locales
    static void onEvent( std::ios_base::event ev, std::ios_base & ios, int )
      {
          if ( ev == std::ios_base::imbue_event )
          {
              std::streambuf * buf = static_cast< std::ios & >( ios ).rdbuf();
              static_cast< CommandText * >( buf )->M_imbued = true;
          }
      }

    int_type overflow( int_type c ) override
      {
          if ( ! traits_type::eq_int_type( c, traits_type::eof() ) )
          {
              M_text.push_back( traits_type::to_char_type( c ) );
          }
          return traits_type::not_eof( c );
      }

    std::streamsize xsputn( const char * s, std::streamsize n ) override
      {
          M_text.append( s, static_cast< std::size_t >( n ) );
          return n;
      }
};

/*!
  \class TrainerAgentImpl
  \brief the agent's private record: time, think flag, play mode, sensor.
*/
class TrainerAgentImpl {
public:
    bool think_received;
    bool server_cycle_stopped;
    bool registered;              //!< "(init ok)" has arrived
    std::string registration_failure; //!< why registration failed, if it did
    std::deque< std::string > said; //!< the last texts this trainer said

    //! the most recent said texts remembered (the drill says one text)
    static constexpr std::size_t MAX_SAID = 16;
    GameTime last_decision_time;
    GameTime current_time;
    GameMode game_mode;
    GlobalVisualSensor visual_sensor;
    //! the time of the last see_global the world model took over; the
    //! world model's own time also moves with play-mode changes
    GameTime world_see_time;
    CommandText command_text;

    TrainerAgentImpl()
        : think_received( false ),
          server_cycle_stopped( true ),
          registered( false ),
          last_decision_time( -1, 0 ),
          current_time( 0, 0 ),
          world_see_time( -1, 0 )
      { }

    void updateCurrentTime( const long new_cycle, const bool by_see_global );
    void updateServerStatus();
};

void
TrainerAgentImpl::updateCurrentTime( const long new_cycle, const bool by_see_global )
{
    if ( ! server_cycle_stopped )
    {
        current_time.assign( new_cycle, 0 );
        return;
    }

    if ( new_cycle != current_time.cycle() )
    {
        // the successor test must not step past the largest cycle a
        // message can carry: nothing follows it
        const bool successor = ( current_time.cycle() < std::numeric_limits< long >::max()
                                 && new_cycle == current_time.cycle() + 1 );
        if ( ! successor )
        {
            std::cerr << "trainer: server cycle stopped mode:"
                      << " previous server time is incorrect?? "
                      << current_time << " -> " << new_cycle << std::endl;
        }
        current_time.assign( new_cycle, 0 );
    }
    else if ( by_see_global )
    {
        current_time.addStopped( 1 );
    }
}

void
TrainerAgentImpl::updateServerStatus()
{
    server_cycle_stopped = game_mode.isServerCycleStoppedMode();
}

namespace {

//! true when msg begins with the literal prefix
template < std::size_t N >
inline
bool
starts_with( const char * msg, const char ( &prefix )[N] )
{
    return std::strncmp( msg, prefix, N - 1 ) == 0;
}

/*!
  os.write( text, n ), straight into the stream's buffer when the stream
  has nothing else to do first (a good state, no tied stream to flush, no
  unit buffering): the command log writes three pieces per command.
*/
void
put( std::ostream & os, const char * text, const std::size_t n )
{
    const std::streamsize len = static_cast< std::streamsize >( n );
    if ( os.good()
         && ! os.tie()
         && ! ( os.flags() & std::ios_base::unitbuf ) )
    {
        if ( os.rdbuf()->sputn( text, len ) != len )
        {
            os.setstate( std::ios_base::badbit );
        }
    }
    else
    {
        os.write( text, len );
    }
}

//! "trainer: [cycle, stopped] recv MESSAGE", the log line of a reply
void
log_recv( std::ostream & os, const GameTime & time, const char * msg )
{
    os << "trainer: " << time << " recv " << msg << '\n';
}

} // namespace

TrainerAgent::TrainerAgent()
    : M_impl( new TrainerAgentImpl ),
      M_command_log( &std::cout ),
      M_reply_log( &std::cout )
{
    M_world.init( NEUTRAL );
}

TrainerAgent::~TrainerAgent() = default;

const GlobalVisualSensor &
TrainerAgent::visualSensor() const
{
    return M_impl->visual_sensor;
}

const GameTime &
TrainerAgent::currentTime() const
{
    return M_impl->current_time;
}

const GameTime &
TrainerAgent::lastDecisionTime() const
{
    return M_impl->last_decision_time;
}

const GameMode &
TrainerAgent::gameMode() const
{
    return M_impl->game_mode;
}

bool
TrainerAgent::isRegistered() const
{
    return M_impl->registered;
}

const std::string &
TrainerAgent::registrationFailure() const
{
    return M_impl->registration_failure;
}

void
TrainerAgent::giveUpRegistration( const std::string & reason )
{
    M_impl->registration_failure = reason;
    std::cerr << "trainer: ***ERROR*** " << reason << std::endl;
    if ( M_client )
    {
        M_client->setServerAlive( false );
    }
}

bool
TrainerAgent::initImpl( CmdLineParser & cmd_parser )
{
    bool help = false;
    std::string trainer_config_file;

    ParamMap system_param_map( "System options" );
    system_param_map.registrar()
        ( "help", "", BoolSwitch( &help ), "print help message." )
        ( "trainer-config", "", &trainer_config_file, "specifies trainer config file." );

    ParamMap trainer_param_map( "Trainer options" );
    M_config.createParamMap( trainer_param_map );

    ParamMap * const scenario_param_map = scenarioOptions();

    cmd_parser.parse( system_param_map );

    if ( help )
    {
        system_param_map.printHelp( std::cout );
        trainer_param_map.printHelp( std::cout );
        if ( scenario_param_map )
        {
            scenario_param_map->printHelp( std::cout );
        }
        if ( M_client )
        {
            M_client->setServerAlive( false );
        }
        return false;
    }

    if ( ! trainer_config_file.empty() )
    {
        ConfFileParser conf_parser( trainer_config_file, ":=" );
        if ( scenario_param_map )
        {
            // one reading of the file for both groups
            ParamMap file_param_map;
            file_param_map.add( trainer_param_map ).add( *scenario_param_map );
            conf_parser.parse( file_param_map );
        }
        else
        {
            conf_parser.parse( trainer_param_map );
        }
    }

    cmd_parser.parse( trainer_param_map );
    if ( scenario_param_map )
    {
        cmd_parser.parse( *scenario_param_map );
    }

    // every group has had its turn: what is left (apart from positional
    // arguments) nobody knows
    if ( cmd_parser.remainingArguments().size() != cmd_parser.positionalArguments().size() )
    {
        std::cerr << "trainer: ***WARNING*** detected invalid options: ";
        cmd_parser.print( std::cerr );
        std::cerr << std::endl;
    }

    return true;
}

bool
TrainerAgent::handleStart()
{
    if ( ! M_client )
    {
        return false;
    }

    if ( M_config.host().empty() )
    {
        M_impl->registration_failure = "server host name is empty";
        std::cerr << "trainer: ***ERROR*** server host name is empty" << std::endl;
        M_client->setServerAlive( false );
        return false;
    }

    const long interval = ServerParam::instance().simulatorStep();
    if ( ! M_client->connectTo( M_config.host().c_str(), M_config.port(), interval ) )
    {
        M_impl->registration_failure = "failed to connect.";
        std::cerr << "trainer: ***ERROR*** failed to connect." << std::endl;
        M_client->setServerAlive( false );
        return false;
    }

    sendInitCommand();
    flushLogs();
    return true;
}

void
TrainerAgent::sendInitCommand()
{
    if ( ! M_client->isServerAlive() )
    {
        std::cerr << "trainer: server is not alive" << std::endl;
        return;
    }

    if ( sendCommand( TrainerInitCommand( M_config.version() ) ) )
    {
        std::cerr << "trainer: send init" << std::endl;
    }
    else
    {
        M_impl->registration_failure = "failed to send the init command";
        std::cerr << "trainer: Failed to init...\nExit." << std::endl;
        M_client->setServerAlive( false );
    }
}

void
TrainerAgent::handleMessage()
{
    if ( ! M_client )
    {
        std::cerr << "TrainerAgent::handleMessage(). Client is not registered." << std::endl;
        return;
    }

    while ( M_client->recvMessage() > 0 )
    {
        parse( M_client->message().c_str() );
    }

    if ( M_impl->think_received )
    {
        action();
    }
    else if ( ServerParam::instance().synchMode() )
    {
        // in synchronous mode the trainer acts only on a think request
    }
    else if ( M_impl->last_decision_time == M_impl->current_time )
    {
        // already acted at this time
    }
    else if ( M_impl->visual_sensor.time() == M_impl->current_time )
    {
        action();
    }

    flushLogs();
}

void
TrainerAgent::action()
{
    if ( M_impl->last_decision_time != M_impl->current_time )
    {
        actionImpl();
        M_impl->last_decision_time = M_impl->current_time;
    }

    if ( M_impl->think_received )
    {
        sendCommand( TrainerDoneCommand() );
        M_impl->think_received = false;
    }
}

void
TrainerAgent::handleTimeout( const int, const int waited_msec )
{
    if ( ! M_client )
    {
        std::cerr << "TrainerAgent::handleTimeout(). Client is not registered." << std::endl;
        return;
    }

    if ( waited_msec > M_config.serverWaitSeconds() * 1000L )
    {
        if ( ! M_impl->registered
             && M_impl->registration_failure.empty()
             && M_client->isServerAlive() )
        {
            // nobody ever answered the init command
            giveUpRegistration( "no reply from " + M_config.host() + ":"
                                + std::to_string( M_config.port() ) + " within "
                                + std::to_string( M_config.serverWaitSeconds() ) + " s" );
        }
        M_client->setServerAlive( false );
    }
}

void
TrainerAgent::handleExit()
{
    finalize();
}

void
TrainerAgent::finalize()
{
    if ( M_client && M_client->isServerAlive() )
    {
        sendByeCommand();
    }
    flushLogs();
    std::cerr << "trainer: finished." << std::endl;
}

void
TrainerAgent::flushLogs()
{
    if ( M_command_log )
    {
        M_command_log->flush();
    }
    if ( M_reply_log && M_reply_log != M_command_log )
    {
        M_reply_log->flush();
    }
}

void
TrainerAgent::sendByeCommand()
{
    if ( M_client )
    {
        M_client->setServerAlive( false );
    }
}

//
// message dispatch and analysis
//

void
TrainerAgent::parse( const char * msg )
{
    if ( starts_with( msg, "(see_global " )
         || starts_with( msg, "(see " ) )
    {
        // below protocol 7 the server's whole-field view is "(see T ...)"
        analyzeSeeGlobal( msg );
    }
    else if ( starts_with( msg, "(hear " ) )
    {
        analyzeHear( msg );
    }
    else if ( starts_with( msg, "(think)" ) )
    {
        M_impl->think_received = true;
    }
    else if ( starts_with( msg, "(change_player_type " ) )
    {
        analyzeChangePlayerType( msg );
    }
    else if ( starts_with( msg, "(player_type " ) )
    {
        analyzePlayerType( msg );
    }
    else if ( starts_with( msg, "(player_param " ) )
    {
        analyzePlayerParam( msg );
    }
    else if ( starts_with( msg, "(server_param " ) )
    {
        analyzeServerParam( msg );
    }
    else if ( starts_with( msg, "(ok " ) )
    {
        analyzeOK( msg );
        onReply( msg );
    }
    else if ( starts_with( msg, "(error " ) )
    {
        analyzeError( msg );
        onReply( msg );
    }
    else if ( starts_with( msg, "(warning " ) )
    {
        analyzeWarning( msg );
        onReply( msg );
    }
    else if ( starts_with( msg, "(score " ) )
    {
        std::cerr << "trainer: " << M_impl->current_time
                  << " recv score " << msg << std::endl;
    }
    else if ( starts_with( msg, "(init " )
              || starts_with( msg, "(reconnect " ) )
    {
        analyzeInit( msg );
    }
    else
    {
        std::cerr << "trainer:" << M_impl->current_time
                  << " received unsupported Message : [" << msg << "]" << std::endl;
    }
}

void
TrainerAgent::analyzeSeeGlobal( const char * msg )
{
    if ( ! analyzeCycle( msg, true ) )
    {
        return;
    }

    M_impl->visual_sensor.parse( msg, M_config.version(), M_impl->current_time );

    // Once per time.  A referee message of this cycle that came first has
    // already moved the world model's time to it (it stamps the play
    // mode), so the world model's time cannot tell whether the picture of
    // this cycle was taken; the time of the last picture taken can.
    if ( M_impl->visual_sensor.time() == M_impl->current_time
         && M_impl->world_see_time != M_impl->current_time )
    {
        M_impl->world_see_time = M_impl->current_time;
        M_world.updateAfterSeeGlobal( M_impl->visual_sensor, M_impl->current_time );
        onSeeGlobal();
    }
}

bool
TrainerAgent::analyzeCycle( const char * msg, const bool by_see_global )
{
    char id[16];
    long cycle = 0;

    if ( std::sscanf( msg, "(%15s %ld ", id, &cycle ) == 2
         || std::sscanf( msg, "(hear (%15[^()]) %ld ", id, &cycle ) == 2
         || std::sscanf( msg, "(hear %15s %ld ", id, &cycle ) == 2 )
    {
        M_impl->updateCurrentTime( cycle, by_see_global );
        return true;
    }

    std::cerr << "trainer: time parse error msg=[" << msg << "]" << std::endl;
    return false;
}

void
TrainerAgent::analyzeHear( const char * msg )
{
    if ( ! analyzeCycle( msg, false ) )
    {
        return;
    }

    char sender[32];
    long cycle = 0;

    if ( std::sscanf( msg, "(hear %ld %31s ", &cycle, sender ) != 2
         && std::sscanf( msg, "(hear (%31[^()]) %ld ", sender, &cycle ) != 2
         && std::sscanf( msg, "(hear %31s %ld ", sender, &cycle ) != 2 )
    {
        std::cerr << "trainer: " << M_impl->current_time
                  << " *** ERROR *** failed to parse hear sender. [" << msg << std::endl;
        return;
    }

    if ( std::strcmp( sender, "referee" ) == 0 )
    {
        analyzeHearReferee( msg );
    }
}

void
TrainerAgent::analyzeHearReferee( const char * msg )
{
    char mode[512];
    long cycle = 0;

    if ( std::sscanf( msg, "(hear %ld referee %511[^)]", &cycle, mode ) != 2
         && std::sscanf( msg, "(hear referee %ld %511[^)]", &cycle, mode ) != 2 )
    {
        std::cerr << "trainer: " << M_impl->current_time
                  << " playmode scan error. " << msg << std::endl;
        return;
    }

    // The server sends what a trainer says to the trainers that listen, as
    // heard from the referee: quoted from protocol 7 on, bare below it.
    // Such an echo is no announcement of the referee.
    if ( mode[0] == '"'
         || std::find( M_impl->said.begin(), M_impl->said.end(), mode ) != M_impl->said.end() )
    {
        return;
    }

    if ( ! M_impl->game_mode.update( mode, M_impl->current_time ) )
    {
        // not a play mode: a card, a notice, or a text this trainer does
        // not know (then it may be missing a change of the server's clock,
        // so it says so)
        RefereeCard card;
        if ( parseRefereeCard( mode, &card ) )
        {
            M_world.addCard( card );
        }
        else if ( ! isRefereeNotice( mode ) )
        {
            std::cerr << "trainer: " << M_impl->current_time
                      << " ***WARNING*** unknown referee message [" << mode << "]" << std::endl;
        }
        return;
    }

    M_impl->updateServerStatus();

    if ( M_impl->game_mode.isGameEndMode() )
    {
        sendByeCommand();
        return;
    }

    M_world.updatePlayMode( M_impl->game_mode, M_impl->current_time );
}

void
TrainerAgent::analyzeHearPlayer( const char * )
{
    // player messages are not analysed
}

void
TrainerAgent::analyzeChangePlayerType( const char * msg )
{
    char name[32];
    int unum = -1;
    int type = -1;

    if ( std::sscanf( msg, "(ok change_player_type %31[^ ] %d %d)", name, &unum, &type ) != 3 )
    {
        std::cerr << "trainer: " << M_impl->current_time
                  << " ***ERROR*** parse error. " << msg << std::endl;
        return;
    }

    if ( M_world.teamNameLeft() == name )
    {
        M_world.setPlayerType( LEFT, unum, type );
    }
    else if ( M_world.teamNameRight() == name )
    {
        M_world.setPlayerType( RIGHT, unum, type );
    }
    else if ( M_world.teamNameLeft().empty() )
    {
        M_world.setTeamName( LEFT, name );
        M_world.setPlayerType( LEFT, unum, type );
    }
    else if ( M_world.teamNameRight().empty() )
    {
        M_world.setTeamName( RIGHT, name );
        M_world.setPlayerType( RIGHT, unum, type );
    }
}

void
TrainerAgent::analyzePlayerType( const char * msg )
{
    PlayerTypeSet::instance().insert( PlayerType( ServerParam::instance(), msg, M_config.version() ) );
}

void
TrainerAgent::analyzePlayerParam( const char * msg )
{
    PlayerParam::instance().parse( msg, M_config.version() );
    // the player types that follow are those the server announces here
    PlayerTypeSet::instance().setTypeCount( PlayerParam::instance().playerTypes() );
}

void
TrainerAgent::analyzeServerParam( const char * msg )
{
    ServerParam & param = ServerParam::instance();
    param.parse( msg, M_config.version() );

    if ( param.slowDownFactor() != 1 && M_client )
    {
        const long interval = static_cast< long >( param.simulatorStep() )
            * static_cast< long >( param.slowDownFactor() );
        M_client->setIntervalMSec( interval );
    }
}

void
TrainerAgent::analyzeOK( const char * msg )
{
    if ( starts_with( msg, "(ok look " ) )
    {
        if ( M_reply_log )
        {
            log_recv( *M_reply_log, M_impl->current_time, "(ok look ..." );
        }
    }
    else if ( starts_with( msg, "(ok check_ball " ) )
    {
        if ( M_reply_log )
        {
            log_recv( *M_reply_log, M_impl->current_time, "(ok check_ball ..." );
        }
    }
    else if ( starts_with( msg, "(ok compression " ) )
    {
        int level = 0;
        if ( std::sscanf( msg, "(ok compression %d)", &level ) == 1 )
        {
            std::cerr << "trainer: " << M_impl->current_time
                      << " set compression level " << level << std::endl;
            if ( M_client )
            {
                M_client->setCompressionLevel( level );
            }
        }
    }
    else if ( starts_with( msg, "(ok team_names " ) )
    {
        logReply( msg );
        analyzeTeamNames( msg );
    }
    else if ( starts_with( msg, "(ok change_player_type " ) )
    {
        // the server's answer to our change_player_type command carries
        // team, number and type: the world model learns the type from it
        logReply( msg );
        analyzeChangePlayerType( msg );
    }
    else
    {
        // eye, ear and every other reply are only logged
        logReply( msg );
    }
}

void
TrainerAgent::analyzeTeamNames( const char * msg )
{
    char left[32];
    char right[32];

    const int n = std::sscanf( msg, "(ok team_names (team l %31[^)]) (team r %31[^)]))", left, right );
    if ( n == 2 )
    {
        M_world.setTeamName( LEFT, left );
        M_world.setTeamName( RIGHT, right );
    }
    else if ( n == 1 )
    {
        M_world.setTeamName( LEFT, left );
    }
}

void
TrainerAgent::logReply( const char * msg )
{
    if ( M_reply_log )
    {
        log_recv( *M_reply_log, M_impl->current_time, msg );
    }
}

void
TrainerAgent::analyzeError( const char * msg )
{
    if ( ! M_impl->registered
         && M_impl->registration_failure.empty() )
    {
        // the only command sent so far is init: the server refuses this
        // trainer ("(error already_have_offline_coach)",
        // "(error connected_offline_coach_without_coach_mode)",
        // "(error illegal_client_version)" ...)
        giveUpRegistration( "the server refused the trainer: " + std::string( msg ) );
        return;
    }
    log_recv( std::cerr, M_impl->current_time, msg );
}

void
TrainerAgent::analyzeWarning( const char * msg )
{
    log_recv( std::cerr, M_impl->current_time, msg );
}

void
TrainerAgent::analyzeInit( const char * msg )
{
    if ( starts_with( msg, "(init ok)" ) )
    {
        M_impl->registered = true;
        M_impl->registration_failure.clear();
        if ( M_config.useEye() )
        {
            doEye( true );
        }
        if ( M_config.useEar() )
        {
            doEar( true );
        }
        if ( M_client )
        {
            M_client->setIntervalMSec( ServerParam::instance().simulatorStep() );
        }
        return;
    }

    std::cerr << "trainer: Failed to init trainer.. init reply message=[" << msg << "]" << std::endl;
    if ( ! M_impl->registered )
    {
        M_impl->registration_failure = msg;
    }
    if ( M_client )
    {
        M_client->setServerAlive( false );
    }
}

//
// commands
//

bool
TrainerAgent::sendCommand( const TrainerCommand & com )
{
    CommandText & command_text = M_impl->command_text;
    com.toStr( command_text.start() );
    const std::string & text = command_text.text();
    if ( text.empty() )
    {
        return false;
    }

    const bool sent = ( M_client
                        && M_client->sendMessage( text.c_str() ) > 0 );

    // flushed once per batch (flushLogs), not per line
    if ( M_command_log )
    {
        std::ostream & os = *M_command_log;
        static const char ok[] = "OK send command [";
        static const char failed[] = "failed to send command [";
        if ( sent )
        {
            put( os, ok, sizeof( ok ) - 1 );
        }
        else
        {
            put( os, failed, sizeof( failed ) - 1 );
        }
        put( os, text.data(), text.size() );
        put( os, "]\n", 2 );
    }
    return sent;
}

bool
TrainerAgent::doMovePlayer( const std::string & team_name,
                            const int unum,
                            const Vector2D & pos,
                            const AngleDeg & body )
{
    return sendCommand( TrainerMovePlayerCommand( team_name, unum, pos, body ) );
}

bool
TrainerAgent::doMovePlayer( const std::string & team_name,
                            const int unum,
                            const Vector2D & pos )
{
    return sendCommand( TrainerMovePlayerCommand( team_name, unum, pos ) );
}

bool
TrainerAgent::doMoveBall( const Vector2D & pos,
                          const Vector2D & vel )
{
    return sendCommand( TrainerMoveBallCommand( pos, vel ) );
}

bool
TrainerAgent::doChangeMode( const PlayMode mode )
{
    return sendCommand( TrainerChangeModeCommand( mode ) );
}

bool
TrainerAgent::doRecover()
{
    return sendCommand( TrainerRecoverCommand() );
}

bool
TrainerAgent::doKickOff()
{
    return sendCommand( TrainerKickOffCommand() );
}

bool
TrainerAgent::doEar( const bool on )
{
    return sendCommand( TrainerEarCommand( on ) );
}

bool
TrainerAgent::doEye( const bool on )
{
    return sendCommand( TrainerEyeCommand( on ) );
}

bool
TrainerAgent::doTeamNames()
{
    return sendCommand( TrainerTeamNamesCommand() );
}

bool
TrainerAgent::doLook()
{
    return sendCommand( TrainerLookCommand() );
}

bool
TrainerAgent::doCheckBall()
{
    return sendCommand( TrainerCheckBallCommand() );
}

bool
TrainerAgent::doSay( const std::string & msg )
{
    // remembered, so that its echo from the server is not taken for the
    // referee's announcement
    if ( std::find( M_impl->said.begin(), M_impl->said.end(), msg ) == M_impl->said.end() )
    {
        if ( M_impl->said.size() >= TrainerAgentImpl::MAX_SAID )
        {
            M_impl->said.pop_front();
        }
        M_impl->said.push_back( msg );
    }
    return sendCommand( TrainerSayCommand( msg ) );
}

bool
TrainerAgent::doBye()
{
    // a pending think request is answered first, so that a synchronous
    // server is not left waiting for this trainer
    if ( M_impl->think_received )
    {
        sendCommand( TrainerDoneCommand() );
        M_impl->think_received = false;
    }

    const bool sent = sendCommand( TrainerByeCommand() );
    if ( M_client )
    {
        M_client->setServerAlive( false );
    }
    return sent;
}

bool
TrainerAgent::doChangePlayerType( const std::string & team_name,
                                  const int unum,
                                  const HeteroID type )
{
    return sendCommand( TrainerChangePlayerTypeCommand( team_name, unum, type ) );
}

} // namespace vesk
