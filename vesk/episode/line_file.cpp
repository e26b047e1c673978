// -*-c++-*-

/*!
  \file line_file.cpp
  \brief a file of an episode run's lines
*/

#include <vesk/episode/line_file.h>

#include "text_format.h"

#include <cerrno>
#include <iostream>

namespace vesk {

// Holds one output stream open across many writes and remembers the first failure of opening,
// writing or closing. writeFlushed() reports on its own text, while close() reports on the file's
// whole life, so a later success does not hide an earlier error.
LineFile::LineFile( const std::string & path )
    : M_path( path )
{
    errno = 0;
    M_stream.open( path, std::ios::out | std::ios::trunc | std::ios::binary );
    if ( ! M_stream.is_open() )
    {
        // Saved at once, because building the message may change errno.
        const int err = errno;
        setError( "cannot open", err );
        errno = err; // for callers that read it
    }
}

bool
LineFile::writeFlushed( const std::string & text )
{
    int error_number = 0;
    if ( ! episode_text::writeFlushed( M_stream, text, &error_number ) )
    {
        setError( "cannot write", error_number );
        return false;
    }
    return true;
}

bool
LineFile::close( const bool flush )
{
    if ( ! M_closed && M_stream.is_open() )
    {
        // Set before closing, so a repeated call skips the stream and just returns the stored
        // result.
        M_closed = true;
        int error_number = 0;
        if ( ! episode_text::closeFlushed( M_stream, flush && M_error.empty(), &error_number ) )
        {
            setError( "cannot write", error_number );
        }
    }
    return M_error.empty();
}

void
LineFile::closeAtEnd( const char * what )
{
    if ( M_closed || ! M_stream.is_open() )
    {
        return;
    }
    // Sampled before close(), whose false also covers older failures; otherwise an earlier write
    // error would be printed here as new.
    const bool failed_before = ! M_error.empty();
    if ( ! close() && ! failed_before )
    {
        std::cerr << "episode: ***ERROR*** " << what << M_error << std::endl;
    }
}

void
LineFile::setError( const char * what,
                    const int error_number )
{
    if ( ! M_error.empty() )
    {
        return; // the first failure tells
    }
    M_error_number = error_number;
    M_error = episode_text::fileError( what, M_path, error_number );
}

} // namespace vesk
