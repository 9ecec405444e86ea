#pragma once
// Heap allocations made by the whole process so far, and on request where they were made.
#include <cstdint>
#include <cstdio>

namespace peer {

struct AllocCounts {
  uint64_t mallocs = 0;  // every allocation: malloc, calloc, realloc, aligned ones and operator new
  uint64_t news = 0;     // operator new alone
};
AllocCounts allocCounts();

// While on, each allocation's call stack is noted (the distinct ones, up to a fixed number, with a count).
void noteAllocationStacks(bool on);
// Keeps the stacks noted so far as the ones to print; later ones are left out unless marked again.
void markAllocationStacks();
// The marked stacks, most frequent first, as backtrace_symbols_fd writes them (addr2line resolves them).
void printAllocationStacks(FILE* out);

}  // namespace peer
