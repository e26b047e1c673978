// Small player clients for tests against the real server: they connect,
// take their places before kick-off and chase the ball.

#ifndef VESK_TESTS_SUPPORT_TEST_TEAM_H
#define VESK_TESTS_SUPPORT_TEST_TEAM_H

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace vesk_test {

//! the server parameters the players need: full state messages for both sides
std::vector< std::string > fullstate_params();

//! where a player stands before kick-off, in its own side's coordinates
struct PlayerPlan {
    double x = -10.0;
    double y = 0.0;
    bool goalie = false;
};

/*!
  One team of players on the server's player port (127.0.0.1). Each
  player registers with "(init TEAM (version 15))", adopts the port its
  reply comes from and moves to its place. Then, once per cycle (on its
  full state message, or on "(think)" in synchronous mode, which it
  answers with "(done)"), it runs for the point where it can first reach
  the rolling ball: a turn when that point lies off its body direction,
  a full dash otherwise. The players steer by the server's full state
  messages, so the server must run with fullstate_l and fullstate_r on
  (fullstate_params()). All players run on one thread.
*/
class TestTeam {
public:
    TestTeam( int server_port, const std::string & name, const std::vector< PlayerPlan > & plans, bool synchronous );
    ~TestTeam();

    TestTeam( const TestTeam & ) = delete;
    TestTeam & operator=( const TestTeam & ) = delete;

    /*!
      registers the players one after the other and places them; then the
      players run on their own thread until stop()
      \return false with the reason in error() when a player was refused
    */
    bool start();
    void stop();

    const std::string & error() const { return M_error; }
    //! the side the server gave the team: 'l' or 'r' ('?' before start)
    char side() const { return M_side; }
    long thinks() const { return M_thinks; }
    long dones() const { return M_dones; }

private:
    struct Player {
        int fd = -1;
        int port = 0; //!< the server's port for this player
        int unum = 0;
        bool known = false; //!< a full state has arrived
        double x = 0.0, y = 0.0, vx = 0.0, vy = 0.0, body = 0.0;
        double bx = 0.0, by = 0.0, bvx = 0.0, bvy = 0.0;
    };

    int M_server_port;
    std::string M_name;
    std::vector< PlayerPlan > M_plans;
    bool M_synchronous;
    std::vector< Player > M_players;
    std::string M_error;
    char M_side = '?';
    std::atomic< bool > M_stop;
    std::atomic< long > M_thinks;
    std::atomic< long > M_dones;
    std::thread M_thread;

    void loop();
    void handle( Player & p, const std::string & text );
    void act( Player & p );
    void send( const Player & p, const std::string & text );
};

} // namespace vesk_test

#endif
