// Fuzz target: CmdLineParser applying one argument list to the system
// options and then to the trainer's options, as the program does.
//
// Input: the arguments, separated by NUL or newline (argv[0] is fixed).

#include "fuzz_util.h"

#include <vesk/param/cmd_line_parser.h>
#include <vesk/param/param_map.h>
#include <vesk/trainer/trainer_config.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int
LLVMFuzzerTestOneInput( const std::uint8_t * data, std::size_t size )
{
    static const char separators[] = { '\0', '\n' };
    const auto args =
        vesk_fuzz::split( reinterpret_cast< const char * >( data ), size, separators, sizeof( separators ) );

    std::vector< const char * > argv;
    argv.push_back( "zuno_trainer" );
    for ( const std::string & a : args )
    {
        argv.push_back( a.c_str() );
    }

    bool help = false;
    std::string trainer_config_file;
    vesk::ParamMap system_map( "System options" );
    system_map.registrar()( "help", "", vesk::BoolSwitch( &help ), "print help message." )(
        "trainer-config", "", &trainer_config_file, "specifies trainer config file." );

    vesk::TrainerConfig config;
    vesk::ParamMap trainer_map( "Trainer options" );
    config.createParamMap( trainer_map );

    vesk::CmdLineParser parser( static_cast< int >( argv.size() ), argv.data() );
    parser.parse( system_map );
    parser.parse( trainer_map );

    std::ostream & os = vesk_fuzz::null_stream();
    parser.print( os );
    system_map.printValues( os );
    trainer_map.printValues( os );
    return 0;
}
