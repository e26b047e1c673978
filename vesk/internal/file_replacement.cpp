// -*-c++-*-

/*!
  \file file_replacement.cpp
  \brief A file written whole or not at all.
*/

#include "file_replacement.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {

// Sends a file's new contents to a temporary file beside the target and renames it into place, so
// readers of the path see the old contents or the complete new ones. The constructor picks the
// write path and creates the temporary, the caller writes there, and commit() must follow once the
// writer's stream is closed. A failure, or destruction without a commit, unlinks the temporary and
// leaves the target as it was. Devices and FIFOs are written directly, without that guarantee.
// writeWholeFile() runs the whole sequence.
FileReplacement::FileReplacement( const std::string & path )
    : M_path( path ),
      M_target( path )
{
    if ( path.empty() )
    {
        setError( ENOENT );
        return;
    }

    struct stat st;
    if ( ::stat( path.c_str(), &st ) == 0 )
    {
        if ( S_ISDIR( st.st_mode ) )
        {
            setError( EISDIR );
            return;
        }
        if ( ! S_ISREG( st.st_mode ) )
        {
            // a device or a FIFO: nothing to replace, it is written to
            M_write_path = path;
            return;
        }
        // stat() followed the link, so lstat() is needed to see it; renaming onto the resolved
        // path replaces the file behind the link and keeps the link itself.
        struct stat link;
        if ( ::lstat( path.c_str(), &link ) == 0 && S_ISLNK( link.st_mode ) )
        {
            char resolved[PATH_MAX];
            if ( ! ::realpath( path.c_str(), resolved ) )
            {
                setError( errno );
                return;
            }
            M_target = resolved;
        }
    }
    else if ( errno != ENOENT )
    {
        setError( errno );
        return;
    }

    // The temporary shares the target's directory because rename() cannot cross file systems. For
    // "out/a.json", dir is "out/" and base "a.json", giving "out/.a.json.PID.0.tmp" for serial 0;
    // without a slash dir stays empty.
    const std::string::size_type slash = M_target.rfind( '/' );
    const std::string dir = ( slash == std::string::npos ? std::string() : M_target.substr( 0, slash + 1 ) );
    const std::string base = ( slash == std::string::npos ? M_target : M_target.substr( slash + 1 ) );

    // a hidden name that no other writer of the same file uses
    static std::atomic< unsigned > s_serial( 0 );
    for ( int attempt = 0; attempt < 100; ++attempt )
    {
        const std::string temp =
            dir + "." + base + "." + std::to_string( ::getpid() ) + "." + std::to_string( s_serial++ ) + ".tmp";
        // O_EXCL makes an existing name fail with EEXIST instead of opening it, and the loop then
        // tries the next serial.
        const int fd = ::open( temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666 );
        if ( fd < 0 )
        {
            if ( errno == EEXIST ) continue;
            setError( errno );
            return;
        }
        M_write_path = temp;
        M_temporary = true;
        struct stat old;
        if ( ::stat( M_target.c_str(), &old ) == 0 )
        {
            // the new file keeps the old one's permissions
            if ( ::fchmod( fd, old.st_mode & 07777 ) != 0 )
            {
                // not worth failing for: the file is still written
            }
        }
        ::close( fd );
        return;
    }
    setError( EEXIST );
}

FileReplacement::~FileReplacement()
{
    if ( ! M_committed )
    {
        removeTemporary();
    }
}

bool
FileReplacement::commit()
{
    if ( ! isOpen() )
    {
        removeTemporary();
        return false;
    }
    if ( M_temporary && ::rename( M_write_path.c_str(), M_target.c_str() ) != 0 )
    {
        setError( errno );
        removeTemporary();
        return false;
    }
    // Keeps the destructor from unlinking the temporary name after the rename.
    M_committed = true;
    return true;
}

void
FileReplacement::fail( const int error_number )
{
    setError( error_number );
    removeTemporary();
}

void
FileReplacement::setError( const int error_number )
{
    if ( ! M_error.empty() )
    {
        return; // the first failure tells
    }
    M_error_number = error_number;
    M_error =
        "cannot write [" + M_path + "]: " + ( error_number != 0 ? std::strerror( error_number ) : "write failed" );
}

void
FileReplacement::removeTemporary()
{
    if ( M_temporary )
    {
        ::unlink( M_write_path.c_str() );
        // Makes a repeated call do nothing, as when fail() is followed by the destructor.
        M_temporary = false;
    }
}

namespace internal {

bool
writeWholeFile( const std::string & path, const std::function< void( std::ostream & ) > & write, std::string * error )
{
    FileReplacement replacement( path );
    if ( replacement.isOpen() )
    {
        std::ofstream os( replacement.writePath(), std::ios::out | std::ios::trunc | std::ios::binary );
        if ( ! os.is_open() )
        {
            replacement.fail( errno );
        }
        else
        {
            // Cleared so that a stale errno is not reported as the reason; if it stays 0, the
            // message says "write failed".
            errno = 0;
            write( os );
            os.flush();
            if ( ! os )
            {
                replacement.fail( errno );
            }
            // Closing can fail too, so it is checked before the commit. After a failed write the
            // stream is still bad and fail() runs again, but setError() keeps the first reason.
            errno = 0;
            os.close();
            if ( ! os )
            {
                replacement.fail( errno );
            }
        }
        // The result can be ignored, since a failed rename is recorded in error(), read next.
        replacement.commit();
    }
    if ( ! replacement.error().empty() )
    {
        if ( error ) *error = replacement.error();
        return false;
    }
    return true;
}

} // namespace internal

} // namespace vesk
