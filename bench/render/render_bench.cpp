/*
 * Measures what drawing a frame costs in a real window and prints averages per frame. With a start
 * scene set it plays that scene in fixed time steps. Otherwise it builds a still test scene and
 * measures it twice, before and after the boxes are marked static, so the two lines show what that
 * flag changes. Both measuring loops discard a warm-up, then add up times in a Figures that report
 * divides by the frame count. The function enters itself in the desktop bench table under "render"
 * during static initialisation.
 */
#include "render_bench.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>

#include "platform/content/content.h"
#include "platform/desktop/desktop_entry.h"
#include "platform/render/render_components.h"
#include "platform/runtime/runtime.h"
#include "platform/services/log.h"
#include "platform/ui/ui.h"

namespace barricade {

namespace {

using namespace engine;
using engine::desktop::BenchWindow;

using Clock = std::chrono::steady_clock;
// Run and drawn like the others, but their figures are thrown away, so one-off costs of the first
// frames stay out of the averages.
constexpr int kWarmUpFrames = 60;
constexpr int kFrames = 600;
// Cuts measure short on a slow machine: below 30 frames per second, 600 frames would take longer
// than this. measureScene has no such limit.
constexpr double kMaxSeconds = 20;
constexpr int kSceneFrames = 300;  // five seconds of play, all of them drawn whatever the rate

MaterialRef material(const std::string& name, const std::string& shader, Color color) {
  auto m = std::make_shared<Material>();
  m->name = name;
  m->shader = shader;
  m->SetColor("_Color", color);
  return m;
}

// Position and scale are relative to the parent, or to the world when parent is null.
GameObject* shape(Engine& engine, const std::string& name, const std::string& mesh, MaterialRef m,
                  Vector3 position, Vector3 scale, Transform* parent) {
  GameObject* g = engine.createObject(name);
  if (parent) g->transform().SetParent(parent, false);
  g->transform().setLocalPosition(position);
  g->transform().setLocalScale(scale);
  g->AddComponent<MeshFilter>()->mesh = mesh;
  g->AddComponent<MeshRenderer>()->setSharedMaterial(std::move(m));
  return g;
}

// The car prefab if the content has one, else a car body of primitives.
void addCar(Engine& engine) {
  // With an error code, a missing folder gives an empty loop instead of an exception, and the
  // primitives below are used.
  std::error_code ec;
  auto dir = engine.assets().root() / "prefabs" / "cars";
  // The order of directory entries is unspecified. The first prefab that can be instantiated is
  // used, so with several cars the choice may differ between machines.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.path().extension() != ".json") continue;
    try {
      auto prefab = engine.assets().prefab("cars/" + entry.path().stem().string());
      if (engine.instantiate(prefab, Vector3{0, 0.5f, 0}, Quaternion::identity())) return;
    } catch (const std::exception& e) {
      // A prefab that fails to load is logged and the next one is tried.
      Log::warning(std::string("render bench: ") + e.what());
    }
  }
  auto paint = material("bench_paint", "metallic", {0.8f, 0.05f, 0.05f, 1});
  paint->SetColor("_CandyColor", {1.0f, 0.55f, 0.1f, 1});
  paint->smoothness = 0.8f;
  auto tyre = material("bench_tyre", "standard", {0.08f, 0.08f, 0.08f, 1});
  auto glass = material("bench_glass", "standard", {0.2f, 0.3f, 0.4f, 1});
  GameObject* car = engine.createObject("BenchCar");
  Transform* t = &car->transform();
  shape(engine, "body", "box", paint, {0, 0.6f, 0}, {1.8f, 0.5f, 4.2f}, t);
  shape(engine, "cabin", "box", glass, {0, 1.1f, -0.2f}, {1.6f, 0.5f, 2.0f}, t);
  for (int i = 0; i < 4; ++i) {
    // Odd i is the +x side and i below 2 the +z end: wheel 1 sits at (0.9, 0.35, 1.35), wheel 2 at
    // (-0.9, 0.35, -1.35).
    GameObject* w = shape(engine, "wheel", "cylinder", tyre,
                          {i % 2 ? 0.9f : -0.9f, 0.35f, i < 2 ? 1.35f : -1.35f}, {0.7f, 0.15f, 0.7f}, t);
    // The scale makes the cylinder thin along y. A quarter turn about z lays that thin axis across
    // the car.
    w->transform().setLocalEulerAngles({0, 0, 90});
  }
}

// The level HUD, and a label that changes every frame as a speedometer would.
Text* addHud(Engine& engine) {
  try {
    engine.instantiate(engine.assets().prefab("hud/level_hud"));
  } catch (const std::exception& e) {
    // A missing HUD is only a warning. The label below is made regardless, because measure writes
    // to it every frame.
    Log::warning(std::string("render bench: no level HUD: ") + e.what());
  }
  GameObject* canvas = engine.createObject("BenchCanvas");
  canvas->AddComponent<Canvas>()->sortingOrder = 2;
  GameObject* label = engine.createObject("speed");
  label->transform().SetParent(&canvas->transform(), false);
  auto* rt = label->AddComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = {0.5f, 1};
  rt->anchoredPosition = {0, -70};
  rt->sizeDelta = {500, 90};
  auto* text = label->AddComponent<Text>();
  text->fontSize = 60;
  text->alignment = TextAnchor::MiddleCenter;
  return text;
}

// Times are sums in seconds over the measured frames; drawCalls is the last frame's number alone.
struct Figures {
  int frames = 0;
  double seconds = 0, game = 0, gl = 0, cpu = 0;
  int drawCalls = 0;
};

// CPU time of every thread of the process (the rasteriser's included): on a machine shared with other work
// it says more about the cost of a frame than the frame rate does.
double processSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs the still scene under an orbiting camera at whatever rate the machine reaches, and returns
// the figures of the frames after the warm-up.
Figures measure(Runtime& runtime, BenchWindow& s, GameObject* camera, Text* speed) {
  Figures f;
  Clock::time_point begin = Clock::now(), last = begin;
  double cpuBegin = processSeconds();
  for (int i = 0; i < kWarmUpFrames + kFrames; ++i) {
    // Restarts all clocks and sums together, so the figures cover the same frames. The orbit angle
    // is taken from begin too, so both runs start measuring from the same view.
    if (i == kWarmUpFrames) begin = Clock::now(), cpuBegin = processSeconds(), f = {};
    if (!s.pumpEvents()) break;
    Clock::time_point t0 = Clock::now();
    double dt = std::chrono::duration<double>(t0 - last).count();
    last = t0;
    // Twelve degrees per second of real time, so the path depends on the clock and not on the
    // frame rate.
    float angle = static_cast<float>(std::chrono::duration<double>(t0 - begin).count()) * 12.0f;
    Quaternion orbit = Quaternion::Euler(0, angle, 0);
    // The tilt is applied first and the orbit second, so the camera keeps looking down and inwards
    // from each side.
    camera->transform().SetPositionAndRotation(orbit * Vector3{0, 14, -34},
                                               orbit * Quaternion::Euler(20, 0, 0));
    // A different text from the frame before, so the label cannot stay unchanged.
    speed->text = "<b>" + std::to_string(i % 180) + "</b> km/h";
    runtime.frame(dt);
    Clock::time_point t1 = Clock::now();
    s.swap();
    Clock::time_point t2 = Clock::now();
    // glSeconds is treated as the part of runtime.frame spent in GL: added here, subtracted from
    // game below. If the frame takes 5 ms, 2 of them in GL, and the swap 1 ms, gl gains 3 ms and
    // game 3 ms.
    double inGl = s.glSeconds() + std::chrono::duration<double>(t2 - t1).count();
    f.gl += inGl;
    f.game += std::chrono::duration<double>(t1 - t0).count() - s.glSeconds();
    f.drawCalls = s.drawCalls();
    ++f.frames;
    if (i >= kWarmUpFrames && std::chrono::duration<double>(Clock::now() - begin).count() > kMaxSeconds)
      break;
  }
  f.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  f.cpu = processSeconds() - cpuBegin;
  return f;
}

// A scene of the build list as the game plays it (with --autopilot the car drives), one engine frame of
// 1/60 s per drawn frame so every run draws the same frames.
Figures measureScene(Runtime& runtime, BenchWindow& s) {
  Figures f;
  Clock::time_point begin = Clock::now();
  double cpuBegin = processSeconds();
  for (int i = 0; i < kWarmUpFrames + kSceneFrames; ++i) {
    if (i == kWarmUpFrames) begin = Clock::now(), cpuBegin = processSeconds(), f = {};
    // Closing the window or a quit by the game ends the run early, and the figures then cover
    // fewer frames.
    if (!s.pumpEvents() || runtime.engine().quitRequested()) break;
    Clock::time_point t0 = Clock::now();
    runtime.frame(1.0 / 60.0);
    Clock::time_point t1 = Clock::now();
    s.swap();
    Clock::time_point t2 = Clock::now();
    f.gl += s.glSeconds() + std::chrono::duration<double>(t2 - t1).count();
    f.game += std::chrono::duration<double>(t1 - t0).count() - s.glSeconds();
    f.drawCalls = s.drawCalls();
    ++f.frames;
  }
  f.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  f.cpu = processSeconds() - cpuBegin;
  return f;
}

// The CPU figure adds up all threads, so it can be larger than the frame's wall time.
void report(std::ostream& out, const char* label, const Figures& f) {
  char line[256];
  std::snprintf(line, sizeof line,
                "  %-16s %d frames in %.2f s: %.0f frames per second; per frame %.3f ms in the game's own "
                "work, %.3f ms in GL calls and swap, %.1f ms of CPU over all threads; %d draws\n",
                label, f.frames, f.seconds, f.frames / f.seconds, 1000.0 * f.game / f.frames,
                1000.0 * f.gl / f.frames, 1000.0 * f.cpu / f.frames, f.drawCalls);
  out << line;
}

}  // namespace

// Returns 0 when the figures were printed, and 1 when the window or the start scene could not be
// opened.
int renderBench(Runtime& runtime, std::ostream& out) {
  const RuntimeOptions& options = runtime.options();
  std::unique_ptr<BenchWindow> session;
  try {
    session = engine::desktop::openBenchWindow(runtime, "Barricade render bench");
  } catch (const std::exception& e) {
    out << "render bench: cannot open a window: " << e.what() << "\n";
    return 1;
  }
  Engine& engine = runtime.engine();
  if (options.startScene) {
    if (!runtime.start()) {
      out << "render bench: the game could not start: " << engine.lastLoadError() << "\n";
      return 1;
    }
    out << "render bench: " << session->width() << "x" << session->height() << ", the scene "
        << *options.startScene << "; " << session->description() << "\n";
    report(out, options.startScene->c_str(), measureScene(runtime, *session));
    out.flush();
    // Taken after the report, so the extra frame is not in the figures.
    if (options.screenshot) {
      runtime.frame(1.0 / 60.0);
      session->screenshot(options.screenshot->string());
    }
    return 0;
  }
  engine.timeScale = 0;  // a still world: the frame loop, the scene walk and drawing, no simulation

  GameObject* camera = engine.createObject("Main Camera");
  camera->setTag("MainCamera");
  camera->AddComponent<Camera>()->farClipPlane = 400;
  GameObject* sun = engine.createObject("Sun");
  sun->transform().setEulerAngles({50, -30, 0});
  sun->AddComponent<Light>();

  auto floor = material("bench_floor", "checker", {0.9f, 0.9f, 0.9f, 1});
  floor->mainTexture = "checker";
  floor->mainTextureScale = {40, 40};
  GameObject* ground = shape(engine, "Floor", "plane", floor, {}, {20, 1, 20}, nullptr);
  // Static in both runs, so the boxes' flag is the only difference between them.
  ground->isStatic = true;

  const MaterialRef paints[] = {
      material("bench_red", "standard", {0.85f, 0.2f, 0.15f, 1}),
      material("bench_yellow", "standard", {0.95f, 0.75f, 0.1f, 1}),
      material("bench_white", "standard", {0.92f, 0.92f, 0.92f, 1}),
      material("bench_blue", "metallic", {0.1f, 0.25f, 0.8f, 1}),
      material("bench_grey", "standard", {0.45f, 0.47f, 0.5f, 1}),
  };
  GameObject* boxes = engine.createObject("Boxes");
  for (int i = 0; i < 300; ++i) {
    // 20 columns by 15 rows: box 45 is column 5, row 2.
    int x = i % 20, z = i / 20;
    // Heights run from 1 to 3 in half steps. Height and paint both repeat every five boxes, so
    // each paint has one height: red 1, yellow 2, white 3.
    float h = 1.0f + static_cast<float>((i * 7) % 5) * 0.5f;
    GameObject* b =
        shape(engine, "box", "box", paints[i % 5], {(x - 9.5f) * 4.0f, h * 0.5f, (z - 7.0f) * 4.0f + 6},
              {1.5f, h, 1.5f}, &boxes->transform());
    // A fixed formula instead of random turns, so each run has the same layout: box 3 turns by 111
    // % 90 = 21 degrees.
    b->transform().setLocalEulerAngles({0, static_cast<float>((i * 37) % 90), 0});
  }
  addCar(engine);
  Text* speed = addHud(engine);

  out << "render bench: " << session->width() << "x" << session->height()
      << ", 300 boxes, 1 car, the level HUD; " << session->description() << "\n";
  Figures each = measure(runtime, *session, camera, speed);
  report(out, "boxes one by one", each);
  // Set on the parent only; the 300 boxes' own flags are not touched. The second run's warm-up
  // takes in any cost of the change.
  boxes->isStatic = true;
  Figures batched = measure(runtime, *session, camera, speed);
  report(out, "boxes static", batched);
  out.flush();
  if (options.screenshot) {
    runtime.frame(0);
    session->screenshot(options.screenshot->string());
  }
  return 0;
}

// The initialiser exists for its side effect and nothing reads the value. It runs during static
// initialisation, so the bench is listed without a call from elsewhere.
[[maybe_unused]] const bool added = [] {
  engine::desktop::benches()["render"] = renderBench;
  return true;
}();

}  // namespace barricade
