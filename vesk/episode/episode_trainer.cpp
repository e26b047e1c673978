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

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>

namespace vesk {

namespace {

//! whether two play-mode records describe the same announcement
bool
same_mode( const GameMode & a, const GameMode & b )
{
    // A mode announced again at a later cycle differs in its time, so it counts as a new
    // announcement even with the same type, side and score. observe() relies on this to tell
    // whether the referee has spoken since the setup.
    return a.time() == b.time() && a.type() == b.type() && a.side() == b.side() && a.scoreLeft() == b.scoreLeft()
           && a.scoreRight() == b.scoreRight();
}

} // namespace

//
// the command facades
//

template < typename Send >
bool
EpisodeTrainer::sendDrillCommand( const bool keep, Send send )
{
    if ( M_state == DONE )
    {
        // the run has ended: nothing more goes out
        return false;
    }
    // The command goes out first because the text kept below is the one this very send leaves
    // behind in lastCommandText().
    const bool sent = send();
    if ( keep )
    {
        // as it went out, or failed to (a command that refused its values
        // has no text and is not sent again)
        const std::string & text = lastCommandText();
        if ( ! text.empty() )
        {
            // The extra byte copies the terminating NUL, so the texts lie back to back in one
            // buffer and sendRound() can step through them with strlen(). A text of 9 characters
            // takes 10 bytes.
            M_setup_texts.append( text.c_str(), text.size() + 1 );
        }
        if ( sent )
        {
            // the server answers every one of these commands
            ++M_round.expected;
        }
    }
    return sent;
}

// Turns a side into the team name that the player commands need. A null result means "do not
// send": silently when the run has ended, with an error on std::cerr when the side is neutral or
// has no team name yet.
const std::string *
EpisodeTrainer::drillTeam( const SideID side, const int unum, const char * what ) const
{
    if ( M_state == DONE )
    {
        return nullptr;
    }
    const std::string & name = ( side == RIGHT ? world().teamNameRight() : world().teamNameLeft() );
    if ( side == NEUTRAL || name.empty() )
    {
        std::cerr << "episode: ***ERROR*** " << currentTime() << " no team on the " << sideName( side )
                  << " side; player " << unum << " is not " << what << std::endl;
        return nullptr;
    }
    return &name;
}

// The setup flag decides how a command is treated: with true (EpisodeSetup) its text is kept for
// sending again and its reply is awaited by judgeRound(); with false (EpisodeCycle) it is sent and
// forgotten.
EpisodeCommands::EpisodeCommands( EpisodeTrainer & trainer, const bool setup )
    : M_trainer( trainer ),
      M_setup( setup )
{ }

bool
EpisodeCommands::moveBall( const Vector2D & pos, const Vector2D & vel )
{
    if ( M_setup )
    {
        // Kept here because by the time the setup is confirmed the world model already shows a
        // later see_global. startEpisode() takes these as the ball's start and as the "previous"
        // ball of the first step; a second moveBall() in the same setup replaces them.
        M_trainer.M_setup_ball_pos = pos;
        M_trainer.M_setup_ball_vel = vel;
    }
    return M_trainer.sendDrillCommand( M_setup, [&] { return M_trainer.doMoveBall( pos, vel ); } );
}

bool
EpisodeCommands::movePlayer( const SideID side, const int unum, const Vector2D & pos, const AngleDeg & body )
{
    if ( M_setup )
    {
        // Noted for startEpisode(), which checks whether the setup put this player within reach of
        // the ball.
        M_trainer.M_setup_placed.push_back( { side, unum, pos } );
    }
    const std::string * team = M_trainer.drillTeam( side, unum, "moved" );
    return team
           && M_trainer.sendDrillCommand( M_setup, [&] { return M_trainer.doMovePlayer( *team, unum, pos, body ); } );
}

bool
EpisodeCommands::movePlayer( const SideID side, const int unum, const Vector2D & pos )
{
    if ( M_setup )
    {
        // The body angle plays no part in the reach of the ball, so the placement is noted just as
        // in the overload above.
        M_trainer.M_setup_placed.push_back( { side, unum, pos } );
    }
    const std::string * team = M_trainer.drillTeam( side, unum, "moved" );
    return team && M_trainer.sendDrillCommand( M_setup, [&] { return M_trainer.doMovePlayer( *team, unum, pos ); } );
}

bool
EpisodeCommands::changeMode( const PlayMode mode )
{
    return M_trainer.sendDrillCommand( M_setup, [&] { return M_trainer.doChangeMode( mode ); } );
}

bool
EpisodeCommands::recover()
{
    return M_trainer.sendDrillCommand( M_setup, [&] { return M_trainer.doRecover(); } );
}

bool
EpisodeCommands::say( const std::string & message )
{
    return M_trainer.sendDrillCommand( M_setup, [&] { return M_trainer.doSay( message ); } );
}

bool
EpisodeCommands::kickOff()
{
    return M_trainer.sendDrillCommand( M_setup, [&] { return M_trainer.doKickOff(); } );
}

bool
EpisodeCommands::look()
{
    return M_trainer.sendDrillCommand( M_setup, [&] { return M_trainer.doLook(); } );
}

bool
EpisodeCommands::checkBall()
{
    return M_trainer.sendDrillCommand( M_setup, [&] { return M_trainer.doCheckBall(); } );
}

bool
EpisodeCommands::teamNames()
{
    return M_trainer.sendDrillCommand( M_setup, [&] { return M_trainer.doTeamNames(); } );
}

bool
EpisodeCommands::ear( const bool on )
{
    return M_trainer.sendDrillCommand( M_setup, [&] { return M_trainer.doEar( on ); } );
}

bool
EpisodeCommands::eye( const bool on )
{
    return M_trainer.sendDrillCommand( M_setup, [&] { return M_trainer.doEye( on ); } );
}

bool
EpisodeCommands::changePlayerType( const SideID side, const int unum, const HeteroID type )
{
    const std::string * team = M_trainer.drillTeam( side, unum, "changed" );
    return team
           && M_trainer.sendDrillCommand( M_setup, [&] { return M_trainer.doChangePlayerType( *team, unum, type ); } );
}

bool
EpisodeCommands::compression( const int level )
{
    // Tested before sendDrillCommand(), so a refused level leaves no text to repeat and no reply
    // to wait for. For example -1 and 9 go out, 10 does not.
    if ( level < -1 || 9 < level )
    {
        // the server compresses at 0 to 9 and turns compression off below 0
        std::cerr << "episode: ***ERROR*** compression level " << level << " is not -1 to 9; not sent" << std::endl;
        return false;
    }
    return M_trainer.sendDrillCommand( M_setup,
                                       [&] { return M_trainer.sendCommand( TrainerCompressionCommand( level ) ); } );
}

const GlobalWorldModel &
EpisodeCommands::world() const
{
    return M_trainer.world();
}

SideID
EpisodeCommands::ourSide() const
{
    // Decided by resolveSides() once the team names have been answered, which comes before the
    // first setup.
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
    // A static string, because the method returns a reference and a neutral side has no name in
    // the world model to refer to.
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
        // The first match is returned, or null when no goalie of that side is in the current world
        // model. The pointer leads into the model's player list, so look it up again in each hook
        // rather than keep it.
        if ( p.side() == side && p.goalie() ) return &p;
    }
    return nullptr;
}

EpisodeSetup::EpisodeSetup( EpisodeTrainer & trainer, const long index )
    : EpisodeCommands( trainer, true ),
      M_index( index )
{ }

double
EpisodeSetup::uniform( const double lo, const double hi )
{
    // drillError() ends the run, and from then on sendDrillCommand() refuses to send. The 0.0
    // merely lets the drill's setup code run to its end; no random number is used up.
    if ( ! std::isfinite( lo ) || ! std::isfinite( hi ) )
    {
        M_trainer.drillError( "episode " + std::to_string( M_index ) + ": a draw between " + std::to_string( lo )
                              + " and " + std::to_string( hi ) + ", bounds that are not finite" );
        return 0.0;
    }
    // One engine number is used per call, even when lo equals hi, so a given seed repeats the same
    // values as long as the drill makes its draws in the same order.
    const double u = M_trainer.draw();
    const double span = hi - lo;
    // The usual case: from -10 to 10 with u = 0.25 gives -10 + 0.25 * 20 = -5. From -1e308 to
    // 1e308 the distance 2e308 is beyond a double, and the weighted sum below gives -0.75e308 +
    // 0.25e308 = -0.5e308.
    if ( std::isfinite( span ) )
    {
        return lo + u * span;
    }
    // bounds so far apart that their distance overflows: the same point, finite
    return lo * ( 1.0 - u ) + hi * u;
}

double
EpisodeSetup::draw( const std::string_view name, const double lo, const double hi )
{
    // The number is drawn before the name is looked at, and recordValue() ends the run if it
    // refuses the name.
    const double v = uniform( lo, hi );
    record( name, v );
    return v;
}

void
EpisodeSetup::record( const std::string_view name, const double value )
{
    M_trainer.recordValue( name, value );
}

void
EpisodeSetup::track( const SideID side, const int unum )
{
    M_trainer.trackPlayer( side, unum );
}

std::mt19937 &
EpisodeSetup::engine()
{
    // This is the same engine that uniform() and draw() use, so numbers taken from it directly
    // shift the values those calls return afterwards.
    return M_trainer.M_engine;
}

EpisodeCycle::EpisodeCycle( EpisodeTrainer & trainer, const EpisodeView & view )
    : EpisodeCommands( trainer, false ),
      M_view( view ),
      M_label(),
      M_who(),
      M_ended( false )
{ }

void
EpisodeCycle::end( const std::string_view label, const EpisodePlayer & who )
{
    // Only notes the wish: observe() acts on it after the drill's onCycle() has returned. Commands
    // sent later in the same hook still go out, and a second call replaces the label and the
    // player of the first.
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
      M_option_map( "Episode options" ),
      M_summary_out( &std::cout )
{
    // The table reports a value it cannot read through M_bad_option, which initImpl() looks at
    // after the command line has been parsed. The drill adds its own options to the same map.
    EpisodeOptions::table().addTo( M_option_map, M_options, &M_bad_option );
    M_drill.addOptions( M_option_map );

    // the run leaves the server on every way out, and takes no see_global
    // whose numbers cannot be right
    setByeOnExit( true );
    setSeeGlobalChecks( true );

    // Room for two teams of 11. These buffers are reused from episode to episode: emptying a
    // vector keeps its memory, so a normal setup or cycle need not allocate.
    M_kickable.reserve( 22 );
    M_setup_values.reserve( 16 );
    M_setup_texts.reserve( 4096 );
    M_setup_placed.reserve( 32 );
    M_record.values.reserve( 16 );
}

EpisodeTrainer::~EpisodeTrainer() = default;

namespace {

/*!
  whether a file can be written at path, without creating or changing
  anything: an existing file must be writable and not a directory, a new
  one needs a writable directory
*/
bool
writable_path( const std::string & path, std::string * why )
{
    struct stat st;
    // When stat() fails, the path is treated as a new file and its directory is tested instead.
    // The answer holds for this moment only, so the later opening and writing still check for
    // errors themselves.
    if ( ::stat( path.c_str(), &st ) == 0 )
    {
        if ( S_ISDIR( st.st_mode ) )
        {
            *why = "it is a directory";
            return false;
        }
        if ( ::access( path.c_str(), W_OK ) != 0 )
        {
            *why = std::strerror( errno );
            return false;
        }
        return true;
    }
    // The directory part: "run.csv" gives ".", "/run.csv" gives "/", and "out/run.csv" gives
    // "out".
    const std::string::size_type slash = path.rfind( '/' );
    const std::string dir = ( slash == std::string::npos ? std::string( "." )
                              : slash == 0               ? std::string( "/" )
                                                         : path.substr( 0, slash ) );
    // Creating an entry in a directory needs permission both to write to it and to search it.
    if ( ::access( dir.c_str(), W_OK | X_OK ) != 0 )
    {
        *why = std::strerror( errno );
        return false;
    }
    return true;
}

} // namespace

bool
EpisodeTrainer::initImpl( CmdLineParser & cmd_parser )
{
    // Cleared before parsing, so that an error left by an earlier call cannot refuse this one.
    M_bad_option = OptionError();
    if ( ! TrainerAgent::initImpl( cmd_parser ) )
    {
        return false;
    }
    if ( M_bad_option )
    {
        // a value the command line gave that could not be read
        return refuseOptions( M_bad_option );
    }
    return prepareRun();
}

bool
EpisodeTrainer::init( BasicClient * client, const TrainerOptions & trainer, const EpisodeOptions & episode )
{
    // The start without a command line. The client is stored first because refuseOptions(),
    // reached through prepareRun(), marks it as having no live server when the options are
    // refused.
    M_client = client;
    M_config.setOptions( trainer );
    M_options = episode;
    return prepareRun();
}

std::string
EpisodeTrainer::endMessage() const
{
    return M_end_cause.empty() ? std::string() : "episode: ***ERROR*** " + M_end_cause;
}

bool
EpisodeTrainer::refuseOptions( const OptionError & error )
{
    // The message is kept as well as printed, so that a caller can ask for it later. The result is
    // always false, which lets callers refuse and return in one statement.
    M_start_error = error.message;
    std::cerr << "episode: ***ERROR*** " << error.message << std::endl;
    if ( M_client )
    {
        M_client->setServerAlive( false );
    }
    return false;
}

bool
EpisodeTrainer::prepareRun()
{
    const auto refuse = [this]( const std::string & what ) {
        OptionError e;
        e.message = what;
        return refuseOptions( e );
    };

    // Comes before any use of the options: the parse calls below ignore their results, and the
    // casts to unsigned sizes further down count on values already checked.
    if ( const OptionError e = EpisodeOptions::check( config().options(), M_options ) )
    {
        return refuseOptions( e );
    }

    // check() has read both
    EpisodeProgress::Mode progress = EpisodeProgress::OFF;
    EpisodeProgress::parseMode( M_options.progress, STDERR_FILENO, &progress );
    // The format is first taken from the file's path; one named explicitly then overrides it.
    M_format = resultsFormatForPath( M_options.results );
    if ( ! M_options.results_format.empty() )
    {
        parseResultsFormat( M_options.results_format, &M_format );
    }

    // the files are written later (the results once the server has taken
    // the trainer): what can be known now is said now, and nothing is
    // created or emptied yet
    const struct {
        const std::string & path;
        const char * what;
    } outputs[] = {
        { M_options.results, "cannot open the results file" },
        { M_options.svg, "cannot write the picture" },
        { M_options.trajectories, "cannot open the trajectories file" },
        { M_options.html, "cannot write the replay page" },
    };
    for ( const auto & out : outputs )
    {
        std::string why;
        if ( ! out.path.empty() && ! writable_path( out.path, &why ) )
        {
            return refuse( std::string( out.what ) + " [" + out.path + "]: " + why );
        }
    }

    // Set before prepare(), so the drill prepares with the limit that will apply. A value of 0
    // keeps the drill's own limit.
    if ( M_options.cycle_limit > 0 )
    {
        M_drill.setCycleLimit( M_options.cycle_limit );
    }
    if ( ! M_drill.prepare() )
    {
        return refuse( "the drill [" + M_drill.name() + "] cannot run with these options" );
    }

    // A negative seed asks for one made from the clock and the process id, whose low 16 bits land
    // in the upper half so that runs started in the same second differ. finishRun() prints the
    // seed used, so such a run can be repeated.
    M_seed_used = ( M_options.seed >= 0 ? static_cast< std::uint32_t >( M_options.seed )
                                        : static_cast< std::uint32_t >( std::time( nullptr ) )
                                              ^ ( static_cast< std::uint32_t >( ::getpid() ) << 16 ) );
    M_engine.seed( M_seed_used );

    if ( M_options.quiet )
    {
        // only the summary, and the warnings and errors
        setCommandLog( nullptr );
        setReplyLog( nullptr );
        setLifecycleLog( nullptr );
        progress = EpisodeProgress::OFF;
    }
    // Built after the quiet option has been applied, since that option turns the progress display
    // off.
    M_progress = EpisodeProgress( &std::cerr, progress );

    // Entry i holds the summary index of the drill's i-th outcome test, and observe() depends on
    // the two staying in step. The order of these declare() calls also gives the outcome order
    // written to the results file, with the time-out declared last.
    M_outcome_index.clear();
    for ( const std::unique_ptr< OutcomeTest > & t : M_drill.outcomeTests() )
    {
        M_outcome_index.push_back( M_summary.declare( t->label() ) );
    }
    M_time_out_index = M_summary.declare( Drill::TIME_OUT );
    const bool picture = ! M_options.svg.empty() || ! M_options.html.empty();
    // With no limit on the episodes (0) room for 1024 is made as a start; with neither picture nor
    // page, none.
    M_picture.reserve( picture ? static_cast< std::size_t >( M_options.episodes > 0 ? M_options.episodes : 1024 ) : 0 );
    if ( ! M_options.html.empty() )
    {
        M_page_records.reserve( std::min< std::size_t >( M_options.episodes > 0 ? M_options.episodes : 1024,
                                                         EpisodePageContent::MAX_RECORDS ) );
    }

    // what is seen per cycle is kept only for a file, picture or page that needs it
    M_recording = ! M_options.trajectories.empty() || picture;
    M_trajectory.reserve( M_recording ? static_cast< std::size_t >( M_options.trajectory_cycles ) : 0 );

    // finishRun() does nothing until this is set, so a run refused above prints no summary and
    // writes no picture or page.
    M_initialised = true;
    return true;
}

bool
EpisodeTrainer::openTrajectories()
{
    // True means "go on": nothing was asked for, or the file is already open. False means that
    // endRun() has already been called.
    if ( M_options.trajectories.empty() || M_trajectories )
    {
        return true;
    }
    M_trajectories.reset( new TrajectoryFile( M_options.trajectories, M_drill.name(),
                                              static_cast< std::size_t >( M_options.trajectory_cycles ) ) );
    if ( ! M_trajectories->isOpen() )
    {
        // Copied before reset() destroys the object that holds it. With the pointer empty,
        // finishRun() neither closes the file nor lists it.
        const std::string why = M_trajectories->error();
        M_trajectories.reset();
        endRun( RunEnd::WRITE_ERROR, "trajectories: " + why );
        return false;
    }
    return true;
}

bool
EpisodeTrainer::openResults()
{
    // Called once the server has confirmed the trainer's requests, because opening may replace an
    // older file. It goes on to the trajectories file in either case, so one call opens both.
    if ( M_options.results.empty() || M_results )
    {
        return openTrajectories();
    }
    M_results.reset( new ResultsFile( M_options.results, M_format ) );
    if ( ! M_results->isOpen() )
    {
        // Read at once, before another call can change errno.
        const std::string reason = std::strerror( errno );
        M_results.reset();
        endRun( RunEnd::WRITE_ERROR, "cannot open the results file [" + M_options.results + "]: " + reason );
        return false;
    }
    // the drill and its outcomes in its order: a merge lists and colours them so
    ResultsInfo info;
    info.drill = M_drill.name();
    info.game_log = M_options.game_log;
    for ( const EpisodeSummary::Outcome & o : M_summary.outcomes() )
    {
        info.outcomes.push_back( o.label );
    }
    M_results->writer().setInfo( info );
    return openTrajectories();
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
    // The summary and the files are finished before the base class does its own exit work.
    // runEpisodes() calls finishRun() as well; the second call returns at once.
    finishRun();
    TrainerAgent::handleExit();
}

double
EpisodeTrainer::draw()
{
    // The engine gives whole numbers from 0 to 4294967295, so the result is at least 0 and always
    // below 1: 1073741824 becomes 0.25. The division is exact in a double, and a seed gives the
    // same sequence with any standard library.
    return static_cast< double >( M_engine() ) / 4294967296.0;
}

void
EpisodeTrainer::trackPlayer( const SideID side, const int unum )
{
    // A player that cannot exist is only warned about and skipped, whereas a bad value name in
    // recordValue() ends the run.
    if ( ( side != LEFT && side != RIGHT ) || unum < 1 || unum > 11 )
    {
        std::cerr << "episode: ***WARNING*** episode " << M_index << ": no player " << unum << " on the "
                  << sideName( side ) << " side to track" << std::endl;
        return;
    }
    // A player named twice is kept once, and players beyond MAX_PLAYERS are left out without a
    // message. The first ones named therefore have priority.
    for ( std::size_t i = 0; i < M_named_count; ++i )
    {
        if ( M_named[i].side == side && M_named[i].unum == unum ) return;
    }
    if ( M_named_count < EpisodeTrajectory::MAX_PLAYERS )
    {
        M_named[M_named_count].side = side;
        M_named[M_named_count].unum = unum;
        M_named[M_named_count].goalie = false;
        ++M_named_count;
    }
}

void
EpisodeTrainer::recordValue( const std::string_view name, const double value )
{
    if ( name.empty() || isRecordColumn( name ) )
    {
        drillError(
            "episode " + std::to_string( M_index ) + ": a value cannot be named [" + std::string( name ) + "]"
            + ( name.empty() ? std::string( "" ) : std::string( ": every record has a column of that name" ) ) );
        return;
    }
    // Recording a name again in one setup replaces its value and keeps its place. The search stops
    // at the live count, since entries beyond it may hold names from earlier episodes.
    for ( std::size_t i = 0; i < M_setup_value_count; ++i )
    {
        if ( M_setup_values[i].name == name )
        {
            M_setup_values[i].value = value;
            return;
        }
    }
    // The vector grows only when its old entries are used up. After a setup with 3 values, one
    // with 2 overwrites the first two entries and leaves the third unread.
    if ( M_setup_value_count == M_setup_values.size() )
    {
        M_setup_values.emplace_back();
    }
    EpisodeValue & v = M_setup_values[M_setup_value_count++];
    v.name.assign( name.data(), name.size() );
    v.value = value;
}

void
EpisodeTrainer::onReply( const char * )
{
    if ( M_state != ASKING_NAMES && M_state != SETTING_UP )
    {
        // a reply to something else (a command of the drill's cycle hook, a
        // late one of a round that was judged)
        return;
    }
    Round & r = M_round;
    // Late replies to a failed round must not be counted towards the round that sendRound() opens
    // at the next see_global.
    if ( r.stale )
    {
        return;
    }
    if ( r.replies == 0 )
    {
        // The first reply fixes the moment the later ones must share. The number of see_globals is
        // kept beside the cycle because the clock can stand still: at cycle 0 before and after a
        // step, only the sight count shows that a step came between.
        r.first_reply_cycle = currentTime().cycle();
        r.first_reply_sight = r.sights;
    }
    else if ( r.first_reply_cycle != currentTime().cycle() || r.first_reply_sight != r.sights )
    {
        // the server stepped between two of its replies: a see_global came
        // (or one that was not taken moved the cycle on)
        r.split = true;
    }
    ++r.replies;
    // Overwritten by each reply, so in the end they describe the last one. startEpisode() takes
    // them as the episode's start time and as the play mode against which referee announcements
    // are compared.
    r.reply_time = currentTime();
    r.reply_mode = world().gameMode();
}

void
EpisodeTrainer::onSeeGlobal()
{
    // The run moves on here, once per see_global. The first sight leads to waiting for players,
    // then to asking the team names, then to a setup and a running episode, and each recorded
    // episode to the next setup. WAITING_RETURN is a detour taken while a player asked for is
    // missing. A case that just breaks leaves the state as it is, to be looked at again with the
    // next see_global, unless a call in it has ended the run.
    switch ( M_state )
    {
    case WAITING_FIRST_SIGHT:
        // no episode before the referee is heard: its announcements decide
        // outcomes (an unanswered "(ear on)" is asked for again)
        if ( ! requestsConfirmed() )
        {
            break;
        }
        // the server has taken the trainer: now the results file may be replaced
        if ( ! openResults() )
        {
            break;
        }
        M_state = WAITING_PLAYERS;
        // The wait is measured in real seconds rather than cycles, so it also runs out while the
        // server's clock stands still.
        M_wait_start = Clock::now();
        // the players may be there already
        [[fallthrough]];

    case WAITING_PLAYERS:
    {
        std::string shortage;
        if ( fieldReady( &shortage ) )
        {
            // from now on a player missing from a see_global is noticed
            M_short_sights = 0;
            // Remembers who is there, so that leavers() can later name those who have gone.
            playersOnField( M_roster );
            askNames();
        }
        else if ( std::chrono::duration< double >( Clock::now() - M_wait_start ).count() > M_options.wait_seconds )
        {
            // A stream writes 30 as "30", where std::to_string() would give "30.000000".
            std::ostringstream seconds;
            seconds << M_options.wait_seconds;
            endRun( RunEnd::PLAYERS,
                    "the players asked for were not on the field within " + seconds.str() + " s: " + shortage );
        }
        break;
    }

    case ASKING_NAMES:
    case SETTING_UP:
        if ( ! watchPlayers() )
        {
            break;
        }
        switch ( judgeRound() )
        {
        case OPEN: break;
        case FAILED: break;
        case HELD:
            if ( M_state == ASKING_NAMES )
            {
                // The names have just been answered, so the sides can be settled before the
                // drill's first setup asks for them.
                resolveSides();
                beginSetup();
            }
            else
            {
                // The see_global that confirms the setup is also the first one of the episode. It
                // is therefore observed at once; otherwise an outcome in the first step would be
                // missed or judged late.
                startEpisode();
                observe();
            }
            break;
        }
        break;

    case RUNNING:
        if ( watchPlayers() )
        {
            observe();
        }
        break;

    case WAITING_RETURN:
        // watchPlayers() also returns true while a shortage is still being tolerated, so the count
        // must be tested too before anything goes on.
        if ( watchPlayers() && M_short_sights == 0 )
        {
            // they are back: the episode that ended is recorded, the next one set up
            if ( M_held )
            {
                M_held = false;
                recordEpisode();
            }
            else
            {
                beginSetup();
            }
        }
        break;

    case DONE: break;
    }
}

namespace {

//! how many times each kind of setup notice is written before they are only counted
constexpr long SHOWN_NOTICES = 5;

} // namespace

EpisodeTrainer::Verdict
EpisodeTrainer::judgeRound()
{
    Round & r = M_round;
    // Sending again waits for the see_global after the failure. The new round is then open from
    // now and is judged at the next call.
    if ( r.stale )
    {
        // the failed round's late replies have had their time: the next one
        sendRound();
        return OPEN;
    }

    ++r.sights;
    const bool names = ( M_state == ASKING_NAMES );
    const char * what = ( names ? "(team_names)" : "its setup" );
    const std::string episode = ( names ? std::string() : "episode " + std::to_string( M_index ) + ": " );
    const auto fail = [&]( const bool split, const std::string & notice ) {
        long & count = ( split ? M_rounds_split : M_rounds_lost );
        ++count;
        // Rounds are numbered from 1, so with setup_rounds at 3 the commands go out at most three
        // times, and the third failure ends the run.
        if ( r.number >= M_options.setup_rounds )
        {
            endRun( RunEnd::SETUP,
                    episode + what + " did not take in " + std::to_string( r.number ) + " rounds (lost datagrams?)" );
            return FAILED;
        }
        // a step of the server between replies is a notice, lost replies a warning
        std::ostream * os = ( split ? lifecycleLog() : &std::cerr );
        // The counts run over the whole run, not per episode. The log pointer is null when quiet
        // is set, and then the split notices are counted but not written.
        if ( count <= SHOWN_NOTICES && os )
        {
            *os << "episode: " << ( split ? "" : "***WARNING*** " ) << currentTime() << ' ' << episode << notice
                << "; sending it again"
                << ( count == SHOWN_NOTICES ? " (further such notices are counted in the summary)" : "" ) << std::endl;
        }
        r.stale = true;
        return FAILED;
    };

    if ( r.expected == 0 )
    {
        // nothing to wait for: in effect since it went out
        return HELD;
    }
    if ( r.replies == 0 )
    {
        // The present see_global is already counted: with setup_wait at 3 the round stays open for
        // three see_globals without a reply and fails at the fourth.
        if ( r.sights > M_options.setup_wait )
        {
            return fail( false, std::string( "no reply to " ) + what + " after "
                                    + std::to_string( M_options.setup_wait ) + " cycles" );
        }
        return OPEN;
    }
    // Tested before the number of replies: even a full set does not count if a step fell between
    // two of them, since the commands then did not take effect at one moment.
    if ( r.split )
    {
        return fail( true, std::string( what ) + " was split by a step of the server" );
    }
    if ( r.replies < r.expected )
    {
        // the rest may still come after the step, or be lost
        return fail( true, std::to_string( r.replies ) + " of " + std::to_string( r.expected ) + " replies to " + what
                               + " came before a step of the server" );
    }
    // With the last reply at cycle 100, a see_global of cycle 100 (a clock standing still) or 101
    // is the next one. One of cycle 102 shows that another was missed.
    if ( currentTime().cycle() > r.reply_time.cycle() + 1 )
    {
        // a see_global around the replies was lost: a step may have split them unseen
        return fail( false, std::string( "a see_global around the replies to " ) + what + " was lost" );
    }
    return HELD;
}

void
EpisodeTrainer::openRound( const int number )
{
    // The assignment clears the counters and the stale flag. It must come before the round's
    // commands go out, because each of them raises expected.
    Round & r = M_round;
    r = Round();
    r.number = number;
    // a round without replies to wait for is in effect from now
    r.reply_time = currentTime();
    r.reply_mode = world().gameMode();
}

void
EpisodeTrainer::sendRound()
{
    openRound( M_round.number + 1 );
    Round & r = M_round;

    if ( M_state == ASKING_NAMES )
    {
        // This request goes out directly and not through sendDrillCommand(), so its reply is added
        // to the expected ones here.
        if ( doTeamNames() )
        {
            ++r.expected;
        }
        return;
    }
    // the same commands as the first round, as they went out then
    const char * const end = M_setup_texts.data() + M_setup_texts.size();
    // The drill's setup() is not run again: that would draw new random numbers and record other
    // values for the same episode. The stored texts are NUL-terminated, and each step passes one
    // text and its NUL.
    for ( const char * text = M_setup_texts.data(); text < end; text += std::strlen( text ) + 1 )
    {
        if ( sendCommandText( text ) )
        {
            ++r.expected;
        }
    }
}

namespace {

//! the team name on a side as the world model has it
const std::string &
side_team( const GlobalWorldModel & world, const int side )
{
    return ( side == 0 ? world.teamNameLeft() : world.teamNameRight() );
}

//! how many numbers (bits 1 to 11) a roster holds
int
roster_size( const unsigned roster )
{
    int n = 0;
    for ( int unum = 1; unum <= 11; ++unum )
    {
        // Bit n stands for number n and bit 0 is unused: a roster of players 1 and 3 is 2 + 8 = 10
        // and counts as 2.
        n += ( roster >> unum ) & 1u;
    }
    return n;
}

} // namespace

bool
EpisodeTrainer::fieldReady( std::string * shortage ) const
{
    // With no players asked for, the field is always ready, and shortage is left untouched.
    if ( M_options.wait_players.first == 0 && M_options.wait_players.second == 0 )
    {
        return true;
    }
    const std::string & name = config().teamName();
    const SideID ours = ( name == world().teamNameLeft() ? LEFT : name == world().teamNameRight() ? RIGHT : NEUTRAL );
    unsigned on_field[2];
    playersOnField( on_field );
    const int left = roster_size( on_field[0] );
    const int right = roster_size( on_field[1] );
    // with our team not on the field, theirs is whichever is
    const int have_ours = ( ours == LEFT ? left : ours == RIGHT ? right : 0 );
    // When our team is on neither side, the fuller side counts as theirs: asked for 0 of ours and
    // 11 of theirs, a left side of 0 and a right side of 11 is enough.
    const int have_theirs = ( ours == LEFT ? right : ours == RIGHT ? left : std::max( left, right ) );
    if ( have_ours >= M_options.wait_players.first && have_theirs >= M_options.wait_players.second )
    {
        return true;
    }
    *shortage = "our team [" + name + "] has " + std::to_string( have_ours ) + " of "
                + std::to_string( M_options.wait_players.first ) + " players on the field, theirs "
                + std::to_string( have_theirs ) + " of " + std::to_string( M_options.wait_players.second );
    return false;
}

void
EpisodeTrainer::playersAsked( int asked[2] ) const
{
    // Index 0 is the left side and 1 the right, as in playersOnField(). The team name is matched
    // to a side in the same order as in fieldReady(), so both judge the same sides.
    const std::string & name = config().teamName();
    const int ours = M_options.wait_players.first;
    const int theirs = M_options.wait_players.second;
    if ( name == world().teamNameLeft() )
    {
        asked[0] = ours;
        asked[1] = theirs;
    }
    else if ( name == world().teamNameRight() )
    {
        asked[0] = theirs;
        asked[1] = ours;
    }
    else
    {
        // our team is not on the field: theirs may be either side
        asked[0] = theirs;
        asked[1] = theirs;
    }
}

void
EpisodeTrainer::playersOnField( unsigned on_field[2] ) const
{
    on_field[0] = 0;
    on_field[1] = 0;
    for ( const GlobalPlayerObject & p : world().players() )
    {
        // A player whose side or number is not known cannot be placed in a roster, and a number
        // outside 1 to 11 has no bit there.
        if ( p.unum() < 1 || p.unum() > 11 || ( p.side() != LEFT && p.side() != RIGHT ) )
        {
            continue;
        }
        on_field[p.side() == LEFT ? 0 : 1] |= 1u << p.unum();
    }
}

bool
EpisodeTrainer::watchPlayers()
{
    std::string shortage;
    if ( fieldReady( &shortage ) )
    {
        // One complete see_global ends the shortage. The roster is refreshed only then, so during
        // a shortage it still shows who was there before.
        M_short_sights = 0;
        if ( M_options.wait_players.first > 0 || M_options.wait_players.second > 0 )
        {
            playersOnField( M_roster );
        }
        return true;
    }
    // The run ends once LEAVING_SIGHTS short see_globals have come in a row. Until then the result
    // is true and M_short_sights stays above 0, which endEpisode() and beginSetup() use to hold
    // back the record and the next setup.
    if ( ++M_short_sights < LEAVING_SIGHTS )
    {
        // perhaps a damaged datagram: they may be back in the next one
        return true;
    }
    // Asked before endRun() sets the state to DONE, after which no episode is under way. In
    // WAITING_RETURN the next episode is M_index + 1 because beginSetup() has not yet raised the
    // index.
    const long running = episodeUnderWay();
    // the episode under way, or the one being set up, or the next one
    const long episode = ( running > 0                 ? running
                           : M_state == SETTING_UP     ? M_index
                           : M_state == WAITING_RETURN ? M_index + 1
                                                       : 0 );
    endRun( RunEnd::PLAYERS,
            ( episode > 0 ? "episode " + std::to_string( episode ) + ": " : std::string() ) + leavers()
                + " (missing from " + std::to_string( M_short_sights ) + " see_globals in a row): " + shortage
                + ( running > 0 ? "; the episode is not recorded and the run ends" : "; the run ends" ) );
    return false;
}

std::string
EpisodeTrainer::leavers() const
{
    int asked[2];
    playersAsked( asked );
    unsigned on_field[2];
    playersOnField( on_field );
    std::string text;
    int count = 0;
    for ( int side = 0; side < 2; ++side )
    {
        // The bits seen before and not now. If 1, 2 and 3 were there and now 1 and 3 are, bit 2
        // remains; had a player 4 joined, a side asked for three would be complete and is passed
        // over below.
        const unsigned gone = M_roster[side] & ~on_field[side];
        if ( roster_size( on_field[side] ) >= asked[side] || gone == 0 )
        {
            continue;
        }
        std::string numbers;
        int n = 0;
        for ( int unum = 1; unum <= 11; ++unum )
        {
            if ( ( gone >> unum ) & 1u )
            {
                numbers += ( n++ > 0 ? ", " : "" ) + std::to_string( unum );
            }
        }
        text += ( text.empty() ? "" : " and " ) + std::string( n == 1 ? "player " : "players " ) + numbers + " of the "
                + sideName( side == 0 ? LEFT : RIGHT ) + " team [" + side_team( world(), side ) + "]";
        count += n;
    }
    if ( count == 0 )
    {
        // none of those seen before is missing (others took their places)
        return "players asked for have left the field";
    }
    return text + ( count == 1 ? " has" : " have" ) + " left the field";
}

long
EpisodeTrainer::episodeUnderWay() const
{
    // an episode just recorded is not (a drill's onEpisodeEnd() may stop
    // the run before the state moves on)
    const bool under_way = ( M_state == RUNNING || ( M_state == WAITING_RETURN && M_held ) );
    // Comparing with M_recorded keeps an episode whose record is already written from being
    // reported as unfinished.
    return ( under_way && M_recorded != M_index ? M_index : 0 );
}

void
EpisodeTrainer::askNames()
{
    M_state = ASKING_NAMES;
    // sendRound() adds one, so the first request is round 1.
    M_round.number = 0;
    sendRound();
}

void
EpisodeTrainer::resolveSides()
{
    const std::string & ours = config().teamName();
    // An empty name is never matched to the right side, so a trainer without a team name ends up
    // with the left. A warning follows when the left team's name is a different one.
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
    // Taken before the state changes, since episodeUnderWay() reads the state. Unlike endRun(),
    // stopping sets no run status: a drill may end its run early without that counting as a
    // failure.
    M_dropped = episodeUnderWay();
    M_state = DONE;
    M_stopped = true;
    doBye();
}

void
EpisodeTrainer::endRun( const RunEnd end, const std::string & message )
{
    // The first failure decides the status and the message; later ones neither replace nor print
    // anything. This part comes before the DONE test so that a write error found after a normal
    // end or a stop still reaches the status.
    if ( M_run_status == 0 )
    {
        M_run_end = end;
        M_run_status = ( end == RunEnd::WRITE_ERROR ? STATUS_WRITE_ERROR : STATUS_SHORT );
        M_end_cause = message;
        std::cerr << endMessage() << std::endl;
    }
    if ( M_state == DONE )
    {
        return;
    }
    M_dropped = episodeUnderWay();
    M_state = DONE;
    doBye();
}

bool
EpisodeTrainer::abandonEpisode()
{
    // An abandoned episode gets no record and does not count towards the episodes asked for. The
    // next setup takes a new index, so the recorded indices can have a gap.
    if ( M_state != RUNNING )
    {
        return false;
    }
    ++M_abandoned;
    beginSetup();
    return true;
}

void
EpisodeTrainer::drillError( const std::string & text )
{
    endRun( RunEnd::DRILL_ERROR, text + "; the run ends" );
}

void
EpisodeTrainer::beginSetup()
{
    if ( M_state == DONE )
    {
        // stopped by a hook of the drill
        return;
    }
    if ( M_short_sights > 0 )
    {
        // no episode without the players asked for: they are back, or gone
        M_state = WAITING_RETURN;
        return;
    }
    // The index rises only here, after the checks, so that a setup held back for missing players
    // does not use one up.
    ++M_index;
    M_state = SETTING_UP;
    // Opened and emptied before the drill's setup() runs, because that call sends the first round
    // itself and fills the lists below.
    openRound( 1 );
    M_setup_value_count = 0;
    M_setup_texts.clear();
    M_setup_placed.clear();
    M_named_count = 0;
    // The ball as it is now stands in for a setup that does not move it; moveBall() replaces these
    // values.
    M_setup_ball_pos = world().ballPos();
    M_setup_ball_vel = world().ballVel();

    // The same test objects serve each episode, so what they remember of the last one has to go.
    for ( const std::unique_ptr< OutcomeTest > & t : M_drill.outcomeTests() )
    {
        t->reset();
    }

    EpisodeSetup setup( *this, M_index );
    M_drill.setup( setup );
}

void
EpisodeTrainer::startEpisode()
{
    M_state = RUNNING;
    M_start_time = M_round.reply_time;
    M_mode_at_start = M_round.reply_mode;
    // Counting starts at the cycle of the last reply, which the first observe() then compares with
    // its own.
    M_last_seen_cycle = M_start_time.cycle();
    M_unobserved = 0;

    M_view.M_world = &world();
    M_view.M_kickable = &M_kickable;
    M_view.M_index = M_index;
    M_view.M_start_time = M_start_time;
    M_view.M_steps = 0;
    // These are the ball as the setup placed it. The world model may already show it one step
    // later, and the first step's movement has to be measured from the placed position.
    M_view.M_prev_ball_pos = M_setup_ball_pos;
    M_view.M_prev_ball_vel = M_setup_ball_vel;
    M_view.M_prev_time = M_start_time;
    M_view.M_start_ball_pos = M_setup_ball_pos;
    // A negative cycle means that the ball has not left the field yet; recordEpisode() then
    // ignores M_exit.
    M_exit_cycle = -1;
    if ( M_recording )
    {
        M_trajectory.begin( M_index, M_start_time.cycle(), M_named, M_named_count );
    }
    M_view.M_our_side = M_our_side;
    M_view.M_referee_spoke = false;
    M_view.M_last_kicker = EpisodePlayer();

    // A player the setup put within reach of the ball may kick it in the
    // very first step, before any see_global shows the two together: it
    // counts as the first player who could kick the ball.
    double nearest = 0.0;
    for ( const SetupPlacement & c : M_setup_placed )
    {
        for ( const GlobalPlayerObject & p : world().players() )
        {
            if ( p.side() != c.side || p.unum() != c.unum ) continue;
            const double d = c.pos.distance( M_setup_ball_pos );
            // Of several players in reach the nearest counts, and on a tie the one placed first:
            // with distances 0.5 and 0.3, both in reach, the second is taken.
            if ( d < world().kickableArea( p ) && ( ! M_view.M_last_kicker.known() || d < nearest ) )
            {
                M_view.M_last_kicker.side = c.side;
                M_view.M_last_kicker.unum = c.unum;
                nearest = d;
            }
            break;
        }
    }

    // The run's clock starts with the first episode, so waiting for players is not part of the
    // measured time. M_last_end gets a value too, as finishRun() uses it even when no episode was
    // recorded.
    if ( ! M_run_started )
    {
        M_run_started = true;
        M_run_start = Clock::now();
        M_last_end = M_run_start;
        M_progress.start( M_options.episodes, M_run_start );
    }
}

void
EpisodeTrainer::observe()
{
    const GlobalWorldModel & w = world();
    M_view.M_time = currentTime();
    // Steps count the see_globals and rise even while the server's clock stands still; the cycle
    // limit below needs that.
    ++M_view.M_steps;
    M_view.M_referee_spoke = ! same_mode( w.gameMode(), M_mode_at_start );

    // cycles the server's clock passed without a see_global here
    const long cycle = M_view.M_time.cycle();
    // With cycle 100 seen last and 104 now, 104 - 100 - 1 = 3 cycles went unseen, and the
    // trajectory marks 101 to 103. This comes before the present cycle is added, to keep the
    // trajectory in order.
    if ( cycle > M_last_seen_cycle + 1 )
    {
        M_unobserved += cycle - M_last_seen_cycle - 1;
        if ( M_recording ) M_trajectory.addUnobserved( M_last_seen_cycle + 1, cycle - 1 );
    }
    if ( M_recording )
    {
        M_trajectory.add( cycle, w );
    }
    if ( cycle > M_last_seen_cycle )
    {
        M_last_seen_cycle = cycle;
    }

    if ( M_exit_cycle < 0 && M_view.ballExit( &M_exit ) )
    {
        // the first time the ball left the field in this episode
        M_exit_cycle = cycle;
    }

    // Updated before the tests, so they see the kicker of this very cycle. When nobody can kick
    // the ball, the last one who could stays.
    if ( w.kickablePlayers( M_kickable ) > 0 )
    {
        M_view.M_last_kicker.side = M_kickable.front()->side();
        M_view.M_last_kicker.unum = M_kickable.front()->unum();
    }

    const std::vector< std::unique_ptr< OutcomeTest > > & tests = M_drill.outcomeTests();
    // The first test that holds decides the outcome, so the drill's order of tests is their
    // priority. Each test gets a fresh player, so one that fails cannot pass its player on to the
    // next.
    for ( std::size_t i = 0; i < tests.size(); ++i )
    {
        EpisodePlayer who;
        if ( tests[i]->test( M_view, who ) )
        {
            endEpisode( M_outcome_index[i], who );
            return;
        }
        if ( M_state == DONE )
        {
            // a test of the drill's own stopped the run
            return;
        }
    }

    const long limit = M_drill.cycleLimit();
    // The tests come first, so an outcome reached in the last allowed cycle wins over the
    // time-out. With a limit of 200 and a clock stuck at the start, the 200th observed step ends
    // the episode.
    if ( limit > 0 && std::max( M_view.cycles(), M_view.steps() ) >= limit )
    {
        // the clock may stand still (a stopped play mode); then the
        // observed steps count
        endEpisode( M_time_out_index, EpisodePlayer() );
        return;
    }

    // The hook does not run in a cycle that a test or the limit has already ended.
    if ( M_drill.cycleHookEnabled() )
    {
        EpisodeCycle cycle_view( *this, M_view );
        M_drill.onCycle( cycle_view );
        if ( M_state == DONE )
        {
            return;
        }
        if ( cycle_view.ended() )
        {
            endEpisode( M_summary.indexOf( cycle_view.label() ), cycle_view.who() );
            return;
        }
    }

    // Stored last, because the tests and the hook above compare the present ball with that of the
    // see_global before. An episode that ends skips this; startEpisode() sets the values anew.
    M_view.M_prev_ball_pos = w.ballPos();
    M_view.M_prev_ball_vel = w.ballVel();
    M_view.M_prev_time = M_view.M_time;
}

void
EpisodeTrainer::endEpisode( const std::size_t outcome, const EpisodePlayer & who )
{
    if ( M_state == DONE )
    {
        return;
    }
    M_end_outcome = outcome;
    M_end_who = who;
    // Saved now because the record may have to wait for a missing player, and the ball moves on in
    // the meantime. The view keeps its times, as nothing is observed during that wait.
    M_end_ball = world().ballPos();
    if ( M_short_sights > 0 )
    {
        // a player asked for is missing: the record waits for it
        M_held = true;
        M_state = WAITING_RETURN;
        return;
    }
    recordEpisode();
}

void
EpisodeTrainer::recordEpisode()
{
    const std::size_t outcome = M_end_outcome;
    const EpisodePlayer & who = M_end_who;

    EpisodeRecord & r = M_record;
    r.run = 0;
    r.index = M_index;
    r.start_cycle = M_view.startTime().cycle();
    r.end_cycle = M_view.time().cycle();
    r.cycles = M_view.cycles();
    r.outcome = M_summary.outcomes()[outcome].label;
    r.side = who.side;
    // A neutral side means that no player is credited, and the number is then 0.
    r.unum = ( who.side != NEUTRAL ? who.unum : 0 );
    r.ball_start = M_view.startBallPos();
    r.ball_end = M_end_ball;
    const double nan = std::numeric_limits< double >::quiet_NaN();
    // NaN coordinates mark a ball that never left the field; the saved exit point may be an
    // earlier episode's.
    r.ball_out = ( M_exit_cycle >= 0 ? M_exit : Vector2D( nan, nan ) );
    r.unobserved = M_unobserved;
    if ( r.values.size() != M_setup_value_count )
    {
        r.values.resize( M_setup_value_count );
    }
    for ( std::size_t i = 0; i < M_setup_value_count; ++i )
    {
        r.values[i].name = M_setup_values[i].name;
        r.values[i].value = M_setup_values[i].value;
    }

    // The file is written before anything is counted, so the summary has no episode that failed to
    // reach the results file.
    if ( M_results && ! M_results->write( r ) )
    {
        // the record is not in the file: it does not count
        const std::string why = M_results->error();
        endRun( RunEnd::WRITE_ERROR,
                "results file: " + ( why.empty() ? "cannot write [" + M_results->path() + "]" : why )
                    + "; the run ends" );
        // endRun() has just noted this episode as dropped; clearing that keeps the summary from
        // calling it unfinished, since it did end and only its record was lost.
        M_dropped = 0;
        M_results.reset();
        return;
    }
    M_recorded = M_index;

    if ( M_recording )
    {
        // The trajectory is completed with the outcome before it is written, drawn or copied
        // below.
        M_trajectory.finish( r.end_cycle, r.outcome, M_exit, M_exit_cycle );
        if ( M_trajectories && ! M_trajectories->write( M_trajectory.data() ) )
        {
            // the record is in the results file, its trajectory not: the run ends here
            endRun( RunEnd::WRITE_ERROR, "trajectories: " + M_trajectories->error() + "; the run ends" );
            M_dropped = 0;
            M_trajectories.reset();
            return;
        }
    }

    M_last_end = Clock::now();
    M_summary.add( r );
    M_summary.setSeconds( std::chrono::duration< double >( M_last_end - M_run_start ).count() );

    if ( ! M_options.svg.empty() || ! M_options.html.empty() )
    {
        // the picture's episodes are always recorded
        M_picture.add( r, outcome, &M_trajectory.data() );
    }
    if ( ! M_options.html.empty() && M_page_records.size() < EpisodePageContent::MAX_RECORDS )
    {
        // Both lists stop growing at their limits, and replays are added only along with a record,
        // so the n-th trajectory belongs to the n-th record.
        M_page_records.push_back( r );
        if ( M_page_trajectories.size() < EpisodePageContent::MAX_REPLAYS )
        {
            M_page_trajectories.push_back( M_trajectory.data() );
            TrajectoryData & kept = M_page_trajectories.back();
            // Cuts the copy to one entry of positions per player; the recorder's own data stays as
            // it is.
            kept.positions.resize( kept.players.size() );
        }
    }

    M_progress.update( M_summary, M_last_end );
    // The drill hears of the episode after it has been written and added to the summary. If it
    // stops the run here, the episode still counts as done.
    M_drill.onEpisodeEnd( r );
    ++M_done;

    if ( M_state == DONE )
    {
        // the drill stopped the run when it heard of the episode
        return;
    }
    // With 0 episodes asked for there is no such limit. This is the normal end of a run, so it
    // says goodbye without endRun() and leaves the status at 0.
    if ( M_options.episodes > 0 && M_done >= M_options.episodes )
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
    // Reached both from handleExit() and from runEpisodes(), hence the flag. A run whose options
    // were refused has nothing to finish.
    if ( ! M_initialised || M_finished )
    {
        return;
    }
    M_finished = true;

    M_progress.finish( M_summary, M_last_end );

    // a run that ended before the episodes asked for says why
    const bool interrupted = ( BasicClient::interruptSignal() != 0 );
    // A cause is looked for only when nothing else explains the end: no earlier failure, no stop
    // by the drill, no interrupt, and a trainer the server had taken.
    if ( M_run_status == 0 && ! M_stopped && ! interrupted && isRegistered() )
    {
        const bool all = ( M_options.episodes > 0 && M_done >= M_options.episodes );
        const SessionEnd end = sessionEnd();
        const char * why =
            ( end == SessionEnd::GAME_OVER ? "the game is over"
              : end == SessionEnd::SERVER_SILENT
                  ? ( M_state == WAITING_FIRST_SIGHT ? "no see_global came from the server" : "the server fell silent" )
                  : "the connection to the server failed" );
        // Ending after 40 of 100 episodes is a failure. Without a limit, a finished game or a
        // silent server is an accepted end, and only an unexplained one is reported.
        if ( ! all && ( M_options.episodes > 0 || end == SessionEnd::NONE ) )
        {
            endRun( RunEnd::SERVER, "the run ended after " + std::to_string( M_done ) + " of "
                                        + std::to_string( M_options.episodes ) + " episodes: " + why );
        }
        else
        {
            M_run_end = ( all ? RunEnd::EPISODES : RunEnd::SERVER );
        }
    }
    else if ( M_run_status == 0 && M_stopped )
    {
        M_run_end = RunEnd::STOPPED;
    }
    else if ( M_run_status == 0 && interrupted )
    {
        M_run_end = RunEnd::NONE;
    }

    // Closing comes before the summary is printed, because an error may show up only then and has
    // to reach the run's status.
    if ( M_results && ! M_results->close() )
    {
        endRun( RunEnd::WRITE_ERROR, "results file: " + M_results->error() );
    }
    if ( M_trajectories && ! M_trajectories->close() )
    {
        endRun( RunEnd::WRITE_ERROR, "trajectories: " + M_trajectories->error() );
    }

    if ( M_summary_out )
    {
        std::ostream & os = *M_summary_out;
        os << "episode: " << M_drill.name() << ", seed " << M_seed_used << '\n';
        M_summary.print( os );
        const long dropped =
            droppedSeeGlobals( BAD_CYCLE ) + droppedSeeGlobals( NON_FINITE ) + droppedSeeGlobals( OUT_OF_BOUNDS );
        if ( dropped > 0 )
        {
            os << "episode: " << dropped << " see_globals dropped (a bad cycle " << droppedSeeGlobals( BAD_CYCLE )
               << ", numbers not finite " << droppedSeeGlobals( NON_FINITE ) << ", beyond any field "
               << droppedSeeGlobals( OUT_OF_BOUNDS ) << ")\n";
        }
        if ( M_rounds_split + M_rounds_lost > 0 )
        {
            os << "episode: setups sent again " << ( M_rounds_split + M_rounds_lost )
               << " times (cut by a step of the server " << M_rounds_split << ", replies or see_globals missing "
               << M_rounds_lost << ")\n";
        }
        // M_dropped was noted when the run ended through stop() or endRun(). After an interrupt
        // the state may still be RUNNING, and the episode is then found by asking.
        const long unfinished = ( M_dropped > 0 ? M_dropped : episodeUnderWay() );
        if ( unfinished > 0 )
        {
            os << "episode: episode " << unfinished << " did not finish and is not recorded\n";
        }
        if ( M_stopped )
        {
            os << "episode: the drill stopped the run\n";
        }
        // The pointer is empty when the file could not be opened or a record could not be written,
        // and then no results file is announced.
        if ( M_results )
        {
            os << "episode: results " << M_results->path() << '\n';
        }
        if ( M_trajectories && M_trajectories->error().empty() )
        {
            os << "episode: trajectories " << M_trajectories->path() << '\n';
        }
    }

    if ( ! M_options.svg.empty() )
    {
        std::string error;
        if ( ! writeEpisodeSvgFile( M_options.svg, M_picture, M_summary, M_drill.name(), &error ) )
        {
            endRun( RunEnd::WRITE_ERROR, "cannot write the picture [" + M_options.svg + "]: " + error );
        }
        else if ( M_summary_out )
        {
            *M_summary_out << "episode: svg " << M_options.svg << '\n';
        }
    }

    if ( ! M_options.html.empty() )
    {
        // The page only points to the trainer's own members, which outlive the call that writes
        // it.
        EpisodePageContent page;
        page.title = M_drill.name();
        page.summary = &M_summary;
        page.records = &M_page_records;
        page.trajectories = &M_page_trajectories;
        page.picture = &M_picture;
        std::string error;
        if ( ! writeEpisodePageFile( M_options.html, page, &error ) )
        {
            endRun( RunEnd::WRITE_ERROR, "cannot write the replay page [" + M_options.html + "]: " + error );
        }
        else if ( M_summary_out )
        {
            *M_summary_out << "episode: html " << M_options.html << '\n';
        }
    }

    if ( M_summary_out )
    {
        M_summary_out->flush();
    }
}

int
runEpisodes( EpisodeTrainer & trainer, const int argc, const char * const * argv )
{
    const int status = runTrainer( trainer, argc, argv );
    // Needed before the status is read, since closing the files or writing the picture can still
    // set it. A failure of runTrainer() itself takes precedence over the run's own status.
    trainer.finishRun();
    // a run the server took that did not do what was asked says so in its status
    return ( status == 0 ? trainer.runStatus() : status );
}

} // namespace vesk
