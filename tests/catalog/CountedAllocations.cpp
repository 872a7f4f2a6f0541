#include "CountedAllocations.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <new>

namespace {
std::atomic<long> allocations{0};
}

long catalog_testing::CountedAllocations() noexcept { return allocations.load(); }

// The process heap rather than malloc: the compiler then does not pair these with free.
void* operator new(std::size_t size)
{
    ++allocations;
    if (void* memory = ::HeapAlloc(::GetProcessHeap(), 0, size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    if (memory)
        ::HeapFree(::GetProcessHeap(), 0, memory);
}

void operator delete(void* memory, std::size_t) noexcept { operator delete(memory); }
