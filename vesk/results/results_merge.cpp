// -*-c++-*-

/*!
  \file results_merge.cpp
  \brief Merging the results files of several runs into one.
*/

#include "results_merge.h"

#include "results_reader.h"
#include "results_writer.h"

#include <ostream>

namespace vesk {

// Reads the inputs with numbering on, so records carry their input's number and the run
// information is merged, then writes whatever was read even if some inputs failed.
bool
mergeResults( const std::vector< std::string > & inputs,
              const std::string & output,
              const ResultsFormat format,
              std::vector< EpisodeRecord > & records,
              std::ostream & error,
              ResultsInfo * info )
{
    records.clear();
    ResultsInfo all;
    const bool ok = readResultsFiles( inputs, "episode merge", true, records, all, error );
    // Filled before the write, so the caller has it also when the output fails.
    if ( info ) *info = all;

    std::string why;
    if ( ! writeResultsFile( output, records, format, true, &why, nullptr, &all ) )
    {
        error << "episode merge: ***ERROR*** " << why << std::endl;
        return false;
    }
    return ok;
}

} // namespace vesk
