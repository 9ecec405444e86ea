#pragma once
// The loading screen: "LOADING..." with the shared progress, an advert step a moment after it is shown, and
// the paced background load of the next scene, which becomes active when the count reaches 100.
#include <string>

#include "platform/core/game_object.h"
#include "platform/ui/ui.h"

class Loading_Controller : public engine::Component {
 public:
  bool splashScene = false;  // the game's first screen (loads the menu), or the menu's loading cover
  std::string LevelToLoad = "Menu";
  engine::Ref<engine::Text> percentageText;

  void Start() override;
  void Update() override;

  // The advert steps: an app-open advert on the splash screen, the loading interstitial on the cover.
  void ShowAppOpenAd();
  void ShowInterstitialAd();
};
