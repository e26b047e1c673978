// Tests of the stand-in simulator server as a trainer sees it: a real
// server process, talked to over UDP from the test.

#include "support/files.h"
#include "support/game_log.h"
#include "support/process.h"
#include "support/standin_process.h"
#include "support/text.h"
#include "support/udp_peer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using vesk_test::startsWith;

namespace {

using vesk_test::read_file;
using vesk_test::temp_path;

// Expected text of one message, read from the samples directory. It is compared with
// Datagram::text, which ends before the first NUL; a comparison with Datagram::raw has to append
// the '\0' itself, as the handshake test does.
std::string
sample( const char * name )
{
    return vesk_test::read_message( std::string( VESK_SAMPLES_DIR ) + "/" + name );
}

//! the server as a child process; stdout is read line by line
class Standin {
private:
    // Stays at -1 when pipe() or fork() fails. The destructor and stop() test for a positive value
    // before they call kill(), because kill() takes -1 to mean every process the caller may
    // signal.
    pid_t M_pid = -1;
    int M_out = -1;
    int M_port = -1;
    // -1 until the child has been reaped, then its exit status for good. The destructor, stop()
    // and wait() take a negative value as "still to be reaped", so a pid that the system may
    // already have given to another process is not signalled.
    int M_status = -1;
    // Bytes read from the pipe but not yet handed out. One read() can bring several lines or part
    // of one; readLine() takes whole lines from the front and readAll() takes whatever is left.
    std::string M_pending;

public:
    // Starts the server on a port of its own choosing and blocks until its first output line has
    // told which one. A test's options are put after the fixed ones, so tests that pass their own
    // --step, --time-limit or --svg depend on the later option winning. When the start fails the
    // port does not become positive, which is why tests check port() first.
    explicit Standin( const std::vector< std::string > & extra )
    {
        std::vector< std::string > args = { STANDIN_SERVER_BIN, "--port", "0", "--no-svg", "--step", "10",
                                            "--time-limit",     "60" };
        args.insert( args.end(), extra.begin(), extra.end() );
        int out[2];
        if ( ::pipe( out ) != 0 ) return;
        M_pid = ::fork();
        if ( M_pid == 0 )
        {
            ::dup2( out[1], 1 );
            ::close( out[0] );
            ::close( out[1] );
            // The pointers refer to the strings in args, which must stay unchanged until execv()
            // has replaced the process image. execv() wants non-const char pointers, hence &a[0]
            // and the loop over non-const references, and a null pointer as the end mark.
            std::vector< char * > argv;
            for ( std::string & a : args ) argv.push_back( &a[0] );
            argv.push_back( nullptr );
            ::execv( argv[0], argv.data() );
            ::_exit( 127 );
        }
        ::close( out[1] );
        // The parent has just closed its copy of the write end. If it kept that copy, read() would
        // not report the end of the output after the child's exit, and readLine() and readAll()
        // would run into their time-outs instead.
        M_out = out[0];
        // readLine() strips the newline, so it is put back for standinPort(), which is given the
        // line in the form the server printed it.
        M_port = vesk::standinPort( readLine( 5000 ) + '\n' );
    }

    ~Standin()
    {
        // A failed ASSERT leaves the test function early, with the server still running. Killing
        // it and then waiting for it leaves neither a running process nor a zombie; a child that
        // wait() has already reaped is left alone.
        if ( M_pid > 0 && M_status < 0 )
        {
            ::kill( M_pid, SIGKILL );
            ::waitpid( M_pid, nullptr, 0 );
        }
        if ( M_out >= 0 ) ::close( M_out );
    }

    int port() const { return M_port; }

    //! one line of standard output without its newline; empty at time-out or end
    std::string readLine( const int timeout_ms )
    {
        // The deadline is fixed once, so output that trickles in without a newline cannot extend
        // the wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds( timeout_ms );
        for ( ;; )
        {
            // The buffer is searched before the clock is looked at: a line that has already
            // arrived is returned even when the time is up. An empty line in the output gives the
            // same result as a time-out, so callers cannot tell the two apart.
            const std::string::size_type nl = M_pending.find( '\n' );
            if ( nl != std::string::npos )
            {
                const std::string line = M_pending.substr( 0, nl );
                M_pending.erase( 0, nl + 1 );
                return line;
            }
            const long left =
                std::chrono::duration_cast< std::chrono::milliseconds >( end - std::chrono::steady_clock::now() )
                    .count();
            if ( left <= 0 ) return std::string();
            pollfd p = { M_out, POLLIN, 0 };
            // A time-out and an interrupted poll() both go back to the top, where the check of the
            // time left decides whether to go on.
            if ( ::poll( &p, 1, static_cast< int >( left ) ) <= 0 ) continue;
            char buf[4096];
            const ssize_t n = ::read( M_out, buf, sizeof( buf ) );
            // Zero means that the server has closed its output. An unfinished last line is not
            // returned here but stays in M_pending, where readAll() finds it.
            if ( n <= 0 ) return std::string();
            M_pending.append( buf, static_cast< std::size_t >( n ) );
        }
    }

    //! the rest of standard output, up to the end of the process's output
    std::string readAll( const int timeout_ms )
    {
        std::string all;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds( timeout_ms );
        while ( std::chrono::steady_clock::now() < end )
        {
            pollfd p = { M_out, POLLIN, 0 };
            // Waiting in slices of 50 ms lets the loop look at its deadline again; the call can
            // therefore last up to about 50 ms longer than timeout_ms.
            if ( ::poll( &p, 1, 50 ) <= 0 ) continue;
            char buf[4096];
            const ssize_t n = ::read( M_out, buf, sizeof( buf ) );
            if ( n <= 0 ) break;
            M_pending.append( buf, static_cast< std::size_t >( n ) );
        }
        // M_pending also holds what earlier readLine() calls had read but not returned, so nothing
        // is lost between the two methods. The swap empties the buffer, and after a time-out it
        // still hands over what has come so far.
        all.swap( M_pending );
        return all;
    }

    //! ends the server as Ctrl-C does (its files complete) and returns the exit status
    int stop( const int timeout_ms = 5000 )
    {
        // The signal goes out only while the child has not been reaped; for a server that has
        // already ended and been waited for, stop() just returns the stored status. In these tests
        // a server ended this way is expected to return 1, against 0 after a finished game and 2
        // at the time limit.
        if ( M_pid > 0 && M_status < 0 ) ::kill( M_pid, SIGINT );
        return wait( timeout_ms );
    }

    //! exit status, or -1 when the process is still running after the time-out
    int wait( const int timeout_ms )
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds( timeout_ms );
        while ( M_status < 0 && std::chrono::steady_clock::now() < end )
        {
            int status = 0;
            // waitpid() has no time-out of its own. With WNOHANG it returns 0 while the child
            // runs, so the loop asks again every 10 ms until the deadline.
            if ( ::waitpid( M_pid, &status, WNOHANG ) == M_pid )
            {
                // A child killed by a signal has no exit status; 128 stands for that case and
                // differs from the 0, 1 and 2 that the tests expect.
                M_status = WIFEXITED( status ) ? WEXITSTATUS( status ) : 128;
                break;
            }
            ::usleep( 10000 );
        }
        return M_status;
    }
};

// One received datagram with its sender. raw keeps all the bytes, which the tests need for the
// closing NUL, for compressed messages and for sizes; port is how a trainer learns its dedicated
// port; address tells a datagram sent from another address than the server's.
struct Datagram {
    std::string raw;
    std::string text; //!< up to the first NUL
    int port = -1;
    std::string address;
};

//! a trainer-side UDP socket
class Udp {
private:
    int M_fd = -1;

public:
    Udp()
        : M_fd( vesk_test::open_loopback_socket() )
    { }
    // Closing the socket is part of some tests: a trainer whose Udp goes out of scope without
    // "(bye)" leaves a closed port behind, and the server has to notice that.
    ~Udp()
    {
        if ( M_fd >= 0 ) ::close( M_fd );
    }

    // Sends exactly the given bytes, including NULs inside them, and adds no terminator.
    // Compressed and malformed datagrams go out this way.
    void sendRaw( const std::string & bytes, const int port )
    {
        vesk_test::send_loopback( M_fd, port, bytes.data(), bytes.size() );
    }

    // Adding the character '\0' to a std::string makes the string one byte longer, so the NUL
    // really travels as the last byte of the datagram.
    void send( const std::string & text, const int port ) { sendRaw( text + '\0', port ); }

    // Returns false on a time-out or an error and then leaves *d as it was, so the caller still
    // sees the previous datagram there. An empty datagram counts as received and gives empty raw
    // and text.
    bool recv( Datagram * d, const int timeout_ms )
    {
        pollfd p = { M_fd, POLLIN, 0 };
        if ( ::poll( &p, 1, timeout_ms ) <= 0 ) return false;
        // Larger than the 65507 bytes that a UDP datagram over IPv4 can carry, so recvfrom() does
        // not cut off even the oversize ones.
        std::vector< char > buf( 70000 );
        sockaddr_in from;
        socklen_t len = sizeof( from );
        const ssize_t n = ::recvfrom( M_fd, buf.data(), buf.size(), 0, reinterpret_cast< sockaddr * >( &from ), &len );
        if ( n < 0 ) return false;
        d->raw.assign( buf.data(), static_cast< std::size_t >( n ) );
        // Cuts at the first NUL; a datagram without a NUL becomes text as a whole.
        d->text.assign( d->raw.c_str(), strnlen( d->raw.c_str(), d->raw.size() ) );
        d->port = ntohs( from.sin_port );
        char addr[INET_ADDRSTRLEN] = { 0 };
        inet_ntop( AF_INET, &from.sin_addr, addr, sizeof( addr ) );
        d->address = addr;
        return true;
    }

    //! the next datagram whose text begins with prefix (others are skipped)
    bool recvPrefix( const std::string & prefix, Datagram * d, const int timeout_ms = 2000 )
    {
        // Datagrams with another beginning are consumed and gone, so messages must be asked for in
        // the order they arrive. On failure *d may hold the last one that was skipped.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds( timeout_ms );
        while ( std::chrono::steady_clock::now() < end )
        {
            if ( recv( d, 50 ) && startsWith( d->text, prefix ) ) return true;
        }
        return false;
    }
};

//! registers and reads the parameter messages; returns the dedicated port
int
register_trainer( Udp & udp,
                  Standin & server,
                  const std::string & version = "9.4",
                  std::vector< Datagram > * params = nullptr,
                  const int param_messages = 2 + 18 )
{
    // The default of 2 + 18 messages is one server_param, one player_param and 18 player_type.
    // They have to be read here, or they would turn up in place of the replies that a test reads
    // next. A protocol version without these messages needs a count of 0, or the first wait runs
    // its full 2 s.
    udp.send( "(init (version " + version + "))", server.port() );
    Datagram d;
    // Any other first answer, such as a refusal because another trainer is registered, gives -1,
    // as silence does.
    if ( ! udp.recv( &d, 2000 ) || d.text != "(init ok)" ) return -1;
    // The "(init ok)" comes from the dedicated port, so the sender's port is the address for all
    // further commands.
    const int port = d.port;
    for ( int i = 0; i < param_messages; ++i )
    {
        Datagram p;
        // A missing message ends the reading but not the registration: the port is still returned,
        // and a test that needs the messages checks how many are in params.
        if ( ! udp.recv( &p, 2000 ) ) break;
        if ( params ) params->push_back( p );
    }
    return port;
}

//! one zlib stream, as a trainer keeps it for each direction
struct ZStream {
    z_stream s;
    // Fixed when the stream is made, since it selects the matching pair of zlib calls: a deflate
    // stream has to be run and ended with the deflate functions, an inflate stream with the
    // inflate ones.
    bool deflating;

    explicit ZStream( const bool deflate_side )
        : deflating( deflate_side )
    {
        // zlib reads zalloc, zfree and opaque during initialisation, and null selects its own
        // allocator. inflateInit() also looks at next_in and avail_in, so these must not be left
        // undefined either.
        std::memset( &s, 0, sizeof( s ) );
        if ( deflating )
            deflateInit( &s, 6 );
        else
            inflateInit( &s );
    }
    ~ZStream()
    {
        if ( deflating )
            deflateEnd( &s );
        else
            inflateEnd( &s );
    }

    std::string run( const std::string & in )
    {
        std::string out;
        // zlib declares next_in without const but does not write to the input; the cast only
        // satisfies the type.
        s.next_in = reinterpret_cast< Bytef * >( const_cast< char * >( in.data() ) );
        s.avail_in = static_cast< uInt >( in.size() );
        unsigned char buf[16384];
        // A completely filled output buffer may mean that more is waiting, so the loop goes round
        // again with an empty one. A message longer than 16384 bytes after inflating needs at
        // least two rounds.
        do {
            s.next_out = buf;
            s.avail_out = sizeof( buf );
            // Z_SYNC_FLUSH pushes out everything given so far up to a byte boundary. Without it
            // deflate() could keep a short message inside, and the receiver would have nothing to
            // decode.
            const int rc = deflating ? deflate( &s, Z_SYNC_FLUSH ) : inflate( &s, Z_SYNC_FLUSH );
            out.append( reinterpret_cast< char * >( buf ), sizeof( buf ) - s.avail_out );
            // The end of a stream, damaged input and "no progress possible" all stop here. What
            // was produced before is still returned, so bad input shows as short or empty text and
            // not as an error.
            if ( rc != Z_OK ) break;
        } while ( s.avail_out == 0 );
        return out;
    }
};

// Used for any pair of coordinates: the ball's position, a player's position, and in
// read_picture() the ball's velocity.
struct Ball {
    double x, y;
};

//! ball and player positions of a v7 see_global
bool
read_see_global( const std::string & text, long * cycle, Ball * ball, std::vector< Ball > * players )
{
    std::smatch m;
    // Captures the cycle and the two numbers after "((b)"; the part between them skips the goals.
    // Static, so the expression is compiled once and not for every picture. When it does not
    // match, the function returns before touching its outputs.
    static const std::regex head( "^\\(see_global (\\d+) .*\\(\\(b\\) (\\S+) (\\S+) " );
    if ( ! std::regex_search( text, m, head ) ) return false;
    *cycle = std::stol( m[1] );
    *ball = { std::stod( m[2] ), std::stod( m[3] ) };
    // The optional goalie mark is the first group, so x and y are groups 2 and 3 whether or not
    // the player is a goalie.
    static const std::regex player( "\\(\\(p \"[^\"]+\" \\d+( goalie)?\\) (\\S+) (\\S+) " );
    players->clear();
    for ( auto it = std::sregex_iterator( text.begin(), text.end(), player ); it != std::sregex_iterator(); ++it )
    {
        players->push_back( { std::stod( ( *it )[2] ), std::stod( ( *it )[3] ) } );
    }
    return true;
}

//! the server's output from here until `count` lines have begun with prefix (5 s at most)
std::string
read_until( Standin & server, const std::string & prefix, const int count )
{
    std::string out;
    // Lines with another beginning are kept in the result but not counted, so a caller waiting for
    // one kind of line can look for others that came before it.
    for ( int seen = 0; seen < count; )
    {
        // The 5 s start afresh for each line, so a server that keeps printing other lines can hold
        // the loop for longer.
        const std::string line = server.readLine( 5000 );
        if ( line.empty() ) break;
        out += line + '\n';
        if ( startsWith( line, prefix ) ) ++seen;
    }
    return out;
}

/*!
  One trainer's turn on a synchronous stand-in: it registers (asking
  again while the server still has the last one), turns its eye on,
  starts play and answers `thinks` "(think)"s at once, then says "(bye)";
  without bye it leaves the last one unanswered and says nothing more.
  \return the milliseconds from its first init to its first see_global;
  -1 when it was not taken within `within_ms` or the server fell silent
*/
long
play_synchronous( Udp & udp, Standin & server, const int thinks, const long within_ms, const bool bye = true )
{
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&start]() {
        return static_cast< long >(
            std::chrono::duration_cast< std::chrono::milliseconds >( std::chrono::steady_clock::now() - start )
                .count() );
    };
    Datagram d;
    int port = -1;
    // An init without an answer is sent again after 500 ms, and a refusal because the previous
    // trainer is still registered is followed by another try 20 ms later. Any other answer ends
    // the attempt.
    while ( port < 0 && elapsed() < within_ms )
    {
        udp.send( "(init (version 9.4))", server.port() );
        if ( ! udp.recv( &d, 500 ) ) continue;
        if ( d.text == "(init ok)" )
            port = d.port;
        else if ( d.text == "(error already_have_offline_coach)" )
            ::usleep( 20000 );
        else
            return -1;
    }
    if ( port < 0 ) return -1;
    // Neither reply is awaited. The replies and the parameter messages, which have not been read
    // yet, pass through the loop below and are skipped because they are not "(think)".
    udp.send( "(eye on)", port );
    udp.send( "(change_mode play_on)", port );
    long first = -1;
    // Only thinks that come after the first see_global count; earlier ones are answered but not
    // counted. With thinks = 20 and no bye, 19 counted ones are answered and the twentieth stays
    // open.
    for ( int answered = 0; answered < thinks; )
    {
        if ( ! udp.recv( &d, 2000 ) ) return -1;
        if ( first < 0 && startsWith( d.text, "(see_global " ) ) first = elapsed();
        if ( d.text != "(think)" ) continue;
        // a think before the eye was on is answered too
        if ( first >= 0 && ++answered == thinks && ! bye ) return first;
        udp.send( "(done)", port );
    }
    udp.send( "(bye)", port );
    return first;
}

} // namespace

// Compares the messages of a registration, in their order, with the stored samples: the init
// reply, server_param, player_param and the 18 player types. Then it checks that pictures start
// only after "(eye on)".
TEST( StandinServer, HandshakeLooksLikeTheRealServer )
{
    // Without players every picture has the same text, so one sample serves for all. With a step
    // of 100 ms the 150 ms of silence checked below span at least one step.
    Standin server( { "--left-size", "0", "--right-size", "0", "--step", "100" } );
    ASSERT_GT( server.port(), 0 );
    Udp udp;

    udp.send( "(init (version 9.4))", server.port() );
    Datagram d;
    ASSERT_TRUE( udp.recv( &d, 2000 ) );
    EXPECT_EQ( d.raw, sample( "init_reply.txt" ) + '\0' ); // the text and one NUL
    // The reply already comes from the dedicated port, not from the one the init was sent to.
    EXPECT_NE( d.port, server.port() );
    const int port = d.port;

    ASSERT_TRUE( udp.recv( &d, 2000 ) );
    EXPECT_EQ( d.text, sample( "server_param.txt" ) );
    EXPECT_EQ( d.port, port );
    ASSERT_TRUE( udp.recv( &d, 2000 ) );
    EXPECT_EQ( d.text, sample( "player_param.txt" ) );
    for ( int id = 0; id < 18; ++id )
    {
        ASSERT_TRUE( udp.recv( &d, 2000 ) );
        EXPECT_TRUE( startsWith( d.text, "(player_type (id " + std::to_string( id ) + ")" ) ) << d.text;
        // Type 0 is the default type and is compared in full; of the other 17 only the id is
        // checked.
        if ( id == 0 )
        {
            EXPECT_EQ( d.text, sample( "player_type.txt" ) );
        }
    }

    // no picture before "(eye on)", even over several steps
    EXPECT_FALSE( udp.recv( &d, 150 ) ) << d.text;

    udp.send( "(eye on)", port );
    ASSERT_TRUE( udp.recv( &d, 2000 ) );
    EXPECT_EQ( d.text, "(ok eye on)" );
    for ( int i = 0; i < 3; ++i )
    {
        // the clock stands at 0 before the kick-off
        ASSERT_TRUE( udp.recv( &d, 2000 ) );
        EXPECT_EQ( d.text, sample( "see_global_no_players.txt" ) );
    }
}

// Refused messages must not use up the place of the one trainer: two bad ones come first, and the
// registration after them still has to succeed. After it, the init port keeps answering from its
// own port, with an error to the same trainer and with a refusal to a second one.
TEST( StandinServer, InitPortTakesOneInitOnly )
{
    Standin server( {} );
    Udp trainer;
    Datagram d;

    trainer.send( "(init (version abc))", server.port() );
    ASSERT_TRUE( trainer.recv( &d, 2000 ) );
    EXPECT_EQ( d.text, "(error illegal_command_form)" );
    trainer.send( "(look)", server.port() );
    ASSERT_TRUE( trainer.recv( &d, 2000 ) );
    EXPECT_EQ( d.text, "(error only_init_allowed_on_init_port)" );

    const int port = register_trainer( trainer, server );
    ASSERT_GT( port, 0 );

    trainer.send( "(look)", server.port() );
    ASSERT_TRUE( trainer.recv( &d, 2000 ) );
    EXPECT_EQ( d.text, "(error only_init_allowed_on_init_port)" );
    EXPECT_EQ( d.port, server.port() );

    Udp second;
    second.send( "(init (version 9.4))", server.port() );
    ASSERT_TRUE( second.recv( &d, 2000 ) );
    EXPECT_EQ( d.text, "(error already_have_offline_coach)" );

    // the dedicated port serves its own trainer and nobody else
    second.send( "(look)", port );
    EXPECT_FALSE( second.recv( &d, 150 ) );
    trainer.send( "(look)", port );
    ASSERT_TRUE( trainer.recvPrefix( "(ok look ", &d ) );
}

TEST( StandinServer, EveryCommandGetsItsReply )
{
    Standin server( {} );
    Udp udp;
    const int port = register_trainer( udp, server );
    ASSERT_GT( port, 0 );

    // The order matters. The ear is switched off again before "(say move player)", or a hear
    // message would arrive in place of the reply, and the eye stays off so that no picture gets
    // between. The moves near the top are looked up again by the "(look)" at the end. Ids run from
    // 0 to 17, so type 17 is the last one accepted and 18 the first refused.
    const struct {
        const char * command;
        const char * reply;
    } cases[] = {
        { "(eye off)", "(ok eye off)" },
        { "(ear on)", "(ok ear on)" },
        { "(ear off)", "(ok ear off)" },
        { "(eye sideways)", "(error illegal_command_form)" },
        { "(move (ball) 1 2)", "(ok move)" },
        { "(move (player MORVEL 1) 20 -0.5 180)", "(ok move)" },
        { "(move (player MORVEL 2) 5 5 0 0.5 0.5)", "(ok move)" },
        { "(move (player NOBODY 1) 0 0)", "(error illegal_object_form)" },
        { "(move (player MORVEL 9) 0 0)", "(error illegal_object_form)" },
        { "(move (ball) nan 0)", "(error illegal_command_form)" },
        { "(move (ball) 1)", "(error illegal_command_form)" },
        { "(recover)", "(ok recover)\n" },
        { "(say move player)", "(ok say)" },
        { "(say)", "(error illegal_command_form)" },
        { "(team_names)", "(ok team_names (team l MORVEL) (team r RIVALS))\n" },
        { "(change_player_type MORVEL 1 5)", "(ok change_player_type MORVEL 1 5)" },
        { "(change_player_type RIVALS 2 17)", "(ok change_player_type RIVALS 2 17)" },
        { "(change_player_type MORVEL 1 18)", "(error out_of_range_player_type)" },
        { "(change_player_type NOBODY 1 1)", "(warning no_team_found)" },
        { "(change_player_type MORVEL 11 1)", "(warning no_such_player)" },
        { "(check_ball)", "(ok check_ball 0 in_field)" },
        { "(change_mode no_such_mode)", "(error illegal_mode)" },
        { "(compression 10)", "(error illegal_command_form)" },
        { "(frobnicate)", "(error unknown_command)" },
        { "garbage", "(error illegal_command_form)" },
        { "", "(error illegal_command_form)" },
    };
    // One command, one reply: each answer is read before the next command goes out. A surplus
    // message would be taken for the next command's reply and fail there.
    for ( const auto & c : cases )
    {
        udp.send( c.command, port );
        Datagram d;
        ASSERT_TRUE( udp.recv( &d, 2000 ) ) << c.command;
        EXPECT_EQ( d.text, c.reply ) << c.command;
    }

    // with the ear off nobody is heard; with it on, a play-mode change is
    // announced by the referee before the reply, in the real server's form
    // for a trainer, and the trainer hears its own say as the referee's
    Datagram d;
    udp.send( "(change_mode before_kick_off)", port ); // the clock keeps standing
    ASSERT_TRUE( udp.recv( &d, 2000 ) );
    EXPECT_EQ( d.text, "(ok change_mode)" );
    udp.send( "(say unheard)", port );
    ASSERT_TRUE( udp.recv( &d, 2000 ) );
    EXPECT_EQ( d.text, "(ok say)" );
    udp.send( "(ear on)", port );
    ASSERT_TRUE( udp.recv( &d, 2000 ) );
    EXPECT_EQ( d.text, "(ok ear on)" );
    // The referee's echo is read first and the reply second. The two kinds of hear differ in form:
    // a say gives the time before "referee" and quotes the text, a play mode gives the time after
    // it and has no quotes.
    udp.send( "(say move player)", port );
    ASSERT_TRUE( udp.recv( &d, 2000 ) );
    EXPECT_EQ( d.text, "(hear 0 referee \"move player\")" );
    ASSERT_TRUE( udp.recv( &d, 2000 ) );
    EXPECT_EQ( d.text, "(ok say)" );
    udp.send( "(change_mode play_on)", port );
    ASSERT_TRUE( udp.recv( &d, 2000 ) );
    EXPECT_EQ( d.text, "(hear referee 0 play_on)" );
    ASSERT_TRUE( udp.recv( &d, 2000 ) );
    EXPECT_EQ( d.text, "(ok change_mode)" );

    // the moves above are in place; a ball put down without speed stays
    udp.send( "(look)", port );
    ASSERT_TRUE( udp.recvPrefix( "(ok look ", &d ) );
    EXPECT_NE( d.text.find( "((b) 1 2 0 0)" ), std::string::npos ) << d.text;
    // Position 20 -0.5, velocity 0 0, then body 180 and neck 0: the angle given in the move comes
    // back as the body direction.
    EXPECT_NE( d.text.find( "((p \"MORVEL\" 1) 20 -0.5 0 0 180 0)" ), std::string::npos ) << d.text;
}

TEST( StandinServer, OlderVersionsGetOlderFormats )
{
    for ( const char * version : { "7", "6" } )
    {
        SCOPED_TRACE( version );
        const bool v7 = std::string( version ) == "7";
        // A new server for each version, since a server takes one trainer at a time.
        Standin server( {} );
        Udp udp;
        std::vector< Datagram > params;
        // Version 6 gets no parameter messages, so nothing is awaited for it.
        const int port = register_trainer( udp, server, version, &params, v7 ? 20 : 0 );
        ASSERT_GT( port, 0 );

        if ( v7 )
        {
            // positional: the head and 103 values; 19 values; the id and 11 values
            ASSERT_EQ( params.size(), 20u );
            // Splitting at blanks makes the head token 0 and the n-th value token n: 1 + 103 = 104
            // tokens. The closing bracket sticks to the last one, hence "100)".
            std::istringstream sp( params[0].text );
            std::vector< std::string > tokens;
            for ( std::string t; sp >> t; ) tokens.push_back( t );
            ASSERT_EQ( tokens.size(), 104u );
            EXPECT_EQ( tokens[0], "(server_param" );
            EXPECT_EQ( tokens[52], "1.085" ); // kickable_area
            // 30000 cycles of 10 ms make a half of 300 s.
            EXPECT_EQ( tokens[70], "30000" ); // half_time, in cycles of 10 ms
            EXPECT_EQ( tokens[71], "10" );    // simulator_step
            EXPECT_EQ( tokens[88], "-1" );    // quantize_step_dir, unused
            EXPECT_EQ( tokens[103], "100)" ); // drop_ball_time
            EXPECT_EQ( params[1].text,
                       "(player_param 18 3 1 0 0 0 -0.1 0.1 25 0 0 -100 -0.1 0.1 1 0 50 -0.004 -0.004)" );
            EXPECT_EQ( params[2].text, "(player_type 0 1.05 45 0.4 5 0.006 0.3 0.7 0.1 50 1 0.6)" );
        }

        // below 7 no parameter messages, and the picture is a "see" with long
        // names, no goalie mark, the directions before the speed
        udp.send( "(eye on)", port );
        Datagram d;
        ASSERT_TRUE( udp.recvPrefix( v7 ? "(see_global " : "(see ", &d ) );
        EXPECT_TRUE( v7 || params.empty() );
        const std::string expected =
            v7 ? "(see_global 0 ((g r) 52.5 0) ((g l) -52.5 0) ((b) 0 0 0 0) ((p \"MORVEL\" 1) -0.5 0 0 0 0 0)"
               : "(see 0 ((goal r) 52.5 0) ((goal l) -52.5 0) ((ball) 0 0 0 0) ((player MORVEL 1) -0.5 0 0 0 0 0)";
        EXPECT_TRUE( startsWith( d.text, expected ) ) << d.text;
        // The same goalie in both formats: version 7 gives velocity 0 0 and then body 180, version
        // 6 gives 180 0 first and then the velocity. The 180 is what tells the two orders apart.
        EXPECT_NE(
            d.text.find( v7 ? "((p \"RIVALS\" 1 goalie) 50 0 0 0 180 0)" : "((player RIVALS 1) 50 0 180 0 0 0)" ),
            std::string::npos )
            << d.text;
    }
}

// Switches compression on, changes its level and switches it off again. A new level holds from the
// message after the reply on, so each reply still has the form that was valid when the command was
// sent.
TEST( StandinServer, CompressionFramesEveryMessageAlone )
{
    Standin server( {} );
    Udp udp;
    const int port = register_trainer( udp, server );
    ASSERT_GT( port, 0 );

    udp.send( "(compression 6)", port );
    Datagram d;
    ASSERT_TRUE( udp.recv( &d, 2000 ) );
    EXPECT_EQ( d.text, "(ok compression 6)" ); // still plain

    // every message a zlib stream of its own, both ways, as the server does
    const auto deflated = []( const std::string & text ) { return ZStream( true ).run( text + '\0' ); };
    // A new inflate stream for every datagram: decoding works only if the message does not depend
    // on an earlier one. A stream kept over several messages would fail here from the second
    // message on.
    const auto inflated = []( const std::string & bytes ) { return ZStream( false ).run( bytes ); };
    udp.sendRaw( deflated( "(eye on)" ), port );
    ASSERT_TRUE( udp.recv( &d, 2000 ) );
    EXPECT_EQ( inflated( d.raw ), std::string( "(ok eye on)" ) + '\0' );
    for ( int i = 0; i < 3; ++i )
    {
        ASSERT_TRUE( udp.recv( &d, 2000 ) );
        // 0x78 is the first byte of a zlib header with the usual 32 KB window. A continued stream
        // would carry it on its first message only.
        EXPECT_EQ( 0x78, static_cast< unsigned char >( d.raw[0] ) );
        EXPECT_TRUE( startsWith( inflated( d.raw ), "(see_global 0 " ) );
    }

    // level 0 still deflates (without compressing); below 0 is plain text
    // again, and the reply is the last deflated message
    for ( const char * level : { "0", "-1" } )
    {
        udp.sendRaw( deflated( std::string( "(compression " ) + level + ")" ), port );
        bool answered = false;
        // The eye is on, so deflated pictures may arrive ahead of the reply; up to ten datagrams
        // are looked through.
        for ( int i = 0; i < 10 && ! answered; ++i )
        {
            ASSERT_TRUE( udp.recv( &d, 2000 ) );
            answered = ( inflated( d.raw ) == "(ok compression " + std::string( level ) + ")" + '\0' );
        }
        EXPECT_TRUE( answered ) << level;
    }
    // Sent and answered as plain text, which shows that level -1 has ended compression in both
    // directions.
    udp.send( "(team_names)", port );
    ASSERT_TRUE( udp.recvPrefix( "(ok team_names ", &d ) );
}

TEST( StandinServer, SynchronousModeWaitsForDone )
{
    // The think time-out of 60 s is far longer than the test, so a cycle that comes without
    // "(done)" cannot be explained by the time-out.
    Standin server( { "--sync", "--think-timeout", "60000" } );
    Udp udp;
    std::vector< Datagram > params;
    const int port = register_trainer( udp, server, "9.4", &params );
    ASSERT_GT( port, 0 );
    ASSERT_FALSE( params.empty() );
    EXPECT_NE( params[0].text.find( "(synch_mode 1)" ), std::string::npos );

    udp.send( "(eye on)", port );
    udp.send( "(change_mode play_on)", port );
    udp.send( "(done)", port ); // answers the think that is already waiting, if any

    Datagram d;
    long last_cycle = -1;
    // Each round checks the same sequence: a picture with a higher cycle than the last one,
    // "(think)" right after it, silence while no answer is given, then "(done)" to release the
    // next cycle.
    for ( int round = 0; round < 3; ++round )
    {
        ASSERT_TRUE( udp.recvPrefix( "(see_global ", &d ) );
        long cycle = -1;
        std::sscanf( d.text.c_str(), "(see_global %ld", &cycle );
        EXPECT_GT( cycle, last_cycle );
        last_cycle = cycle;
        ASSERT_TRUE( udp.recv( &d, 2000 ) );
        EXPECT_EQ( d.text, "(think)" );
        // without "(done)" the next cycle does not come
        EXPECT_FALSE( udp.recv( &d, 150 ) ) << d.text;
        udp.send( "(done)", port );
    }
}

TEST( StandinServer, SynchronousServerServesEveryNextTrainerAtOnce )
{
    // cycles of 100 ms, played far faster than that by each trainer
    Standin server( { "--sync", "--step", "100" } );
    ASSERT_GT( server.port(), 0 );
    {
        Udp udp;
        // At 100 ms each, 1000 cycles would take 100 s, more than the 60 s time limit the server
        // runs with. The turn can succeed only if the server goes on as soon as it gets "(done)".
        ASSERT_GE( play_synchronous( udp, server, 1000, 2000 ), 0 );
    }
    for ( int run = 0; run < 10; ++run )
    {
        SCOPED_TRACE( "trainer " + std::to_string( run + 2 ) );
        Udp udp;
        const long first = play_synchronous( udp, server, 50, 2000 );
        ASSERT_GE( first, 0 );
        // the first see_global within about a step (a loaded machine aside)
        EXPECT_LT( first, 1000 );
    }
    // The first trainer and the ten of the loop make 11. Waiting for the lines before stop()
    // ensures that the last "(bye)" has been handled.
    const std::string out = read_until( server, "standin: trainer left at cycle ", 11 );
    EXPECT_EQ( vesk_test::count_of( out, "standin: trainer left at cycle " ), 11 ) << out;
    EXPECT_EQ( server.stop(), 1 );
    EXPECT_TRUE( vesk_test::live_descendants().empty() );
}

TEST( StandinServer, TrainerWhosePortClosedWithoutByeFreesItsPlace )
{
    Standin server( { "--sync", "--step", "100", "--think-timeout", "300" } );
    ASSERT_GT( server.port(), 0 );
    for ( int run = 0; run < 3; ++run )
    {
        SCOPED_TRACE( "trainer " + std::to_string( run + 1 ) );
        // it goes with a "(think)" open: the server learns it at the time-out,
        // when its next message finds the port closed, as the real server does
        Udp udp;
        // Returns with the last "(think)" unanswered; the socket is closed when udp goes out of
        // scope at the end of this round.
        const long first = play_synchronous( udp, server, 20, 3000, false );
        ASSERT_GE( first, 0 );
        // The first trainer finds the place free, so only the later ones have to wait for the 300
        // ms think time-out; 1500 ms leaves room for a slow machine.
        if ( run > 0 )
        {
            EXPECT_LT( first, 1500 );
        }
    }
    Udp last;
    EXPECT_GE( play_synchronous( last, server, 20, 3000 ), 0 );
    // The server prints "gone" for a trainer that vanished and "left" for one that said "(bye)".
    // The three "gone" lines come before the single "left", so reading up to that one collects all
    // four.
    const std::string out = read_until( server, "standin: trainer left at cycle ", 1 );
    EXPECT_EQ( vesk_test::count_of( out, "standin: trainer gone at cycle " ), 3 ) << out;
    EXPECT_EQ( vesk_test::count_of( out, "standin: trainer left at cycle " ), 1 ) << out;
    EXPECT_EQ( server.stop(), 1 );
    EXPECT_TRUE( vesk_test::live_descendants().empty() );
}

TEST( StandinServer, GameEndsWithTimeOverRecordSummaryAndPicture )
{
    const std::string record = temp_path( "record.txt" );
    const std::string svg = temp_path( "run.svg" );
    // The player stands 8 m from where the ball is launched, so it is out of kicking range at
    // first. Twelve cycles are long enough for the ball to come within reach and short enough for
    // the game to end by itself.
    Standin server( { "--game-length", "12", "--place", "l,1,8,0", "--step", "5", "--record", record, "--svg", svg } );
    Udp udp;
    const int port = register_trainer( udp, server );
    ASSERT_GT( port, 0 );

    udp.send( "(ear on)", port );
    udp.send( "(eye on)", port );
    Datagram d;
    ASSERT_TRUE( udp.recvPrefix( "(see_global 0 ", &d ) );
    // Both moves put the ball at the same place; a velocity of 0 0 counts as a reset and 2 0 as a
    // launch. The summary line checked below has to show one of each.
    udp.send( "(move (ball) 0 0 0 0 0)", port ); // a reset
    udp.send( "(change_mode play_on)", port );
    udp.send( "(move (ball) 0 0 0 2 0)", port ); // a launch

    // the cycle from which a player can kick the ball, as the trainer sees it
    long first_kickable = -1;
    bool time_up = false;
    bool over = false;
    while ( ! over && udp.recv( &d, 2000 ) )
    {
        long cycle = 0;
        Ball ball;
        std::vector< Ball > players;
        // Pictures of cycle 0 are from before the launch took effect and are left out. Once a
        // cycle has been found, no more pictures are parsed.
        if ( first_kickable < 0 && read_see_global( d.text, &cycle, &ball, &players ) && cycle > 0 )
        {
            for ( const Ball & p : players )
            {
                // 1.085 is the kickable area of the default player type: 0.3 + 0.7 + 0.085.
                if ( std::hypot( p.x - ball.x, p.y - ball.y ) < 1.085 ) first_kickable = cycle;
            }
        }
        // the referee's word first, then the play mode
        time_up = time_up || d.text == "(hear referee 12 time_up)";
        over = ( d.text == "(hear referee 12 time_over)" );
    }
    EXPECT_TRUE( time_up );
    ASSERT_TRUE( over );
    ASSERT_GT( first_kickable, 0 );

    // Nobody signals this server: it has to end on its own after time_over, with status 0.
    EXPECT_EQ( server.wait( 5000 ), 0 );
    const std::string out = server.readAll( 2000 );
    EXPECT_NE( out.find( "standin: time_over at cycle 12\n" ), std::string::npos ) << out;
    EXPECT_NE( out.find( "standin: summary cycles=12 resets=1 launches=1 kickable=1 " ), std::string::npos ) << out;
    // The launch was made at cycle 0, so the number of cycles after it equals the cycle in which
    // the trainer first saw a player within reach.
    EXPECT_NE( out.find( "standin: launch 1 cycle=0 x=0.0 y=0.0 speed=2.0 dir=0.0 kickable_after="
                         + std::to_string( first_kickable ) + "\n" ),
               std::string::npos )
        << out;
    EXPECT_NE( out.find( "standin: exit 0 (game over)" ), std::string::npos ) << out;

    const std::string lines = read_file( record );
    EXPECT_NE( lines.find( "0 0 (init (version 9.4))\n" ), std::string::npos ) << lines;
    EXPECT_NE( lines.find( " (move (ball) 0 0 0 2 0)\n" ), std::string::npos ) << lines;

    const std::string picture = read_file( svg );
    EXPECT_TRUE( startsWith( picture, "<?xml" ) );
    EXPECT_NE( picture.find( "<polyline" ), std::string::npos );
    EXPECT_NE( picture.find( "</svg>" ), std::string::npos );
    std::remove( record.c_str() );
    std::remove( svg.c_str() );
}

TEST( StandinServer, FaultOptionsDoWhatTheySay )
{
    struct Case {
        std::vector< std::string > args;
        // False for faults that already show in the parameter messages, which come without being
        // asked for; true for those that need pictures, or the lack of them, to show.
        bool eye;
        // true when the datagrams after "(init ok)" show the fault
        bool ( *shows )( const std::vector< Datagram > & );
    };
    const Case cases[] = {
        { { "--drop", "1" }, true, []( const std::vector< Datagram > & all ) { return all.empty(); } },
        { { "--duplicate", "1" },
          false,
          []( const std::vector< Datagram > & all ) {
              return all.size() >= 2 && all[0].raw == all[1].raw && startsWith( all[0].text, "(server_param " );
          } },
        { { "--reorder", "1" },
          false,
          []( const std::vector< Datagram > & all ) {
              // The server normally sends server_param first; here the two have changed places.
              return all.size() >= 2 && startsWith( all[0].text, "(player_param " )
                     && startsWith( all[1].text, "(server_param " );
          } },
        { { "--truncate", "1" },
          false,
          []( const std::vector< Datagram > & all ) {
              // The cut message comes first and the next one continues it: the first text must be
              // shorter and a true beginning of the second.
              return all.size() >= 2 && all[0].text.size() < all[1].text.size()
                     && startsWith( all[1].text, all[0].text );
          } },
        { { "--bad-params", "1" },
          false,
          []( const std::vector< Datagram > & all ) {
              return ! all.empty() && all[0].text.find( "(ball_decay 0.94)" ) == std::string::npos
                     && startsWith( all[0].text, "(server_param (audio_cut_dist " );
          } },
        { { "--oversize", "1" },
          true,
          []( const std::vector< Datagram > & all ) {
              for ( const Datagram & d : all )
                  if ( d.raw.size() > 8192 ) return true;
              return false;
          } },
        { { "--bad-numbers", "1" },
          true,
          []( const std::vector< Datagram > & all ) {
              // The bracket at the end requires a blank or ")" after the number, so a listed value
              // counts only when it ends there. \d{11,} catches whole numbers too long for 32
              // bits.
              static const std::regex bad(
                  "see_global.* (-?nan|-?inf|-?1e999|NaN|Infinity|\\d{11,}|-?1e308|-1.7e308|4.9e-324|-2147483649)[ "
                  ")]" );
              for ( const Datagram & d : all )
                  if ( std::regex_search( d.text, bad ) ) return true;
              return false;
          } },
        { { "--garbage", "1" },
          true,
          []( const std::vector< Datagram > & all ) {
              for ( const Datagram & d : all )
              {
                  // A well-formed message ends in ")" and one NUL. The tests for emptiness have to
                  // come first, because back() on an empty string is undefined.
                  if ( d.raw.empty() || d.raw.back() != '\0' || d.text.empty() || d.text.back() != ')' ) return true;
              }
              return false;
          } },
        { { "--spoof", "1" },
          true,
          []( const std::vector< Datagram > & all ) {
              for ( const Datagram & d : all )
                  if ( d.address == "127.0.0.2" ) return true;
              return false;
          } },
        { { "--silent-after", "5" },
          true,
          []( const std::vector< Datagram > & all ) {
              // At the default step of 10 ms, the 400 ms of collecting would bring about 40
              // pictures. At most 5 show the silence, and at least 1 shows that the server did
              // send before it.
              int pictures = 0;
              for ( const Datagram & d : all )
                  if ( startsWith( d.text, "(see_global " ) ) ++pictures;
              return pictures > 0 && pictures <= 5;
          } },
    };

    // Each fault gets its own server with a fixed seed. The rate 1 makes the fault certain to
    // strike, so a short collection is enough to see it.
    for ( const Case & c : cases )
    {
        SCOPED_TRACE( c.args.front() );
        std::vector< std::string > args = c.args;
        args.insert( args.end(), { "--seed", "7" } );
        Standin server( args );
        Udp udp;
        udp.send( "(init (version 9.4))", server.port() );
        Datagram d;
        ASSERT_TRUE( udp.recv( &d, 2000 ) );
        ASSERT_EQ( d.text, "(init ok)" ); // never a victim of the faults
        if ( c.eye ) udp.send( "(eye on)", d.port );

        std::vector< Datagram > all;
        // Collects for a fixed time and does not stop at the first fault, because some cases are
        // about what is missing.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds( 400 );
        while ( std::chrono::steady_clock::now() < end )
        {
            if ( udp.recv( &d, 20 ) ) all.push_back( d );
        }
        EXPECT_TRUE( c.shows( all ) ) << all.size() << " datagrams";
    }
}

TEST( StandinServer, HardTimeLimitEndsAWaitingServer )
{
    Standin server( { "--time-limit", "0.3" } ); // no trainer ever comes
    // Status 2 belongs to the time limit. The 0.3 s given here have to replace the 60 s that
    // Standin passes first, or the wait of 5 s would run out.
    EXPECT_EQ( server.wait( 5000 ), 2 );
    EXPECT_NE( server.readAll( 1000 ).find( "standin: exit 2 (time limit)" ), std::string::npos );
}

TEST( StandinServer, SurvivesHostileDatagrams )
{
    Standin server( {} );
    Udp udp;
    const std::string hostile[] = {
        std::string(),
        std::string( 1, '\0' ),
        std::string( 60000, '(' ),
        std::string( "(init (version 1e999))" ) + '\0',
        "(init (version 9.4",
        "\xff\xfe\x00\x01",
        std::string( "(move (ball) 1e308 -1e308 0 1e308 1e308)" ) + '\0',
        std::string( "(move (player MORVEL 1) 1 1 inf)" ) + '\0',
        std::string( "(move (player MORVEL 99999999999999) 1 1)" ) + '\0',
        std::string( "(change_player_type MORVEL -2147483648 -1)" ) + '\0',
        std::string( "(compression 1)" ) + '\0',
        std::string( "\x78\x9c garbage after a zlib header" ),
        std::string( "(done)(done)(say (((" ) + '\0',
    };

    for ( const std::string & h : hostile ) udp.sendRaw( h, server.port() ); // before registration
    Datagram d;
    // Empties the socket until 100 ms pass in silence. An error reply left in it would be read by
    // register_trainer() in place of "(init ok)".
    while ( udp.recv( &d, 100 ) )
    { }

    const int port = register_trainer( udp, server );
    // Succeeds only if none of the malformed inits has taken the trainer's place.
    ASSERT_GT( port, 0 );
    // The batch contains "(compression 1)", so the second round may meet a connection on which
    // compression is already on, while the same bytes still arrive uncompressed.
    for ( int round = 0; round < 2; ++round )
    {
        for ( const std::string & h : hostile )
        {
            udp.sendRaw( h, server.port() );
            udp.sendRaw( h, port );
        }
    }
    while ( udp.recv( &d, 100 ) )
    { }

    // the batch may have left compression on, so ask the init port: the
    // process is alive and still knows its trainer
    EXPECT_EQ( server.wait( 0 ), -1 );
    Udp other;
    other.send( "(init (version 9.4))", server.port() );
    ASSERT_TRUE( other.recv( &d, 2000 ) );
    EXPECT_EQ( d.text, "(error already_have_offline_coach)" );
}

namespace {

//! what a trainer sees of one player in a v7 see_global
struct Seen {
    // For example "MORVEL 2"; the scripted games compare it with the expected name as a whole.
    std::string name; //!< "TEAM UNUM"
    double x;
    double y;
};

//! cycle, ball and players of a v7 see_global
bool
read_picture( const std::string & text, long * cycle, Ball * ball, Ball * ball_vel, std::vector< Seen > * players )
{
    std::smatch m;
    // Like the expression in read_see_global(), with the ball's velocity captured as well.
    static const std::regex head( "^\\(see_global (\\d+) .*\\(\\(b\\) (\\S+) (\\S+) (\\S+) (\\S+)\\)" );
    if ( ! std::regex_search( text, m, head ) ) return false;
    *cycle = std::stol( m[1] );
    *ball = { std::stod( m[2] ), std::stod( m[3] ) };
    *ball_vel = { std::stod( m[4] ), std::stod( m[5] ) };
    // The goalie mark is in a group that does not capture, so name, number, x and y are groups 1
    // to 4 for every player.
    static const std::regex player( "\\(\\(p \"([^\"]+)\" (\\d+)(?: goalie)?\\) (\\S+) (\\S+) " );
    players->clear();
    for ( auto it = std::sregex_iterator( text.begin(), text.end(), player ); it != std::sregex_iterator(); ++it )
    {
        players->push_back(
            { ( *it )[1].str() + ' ' + ( *it )[2].str(), std::stod( ( *it )[3] ), std::stod( ( *it )[4] ) } );
    }
    return true;
}

/*!
  A scripted game as a trainer plays it: the stand-in's options, the
  trainer's set-up commands (the last one starts play), and how far to
  watch.
*/
struct Script {
    const char * name;
    std::vector< std::string > args;
    std::vector< std::string > commands;
    long cycles;
};

//! how a scripted game ended, as a trainer sees it
struct Outcome {
    std::string referee; //!< the first referee text after play_on, "" for none
    std::string reached; //!< the first player to reach the ball after the start, "" for none
    // Speed in the last picture that was read, so after a game without a referee call it is the
    // speed at the cycle limit. -1 means that no picture was seen during play.
    double ball_speed = -1.0;
};

/*!
  Plays a script against a stand-in, in synchronous mode or with a short
  step, until the first referee message after play_on or the cycle limit.
*/
Outcome
play_script( const Script & script, const bool sync )
{
    std::vector< std::string > args = script.args;
    if ( sync )
        args.insert( args.end(), { "--sync", "--think-timeout", "60000" } );
    else
        args.insert( args.end(), { "--step", "5" } );
    Standin server( args );
    Udp udp;
    Outcome out;
    const int port = register_trainer( udp, server );
    if ( port <= 0 ) return out;

    Datagram d;
    // in synchronous mode the game waits for the trainer from its first think on
    if ( sync && ! udp.recvPrefix( "(think)", &d ) ) return out;
    udp.send( "(eye on)", port );
    udp.send( "(ear on)", port );
    // In synchronous mode the server is waiting at its first think, so the whole set-up arrives
    // before the "(done)" below lets the game move on.
    for ( const std::string & c : script.commands ) udp.send( c, port );
    if ( sync ) udp.send( "(done)", port );

    // Set by the referee's play_on, which is why the ear has to be on. Referee messages and
    // pictures from before it do not enter the outcome.
    bool started = false; // a picture of play on has come
    // Starts as true so that the kicker, who is placed beside the ball, is not taken for the
    // player who reached it. With MORVEL 1 at x = 40 and the ball at 40.4 the distance is 0.4,
    // within 1.085; a name is recorded only after a picture with nobody that near.
    bool anybody_at_ball = true;
    while ( udp.recv( &d, 2000 ) )
    {
        if ( d.text == "(think)" )
        {
            udp.send( "(done)", port );
            continue;
        }
        if ( startsWith( d.text, "(hear referee " ) )
        {
            // "(hear referee " has 14 characters, so the search starts at the cycle number. "(hear
            // referee 12 goal_l_1)" leaves "goal_l_1)", and the closing bracket is cut off when
            // the text is stored.
            const std::string text = d.text.substr( d.text.find( ' ', 14 ) + 1 );
            if ( text == "play_on)" )
            {
                started = true;
                continue;
            }
            if ( started )
            {
                out.referee = text.substr( 0, text.size() - 1 );
                break;
            }
            continue;
        }
        long cycle = 0;
        Ball ball;
        Ball vel;
        std::vector< Seen > players;
        if ( ! started || ! read_picture( d.text, &cycle, &ball, &vel, &players ) ) continue;
        out.ball_speed = std::hypot( vel.x, vel.y );
        std::string at_ball;
        for ( const Seen & p : players )
        {
            if ( at_ball.empty() && std::hypot( p.x - ball.x, p.y - ball.y ) < 1.085 ) at_ball = p.name;
        }
        // the first player at the ball once nobody was
        if ( out.reached.empty() && ! anybody_at_ball && ! at_ball.empty() ) out.reached = at_ball;
        // Updated after the check above, which needs the state of the previous picture.
        anybody_at_ball = ! at_ball.empty();
        if ( cycle >= script.cycles ) break;
    }
    return out;
}

} // namespace

TEST( StandinServer, ScriptedGamesEndAsScriptedInBothClockModes )
{
    const std::vector< std::string > penalty = { "--players",    "kick",    "--left-size",    "1",
                                                 "--right-size", "1",       "--right-goalie", "1",
                                                 "--place",      "l,1,40,0" };
    // The passer stands at x = -20 with the ball 0.4 m ahead of it, and its teammate waits 20 m
    // further on. The cases built on this differ only in what the right team does.
    const std::vector< std::string > pass = { "--players",    "kick",      "--left-size",    "2",
                                              "--right-size", "2",         "--right-goalie", "1",
                                              "--place",      "l,1,-20,0", "--place",        "l,2,0,0" };
    // Takes the base list by value, so penalty and pass themselves stay unchanged for the next
    // case.
    auto with = []( std::vector< std::string > base, const std::vector< std::string > & more ) {
        base.insert( base.end(), more.begin(), more.end() );
        return base;
    };
    // An empty referee text means that play ran to the cycle limit without a call. In "out" the
    // ball starts at x = 40 with 2.5 m per cycle; at a decay of 0.94 it covers the 12.5 m to the
    // goal line in about 6 cycles, well within the limit of 40.
    const struct {
        Script script;
        const char * referee;
        const char * reached; // nullptr: not checked
    } cases[] = {
        // a shot from 12 m past a goalie who does not move
        { { "goal",
            with( penalty, { "--right-players", "still", "--place", "r,1,52,3" } ),
            { "(move (ball) 40.4 0)", "(change_mode play_on)" },
            40 },
          "goal_l_1",
          "" },
        // the same shot at a goalie on its line
        { { "save",
            with( penalty, { "--right-players", "chase", "--place", "r,1,52,0" } ),
            { "(move (ball) 40.4 0)", "(change_mode play_on)" },
            40 },
          "goalie_catch_ball_r",
          nullptr },
        // a launched ball over the goal line beside the goal, nobody near
        { { "out", { "--players", "still" }, { "(change_mode play_on)", "(move (ball) 40 20 0 2.5 0)" }, 40 },
          "goal_kick_r",
          "" },
        // a slow ball that nobody reaches
        { { "time-out", { "--players", "still" }, { "(change_mode play_on)", "(move (ball) 0 20 0 0.8 0)" }, 70 },
          "",
          "" },
        // a pass to the teammate ahead, the opponents standing
        { { "pass",
            with( pass, { "--right-players", "still" } ),
            { "(move (ball) -19.6 0)", "(change_mode play_on)" },
            25 },
          "",
          "MORVEL 2" },
        // the same pass, an opponent in its way running for it
        { { "interception",
            with( pass, { "--right-players", "chase", "--place", "r,2,-10,0.5" } ),
            { "(move (ball) -19.6 0)", "(change_mode play_on)" },
            25 },
          "",
          "RIVALS 2" },
    };
    for ( const auto & c : cases )
    {
        // Both clock modes have to give the same outcome, though in one the trainer sets the pace
        // and in the other the server's 5 ms steps do.
        for ( const bool sync : { false, true } )
        {
            SCOPED_TRACE( std::string( c.script.name ) + ( sync ? " (synchronous)" : " (normal)" ) );
            const Outcome o = play_script( c.script, sync );
            EXPECT_EQ( o.referee, c.referee );
            // The null pointer has to be filtered out first, because comparing a std::string with
            // it is undefined.
            if ( c.reached )
            {
                EXPECT_EQ( o.reached, c.reached );
            }
            if ( std::string( c.script.name ) == "time-out" )
            {
                // With the ball decay of 0.94, 0.8 m per cycle falls to about 0.8 * 0.94^70 =
                // 0.011 in 70 cycles: the ball has practically stopped.
                EXPECT_LT( o.ball_speed, 0.05 );
            }
        }
    }
}

TEST( StandinServer, SameSeedSynchronousGamesAreIdentical )
{
    // everything the trainer receives in a game of kicking teams with shots
    // spread over the goal: the kick noise, the aims and the catches all
    // come from the seed
    auto game = []( const char * seed ) {
        Standin server( { "--sync", "--think-timeout", "60000", "--players", "kick", "--shot-spread", "10",
                          "--left-size", "3", "--right-size", "3", "--game-length", "250", "--seed", seed } );
        Udp udp;
        std::string transcript;
        const int port = register_trainer( udp, server );
        Datagram d;
        // A game that could not be set up gives an empty transcript, which the search for
        // time_over below then reports.
        if ( port <= 0 || ! udp.recvPrefix( "(think)", &d ) ) return transcript;
        udp.send( "(eye on)", port );
        udp.send( "(ear on)", port );
        udp.send( "(start)", port );
        udp.send( "(done)", port );
        while ( udp.recv( &d, 2000 ) )
        {
            if ( d.text == "(think)" ) udp.send( "(done)", port );
            transcript += d.text + '\n';
            // Ending at a fixed message makes the transcripts comparable; stopping after some
            // length of time would cut them at different places.
            if ( d.text == "(hear referee 250 time_over)" ) break;
        }
        return transcript;
    };
    const std::string first = game( "5" );
    EXPECT_NE( first.find( "(hear referee 250 time_over)" ), std::string::npos ) << first.substr( 0, 2000 );
    EXPECT_NE( first.find( "(hear referee 0 play_on)" ), std::string::npos ); // the kick-off was taken
    EXPECT_EQ( game( "5" ), first );
    // The counterpart of the check above: if another seed gave the same game too, equal
    // transcripts would say nothing about the seed.
    EXPECT_NE( game( "6" ), first );
}

TEST( StandinServer, DropInLosesTheTrainersDatagramsAfterItsInit )
{
    for ( const char * share : { "1", "0.5" } )
    {
        SCOPED_TRACE( share );
        const std::string record = temp_path( "drop_in_record.txt" );
        Standin server( { "--drop-in", share, "--seed", "7", "--record", record } );
        Udp udp;
        // the init and its replies are never lost
        const int port = register_trainer( udp, server );
        ASSERT_GT( port, 0 );
        udp.send( "(eye on)", port );
        const int sent = 40;
        // The commands are sent without waiting for answers, since many of them are expected to
        // get none.
        for ( int i = 0; i < sent; ++i ) udp.send( "(check_ball)", port );

        int answered = 0;
        int pictures = 0;
        Datagram d;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds( 1000 );
        while ( std::chrono::steady_clock::now() < end )
        {
            if ( ! udp.recv( &d, 50 ) ) continue;
            if ( startsWith( d.text, "(ok check_ball " ) ) ++answered;
            if ( startsWith( d.text, "(see_global " ) ) ++pictures;
        }
        // The server has to end before the record is read, so that the record is complete.
        EXPECT_EQ( server.stop(), 1 );

        // the record tells the lost from the handled
        int dropped = 0;
        int handled = 0;
        bool eye_lost = false;
        std::istringstream lines( read_file( record ) );
        std::string line;
        while ( std::getline( lines, line ) )
        {
            // A dropped line ends in " (check_ball)" as well, so the longer ending has to be
            // tested first; in the other order every lost command would count as handled.
            if ( vesk_test::endsWith( line, " <dropped> (check_ball)" ) )
                ++dropped;
            else if ( vesk_test::endsWith( line, " (check_ball)" ) )
                ++handled;
            eye_lost = eye_lost || vesk_test::endsWith( line, " <dropped> (eye on)" );
        }
        // Every command sent must appear in the record once, as lost or as handled, and each
        // handled one must have been answered.
        EXPECT_EQ( dropped + handled, sent );
        EXPECT_EQ( handled, answered );
        // Pictures come if and only if the single "(eye on)" got through, whichever way the seed
        // decides it.
        EXPECT_EQ( pictures > 0, ! eye_lost );
        if ( std::string( share ) == "1" )
        {
            EXPECT_EQ( answered, 0 );
            EXPECT_TRUE( eye_lost );
        }
        else
        {
            EXPECT_GT( answered, 0 );
            EXPECT_LT( answered, sent );
        }
        std::remove( record.c_str() );
    }
}

TEST( StandinServer, GameLogShowsWhatTheSeeGlobalsShowed )
{
    // a synchronous penalty past a goalie who stays where he is: the shot,
    // the goal, the pause with the clock standing
    const std::string path = temp_path( "game.log" );
    Standin server( { "--sync", "--think-timeout", "60000", "--players", "kick", "--left-size", "1", "--right-size",
                      "1", "--right-players", "still", "--place", "l,1,40,0", "--place", "r,1,52,3", "--game-log",
                      path } );
    Udp udp;
    const int port = register_trainer( udp, server );
    ASSERT_GT( port, 0 );
    Datagram d;
    ASSERT_TRUE( udp.recvPrefix( "(think)", &d ) );
    udp.send( "(eye on)", port );
    udp.send( "(ear on)", port );
    udp.send( "(move (ball) 40.4 0)", port );
    udp.send( "(change_mode play_on)", port );
    udp.send( "(done)", port );

    const std::size_t steps = 40;
    std::vector< std::string > pictures;
    std::vector< std::string > heard; // "CYCLE TEXT"
    while ( udp.recv( &d, 2000 ) )
    {
        if ( d.text == "(think)" )
        {
            // the last step unanswered: the server waits
            if ( pictures.size() >= steps ) break;
            udp.send( "(done)", port );
        }
        else if ( startsWith( d.text, "(see_global " ) )
        {
            pictures.push_back( d.text );
        }
        else if ( startsWith( d.text, "(hear referee " ) )
        {
            // Removes the 14 characters of "(hear referee " and the closing bracket: "(hear
            // referee 12 goal_l_1)" becomes "12 goal_l_1", the form in which the log's
            // announcements are put together below.
            heard.push_back( d.text.substr( 14, d.text.size() - 15 ) );
        }
    }
    ASSERT_EQ( pictures.size(), steps );
    EXPECT_EQ( server.stop(), 1 );

    vesk_test::GameLog log;
    std::string error;
    ASSERT_TRUE( log.readFile( path, error ) ) << error;
    EXPECT_EQ( log.teamLeft(), "MORVEL" );
    EXPECT_EQ( log.teamRight(), "RIVALS" );
    ASSERT_EQ( log.commands().size(), 2u );
    EXPECT_EQ( log.commands()[0].text, "(move (ball) 40.4 0)" );
    // The state stored with a command is the one after it took effect: the ball is already at its
    // new place, and the second command already shows play_on.
    EXPECT_EQ( log.commands()[0].state.ball_pos, vesk::Vector2D( 40.4, 0.0 ) );
    EXPECT_EQ( log.commands()[0].state.mode, "before_kick_off" );
    EXPECT_EQ( log.commands()[1].text, "(change_mode play_on)" );
    EXPECT_EQ( log.commands()[1].state.mode, "play_on" );

    // from the play mode on, one step line per see_global, the same numbers
    const std::size_t first = log.commands()[1].next;
    // Exactly one state for each picture after the play_on command. A step too many or too few
    // would shift all the comparisons that follow.
    ASSERT_EQ( log.states().size(), first + steps );
    long stood = 0;
    for ( std::size_t i = 0; i < steps; ++i )
    {
        SCOPED_TRACE( pictures[i] );
        const vesk_test::LogState & s = log.states()[first + i];
        long cycle = 0;
        Ball ball;
        Ball vel;
        std::vector< Seen > players;
        ASSERT_TRUE( read_picture( pictures[i], &cycle, &ball, &vel, &players ) );
        EXPECT_EQ( s.cycle, cycle );
        // Compared without a tolerance: the log has to carry the same numbers as the message to
        // the trainer.
        EXPECT_EQ( s.ball_pos, vesk::Vector2D( ball.x, ball.y ) );
        EXPECT_EQ( s.ball_vel, vesk::Vector2D( vel.x, vel.y ) );
        ASSERT_EQ( s.players.size(), players.size() );
        for ( std::size_t p = 0; p < players.size(); ++p )
        {
            EXPECT_EQ( players[p].name, std::string( s.players[p].side == 'l' ? "MORVEL " : "RIVALS " )
                                            + std::to_string( s.players[p].unum ) );
            EXPECT_EQ( s.players[p].pos, vesk::Vector2D( players[p].x, players[p].y ) );
        }
        // An unchanged cycle means that the clock stands. The steps of such a pause are told apart
        // by stopped, which must grow by one with each.
        if ( i > 0 && s.cycle == log.states()[first + i - 1].cycle )
        {
            EXPECT_EQ( s.stopped, log.states()[first + i - 1].stopped + 1 );
            ++stood;
        }
    }
    EXPECT_GT( stood, 10 ); // after the goal
    const vesk_test::LogPlayer * goalie = log.states().back().player( 'r', 1 );
    ASSERT_NE( goalie, nullptr );
    EXPECT_TRUE( goalie->goalie );
    EXPECT_DOUBLE_EQ( goalie->kickable_area, 0.3 + 0.7 + 0.085 );
    // The diagonal of the catch area: the square root of 1.2 * 1.2 + 0.5 * 0.5 = 1.69 is 1.3.
    EXPECT_DOUBLE_EQ( goalie->catchable_area, std::hypot( 1.2, 0.5 ) );
    EXPECT_EQ( log.states().back().mode, "goal_l" );
    EXPECT_EQ( log.states().back().score_l, 1 );

    // the referee's words as the trainer heard them, in order
    std::vector< std::string > said;
    for ( const vesk_test::LogAnnouncement & a : log.announcements() )
    {
        said.push_back( std::to_string( a.cycle ) + ' ' + a.text );
    }
    EXPECT_EQ( said, heard );
    // The clock has stood since the goal, so the cycle of the last state is also the one in which
    // the goal was announced.
    EXPECT_NE(
        std::find( said.begin(), said.end(), std::to_string( log.states()[first + steps - 1].cycle ) + " goal_l_1" ),
        said.end() );
    std::remove( path.c_str() );
}

TEST( StandinServer, GameLogThatCannotBeWrittenIsReportedOnceAndTheGameGoesOn )
{
    // The two paths fail at different moments: the directory does not exist, so the file cannot be
    // opened, while /dev/full can be opened but refuses every write with "no space left".
    const std::string unwritable = temp_path( "no_such_dir/game.log" );
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        { "/dev/full", "standin: writing the game log [/dev/full] failed; playing on without it" },
        { unwritable, "standin: cannot write the game log [" + unwritable + "]; playing without it" },
    };
    for ( const auto & c : cases )
    {
        SCOPED_TRACE( c.path );
        // Uses ChildProcess because the messages are expected on standard error, and Standin
        // redirects only standard output.
        vesk_test::ChildProcess server( { STANDIN_SERVER_BIN, "--port", "0", "--no-svg", "--step", "10", "--time-limit",
                                          "60", "--game-log", c.path } );
        const int server_port = vesk_test::waitForStandinPort( server );
        server.drain( 100 );
        ASSERT_GT( server_port, 0 ) << server.out();

        Udp udp;
        udp.send( "(init (version 9.4))", server_port );
        Datagram d;
        ASSERT_TRUE( udp.recv( &d, 2000 ) );
        ASSERT_EQ( d.text, "(init ok)" );
        udp.send( "(eye on)", d.port );
        udp.send( "(change_mode play_on)", d.port );
        // Three pictures after the log has failed show that the game goes on without it.
        for ( int i = 0; i < 3; ++i ) EXPECT_TRUE( udp.recvPrefix( "(see_global ", &d ) );

        server.signal( SIGINT );
        const vesk_test::ProcessResult r = server.finish( 5.0 );
        EXPECT_EQ( r.status, 1 );
        // Compares the whole of standard error, so a message repeated at every step would fail
        // just as a missing one would.
        EXPECT_EQ( r.err, c.error + "\n" );
    }
}
