#pragma once
// What the advert SDK stand-ins put on the screen: at most one full-screen advert at a time (app-open,
// interstitial or rewarded), and banners at their positions. The stand-ins show and take down; players and
// scripts close, skip or click through it; the desktop draws it as an overlay, headless it closes itself once
// its duration of engine real time has passed (as if watched to the end and closed).
//
//   full-screen advert   shown at T; its countdown runs `duration` seconds; the close button comes after it
//     close()            before the end of a rewarded advert: a skip (no reward); else the normal close
//     skip()             ends it at once without a reward
//     click()            a click on the advert (it stays up)
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/sdk/ad_profile.h"

namespace engine::sdk {

enum class AdEnd { Watched, Skipped };

class AdScreen final : public EngineSystem {
 public:
  struct FullScreen {
    AdNetwork network;
    AdFormat format;
    double duration = 5;               // seconds of the countdown
    std::function<void(AdEnd)> onEnd;  // called once, when it goes (closed, skipped or taken down)
    std::function<void()> onClick;     // optional
  };
  struct Banner {
    AdNetwork network;
    AdFormat format;       // Banner or MRec
    std::string position;  // "top", "bottom", "center", "topleft", ...
    int width = 320, height = 50;
  };

  // Banner sizes are density-independent points, two and a half canvas units each (the UI's reference is
  // 1080 units on the shorter side). While a banner shows at the top or bottom edge of the safe area, its
  // height and a gap of kBandGap units are kept clear of controls (Screen::clearArea).
  static constexpr float kUnitsPerPoint = 2.5f;
  static constexpr float kBandGap = 25.0f;
  static Vector2 unitsOf(const Banner& banner);

  ~AdScreen() override;
  static AdScreen* of(Engine& engine);

  // Full-screen: false (and nothing shown) while another one is up.
  bool show(FullScreen ad);
  bool showing() const { return current_.has_value(); }
  const FullScreen* current() const { return current_ ? &*current_ : nullptr; }
  double elapsed() const;  // seconds since the current one was shown
  bool closable() const;   // its countdown is over
  void close();
  void skip();
  void click();

  // Banners: one per network and format; showing again moves it.
  void showBanner(Banner banner);
  void hideBanner(AdNetwork network, AdFormat format);
  const std::vector<Banner>& banners() const { return banners_; }

  // What each SDK stand-in has loaded, shown and pending, for `dump ads`: one report per network name.
  void setReport(const std::string& network, std::function<void(nlohmann::json&)> report);
  void report(nlohmann::json& out) const;

  // Headless: a shown advert ends by itself once its duration is over.
  void setClosesItself(bool value) { closesItself_ = value; }
  void beginFrame() override;

 private:
  void end(AdEnd how);
  void updateBands();
  std::optional<FullScreen> current_;
  double shownAt_ = 0;
  std::vector<Banner> banners_;
  bool closesItself_ = true;
  std::map<std::string, std::function<void(nlohmann::json&)>> reports_;
};

}  // namespace engine::sdk
