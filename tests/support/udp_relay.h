// A UDP relay between a trainer and a server that records every datagram.

#ifndef VESK_TESTS_SUPPORT_UDP_RELAY_H
#define VESK_TESTS_SUPPORT_UDP_RELAY_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vesk_test {

struct RelayedDatagram {
    bool to_server = false; //!< sent by the trainer (else by the server)
    std::string text;       //!< up to the first NUL
    double at = 0.0;        //!< seconds since the relay started
    bool look = false;      //!< the relay's own "(look)" or its answer, never seen by the trainer
    bool injected = false;  //!< a command of the relay's own on the trainer's session
    bool dropped = false;   //!< lost on purpose (setLoss): it never reached the other side
};

/*!
  Stands between a trainer and the server's trainer port on 127.0.0.1,
  with the server's topology: the trainer sends its init to port(); what
  the server answers from its trainer port comes back from port(), what it
  sends from the trainer's dedicated port comes back from a second port of
  the relay, which the trainer adopts like the real one. Everything that
  passes is recorded in order, so a test sees exactly what the server
  reported to the trainer and what the trainer sent.

  With lookAfter(), the relay asks the server for the whole field itself,
  "(look)" on the trainer's session, right after forwarding a command: the
  answer "(ok look ...)" shows the field as the command left it, before
  the next simulation step. The answer is recorded and not forwarded.

  With injectAfter(), it sends a command of its own on the trainer's
  session once, right after the first trainer datagram with a prefix; what
  the server answers goes to the trainer like everything else.

  With setLoss(), it loses a seeded share of the datagrams in each
  direction, as a lossy network would; they are recorded, marked dropped.
*/
class UdpRelay {
public:
    explicit UdpRelay( int server_trainer_port );
    ~UdpRelay();

    UdpRelay( const UdpRelay & ) = delete;
    UdpRelay & operator=( const UdpRelay & ) = delete;

    //! where the trainer sends its init
    int port() const { return M_init_port; }

    //! everything relayed so far
    std::vector< RelayedDatagram > records() const;

    //! how many datagrams in one direction start with prefix (dropped ones not counted)
    int count( bool to_server, const std::string & prefix ) const;

    /*!
      \brief from now on, drops a share of the trainer's datagrams
      (to_server) and of the server's (to_trainer).  Each direction draws
      from its own generator seeded from seed, one draw per datagram, so
      which datagrams are lost depends only on their order in that
      direction.  The first spare datagrams of each direction pass
      undrawn; with spare 0 the init, its reply and the parameter
      messages may be lost as well.  The relay's own looks and injections
      and the answers to its looks are never dropped.
    */
    void setLoss( double to_server, double to_trainer, std::uint32_t seed, int spare = 0 );

    /*!
      \brief drops exactly the datagrams of one direction with these
      numbers (from 0, in the order they come; the relay's own looks and
      their answers not counted), besides what setLoss() loses
    */
    void dropNumbered( bool to_server, const std::vector< long > & numbers );

    //! after every trainer datagram that starts with prefix, ask for "(look)"
    void lookAfter( const std::string & prefix );

    //! after the first trainer datagram that starts with prefix, send command once
    void injectAfter( const std::string & prefix, const std::string & command );

    void stop();

private:
    int M_server_port;
    int M_init_fd = -1;   //!< faces the trainer: its init and the server's init-port replies
    int M_client_fd = -1; //!< faces the trainer: the server's dedicated-port traffic
    int M_server_fd = -1; //!< faces the server
    int M_init_port = 0;
    std::chrono::steady_clock::time_point M_start;

    mutable std::mutex M_mutex;
    std::vector< RelayedDatagram > M_records;
    std::vector< std::string > M_look_after;
    std::vector< std::pair< std::string, std::string > > M_inject_after; //!< prefix, command
    int M_looks_pending = 0;
    double M_loss[2] = { 0.0, 0.0 }; //!< share lost: [0] to the trainer, [1] to the server
    std::mt19937 M_loss_rng[2];
    long M_spare = 0;
    long M_passed[2] = { 0, 0 };       //!< datagrams seen in each direction
    std::vector< long > M_numbered[2]; //!< the numbers dropNumbered() loses in each direction
    std::atomic< bool > M_stop;
    std::thread M_thread;

    void loop();
    void record( bool to_server,
                 const char * data,
                 std::size_t size,
                 bool look = false,
                 bool injected = false,
                 bool dropped = false );
    //! whether the next datagram in that direction is lost
    bool lose( bool to_server );
    bool wantsLook( const char * data, std::size_t size ) const;
    //! the commands due after this datagram (each only once)
    std::vector< std::string > injections( const char * data, std::size_t size );
};

//! what check_think_done() counted
struct ThinkDoneCount {
    int thinks = 0;   //!< the server's "(think)"s
    int commands = 0; //!< the client's datagrams but "(done)" after the first think
};

/*!
  Synchronous mode as the relayed traffic shows it, each failure reported
  with EXPECT: after each "(think)" the client sends exactly one "(done)",
  and after the first "(think)" no command of its own between a "(done)"
  and the next "(think)".  The relay's own looks and injections are
  passed over.  With done_needs_think, a "(done)" that answers no
  "(think)" fails as well.
*/
ThinkDoneCount check_think_done( const std::vector< RelayedDatagram > & records, bool done_needs_think );

} // namespace vesk_test

#endif
