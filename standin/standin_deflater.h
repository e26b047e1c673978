// -*-c++-*-

/*!
  \file standin_deflater.h
  \brief The compressed direction of the stand-in's traffic with its
  trainer: one zlib deflate stream.
*/

#ifndef STANDIN_DEFLATER_H
#define STANDIN_DEFLATER_H

#include <memory>
#include <string>

namespace standin {

//! one zlib deflate stream; every message ends on a sync flush
class Deflater {
private:
    struct Impl;
    std::unique_ptr< Impl > M_impl;

public:
    explicit Deflater( int level );
    ~Deflater();
    bool compress( const std::string & in, std::string & out );
};

} // namespace standin

#endif
