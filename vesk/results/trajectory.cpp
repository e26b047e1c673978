// -*-c++-*-

/*!
  \file trajectory.cpp
  \brief What was seen of an episode, cycle by cycle.
*/

#include "trajectory.h"

#include <limits>

namespace vesk {

TrajectoryData::TrajectoryData()
    : ball_out( std::numeric_limits< double >::quiet_NaN(), std::numeric_limits< double >::quiet_NaN() )
{ }

} // namespace vesk
