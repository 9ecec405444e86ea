#pragma once
// The running game process: the engine with its settings store, clock, analytics stand-in, log file,
// backends and every frame-loop system, built from the command-line options. Both the desktop and the
// headless build run through it.
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/context.h"
#include "platform/core/engine.h"

namespace engine {

class SaveDirLock;
class SettingsStore;
class Clock;
class ManualClock;
namespace sdk {
class AnalyticsSdk;
class AdProfile;
class ApplovinSdk;
class UnityAdsSdk;
class AdmobSdk;
class ConsentSdk;
}  // namespace sdk

struct RuntimeOptions {
  bool headless = false;
  std::filesystem::path executable;
  std::optional<std::filesystem::path> assetsDir;
  std::optional<std::filesystem::path> saveDir;
  std::optional<std::string> clock;       // headless local time, "2025-03-05T14:00:00"
  std::optional<std::string> adsProfile;  // advert behaviour; kept in the settings when given
  std::string analyticsStatus = "Available";
  std::optional<std::string> startScene;
  double frameDt = 1.0 / 60.0;
  bool posePhone = false;  // headless: report a phone platform so touch paths run
  // Pixels a notch or rounded corners take off the left, top, right and bottom edges; none by default.
  std::optional<std::array<int, 4>> safeArea;
  bool logToStderr = true;
  // Desktop
  int windowWidth = 1280, windowHeight = 720;
  bool fullscreen = false;
  std::optional<std::filesystem::path> screenshot;
  double screenshotAt = 0;
  bool exitAfterScreenshot = false;
  std::optional<std::string> bench;
  std::optional<std::filesystem::path> script;  // "-" for standard input
  std::optional<double> runFor;                 // seconds of frames to run, then quit
};

// Sees every frame of the loop and the changes a script makes between frames: a recording or a replay.
class FrameWatcher {
 public:
  virtual ~FrameWatcher() = default;
  // Before the engine's frame; may change the frame's time step.
  virtual void beforeFrame(double& realDeltaSeconds) = 0;
  virtual void afterFrame() = 0;
  // A change made directly, not through input: a script line such as {"set-int", KEY, VALUE}.
  virtual void note(const std::vector<std::string>& /*change*/) {}
};

class Runtime {
 public:
  // Opens the save folder, the log file, the settings store and the analytics store; reads the build list.
  // Throws std::runtime_error with a clear message when the save folder or the build list is unusable.
  explicit Runtime(RuntimeOptions options);
  ~Runtime();  // saves unsaved settings, as at quit, unless saveAtQuit() already tried

  // Saves what is still unsaved, as the game does when it quits. False when that save failed (the store has
  // logged why): what was set since the last save is lost, which the caller has to say.
  bool saveAtQuit();

  Engine& engine() { return *engine_; }
  SettingsStore& settings() { return *settings_; }
  Clock& clock() { return *clock_; }
  ManualClock* manualClock() { return manualClock_; }
  sdk::AnalyticsSdk& analytics() { return *analytics_; }
  sdk::AdProfile& adProfile() { return *adProfile_; }
  const RuntimeOptions& options() const { return options_; }
  const std::filesystem::path& saveDir() const { return saveDir_; }

  // Loads build scene 0; with a start scene, runs the first frame and then loads that one instead.
  bool start();
  void frame(double realDeltaSeconds);
  void frame() { frame(options_.frameDt); }
  // Installs the backends a run uses (desktop sound, device and renderer) in the engine's context, the
  // renderer as the last system; empty ones put the engine's headless backends back. The one place
  // backends are set: the desktop session calls it when its window opens and when it closes.
  void useBackends(const Backends& backends);
  // Safe to call from a signal handler: the game quits (and saves) after the current frame.
  static void requestQuitFromSignal(int signal);
  // The first stop signal received, 0 while none came; the process then exits with 128 + it.
  static int quitSignal();
  // Every signal whose default ends the process stops the run this way; SIGPIPE is ignored, so a closed
  // pipe is a write error. Blocking reads return early (no restart), so a script on standard input stops too.
  static void installSignalHandlers();
  // The recording or replay watching the frames, if any (not owned).
  void setWatcher(FrameWatcher* watcher) { watcher_ = watcher; }
  FrameWatcher* watcher() const { return watcher_; }

 private:
  RuntimeOptions options_;
  std::filesystem::path saveDir_;
  std::unique_ptr<SaveDirLock> saveDirLock_;  // outlives every member that writes to the folder
  std::unique_ptr<SettingsStore> settings_;
  std::unique_ptr<Clock> clock_;
  ManualClock* manualClock_ = nullptr;
  std::unique_ptr<sdk::AnalyticsSdk> analytics_;
  std::unique_ptr<sdk::AdProfile> adProfile_;
  std::unique_ptr<Engine> engine_;
  std::vector<std::unique_ptr<EngineSystem>> systems_;
  std::unique_ptr<sdk::ApplovinSdk> applovin_;
  std::unique_ptr<sdk::UnityAdsSdk> unityAds_;
  std::unique_ptr<sdk::AdmobSdk> admob_;
  std::unique_ptr<sdk::ConsentSdk> consent_;
  FrameWatcher* watcher_ = nullptr;
  bool savedAtQuit_ = false;
};

}  // namespace engine
