// -*-c++-*-

/*!
  \file files.cpp
  \brief The files of a run for Python: results files read and written,
  trajectories files read, and the replay page written.
*/

#include "vesk_python.h"

#include <vesk/report/episode_page.h>
#include <vesk/results/results_reader.h>
#include <vesk/results/results_writer.h>
#include <vesk/results/trajectory_reader.h>

#include <pybind11/stl.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vesk_python {

using namespace pybind11::literals;

namespace {

//! reads a results file for Python: OSError when it cannot be opened, a RuntimeWarning for bad lines
void
read_results_file( py::object path_obj, std::vector< vesk::EpisodeRecord > & records, vesk::ResultsInfo * info )
{
    const std::string path = toPath( path_obj, "path" );
    std::ifstream is;
    // errno is taken straight after the failed open, before another call can change it. No message
    // is asked for (nullptr), since the OSError is made from the number and the path.
    if ( ! vesk::openResultsInput( path, is, nullptr ) ) raiseOsError( errno, path );
    std::ostringstream errors;
    // info may be null: read_results passes nullptr because it returns only the records, while
    // results_info passes a struct to fill. Bad lines are noted in errors instead of ending the
    // read, and become warnings once the reader has returned.
    vesk::readResults( is, path, records, errors, info );
    // the good records are kept; the bad lines are named
    warnLines( errors.str(), 1 );
}

// Turns a Python iterable of paths into strings, in its own order; what names the argument in
// error messages. None gives an empty vector, so an argument left out and an empty list look the
// same to write_html.
std::vector< std::string >
paths_of( py::handle list, const char * what )
{
    if ( list.is_none() ) return {};
    // A str has to be refused by name because Python can iterate it: 'a.csv' would otherwise
    // become five paths, one per character. A single pathlib.Path has no __iter__ and falls to the
    // second test.
    if ( py::isinstance< py::str >( list ) || ! py::hasattr( list, "__iter__" ) )
    {
        throw py::type_error( std::string( what ) + " must be a list of paths, not " + typeName( list ) );
    }
    std::vector< std::string > out;
    // py::iterable is built from an object that owns a reference, while list is only a handle;
    // reinterpret_borrow takes a reference of its own for the loop.
    for ( py::handle item : py::iterable( py::reinterpret_borrow< py::object >( list ) ) )
    {
        out.push_back( toPath( item, what ) );
    }
    return out;
}

} // namespace

// Goes through the same steps as read_results_file, but for a path already converted to a string.
// It stands outside the unnamed namespace, so other sources can link to it. The caller must hold
// the GIL, as raising the OSError and the warnings needs Python.
std::vector< vesk::TrajectoryData >
readTrajectoryFile( const std::string & path )
{
    std::ifstream in;
    if ( ! vesk::openResultsInput( path, in, nullptr ) ) raiseOsError( errno, path );
    std::vector< vesk::TrajectoryData > out;
    std::ostringstream errors;
    vesk::readTrajectories( in, path, out, errors );
    warnLines( errors.str(), 2 );
    return out;
}

// The arguments are C++ values, so the page can be written without the GIL. Other Python threads
// may run meanwhile, so no thread may change these objects until the call returns.
void
writePage( const std::string & path,
           const std::string & title,
           const vesk::ResultsInfo & info,
           const std::vector< vesk::EpisodeRecord > & records,
           const std::vector< vesk::TrajectoryData > & trajectories )
{
    std::string error;
    bool written = false;
    {
        // The inner block takes the GIL back before the result is looked at, because raising a
        // Python exception needs it; written is declared outside for that reason.
        py::gil_scoped_release release;
        written = vesk::writeEpisodePageFile( path, title, info, records, trajectories, &error );
    }
    if ( ! written )
    {
        // "cannot write [path]: reason": the reason is errno's
        raiseOsError( errno, path );
    }
}

void
bindFiles( py::module_ & m )
{
    m.def(
        "read_results",
        []( py::object path_obj ) {
            std::vector< vesk::EpisodeRecord > records;
            read_results_file( path_obj, records, nullptr );
            py::list l;
            // The vector is local and dropped on return, so each record can be moved into its
            // Python object instead of copied.
            for ( vesk::EpisodeRecord & r : records ) l.append( py::cast( std::move( r ) ) );
            return l;
        },
        "path"_a,
        "The records of a results file (CSV or JSON Lines). Lines that cannot be read are "
        "skipped with a RuntimeWarning." );

    m.def(
        "results_info",
        []( py::object path_obj ) {
            std::vector< vesk::EpisodeRecord > records;
            vesk::ResultsInfo info;
            // The records are read and then dropped: the run's details come from the same pass
            // over the file, so bad lines give warnings here just as in read_results.
            read_results_file( path_obj, records, &info );
            py::dict d;
            d["drill"] = info.drill;
            d["outcomes"] = info.outcomes;
            d["game_log"] = info.game_log;
            py::list runs;
            for ( const vesk::RunInfo & r : info.runs )
            {
                py::dict run;
                run["run"] = r.run;
                run["game_log"] = r.game_log;
                runs.append( run );
            }
            d["runs"] = runs;
            return d;
        },
        "path"_a,
        "What a results file says of its run besides the records: the drill's name, its outcomes "
        "in its order, the server's game log the run is in (game_log, '' when not named), and for a "
        "merged file each run's number and game log (runs; a record's run column names its run)." );

    // Turns the Python arguments into C++ data first and releases the GIL only for the writing. A
    // wrong record, label or format therefore raises before the output file is written.
    m.def(
        "write_results",
        []( py::iterable records_obj, py::object path_obj, py::object format_obj, py::object drill_obj,
            py::object outcomes_obj, py::object game_log_obj ) {
            vesk::ResultsInfo info;
            if ( ! drill_obj.is_none() ) info.drill = toString( drill_obj, "drill" );
            if ( ! game_log_obj.is_none() ) info.game_log = toPath( game_log_obj, "game_log" );
            if ( ! outcomes_obj.is_none() )
            {
                for ( py::handle label : py::iterable( outcomes_obj ) )
                    info.outcomes.push_back( toString( label, "outcomes" ) );
            }
            const std::string path = toPath( path_obj, "path" );
            // The file's name picks the format and an explicit format then overrides it: 'a.csv'
            // with format='jsonl' is written as JSON Lines.
            vesk::ResultsFormat format = vesk::resultsFormatForPath( path );
            if ( ! format_obj.is_none() )
            {
                const std::string name = toString( format_obj, "format" );
                if ( ! vesk::parseResultsFormat( name, &format ) )
                {
                    throw py::value_error( "format must be 'csv' or 'jsonl', not '" + name + "'" );
                }
            }
            const std::vector< vesk::EpisodeRecord > records = recordsOf( records_obj, "records" );
            // One record with a run number other than 0 is enough: runs 0, 0, 2 give true, while
            // 0, 0, 0 or no records at all give false.
            const bool with_run = std::any_of( records.begin(), records.end(),
                                               []( const vesk::EpisodeRecord & r ) { return r.run != 0; } );
            int error_number = 0;
            bool written = false;
            {
                py::gil_scoped_release release;
                written = vesk::writeResultsFile( path, records, format, with_run, nullptr, &error_number, &info );
            }
            if ( ! written ) raiseOsError( error_number, path );
        },
        "records"_a, "path"_a, "format"_a = py::none(), "drill"_a = py::none(), "outcomes"_a = py::none(),
        "game_log"_a = py::none(),
        "Writes records to a results file: CSV, or JSON Lines for a name ending in .jsonl "
        "(or format='jsonl'). With drill (its name), outcomes (its labels in its order) and "
        "game_log (the server's game log of the run) the file says what a run's own file says, "
        "so that merges keep the drill's order. The file "
        "is written whole: on an error (OSError) an older file of that name is left as it was." );

    m.def(
        "read_trajectories",
        []( py::object path ) {
            const std::vector< vesk::TrajectoryData > read = readTrajectoryFile( toPath( path, "path" ) );
            py::list l;
            for ( const vesk::TrajectoryData & t : read ) l.append( py::cast( t ) );
            return l;
        },
        "path"_a,
        "The trajectories of a --trajectories file, one vesk.Trajectory per episode (numpy arrays). "
        "Lines that cannot be read are skipped with a RuntimeWarning." );

    // path has no default although it follows trajectories, so a caller who leaves the
    // trajectories out must name it: write_html(['a.csv'], path='a.html').
    m.def(
        "write_html",
        []( py::object results, py::object trajectories, py::object path, py::object title ) {
            const std::vector< std::string > result_paths = paths_of( results, "results" );
            const std::vector< std::string > trajectory_paths = paths_of( trajectories, "trajectories" );
            if ( result_paths.empty() ) throw py::value_error( "results must name at least one results file" );
            // Files are paired by position, so the counts must agree once trajectories are given:
            // two trajectories files for three results files raise an error ending in "(2 for 3)".
            // None or an empty list passes.
            if ( ! trajectory_paths.empty() && trajectory_paths.size() != result_paths.size() )
            {
                throw py::value_error( "trajectories must name one file per results file, in their order ("
                                       + std::to_string( trajectory_paths.size() ) + " for "
                                       + std::to_string( result_paths.size() ) + ")" );
            }
            // Opens each input once, just to test it, so that a missing file raises an OSError
            // with its own path before anything is parsed or written. The reading below reports
            // through the errors stream, which only becomes warnings. The loop goes over pointers
            // to avoid copying the two vectors.
            for ( const std::vector< std::string > * list : { &result_paths, &trajectory_paths } )
            {
                for ( const std::string & p : *list )
                {
                    std::ifstream in;
                    if ( ! vesk::openResultsInput( p, in, nullptr ) ) raiseOsError( errno, p );
                }
            }
            const std::string out = toPath( path, "path" );
            const std::string t = ( title.is_none() ? std::string() : toString( title, "title" ) );
            std::vector< vesk::EpisodeRecord > records;
            std::vector< vesk::TrajectoryData > read;
            vesk::ResultsInfo info;
            std::ostringstream errors;
            vesk::readEpisodeFiles( result_paths, trajectory_paths, records, read, &info, errors );
            warnLines( errors.str(), 2 );
            writePage( out, t, info, records, read );
        },
        "results"_a, "trajectories"_a = py::none(), "path"_a, "title"_a = py::none(),
        "Writes the replay page of results files (and their trajectories files, one per results file, "
        "in their order): one self-contained HTML file, written whole (an OSError leaves an older one as "
        "it was).  With several results files each is a run, as in a merge." );
}

} // namespace vesk_python
