/*
 * Simulates the AdMob SDK: loads, shows and pays for adverts according to an AdProfile, with
 * timing from SdkClock and display through AdScreen. A load draws its latency and outcome at once
 * and delivers them from a timer, giving the game a shared AdmobAd or an error; showing that
 * advert passes callbacks to AdScreen, which drive the later events. Banners instead keep their
 * own state and push it to the screen through update(). Adverts and banners hold a plain pointer
 * to the SDK and may outlive it, so they check sdkLife_ before using it. Advert events go through
 * raise(), which picks the thread.
 */
#include "platform/sdk/admob_sdk.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "platform/sdk/ad_screen.h"
#include "platform/sdk/sdk_clock.h"

namespace engine::sdk {
namespace {

constexpr const char* kAdapterClass = "com.google.ads.mediation.admob.AdMobAdapter";
constexpr const char* kDomain = "com.google.android.gms.ads";

// What one impression pays, per format, in millionths of a dollar.
int64_t paidMicros(AdFormat f) {
  // In these units 350 is 0.00035 dollars. The return after the switch covers a value outside the
  // enum.
  switch (f) {
    case AdFormat::AppOpen:
      return 1800;
    case AdFormat::Banner:
      return 350;
    case AdFormat::MRec:
      return 700;
    case AdFormat::Interstitial:
      return 2400;
    case AdFormat::Rewarded:
      return 9500;
  }
  return 0;
}

// True for an empty view, so the caller has to check the length itself.
bool digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string AdError::text() const {
  nlohmann::json j = {{"Code", code}, {"Message", message}, {"Domain", kDomain}, {"Cause", "null"}};
  std::string out = j.dump();
  // The response info is already JSON text, so it is spliced in before the closing brace; adding
  // it as a field of j would turn it into a quoted string.
  if (!responseInfo.empty()) out.insert(out.size() - 1, ",\"Response Info\":" + responseInfo);
  return out;
}

std::string_view adapterStateName(AdapterState s) {
  return s == AdapterState::Ready ? "Ready" : "NotReady";
}

// The height is a sixth of the width, held between 50 and 90: width 320 gives 53, 200 gives 50 and
// 728 gives 90. A width of zero or less counts as 1.
AdSize AdSize::anchoredAdaptive(int width) {
  width = std::max(width, 1);
  return {width, std::clamp(width / 6, 50, 90)};
}

// --- full-screen ads ---

bool AdmobAd::canShowAd() const {
  // The life check comes before the use of sdk_ below, which would dangle once the SDK is gone.
  if (destroyed_ || shown_ || !sdkLife_.alive()) return false;
  // Only app-open adverts expire. The tolerance makes an advert exactly at its lifetime count as
  // expired despite rounding.
  return format_ != AdFormat::AppOpen || sdk_->now() + 1e-9 < loadedAt_ + AdmobSdk::kAppOpenLifetime;
}

void AdmobAd::show() {
  start({});
}

void AdmobAd::show(Owner owner, std::function<void(Reward)> onReward) {
  start(Owned<void(Reward)>(std::move(owner), std::move(onReward)));
}

void AdmobAd::destroy() {
  if (destroyed_) return;
  // Set before skip(), because that call runs the end callback, and with it the closed event,
  // before it returns. The onScreen_ test keeps this from taking down an advert that belongs to
  // another object.
  destroyed_ = true;
  if (onScreen_ && sdkLife_.alive()) sdk_->screen_.skip();
}

// Checks run from the most final reason to the least, so the error names the right one: destroyed,
// already shown, expired, then what the profile asks, then a busy screen. By the time canShowAd()
// is called only expiry can still make it false. A show that fails by profile uses the advert up,
// while a busy screen leaves it usable for another try.
void AdmobAd::start(Owned<void(Reward)> onReward) {
  if (!sdkLife_.alive()) return;
  AdmobSdk& sdk = *sdk_;
  // The callbacks below hold this reference, so the advert lives while it is on screen even if the
  // game drops its own. It requires the object to be owned by a shared_ptr, as load() makes it.
  auto self = shared_from_this();
  auto fail = [&](AdError error) { sdk.raise(format_, [&] { events.failedToShow(error); }); };
  if (destroyed_) return fail({2, "The ad is not ready.", {}});
  if (shown_) return fail({1, "The ad has already been shown.", {}});
  if (!canShowAd()) return fail({2, "The ad is not ready: it has expired.", {}});
  const AdOutcome outcome = sdk.profile_.behaviour(AdNetwork::AdMob, format_).outcome;
  if (outcome == AdOutcome::FailShow) {
    shown_ = true;
    return fail({0, "Internal error.", {}});
  }
  const double duration =
      format_ == AdFormat::Rewarded ? AdmobSdk::kRewardedDuration : AdmobSdk::kFullScreenDuration;
  AdScreen::FullScreen ad{AdNetwork::AdMob, format_, duration, nullptr, nullptr};
  // Runs when AdScreen ends the advert. The flag is cleared first so a handler that calls
  // destroy() does not skip whatever is on screen by then. The reward comes before the closed
  // event, and only for a rewarded advert watched to its end.
  ad.onEnd = [self, onReward](AdEnd how) {
    self->onScreen_ = false;
    if (!self->sdkLife_.alive()) return;
    AdmobSdk& s = *self->sdk_;
    if (how == AdEnd::Watched && self->format_ == AdFormat::Rewarded)
      s.raise(self->format_, [&] { onReward(Reward{"coins", 10.0}); });
    s.raise(self->format_, [&] { self->events.closed(); });
  };
  ad.onClick = [self] {
    if (self->sdkLife_.alive()) self->sdk_->raise(self->format_, [&] { self->events.clicked(); });
  };
  if (!sdk.screen_.show(std::move(ad))) return fail({0, "Another full-screen ad is already showing.", {}});
  // Both flags are set before the events, so a handler that calls show() again gets the "already
  // been shown" error and one that calls destroy() takes the advert down.
  shown_ = true;
  onScreen_ = true;
  sdk.raise(format_, [&] {
    events.opened();
    events.impression();
    events.paid(AdValue{paidMicros(format_), "USD"});
  });
  // Closed by the player before its end, as the profile's `skip` asks.
  if (outcome == AdOutcome::Skip)
    sdk.clock_.after(duration * 0.4, sdk.lifetime_, [self] {
      // This fires at 40% of the duration, 4 seconds into a 10 second advert. The advert may have
      // ended before that, and without the onScreen_ test the skip would hit another one.
      if (self->onScreen_ && self->sdkLife_.alive()) self->sdk_->screen_.skip();
    });
}

// --- banners ---

bool AdmobBanner::onScreen() const {
  return !destroyed_ && visible_ && loaded();
}

// The timer holds only a weak pointer, so a load in progress does not keep a dropped banner alive.
// The request is logged and counted now, while the banner's fate is checked when the timer fires.
void AdmobBanner::loadAd(const AdRequest& request) {
  if (destroyed_ || !sdkLife_.alive()) return;
  AdmobSdk& sdk = *sdk_;
  const AdFormat f = format();
  sdk.requests_.push_back({f, adUnitId_, request});
  ++sdk.pending_;
  const double latency = sdk.profile_.nextLatency(AdNetwork::AdMob, f);
  const AdOutcome outcome = sdk.profile_.behaviour(AdNetwork::AdMob, f).outcome;
  std::weak_ptr<AdmobBanner> weak = weak_from_this();
  sdk.clock_.after(latency, sdk.lifetime_, [&sdk, weak, f, latency, outcome] {
    // Counted down before the early return, so a banner that has gone does not leave a pending
    // request behind.
    --sdk.pending_;
    auto self = weak.lock();
    if (!self || self->destroyed_) return;
    std::optional<AdError> error;
    // A malformed ID fails whatever the profile says. FailShow and Skip are not load failures, so
    // they go on as a normal fill. On an error the stored response info and impression flag stay
    // as they were.
    if (!AdmobSdk::validAdUnitId(self->adUnitId_))
      error = AdError{1, "Invalid request: the ad unit ID is not valid.", sdk.nextResponseInfo(f, -1)};
    else if (outcome == AdOutcome::NoFill)
      error = AdError{3, "No fill.", sdk.nextResponseInfo(f, -1)};
    else if (outcome == AdOutcome::LoadError)
      error = AdError{0, "Internal error.", sdk.nextResponseInfo(f, -1)};
    if (error) {
      sdk.raise(f, [&] { self->events.loadFailed(*error); });
      return;
    }
    self->responseInfo_ = sdk.nextResponseInfo(f, latency);
    // Each successful load is a new advert, so it earns its own impression and payment.
    self->impressed_ = false;
    // The event comes before update(), so a handler that hides or destroys the banner is taken
    // into account when the screen is set.
    sdk.raise(f, [&] { self->events.loaded(); });
    self->update();
  });
}

void AdmobBanner::show() {
  visible_ = true;
  update();
}

void AdmobBanner::hide() {
  visible_ = false;
  update();
}

void AdmobBanner::destroy() {
  if (destroyed_) return;
  // A destroyed banner no longer counts as on screen, so update() removes it.
  destroyed_ = true;
  update();
}

void AdmobBanner::click() {
  if (!onScreen() || !sdkLife_.alive()) return;
  // No page really opens, so opened and closed follow the click at once.
  sdk_->raise(format(), [&] {
    events.clicked();
    events.opened();
    events.closed();
  });
}

// Brings the screen in line with the visible, loaded and destroyed states; every change to them
// ends here. Repeated calls are harmless, since showing a banner again replaces its entry.
void AdmobBanner::update() {
  if (!sdkLife_.alive()) return;
  AdmobSdk& sdk = *sdk_;
  if (!onScreen()) {
    sdk.screen_.hideBanner(AdNetwork::AdMob, format());
    return;
  }
  sdk.screen_.showBanner({AdNetwork::AdMob, format(), std::string(AdmobSdk::positionName(position_)),
                          size_.width, size_.height});
  if (impressed_) return;
  // Set before the events, so a handler that calls show() or hide() and re-enters here does not
  // pay twice.
  impressed_ = true;
  sdk.raise(format(), [&] {
    events.impression();
    events.paid(AdValue{paidMicros(format()), "USD"});
  });
}

// --- the SDK ---

AdmobSdk::AdmobSdk(SdkClock& clock, AdScreen& screen, AdProfile& profile)
    : clock_(clock), screen_(screen), profile_(profile) {
  // AdScreen keeps the report function and may outlive this SDK; the life token then makes it
  // write nothing.
  Owner life(lifetime_);
  screen_.setReport("admob", [this, life](nlohmann::json& out) {
    if (life.alive()) report(out);
  });
}

AdmobSdk::~AdmobSdk() = default;

double AdmobSdk::now() const {
  return clock_.now();
}

const InitializationStatus& AdmobSdk::adapterStatuses() {
  static const InitializationStatus statuses = {
      {"com.google.android.gms.ads.MobileAds", {AdapterState::Ready, "", 0}},
      {kAdapterClass, {AdapterState::Ready, "", 12}},
      {"com.google.ads.mediation.facebook.FacebookMediationAdapter",
       {AdapterState::NotReady, "Adapter is not configured for this app.", 0}},
  };
  return statuses;
}

// Once started, the answer comes from a timer with no delay. While a start is running the caller
// joins its waiters, so several calls share one start. A failed start leaves both flags false, and
// the next call tries again.
void AdmobSdk::initialize(Owner owner, std::function<void(std::optional<InitializationStatus>)> done) {
  Owned<void(std::optional<InitializationStatus>)> waiter(std::move(owner), std::move(done));
  if (started_) {
    clock_.after(0, lifetime_, [this, waiter] {
      if (!waiter.live()) return;
      auto deliver = [&] { waiter(adapterStatuses()); };
      mainThreadEvents_ ? deliver() : SdkClock::onWorker(deliver);
    });
    return;
  }
  startWaiters_.push_back(std::move(waiter));
  if (starting_) return;
  starting_ = true;
  clock_.after(kStartLatency, lifetime_, [this] { finishStart(); });
}

void AdmobSdk::finishStart() {
  starting_ = false;
  // failStarts_ is the number of starts still to fail: with 2, two starts deliver nullopt and the
  // third succeeds.
  const bool ok = failStarts_ <= 0;
  if (!ok) --failStarts_;
  started_ = ok;
  // The list is emptied and started_ is set before any waiter runs, because a waiter may call
  // initialize() again and add to the list.
  auto waiters = std::move(startWaiters_);
  startWaiters_.clear();
  for (auto& waiter : waiters) {
    if (!waiter.live()) continue;
    auto deliver = [&] { waiter(ok ? std::optional(adapterStatuses()) : std::nullopt); };
    mainThreadEvents_ ? deliver() : SdkClock::onWorker(deliver);
  }
}

void AdmobSdk::openAdInspector(Owner owner, std::function<void(std::optional<AdError>)> done) {
  Owned<void(std::optional<AdError>)> callback(std::move(owner), std::move(done));
  // started_ is read when the timer fires, so a start that finishes in between still counts.
  clock_.after(0, lifetime_, [this, callback] {
    if (started_)
      callback(std::nullopt);
    else
      callback(AdError{3, "Ad inspector cannot be opened before the SDK has started.", {}});
  });
}

void AdmobSdk::loadAppOpenAd(const std::string& adUnitId, const AdRequest& request, Owner owner,
                             LoadCompletion done) {
  load(AdFormat::AppOpen, adUnitId, request, std::move(owner), std::move(done));
}

void AdmobSdk::loadInterstitial(const std::string& adUnitId, const AdRequest& request, Owner owner,
                                LoadCompletion done) {
  load(AdFormat::Interstitial, adUnitId, request, std::move(owner), std::move(done));
}

void AdmobSdk::loadRewarded(const std::string& adUnitId, const AdRequest& request, Owner owner,
                            LoadCompletion done) {
  load(AdFormat::Rewarded, adUnitId, request, std::move(owner), std::move(done));
}

// Shared by the three full-screen formats. Latency and outcome are fixed at the request, so a
// later draw for the same format cannot change this one. The completion gets an advert or an
// error, never both.
void AdmobSdk::load(AdFormat format, const std::string& adUnitId, const AdRequest& request, Owner owner,
                    LoadCompletion done) {
  requests_.push_back({format, adUnitId, request});
  ++pending_;
  const double latency = profile_.nextLatency(AdNetwork::AdMob, format);
  const AdOutcome outcome = profile_.behaviour(AdNetwork::AdMob, format).outcome;
  Owned<void(std::shared_ptr<AdmobAd>, std::optional<AdError>)> callback(std::move(owner), std::move(done));
  clock_.after(latency, lifetime_, [this, format, adUnitId, latency, outcome, callback] {
    --pending_;
    std::shared_ptr<AdmobAd> ad;
    std::optional<AdError> error;
    if (!validAdUnitId(adUnitId))
      error = AdError{1, "Invalid request: the ad unit ID is not valid.", nextResponseInfo(format, -1)};
    else if (outcome == AdOutcome::NoFill)
      error = AdError{3, "No fill.", nextResponseInfo(format, -1)};
    else if (outcome == AdOutcome::LoadError)
      error = AdError{0, "Internal error.", nextResponseInfo(format, -1)};
    if (!error) {
      ad = std::make_shared<AdmobAd>();
      ad->sdk_ = this;
      ad->sdkLife_ = Owner(lifetime_);
      ad->format_ = format;
      ad->adUnitId_ = adUnitId;
      ad->responseInfo_ = nextResponseInfo(format, latency);
      ad->loadedAt_ = now();
      // The SDK keeps only weak references, for report(); expired ones are dropped here so the
      // list does not grow with every load.
      std::erase_if(ads_, [](const std::weak_ptr<AdmobAd>& w) { return w.expired(); });
      ads_.push_back(ad);
    }
    // When the owner of the callback has gone, nothing is raised and the new advert is freed as
    // this function ends.
    if (callback.live()) raise(format, [&] { callback(ad, error); });
  });
}

std::shared_ptr<AdmobBanner> AdmobSdk::createBanner(const std::string& adUnitId, AdSize size,
                                                    int positionCode) {
  auto banner = std::make_shared<AdmobBanner>();
  banner->sdk_ = this;
  banner->sdkLife_ = Owner(lifetime_);
  banner->adUnitId_ = adUnitId;
  banner->size_ = size;
  // A code outside 0 to 6 becomes 0, the top.
  banner->position_ = positionCode >= 0 && positionCode <= 6 ? positionCode : 0;
  std::erase_if(banners_, [](const std::weak_ptr<AdmobBanner>& w) { return w.expired(); });
  banners_.push_back(banner);
  return banner;
}

// A worker thread is used only when the profile asks for it and main-thread events are off.
// Callers pass lambdas that refer to their own locals, so fn has to finish before this returns.
void AdmobSdk::raise(AdFormat format, const std::function<void()>& fn) const {
  if (!mainThreadEvents_ && profile_.behaviour(AdNetwork::AdMob, format).workerThread)
    SdkClock::onWorker(fn);
  else
    fn();
}

bool AdmobSdk::validAdUnitId(std::string_view id) {
  constexpr std::string_view prefix = "ca-app-pub-";
  // The length is 11 for the prefix, 16 digits, a slash and 10 digits, 38 in all. Checking it
  // first keeps the index and substrings below in range.
  if (id.size() != prefix.size() + 16 + 1 + 10 || id.substr(0, prefix.size()) != prefix) return false;
  id.remove_prefix(prefix.size());
  return digits(id.substr(0, 16)) && id[16] == '/' && digits(id.substr(17));
}

std::string_view AdmobSdk::positionName(int code) {
  switch (code) {
    case 1:
      return "bottom";
    case 2:
      return "topleft";
    case 3:
      return "topright";
    case 4:
      return "bottomleft";
    case 5:
      return "bottomright";
    case 6:
      return "center";
    default:
      return "top";
  }
}

std::string AdmobSdk::nextResponseInfo(AdFormat format, double latency) {
  // Failures take a number too, so every response ID is distinct, such as "admob-banner-3".
  ++responses_;
  nlohmann::json info = {
      {"Response ID", "admob-" + std::string(formatName(format)) + "-" + std::to_string(responses_)}};
  // A negative latency marks a failed load, which has no adapter to name. Otherwise seconds become
  // rounded milliseconds: 1.2346 gives 1235.
  if (latency < 0) {
    info["Mediation Adapter Class Name"] = "";
    info["Adapter Responses"] = nlohmann::json::array();
  } else {
    info["Mediation Adapter Class Name"] = kAdapterClass;
    info["Adapter Responses"] = {{{"Adapter", kAdapterClass},
                                  {"Ad Source Name", "AdMob Network"},
                                  {"Latency", static_cast<int64_t>(latency * 1000 + 0.5)}}};
  }
  return info.dump();
}

void AdmobSdk::report(nlohmann::json& out) const {
  out = {{"started", started_}, {"starting", starting_}, {"pending", pending_}};
  out["loaded"] = nlohmann::json::array();
  // Adverts already shown or destroyed are left out, but an expired one is still listed with
  // canShow false.
  for (const auto& weak : ads_)
    if (auto ad = weak.lock(); ad && !ad->destroyed() && !ad->shown_)
      out["loaded"].push_back(
          {{"format", formatName(ad->format())}, {"adUnit", ad->adUnitId()}, {"canShow", ad->canShowAd()}});
  out["banners"] = nlohmann::json::array();
  for (const auto& weak : banners_)
    if (auto b = weak.lock(); b && !b->destroyed_)
      out["banners"].push_back({{"format", formatName(b->format())},
                                {"position", positionName(b->position())},
                                {"visible", b->visible()},
                                {"loaded", b->loaded()}});
}

int AdmobSdk::subscribeAppState(Owner owner, std::function<void(bool foreground)> handler) {
  // Subscribers whose owner has gone are removed here, when a new one joins.
  std::erase_if(appState_, [](const auto& s) { return !s.second.live(); });
  appState_.emplace_back(nextAppStateId_, Owned<void(bool)>(std::move(owner), std::move(handler)));
  return nextAppStateId_++;
}

void AdmobSdk::notifyAppState(bool foreground) {
  auto subscribers = appState_;  // a handler may subscribe or leave
  for (auto& [id, handler] : subscribers) handler(foreground);
}

}  // namespace engine::sdk
