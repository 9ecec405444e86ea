// A recorded run played back ends where the recording did: the same cars, store and analytics events. A
// recording that no longer plays the same says where, and a damaged one is refused before anything runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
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

// BARRICADE_ASSETS_DIR is joined by literal concatenation, so the build must define it as a quoted
// string. Callers append their options to what this returns.
std::string game() {
  return std::string(BARRICADE_BINARY) + " --assets " BARRICADE_ASSETS_DIR " --quiet";
}

// The extra options must start with a space, as they are appended straight after the path. Errors
// are folded into the output because the tests look there for the refusal messages.
GameRun replay(const fs::path& file, const std::string& more = "") {
  return runCommand(game() + " --replay " + file.string() + more + " 2>&1");
}

// A file that cannot be opened gives an empty list, which record() checks for before it takes the
// last line.
std::vector<std::string> lines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Replaces what the file held, so one path can serve many cases, and closes it on return, before a
// game is started on it.
void write(const fs::path& file, const std::vector<std::string>& text) {
  std::ofstream out(file);
  for (const auto& l : text) out << l << "\n";
}

// What a save folder holds once the game is gone: the store's entries and the analytics events, as text.
std::string saved(const fs::path& dir) {
  std::ostringstream out;
  engine::SettingsStore store(dir / "prefs.sqlite");
  // Prints all three value fields of an entry whatever its type, so a value stored as another type
  // shows up as a difference too.
  for (const auto& e : store.entries()) out << e.key << "=" << e.i << "/" << e.f << "/" << e.s << "\n";
  engine::sdk::AnalyticsSdk analytics(dir / "analytics.sqlite");
  for (const auto& e : analytics.events()) {
    // The id and the UTC time are part of the text, so a replay matches only if it numbers its
    // events alike and runs on the recorded clock, not the real one.
    out << "event " << e.id << " " << e.utcMillis << " " << e.name;
    for (const auto& p : e.params)
      std::visit([&](const auto& v) { out << " " << p.name << "=" << v; }, p.value);
    out << "\n";
  }
  return out.str();
}

// A recording run: what the game returned, where the recording went, and its last line, which
// holds the end state. The end value stays null when the file has no lines and is a discarded
// value when the line is not JSON, so test is_object() before reading a field.
struct Recorded {
  GameRun run;
  fs::path file;
  json end;
};

Recorded record(const std::string& args, const std::string& script, const TempDir& dir) {
  Recorded r;
  // Beside the save folder, not in it: --record refuses a path in there.
  r.file = dir.path() / "run.replay";
  r.run = runGame(args + " --record " + r.file.string(), script, dir);
  auto text = lines(r.file);
  // The false turns off exceptions, so a damaged last line is left for the caller's check to
  // report.
  if (!text.empty()) r.end = json::parse(text.back(), nullptr, false);
  return r;
}

// Compares a replay with its recording in three ways: the frame count and the cars of the end line
// must appear in what the replay prints, and the two save folders must hold the same text.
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

    // A folder of its own: a replay refuses one that holds a store, and the recorded run's must
    // stay intact for the comparison.
    GameRun played = replay(rec.file, " --save-dir " + (dir.path() / "replayed").string());
    EXPECT_EQ(played.status, 0) << played.out;
    EXPECT_NE(played.out.find(std::to_string(rec.end["end"].get<int>()) + " frames as recorded"),
              std::string::npos)
        << played.out;
    EXPECT_NE(played.out.find("cars " + rec.end["cars"].get<std::string>()), std::string::npos) << played.out;
    EXPECT_EQ(saved(dir.path() / "replayed"), saved(dir.path() / "save"));
  }
}

// Edits copies of one good recording and replays them. Another build is a notice, not a failure; a
// run that parts from its checkpoints ends with status 1, as against 2 for a recording refused
// before it runs.
TEST(Replay, SaysWhereARunPartsFromItsRecordingAndWhenAnotherBuildRecordedIt) {
  TempDir dir;
  Recorded rec = record("--ads none", kScripted, dir);
  ASSERT_EQ(rec.run.status, 0) << rec.run.out;
  const auto text = lines(rec.file);

  // The change works on a copy, so the edits of one call do not reach the next.
  auto tampered = [&](const std::string& name, auto change) {
    auto copy = text;
    change(copy);
    fs::path file = dir.path() / name;
    write(file, copy);
    return replay(file);
  };
  // Changes the header, which is the first line, and leaves the events alone, so the run itself
  // still plays the same.
  auto otherBuild = [](std::vector<std::string>& t) {
    json h = json::parse(t[0]);
    h["build"]["binary"] = "0123456789abcdef";
    t[0] = h.dump();
  };
  auto dropGasPress = [](std::vector<std::string>& t) {
    // Skips the header and takes the first line with finger 10 going down; gas is the first press
    // in kScripted. The line is erased whole, along with anything else recorded on it.
    auto it = std::find_if(t.begin() + 1, t.end(),
                           [](const std::string& l) { return l.find("[\"down\",10,") != std::string::npos; });
    // Guards the erase, which is undefined on end(). A failed ASSERT returns from the lambda, not
    // from the test.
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
    // The script waits 0.5 s before it presses gas, about 30 frames at 60 a second, so by the
    // checkpoint at frame 60 a car without the press is already in another place.
    otherBuild(t);
    dropGasPress(t);
  });
  EXPECT_EQ(parted.status, 1) << parted.out;
  EXPECT_NE(parted.out.find("recorded by another build"), std::string::npos) << parted.out;
  EXPECT_NE(parted.out.find("replay diverged at frame 60: the cars stand elsewhere"), std::string::npos)
      << parted.out;

  // A store write that came out otherwise shows, by key, at the next checkpoint.
  GameRun store = tampered("store.replay", [](std::vector<std::string>& t) {
    // Must match the recorder's own spelling, with no spaces. If it is not found the copy stays as
    // recorded, and the expected status 1 fails the test.
    const std::string was = R"(["set-float","Volume","0.5"])";
    for (auto& l : t)
      if (auto at = l.find(was); at != std::string::npos)
        l.replace(at, was.size(), R"(["set-float","Volume","0.25"])");
  });
  EXPECT_EQ(store.status, 1) << store.out;
  EXPECT_NE(store.out.find("the store's Volume is 0.25, recorded 0.5"), std::string::npos) << store.out;
}

// Feeds short handwritten files to the reader, then shows through the game itself that a refusal
// exits 2, also for a missing file and for a save folder already in use.
TEST(Replay, RefusesADamagedRecordingAndAFolderThatHoldsAStore) {
  TempDir dir;
  // Complete header and end lines, so that a case built on them is refused for the one thing it
  // spoils.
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
  // The format 99 header lacks the other fields too, yet the message names the format, so that has
  // to be checked first. The "no frame step" case must stay last: the file is rewritten for each
  // case, and the game run after the loop expects the message of the one left in it.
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
      {"an end without the game's checkpoint",
       {header, R"({"end":2,"scene":"Level","world":"","store":"","eventsHash":"","events":0,"storeEntries":[]})"},
       "line 2: an end line that is not one: no \"cars\" word"},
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
  // The recording run left this folder with Mine = 7 in its store, so it is one that a replay must
  // refuse and leave as it was.
  std::string before = saved(dir.path() / "save");
  GameRun over = replay(rec.file, " --save-dir " + (dir.path() / "save").string());
  EXPECT_EQ(over.status, 2) << over.out;
  EXPECT_NE(over.out.find("is not empty"), std::string::npos) << over.out;
  EXPECT_EQ(saved(dir.path() / "save"), before);
}

// Damage the reader refuses with status 2, the line and the field, before anything runs: nesting deep
// enough to overflow a recursive dump, numbers of the wrong kind or past their range, more fingers than
// the input takes.
TEST(Replay, RefusesDeepNestingWrongNumbersAndTooManyFingersNamingTheLineAndField) {
  TempDir dir;
  const json header =
      json::parse(R"({"replay":1,"clock":"2025-01-01T12:00:00.000","ads":"none","analytics":"Available",)"
                  R"("frameDt":0.0166666,"screen":[1920,1080],"store":[],"build":{}})");
  const json end = json::parse(
      R"({"end":20,"scene":"Level","cars":"","world":"","store":"","eventsHash":"","events":0,"storeEntries":[]})");
  // Kept as text, so the test itself does not parse or dump the 60000 levels, which could overflow
  // its own stack.
  const std::string bomb = std::string(60000, '[') + std::string(60000, ']');
  // Gives a field a raw value: drops the field, dumps the rest, cuts the closing brace and appends
  // the new pair, so with(end, "events", "0.5") ends in ,"events":0.5}. The object comes in by
  // value, so the shared header and end stay whole. It needs at least one other field, or the
  // comma would follow the opening brace.
  auto with = [](json j, const std::string& field, const std::string& value) {
    j.erase(field);
    std::string text = j.dump();
    return text.substr(0, text.size() - 1) + ",\"" + field + "\":" + value + "}";
  };
  // One frame line in which the fingers from "from" up to "to" - 1 go down. The frame number is
  // "to", so consecutive ranges also give rising frames: fingers(0, 6) is frame 6 and fingers(6,
  // 11) frame 11, which together put 11 fingers down.
  auto fingers = [](int from, int to) {
    json in = json::array();
    for (int i = from; i < to; ++i) in.push_back({"down", i, 5, 5});
    return json{{"f", to}, {"in", in}}.dump();
  };
  const std::string h = header.dump(), e = end.dump();
  struct Case {
    const char* name;
    std::vector<std::string> text;
    std::string message;  // "" when the recording is sound
  };
  // Several numbers would look sound if cut to 32 bits: 4294968497 is 2^32 + 1201 and would become
  // frame 1201, and 4294967298 would become 2. 1e300 fits a double but is past the range of a
  // float. The clock case spells out json::array because a braced list holding a pair that starts
  // with a string would turn into an object.
  const Case cases[] = {
      {"a deep input event", {h, R"({"f":1,"in":)" + bomb + "}", e}, "line 2: not a JSON object"},
      {"a deep input event names it",
       {h, R"({"f":1,"in":)" + bomb + "}", e},
       "nested deeper than 16 levels in \"in\""},
      {"a deep format", {with(header, "replay", bomb), e}, "line 1: not a JSON object"},
      {"a deep format names it", {with(header, "replay", bomb), e}, "in \"replay\""},
      {"a deep build", {with(header, "build", "{\"binary\":" + bomb + "}"), e}, "line 1: not a JSON object"},
      {"a deep build names it", {with(header, "build", "{\"binary\":" + bomb + "}"), e}, "in \"build\""},
      {"a frame step in words",
       {with(header, "frameDt", "\"fast\""), e},
       "line 1: no frame step from 0.0001 to 1 (\"frameDt\")"},
      {"no frame step",
       {with(header, "frameDt", "null"), e},
       "line 1: no frame step from 0.0001 to 1 (\"frameDt\")"},
      {"a frame past 2^32", {h, R"({"f":4294968497})", e}, "line 2: \"f\" is not a whole number from 0 to"},
      {"an end past 2^32",
       {h, R"({"f":1})", with(end, "end", "4294967298")},
       "line 3: \"end\" is not a whole number"},
      {"a frame with a fraction", {h, R"({"f":1.5})", e}, "line 2: \"f\" is not a whole number"},
      {"a negative checkpoint", {h, R"({"check":-60})", e}, "line 2: \"check\" is not a whole number"},
      {"2^40 events",
       {h, with(end, "events", "1099511627776")},
       "line 2: an end line that is not one: \"events\" is not a whole number"},
      {"events as a float", {h, with(end, "events", "0.5")}, "\"events\" is not a whole number"},
      {"start events past an int",
       {with(header, "events", "4294967296"), e},
       "line 1: \"events\" is not a whole number"},
      {"a UTC offset past 2^63",
       {with(header, "utcOffset", "18446744073709551615"), e},
       "line 1: \"utcOffset\""},
      {"a finger past an int",
       {h, R"({"f":1,"in":[["down",4294967296,5,5]]})", e},
       "line 2: \"in\": an input event"},
      {"an infinite position",
       {h, R"({"f":1,"in":[["down",1,1e300,5]]})", e},
       "line 2: \"in\": an input event"},
      {"a mouse finger past an int",
       {h, R"({"f":1,"mouseFinger":4294967296})", e},
       "line 2: \"mouseFinger\""},
      {"a stored int past 2^63",
       {with(header, "store", R"([{"key":"coins","type":"int","value":18446744073709551615}])"), e},
       "line 1: no store, or an entry that is not one (\"store\")"},
      {"eleven fingers in one frame",
       {h, fingers(0, 11), e},
       "line 2: \"in\": more than 10 fingers down at once"},
      {"32,000 fingers in one frame", {h, fingers(0, 32000), e}, "line 2: \"in\": more than 10 fingers"},
      {"fingers that stay down add up",
       {h, fingers(0, 6), fingers(6, 11), e},
       "line 3: \"in\": more than 10"},
      {"a stored value of any length in a change",
       {h, json{{"f", 1}, {"do", {{"set-int", "coins", std::string(5000, '7') + "x"}}}}.dump(), e},
       "line 2: \"do\": \"777"},
      {"a clock of any length in a change",
       {h, json{{"f", 1}, {"do", json::array({json::array({"clock", std::string(5000, '9')})})}}.dump(), e},
       "is not a date and time"},
      {"a change of any name", {h, json{{"f", 1}, {"do", json::array({json::array({std::string(5000, 'z')})})}}.dump(), e}, "unknown change"},
      {"ten fingers down is the most", {h, fingers(0, 10), e}, ""},
      {"lifting makes room",
       {h, fingers(0, 10), R"({"f":11,"in":[["up",3,5,5],["cancel",4,0,0]]})", fingers(10, 12), e},
       ""},
  };
  fs::path file = dir.path() / "damaged.replay";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (const auto& l : c.text) text += l + "\n";
    std::string error;
    // Reads the text directly, so the sound recordings are checked without starting a game.
    std::optional<engine::Recording> read = engine::Replay::read(text, error);
    EXPECT_EQ(read.has_value(), c.message.empty()) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    if (c.message.empty()) continue;
    // The game says it with the line and field, briefly, and exits 2 before anything runs.
    std::ofstream(file) << text;
    // The temporary stream closes at the end of its own statement, so the file is complete before
    // the game opens it.
    GameRun run = replay(file);
    EXPECT_EQ(run.status, 2) << run.out.substr(0, 400);
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out.substr(0, 400);
    // Some cases hold values of 5000 characters or 60000 levels, so this keeps the message to
    // quoting a part of them.
    EXPECT_LT(run.out.size(), 600u) << run.out.substr(0, 400);
  }
}

// --record writes over nothing but a recording: not the store or anything else in the save folder, not a
// file of another kind; and a soak run, whose start save and clock jumps a recording leaves out, takes none.
TEST(Replay, RecordRefusesTheSaveFolderAFileThatIsNotARecordingAndASoakRun) {
  TempDir dir;
  const fs::path save = dir.path() / "save";
  ASSERT_EQ(runGame("--ads none", "set-int Coins 7\nsave\n", dir).status, 0);
  std::ofstream(dir.path() / "notes.txt") << "my notes\n";
  // Needed for the path folder/../save, which must be recognised as the save folder although it is
  // spelled differently.
  fs::create_directories(dir.path() / "folder");
  const std::string before = saved(save);
  struct Case {
    const char* name;
    fs::path file;
    std::string args, message;  // "" when it records
  };
  // Order matters for the last two: the first writes run.replay, and the second finds a recording
  // there and may replace it.
  const Case cases[] = {
      {"the store", save / "prefs.sqlite", "", "is inside the save folder"},
      {"the store by another way", dir.path() / "folder" / ".." / "save" / "prefs.sqlite", "",
       "is inside the save folder"},
      {"a new file in the save folder", save / "run.replay", "", "is inside the save folder"},
      {"a file that is not a recording", dir.path() / "notes.txt", "", "exists and is not a recording"},
      {"a folder", dir.path() / "folder", "", "is not a file"},
      {"a soak run", dir.path() / "soak.replay", "--soak 3 --soak-seconds 1",
       "--soak does not take --record"},
      {"a new file", dir.path() / "run.replay", "", ""},
      {"over a recording", dir.path() / "run.replay", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No script is given here, so --run-for is what ends the game. The cases share one save
    // folder.
    GameRun run = runCommand(game() + " --headless --run-for 0.1 --save-dir " + save.string() + " " + c.args +
                             " --record " + c.file.string() + " 2>&1");
    if (c.message.empty()) {
      EXPECT_EQ(run.status, 0) << run.out;
      std::string error;
      EXPECT_TRUE(engine::Replay::check(c.file, error)) << error;
      continue;
    }
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(dir.path() / "soak.replay"));
  }
  // The two runs that do record use this save folder as well, so they too must leave its entries
  // and events as they were.
  EXPECT_EQ(saved(save), before);
  std::ifstream notes(dir.path() / "notes.txt");
  std::string line;
  EXPECT_TRUE(std::getline(notes, line) && line == "my notes");
  EXPECT_FALSE(fs::exists(save / "run.replay"));
}

}  // namespace
