// Bullet's memory: its every allocation goes through btAlignedAlloc, and the small ones come and go with the
// simulation (the broadphase's tree nodes as proxies move between its trees, a pair's collision algorithm and
// its arrays, islands' and the solver's lists). Those are kept here on free lists by size once freed, so a
// running scene takes them back from the lists instead of from the C heap; larger blocks, and those asked for
// with more than 16-byte alignment, go to the C heap each.
//
// Installed by a static initialiser, before any Bullet object exists: a block must be freed by the allocator
// that made it. Address sanitizer builds leave Bullet on the C heap, so that they still see its misuse.
#include <LinearMath/btAlignedAllocator.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace {

constexpr size_t kGranule = 16;    // block sizes are multiples of this, blocks aligned to it
constexpr size_t kHeader = 16;     // in front of each block: its size class, or how to free a heap block
constexpr size_t kLargest = 1024;  // the largest block kept on a free list
constexpr size_t kClasses = kLargest / kGranule;
constexpr size_t kChunk = 64 * 1024;  // small blocks are cut from chunks of this size

struct Header {
  uint32_t sizeClass;  // 1..kClasses; 0 for a block of its own on the C heap
  uint32_t offset;     // that block: from where the C heap's allocation starts to the block
};
static_assert(sizeof(Header) <= kHeader);

struct FreeBlock {
  FreeBlock* next;
};

struct Pool {
  std::mutex mutex;
  FreeBlock* free[kClasses + 1] = {};
  char* cursor = nullptr;  // the rest of the chunk being cut
  char* end = nullptr;
};

// Never destroyed: Bullet objects held by other static objects may be freed after this file's statics are.
Pool& pool() {
  static Pool* p = new Pool;
  return *p;
}

Header* headerOf(void* block) {
  return reinterpret_cast<Header*>(static_cast<char*>(block) - kHeader);
}

void* heapBlock(size_t size, size_t alignment) {
  const size_t a = alignment > kHeader ? alignment : kHeader;
  const size_t total = (a + size + a - 1) / a * a;
  char* raw = static_cast<char*>(std::aligned_alloc(a, total));
  if (!raw) return nullptr;
  void* block = raw + a;
  *headerOf(block) = Header{0, static_cast<uint32_t>(a)};
  return block;
}

[[maybe_unused]] void* allocate(size_t size, int alignment) {
  const size_t sizeClass = size == 0 ? 1 : (size + kGranule - 1) / kGranule;
  if (sizeClass > kClasses || alignment > static_cast<int>(kGranule))
    return heapBlock(size, static_cast<size_t>(alignment));
  Pool& p = pool();
  std::lock_guard<std::mutex> lock(p.mutex);
  if (FreeBlock* b = p.free[sizeClass]) {
    p.free[sizeClass] = b->next;
    return b;
  }
  const size_t need = kHeader + sizeClass * kGranule;
  if (static_cast<size_t>(p.end - p.cursor) < need) {
    // The rest of the old chunk (less than one block) is left unused.
    char* chunk = static_cast<char*>(std::aligned_alloc(kGranule, kChunk));
    if (!chunk) return nullptr;
    p.cursor = chunk;
    p.end = chunk + kChunk;
  }
  void* block = p.cursor + kHeader;
  p.cursor += need;
  *headerOf(block) = Header{static_cast<uint32_t>(sizeClass), 0};
  return block;
}

[[maybe_unused]] void release(void* block) {
  if (!block) return;
  const Header h = *headerOf(block);
  if (h.sizeClass == 0) {
    std::free(static_cast<char*>(block) - h.offset);
    return;
  }
  Pool& p = pool();
  std::lock_guard<std::mutex> lock(p.mutex);
  auto* b = static_cast<FreeBlock*>(block);
  b->next = p.free[h.sizeClass];
  p.free[h.sizeClass] = b;
}

#if defined(__SANITIZE_ADDRESS__)
#define BARRICADE_BULLET_ON_THE_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BARRICADE_BULLET_ON_THE_HEAP 1
#endif
#endif

#ifndef BARRICADE_BULLET_ON_THE_HEAP
const bool installed = [] {
  btAlignedAllocSetCustomAligned(&allocate, &release);
  return true;
}();
#endif

}  // namespace
