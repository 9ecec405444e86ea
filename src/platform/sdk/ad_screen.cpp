/*
 * Holds what adverts are on the screen: one optional full-screen advert and a list of banners. SDK
 * code puts adverts in and learns of their end through the onEnd callback; closing, skipping and
 * running out of time all pass through end(), so that callback runs once. Banner changes also
 * update the bands in the engine's ScreenState that controls keep clear of. Time is the engine's
 * real time, read on demand, so no countdown is stored.
 */
#include "platform/sdk/ad_screen.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/core/context.h"

namespace engine::sdk {

namespace {
// Without an engine the time reads 0, so the callers need no check of their own.
double nowOf(const EngineSystem& s) {
  return s.engine() ? s.engine()->realtimeSinceStartup() : 0.0;
}
}  // namespace

AdScreen* AdScreen::of(Engine& engine) {
  return engine.system<AdScreen>();
}

bool AdScreen::show(FullScreen ad) {
  // A second advert is refused, not queued; its callbacks are dropped without being called, and
  // the caller must act on the false.
  if (current_) return false;
  current_ = std::move(ad);
  shownAt_ = nowOf(*this);
  return true;
}

double AdScreen::elapsed() const {
  return current_ ? nowOf(*this) - shownAt_ : 0.0;
}

bool AdScreen::closable() const {
  // The small tolerance keeps rounding in the subtraction from holding the advert open one frame
  // past its duration.
  return current_ && elapsed() + 1e-9 >= current_->duration;
}

void AdScreen::end(AdEnd how) {
  if (!current_) return;
  // The callback is moved out and the advert cleared before the call, so a handler can show the
  // next advert at once, and a nested close() or skip() finds nothing to end.
  auto onEnd = std::move(current_->onEnd);
  current_.reset();
  if (onEnd) onEnd(how);
}

void AdScreen::close() {
  if (!current_) return;
  // With a duration of 5, closing at 2 seconds gives Skipped for a rewarded advert but Watched for
  // an interstitial.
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
  // Removing the old entry first keeps one banner per network and format.
  hideBanner(banner.network, banner.format);
  banners_.push_back(std::move(banner));
  updateBands();
}

void AdScreen::hideBanner(AdNetwork network, AdFormat format) {
  std::erase_if(banners_, [&](const Banner& b) { return b.network == network && b.format == format; });
  updateBands();
}

Vector2 AdScreen::unitsOf(const Banner& banner) {
  return {static_cast<float>(banner.width) * kUnitsPerPoint, static_cast<float>(banner.height) * kUnitsPerPoint};
}

// Uses the tallest banner at each edge, not the sum. A 320x50 banner is 125 units high and 150
// with the gap: 150 pixels at 1920x1080, 100 at 1280x720. Corner positions count for their edge;
// "center" reserves nothing.
void AdScreen::updateBands() {
  if (!engine()) return;
  ScreenState& screen = engine()->context().screen;
  // Pixels per canvas unit: the UI scales its 1080 reference units to the screen's shorter side.
  float pixels = static_cast<float>(std::min(screen.width, screen.height)) / 1080.0f;
  float top = 0, bottom = 0;
  for (const auto& b : banners_) {
    float band = (unitsOf(b).y + kBandGap) * pixels;
    if (b.position.find("top") != std::string::npos) top = std::max(top, band);
    if (b.position.find("bottom") != std::string::npos) bottom = std::max(bottom, band);
  }
  screen.bannerTop = top;
  screen.bannerBottom = bottom;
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
    // A network registered with an empty function still appears, with a null report.
    if (fn) fn(r);
    out["networks"][name] = r;
  }
}

void AdScreen::beginFrame() {
  updateBands();  // the screen may have changed size
  if (closesItself_ && closable()) end(AdEnd::Watched);
}

AdScreen::~AdScreen() {
  // The ScreenState belongs to the engine's context, so the space is given back here.
  if (Engine* e = engine()) {
    e->context().screen.bannerTop = 0;
    e->context().screen.bannerBottom = 0;
  }
}

}  // namespace engine::sdk
