// -*-c++-*-

/*!
  \file line_file.h
  \brief Files of lines, what the results file and the trajectories
  file share: written as they come, each line flushed, and read back.
  Not installed: no public header includes it.
*/

#ifndef VESK_INTERNAL_LINE_FILE_H
#define VESK_INTERNAL_LINE_FILE_H

#include <fstream>
#include <iosfwd>
#include <string>

namespace vesk {

namespace internal {

/*!
  \brief writes text (a whole line with its end) to os and flushes it, so
  that a full disk shows at once
  \return false with errno's reason in *error_number (0: none given)
*/
bool writeFlushed( std::ostream & os, const std::string & text, int * error_number );

/*!
  \brief after reading the lines of is: when the stream failed (an input
  error, not the end of the input: what follows is lost) writes "name:
  ***ERROR*** reading failed after line N: reason" to error.  Call it
  right after the reading, while errno still tells why.
  \return true when the stream failed
*/
bool readingFailed( std::istream & is, const std::string & name, long line_no, std::ostream & error );

} // namespace internal

/*!
  \class LineFile
  \brief a file opened (and emptied) once, written line by line with each
  line flushed, so that a full disk shows at the line that did not fit.

  The first failure, of the opening, of a write or of the final close, is
  kept: error() tells it with the path and the reason.
*/
class LineFile {
private:
    std::ofstream M_stream;
    std::string M_path;
    std::string M_error;    //!< the first failure, with the path and the reason
    int M_error_number = 0; //!< its errno (0 when not known)
    bool M_closed = false;

public:
    //! opens the file; error() tells why it was not (and errno is left as the failed open set it)
    explicit LineFile( const std::string & path );

    LineFile( const LineFile & ) = delete;
    LineFile & operator=( const LineFile & ) = delete;

    //! for writers of their own that flush what they write
    std::ofstream & stream() { return M_stream; }

    //! false when the file could not be opened, or once it is closed
    bool isOpen() const { return M_stream.is_open(); }
    const std::string & path() const { return M_path; }

    //! writes text (whole lines with their ends) and flushes; false when that failed
    bool writeFlushed( const std::string & text );

    /*!
      \brief flushes (unless told not to, or a write failed) and closes
      the file, once
      \return false when anything failed, now or before
    */
    bool close( bool flush = true );

    /*!
      \brief for a destructor: closes the file unless that was done, and
      writes "episode: ***ERROR*** " what, then the failure, on the
      standard error stream when the close failed and nothing had failed
      before (the caller saw every write succeed: this failure is news)
    */
    void closeAtEnd( const char * what );

    //! keeps the failure unless one came before: "what [path]: reason"
    void setError( const char * what, int error_number );

    //! the first failure: "cannot open [path]: reason", "cannot write [path]: reason"; empty when none
    const std::string & error() const { return M_error; }
    //! the errno of that failure (0: none, or not known)
    int errorNumber() const { return M_error_number; }
};

} // namespace vesk

#endif
