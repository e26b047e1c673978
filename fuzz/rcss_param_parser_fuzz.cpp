// Fuzz target: RCSSParamParser, tokenising a named parameter message and
// applying it to a map with entries of every value kind.

#include "fuzz_util.h"

#include <vesk/param/param_map.h>
#include <vesk/param/rcss_param_parser.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int
LLVMFuzzerTestOneInput( const std::uint8_t * data, std::size_t size )
{
    const vesk_fuzz::Text text( reinterpret_cast< const char * >( data ), size );

    int half_time = 300;
    double goal_width = 14.02;
    bool synch_mode = false;
    bool coach = false;
    std::string landmark_file = "~/.rcssserver-landmark.xml";

    vesk::ParamMap map( "fuzz" );
    map.registrar()( "half_time", "", &half_time, "" )( "goal_width", "", &goal_width, "" )(
        "synch_mode", "", &synch_mode, "" )( "coach", "", vesk::BoolSwitch( &coach ), "" )( "landmark_file", "",
                                                                                            &landmark_file, "" );

    vesk::RCSSParamParser parser( text.c_str() );
    parser.parse( map );
    map.printValues( vesk_fuzz::null_stream() );
    return 0;
}
