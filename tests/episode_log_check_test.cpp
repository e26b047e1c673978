// The servers' own records of a game, the stand-in's --game-log and
// rcssserver's text game log (.rcg), read into one form; the relay that
// loses datagrams on the way between trainer and server.

#include "support/game_log.h"
#include "support/process.h"
#include "support/udp_peer.h"
#include "support/udp_relay.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using vesk_test::GameLog;
using vesk_test::LogAnnouncement;
using vesk_test::LogState;

namespace {

std::string
fixture( const std::string & name )
{
    return std::string( VESK_SOURCE_DIR ) + "/tests/fixtures/game_logs/" + name;
}

std::string
temp_path( const std::string & name )
{
    return ::testing::TempDir() + "episode_log_" + std::to_string( ::getpid() ) + "_" + name;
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

    const LogState & caught = s[8];  // cycle 6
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
        "0 play_on", "13 goal_l_1", "13 kick_off_r", "19 play_on", "21 drop_ball", "21 play_on",
        "29 play_on", "34 goal_kick_r", "41 play_on", "41 goalie_catch_ball_r", "41 free_kick_r", "53 play_on" };
    EXPECT_EQ( texts, said );
    EXPECT_EQ( log.announcements()[1].next, goal );
    EXPECT_EQ( log.announcements()[2].next, goal + 5 );
    EXPECT_EQ( log.announcements()[9].next, log.firstAtOrAfter( 42 ) );
    EXPECT_TRUE( log.commands().empty() );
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
// the relay's losses
//

namespace {

//! the stand-in as a child process on a free port of 127.0.0.1
class StandinProcess {
private:
    std::unique_ptr< vesk_test::ChildProcess > M_proc;
    int M_port = -1;

public:
    explicit StandinProcess( const std::vector< std::string > & args )
      {
          std::vector< std::string > argv = { STANDIN_SERVER_BIN, "--port", "0", "--no-svg", "--time-limit", "300" };
          argv.insert( argv.end(), args.begin(), args.end() );
          M_proc.reset( new vesk_test::ChildProcess( argv ) );
          static const std::string head = "standin: trainer port ";
          const auto end = std::chrono::steady_clock::now() + std::chrono::seconds( 10 );
          while ( std::chrono::steady_clock::now() < end && M_proc->running() )
          {
              M_proc->drain( 20 );
              const std::string & out = M_proc->out();
              const std::string::size_type at = out.find( head );
              if ( at != std::string::npos && out.find( '\n', at ) != std::string::npos )
              {
                  M_port = std::atoi( out.c_str() + at + head.size() );
                  break;
              }
          }
      }

    int port() const { return M_port; }
    std::string portText() const { return std::to_string( M_port ); }

    //! ends it as Ctrl-C does; its game log is then complete
    vesk_test::ProcessResult stop()
      {
          M_proc->signal( SIGINT );
          return M_proc->finish( 10.0 );
      }
};

} // namespace

TEST( UdpRelayLoss, SeededLossInEachDirectionRecordedAsDropped )
{
    StandinProcess server( { "--step", "20" } );
    ASSERT_GT( server.port(), 0 );

    // the init itself may be lost: then nothing comes back
    {
        vesk_test::UdpRelay relay( server.port() );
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
        StandinProcess fresh( { "--step", "20" } );
        vesk_test::UdpRelay relay( fresh.port() );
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
        EXPECT_EQ( pattern.size(), 21u ) << pattern;  // init ok, server_param, player_param, 18 types
        EXPECT_EQ( pattern.front(), '.' );            // "(init ok)" spared
        EXPECT_EQ( received + dropped, 21 );
        EXPECT_GT( dropped, 3 );
        EXPECT_LT( dropped, 18 );
        return pattern;
    };
    const std::string first = lost_params( 7 );
    EXPECT_EQ( lost_params( 7 ), first );
    EXPECT_NE( lost_params( 8 ), first );
}
