// A bare trainer on the server's trainer port for tests.

#include "raw_trainer.h"

namespace vesk_test {

RawTrainer::RawTrainer( const int trainer_port )
    : M_init_port( trainer_port ),
      M_stop( false )
{ }

RawTrainer::~RawTrainer()
{
    // Destroying a std::thread that is still joinable would end the program.
    stop();
}

bool
RawTrainer::start()
{
    M_peer.sendText( M_init_port, "(init (version 9.4))" );
    Datagram d;
    while ( M_peer.receive( &d, 3000 ) )
    {
        // Other messages that arrive first are dropped. The 3 s wait starts anew with each of
        // them.
        if ( d.text() == "(init ok)" )
        {
            // The answer comes from the port that later commands must go to. It is stored before
            // the thread starts, because loop() reads it without a lock.
            M_port = d.from_port;
            M_thread = std::thread( &RawTrainer::loop, this );
            return true;
        }
    }
    return false;
}

void
RawTrainer::send( const std::string & command )
{
    // Until start() has succeeded the port is 0 and the command is dropped silently.
    if ( M_port > 0 ) M_peer.sendText( M_port, command );
}

void
RawTrainer::loop()
{
    Datagram d;
    while ( ! M_stop )
    {
        // The short timeout bounds how long stop() waits in join() before the flag is seen.
        if ( ! M_peer.receive( &d, 20 ) ) continue;
        const std::string text = d.text();
        if ( text == "(think)" )
        {
            M_peer.sendText( M_port, "(done)" );
            continue;
        }
        std::lock_guard< std::mutex > lock( M_mutex );
        M_received.push_back( text );
    }
}

int
RawTrainer::count( const std::string & prefix ) const
{
    std::lock_guard< std::mutex > lock( M_mutex );
    int n = 0;
    for ( const std::string & t : M_received )
    {
        if ( t.compare( 0, prefix.size(), prefix ) == 0 ) ++n;
    }
    return n;
}

std::vector< std::string >
RawTrainer::received() const
{
    std::lock_guard< std::mutex > lock( M_mutex );
    return M_received;
}

void
RawTrainer::stop()
{
    if ( M_thread.joinable() )
    {
        M_stop = true;
        M_thread.join();
        // Sent once only: after the join the thread is no longer joinable, so a second stop() does
        // nothing.
        send( "(bye)" );
    }
}

} // namespace vesk_test
