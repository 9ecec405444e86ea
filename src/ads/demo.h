#pragma once
// The advert test panel: one status light per format, green while the ad manager has it ready, and buttons
// that show, hide or load each format through the manager, and one that moves on to the next scene.
#include "platform/core/game_object.h"

namespace engine {
class Image;
}

class Demo : public engine::Component {
 public:
  engine::Ref<engine::Image> StatusAppOpen;
  engine::Ref<engine::Image> StatusBanner;
  engine::Ref<engine::Image> statusMRecBanner;
  engine::Ref<engine::Image> StatusInterstitial;
  engine::Ref<engine::Image> StatusRewarded;

  void Update() override;

  void ShowAppOpenAd();
  void ShowBanner();
  void HideBanner();
  void ShowMRecBanner();
  void HideMRecBanner();
  void ShowInterstitial();
  void ShowRewardedVideo();
  void LoadNextScene();
};
