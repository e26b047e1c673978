// -*-c++-*-

/*!
  \file file_replacement.h
  \brief A file written whole or not at all: under a temporary name beside
  it, renamed into place once complete.  Not installed: no public header
  includes it.
*/

#ifndef VESK_INTERNAL_FILE_REPLACEMENT_H
#define VESK_INTERNAL_FILE_REPLACEMENT_H

#include <functional>
#include <iosfwd>
#include <string>

namespace vesk {

/*!
  \class FileReplacement
  \brief the new contents of a file, written under a temporary name in
  the same directory and renamed over the file by commit(), so that a
  reader sees the old file (or none) until the new one is complete.

  A path that names an existing file that is not a regular one (a device
  such as /dev/stdout, a FIFO) is written directly: it cannot be replaced.
  A symbolic link is followed: the file it points to is replaced.  A
  directory is an error.  The temporary file is removed unless committed.
*/
class FileReplacement {
private:
    std::string M_path;       //!< the file the caller named
    std::string M_target;     //!< the file that is replaced (the link's target for a link)
    std::string M_write_path; //!< where the contents go: the temporary file or the target itself
    std::string M_error;      //!< the first failure, with the path and the reason
    int M_error_number = 0;   //!< its errno
    bool M_temporary = false; //!< true: M_write_path is a temporary file of ours
    bool M_committed = false;

public:
    //! finds where to write and creates the temporary file (empty)
    explicit FileReplacement( const std::string & path );
    ~FileReplacement();

    FileReplacement( const FileReplacement & ) = delete;
    FileReplacement & operator=( const FileReplacement & ) = delete;

    //! false when there is nowhere to write (error() says why)
    bool isOpen() const { return M_error.empty() && ! M_write_path.empty(); }

    //! the path to write the contents to, closed again before commit()
    const std::string & writePath() const { return M_write_path; }
    const std::string & path() const { return M_path; }

    //! the first failure: "cannot write [path]: reason"; empty when none
    const std::string & error() const { return M_error; }
    //! the errno of that failure (0: none)
    int errorNumber() const { return M_error_number; }

    /*!
      \brief puts the written file in place of the old one
      \return false when it could not be (the temporary file is removed)
    */
    bool commit();

    /*!
      \brief records a failure of the caller's writing or closing: the
      file is then not put in place and the temporary one is removed
      \param error_number its errno; 0 when not known
    */
    void fail( int error_number );

private:
    void setError( int error_number );
    void removeTemporary();
};

namespace internal {

/*!
  \brief writes the file at path whole or not at all (a FileReplacement):
  write() gives the contents to the stream, and the file is put in place
  when the stream took them all
  \return false with the reason in *error (when error is given)
*/
bool
writeWholeFile( const std::string & path, const std::function< void( std::ostream & ) > & write, std::string * error );

} // namespace internal

} // namespace vesk

#endif
