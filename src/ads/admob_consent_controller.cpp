/*
 * Runs the consent flow on top of the consent SDK. GatherConsent builds the request, asks the SDK
 * to update its information and, if adverts may still not be requested, goes on to the form;
 * ShowPrivacyOptionsForm enters at that form step directly. Both wrap the caller's completion
 * once, at entry, so each reported outcome reaches the caller first and UpdateErrorPopup second. A
 * run without the SDK ends in the same completion with an error text.
 */
#include "ads/admob_consent_controller.h"

#include <utility>

#include "ads/admob_ads_controller.h"
#include "diagnostics/simple_logger.h"
#include "platform/content/reflect.h"
#include "platform/core/engine.h"
#include "platform/sdk/consent_sdk.h"
#include "platform/services/log.h"

// debugGeography is registered as a plain int, so a value outside the enum can arrive;
// GatherConsent checks the range before casting.
BARRICADE_COMPONENT(AdmobConsentController) {
  t.field("debugGeography", &AdmobConsentController::debugGeography);
  t.method("ResetConsentInformation", &AdmobConsentController::ResetConsentInformation);
}

namespace {
constexpr const char* kNoSdk = "this run has no consent SDK";

// Turns the SDK's error into the form Completion takes: no error stays none, which means success.
std::optional<std::string> messageOf(const std::optional<engine::sdk::FormError>& error) {
  if (!error) return std::nullopt;
  return error->message;
}
}  // namespace

// Engine::current() may be null, and that case is treated like an engine without the service: one
// error is logged per call and null is returned.
engine::sdk::ConsentSdk* AdmobConsentController::ConsentSdk() {
  engine::Engine* e = engine::Engine::current();
  engine::sdk::ConsentSdk* sdk = e ? e->service<engine::sdk::ConsentSdk>() : nullptr;
  if (!sdk) engine::Log::error("AdmobConsentController: this run has no consent SDK");
  return sdk;
}

// Without an SDK the answer is false, so a missing service never counts as consent.
bool AdmobConsentController::CanRequestAds() const {
  engine::sdk::ConsentSdk* sdk = ConsentSdk();
  return sdk && sdk->canRequestAds();
}

// The returned function captures this, so the component must still exist when the completion runs.
AdmobConsentController::Completion AdmobConsentController::withErrorPopup(Completion onComplete) {
  return [this, onComplete = std::move(onComplete)](const std::optional<std::string>& error) {
    // Calling an empty std::function would throw, so a caller may pass none.
    if (onComplete) onComplete(error);
    UpdateErrorPopup(error);
  };
}

void AdmobConsentController::GatherConsent(Completion onComplete) {
  SimpleLogger::AddLog("Gathering consent.");
  engine::sdk::ConsentRequestParameters params;
  params.tagForUnderAgeOfConsent = false;
  // The cast below is only valid for 0 to 4. A value such as 5 is logged and leaves the parameter
  // at its own default.
  if (debugGeography < 0 || debugGeography > 4) {
    engine::Log::error("AdmobConsentController: debugGeography " + std::to_string(debugGeography) +
                       " is not a geography code (0 to 4); using 0, disabled");
  } else {
    params.debugGeography = static_cast<engine::sdk::DebugGeography>(debugGeography);
  }
  params.testDeviceIds = AdmobAdsController::TestDeviceIds;
  // Wrapped before the SDK lookup so that the early failure also goes through the popup update.
  Completion done = withErrorPopup(std::move(onComplete));
  engine::sdk::ConsentSdk* sdk = ConsentSdk();
  if (!sdk) {
    done(kNoSdk);
    return;
  }
  sdk->update(params, this, [this, done](std::optional<engine::sdk::FormError> error) {
    if (error) {
      done(error->message);
      return;
    }
    // Consent that is already sufficient ends the flow here without a form.
    if (CanRequestAds()) {
      done(std::nullopt);
      return;
    }
    showFormIfRequired(done);
  });
}

void AdmobConsentController::ShowPrivacyOptionsForm(Completion onComplete) {
  SimpleLogger::AddLog("Showing privacy options form.");
  showFormIfRequired(withErrorPopup(std::move(onComplete)));
}

// Expects a completion that is already wrapped; wrapping again here would update the popup twice.
void AdmobConsentController::showFormIfRequired(Completion done) {
  engine::sdk::ConsentSdk* sdk = ConsentSdk();
  if (!sdk) {
    done(kNoSdk);
    return;
  }
  sdk->loadAndShowConsentFormIfRequired(
      this, [done](std::optional<engine::sdk::FormError> error) { done(messageOf(error)); });
}

void AdmobConsentController::ResetConsentInformation() {
  if (engine::sdk::ConsentSdk* sdk = ConsentSdk()) sdk->reset();
}
