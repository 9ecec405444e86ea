#pragma once
// The adverts of the SDK stand-ins on screen, built from the engine's own UI so the desktop draws them and a
// headless scene dump lists them: a full-screen advert is a dark panel naming the network and the format with
// its countdown, then a close button (a rewarded advert offers "SKIP" before its end, which pays nothing);
// clicking the panel is a click on the advert. Banners are strips at their position, the MREC a 300x250 box.
// The consent form is a dialog with an accept and a deny button.
// The objects live under "AdOverlay", a canvas above every other, kept across scene loads.
#include <string>

#include "platform/core/engine.h"
#include "platform/core/object.h"

namespace engine {
class Text;
class Button;
}  // namespace engine

namespace engine::sdk {

class AdOverlay final : public EngineSystem {
 public:
  static constexpr int kSortingOrder = 32000;
  void render() override;

 private:
  GameObject* root();
  void showFullScreen();
  void showBanners();
  void showConsentForm();

  Ref<GameObject> root_;
  Ref<GameObject> panel_;
  Ref<Text> countdown_;
  Ref<Text> closeLabel_;
  Ref<GameObject> close_;
  Ref<GameObject> consent_;
  std::string bannersShown_;  // what the banner objects show, to rebuild only on a change
};

}  // namespace engine::sdk
