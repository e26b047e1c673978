// -*-c++-*-

/*!
  \file episode_merge.cpp
  \brief Merges the results files of several runs into one, with the
  summary of all of them and, if asked, their picture.
*/

#include <vesk/report/breakdown.h>
#include <vesk/report/episode_page.h>
#include <vesk/results/results_reader.h>
#include <vesk/results/results_writer.h>

#include <iostream>
#include <string>
#include <vector>

namespace {

// Turns the command line into paths and choices, refuses a bad combination before any file is
// touched, then reads all inputs into one list of records. That list feeds everything after it:
// the merged file, the summary and picture, the tables per value and the replay page. The summary
// must learn the drill's outcomes before the episodes are added, and the tables, picture file and
// page come after both. Once the reading starts, a failure is reported and remembered in one flag
// while the remaining outputs are still tried, so the exit status covers them all.
const char * const USAGE =
    "Usage: episode_merge --output FILE [--format csv|jsonl] [--svg FILE] [--html FILE] [--title TEXT]\n"
    "                     [--trajectories FILE]... [--by NAME]... [--bins N] INPUT...\n"
    "Merges results files (CSV or JSON Lines, as the episode trainers write\n"
    "them) into one, adding a run column (the input's number, from 1), and\n"
    "prints the summary of every record, its outcomes in the drill's order\n"
    "as the files give it, titled with the drill's name (unless --title).  The output format follows the\n"
    "output's name (.jsonl: JSON Lines, else CSV) unless --format is given.\n"
    "--trajectories names the trajectories file of each input, one per input in\n"
    "their order (--trajectories of the runs): the picture then draws each ball's\n"
    "path and its players, else a straight line from its start.  --html writes the\n"
    "replay page of the merge: one HTML file that needs nothing else, with the summary,\n"
    "the picture, the episodes by outcome, their replays (from the trajectories) and\n"
    "the outcome shares per bin of a value.\n"
    "--by NAME prints the outcomes' counts and shares per bin of a drawn value (or\n"
    "a number of every record, such as cycles): N equal bins (--bins, default 5)\n"
    "from its smallest to its largest value, each [from, to), the last [from, to].\n"
    "Exit status: 0 when every input was read in full and every output\n"
    "written, 1 otherwise.\n";

} // namespace

int
main( int argc, char ** argv )
{
    std::string output;
    std::string format_name;
    std::string svg_path;
    std::string html_path;
    std::string title;
    std::vector< std::string > inputs;
    std::vector< std::string > trajectory_paths;
    std::vector< std::string > by;
    int bins = 5;

    for ( int i = 1; i < argc; ++i )
    {
        const std::string arg = argv[i];
        // True when one more argument follows. Each option that takes a value tests it, so an
        // option left as the last word matches none of those branches and ends in the one for
        // unknown options.
        const bool has_value = ( i + 1 < argc );
        if ( arg == "--help" || arg == "-h" )
        {
            std::cout << USAGE;
            return 0;
        }
        else if ( ( arg == "--output" || arg == "-o" ) && has_value )
            output = argv[++i];
        else if ( arg == "--format" && has_value )
            format_name = argv[++i];
        else if ( arg == "--svg" && has_value )
            svg_path = argv[++i];
        else if ( arg == "--html" && has_value )
            html_path = argv[++i];
        else if ( arg == "--title" && has_value )
            title = argv[++i];
        else if ( arg == "--trajectories" && has_value )
            trajectory_paths.push_back( argv[++i] );
        else if ( arg == "--by" && has_value )
            by.push_back( argv[++i] );
        else if ( arg == "--bins" && has_value )
        {
            const std::string text = argv[++i];
            // The order of the tests matters: std::stoi throws on text without digits or beyond
            // int, and runs only once the text is known to be 1 to 6 digits, at most 999999. So
            // "0" reaches it and is refused for being below 1, while "-3" and "1234567" are
            // refused earlier.
            if ( text.empty() || text.size() > 6 || text.find_first_not_of( "0123456789" ) != std::string::npos
                 || std::stoi( text ) < 1 )
            {
                std::cerr << "episode_merge: ***ERROR*** --bins must be a number from 1, not [" << text << "]"
                          << std::endl;
                return 1;
            }
            bins = std::stoi( text );
        }
        else if ( ! arg.empty() && arg[0] == '-' )
        {
            // Reached by a misspelt option and by a known one without its value, hence the two
            // causes in one message. A lone "-" lands here too and is not taken as an input.
            std::cerr << "episode_merge: ***ERROR*** unknown option or missing value [" << arg << "]\n" << USAGE;
            return 1;
        }
        else
            inputs.push_back( arg );
    }

    if ( output.empty() || inputs.empty() )
    {
        std::cerr << USAGE;
        return 1;
    }

    // Trajectories are optional, but once given they pair with the inputs by position: 2 files for
    // 3 inputs would leave it open which run has none.
    if ( ! trajectory_paths.empty() && trajectory_paths.size() != inputs.size() )
    {
        std::cerr << "episode_merge: ***ERROR*** " << trajectory_paths.size() << " trajectories files for "
                  << inputs.size() << " inputs: give one per input, in their order" << std::endl;
        return 1;
    }

    // The output's name sets the format first, and --format overwrites it only when given. This
    // happens before any reading, so a bad format name ends the program with no output written.
    vesk::ResultsFormat format = vesk::resultsFormatForPath( output );
    if ( ! format_name.empty() && ! vesk::parseResultsFormat( format_name, &format ) )
    {
        std::cerr << "episode_merge: ***ERROR*** --format must be csv or jsonl, not [" << format_name << "]"
                  << std::endl;
        return 1;
    }

    // every input that can be read, its records marked with its number
    std::vector< vesk::EpisodeRecord > records;
    vesk::ResultsInfo info;
    // A failed read does not stop the merge: the records gathered so far still go to the outputs,
    // and only the exit status tells that they are not complete.
    bool ok = vesk::readResultsFiles( inputs, "episode_merge", true, records, info, std::cerr );

    std::string write_error;
    // Kept apart from ok, which may already be false from the reading: the closing line that names
    // the results file depends on this write alone.
    const bool written = vesk::writeResultsFile( output, records, format, true, &write_error, nullptr, &info );
    if ( ! written )
    {
        std::cerr << "episode_merge: ***ERROR*** " << write_error << std::endl;
        ok = false;
    }

    // the drill's outcomes in its order, also those that never happened,
    // so that the picture colours them as the drill's own does
    vesk::EpisodeSummary summary;
    for ( const std::string & label : info.outcomes )
    {
        summary.declare( label );
    }
    if ( title.empty() )
    {
        // The drill's name is known only after the inputs are read, so the default title cannot be
        // set with the other defaults. The same title then heads the summary, the picture and the
        // page.
        title = ( info.drill.empty() ? "merged runs" : info.drill );
    }
    // each input's trajectories, found by run and index
    std::vector< vesk::TrajectoryData > trajectories;
    if ( ! vesk::readTrajectoriesFiles( trajectory_paths, "episode_merge", true, trajectories, std::cerr ) )
    {
        ok = false;
    }
    vesk::EpisodePicture picture;
    // Fills the summary and the picture from the same records in one call. Everything printed or
    // drawn below reads these two, so it has to stay after the declared outcomes and the
    // trajectories.
    vesk::addEpisodes( records, trajectories, summary, picture );

    // the files do not tell how long the runs took (a run that repeats
    // writes the same file): no time or rate
    std::cout << "episode: " << title << ", " << inputs.size() << ( inputs.size() == 1 ? " run\n" : " runs\n" );
    summary.print( std::cout, false );
    for ( const std::string & name : by )
    {
        // The summary's own order of outcomes is handed to each table, so that its outcomes can be
        // listed as in the summary printed above it.
        std::vector< std::string > order;
        for ( const vesk::EpisodeSummary::Outcome & o : summary.outcomes() ) order.push_back( o.label );
        vesk::Breakdown breakdown;
        std::string error;
        if ( vesk::breakDown( records, name, bins, order, &breakdown, &error ) )
        {
            breakdown.print( std::cout );
        }
        else
        {
            // One bad name costs only its own table: the loop goes on with the next --by, and the
            // exit status becomes 1.
            std::cerr << "episode_merge: ***ERROR*** --by " << name << ": " << error << std::endl;
            ok = false;
        }
    }
    if ( written )
    {
        std::cout << "episode: results " << output << '\n';
    }

    if ( ! svg_path.empty() )
    {
        std::string error;
        if ( vesk::writeEpisodeSvgFile( svg_path, picture, summary, title, &error ) )
        {
            std::cout << "episode: svg " << svg_path << '\n';
        }
        else
        {
            std::cerr << "episode_merge: ***ERROR*** " << error << std::endl;
            ok = false;
        }
    }

    if ( ! html_path.empty() )
    {
        vesk::EpisodePageContent page;
        page.title = title;
        // The page gets pointers, not copies: summary, records, trajectories and picture are
        // locals of main and must outlive the write below.
        page.summary = &summary;
        page.records = &records;
        page.trajectories = &trajectories;
        page.picture = &picture;
        page.runs = static_cast< int >( inputs.size() );
        std::string error;
        if ( vesk::writeEpisodePageFile( html_path, page, &error ) )
        {
            std::cout << "episode: html " << html_path << '\n';
        }
        else
        {
            std::cerr << "episode_merge: ***ERROR*** " << error << std::endl;
            ok = false;
        }
    }

    // Text may still wait in the stream's buffer, where a full disk or a closed pipe has not shown
    // yet. Flushing first brings such a failure into the stream's state before it is tested and
    // the exit status chosen.
    std::cout.flush();
    if ( ! std::cout )
    {
        std::cerr << "episode_merge: ***ERROR*** cannot write the summary to the standard output" << std::endl;
        ok = false;
    }
    return ok ? 0 : 1;
}
