/*
 * Turns input events and script changes into the words of a recording and back, and boils a run
 * down to hashes that two runs can be compared by. A change passes through checkChange before
 * applyChange, which converts its words without testing them. Recorder::state gathers a RunState
 * from the runtime, json and read carry it to and from a recording line, and difference names the
 * first part in which two states disagree. The game's own hashes come from one registered list,
 * which all of these walk, so checkpoints must be added before the first state is taken.
 */
#include "platform/automation/replay.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "platform/automation/automation.h"
#include "platform/automation/replay_checkpoints.h"
#include "platform/automation/replay_internal.h"
#include "platform/core/game_object.h"
#include "platform/sdk/ad_screen.h"
#include "platform/sdk/admob_sdk.h"
#include "platform/sdk/analytics_sdk.h"
#include "platform/sdk/consent_sdk.h"
#include "platform/services/clock.h"
#include "platform/services/settings_store.h"
#include "platform/services/text.h"

namespace engine {

namespace replay_detail {

// A whole number from lo to hi, written as one (2.0 is not).
bool wholeNumber(const json& j, int64_t lo, int64_t hi, int64_t& out) {
  // The unsigned case comes first because the library also calls unsigned numbers integers, and
  // one above the int64 range would turn negative in get<int64_t>. With hi 2147483647, 3000000000
  // is refused here before any cast. hi must not be negative, or its own cast to unsigned would
  // let everything through. On false, out may already have been overwritten.
  if (j.is_number_unsigned()) {
    auto u = j.get<uint64_t>();
    if (u > static_cast<uint64_t>(hi)) return false;
    out = static_cast<int64_t>(u);
  } else if (j.is_number_integer()) {
    out = j.get<int64_t>();
  } else {
    return false;
  }
  return out >= lo && out <= hi;
}

// `field` of `j` as a checked whole number; "" or why not ("\"f\" is not a whole number from 0 to N").
std::string readWhole(const json& j, const char* field, int64_t lo, int64_t hi, int64_t& out) {
  // The field must be present: indexing a const JSON object by a missing key is undefined, so the
  // caller tests for it first.
  if (wholeNumber(j[field], lo, hi, out)) return "";
  return std::string("\"") + field + "\" is not a whole number from " + std::to_string(lo) + " to " +
         std::to_string(hi) + " (it is " + text::excerpt(text::jsonLine(j[field]), 40) + ")";
}

json storeEntries(const SettingsStore& store) {
  return Automation::storeEntries(store);
}

// ---- input events as recorded: ["down", finger, x, y], ["key-down", "space"]... ----

const std::map<Kind, std::string> kEventNames = {
    {Kind::FingerDown, "down"},     {Kind::FingerMove, "move"},      {Kind::FingerUp, "up"},
    {Kind::FingerCancel, "cancel"}, {Kind::MouseDown, "mouse-down"}, {Kind::MouseUp, "mouse-up"},
    {Kind::KeyDown, "key-down"},    {Kind::KeyUp, "key-up"}};

bool isKeyEvent(Kind k) {
  return k == Kind::KeyDown || k == Kind::KeyUp;
}

// Finger 0 pressed at (10, 20) becomes ["down", 0, 10.0, 20.0]; a key event has two items and no
// position.
json eventJson(const InputState::RawEvent& e) {
  if (isKeyEvent(e.kind)) return json::array({kEventNames.at(e.kind), e.key});
  return json::array({kEventNames.at(e.kind), e.id, e.position.x, e.position.y});
}

// A number a float holds, not infinite.
bool finiteFloat(const json& j) {
  // 1e39 is a sound JSON number but becomes infinity as a float, so the test is made after the
  // conversion.
  return j.is_number() && std::isfinite(j.get<float>());
}

// Sets only the fields its kind uses: a key event leaves id and position as they were, a pointer
// event leaves key. On false, kind may already have changed, so the event must not be used.
bool readEvent(const json& j, InputState::RawEvent& e) {
  if (!j.is_array() || j.empty() || !j[0].is_string()) return false;
  auto it = std::find_if(kEventNames.begin(), kEventNames.end(),
                         [&](const auto& p) { return p.second == j[0].get<std::string>(); });
  if (it == kEventNames.end()) return false;
  e.kind = it->first;
  if (isKeyEvent(e.kind)) {
    if (j.size() != 2 || !j[1].is_string()) return false;
    e.key = j[1].get<std::string>();
    return true;
  }
  // The id is held to the range of int, so the cast below loses nothing.
  int64_t id;
  if (j.size() != 4 ||
      !wholeNumber(j[1], std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), id) ||
      !finiteFloat(j[2]) || !finiteFloat(j[3]))
    return false;
  e.id = static_cast<int>(id);
  e.position = {j[2].get<float>(), j[3].get<float>()};
  return true;
}

json vec(Vector2 v) {
  return json::array({v.x, v.y});
}
json vec(Vector3 v) {
  return json::array({v.x, v.y, v.z});
}
// out needs room for n floats. The length must be exactly n, and a bad item stops the loop with
// the earlier ones already written.
bool readVec(const json& j, float* out, size_t n) {
  if (!j.is_array() || j.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (!finiteFloat(j[i])) return false;
    out[i] = j[i].get<float>();
  }
  return true;
}

// ---- the changes scripts make directly ----

struct Change {
  // Words after the command's name. The name itself is word 0, so the first argument is a[1].
  size_t args;
  void (*apply)(Runtime&, const std::vector<std::string>&);
};

// Null both when there is no advert screen and when it shows nothing, so the ad commands below
// then do nothing.
sdk::AdScreen* advertShown(Runtime& rt) {
  sdk::AdScreen* s = sdk::AdScreen::of(rt.engine());
  return s && s->showing() ? s : nullptr;
}

// Each does what its script command does, leaving out the frames the command runs after it (those are in
// the recording as frames) and doing nothing where the command failed.
const std::map<std::string, Change>& changes() {
  // The handlers index their words and call stoi and stof unguarded, and these throw on text that
  // is no number; checkChange has to have accepted the words.
  static const std::map<std::string, Change> table = {
      {"set-int", {2, [](Runtime& rt, const auto& a) { rt.settings().SetInt(a[1], std::stoi(a[2])); }}},
      {"set-float", {2, [](Runtime& rt, const auto& a) { rt.settings().SetFloat(a[1], std::stof(a[2])); }}},
      {"set-string", {2, [](Runtime& rt, const auto& a) { rt.settings().SetString(a[1], a[2]); }}},
      {"save", {0, [](Runtime& rt, const auto&) { rt.settings().Save(); }}},
      {"load-scene", {1, [](Runtime& rt, const auto& a) { rt.engine().loadScene(a[1]); }}},
      {"quit", {0, [](Runtime& rt, const auto&) { rt.engine().requestQuit(); }}},
      {"clock",
       {1,
        [](Runtime& rt, const auto& a) {
          // Moves the local time only and keeps the clock's present UTC offset.
          auto t = DateTime::parse(a[1]);
          if (ManualClock* c = rt.manualClock(); c && t) c->setLocal(*t, c->utcOffsetMinutes());
        }}},
      {"app-state",
       {1,
        [](Runtime& rt, const auto& a) {
          if (auto* admob = rt.engine().service<sdk::AdmobSdk>()) admob->notifyAppState(a[1] == "foreground");
        }}},
      {"ad-close",
       {0,
        [](Runtime& rt, const auto&) {
          if (auto* s = advertShown(rt)) s->close();
        }}},
      {"ad-skip",
       {0,
        [](Runtime& rt, const auto&) {
          if (auto* s = advertShown(rt)) s->skip();
        }}},
      {"ad-click",
       {0,
        [](Runtime& rt, const auto&) {
          if (auto* s = advertShown(rt)) s->click();
        }}},
      {"consent",
       {1,
        [](Runtime& rt, const auto& a) {
          auto* c = rt.engine().service<sdk::ConsentSdk>();
          if (!c || !c->formShowing()) return;
          if (a[1] == "accept")
            c->accept();
          else
            c->deny();
        }}},
  };
  return table;
}

// Tests the shape, then the command, then the number of words, and only then the words themselves,
// so out[1] and out[2] are read only where they exist. On an error, out may hold some of the
// words.
std::string checkChange(const json& j, std::vector<std::string>& out) {
  if (!j.is_array() || j.empty()) return "a change is a list of words";
  out.clear();
  for (const auto& w : j) {
    if (!w.is_string()) return "a change is a list of words";
    out.push_back(w.get<std::string>());
  }
  auto it = changes().find(out[0]);
  if (it == changes().end()) return "unknown change \"" + text::excerpt(out[0], 40) + "\"";
  // The list counts the name too: ["set-int", "coins", "5"] has three words for two arguments.
  if (out.size() != it->second.args + 1) return "\"" + out[0] + "\" has the wrong number of words";
  const std::string& w = out[0];
  if (w == "set-int") return Automation::checkInt(out[2]);
  if (w == "set-float") return Automation::checkFloat(out[2]);
  if (w == "clock" && !DateTime::parse(out[1]))
    return "\"" + text::excerpt(out[1], 40) + "\" is not a date and time";
  if ((w == "app-state" && out[1] != "foreground" && out[1] != "background") ||
      (w == "consent" && out[1] != "accept" && out[1] != "deny"))
    return "\"" + w + " " + text::excerpt(out[1], 40) + "\" is not a change";
  return "";
}

// Takes words checkChange has accepted; an unknown name would throw from at().
void applyChange(Runtime& rt, const std::vector<std::string>& change) {
  changes().at(change[0]).apply(rt, change);
}

}  // namespace replay_detail

using namespace replay_detail;

namespace {

bool live(GameObject* g) {
  return g->activeInHierarchy() && !g->destroyPending();
}

}  // namespace

// ---- run state ----

namespace {

// A static inside a function is built at its first use, so add works from a static initialiser in
// another source file, whatever order those run in.
std::vector<ReplayCheckpoint>& checkpoints() {
  static std::vector<ReplayCheckpoint> list;
  return list;
}

}  // namespace

// Game hashes are written into the same JSON object as the engine's parts, and after them, so a
// checkpoint called "store" would overwrite the store's hash. An empty hash function is refused
// because state calls it unasked.
bool ReplayCheckpoints::add(ReplayCheckpoint checkpoint) {
  static const std::set<std::string> engineParts = {"scene",        "world", "store", "events", "eventsHash",
                                                    "storeEntries", "f",     "check", "end",    "do"};
  if (checkpoint.name.empty() || !checkpoint.hash || engineParts.count(checkpoint.name)) return false;
  for (const ReplayCheckpoint& c : checkpoints())
    if (c.name == checkpoint.name) return false;
  checkpoints().push_back(std::move(checkpoint));
  return true;
}

const std::vector<ReplayCheckpoint>& ReplayCheckpoints::all() {
  return checkpoints();
}

// Sixteen digits, padded with zeros, and the terminator.
std::string Hasher::hex() const {
  char s[17];
  std::snprintf(s, sizeof s, "%016llx", static_cast<unsigned long long>(h_));
  return s;
}

// The key "events" carries the number of events and "eventsHash" their hash, though the member
// called events is the hash.
json RunState::json() const {
  nlohmann::json j = {
      {"scene", scene}, {"world", world}, {"store", store}, {"events", eventCount}, {"eventsHash", events}};
  for (const auto& [name, hash] : game) j[name] = hash;
  return j;
}

// A missing key reads as "" or 0 and so shows up as a difference later. Only checkpoints
// registered in this build are looked up; others in the line are passed over.
RunState RunState::read(const nlohmann::json& j) {
  RunState s;
  s.scene = j.value("scene", "");
  for (const ReplayCheckpoint& c : ReplayCheckpoints::all()) s.game[c.name] = j.value(c.name, "");
  s.world = j.value("world", "");
  s.store = j.value("store", "");
  s.events = j.value("eventsHash", "");
  s.eventCount = j.value("events", 0);
  return s;
}

std::string RunState::hashOf(const std::string& checkpoint) const {
  auto it = game.find(checkpoint);
  return it == game.end() ? "" : it->second;
}

// The scene comes first, since its name is hashed into the world too and a wrong scene would
// otherwise be told as moved objects. The game's checkpoints follow in the order they were added.
std::string RunState::difference(const RunState& now, const RunState& rec) {
  if (now.scene != rec.scene)
    return "the active scene is \"" + now.scene + "\", recorded \"" + rec.scene + "\"";
  for (const ReplayCheckpoint& c : ReplayCheckpoints::all())
    if (std::string a = now.hashOf(c.name), b = rec.hashOf(c.name); a != b)
      return c.differs + " (" + c.name + " " + a + ", recorded " + b + ")";
  if (now.eventCount != rec.eventCount)
    return std::to_string(now.eventCount) + " analytics events logged, recorded " +
           std::to_string(rec.eventCount);
  if (now.events != rec.events)
    return "the analytics events differ (" + now.events + ", recorded " + rec.events + ")";
  // The player looks for the opening words "the store" to put the differing entry in place of the
  // hashes, so the two must change together.
  if (now.store != rec.store) return "the store differs (" + now.store + ", recorded " + rec.store + ")";
  if (now.world != rec.world)
    return "the scene's objects stand elsewhere (" + now.world + ", recorded " + rec.world + ")";
  return "";
}

// Events before firstEvent are left out of both the count and the hash. The hashes depend on
// order, so objects must be visited in the same order in both runs.
RunState Recorder::state(Runtime& rt, int firstEvent) {
  RunState s;
  Engine& e = rt.engine();
  s.scene = e.activeScene().name;
  Hasher world;
  world.text(s.scene);
  e.forEachObject([&](GameObject* g) {
    if (!live(g)) return;
    const Transform& t = g->transform();
    world.text(g->path());
    world.vector(t.position());
    world.rotation(t.rotation());
  });
  s.world = world.hex();
  // Each checkpoint gets a hasher of its own, so a difference points to one part of the game.
  for (const ReplayCheckpoint& c : ReplayCheckpoints::all()) {
    Hasher h;
    c.hash(e, h);
    s.game[c.name] = h.hex();
  }
  Hasher store;
  store.text(text::jsonLine(storeEntries(rt.settings())));
  s.store = store.hex();
  Hasher events;
  auto list = rt.analytics().events();
  // The max keeps a negative firstEvent from becoming a huge index. With 10 events and firstEvent
  // 7, three are counted.
  for (size_t i = static_cast<size_t>(std::max(0, firstEvent)); i < list.size(); ++i) {
    const auto& ev = list[i];
    events.text(ev.name);
    // The time is hashed to the millisecond, so a replay matches only if its clock gives the same
    // times.
    events.number(ev.utcMillis);
    for (const auto& p : ev.params) {
      events.text(p.name);
      // Strings go in with their length, other values as their raw bytes, so an equal number held
      // in a type of another size changes the hash.
      std::visit(
          [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::string>)
              events.text(v);
            else
              events.bytes(&v, sizeof v);
          },
          p.value);
    }
    ++s.eventCount;
  }
  s.events = events.hex();
  return s;
}

// Asks the table that applyChange plays from, so a command counts as recorded exactly when it can
// be played back.
bool Replay::recordsCommand(const std::string& name) {
  return changes().count(name) != 0;
}

}  // namespace engine
