// launch_probe GRACE COMMAND...: a program on the library's launcher, for
// the tests of how it ends.  Each COMMAND runs under /bin/sh -c; the
// launcher is the subreaper, catches SIGINT, SIGTERM and SIGHUP and ends
// with its parent.  It prints "launch_probe: started N" once all run,
// waits for a signal, stops everything (GRACE seconds before SIGKILL),
// prints "launch_probe: stopped" and exits with 128 + the signal.

#include <vesk/launch/launcher.h>

#include <cstdlib>
#include <iostream>

int
main( int argc, char ** argv )
{
    if ( argc < 2 )
    {
        std::cerr << "usage: launch_probe GRACE COMMAND..." << std::endl;
        return 1;
    }
    vesk::LauncherOptions options;
    options.subreaper = true;
    options.catch_signals = true;
    options.parent_death_signal = SIGTERM;
    vesk::Launcher launcher( options );
    for ( int i = 2; i < argc; ++i )
    {
        vesk::LaunchSpec spec;
        spec.argv = { "/bin/sh", "-c", argv[i] };
        vesk::LaunchError error;
        if ( launcher.start( spec, &error ) == 0 )
        {
            std::cerr << "launch_probe: " << error.text << std::endl;
            return 1;
        }
    }
    std::cout << "launch_probe: started " << argc - 2 << std::endl;
    while ( launcher.sleep( 1.0 ) )
    { }
    launcher.stopAll( std::atof( argv[1] ) );
    std::cout << "launch_probe: stopped" << std::endl;
    return 128 + vesk::Launcher::signalReceived();
}
