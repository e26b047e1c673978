// -*-c++-*-

/*!
  \file standin_random.h
  \brief The seeded random source of the stand-in server: every fault and
  every generated player type comes from it, so a run repeats exactly for
  the same seed.
*/

#ifndef STANDIN_RANDOM_H
#define STANDIN_RANDOM_H

#include <cstdint>
#include <random>

namespace standin {

class Random {
private:
    std::mt19937 M_engine;

public:
    explicit Random( std::uint32_t seed )
        : M_engine( seed )
    { }

    //! uniform in [0, 1), built from one 32-bit draw (the same on every platform)
    double uniform() { return static_cast< double >( M_engine() ) / 4294967296.0; }

    //! uniform in [lo, hi)
    double uniform( const double lo, const double hi ) { return lo + uniform() * ( hi - lo ); }

    //! true with probability p (never for p <= 0, always for p >= 1)
    bool chance( const double p )
    {
        if ( ! ( p > 0.0 ) ) return false;
        return uniform() < p;
    }

    //! uniform integer in [0, n); 0 when n <= 0
    int below( const int n )
    {
        if ( n <= 0 ) return 0;
        return static_cast< int >( uniform() * n ) % n;
    }
};

} // namespace standin

#endif
