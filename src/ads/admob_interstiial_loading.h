#pragma once
// The loading cover's own AdMob interstitial, outside the ad manager: loaded once when the AdMob SDK has
// started, shown at most once per run. It writes no log lines and delivers no callbacks.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/game_object.h"

namespace engine::sdk {
class AdmobAd;
}

class AdmobInterstiialLoading : public engine::Component {
 public:
  using AdClosed = std::function<void()>;

  // The process-wide one: the first one created; its object survives scene loads.
  static AdmobInterstiialLoading* Instance() { return _instance.get(); }
  static inline engine::Ref<AdmobInterstiialLoading> _instance;

  // Sent as the request extra "is_designed_for_families": "true" or "false" once the start-up has run.
  static inline std::optional<std::string> designedForFamilies;
  // The keyword every AdMob request of the game carries.
  static constexpr const char* kRequestKeyword = "car-driving-game";  // the same as the AdMob adapter's

  std::shared_ptr<engine::sdk::AdmobAd> interstitialAd;
  std::string interstitialId;  // ca-app-pub-<16 digits>/<10 digits>
  bool isLoadingInsterstitialShown = false;

  void Awake() override;
  void OnDestroy() override;

  void LoadInterstitial();
  bool IsReadyInterstitial();
  // Its interstitial is on the screen: from the SDK's opened event to its closed or failed-to-open event.
  bool IsShowing() const { return showing_; }
  // The callback is not used.
  void ShowInterstitial(AdClosed interstitialClosed = nullptr);
  void DestroyInterstitialAd();

 private:
  std::atomic<bool> showing_ = false;  // the SDK may raise its events on a worker thread
};
