// Costs of the engine core: one frame of 1,000 ticking objects, and one settings Save of 100 keys.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/engine.h"
#include "platform/services/log.h"
#include "platform/services/settings_store.h"

namespace {

// A light component that gives each object real work per frame: at 90 degrees a second, a delta of
// 1/60 s turns it by 1.5 degrees.
class Spinner : public engine::Component {
 public:
  float angle = 0;
  void Update() override {
    angle += 90.0f * engine::Time::deltaTime();
    transform()->setLocalEulerAngles({0, angle, 0});
  }
};

void BM_FrameWith1000TickingObjects(benchmark::State& state) {
  engine::Engine e;
  for (int i = 0; i < 1000; ++i) e.createObject("Box" + std::to_string(i))->AddComponent<Spinner>();
  // One frame runs untimed, so that first-frame work stays out of the figures.
  e.runFrame(1.0 / 60.0);
  for (auto _ : state) e.runFrame(1.0 / 60.0);
  // The factor must match the number of objects created above.
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FrameWith1000TickingObjects)->Unit(benchmark::kMicrosecond);

void BM_SaveOf100Keys(benchmark::State& state) {
  auto dir = std::filesystem::temp_directory_path() / ("barricade-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  {
    engine::SettingsStore store(dir / "prefs.sqlite");
    int round = 0;
    for (auto _ : state) {
      ++round;
      // Round 1 writes 100 to 199 and round 2 writes 200 to 299, so every key has a new value at
      // each Save.
      for (int k = 0; k < 100; ++k) store.SetInt("key" + std::to_string(k), round * 100 + k);
      if (!store.Save()) state.SkipWithError("Save failed");
    }
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveOf100Keys)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  engine::Log::setStderr(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
