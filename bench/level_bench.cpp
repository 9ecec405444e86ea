// What a level costs headless: one frame with the car driving (game logic, UI routing, physics), the same
// world's raw physics step, and building the level scene. Level 1, level 12 (the last hand-built one) and
// level 560, the hardest: the most points of the difficulty measure (docs/levels.md); the scene build also
// for every level with a template, with its median and worst; and building the menu scene.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "level/game_design.h"
#include "platform/automation/automation.h"
#include "platform/physics/physics_world.h"
#include "platform/runtime/runtime.h"
#include "platform/services/settings_store.h"
#include "state/static_variables.h"

using namespace engine;

namespace {

constexpr int kHardestLevel = 560;

// The content played: the source tree's, or another folder given as --assets=DIR.
std::filesystem::path assetsDir = BARRICADE_ASSETS_DIR;

// A headless game in a scratch save folder, playing one level with the given script running first.
class LevelRun {
 public:
  LevelRun(int level, const std::string& script) {
    dir_ = std::filesystem::temp_directory_path() / ("barricade-level-bench-" + std::to_string(level));
    std::filesystem::remove_all(dir_);
    RuntimeOptions options;
    options.headless = true;
    options.assetsDir = assetsDir;
    options.saveDir = dir_;
    options.adsProfile = "none";
    options.logToStderr = false;
    options.startScene = "Level";
    runtime_ = std::make_unique<Runtime>(options);
    runtime_->settings().SetInt(Static_Variables::str_levelNo, level);
    runtime_->settings().SetInt(Static_Variables::str_Level, level);
    if (!runtime_->start()) throw std::runtime_error("the level scene did not load");
    std::ostringstream out, err;
    if (Automation::runText(*runtime_, script, out, err) != 0) throw std::runtime_error(err.str());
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
BENCHMARK(BM_LevelFrame)->Arg(1)->Arg(12)->Arg(kHardestLevel)->Unit(benchmark::kMicrosecond);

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

// Loading the menu scene: the garage with every car, the level pager and the panels.
void BM_MenuBuild(benchmark::State& state) {
  LevelRun run(1, "");
  Engine& engine = run.runtime().engine();
  for (auto _ : state) {
    if (!engine.loadSceneNow("Menu")) {
      state.SkipWithError("the menu scene did not load");
      return;
    }
  }
  state.SetLabel("menu scene load");
}
BENCHMARK(BM_MenuBuild)->Unit(benchmark::kMillisecond);

// The level numbers with a template file (levels/levelNN.json) that the level scene lists.
std::vector<int> levelsWithTemplates() {
  std::vector<int> out;
  Game_Design* design = Game_Design::Instance();
  const int listed = design ? static_cast<int>(design->CurrentLevel.size()) : 0;
  const std::filesystem::path folder = assetsDir / "levels";
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string stem = e.path().stem().string();
    if (e.path().extension() != ".json" || stem.rfind("level", 0) != 0) continue;
    try {
      const int n = std::stoi(stem.substr(5));
      if (n >= 1 && n <= listed) out.push_back(n);
    } catch (const std::exception&) {
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t h = v.size() / 2;
  return v.size() % 2 ? v[h] : 0.5 * (v[h - 1] + v[h]);
}

// Building the level scene of every level with a template, one after another in one game: the first build of
// each reads its template, the later ones do not. Each iteration is a fresh game; the counters are per level
// scene build, in milliseconds: the median and worst over the levels of each level's median build, and of its
// first build.
void BM_EveryLevelBuild(benchmark::State& state) {
  constexpr int kBuildsPerLevel = 5;
  std::vector<double> medians, firsts;
  int worstLevel = 0, levels = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto run = std::make_unique<LevelRun>(1, "");
    Runtime& runtime = run->runtime();
    std::vector<int> numbers = levelsWithTemplates();
    levels = static_cast<int>(numbers.size());
    medians.clear();
    firsts.clear();
    double worst = -1;
    state.ResumeTiming();
    for (int n : numbers) {
      runtime.settings().SetInt(Static_Variables::str_levelNo, n);
      runtime.settings().SetInt(Static_Variables::str_Level, n);
      std::vector<double> ms;
      for (int i = 0; i < kBuildsPerLevel; ++i) {
        auto start = std::chrono::steady_clock::now();
        if (!runtime.engine().loadSceneNow("Level")) {
          state.SkipWithError("the level scene did not load");
          return;
        }
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      }
      firsts.push_back(ms.front());
      medians.push_back(median({ms.begin() + 1, ms.end()}));
      if (medians.back() > worst) worst = medians.back(), worstLevel = n;
    }
    state.PauseTiming();
    run.reset();
    state.ResumeTiming();
  }
  state.counters["levels"] = levels;
  state.counters["median_ms"] = median(medians);
  state.counters["worst_ms"] = medians.empty() ? 0 : *std::max_element(medians.begin(), medians.end());
  state.counters["worst_level"] = worstLevel;
  state.counters["first_median_ms"] = median(firsts);
  state.counters["first_worst_ms"] = firsts.empty() ? 0 : *std::max_element(firsts.begin(), firsts.end());
  state.SetLabel("every level's scene build, " + std::to_string(kBuildsPerLevel) + " builds each");
}
BENCHMARK(BM_EveryLevelBuild)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // --assets=DIR is ours; the rest are the benchmark library's.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--assets=", 0) == 0)
      assetsDir = a.substr(9);
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
