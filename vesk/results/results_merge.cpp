// -*-c++-*-

/*!
  \file results_merge.cpp
  \brief Merging the results files of several runs into one.
*/

#include "results_merge.h"

#include "results_reader.h"
#include "results_writer.h"

#include <fstream>
#include <ostream>

namespace vesk {

bool
mergeResults( const std::vector< std::string > & inputs,
              const std::string & output,
              const ResultsFormat format,
              std::vector< EpisodeRecord > & records,
              std::ostream & error,
              ResultsInfo * info )
{
    bool ok = true;
    records.clear();
    ResultsInfo all;
    for ( std::size_t i = 0; i < inputs.size(); ++i )
    {
        std::ifstream in;
        std::string why;
        if ( ! openResultsInput( inputs[i], in, &why ) )
        {
            error << "episode merge: ***ERROR*** " << why << std::endl;
            ok = false;
            continue;
        }
        const std::size_t before = records.size();
        ResultsInfo said;
        if ( ! readResults( in, inputs[i], records, error, &said ) )
        {
            ok = false;
        }
        all.merge( said, static_cast< int >( i + 1 ) );
        for ( std::size_t k = before; k < records.size(); ++k )
        {
            records[k].run = static_cast< int >( i + 1 );
        }
    }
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
