// -*-c++-*-

/*!
  \file episode_trainer.cpp
  \brief The trainer that runs a drill as episodes.
*/

#include "episode_trainer.h"

#include <vesk/client/basic_client.h>
#include <vesk/param/cmd_line_parser.h>
#include <vesk/trainer/run_trainer.h>
#include <vesk/trainer/trainer_command.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>

namespace vesk {

namespace {

//! whether two play-mode records describe the same announcement
bool
same_mode( const GameMode & a,
           const GameMode & b )
{
    return a.time() == b.time()
        && a.type() == b.type()
        && a.side() == b.side()
        && a.scoreLeft() == b.scoreLeft()
        && a.scoreRight() == b.scoreRight();
}

const char *
side_name( const SideID side )
{
    return ( side == LEFT ? "left" : side == RIGHT ? "right" : "neutral" );
}

} // namespace

//
// the command facades
//

EpisodeCommands::EpisodeCommands( EpisodeTrainer & trainer,
                                  const bool setup )
    : M_trainer( trainer ),
      M_setup( setup )
{
}

bool
EpisodeCommands::moveBall( const Vector2D & pos,
                           const Vector2D & vel )
{
    EpisodeTrainer::SetupCommand c;
    c.kind = EpisodeTrainer::SetupCommand::BALL;
    c.pos = pos;
    c.vel = vel;
    return M_trainer.sendDrillCommand( c, M_setup );
}

bool
EpisodeCommands::movePlayer( const SideID side,
                             const int unum,
                             const Vector2D & pos,
                             const AngleDeg & body )
{
    EpisodeTrainer::SetupCommand c;
    c.kind = EpisodeTrainer::SetupCommand::PLAYER_BODY;
    c.side = side;
    c.unum = unum;
    c.pos = pos;
    c.body = body;
    return M_trainer.sendDrillCommand( c, M_setup );
}

bool
EpisodeCommands::movePlayer( const SideID side,
                             const int unum,
                             const Vector2D & pos )
{
    EpisodeTrainer::SetupCommand c;
    c.kind = EpisodeTrainer::SetupCommand::PLAYER;
    c.side = side;
    c.unum = unum;
    c.pos = pos;
    return M_trainer.sendDrillCommand( c, M_setup );
}

bool
EpisodeCommands::changeMode( const PlayMode mode )
{
    EpisodeTrainer::SetupCommand c;
    c.kind = EpisodeTrainer::SetupCommand::MODE;
    c.mode = mode;
    return M_trainer.sendDrillCommand( c, M_setup );
}

bool
EpisodeCommands::recover()
{
    EpisodeTrainer::SetupCommand c;
    c.kind = EpisodeTrainer::SetupCommand::RECOVER;
    return M_trainer.sendDrillCommand( c, M_setup );
}

bool
EpisodeCommands::say( const std::string & message )
{
    EpisodeTrainer::SetupCommand c;
    c.kind = EpisodeTrainer::SetupCommand::SAY;
    c.text = message;
    return M_trainer.sendDrillCommand( c, M_setup );
}

bool
EpisodeCommands::sendPlain( const int kind )
{
    EpisodeTrainer::SetupCommand c;
    c.kind = static_cast< EpisodeTrainer::SetupCommand::Kind >( kind );
    return M_trainer.sendDrillCommand( c, M_setup );
}

bool
EpisodeCommands::kickOff()
{
    return sendPlain( EpisodeTrainer::SetupCommand::KICK_OFF );
}

bool
EpisodeCommands::look()
{
    return sendPlain( EpisodeTrainer::SetupCommand::LOOK );
}

bool
EpisodeCommands::checkBall()
{
    return sendPlain( EpisodeTrainer::SetupCommand::CHECK_BALL );
}

bool
EpisodeCommands::teamNames()
{
    return sendPlain( EpisodeTrainer::SetupCommand::TEAM_NAMES );
}

bool
EpisodeCommands::ear( const bool on )
{
    EpisodeTrainer::SetupCommand c;
    c.kind = EpisodeTrainer::SetupCommand::EAR;
    c.on = on;
    return M_trainer.sendDrillCommand( c, M_setup );
}

bool
EpisodeCommands::eye( const bool on )
{
    EpisodeTrainer::SetupCommand c;
    c.kind = EpisodeTrainer::SetupCommand::EYE;
    c.on = on;
    return M_trainer.sendDrillCommand( c, M_setup );
}

bool
EpisodeCommands::changePlayerType( const SideID side,
                                   const int unum,
                                   const HeteroID type )
{
    EpisodeTrainer::SetupCommand c;
    c.kind = EpisodeTrainer::SetupCommand::PLAYER_TYPE;
    c.side = side;
    c.unum = unum;
    c.number = type;
    return M_trainer.sendDrillCommand( c, M_setup );
}

bool
EpisodeCommands::compression( const int level )
{
    if ( level < -1 || 9 < level )
    {
        // the server compresses at 0 to 9 and turns compression off below 0
        std::cerr << "episode: ***ERROR*** compression level " << level
                  << " is not -1 to 9; not sent" << std::endl;
        return false;
    }
    EpisodeTrainer::SetupCommand c;
    c.kind = EpisodeTrainer::SetupCommand::COMPRESSION;
    c.number = level;
    return M_trainer.sendDrillCommand( c, M_setup );
}

const GlobalWorldModel &
EpisodeCommands::world() const
{
    return M_trainer.world();
}

SideID
EpisodeCommands::ourSide() const
{
    return M_trainer.M_our_side;
}

SideID
EpisodeCommands::theirSide() const
{
    return ( M_trainer.M_our_side == LEFT ? RIGHT : LEFT );
}

const std::string &
EpisodeCommands::teamName( const SideID side ) const
{
    static const std::string s_none;
    if ( side == LEFT ) return M_trainer.world().teamNameLeft();
    if ( side == RIGHT ) return M_trainer.world().teamNameRight();
    return s_none;
}

const GlobalPlayerObject *
EpisodeCommands::goalie( const SideID side ) const
{
    for ( const GlobalPlayerObject & p : M_trainer.world().players() )
    {
        if ( p.side() == side && p.goalie() ) return &p;
    }
    return nullptr;
}

EpisodeSetup::EpisodeSetup( EpisodeTrainer & trainer,
                            const long index )
    : EpisodeCommands( trainer, true ),
      M_index( index )
{
}

double
EpisodeSetup::uniform( const double lo,
                       const double hi )
{
    return lo + M_trainer.draw() * ( hi - lo );
}

double
EpisodeSetup::draw( const std::string_view name,
                    const double lo,
                    const double hi )
{
    const double v = uniform( lo, hi );
    record( name, v );
    return v;
}

void
EpisodeSetup::record( const std::string_view name,
                      const double value )
{
    M_trainer.recordValue( name, value );
}

std::mt19937 &
EpisodeSetup::engine()
{
    return M_trainer.M_engine;
}

EpisodeCycle::EpisodeCycle( EpisodeTrainer & trainer,
                            const EpisodeView & view )
    : EpisodeCommands( trainer, false ),
      M_view( view ),
      M_label(),
      M_who(),
      M_ended( false )
{
}

void
EpisodeCycle::end( const std::string_view label,
                   const EpisodePlayer & who )
{
    M_label = label;
    M_who = who;
    M_ended = true;
}

//
// EpisodeTrainer
//

EpisodeTrainer::EpisodeTrainer( Drill & drill )
    : TrainerAgent(),
      M_drill( drill ),
      M_options( "Episode options" ),
      M_episodes( 100 ),
      M_cycle_limit( 0 ),
      M_results_path(),
      M_results_format(),
      M_seed( -1 ),
      M_svg_path(),
      M_progress_mode( "auto" ),
      M_quiet( false ),
      M_setup_wait( 5 ),
      M_summary_out( &std::cout )
{
    M_options.registrar()
        ( "episodes", "", &M_episodes, "episodes to run; 0: until stopped." )
        ( "cycle_limit", "", &M_cycle_limit, "longest episode in cycles, then time_out; 0: the drill's own." )
        ( "results", "", &M_results_path, "file for one record per episode (empty: none)." )
        ( "results_format", "", &M_results_format, "csv or jsonl (empty: jsonl for a name ending in .jsonl, else csv)." )
        ( "seed", "", &M_seed, "seed of the drill's random draws; -1: from the clock." )
        ( "svg", "", &M_svg_path, "picture of the run (empty: none)." )
        ( "progress", "", &M_progress_mode, "auto, line, plain or off (auto: line on a terminal)." )
        ( "quiet", "", &M_quiet, "no command log, reply log or progress; only the summary." )
        ( "setup_wait", "", &M_setup_wait, "cycles to wait for the replies to a setup before sending it again." );
    M_drill.addOptions( M_options );

    M_kickable.reserve( 22 );
    M_setup_values.reserve( 16 );
    M_setup_commands.reserve( 32 );
    M_record.values.reserve( 16 );
}

EpisodeTrainer::~EpisodeTrainer() = default;

bool
EpisodeTrainer::initImpl( CmdLineParser & cmd_parser )
{
    if ( ! TrainerAgent::initImpl( cmd_parser ) )
    {
        return false;
    }

    const auto refuse = [this]( const std::string & what ) {
        std::cerr << "episode: ***ERROR*** " << what << std::endl;
        if ( M_client )
        {
            M_client->setServerAlive( false );
        }
        return false;
    };

    if ( M_episodes < 0 )
    {
        return refuse( "episodes must be 0 or more, not " + std::to_string( M_episodes ) );
    }
    if ( M_cycle_limit < 0 )
    {
        return refuse( "cycle_limit must be 0 or more, not " + std::to_string( M_cycle_limit ) );
    }
    if ( M_setup_wait < 1 )
    {
        return refuse( "setup_wait must be 1 or more, not " + std::to_string( M_setup_wait ) );
    }

    EpisodeProgress::Mode progress = EpisodeProgress::OFF;
    if ( ! EpisodeProgress::parseMode( M_progress_mode, STDERR_FILENO, &progress ) )
    {
        return refuse( "progress must be auto, line, plain or off, not [" + M_progress_mode + "]" );
    }

    ResultsFormat format = resultsFormatForPath( M_results_path );
    if ( ! M_results_format.empty()
         && ! parseResultsFormat( M_results_format, &format ) )
    {
        return refuse( "results_format must be csv or jsonl, not [" + M_results_format + "]" );
    }

    if ( M_cycle_limit > 0 )
    {
        M_drill.setCycleLimit( M_cycle_limit );
    }
    if ( ! M_drill.prepare() )
    {
        return refuse( "the drill [" + M_drill.name() + "] cannot run with these options" );
    }

    M_seed_used = ( M_seed >= 0
                    ? static_cast< std::uint32_t >( M_seed )
                    : static_cast< std::uint32_t >( std::time( nullptr ) )
                    ^ ( static_cast< std::uint32_t >( ::getpid() ) << 16 ) );
    M_engine.seed( M_seed_used );

    if ( M_quiet )
    {
        // only the trainer's own lines: no command or reply log
        setCommandLog( nullptr );
        setReplyLog( nullptr );
        progress = EpisodeProgress::OFF;
    }
    M_progress = EpisodeProgress( &std::cerr, progress );

    if ( ! M_results_path.empty() )
    {
        M_results.reset( new ResultsFile( M_results_path, format ) );
        if ( ! M_results->isOpen() )
        {
            const std::string reason = std::strerror( errno );
            M_results.reset();
            return refuse( "cannot open the results file [" + M_results_path + "]: " + reason );
        }
    }

    M_outcome_index.clear();
    for ( const std::unique_ptr< OutcomeTest > & t : M_drill.outcomeTests() )
    {
        M_outcome_index.push_back( M_summary.declare( t->label() ) );
    }
    M_time_out_index = M_summary.declare( Drill::TIME_OUT );
    M_points.reserve( static_cast< std::size_t >( std::min( M_episodes > 0 ? M_episodes : 1024, 20000 ) ) );

    M_initialised = true;
    return true;
}

void
EpisodeTrainer::actionImpl()
{
    // everything happens per see_global (onSeeGlobal), so that no cycle
    // is judged late or skipped when several arrive in one batch
}

void
EpisodeTrainer::handleExit()
{
    finishRun();
    TrainerAgent::handleExit();
}

double
EpisodeTrainer::draw()
{
    return static_cast< double >( M_engine() ) / 4294967296.0;
}

void
EpisodeTrainer::recordValue( const std::string_view name,
                             const double value )
{
    for ( std::size_t i = 0; i < M_setup_value_count; ++i )
    {
        if ( M_setup_values[i].name == name )
        {
            M_setup_values[i].value = value;
            return;
        }
    }
    if ( M_setup_value_count == M_setup_values.size() )
    {
        M_setup_values.emplace_back();
    }
    EpisodeValue & v = M_setup_values[M_setup_value_count++];
    v.name.assign( name.data(), name.size() );
    v.value = value;
}

bool
EpisodeTrainer::sendDrillCommand( const SetupCommand & command,
                                  const bool keep )
{
    if ( keep )
    {
        if ( M_setup_command_count == M_setup_commands.size() )
        {
            M_setup_commands.emplace_back();
        }
        M_setup_commands[M_setup_command_count++] = command;
        if ( command.kind == SetupCommand::BALL )
        {
            M_setup_ball_moved = true;
            M_setup_ball_pos = command.pos;
            M_setup_ball_vel = command.vel;
        }
    }
    return sendNow( command );
}

bool
EpisodeTrainer::sendNow( const SetupCommand & c )
{
    bool sent = false;
    switch ( c.kind ) {
    case SetupCommand::BALL:
        sent = doMoveBall( c.pos, c.vel );
        break;
    case SetupCommand::PLAYER:
    case SetupCommand::PLAYER_BODY:
    case SetupCommand::PLAYER_TYPE:
    {
        const std::string & name = ( c.side == LEFT ? world().teamNameLeft()
                                     : c.side == RIGHT ? world().teamNameRight()
                                     : world().teamNameLeft() );
        if ( c.side == NEUTRAL || name.empty() )
        {
            std::cerr << "episode: ***ERROR*** " << currentTime() << " no team on the "
                      << side_name( c.side ) << " side; player " << c.unum << " is not "
                      << ( c.kind == SetupCommand::PLAYER_TYPE ? "changed" : "moved" ) << std::endl;
            return false;
        }
        sent = ( c.kind == SetupCommand::PLAYER_TYPE
                 ? doChangePlayerType( name, c.unum, c.number )
                 : c.kind == SetupCommand::PLAYER_BODY
                 ? doMovePlayer( name, c.unum, c.pos, c.body )
                 : doMovePlayer( name, c.unum, c.pos ) );
        break;
    }
    case SetupCommand::MODE:
        sent = doChangeMode( c.mode );
        break;
    case SetupCommand::RECOVER:
        sent = doRecover();
        break;
    case SetupCommand::SAY:
        sent = doSay( c.text );
        break;
    case SetupCommand::KICK_OFF:
        sent = doKickOff();
        break;
    case SetupCommand::LOOK:
        sent = doLook();
        break;
    case SetupCommand::CHECK_BALL:
        sent = doCheckBall();
        break;
    case SetupCommand::TEAM_NAMES:
        sent = doTeamNames();
        break;
    case SetupCommand::EAR:
        sent = doEar( c.on );
        break;
    case SetupCommand::EYE:
        sent = doEye( c.on );
        break;
    case SetupCommand::COMPRESSION:
        sent = sendCommand( TrainerCompressionCommand( c.number ) );
        break;
    }

    if ( sent )
    {
        // the server answers every one of these commands
        ++M_outstanding;
    }
    return sent;
}

void
EpisodeTrainer::onReply( const char * )
{
    if ( M_outstanding <= 0 )
    {
        // a reply to something else (an init request, an earlier resend)
        return;
    }

    --M_outstanding;
    if ( M_state == SETTING_UP )
    {
        ++M_setup_replies;
    }
    if ( M_outstanding == 0
         && M_state == SETTING_UP
         && ! M_replied )
    {
        // the server has handled the whole setup in the cycle it is in now
        setupHandled();
    }
}

void
EpisodeTrainer::onSeeGlobal()
{
    switch ( M_state ) {
    case WAITING_FIRST_SIGHT:
        askNames();
        break;

    case ASKING_NAMES:
        if ( M_outstanding == 0 )
        {
            resolveSides();
            beginSetup();
        }
        else if ( ++M_wait > M_setup_wait )
        {
            std::cerr << "episode: ***WARNING*** " << currentTime()
                      << " no reply to (team_names) within " << M_setup_wait
                      << " cycles; asking again" << std::endl;
            M_outstanding = 0;
            askNames();
        }
        break;

    case SETTING_UP:
        if ( M_replied )
        {
            startEpisode();
            observe();
        }
        else if ( M_setup_replies > 0 )
        {
            // the server stepped between two commands of the setup
            std::cerr << "episode: " << currentTime() << " episode " << M_index
                      << ": its setup was split by a step of the server; sending it again" << std::endl;
            resendSetup( false );
        }
        else if ( ++M_wait > M_setup_wait )
        {
            std::cerr << "episode: ***WARNING*** " << currentTime() << " episode " << M_index
                      << ": " << M_outstanding << " replies to its setup missing after "
                      << M_setup_wait << " cycles; sending the setup again" << std::endl;
            resendSetup( true );
        }
        break;

    case RUNNING:
        observe();
        break;

    case DONE:
        break;
    }
}

void
EpisodeTrainer::askNames()
{
    M_state = ASKING_NAMES;
    M_wait = 0;
    if ( doTeamNames() )
    {
        ++M_outstanding;
    }
}

void
EpisodeTrainer::resolveSides()
{
    const std::string & ours = config().teamName();
    if ( ours == world().teamNameRight() && ! ours.empty() )
    {
        M_our_side = RIGHT;
    }
    else
    {
        M_our_side = LEFT;
        if ( ours != world().teamNameLeft() )
        {
            std::cerr << "episode: ***WARNING*** team [" << ours << "] is not on the field (left ["
                      << world().teamNameLeft() << "], right [" << world().teamNameRight()
                      << "]); the left team counts as ours" << std::endl;
        }
    }
}

void
EpisodeTrainer::stop()
{
    if ( M_state == DONE )
    {
        return;
    }
    M_dropped = ( M_state == RUNNING ? M_index : 0 );
    M_state = DONE;
    M_stopped = true;
    doBye();
}

void
EpisodeTrainer::beginSetup()
{
    if ( M_state == DONE )
    {
        // stopped by a hook of the drill
        return;
    }
    ++M_index;
    M_state = SETTING_UP;
    M_replied = false;
    M_wait = 0;
    M_setup_replies = 0;
    M_setup_value_count = 0;
    M_setup_command_count = 0;
    M_setup_ball_moved = false;
    M_setup_ball_pos = world().ballPos();
    M_setup_ball_vel = world().ballVel();

    for ( const std::unique_ptr< OutcomeTest > & t : M_drill.outcomeTests() )
    {
        t->reset();
    }

    EpisodeSetup setup( *this, M_index );
    M_drill.setup( setup );

    if ( M_outstanding == 0 )
    {
        // nothing to wait for: the episode starts now
        setupHandled();
    }
}

void
EpisodeTrainer::setupHandled()
{
    M_replied = true;
    M_replied_time = currentTime();
    M_mode_at_start = world().gameMode();
}

void
EpisodeTrainer::resendSetup( const bool lost )
{
    if ( lost )
    {
        M_outstanding = 0;
    }
    M_wait = 0;
    M_setup_replies = 0;
    for ( std::size_t i = 0; i < M_setup_command_count; ++i )
    {
        sendNow( M_setup_commands[i] );
    }
    if ( M_outstanding == 0 )
    {
        setupHandled();
    }
}

void
EpisodeTrainer::startEpisode()
{
    M_state = RUNNING;

    M_view.M_world = &world();
    M_view.M_kickable = &M_kickable;
    M_view.M_index = M_index;
    M_view.M_start_time = M_replied_time;
    M_view.M_steps = 0;
    M_view.M_prev_ball_pos = M_setup_ball_pos;
    M_view.M_prev_ball_vel = M_setup_ball_vel;
    M_view.M_start_ball_pos = M_setup_ball_pos;
    M_view.M_our_side = M_our_side;
    M_view.M_referee_spoke = false;
    M_view.M_last_kicker = EpisodePlayer();

    // A player the setup put within reach of the ball may kick it in the
    // very first step, before any see_global shows the two together: it
    // counts as the first player who could kick the ball.
    double nearest = 0.0;
    for ( std::size_t i = 0; i < M_setup_command_count; ++i )
    {
        const SetupCommand & c = M_setup_commands[i];
        if ( c.kind != SetupCommand::PLAYER && c.kind != SetupCommand::PLAYER_BODY ) continue;
        for ( const GlobalPlayerObject & p : world().players() )
        {
            if ( p.side() != c.side || p.unum() != c.unum ) continue;
            const double d = c.pos.distance( M_setup_ball_pos );
            if ( d < world().kickableArea( p )
                 && ( ! M_view.M_last_kicker.known() || d < nearest ) )
            {
                M_view.M_last_kicker.side = c.side;
                M_view.M_last_kicker.unum = c.unum;
                nearest = d;
            }
            break;
        }
    }

    if ( ! M_run_started )
    {
        M_run_started = true;
        M_run_start = Clock::now();
        M_last_end = M_run_start;
        M_progress.start( M_episodes, M_run_start );
    }
}

void
EpisodeTrainer::observe()
{
    const GlobalWorldModel & w = world();
    M_view.M_time = currentTime();
    ++M_view.M_steps;
    M_view.M_referee_spoke = ! same_mode( w.gameMode(), M_mode_at_start );

    if ( w.kickablePlayers( M_kickable ) > 0 )
    {
        M_view.M_last_kicker.side = M_kickable.front()->side();
        M_view.M_last_kicker.unum = M_kickable.front()->unum();
    }

    const std::vector< std::unique_ptr< OutcomeTest > > & tests = M_drill.outcomeTests();
    for ( std::size_t i = 0; i < tests.size(); ++i )
    {
        EpisodePlayer who;
        if ( tests[i]->test( M_view, who ) )
        {
            endEpisode( M_outcome_index[i], tests[i]->label(), who );
            return;
        }
        if ( M_state == DONE )
        {
            // a test of the drill's own stopped the run
            return;
        }
    }

    const long limit = M_drill.cycleLimit();
    if ( limit > 0
         && std::max( M_view.cycles(), M_view.steps() ) >= limit )
    {
        // the clock may stand still (a stopped play mode); then the
        // observed steps count
        endEpisode( M_time_out_index, M_summary.outcomes()[M_time_out_index].label, EpisodePlayer() );
        return;
    }

    if ( M_drill.cycleHookEnabled() )
    {
        EpisodeCycle cycle( *this, M_view );
        M_drill.onCycle( cycle );
        if ( M_state == DONE )
        {
            return;
        }
        if ( cycle.ended() )
        {
            const std::size_t index = M_summary.indexOf( cycle.label() );
            const std::string label = M_summary.outcomes()[index].label;
            endEpisode( index, label, cycle.who() );
            return;
        }
    }

    M_view.M_prev_ball_pos = w.ballPos();
    M_view.M_prev_ball_vel = w.ballVel();
}

void
EpisodeTrainer::endEpisode( const std::size_t outcome,
                            const std::string & label,
                            const EpisodePlayer & who )
{
    if ( M_state == DONE )
    {
        return;
    }

    const GlobalWorldModel & w = world();

    EpisodeRecord & r = M_record;
    r.run = 0;
    r.index = M_index;
    r.start_cycle = M_view.startTime().cycle();
    r.end_cycle = M_view.time().cycle();
    r.cycles = M_view.cycles();
    r.outcome = label;
    r.side = who.side;
    r.unum = ( who.side != NEUTRAL ? who.unum : 0 );
    r.ball_start = M_view.startBallPos();
    r.ball_end = w.ballPos();
    if ( r.values.size() != M_setup_value_count )
    {
        r.values.resize( M_setup_value_count );
    }
    for ( std::size_t i = 0; i < M_setup_value_count; ++i )
    {
        r.values[i].name = M_setup_values[i].name;
        r.values[i].value = M_setup_values[i].value;
    }

    M_last_end = Clock::now();
    M_summary.add( label, r.cycles );
    M_summary.setSeconds( std::chrono::duration< double >( M_last_end - M_run_start ).count() );

    if ( M_results && ! M_results->write( r ) )
    {
        std::cerr << "episode: ***ERROR*** writing the results file [" << M_results->path()
                  << "] failed; no further records are written" << std::endl;
        M_results.reset();
    }

    EpisodePoint point;
    point.start = r.ball_start;
    point.end = r.ball_end;
    point.outcome = outcome;
    M_points.push_back( point );

    M_progress.update( M_summary, M_last_end );
    M_drill.onEpisodeEnd( r );
    ++M_done;

    if ( M_state == DONE )
    {
        // the drill stopped the run when it heard of the episode
        return;
    }
    if ( M_episodes > 0 && M_done >= M_episodes )
    {
        M_state = DONE;
        doBye();
        return;
    }
    beginSetup();
}

void
EpisodeTrainer::finishRun()
{
    if ( ! M_initialised || M_finished )
    {
        return;
    }
    M_finished = true;

    M_progress.finish( M_summary, M_last_end );

    if ( M_summary_out )
    {
        std::ostream & os = *M_summary_out;
        os << "episode: " << M_drill.name() << ", seed " << M_seed_used << '\n';
        M_summary.print( os );
        if ( M_state == RUNNING || M_dropped > 0 )
        {
            os << "episode: episode " << ( M_dropped > 0 ? M_dropped : M_index )
               << " did not finish and is not recorded\n";
        }
        if ( M_stopped )
        {
            os << "episode: the drill stopped the run\n";
        }
        if ( M_results )
        {
            os << "episode: results " << M_results->path() << '\n';
        }
    }

    if ( ! M_svg_path.empty() )
    {
        std::ofstream svg( M_svg_path, std::ios::out | std::ios::trunc );
        if ( svg )
        {
            writeEpisodeSvg( svg, M_points, M_summary, M_drill.name() );
        }
        if ( ! svg )
        {
            std::cerr << "episode: ***ERROR*** cannot write the picture [" << M_svg_path << "]" << std::endl;
        }
        else if ( M_summary_out )
        {
            *M_summary_out << "episode: svg " << M_svg_path << '\n';
        }
    }

    if ( M_summary_out )
    {
        M_summary_out->flush();
    }
}

int
runEpisodes( EpisodeTrainer & trainer,
             const int argc,
             const char * const * argv )
{
    const int status = runTrainer( trainer, argc, argv );
    trainer.finishRun();
    return status;
}

} // namespace vesk
