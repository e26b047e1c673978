// -*-c++-*-

/*!
  \file line_file.cpp
  \brief A file of lines written as they come, each flushed.
*/

#include "line_file.h"

#include <cerrno>
#include <cstring>
#include <iostream>

namespace vesk {

namespace internal {

bool
writeFlushed( std::ostream & os, const std::string & text, int * error_number )
{
    errno = 0;
    if ( os )
    {
        os.write( text.data(), static_cast< std::streamsize >( text.size() ) );
    }
    if ( os )
    {
        // a full disk shows here, when the text leaves the stream's buffer
        os.flush();
    }
    if ( ! os )
    {
        *error_number = errno;
        return false;
    }
    return true;
}

bool
readingFailed( std::istream & is, const std::string & name, const long line_no, std::ostream & error )
{
    const int err = errno;
    if ( ! is.bad() )
    {
        return false;
    }
    error << name << ": ***ERROR*** reading failed after line " << line_no;
    if ( err != 0 ) error << ": " << std::strerror( err );
    error << std::endl;
    return true;
}

} // namespace internal

namespace {

/*!
  flushes file (unless told not to: it has failed already) and closes it;
  false with errno's reason for the first step that failed in
  *error_number (0: none given)
*/
bool
close_flushed( std::ofstream & file, const bool flush, int * error_number )
{
    errno = 0;
    if ( flush )
    {
        file.flush();
    }
    const int flush_errno = errno;
    const bool flushed = static_cast< bool >( file );
    errno = 0;
    file.close();
    const int close_errno = errno;
    if ( flushed && file )
    {
        return true;
    }
    *error_number = ( ! flushed ? flush_errno : close_errno );
    return false;
}

} // namespace

LineFile::LineFile( const std::string & path )
    : M_path( path )
{
    errno = 0;
    M_stream.open( path, std::ios::out | std::ios::trunc | std::ios::binary );
    if ( ! M_stream.is_open() )
    {
        const int err = errno;
        setError( "cannot open", err );
        errno = err; // for callers that read it
    }
}

bool
LineFile::writeFlushed( const std::string & text )
{
    int error_number = 0;
    if ( ! internal::writeFlushed( M_stream, text, &error_number ) )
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
        M_closed = true;
        int error_number = 0;
        if ( ! close_flushed( M_stream, flush && M_error.empty(), &error_number ) )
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
    const bool failed_before = ! M_error.empty();
    if ( ! close() && ! failed_before )
    {
        std::cerr << "episode: ***ERROR*** " << what << M_error << std::endl;
    }
}

void
LineFile::setError( const char * what, const int error_number )
{
    if ( ! M_error.empty() )
    {
        return; // the first failure tells
    }
    M_error_number = error_number;
    // "what [path]: reason", the reason strerror's for the error number
    M_error = std::string( what ) + " [" + M_path
              + "]: " + ( error_number != 0 ? std::strerror( error_number ) : "the stream failed" );
}

} // namespace vesk
