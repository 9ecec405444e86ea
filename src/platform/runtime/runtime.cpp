#include "platform/runtime/runtime.h"

#include <signal.h>

#include <algorithm>
#include <csignal>
#include <stdexcept>

#include "platform/audio/audio.h"
#include "platform/content/content.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/sdk/ad_overlay.h"
#include "platform/sdk/ad_profile.h"
#include "platform/sdk/ad_screen.h"
#include "platform/sdk/admob_sdk.h"
#include "platform/sdk/analytics_sdk.h"
#include "platform/sdk/applovin_sdk.h"
#include "platform/sdk/consent_sdk.h"
#include "platform/sdk/sdk_clock.h"
#include "platform/sdk/unityads_sdk.h"
#include "platform/services/clock.h"
#include "platform/services/log.h"
#include "platform/services/safe_file.h"
#include "platform/services/save_dir.h"
#include "platform/services/settings_store.h"
#include "platform/ui/key_shortcuts.h"
#include "platform/ui/portrait_cover.h"
#include "platform/ui/ui.h"

namespace engine {

namespace {
// The frame loop's systems, in frame order: the SDK stand-ins' due events run, a shown advert that is over
// goes, keyboard shortcuts turn keys into HUD presses, input is polled, then the UI routes it (begin of
// frame); physics steps after the components' FixedUpdate; audio passes field changes on at render time, and
// the adverts shown are laid out. A desktop renderer comes last.
template <class T>
std::unique_ptr<EngineSystem> make() {
  return std::make_unique<T>();
}
constexpr std::unique_ptr<EngineSystem> (*kFrameSystems[])() = {
    make<sdk::SdkClock>, make<sdk::AdScreen>, make<KeyShortcuts>, make<InputSystem>,
    make<EventSystem>,   make<PhysicsWorld>,  make<AudioSystem>,  make<sdk::AdOverlay>,
    make<PortraitCover>,
};

constexpr const char* kAdsProfileKey = "AdsProfile";

// The advert behaviour given on the command line is kept for later runs; without one, the kept one holds.
sdk::AdProfile readAdProfile(SettingsStore& settings, const std::optional<std::string>& given) {
  std::string error;
  if (given) {
    auto profile = sdk::AdProfile::parse(*given, error);
    if (!profile) throw std::runtime_error("--ads: " + error);
    settings.SetString(kAdsProfileKey, *given);
    return *profile;
  }
  std::string kept = settings.GetString(kAdsProfileKey, "normal");
  auto profile = sdk::AdProfile::parse(kept, error);
  if (profile) return *profile;
  Log::error("The kept advert profile \"" + kept + "\" is not one (" + error + "); using normal");
  return sdk::AdProfile();
}

volatile std::sig_atomic_t quitSignalled = 0;

// Repeats change nothing: timeout(1) and a terminal send one signal to the process and its group alike.
void onStopSignal(int signal) {
  Runtime::requestQuitFromSignal(signal);
}
}  // namespace

void Runtime::requestQuitFromSignal(int signal) {
  if (!quitSignalled) quitSignalled = signal > 0 ? signal : SIGTERM;
}

int Runtime::quitSignal() {
  return quitSignalled;
}

void Runtime::installSignalHandlers() {
  std::vector<int> stops = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,  SIGALRM,
                            SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGPWR,  SIGSTKFLT};
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) stops.push_back(s);
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (int s : stops) sigaction(s, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  // Past the file-size limit a write fails with EFBIG, which the store reports like a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
}

void Runtime::frame(double realDeltaSeconds) {
  if (watcher_) watcher_->beforeFrame(realDeltaSeconds);
  engine_->runFrame(realDeltaSeconds);
  if (quitSignalled) engine_->requestQuit();
  if (watcher_) watcher_->afterFrame();
}

Runtime::Runtime(RuntimeOptions options) : options_(std::move(options)) {
  Log::setStderr(options_.logToStderr);
  saveDir_ = resolveSaveDir(options_.saveDir);
  refuseUnsafeFolderFiles(
      saveDir_, {".lock", "barricade.log", "prefs.sqlite", "prefs.sqlite-journal", "prefs.sqlite-wal",
                 "prefs.sqlite-shm", "analytics.sqlite", "analytics.sqlite-journal", "analytics.sqlite-wal",
                 "analytics.sqlite-shm", "consent.json", "consent.json.tmp"});
  saveDirLock_ = std::make_unique<SaveDirLock>(saveDir_);
  // Nothing goes into a folder the game cannot save in, the log neither (the lock's warning says so).
  if (!saveDirLock_->readOnly()) Log::openFile(saveDir_ / "barricade.log");

  if (options_.headless) {
    auto manual = std::make_unique<ManualClock>();
    if (options_.clock) {
      auto t = DateTime::parse(*options_.clock);
      if (!t)
        throw std::runtime_error("--clock: not a date and time like 2025-03-05T14:00:00: " + *options_.clock);
      manual->setLocal(*t);
    }
    manualClock_ = manual.get();
    clock_ = std::move(manual);
  } else {
    clock_ = std::make_unique<SystemClock>();
  }

  settings_ = std::make_unique<SettingsStore>(saveDir_ / "prefs.sqlite");
  Clock* clk = clock_.get();
  analytics_ =
      std::make_unique<sdk::AnalyticsSdk>(saveDir_ / "analytics.sqlite", [clk] { return clk->utcMillis(); });
  auto status = sdk::parseStatus(options_.analyticsStatus);
  if (!status) throw std::runtime_error("--analytics: unknown dependency status " + options_.analyticsStatus);
  analytics_->setCheckResult(*status);
  adProfile_ = std::make_unique<sdk::AdProfile>(readAdProfile(*settings_, options_.adsProfile));

  engine_ = std::make_unique<Engine>();
  engine_->setSettings(settings_.get());
  engine_->setClock(clock_.get());
  engine_->setService<sdk::AnalyticsSdk>(analytics_.get());
  engine_->setService<sdk::AdProfile>(adProfile_.get());
  engine_->context().screen.platform =
      options_.posePhone ? RuntimePlatform::Android : RuntimePlatform::Desktop;

  auto assetsDir = Assets::locate(options_.executable, options_.assetsDir);
  auto assets = std::make_shared<Assets>(assetsDir);
  engine_->setAssets(assets);
  std::vector<SceneInfo> scenes;
  try {
    auto doc = assets->readJson("build.json");
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array())
      throw ContentError("build.json: expected {\"scenes\": [{\"name\", \"file\"}, ...]}");
    for (const auto& s : doc["scenes"]) {
      if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !s.contains("file") ||
          !s["file"].is_string())
        throw ContentError("build.json: every scene needs a \"name\" and a \"file\"");
      scenes.push_back({s["name"].get<std::string>(), s["file"].get<std::string>()});
    }
  } catch (const ContentError& e) {
    throw std::runtime_error(std::string("cannot read the build list in ") + assetsDir.string() + ": " +
                             e.what());
  }
  engine_->setBuildList(std::move(scenes));
  engine_->suspendInPortrait = true;
  if (const auto& a = options_.safeArea) {
    ScreenState& screen = engine_->context().screen;
    screen.safeLeft = (*a)[0], screen.safeTop = (*a)[1], screen.safeRight = (*a)[2], screen.safeBottom = (*a)[3];
  }

  for (auto create : kFrameSystems) {
    systems_.push_back(create());
    engine_->addSystem(systems_.back().get());
  }
  // The advert and consent SDK stand-ins run their delays on the engine's SDK clock and show on its screen.
  auto& sdkClock = *sdk::SdkClock::of(*engine_);
  auto& adScreen = *sdk::AdScreen::of(*engine_);
  admob_ = std::make_unique<sdk::AdmobSdk>(sdkClock, adScreen, *adProfile_);
  engine_->setService<sdk::AdmobSdk>(admob_.get());
  applovin_ = std::make_unique<sdk::ApplovinSdk>(sdkClock, adScreen, *adProfile_);
  engine_->setService<sdk::ApplovinSdk>(applovin_.get());
  unityAds_ = std::make_unique<sdk::UnityAdsSdk>(sdkClock, adScreen, *adProfile_);
  engine_->setService<sdk::UnityAdsSdk>(unityAds_.get());
  consent_ = std::make_unique<sdk::ConsentSdk>(saveDir_, sdkClock);
  engine_->setService<sdk::ConsentSdk>(consent_.get());
}

void Runtime::useBackends(const Backends& backends) {
  Context& context = engine_->context();
  if (EngineSystem* old = context.backends().renderer) engine_->removeSystem(old);
  context.setBackends(backends);
  if (backends.renderer) engine_->addSystem(backends.renderer);
  // A new sound backend starts at the volume the game has set.
  if (backends.audio) backends.audio->setMasterVolume(context.masterVolume);
}

bool Runtime::saveAtQuit() {
  savedAtQuit_ = true;
  return !settings_ || !settings_->hasUnsavedChanges() || settings_->Save();
}

Runtime::~Runtime() {
  if (!savedAtQuit_) saveAtQuit();
  engine_.reset();
  // Systems go after the engine: objects leaving the world at shutdown still report to them.
  systems_.clear();
  analytics_.reset();
  Log::closeFile();
}

bool Runtime::start() {
  if (engine_->buildList().empty()) {
    Log::error("The build list is empty");
    return false;
  }
  if (!engine_->loadSceneNow(engine_->buildList().front().name)) return false;
  if (options_.startScene) {
    if (engine_->sceneIndexOf(*options_.startScene) < 0) {
      Log::error("--scene: no scene named \"" + *options_.startScene + "\" in the build list");
      return false;
    }
    frame();
    return engine_->loadSceneNow(*options_.startScene);
  }
  return true;
}

}  // namespace engine
