#include "platform/sdk/consent_sdk.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "platform/sdk/sdk_clock.h"
#include "platform/services/log.h"
#include "platform/services/safe_file.h"
#include "platform/services/save_dir.h"
#include "platform/services/text.h"

namespace engine::sdk {
namespace {

// Indexed by the enum's numeric value, so the order must match ConsentStatus. The names are also
// the stored format: changing one makes read() reject files that hold the old name.
constexpr std::array<std::string_view, 4> kStatusNames = {"Unknown", "NotRequired", "Required", "Obtained"};

std::optional<ConsentStatus> parseConsentStatus(std::string_view name) {
  for (size_t i = 0; i < kStatusNames.size(); ++i)
    if (kStatusNames[i] == name) return static_cast<ConsentStatus>(i);
  return std::nullopt;
}

}  // namespace

std::string_view consentStatusName(ConsentStatus s) {
  const auto i = static_cast<size_t>(s);
  return i < kStatusNames.size() ? kStatusNames[i] : std::string_view("Unknown");
}

ConsentSdk::ConsentSdk(std::filesystem::path saveDir, SdkClock& clock, std::string deviceId)
    : file_(std::move(saveDir) / kFileName),
      clock_(clock),
      deviceId_(deviceId.empty() ? kSimulatorId : deviceId) {
  read();
}

ConsentSdk::~ConsentSdk() = default;

void ConsentSdk::read() {
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(file_, ec))) return;
  makePrivateFile(file_);  // one an older game left readable by others
  std::string why;
  const int fd = openFolderFile(file_, O_RDONLY, 0, why);
  if (fd < 0) {
    Log::error("Consent file " + file_.string() + " cannot be read (" + why + "); consent is asked again");
    return;
  }
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) text.append(buf, static_cast<size_t>(n));
  ::close(fd);
  std::string error;
  auto doc = engine::text::parseJson(text, error);
  std::optional<ConsentStatus> status;
  if (doc && doc->is_object() && doc->contains("status") && (*doc)["status"].is_string())
    status = parseConsentStatus((*doc)["status"].get<std::string>());
  if (status) {
    status_ = *status;
    return;
  }
  // Kept aside rather than overwritten, so nothing the player had is lost.
  auto aside = file_;
  aside += ".unreadable";
  std::filesystem::rename(file_, aside, ec);
  Log::error("Consent file " + file_.string() + " is not readable; consent is asked again" +
             (ec ? "" : " (the file was kept as " + aside.string() + ")"));
}

void ConsentSdk::store() {
  auto tmp = file_;
  tmp += ".tmp";
  std::error_code ec;
  ::unlink(tmp.c_str());  // one a killed game left; a link there goes, never what it names
  std::string why;
  const int fd = openFolderFile(tmp, O_WRONLY | O_CREAT | O_EXCL, 0600, why);
  if (fd < 0) {
    ec = std::make_error_code(std::errc::io_error);
  } else {
    const std::string text = nlohmann::json{{"status", consentStatusName(status_)}}.dump() + "\n";
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0 || done < text.size()) ec = std::make_error_code(std::errc::io_error);
  }
  if (!ec) std::filesystem::rename(tmp, file_, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    Log::error("Cannot store the consent status in " + file_.string() + "; it holds for this session only");
  }
}

void ConsentSdk::update(const ConsentRequestParameters& params, Owner owner, Completion done) {
  lastParameters_ = params;
  Owned<void(std::optional<FormError>)> callback(std::move(owner), std::move(done));
  std::optional<std::string> error = std::move(updateError_);
  // Moving out of an optional leaves it engaged, so without the reset the next update would fail
  // as well.
  updateError_.reset();
  const bool testDevice =
      std::any_of(params.testDeviceIds.begin(), params.testDeviceIds.end(),
                  [&](const std::string& id) { return id == deviceId_ || id == kSimulatorId; });
  const DebugGeography where = testDevice ? params.debugGeography : DebugGeography::Disabled;
  clock_.after(kUpdateLatency, lifetime_, [this, callback, error, where] {
    if (error) {
      callback(FormError{2, *error});
      return;
    }
    const bool required = where == DebugGeography::EEA || where == DebugGeography::RegulatedUSState;
    const ConsentStatus before = status_;
    // Obtained survives another update in the EEA, but one outside the regulated regions replaces
    // it with NotRequired, and a later EEA update then gives Required again.
    if (!required)
      status_ = ConsentStatus::NotRequired;
    else if (status_ != ConsentStatus::Obtained)
      status_ = ConsentStatus::Required;
    if (status_ != before) store();
    callback(std::nullopt);
  });
}

void ConsentSdk::loadAndShowConsentFormIfRequired(Owner owner, Completion done) {
  Owned<void(std::optional<FormError>)> callback(std::move(owner), std::move(done));
  if (formLoading_ || formShowing_) {
    clock_.after(0, lifetime_, [callback] {
      callback(FormError{3, "The consent form is already being shown."});
    });
    return;
  }
  const bool underAge = lastParameters_ && lastParameters_->tagForUnderAgeOfConsent;
  if (status_ == ConsentStatus::Unknown) {
    clock_.after(0, lifetime_, [callback] {
      callback(FormError{3, "Consent information has not been requested."});
    });
    return;
  }
  // Under-age players get no form and no error; their status stays Required, so canRequestAds()
  // stays false.
  if (status_ != ConsentStatus::Required || underAge) {
    clock_.after(0, lifetime_, [callback] { callback(std::nullopt); });
    return;
  }
  // Set before the delay, so a second request during loading is refused with code 3.
  formLoading_ = true;
  clock_.after(kFormLatency, lifetime_, [this, callback] {
    formLoading_ = false;
    formShowing_ = true;
    formDone_ = callback;
  });
}

void ConsentSdk::accept() {
  answer(true);
}

void ConsentSdk::deny() {
  answer(false);
}

void ConsentSdk::answer(bool accepted) {
  if (!formShowing_) return;
  formShowing_ = false;
  status_ = accepted ? ConsentStatus::Obtained : ConsentStatus::Required;
  store();
  // Moved out and cleared first, so the completion may request the form again without its new
  // callback being lost.
  auto done = std::move(formDone_);
  formDone_ = {};
  done(std::nullopt);
}

void ConsentSdk::reset() {
  status_ = ConsentStatus::Unknown;
  std::error_code ec;
  std::filesystem::remove(file_, ec);
}

}  // namespace engine::sdk
