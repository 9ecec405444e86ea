// What a script or a log can reach: the files a script may write, the scenes it may load, and the advert
// settings that never show in the log at information level.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "support/run_game.h"
#include "support/scratch_dir.h"

namespace {

using testing_support::runGame;

using engine::test::readFile;

TEST(ScriptReachTest, AScriptWritesOnlyPngFilesItNamesAndLoadsOnlyScenesOfTheBuildList) {
  testing_support::TempDir dir;
  ASSERT_EQ(runGame("", "set-int coins 5\nsave\n", dir).status, 0);
  const auto prefs = readFile(dir.path() / "save" / "prefs.sqlite");
  struct Case {
    std::string line;
    int status;
    std::string message;
  };
  const std::string store = (dir.path() / "save" / "prefs.sqlite").string();
  // A build without the desktop has no screenshot command at all.
  const bool screenshots = testing_support::runCommand(std::string(BARRICADE_BINARY) + " --help")
                               .out.find("screenshot FILE.png") != std::string::npos;
  for (const Case& c : {
           Case{"screenshot " + store, 2, "is not a file name ending in .png"},
           Case{"screenshot shot.txt", 2, "is not a file name ending in .png"},
           Case{"screenshot ../../x/.png", 2, "is not a file name ending in .png"},
           Case{"load-scene ../scenes/menu", 1, "Scene \"../scenes/menu\" is not in the build list"},
           Case{"load-scene /etc/passwd", 1, "is not in the build list"},
       }) {
    SCOPED_TRACE(c.line);
    if (!screenshots && c.line.starts_with("screenshot")) continue;
    const auto r = runGame("", c.line + "\n", dir);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
  EXPECT_EQ(readFile(dir.path() / "save" / "prefs.sqlite"), prefs);
}

// Every advert key and unit id in the game's settings: the splash scene's adapters and loading adverts.
std::set<std::string> advertIds() {
  std::ifstream in(std::string(BARRICADE_ASSETS_DIR) + "/scenes/splash.json");
  const auto doc = nlohmann::json::parse(in);
  std::set<std::string> ids;
  std::function<void(const nlohmann::json&, const std::string&)> walk = [&](const nlohmann::json& j,
                                                                            const std::string& key) {
    if (j.is_object()) {
      for (auto it = j.begin(); it != j.end(); ++it) walk(it.value(), it.key());
    } else if (j.is_array()) {
      for (const auto& v : j) walk(v, key);
    } else if (j.is_string() && j.get<std::string>().size() >= 8 &&
               (key.ends_with("Id") || key.ends_with("Key") || key.ends_with("IdMed") ||
                key.ends_with("IdAllPrices"))) {
      const std::string id = j.get<std::string>();
      ids.insert(id);
      ids.insert(id.substr(id.rfind('/') + 1));  // the unit part of "ca-app-pub-.../unit"
    }
  };
  walk(doc, "");
  return ids;
}

// The adverts of every format shown and closed, filled or not, with the in-game log on: no information line
// names a key or unit id. Errors may name the placement that failed.
TEST(AdvertLogTest, NoKeyOrUnitIdIsLoggedAtInformationLevel) {
  const auto ids = advertIds();
  ASSERT_GE(ids.size(), 10u);
  // Filled adverts are shown and closed; where none fills, the buttons are tapped all the same.
  const std::string shown =
      "wait 4\nexpect-scene AdTest\ntap showInterstitial\nwait 1\nad-close\ntap showRewarded\nwait 1\n"
      "ad-close\ntap showAppOpen\nwait 1\nad-close\ntap showBanner\ntap showMRec\nwait 2\nload-scene Menu\n"
      "wait 3\n";
  const std::string tapped =
      "wait 4\nexpect-scene AdTest\ntap showInterstitial\nwait 1\ntap showRewarded\nwait 1\ntap showAppOpen\n"
      "wait 1\ntap showBanner\ntap showMRec\nwait 2\nload-scene Menu\nwait 3\n";
  for (const std::string ads : {"all=fill", "all=nofill", "admob=fail,applovin=fail-show,unityads=fail"}) {
    SCOPED_TRACE(ads);
    const std::string& script = ads == "all=fill" ? shown : tapped;
    testing_support::TempDir dir;
    const auto r = runGame("--scene AdTest --log-ads --ads " + ads, script, dir);
    ASSERT_EQ(r.status, 0) << r.out;
    std::istringstream log(readFile(dir.path() / "save" / "barricade.log"));
    int info = 0;
    for (std::string line; std::getline(log, line);) {
      if (line.find(" [info] ") == std::string::npos) continue;
      ++info;
      for (const auto& id : ids) EXPECT_EQ(line.find(id), std::string::npos) << line;
    }
    EXPECT_GE(info, 10) << "the advert lines were not logged";
  }
}

}  // namespace
