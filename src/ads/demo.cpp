/*
 * Drives the advert test panel by polling. Update asks the ad manager about each format every
 * frame and colours the matching light, while the button methods fetch the manager again on each
 * press and check readiness themselves. No state is kept between calls, and a missing manager
 * turns the lights red and makes the advert buttons do nothing.
 */
#include "ads/demo.h"

#include "ads/ad_manager.h"
#include "platform/content/reflect.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace {

const engine::Color kReady{0, 1, 0, 1};
const engine::Color kNotReady{1, 0, 0, 1};

// An image that is not assigned is skipped, so a panel may carry only some of the lights.
void light(const engine::Ref<engine::Image>& image, bool ready) {
  if (engine::Image* i = image.get()) i->color = ready ? kReady : kNotReady;
}

}  // namespace

void Demo::Update() {
  AdManager* ads = AdManager::Instance();
  // The null test comes first in each line, so without a manager the readiness call is not made
  // and the light gets false.
  light(StatusAppOpen, ads && ads->IsReadyAppOpenAd());
  light(StatusBanner, ads && ads->IsReadyBanner());
  light(statusMRecBanner, ads && ads->IsReadyMRecBanner());
  light(StatusInterstitial, ads && ads->IsReadyInterstitial());
  light(StatusRewarded, ads && ads->IsReadyRewardedVideo());
}

void Demo::ShowAppOpenAd() {
  AdManager* ads = AdManager::Instance();
  // A press while no ad is ready is ignored; unlike the interstitial and rewarded buttons, this
  // one does not request a load.
  if (ads && ads->IsReadyAppOpenAd()) ads->ShowAppOpenAd([] {});
}

void Demo::ShowBanner() {
  AdManager* ads = AdManager::Instance();
  if (ads && ads->IsReadyBanner()) ads->ShowBanner();
}

void Demo::HideBanner() {
  // Hiding needs no readiness check, only a manager.
  if (AdManager* ads = AdManager::Instance()) ads->HideBanner();
}

void Demo::ShowMRecBanner() {
  AdManager* ads = AdManager::Instance();
  if (ads && ads->IsReadyMRecBanner()) ads->ShowMRecBanner();
}

void Demo::HideMRecBanner() {
  if (AdManager* ads = AdManager::Instance()) ads->HideMRecBanner();
}

void Demo::ShowInterstitial() {
  AdManager* ads = AdManager::Instance();
  if (!ads) return;
  // One button serves both steps: a press with nothing ready starts a load, and a later press
  // shows the ad once it is ready.
  if (ads->IsReadyInterstitial())
    ads->ShowInterstitial([] {});
  else
    ads->LoadInterstitial();
}

void Demo::ShowRewardedVideo() {
  AdManager* ads = AdManager::Instance();
  if (!ads) return;
  // Same two-step behaviour as ShowInterstitial: show when ready, otherwise load.
  if (ads->IsReadyRewardedVideo())
    ads->ShowRewardedVideo(AdManager::AdClosed([] {}));
  else
    ads->LoadRewardedVideo();
}

void Demo::LoadNextScene() {
  // Goes by build order, so scene 0 leads to scene 1; a scene must follow the active one.
  engine::SceneManager::LoadScene(engine::SceneManager::GetActiveScene().buildIndex + 1);
}

BARRICADE_COMPONENT(Demo) {
  t.field("StatusAppOpen", &Demo::StatusAppOpen);
  t.field("StatusBanner", &Demo::StatusBanner);
  t.field("statusMRecBanner", &Demo::statusMRecBanner);
  t.field("StatusInterstitial", &Demo::StatusInterstitial);
  t.field("StatusRewarded", &Demo::StatusRewarded);
  t.method("ShowAppOpenAd", &Demo::ShowAppOpenAd);
  t.method("ShowBanner", &Demo::ShowBanner);
  t.method("HideBanner", &Demo::HideBanner);
  t.method("ShowMRecBanner", &Demo::ShowMRecBanner);
  t.method("HideMRecBanner", &Demo::HideMRecBanner);
  t.method("ShowInterstitial", &Demo::ShowInterstitial);
  t.method("ShowRewardedVideo", &Demo::ShowRewardedVideo);
  t.method("LoadNextScene", &Demo::LoadNextScene);
}
