// -*-c++-*-

/*!
  \file episode_record.cpp
  \brief What one episode gave.
*/

#include "episode_record.h"

#include <cmath>

namespace vesk {

const EpisodeValue *
EpisodeRecord::find( const std::string_view name ) const
{
    for ( const EpisodeValue & v : values )
    {
        if ( v.name == name ) return &v;
    }
    return nullptr;
}

bool
EpisodeRecord::ballLeft() const
{
    return std::isfinite( ball_out.x ) && std::isfinite( ball_out.y );
}

} // namespace vesk
