// Fuzz target: ConfFileParser reading a configuration file into the
// trainer's option map, as the program does for --trainer-config.
//
// Input: the file content, written to a scratch file per process.

#include "fuzz_util.h"

#include <vesk/param/conf_file_parser.h>
#include <vesk/param/param_map.h>
#include <vesk/trainer/trainer_config.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

const std::string &
scratch_path()
{
    static const std::string path = "/tmp/vesk_conf_fuzz_" + std::to_string( ::getpid() ) + ".conf";
    return path;
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput( const std::uint8_t * data, std::size_t size )
{
    const std::string & path = scratch_path();
    {
        std::FILE * fp = std::fopen( path.c_str(), "wb" );
        if ( ! fp )
        {
            return 0;
        }
        if ( size > 0 )
        {
            std::fwrite( data, 1, size, fp );
        }
        std::fclose( fp );
    }

    vesk::TrainerConfig config;
    vesk::ParamMap trainer_map( "Trainer options" );
    config.createParamMap( trainer_map );

    vesk::ConfFileParser parser( path, ":=" );
    parser.parse( trainer_map );

    trainer_map.printValues( vesk_fuzz::null_stream() );
    return 0;
}
