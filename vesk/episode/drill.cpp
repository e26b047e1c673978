// -*-c++-*-

/*!
  \file drill.cpp
  \brief A drill: setup, outcomes and cycle limit.
*/

#include "drill.h"

namespace vesk {

Drill::Drill( std::string name, const long cycle_limit )
    : M_name( std::move( name ) ),
      M_cycle_limit( cycle_limit )
{ }

Drill::~Drill() = default;

OutcomeTest &
Drill::addOutcome( std::unique_ptr< OutcomeTest > test )
{
    M_tests.push_back( std::move( test ) );
    return *M_tests.back();
}

} // namespace vesk
