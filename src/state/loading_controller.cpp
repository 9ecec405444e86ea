/*
 * Drives the loading screen with two independent timed actions started together: an advert attempt
 * and a scene load. The load advances the shared counter, which Update turns into the label each
 * frame. Neither action waits for the other, so a missing advert does not hold up the load.
 */
#include "state/loading_controller.h"

#include "ads/ad_manager.h"
#include "ads/admob_interstiial_loading.h"
#include "platform/content/reflect.h"
#include "state/extension_methods.h"

namespace {
constexpr float kSplashAdvertDelay = 3.0f;
constexpr float kCoverAdvertDelay = 1.0f;
// At normal time scale the scene activates after at least 0.5 + 0.5 + 100 × 0.025 = 3.5 seconds,
// later than both advert delays.
constexpr float kLoadDelay = 0.5f;
}  // namespace

void Loading_Controller::Start() {
  // A count of 100 left from an earlier load would let the new scene activate without counting.
  ExtensionMethods::progress = 0;
  if (splashScene)
    ExtensionMethods::WaitMethods(
        this, [this] { ShowAppOpenAd(); }, kSplashAdvertDelay, false, "");
  else
    ExtensionMethods::WaitMethods(
        this, [this] { ShowInterstitialAd(); }, kCoverAdvertDelay, false, "");
  ExtensionMethods::WaitMethods(this, nullptr, kLoadDelay, true, LevelToLoad);
}

void Loading_Controller::Update() {
  if (engine::Text* label = percentageText.get())
    label->text = "LOADING..." + std::to_string(ExtensionMethods::progress) + "%";
}

void Loading_Controller::ShowAppOpenAd() {
  AdManager* manager = AdManager::Instance();
  if (manager && manager->IsReadyAppOpenAd()) manager->ShowAppOpenAd([] {});
}

void Loading_Controller::ShowInterstitialAd() {
  AdmobInterstiialLoading* loading = AdmobInterstiialLoading::Instance();
  if (loading && !loading->isLoadingInsterstitialShown && loading->IsReadyInterstitial())
    loading->ShowInterstitial();
}

BARRICADE_COMPONENT(Loading_Controller) {
  t.field("splashScene", &Loading_Controller::splashScene);
  t.field("LevelToLoad", &Loading_Controller::LevelToLoad);
  t.field("percentageText", &Loading_Controller::percentageText);
  t.method("ShowAppOpenAd", &Loading_Controller::ShowAppOpenAd);
  t.method("ShowInterstitialAd", &Loading_Controller::ShowInterstitialAd);
}
