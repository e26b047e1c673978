// -*-c++-*-

/*!
  \file process_table.cpp
  \brief The processes of this machine as Linux shows them in /proc.
*/

#include "process_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace vesk {

namespace {

//! the whole of a small file of /proc (read() in one go: they are made as they are read)
bool
read_small_file( const std::string & path, std::string & text )
{
    text.clear();
    const int fd = ::open( path.c_str(), O_RDONLY | O_CLOEXEC );
    if ( fd < 0 ) return false;
    char buf[4096];
    for ( ;; )
    {
        const ssize_t n = ::read( fd, buf, sizeof( buf ) );
        if ( n > 0 )
        {
            text.append( buf, static_cast< std::size_t >( n ) );
            continue;
        }
        if ( n < 0 && errno == EINTR ) continue;
        break;
    }
    ::close( fd );
    return true;
}

//! parses "PID (COMM) S PPID PGRP SESSION ..."; COMM may hold blanks and parentheses
bool
parse_stat( const std::string & text, ProcessEntry & e )
{
    const std::string::size_type close = text.rfind( ')' );
    if ( close == std::string::npos ) return false;
    e.pid = static_cast< pid_t >( std::atol( text.c_str() ) );
    long ppid = 0, pgrp = 0, session = 0;
    char state = '?';
    if ( std::sscanf( text.c_str() + close + 1, " %c %ld %ld %ld", &state, &ppid, &pgrp, &session ) != 4 )
    {
        return false;
    }
    e.state = state;
    e.ppid = static_cast< pid_t >( ppid );
    e.pgrp = static_cast< pid_t >( pgrp );
    e.session = static_cast< pid_t >( session );
    return e.pid > 0;
}

//! the socket inodes among the open files of a process
std::set< unsigned long >
socket_inodes( const pid_t pid )
{
    std::set< unsigned long > inodes;
    const std::string dir = "/proc/" + std::to_string( pid ) + "/fd";
    DIR * d = ::opendir( dir.c_str() );
    if ( ! d ) return inodes;
    while ( const dirent * entry = ::readdir( d ) )
    {
        if ( entry->d_name[0] == '.' ) continue;
        char target[128];
        const std::string link = dir + "/" + entry->d_name;
        const ssize_t n = ::readlink( link.c_str(), target, sizeof( target ) - 1 );
        if ( n <= 0 ) continue;
        target[n] = '\0';
        unsigned long inode = 0;
        if ( std::sscanf( target, "socket:[%lu]", &inode ) == 1 ) inodes.insert( inode );
    }
    ::closedir( d );
    return inodes;
}

//! local port -> inode of every socket of a /proc/net/udp table
void
read_udp_table( const std::string & path, std::multimap< unsigned long, int > & by_inode )
{
    std::string text;
    if ( ! read_small_file( path, text ) ) return;
    std::istringstream in( text );
    std::string line;
    std::getline( in, line ); // the heading
    while ( std::getline( in, line ) )
    {
        // "  sl  local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode"
        std::istringstream fields( line );
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
        unsigned long inode = 0;
        if ( ! ( fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout
                 >> inode ) )
        {
            continue;
        }
        const std::string::size_type colon = local.rfind( ':' );
        if ( colon == std::string::npos ) continue;
        by_inode.emplace( inode, static_cast< int >( std::strtol( local.c_str() + colon + 1, nullptr, 16 ) ) );
    }
}

} // namespace

std::vector< ProcessEntry >
readProcessTable()
{
    std::vector< ProcessEntry > table;
    DIR * d = ::opendir( "/proc" );
    if ( ! d ) return table;
    std::string text;
    while ( const dirent * entry = ::readdir( d ) )
    {
        if ( entry->d_name[0] < '0' || entry->d_name[0] > '9' ) continue;
        if ( ! read_small_file( std::string( "/proc/" ) + entry->d_name + "/stat", text ) ) continue;
        ProcessEntry e;
        if ( parse_stat( text, e ) ) table.push_back( e );
    }
    ::closedir( d );
    return table;
}

std::vector< ProcessEntry >
familyOf( const std::vector< ProcessEntry > & table,
          const std::set< pid_t > & roots,
          const std::set< pid_t > & sessions )
{
    std::set< pid_t > members;
    for ( const ProcessEntry & e : table )
    {
        if ( roots.count( e.pid ) || sessions.count( e.session ) ) members.insert( e.pid );
    }
    // the children of members, until no more come
    for ( bool grown = true; grown; )
    {
        grown = false;
        for ( const ProcessEntry & e : table )
        {
            if ( ! members.count( e.pid ) && members.count( e.ppid ) )
            {
                members.insert( e.pid );
                grown = true;
            }
        }
    }
    std::vector< ProcessEntry > family;
    for ( const ProcessEntry & e : table )
    {
        if ( members.count( e.pid ) ) family.push_back( e );
    }
    return family;
}

std::set< int >
udpPortsOf( const pid_t pid )
{
    std::set< int > ports;
    const std::set< unsigned long > inodes = socket_inodes( pid );
    if ( inodes.empty() ) return ports;
    std::multimap< unsigned long, int > by_inode;
    // the process's own view of the network (its namespace)
    const std::string net = "/proc/" + std::to_string( pid ) + "/net/";
    read_udp_table( net + "udp", by_inode );
    read_udp_table( net + "udp6", by_inode );
    for ( const auto & entry : by_inode )
    {
        if ( inodes.count( entry.first ) ) ports.insert( entry.second );
    }
    return ports;
}

} // namespace vesk
