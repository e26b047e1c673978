// -*-c++-*-

/*!
  \file penalty_drill.cpp
  \brief The penalty drill as a program (see penalty_drill.h).
*/

#include "penalty_drill.h"

int
main( int argc, char ** argv )
{
    penalty::PenaltyDrill drill;
    vesk::EpisodeTrainer trainer( drill );
    return vesk::runEpisodes( trainer, argc, argv );
}
