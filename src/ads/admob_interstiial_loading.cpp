/*
 * Holds one interstitial and carries it from request to release. LoadInterstitial() drops the ad
 * held so far and asks the SDK for another; the answer stores it and hooks its events, which keep
 * showing_ up to date. ShowInterstitial() shows the ad only while the SDK says it can be shown.
 * Awake() keeps a single holder alive across scenes, and OnDestroy() releases its ad.
 */
#include "ads/admob_interstiial_loading.h"

#include "ads/ad_adapter.h"
#include "platform/content/reflect.h"
#include "platform/core/engine.h"
#include "platform/sdk/admob_sdk.h"

BARRICADE_COMPONENT(AdmobInterstiialLoading) {
  t.field("interstitialId", &AdmobInterstiialLoading::interstitialId);
  t.field("isLoadingInsterstitialShown", &AdmobInterstiialLoading::isLoadingInsterstitialShown);
  t.method("LoadInterstitial", &AdmobInterstiialLoading::LoadInterstitial);
}

void AdmobInterstiialLoading::Awake() {
  // A later copy removes its whole game object and leaves _instance pointing to the first.
  if (_instance && _instance.get() != this) {
    engine::Destroy(gameObject());
    return;
  }
  _instance = this;
  engine::DontDestroyOnLoad(gameObject());
}

// This also suits a rejected copy: it releases only the ad held by this object, and does nothing
// if there is none.
void AdmobInterstiialLoading::OnDestroy() {
  DestroyInterstitialAd();
}

void AdmobInterstiialLoading::LoadInterstitial() {
  if (interstitialId.empty()) return;
  engine::sdk::AdmobSdk* sdk = engine::Engine::get().service<engine::sdk::AdmobSdk>();
  if (!sdk) return;
  // The old ad goes before the new request, so IsReadyInterstitial() is false until the answer
  // arrives, and stays false if the load fails.
  DestroyInterstitialAd();
  engine::sdk::AdRequest request;
  // Goes out as an empty string while designedForFamilies has not been set.
  request.extras["is_designed_for_families"] = designedForFamilies.value_or("");
  request.keywords.push_back(kRequestKeyword);
  sdk->loadInterstitial(TrimmedId(interstitialId), request, this,
                        [this](std::shared_ptr<engine::sdk::AdmobAd> ad,
                               std::optional<engine::sdk::AdError> error) {
                          if (!ad || error) return;
                          interstitialAd = std::move(ad);
                          engine::sdk::FullScreenEvents& events = interstitialAd->events;
                          events.paid = {this, [](engine::sdk::AdValue) {}};
                          events.impression = {this, [] {}};
                          events.clicked = {this, [] {}};
                          events.opened = {this, [this] { showing_ = true; }};
                          events.closed = {this, [this] { showing_ = false; }};
                          events.failedToShow = {this, [this](engine::sdk::AdError) { showing_ = false; }};
                        });
}

bool AdmobInterstiialLoading::IsReadyInterstitial() {
  return interstitialAd && interstitialAd->canShowAd();
}

void AdmobInterstiialLoading::ShowInterstitial(AdClosed) {
  if (!IsReadyInterstitial()) return;
  // Set when the show is requested, not when the ad opens, and not lowered again here; showing_
  // follows the SDK's events instead.
  isLoadingInsterstitialShown = true;
  interstitialAd->show();
}

void AdmobInterstiialLoading::DestroyInterstitialAd() {
  if (!interstitialAd) return;
  interstitialAd->destroy();
  // Dropping the pointer makes a repeated call return at the test above instead of destroying the
  // ad twice.
  interstitialAd.reset();
}
