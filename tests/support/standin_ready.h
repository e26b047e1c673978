// The stand-in's ready line, "standin: trainer port N" (with a player port
// also "standin: player port N"), read from its output.  Header only: the
// benchmarks use it too.

#ifndef VESK_TESTS_SUPPORT_STANDIN_READY_H
#define VESK_TESTS_SUPPORT_STANDIN_READY_H

#include <cstdlib>
#include <string>

namespace vesk_test {

/*!
  \brief the port of the stand-in's ready line "standin: KIND port N" in
  its output, a line of its own
  \param kind "trainer" or "player"
  \return N, or 0 while that line is not all there (its newline included)
*/
inline int
standinPort( const std::string & output, const std::string & kind = "trainer" )
{
    const std::string words = "standin: " + kind + " port ";
    for ( std::string::size_type at = output.find( words ); at != std::string::npos; at = output.find( words, at + 1 ) )
    {
        if ( at > 0 && output[at - 1] != '\n' ) continue;
        const std::string::size_type digits = at + words.size();
        const std::string::size_type end = output.find_first_not_of( "0123456789", digits );
        if ( end == std::string::npos ) return 0; // the rest is still to come
        if ( end == digits || output[end] != '\n' ) continue;
        return std::atoi( output.c_str() + digits );
    }
    return 0;
}

} // namespace vesk_test

#endif
