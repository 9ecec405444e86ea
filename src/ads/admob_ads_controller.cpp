/*
 * Starts AdMob once consent allows it and then sets off the first ad loads. Awake finds the
 * consent controller and ad manager on the same object; Start shares the child-directed setting,
 * configures the SDK, initialises the manager and gathers consent. InitializeMobileAds can be
 * reached both from Start and from the consent callback, and _isInitialized keeps a second start
 * from happening. When the SDK reports success, the manager's first adapter is initialised and the
 * loading screen's interstitial is requested. The remaining methods open the ad inspector and the
 * privacy form and log the outcome.
 */
#include "ads/admob_ads_controller.h"

#include <utility>

#include "ads/ad_manager.h"
#include "ads/adapters/adapter_admob.h"
#include "ads/admob_consent_controller.h"
#include "ads/admob_interstiial_loading.h"
#include "diagnostics/simple_logger.h"
#include "platform/content/reflect.h"
#include "platform/core/engine.h"
#include "platform/sdk/admob_sdk.h"
#include "platform/sdk/consent_sdk.h"
#include "platform/services/log.h"

BARRICADE_COMPONENT(AdmobAdsController) {
  t.field("directedForChildren", &AdmobAdsController::directedForChildren);
  t.method("OpenAdInspector", &AdmobAdsController::OpenAdInspector);
  t.method("OpenPrivacyOptions", &AdmobAdsController::OpenPrivacyOptions);
}

namespace {
engine::sdk::AdmobSdk* admobSdk() {
  engine::Engine* e = engine::Engine::current();
  engine::sdk::AdmobSdk* sdk = e ? e->service<engine::sdk::AdmobSdk>() : nullptr;
  // Logged here for every caller, but each must still handle the null.
  if (!sdk) engine::Log::error("AdmobAdsController: this run has no AdMob SDK");
  return sdk;
}
}  // namespace

void AdmobAdsController::resetForTests() {
  TestDeviceIds = {"SIMULATOR", kTestDeviceId};
  // Back to empty, not false: false would mean a start in progress and InitializeMobileAds would
  // refuse to run.
  _isInitialized.reset();
  designedForFamilies.clear();
  loadLoadingInterstitial = nullptr;
}

void AdmobAdsController::Awake() {
  admobConsentController = gameObject()->GetComponent<AdmobConsentController>();
  adManager = gameObject()->GetComponent<AdManager>();
  // A missing component is logged but does not stop the object; later uses check for null again.
  if (!admobConsentController)
    engine::Log::error("AdmobAdsController: the object \"" + gameObject()->name() +
                       "\" has no AdmobConsentController");
  if (!adManager)
    engine::Log::error("AdmobAdsController: the object \"" + gameObject()->name() + "\" has no AdManager");
  AdManager* manager = adManager.get();
  if (!manager) return;
  if (engine::GameObject* window = manager->logWindow.get()) {
    // The window is useful only with a running logger, so otherwise it is destroyed rather than
    // left hidden.
    if (SimpleLogger::IsInitialized())
      window->SetActive(true);
    else
      engine::Destroy(window);
  }
}

void AdmobAdsController::Start() {
  // A copy in a later scene: its manager destroys the object, and advertising is already started.
  if (adManager && adManager.get() != AdManager::Instance()) return;

  // Has to be set before any ad request is made, hence ahead of every initialisation call below.
  designedForFamilies = directedForChildren ? "true" : "false";
  // Every AdMob request carries it: the adapter's and the loading screen's.
  AdmobInterstiialLoading::designedForFamilies = designedForFamilies;
  // The adapter gets a function, not a copy, so it reads the current value each time it asks.
  AdapterAdMob::designedForFamiliesSource = [] { return std::optional<std::string>(designedForFamilies); };
  // A loader that is already set is kept, which lets a test install its own before Start. The
  // default looks up the loading screen only when called, after the SDK has started, and does
  // nothing if there is none.
  if (!loadLoadingInterstitial)
    loadLoadingInterstitial = [] {
      if (AdmobInterstiialLoading* loading = AdmobInterstiialLoading::Instance()) loading->LoadInterstitial();
    };
  engine::sdk::RequestConfiguration configuration;
  // Without the flag, the rating and both tags keep the defaults of RequestConfiguration.
  if (directedForChildren) {
    configuration.maxAdContentRating = "G";
    configuration.tagForChildDirectedTreatment = engine::sdk::Tag::True;
    configuration.tagForUnderAgeOfConsent = engine::sdk::Tag::True;
  }
  configuration.testDeviceIds = TestDeviceIds;
  // Applied before InitializeMobileAds so that the first requests already follow it. The
  // configuration is moved from here and must not be used afterwards.
  if (engine::sdk::AdmobSdk* sdk = admobSdk()) {
    sdk->setIosAppPauseOnBackground(true);
    sdk->setRaiseAdEventsOnMainThread(true);
    sdk->setRequestConfiguration(std::move(configuration));
  }

  // Goes ahead of InitializeMobileAds, whose completion handler uses the manager's adapter list.
  if (AdManager* manager = adManager.get()) manager->Initialize();

  // Consent may already be known, for instance from an earlier session; ads then start without
  // waiting for the gathering below.
  if (AdmobConsentController* consent = admobConsentController.get(); consent && consent->CanRequestAds())
    InitializeMobileAds();

  // Runs even when ads have already started, so that consent is brought up to date; the callback's
  // own InitializeMobileAds call then returns at once.
  InitializeMobileAdsConsent();
}

void AdmobAdsController::InitializeMobileAdsConsent() {
  SimpleLogger::AddLog("Google Mobile Ads gathering consent.");
  AdmobConsentController* consent = admobConsentController.get();
  if (!consent) {
    SimpleLogger::AddLogError("Failed to gather consent with error: no consent controller");
    return;
  }
  consent->GatherConsent([this](const std::optional<std::string>& error) {
    AdmobConsentController* c = admobConsentController.get();
    if (error) {
      SimpleLogger::AddLogError("Failed to gather consent with error: " + *error);
    } else {
      engine::sdk::ConsentSdk* sdk = AdmobConsentController::ConsentSdk();
      std::string status(
          engine::sdk::consentStatusName(sdk ? sdk->consentStatus() : engine::sdk::ConsentStatus::Unknown));
      SimpleLogger::AddLog("Google Mobile Ads consent updated: " + status);
    }
    // CanRequestAds decides, not the error: if gathering fails but stored consent still permits
    // requests, ads start all the same.
    if (c && c->CanRequestAds()) InitializeMobileAds();
  });
}

void AdmobAdsController::InitializeMobileAds() {
  // Three states: empty is not started, false is in progress, true is done. has_value() therefore
  // turns away a call during a pending start as well as one after it.
  if (_isInitialized.has_value()) return;
  engine::sdk::AdmobSdk* sdk = admobSdk();
  if (!sdk) return;
  // Set after the SDK check, so a missing SDK leaves the state empty, and before initialize, so a
  // second call cannot start it twice.
  _isInitialized = false;
  SimpleLogger::AddLog("Google Mobile Ads Initializing.");
  sdk->initialize(this, [this](std::optional<engine::sdk::InitializationStatus> status) {
    if (!status) {
      SimpleLogger::AddLogError("Google Mobile Ads initialization failed.");
      // Back to empty so that a later call may try again, such as the consent callback after a
      // failed start from Start.
      _isInitialized.reset();
      return;
    }
    for (const auto& [className, adapter] : *status)
      SimpleLogger::AddLog("Adapter " + className + " is " +
                           std::string(engine::sdk::adapterStateName(adapter.state)));
    SimpleLogger::AddLog("Google Mobile Ads initialization complete.");
    _isInitialized = true;
    if (AdManager* manager = adManager.get()) {
      // Slot 0 of the manager's list must hold the AdMob adapter; reordering the list would
      // initialise another network here.
      if (!manager->adAdapters.empty() && manager->adAdapters[0])
        manager->adAdapters[0]->Initialize();
      else
        engine::Log::error("AdmobAdsController: the ad manager has no AdMob adapter to initialise");
    }
    // Requested only after a successful start, and independent of whether the manager or its
    // adapter was found.
    if (loadLoadingInterstitial) loadLoadingInterstitial();
  });
}

void AdmobAdsController::OpenAdInspector() {
  SimpleLogger::AddLog("Opening ad Inspector.");
  engine::sdk::AdmobSdk* sdk = admobSdk();
  if (!sdk) {
    // admobSdk() has already written to the engine log; this line puts the failure in SimpleLogger
    // too, beside the opening message.
    SimpleLogger::AddLogError("Ad Inspector failed to open with error: this run has no AdMob SDK");
    return;
  }
  sdk->openAdInspector(this, [](std::optional<engine::sdk::AdError> error) {
    if (error)
      SimpleLogger::AddLogError("Ad Inspector failed to open with error: " + error->text());
    else
      SimpleLogger::AddLog("Ad Inspector opened successfully.");
  });
}

void AdmobAdsController::OpenPrivacyOptions() {
  AdmobConsentController* consent = admobConsentController.get();
  if (!consent) {
    SimpleLogger::AddLogError("Failed to show consent privacy form with error: no consent controller");
    return;
  }
  // The callback captures nothing, so it does not depend on this component when the answer comes.
  consent->ShowPrivacyOptionsForm([](const std::optional<std::string>& error) {
    if (error)
      SimpleLogger::AddLogError("Failed to show consent privacy form with error: " + *error);
    else
      SimpleLogger::AddLog("Privacy form opened successfully.");
  });
}
