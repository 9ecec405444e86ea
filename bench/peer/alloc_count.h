#pragma once
// Heap allocations made by the whole process so far.
#include <cstdint>

namespace peer {

struct AllocCounts {
  uint64_t mallocs = 0;  // every allocation: malloc, calloc, realloc, aligned ones and operator new
  uint64_t news = 0;     // operator new alone
};
AllocCounts allocCounts();

}  // namespace peer
