/*
 * Simulates an advert SDK whose start-up, loads and banner loads finish later on the SdkClock,
 * with results picked by the AdProfile. A full-screen placement goes from initialize() through
 * load() to show(), which uses up the loaded advert and hands it to the AdScreen; the screen's
 * callbacks then report clicks and the end. One banner at a time is held in banner_, apart from
 * the placements. Request numbers let delayed tasks recognise that their advert or banner has been
 * replaced, and listener calls after start-up pass through deliver(), which checks the owner and
 * picks the thread.
 */
#include "platform/sdk/unityads_sdk.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "platform/sdk/ad_screen.h"
#include "platform/sdk/sdk_clock.h"
#include "platform/services/log.h"

namespace engine::sdk {

namespace {

constexpr AdNetwork kNetwork = AdNetwork::UnityAds;

// The AdScreen's name for a position code; empty for a code that is none.
std::string positionName(int code) {
  // The code is the index, so 4 gives "bottom" and 6 gives "center". The bound 7 must follow the
  // length of the table.
  static constexpr const char* kNames[] = {"topleft", "top",         "topright", "bottomleft",
                                           "bottom",  "bottomright", "center"};
  return code >= 0 && code < 7 ? kNames[code] : "";
}

bool mentionsReward(std::string id) {
  // The cast matters because tolower is undefined for negative char values, which non-ASCII bytes
  // can be. An id such as "MyRewardedVideo" matches whatever its case.
  std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::tolower(c); });
  return id.find("reward") != std::string::npos;
}

}  // namespace

// The name() overloads have no default case, so a compiler can warn about an enumerator left out;
// the final return covers values cast from outside the enum.
std::string_view UnityAdsSdk::name(InitializationError e) {
  switch (e) {
    case InitializationError::InternalError:
      return "INTERNAL_ERROR";
    case InitializationError::InvalidArgument:
      return "INVALID_ARGUMENT";
    case InitializationError::AdBlockerDetected:
      return "AD_BLOCKER_DETECTED";
  }
  return "UNKNOWN";
}

std::string_view UnityAdsSdk::name(LoadError e) {
  switch (e) {
    case LoadError::InitializeFailed:
      return "INITIALIZE_FAILED";
    case LoadError::InternalError:
      return "INTERNAL_ERROR";
    case LoadError::InvalidArgument:
      return "INVALID_ARGUMENT";
    case LoadError::NoFill:
      return "NO_FILL";
    case LoadError::Timeout:
      return "TIMEOUT";
  }
  return "UNKNOWN";
}

std::string_view UnityAdsSdk::name(ShowError e) {
  switch (e) {
    case ShowError::NotInitialized:
      return "NOT_INITIALIZED";
    case ShowError::NotReady:
      return "NOT_READY";
    case ShowError::VideoPlayerError:
      return "VIDEO_PLAYER_ERROR";
    case ShowError::InvalidArgument:
      return "INVALID_ARGUMENT";
    case ShowError::NoConnection:
      return "NO_CONNECTION";
    case ShowError::AlreadyShowing:
      return "ALREADY_SHOWING";
    case ShowError::InternalError:
      return "INTERNAL_ERROR";
  }
  return "UNKNOWN";
}

std::string_view UnityAdsSdk::name(CompletionState s) {
  switch (s) {
    case CompletionState::Skipped:
      return "SKIPPED";
    case CompletionState::Completed:
      return "COMPLETED";
    case CompletionState::Unknown:
      return "UNKNOWN";
  }
  return "UNKNOWN";
}

void UnityAdsSdk::MetaData::set(const std::string& key, const std::string& value) {
  entries.emplace_back(key, value);
}

UnityAdsSdk::UnityAdsSdk(SdkClock& clock, AdScreen& screen, AdProfile& profile)
    : clock_(clock), screen_(screen), profile_(profile) {}

UnityAdsSdk::~UnityAdsSdk() = default;

// Reported for `dump ads` from the first start-up on.
void UnityAdsSdk::report() {
  // The AdScreen holds on to this callback, so it carries an Owner and leaves the output untouched
  // once the SDK is gone.
  Owner self(lifetime_);
  screen_.setReport(std::string(networkName(kNetwork)), [this, self](nlohmann::json& out) {
    if (!self.alive()) return;
    out = {{"started", started_}, {"ready", nlohmann::json::array()}, {"loading", nlohmann::json::array()}};
    // A placement can be listed as both ready and loading, when a new load runs while an earlier
    // advert is still unused.
    for (const auto& [id, p] : placements_) {
      std::string name = std::string(formatName(placementFormat(id))) + " " + id;
      if (p.loaded) out["ready"].push_back(name);
      if (p.loading > 0) out["loading"].push_back(name);
    }
    out["banner"] = banner_ ? nlohmann::json{{"id", banner_->placementId},
                                             {"position", bannerPosition_},
                                             {"loaded", banner_->loaded},
                                             {"shown", banner_->visible && banner_->loaded}}
                            : nlohmann::json(nullptr);
  });
}

void UnityAdsSdk::setMetaData(const MetaData& metaData) {
  metaData_.push_back(metaData);
}

// Walks the sets in the order they were given and keeps the last match: if a key was set to "a"
// and later to "b" in the same category, the result is "b".
std::optional<std::string> UnityAdsSdk::metaValue(const std::string& category, const std::string& key) const {
  std::optional<std::string> value;
  for (const MetaData& m : metaData_)
    if (m.category == category)
      for (const auto& [k, v] : m.entries)
        if (k == key) value = v;
  return value;
}

// Read when the start-up latency has passed, so a failure set while start-up is still running
// takes effect too.
void UnityAdsSdk::failInitialization(InitializationError error, std::string message) {
  initFailure_ = std::make_pair(error, std::move(message));
}

void UnityAdsSdk::setPlacementFormat(const std::string& placementId, AdFormat format) {
  placementFormats_[placementId] = format;
}

// A format set explicitly wins over the guess from the id. It is looked up anew at each use, so
// changing it between load and show also changes the profile entry and the duration that apply.
AdFormat UnityAdsSdk::placementFormat(const std::string& placementId) const {
  if (auto it = placementFormats_.find(placementId); it != placementFormats_.end()) return it->second;
  return mentionsReward(placementId) ? AdFormat::Rewarded : AdFormat::Interstitial;
}

// The owner is checked at the moment of delivery, since it may have gone during the delay.
// onWorker waits for the call, which is why callers can pass lambdas that capture their locals by
// reference. A listener must not wait for the main thread here: with workerThread set, that thread
// is blocked until the listener returns.
void UnityAdsSdk::deliver(AdFormat format, const Owner& owner, const std::function<void()>& call) {
  if (!owner.alive()) return;
  if (profile_.behaviour(kNetwork, format).workerThread)
    SdkClock::onWorker(call);
  else
    call();
}

void UnityAdsSdk::initialize(const std::string& gameId, bool testMode, InitializationListener* listener,
                             Owner owner) {
  // A repeated call is dropped without telling its listener. After a failed start-up both flags
  // are false, so initialize() may be tried again.
  if (starting_ || started_) return;
  starting_ = true;
  report();
  gameId_ = gameId;
  testMode_ = testMode;
  clock_.after(startLatency_, lifetime_, [this, listener, owner] {
    starting_ = false;
    std::optional<std::pair<InitializationError, std::string>> failure = initFailure_;
    // An empty game id takes precedence over a failure set through failInitialization().
    if (gameId_.empty()) failure = std::make_pair(InitializationError::InvalidArgument, "Game ID is empty");
    // Set before the listener is told, so it can call load() straight from
    // onInitializationComplete.
    if (!failure) started_ = true;
    if (!listener || !owner.alive()) return;
    if (failure)
      listener->onInitializationFailed(failure->first, failure->second);
    else
      listener->onInitializationComplete();
  });
}

void UnityAdsSdk::load(const std::string& placementId, LoadListener* listener, Owner owner) {
  if (!started_ || placementId.empty()) {
    const LoadError error = started_ ? LoadError::InvalidArgument : LoadError::InitializeFailed;
    const std::string message = started_ ? "Placement ID is empty" : "UnityAds is not initialized";
    // Deferred even with no delay, so the listener is not called from inside load().
    clock_.after(0, lifetime_, [this, placementId, listener, owner, error, message] {
      if (listener)
        deliver(placementFormat(placementId), owner,
                [&] { listener->onAdFailedToLoad(placementId, error, message); });
    });
    return;
  }
  // A count rather than a flag, because loads of one placement may overlap: two calls make it 2,
  // and the placement counts as loading until both have finished.
  ++placements_[placementId].loading;
  clock_.after(profile_.nextLatency(kNetwork, placementFormat(placementId)), lifetime_,
               [this, placementId, listener, owner] { finishLoad(placementId, listener, owner); });
}

void UnityAdsSdk::finishLoad(const std::string& placementId, LoadListener* listener, const Owner& owner) {
  Placement& p = placements_[placementId];
  --p.loading;
  const AdFormat format = placementFormat(placementId);
  const AdOutcome outcome = profile_.behaviour(kNetwork, format).outcome;
  // FailShow and Skip count as loaded, since they take effect in show(). A failed reload also
  // clears an advert that was ready before. The flag is set ahead of the callbacks, so onAdLoaded
  // may call show() at once.
  p.loaded = outcome != AdOutcome::NoFill && outcome != AdOutcome::LoadError;
  if (!listener) return;
  if (outcome == AdOutcome::NoFill)
    deliver(format, owner, [&] {
      listener->onAdFailedToLoad(placementId, LoadError::NoFill, "No fill for placement " + placementId);
    });
  else if (outcome == AdOutcome::LoadError)
    deliver(format, owner, [&] {
      listener->onAdFailedToLoad(placementId, LoadError::InternalError,
                                 "Internal error while loading placement " + placementId);
    });
  else
    deliver(format, owner, [&] { listener->onAdLoaded(placementId); });
}

void UnityAdsSdk::show(const std::string& placementId, ShowListener* listener, Owner owner) {
  const AdFormat format = placementFormat(placementId);
  // Unlike load(), failures are reported before show() returns.
  auto fail = [&](ShowError error, const std::string& message) {
    if (listener) deliver(format, owner, [&] { listener->onShowFailure(placementId, error, message); });
  };
  if (!started_) return fail(ShowError::NotInitialized, "UnityAds is not initialized");
  if (placementId.empty()) return fail(ShowError::InvalidArgument, "Placement ID is empty");
  auto it = placements_.find(placementId);
  if (it == placements_.end() || !it->second.loaded)
    return fail(ShowError::NotReady, "Placement " + placementId + " is not ready");
  // Checked before the advert is used up, so a placement refused here stays ready for a later
  // show().
  if (screen_.showing()) return fail(ShowError::AlreadyShowing, "Another ad is already showing");
  // Used up even when the outcome is FailShow; another load() is needed before the next attempt.
  it->second.loaded = false;
  const AdBehaviour behaviour = profile_.behaviour(kNetwork, format);
  if (behaviour.outcome == AdOutcome::FailShow)
    return fail(ShowError::VideoPlayerError, "Video player error while showing placement " + placementId);

  const uint64_t request = nextRequest_++;
  const double duration = format == AdFormat::Rewarded ? 15.0 : 5.0;
  Owner self(lifetime_);
  AdScreen::FullScreen shown{
      kNetwork, format, duration,
      [this, self, format, placementId, listener, owner](AdEnd end) {
        if (!self.alive()) return;
        // Cleared before the listener runs, because onShowComplete may start another show whose
        // request number must not be wiped.
        showing_ = 0;
        const CompletionState state =
            end == AdEnd::Watched ? CompletionState::Completed : CompletionState::Skipped;
        if (listener) deliver(format, owner, [&] { listener->onShowComplete(placementId, state); });
      },
      [this, self, format, placementId, listener, owner] {
        if (self.alive() && listener) deliver(format, owner, [&] { listener->onShowClick(placementId); });
      }};
  screen_.show(std::move(shown));
  showing_ = request;
  if (behaviour.outcome == AdOutcome::Skip)
    clock_.after(duration / 2, lifetime_, [this, request] {
      if (showing_ == request) screen_.skip();
    });
  if (listener) deliver(format, owner, [&] { listener->onShowStart(placementId); });
}

void UnityAdsSdk::setBannerPosition(int code) {
  if (positionName(code).empty()) {
    Log::error("UnityAds SDK: banner position code " + std::to_string(code) + " is none; the position stays");
    return;
  }
  bannerPosition_ = code;
  // A banner that is on screen moves at once; otherwise the code is kept for when one is put up.
  if (banner_ && banner_->visible && banner_->loaded) putBannerOnScreen();
}

void UnityAdsSdk::loadBanner(const std::string& placementId, BannerLoadOptions options, Owner owner) {
  if (!started_ || placementId.empty()) {
    const std::string message = started_ ? "Placement ID is empty" : "UnityAds is not initialized";
    clock_.after(0, lifetime_, [this, options, owner, message] {
      if (options.error) deliver(AdFormat::Banner, owner, [&] { options.error(message); });
    });
    return;
  }
  // Loading a different placement drops the current banner along with its visible flag, so the new
  // one needs its own showBanner(). Reloading the same placement keeps the flag and appears by
  // itself when loaded.
  if (banner_ && banner_->placementId != placementId) hideBanner();
  // The new number makes a load still under way for the earlier view stale; finishBannerLoad()
  // then returns without calling either of its callbacks.
  const uint64_t request = nextRequest_++;
  const bool visible = banner_ && banner_->visible;
  banner_ = BannerView{placementId, request, false, visible};
  clock_.after(
      profile_.nextLatency(kNetwork, AdFormat::Banner), lifetime_,
      [this, request, options = std::move(options), owner] { finishBannerLoad(request, options, owner); });
}

void UnityAdsSdk::finishBannerLoad(uint64_t request, const BannerLoadOptions& options, const Owner& owner) {
  if (!banner_ || banner_->request != request) return;  // hidden (destroyed) or loaded again since
  const std::string placementId = banner_->placementId;
  const AdOutcome outcome = profile_.behaviour(kNetwork, AdFormat::Banner).outcome;
  if (outcome == AdOutcome::NoFill || outcome == AdOutcome::LoadError) {
    const std::string message = outcome == AdOutcome::NoFill
                                    ? "No fill for banner placement " + placementId
                                    : "Internal error while loading banner placement " + placementId;
    // The view stays in banner_ unloaded, so showBanner() still accepts the id and its visible
    // flag carries over to a reload.
    if (options.error) deliver(AdFormat::Banner, owner, [&] { options.error(message); });
    return;
  }
  banner_->loaded = true;
  if (banner_->visible) putBannerOnScreen();
  if (options.loaded) deliver(AdFormat::Banner, owner, [&] { options.loaded(); });
}

void UnityAdsSdk::putBannerOnScreen() {
  screen_.showBanner({kNetwork, AdFormat::Banner, positionName(bannerPosition_), 320, 50});
}

void UnityAdsSdk::showBanner(const std::string& placementId) {
  if (!banner_ || banner_->placementId != placementId) {
    Log::error("UnityAds SDK: show of banner " + placementId + ", which is not loading or loaded");
    return;
  }
  // Recorded even before the load is done; finishBannerLoad() then puts the banner up.
  banner_->visible = true;
  if (banner_->loaded) putBannerOnScreen();
}

// Discards the view rather than just covering it: a pending load is dropped, and loadBanner() has
// to be called before the banner can be shown again.
void UnityAdsSdk::hideBanner() {
  banner_.reset();
  screen_.hideBanner(kNetwork, AdFormat::Banner);
}

}  // namespace engine::sdk
