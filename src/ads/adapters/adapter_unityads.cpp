/*
 * Runs the UnityAds network as a chain of requests and listener answers. Initialize() hands the
 * SDK its metadata, placement formats and key; onInitializationComplete() then loads the formats
 * switched on in the placements. For interstitial and rewarded video, onAdLoaded() raises the
 * format's loaded flag, the show method lowers it again, and onShowComplete() requests the next
 * ad. The two flags are atomic because the SDK's answers may come on a worker thread. The banner
 * keeps no flag here: its readiness is asked of the SDK each time.
 */
#include "ads/adapters/adapter_unityads.h"

#include "diagnostics/simple_logger.h"
#include "platform/content/reflect.h"
#include "platform/core/engine.h"

// Registered as derived from AdAdapter, so only the field this class adds is listed here.
BARRICADE_COMPONENT_DERIVED(AdapterUnityAds, AdAdapter) {
  t.field("directedForChildren", &AdapterUnityAds::directedForChildren);
}

namespace {

// "{0} - {1}": the SDK's error in its text form and its message.
template <class E>
std::string errorText(E error, const std::string& message) {
  // Serves the initialization, load and show errors alike, through the SDK's name() for each error
  // type.
  return std::string(engine::sdk::UnityAdsSdk::name(error)) + " - " + message;
}

}  // namespace

// Null both when no engine is current and when the engine has no such service, so callers test the
// result before using it.
AdapterUnityAds::Sdk* AdapterUnityAds::sdk() {
  engine::Engine* e = engine::Engine::current();
  return e ? e->service<Sdk>() : nullptr;
}

// The provider name is joined without a separator, so each text starts with its own space: "
// loading rewarded ad." is logged as "UnityAds loading rewarded ad."
void AdapterUnityAds::log(const std::string& text) const {
  SimpleLogger::AddLog(ProviderName() + text);
}

void AdapterUnityAds::logError(const std::string& text) const {
  SimpleLogger::AddLogError(ProviderName() + text);
}

// Compares with the trimmed id because the trimmed form is what load() and show() were given, and
// the SDK's answer is matched against it.
bool AdapterUnityAds::isInterstitial(const std::string& placementId) const {
  return placementId == TrimmedId(Placements().interstitialId);
}

bool AdapterUnityAds::isRewarded(const std::string& placementId) const {
  return placementId == TrimmedId(Placements().rewardedVideoId);
}

void AdapterUnityAds::Initialize() {
  if (Initialized()) return;
  Sdk* unity = sdk();
  if (!unity) {
    logError(" SDK is not available; the adapter stays uninitialised.");
    return;
  }
  // The metadata has to be set before initialize() below, so that the SDK starts with it already
  // in place.
  if (directedForChildren) {
    Sdk::MetaData user{"user", {}};
    user.set("nonbehavioral", "true");
    Sdk::MetaData privacy{"privacy", {}};
    privacy.set("mode", "app");
    unity->setMetaData(user);
    unity->setMetaData(privacy);
  }
  // The dashboard's formats of our placements: the ids themselves do not tell.
  const ::Placements& p = Placements();
  // An id that is blank after trimming is not registered; the load methods skip such a format by
  // the same test.
  if (!TrimmedId(p.bannerId).empty())
    unity->setPlacementFormat(TrimmedId(p.bannerId), engine::sdk::AdFormat::Banner);
  if (!TrimmedId(p.interstitialId).empty())
    unity->setPlacementFormat(TrimmedId(p.interstitialId), engine::sdk::AdFormat::Interstitial);
  if (!TrimmedId(p.rewardedVideoId).empty())
    unity->setPlacementFormat(TrimmedId(p.rewardedVideoId), engine::sdk::AdFormat::Rewarded);
  // The start is asynchronous: the adapter counts as initialized only when
  // onInitializationComplete() arrives, and loading waits for that.
  unity->initialize(TrimmedId(Key()), false, this, this);
}

void AdapterUnityAds::onInitializationComplete() {
  log(" initialization complete.");
  setInitialized();
  // The flags choose what is loaded at start. The app-open and MRec calls do nothing, as this
  // adapter overrides both with empty bodies.
  const ::Placements& p = Placements();
  if (p.loadAppOpenAd) LoadAppOpenAd();
  if (p.loadBanner) LoadBanner();
  if (p.loadMRecBanner) LoadMRecBanner();
  if (p.loadInterstitial) LoadInterstitial();
  if (p.loadRewardedVideo) LoadRewardedVideo();
}

void AdapterUnityAds::onInitializationFailed(Sdk::InitializationError error, const std::string& message) {
  logError(" initialization failed with error : " + errorText(error, message));
}

void AdapterUnityAds::LoadInterstitial() {
  std::string id = TrimmedId(Placements().interstitialId);
  if (id.empty()) return;
  Sdk* unity = sdk();
  if (!unity) return;
  log(" loading Interstitial ad.");
  // Cleared before the request: onAdLoaded() may run on another thread, and clearing afterwards
  // could wipe out its answer.
  interstitialLoaded = false;
  unity->load(id, this, this);
}

void AdapterUnityAds::ShowInterstitial(AdClosed interstitialClosed) {
  Sdk* unity = sdk();
  // With no loaded ad the call ends here, before the callback is passed on, so a caller should
  // check IsReadyInterstitial() first.
  if (!IsReadyInterstitial() || !unity) return;
  log(" showing interstitial ad.");
  // The base class gets the callback before the SDK is asked to show, because the listener that
  // ends the show calls InterstitialClosed() and may do so from another thread.
  AdAdapter::ShowInterstitial(std::move(interstitialClosed));
  // A loaded ad serves one show. A second call returns at the ready check until onAdLoaded()
  // raises the flag again.
  interstitialLoaded = false;
  unity->show(TrimmedId(Placements().interstitialId), this, this);
}

void AdapterUnityAds::LoadRewardedVideo() {
  std::string id = TrimmedId(Placements().rewardedVideoId);
  if (id.empty()) return;
  Sdk* unity = sdk();
  if (!unity) return;
  log(" loading rewarded ad.");
  // Lowered ahead of the request for the same reason as in LoadInterstitial().
  rewardedVideoLoaded = false;
  unity->load(id, this, this);
}

void AdapterUnityAds::ShowRewardedVideo(RewardedVideoClosed rewardedVideoClosed) {
  Sdk* unity = sdk();
  if (!IsReadyRewardedVideo() || !unity) return;
  log(" showing rewarded ad.");
  AdAdapter::ShowRewardedVideo(std::move(rewardedVideoClosed));
  // The ad is spent from here on; onShowComplete() requests its successor.
  rewardedVideoLoaded = false;
  unity->show(TrimmedId(Placements().rewardedVideoId), this, this);
}

void AdapterUnityAds::onAdLoaded(const std::string& placementId) {
  // The formats are tested one after the other, not as alternatives, and a placement id that
  // matches neither is ignored.
  if (isInterstitial(placementId)) {
    log(" interstitial ad loaded.");
    interstitialLoaded = true;
  }
  if (isRewarded(placementId)) {
    log(" rewarded ad loaded.");
    rewardedVideoLoaded = true;
  }
}

void AdapterUnityAds::onAdFailedToLoad(const std::string& placementId, Sdk::LoadError error,
                                       const std::string& message) {
  if (isInterstitial(placementId))
    logError(" interstitial ad failed to load an ad with error : " + errorText(error, message));
  if (isRewarded(placementId))
    logError(" rewarded ad failed to load an ad with error : " + errorText(error, message));
}

void AdapterUnityAds::onShowFailure(const std::string& placementId, Sdk::ShowError error,
                                    const std::string& message) {
  // The showing state is cleared before InterstitialClosed(), so that whatever runs on closing no
  // longer finds a full-screen ad marked as showing.
  if (isInterstitial(placementId) || isRewarded(placementId)) setFullScreenShowing(false);
  if (isInterstitial(placementId)) {
    logError(" interstitial ad failed to open full screen content with error : " + errorText(error, message));
    interstitialLoaded = false;
    InterstitialClosed();
  }
  if (isRewarded(placementId)) {
    logError(" rewarded ad failed to open full screen content with error : " + errorText(error, message));
    rewardedVideoLoaded = false;
  }
}

void AdapterUnityAds::onShowStart(const std::string& placementId) {
  if (isInterstitial(placementId) || isRewarded(placementId)) setFullScreenShowing(true);
  if (isInterstitial(placementId)) log(" interstitial ad full screen content opened.");
  if (isRewarded(placementId)) log(" rewarded ad full screen content opened.");
}

void AdapterUnityAds::onShowClick(const std::string& placementId) {
  if (isInterstitial(placementId)) log(" interstitial ad was clicked.");
  if (isRewarded(placementId)) log(" rewarded ad was clicked.");
}

void AdapterUnityAds::onShowComplete(const std::string& placementId, Sdk::CompletionState state) {
  // Cleared first, as in onShowFailure(), before the closing and reward calls below.
  if (isInterstitial(placementId) || isRewarded(placementId)) setFullScreenShowing(false);
  if (isInterstitial(placementId)) {
    log(" interstitial ad full screen content closed.");
    InterstitialClosed();
    // Requested after the closing call, so the finished show is reported before the next load
    // begins.
    LoadInterstitial();
  }
  if (isRewarded(placementId)) {
    // Only the Completed state earns RewardedVideoWatched(). The reload below runs for every
    // state, so a video left early is replaced too.
    if (state == Sdk::CompletionState::Completed) {
      log(" rewarded ad full screen content closed.");
      RewardedVideoWatched("", 1.0f);
    }
    LoadRewardedVideo();
  }
}

int AdapterUnityAds::BannerPositionCode(BannerAdPosition position) {
  switch (position) {
    case BannerAdPosition::TopLeft:
      return 0;
    case BannerAdPosition::TopCenter:
      return 1;
    case BannerAdPosition::TopRight:
      return 2;
    // The SDK codes have a single centre, so the three centre positions share 6; CenterLeft and
    // CenterRight lose their side.
    case BannerAdPosition::CenterLeft:
    case BannerAdPosition::Center:
    case BannerAdPosition::CenterRight:
      return 6;
    case BannerAdPosition::BottomLeft:
      return 3;
    case BannerAdPosition::BottomCenter:
      return 4;
    case BannerAdPosition::BottomRight:
      return 5;
  }
  // Reached only by a number outside the enumeration, which then gets the code of TopCenter.
  return 1;
}

void AdapterUnityAds::LoadBanner() {
  std::string id = TrimmedId(Placements().bannerId);
  if (id.empty()) return;
  Sdk* unity = sdk();
  if (!unity) return;
  log(" creating banner view.");
  // The position is set before the load, so the banner is requested with its place already chosen.
  unity->setBannerPosition(BannerPositionCode(Placements().bannerAdPosition));
  log(" banner view created.");
  Sdk::BannerLoadOptions options;
  // Both callbacks only log and change no state; they capture this, so the adapter must be alive
  // when they run.
  options.loaded = [this] { log(" banner view loaded."); };
  options.error = [this](const std::string& message) {
    logError(" banner view failed to load an ad with error : " + message);
  };
  log(" loading banner ad.");
  unity->loadBanner(id, std::move(options), this);
}

bool AdapterUnityAds::IsReadyBanner() {
  Sdk* unity = sdk();
  return unity && unity->isBannerLoaded();
}

void AdapterUnityAds::ShowBanner() {
  if (!IsReadyBanner()) return;
  log(" showing banner view.");
  // sdk() is used without a null test because IsReadyBanner() has just returned true, which needs
  // a non-null SDK.
  sdk()->showBanner(TrimmedId(Placements().bannerId));
}

void AdapterUnityAds::HideBanner() {
  log(" hiding banner view.");
  // Hiding does not ask whether a banner is loaded; without an SDK only the log line is written.
  if (Sdk* unity = sdk()) unity->hideBanner();
}
