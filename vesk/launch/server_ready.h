// -*-c++-*-

/*!
  \file server_ready.h
  \brief When a server started as a child is ready: the stand-in's ready
  line, and a UDP port that answers; and whether a port is free for one.
*/

#ifndef VESK_LAUNCH_SERVER_READY_H
#define VESK_LAUNCH_SERVER_READY_H

#include <string>

namespace vesk {

/*!
  \brief the port of the stand-in's ready line "standin: KIND port N" in
  its output, a line of its own
  \param output what the stand-in wrote so far
  \param kind "trainer" or "player"
  \return N, or 0 while that line is not all there (its newline included)
*/
int standinPort( const std::string & output, const std::string & kind = "trainer" );

/*!
  \brief whether something answers a datagram to port of 127.0.0.1 within
  wait_msec: rcssserver answers any text on its online coach port (with an
  error), and changes nothing for it
*/
bool udpPortAnswers( int port, int wait_msec );

//! whether a UDP socket can take the port on every address now
bool udpPortFree( int port );

} // namespace vesk

#endif
