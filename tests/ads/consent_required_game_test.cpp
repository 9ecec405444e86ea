// The whole game where consent is required (the splash's consent controller set to the EEA): AdMob sends
// no request and shows nothing until the player's consent lets its SDK start; the other networks serve.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_game.h"

namespace {

namespace fs = std::filesystem;
using testing_support::GameRun;
using testing_support::TempDir;

// A copy of the game's assets whose consent controller asks for the EEA debug geography.
fs::path eeaAssets(const TempDir& dir) {
  const fs::path assets = dir.path() / "assets";
  fs::copy(BARRICADE_ASSETS_DIR, assets, fs::copy_options::recursive);
  const fs::path splash = assets / "scenes" / "splash.json";
  nlohmann::json scene = nlohmann::json::parse(std::ifstream(splash));
  int set = 0;
  for (auto& object : scene["objects"])
    if (object.contains("components"))
      for (auto& component : object["components"])
        if (component.value("type", "") == "AdmobConsentController") {
          component["fields"]["debugGeography"] = 1;
          ++set;
        }
  EXPECT_EQ(set, 1);
  std::ofstream(splash) << scene.dump();
  return assets;
}

// The `dump ads` lines of a run's output, parsed.
std::vector<nlohmann::json> adDumps(const std::string& out) {
  std::vector<nlohmann::json> dumps;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("{\"banners\"")) dumps.push_back(nlohmann::json::parse(line));
  return dumps;
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

// The consent form is answered, then a level is paused and resumed twice: each move offers an interstitial
// behind its cover (none ready: all three are requested from every network).
TEST(ConsentRequiredGameTest, AdmobRequestsAndShowsNothingUntilConsentLetsItsSdkStart) {
  struct Case {
    const char* answer;
    const char* profile;
    bool admobStarts;
    const char* shownBy;  // the network of the interstitial up after each resume; "" for none
  };
  const Case cases[] = {
      {"deny", "admob.appopen=nofill,applovin=nofill,unityads=nofill", false, ""},
      // The mediation falls back to the networks that do not wait for consent.
      {"deny", "applovin.appopen=nofill", false, "unityads|applovin"},
      {"accept", "admob.appopen=nofill,applovin=nofill,unityads=nofill", true, "admob"},
  };
  TempDir assetsDir;
  const fs::path assets = eeaAssets(assetsDir);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.answer) + " " + c.profile);
    TempDir dir;
    const std::string script = std::string("wait 1\nconsent ") + c.answer +
                               "\nwait 6\nexpect-scene Menu\nload-scene Level\nwait 3\n"
                               "key escape\nwait 1\ntap resume\nwait 2\ndump ads\nwait 4\n"
                               "key escape\nwait 1\ntap resume\nwait 2\ndump ads\n";
    std::ofstream(dir.path() / "script.txt") << script;
    const fs::path save = dir.path() / "save";
    GameRun r =
        testing_support::runCommand(std::string(BARRICADE_BINARY) + " --assets " + assets.string() +
                                    " --save-dir " + save.string() + " --quiet --log-ads --ads " + c.profile +
                                    " --script " + (dir.path() / "script.txt").string() + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<nlohmann::json> dumps = adDumps(r.out);
    ASSERT_EQ(dumps.size(), 2u) << r.out;
    for (const nlohmann::json& d : dumps) {
      const nlohmann::json& admob = d["networks"]["admob"];
      EXPECT_EQ(admob["started"], c.admobStarts) << d.dump();
      if (!c.admobStarts) {
        EXPECT_TRUE(admob["loaded"].empty()) << d.dump();
        EXPECT_EQ(admob["pending"], 0) << d.dump();
      }
      const std::string shown = d["shown"].is_null() ? "" : d["shown"]["network"].get<std::string>();
      if (std::string(c.shownBy).empty())
        EXPECT_EQ(shown, "") << d.dump();
      else
        EXPECT_TRUE(!shown.empty() && std::string(c.shownBy).find(shown) != std::string::npos) << d.dump();
    }
    std::ifstream logFile(save / "barricade.log");
    std::stringstream log;
    log << logFile.rdbuf();
    EXPECT_EQ(count(log.str(), "AdMob loading") > 0, c.admobStarts) << log.str();
    EXPECT_EQ(count(log.str(), "AdMob showing") > 0, c.admobStarts) << log.str();
  }
}
