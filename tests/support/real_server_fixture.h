// The base of the tests against the real simulator server: the binary
// found (or the test skipped) and one server started on a free port triple.

#ifndef VESK_TESTS_SUPPORT_REAL_SERVER_FIXTURE_H
#define VESK_TESTS_SUPPORT_REAL_SERVER_FIXTURE_H

#include "real_server.h"
#include "test_team.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vesk_test {

/*!
  SetUp() finds the server binary (find_rcssserver()) or skips the test;
  startServer() starts one server, which the fixture keeps until it goes.
*/
class RealServerFixture : public ::testing::Test {
protected:
    std::string M_binary;
    std::unique_ptr< RealServer > M_server;

    void SetUp() override
    {
        M_binary = find_rcssserver();
        if ( M_binary.empty() ) GTEST_SKIP() << no_rcssserver_reason();
    }

    //! a server with params after the defaults; with fullstate, one whose test players steer by their full state
    void startServer( const std::vector< std::string > & params, const bool fullstate = true )
    {
        std::vector< std::string > all = fullstate ? fullstate_params() : std::vector< std::string >();
        all.insert( all.end(), params.begin(), params.end() );
        M_server.reset( new RealServer( all ) );
        ASSERT_TRUE( M_server->start( M_binary ) ) << M_server->error();
    }
};

} // namespace vesk_test

#endif
