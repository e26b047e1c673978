// -*-c++-*-

// Counts every heap allocation of the process, for the tests and the
// benchmarks that tell that their work allocates nothing: include this
// header in exactly one source file of a program (it defines the
// replacement operator new and delete, and vesk_test::allocation_count).

#ifndef VESK_TESTS_SUPPORT_COUNTING_NEW_H
#define VESK_TESTS_SUPPORT_COUNTING_NEW_H

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace vesk_test {

//! heap allocations since program start (every operator new of the process)
std::size_t allocation_count();

} // namespace vesk_test

// The replacements pair operator new with malloc and operator delete with
// free, which GCC cannot see through once they are inlined into the same
// function.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic< std::size_t > g_allocations( 0 );
}

void *
operator new( std::size_t size )
{
    g_allocations.fetch_add( 1, std::memory_order_relaxed );
    if ( void * p = std::malloc( size ? size : 1 ) ) return p;
    throw std::bad_alloc();
}

void
operator delete( void * p ) noexcept
{
    std::free( p );
}
void
operator delete( void * p, std::size_t ) noexcept
{
    std::free( p );
}

std::size_t
vesk_test::allocation_count()
{
    return g_allocations.load( std::memory_order_relaxed );
}

#endif
