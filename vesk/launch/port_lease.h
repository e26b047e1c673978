// -*-c++-*-

/*!
  \file port_lease.h
  \brief UDP ports for a server of one's own that no other run on this
  machine takes meanwhile.
*/

#ifndef VESK_LAUNCH_PORT_LEASE_H
#define VESK_LAUNCH_PORT_LEASE_H

#include <string>
#include <vector>

namespace vesk {

/*!
  \class PortLease
  \brief consecutive UDP ports held for a server: each one has a lock file
  (/tmp/vesk-ports-UID/PORT.lock, locked with flock) while the lease
  lives, so that no other lease, of this process or another, takes it.

  A lease does not bind the ports (the server does): a program that uses
  no lease can still take one, and then the server's bind fails.  The lock
  files are closed on exec: a child never holds them.
*/
class PortLease {
private:
    std::vector< int > M_ports;
    std::vector< int > M_fds; //!< the locked files
    std::string M_error;

public:
    PortLease() = default;
    ~PortLease();

    PortLease( const PortLease & ) = delete;
    PortLease & operator=( const PortLease & ) = delete;

    /*!
      \brief takes `count` consecutive ports that no other lease holds and
      that can be bound on every address at this moment, drawn at random
      from 20000 to 32767 (below the ports the system hands out to clients)
      \return false with error() when none were found
    */
    bool takeFree( int count );

    /*!
      \brief takes the ports first .. first + count - 1
      \return false with error() when another lease holds one
    */
    bool take( int first, int count );

    //! gives the ports back
    void release();

    //! the first port; 0 without a lease
    int first() const { return M_ports.empty() ? 0 : M_ports.front(); }
    const std::vector< int > & ports() const { return M_ports; }
    const std::string & error() const { return M_error; }
};

} // namespace vesk

#endif
