// -*-c++-*-

/*!
  \file launch.cpp
  \brief The library's launcher for the package's own server launchers
  (vesk/servers.py): a child process in a session of its own, stopped with
  everything it started; ports no other run takes meanwhile.
*/

#include "vesk_python.h"

#include <vesk/launch/launcher.h>
#include <vesk/launch/port_lease.h>
#include <vesk/launch/process_table.h>
#include <vesk/launch/server_ready.h>

#include <pybind11/stl.h>

#include <csignal>
#include <memory>

namespace vesk_python {

using namespace pybind11::literals;

namespace {

/*!
  \class Process
  \brief one child of a launcher of its own: started by the constructor,
  stopped by stop() or when the object goes
*/
class Process {
private:
    // A launcher for this one child, so that its lifetime is the child's: when the Python object
    // goes, the launcher goes with it.
    vesk::Launcher M_launcher;
    // The launcher's number for the child, passed to nearly every call below; 0 stands for a start
    // that failed.
    int M_id = 0;

public:
    // Starts the child at once, so a Process that exists in Python has been started. When the
    // start fails the constructor throws and Python gets no object, which is why the other methods
    // use M_id without testing it for 0.
    Process( const std::vector< std::string > & argv,
             const std::string & directory,
             const std::vector< std::string > & environment,
             const std::string & output,
             const int stop_signal )
    {
        vesk::LaunchSpec spec;
        spec.argv = argv;
        spec.directory = directory;
        spec.environment = environment;
        spec.output = output;
        spec.stop_signal = stop_signal;
        // The same signal serves for a stop and for the parent's death, so a child that needs a
        // particular signal to end in order gets it both ways.
        spec.parent_death_signal = stop_signal;
        vesk::LaunchError error;
        M_id = M_launcher.start( spec, &error );
        // The error number comes back in the LaunchError rather than in errno. An empty argv has
        // no first word to name, hence the test before argv[0].
        if ( M_id == 0 ) raiseOsError( error.number, argv.empty() ? std::string() : argv[0] );
    }

    pid_t pid() const { return M_launcher.pid( M_id ); }
    bool running() { return M_launcher.running( M_id ); }
    py::object status()
    {
        // running() is asked first and the status is read only once it says the child has ended.
        // None therefore means still running, and cannot be confused with exit status 0.
        return M_launcher.running( M_id ) ? py::object( py::none() )
                                          : py::object( py::int_( M_launcher.status( M_id ) ) );
    }
    int stop( const double grace ) { return M_launcher.stop( M_id, grace ); }
    std::string output() const { return M_launcher.outputText( M_id ); }
    // count is unsigned, so pybind11 refuses a negative number with a TypeError before this method
    // is entered.
    std::string lastLines( const std::size_t count ) const { return M_launcher.lastLines( M_id, count ); }
    // The set has the ports in ascending order and without duplicates; copying it to a vector
    // keeps that order, since pybind11 would turn a std::set into a Python set, which has none.
    std::vector< int > udpPorts() const
    {
        const std::set< int > ports = vesk::udpPortsOf( M_launcher.pid( M_id ) );
        return std::vector< int >( ports.begin(), ports.end() );
    }
};

} // namespace

void
bindLaunch( py::module_ & m )
{
    py::class_< Process, std::shared_ptr< Process > >(
        m, "_Process",
        "A child process in a session of its own, with nothing of this one but its standard streams\n"
        "(output and error to the file output, or to /dev/null), ending with the thread that started\n"
        "it; stop() or the object's end stops it and everything it started." )
        .def( py::init< const std::vector< std::string > &, const std::string &, const std::vector< std::string > &,
                        const std::string &, int >(),
              "argv"_a, "directory"_a = "", "environment"_a = std::vector< std::string >(), "output"_a = "",
              "stop_signal"_a = static_cast< int >( SIGTERM ) )
        .def_property_readonly( "pid", &Process::pid )
        .def_property_readonly( "running", &Process::running )
        .def_property_readonly( "status", &Process::status,
                                "its exit status, the negated signal that ended it; None while it runs" )
        .def( "stop", &Process::stop, "grace"_a = 5.0,
              "Stops it and all it started (its stop signal, SIGKILL after grace seconds); its status." )
        .def( "output", &Process::output, "What it wrote to its output file so far." )
        .def( "last_lines", &Process::lastLines, "count"_a = 1, "The last non-empty lines of its output." )
        .def( "udp_ports", &Process::udpPorts, "The UDP ports its sockets hold now, in order." );

    py::class_< vesk::PortLease, std::shared_ptr< vesk::PortLease > >(
        m, "_PortLease",
        "count consecutive UDP ports, free now and held from every other lease of this machine until\n"
        "release() or the object's end." )
        .def( py::init( []( const int count ) {
                  // The factory returns a shared_ptr because that is the holder type named above.
                  // A failed takeFree() becomes a RuntimeError with the lease's own text, so
                  // Python never holds a lease without its ports.
                  auto lease = std::make_shared< vesk::PortLease >();
                  if ( ! lease->takeFree( count ) ) throw std::runtime_error( lease->error() );
                  return lease;
              } ),
              "count"_a )
        .def_property_readonly( "first", &vesk::PortLease::first )
        .def( "release", &vesk::PortLease::release );

    m.def( "_udp_port_answers", &vesk::udpPortAnswers, "port"_a, "wait_msec"_a,
           "Whether something answers a datagram to the port of 127.0.0.1 within wait_msec." );
}

} // namespace vesk_python
