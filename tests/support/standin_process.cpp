// The stand-in server as a child process for tests, on a free port.

#include "standin_process.h"

#include "files.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <unistd.h>

namespace vesk_test {

// Works in two stages: it waits for the words before the number, then drains up to 50 more times
// until the whole line can be parsed. A line still incomplete after that gives 0.
int
waitForStandinPort( ChildProcess & process, const std::string & kind, const double seconds )
{
    if ( ! process.waitFor( "standin: " + kind + " port ", seconds ) ) return 0;
    // the line comes in one write; its number is read as it arrives
    for ( int i = 0; i < 50 && vesk::standinPort( process.out(), kind ) == 0; ++i ) process.drain( 20 );
    return vesk::standinPort( process.out(), kind );
}

StandInProcess::StandInProcess( const std::string & binary, std::vector< std::string > extra_args )
    : record( temp_path( "record.txt" ) )
{
    // Port 0 lets the system pick a free port, which is then read back from the ready line. The
    // extra arguments follow the defaults. A server that does not start leaves port as "0" instead
    // of failing here.
    std::vector< std::string > args = { binary, "--port", "0", "--no-svg", "--record", record, "--time-limit", "60" };
    args.insert( args.end(), extra_args.begin(), extra_args.end() );
    process.reset( new ChildProcess( args ) );
    port = std::to_string( waitForStandinPort( *process ) );
}

StandInProcess::~StandInProcess()
{
    std::remove( record.c_str() );
}

bool
StandInProcess::waitForLeaving( const int count, const double seconds )
{
    static const std::string left = "standin: trainer left";
    // Each round stands for 0.02 s, so 5 s allows about 250 rounds. The count is taken afresh over
    // the whole output, so it means departures since the server started, not since the last call.
    for ( int i = 0; i * 0.02 < seconds; ++i )
    {
        process->drain( 20 );
        const std::string & out = process->out();
        int seen = 0;
        for ( std::string::size_type p = out.find( left ); p != std::string::npos; p = out.find( left, p + 1 ) )
        {
            ++seen;
        }
        if ( seen >= count ) return true;
    }
    return false;
}

int
StandInProcess::portNumber() const
{
    return std::atoi( port.c_str() );
}

ProcessResult
StandInProcess::stop()
{
    // The signal has to come first, since finish() then waits for a process that would otherwise
    // play on.
    process->signal( SIGTERM );
    return process->finish( 10.0 );
}

std::vector< std::string >
StandInProcess::commands() const
{
    std::vector< std::string > texts;
    std::istringstream in( read_file( record ) );
    std::string line;
    while ( std::getline( in, line ) )
    {
        // A record line holds two numbers and the text. From "12 0 (look)" the extraction leaves "
        // (look)", and dropping the leading blank gives "(look)". A line with no text yields an
        // empty string, keeping one entry per line.
        std::istringstream is( line );
        long cycle, stopped;
        std::string text;
        is >> cycle >> stopped;
        std::getline( is, text );
        texts.push_back( text.empty() ? text : text.substr( 1 ) );
    }
    return texts;
}

StandInWithPlayers::StandInWithPlayers( const std::string & binary,
                                        const std::vector< std::string > & options,
                                        const std::vector< std::string > & more )
{
    std::vector< std::string > args = { binary, "--port", "0", "--player-port", "0", "--no-svg" };
    args.insert( args.end(), options.begin(), options.end() );
    args.insert( args.end(), more.begin(), more.end() );
    process.reset( new ChildProcess( args ) );
    // the player port's line comes after the trainer port's
    const int player = waitForStandinPort( *process, "player" );
    const int trainer = vesk::standinPort( process->out() );
    // The ports are stored together or not at all, so a caller need test only one of them against
    // 0.
    if ( player > 0 && trainer > 0 )
    {
        trainer_port = trainer;
        player_port = player;
    }
}

StandInWithPlayers::~StandInWithPlayers()
{
    if ( process ) process->signal( SIGTERM );
}

} // namespace vesk_test
