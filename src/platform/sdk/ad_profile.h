#pragma once
// How the advert SDK stand-ins behave, per network and format: `--ads PROFILE` (kept in a setting).
//   normal                 every format fills after 1 to 3 s (the default)
//   all=fill               every format fills (after 1 to 3 s unless a latency is given)
//   none                   nothing fills
//   NET=WHAT, NET.FORMAT=WHAT, all.FORMAT=WHAT, with NET admob, applovin or unityads and FORMAT appopen,
//   banner, mrec, interstitial or rewarded; WHAT is fill, nofill, fail (a load error), fail-show or skip (a
//   rewarded advert closed before its end), optionally followed by :latency=SECONDS and :worker (events from
//   a worker thread where the SDK may raise them there). Terms apply left to right, the later winning:
//   `admob=nofill,applovin=fill:latency=2,unityads=fail-show,admob.rewarded=skip`.
// Latencies left open are drawn from a generator seeded per network and format, so a run repeats exactly.
#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace engine::sdk {

enum class AdNetwork { AdMob, Applovin, UnityAds };
enum class AdFormat { AppOpen, Banner, MRec, Interstitial, Rewarded };
enum class AdOutcome { Fill, NoFill, LoadError, FailShow, Skip };

constexpr int kAdNetworks = 3;
constexpr int kAdFormats = 5;

std::string_view networkName(AdNetwork n);  // "admob", "applovin", "unityads"
std::string_view formatName(AdFormat f);    // "appopen", "banner", "mrec", "interstitial", "rewarded"
std::string_view outcomeName(AdOutcome o);  // "fill", "nofill", "fail", "fail-show", "skip"

struct AdBehaviour {
  AdOutcome outcome = AdOutcome::Fill;
  std::optional<double> latency;  // seconds; open: 1 to 3 s, drawn per request
  bool workerThread = false;
};

class AdProfile {
 public:
  AdProfile();  // "normal"
  // The draws of network n and format f start from kSeedBase + 10 n + f.
  static constexpr uint32_t kSeedBase = 1000;
  // Nullopt with `error` naming the word that is wrong.
  static std::optional<AdProfile> parse(std::string_view text, std::string& error);

  const std::string& text() const { return text_; }
  const AdBehaviour& behaviour(AdNetwork n, AdFormat f) const;
  // The delay of the next request of this network and format: the fixed latency, or the next draw.
  double nextLatency(AdNetwork n, AdFormat f);

 private:
  std::string text_ = "normal";
  std::array<std::array<AdBehaviour, kAdFormats>, kAdNetworks> table_{};
  std::array<std::array<std::mt19937, kAdFormats>, kAdNetworks> draws_{};
};

}  // namespace engine::sdk
