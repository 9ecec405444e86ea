// A running scene's frame takes nothing from the heap: every operator new of this process is counted over a
// few hundred frames of the menu and of levels standing and driving, none allowed: not for a frame's own
// work, nor for a level's timed props starting routines and placing their colliders again, nor for the
// autopilot's presses and releases of the controls, nor for the engine sound's pitch following a slow car.
// Its own executable, since replacing the global allocator would disturb the other suites.
#include <execinfo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/automation/automation.h"
#include "platform/runtime/runtime.h"
#include "platform/services/settings_store.h"
#include "state/static_variables.h"
#include "support/scratch_dir.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
// Where the counted allocations came from: the first few different call stacks.
constexpr int kStacks = 6, kDepth = 40;
void* stacks[kStacks][kDepth];
int depths[kStacks];
int stackCount = 0;

void noteStack() {
  void* frames[kDepth];
  const int depth = backtrace(frames, kDepth);
  for (int i = 0; i < stackCount; ++i)
    if (depths[i] == depth && std::equal(frames, frames + depth, stacks[i])) return;
  if (stackCount == kStacks) return;
  std::copy(frames, frames + depth, stacks[stackCount]);
  depths[stackCount++] = depth;
}

void* allocate(std::size_t size, std::size_t align) {
  if (counting.load(std::memory_order_relaxed)) {
    counting = false;  // backtrace may allocate itself
    ++allocations;
    noteStack();
    counting = true;
  }
  if (size == 0) size = 1;
  void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (size + align - 1) / align * align)
                                              : std::malloc(size);
  return p;
}

// Out of line, so that the compiler does not pair this free with the operator new it sees.
[[gnu::noinline]] void release(void* p) noexcept {
  std::free(p);
}

}  // namespace

void* operator new(std::size_t n) {
  if (void* p = allocate(n, 0)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = allocate(n, 0)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
  if (void* p = allocate(n, static_cast<std::size_t>(a))) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
  if (void* p = allocate(n, static_cast<std::size_t>(a))) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return allocate(n, 0);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return allocate(n, 0);
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(n, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept {
  release(p);
}
void operator delete[](void* p) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  release(p);
}

namespace {

using namespace engine;

// A headless game in a scratch save folder, started in `scene` with the given settings and script.
class Game {
 public:
  Game(const std::string& scene, int level, const std::string& ads, const std::string& script) {
    RuntimeOptions options;
    options.headless = true;
    options.assetsDir = BARRICADE_ASSETS_DIR;
    options.saveDir = dir_.path();
    options.adsProfile = ads;
    options.logToStderr = false;
    options.startScene = scene;
    runtime_ = std::make_unique<Runtime>(options);
    if (level > 0) {
      runtime_->settings().SetInt(Static_Variables::str_levelNo, level);
      runtime_->settings().SetInt(Static_Variables::str_Level, level);
    }
    if (!runtime_->start()) throw std::runtime_error("the scene did not load");
    std::ostringstream out, err;
    if (Automation::runText(*runtime_, script, out, err) != 0) throw std::runtime_error(err.str());
  }
  Runtime& runtime() { return *runtime_; }

  // Heap allocations over `frames` frames.
  long allocationsOver(int frames) {
    allocations = 0;
    stackCount = 0;
    counting = true;
    for (int i = 0; i < frames; ++i) runtime_->frame();
    counting = false;
    return allocations.load();
  }

 private:
  test::ScratchDir dir_;
  std::unique_ptr<Runtime> runtime_;
};

std::string allocationStacks() {
  if (stackCount == 0) return "";
  std::fflush(stderr);
  for (int i = 0; i < stackCount; ++i) {
    std::fprintf(stderr, "Allocated from:\n");
    backtrace_symbols_fd(stacks[i], depths[i], STDERR_FILENO);
  }
  return " (where they came from is on stderr)";
}

struct Case {
  const char* name;
  const char* scene;
  int level;
  const char* ads;
  const char* script;
  bool pitchChanges = false;  // the counted frames change the engine sound's pitch (a car below 5 m/s)
};

class FrameAllocations : public testing::TestWithParam<Case> {};

TEST_P(FrameAllocations, NoneOnceTheSceneRuns) {
  const Case& c = GetParam();
  Game game(c.scene, c.level, c.ads, c.script);
  const Scene before = game.runtime().engine().activeScene();
  game.runtime().frame();  // the frames after the script's first one have warmed every buffer
  game.allocationsOver(120);
  HeadlessAudio& audio = game.runtime().engine().context().headlessAudio();
  audio.calls.clear();
  const long counted = game.allocationsOver(300);
  std::printf("%s: %ld heap allocations in 300 frames\n", c.name, counted);
  EXPECT_EQ(counted, 0) << c.name << ": heap allocations in 300 frames" << allocationStacks();
  const size_t pitches = audio.callsOf(AudioCall::Kind::Pitch).size();
  std::printf("%s: %zu pitch changes in 300 frames\n", c.name, pitches);
  if (c.pitchChanges) {
    EXPECT_GT(pitches, 60u) << c.name << ": the engine's pitch hardly changed";
  }
  // Still the same scene: the frames counted were the scene running, not a load.
  EXPECT_EQ(game.runtime().engine().activeScene().name, before.name);
}

INSTANTIATE_TEST_SUITE_P(Scenes, FrameAllocations,
                         // With every advert loaded, the advert stand-ins have nothing more to do.
                         testing::Values(Case{"menu", "Menu", 0, "all=fill", "wait 5\n"},
                                         Case{"level 1", "Level", 1, "all=fill", "wait 3\n"},
                                         Case{"level 560", "Level", 560, "all=fill", "wait 3\n"},
                                         Case{"level 1, autopilot driving", "Level", 1, "all=fill",
                                              "autopilot on\nwait 3\n"},
                                         // Below 5 m/s on a turntable, the car a child of the table.
                                         Case{"level 100, autopilot slow", "Level", 100, "all=fill",
                                              "autopilot on\nwait 48\n", true},
                                         Case{"level 300, autopilot slow", "Level", 300, "all=fill",
                                              "autopilot on\nwait 210\n", true}),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name = info.param.name;
                           std::string out;
                           for (char ch : name)
                             if (std::isalnum(static_cast<unsigned char>(ch))) out += ch;
                           return out;
                         });

}  // namespace
