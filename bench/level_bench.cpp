// What a level costs headless: one frame with the car driving (game logic, UI routing, physics), the same
// world's raw physics step, and building the level scene. Levels 1 and 12 (the hardest built so far).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/automation/automation.h"
#include "platform/core/runtime.h"
#include "platform/physics/physics_world.h"
#include "platform/services/settings_store.h"
#include "state/static_variables.h"

using namespace engine;

namespace {

constexpr int kHardestLevel = 12;

// A headless game in a scratch save folder, playing one level with the given script running first.
class LevelRun {
 public:
  LevelRun(int level, const std::string& script) {
    dir_ = std::filesystem::temp_directory_path() / ("barricade-level-bench-" + std::to_string(level));
    std::filesystem::remove_all(dir_);
    RuntimeOptions options;
    options.headless = true;
    options.assetsDir = BARRICADE_ASSETS_DIR;
    options.saveDir = dir_;
    options.adsProfile = "none";
    options.logToStderr = false;
    options.startScene = "Level";
    runtime_ = std::make_unique<Runtime>(options);
    runtime_->settings().SetInt(Static_Variables::str_levelNo, level);
    runtime_->settings().SetInt(Static_Variables::str_Level, level);
    if (!runtime_->start()) throw std::runtime_error("the level scene did not load");
    std::istringstream in(script);
    std::vector<ScriptLine> lines;
    std::string error;
    if (!Automation::parse(in, lines, error)) throw std::runtime_error(error);
    std::ostringstream out, err;
    if (Automation::run(*runtime_, lines, out, err) != 0) throw std::runtime_error(err.str());
  }
  ~LevelRun() {
    runtime_.reset();
    std::filesystem::remove_all(dir_);
  }
  Runtime& runtime() { return *runtime_; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<Runtime> runtime_;
};

// The autopilot drives the course through the HUD, as a player does.
const char* kDrive = "autopilot on\nwait 1\n";
// Frames of one timed stretch: 10 s of driving, then the level starts again so the car is always on the
// course (the restart is not timed).
constexpr int kStretch = 600;

void restart(Runtime& runtime) {
  runtime.engine().loadSceneNow("Level");
  for (int i = 0; i < 60; ++i) runtime.frame();
}

void BM_LevelFrame(benchmark::State& state) {
  LevelRun run(static_cast<int>(state.range(0)), kDrive);
  int frames = 0;
  for (auto _ : state) {
    run.runtime().frame();
    if (++frames % kStretch == 0) {
      state.PauseTiming();
      restart(run.runtime());
      state.ResumeTiming();
    }
  }
  state.SetLabel("level " + std::to_string(state.range(0)) + ", car driving");
}
BENCHMARK(BM_LevelFrame)->Arg(1)->Arg(kHardestLevel)->Unit(benchmark::kMicrosecond);

// The same world's physics step alone, as the frame above runs it.
void BM_LevelPhysicsStep(benchmark::State& state) {
  LevelRun run(static_cast<int>(state.range(0)), kDrive);
  auto* physics = run.runtime().engine().system<PhysicsWorld>();
  if (!physics) {
    state.SkipWithError("no physics world");
    return;
  }
  const float dt = run.runtime().engine().fixedDeltaTime;
  for (int i = 0; i < 300; ++i) run.runtime().frame();  // under way
  for (auto _ : state) physics->fixedStep(dt);
  state.SetLabel("level " + std::to_string(state.range(0)) + ", raw physics step");
}
BENCHMARK(BM_LevelPhysicsStep)->Arg(1)->Arg(kHardestLevel)->Unit(benchmark::kMicrosecond);

// Loading the level scene: the scene file's objects, the level template and the car, every creation handler.
void BM_LevelBuild(benchmark::State& state) {
  LevelRun run(static_cast<int>(state.range(0)), "");
  Engine& engine = run.runtime().engine();
  for (auto _ : state) {
    if (!engine.loadSceneNow("Level")) {
      state.SkipWithError("the level scene did not load");
      return;
    }
  }
  state.SetLabel("level " + std::to_string(state.range(0)) + ", scene load");
}
BENCHMARK(BM_LevelBuild)->Arg(1)->Arg(kHardestLevel)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
