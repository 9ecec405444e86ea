// A recorded run played back ends where the recording did: the same cars, store and analytics events. A
// recording that no longer plays the same says where, and a damaged one is refused before anything runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/automation/replay.h"
#include "platform/sdk/analytics_sdk.h"
#include "platform/services/settings_store.h"
#include "support/run_game.h"
#include "support/sanitizer.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::GameRun;
using testing_support::runCommand;
using testing_support::runGame;
using testing_support::TempDir;

// Level 1 on the hold buttons: pedals, steering by button, key and tilt, a drag, raw touches, a tap on the
// gear, store writes and a clock change, all fed by the script.
const char* kScripted = R"(set-int ControlChange 1
load-scene Level
wait 0.5
press gas
wait 1.2
press steerLeft
wait 0.3
release steerLeft
key right
tilt 0.3 0 -0.95
wait 0.5
release gas
press brake
wait 0.3
release brake
drag steerRight 0 0 0.1
touch down 3 900 500
touch move 3 950 520
touch up 3 950 520
set-float Volume 0.5
clock 2025-06-01T08:00:00
tap gear
wait 0.2
save
)";

std::string game() {
  return std::string(BARRICADE_BINARY) + " --assets " BARRICADE_ASSETS_DIR " --quiet";
}

GameRun replay(const fs::path& file, const std::string& more = "") {
  return runCommand(game() + " --replay " + file.string() + more + " 2>&1");
}

std::vector<std::string> lines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

void write(const fs::path& file, const std::vector<std::string>& text) {
  std::ofstream out(file);
  for (const auto& l : text) out << l << "\n";
}

// What a save folder holds once the game is gone: the store's entries and the analytics events, as text.
std::string saved(const fs::path& dir) {
  std::ostringstream out;
  engine::SettingsStore store(dir / "prefs.sqlite");
  for (const auto& e : store.entries()) out << e.key << "=" << e.i << "/" << e.f << "/" << e.s << "\n";
  engine::sdk::AnalyticsSdk analytics(dir / "analytics.sqlite");
  for (const auto& e : analytics.events()) {
    out << "event " << e.id << " " << e.utcMillis << " " << e.name;
    for (const auto& p : e.params)
      std::visit([&](const auto& v) { out << " " << p.name << "=" << v; }, p.value);
    out << "\n";
  }
  return out.str();
}

struct Recorded {
  GameRun run;
  fs::path file;
  json end;
};

Recorded record(const std::string& args, const std::string& script, const TempDir& dir) {
  Recorded r;
  r.file = dir.path() / "run.replay";
  r.run = runGame(args + " --record " + r.file.string(), script, dir);
  auto text = lines(r.file);
  if (!text.empty()) r.end = json::parse(text.back(), nullptr, false);
  return r;
}

TEST(Replay, PlaysBackALevelDrivenByTheAutopilotOrByScriptedInputToTheSameEnd) {
  struct Case {
    const char* name;
    std::string args, script;
    int events;  // analytics events the run logs, at least
  };
  const Case cases[] = {
      {"autopilot", "--scene Level --ads none", "autopilot on\nautopilot-wait 60\nwait 1.2\n", 1},
      {"scripted", "--ads none", kScripted, 0},
  };
  for (const Case& c : cases) {
    // Under the sanitizers the scripted level alone: it runs the same recording and replay code.
    if (testing_support::kSanitized && c.events > 0) continue;
    SCOPED_TRACE(c.name);
    TempDir dir;
    Recorded rec = record(c.args, c.script, dir);
    ASSERT_EQ(rec.run.status, 0) << rec.run.out;
    ASSERT_TRUE(rec.end.is_object() && rec.end.contains("end")) << rec.file;
    EXPECT_GE(rec.end["events"].get<int>(), c.events);

    GameRun played = replay(rec.file, " --save-dir " + (dir.path() / "replayed").string());
    EXPECT_EQ(played.status, 0) << played.out;
    EXPECT_NE(played.out.find(std::to_string(rec.end["end"].get<int>()) + " frames as recorded"),
              std::string::npos)
        << played.out;
    EXPECT_NE(played.out.find("cars " + rec.end["cars"].get<std::string>()), std::string::npos) << played.out;
    EXPECT_EQ(saved(dir.path() / "replayed"), saved(dir.path() / "save"));
  }
}

TEST(Replay, SaysWhereARunPartsFromItsRecordingAndWhenAnotherBuildRecordedIt) {
  TempDir dir;
  Recorded rec = record("--ads none", kScripted, dir);
  ASSERT_EQ(rec.run.status, 0) << rec.run.out;
  const auto text = lines(rec.file);

  auto tampered = [&](const std::string& name, auto change) {
    auto copy = text;
    change(copy);
    fs::path file = dir.path() / name;
    write(file, copy);
    return replay(file);
  };
  auto otherBuild = [](std::vector<std::string>& t) {
    json h = json::parse(t[0]);
    h["build"]["binary"] = "0123456789abcdef";
    t[0] = h.dump();
  };
  auto dropGasPress = [](std::vector<std::string>& t) {
    auto it = std::find_if(t.begin() + 1, t.end(),
                           [](const std::string& l) { return l.find("[\"down\",10,") != std::string::npos; });
    ASSERT_NE(it, t.end());
    t.erase(it);
  };

  // Another build that still plays the same: said, then checked, and it holds.
  GameRun same = tampered("older.replay", otherBuild);
  EXPECT_EQ(same.status, 0) << same.out;
  EXPECT_NE(same.out.find("recorded by another build: the program differs (recorded \"0123456789abcdef\""),
            std::string::npos)
      << same.out;

  // Another build whose run has changed: said up front, and the first checkpoint that differs stops it.
  GameRun parted = tampered("diverged.replay", [&](std::vector<std::string>& t) {
    otherBuild(t);
    dropGasPress(t);
  });
  EXPECT_EQ(parted.status, 1) << parted.out;
  EXPECT_NE(parted.out.find("recorded by another build"), std::string::npos) << parted.out;
  EXPECT_NE(parted.out.find("replay diverged at frame 60: the cars stand elsewhere"), std::string::npos)
      << parted.out;

  // A store write that came out otherwise shows, by key, at the next checkpoint.
  GameRun store = tampered("store.replay", [](std::vector<std::string>& t) {
    const std::string was = R"(["set-float","Volume","0.5"])";
    for (auto& l : t)
      if (auto at = l.find(was); at != std::string::npos)
        l.replace(at, was.size(), R"(["set-float","Volume","0.25"])");
  });
  EXPECT_EQ(store.status, 1) << store.out;
  EXPECT_NE(store.out.find("the store's Volume is 0.25, recorded 0.5"), std::string::npos) << store.out;
}

TEST(Replay, RefusesADamagedRecordingAndAFolderThatHoldsAStore) {
  TempDir dir;
  const std::string header =
      R"({"replay":1,"clock":"2025-01-01T12:00:00.000","ads":"none","analytics":"Available",)"
      R"("frameDt":0.0166666,"screen":[1920,1080],"store":[],"build":{}})";
  const std::string end =
      R"({"end":2,"scene":"Level","cars":"","world":"","store":"","eventsHash":"","events":0,"storeEntries":[]})";
  struct Case {
    const char* name;
    std::vector<std::string> text;
    std::string message;
  };
  const Case cases[] = {
      {"empty", {}, "empty"},
      {"not json", {"garbage"}, "line 1: not a JSON object"},
      {"no header", {end}, "line 1: not a recording"},
      {"a later format", {R"({"replay":99})", end}, "a recording in format 99; this build reads format 1"},
      {"cut mid-line", {header, R"({"f":1,"in":[["down",3,)"}, "line 2: not a JSON object"},
      {"cut before the end", {header, R"({"f":1,"in":[["down",3,5,5]]})"}, "line 2: the recording stops"},
      {"an unknown change", {header, R"({"f":1,"do":[["format-disk"]]})", end}, "unknown change"},
      {"a bad event", {header, R"({"f":1,"in":[["down","x"]]})", end}, "an input event that is not one"},
      {"frames back to front", {header, R"({"f":5})", R"({"f":2})", end}, "frame 2 comes after frame 5"},
      {"an end without its state",
       {header, R"({"end":2,"storeEntries":[]})"},
       "line 2: an end line that is not"},
      {"a bad store entry",
       {header, R"({"end":2,"scene":"","cars":"","world":"","store":"","eventsHash":"",)"
                R"("events":0,"storeEntries":[{"key":"coins","type":"int","value":"x"}]})"},
       "line 2: an end line that is not"},
      {"no frame step", {R"({"replay":1})", end}, "line 1: no frame step"},
  };
  fs::path file = dir.path() / "damaged.replay";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write(file, c.text);
    std::string error;
    EXPECT_FALSE(engine::Replay::check(file, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  // The game says it and exits 2 before anything runs.
  GameRun cut = replay(file);
  EXPECT_EQ(cut.status, 2) << cut.out;
  EXPECT_NE(cut.out.find("--replay " + file.string() + ": line 1: no frame step"), std::string::npos)
      << cut.out;
  GameRun missing = replay(dir.path() / "none.replay");
  EXPECT_EQ(missing.status, 2) << missing.out;

  // A folder that holds a store is never written over with the recorded one.
  Recorded rec = record("--ads none", "set-int Mine 7\nframes 2\n", dir);
  ASSERT_EQ(rec.run.status, 0) << rec.run.out;
  std::string before = saved(dir.path() / "save");
  GameRun over = replay(rec.file, " --save-dir " + (dir.path() / "save").string());
  EXPECT_EQ(over.status, 2) << over.out;
  EXPECT_NE(over.out.find("is not empty"), std::string::npos) << over.out;
  EXPECT_EQ(saved(dir.path() / "save"), before);
}

}  // namespace
