/*
 * Requests, holds and shows AdMob ads, keeping one slot for app open, one for each of three
 * interstitial variants, one for rewarded and one for each of two banner views. A private kind
 * value picks the slot and the ad-unit id, so most public methods are thin calls into shared load,
 * ready and show helpers. A loaded full-screen ad gets its event handlers and is then held;
 * opening it raises the full-screen flag, and closing it clears the flag and loads a replacement.
 * Banner views are created on the first load and stay hidden until shown. Loads stop early without
 * an id or a started SDK.
 */
#include "ads/adapters/adapter_admob.h"

#include <sstream>
#include <utility>

#include "diagnostics/simple_logger.h"
#include "diagnostics/thread_save_executor.h"
#include "platform/content/reflect.h"
#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/core/main_thread.h"

using engine::sdk::AdError;
using engine::sdk::AdmobAd;
using engine::sdk::AdmobBanner;
using engine::sdk::AdmobSdk;
using engine::sdk::AdRequest;
using engine::sdk::AdSize;
using engine::sdk::AdValue;
using engine::sdk::Reward;

BARRICADE_COMPONENT_DERIVED(AdapterAdMob, AdAdapter) {}

namespace {

// In seconds, like the engine clock it is added to: 4 * 3600 = 14400, so an app open ad loaded at
// 100 expires at 14500.
constexpr double kAppOpenLifetime = 4 * 3600;
// Real times a frame step apart compare within this, so the 4-hour moment is one moment.
constexpr double kTimeSlack = 1e-9;

const char* nounOf(bool appOpen, bool rewarded) {
  // The app open flag wins over the rewarded one. With neither set, all three interstitial
  // variants get the same noun, so their log lines cannot be told apart by it.
  return appOpen ? "app open ad" : rewarded ? "rewarded ad" : "interstitial ad";
}

std::string amountText(double amount) {
  // Stream formatting drops trailing zeros, so 10.0 prints as 10 where std::to_string would give
  // 10.000000. It keeps six significant digits, so 1234567 prints as 1.23457e+06.
  std::ostringstream s;
  s << amount;
  return s.str();
}

}  // namespace

AdmobSdk* AdapterAdMob::sdk() const {
  // Looked up on each call and not cached, so it follows whichever engine is current. The result
  // is null while there is no engine, so callers must check it or run after sdkStarted() has
  // returned true.
  engine::Engine* e = engine::Engine::current();
  return e ? e->service<AdmobSdk>() : nullptr;
}

double AdapterAdMob::now() const {
  engine::Engine* e = engine::Engine::current();
  return e ? e->realtimeSinceStartup() : 0;
}

void AdapterAdMob::onMainThread(std::function<void()> fn) {
  // On the main thread fn has finished before this returns, so it runs nested inside the caller;
  // from another thread it is handed over and the caller does not wait for it.
  if (engine::MainThread::isMainThread())
    fn();
  else
    ThreadSaveExecutor::Execute(this, std::move(fn));
}

AdRequest AdapterAdMob::BuildRequest() {
  AdRequest request;
  // Calling an empty std::function throws, so the source is tested first. It is asked again for
  // each request, so a changed answer reaches the next load.
  if (designedForFamiliesSource)
    if (std::optional<std::string> families = designedForFamiliesSource())
      request.extras["is_designed_for_families"] = *families;
  request.keywords.push_back(kRequestKeyword);
  return request;
}

bool AdapterAdMob::sdkStarted(const char* what) const {
  AdmobSdk* admob = sdk();
  // A missing SDK is logged as an error, while one that has not started yet gets a plain log line,
  // because that is a normal state before the start-up has run.
  if (!admob) {
    SimpleLogger::AddLogError(ProviderName() + " SDK is not available; nothing will load.");
    return false;
  }
  if (admob->started()) return true;
  // The caller's phrase completes the line, as in "AdMob SDK has not started: banner ad not
  // loaded."
  SimpleLogger::AddLog(ProviderName() + " SDK has not started: " + what + ".");
  return false;
}

void AdapterAdMob::Initialize() {
  if (Initialized()) return;
  // The start-up calls it again once the SDK has started.
  if (!sdkStarted("not initialised")) return;
  // Set only once the SDK is known to have started. The return above leaves it unset, so a later
  // call can still get here, and after that the first check stops a second round of loads.
  setInitialized();
  const ::Placements& p = Placements();
  // A flag only permits its load; a format whose trimmed id is empty is still dropped inside the
  // load itself.
  if (p.loadAppOpenAd) LoadAppOpenAd();
  if (p.loadBanner) LoadBanner();
  if (p.loadMRecBanner) LoadMRecBanner();
  if (p.loadInterstitial) LoadInterstitial();
  if (p.loadInterstitialMed) LoadInterstitialMed();
  if (p.loadInterstitialAllPrices) LoadInterstitialAllPrices();
  if (p.loadRewardedVideo) LoadRewardedVideo();
}

// ---- full-screen formats ----

std::shared_ptr<AdmobAd>& AdapterAdMob::held(FullScreen kind) {
  // Returns the member itself by reference, so callers can replace or reset the held ad through
  // it. The return after the switch is reached only by a value outside the enum.
  switch (kind) {
    case FullScreen::AppOpen:
      return appOpenAd;
    case FullScreen::Interstitial:
      return interstitialAd;
    case FullScreen::InterstitialMed:
      return interstitialAdMed;
    case FullScreen::InterstitialAllPrices:
      return interstitialAdAllPrices;
    case FullScreen::Rewarded:
      return rewardedAd;
  }
  return interstitialAd;
}

// Pairs with held(): a new kind needs a case in both, or it falls through to the plain
// interstitial's ad and id.
const std::string& AdapterAdMob::idOf(FullScreen kind) const {
  const ::Placements& p = Placements();
  switch (kind) {
    case FullScreen::AppOpen:
      return p.appOpenAdId;
    case FullScreen::Interstitial:
      return p.interstitialId;
    case FullScreen::InterstitialMed:
      return p.interstitialIdMed;
    case FullScreen::InterstitialAllPrices:
      return p.interstitialIdAllPrices;
    case FullScreen::Rewarded:
      return p.rewardedVideoId;
  }
  return p.interstitialId;
}

void AdapterAdMob::loadFullScreen(FullScreen kind) {
  // The id is checked first, so an unconfigured format stays silent. The SDK is checked before the
  // old ad is destroyed, so a load that cannot start leaves the held ad in place.
  const std::string id = TrimmedId(idOf(kind));
  if (id.empty()) return;
  const std::string noun = nounOf(kind == FullScreen::AppOpen, kind == FullScreen::Rewarded);
  // The temporary string lives until the whole condition has been evaluated, so the pointer stays
  // valid throughout the call.
  if (!sdkStarted((noun + " not loaded").c_str())) return;
  AdmobSdk* admob = sdk();
  // The slot is emptied before the request goes out, so the format is not ready again until a load
  // succeeds.
  if (held(kind)) destroyFullScreen(kind);
  SimpleLogger::AddLog(ProviderName() + " loading " + noun + ".");
  auto done = [this, kind](std::shared_ptr<AdmobAd> ad, std::optional<AdError> error) {
    onFullScreenLoaded(kind, std::move(ad), std::move(error));
  };
  if (kind == FullScreen::AppOpen)
    admob->loadAppOpenAd(id, BuildRequest(), this, done);
  else if (kind == FullScreen::Rewarded)
    admob->loadRewarded(id, BuildRequest(), this, done);
  else
    admob->loadInterstitial(id, BuildRequest(), this, done);
}

void AdapterAdMob::onFullScreenLoaded(FullScreen kind, std::shared_ptr<AdmobAd> ad,
                                      std::optional<AdError> error) {
  const std::string noun = nounOf(kind == FullScreen::AppOpen, kind == FullScreen::Rewarded);
  // The error is tested before the pointer. It ends the load with no retry from here and leaves
  // the slot as it is.
  if (error) {
    SimpleLogger::AddLogError(ProviderName() + " " + noun +
                              " failed to load an ad with error : " + error->text());
    return;
  }
  if (!ad) {
    const char* line = kind == FullScreen::AppOpen
                           ? " unexpected error: app open ad load event fired with  null ad and null error."
                       : kind == FullScreen::Rewarded
                           ? " unexpected error: rewarded load event fired with null ad and null error."
                           : " unexpected error: interstitial load event fired with null ad and null error.";
    SimpleLogger::AddLogError(ProviderName() + line);
    return;
  }
  SimpleLogger::AddLog(ProviderName() + " " + noun + " loaded with response : " + ad->responseInfo());
  // The lifetime counts from the moment the load is answered, not from the request or the first
  // show. isReady() and beginShow() compare against this value.
  if (kind == FullScreen::AppOpen) appOpenExpireTime = now() + kAppOpenLifetime;
  // Handlers go on before the ad is stored, so an ad found through held() already has them. The
  // dereference must also come before the move below empties the pointer.
  attachHandlers(kind, *ad);
  held(kind) = std::move(ad);
}

void AdapterAdMob::attachHandlers(FullScreen kind, AdmobAd& ad) {
  // Built once and copied into the handlers, because they run after this method has returned and
  // its locals are gone.
  const std::string prefix =
      ProviderName() + " " + nounOf(kind == FullScreen::AppOpen, kind == FullScreen::Rewarded);
  auto& ev = ad.events;
  ev.paid = {
      this, [prefix](AdValue v) {
        // The amount is logged raw, in millionths of the currency unit: 2500 means 0.0025.
        SimpleLogger::AddLog(prefix + " paid " + std::to_string(v.valueMicros) + " " + v.currencyCode + ".");
      }};
  ev.impression = {this, [prefix] { SimpleLogger::AddLog(prefix + " recorded an impression."); }};
  ev.clicked = {this, [prefix] { SimpleLogger::AddLog(prefix + " was clicked."); }};
  ev.opened = {this, [this, prefix] {
                 SimpleLogger::AddLog(prefix + " full screen content opened.");
                 // The flag raised here has two ways down: the closed handler and the
                 // failed-to-show handler both clear it.
                 setFullScreenShowing(true);
               }};
  // The flag is cleared before the closed call, so code run by that call no longer sees an ad
  // showing. The replacement load comes last and goes through onMainThread(), since the event may
  // arrive on a worker thread.
  ev.closed = {this, [this, prefix, kind] {
                 SimpleLogger::AddLog(prefix + " full screen content closed.");
                 setFullScreenShowing(false);
                 // The three interstitial variants share one closed call, but each reloads its own
                 // slot.
                 switch (kind) {
                   case FullScreen::AppOpen:
                     AppOpenAdClosed();
                     onMainThread([this] { LoadAppOpenAd(); });
                     break;
                   case FullScreen::Interstitial:
                     InterstitialClosed();
                     onMainThread([this] { LoadInterstitial(); });
                     break;
                   case FullScreen::InterstitialMed:
                     InterstitialClosed();
                     onMainThread([this] { LoadInterstitialMed(); });
                     break;
                   case FullScreen::InterstitialAllPrices:
                     InterstitialClosed();
                     onMainThread([this] { LoadInterstitialAllPrices(); });
                     break;
                   case FullScreen::Rewarded:
                     onMainThread([this] { LoadRewardedVideo(); });
                     break;
                 }
               }};
  ev.failedToShow = {
      this, [this, prefix, kind](AdError e) {
        SimpleLogger::AddLogError(prefix + " failed to open full screen content with error : " + e.text());
        setFullScreenShowing(false);
        // True for the three interstitial variants: the closed call is made for them even though
        // the ad never opened.
        if (kind != FullScreen::AppOpen && kind != FullScreen::Rewarded) InterstitialClosed();
      }};
}

bool AdapterAdMob::isReady(FullScreen kind) {
  const auto& ad = held(kind);
  if (!ad || !ad->canShowAd()) return false;
  // With the expiry at 14500 an app open ad is ready at 14499 but not at 14500, even if rounding
  // puts the clock a hair below that. Other kinds have no time limit here.
  return kind != FullScreen::AppOpen || now() + kTimeSlack < appOpenExpireTime;
}

bool AdapterAdMob::beginShow(FullScreen kind) {
  const std::string noun = nounOf(kind == FullScreen::AppOpen, kind == FullScreen::Rewarded);
  if (!isReady(kind)) {
    SimpleLogger::AddLogError(ProviderName() + " " + noun + " is not ready yet.");
    // Reloads only past the expiry moment: with the expiry at 14500, a call at 14501 starts a load
    // and one at exactly 14500 does not. The expiry starts at 0, so an initialised adapter that
    // has never received an app open ad also loads here.
    if (kind == FullScreen::AppOpen && Initialized() && now() > appOpenExpireTime + kTimeSlack)
      LoadAppOpenAd();
    return false;
  }
  SimpleLogger::AddLog(ProviderName() + " showing " + noun + ".");
  return true;
}

void AdapterAdMob::destroyFullScreen(FullScreen kind) {
  // A reference to the member, so reset() below empties the slot itself; destroy() has to come
  // first, while the pointer is still held.
  auto& ad = held(kind);
  if (!ad) return;
  SimpleLogger::AddLog(ProviderName() + " destroying " +
                       nounOf(kind == FullScreen::AppOpen, kind == FullScreen::Rewarded) + ".");
  ad->destroy();
  ad.reset();
}

void AdapterAdMob::LoadAppOpenAd() {
  loadFullScreen(FullScreen::AppOpen);
}
void AdapterAdMob::LoadInterstitial() {
  loadFullScreen(FullScreen::Interstitial);
}
void AdapterAdMob::LoadInterstitialMed() {
  loadFullScreen(FullScreen::InterstitialMed);
}
void AdapterAdMob::LoadInterstitialAllPrices() {
  loadFullScreen(FullScreen::InterstitialAllPrices);
}
void AdapterAdMob::LoadRewardedVideo() {
  loadFullScreen(FullScreen::Rewarded);
}

bool AdapterAdMob::IsReadyAppOpenAd() {
  return isReady(FullScreen::AppOpen);
}
bool AdapterAdMob::IsReadyInterstitial() {
  return isReady(FullScreen::Interstitial);
}
bool AdapterAdMob::IsReadyInterstitialMed() {
  return isReady(FullScreen::InterstitialMed);
}
bool AdapterAdMob::IsReadyInterstitialAllPrices() {
  return isReady(FullScreen::InterstitialAllPrices);
}
bool AdapterAdMob::IsReadyRewardedVideo() {
  return isReady(FullScreen::Rewarded);
}

void AdapterAdMob::ShowAppOpenAd(AdClosed callback) {
  // A true result means the slot holds an ad that can be shown, which is why the pointer is used
  // below without a check. On false the callback is dropped without being called.
  if (!beginShow(FullScreen::AppOpen)) return;
  // The base class gets the callback before show(), so the handover is done before any event the
  // show can raise.
  AdAdapter::ShowAppOpenAd(std::move(callback));
  appOpenAd->show();
}

void AdapterAdMob::ShowInterstitial(AdClosed interstitialClosed) {
  if (!beginShow(FullScreen::Interstitial)) return;
  AdAdapter::ShowInterstitial(std::move(interstitialClosed));
  interstitialAd->show();
}

void AdapterAdMob::ShowInterstitialMed(AdClosed interstitialClosed) {
  if (!beginShow(FullScreen::InterstitialMed)) return;
  AdAdapter::ShowInterstitialMed(std::move(interstitialClosed));
  interstitialAdMed->show();
}

void AdapterAdMob::ShowInterstitialAllPrices(AdClosed interstitialClosed) {
  if (!beginShow(FullScreen::InterstitialAllPrices)) return;
  AdAdapter::ShowInterstitialAllPrices(std::move(interstitialClosed));
  interstitialAdAllPrices->show();
}

void AdapterAdMob::ShowRewardedVideo(RewardedVideoClosed rewardedVideoClosed) {
  if (!beginShow(FullScreen::Rewarded)) return;
  AdAdapter::ShowRewardedVideo(std::move(rewardedVideoClosed));
  // The reward has its own callback, separate from the closed handler, so closing the ad does not
  // by itself grant anything here. The network's type and amount are passed on, the amount as a
  // float.
  rewardedAd->show(this, [this](Reward reward) {
    SimpleLogger::AddLog(ProviderName() + " rewarded ad granted a reward: " + amountText(reward.amount) +
                         " " + reward.type);
    RewardedVideoWatched(reward.type, static_cast<float>(reward.amount));
  });
}

// ---- banner and MREC banner ----

int AdapterAdMob::PositionCode(BannerAdPosition position) {
  // Indexed by the enum's numeric value, so the table depends on the enum's order: value 7 gives
  // 1, and 3, 4 and 5 all give 6.
  static constexpr int kCodes[] = {2, 0, 3, 6, 6, 6, 4, 1, 5};
  const int i = static_cast<int>(position);
  // The range check keeps a value such as -1 or 9 from reading outside the nine entries.
  return i >= 0 && i < 9 ? kCodes[i] : 0;
}

AdSize AdapterAdMob::SdkSize(BannerSize size) {
  switch (size) {
    case BannerSize::Banner:
      return AdSize::banner();
    case BannerSize::IABBanner:
      return AdSize::iabBanner();
    case BannerSize::Leaderboard:
      return AdSize::leaderboard();
    case BannerSize::MediumRectangle:
      return AdSize::mediumRectangle();
    case BannerSize::Adaptive:
      // The width is read at the moment of the call, so a later change of the screen width is not
      // picked up here.
      return AdSize::anchoredAdaptive(engine::Screen::width());
  }
  return AdSize::banner();
}

std::shared_ptr<AdmobBanner>& AdapterAdMob::view(BannerKind kind) {
  return kind == BannerKind::Banner ? bannerView : mRecBannerView;
}

void AdapterAdMob::loadBannerView(BannerKind kind) {
  const bool mrec = kind == BannerKind::MRec;
  const std::string id = TrimmedId(mrec ? Placements().mRecBannerId : Placements().bannerId);
  if (id.empty()) return;
  if (!sdkStarted(mrec ? "MREC banner ad not loaded" : "banner ad not loaded")) return;
  // The view is created once and reused by later loads, so its id, size and position come from the
  // placements as they were at creation.
  if (!view(kind)) createBannerView(kind);
  AdRequest request = BuildRequest();
  SimpleLogger::AddLog(ProviderName() + (mrec ? " loading MREC banner ad." : " loading banner ad."));
  view(kind)->loadAd(request);
  // Hidden right after the request, so the view stays out of sight until setBannerVisible() shows
  // it. A repeated load therefore also hides a view that was showing.
  view(kind)->hide();
}

void AdapterAdMob::createBannerView(BannerKind kind) {
  const bool mrec = kind == BannerKind::MRec;
  const std::string name = mrec ? "MREC banner view" : "banner view";
  SimpleLogger::AddLog(ProviderName() + " creating " + name + ".");
  // Removes a view of the same kind before making another. Coming from loadBannerView() the slot
  // is already empty and this does nothing.
  destroyBannerView(kind);
  const ::Placements& p = Placements();
  // sdk() is used without a null check, so this may run only after sdkStarted() has returned true.
  // The MREC size is a constant of the type, while the banner's size is a placement setting.
  auto created = mrec ? sdk()->createBanner(TrimmedId(p.mRecBannerId), SdkSize(::Placements::MRecSize),
                                            PositionCode(p.MRecAdPosition))
                      : sdk()->createBanner(TrimmedId(p.bannerId), SdkSize(p.bannerSize),
                                            PositionCode(p.bannerAdPosition));
  // The MREC view's own event lines carry no provider name.
  const std::string prefix = ProviderName() + " " + name;
  const std::string eventPrefix = mrec ? name : prefix;
  // The loaded handler is stored inside the banner itself, so capturing a shared_ptr there would
  // form a cycle and keep the banner alive after the slot is reset.
  std::weak_ptr<AdmobBanner> weak = created;
  auto& ev = created->events;
  ev.loaded = {
      this, [this, prefix, weak, mrec] {
        // The lock fails once the view is gone; the event is then still logged, without calling
        // into the banner.
        auto v = weak.lock();
        SimpleLogger::AddLog(prefix + " loaded an ad with response : " + (v ? v->responseInfo() : ""));
        (mrec ? mRecBannerLoaded : bannerLoaded) = true;
      }};
  ev.loadFailed = {this, [prefix](AdError e) {
                     SimpleLogger::AddLogError(prefix + " failed to load an ad with error : " + e.text());
                   }};
  ev.paid = {this, [eventPrefix](AdValue v) {
               SimpleLogger::AddLog(eventPrefix + " paid " + std::to_string(v.valueMicros) + " " +
                                    v.currencyCode + ".");
             }};
  ev.impression = {this, [eventPrefix] { SimpleLogger::AddLog(eventPrefix + " recorded an impression."); }};
  ev.clicked = {this, [eventPrefix] { SimpleLogger::AddLog(eventPrefix + " was clicked."); }};
  // Content opened from a banner is only logged; the full-screen flag is left to the full-screen
  // formats.
  ev.opened = {this, [eventPrefix] { SimpleLogger::AddLog(eventPrefix + " full screen content opened."); }};
  ev.closed = {this, [eventPrefix] { SimpleLogger::AddLog(eventPrefix + " full screen content closed."); }};
  // Stored only after the handlers are set. The local pointer is empty from here on, so nothing
  // below may use it.
  view(kind) = std::move(created);
  SimpleLogger::AddLog(prefix + " created.");
}

void AdapterAdMob::destroyBannerView(BannerKind kind) {
  // Taken by reference, so the reset empties the member and the next loadBannerView() creates a
  // new view.
  auto& v = view(kind);
  if (!v) return;
  SimpleLogger::AddLogError(ProviderName() + (kind == BannerKind::MRec ? " destroying MREC banner view."
                                                                       : " destroying banner view."));
  v->destroy();
  v.reset();
}

void AdapterAdMob::setBannerVisible(BannerKind kind, bool visible) {
  auto& v = view(kind);
  // Without a view the call does nothing and logs nothing. Only the view has to exist; a finished
  // load is not required.
  if (!v) return;
  const std::string name = kind == BannerKind::MRec ? "MREC banner view." : "banner view.";
  SimpleLogger::AddLog(ProviderName() + (visible ? " showing " : " hiding ") + name);
  if (visible)
    v->show();
  else
    v->hide();
}

void AdapterAdMob::LoadBanner() {
  loadBannerView(BannerKind::Banner);
}
// A call before the first LoadBanner() is not remembered, and each load hides the view, so showing
// has to be asked for after loading.
void AdapterAdMob::ShowBanner() {
  setBannerVisible(BannerKind::Banner, true);
}
void AdapterAdMob::HideBanner() {
  setBannerVisible(BannerKind::Banner, false);
}

void AdapterAdMob::LoadMRecBanner() {
  loadBannerView(BannerKind::MRec);
}
void AdapterAdMob::ShowMRecBanner() {
  setBannerVisible(BannerKind::MRec, true);
}
void AdapterAdMob::HideMRecBanner() {
  setBannerVisible(BannerKind::MRec, false);
}
