/*
 * Chooses which advertising adapter serves each request. Initialize collects the adapters of its
 * own object into a list with fixed positions, and until then loads do nothing and no adapter is
 * ready. Loads and readiness walk that list directly, while shows first sort it by the format's
 * waterfall and take the first ready adapter. Banners also remember the adapter last chosen, so
 * that it can be hidden later or when another takes over.
 */
#include "ads/ad_manager.h"

#include <algorithm>
#include <utility>

#include "ads/admob_interstiial_loading.h"
#include "diagnostics/simple_logger.h"
#include "platform/content/reflect.h"
#include "platform/sdk/admob_sdk.h"
#include "platform/services/log.h"
#include "platform/ui/ui.h"

// The adapter list and the two current banner adapters are not registered as fields; Initialize
// and the banner shows fill them at run time.
BARRICADE_COMPONENT(AdManager) {
  t.field("autoInitialize", &AdManager::autoInitialize);
  t.field("autoInitializeAdmob", &AdManager::autoInitializeAdmob);
  t.field("waterfallAppOpen", &AdManager::waterfallAppOpen);
  t.field("waterfallBanner", &AdManager::waterfallBanner);
  t.field("waterfallMRecBanner", &AdManager::waterfallMRecBanner);
  t.field("waterfallInterstitial", &AdManager::waterfallInterstitial);
  t.field("waterfallRewarded", &AdManager::waterfallRewarded);
  t.field("logWindow", &AdManager::logWindow);
  t.field("interstitialReadyText", &AdManager::interstitialReadyText);
  t.field("rewardedReadyText", &AdManager::rewardedReadyText);
  t.method("Initialize", &AdManager::Initialize);
}

namespace {
const char* truth(bool value) {
  return value ? "True" : "False";
}
}  // namespace

void AdManager::Awake() {
  // A second manager destroys its whole object, not just this component, and returns before it can
  // replace the first one.
  if (_instance && _instance.get() != this) {
    engine::Destroy(gameObject());
    return;
  }
  _instance = this;
  engine::DontDestroyOnLoad(gameObject());
}

// The subscription is bound to the manager: once it is destroyed the SDK no longer calls it.
void AdManager::Start() {
  // A duplicate may still be waiting for its destruction here and must not subscribe as well.
  if (_instance.get() != this) return;
  // Without this service there is no subscription, and a return to the foreground does not show an
  // app-open ad through this path.
  if (auto* sdk = engine::Engine::get().service<engine::sdk::AdmobSdk>())
    sdk->subscribeAppState(this, [this](bool foreground) {
      OnAppStateChanged(foreground ? AppState::Foreground : AppState::Background);
    });
}

void AdManager::Initialize() {
  // Built anew, so a second call cannot list an adapter twice.
  adAdapters.clear();
  // Adapters are matched by provider name, not by component order. If two share a name the first
  // is taken, and one whose name is not in kAdapterOrder is left out.
  std::vector<AdAdapter*> onObject = gameObject()->GetComponents<AdAdapter>();
  for (const std::string& name : kAdapterOrder) {
    auto it = std::find_if(onObject.begin(), onObject.end(),
                           [&](AdAdapter* a) { return a->ProviderName() == name; });
    if (it == onObject.end()) {
      engine::Log::error("AdManager: the object \"" + gameObject()->name() + "\" has no " + name +
                         " adapter; its position stays empty");
      // The empty entry keeps later positions fixed: without UnityAds, Applovin still sits at
      // index 2. The AdMob test below and readinessLine depend on this.
      adAdapters.emplace_back();
    } else {
      adAdapters.emplace_back(*it);
    }
  }
  // The list is complete by now, so loads and shows reach the adapters even when automatic
  // initialisation is off.
  if (!autoInitialize) return;
  for (size_t i = 0; i < adAdapters.size(); ++i) {
    // Position 0 is AdMob, which has its own switch; the other positions follow autoInitialize
    // alone.
    if (i == 0 && !autoInitializeAdmob) continue;
    // There is no check of Initialized(), so a second call to this method initialises the adapters
    // again.
    if (AdAdapter* a = adAdapters[i].get()) a->Initialize();
  }
}

// Pairs each adapter with its waterfall position and sorts by it. With AdMob, UnityAds and
// Applovin in the list and the waterfall {"Applovin", "AdMob"}, the keys are 1, 999 and 0, giving
// Applovin, AdMob, UnityAds.
std::vector<AdAdapter*> AdManager::OrderAdapters(const std::vector<std::string>& waterfall) const {
  std::vector<std::pair<size_t, AdAdapter*>> keyed;
  for (const auto& ref : adAdapters) {
    AdAdapter* a = ref.get();
    if (!a) continue;
    std::string name = a->ProviderName();
    // An empty provider name counts as missing even if the waterfall holds an empty entry. For a
    // name listed twice, find returns the first position.
    auto at = name.empty() ? waterfall.end() : std::find(waterfall.begin(), waterfall.end(), name);
    // 999 puts unlisted adapters last, which holds while the waterfall has fewer than 999 entries.
    keyed.emplace_back(at == waterfall.end() ? 999 : static_cast<size_t>(at - waterfall.begin()), a);
  }
  // The sort must be stable: unlisted adapters share one key and keep their list order only that
  // way.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<AdAdapter*> out;
  out.reserve(keyed.size());
  for (const auto& k : keyed) out.push_back(k.second);
  return out;
}

// Adapters after the first ready one are not asked. An adapter absent from the waterfall can still
// be chosen, since ordering moves it back without removing it.
AdAdapter* AdManager::firstReady(const std::vector<std::string>& waterfall, bool (AdAdapter::*isReady)()) {
  for (AdAdapter* a : OrderAdapters(waterfall))
    if ((a->*isReady)()) return a;
  return nullptr;
}

// Needs no waterfall, because the order cannot change whether some adapter is ready.
bool AdManager::anyReady(bool (AdAdapter::*isReady)()) {
  for (const auto& ref : adAdapters)
    if (AdAdapter* a = ref.get(); a && (a->*isReady)()) return true;
  return false;
}

// Asks every adapter whether or not it is initialised or already has an ad; any such check is left
// to the adapter.
void AdManager::loadAll(void (AdAdapter::*load)()) {
  for (const auto& ref : adAdapters)
    if (AdAdapter* a = ref.get()) (a->*load)();
}

void AdManager::LoadAppOpenAd() {
  loadAll(&AdAdapter::LoadAppOpenAd);
}
void AdManager::LoadBanner() {
  loadAll(&AdAdapter::LoadBanner);
}
void AdManager::LoadMRecBanner() {
  loadAll(&AdAdapter::LoadMRecBanner);
}
void AdManager::LoadInterstitial() {
  loadAll(&AdAdapter::LoadInterstitial);
}
void AdManager::LoadInterstitialMed() {
  loadAll(&AdAdapter::LoadInterstitialMed);
}
void AdManager::LoadInterstitialAllPrices() {
  loadAll(&AdAdapter::LoadInterstitialAllPrices);
}
void AdManager::LoadRewardedVideo() {
  loadAll(&AdAdapter::LoadRewardedVideo);
}

bool AdManager::IsFullScreenAdShowing() const {
  for (const auto& ref : adAdapters)
    if (AdAdapter* a = ref.get(); a && a->IsFullScreenAdShowing()) return true;
  // The loading cover is not in the adapter list, so it is asked separately, and it may not exist.
  AdmobInterstiialLoading* loading = AdmobInterstiialLoading::Instance();
  return loading && loading->IsShowing();
}

bool AdManager::IsReadyAppOpenAd() {
  return anyReady(&AdAdapter::IsReadyAppOpenAd);
}
bool AdManager::IsReadyBanner() {
  return anyReady(&AdAdapter::IsReadyBanner);
}
bool AdManager::IsReadyMRecBanner() {
  return anyReady(&AdAdapter::IsReadyMRecBanner);
}
bool AdManager::IsReadyInterstitial() {
  return anyReady(&AdAdapter::IsReadyInterstitial);
}
bool AdManager::IsReadyInterstitialMed() {
  return anyReady(&AdAdapter::IsReadyInterstitialMed);
}
bool AdManager::IsReadyInterstitialAllPrices() {
  return anyReady(&AdAdapter::IsReadyInterstitialAllPrices);
}
bool AdManager::IsReadyRewardedVideo() {
  return anyReady(&AdAdapter::IsReadyRewardedVideo);
}

// The path shared by app-open and interstitial shows. The readiness and show pointers must belong
// to the same format, since the first decides which adapter receives the second.
void AdManager::showFullScreen(const std::vector<std::string>& waterfall, bool (AdAdapter::*isReady)(),
                               void (AdAdapter::*show)(AdClosed), AdClosed callback, const char* notReady) {
  AdAdapter* chosen = firstReady(waterfall, isReady);
  if (!chosen) {
    SimpleLogger::AddLog(notReady);
    return;
  }
  (chosen->*show)([callback = std::move(callback)] {
    // The adapter receives a callable wrapper even if the caller passed null, so the null test
    // happens here, when the ad closes.
    if (callback) callback();
  });
}

void AdManager::ShowAppOpenAd(AdClosed appOpenClosed) {
  showFullScreen(waterfallAppOpen, &AdAdapter::IsReadyAppOpenAd, &AdAdapter::ShowAppOpenAd,
                 std::move(appOpenClosed), "App open ad not ready.");
}
void AdManager::ShowInterstitial(AdClosed interstitialClosed) {
  showFullScreen(waterfallInterstitial, &AdAdapter::IsReadyInterstitial, &AdAdapter::ShowInterstitial,
                 std::move(interstitialClosed), "Interstitial ad not ready.");
}
// The variants share one waterfall and one message with the plain interstitial; only the readiness
// and show methods differ.
void AdManager::ShowInterstitialMed(AdClosed interstitialClosed) {
  showFullScreen(waterfallInterstitial, &AdAdapter::IsReadyInterstitialMed, &AdAdapter::ShowInterstitialMed,
                 std::move(interstitialClosed), "Interstitial ad not ready.");
}
void AdManager::ShowInterstitialAllPrices(AdClosed interstitialClosed) {
  showFullScreen(waterfallInterstitial, &AdAdapter::IsReadyInterstitialAllPrices,
                 &AdAdapter::ShowInterstitialAllPrices, std::move(interstitialClosed),
                 "Interstitial ad not ready.");
}

void AdManager::ShowRewardedVideo(AdClosed rewardedVideoClosed) {
  // Drops the provider, reward and amount and goes through the full overload. The explicit type
  // selects that overload.
  ShowRewardedVideo(RewardedVideoClosed(
      [callback = std::move(rewardedVideoClosed)](const std::string&, const std::string&, float) {
        if (callback) callback();
      }));
}

void AdManager::ShowRewardedVideo(RewardedVideoClosed rewardedVideoClosed) {
  // Repeats the steps of showFullScreen, whose show pointer accepts only callbacks without
  // parameters.
  AdAdapter* chosen = firstReady(waterfallRewarded, &AdAdapter::IsReadyRewardedVideo);
  if (!chosen) {
    SimpleLogger::AddLog("Rewarded ad not ready.");
    return;
  }
  chosen->ShowRewardedVideo([callback = std::move(rewardedVideoClosed)](
                                const std::string& provider, const std::string& reward, float amount) {
    if (callback) callback(provider, reward, amount);
  });
}

void AdManager::ShowBanner() {
  AdAdapter* chosen = firstReady(waterfallBanner, &AdAdapter::IsReadyBanner);
  // The old banner is hidden before the new one shows, so two networks do not display one
  // together. If nothing is ready, chosen is null and the old banner is hidden too.
  if (AdAdapter* shown = bannerAdapter.get(); shown && shown != chosen) shown->HideBanner();
  // Stored even when null, so a later HideBanner then has nothing to hide.
  bannerAdapter = chosen;
  if (!chosen) {
    SimpleLogger::AddLog("Banner ad not ready.");
    return;
  }
  chosen->ShowBanner();
}

void AdManager::HideBanner() {
  // The adapter stays remembered after hiding, so the next ShowBanner can still compare against
  // it.
  if (AdAdapter* shown = bannerAdapter.get()) shown->HideBanner();
}

void AdManager::ShowMRecBanner() {
  AdAdapter* chosen = firstReady(waterfallMRecBanner, &AdAdapter::IsReadyMRecBanner);
  // The same handover as ShowBanner, but with its own remembered adapter, so the two banner kinds
  // can come from different networks at once.
  if (AdAdapter* shown = mRecBannerAdapter.get(); shown && shown != chosen) shown->HideMRecBanner();
  mRecBannerAdapter = chosen;
  if (!chosen) {
    SimpleLogger::AddLog("MREC banner ad not ready.");
    return;
  }
  chosen->ShowMRecBanner();
}

void AdManager::HideMRecBanner() {
  if (AdAdapter* shown = mRecBannerAdapter.get()) shown->HideMRecBanner();
}

void AdManager::OnAppStateChanged(AppState state) {
  // Readiness is tested first so that an ordinary return to the game does not log a not-ready
  // message.
  if (state == AppState::Foreground && IsReadyAppOpenAd()) ShowAppOpenAd(nullptr);
}

// Gives, for example, "Any Interstitial Ready: True AdMob: False UnityAds: True Applovin: False".
// The total comes from the caller, and the names follow kAdapterOrder, not the waterfall.
std::string AdManager::readinessLine(const char* title, bool any, bool (AdAdapter::*isReady)()) const {
  std::string line = std::string(title) + truth(any);
  for (size_t i = 0; i < kAdapterOrder.size(); ++i) {
    // A position without an adapter (before Initialize, or missing from the object) reads as not ready.
    AdAdapter* a = i < adAdapters.size() ? adAdapters[i].get() : nullptr;
    line += " " + kAdapterOrder[i] + ": " + truth(a && (a->*isReady)());
  }
  return line;
}

void AdManager::Update() {
  if (_instance.get() != this) return;  // a duplicate waiting for its destruction
  // The text is rebuilt on every update, so readiness methods run each frame while a label is set;
  // without a label its queries are skipped.
  if (engine::Text* label = interstitialReadyText.get())
    label->text =
        readinessLine("Any Interstitial Ready: ", IsReadyInterstitial(), &AdAdapter::IsReadyInterstitial);
  if (engine::Text* label = rewardedReadyText.get())
    label->text =
        readinessLine("Any Rewarded Ready: ", IsReadyRewardedVideo(), &AdAdapter::IsReadyRewardedVideo);
}
