#pragma once
// Starts advertising: configures the AdMob SDK, starts the ad manager, gathers consent and starts the AdMob
// SDK once consent allows it; then the AdMob adapter and the loading-screen interstitial are started.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/game_object.h"

class AdManager;
class AdmobConsentController;

class AdmobAdsController : public engine::Component {
 public:
  static constexpr const char* kTestDeviceId = "2077ef9a63d2b398840261c8221a0c9b";

  // Devices that receive test adverts; given to both SDKs.
  static inline std::vector<std::string> TestDeviceIds = {"SIMULATOR", kTestDeviceId};
  // AdMob SDK start: none = not started, false = starting, true = started.
  static inline std::optional<bool> _isInitialized;
  // "true" or "false" once a controller has started; empty before. Sent with every AdMob request.
  static inline std::string designedForFamilies;
  // Loads the loading-screen interstitial; called once the AdMob SDK has started. Set by that component.
  static inline std::function<void()> loadLoadingInterstitial;

  bool directedForChildren = false;
  engine::Ref<AdmobConsentController> admobConsentController;
  engine::Ref<AdManager> adManager;

  void Awake() override;
  void Start() override;

  void InitializeMobileAdsConsent();
  void InitializeMobileAds();
  void OpenAdInspector();
  void OpenPrivacyOptions();

  // Back to the state of a fresh process, for tests.
  static void resetForTests();
};
