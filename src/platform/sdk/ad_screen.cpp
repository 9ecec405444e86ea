/*
 * Holds one optional full-screen advert and a list of banners, and turns every way an advert can
 * go into a single end callback. show() stamps the start time; close(), skip() and beginFrame()
 * all go through end(), which empties the slot and then calls onEnd. Elapsed time is worked out
 * from the engine's clock on demand, so no countdown is stored.
 */
#include "platform/sdk/ad_screen.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace engine::sdk {

namespace {
double nowOf(const EngineSystem& s) {
  return s.engine() ? s.engine()->realtimeSinceStartup() : 0.0;
}
}  // namespace

AdScreen* AdScreen::of(Engine& engine) {
  return engine.system<AdScreen>();
}

bool AdScreen::show(FullScreen ad) {
  if (current_) return false;
  current_ = std::move(ad);
  shownAt_ = nowOf(*this);
  return true;
}

double AdScreen::elapsed() const {
  return current_ ? nowOf(*this) - shownAt_ : 0.0;
}

// The small tolerance keeps floating-point error in the subtraction from holding a finished advert
// for one more frame.
bool AdScreen::closable() const {
  return current_ && elapsed() + 1e-9 >= current_->duration;
}

void AdScreen::end(AdEnd how) {
  if (!current_) return;
  // The callback is moved out and the slot emptied first, so onEnd may call show() at once; with
  // current_ still set that show() would be refused.
  auto onEnd = std::move(current_->onEnd);
  current_.reset();
  if (onEnd) onEnd(how);
}

void AdScreen::close() {
  if (!current_) return;
  // Read before end() clears the advert. At 4 s of 15 a rewarded advert ends as Skipped, an
  // interstitial as Watched.
  bool early = !closable();
  end(early && current_->format == AdFormat::Rewarded ? AdEnd::Skipped : AdEnd::Watched);
}

void AdScreen::skip() {
  end(AdEnd::Skipped);
}

void AdScreen::click() {
  if (current_ && current_->onClick) current_->onClick();
}

void AdScreen::showBanner(Banner banner) {
  hideBanner(banner.network, banner.format);
  banners_.push_back(std::move(banner));
}

void AdScreen::hideBanner(AdNetwork network, AdFormat format) {
  std::erase_if(banners_, [&](const Banner& b) { return b.network == network && b.format == format; });
}

void AdScreen::setReport(const std::string& network, std::function<void(nlohmann::json&)> report) {
  reports_[network] = std::move(report);
}

void AdScreen::report(nlohmann::json& out) const {
  out = nlohmann::json::object();
  if (current_) {
    out["shown"] = {{"network", networkName(current_->network)},
                    {"format", formatName(current_->format)},
                    {"elapsed", elapsed()},
                    {"closable", closable()}};
  } else {
    out["shown"] = nullptr;
  }
  out["banners"] = nlohmann::json::array();
  for (const Banner& b : banners_)
    out["banners"].push_back({{"network", networkName(b.network)},
                              {"format", formatName(b.format)},
                              {"position", b.position},
                              {"size", {b.width, b.height}}});
  out["networks"] = nlohmann::json::object();
  for (const auto& [name, fn] : reports_) {
    nlohmann::json r;
    if (fn) fn(r);
    out["networks"][name] = r;
  }
}

void AdScreen::beginFrame() {
  if (closesItself_ && closable()) end(AdEnd::Watched);
}

}  // namespace engine::sdk
