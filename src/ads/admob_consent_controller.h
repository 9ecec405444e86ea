#pragma once
// Gathers the player's consent to adverts through the consent SDK and shows its form again on request.
#include <functional>
#include <optional>
#include <string>

#include "platform/core/game_object.h"

namespace engine::sdk {
class ConsentSdk;
}

class AdmobConsentController : public engine::Component {
 public:
  // Gets an error text, or none on success.
  using Completion = std::function<void(const std::optional<std::string>& error)>;

  // The consent SDK's debug geography: 0 disabled, 1 EEA, 2 not EEA, 3 regulated US state, 4 other.
  int debugGeography = 0;

  // The consent status is obtained or not required.
  bool CanRequestAds() const;

  void GatherConsent(Completion onComplete);
  void ShowPrivacyOptionsForm(Completion onComplete);
  void ResetConsentInformation();

  void UpdateErrorPopup(const std::optional<std::string>&) {}

  // The consent SDK of the running engine; null, with an error logged, when the run has none.
  static engine::sdk::ConsentSdk* ConsentSdk();

 private:
  Completion withErrorPopup(Completion onComplete);
  void showFormIfRequired(Completion done);
};
