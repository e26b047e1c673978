// Fuzz target: the readers of the episode files a user hands back, the
// results (CSV and JSON Lines) and the trajectories.
//
// Input: the first byte picks the reader (results or trajectories) and,
// for the results, the format they are written back in; the rest is the
// file.  Whatever a reader takes in is written again and read again:
// the second reading must take every line of the first writing, and
// writing it once more must give the same text (what the writers write,
// the readers read back unchanged).

#include <vesk/results/results_reader.h>
#include <vesk/results/results_writer.h>
#include <vesk/results/trajectory_file.h>
#include <vesk/results/trajectory_reader.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string
write_results( const std::vector< vesk::EpisodeRecord > & records,
               const vesk::ResultsInfo & info,
               const vesk::ResultsFormat format )
{
    // a run column of zeros reads as none: the column follows what can be read back
    bool with_run = info.runsNameLogs();
    for ( const vesk::EpisodeRecord & r : records ) with_run = with_run || r.run != 0;
    std::ostringstream os;
    vesk::ResultsWriter writer( os, format, with_run );
    writer.setValueColumns( vesk::valueNames( records ) );
    writer.setInfo( info );
    for ( const vesk::EpisodeRecord & r : records )
    {
        if ( ! writer.write( r ) ) std::abort();
    }
    return os.str();
}

//! reads text; false when nothing was read
bool
read_results( const std::string & text,
              std::vector< vesk::EpisodeRecord > & records,
              vesk::ResultsInfo & info,
              bool * all_good )
{
    std::istringstream is( text );
    std::ostringstream errors;
    records.clear();
    info = vesk::ResultsInfo();
    *all_good = vesk::readResults( is, "fuzz", records, errors, &info );
    return ! records.empty();
}

void
results_round_trip( const std::string & input, const vesk::ResultsFormat format )
{
    std::vector< vesk::EpisodeRecord > records;
    vesk::ResultsInfo info;
    bool good = false;
    if ( ! read_results( input, records, info, &good ) ) return;

    const std::string first = write_results( records, info, format );
    std::vector< vesk::EpisodeRecord > again;
    vesk::ResultsInfo info_again;
    if ( ! read_results( first, again, info_again, &good ) || ! good ) std::abort();
    if ( again.size() != records.size() ) std::abort();
    if ( write_results( again, info_again, format ) != first ) std::abort();
}

std::string
write_trajectories( const std::vector< vesk::TrajectoryData > & trajectories, const std::string & drill )
{
    std::string out;
    vesk::appendTrajectoryHead( out, drill, 500 );
    out += '\n';
    for ( const vesk::TrajectoryData & t : trajectories )
    {
        vesk::appendTrajectoryJson( out, t );
        out += '\n';
    }
    return out;
}

void
trajectories_round_trip( const std::string & input )
{
    std::vector< vesk::TrajectoryData > trajectories;
    std::string drill;
    std::ostringstream errors;
    {
        std::istringstream is( input );
        vesk::readTrajectories( is, "fuzz", trajectories, errors, &drill );
    }
    if ( trajectories.empty() ) return;

    const std::string first = write_trajectories( trajectories, drill );
    std::vector< vesk::TrajectoryData > again;
    std::string drill_again;
    std::istringstream is( first );
    if ( ! vesk::readTrajectories( is, "fuzz", again, errors, &drill_again ) ) std::abort();
    if ( again.size() != trajectories.size() ) std::abort();
    if ( write_trajectories( again, drill_again ) != first ) std::abort();
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput( const std::uint8_t * data, std::size_t size )
{
    if ( size < 1 ) return 0;
    const std::string input( reinterpret_cast< const char * >( data + 1 ), size - 1 );
    switch ( data[0] % 3 )
    {
    case 0: results_round_trip( input, vesk::ResultsFormat::CSV ); break;
    case 1: results_round_trip( input, vesk::ResultsFormat::JSON_LINES ); break;
    default: trajectories_round_trip( input ); break;
    }
    return 0;
}
