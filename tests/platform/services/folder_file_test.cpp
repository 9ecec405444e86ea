// Each opener of a save-folder file on its own: a link or pipe put there while the game runs (after the start
// check) is never written through and never waited on.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/sdk/analytics_sdk.h"
#include "platform/sdk/consent_sdk.h"
#include "platform/sdk/sdk_clock.h"
#include "platform/services/log.h"
#include "platform/services/save_dir.h"
#include "platform/services/settings_store.h"
#include "support/scratch_dir.h"
#include "support/test_world.h"

using namespace engine;

namespace {

namespace fs = std::filesystem;

using engine::test::readFile;

// A refusal may come as an exception. It is swallowed because the caller judges by the files left
// behind, not by how the store reports it.
void useStore(const fs::path& dir) {
  try {
    SettingsStore store(dir / "prefs.sqlite");
    store.SetInt("coins", 5);
    store.Save();
  } catch (const std::exception&) {
  }
}

// Nothing is caught here, so analytics has to get past a refused file without throwing or the test
// fails.
void useAnalytics(const fs::path& dir) {
  sdk::AnalyticsSdk analytics(dir / "analytics.sqlite", [] { return int64_t{1000}; });
  analytics.LogEvent("level_start", {});
}

// The update finishes on simulated time, so the clock must be a system of the world, and the run
// goes 0.1 s beyond the latency to be sure the answer has been handled.
void useConsent(const fs::path& dir) {
  testing_support::TestWorld world;
  sdk::SdkClock clock;
  world.engine.addSystem(&clock);
  Lifetime owner;
  sdk::ConsentSdk consent(dir, clock);
  consent.update({false, sdk::DebugGeography::NotEEA, {"SIMULATOR"}}, owner,
                 [](std::optional<sdk::FormError>) {});
  world.run(sdk::ConsentSdk::kUpdateLatency + 0.1);
}

TEST(FolderFileTest, EveryOpenerRefusesALinkOrPipeMadeWhileTheGameRuns) {
  struct Case {
    const char* name;
    bool madeFirst;  // the opener has made the folder's files once before the name is planted
    std::function<void(const fs::path&)> use;
  };
  const Case cases[] = {
      {"barricade.log", false,
       [](const fs::path& dir) {
         Log::openFile(dir / "barricade.log");
         Log::info("echo owned");
         Log::closeFile();
       }},
      {".lock", false,
       [](const fs::path& dir) {
         try {
           SaveDirLock lock(dir);
         } catch (const std::exception&) {
         }
       }},
      {"prefs.sqlite", false, useStore},
      {"prefs.sqlite-journal", true, useStore},
      {"analytics.sqlite", false, useAnalytics},
      {"analytics.sqlite-journal", true, useAnalytics},
      {"consent.json", false, useConsent},
      {"consent.json.tmp", false, useConsent},
  };
  // Any write through the link would show here: an appended log line makes the text longer, a
  // truncating open empties it.
  const std::string outsideText = "echo owned\n";
  for (const Case& c : cases) {
    // Eight names, each as a link and as a pipe, give 16 runs, each in a fresh scratch folder.
    for (const bool pipe : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (pipe ? " as a pipe" : " as a link"));
      test::ScratchDir scratch;
      const fs::path dir = scratch / "save";
      fs::create_directory(dir);
      const fs::path outside = scratch / "outside";
      std::ofstream(outside) << outsideText;
      // The journal cases need a database that already exists. The journal's own name must be free
      // again after this first use, or planting the link or pipe fails.
      if (c.madeFirst) c.use(dir);
      // Nobody opens the other end of this pipe, so an opener that blocked on it would hang the
      // test.
      if (pipe)
        ASSERT_EQ(::mkfifo((dir / c.name).c_str(), 0600), 0);
      else
        fs::create_symlink(outside, dir / c.name);
      c.use(dir);  // returns: a pipe is never waited on
      EXPECT_EQ(readFile(outside), outsideText);
      // symlink_status looks at the name itself, not at what a link points to. Only the temporary
      // consent file may be gone afterwards.
      EXPECT_TRUE(fs::exists(fs::symlink_status(dir / c.name)) || std::string(c.name) == "consent.json.tmp");
    }
  }
}

// Quotes, semicolon, backtick, dollar, pipe, ampersand and angle brackets each become \x and two
// upper-case hex digits, so ; is written \x3B. Letters, spaces and parentheses stay as they are.
TEST(FolderFileTest, ALogFileLineCarriesNoShellQuoteChainOrSubstitution) {
  test::ScratchDir scratch;
  const fs::path file = scratch / "barricade.log";
  Log::openFile(file);
  Log::info("key 'a\";b`c`$(d)|e&f<g>h");
  Log::closeFile();
  const std::string text = readFile(file);
  EXPECT_NE(text.find("[info] key \\x27a\\x22\\x3Bb\\x60c\\x60\\x24(d)\\x7Ce\\x26f\\x3Cg\\x3Eh\n"),
            std::string::npos)
      << text;
}

}  // namespace
