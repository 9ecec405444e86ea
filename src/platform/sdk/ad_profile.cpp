/*
 * Turns a comma-separated text into a table of advert behaviours, one entry for each network and
 * format, and answers lookups from it. Terms apply from left to right, each overwriting the
 * entries it names, so general terms belong before specific ones. The first bad term sets the
 * error text and returns no profile, discarding what was built. Load delays come from the table
 * when fixed there, otherwise from the entry's own seeded generator.
 */
#include "platform/sdk/ad_profile.h"

#include <cmath>
#include <vector>

namespace engine::sdk {

namespace {

// In seconds. The limit is also written out in the latency error message in parse, so the two must
// change together.
constexpr double kMaxLatency = 3600;

// Keeps empty parts: "a,,b" gives three, and an empty text gives one empty part, so the result has
// at least one element. The parts are views into the caller's text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char by) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // Runs one step past the last character so that the final part is added by the same branch.
  for (size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || text[i] == by) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  return parts;
}

// Tries the values 0 to N - 1, so the enum must be numbered from 0 without gaps and N must match
// its size.
template <class E, int N>
std::optional<E> byName(std::string_view name, std::string_view (*nameOf)(E)) {
  for (int i = 0; i < N; ++i)
    if (nameOf(static_cast<E>(i)) == name) return static_cast<E>(i);
  return std::nullopt;
}

std::string quoted(std::string_view s) {
  return "\"" + std::string(s) + "\"";
}

}  // namespace

std::string_view networkName(AdNetwork n) {
  switch (n) {
    case AdNetwork::AdMob:
      return "admob";
    case AdNetwork::Applovin:
      return "applovin";
    case AdNetwork::UnityAds:
      return "unityads";
  }
  return "?";
}

std::string_view formatName(AdFormat f) {
  switch (f) {
    case AdFormat::AppOpen:
      return "appopen";
    case AdFormat::Banner:
      return "banner";
    case AdFormat::MRec:
      return "mrec";
    case AdFormat::Interstitial:
      return "interstitial";
    case AdFormat::Rewarded:
      return "rewarded";
  }
  return "?";
}

// parse compares its input with these words, so changing one changes the accepted profile syntax.
std::string_view outcomeName(AdOutcome o) {
  switch (o) {
    case AdOutcome::Fill:
      return "fill";
    case AdOutcome::NoFill:
      return "nofill";
    case AdOutcome::LoadError:
      return "fail";
    case AdOutcome::FailShow:
      return "fail-show";
    case AdOutcome::Skip:
      return "skip";
  }
  return "?";
}

AdProfile::AdProfile() {
  // Gives each entry its own repeatable sequence: network 1 with format 3 is seeded with kSeedBase
  // + 13. Draws for one entry do not shift those of another.
  for (int n = 0; n < kAdNetworks; ++n)
    for (int f = 0; f < kAdFormats; ++f) draws_[n][f].seed(static_cast<uint32_t>(kSeedBase + 10 * n + f));
}

std::optional<AdProfile> AdProfile::parse(std::string_view text, std::string& error) {
  AdProfile profile;
  profile.text_ = std::string(text);
  // Without this check the single empty term from split would be reported as an unknown word.
  if (text.empty()) {
    error = "an empty advert profile (try normal, all=fill or none)";
    return std::nullopt;
  }
  for (std::string_view term : split(text, ',')) {
    if (term == "normal") {
      // Resets the whole table, so it cancels the terms before it. In the same way,
      // "none,admob.banner=fill" leaves just that one entry filling.
      for (auto& row : profile.table_) row.fill(AdBehaviour{});
      continue;
    }
    if (term == "none") {
      for (auto& row : profile.table_) row.fill(AdBehaviour{AdOutcome::NoFill, std::nullopt, false});
      continue;
    }
    size_t eq = term.find('=');
    if (eq == std::string_view::npos) {
      error = "unknown advert profile word " + quoted(term) +
              " (a term is normal, none or NETWORK[.FORMAT]=WHAT)";
      return std::nullopt;
    }
    // Splits at the first equals sign, so later ones stay inside options:
    // "admob.banner=fill:latency=2:worker" gives "admob.banner" and the parts "fill", "latency=2"
    // and "worker".
    std::string_view who = term.substr(0, eq);
    std::vector<std::string_view> what = split(term.substr(eq + 1), ':');
    std::string_view network = who, format;
    if (size_t dot = who.find('.'); dot != std::string_view::npos) {
      network = who.substr(0, dot);
      format = who.substr(dot + 1);
    }
    std::optional<AdNetwork> net;
    if (network != "all") {
      net = byName<AdNetwork, kAdNetworks>(network, networkName);
      if (!net) {
        error = "unknown advert network " + quoted(network) + " (admob, applovin, unityads or all)";
        return std::nullopt;
      }
    }
    // Left empty, it stands for every format, as an empty net stands for every network. "admob."
    // is read like "admob".
    std::optional<AdFormat> fmt;
    if (!format.empty()) {
      fmt = byName<AdFormat, kAdFormats>(format, formatName);
      if (!fmt) {
        error =
            "unknown advert format " + quoted(format) + " (appopen, banner, mrec, interstitial or rewarded)";
        return std::nullopt;
      }
    }
    auto outcome = byName<AdOutcome, 5>(what[0], outcomeName);
    if (!outcome) {
      error = "unknown advert behaviour " + quoted(what[0]) + " (fill, nofill, fail, fail-show or skip)";
      return std::nullopt;
    }
    // Starts afresh for each term, so a latency or worker option from an earlier term is not
    // carried over.
    AdBehaviour b{*outcome, std::nullopt, false};
    for (size_t i = 1; i < what.size(); ++i) {
      std::string_view option = what[i];
      if (option == "worker") {
        b.workerThread = true;
      } else if (option.starts_with("latency=")) {
        // strtod needs a terminated string, which a view into the profile text is not.
        std::string number(option.substr(8));
        char* end = nullptr;
        double seconds = std::strtod(number.c_str(), &end);
        // The end check rejects trailing text such as "2s", and isfinite rejects the "inf" and
        // "nan" that strtod accepts.
        if (number.empty() || *end != '\0' || !std::isfinite(seconds) || seconds < 0 ||
            seconds > kMaxLatency) {
          error = "advert latency " + quoted(number) + " is not seconds from 0 to 3600";
          return std::nullopt;
        }
        b.latency = seconds;
      } else {
        error = "unknown advert option " + quoted(option) + " (latency=SECONDS or worker)";
        return std::nullopt;
      }
    }
    for (int n = 0; n < kAdNetworks; ++n)
      for (int f = 0; f < kAdFormats; ++f)
        if ((!net || static_cast<int>(*net) == n) && (!fmt || static_cast<int>(*fmt) == f))
          profile.table_[n][f] = b;
  }
  return profile;
}

const AdBehaviour& AdProfile::behaviour(AdNetwork n, AdFormat f) const {
  return table_[static_cast<size_t>(n)][static_cast<size_t>(f)];
}

// Not const, because a random draw advances the entry's generator. A fixed latency returns before
// that and uses up no draw; otherwise the delay is between 1 and 3 seconds.
double AdProfile::nextLatency(AdNetwork n, AdFormat f) {
  const AdBehaviour& b = behaviour(n, f);
  if (b.latency) return *b.latency;
  std::uniform_real_distribution<double> oneToThree(1.0, 3.0);
  return oneToThree(draws_[static_cast<size_t>(n)][static_cast<size_t>(f)]);
}

}  // namespace engine::sdk
