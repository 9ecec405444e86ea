// The desktop game: installs engine::desktop::run, ::bench, ::openBenchWindow, ::screenshot and ::fitText for
// apps/barricade.
//
// One pass of the window loop, in order:
//   1. window and input events (SDL) go into the input state; a closed window ends the loop
//   2. runtime.frame(real dt): the engine's frame; its first step turns keyboard shortcuts into held
//      controls and tilt, its last render step draws the 3D view and the UI
//   3. stopped sounds give back their channels
//   4. a screenshot due at this time is read back from the drawn frame
//   5. the frame is presented, then the loop sleeps until the next frame is due at the requested rate
//      (Application::targetFrameRate, 60 when the game asks for none)
#include <SDL2/SDL.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "platform/core/device.h"
#include "platform/desktop/desktop_entry.h"
#include "platform/desktop/desktop_session.h"
#include "platform/desktop/text_layout.h"
#include "platform/runtime/runtime.h"
#include "platform/services/log.h"

namespace engine::desktop {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDefaultFrameRate = 60;

int runWindow(Runtime& runtime) {
  const RuntimeOptions& options = runtime.options();
  WindowOptions windowOptions;
  windowOptions.width = options.windowWidth;
  windowOptions.height = options.windowHeight;
  windowOptions.fullscreen = options.fullscreen;
  std::unique_ptr<Session> session;
  try {
    session = std::make_unique<Session>(runtime, windowOptions);
  } catch (const std::exception& e) {
    std::cerr << "barricade: cannot open the game window: " << e.what() << "\n";
    return 1;
  }
  // Only a screenshot run may go on without a display; anything else would run unseen forever.
  if (!session->window.visible() && !(options.screenshot && options.exitAfterScreenshot)) {
    std::cerr << "barricade: no display found (video driver \"" << SDL_GetCurrentVideoDriver()
              << "\"); run with --headless (and --script FILE) without a window, or start the window under "
                 "xvfb-run\n";
    return 1;
  }
  Engine& engine = runtime.engine();
  if (!runtime.start()) {
    std::cerr << "barricade: the game could not start: " << engine.lastLoadError() << "\n";
    return 1;
  }

  int status = 0;
  bool shotTaken = !options.screenshot;
  double elapsed = 0;
  Clock::time_point last = Clock::now();
  while (session->pumpEvents() && !engine.quitRequested()) {
    Clock::time_point start = Clock::now();
    double dt = std::chrono::duration<double>(start - last).count();
    last = start;
    runtime.frame(dt);
    session->audio.update();
    elapsed += dt;
    if (!shotTaken && elapsed >= options.screenshotAt) {
      shotTaken = true;
      bool written = writeScreenshot(options.screenshot->string(), session->renderer.width(),
                                     session->renderer.height());
      if (!written) {
        std::cerr << "barricade: cannot write the screenshot " << options.screenshot->string() << "\n";
        status = 1;
      }
      if (options.exitAfterScreenshot) {
        session->window.swap();
        return status;
      }
    }
    session->window.swap();
    if (options.runFor && elapsed >= *options.runFor) break;

    int rate = Application::targetFrameRate() > 0 ? Application::targetFrameRate() : kDefaultFrameRate;
    std::this_thread::sleep_until(
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate)));
  }
  return status;
}

int runBench(Runtime& runtime, const std::string& name) {
  auto it = benches().find(name);
  if (it == benches().end()) {
    std::string names;
    for (const auto& [n, b] : benches()) names += (names.empty() ? "" : ", ") + n;
    std::cerr << "barricade: no desktop benchmark named \"" << name << "\" (there is: " << names << ")\n";
    return 2;
  }
  return it->second(runtime, std::cout);
}

class SessionWindow final : public BenchWindow {
 public:
  SessionWindow(Runtime& runtime, const WindowOptions& options) : session_(runtime, options) {}
  bool pumpEvents() override { return session_.pumpEvents(); }
  void swap() override { session_.window.swap(); }
  int width() const override { return session_.renderer.width(); }
  int height() const override { return session_.renderer.height(); }
  double glSeconds() const override { return session_.renderer.glSeconds(); }
  int drawCalls() const override { return session_.renderer.drawCalls(); }
  std::string description() const override { return session_.window.description(); }
  bool screenshot(const std::string& file) override { return writeScreenshot(file, width(), height()); }

 private:
  Session session_;
};

std::unique_ptr<BenchWindow> openWindow(Runtime& runtime, const std::string& title) {
  const RuntimeOptions& options = runtime.options();
  WindowOptions w;
  w.title = title;
  w.width = options.windowWidth;
  w.height = options.windowHeight;
  w.fullscreen = options.fullscreen;
  return std::make_unique<SessionWindow>(runtime, w);
}

// A headless script's screenshot: the current frame drawn offscreen at the screen size.
bool offscreenScreenshot(Runtime& runtime, const std::string& file) {
  WindowOptions o;
  o.width = Screen::width();
  o.height = Screen::height();
  o.hidden = true;
  o.offscreen = true;
  Window window(o);
  FrameRenderer renderer(runtime.engine());
  renderer.setSize(Screen::width(), Screen::height());
  renderer.draw();
  return writeScreenshot(file, renderer.width(), renderer.height());
}

// Measuring needs no window or GL context, only the fonts, read once.
float fitLabel(const Text& label, float widthPx, float heightPx, float pixelsPerUnit) {
  static FontLibrary fonts;
  return fittingShrink(fonts, label.runs(), widthPx, heightPx, pixelsPerUnit);
}

[[maybe_unused]] const bool installed = [] {
  run = runWindow;
  bench = runBench;
  openBenchWindow = openWindow;
  screenshot = offscreenScreenshot;
  fitText = fitLabel;
  return true;
}();

}  // namespace

}  // namespace engine::desktop
