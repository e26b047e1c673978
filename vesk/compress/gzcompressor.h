// -*-c++-*-

/*!
  \file gzcompressor.h
  \brief zlib streams for compressed server traffic.

  Every message is a zlib stream of its own, as the simulator server
  frames its compressed traffic in both directions: the zlib header, the
  deflated text and a sync flush, never finished. A message decodes on its
  own, whatever came before it.
*/

#ifndef VESK_COMPRESS_GZCOMPRESSOR_H
#define VESK_COMPRESS_GZCOMPRESSOR_H

#include <memory>
#include <string>

namespace vesk {

struct GZCompressorImpl;
struct GZDecompressorImpl;

/*!
  \class GZCompressor
  \brief deflates each message into a stream of its own.
*/
class GZCompressor {
private:
    std::unique_ptr< GZCompressorImpl > M_impl;

public:
    //! level above 9 is taken as 9
    explicit GZCompressor( const int level = 6 );
    ~GZCompressor();

    GZCompressor( const GZCompressor & ) = delete;
    GZCompressor & operator=( const GZCompressor & ) = delete;

    int setLevel( const int level );

    /*!
      \brief deflates len bytes of src, ending on a sync flush.
      \return the zlib code that ended the work: Z_BUF_ERROR (-5) after a
      complete message, Z_MEM_ERROR (-4) when no buffer could be had.
     */
    int compress( const char * src, const int len, std::string & dest );
};

/*!
  \class GZDecompressor
  \brief inflates each message as a stream of its own.
*/
class GZDecompressor {
private:
    std::unique_ptr< GZDecompressorImpl > M_impl;

public:
    GZDecompressor();
    ~GZDecompressor();

    GZDecompressor( const GZDecompressor & ) = delete;
    GZDecompressor & operator=( const GZDecompressor & ) = delete;

    /*!
      \brief inflates len bytes of src.
      \return Z_BUF_ERROR (-5) after a complete message, Z_STREAM_END (1)
      when the peer ended its stream, a negative code for damaged input
      (dest then holds what came out before the damage).
     */
    int decompress( const char * src, const int len, std::string & dest );
};

} // namespace vesk

#endif
