// A trainer driven by hand against an in-test peer on loopback.

#ifndef VESK_TESTS_SUPPORT_TRAINER_FIXTURE_H
#define VESK_TESTS_SUPPORT_TRAINER_FIXTURE_H

#include "udp_peer.h"

#include <vesk/client/basic_client.h>
#include <vesk/client/udp_socket.h>
#include <vesk/trainer/trainer_agent.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace vesk_test {

//! a trainer whose decisions are only recorded
class RecordingTrainer : public vesk::TrainerAgent {
public:
    std::vector< vesk::GameTime > M_actions;

protected:
    void actionImpl() override { M_actions.push_back( currentTime() ); }
};

/*!
  Connects a trainer to `init_port`, answers its init from `server` (a
  different port, as the real server does) and lets the test feed
  datagrams and collect what the trainer sends.
*/
template < typename Agent >
class TrainerFixtureT : public testing::Test {
protected:
    UdpPeer init_port;
    UdpPeer server;
    vesk::BasicClient client;
    Agent trainer;
    int trainer_port = 0;

    //! parses the options and connects; the init command is read off the wire
    void start( std::vector< std::string > extra_args = {} )
    {
        std::vector< std::string > args = { "trainer", "--port", std::to_string( init_port.port() ) };
        args.insert( args.end(), extra_args.begin(), extra_args.end() );
        std::vector< const char * > argv;
        for ( const std::string & a : args ) argv.push_back( a.c_str() );
        ASSERT_TRUE( trainer.init( &client, static_cast< int >( argv.size() ), argv.data() ) );

        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        ASSERT_TRUE( trainer.handleStart() );
        // nothing with a quiet trainer
        EXPECT_EQ( trainer.lifecycleLog() ? "trainer: send init\n" : "", testing::internal::GetCapturedStderr() );
        testing::internal::GetCapturedStdout();

        Datagram init;
        ASSERT_TRUE( init_port.receive( &init ) );
        trainer_port = init.from_port;
    }

    //! start() and the "(init ok)" reply, with the requests it causes read off the wire and answered
    void startRegistered( std::vector< std::string > extra_args = {} )
    {
        start( extra_args );
        testing::internal::CaptureStdout();
        feed( { "(init ok)" } );
        std::vector< std::string > replies;
        for ( const std::string & request : sent() )
        {
            replies.push_back( "(ok " + request.substr( 1 ) );
        }
        feed( replies );
        testing::internal::GetCapturedStdout();
    }

    //! sends the texts from the server port and lets the trainer handle them all at once
    void feed( const std::vector< std::string > & texts )
    {
        for ( const std::string & t : texts )
        {
            server.sendText( trainer_port, t );
        }
        if ( ! texts.empty() )
        {
            wait_readable( client.socket()->fd(), 2000 );
            ::usleep( 2000 );
        }
        trainer.handleMessage();
    }

    //! every text the server port received so far
    std::vector< std::string > sent( const int wait_msec = 50 )
    {
        std::vector< std::string > texts;
        Datagram d;
        while ( server.receive( &d, wait_msec ) )
        {
            EXPECT_EQ( '\0', d.bytes.back() );
            texts.push_back( d.text() );
        }
        return texts;
    }
};

typedef TrainerFixtureT< RecordingTrainer > TrainerFixture;

} // namespace vesk_test

#endif
