/*
 * Plays a recording in a fresh headless runtime and says whether the run went the same way.
 * Replay::play takes its options from the header, puts the clock, store and screen in place before
 * the start, then runs frame after frame with a Player watching. The Player feeds in what was
 * recorded before each frame and compares hashes after those that have a checkpoint; its first
 * difference ends the loop. The changes on the end line are applied last, and the final state is
 * compared once more.
 */
#include <stdlib.h>

#include <fstream>
#include <map>
#include <ostream>
#include <set>

#include "platform/automation/replay.h"
#include "platform/automation/replay_checkpoints.h"
#include "platform/automation/replay_internal.h"
#include "platform/core/context.h"
#include "platform/sdk/ad_screen.h"
#include "platform/services/clock.h"
#include "platform/services/safe_file.h"
#include "platform/services/save_dir.h"
#include "platform/services/settings_store.h"
#include "platform/services/text.h"

namespace engine {

using namespace replay_detail;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Puts the recorded entries in place of whatever the store holds; false when an entry is malformed.
bool restoreStore(SettingsStore& store, const json& entries) {
  // Cleared first, so no entry outside the recording survives. A malformed entry leaves the store
  // half filled, and the caller gives up on false.
  store.DeleteAll();
  for (const auto& e : entries) {
    if (!e.is_object() || !e.contains("key") || !e["key"].is_string() || !e.contains("value")) return false;
    const std::string key = e["key"].get<std::string>(), type = e.value("type", "");
    const json& v = e["value"];
    // An int must be written as a whole number, so 2.0 is refused, while a float may be written as
    // 2.
    if (type == "int" && v.is_number_integer())
      store.SetInt(key, v.get<int>());
    else if (type == "float" && v.is_number())
      store.SetFloat(key, v.get<float>());
    else if (type == "string" && v.is_string())
      store.SetString(key, v.get<std::string>());
    else
      return false;
  }
  return true;
}

// The first entry that differs from the recorded store: "the store's coins is 120, recorded 150".
std::string storeDifference(const json& now, const json& recorded) {
  // Both lists become maps by key, so their order does not matter and the difference named is the
  // first by key. Only values are compared, not types: an int 2 equals a float 2.0 here though the
  // store's hashes differ, so an empty result does not prove the stores equal.
  std::map<std::string, json> a, b;
  for (const auto& e : now) a[e["key"].get<std::string>()] = e;
  for (const auto& e : recorded)
    if (e.is_object() && e.contains("key") && e["key"].is_string()) b[e["key"].get<std::string>()] = e;
  std::set<std::string> keys;
  for (const auto& [k, v] : a) keys.insert(k);
  for (const auto& [k, v] : b) keys.insert(k);
  for (const auto& k : keys) {
    json x = a.count(k) ? a[k].value("value", json()) : json(),
         y = b.count(k) ? b[k].value("value", json()) : json();
    if (x != y)
      return "the store's " + k + " is " + (a.count(k) ? x.dump() : "not set") + ", recorded " +
             (b.count(k) ? y.dump() : "not set");
  }
  return "";
}

// Feeds a recording back frame by frame and compares its checkpoints.
class Player final : public FrameWatcher {
 public:
  // Keeps a reference to the recording, which must outlive the player. The header's store is the
  // one in force until a checkpoint brings a newer one.
  Player(Runtime& rt, const Recording& rec) : rt_(rt), rec_(rec), store_(rec.header["store"]) {}

  void beforeFrame(double& dt) override {
    Engine& e = rt_.engine();
    // A frame line is filed under the frame about to run: with 59 frames done, this looks up 60.
    auto it = rec_.frames.find(e.frameCount() + 1);
    if (it == rec_.frames.end()) return;
    const json& f = it->second;
    // Without a recorded dt, the step the runtime passed in stands.
    if (f.contains("dt")) dt = f["dt"].get<double>();
    std::vector<std::string> words;
    // Changes go in before the input, in their recorded order. checkChange serves here to split
    // each into its words.
    for (const auto& c : f.value("do", json::array())) {
      checkChange(c, words);
      applyChange(rt_, words);
    }
    InputState& in = e.context().input().raw;
    InputState::RawEvent ev;
    for (const auto& j : f.value("in", json::array()))
      if (readEvent(j, ev)) in.add(ev);
    float v[3];
    // Only values that changed are in the line, so a missing field leaves the last one in force.
    if (f.contains("tilt") && readVec(f["tilt"], v, 3)) in.acceleration = {v[0], v[1], v[2]};
    if (f.contains("mouse") && readVec(f["mouse"], v, 2)) in.mousePosition = {v[0], v[1]};
    if (f.contains("mousePresent")) in.mousePresent = f["mousePresent"].get<bool>();
    if (f.contains("mouseFinger")) in.mouseFinger = f["mouseFinger"].get<int>();
    if (f.contains("scroll")) in.scrollDelta = f["scroll"].get<float>();
    if (f.contains("screen") && readVec(f["screen"], v, 2)) {
      e.context().screen.width = static_cast<int>(v[0]);
      e.context().screen.height = static_cast<int>(v[1]);
    }
  }

  void afterFrame() override {
    // The first divergence is kept, since later ones may merely follow from it.
    if (!diverged_.empty()) return;
    int frame = rt_.engine().frameCount();
    auto it = rec_.checks.find(frame);
    if (it == rec_.checks.end()) return;
    const json& check = it->second;
    RunState now = Recorder::state(rt_, 0), was = RunState::read(check);
    // A checkpoint carries the full store only when it changed; otherwise the last one recorded
    // still holds.
    const json& recordedStore = check.contains("storeEntries") ? check["storeEntries"] : store_;
    std::string d = RunState::difference(now, was);
    // Names the entry only when the store is the first thing that differs; otherwise the earlier
    // cause stays in the message. If no entry's value differs, the message with the hashes stays.
    if (now.store != was.store && d.rfind("the store", 0) == 0)
      if (std::string key = storeDifference(storeEntries(rt_.settings()), recordedStore); !key.empty())
        d = key;
    if (check.contains("storeEntries")) store_ = check["storeEntries"];
    if (d.empty()) {
      matched_ = frame;
      return;
    }
    // A matched_ of 0 means no checkpoint has matched yet, and the bracket is left out.
    diverged_ = "replay diverged at frame " + std::to_string(frame) + ": " + d +
                (matched_ ? " (frame " + std::to_string(matched_) + " still matched)" : "");
  }

  const std::string& diverged() const { return diverged_; }

 private:
  Runtime& rt_;
  const Recording& rec_;
  std::string diverged_;
  int matched_ = 0;  // the last checkpoint that matched
  json store_;       // the store as last recorded in full
};

// A fresh save folder for the replay, gone when the replay ends.
class TempFolder {
 public:
  TempFolder() {
    std::error_code ec;
    // mkdtemp replaces the six X's in the buffer it is given, hence the string of its own. On
    // failure path_ stays empty, which play tests for.
    std::string base = (fs::temp_directory_path(ec) / "barricade-replay-XXXXXX").string();
    if (char* made = ::mkdtemp(base.data())) path_ = made;
  }
  ~TempFolder() {
    // Errors land in ec, so a folder that cannot be removed throws nothing out of the destructor.
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace

int Replay::play(RuntimeOptions options, const fs::path& file, std::ostream& out, std::ostream& err) {
  Recording rec;
  std::string error;
  if (!readRecording(file, rec, error)) {
    err << "barricade: --replay " << file.string() << ": " << error << "\n";
    return 2;
  }
  // Never over a player's store: the recorded one goes into an empty folder.
  TempFolder temp;
  std::error_code ec;
  if (options.saveDir) {
    // A folder that does not exist yet is accepted; only one with something in it is refused.
    if (fs::exists(*options.saveDir, ec) && !fs::is_empty(*options.saveDir, ec)) {
      err << "barricade: --replay starts from the recorded store in an empty save folder; "
          << options.saveDir->string() << " is not empty\n";
      return 2;
    }
  } else {
    if (temp.path().empty()) {
      err << "barricade: --replay: cannot make a temporary save folder\n";
      return 1;
    }
    options.saveDir = temp.path();
  }
  const json& h = rec.header;
  options.headless = true;
  // The recording alone decides what is fed in and how long the run lasts, so a script or time
  // limit from the caller is dropped.
  options.script.reset();
  options.runFor.reset();
  options.clock = h["clock"].get<std::string>();
  options.adsProfile = h["ads"].get<std::string>();
  options.analyticsStatus = h["analytics"].get<std::string>();
  options.frameDt = h["frameDt"].get<double>();
  options.posePhone = h.value("phone", false);
  if (h.contains("scene") && h["scene"].is_string())
    options.startScene = h["scene"].get<std::string>();
  else
    options.startScene.reset();
  resolveSaveDir(options.saveDir);  // made owner-only, as the game makes its own; throws as the game does
  refuseUnsafeFolderFiles(*options.saveDir, {"consent.json"});
  // Goes to disk before the Runtime below is constructed, so the recorded consent is there from
  // its beginning.
  if (h.contains("consent") && h["consent"].is_string())
    std::ofstream(*options.saveDir / "consent.json") << h["consent"].get<std::string>();

  // Declared after temp and so destroyed before it: the save folder outlasts the runtime that uses
  // it.
  Runtime rt(options);
  Engine& engine = rt.engine();
  // Only a warning: another build may still play the run alike, and the status comes from the
  // comparisons.
  if (std::string d = buildDifference(h["build"], Recorder::fingerprint(rt)); !d.empty())
    err << "barricade: " << file.string() << " was recorded by another build: " << d
        << "; replaying it all the same, the checkpoints will tell\n";
  if (options.startScene && engine.sceneIndexOf(*options.startScene) < 0) {
    err << "barricade: --replay: the recording starts in scene \"" << text::excerpt(*options.startScene)
        << "\", which this build does not have\n";
    return 1;
  }
  // The clock is set again here because the options carry only the time, not the UTC offset.
  if (ManualClock* c = rt.manualClock())
    c->setLocal(*DateTime::parse(h["clock"].get<std::string>()), h.value("utcOffset", 0));
  if (!restoreStore(rt.settings(), h["store"])) {
    err << "barricade: --replay " << file.string() << ": line 1: a store entry that is not one\n";
    return 2;
  }
  rt.settings().Save();
  // Set before the start, so the first scene already finds the recorded screen.
  engine.context().screen.width = h["screen"][0].get<int>();
  engine.context().screen.height = h["screen"][1].get<int>();
  if (h.contains("safeArea")) {
    ScreenState& s = engine.context().screen;
    s.safeLeft = h["safeArea"][0].get<int>(), s.safeTop = h["safeArea"][1].get<int>();
    s.safeRight = h["safeArea"][2].get<int>(), s.safeBottom = h["safeArea"][3].get<int>();
  }
  // In the window the player closes an advert; headless it closes itself once over.
  if (auto* screen = sdk::AdScreen::of(engine)) screen->setClosesItself(!h.value("window", false));

  Player player(rt, rec);
  rt.setWatcher(&player);
  // Declared after player, so on every way out it is destroyed first and the runtime never holds a
  // pointer to a dead watcher.
  struct Unwatch {
    Runtime& rt;
    ~Unwatch() { rt.setWatcher(nullptr); }
  } unwatch{rt};
  if (!rt.start()) {
    err << "barricade: --replay: the game could not start: " << engine.lastLoadError() << "\n";
    return 1;
  }
  // The loop below ends at the first divergence, at this frame or when the game quits, whichever
  // comes first.
  const int last = rec.end["end"].get<int>();
  while (player.diverged().empty() && engine.frameCount() < last && !engine.quitRequested()) rt.frame();
  std::string diverged = player.diverged();
  // Being short of the last frame with no divergence means the game quit early. A checkpoint's
  // message, if there is one, is kept, as it tells more.
  if (diverged.empty() && engine.frameCount() < last)
    diverged = "replay diverged at frame " + std::to_string(engine.frameCount()) +
               ": the game quit there, recorded it ran to frame " + std::to_string(last);
  // The loop never steps past last, so a higher count was there before its first turn.
  if (diverged.empty() && engine.frameCount() > last)
    diverged = "replay diverged at frame " + std::to_string(last) + ": the run had started further on";
  if (diverged.empty()) {
    // These changes were made after the last recorded frame, so no beforeFrame could feed them;
    // the recorded end state includes them.
    std::vector<std::string> words;
    for (const auto& c : rec.end.value("do", json::array())) {
      checkChange(c, words);
      applyChange(rt, words);
    }
    RunState now = Recorder::state(rt, 0), was = RunState::read(rec.end);
    // The store goes first, to name the entry rather than a hash. The hashes are compared after it
    // and catch what comparing values lets pass, such as a changed type.
    std::string d = storeDifference(storeEntries(rt.settings()), rec.end["storeEntries"]);
    if (d.empty()) d = RunState::difference(now, was);
    if (!d.empty()) diverged = "replay diverged at frame " + std::to_string(last) + " (the end): " + d;
  }
  if (!diverged.empty()) {
    err << "barricade: " << diverged << "\n";
    return 1;
  }
  // Taken anew for the summary; the state compared above went out of scope with its block.
  RunState now = Recorder::state(rt, 0);
  out << "replay: " << last << " frames as recorded (scene " << now.scene;
  for (const ReplayCheckpoint& c : ReplayCheckpoints::all())
    out << ", " << c.name << " " << now.hashOf(c.name);
  out << ", store " << now.store << ", " << now.eventCount << " analytics events " << now.events << ")\n";
  return 0;
}

}  // namespace engine
