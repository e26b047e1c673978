// A UDP relay between a trainer and a server that records every datagram.

#ifndef VESK_TESTS_SUPPORT_UDP_RELAY_H
#define VESK_TESTS_SUPPORT_UDP_RELAY_H

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vesk_test {

struct RelayedDatagram {
    bool to_server = false;  //!< sent by the trainer (else by the server)
    std::string text;        //!< up to the first NUL
    double at = 0.0;         //!< seconds since the relay started
    bool look = false;       //!< the relay's own "(look)" or its answer, never seen by the trainer
    bool injected = false;   //!< a command of the relay's own on the trainer's session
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

    //! how many datagrams in one direction start with prefix
    int count( bool to_server, const std::string & prefix ) const;

    //! after every trainer datagram that starts with prefix, ask for "(look)"
    void lookAfter( const std::string & prefix );

    //! after the first trainer datagram that starts with prefix, send command once
    void injectAfter( const std::string & prefix, const std::string & command );

    void stop();

private:
    int M_server_port;
    int M_init_fd = -1;      //!< faces the trainer: its init and the server's init-port replies
    int M_client_fd = -1;    //!< faces the trainer: the server's dedicated-port traffic
    int M_server_fd = -1;    //!< faces the server
    int M_init_port = 0;
    std::chrono::steady_clock::time_point M_start;

    mutable std::mutex M_mutex;
    std::vector< RelayedDatagram > M_records;
    std::vector< std::string > M_look_after;
    std::vector< std::pair< std::string, std::string > > M_inject_after; //!< prefix, command
    int M_looks_pending = 0;
    std::atomic< bool > M_stop;
    std::thread M_thread;

    void loop();
    void record( bool to_server, const char * data, std::size_t size, bool look = false, bool injected = false );
    bool wantsLook( const char * data, std::size_t size ) const;
    //! the commands due after this datagram (each only once)
    std::vector< std::string > injections( const char * data, std::size_t size );
};

} // namespace vesk_test

#endif
