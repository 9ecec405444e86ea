#pragma once
// Stand-in for the UnityAds advert SDK. Adverts are addressed by placement id; the SDK answers through the
// listeners handed to it; everything waits on the SdkClock and behaves as the AdProfile says for unityads.
//
//   metadata      setMetaData(MetaData{category} with set(key, value)): kept, in the order handed over
//   start-up      initialize(gameId, testMode, listener, owner): after the start-up latency complete, or
//   failed
//                 (INVALID_ARGUMENT for an empty game id, or what failInitialization set)
//   full-screen   load(placement, listener, owner): after the profile's latency loaded, or failed to load
//   with
//                 NO_FILL (nofill) or INTERNAL_ERROR (fail); INITIALIZE_FAILED before start-up.
//                 show(placement, listener, owner) takes the loaded advert and puts it on the AdScreen (5 s,
//                 rewarded 15 s): show start, show click per click, show complete with COMPLETED when watched
//                 to the end and SKIPPED when skipped. Show failures, raised at once: NOT_INITIALIZED,
//                 NOT_READY, ALREADY_SHOWING (the advert stays loaded), VIDEO_PLAYER_ERROR (fail-show). skip:
//                 closed halfway through.
//   banner        one at a time: setBannerPosition(code), loadBanner(placement, options, owner) with a loaded
//                 and an error (message) callback, isBannerLoaded(), showBanner(placement) (shown before it
//                 has loaded, it appears when it does), hideBanner() takes it down and destroys it. Position
//                 codes: 0 top left, 1 top centre, 2 top right, 3 bottom left, 4 bottom centre, 5 bottom
//                 right, 6 centre.
//
// A placement's format (its profile row and show length) is the one set with setPlacementFormat, as the
// network's dashboard would hold it; an unnamed one is rewarded when its id contains "reward" (any case),
// else an interstitial. Listener calls go on the main thread, or on a worker thread when the profile says
// `worker` for that format (the caller waits for it); a listener whose owner is gone is not called.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/owned.h"
#include "platform/sdk/ad_profile.h"

namespace engine::sdk {

class AdScreen;
class SdkClock;

class UnityAdsSdk {
 public:
  enum class InitializationError { InternalError, InvalidArgument, AdBlockerDetected };
  enum class LoadError { InitializeFailed, InternalError, InvalidArgument, NoFill, Timeout };
  enum class ShowError {
    NotInitialized,
    NotReady,
    VideoPlayerError,
    InvalidArgument,
    NoConnection,
    AlreadyShowing,
    InternalError
  };
  enum class CompletionState { Skipped = 0, Completed = 1, Unknown = 2 };
  // The text forms: "INTERNAL_ERROR", "NO_FILL", "NOT_READY", "COMPLETED", ...
  static std::string_view name(InitializationError e);
  static std::string_view name(LoadError e);
  static std::string_view name(ShowError e);
  static std::string_view name(CompletionState s);

  class InitializationListener {
   public:
    virtual ~InitializationListener() = default;
    virtual void onInitializationComplete() = 0;
    virtual void onInitializationFailed(InitializationError error, const std::string& message) = 0;
  };
  class LoadListener {
   public:
    virtual ~LoadListener() = default;
    virtual void onAdLoaded(const std::string& placementId) = 0;
    virtual void onAdFailedToLoad(const std::string& placementId, LoadError error,
                                  const std::string& message) = 0;
  };
  class ShowListener {
   public:
    virtual ~ShowListener() = default;
    virtual void onShowFailure(const std::string& placementId, ShowError error,
                               const std::string& message) = 0;
    virtual void onShowStart(const std::string& placementId) = 0;
    virtual void onShowClick(const std::string& placementId) = 0;
    virtual void onShowComplete(const std::string& placementId, CompletionState state) = 0;
  };

  struct MetaData {
    std::string category;
    std::vector<std::pair<std::string, std::string>> entries;
    void set(const std::string& key, const std::string& value);
  };
  struct BannerLoadOptions {
    std::function<void()> loaded;
    std::function<void(const std::string& message)> error;
  };

  UnityAdsSdk(SdkClock& clock, AdScreen& screen, AdProfile& profile);
  ~UnityAdsSdk();
  UnityAdsSdk(const UnityAdsSdk&) = delete;
  UnityAdsSdk& operator=(const UnityAdsSdk&) = delete;

  void setMetaData(const MetaData& metaData);
  const std::vector<MetaData>& metaData() const { return metaData_; }
  // The last value handed over for the key in the category.
  std::optional<std::string> metaValue(const std::string& category, const std::string& key) const;

  // Once it is starting or started, later calls change nothing; after a failure, one may try again.
  void initialize(const std::string& gameId, bool testMode, InitializationListener* listener, Owner owner);
  bool initialized() const { return started_; }
  const std::string& gameId() const { return gameId_; }
  bool testMode() const { return testMode_; }

  void load(const std::string& placementId, LoadListener* listener, Owner owner);
  void show(const std::string& placementId, ShowListener* listener, Owner owner);

  void setBannerPosition(int code);
  void loadBanner(const std::string& placementId, BannerLoadOptions options, Owner owner);
  bool isBannerLoaded() const { return banner_ && banner_->loaded; }
  void showBanner(const std::string& placementId);
  void hideBanner();

  // The stand-in's own set-up: start-up latency (default 0.5 s), a start-up that fails, placement formats.
  void setStartLatency(double seconds) { startLatency_ = seconds; }
  void failInitialization(InitializationError error, std::string message);
  void setPlacementFormat(const std::string& placementId, AdFormat format);
  AdFormat placementFormat(const std::string& placementId) const;

 private:
  struct Placement {
    bool loaded = false;
    int loading = 0;
  };
  struct BannerView {
    std::string placementId;
    uint64_t request;
    bool loaded = false;
    bool visible = false;
  };

  void report();
  void deliver(AdFormat format, const Owner& owner, const std::function<void()>& call);
  void finishLoad(const std::string& placementId, LoadListener* listener, const Owner& owner);
  void finishBannerLoad(uint64_t request, const BannerLoadOptions& options, const Owner& owner);
  void putBannerOnScreen();

  SdkClock& clock_;
  AdScreen& screen_;
  AdProfile& profile_;
  std::vector<MetaData> metaData_;
  std::string gameId_;
  bool testMode_ = false;
  bool starting_ = false, started_ = false;
  double startLatency_ = 0.5;
  std::optional<std::pair<InitializationError, std::string>> initFailure_;
  std::map<std::string, AdFormat> placementFormats_;
  std::map<std::string, Placement> placements_;
  int bannerPosition_ = 4;
  std::optional<BannerView> banner_;
  uint64_t nextRequest_ = 1;
  uint64_t showing_ = 0;  // the show on the screen, 0 when none
  Lifetime lifetime_;
};

}  // namespace engine::sdk
