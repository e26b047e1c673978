// Whether the example drills record what really happened: every episode's
// outcome checked at its end cycle against the server's own record of the
// game (the stand-in's --game-log, rcssserver's .rcg).  First the readers
// and the checker on small fixtures, then the drills against the
// synchronous stand-in and the launch drill against the real server, also
// with datagrams lost on the way; last, runs in which a player's process is
// killed.

#include "support/files.h"
#include "support/game_log.h"
#include "support/outcome_check.h"
#include "support/process.h"
#include "support/real_server.h"
#include "support/real_server_fixture.h"
#include "support/standin_process.h"
#include "support/test_team.h"
#include "support/text.h"
#include "support/udp_peer.h"
#include "support/udp_relay.h"

#include <vesk/report/episode_summary.h>
#include <vesk/results/results_reader.h>
#include <vesk/results/results_writer.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using vesk_test::GameLog;
using vesk_test::LogAnnouncement;
using vesk_test::LogState;
using vesk_test::OutcomeRule;
using vesk_test::OutcomeTable;
using vesk_test::tail;
using vesk_test::temp_path;

namespace {

std::string
fixture( const std::string & name )
{
    return std::string( VESK_SOURCE_DIR ) + "/tests/fixtures/game_logs/" + name;
}

GameLog
read_fixture( const std::string & name )
{
    GameLog log;
    std::string error;
    EXPECT_TRUE( log.readFile( fixture( name ), error ) ) << error;
    return log;
}

} // namespace

//
// the readers
//

TEST( GameLogReader, StandinLogInStepsAnnouncementsAndCommands )
{
    const GameLog log = read_fixture( "standin_excerpt.log" );
    EXPECT_EQ( log.source(), GameLog::Source::STANDIN );
    EXPECT_EQ( log.teamLeft(), "MORVEL" );
    EXPECT_EQ( log.teamRight(), "RIVALS" );
    EXPECT_EQ( log.sideOf( "RIVALS" ), 'r' );
    EXPECT_EQ( log.sideOf( "nobody" ), 0 );
    EXPECT_DOUBLE_EQ( log.ballSize(), 0.085 );
    EXPECT_DOUBLE_EQ( log.goalWidth(), 14.02 );

    const std::vector< LogState > & s = log.states();
    ASSERT_EQ( s.size(), 16u );
    // the goal's pause: three steps at cycle 2
    EXPECT_EQ( s[2].cycle, 2 );
    EXPECT_EQ( s[2].stopped, 0 );
    EXPECT_EQ( s[4].cycle, 2 );
    EXPECT_EQ( s[4].stopped, 2 );
    EXPECT_EQ( s[4].mode, "goal_l" );
    EXPECT_EQ( s[4].score_l, 1 );
    EXPECT_EQ( s[5].mode, "kick_off_r" );
    EXPECT_EQ( log.firstAtOrAfter( 2 ), 2u );
    EXPECT_EQ( log.firstAtOrAfter( 3 ), 5u );
    EXPECT_EQ( log.firstAtOrAfter( 99 ), s.size() );

    const LogState & caught = s[8]; // cycle 6
    EXPECT_EQ( caught.cycle, 6 );
    EXPECT_EQ( caught.ball_pos, vesk::Vector2D( 48.3883, 0.0 ) );
    ASSERT_EQ( caught.players.size(), 2u );
    const vesk_test::LogPlayer * goalie = caught.player( 'r', 1 );
    ASSERT_NE( goalie, nullptr );
    EXPECT_TRUE( goalie->goalie );
    EXPECT_EQ( goalie->type, 0 );
    EXPECT_DOUBLE_EQ( goalie->pos.x, 48.7733 );
    EXPECT_DOUBLE_EQ( goalie->kickable_area, 1.085 );
    EXPECT_DOUBLE_EQ( goalie->catchable_area, 1.3 );
    EXPECT_FALSE( caught.player( 'l', 1 )->goalie );
    EXPECT_EQ( caught.player( 'l', 2 ), nullptr );

    // announcements: in order, each before the step it leads to
    const std::vector< LogAnnouncement > & a = log.announcements();
    ASSERT_EQ( a.size(), 9u );
    EXPECT_EQ( a[1].text, "goal_l_1" );
    EXPECT_EQ( a[1].cycle, 2 );
    EXPECT_EQ( a[1].next, 2u );
    EXPECT_EQ( a[2].text, "kick_off_r" );
    EXPECT_EQ( a[2].next, 5u );
    EXPECT_EQ( a[4].text, "goalie_catch_ball_r" );
    EXPECT_EQ( a[4].cycle, 5 );
    EXPECT_EQ( a[4].next, 8u );

    // trainer commands, each with the state it left
    ASSERT_EQ( log.commands().size(), 9u );
    EXPECT_EQ( log.commands()[0].text, "(move (ball) 48 3 0 2.5 0)" );
    EXPECT_EQ( log.commands()[0].state.ball_vel, vesk::Vector2D( 2.5, 0.0 ) );
    EXPECT_EQ( log.commands()[0].next, 1u );
    EXPECT_EQ( log.commands()[4].text, "(move (player MORVEL 1) 20 0.5 180)" );
    EXPECT_EQ( log.commands()[4].state.player( 'l', 1 )->pos, vesk::Vector2D( 20.0, 0.5 ) );
}

TEST( GameLogReader, RcssserverLogInTheSameForm )
{
    // captured from rcssserver 19 (game_log_version 6, record_messages on),
    // trimmed: see tests/fixtures/game_logs/README.md
    const GameLog log = read_fixture( "rcssserver19_excerpt.rcg" );
    EXPECT_EQ( log.source(), GameLog::Source::RCG );
    EXPECT_EQ( log.teamLeft(), "MORVEL" );
    EXPECT_EQ( log.sideOf( "MORVEL" ), 'l' );
    EXPECT_DOUBLE_EQ( log.ballSize(), 0.085 );
    EXPECT_DOUBLE_EQ( log.goalWidth(), 14.02 );
    EXPECT_DOUBLE_EQ( log.tolerance(), 2.0e-4 );

    const std::vector< LogState > & s = log.states();
    ASSERT_EQ( s.size(), 37u );
    EXPECT_EQ( s.front().cycle, 1 );
    EXPECT_EQ( s.front().mode, "play_on" );
    // the clock stands after the goal: the same time again, counted as stopped steps
    const std::size_t goal = log.firstAtOrAfter( 13 );
    ASSERT_EQ( log.firstAtOrAfter( 14 ) - goal, 5u );
    for ( std::size_t i = 0; i < 5; ++i )
    {
        EXPECT_EQ( s[goal + i].cycle, 13 );
        EXPECT_EQ( s[goal + i].stopped, static_cast< long >( i ) );
        EXPECT_EQ( s[goal + i].mode, "goal_l" );
        EXPECT_EQ( s[goal + i].score_l, 1 );
    }
    EXPECT_EQ( s[goal + 5].cycle, 14 );
    EXPECT_EQ( s[goal + 5].stopped, 0 );
    EXPECT_EQ( s[goal + 5].mode, "kick_off_r" );
    EXPECT_EQ( s[goal - 1].score_l, 0 );
    EXPECT_EQ( s[goal].ball_pos, vesk::Vector2D( 53.663, 4.7914 ) );

    // disabled players (state 0) are left out; the goalie by its state flag;
    // areas from the log's own player types and parameters
    const LogState & caught = s[log.firstAtOrAfter( 42 )];
    EXPECT_EQ( caught.mode, "free_kick_r" );
    ASSERT_EQ( caught.players.size(), 2u );
    const vesk_test::LogPlayer * goalie = caught.player( 'r', 1 );
    ASSERT_NE( goalie, nullptr );
    EXPECT_TRUE( goalie->goalie );
    EXPECT_DOUBLE_EQ( goalie->pos.x, 50.615 );
    EXPECT_DOUBLE_EQ( goalie->catchable_area, std::hypot( 1.2, 0.5 ) );
    const vesk_test::LogPlayer * taker = caught.player( 'l', 1 );
    ASSERT_NE( taker, nullptr );
    EXPECT_FALSE( taker->goalie );
    EXPECT_EQ( taker->type, 0 );
    EXPECT_DOUBLE_EQ( taker->kickable_area, 0.3 + 0.7 + 0.085 );
    EXPECT_DOUBLE_EQ( taker->catchable_area, 0.0 );

    // the referee's messages only, with the time they were said, before
    // the show of the step they lead to
    std::vector< std::string > texts;
    for ( const LogAnnouncement & a : log.announcements() ) texts.push_back( std::to_string( a.cycle ) + ' ' + a.text );
    const std::vector< std::string > said = {
        "0 play_on",      "13 goal_l_1", "13 kick_off_r",  "19 play_on", "21 drop_ball",
        "21 play_on",     "29 play_on",  "34 goal_kick_r", "41 play_on", "41 goalie_catch_ball_r",
        "41 free_kick_r", "53 play_on"
    };
    EXPECT_EQ( texts, said );
    EXPECT_EQ( log.announcements()[1].next, goal );
    EXPECT_EQ( log.announcements()[2].next, goal + 5 );
    EXPECT_EQ( log.announcements()[9].next, log.firstAtOrAfter( 42 ) );
    EXPECT_TRUE( log.commands().empty() );
}

TEST( GameLogReader, RcssserverLogWithoutMessagesTakesThePlayModes )
{
    // without server::record_messages the log has no referee messages:
    // the play mode lines stand in for them
    std::istringstream all( vesk_test::read_file( fixture( "rcssserver19_excerpt.rcg" ) ) );
    std::string text;
    std::string line;
    while ( std::getline( all, line ) )
    {
        if ( line.compare( 0, 5, "(msg " ) != 0 ) text += line + '\n';
    }
    std::istringstream in( text );
    GameLog log;
    std::string error;
    ASSERT_TRUE( log.read( in, "quiet.rcg", error ) ) << error;
    std::vector< std::string > texts;
    for ( const LogAnnouncement & a : log.announcements() ) texts.push_back( std::to_string( a.cycle ) + ' ' + a.text );
    const std::vector< std::string > modes = { "1 play_on",      "13 goal_l",      "14 kick_off_r", "20 play_on",
                                               "34 goal_kick_r", "42 free_kick_r", "54 play_on" };
    EXPECT_EQ( texts, modes );
    EXPECT_EQ( log.announcements()[1].next, log.firstAtOrAfter( 13 ) );
    EXPECT_EQ( log.states().size(), 37u );
}

TEST( GameLogReader, BadInputGetsOneClearLine )
{
    const std::string head = "standin_game_log 1\n";
    const std::string players = " players 1 (l 1 - 0 1 2 1.085 0)\n";
    const struct {
        std::string text;
        const char * error;
    } cases[] = {
        { "", "t:1: empty" },
        { "ULG3\n", "neither a stand-in game log nor a text rcg" },
        { head + "step 1 0 play_on 0 0 ball x 0 0 0" + players, "t:2: bad ball number [x]" },
        { head + "step 1 0 play_on 0 0 ball 0 0 0 nan" + players, "t:2: bad ball number [nan]" },
        { head + "step 1 0 play_on 0 0 ball 0 0 0 0 players 2 (l 1 - 0 1 2 1.085 0)\n", "t:2: expected 2 players" },
        { head + "step 1 0 play_on 0 0 ball 0 0 0 0 players 1 (x 1 - 0 1 2 1.085 0)\n", "t:2: bad player 1" },
        { head + "step 1 0 play_on 0 0 ball 0 0 0 0 players 1 (l 1 - 0 1 2 1.085 0\n", "t:2: bad player 1" },
        { head + "step 1 0 play_on\n", "t:2: expected \"KIND CYCLE" },
        { head + "step 99999999999999999999 0 play_on 0 0 ball 0 0 0 0" + players, "t:2: bad cycle" },
        { head + "step 5 0 play_on 0 0 ball 0 0 0 0" + players + "step 4 0 play_on 0 0 ball 0 0 0 0" + players,
          "t:3: the clock went back" },
        { head + "trainer 1 0 play_on 0 0 ball 0 0 0 0 players 0\n", "t:2: a trainer line without its command" },
        { head + "referee one play_on\n", "t:2: expected \"referee CYCLE TEXT\"" },
        { head + "field ball_size 0.085\n", "t:2: expected \"field ball_size" },
        { "ULG6\n(show 1 ((b) 0 0 0 0)\n", "t:2: unbalanced or malformed line" },
        { "ULG6\n(show 1 ((l 1) 0 0x9 1 2 0 0 0 0))\n", "t:2: a show without the ball" },
        { "ULG6\n(show 1 ((b) 0 0 0))\n", "t:2: expected ((b) X Y VX VY)" },
        { "ULG6\n(show 1 ((b) 0 0 0 0) ((l 12) 0 0x1 1 2 0 0 0 0))\n", "t:2: expected ((SIDE UNUM) TYPE STATE X Y" },
        { "ULG6\n(show " + std::string( 5000, '(' ) + "\n", "t:2: unbalanced or malformed line" },
        { "ULG6\n(playmode x play_on)\n", "t:2: expected (playmode TIME MODE)" },
        { "ULG6\n(team 1 A)\n", "t:2: expected (team TIME LEFT RIGHT" },
        { "ULG6\n(msg 1 1 (referee play_on))\n", "t:2: expected (msg TIME BOARD \"TEXT\")" },
        { "ULG6\n(player_type (id 0)(player_size big))\n", "t:2: a player_type without a readable" },
        { "ULG6\n(server_param (ball_size 1e999))\n", "t:2: bad ball_size" },
        { "ULG6\n(show 5 ((b) 0 0 0 0))\n(show 4 ((b) 0 0 0 0))\n", "t:3: the clock went back" },
    };
    for ( const auto & c : cases )
    {
        SCOPED_TRACE( c.text.substr( 0, 80 ) );
        std::istringstream in( c.text );
        GameLog log;
        std::string error;
        EXPECT_FALSE( log.read( in, "t", error ) );
        EXPECT_NE( error.find( c.error ), std::string::npos ) << error;
        EXPECT_EQ( error.find( '\n' ), std::string::npos ) << error;
    }

    GameLog log;
    std::string error;
    EXPECT_FALSE( log.readFile( temp_path( "no_such_file" ), error ) );
    EXPECT_NE( error.find( "cannot be read" ), std::string::npos ) << error;
}

//
// the checker
//

namespace {

std::string
joined( const std::vector< std::string > & lines, const std::size_t most = 10 )
{
    std::string all;
    for ( std::size_t i = 0; i < lines.size() && i < most; ++i ) all += lines[i] + '\n';
    if ( lines.size() > most ) all += "... " + std::to_string( lines.size() - most ) + " more\n";
    return all;
}

vesk::EpisodeRecord
record( const long start,
        const long end,
        const std::string & outcome,
        const vesk::Vector2D & ball_end,
        const vesk::SideID side = vesk::NEUTRAL,
        const int unum = 0,
        const vesk::Vector2D & ball_start = vesk::Vector2D( 0.0, 0.0 ) )
{
    vesk::EpisodeRecord r;
    r.index = 1;
    r.start_cycle = start;
    r.end_cycle = end;
    r.cycles = end - start;
    r.outcome = outcome;
    r.side = side;
    r.unum = unum;
    r.ball_start = ball_start;
    r.ball_end = ball_end;
    return r;
}

//! one row of a checker table: a record and what the checker must say of it
struct Verdict {
    const char * what;
    vesk::EpisodeRecord record;
    bool holds;
    const char * explanation; //!< a part of the explanation when it does not hold
};

void
expect_verdicts( const GameLog & log, const OutcomeTable & table, const std::vector< Verdict > & rows )
{
    for ( const Verdict & v : rows )
    {
        SCOPED_TRACE( v.what );
        const vesk_test::OutcomeVerdict got = vesk_test::checkOutcome( log, v.record, table );
        EXPECT_EQ( got.holds, v.holds ) << got.explanation;
        if ( ! v.holds )
        {
            EXPECT_NE( got.explanation.find( v.explanation ), std::string::npos ) << got.explanation;
        }
    }
}

} // namespace

TEST( OutcomeChecker, StandinExcerpt )
{
    const GameLog log = read_fixture( "standin_excerpt.log" );
    const OutcomeTable table = {
        { "goal", OutcomeRule::goal( 'l' ) },
        { "own_goal", OutcomeRule::goal( 'r' ) },
        { "saved", OutcomeRule::caught( 'r' ) },
        { "caught_left", OutcomeRule::caught( 'l' ) },
        { "out", OutcomeRule::out() },
        { "reached", OutcomeRule::kickable( 'l' ) },
        { "intercepted", OutcomeRule::kickable( 'r', true ) },
        { "time_out", OutcomeRule::timeOut( 3 ) },
        { "pushed_back", OutcomeRule::ballBack( 'l', 10.0 ) },
        { "other", OutcomeRule::other() },
    };
    using vesk::Vector2D;
    std::vector< Verdict > rows = {
        // the ball crosses the right goal line in the step to cycle 2
        { "goal as it crosses", record( 0, 2, "goal", Vector2D( 52.85, 3 ) ), true, "" },
        // still goal_l, announced in the episode, while the clock stands
        { "goal in the pause", record( 0, 2, "goal", Vector2D( 57.1355, 3 ) ), true, "" },
        { "the other side's goal", record( 0, 2, "own_goal", Vector2D( 52.85, 3 ) ), false, "no goal for right" },
        { "goal a cycle early", record( 0, 1, "goal", Vector2D( 50.5, 3 ) ), false, "without crossing a goal line" },
        { "ball_end of another cycle", record( 0, 2, "goal", Vector2D( 50.5, 3 ) ), false,
          "is not where the log has the ball at cycle 2" },
        { "a cycle the log lacks", record( 0, 20, "goal", Vector2D( 0, 0 ) ), false, "no step at cycle 20" },
        { "an unknown label", record( 0, 2, "scored", Vector2D( 52.85, 3 ) ), false,
          "no rule for the outcome [scored]" },
        // announced with cycle 5, before the step to 6
        { "catch", record( 3, 6, "saved", Vector2D( 48.3883, 0 ), vesk::RIGHT, 1 ), true, "" },
        { "no catch yet", record( 3, 5, "saved", Vector2D( 47.328, 0 ) ), false, "no goalie_catch_ball announced" },
        { "no left goalie", record( 3, 6, "caught_left", Vector2D( 48.3883, 0 ) ), false, "no such goalie" },
        { "reached", record( 6, 9, "reached", Vector2D( 19.8236, 0 ), vesk::LEFT, 1 ), true, "" },
        { "reached too early", record( 6, 8, "reached", Vector2D( 18.94, 0 ) ), false, "1.17" },
        { "the wrong player reached", record( 6, 9, "reached", Vector2D( 19.8236, 0 ), vesk::RIGHT, 1 ), false,
          "the recorded player r 1" },
        { "goalies do not intercept", record( 3, 6, "intercepted", Vector2D( 48.3883, 0 ) ), false,
          "no such player on the field" },
        // dropped on the touch line: the ball was heading out from where the trainer put it
        { "out, put back by the referee", record( 9, 10, "out", Vector2D( 0, 34 ) ), true, "" },
        { "out while it rolls", record( 10, 11, "out", Vector2D( -19.9, -20 ) ), false, "the ball is not out" },
        { "time out at the limit", record( 10, 13, "time_out", Vector2D( -19.7176, -20 ) ), true, "" },
        { "time out too early", record( 10, 12, "time_out", Vector2D( -19.806, -20 ) ), false, "its limit is 3" },
        { "pushed back",
          record( 10, 13, "pushed_back", Vector2D( -19.7176, -20 ), vesk::NEUTRAL, 0, Vector2D( -5, 0 ) ), true, "" },
        { "not far enough back",
          record( 10, 13, "pushed_back", Vector2D( -19.7176, -20 ), vesk::NEUTRAL, 0, Vector2D( -15, 0 ) ), false,
          "not more than 10" },
        { "other", record( 10, 13, "other", Vector2D( -19.7176, -20 ) ), true, "" },
    };
    vesk::EpisodeRecord bad_cycles = record( 10, 13, "other", Vector2D( -19.7176, -20 ) );
    bad_cycles.cycles = 2;
    rows.push_back( { "cycles that do not add up", bad_cycles, false, "is not end_cycle - start_cycle" } );
    expect_verdicts( log, table, rows );
}

TEST( OutcomeChecker, RcssserverExcerpt )
{
    const GameLog log = read_fixture( "rcssserver19_excerpt.rcg" );
    const OutcomeTable table = {
        { "goal", OutcomeRule::goal( 'l' ) },
        { "own_goal", OutcomeRule::goal( 'r' ) },
        { "saved", OutcomeRule::caught( 'r' ) },
        { "caught_left", OutcomeRule::caught( 'l' ) },
        { "out", OutcomeRule::out() },
        { "reached", OutcomeRule::kickable( 'l' ) },
        { "intercepted", OutcomeRule::kickable( 'r' ) },
        { "time_out", OutcomeRule::timeOut( 3 ) },
    };
    using vesk::Vector2D;
    const std::vector< Verdict > rows = {
        { "goal", record( 10, 13, "goal", Vector2D( 53.663, 4.7914 ) ), true, "" },
        { "the other side's goal", record( 10, 13, "own_goal", Vector2D( 53.663, 4.7914 ) ), false,
          "no goal for right" },
        { "goal after the kick-off", record( 13, 14, "goal", Vector2D( 0, 0 ) ), false, "play mode kick_off_r" },
        // the see_global prints 6 digits, the log 4 decimals
        { "within the log's rounding", record( 10, 13, "goal", Vector2D( 53.66304, 4.79141 ) ), true, "" },
        { "dropped on the touch line", record( 19, 21, "out", Vector2D( -0.0311, 34 ) ), true, "" },
        { "a goal kick in force", record( 29, 34, "out", Vector2D( 47, 9.16 ) ), true, "" },
        { "a goal kick from before the episode", record( 34, 35, "out", Vector2D( 47, 9.16 ) ), false,
          "not announced in the episode" },
        { "caught", record( 41, 42, "saved", Vector2D( 51, 0 ), vesk::RIGHT, 1 ), true, "" },
        { "no left goalie", record( 41, 42, "caught_left", Vector2D( 51, 0 ) ), false, "no such goalie" },
        { "reached", record( 53, 54, "reached", Vector2D( 20, 0 ), vesk::LEFT, 1 ), true, "" },
        { "reached before the move", record( 52, 53, "reached", Vector2D( 51, 0 ) ), false, "no left player can kick" },
        { "nobody right at the ball", record( 53, 54, "intercepted", Vector2D( 20, 0 ) ), false,
          "no right player can kick" },
        { "time out", record( 52, 55, "time_out", Vector2D( 20, 0 ) ), true, "" },
        { "time out too early", record( 52, 54, "time_out", Vector2D( 20, 0 ) ), false, "its limit is 3" },
        // four steps at cycle 13 after the goal's: the clock stood
        { "time out with the clock standing", record( 12, 13, "time_out", Vector2D( 53.663, 4.7914 ) ), true, "" },
    };
    expect_verdicts( log, table, rows );
}

TEST( OutcomeChecker, WhereTheBallLeftTheField )
{
    // the first step of the episode that took the ball over a line (a
    // ball's size beyond the painted one), seen there or put back
    using vesk::Vector2D;
    const double nan = std::numeric_limits< double >::quiet_NaN();
    const auto left = []( vesk::EpisodeRecord r, const Vector2D & out ) {
        r.ball_out = out;
        return r;
    };
    const struct {
        const char * what;
        const char * log;
        vesk::EpisodeRecord record;
        bool holds;
        const char * explanation;
    } rows[] = {
        // seen in the goal at cycle 2, from (50.5, 3) the step before
        { "a goal", "standin_excerpt.log", left( record( 0, 2, "goal", Vector2D( 52.85, 3 ) ), Vector2D( 52.585, 3 ) ),
          true, "" },
        { "a goal somewhere else", "standin_excerpt.log",
          left( record( 0, 2, "goal", Vector2D( 52.85, 3 ) ), Vector2D( 52.585, 3.5 ) ), false,
          "the ball left the field at cycle 2 at (52.585, 3), not at ball_out (52.585, 3.5)" },
        { "a goal without the point", "standin_excerpt.log", record( 0, 2, "goal", Vector2D( 52.85, 3 ) ), false,
          "at (52.585, 3) but ball_out is (nan, nan)" },
        // dropped on the touch line in the step after the trainer's move
        { "put back at once", "standin_excerpt.log",
          left( record( 9, 10, "out", Vector2D( 0, 34 ) ), Vector2D( 0, 34.085 ) ), true, "" },
        { "a save does not leave", "standin_excerpt.log",
          left( record( 3, 6, "saved", Vector2D( 48.3883, 0 ) ), Vector2D( 52.585, 0 ) ), false,
          "but the ball did not leave the field in the episode" },
        { "nor a pass", "standin_excerpt.log", record( 6, 9, "reached", Vector2D( 19.8236, 0 ) ), true, "" },
        // rcssserver: the goal seen in it, and the goal kick's placement
        { "a goal against rcssserver", "rcssserver19_excerpt.rcg",
          left( record( 10, 13, "goal", Vector2D( 53.663, 4.7914 ) ), Vector2D( 52.585, 4.8285 ) ), true, "" },
        { "a goal kick", "rcssserver19_excerpt.rcg",
          left( record( 29, 34, "out", Vector2D( 47, 9.16 ) ), Vector2D( nan, nan ) ), false,
          "the ball left the field at cycle 34 at" },
    };
    for ( const auto & r : rows )
    {
        SCOPED_TRACE( r.what );
        const GameLog log = read_fixture( r.log );
        const vesk_test::OutcomeVerdict v = vesk_test::checkBallOut( log, r.record );
        EXPECT_EQ( r.holds, v.holds ) << v.explanation;
        EXPECT_NE( std::string::npos, v.explanation.find( r.explanation ) ) << v.explanation;
    }
}

TEST( OutcomeChecker, ExactnessFindsEpisodesThatEndedLate )
{
    using vesk::Vector2D;
    const OutcomeTable table = {
        { "reached", OutcomeRule::kickable( 'l' ) },
        { "goal", OutcomeRule::goal( 'l' ) },
        { "time_out", OutcomeRule::timeOut( 3 ) },
    };
    const GameLog standin = read_fixture( "standin_excerpt.log" );
    EXPECT_EQ( vesk_test::heldEarlier( standin, record( 6, 9, "reached", Vector2D( 19.8236, 0 ) ), table ), -1 );
    // the steps of the end cycle itself do not count: a cycle is what a record tells
    EXPECT_EQ( vesk_test::heldEarlier( standin, record( 0, 2, "goal", Vector2D( 57.1355, 3 ) ), table ), -1 );
    EXPECT_EQ( vesk_test::heldEarlier( standin, record( 0, 3, "goal", Vector2D( 0, 0 ) ), table ), 2 );
    const GameLog rcg = read_fixture( "rcssserver19_excerpt.rcg" );
    EXPECT_EQ( vesk_test::heldEarlier( rcg, record( 53, 56, "reached", Vector2D( 20, 0 ) ), table ), 54 );
    EXPECT_EQ( vesk_test::heldEarlier( rcg, record( 53, 54, "reached", Vector2D( 20, 0 ) ), table ), -1 );
    EXPECT_EQ( vesk_test::heldEarlier( rcg, record( 52, 55, "time_out", Vector2D( 20, 0 ) ), table ), -1 );
    EXPECT_EQ( vesk_test::heldEarlier( rcg, record( 52, 57, "time_out", Vector2D( 20, 0 ) ), table ), 55 );

    std::vector< vesk::EpisodeRecord > records = { record( 53, 54, "reached", Vector2D( 20, 0 ) ),
                                                   record( 53, 57, "reached", Vector2D( 20, 0 ) ) };
    records[1].index = 2;
    const std::vector< std::string > late = vesk_test::checkExactness( rcg, records, table );
    ASSERT_EQ( late.size(), 1u ) << joined( late );
    EXPECT_EQ( late[0], "episode 2 (reached, cycles 53..57): the outcome held already at cycle 54" );
}

TEST( OutcomeChecker, ResultsFileEachContradictionALine )
{
    const GameLog log = read_fixture( "rcssserver19_excerpt.rcg" );
    const OutcomeTable table = { { "reached", OutcomeRule::kickable( 'l' ) }, { "goal", OutcomeRule::goal( 'l' ) } };
    using vesk::Vector2D;
    for ( const char * name : { "results.csv", "results.jsonl" } )
    {
        SCOPED_TRACE( name );
        const std::string path = temp_path( name );
        {
            vesk::ResultsFile file( path, vesk::resultsFormatForPath( path ) );
            ASSERT_TRUE( file.isOpen() );
            std::vector< vesk::EpisodeRecord > records = {
                record( 10, 13, "goal", Vector2D( 53.663, 4.7914 ) ), record( 52, 53, "reached", Vector2D( 51, 0 ) ),
                record( 53, 54, "reached", Vector2D( 20, 0 ), vesk::LEFT, 1 )
            };
            records[0].ball_out = Vector2D( 52.585, 4.8285 );
            for ( std::size_t i = 0; i < records.size(); ++i )
            {
                records[i].index = static_cast< long >( i + 1 );
                ASSERT_TRUE( file.write( records[i] ) );
            }
        }
        const std::vector< std::string > wrong = vesk_test::checkResultsFile( log, path, table );
        ASSERT_EQ( wrong.size(), 1u ) << joined( wrong );
        EXPECT_TRUE(
            vesk_test::startsWith( wrong[0], "episode 2 (reached, cycles 52..53): at cycle 53 no left player" ) )
            << wrong[0];
        std::remove( path.c_str() );
    }

    // what cannot be read is a contradiction as well
    const std::string bad = temp_path( "bad.csv" );
    {
        std::ofstream out( bad );
        out << "index,start_cycle,end_cycle,cycles,outcome,side,unum,ball_start_x,ball_start_y,ball_end_x,ball_end_y\n"
            << "1,53,54,1,reached,l,1,0,0,20,0\n"
            << "2,53,x,1,reached,l,1,0,0,20,0\n";
    }
    const std::vector< std::string > wrong = vesk_test::checkResultsFile( log, bad, table );
    ASSERT_EQ( wrong.size(), 1u ) << joined( wrong );
    EXPECT_NE( wrong[0].find( ":3" ), std::string::npos ) << wrong[0];
    std::remove( bad.c_str() );
    EXPECT_EQ( vesk_test::checkResultsFile( log, temp_path( "none.csv" ), table ).size(), 1u );
}

//
// the relay's losses
//

TEST( UdpRelayLoss, SeededLossInEachDirectionRecordedAsDropped )
{
    vesk_test::StandInProcess server( STANDIN_SERVER_BIN, { "--step", "20" } );
    ASSERT_GT( server.portNumber(), 0 );

    // the init itself may be lost: then nothing comes back
    {
        vesk_test::UdpRelay relay( server.portNumber() );
        relay.setLoss( 1.0, 0.0, 1 );
        vesk_test::UdpPeer trainer;
        trainer.sendText( relay.port(), "(init (version 9.4))" );
        vesk_test::Datagram d;
        EXPECT_FALSE( trainer.receive( &d, 300 ) ) << d.text();
        const std::vector< vesk_test::RelayedDatagram > records = relay.records();
        ASSERT_EQ( records.size(), 1u );
        EXPECT_TRUE( records[0].dropped );
        EXPECT_TRUE( records[0].to_server );
        EXPECT_EQ( records[0].text, "(init (version 9.4))" );
        EXPECT_EQ( relay.count( true, "(init" ), 0 );
    }

    // the server's side: the first datagram spared, then about half of
    // the parameter messages lost, the same ones for the same seed
    auto lost_params = [&]( const std::uint32_t seed ) {
        vesk_test::StandInProcess fresh( STANDIN_SERVER_BIN, { "--step", "20" } );
        vesk_test::UdpRelay relay( fresh.portNumber() );
        relay.setLoss( 0.0, 0.5, seed, 1 );
        vesk_test::UdpPeer trainer;
        trainer.sendText( relay.port(), "(init (version 9.4))" );
        int received = 0;
        vesk_test::Datagram d;
        while ( trainer.receive( &d, 300 ) ) ++received;
        std::string pattern;
        int dropped = 0;
        for ( const vesk_test::RelayedDatagram & r : relay.records() )
        {
            if ( r.to_server ) continue;
            pattern += r.dropped ? 'x' : '.';
            dropped += r.dropped ? 1 : 0;
        }
        EXPECT_EQ( pattern.size(), 21u ) << pattern; // init ok, server_param, player_param, 18 types
        EXPECT_EQ( pattern.front(), '.' );           // "(init ok)" spared
        EXPECT_EQ( received + dropped, 21 );
        EXPECT_GT( dropped, 3 );
        EXPECT_LT( dropped, 18 );
        return pattern;
    };
    const std::string first = lost_params( 7 );
    EXPECT_EQ( lost_params( 7 ), first );
    EXPECT_NE( lost_params( 8 ), first );
}

//
// the example drills against the stand-in
//

namespace {

//! a program run to its end, or stopped with SIGINT after seconds
vesk_test::ProcessResult
run_bounded( const std::vector< std::string > & argv, const double seconds )
{
    vesk_test::ChildProcess child( argv );
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds( static_cast< long >( seconds * 1000 ) );
    while ( std::chrono::steady_clock::now() < end && child.running() ) child.drain( 50 );
    if ( child.running() ) child.signal( SIGINT );
    return child.finish( 10.0 );
}

char
other_side( const char side )
{
    return side == 'l' ? 'r' : 'l';
}

// each drill's outcomes, with the side of our team (MORVEL)
OutcomeTable
launch_table( const char ours )
{
    return { { "reached", OutcomeRule::kickable( ours ) },
             { "intercepted", OutcomeRule::kickable( other_side( ours ) ) },
             { "out", OutcomeRule::out() },
             { "time_out", OutcomeRule::timeOut( 50 ) } };
}

OutcomeTable
penalty_table( const char ours )
{
    return { { "goal", OutcomeRule::goal( ours ) },
             { "saved", OutcomeRule::caught( other_side( ours ) ) },
             { "wide", OutcomeRule::out() },
             { "time_out", OutcomeRule::timeOut( 30 ) } };
}

OutcomeTable
two_on_one_table( const char ours )
{
    return { { "goal", OutcomeRule::goal( ours ) },
             { "saved", OutcomeRule::caught( other_side( ours ) ) },
             { "out", OutcomeRule::out() },
             { "intercepted", OutcomeRule::kickable( other_side( ours ), true ) },
             { "pushed_back", OutcomeRule::ballBack( ours, 10.0 ) },
             { "time_out", OutcomeRule::timeOut( 60 ) } };
}

struct DrillCase {
    const char * name;
    const char * binary;
    std::vector< std::string > standin_args;
    OutcomeTable ( *table )( char ours );
};

const std::vector< DrillCase > &
drill_cases()
{
    static const std::vector< DrillCase > cases = {
        { "launch", LAUNCH_DRILL_BIN, {}, launch_table },
        { "penalty",
          PENALTY_DRILL_BIN,
          { "--left-size", "1", "--right-size", "1", "--players", "kick", "--shot-spread", "6" },
          penalty_table },
        { "two_on_one", TWO_ON_ONE_DRILL_BIN, { "--players", "kick", "--shot-spread", "5" }, two_on_one_table },
    };
    return cases;
}

//! what a run of a drill left: its results, the server's log, the outcome counts
struct DrillRun {
    vesk_test::ProcessResult drill;
    GameLog log;
    std::vector< vesk::EpisodeRecord > records;
    OutcomeTable table;
    std::string counts;                      //!< "reached 20, out 10", for the messages
    std::vector< std::string > trajectories; //!< the trajectories' contradictions with the log and the records
};

std::vector< vesk::EpisodeRecord >
read_records( const std::string & path )
{
    std::vector< vesk::EpisodeRecord > records;
    std::ifstream in( path );
    std::ostringstream errors;
    vesk::readResults( in, path, records, errors );
    EXPECT_EQ( errors.str().find( "ERROR" ), std::string::npos ) << errors.str();
    return records;
}

std::string
outcome_counts( const std::vector< vesk::EpisodeRecord > & records )
{
    vesk::EpisodeSummary summary;
    for ( const vesk::EpisodeRecord & r : records ) summary.add( r );
    std::string out;
    for ( const vesk::EpisodeSummary::Outcome & o : summary.outcomes() )
    {
        out += ( out.empty() ? "" : ", " ) + o.label + ' ' + std::to_string( o.count );
    }
    return out;
}

/*!
  one drill against a stand-in that keeps its game log; the server's
  options set the mode and add faults
*/
void
run_against_standin( const DrillCase & c,
                     const std::vector< std::string > & server_args,
                     const int episodes,
                     const double seconds,
                     DrillRun & run )
{
    const std::string log_path = temp_path( std::string( c.name ) + ".log" );
    const std::string results = temp_path( std::string( c.name ) + ".csv" );
    std::vector< std::string > args = c.standin_args;
    args.insert( args.end(),
                 { "--game-log", log_path, "--game-length", "100000", "--seed", "3", "--time-limit", "300" } );
    args.insert( args.end(), server_args.begin(), server_args.end() );
    vesk_test::StandInProcess server( STANDIN_SERVER_BIN, args );
    ASSERT_GT( server.portNumber(), 0 );
    const std::string trajectories = temp_path( std::string( c.name ) + ".jsonl" );
    run.drill = run_bounded( { c.binary, "--port", server.port, "--episodes", std::to_string( episodes ), "--results",
                               results, "--seed", "1", "--quiet", "on", "--progress", "off", "--server_wait_seconds",
                               "2", "--trajectories", trajectories },
                             seconds );
    const vesk_test::ProcessResult s = server.stop();
    EXPECT_NE( s.out.find( "standin: exit 1 (signal)" ), std::string::npos ) << tail( s.out ) << tail( s.err );

    std::string error;
    ASSERT_TRUE( run.log.readFile( log_path, error ) ) << error;
    const char ours = run.log.sideOf( "MORVEL" );
    ASSERT_NE( ours, 0 );
    run.table = c.table( ours );
    run.records = read_records( results );
    run.counts = outcome_counts( run.records );
    run.trajectories = vesk_test::checkTrajectoriesFile( run.log, run.records, trajectories );
    for ( const std::string & p : { log_path, results, trajectories } ) std::remove( p.c_str() );
}

/*!
  the records' contradictions with the log, leaving out the episodes whose
  record says that cycles went unseen (their outcome may have been decided
  in one of them); how many were left out goes to unobserved
*/
std::vector< std::string >
observed_contradictions( const DrillRun & run, std::size_t * unobserved )
{
    std::vector< vesk::EpisodeRecord > observed;
    for ( const vesk::EpisodeRecord & r : run.records )
    {
        if ( r.unobserved == 0 ) observed.push_back( r );
    }
    *unobserved = run.records.size() - observed.size();
    return vesk_test::checkRecords( run.log, observed, run.table );
}

} // namespace

TEST( EpisodeLogCheck, DrillsAgainstTheSynchronousStandinRecordWhatHappened )
{
    int left = 0;
    for ( const DrillCase & c : drill_cases() )
    {
        SCOPED_TRACE( c.name );
        DrillRun run;
        ASSERT_NO_FATAL_FAILURE( run_against_standin( c, { "--sync" }, 30, 60.0, run ) );
        EXPECT_EQ( run.drill.status, 0 ) << tail( run.drill.err );
        ASSERT_EQ( run.records.size(), 30u ) << tail( run.drill.err );
        const std::vector< std::string > wrong = vesk_test::checkRecords( run.log, run.records, run.table );
        EXPECT_TRUE( wrong.empty() ) << run.counts << '\n' << joined( wrong );
        // each episode's trajectory: every observed step, as the log has it
        EXPECT_TRUE( run.trajectories.empty() ) << joined( run.trajectories );
        // nothing was lost: every episode ended at the first cycle its outcome held
        const std::vector< std::string > late = vesk_test::checkExactness( run.log, run.records, run.table );
        EXPECT_TRUE( late.empty() ) << run.counts << '\n' << joined( late );
        // every goal and every ball out says where it left the field (checked above against the log)
        for ( const vesk::EpisodeRecord & r : run.records )
        {
            const vesk_test::OutcomeKind kind = run.table.at( r.outcome ).kind;
            const bool leaves = ( kind == vesk_test::OutcomeKind::GOAL || kind == vesk_test::OutcomeKind::OUT );
            EXPECT_EQ( leaves, r.ballLeft() ) << r.index << ' ' << r.outcome;
            left += r.ballLeft() ? 1 : 0;
        }
    }
    EXPECT_GT( left, 0 );
}

namespace {

//! a fault of the network between trainer and stand-in, at one rate, in one mode
struct LossCase {
    const char * fault; //!< drop (each way), duplicate or reorder (to the trainer)
    const char * rate;
    bool sync;
};

std::string
loss_case_name( const ::testing::TestParamInfo< LossCase > & info )
{
    std::string rate = info.param.rate;
    rate.erase( 0, rate.find( '.' ) + 1 );
    return std::string( info.param.fault ) + "_" + rate + ( info.param.sync ? "_sync" : "_normal" );
}

class LossyStandinTest : public ::testing::TestWithParam< LossCase > { };

} // namespace

TEST_P( LossyStandinTest, EveryDrillRecordsWhatHappened )
{
    // Every example drill finishes the episodes asked for, and each record's
    // outcome held at its end cycle in the stand-in's own log, unless the
    // record says that cycles of the episode went unseen.  A lost "(done)"
    // costs the server a short wait; normal mode runs 10 ms cycles.
    const LossCase & lc = GetParam();
    std::vector< std::string > args;
    if ( std::string( lc.fault ) == "drop" )
        args = { "--drop", lc.rate, "--drop-in", lc.rate };
    else
        args = { std::string( "--" ) + lc.fault, lc.rate };
    if ( lc.sync )
        args.insert( args.end(), { "--sync", "--step", "20", "--think-timeout", "20" } );
    else
        args.insert( args.end(), { "--step", "10" } );

    for ( const DrillCase & c : drill_cases() )
    {
        SCOPED_TRACE( c.name );
        DrillRun run;
        ASSERT_NO_FATAL_FAILURE( run_against_standin( c, args, 20, 60.0, run ) );
        EXPECT_EQ( run.drill.status, 0 ) << tail( run.drill.err );
        EXPECT_EQ( run.records.size(), 20u ) << run.counts << '\n' << tail( run.drill.err );
        std::size_t unobserved = 0;
        const std::vector< std::string > wrong = observed_contradictions( run, &unobserved );
        EXPECT_TRUE( wrong.empty() ) << run.counts << ", " << unobserved << " unobserved\n" << joined( wrong );
        // what was observed was so, also when steps went unseen
        EXPECT_TRUE( run.trajectories.empty() ) << joined( run.trajectories );
        if ( std::string( lc.fault ) == "duplicate" )
        {
            // nothing is lost: every cycle is seen (a picture that comes
            // late after a reorder is not taken, and its cycle goes unseen)
            EXPECT_EQ( unobserved, 0u );
        }
    }
}

INSTANTIATE_TEST_SUITE_P( Faults,
                          LossyStandinTest,
                          ::testing::Values( LossCase{ "drop", "0.01", true },
                                             LossCase{ "drop", "0.05", true },
                                             LossCase{ "drop", "0.01", false },
                                             LossCase{ "drop", "0.05", false },
                                             LossCase{ "duplicate", "0.01", true },
                                             LossCase{ "duplicate", "0.05", true },
                                             LossCase{ "duplicate", "0.01", false },
                                             LossCase{ "duplicate", "0.05", false },
                                             LossCase{ "reorder", "0.01", true },
                                             LossCase{ "reorder", "0.05", true },
                                             LossCase{ "reorder", "0.01", false },
                                             LossCase{ "reorder", "0.05", false } ),
                          loss_case_name );

//
// the launch drill against the real server
//

namespace {

//! a drill against the real server: its program, its options there, and its outcomes
struct RealDrill {
    const char * name;
    const char * binary;
    std::vector< std::string > args;
    OutcomeTable ( *table )( char ours );
};

//! the losses of a relay between trainer and server
struct RelayLoss {
    double share = 0.0; //!< lost each way, registration included
    std::uint32_t seed = 0;
    std::vector< long > to_server;  //!< exactly these datagrams of the trainer lost
    std::vector< long > to_trainer; //!< exactly these of the server
};

/*!
  Drills against a real server with its referee on, two teams of test
  players (ours: 1 near the centre, 2 and 3 in support; theirs: the goalie
  1 and 2), the server's game log kept, and a relay between trainer and
  server that loses datagrams.
*/
class EpisodeLogCheckRealServer : public vesk_test::RealServerFixture {
protected:
    /*!
      \param late_teams the teams connect a second after the drill has started
    */
    void runDrill( const RealDrill & drill,
                   const bool sync,
                   const RelayLoss & loss,
                   const int episodes,
                   DrillRun & run,
                   const std::vector< std::string > & extra_args = {},
                   const bool late_teams = false )
    {
        std::vector< std::string > params = vesk_test::fullstate_params();
        params.insert( params.end(), { sync ? "server::synch_mode=true" : "server::synch_mode=false",
                                       "server::coach_w_referee=true" } );
        vesk_test::RealServer server( params );
        server.keepGameLog();
        ASSERT_TRUE( server.start( M_binary ) ) << server.error();
        vesk_test::TestTeam ours( server.playerPort(), "MORVEL",
                                  { { -0.5, 0.0, false }, { -15.0, 10.0, false }, { -15.0, -10.0, false } }, sync );
        vesk_test::TestTeam theirs( server.playerPort(), "RIVALS", { { -50.0, 0.0, true }, { -20.0, -5.0, false } },
                                    sync );
        std::atomic< bool > teams_started( false );
        const auto start_teams = [&] { teams_started = ours.start() && theirs.start(); };
        std::thread late;
        if ( late_teams )
        {
            late = std::thread( [&] {
                std::this_thread::sleep_for( std::chrono::seconds( 1 ) );
                start_teams();
            } );
        }
        else
        {
            start_teams();
            ASSERT_TRUE( teams_started ) << ours.error() << theirs.error();
        }

        const std::string results = temp_path( std::string( "real_" ) + drill.name + ".csv" );
        {
            vesk_test::UdpRelay relay( server.trainerPort() );
            if ( loss.share > 0.0 ) relay.setLoss( loss.share, loss.share, loss.seed );
            relay.dropNumbered( true, loss.to_server );
            relay.dropNumbered( false, loss.to_trainer );
            // not quiet: the trainer says what it asked for again
            std::vector< std::string > argv = { drill.binary,
                                                "--port",
                                                std::to_string( relay.port() ),
                                                "--episodes",
                                                std::to_string( episodes ),
                                                "--results",
                                                results,
                                                "--seed",
                                                "1",
                                                "--progress",
                                                "off",
                                                "--server_wait_seconds",
                                                "3" };
            argv.insert( argv.end(), drill.args.begin(), drill.args.end() );
            argv.insert( argv.end(), extra_args.begin(), extra_args.end() );
            run.drill = run_bounded( argv, 150.0 );
        }
        if ( late.joinable() ) late.join();
        EXPECT_TRUE( teams_started ) << ours.error() << theirs.error();
        ours.stop();
        theirs.stop();
        // the server closes its log on SIGINT
        EXPECT_TRUE( server.stop() );

        std::string error;
        ASSERT_TRUE( run.log.readFile( server.gameLogPath(), error ) ) << error;
        const char ours_side = run.log.sideOf( "MORVEL" );
        ASSERT_NE( ours_side, 0 );
        run.table = drill.table( ours_side );
        run.records = read_records( results );
        run.counts = outcome_counts( run.records );
        std::remove( results.c_str() );
    }
};

//! the example drills as they can run with the test players, who chase the ball but never kick it
const std::vector< RealDrill > &
real_drills()
{
    static const std::vector< RealDrill > drills = {
        { "launch", LAUNCH_DRILL_BIN, {}, launch_table },
        { "penalty", PENALTY_DRILL_BIN, { "--shot", "trainer" }, penalty_table },
        { "two_on_one", TWO_ON_ONE_DRILL_BIN, {}, two_on_one_table },
    };
    return drills;
}

} // namespace

TEST_F( EpisodeLogCheckRealServer, LaunchDrillRecordsWhatHappened )
{
    DrillRun run;
    ASSERT_NO_FATAL_FAILURE( runDrill( real_drills()[0], true, RelayLoss(), 30, run ) );
    EXPECT_EQ( run.drill.status, 0 ) << tail( run.drill.err );
    ASSERT_EQ( run.records.size(), 30u ) << tail( run.drill.err );
    const std::vector< std::string > wrong = vesk_test::checkRecords( run.log, run.records, run.table );
    EXPECT_TRUE( wrong.empty() ) << run.counts << '\n' << joined( wrong );
    const std::vector< std::string > late = vesk_test::checkExactness( run.log, run.records, run.table );
    EXPECT_TRUE( late.empty() ) << run.counts << '\n' << joined( late );
}

namespace {

struct RealLossCase {
    double share;
    bool sync;
    int episodes;
};

class LossyRealServerTest : public EpisodeLogCheckRealServer, public ::testing::WithParamInterface< RealLossCase > { };

std::string
real_loss_name( const ::testing::TestParamInfo< RealLossCase > & info )
{
    return std::to_string( static_cast< int >( info.param.share * 100.0 + 0.5 ) ) + "_percent"
           + ( info.param.sync ? "_sync" : "_normal" );
}

} // namespace

TEST_P( LossyRealServerTest, EveryDrillRecordsWhatHappened )
{
    // Every example drill through a relay that loses datagrams each way,
    // registration included, finishes its episodes, and every record that
    // saw all of its cycles holds in the server's own game log.  (The
    // synchronous server waits 1.25 s for each lost "(done)"; normal mode
    // runs at the server's 100 ms a cycle: hence few episodes.)
    const RealLossCase & c = GetParam();
    std::uint32_t seed = 21;
    for ( const RealDrill & drill : real_drills() )
    {
        SCOPED_TRACE( drill.name );
        RelayLoss loss;
        loss.share = c.share;
        loss.seed = seed++;
        DrillRun run;
        ASSERT_NO_FATAL_FAILURE( runDrill( drill, c.sync, loss, c.episodes, run ) );
        EXPECT_EQ( run.drill.status, 0 ) << tail( run.drill.err );
        EXPECT_EQ( run.records.size(), static_cast< std::size_t >( c.episodes ) ) << run.counts << '\n'
                                                                                  << tail( run.drill.err );
        std::size_t unobserved = 0;
        const std::vector< std::string > wrong = observed_contradictions( run, &unobserved );
        EXPECT_TRUE( wrong.empty() ) << run.counts << ", " << unobserved << " unobserved\n" << joined( wrong );
    }
}

INSTANTIATE_TEST_SUITE_P( Losses,
                          LossyRealServerTest,
                          ::testing::Values( RealLossCase{ 0.01, true, 8 },
                                             RealLossCase{ 0.05, true, 8 },
                                             RealLossCase{ 0.01, false, 4 },
                                             RealLossCase{ 0.05, false, 4 } ),
                          real_loss_name );

TEST_F( EpisodeLogCheckRealServer, TheFirstEpisodeWaitsForTeamsThatComeLate )
{
    // the drill starts a second before the players connect: it holds its
    // first episode until the field shows them all
    DrillRun run;
    ASSERT_NO_FATAL_FAILURE(
        runDrill( real_drills()[0], true, RelayLoss(), 5, run, { "--wait_players", "3,2" }, true ) );
    EXPECT_EQ( run.drill.status, 0 ) << tail( run.drill.err );
    ASSERT_EQ( run.records.size(), 5u ) << tail( run.drill.err );
    EXPECT_EQ( run.drill.err.find( "is not on the field" ), std::string::npos ) << run.drill.err;
    const std::vector< std::string > wrong = vesk_test::checkRecords( run.log, run.records, run.table );
    EXPECT_TRUE( wrong.empty() ) << run.counts << '\n' << joined( wrong );
    // every episode began with all five players in the server's log
    for ( const vesk::EpisodeRecord & r : run.records )
    {
        const std::size_t at = run.log.firstAtOrAfter( r.start_cycle );
        ASSERT_LT( at, run.log.states().size() ) << r.index;
        EXPECT_EQ( run.log.states()[at].players.size(), 5u ) << r.index;
    }
}

TEST_F( EpisodeLogCheckRealServer, LossesAtRegistrationAreRecoveredFrom )
{
    // which of the first datagrams of each way are lost: the trainer's
    // init, (eye on), (ear on); the server's (init ok), server_param,
    // player_param and types
    const struct {
        const char * what;
        std::vector< long > to_server;
        std::vector< long > to_trainer;
        const char * notice; //!< what the trainer says of it
    } cases[] = {
        { "the init", { 0 }, {}, "no reply to init yet; sending it again" },
        { "its reply", {}, { 0 }, "the reply to init was lost; the server has taken the trainer" },
        { "(eye on)", { 1 }, {}, "no see_global since (eye on); asking again" },
        { "(ear on)", { 2 }, {}, "(ear on) not confirmed; asking again" },
        { "the server parameters", {}, { 1 }, "" },
        { "the player parameters", {}, { 2 }, "came before any player_param (lost?); taking the types as they come" },
        { "(eye on), the reply to init and a player type",
          { 1 },
          { 0, 4 },
          "no see_global since (eye on); asking again" },
    };
    for ( const auto & c : cases )
    {
        SCOPED_TRACE( c.what );
        RelayLoss loss;
        loss.to_server = c.to_server;
        loss.to_trainer = c.to_trainer;
        DrillRun run;
        ASSERT_NO_FATAL_FAILURE( runDrill( real_drills()[0], true, loss, 3, run ) );
        EXPECT_EQ( run.drill.status, 0 ) << tail( run.drill.err );
        EXPECT_NE( run.drill.err.find( c.notice ), std::string::npos ) << run.drill.err;
        ASSERT_EQ( run.records.size(), 3u ) << tail( run.drill.err );
        const std::vector< std::string > wrong = vesk_test::checkRecords( run.log, run.records, run.table );
        EXPECT_TRUE( wrong.empty() ) << run.counts << '\n' << joined( wrong );
    }
}

TEST_F( EpisodeLogCheckRealServer, APairGivesTheSampleTeamTheServerParametersItNeeds )
{
    // zuno_pair on rcssserver with the sample team on both sides and no
    // full state in --server-args: the pair turns it on for the teams it
    // sees starting zuno_team, so the taker kicks (without full state every
    // episode times out and the teams warn); no process outlives the pair
    const int base = vesk_test::free_pair_port_base( 1 );
    ASSERT_GT( base, 0 );
    const std::string port = std::to_string( base + 10 );
    const std::string dir = temp_path( "pair_params" );
    const std::string team = "zuno_team --host {host} --port {port} --team {team} --players 1";
    const vesk_test::ProcessResult pair = run_bounded( { std::string( VESK_BIN_DIR ) + "/zuno_pair",
                                                         "-d",
                                                         dir,
                                                         "--rcssserver",
                                                         M_binary,
                                                         "--port-base",
                                                         std::to_string( base ),
                                                         "--server-args",
                                                         "server::synch_mode=true",
                                                         "--left",
                                                         team + " --goalie off",
                                                         "--right",
                                                         team,
                                                         "1",
                                                         "--",
                                                         "penalty_drill",
                                                         "--episodes",
                                                         "20",
                                                         "--wait_players",
                                                         "1",
                                                         "--wait_seconds",
                                                         "20" },
                                                       60.0 );
    ASSERT_EQ( pair.status, 0 ) << tail( pair.out ) << tail( pair.err );
    for ( const char * side : { "left", "right" } )
    {
        const std::string log = vesk_test::read_file( dir + "/pair_1/" + side + ".log" );
        EXPECT_EQ( log.find( "***WARNING***" ), std::string::npos ) << side << ": " << log;
    }
    std::ifstream in( dir + "/run_1.csv" );
    std::vector< vesk::EpisodeRecord > records;
    std::ostringstream errors;
    ASSERT_TRUE( vesk::readResults( in, dir + "/run_1.csv", records, errors ) ) << errors.str();
    ASSERT_EQ( records.size(), 20u );
    std::size_t timed_out = 0;
    for ( const vesk::EpisodeRecord & r : records ) timed_out += ( r.outcome == "time_out" ? 1u : 0u );
    EXPECT_LE( timed_out, 5u ) << outcome_counts( records );
    for ( const std::string & text : { "server::port=" + port, "--port " + port + " " } )
    {
        EXPECT_TRUE( vesk_test::processes_with( text ).empty() ) << joined( vesk_test::processes_with( text ) );
    }
}

TEST_F( EpisodeLogCheckRealServer, PairsOfTheSampleTeamThroughZunoMany )
{
    // zuno_many with two real-server pairs in synchronous mode, the sample
    // team on both sides (started by each pair once its server answers),
    // every pair's game log kept: each pair records its episodes, none with
    // a player missing, and each record holds in its own pair's game log,
    // which the merged file names
    const int base = vesk_test::free_pair_port_base( 2 );
    ASSERT_GT( base, 0 );
    const std::string dir = temp_path( "many_real" );
    const std::string merged = dir + "/merged.csv";
    const std::string bin = VESK_BIN_DIR;
    const std::string team = "zuno_team --host {host} --port {port} --team {team} --players 1";
    const vesk_test::ProcessResult many =
        run_bounded( { bin + "/zuno_many",
                       "-n",
                       "2",
                       "-j",
                       "2",
                       "-o",
                       merged,
                       "-d",
                       dir + "/runs",
                       "--game-log",
                       "--rcssserver",
                       M_binary,
                       "--port-base",
                       std::to_string( base ),
                       "--server-args",
                       "server::synch_mode=true server::fullstate_l=true server::fullstate_r=true",
                       "--left",
                       team + " --goalie off",
                       "--right",
                       team,
                       "--",
                       "penalty_drill",
                       "--episodes",
                       "20",
                       "--wait_players",
                       "1",
                       "--wait_seconds",
                       "20" },
                     120.0 );
    ASSERT_EQ( many.status, 0 ) << tail( many.out ) << tail( many.err );
    EXPECT_NE( many.out.find( "zuno_many: 2 of 2 pairs ok in " ), std::string::npos ) << tail( many.out );

    std::ifstream in( merged );
    std::vector< vesk::EpisodeRecord > all;
    std::ostringstream errors;
    vesk::ResultsInfo info;
    ASSERT_TRUE( vesk::readResults( in, merged, all, errors, &info ) ) << errors.str();
    EXPECT_EQ( all.size(), 40u );
    for ( int pair = 1; pair <= 2; ++pair )
    {
        SCOPED_TRACE( "pair " + std::to_string( pair ) );
        const std::string pair_dir = dir + "/runs/pair_" + std::to_string( pair );
        const vesk::RunInfo * run_info = info.run( pair );
        ASSERT_NE( run_info, nullptr );
        EXPECT_EQ( run_info->game_log, pair_dir + "/game.rcg" );
        GameLog log;
        std::string error;
        ASSERT_TRUE( log.readFile( pair_dir + "/game.rcg", error ) ) << error;
        const char ours = log.sideOf( "MORVEL" );
        ASSERT_EQ( ours, 'l' );
        std::vector< vesk::EpisodeRecord > records;
        for ( const vesk::EpisodeRecord & r : all )
        {
            if ( r.run == pair ) records.push_back( r );
        }
        ASSERT_EQ( records.size(), 20u );
        const std::vector< std::string > wrong = vesk_test::checkRecords( log, records, penalty_table( ours ) );
        EXPECT_TRUE( wrong.empty() ) << outcome_counts( records ) << '\n' << joined( wrong );
        // both players were on the field at every episode's start
        for ( const vesk::EpisodeRecord & r : records )
        {
            const std::size_t at = log.firstAtOrAfter( r.start_cycle );
            ASSERT_LT( at, log.states().size() ) << r.index;
            std::size_t on_field = 0;
            for ( const auto & p : log.states()[at].players ) on_field += ( p.unum == 1 ? 1u : 0u );
            EXPECT_EQ( on_field, 2u ) << r.index;
        }
    }
}

//
// a player who leaves in the middle of a run
//

namespace {

//! the records a results file being written holds so far (its complete lines that start with a number)
long
records_so_far( const std::string & path )
{
    std::ifstream in( path );
    std::string line;
    long n = 0;
    while ( std::getline( in, line ) )
    {
        if ( ! in.eof() && ! line.empty() && line[0] >= '0' && line[0] <= '9' ) ++n;
    }
    return n;
}

/*!
  waits until the drill has recorded at least count episodes, reading its
  output meanwhile; false when it ended first or the time was up
*/
bool
wait_for_records( vesk_test::ChildProcess & drill, const std::string & results, const long count, const double seconds )
{
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds( static_cast< long >( seconds * 1000 ) );
    while ( std::chrono::steady_clock::now() < end && drill.running() )
    {
        if ( records_so_far( results ) >= count ) return true;
        drill.drain( 20 );
    }
    return records_so_far( results ) >= count;
}

//! the processes this test started that are left, for a message: "" when none
std::string
processes_left()
{
    std::string pids;
    for ( const pid_t pid : vesk_test::live_descendants() ) pids += ' ' + std::to_string( pid );
    return pids;
}

} // namespace

TEST( EpisodeLogCheck, OnTheStandinAKilledPlayerAndCutSeeGlobalsEndNoRun )
{
    // A player process joins the stand-in as our penalty taker and is
    // killed in the middle of the run.  The stand-in keeps a player's place
    // on the field after its client has gone (its team has as many players
    // as --left-size gives it), so nobody leaves the field; and the
    // stand-in sends cut copies of its see_globals first, which hide
    // players from single see_globals.  Neither ends the run: every
    // episode asked for is recorded.
    const DrillCase & penalty = drill_cases()[1];
    std::vector< std::string > args = penalty.standin_args;
    args.insert( args.end(), { "--step", "5", "--truncate", "0.2", "--seed", "3", "--game-length", "100000",
                               "--server-param", "fullstate_l=1", "--server-param", "fullstate_r=1" } );
    {
        vesk_test::StandInWithPlayers server( STANDIN_SERVER_BIN, args );
        ASSERT_GT( server.player_port, 0 );
        vesk_test::ChildProcess player( { std::string( VESK_BIN_DIR ) + "/zuno_team", "--host", "127.0.0.1", "--port",
                                          std::to_string( server.player_port ), "--team", "MORVEL", "--players", "1",
                                          "--goalie", "off" } );
        ASSERT_TRUE( player.waitFor( "MORVEL: 1 player on the left side", 10.0 ) ) << player.err();

        const std::string results = temp_path( "killed_on_standin.csv" );
        vesk_test::ChildProcess drill( { penalty.binary, "--port", std::to_string( server.trainer_port ), "--episodes",
                                         "30", "--results", results, "--seed", "1", "--quiet", "on", "--progress",
                                         "off", "--wait_players", "1,1", "--server_wait_seconds", "2" } );
        ASSERT_TRUE( wait_for_records( drill, results, 10, 30.0 ) ) << tail( drill.err() );
        player.signal( SIGKILL );
        EXPECT_EQ( SIGKILL, player.finish( 5.0 ).signal );
        const long at_kill = records_so_far( results );

        const vesk_test::ProcessResult d = drill.finish( 60.0 );
        EXPECT_EQ( 0, d.status ) << tail( d.err );
        EXPECT_EQ( std::string::npos, d.err.find( "left the field" ) ) << tail( d.err );
        EXPECT_LT( at_kill, 30 ) << "the player was killed after the run";
        // the trainer did read see_globals cut short among the players
        EXPECT_NE( std::string::npos, d.err.find( "***ERROR*** invalide message(3)" ) ) << tail( d.err );
        const std::vector< vesk::EpisodeRecord > records = read_records( results );
        ASSERT_EQ( 30u, records.size() ) << tail( d.err );
        for ( std::size_t i = 0; i < records.size(); ++i ) EXPECT_EQ( static_cast< long >( i + 1 ), records[i].index );
        std::remove( results.c_str() );
    }
    EXPECT_EQ( "", processes_left() );
}

namespace {

//! which team is killed in the middle of a run against the real server
struct KillCase {
    const char * name;
    bool ours;            //!< our team (MINE, on the left), else theirs (RIVALS, on the right)
    const char * message; //!< what the run says after "episode N: "
};

class PlayerLeavesRealServerTest : public vesk_test::RealServerFixture,
                                   public ::testing::WithParamInterface< KillCase > { };

} // namespace

TEST_P( PlayerLeavesRealServerTest, TheRunEndsWithoutTheEpisodeUnderWay )
{
    // Two sample teams of one player on the real server, the penalty drill
    // with --wait_players 1,1; one team's process is stopped in the middle
    // of the run.  (In normal mode: a synchronous rcssserver whose player
    // dies between a (think) and its (done) can wait for it for good.)  The server drops its player, the run ends
    // naming it with both teams' counts the right way round, the episode
    // under way is not recorded, and every recorded episode had both
    // players on the field from its start to its end.
    const KillCase & c = GetParam();
    {
        vesk_test::RealServer server( vesk_test::fullstate_params() );
        server.keepGameLog();
        ASSERT_TRUE( server.start( M_binary ) ) << server.error();
        const auto team = [&]( const std::string & name, const char * goalie ) {
            return std::unique_ptr< vesk_test::ChildProcess >( new vesk_test::ChildProcess(
                { std::string( VESK_BIN_DIR ) + "/zuno_team", "--host", "127.0.0.1", "--port",
                  std::to_string( server.playerPort() ), "--team", name, "--players", "1", "--goalie", goalie } ) );
        };
        std::unique_ptr< vesk_test::ChildProcess > ours = team( "MINE", "off" );
        ASSERT_TRUE( ours->waitFor( "MINE: 1 player on the left side", 10.0 ) ) << ours->err();
        std::unique_ptr< vesk_test::ChildProcess > theirs = team( "RIVALS", "on" );
        ASSERT_TRUE( theirs->waitFor( "RIVALS: 1 player on the right side", 10.0 ) ) << theirs->err();

        const std::string results = temp_path( "killed_on_rcssserver.csv" );
        vesk_test::ChildProcess drill( { PENALTY_DRILL_BIN, "--port", std::to_string( server.trainerPort() ),
                                         "--episodes", "500", "--results", results, "--seed", "1", "--quiet", "on",
                                         "--progress", "off", "--team_name", "MINE", "--wait_players", "1,1",
                                         "--server_wait_seconds", "3" } );
        ASSERT_TRUE( wait_for_records( drill, results, 3, 60.0 ) ) << tail( drill.err() );
        // stopped, so that the team says (bye): a process killed outright
        // leaves rcssserver to find its port closed, which it learns only
        // from an ICMP error the kernel does not always send
        vesk_test::ChildProcess & killed = ( c.ours ? *ours : *theirs );
        killed.signal( SIGTERM );
        killed.finish( 5.0 );

        const vesk_test::ProcessResult d = drill.finish( 30.0 );
        ( c.ours ? *theirs : *ours ).signal( SIGTERM );
        ( c.ours ? *theirs : *ours ).finish( 10.0 );
        EXPECT_TRUE( server.stop() );

        EXPECT_EQ( 3, d.status ) << tail( d.err );
        const std::string head = "episode: ***ERROR*** episode ";
        const std::string::size_type at = d.err.find( head );
        ASSERT_NE( std::string::npos, at ) << tail( d.err );
        const long dropped = std::strtol( d.err.c_str() + at + head.size(), nullptr, 10 );
        EXPECT_NE( std::string::npos, d.err.find( head + std::to_string( dropped ) + ": " + c.message ) )
            << tail( d.err );
        EXPECT_NE( std::string::npos, d.out.find( "episode: episode " + std::to_string( dropped )
                                                  + " did not finish and is not recorded" ) )
            << d.out;

        // every episode before it is recorded, and that one is not
        const std::vector< vesk::EpisodeRecord > records = read_records( results );
        ASSERT_EQ( static_cast< std::size_t >( dropped - 1 ), records.size() ) << tail( d.err );
        GameLog log;
        std::string error;
        ASSERT_TRUE( log.readFile( server.gameLogPath(), error ) ) << error;
        ASSERT_EQ( 'l', log.sideOf( "MINE" ) );
        for ( const vesk::EpisodeRecord & r : records )
        {
            for ( std::size_t i = log.firstAtOrAfter( r.start_cycle );
                  i < log.states().size() && log.states()[i].cycle <= r.end_cycle; ++i )
            {
                const LogState & s = log.states()[i];
                EXPECT_TRUE( s.player( 'l', 1 ) && s.player( 'r', 1 ) )
                    << "episode " << r.index << ", cycle " << s.cycle << ": a player is not on the field";
            }
        }
        std::remove( results.c_str() );
    }
    EXPECT_EQ( "", processes_left() );
}

INSTANTIATE_TEST_SUITE_P(
    Teams,
    PlayerLeavesRealServerTest,
    ::testing::Values(
        KillCase{ "ours", true,
                  "player 1 of the left team [MINE] has left the field (missing from 10 see_globals in a row): our "
                  "team [MINE] has 0 of 1 players on the field, theirs 1 of 1; the episode is not recorded and the run "
                  "ends" },
        KillCase{ "theirs", false,
                  "player 1 of the right team [RIVALS] has left the field (missing from 10 see_globals in a row): our "
                  "team [MINE] has 1 of 1 players on the field, theirs 0 of 1; the episode is not recorded and the run "
                  "ends" } ),
    []( const ::testing::TestParamInfo< KillCase > & info ) { return std::string( info.param.name ); } );
