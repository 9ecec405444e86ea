#pragma once
// Stand-in for the AppLovin advert SDK. The SDK keeps the adverts and is addressed by ad-unit id; everything
// it does waits on the SdkClock and behaves as the AdProfile says for applovin and the format.
//
//   start-up      setSdkKey(key), onInitialized(owner, handler), initialize(): after the start-up latency the
//                 handler gets the configuration with its country code. Without a key nothing starts.
//   full-screen   load(format, id): after the profile's latency `loaded`, or `loadFailed` with 204 "No Fill"
//   (app-open,    (nofill) or -5001 (fail). isReady(format, id). show(format, id) takes the loaded advert and
//   interstitial, puts it on the AdScreen (5 s, rewarded 15 s): displayed, revenue paid, review creative id,
//   rewarded)     clicked per click, reward received (only when watched to the end), hidden. fail-show:
//                 `displayFailed` -4205; nothing ready: -24; another advert up: -23 (the advert stays ready).
//                 skip: the player closes it halfway through.
//   banner, MREC  createBanner(format, id, code) makes the view again and loads it: loaded / loadFailed as
//                 above, then review creative id. showBanner(id) puts it at its position (shown before it has
//                 loaded, it appears when it does) and pays revenue; hideBanner(id) takes it down. Extra
//                 parameters and the background colour are kept per ad-unit id. Position codes: 0 top left,
//                 1 top centre, 2 top right, 3 centred, 4 centre left, 5 centre right, 6-8 bottom
//                 left/centre/right.
//
// Events go to every live subscriber of the format with the ad-unit id, on the main thread, or on a worker
// thread when the profile says `worker` (the caller waits for it). Calls before start-up, with an empty id or
// a bad position code write an error line and do nothing.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/owned.h"
#include "platform/sdk/ad_profile.h"

namespace engine::sdk {

class AdScreen;
class SdkClock;

class ApplovinSdk {
 public:
  struct Configuration {
    std::string countryCode;  // empty before start-up
  };
  struct AdInfo {
    std::string adUnitId;
    AdFormat format;
    std::string networkName;  // the network that filled it
    double revenue = 0;       // what an impression pays
    std::string creativeId;
  };
  struct ErrorInfo {
    int code = 0;
    std::string message;
  };
  struct Reward {
    std::string label;
    int amount = 0;
  };
  static constexpr int kNoFill = 204;
  static constexpr int kLoadFailed = -5001;
  static constexpr int kDisplayFailed = -4205;
  static constexpr int kAlreadyShowing = -23;
  static constexpr int kNotReady = -24;

  // One format's handlers; empty ones are not called. The id passed first is the ad unit's.
  struct Events {
    std::function<void(const std::string&, const AdInfo&)> loaded;
    std::function<void(const std::string&, const ErrorInfo&)> loadFailed;
    std::function<void(const std::string&, const AdInfo&)> displayed;
    std::function<void(const std::string&, const ErrorInfo&, const AdInfo&)> displayFailed;
    std::function<void(const std::string&, const AdInfo&)> clicked;
    std::function<void(const std::string&, const AdInfo&)> revenuePaid;
    std::function<void(const std::string&, const AdInfo&)> hidden;
    std::function<void(const std::string&, const Reward&, const AdInfo&)> rewardReceived;
    std::function<void(const std::string&, const AdInfo&)> expanded;
    std::function<void(const std::string&, const AdInfo&)> collapsed;
    std::function<void(const std::string&, const std::string& creativeId, const AdInfo&)> reviewCreativeId;
  };

  ApplovinSdk(SdkClock& clock, AdScreen& screen, AdProfile& profile);
  ~ApplovinSdk();
  ApplovinSdk(const ApplovinSdk&) = delete;
  ApplovinSdk& operator=(const ApplovinSdk&) = delete;

  // Start-up.
  void onInitialized(Owner owner, std::function<void(const Configuration&)> handler);
  void setSdkKey(std::string key);
  void initialize();  // once; later calls change nothing
  bool initialized() const { return started_; }
  const Configuration& configuration() const { return configuration_; }

  void subscribe(AdFormat format, Owner owner, Events events);

  // App-open, interstitial and rewarded adverts. A load while one is loading or ready changes nothing.
  void load(AdFormat format, const std::string& adUnitId);
  bool isReady(AdFormat format, const std::string& adUnitId) const;
  void show(AdFormat format, const std::string& adUnitId);

  // Banners (AdFormat::Banner) and MRECs (AdFormat::MRec).
  void createBanner(AdFormat format, const std::string& adUnitId, int positionCode);
  void setBannerExtraParameter(const std::string& adUnitId, const std::string& key, const std::string& value);
  void setBannerBackgroundColor(const std::string& adUnitId, Color color);
  void showBanner(const std::string& adUnitId);
  void hideBanner(const std::string& adUnitId);
  std::optional<std::string> bannerExtraParameter(const std::string& adUnitId, const std::string& key) const;
  std::optional<Color> bannerBackgroundColor(const std::string& adUnitId) const;
  // A player's click on a shown banner or MREC: clicked, expanded, collapsed.
  void clickBanner(const std::string& adUnitId);

  // What the stand-in reports: country "US", defaults 0.5 s, ("coins", 10).
  void setStartLatency(double seconds) { startLatency_ = seconds; }
  void setReward(Reward reward) { reward_ = std::move(reward); }

 private:
  enum class UnitState { Idle, Loading, Ready };
  struct Unit {
    UnitState state = UnitState::Idle;
    uint64_t request = 0;
  };
  struct BannerView {
    AdFormat format;
    int positionCode;
    uint64_t request;
    bool loaded = false;
    bool visible = false;
  };
  struct Subscriber {
    Owner owner;
    Events events;
  };

  void report();
  AdInfo info(AdFormat format, const std::string& adUnitId) const;
  template <class Handler, class... Args>
  void raise(AdFormat format, Handler Events::*handler, const Args&... args);
  bool ready(const char* what) const;
  void finishLoad(AdFormat format, const std::string& adUnitId, uint64_t request);
  void finishBannerLoad(const std::string& adUnitId, uint64_t request);
  void putBannerOnScreen(const std::string& adUnitId, const BannerView& view);
  void endShow(AdFormat format, const std::string& adUnitId, bool watched);

  SdkClock& clock_;
  AdScreen& screen_;
  AdProfile& profile_;
  std::string sdkKey_;
  Owned<void(const Configuration&)> onInitialized_;
  bool starting_ = false, started_ = false;
  Configuration configuration_;
  std::string countryCode_ = "US";
  double startLatency_ = 0.5;
  Reward reward_{"coins", 10};
  std::array<std::vector<Subscriber>, kAdFormats> subscribers_;
  std::map<std::pair<AdFormat, std::string>, Unit> units_;
  std::map<std::string, BannerView> banners_;
  std::map<std::string, std::map<std::string, std::string>> bannerExtras_;
  std::map<std::string, Color> bannerColors_;
  uint64_t nextRequest_ = 1;
  uint64_t showing_ = 0;  // the request of the advert on the screen, 0 when none
  Lifetime lifetime_;
};

}  // namespace engine::sdk
