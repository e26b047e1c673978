// -*-c++-*-

/*!
  \file port_lease.cpp
  \brief UDP ports that no other run on this machine takes meanwhile.
*/

#include "port_lease.h"

#include "server_ready.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace vesk {

namespace {

//! the folder of the lock files (made on first use); empty when it cannot be made
std::string
lock_dir()
{
    const std::string dir = "/tmp/vesk-ports-" + std::to_string( ::getuid() );
    // EEXIST is the usual case after the first lease; the user id in the name gives each user a
    // separate set of locks.
    if ( ::mkdir( dir.c_str(), 0700 ) != 0 && errno != EEXIST ) return std::string();
    return dir;
}

} // namespace

PortLease::~PortLease()
{
    release();
}

void
PortLease::release()
{
    // Closing the descriptor drops its flock. The lock file stays on disk: were it unlinked, two
    // leases could lock different inodes under one path.
    for ( const int fd : M_fds ) ::close( fd );
    M_fds.clear();
    M_ports.clear();
}

bool
PortLease::take( const int first, const int count )
{
    release();
    M_error.clear();
    // The last port counts: 65530 with count 6 ends at 65535 and passes, count 7 does not.
    if ( first < 1 || count < 1 || first + count - 1 > 65535 )
    {
        M_error = "no ports " + std::to_string( first ) + " to " + std::to_string( first + count - 1 );
        return false;
    }
    const std::string dir = lock_dir();
    for ( int port = first; port < first + count; ++port )
    {
        // Recorded before locking, so ports() also lists a port whose lock file could not be
        // opened.
        M_ports.push_back( port );
        if ( dir.empty() ) continue; // no lock to be had: the ports as they are
        const std::string path = dir + "/" + std::to_string( port ) + ".lock";
        const int fd = ::open( path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600 );
        if ( fd < 0 ) continue;
        // flock belongs to the open file, so a second lease in this same process is refused too;
        // LOCK_NB makes that immediate.
        if ( ::flock( fd, LOCK_EX | LOCK_NB ) != 0 )
        {
            ::close( fd );
            const int from = first;
            release();
            M_error = "port " + std::to_string( port ) + " (of " + std::to_string( from ) + " to "
                      + std::to_string( from + count - 1 ) + ") is held by another run on this machine (" + path + ")";
            return false;
        }
        M_fds.push_back( fd );
    }
    return true;
}

bool
PortLease::takeFree( const int count )
{
    std::random_device seed;
    std::mt19937 engine( seed() );
    // Needs count <= 12767, or the bounds cross. With count 3, first is at most 32764.
    std::uniform_int_distribution< int > pick( 20000, 32767 - count );
    for ( int attempt = 0; attempt < 200; ++attempt )
    {
        const int first = pick( engine );
        if ( ! take( first, count ) ) continue;
        bool free = true;
        // Tested with the locks already held, to catch programs that use no lease.
        for ( const int port : M_ports ) free = free && udpPortFree( port );
        if ( free ) return true;
        release();
    }
    // Replaces the message left by the last failed take().
    M_error = "no " + std::to_string( count ) + " free UDP ports found from 20000 to 32767";
    return false;
}

} // namespace vesk
