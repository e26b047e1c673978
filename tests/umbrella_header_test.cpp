// The umbrella header on its own: a file that includes only <vesk/vesk.h>
// compiles, and has the names of every area.  (The build's layout check
// makes sure the header names every public header.)

#include <vesk/vesk.h>

#include <gtest/gtest.h>

TEST( UmbrellaHeader, DeclaresEveryArea )
{
    // one class of each area, complete, from the lowest floor up
    static_assert( sizeof( vesk::GameTime ) > 0, "common" );
    static_assert( sizeof( vesk::Launcher ) > 0, "launch" );
    static_assert( sizeof( vesk::Vector2D ) > 0, "geometry" );
    static_assert( sizeof( vesk::ParamMap ) > 0, "param" );
    static_assert( sizeof( vesk::GZCompressor ) > 0, "compress" );
    static_assert( sizeof( vesk::ServerParam ) > 0, "simparam" );
    static_assert( sizeof( vesk::GlobalWorldModel ) > 0, "world" );
    static_assert( sizeof( vesk::BasicClient ) > 0, "client" );
    static_assert( sizeof( vesk::TrainerAgent ) > 0, "trainer" );
    static_assert( sizeof( vesk::PlayerClient ) > 0, "player" );
    static_assert( sizeof( vesk::ResultsWriter ) > 0, "results" );
    static_assert( sizeof( vesk::EpisodeSummary ) > 0, "report" );
    static_assert( sizeof( vesk::EpisodeTrainer ) > 0, "episode" );
    static_assert( sizeof( vesk::SoccerEnv ) > 0, "env" );
}
