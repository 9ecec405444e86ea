// Counts every heap allocation of the process: the C allocator's entry points are wrapped (glibc's own are
// reached through their __libc_ names), so Bullet's and SQLite's allocations count as much as the engine's
// `new`. operator new is replaced too and counted on its own.
#include "peer/alloc_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

extern "C" {
// Declared by hand because the wrappers below must reach glibc's heap directly; calling malloc
// from inside malloc would recurse without end.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
// Relaxed order is enough: these are plain running totals, and no other data is published through
// them.
std::atomic<uint64_t> mallocs{0};
std::atomic<uint64_t> news{0};

// Leaves the counting to operator new, which has already done it. Taking memory from __libc_malloc
// rather than malloc keeps one `new` from adding two to mallocs. A size of 0 becomes 1, so null
// can only mean failure.
void* counted(size_t n) {
  void* p = __libc_malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

// Unlike counted(), this does its own counting, so the aligned operators must not add to the
// totals again.
void* countedAligned(size_t n, std::align_val_t a) {
  mallocs.fetch_add(1, std::memory_order_relaxed);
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
}  // namespace peer

extern "C" {
void* malloc(size_t n) {
  mallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  mallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, size);
}
// One call adds one, whether the block moves, stays in place or the request fails.
void* realloc(void* p, size_t n) {
  mallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, n);
}
void* memalign(size_t alignment, size_t n) {
  mallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
  mallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_memalign(alignment, n);
}
// Failure is reported by the return value, and *out is then left as it was.
int posix_memalign(void** out, size_t alignment, size_t n) {
  mallocs.fetch_add(1, std::memory_order_relaxed);
  void* p = __libc_memalign(alignment, n);
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}
// Nothing is subtracted here: the totals only grow, so the difference of two snapshots gives
// allocations made, not blocks still live.
void free(void* p) {
  __libc_free(p);
}
}

void* operator new(size_t n) {
  mallocs.fetch_add(1, std::memory_order_relaxed);
  news.fetch_add(1, std::memory_order_relaxed);
  return counted(n);
}
void* operator new[](size_t n) {
  mallocs.fetch_add(1, std::memory_order_relaxed);
  news.fetch_add(1, std::memory_order_relaxed);
  return counted(n);
}
// Calls __libc_malloc itself because counted() throws on failure, and an exception leaving a
// noexcept function would end the process. Here the caller gets null.
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  mallocs.fetch_add(1, std::memory_order_relaxed);
  news.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  mallocs.fetch_add(1, std::memory_order_relaxed);
  news.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n ? n : 1);
}
void* operator new(size_t n, std::align_val_t a) {
  return countedAligned(n, a);
}
void* operator new[](size_t n, std::align_val_t a) {
  return countedAligned(n, a);
}
// Every form of new above, the aligned ones included, takes its block from glibc's heap, so each
// delete can hand it to __libc_free and ignore size and alignment.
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
