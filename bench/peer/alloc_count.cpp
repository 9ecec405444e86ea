// Counts every heap allocation of the process: the C allocator's entry points are wrapped (glibc's own are
// reached through their __libc_ names), so Bullet's and SQLite's allocations count as much as the engine's
// `new`. operator new is replaced too and counted on its own.
#include "peer/alloc_count.h"

#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

extern "C" {
// No public header declares these, so they are declared by hand. Calling them skips the counting
// wrappers below, which keeps one request from being counted twice.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
std::atomic<uint64_t> mallocs{0};
std::atomic<uint64_t> news{0};

// The noted call stacks: fixed room, so noting takes nothing from the heap.
constexpr int kStacks = 64, kDepth = 24;
std::atomic<bool> noting{false};
// Set while this thread is inside backtrace. An allocation made there comes back through countOne,
// and without the flag noteStack would call itself again.
thread_local bool inNote = false;
// Slot i of these three arrays describes one distinct stack. Only the first stackCount slots are
// filled, and a filled slot is never moved or reused.
void* stackFrames[kStacks][kDepth];
int stackDepths[kStacks];
uint64_t stackCounts[kStacks];
int stackCount = 0;
uint64_t unnoted = 0;  // allocations whose stack found no room
// What markAllocationStacks kept.
uint64_t markedCounts[kStacks];
int markedCount = 0;
uint64_t markedUnnoted = 0;

void noteStack() {
  if (inNote) return;
  inNote = true;
  void* frames[kDepth];
  // Deeper stacks are cut to kDepth frames, so two that differ only further out share one slot.
  const int depth = backtrace(frames, kDepth);
  int i = 0;
  // Depth is compared first, so std::equal reads only frames that were filled in. Ending with i
  // equal to stackCount means the stack is new.
  while (i < stackCount && !(stackDepths[i] == depth && std::equal(frames, frames + depth, stackFrames[i])))
    ++i;
  if (i < stackCount) {
    ++stackCounts[i];
  } else if (stackCount < kStacks) {
    std::copy(frames, frames + depth, stackFrames[i]);
    stackDepths[i] = depth;
    stackCounts[i] = 1;
    ++stackCount;
  } else {
    ++unnoted;
  }
  inNote = false;
}

void countOne() {
  mallocs.fetch_add(1, std::memory_order_relaxed);
  if (noting.load(std::memory_order_relaxed)) noteStack();
}

// Does not count: its callers have done so already. Zero bytes become one because operator new
// must return a non-null pointer even then, which malloc(0) does not promise.
void* counted(size_t n) {
  void* p = __libc_malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

// Unlike counted, this does the counting itself, so the operators that forward here must not.
void* countedAligned(size_t n, std::align_val_t a) {
  countOne();
  news.fetch_add(1, std::memory_order_relaxed);
  void* p = __libc_memalign(static_cast<size_t>(a), n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
}  // namespace

namespace peer {
AllocCounts allocCounts() {
  return {mallocs.load(std::memory_order_relaxed), news.load(std::memory_order_relaxed)};
}

void noteAllocationStacks(bool on) {
  if (on) {
    void* warm[1];
    // Keeps the warm-up's own allocations out of the stack table. They still raise the totals, so
    // take a baseline count after this call.
    inNote = true;
    backtrace(warm, 1);  // its first call loads the unwinder, which allocates
    inNote = false;
  }
  noting = on;
}

// Copies counts alone: the frames stay valid in their slots, so markedCounts[i] still belongs to
// stackFrames[i].
void markAllocationStacks() {
  std::copy(stackCounts, stackCounts + stackCount, markedCounts);
  markedCount = stackCount;
  markedUnnoted = unnoted;
}

void printAllocationStacks(FILE* out) {
  int order[kStacks];
  for (int i = 0; i < markedCount; ++i) order[i] = i;
  // Sorts slot numbers rather than counts, since the number is also needed to find the frames.
  std::sort(order, order + markedCount, [](int a, int b) { return markedCounts[a] > markedCounts[b]; });
  std::fflush(out);
  for (int k = 0; k < markedCount; ++k) {
    const int i = order[k];
    std::fprintf(out, "%llu allocations from:\n", static_cast<unsigned long long>(markedCounts[i]));
    // backtrace_symbols_fd writes straight to the descriptor, past the FILE buffer. Without this
    // flush the heading could appear after its frames.
    std::fflush(out);
    backtrace_symbols_fd(stackFrames[i], stackDepths[i], fileno(out));
  }
  if (markedUnnoted)
    std::fprintf(out, "%llu allocations from other stacks\n", static_cast<unsigned long long>(markedUnnoted));
  std::fflush(out);
}
}  // namespace peer

extern "C" {
void* malloc(size_t n) {
  countOne();
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  countOne();
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
  // Counts one for each call, even if the block grows in place.
  countOne();
  return __libc_realloc(p, n);
}
void* memalign(size_t alignment, size_t n) {
  countOne();
  return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
  countOne();
  return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
  countOne();
  void* p = __libc_memalign(alignment, n);
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}
// Blocks come from the __libc_ allocators, so they go back the same way. Frees are not counted.
void free(void* p) {
  __libc_free(p);
}
}

void* operator new(size_t n) {
  countOne();
  news.fetch_add(1, std::memory_order_relaxed);
  // Goes on to __libc_malloc, not malloc, so a single `new int` adds one to mallocs and one to
  // news.
  return counted(n);
}
void* operator new[](size_t n) {
  countOne();
  news.fetch_add(1, std::memory_order_relaxed);
  return counted(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  countOne();
  news.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  countOne();
  news.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n ? n : 1);
}
void* operator new(size_t n, std::align_val_t a) {
  return countedAligned(n, a);
}
void* operator new[](size_t n, std::align_val_t a) {
  return countedAligned(n, a);
}
void operator delete(void* p) noexcept {
  __libc_free(p);
}
void operator delete[](void* p) noexcept {
  __libc_free(p);
}
void operator delete(void* p, size_t) noexcept {
  __libc_free(p);
}
void operator delete[](void* p, size_t) noexcept {
  __libc_free(p);
}
// Memory from glibc's memalign is released by plain free, so the alignment and size arguments can
// be ignored.
void operator delete(void* p, std::align_val_t) noexcept {
  __libc_free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  __libc_free(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
  __libc_free(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
  __libc_free(p);
}
