// Bullet's blocks as the physics world's allocator hands them out: aligned, apart from each other, and a
// freed small block handed out again instead of a new one from the heap.
#include <LinearMath/btAlignedAllocator.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

struct Request {
  size_t size;
  int alignment;
};

// Across the kept sizes and past them, and alignments past the kept blocks' 16 bytes.
const Request kRequests[] = {{0, 16},    {1, 16},    {15, 16},   {16, 16}, {17, 16},   {48, 16},  {1000, 16},
                             {1024, 16}, {1025, 16}, {5000, 16}, {24, 64}, {200, 128}, {3000, 64}};

TEST(BulletMemory, BlocksAreAlignedAndApart) {
  struct Live {
    unsigned char* p;
    size_t size;
    unsigned char fill;
  };
  std::vector<Live> live;
  for (int round = 0; round < 3; ++round) {
    for (const Request& r : kRequests) {
      auto* p = static_cast<unsigned char*>(btAlignedAlloc(r.size, r.alignment));
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % static_cast<uintptr_t>(r.alignment), 0u)
          << r.size << " bytes at " << r.alignment;
      const auto fill = static_cast<unsigned char>(live.size() * 37 + 1);
      std::memset(p, fill, r.size);
      live.push_back({p, r.size, fill});
    }
    // Every other block back, so the next round takes some of them again.
    for (size_t i = live.size(); i-- > 0;)
      if (i % 2 == 1) {
        btAlignedFree(live[i].p);
        live.erase(live.begin() + static_cast<long>(i));
      }
  }
  for (const Live& l : live) {
    for (size_t i = 0; i < l.size; ++i) ASSERT_EQ(l.p[i], l.fill) << l.size << "-byte block overwritten";
    btAlignedFree(l.p);
  }
}

TEST(BulletMemory, AFreedSmallBlockIsTakenAgain) {
  if (!kPooled) GTEST_SKIP() << "Bullet is on the C heap in sanitizer builds";
  for (size_t size : {size_t{48}, size_t{200}, size_t{1024}}) {
    void* first = btAlignedAlloc(size, 16);
    btAlignedFree(first);
    void* again = btAlignedAlloc(size, 16);
    EXPECT_EQ(again, first) << size << " bytes";
    btAlignedFree(again);
  }
}

}  // namespace
