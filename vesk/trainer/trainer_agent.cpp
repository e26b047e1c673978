// -*-c++-*-

/*!
  \file trainer_agent.cpp
  \brief The trainer: lifecycle, time keeping, message analysis and commands.
*/

#include "trainer_agent.h"

#include "trainer_command.h"

#include <vesk/client/basic_client.h>
#include <vesk/internal/text.h>
#include <vesk/param/cmd_line_parser.h>
#include <vesk/param/conf_file_parser.h>
#include <vesk/param/param_map.h>
#include <vesk/simparam/player_param.h>
#include <vesk/simparam/player_type.h>
#include <vesk/simparam/server_param.h>
#include <vesk/world/global_visual_sensor.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
    typedef std::chrono::steady_clock Clock;

    //! the time between two requests of the same kind that go unanswered
    static constexpr std::chrono::milliseconds REQUEST_RETRY{ 1000 };
    //! the see_globals after which an unconfirmed "(ear on)" is sent again (sooner than a second, at a fast server)
    static constexpr int REQUEST_RETRY_SIGHTS = 10;
    //! the time between two inits while another trainer has the place
    static constexpr std::chrono::milliseconds HANDOVER_RETRY{ 100 };
    //! the silence after which an unanswered init is sent again
    static constexpr long INIT_RETRY_MSEC = 500;
    //! how often "(ear on)" is asked for before the trainer stops asking
    static constexpr int MAX_EAR_REQUESTS = 5;

    bool think_received;
    bool server_cycle_stopped;
    bool registered;                  //!< "(init ok)" has arrived
    std::string registration_failure; //!< why registration failed, if it did
    std::deque< std::string > said;   //!< the last texts this trainer said

    // what the server has confirmed; lost datagrams are asked for again
    bool received_any = false; //!< a datagram from the server has arrived
    int init_sends = 0;
    int silent_resends = 0; //!< inits sent again because nothing came
    Clock::time_point init_sent_at;
    bool handover = false; //!< refused while another trainer has the place: asking again
    Clock::time_point handover_since;
    std::string handover_reply; //!< the refusal
    bool eye_pending = false;   //!< "(eye on)" sent, neither confirmed nor a see_global seen
    Clock::time_point eye_sent_at;
    bool ear_pending = false; //!< "(ear on)" sent and not confirmed
    int ear_sends = 0;
    int sights_since_ear = 0; //!< see_globals since "(ear on)" went out
    Clock::time_point ear_sent_at;

    bool player_param_seen = false;   //!< the number of player types is known
    bool player_param_missed = false; //!< player types came before it

    // synchronous mode
    bool think_seen = false; //!< a "(think)" has come: the server runs synchronously

    bool bye_on_exit = false;
    bool bye_sent = false;
    TrainerAgent::SessionEnd session_end = TrainerAgent::SessionEnd::NONE;

    // see_global checks
    bool see_checks = false;
    long last_see_cycle = -1; //!< the cycle of the last see_global taken
    long resync_cycle = -1;   //!< the last dropped cycle, while they follow each other
    int resync_count = 0;     //!< dropped see_globals in a row whose cycles follow each other
    long dropped[TrainerAgent::SEE_GLOBAL_FAULTS] = { 0, 0, 0 };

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
        const bool successor =
            ( current_time.cycle() < std::numeric_limits< long >::max() && new_cycle == current_time.cycle() + 1 );
        if ( ! successor )
        {
            std::cerr << "trainer: server cycle stopped mode:"
                      << " previous server time is incorrect?? " << current_time << " -> " << new_cycle << std::endl;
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

using internal::startsWith;

/*!
  os.write( text, n ), straight into the stream's buffer when the stream
  has nothing else to do first (a good state, no tied stream to flush, no
  unit buffering): the command log writes three pieces per command.
*/
void
put( std::ostream & os, const char * text, const std::size_t n )
{
    const std::streamsize len = static_cast< std::streamsize >( n );
    if ( os.good() && ! os.tie() && ! ( os.flags() & std::ios_base::unitbuf ) )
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
      M_reply_log( &std::cout ),
      M_lifecycle_log( &std::cerr )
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

TrainerAgent::SessionEnd
TrainerAgent::sessionEnd() const
{
    return M_impl->session_end;
}

void
TrainerAgent::setSeeGlobalChecks( const bool on )
{
    M_impl->see_checks = on;
}

long
TrainerAgent::droppedSeeGlobals( const SeeGlobalFault kind ) const
{
    return ( kind >= 0 && kind < SEE_GLOBAL_FAULTS ? M_impl->dropped[kind] : 0 );
}

void
TrainerAgent::setByeOnExit( const bool on )
{
    M_impl->bye_on_exit = on;
}

bool
TrainerAgent::byeSent() const
{
    return M_impl->bye_sent;
}

bool
TrainerAgent::requestsConfirmed() const
{
    return ! M_impl->eye_pending && ! M_impl->ear_pending;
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
    system_param_map.registrar()( "help", "", BoolSwitch( &help ), "print help message." )(
        "trainer-config", "", &trainer_config_file, "specifies trainer config file." );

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

    if ( sendInit() )
    {
        if ( M_lifecycle_log ) *M_lifecycle_log << "trainer: send init" << std::endl;
    }
    else
    {
        M_impl->registration_failure = "failed to send the init command";
        std::cerr << "trainer: Failed to init...\nExit." << std::endl;
        M_client->setServerAlive( false );
    }
}

bool
TrainerAgent::sendInit()
{
    ++M_impl->init_sends;
    M_impl->init_sent_at = TrainerAgentImpl::Clock::now();
    return sendCommand( TrainerInitCommand( M_config.version() ) );
}

void
TrainerAgent::confirmRequests()
{
    if ( M_impl->handover && ! M_impl->registered && M_client && M_client->isServerAlive()
         && TrainerAgentImpl::Clock::now() - M_impl->init_sent_at >= TrainerAgentImpl::HANDOVER_RETRY )
    {
        // refused while another trainer had the place: ask again
        sendInit();
    }
    if ( ! M_impl->eye_pending && ! M_impl->ear_pending )
    {
        return;
    }
    if ( ! M_client || ! M_client->isServerAlive() || M_impl->bye_sent )
    {
        return;
    }

    // a request or its answer may have been lost: ask again
    const TrainerAgentImpl::Clock::time_point now = TrainerAgentImpl::Clock::now();
    if ( M_impl->eye_pending && now - M_impl->eye_sent_at >= TrainerAgentImpl::REQUEST_RETRY )
    {
        if ( M_lifecycle_log )
        {
            *M_lifecycle_log << "trainer: " << M_impl->current_time << " no see_global since (eye on); asking again"
                             << std::endl;
        }
        M_impl->eye_sent_at = now;
        doEye( true );
    }
    if ( M_impl->ear_pending
         && ( now - M_impl->ear_sent_at >= TrainerAgentImpl::REQUEST_RETRY
              || M_impl->sights_since_ear >= TrainerAgentImpl::REQUEST_RETRY_SIGHTS ) )
    {
        if ( M_impl->ear_sends >= TrainerAgentImpl::MAX_EAR_REQUESTS )
        {
            std::cerr << "trainer: ***WARNING*** " << M_impl->current_time << " (ear on) was not confirmed after "
                      << M_impl->ear_sends << " requests; the referee may not be heard" << std::endl;
            M_impl->ear_pending = false;
        }
        else
        {
            if ( M_lifecycle_log )
            {
                *M_lifecycle_log << "trainer: " << M_impl->current_time << " (ear on) not confirmed; asking again"
                                 << std::endl;
            }
            M_impl->ear_sent_at = now;
            M_impl->sights_since_ear = 0;
            ++M_impl->ear_sends;
            doEar( true );
        }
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
        M_impl->received_any = true;
        parse( M_client->message().c_str() );
    }

    if ( M_impl->think_received )
    {
        action();
    }
    else if ( ServerParam::instance().synchMode() || M_impl->think_seen )
    {
        // in synchronous mode the trainer acts only on a think request
        // (below protocol 7 no parameters tell the mode: the thinks do)
    }
    else if ( M_impl->last_decision_time == M_impl->current_time )
    {
        // already acted at this time
    }
    else if ( M_impl->visual_sensor.time() == M_impl->current_time )
    {
        action();
    }

    confirmRequests();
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
TrainerAgent::answerLostThink()
{
    M_impl->think_received = true;
    action();
}

void
TrainerAgent::handleTimeout( const int, const int waited_msec )
{
    if ( ! M_client )
    {
        std::cerr << "TrainerAgent::handleTimeout(). Client is not registered." << std::endl;
        return;
    }

    const bool alive = M_client->isServerAlive() && ! M_impl->bye_sent;
    const long wait_msec = M_config.serverWaitSeconds() * 1000L;
    if ( alive && ! M_impl->registered && M_impl->registration_failure.empty() && ! M_impl->received_any
         && waited_msec >= TrainerAgentImpl::INIT_RETRY_MSEC * M_impl->init_sends
         && waited_msec + TrainerAgentImpl::INIT_RETRY_MSEC <= wait_msec )
    {
        // the init or its answer may have been lost (or the server had
        // not opened its port yet)
        if ( M_lifecycle_log ) *M_lifecycle_log << "trainer: no reply to init yet; sending it again" << std::endl;
        ++M_impl->silent_resends;
        sendInit();
    }

    if ( alive && M_impl->registered && ( M_impl->think_seen || ServerParam::instance().synchMode() ) )
    {
        // A synchronous server sends "(think)" right after the see_global
        // and waits for the "(done)": a silent interval after a see_global
        // with no "(think)" means that it was lost.  (A lost "(done)" is
        // not sent again: the server may have stepped on it, and a "(done)"
        // that came after its step would end its next cycle too early; it
        // waits for its own time-out instead.)
        if ( M_impl->visual_sensor.time() == M_impl->current_time
             && M_impl->last_decision_time != M_impl->current_time )
        {
            answerLostThink();
        }
    }

    confirmRequests();
    flushLogs();

    if ( waited_msec > M_config.serverWaitSeconds() * 1000L )
    {
        if ( ! M_impl->registered && M_impl->registration_failure.empty() && M_client->isServerAlive()
             && M_impl->handover )
        {
            // the other trainer kept the place
            M_impl->handover = false;
            giveUpRegistration( "the server refused the trainer: " + M_impl->handover_reply );
        }
        else if ( ! M_impl->registered && M_impl->registration_failure.empty() && M_client->isServerAlive() )
        {
            // nobody ever answered the init command
            giveUpRegistration( "no reply from " + M_config.host() + ":" + std::to_string( M_config.port() )
                                + " within " + std::to_string( M_config.serverWaitSeconds() ) + " s" );
        }
        else if ( M_impl->registered && M_client->isServerAlive() )
        {
            M_impl->session_end = SessionEnd::SERVER_SILENT;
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
        if ( M_impl->bye_on_exit && M_impl->registered && ! M_impl->bye_sent )
        {
            // the server frees the trainer's place at once
            doBye();
        }
        sendByeCommand();
    }
    flushLogs();
    if ( M_lifecycle_log ) *M_lifecycle_log << "trainer: finished." << std::endl;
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
    if ( ! M_impl->registered && M_impl->init_sends > 0 && M_impl->registration_failure.empty()
         && ( startsWith( msg, "(see_global " ) || startsWith( msg, "(see " ) || startsWith( msg, "(hear " )
              || startsWith( msg, "(think)" ) || startsWith( msg, "(server_param " )
              || startsWith( msg, "(player_param " ) || startsWith( msg, "(player_type " )
              || startsWith( msg, "(ok " ) ) )
    {
        // only a registered trainer is sent these: the answer to the init was lost
        std::cerr << "trainer: ***WARNING*** the reply to init was lost; the server has taken the trainer" << std::endl;
        takeRegistration();
    }

    if ( startsWith( msg, "(see_global " ) || startsWith( msg, "(see " ) )
    {
        // below protocol 7 the server's whole-field view is "(see T ...)"
        analyzeSeeGlobal( msg );
    }
    else if ( startsWith( msg, "(hear " ) )
    {
        analyzeHear( msg );
    }
    else if ( startsWith( msg, "(think)" ) )
    {
        M_impl->think_received = true;
        M_impl->think_seen = true;
    }
    else if ( startsWith( msg, "(change_player_type " ) )
    {
        analyzeChangePlayerType( msg );
    }
    else if ( startsWith( msg, "(player_type " ) )
    {
        analyzePlayerType( msg );
    }
    else if ( startsWith( msg, "(player_param " ) )
    {
        analyzePlayerParam( msg );
    }
    else if ( startsWith( msg, "(server_param " ) )
    {
        analyzeServerParam( msg );
    }
    else if ( startsWith( msg, "(ok " ) )
    {
        analyzeOK( msg );
        if ( ! isOwnRequestReply( msg ) )
        {
            onReply( msg );
        }
    }
    else if ( startsWith( msg, "(error " ) )
    {
        analyzeError( msg );
        onReply( msg );
    }
    else if ( startsWith( msg, "(warning " ) )
    {
        analyzeWarning( msg );
        onReply( msg );
    }
    else if ( startsWith( msg, "(score " ) )
    {
        std::cerr << "trainer: " << M_impl->current_time << " recv score " << msg << std::endl;
    }
    else if ( startsWith( msg, "(init " ) || startsWith( msg, "(reconnect " ) )
    {
        analyzeInit( msg );
    }
    else
    {
        std::cerr << "trainer:" << M_impl->current_time << " received unsupported Message : [" << msg << "]"
                  << std::endl;
    }
}

void
TrainerAgent::analyzeSeeGlobal( const char * msg )
{
    char id[16];
    long cycle = 0;
    if ( std::sscanf( msg, "(%15s %ld ", id, &cycle ) != 2 )
    {
        if ( M_impl->see_checks )
        {
            dropSeeGlobal( BAD_CYCLE, "its cycle cannot be read" );
        }
        else
        {
            std::cerr << "trainer: time parse error msg=[" << msg << "]" << std::endl;
        }
        return;
    }
    if ( M_impl->see_checks && ! acceptSeeGlobalCycle( cycle ) )
    {
        return;
    }
    M_impl->updateCurrentTime( cycle, true );

    // the eye is on
    M_impl->eye_pending = false;
    ++M_impl->sights_since_ear;

    M_impl->visual_sensor.parse( msg, M_config.version(), M_impl->current_time );

    if ( M_impl->see_checks && ! acceptSeeGlobalValues() )
    {
        return;
    }

    // Once per time.  A referee message of this cycle that came first has
    // already moved the world model's time to it (it stamps the play
    // mode), so the world model's time cannot tell whether the picture of
    // this cycle was taken; the time of the last picture taken can.
    if ( M_impl->visual_sensor.time() == M_impl->current_time && M_impl->world_see_time != M_impl->current_time )
    {
        M_impl->world_see_time = M_impl->current_time;
        M_world.updateAfterSeeGlobal( M_impl->visual_sensor, M_impl->current_time );
        onSeeGlobal();
    }
}

bool
TrainerAgent::acceptSeeGlobalCycle( const long cycle )
{
    TrainerAgentImpl & d = *M_impl;
    const long last = d.last_see_cycle;
    // the server counts its cycles in an int
    const bool possible = ( 0 <= cycle && cycle <= MAX_CYCLE );
    // A referee message of a later cycle came first: this picture came
    // late (the datagrams were reordered), and judged now it would meet
    // the play mode of a cycle it does not show.
    const bool late = ( cycle < d.current_time.cycle() );
    if ( possible && ! late && ( last < 0 || ( cycle >= last && cycle - last <= MAX_CYCLE_JUMP ) ) )
    {
        d.last_see_cycle = cycle;
        d.resync_count = 0;
        return true;
    }

    // Dropped, unless the server's clock really moved: then the cycles of
    // the next see_globals follow the new one.
    if ( possible && d.resync_count > 0 && ( cycle == d.resync_cycle || cycle == d.resync_cycle + 1 ) )
    {
        ++d.resync_count;
    }
    else
    {
        d.resync_count = ( possible ? 1 : 0 );
    }
    d.resync_cycle = ( possible ? cycle : -1 );

    if ( d.resync_count >= 3 )
    {
        std::cerr << "trainer: ***WARNING*** " << d.current_time << " the server's clock moved from cycle " << last
                  << " to " << cycle << "; following it" << std::endl;
        d.last_see_cycle = cycle;
        d.resync_count = 0;
        return true;
    }

    dropSeeGlobal( BAD_CYCLE, "its cycle " + std::to_string( cycle ) + " does not follow cycle "
                                  + std::to_string( std::max( last, d.current_time.cycle() ) ) );
    return false;
}

bool
TrainerAgent::acceptSeeGlobalValues()
{
    const GlobalVisualSensor & see = M_impl->visual_sensor;
    bool non_finite = false;
    bool out_of_bounds = false;
    const auto check = [&]( const Vector2D & v ) {
        if ( ! std::isfinite( v.x ) || ! std::isfinite( v.y ) )
            non_finite = true;
        else if ( std::fabs( v.x ) > MAX_COORDINATE || std::fabs( v.y ) > MAX_COORDINATE )
            out_of_bounds = true;
    };
    check( see.ballPos() );
    check( see.ballVel() );
    for ( const GlobalPlayerObject & p : see.players() )
    {
        check( p.pos() );
        check( p.vel() );
        if ( ! std::isfinite( p.body().degree() ) || ! std::isfinite( p.face().degree() ) ) non_finite = true;
    }

    if ( non_finite )
    {
        dropSeeGlobal( NON_FINITE, "a number in it is not finite" );
        return false;
    }
    if ( out_of_bounds )
    {
        dropSeeGlobal( OUT_OF_BOUNDS, "a position or velocity in it is beyond "
                                          + std::to_string( static_cast< int >( MAX_COORDINATE ) ) );
        return false;
    }
    return true;
}

void
TrainerAgent::dropSeeGlobal( const SeeGlobalFault kind, const std::string & why )
{
    if ( M_impl->dropped[kind]++ == 0 )
    {
        std::cerr << "trainer: ***WARNING*** " << M_impl->current_time << " see_global dropped: " << why
                  << " (further drops of this kind are counted, not shown)" << std::endl;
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
        std::cerr << "trainer: " << M_impl->current_time << " *** ERROR *** failed to parse hear sender. [" << msg
                  << std::endl;
        return;
    }

    if ( std::strcmp( sender, "referee" ) == 0 )
    {
        M_impl->ear_pending = false;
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
        std::cerr << "trainer: " << M_impl->current_time << " playmode scan error. " << msg << std::endl;
        return;
    }

    // The server sends what a trainer says to the trainers that listen, as
    // heard from the referee: quoted from protocol 7 on, bare below it.
    // Such an echo is no announcement of the referee.
    if ( mode[0] == '"' || std::find( M_impl->said.begin(), M_impl->said.end(), mode ) != M_impl->said.end() )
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
            std::cerr << "trainer: " << M_impl->current_time << " ***WARNING*** unknown referee message [" << mode
                      << "]" << std::endl;
        }
        return;
    }

    M_impl->updateServerStatus();

    if ( M_impl->game_mode.isGameEndMode() )
    {
        if ( M_impl->session_end == SessionEnd::NONE )
        {
            M_impl->session_end = SessionEnd::GAME_OVER;
        }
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
        std::cerr << "trainer: " << M_impl->current_time << " ***ERROR*** parse error. " << msg << std::endl;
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
    const PlayerType type( ServerParam::instance(), msg, M_config.version() );
    PlayerTypeSet & types = PlayerTypeSet::instance();
    if ( ! M_impl->player_param_seen && types.typeCount() <= type.id() && type.id() < PlayerTypeSet::MAX_TYPES )
    {
        // the player_param that announces how many types follow was lost:
        // the types tell it as they come
        if ( ! M_impl->player_param_missed )
        {
            std::cerr << "trainer: ***WARNING*** " << M_impl->current_time << " player type " << type.id()
                      << " came before any player_param (lost?);"
                      << " taking the types as they come" << std::endl;
            M_impl->player_param_missed = true;
        }
        types.setTypeCount( type.id() + 1 );
    }
    types.insert( type );
}

void
TrainerAgent::analyzePlayerParam( const char * msg )
{
    M_impl->player_param_seen = true;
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
        const long interval =
            static_cast< long >( param.simulatorStep() ) * static_cast< long >( param.slowDownFactor() );
        M_client->setIntervalMSec( interval );
    }
}

void
TrainerAgent::analyzeOK( const char * msg )
{
    if ( startsWith( msg, "(ok look " ) )
    {
        if ( M_reply_log )
        {
            log_recv( *M_reply_log, M_impl->current_time, "(ok look ..." );
        }
    }
    else if ( startsWith( msg, "(ok check_ball " ) )
    {
        if ( M_reply_log )
        {
            log_recv( *M_reply_log, M_impl->current_time, "(ok check_ball ..." );
        }
    }
    else if ( startsWith( msg, "(ok compression " ) )
    {
        int level = 0;
        if ( std::sscanf( msg, "(ok compression %d)", &level ) == 1 )
        {
            if ( M_lifecycle_log )
            {
                *M_lifecycle_log << "trainer: " << M_impl->current_time << " set compression level " << level
                                 << std::endl;
            }
            if ( M_client )
            {
                M_client->setCompressionLevel( level );
            }
        }
    }
    else if ( startsWith( msg, "(ok team_names " ) )
    {
        logReply( msg );
        analyzeTeamNames( msg );
    }
    else if ( startsWith( msg, "(ok change_player_type " ) )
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

bool
TrainerAgent::isOwnRequestReply( const char * msg )
{
    // the answers to the requests this trainer makes by itself at
    // registration are its own, not a scenario's
    if ( M_impl->eye_pending && startsWith( msg, "(ok eye on)" ) )
    {
        M_impl->eye_pending = false;
        return true;
    }
    if ( M_impl->ear_pending && startsWith( msg, "(ok ear on)" ) )
    {
        M_impl->ear_pending = false;
        return true;
    }
    return false;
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
    if ( ! M_impl->registered && M_impl->registration_failure.empty() )
    {
        // the only command sent so far is init: the server refuses this
        // trainer ("(error already_have_offline_coach)",
        // "(error connected_offline_coach_without_coach_mode)",
        // "(error illegal_client_version)" ...)
        const TrainerAgentImpl::Clock::time_point now = TrainerAgentImpl::Clock::now();
        if ( startsWith( msg, "(error already_have_offline_coach)" ) && M_impl->init_sends > 0 )
        {
            // The place may be about to come free: a trainer that just
            // left is let go only once the server notices (the real server
            // after waiting for its missing "(done)" in synchronous mode).
            if ( ! M_impl->handover )
            {
                M_impl->handover = true;
                M_impl->handover_since = now;
                if ( M_lifecycle_log )
                {
                    *M_lifecycle_log << "trainer: the server has another trainer; asking again for up to "
                                     << M_config.serverWaitSeconds() << " s" << std::endl;
                }
            }
            M_impl->handover_reply = msg;
            if ( now - M_impl->handover_since < std::chrono::seconds( M_config.serverWaitSeconds() ) )
            {
                return;
            }
            M_impl->handover = false;
        }
        std::string reason = "the server refused the trainer: " + std::string( msg );
        if ( M_impl->silent_resends > 0 )
        {
            reason += " (after " + std::to_string( M_impl->init_sends )
                      + " inits: the server may have taken an earlier one whose reply was lost)";
        }
        giveUpRegistration( reason );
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
    if ( startsWith( msg, "(init ok)" ) )
    {
        if ( ! M_impl->registered )
        {
            takeRegistration();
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

void
TrainerAgent::takeRegistration()
{
    M_impl->registered = true;
    M_impl->handover = false;
    M_impl->registration_failure.clear();
    const TrainerAgentImpl::Clock::time_point now = TrainerAgentImpl::Clock::now();
    if ( M_config.useEye() )
    {
        M_impl->eye_pending = true;
        M_impl->eye_sent_at = now;
        doEye( true );
    }
    if ( M_config.useEar() )
    {
        M_impl->ear_pending = true;
        M_impl->ear_sends = 1;
        M_impl->ear_sent_at = now;
        M_impl->sights_since_ear = 0;
        doEar( true );
    }
    if ( M_client )
    {
        M_client->setIntervalMSec( ServerParam::instance().simulatorStep() );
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
    return sendText( text.c_str(), text.size() );
}

const std::string &
TrainerAgent::lastCommandText() const
{
    return M_impl->command_text.text();
}

bool
TrainerAgent::sendCommandText( const char * text )
{
    return sendText( text, std::strlen( text ) );
}

bool
TrainerAgent::sendText( const char * text, const std::size_t n )
{
    if ( n == 0 )
    {
        return false;
    }

    const bool sent = ( ! M_impl->bye_sent && M_client && M_client->sendMessage( text ) > 0 );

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
        put( os, text, n );
        put( os, "]\n", 2 );
    }
    return sent;
}

bool
TrainerAgent::doMovePlayer( const std::string & team_name, const int unum, const Vector2D & pos, const AngleDeg & body )
{
    return sendCommand( TrainerMovePlayerCommand( team_name, unum, pos, body ) );
}

bool
TrainerAgent::doMovePlayer( const std::string & team_name, const int unum, const Vector2D & pos )
{
    return sendCommand( TrainerMovePlayerCommand( team_name, unum, pos ) );
}

bool
TrainerAgent::doMoveBall( const Vector2D & pos, const Vector2D & vel )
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

    if ( M_impl->bye_sent )
    {
        return true;
    }
    const bool sent = sendCommand( TrainerByeCommand() );
    M_impl->bye_sent = true;
    if ( M_impl->session_end == SessionEnd::NONE )
    {
        M_impl->session_end = SessionEnd::BYE;
    }
    if ( M_client )
    {
        M_client->setServerAlive( false );
    }
    return sent;
}

bool
TrainerAgent::doChangePlayerType( const std::string & team_name, const int unum, const HeteroID type )
{
    return sendCommand( TrainerChangePlayerTypeCommand( team_name, unum, type ) );
}

} // namespace vesk
