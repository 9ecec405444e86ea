#pragma once
// Stand-in for the user-consent SDK. The consent status it learns is kept in "consent.json" in the save
// folder, so the next run starts from it.
//
//   consent.consentStatus()                          the stored status (Unknown on a fresh save)
//   consent.update(params, owner, done)              after kUpdateLatency: the status for this player
//   consent.loadAndShowConsentFormIfRequired(owner, done)
//                                                    Required: the form comes up (formShowing()) and `done`
//                                                    runs once the player answers with accept() or deny();
//                                                    otherwise `done` runs on the next frame, no form
//   consent.reset()                                  forgets the stored status
//
// Where the player is: the debug geography of the last update when this device is a test device (its id,
// or "SIMULATOR", among the test-device ids), else outside the regulated regions. Consent is required in
// the EEA and in regulated US states; accepting the form obtains it, denying leaves it required. Callbacks
// run on the main thread through the SdkClock; `done` gets a form error, or none.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/owned.h"

namespace engine::sdk {

class SdkClock;

enum class ConsentStatus { Unknown = 0, NotRequired = 1, Required = 2, Obtained = 3 };
std::string_view consentStatusName(ConsentStatus s);  // "Unknown", "NotRequired", "Required", "Obtained"

enum class DebugGeography { Disabled = 0, EEA = 1, NotEEA = 2, RegulatedUSState = 3, Other = 4 };

struct ConsentRequestParameters {
  bool tagForUnderAgeOfConsent = false;
  DebugGeography debugGeography = DebugGeography::Disabled;
  std::vector<std::string> testDeviceIds;
};

struct FormError {
  int code = 0;  // 1 internal, 2 internet, 3 invalid operation, 4 time-out
  std::string message;
};

class ConsentSdk {
 public:
  static constexpr double kUpdateLatency = 0.3;  // seconds
  static constexpr double kFormLatency = 0.2;    // loading the form
  static constexpr const char* kSimulatorId = "SIMULATOR";
  static constexpr const char* kFileName = "consent.json";

  // `saveDir` holds the stored status; a file that cannot be read is reported and counts as Unknown.
  explicit ConsentSdk(std::filesystem::path saveDir, SdkClock& clock, std::string deviceId = "");
  ~ConsentSdk();
  ConsentSdk(const ConsentSdk&) = delete;
  ConsentSdk& operator=(const ConsentSdk&) = delete;

  ConsentStatus consentStatus() const { return status_; }
  bool canRequestAds() const {
    return status_ == ConsentStatus::Obtained || status_ == ConsentStatus::NotRequired;
  }
  const std::string& deviceId() const { return deviceId_; }

  using Completion = std::function<void(std::optional<FormError>)>;
  void update(const ConsentRequestParameters& params, Owner owner, Completion done);
  void loadAndShowConsentFormIfRequired(Owner owner, Completion done);
  void reset();

  // The form: up between its load and the player's answer.
  bool formShowing() const { return formShowing_; }
  void accept();
  void deny();

  // The last request parameters given, and a test hook: the next update fails with this message.
  const std::optional<ConsentRequestParameters>& lastParameters() const { return lastParameters_; }
  void failNextUpdate(std::string message) { updateError_ = std::move(message); }

 private:
  void answer(bool accepted);
  void store();
  void read();

  std::filesystem::path file_;
  SdkClock& clock_;
  std::string deviceId_;
  ConsentStatus status_ = ConsentStatus::Unknown;
  bool updating_ = false;
  bool formLoading_ = false, formShowing_ = false;
  Owned<void(std::optional<FormError>)> formDone_;
  std::optional<ConsentRequestParameters> lastParameters_;
  std::optional<std::string> updateError_;
  Lifetime lifetime_;
};

}  // namespace engine::sdk
