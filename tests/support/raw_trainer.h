// A bare trainer on the server's trainer port for tests: it sends the
// commands it is given and answers every "(think)" with "(done)".

#ifndef VESK_TESTS_SUPPORT_RAW_TRAINER_H
#define VESK_TESTS_SUPPORT_RAW_TRAINER_H

#include "udp_peer.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vesk_test {

/*!
  Registers with "(init (version 9.4))" and then, on a thread of its own,
  reads everything the server sends it: a "(think)" of a synchronous
  server is answered with "(done)" at once (the server would wait for it),
  the rest is kept.  send() may be called from any thread.
*/
class RawTrainer {
public:
    explicit RawTrainer( int trainer_port );
    ~RawTrainer();

    RawTrainer( const RawTrainer & ) = delete;
    RawTrainer & operator=( const RawTrainer & ) = delete;

    //! registers and starts reading; false when no "(init ok)" came within 3 s
    bool start();

    //! one command to the trainer's port of the server
    void send( const std::string & command );

    //! the messages received so far that start with prefix
    int count( const std::string & prefix ) const;
    std::vector< std::string > received() const;

    //! sends "(bye)" and stops reading (the destructor does it too)
    void stop();

private:
    int M_init_port;
    int M_port = 0;
    UdpPeer M_peer;
    mutable std::mutex M_mutex;
    std::vector< std::string > M_received;
    std::atomic< bool > M_stop;
    std::thread M_thread;

    void loop();
};

} // namespace vesk_test

#endif
