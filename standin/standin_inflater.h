// -*-c++-*-

/*!
  \file standin_inflater.h
  \brief The compressed commands of the stand-in's trainer: one zlib
  inflate stream.
*/

#ifndef STANDIN_INFLATER_H
#define STANDIN_INFLATER_H

#include <cstddef>
#include <memory>
#include <string>

namespace standin {

//! one zlib inflate stream
class Inflater {
private:
    struct Impl;
    std::unique_ptr< Impl > M_impl;

public:
    Inflater();
    ~Inflater();
    //! false for data that does not continue the stream
    bool decompress( const char * data, std::size_t size, std::string & out );
};

} // namespace standin

#endif
