/*
 * Drives AppLovin MAX ads through one SDK service and turns its events into adapter state.
 * Initialize() registers for the SDK's answer and starts it; when the answer comes, each enabled
 * format is subscribed and then loaded. Readiness of full-screen ads is asked of the SDK, while
 * the two banner kinds rely on flags set by their loaded events. Full-screen events raise and
 * clear the showing flag, and a closed ad leads to the next load. The show methods need a ready
 * ad, and the trimmed ad-unit id from the placements is what ties load, ready check and show
 * together.
 */
#include "ads/adapters/adapter_applovin.h"

#include <charconv>
#include <utility>

#include "diagnostics/simple_logger.h"
#include "platform/content/reflect.h"
#include "platform/core/engine.h"

using engine::sdk::AdFormat;

// The member is exposed to the reflection layer under this string, so changing the string changes
// the name it is found by.
BARRICADE_COMPONENT_DERIVED(AdapterApplovin, AdAdapter) {
  t.field("directedForChildren", &AdapterApplovin::directedForChildren);
}

namespace {

// The shortest plain decimal that reads back as the same revenue: 0.0004, never 4e-04.
std::string revenueText(double value) {
  char buffer[352];  // room for any double in fixed notation
  // With no precision given, to_chars writes the fewest digits that read back as the same value.
  // It adds no terminator, so the string is built from the buffer start and the returned end.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  // The fallback prints six decimals, so it would turn 0.0000004 into 0.000000.
  return ec == std::errc() ? std::string(buffer, end) : std::to_string(value);
}

}  // namespace

// The middle row does not count from left to right: CenterLeft is 4, Center is 3 and CenterRight
// is 5, so the switch cannot be replaced by counting along the rows. A value outside the enum gets
// 1, the same as TopCenter.
int AdapterApplovin::PositionCode(BannerAdPosition position) {
  switch (position) {
    case BannerAdPosition::TopLeft:
      return 0;
    case BannerAdPosition::TopCenter:
      return 1;
    case BannerAdPosition::TopRight:
      return 2;
    case BannerAdPosition::CenterLeft:
      return 4;
    case BannerAdPosition::Center:
      return 3;
    case BannerAdPosition::CenterRight:
      return 5;
    case BannerAdPosition::BottomLeft:
      return 6;
    case BannerAdPosition::BottomCenter:
      return 7;
    case BannerAdPosition::BottomRight:
      return 8;
  }
  return 1;
}

void AdapterApplovin::Log(const std::string& text) const {
  // Nothing is put between the provider name and the text, so callers begin their text with a
  // space.
  SimpleLogger::AddLog(ProviderName() + text);
}

void AdapterApplovin::LogError(const std::string& text) const {
  SimpleLogger::AddLogError(ProviderName() + text);
}

void AdapterApplovin::LogRevenue(const char* what, const Sdk::AdInfo& info) const {
  // Reads the SDK configuration, so sdk_ must be set; the callers are event handlers, which are
  // subscribed only after that. The word after the amount is the configuration's country code.
  Log(std::string(" ") + what + " paid " + revenueText(info.revenue) + " " +
      sdk_->configuration().countryCode + ".");
}

// ---- start-up ----

void AdapterApplovin::Initialize() {
  // Initialized() turns true in OnSdkInitialized(), not here, so this return is taken only after
  // the SDK has answered.
  if (Initialized()) return;
  engine::Engine* running = engine::Engine::current();
  sdk_ = running ? running->service<Sdk>() : nullptr;
  // Without the service nothing is registered and the adapter stays uninitialised, so a later call
  // can try again.
  if (!sdk_) {
    LogError(" sdk is not available.");
    return;
  }
  // Registered before initialize(), so the answer is caught even if it comes during that call. The
  // key also has to be set before the start.
  sdk_->onInitialized(this, [this](const Sdk::Configuration& c) { OnSdkInitialized(c); });
  sdk_->setSdkKey(TrimmedId(Key()));
  sdk_->initialize();
}

void AdapterApplovin::OnSdkInitialized(const Sdk::Configuration&) {
  Log(" max sdk initialized");
  // Set before the loads below, because the ready checks return false until it is.
  setInitialized();
  const ::Placements& p = Placements();
  // One row ties a format's flag, id and load method together. The id is a reference into the
  // placements and is not copied, so a row is meant only for the duration of this call.
  struct Step {
    bool on;
    const std::string& id;
    AdFormat format;
    void (AdapterApplovin::*load)();
  };
  // The row order is the load order. Adding a format here also needs a case in Subscribe(), or its
  // events would be subscribed with no handlers set.
  const Step steps[] = {
      {p.loadAppOpenAd, p.appOpenAdId, AdFormat::AppOpen, &AdapterApplovin::LoadAppOpenAd},
      {p.loadBanner, p.bannerId, AdFormat::Banner, &AdapterApplovin::LoadBanner},
      {p.loadMRecBanner, p.mRecBannerId, AdFormat::MRec, &AdapterApplovin::LoadMRecBanner},
      {p.loadInterstitial, p.interstitialId, AdFormat::Interstitial, &AdapterApplovin::LoadInterstitial},
      {p.loadRewardedVideo, p.rewardedVideoId, AdFormat::Rewarded, &AdapterApplovin::LoadRewardedVideo},
  };
  for (const Step& step : steps) {
    // A format that is switched off gets neither a subscription nor a load from here.
    if (!step.on) continue;
    // Subscribing comes before loading, so a quick loaded or failed event is not missed. With an
    // empty trimmed id there is no subscription, and the load method returns by itself.
    if (!TrimmedId(step.id).empty()) Subscribe(step.format);
    (this->*step.load)();
  }
}

void AdapterApplovin::Subscribe(AdFormat format) {
  // Starts with no handlers set, and each case fills in only the events its format reacts to.
  Sdk::Events e;
  switch (format) {
    case AdFormat::AppOpen:
      e.loaded = Handler(&AdapterApplovin::OnAppOpenAdLoadedEvent);
      e.loadFailed = Handler(&AdapterApplovin::OnAppOpenAdLoadFailedEvent);
      e.displayed = Handler(&AdapterApplovin::OnAppOpenAdDisplayedEvent);
      e.clicked = Handler(&AdapterApplovin::OnAppOpenAdClickedEvent);
      e.revenuePaid = Handler(&AdapterApplovin::OnAppOpenAdRevenuePaidEvent);
      e.hidden = Handler(&AdapterApplovin::OnAppOpenAdDismissedEvent);
      e.displayFailed = Handler(&AdapterApplovin::OnAppOpenAdFailedToDisplayEvent);
      break;
    // Banners are handled without displayed, hidden or display-failed events, so they never touch
    // the full-screen flag. The loaded handler is the one that makes IsReadyBanner() true.
    case AdFormat::Banner:
      e.loaded = Handler(&AdapterApplovin::OnBannerAdLoadedEvent);
      e.loadFailed = Handler(&AdapterApplovin::OnBannerAdLoadFailedEvent);
      e.clicked = Handler(&AdapterApplovin::OnBannerAdClickedEvent);
      e.revenuePaid = Handler(&AdapterApplovin::OnBannerAdRevenuePaidEvent);
      e.expanded = Handler(&AdapterApplovin::OnBannerAdExpandedEvent);
      e.collapsed = Handler(&AdapterApplovin::OnBannerAdCollapsedEvent);
      e.reviewCreativeId = Handler(&AdapterApplovin::OnBannerAdReviewCreativeIdGeneratedEvent);
      break;
    case AdFormat::MRec:
      e.loaded = Handler(&AdapterApplovin::OnMRecAdLoadedEvent);
      e.loadFailed = Handler(&AdapterApplovin::OnMRecAdFailedEvent);
      e.clicked = Handler(&AdapterApplovin::OnMRecAdClickedEvent);
      e.revenuePaid = Handler(&AdapterApplovin::OnMRecAdRevenuePaidEvent);
      e.expanded = Handler(&AdapterApplovin::OnMRecAdExpandedEvent);
      e.collapsed = Handler(&AdapterApplovin::OnMRecAdCollapsedEvent);
      e.reviewCreativeId = Handler(&AdapterApplovin::OnMrecAdReviewCreativeIdGeneratedEvent);
      break;
    // Displayed, hidden and display-failed belong together: the first raises the full-screen flag
    // and the other two clear it, so leaving one out could leave the flag wrong.
    case AdFormat::Interstitial:
      e.loaded = Handler(&AdapterApplovin::OnInterstitialAdLoadedEvent);
      e.loadFailed = Handler(&AdapterApplovin::OnInterstitialAdLoadFailedEvent);
      e.displayed = Handler(&AdapterApplovin::OnInterstitialAdDisplayedEvent);
      e.clicked = Handler(&AdapterApplovin::OnInterstitialAdClickedEvent);
      e.revenuePaid = Handler(&AdapterApplovin::OnInterstitialAdRevenuePaidEvent);
      e.hidden = Handler(&AdapterApplovin::OnInterstitialAdHiddenEvent);
      e.displayFailed = Handler(&AdapterApplovin::OnInterstitialAdFailedToDisplayEvent);
      e.reviewCreativeId = Handler(&AdapterApplovin::OnInterstitialAdReviewCreativeIdGeneratedEvent);
      break;
    case AdFormat::Rewarded:
      e.loaded = Handler(&AdapterApplovin::OnRewardedAdLoadedEvent);
      e.loadFailed = Handler(&AdapterApplovin::OnRewardedAdLoadFailedEvent);
      e.displayed = Handler(&AdapterApplovin::OnRewardedAdDisplayedEvent);
      e.clicked = Handler(&AdapterApplovin::OnRewardedAdClickedEvent);
      e.revenuePaid = Handler(&AdapterApplovin::OnRewardedAdRevenuePaidEvent);
      e.hidden = Handler(&AdapterApplovin::OnRewardedAdHiddenEvent);
      e.displayFailed = Handler(&AdapterApplovin::OnRewardedAdFailedToDisplayEvent);
      e.reviewCreativeId = Handler(&AdapterApplovin::OnRewardedAdReviewCreativeIdGeneratedEvent);
      // Only rewarded ads have this event, and it is the only path here that leads to
      // RewardedVideoWatched().
      e.rewardReceived = Handler(&AdapterApplovin::OnRewardedAdReceivedRewardEvent);
      break;
  }
  // The handler set is moved away, so e must not be used after this line. Needs sdk_, which
  // Initialize() has set before the SDK can answer.
  sdk_->subscribe(format, this, std::move(e));
}

// ---- full-screen formats ----

bool AdapterApplovin::FullScreenReady(AdFormat format, const std::string& id) {
  std::string unit = TrimmedId(id);
  // The order of the tests matters: Initialized() is true only after the SDK has answered, so sdk_
  // is not null when it is reached, and the SDK is not asked about an empty id.
  return Initialized() && !unit.empty() && sdk_->isReady(format, unit);
}

void AdapterApplovin::LoadAppOpenAd() {
  std::string id = TrimmedId(Placements().appOpenAdId);
  // Covers calls made before Initialize() has found the service, as well as a format without an
  // id. It does not wait for Initialized(), only for sdk_. The other load methods use the same
  // guard.
  if (id.empty() || !sdk_) return;
  Log(" loading app open ad.");
  sdk_->load(AdFormat::AppOpen, id);
}

bool AdapterApplovin::IsReadyAppOpenAd() {
  return FullScreenReady(AdFormat::AppOpen, Placements().appOpenAdId);
}

void AdapterApplovin::ShowAppOpenAd(AdClosed callback) {
  // A miss also starts a load, so a later call may find an ad. This call shows nothing afterwards,
  // and its callback is dropped without being called.
  if (!IsReadyAppOpenAd()) {
    LogError(" app open ad is not ready yet.");
    LoadAppOpenAd();
    return;
  }
  Log(" showing app open ad.");
  // The callback goes to the base class before show(), so the handover is done before a displayed,
  // hidden or failed event can arrive.
  AdAdapter::ShowAppOpenAd(std::move(callback));
  sdk_->show(AdFormat::AppOpen, TrimmedId(Placements().appOpenAdId));
}

void AdapterApplovin::LoadInterstitial() {
  std::string id = TrimmedId(Placements().interstitialId);
  if (id.empty() || !sdk_) return;
  Log(" loading interstitial ad.");
  sdk_->load(AdFormat::Interstitial, id);
}

bool AdapterApplovin::IsReadyInterstitial() {
  return FullScreenReady(AdFormat::Interstitial, Placements().interstitialId);
}

void AdapterApplovin::ShowInterstitial(AdClosed interstitialClosed) {
  // A miss only logs and drops the callback; unlike ShowAppOpenAd(), it does not start a load.
  if (!IsReadyInterstitial()) {
    LogError(" interstitial ad is not ready yet.");
    return;
  }
  Log(" showing interstitial ad.");
  AdAdapter::ShowInterstitial(std::move(interstitialClosed));
  // The id is trimmed again here so that it matches the unit that was loaded and checked; the raw
  // placement text could differ by surrounding blanks.
  sdk_->show(AdFormat::Interstitial, TrimmedId(Placements().interstitialId));
}

void AdapterApplovin::LoadRewardedVideo() {
  std::string id = TrimmedId(Placements().rewardedVideoId);
  if (id.empty() || !sdk_) return;
  Log(" loading rewarded ad.");
  sdk_->load(AdFormat::Rewarded, id);
}

bool AdapterApplovin::IsReadyRewardedVideo() {
  return FullScreenReady(AdFormat::Rewarded, Placements().rewardedVideoId);
}

void AdapterApplovin::ShowRewardedVideo(RewardedVideoClosed rewardedVideoClosed) {
  // Passing this check also means that sdk_ is set and the id is not empty, which the show below
  // relies on.
  if (!IsReadyRewardedVideo()) {
    LogError(" rewarded ad is not ready yet.");
    return;
  }
  Log(" showing rewarded ad.");
  AdAdapter::ShowRewardedVideo(std::move(rewardedVideoClosed));
  sdk_->show(AdFormat::Rewarded, TrimmedId(Placements().rewardedVideoId));
}

// ---- banner and MREC ----

void AdapterApplovin::LoadBanner() {
  std::string id = TrimmedId(Placements().bannerId);
  if (id.empty() || !sdk_) return;
  Log(" creating banner view.");
  // Set before createBanner(), so the view is created with the parameter in place. Only the plain
  // Banner size turns adaptive off; a Leaderboard, for example, gets "true" just like Adaptive.
  sdk_->setBannerExtraParameter(id, "adaptive_banner",
                                Placements().bannerSize == BannerSize::Banner ? "false" : "true");
  // No separate load call follows: readiness comes later, when the loaded event sets bannerLoaded.
  sdk_->createBanner(AdFormat::Banner, id, PositionCode(Placements().bannerAdPosition));
  sdk_->setBannerBackgroundColor(id, engine::Color::black());
  Log(" banner view created.");
}

bool AdapterApplovin::IsReadyBanner() {
  // The flag alone is not enough: the id is read from the placements each time, so a banner whose
  // id has become empty is not ready even after a load.
  return Initialized() && !TrimmedId(Placements().bannerId).empty() && bannerLoaded;
}

void AdapterApplovin::ShowBanner() {
  // A show before the ad has loaded is ignored and not remembered, so the caller has to ask again
  // once IsReadyBanner() is true.
  if (!IsReadyBanner()) return;
  Log(" showing banner view.");
  sdk_->showBanner(TrimmedId(Placements().bannerId));
}

void AdapterApplovin::HideBanner() {
  std::string id = TrimmedId(Placements().bannerId);
  // Hiding needs only an initialised SDK and an id, not a loaded ad, so it also reaches the SDK
  // while the first load is still under way.
  if (!Initialized() || id.empty()) return;
  LogError(" hiding banner view.");
  sdk_->hideBanner(id);
}

void AdapterApplovin::LoadMRecBanner() {
  std::string id = TrimmedId(Placements().mRecBannerId);
  if (id.empty() || !sdk_) return;
  Log(" creating MREC banner view.");
  // Takes only a position: the adaptive parameter and the background colour are set for the plain
  // banner alone.
  sdk_->createBanner(AdFormat::MRec, id, PositionCode(Placements().MRecAdPosition));
  Log(" MREC banner view created.");
}

bool AdapterApplovin::IsReadyMRecBanner() {
  // Uses its own flag, so the banner and the MREC become ready independently of each other.
  return Initialized() && !TrimmedId(Placements().mRecBannerId).empty() && mRecBannerLoaded;
}

void AdapterApplovin::ShowMRecBanner() {
  // As with the banner, an early show is dropped and not kept for later. Passing the check
  // guarantees sdk_ for the call below.
  if (!IsReadyMRecBanner()) return;
  Log(" showing MREC banner view.");
  sdk_->showBanner(TrimmedId(Placements().mRecBannerId));
}

void AdapterApplovin::HideMRecBanner() {
  std::string id = TrimmedId(Placements().mRecBannerId);
  // Initialized() is what makes sdk_ usable below, since it is set only from the SDK's own answer.
  if (!Initialized() || id.empty()) return;
  Log(" hiding MREC banner view.");
  sdk_->hideBanner(id);
}

// ---- SDK events: they may arrive on a worker thread ----

void AdapterApplovin::OnAppOpenAdLoadedEvent(Id, Info) {
  Log(" app open ad loaded.");
}
void AdapterApplovin::OnAppOpenAdLoadFailedEvent(Id, Error error) {
  LogError(" app open ad failed to load an ad with error : " + std::to_string(error.code));
}
void AdapterApplovin::OnAppOpenAdDisplayedEvent(Id, Info) {
  // Raised when the ad is really on screen, not when ShowAppOpenAd() asks for it, so a refused
  // show does not set it.
  setFullScreenShowing(true);
  Log(" app open ad full screen content opened.");
}
void AdapterApplovin::OnAppOpenAdClickedEvent(Id, Info) {
  Log(" app open ad was clicked.");
}
void AdapterApplovin::OnAppOpenAdRevenuePaidEvent(Id, Info info) {
  LogRevenue("app Open", info);
}
void AdapterApplovin::OnAppOpenAdDismissedEvent(Id, Info) {
  // The flag goes down before the closed call, so code run by that call no longer sees an ad
  // showing. The load comes last and fetches the ad for the next show.
  setFullScreenShowing(false);
  Log(" app open ad full screen content closed.");
  AppOpenAdClosed();
  LoadAppOpenAd();
}
void AdapterApplovin::OnAppOpenAdFailedToDisplayEvent(Id, Error error, Info) {
  // A failed display ends the show like a close does: flag down, closed call made. No load is
  // started here, but ShowAppOpenAd() starts one when it finds no ad ready.
  setFullScreenShowing(false);
  LogError(" app open ad failed to open full screen content with error : " + std::to_string(error.code));
  AppOpenAdClosed();
}

void AdapterApplovin::OnBannerAdLoadedEvent(Id, Info) {
  Log(" banner view loaded.");
  // From here on IsReadyBanner() can be true and ShowBanner() takes effect.
  bannerLoaded = true;
}
void AdapterApplovin::OnBannerAdLoadFailedEvent(Id, Error error) {
  // Only the numeric code is logged. The flag is not changed, so a banner that has not loaded
  // before stays not ready.
  LogError(" banner view failed to load an ad with error : " + std::to_string(error.code));
}
void AdapterApplovin::OnBannerAdClickedEvent(Id, Info) {
  Log(" banner view was clicked.");
}
void AdapterApplovin::OnBannerAdRevenuePaidEvent(Id, Info info) {
  LogRevenue("banner view", info);
}
void AdapterApplovin::OnBannerAdExpandedEvent(Id, Info) {
  Log(" banner view was expanded.");
}
void AdapterApplovin::OnBannerAdCollapsedEvent(Id, Info) {
  Log(" banner view was collapsed.");
}
void AdapterApplovin::OnBannerAdReviewCreativeIdGeneratedEvent(Id, const std::string&, Info) {
  Log(" banner view review creative id generated event.");
}

void AdapterApplovin::OnMRecAdLoadedEvent(Id, Info) {
  Log(" MREC banner view loaded.");
  // The MREC's counterpart of bannerLoaded; ShowMRecBanner() does nothing until it is set.
  mRecBannerLoaded = true;
}
void AdapterApplovin::OnMRecAdFailedEvent(Id, Error error) {
  LogError(" MREC banner view failed to load an ad with error : " + std::to_string(error.code));
}
void AdapterApplovin::OnMRecAdClickedEvent(Id, Info) {
  Log(" MREC banner view was clicked.");
}
void AdapterApplovin::OnMRecAdRevenuePaidEvent(Id, Info info) {
  LogRevenue("MREC banner view", info);
}
void AdapterApplovin::OnMRecAdExpandedEvent(Id, Info) {
  Log(" MREC banner view was expanded.");
}
void AdapterApplovin::OnMRecAdCollapsedEvent(Id, Info) {
  Log(" MREC banner view was collapsed.");
}
void AdapterApplovin::OnMrecAdReviewCreativeIdGeneratedEvent(Id, const std::string&, Info) {
  Log(" MREC banner view review creative id generated event.");
}

void AdapterApplovin::OnInterstitialAdLoadedEvent(Id, Info) {
  Log(" interstitial ad loaded");
}
void AdapterApplovin::OnInterstitialAdLoadFailedEvent(Id, Error error) {
  LogError(" interstitial failed to load with error code: " + std::to_string(error.code));
}
void AdapterApplovin::OnInterstitialAdDisplayedEvent(Id, Info) {
  // Cleared again by the hidden event or the display-failed event.
  setFullScreenShowing(true);
  Log(" interstitial ad full screen content opened.");
}
void AdapterApplovin::OnInterstitialAdClickedEvent(Id, Info) {
  Log(" interstitial ad was clicked.");
}
void AdapterApplovin::OnInterstitialAdRevenuePaidEvent(Id, Info info) {
  LogRevenue("interstitial ad", info);
}
void AdapterApplovin::OnInterstitialAdHiddenEvent(Id, Info) {
  // Same order as for app open ads: flag down, closed call, then the load of the next
  // interstitial, which reads its id from the placements again.
  setFullScreenShowing(false);
  Log(" interstitial ad full screen content closed.");
  InterstitialClosed();
  LoadInterstitial();
}
void AdapterApplovin::OnInterstitialAdFailedToDisplayEvent(Id, Error error, Info) {
  setFullScreenShowing(false);
  LogError(" interstitial ad failed to open full screen content with error : " + std::to_string(error.code));
  // The closed call is made after a failed display too, although no hidden event was involved.
  InterstitialClosed();
}
void AdapterApplovin::OnInterstitialAdReviewCreativeIdGeneratedEvent(Id, const std::string&, Info) {
  Log(" interstitial ad review creative id generated event");
}

void AdapterApplovin::OnRewardedAdLoadedEvent(Id, Info) {
  Log(" rewarded ad loaded");
}
void AdapterApplovin::OnRewardedAdLoadFailedEvent(Id, Error error) {
  LogError(" rewarded ad failed to load an ad with error : " + std::to_string(error.code));
}
void AdapterApplovin::OnRewardedAdDisplayedEvent(Id, Info) {
  setFullScreenShowing(true);
  Log(" rewarded ad full screen content opened.");
}
void AdapterApplovin::OnRewardedAdClickedEvent(Id, Info) {
  Log(" rewarded ad was clicked.");
}
void AdapterApplovin::OnRewardedAdRevenuePaidEvent(Id, Info info) {
  LogRevenue("rewarded ad", info);
}
void AdapterApplovin::OnRewardedAdHiddenEvent(Id, Info) {
  // Closing grants nothing by itself; the reward comes through OnRewardedAdReceivedRewardEvent().
  // Here the flag is cleared and the next ad requested.
  setFullScreenShowing(false);
  Log(" rewarded ad full screen content closed.");
  LoadRewardedVideo();
}
void AdapterApplovin::OnRewardedAdFailedToDisplayEvent(Id, Error error, Info) {
  // The displayed handler raises the same flag, so it is cleared on this path as well and not only
  // on a close.
  setFullScreenShowing(false);
  LogError(" rewarded ad failed to open full screen content with error : " + std::to_string(error.code));
}
void AdapterApplovin::OnRewardedAdReviewCreativeIdGeneratedEvent(Id, const std::string&, Info) {
  Log(" rewardedAd ad review creative id generated event");
}
void AdapterApplovin::OnRewardedAdReceivedRewardEvent(Id, const Sdk::Reward& reward, Info) {
  // The network's amount and label go no further than this line: a reported 50 is logged as 50,
  // while the game is told 1.
  Log(" rewarded ad granted a reward: " + std::to_string(reward.amount) + " " + reward.label);
  // The game pays its own amounts: one earned reward, whatever the network reported.
  RewardedVideoWatched("", 1.0f);
}
