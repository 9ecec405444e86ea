/*
 * Plays the part of an ad network: loads finish after a delay on the SdkClock, AdProfile decides
 * their outcome, AdScreen displays the ads, and raise passes each result to the subscribers of
 * that format. initialize must have completed, which needs a key, before load or createBanner do
 * anything. A full-screen unit goes from Idle through Loading to Ready and back to Idle when
 * shown. Banners live in their own map, where being loaded and being wanted on screen are separate
 * flags that may be set in either order. Request numbers let delayed callbacks recognise that they
 * are out of date.
 */
#include "platform/sdk/applovin_sdk.h"

#include <nlohmann/json.hpp>

#include "platform/sdk/ad_screen.h"
#include "platform/sdk/sdk_clock.h"
#include "platform/services/log.h"

namespace engine::sdk {

namespace {

constexpr AdNetwork kNetwork = AdNetwork::Applovin;

// What one impression pays, per format, in dollars.
double revenueOf(AdFormat format) {
  switch (format) {
    case AdFormat::AppOpen:
      return 0.008;
    case AdFormat::Banner:
      return 0.0004;
    case AdFormat::MRec:
      return 0.0012;
    case AdFormat::Interstitial:
      return 0.0125;
    case AdFormat::Rewarded:
      return 0.021;
  }
  return 0;
}

// Separates the formats that go through load and show from Banner and MRec, which go through
// createBanner and showBanner.
bool fullScreen(AdFormat format) {
  return format == AdFormat::AppOpen || format == AdFormat::Interstitial || format == AdFormat::Rewarded;
}

// The AdScreen's name for a position code; empty for a code that is none.
std::string positionName(int code) {
  static constexpr const char* kNames[] = {"topleft",    "top",        "topright",
                                           "center",     "centerleft", "centerright",
                                           "bottomleft", "bottom",     "bottomright"};
  return code >= 0 && code < 9 ? kNames[code] : "";
}

void error(const std::string& what) {
  Log::error("AppLovin SDK: " + what);
}

}  // namespace

ApplovinSdk::ApplovinSdk(SdkClock& clock, AdScreen& screen, AdProfile& profile)
    : clock_(clock), screen_(screen), profile_(profile) {}

ApplovinSdk::~ApplovinSdk() = default;

// Reported for `dump ads` from the first start-up on.
void ApplovinSdk::report() {
  // The screen keeps this function, so it checks that the SDK still exists before touching any
  // member.
  Owner self(lifetime_);
  screen_.setReport(std::string(networkName(kNetwork)), [this, self](nlohmann::json& out) {
    if (!self.alive()) return;
    out = {{"started", started_}, {"ready", nlohmann::json::array()}, {"loading", nlohmann::json::array()}};
    // Only full-screen units appear here, and idle ones are in neither list.
    for (const auto& [key, unit] : units_) {
      std::string name = std::string(formatName(key.first)) + " " + key.second;
      if (unit.state == UnitState::Ready) out["ready"].push_back(name);
      if (unit.state == UnitState::Loading) out["loading"].push_back(name);
    }
    out["banners"] = nlohmann::json::array();
    for (const auto& [id, view] : banners_)
      out["banners"].push_back({{"format", formatName(view.format)},
                                {"id", id},
                                {"position", view.positionCode},
                                {"loaded", view.loaded},
                                {"shown", view.visible && view.loaded}});
  });
}

// Holds a single handler, so a second call replaces the first. It is invoked once, when start-up
// completes; one set after that is not called, because initialize does nothing once started.
void ApplovinSdk::onInitialized(Owner owner, std::function<void(const Configuration&)> handler) {
  onInitialized_ = Owned<void(const Configuration&)>(std::move(owner), std::move(handler));
}

void ApplovinSdk::setSdkKey(std::string key) {
  sdkKey_ = std::move(key);
}

void ApplovinSdk::initialize() {
  // Repeated calls during or after start-up are ignored, so there is one start and one
  // notification. A call refused for lack of a key sets neither flag and can be repeated once the
  // key is set.
  if (starting_ || started_) return;
  if (sdkKey_.empty()) {
    error("no SDK key set; the SDK does not start");
    return;
  }
  starting_ = true;
  report();
  clock_.after(startLatency_, lifetime_, [this] {
    starting_ = false;
    // Set before the handler runs, so the handler can load ads or create banners straight away.
    started_ = true;
    configuration_.countryCode = countryCode_;
    onInitialized_(configuration_);
  });
}

void ApplovinSdk::subscribe(AdFormat format, Owner owner, Events events) {
  // Entries are only added here; raise skips those whose owner is gone.
  subscribers_[static_cast<size_t>(format)].push_back({std::move(owner), std::move(events)});
}

ApplovinSdk::AdInfo ApplovinSdk::info(AdFormat format, const std::string& adUnitId) const {
  // The last field is built from format and unit id, so a unit reports the same creative for every
  // load.
  return {adUnitId, format, "AppLovin", revenueOf(format), std::string(formatName(format)) + "-" + adUnitId};
}

// Takes the event as a pointer to a member of Events, so one function serves every kind.
// Subscribers that left this handler empty are skipped, and with none left no worker is used.
template <class Handler, class... Args>
void ApplovinSdk::raise(AdFormat format, Handler Events::*handler, const Args&... args) {
  // Handlers are copied first: one may subscribe, load or show again.
  std::vector<Handler> live;
  for (const Subscriber& s : subscribers_[static_cast<size_t>(format)])
    if (s.owner.alive() && s.events.*handler) live.push_back(s.events.*handler);
  if (live.empty()) return;
  // Captures by reference, so it is valid only until raise returns; onWorker has to have run it by
  // then.
  auto deliver = [&] {
    for (const Handler& h : live) h(args...);
  };
  if (profile_.behaviour(kNetwork, format).workerThread)
    SdkClock::onWorker(deliver);
  else
    deliver();
}

// Asks whether the SDK has started and logs if not. Whether an ad is available is a different
// question, answered by isReady.
bool ApplovinSdk::ready(const char* what) const {
  if (started_) return true;
  error(std::string(what) + " before the SDK has started");
  return false;
}

// Wrong format, missing start-up and empty id are logged and raise no event. A valid request
// always ends later, in finishLoad.
void ApplovinSdk::load(AdFormat format, const std::string& adUnitId) {
  if (!fullScreen(format))
    return error("load of a " + std::string(formatName(format)) + "; create it instead");
  if (!ready("load")) return;
  if (adUnitId.empty()) return error("load without an ad-unit id");
  Unit& unit = units_[{format, adUnitId}];
  // A unit that is loading or already holds an ad ignores the call without an event.
  if (unit.state != UnitState::Idle) return;
  unit.state = UnitState::Loading;
  unit.request = nextRequest_++;
  clock_.after(profile_.nextLatency(kNetwork, format), lifetime_,
               [this, format, adUnitId, request = unit.request] { finishLoad(format, adUnitId, request); });
}

// The outcome is read from the profile now, not when the load began. State changes come before
// raise, so a handler may show the ad, or load again after a failure, from inside its call.
void ApplovinSdk::finishLoad(AdFormat format, const std::string& adUnitId, uint64_t request) {
  auto it = units_.find({format, adUnitId});
  // Only the callback of the load that is still pending may go on.
  if (it == units_.end() || it->second.state != UnitState::Loading || it->second.request != request) return;
  switch (profile_.behaviour(kNetwork, format).outcome) {
    case AdOutcome::NoFill:
      it->second.state = UnitState::Idle;
      return raise(format, &Events::loadFailed, adUnitId, ErrorInfo{kNoFill, "No Fill"});
    case AdOutcome::LoadError:
      it->second.state = UnitState::Idle;
      return raise(format, &Events::loadFailed, adUnitId,
                   ErrorInfo{kLoadFailed, "Ad load failed: the network returned an internal error"});
    // FailShow and Skip also load successfully; they take effect in show.
    default:
      it->second.state = UnitState::Ready;
      return raise(format, &Events::loaded, adUnitId, info(format, adUnitId));
  }
}

bool ApplovinSdk::isReady(AdFormat format, const std::string& adUnitId) const {
  auto it = units_.find({format, adUnitId});
  return it != units_.end() && it->second.state == UnitState::Ready;
}

// Failures are reported as displayFailed events except for a wrong format, which is only logged.
// Before start-up no unit can be ready, so that case ends as kNotReady.
void ApplovinSdk::show(AdFormat format, const std::string& adUnitId) {
  if (!fullScreen(format)) return error("show of a " + std::string(formatName(format)) + "; use showBanner");
  const AdInfo ad = info(format, adUnitId);
  if (!isReady(format, adUnitId))
    return raise(format, &Events::displayFailed, adUnitId, ErrorInfo{kNotReady, "No ad is ready to show"},
                 ad);
  // Checked before the unit is set to Idle, so an ad refused here stays Ready and can be shown
  // later.
  if (screen_.showing())
    return raise(format, &Events::displayFailed, adUnitId,
                 ErrorInfo{kAlreadyShowing, "Another full-screen ad is already showing"}, ad);
  Unit& unit = units_[{format, adUnitId}];
  // The ad is used up even if the display then fails, and a handler can already load the next one
  // while this one is on screen.
  unit.state = UnitState::Idle;
  const AdBehaviour behaviour = profile_.behaviour(kNetwork, format);
  if (behaviour.outcome == AdOutcome::FailShow)
    return raise(format, &Events::displayFailed, adUnitId,
                 ErrorInfo{kDisplayFailed, "Ad display failed: the ad could not be presented"}, ad);
  // Seconds. With the Skip outcome the ad is cut off halfway: after 7.5 for rewarded, 2.5 for the
  // others.
  const double duration = format == AdFormat::Rewarded ? 15.0 : 5.0;
  Owner self(lifetime_);
  AdScreen::FullScreen shown{kNetwork, format, duration,
                             [this, self, format, adUnitId](AdEnd end) {
                               if (self.alive()) endShow(format, adUnitId, end == AdEnd::Watched);
                             },
                             [this, self, format, adUnitId] {
                               if (self.alive())
                                 raise(format, &Events::clicked, adUnitId, info(format, adUnitId));
                             }};
  screen_.show(std::move(shown));
  // Taken before any event goes out, since a displayed handler may load the unit again and give it
  // a new number.
  showing_ = unit.request;
  if (behaviour.outcome == AdOutcome::Skip)
    clock_.after(duration / 2, lifetime_, [this, request = unit.request] {
      // If this ad has ended, showing_ is 0 or holds a later request, and that later ad must not
      // be skipped.
      if (showing_ == request) screen_.skip();
    });
  raise(format, &Events::displayed, adUnitId, ad);
  raise(format, &Events::revenuePaid, adUnitId, ad);
  raise(format, &Events::reviewCreativeId, adUnitId, ad.creativeId, ad);
}

// Clearing showing_ first disarms a pending skip timer. The reward comes before hidden and only
// for a rewarded ad watched to its end; a skipped one sends hidden alone.
void ApplovinSdk::endShow(AdFormat format, const std::string& adUnitId, bool watched) {
  showing_ = 0;
  const AdInfo ad = info(format, adUnitId);
  if (format == AdFormat::Rewarded && watched) raise(format, &Events::rewardReceived, adUnitId, reward_, ad);
  raise(format, &Events::hidden, adUnitId, ad);
}

// Views are keyed by unit id alone, so creating one again replaces it, even with another format.
// Extra parameters and colours are kept in separate maps and survive this.
void ApplovinSdk::createBanner(AdFormat format, const std::string& adUnitId, int positionCode) {
  if (format != AdFormat::Banner && format != AdFormat::MRec)
    return error("a banner view of a " + std::string(formatName(format)));
  if (!ready("banner creation")) return;
  if (adUnitId.empty()) return error("banner creation without an ad-unit id");
  if (positionName(positionCode).empty()) {
    error("banner position code " + std::to_string(positionCode) + " is none; using top centre");
    positionCode = 1;
  }
  if (auto old = banners_.find(adUnitId); old != banners_.end())
    screen_.hideBanner(kNetwork, old->second.format);
  const uint64_t request = nextRequest_++;
  banners_[adUnitId] = BannerView{format, positionCode, request};
  clock_.after(profile_.nextLatency(kNetwork, format), lifetime_,
               [this, adUnitId, request] { finishBannerLoad(adUnitId, request); });
}

void ApplovinSdk::finishBannerLoad(const std::string& adUnitId, uint64_t request) {
  auto it = banners_.find(adUnitId);
  // Creating a banner twice, say as requests 6 and 7, leaves two timers; the one for 6 stops here.
  if (it == banners_.end() || it->second.request != request) return;
  const AdFormat format = it->second.format;
  switch (profile_.behaviour(kNetwork, format).outcome) {
    // After a failure the view stays but is not loaded, so showBanner puts nothing on screen until
    // createBanner starts a new load.
    case AdOutcome::NoFill:
      return raise(format, &Events::loadFailed, adUnitId, ErrorInfo{kNoFill, "No Fill"});
    case AdOutcome::LoadError:
      return raise(format, &Events::loadFailed, adUnitId,
                   ErrorInfo{kLoadFailed, "Ad load failed: the network returned an internal error"});
    default:
      break;
  }
  it->second.loaded = true;
  // Copied before the events. If a loaded handler calls showBanner on a view not yet visible, that
  // call displays it and pays; the copy still says not visible, so the last line does not do it a
  // second time.
  const BannerView view = it->second;
  const AdInfo ad = info(format, adUnitId);
  raise(format, &Events::loaded, adUnitId, ad);
  raise(format, &Events::reviewCreativeId, adUnitId, ad.creativeId, ad);
  if (view.visible) putBannerOnScreen(adUnitId, view);
}

// Reached from showBanner or finishBannerLoad, whichever comes second. Each placement counts as an
// impression, so hiding a banner and showing it again pays another 0.0004.
void ApplovinSdk::putBannerOnScreen(const std::string& adUnitId, const BannerView& view) {
  const bool mrec = view.format == AdFormat::MRec;
  screen_.showBanner(
      {kNetwork, view.format, positionName(view.positionCode), mrec ? 300 : 320, mrec ? 250 : 50});
  raise(view.format, &Events::revenuePaid, adUnitId, info(view.format, adUnitId));
}

void ApplovinSdk::setBannerExtraParameter(const std::string& adUnitId, const std::string& key,
                                          const std::string& value) {
  // Accepted for any id, whether or not its banner exists yet; a later value for the same key
  // replaces the earlier one.
  bannerExtras_[adUnitId][key] = value;
}

void ApplovinSdk::setBannerBackgroundColor(const std::string& adUnitId, Color color) {
  bannerColors_[adUnitId] = color;
}

// Nothing is returned for an unknown unit or key, while a key set to empty text returns that empty
// text.
std::optional<std::string> ApplovinSdk::bannerExtraParameter(const std::string& adUnitId,
                                                             const std::string& key) const {
  auto it = bannerExtras_.find(adUnitId);
  if (it == bannerExtras_.end()) return std::nullopt;
  auto value = it->second.find(key);
  return value == it->second.end() ? std::nullopt : std::optional<std::string>(value->second);
}

std::optional<Color> ApplovinSdk::bannerBackgroundColor(const std::string& adUnitId) const {
  auto it = bannerColors_.find(adUnitId);
  return it == bannerColors_.end() ? std::nullopt : std::optional<Color>(it->second);
}

void ApplovinSdk::showBanner(const std::string& adUnitId) {
  auto it = banners_.find(adUnitId);
  if (it == banners_.end()) return error("show of banner " + adUnitId + ", which was never created");
  // A banner already marked visible is left alone, which avoids paying for a second impression.
  if (it->second.visible) return;
  // Remembered even when the load is still pending; finishBannerLoad then puts the banner up.
  it->second.visible = true;
  if (it->second.loaded) putBannerOnScreen(adUnitId, BannerView(it->second));
}

void ApplovinSdk::hideBanner(const std::string& adUnitId) {
  auto it = banners_.find(adUnitId);
  if (it == banners_.end() || !it->second.visible) return;
  // The loaded flag stays, so a later showBanner displays it at once without a new load.
  it->second.visible = false;
  screen_.hideBanner(kNetwork, it->second.format);
}

// Counts only for a banner that is both loaded and visible. One click sends clicked, expanded and
// collapsed in that order, all with the same details, which are read before any handler can change
// the view.
void ApplovinSdk::clickBanner(const std::string& adUnitId) {
  auto it = banners_.find(adUnitId);
  if (it == banners_.end() || !it->second.visible || !it->second.loaded) return;
  const AdFormat format = it->second.format;
  const AdInfo ad = info(format, adUnitId);
  raise(format, &Events::clicked, adUnitId, ad);
  raise(format, &Events::expanded, adUnitId, ad);
  raise(format, &Events::collapsed, adUnitId, ad);
}

}  // namespace engine::sdk
