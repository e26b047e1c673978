// Tests of the stand-in's player port as a client sees it: a stand-in
// process, talked to over UDP from the test with the player protocol.

#include "support/files.h"
#include "support/process.h"
#include "support/standin_process.h"
#include "support/sync_session.h"
#include "support/text.h"
#include "support/udp_peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

using namespace vesk_test;

namespace {

//! the stand-in with a player port on free ports; its own players stand still
struct Standin : StandInWithPlayers {
    explicit Standin( const std::vector< std::string > & args )
        : StandInWithPlayers( STANDIN_SERVER_BIN, { "--step", "20", "--time-limit", "60", "--players", "still" }, args )
    { }
};

//! the next datagram whose text starts with prefix; the others are skipped
bool
next( UdpPeer & peer, const std::string & prefix, Datagram * d, const int timeout_msec = 3000 )
{
    for ( int waited = 0; waited < timeout_msec; waited += 50 )
    {
        if ( peer.receive( d, 50 ) && startsWith( d->text(), prefix ) ) return true;
    }
    return false;
}

//! registers the peer as a player; the port the server answered from, 0 when refused
int
join( UdpPeer & peer, const int player_port, const std::string & init, std::vector< std::string > * got = nullptr )
{
    peer.sendText( player_port, init );
    Datagram d;
    if ( ! peer.receive( &d, 3000 ) ) return 0;
    if ( got ) got->push_back( d.text() );
    return startsWith( d.text(), "(init " ) ? d.from_port : 0;
}

//! registers the peer as the trainer; the port the server answered from, 0 when refused
int
register_trainer( UdpPeer & peer, const int trainer_port )
{
    peer.sendText( trainer_port, "(init (version 9.4))" );
    Datagram d;
    return next( peer, "(init ok)", &d ) ? d.from_port : 0;
}

//! the cycle of a sense_body
long
cycle_of( const std::string & sense_body )
{
    return std::atol( sense_body.c_str() + 12 );
}

} // namespace

TEST( StandinPlayerPort, RegistersPlayersOnPortsOfTheirOwnAsTheRealServer )
{
    Standin server( { "--left-size", "2", "--right-size", "1" } );
    ASSERT_GT( server.player_port, 0 );

    // the init and what follows it, by protocol: the parameters of that
    // protocol (from 7 on), and "(ok synch_see)" from 18 on
    const struct {
        const char * init;
        const char * reply;
        const char * param_of_version; //!< a parameter the server_param names, or "" for none
        const char * param_not_named;  //!< one it does not name yet
        bool synch_see;
    } joins[] = {
        { "(init MORVEL (version 19))", "(init l 1 before_kick_off)", "(side_dash_rate 0.4)", "", true },
        { "(init RIVALS (version 8) (goalie))", "(init r 1 before_kick_off)", "(ball_decay 0.94)", "(side_dash_rate ",
          false },
        { "(init MORVEL (version 6))", "(init l 2 before_kick_off)", "", "(server_param", false },
    };
    std::vector< std::unique_ptr< UdpPeer > > players;
    for ( const auto & j : joins )
    {
        SCOPED_TRACE( j.init );
        players.emplace_back( new UdpPeer() );
        UdpPeer & peer = *players.back();
        std::vector< std::string > got;
        const int port = join( peer, server.player_port, j.init, &got );
        ASSERT_EQ( got.at( 0 ), j.reply );
        EXPECT_NE( port, server.player_port );
        Datagram d;
        std::string server_param;
        int types = 0;
        bool synch_see = false;
        while ( peer.receive( &d, 300 ) && ! startsWith( d.text(), "(sense_body" ) )
        {
            EXPECT_EQ( d.from_port, port ) << d.text();
            if ( startsWith( d.text(), "(server_param" ) ) server_param = d.text();
            if ( startsWith( d.text(), "(player_type" ) ) ++types;
            if ( d.text() == "(ok synch_see)" ) synch_see = true;
        }
        EXPECT_EQ( types, *j.param_of_version ? 18 : 0 );
        if ( *j.param_of_version )
        {
            EXPECT_NE( server_param.find( j.param_of_version ), std::string::npos );
        }
        if ( *j.param_not_named )
        {
            EXPECT_EQ( server_param.find( j.param_not_named ), std::string::npos );
        }
        EXPECT_EQ( synch_see, j.synch_see );
        EXPECT_TRUE( server.process->waitFor(
            std::string( "team " ) + j.init[6] + ( j.init[6] == 'M' ? "ORVEL" : "IVALS" ), 5.0 ) );
    }
    EXPECT_TRUE( server.process->waitFor( "side l unum 1 version 19 port ", 5.0 ) );
    EXPECT_TRUE( server.process->waitFor( "side r unum 1 goalie version 8 port ", 5.0 ) );

    // refusals, in the real server's words, from the player port
    const struct {
        const char * text;
        const char * reply;
    } refusals[] = {
        { "(init MORVEL (version 19))", "(error no_more_player_or_goalie_or_illegal_client_version)" },
        { "(init OTHER (version 19))", "(error no_more_team)" },
        { "(init RIVALS (version 25))", "(error no_more_player_or_goalie_or_illegal_client_version)" },
        { "(init  )", "(error illegal_teamname)" },
        { "(init MUCH_TOO_LONG_A_NAME (version 19))", "(error illegal_teamname_or_too_long_teamname)" },
        { "(init RIVALS (version 19) (keeper))", "(error illegal_command_form)" },
        { "(reconnect MORVEL 1)", "(error no_such_team_or_player)" },
        { "(dispinit)", "(error unknown_command)" },
        { "(ready?)", "(error unknown_command)" },
    };
    for ( const auto & r : refusals )
    {
        SCOPED_TRACE( r.text );
        UdpPeer stranger;
        stranger.sendText( server.player_port, r.text );
        Datagram d;
        ASSERT_TRUE( stranger.receive( &d, 3000 ) );
        EXPECT_EQ( d.text(), r.reply );
        EXPECT_EQ( d.from_port, server.player_port );
    }

    // a registered client of protocol 8 or later talks to its own port only
    players[0]->sendText( server.player_port, "(init MORVEL (version 19))" );
    Datagram d;
    ASSERT_TRUE( next( *players[0], "(error", &d ) );
    EXPECT_EQ( d.text(), "(error only_init_allowed_on_init_port)" );
    EXPECT_NE( d.from_port, server.player_port );
}

TEST( StandinPlayerPort, SynchronousStepsWaitForEveryPlayersDone )
{
    Standin server( { "--sync", "--think-timeout", "60000", "--left-size", "1", "--right-size", "0" } );
    ASSERT_GT( server.player_port, 0 );
    UdpPeer trainer;
    const int trainer_port = register_trainer( trainer, server.trainer_port );
    ASSERT_GT( trainer_port, 0 );
    Datagram d;
    UdpPeer player;
    const int port = join( player, server.player_port, "(init MORVEL (version 19))" );
    ASSERT_GT( port, 0 );
    trainer.sendText( trainer_port, "(change_mode play_on)" );

    long cycle = -1;
    for ( int round = 0; round < 3; ++round )
    {
        SCOPED_TRACE( round );
        // each cycle: sense_body, then "(think)", to the player and the trainer
        ASSERT_TRUE( next( player, "(sense_body ", &d ) );
        EXPECT_GT( cycle_of( d.text() ), cycle );
        cycle = cycle_of( d.text() );
        ASSERT_TRUE( next( player, "(think)", &d ) );
        ASSERT_TRUE( next( trainer, "(think)", &d ) );
        // whoever answers first, the next cycle waits for the other
        UdpPeer & first = round % 2 ? player : trainer;
        UdpPeer & second = round % 2 ? trainer : player;
        first.sendText( round % 2 ? port : trainer_port, "(done)" );
        EXPECT_FALSE( player.receive( &d, 150 ) ) << d.text();
        second.sendText( round % 2 ? trainer_port : port, "(done)" );
    }
    ASSERT_TRUE( next( player, "(sense_body ", &d ) );
    EXPECT_GT( cycle_of( d.text() ), cycle );
}

TEST( StandinPlayerPort, SynchronousStepsGoOnAfterTheThinkTimeOut )
{
    Standin server( { "--sync", "--think-timeout", "50", "--left-size", "1", "--right-size", "1" } );
    ASSERT_GT( server.player_port, 0 );
    UdpPeer silent;
    UdpPeer answering;
    const int silent_port = join( silent, server.player_port, "(init MORVEL (version 19))" );
    const int answering_port = join( answering, server.player_port, "(init RIVALS (version 19) (goalie))" );
    ASSERT_GT( silent_port, 0 );
    ASSERT_GT( answering_port, 0 );

    // one player never answers: each step waits for it as long as the
    // time-out, then the game goes on for the other
    Datagram d;
    for ( int step = 0; step < 5; ++step )
    {
        SCOPED_TRACE( step );
        ASSERT_TRUE( next( answering, "(sense_body ", &d, 5000 ) );
        ASSERT_TRUE( next( answering, "(think)", &d, 5000 ) );
        answering.sendText( answering_port, "(done)" );
    }
    EXPECT_TRUE( server.process->waitFor( "no (done) within 50 ms", 5.0 ) );
    // the silent one got every cycle's think all the same
    ASSERT_TRUE( next( silent, "(think)", &d ) );
    ASSERT_TRUE( next( silent, "(think)", &d ) );
}

TEST( StandinPlayerPort, APlayerWhosePortClosedWithoutByeLeavesAndIsNotAwaited )
{
    Standin server( { "--sync", "--think-timeout", "1000", "--left-size", "1", "--right-size", "0" } );
    ASSERT_GT( server.player_port, 0 );
    UdpPeer trainer;
    const int trainer_port = register_trainer( trainer, server.trainer_port );
    ASSERT_GT( trainer_port, 0 );
    Datagram d;
    {
        UdpPeer player;
        const int port = join( player, server.player_port, "(init MORVEL (version 19))" );
        ASSERT_GT( port, 0 );
        trainer.sendText( trainer_port, "(change_mode play_on)" );
        for ( int round = 0; round < 3; ++round )
        {
            ASSERT_TRUE( next( player, "(think)", &d ) );
            ASSERT_TRUE( next( trainer, "(think)", &d ) );
            player.sendText( port, "(done)" );
            trainer.sendText( trainer_port, "(done)" );
        }
        ASSERT_TRUE( next( player, "(think)", &d ) );
    } // gone with a "(think)" open

    // the step waits for it once, as long as the time-out; then its
    // closed port tells the server, as the real one learns it, and the
    // cycles come at once
    const auto start = std::chrono::steady_clock::now();
    for ( int round = 0; round < 30; ++round )
    {
        SCOPED_TRACE( round );
        ASSERT_TRUE( next( trainer, "(think)", &d ) );
        trainer.sendText( trainer_port, "(done)" );
        ASSERT_LT( std::chrono::steady_clock::now() - start, std::chrono::seconds( 4 ) );
    }
    EXPECT_TRUE( server.process->waitFor( "side l unum 1 (its port is closed)", 1.0 ) ) << server.process->out();

    // its place is free: the next client gets its number
    UdpPeer again;
    std::vector< std::string > got;
    EXPECT_GT( join( again, server.player_port, "(init MORVEL (version 19))", &got ), 0 );
    EXPECT_EQ( got.at( 0 ), "(init l 1 play_on)" );
    server.process->signal( SIGINT );
    EXPECT_EQ( server.process->finish( 10.0 ).status, 1 );
    EXPECT_TRUE( live_descendants().empty() );
}

TEST( StandinPlayerPort, PlayersHearTheRefereeAndTheTrainerAndGetTheFullStateAsked )
{
    // synchronous, so that nothing steps while the trainer speaks
    Standin server( { "--sync", "--think-timeout", "60000", "--left-size", "1", "--right-size", "1", "--server-param",
                      "fullstate_r=1" } );
    ASSERT_GT( server.player_port, 0 );
    UdpPeer trainer;
    const int trainer_port = register_trainer( trainer, server.trainer_port );
    ASSERT_GT( trainer_port, 0 );
    Datagram d;
    UdpPeer left;
    UdpPeer right;
    const int left_port = join( left, server.player_port, "(init MORVEL (version 19))" );
    const int right_port = join( right, server.player_port, "(init RIVALS (version 7) (goalie))" );
    ASSERT_GT( left_port, 0 );
    ASSERT_GT( right_port, 0 );

    // a cycle: the left player gets no fullstate, the right one the whole field in absolute coordinates
    ASSERT_TRUE( next( left, "(sense_body ", &d ) );
    ASSERT_TRUE( left.receive( &d, 2000 ) );
    EXPECT_EQ( d.text(), "(think)" );
    ASSERT_TRUE( next( right, "(fullstate ", &d ) );
    EXPECT_NE( d.text().find( "(r_1 50 0 " ), std::string::npos ) << d.text();
    ASSERT_TRUE( next( right, "(think)", &d ) );
    ASSERT_TRUE( next( trainer, "(think)", &d ) );

    trainer.sendText( trainer_port, "(change_mode play_on)" );
    trainer.sendText( trainer_port, "(say go)" );
    for ( UdpPeer * p : { &left, &right } )
    {
        ASSERT_TRUE( next( *p, "(hear ", &d ) );
        EXPECT_EQ( d.text(), "(hear 0 referee play_on)" );
    }
    // in protocol 7 the trainer's words come at once, from 8 on after the next step
    ASSERT_TRUE( next( right, "(hear ", &d ) );
    EXPECT_EQ( d.text(), "(hear 0 coach \"go\")" );
    EXPECT_FALSE( left.receive( &d, 150 ) ) << d.text();
    ASSERT_TRUE( next( trainer, "(ok say)", &d ) );
    for ( const auto & done : { std::make_pair( &left, left_port ), std::make_pair( &right, right_port ),
                                std::make_pair( &trainer, trainer_port ) } )
    {
        done.first->sendText( done.second, "(done)" );
    }
    ASSERT_TRUE( next( left, "(sense_body 1 ", &d ) );
    ASSERT_TRUE( left.receive( &d, 2000 ) );
    EXPECT_EQ( d.text(), "(hear 1 coach \"go\")" );
}

TEST( StandinPlayerPort, AClientsPlayerIsInTheGameLogAndReturnsToTheStandinAfterBye )
{
    const std::string log = ::testing::TempDir() + "standin_player_port_" + std::to_string( ::getpid() ) + ".log";
    Standin server( { "--left-size", "1", "--right-size", "0", "--game-log", log } );
    ASSERT_GT( server.player_port, 0 );
    UdpPeer player;
    const int port = join( player, server.player_port, "(init NEWTEAM (version 19))" );
    ASSERT_GT( port, 0 );
    player.sendText( port, "(move -20 10)" );
    Datagram d;
    ASSERT_TRUE( next( player, "(sense_body ", &d ) );
    ASSERT_TRUE( next( player, "(sense_body ", &d ) );
    EXPECT_NE( d.text().find( "(move 1)" ), std::string::npos ) << d.text();
    player.sendText( port, "(bye)" );
    ASSERT_TRUE( server.process->waitFor( "standin: player left at cycle 0 side l unum 1", 5.0 ) );

    // the same number for the next client
    UdpPeer again;
    std::vector< std::string > got;
    EXPECT_GT( join( again, server.player_port, "(init NEWTEAM (version 19))", &got ), 0 );
    EXPECT_EQ( got.at( 0 ), "(init l 1 before_kick_off)" );
    server.process->signal( SIGINT );
    server.process->finish( 10.0 );

    // the new name in a field line of its own, the player where its client put it
    const std::string text = read_file( log );
    std::remove( log.c_str() );
    EXPECT_NE( text.find( "\nfield ball_size 0.085 goal_width 14.02 left NEWTEAM right RIVALS\n" ), std::string::npos );
    EXPECT_NE( text.find( " players 1 (l 1 - 0 -20 10 1.085 0)" ), std::string::npos ) << text.substr( 0, 2000 );
}

TEST( StandinPlayerPort, BadInputIsAnsweredAsTheRealServerDoesAndChangesNothing )
{
    Standin server( { "--left-size", "1", "--right-size", "0" } );
    ASSERT_GT( server.player_port, 0 );
    UdpPeer player;
    const int port = join( player, server.player_port, "(init MORVEL (version 19))" );
    ASSERT_GT( port, 0 );
    Datagram d;
    ASSERT_TRUE( next( player, "(sense_body ", &d ) ); // past the parameters

    const std::string illegal = "(error illegal_command_form)";
    const struct {
        std::string bytes;
        std::string reply; //!< "" for none
    } inputs[] = {
        { std::string( "(dash 1e999)" ) + '\0', illegal },
        { std::string( "(move nan nan)" ) + '\0', illegal },
        { std::string( "(turn)" ) + '\0', illegal },
        { std::string( "(dash 100" ) + '\0', illegal },
        { std::string( "(frobnicate 1 2)" ) + '\0', illegal },
        { std::string( "(dash (l 1 2) (l 3 4))" ) + '\0', illegal },
        { std::string( "(init MORVEL (version 19))" ) + '\0', illegal },
        { std::string( 500, '(' ) + '\0', illegal },
        { std::string( 20000, 'x' ), "(warning message_not_null_terminated)" },
        { std::string( "\x01\xff\x80 (kick" ) + '\0', illegal },
        { std::string( "(turn 10)" ), "(warning message_not_null_terminated)" },
        { std::string( "(say " ) + std::string( 300, 'a' ) + ")" + '\0', "" },
        { std::string( "(compression 1)" ) + '\0', "(warning compression_unsupported)" },
        { std::string( "(clang (ver 7 8))" ) + '\0', "(ok clang (ver 7 8))" },
        { std::string( "(ear (on NOBODY))" ) + '\0', "(error no team with name NOBODY)" },
        { std::string(), "" },
    };
    for ( const auto & in : inputs )
    {
        SCOPED_TRACE( in.bytes.substr( 0, 40 ) );
        player.sendBytes( port, in.bytes );
        // the reply comes before the next sense_body
        std::string reply;
        while ( player.receive( &d, 1000 ) && ! startsWith( d.text(), "(sense_body" ) )
        {
            if ( reply.empty() ) reply = d.text();
        }
        EXPECT_EQ( reply, in.reply );
    }
    // a stranger on the client's port is not heard
    UdpPeer stranger;
    stranger.sendText( port, "(dash 100)" );
    EXPECT_FALSE( stranger.receive( &d, 150 ) );

    // nothing moved, every number finite, and the server is still there
    player.sendText( port, "(sense_body)" );
    ASSERT_TRUE( next( player, "(sense_body ", &d ) );
    EXPECT_NE( d.text().find( "(stamina 8000 1 130600) (speed 0 " ), std::string::npos ) << d.text();
    EXPECT_NE( d.text().find( "(dash 0) (turn 1)" ), std::string::npos ) << d.text();
    EXPECT_TRUE( server.process->running() );
}
