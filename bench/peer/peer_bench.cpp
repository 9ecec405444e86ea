// The engine against the Godot 3 peer (../shared/peers/godot3-vehicle): the peer's scene rebuilt here, run
// for the same frames at the same rates, headless, timed from the first frame after the scene is built.
//
//   peer_bench full|props|physics [--frames N] [--seed S]   the scene; one RESULT line like the peer's
//   peer_bench raw [--frames N] [--seed S]                   the physics variant's world, its physics step
//   alone,
//                                                            replaying the driver's commands of a physics run
//   peer_bench level N [--limit S] [--stacks]                one whole autopilot attempt at level N; with
//                                                            --stacks, where its counted allocations came
//                                                            from, on stderr
//   every mode: [--assets DIR] (default: the source tree's)
//
// Each line also gives the heap allocations per frame while the scene runs (every allocation of the process,
// and operator new alone) and the peak resident memory. Exit status 1 when a sanity check fails: the car
// drives less than 1 m per simulated second, the physics rate is not 50 Hz, or the scripts did not run.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "controls/autopilot.h"
#include "peer/alloc_count.h"
#include "peer/peer_scene.h"
#include "platform/physics/physics_world.h"
#include "platform/runtime/runtime.h"
#include "platform/services/settings_store.h"
#include "state/static_variables.h"

using namespace engine;
using WallClock = std::chrono::steady_clock;

namespace {

std::filesystem::path assetsDir = BARRICADE_ASSETS_DIR;
constexpr double kFrameDt = 1.0 / 60.0;

double peakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double microseconds(WallClock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

// A headless game with its every frame-loop system, in a scratch save folder, with no scene loaded.
class Game {
 public:
  explicit Game(const std::string& tag) {
    dir_ = std::filesystem::temp_directory_path() /
           ("barricade-peer-bench-" + tag + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    RuntimeOptions options;
    options.headless = true;
    options.assetsDir = assetsDir;
    options.saveDir = dir_;
    options.adsProfile = "none";
    options.logToStderr = false;
    options.frameDt = kFrameDt;
    runtime_ = std::make_unique<Runtime>(options);
  }
  ~Game() {
    runtime_.reset();
    std::filesystem::remove_all(dir_);
  }
  Runtime& runtime() { return *runtime_; }
  Engine& engine() { return runtime_->engine(); }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<Runtime> runtime_;
};

struct Timing {
  double wallSeconds = 0;
  double worstFrameUs = 0;
  double buildMs = 0;
  double mallocsPerFrame = 0;
  double newsPerFrame = 0;
};

// The peer's measured stretch: its first frame, with the scene's first physics step, runs unmeasured. Here
// that frame is one physics step long, so bodies have joined the simulation before the clock starts.
Timing runFrames(Game& game, peer::Scene& scene, int frames) {
  game.runtime().frame(game.engine().fixedDeltaTime);
  scene.startMeasuring();
  Timing t;
  const peer::AllocCounts before = peer::allocCounts();
  const WallClock::time_point start = WallClock::now();
  WallClock::time_point prev = start;
  for (int i = 0; i < frames; ++i) {
    game.runtime().frame();
    const WallClock::time_point now = WallClock::now();
    t.worstFrameUs = std::max(t.worstFrameUs, microseconds(now - prev));
    prev = now;
  }
  t.wallSeconds = std::chrono::duration<double>(prev - start).count();
  const peer::AllocCounts after = peer::allocCounts();
  t.mallocsPerFrame = static_cast<double>(after.mallocs - before.mallocs) / frames;
  t.newsPerFrame = static_cast<double>(after.news - before.news) / frames;
  return t;
}

int check(bool ok, const char* what) {
  if (!ok) std::fprintf(stderr, "CHECK failed: %s\n", what);
  return ok ? 0 : 1;
}

int report(const char* variant, const peer::Outcome& o, const Timing& t, int frames, bool scripts) {
  const double us = t.wallSeconds * 1e6 / frames;
  std::printf(
      "RESULT variant=%s frames=%d physics_steps=%d wall_s=%.4f us_per_frame=%.2f worst_frame_us=%.0f "
      "sim_per_wall=%.2f distance_m=%.1f final_speed_mps=%.2f top_speed_mps=%.2f max_radius_m=%.1f "
      "box_hits=%d unstucks=%d toggles=%ld mover_steps=%ld final_pos=(%.6f, %.6f, %.6f) build_ms=%.2f "
      "allocs_per_frame=%.3f new_per_frame=%.3f peak_rss_mib=%.1f\n",
      variant, o.frames, o.physicsSteps, t.wallSeconds, us, t.worstFrameUs, o.simSeconds / t.wallSeconds,
      o.distance, o.finalSpeed, o.topSpeed, o.maxRadius, o.boxHits, o.unstucks, o.toggles, o.moverSteps,
      o.finalPosition.x, o.finalPosition.y, o.finalPosition.z, t.buildMs, t.mallocsPerFrame, t.newsPerFrame,
      peakRssMiB());
  std::fflush(stdout);
  int failed = check(o.frames == frames, "every frame was counted");
  failed |= check(std::abs(o.physicsSteps - frames * 50 / 60) <= 1, "physics at 50 steps a second");
  failed |= check(o.distance > o.simSeconds, "the car drove more than 1 m per simulated second");
  if (scripts) failed |= check(o.toggles > 0 && o.moverSteps > 0, "the scripted objects ran");
  return failed;
}

int runScene(peer::Variant variant, int frames, uint32_t seed) {
  Game game(peer::variantName(variant));
  const WallClock::time_point start = WallClock::now();
  peer::Scene scene(game.engine(), variant, seed);
  const double buildMs = microseconds(WallClock::now() - start) / 1000.0;
  Timing t = runFrames(game, scene, frames);
  t.buildMs = buildMs;
  return report(peer::variantName(variant), scene.outcome(), t, frames, variant == peer::Variant::Full);
}

// The physics variant's world stepped by the physics world alone, with no frame loop: the driver's wheel
// commands of a physics run are put on the wheels before each step, so the car takes the same path.
int runRawStep(int frames, uint32_t seed) {
  std::vector<peer::StepCommand> commands;
  peer::Outcome driven;
  {
    Game game("raw-drive");
    peer::Scene scene(game.engine(), peer::Variant::Physics, seed);
    scene.recordCommands(static_cast<size_t>(frames));
    runFrames(game, scene, frames);
    commands = scene.commands();
    driven = scene.outcome();
  }
  Game game("raw");
  peer::Scene scene(game.engine(), peer::Variant::Physics, seed);
  auto* physics = game.engine().system<PhysicsWorld>();
  if (!physics) return check(false, "the game has a physics world");
  game.runtime().frame(game.engine().fixedDeltaTime);  // the unmeasured first frame, as in the driven run
  const float dt = game.engine().fixedDeltaTime;
  const peer::AllocCounts before = peer::allocCounts();
  const WallClock::time_point start = WallClock::now();
  for (const peer::StepCommand& c : commands) {
    scene.apply(c);
    physics->fixedStep(dt);
  }
  const double wall = std::chrono::duration<double>(WallClock::now() - start).count();
  const peer::AllocCounts after = peer::allocCounts();
  const size_t steps = commands.size();
  const Vector3 p = scene.car()->position();
  const Vector3 q = driven.finalPosition;
  const bool samePath = Vector3::Distance(p, q) < 0.01f;
  std::printf(
      "RESULT variant=raw frames=%d physics_steps=%zu wall_s=%.4f us_per_frame=%.2f us_per_step=%.2f "
      "final_pos=(%.6f, %.6f, %.6f) driven_pos=(%.6f, %.6f, %.6f) same_path=%d allocs_per_step=%.3f "
      "peak_rss_mib=%.1f\n",
      frames, steps, wall, wall * 1e6 / frames, steps ? wall * 1e6 / static_cast<double>(steps) : 0.0, p.x,
      p.y, p.z, q.x, q.y, q.z, samePath ? 1 : 0,
      steps ? static_cast<double>(after.mallocs - before.mallocs) / static_cast<double>(steps) : 0.0,
      peakRssMiB());
  std::fflush(stdout);
  return check(steps > 0, "the driven run recorded its steps");
}

// One attempt at a level as the player makes it, headless: the splash screen hands over to the menu (the
// advert networks start there), then the level scene is built from the menu and the autopilot drives on the
// HUD's controls until the level is won or failed. Game seconds over wall seconds, the build from the menu
// included. Allocations are counted from the level's second second of play until the attempt ends.
int runLevel(int level, double limit, bool stacks) {
  Game game("level-" + std::to_string(level));
  if (!game.runtime().start()) return check(false, "the splash scene loads");
  Engine& engine = game.engine();
  // The way a player comes in: the splash screen starts the advert networks and hands over to the menu.
  while (engine.activeScene().name != "Menu" && engine.time() < 30) game.runtime().frame();
  if (engine.activeScene().name != "Menu") return check(false, "the splash screen hands over to the menu");
  game.runtime().settings().SetInt(Static_Variables::str_levelNo, level);
  game.runtime().settings().SetInt(Static_Variables::str_Level, level);
  const double gameStart = engine.time();
  const WallClock::time_point start = WallClock::now();
  if (!engine.loadSceneNow("Level")) return check(false, "the level scene loads");
  const double buildMs = microseconds(WallClock::now() - start) / 1000.0;
  Autopilot& pilot = Autopilot::of(engine);
  pilot.setOn(true);
  int frames = 0, counted = 0;
  peer::AllocCounts before{}, last{};
  auto ended = [&] { return pilot.running() && pilot.outcome() != Autopilot::Outcome::Driving; };
  while (!ended() && engine.time() - gameStart < limit) {
    game.runtime().frame();
    ++frames;
    if (frames == 60) {
      if (stacks) peer::noteAllocationStacks(true);
      before = peer::allocCounts();
    }
    if (frames > 60 && !ended()) {
      last = peer::allocCounts();
      counted = frames - 60;
      if (stacks) peer::markAllocationStacks();
    }
  }
  peer::noteAllocationStacks(false);
  const double wall = std::chrono::duration<double>(WallClock::now() - start).count();
  const double gameSeconds = engine.time() - gameStart;
  std::printf(
      "RESULT variant=level level=%d outcome=\"%s\" frames=%d game_s=%.2f wall_s=%.4f sim_per_wall=%.1f "
      "build_ms=%.2f counted_frames=%d allocs=%llu allocs_per_frame=%.3f new_per_frame=%.3f "
      "peak_rss_mib=%.1f\n",
      level, pilot.report().c_str(), frames, gameSeconds, wall, gameSeconds / wall, buildMs, counted,
      static_cast<unsigned long long>(last.mallocs - before.mallocs),
      counted ? static_cast<double>(last.mallocs - before.mallocs) / counted : 0.0,
      counted ? static_cast<double>(last.news - before.news) / counted : 0.0, peakRssMiB());
  std::fflush(stdout);
  if (stacks) peer::printAllocationStacks(stderr);
  return check(pilot.outcome() != Autopilot::Outcome::Driving, "the attempt ended within the limit");
}

int usage() {
  std::fprintf(stderr,
               "usage: peer_bench full|props|physics|raw [--frames N] [--seed S] [--assets DIR]\n"
               "       peer_bench level N [--limit SECONDS] [--stacks] [--assets DIR]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string mode = argv[1];
  int frames = 6000, level = 1;
  uint32_t seed = 12345;
  double limit = 900;
  bool stacks = false;
  int first = 2;
  if (mode == "level") {
    if (argc < 3) return usage();
    level = std::atoi(argv[2]);
    first = 3;
  }
  for (int i = first; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--frames" && hasValue)
      frames = std::atoi(argv[++i]);
    else if (a == "--seed" && hasValue)
      seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    else if (a == "--limit" && hasValue)
      limit = std::atof(argv[++i]);
    else if (a == "--stacks" && mode == "level")
      stacks = true;
    else if (a == "--assets" && hasValue)
      assetsDir = argv[++i];
    else
      return usage();
  }
  if (frames < 1 || level < 1 || limit <= 0) return usage();
  try {
    if (mode == "level") return runLevel(level, limit, stacks);
    if (mode == "raw") return runRawStep(frames, seed);
    peer::Variant variant;
    if (!peer::parseVariant(mode, variant)) return usage();
    return runScene(variant, frames, seed);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "peer_bench: %s\n", e.what());
    return 1;
  }
}
