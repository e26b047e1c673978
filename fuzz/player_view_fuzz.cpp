// Fuzz target: PlayerView::parse, the reader of a player's see message.
//
// Input: the first byte picks the player's team name (MORVEL or RIVALS),
// the rest NUL-separated see messages read one after another into one
// view.  Every object the view reports seen has finite numbers, and a
// message it refused leaves the view empty.

#include "fuzz_util.h"

#include <vesk/env/player_view.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void
check( const vesk::PlayerView::Object & o )
{
    if ( o.seen && ( ! std::isfinite( o.dist ) || ! std::isfinite( o.dir ) ) ) std::abort();
    if ( ! o.seen && ( o.dist != 0.0 || o.dir != 0.0 ) ) std::abort();
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput( const std::uint8_t * data, std::size_t size )
{
    if ( size == 0 ) return 0;
    const char * team = ( data[0] & 1 ) ? "RIVALS" : "MORVEL";
    vesk::PlayerView view;
    const auto texts = vesk_fuzz::split_messages( reinterpret_cast< const char * >( data + 1 ), size - 1 );
    for ( const std::string & t : texts )
    {
        const bool ok = view.parse( t, team );
        if ( ! ok && ( view.time() != -1 || view.ball().seen || view.unidentified() != 0 ) ) std::abort();
        if ( ok && view.time() < 0 ) std::abort();
        check( view.ball() );
        for ( int u = 1; u <= vesk::PlayerView::MAX_UNUM; ++u )
        {
            check( view.player( true, u ) );
            check( view.player( false, u ) );
        }
    }
    return 0;
}
