// -*-c++-*-

/*!
  \file process_table.h
  \brief The processes of this machine as Linux shows them in /proc:
  who is whose parent, in which session, and which UDP ports they hold.
*/

#ifndef VESK_LAUNCH_PROCESS_TABLE_H
#define VESK_LAUNCH_PROCESS_TABLE_H

#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

namespace vesk {

/*!
  \struct ProcessEntry
  \brief one process of /proc/PID/stat
*/
struct ProcessEntry {
    pid_t pid = 0;
    pid_t ppid = 0;    //!< its parent
    pid_t pgrp = 0;    //!< its process group
    pid_t session = 0; //!< its session
    char state = '?';  //!< R, S, D, T, Z (a zombie: ended, not yet reaped), ...

    //! true unless it has ended (a zombie waits for its parent only)
    bool alive() const { return state != 'Z' && state != 'X' && state != 'x'; }
};

/*!
  \brief every process /proc shows now (a process that ends while the table
  is read may be missing or still there)
*/
std::vector< ProcessEntry > readProcessTable();

/*!
  \brief the processes of a table that descend from the roots or belong to
  one of the sessions, with the roots themselves: the closure under "is a
  child of"
  \param table the processes (readProcessTable())
  \param roots processes whose descendants are wanted
  \param sessions sessions whose processes (and their descendants) are wanted
  \return their entries, zombies included
*/
std::vector< ProcessEntry > familyOf( const std::vector< ProcessEntry > & table,
                                      const std::set< pid_t > & roots,
                                      const std::set< pid_t > & sessions );

/*!
  \brief the UDP ports (IPv4 and IPv6) that sockets of the process hold,
  from its open files and /proc/net/udp; empty when it is gone or its
  files cannot be read
*/
std::set< int > udpPortsOf( pid_t pid );

} // namespace vesk

#endif
