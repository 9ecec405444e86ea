#include "platform/automation/replay.h"

#include <elf.h>
#include <link.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <set>

#include "platform/automation/automation.h"
#include "platform/content/content.h"
#include "platform/content/registry.h"
#include "platform/core/context.h"
#include "platform/core/game_object.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/sdk/ad_profile.h"
#include "platform/sdk/ad_screen.h"
#include "platform/sdk/admob_sdk.h"
#include "platform/sdk/analytics_sdk.h"
#include "platform/sdk/consent_sdk.h"
#include "platform/services/clock.h"
#include "platform/services/log.h"
#include "platform/services/safe_file.h"
#include "platform/services/save_dir.h"
#include "platform/services/settings_store.h"
#include "platform/services/text.h"

namespace engine {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Everything a recording line holds is a few levels deep; deeper is damage, refused as it is parsed.
constexpr int kMaxLineDepth = 16;
constexpr int64_t kMaxInt = std::numeric_limits<int>::max();

// A whole number from lo to hi, written as one (2.0 is not).
bool wholeNumber(const json& j, int64_t lo, int64_t hi, int64_t& out) {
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
  if (wholeNumber(j[field], lo, hi, out)) return "";
  return std::string("\"") + field + "\" is not a whole number from " + std::to_string(lo) + " to " +
         std::to_string(hi) + " (it is " + text::excerpt(text::jsonLine(j[field]), 40) + ")";
}

// FNV-1a over the bytes of what is fed; floats by their bits, so a hash matches only an exact repeat.
class Hasher {
 public:
  void bytes(const void* data, size_t n) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h_ = (h_ ^ b[i]) * 1099511628211ull;
  }
  void text(const std::string& s) {
    number(static_cast<int64_t>(s.size()));
    bytes(s.data(), s.size());
  }
  void number(int64_t v) { bytes(&v, sizeof v); }
  void real(float v) { bytes(&v, sizeof v); }
  void vector(Vector3 v) { real(v.x), real(v.y), real(v.z); }
  void rotation(Quaternion q) { real(q.x), real(q.y), real(q.z), real(q.w); }
  // Large files go eight bytes a step.
  void file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buf(1 << 20);
    while (in) {
      in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
      size_t n = static_cast<size_t>(in.gcount()), i = 0;
      for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, buf.data() + i, 8);
        h_ = (h_ ^ w) * 1099511628211ull;
        h_ ^= h_ >> 29;
      }
      bytes(buf.data() + i, n - i);
    }
  }
  std::string hex() const {
    char s[17];
    std::snprintf(s, sizeof s, "%016llx", static_cast<unsigned long long>(h_));
    return s;
  }

 private:
  uint64_t h_ = 1469598103934665603ull;
};

bool live(GameObject* g) {
  return g->activeInHierarchy() && !g->destroyPending();
}

json storeEntries(const SettingsStore& store) {
  return Automation::storeEntries(store);
}

// Puts the recorded entries in place of whatever the store holds; false when an entry is malformed.
bool restoreStore(SettingsStore& store, const json& entries) {
  store.DeleteAll();
  for (const auto& e : entries) {
    if (!e.is_object() || !e.contains("key") || !e["key"].is_string() || !e.contains("value")) return false;
    const std::string key = e["key"].get<std::string>(), type = e.value("type", "");
    const json& v = e["value"];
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

// ---- input events as recorded: ["down", finger, x, y], ["key-down", "space"]... ----

using Kind = InputState::Kind;
const std::map<Kind, std::string> kEventNames = {
    {Kind::FingerDown, "down"},     {Kind::FingerMove, "move"},      {Kind::FingerUp, "up"},
    {Kind::FingerCancel, "cancel"}, {Kind::MouseDown, "mouse-down"}, {Kind::MouseUp, "mouse-up"},
    {Kind::KeyDown, "key-down"},    {Kind::KeyUp, "key-up"}};

bool isKeyEvent(Kind k) {
  return k == Kind::KeyDown || k == Kind::KeyUp;
}

json eventJson(const InputState::RawEvent& e) {
  if (isKeyEvent(e.kind)) return json::array({kEventNames.at(e.kind), e.key});
  return json::array({kEventNames.at(e.kind), e.id, e.position.x, e.position.y});
}

// A number a float holds, not infinite.
bool finiteFloat(const json& j) {
  return j.is_number() && std::isfinite(j.get<float>());
}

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
  size_t args;
  void (*apply)(Runtime&, const std::vector<std::string>&);
};

sdk::AdScreen* advertShown(Runtime& rt) {
  sdk::AdScreen* s = sdk::AdScreen::of(rt.engine());
  return s && s->showing() ? s : nullptr;
}

// Each does what its script command does, leaving out the frames the command runs after it (those are in
// the recording as frames) and doing nothing where the command failed.
const std::map<std::string, Change>& changes() {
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

std::string checkChange(const json& j, std::vector<std::string>& out) {
  if (!j.is_array() || j.empty()) return "a change is a list of words";
  out.clear();
  for (const auto& w : j) {
    if (!w.is_string()) return "a change is a list of words";
    out.push_back(w.get<std::string>());
  }
  auto it = changes().find(out[0]);
  if (it == changes().end()) return "unknown change \"" + text::excerpt(out[0], 40) + "\"";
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

// Store entries as recorded: {"key", "type": int|float|string, "value"} each.
bool entriesAreSound(const json& entries) {
  if (!entries.is_array()) return false;
  for (const auto& e : entries) {
    if (!e.is_object() || !e.contains("key") || !e["key"].is_string() || !e.contains("value")) return false;
    const json& v = e["value"];
    std::string type = e.contains("type") && e["type"].is_string() ? e["type"].get<std::string>() : "";
    int64_t n;
    if (!((type == "int" && wholeNumber(v, std::numeric_limits<int>::min(), kMaxInt, n)) ||
          (type == "float" && v.is_number()) || (type == "string" && v.is_string())))
      return false;
  }
  return true;
}

// A checkpoint's or the end's hashes are words, its event count a whole number; "" or what is wrong.
std::string stateIsSound(const json& j) {
  for (const char* k : {"scene", "cars", "world", "store", "eventsHash"})
    if (!j.contains(k) || !j[k].is_string()) return std::string("no \"") + k + "\" word";
  int64_t n;
  if (!j.contains("events")) return "no \"events\"";
  return readWhole(j, "events", 0, kMaxInt, n);
}

void applyChange(Runtime& rt, const std::vector<std::string>& change) {
  changes().at(change[0]).apply(rt, change);
}

// ---- the build a recording came from ----

std::string physicsSettings(Engine& e) {
  Vector3 g = Physics::gravity();
  char s[160];
  std::snprintf(s, sizeof s, "fixed %.9g max %.9g gravity %.9g %.9g %.9g", e.fixedDeltaTime,
                e.maximumDeltaTime, g.x, g.y, g.z);
  return s;
}

std::string contentHash(const fs::path& root) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file(ec)) files.push_back(it->path());
  std::sort(files.begin(), files.end());
  Hasher h;
  for (const auto& f : files) {
    h.text(fs::relative(f, root, ec).generic_string());
    h.file(f);
  }
  return h.hex();
}

// The linker's build id of the program, which changes with its every byte; the file's hash where there is
// none.
std::string binaryId(const fs::path& executable) {
  std::string id;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        // The first object reported is the program itself.
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          if (ph.p_type != PT_NOTE) continue;
          const char* p = reinterpret_cast<const char*>(info->dlpi_addr + ph.p_vaddr);
          const char* end = p + ph.p_memsz;
          while (p + sizeof(ElfW(Nhdr)) <= end) {
            const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(p);
            const char* name = p + sizeof(ElfW(Nhdr));
            const auto* desc = reinterpret_cast<const unsigned char*>(name + ((note->n_namesz + 3) & ~3u));
            if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
              std::string& hex = *static_cast<std::string*>(out);
              char b[3];
              for (unsigned k = 0; k < note->n_descsz; ++k) {
                std::snprintf(b, sizeof b, "%02x", desc[k]);
                hex += b;
              }
              return 1;
            }
            p = reinterpret_cast<const char*>(desc) + ((note->n_descsz + 3) & ~3u);
          }
        }
        return 1;
      },
      &id);
  if (!id.empty()) return "build-id " + id;
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  Hasher h;
  h.file(ec ? executable : self);
  return h.hex();
}

// What differs between the build that recorded and this one, as "the binary differs, ..."; empty if none.
std::string buildDifference(const json& recorded, const json& now) {
  static const std::vector<std::pair<std::string, std::string>> parts = {
      {"binary", "the program differs"},
      {"content", "the content differs"},
      {"physics", "the physics settings differ"},
      {"seed", "the advert draws' seed differs"}};
  std::string out;
  for (const auto& [key, what] : parts) {
    json r = recorded.is_object() && recorded.contains(key) ? recorded[key] : json();
    if (r != now[key])
      out += (out.empty() ? "" : "; ") + what + " (recorded " +
             (r.is_null() ? "?" : text::excerpt(text::jsonLine(r), 80)) + ", this build " + now[key].dump() +
             ")";
  }
  return out;
}

std::string clockText(const Clock& clock) {
  return clock.localNow().toString("yyyy-MM-ddTHH:mm:ss.fff");
}

int utcOffsetOf(Runtime& rt) {
  if (ManualClock* c = rt.manualClock()) return c->utcOffsetMinutes();
  int64_t local = rt.clock().localNow().millisSinceEpoch(), utc = rt.clock().utcMillis();
  return static_cast<int>(std::llround(static_cast<double>(local - utc) / 60000.0));
}

}  // namespace

// ---- run state ----

json RunState::json() const {
  return {{"scene", scene}, {"cars", cars},         {"world", world},
          {"store", store}, {"events", eventCount}, {"eventsHash", events}};
}

RunState RunState::read(const nlohmann::json& j) {
  RunState s;
  s.scene = j.value("scene", "");
  s.cars = j.value("cars", "");
  s.world = j.value("world", "");
  s.store = j.value("store", "");
  s.events = j.value("eventsHash", "");
  s.eventCount = j.value("events", 0);
  return s;
}

std::string RunState::difference(const RunState& now, const RunState& rec) {
  if (now.scene != rec.scene)
    return "the active scene is \"" + now.scene + "\", recorded \"" + rec.scene + "\"";
  if (now.cars != rec.cars)
    return "the cars stand elsewhere (car transforms " + now.cars + ", recorded " + rec.cars + ")";
  if (now.eventCount != rec.eventCount)
    return std::to_string(now.eventCount) + " analytics events logged, recorded " +
           std::to_string(rec.eventCount);
  if (now.events != rec.events)
    return "the analytics events differ (" + now.events + ", recorded " + rec.events + ")";
  if (now.store != rec.store) return "the store differs (" + now.store + ", recorded " + rec.store + ")";
  if (now.world != rec.world)
    return "the scene's objects stand elsewhere (" + now.world + ", recorded " + rec.world + ")";
  return "";
}

RunState Recorder::state(Runtime& rt, int firstEvent) {
  RunState s;
  Engine& e = rt.engine();
  s.scene = e.activeScene().name;
  Hasher cars, world;
  world.text(s.scene);
  e.forEachObject([&](GameObject* g) {
    if (!live(g)) return;
    const Transform& t = g->transform();
    std::string path = g->path();
    world.text(path);
    world.vector(t.position());
    world.rotation(t.rotation());
    if (findComponent(*g, "Classic_Car")) {
      cars.text(path);
      cars.vector(t.position());
      cars.rotation(t.rotation());
    }
  });
  s.cars = cars.hex();
  s.world = world.hex();
  Hasher store;
  store.text(text::jsonLine(storeEntries(rt.settings())));
  s.store = store.hex();
  Hasher events;
  auto list = rt.analytics().events();
  for (size_t i = static_cast<size_t>(std::max(0, firstEvent)); i < list.size(); ++i) {
    const auto& ev = list[i];
    events.text(ev.name);
    events.number(ev.utcMillis);
    for (const auto& p : ev.params) {
      events.text(p.name);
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

// ---- recording ----

json Recorder::fingerprint(Runtime& rt) {
  return {{"binary", binaryId(rt.options().executable)},
          {"content", contentHash(rt.engine().assets().root())},
          {"physics", physicsSettings(rt.engine())},
          {"seed", sdk::AdProfile::kSeedBase}};
}

Recorder::Recorder(Runtime& runtime, fs::path file) : runtime_(runtime), file_(std::move(file)) {}

namespace {

// The path as the file system resolves it, links and all; the absolute path where it cannot.
fs::path resolved(const fs::path& p) {
  std::error_code ec;
  fs::path r = fs::weakly_canonical(fs::absolute(p, ec), ec);
  return ec ? fs::absolute(p, ec).lexically_normal() : r;
}

bool inside(const fs::path& file, const fs::path& folder) {
  const fs::path f = resolved(file);
  fs::path d = resolved(folder);
  if (!d.has_filename()) d = d.parent_path();  // "save/" names the folder too
  auto b = f.begin();
  for (const auto& part : d) {
    if (b == f.end() || *b != part) return false;
    ++b;
  }
  return true;
}

// Why `file` may not be written over with a recording, or "".
std::string refuseRecordingOver(const fs::path& file, const fs::path& saveDir) {
  if (inside(file, saveDir))
    return text::escapeControl(file.string()) + " is inside the save folder " +
           text::escapeControl(saveDir.string()) + "; a recording goes elsewhere";
  std::error_code ec;
  fs::file_status st = fs::status(file, ec);
  if (st.type() == fs::file_type::not_found) return "";
  if (st.type() != fs::file_type::regular) return text::escapeControl(file.string()) + " is not a file";
  if (fs::file_size(file, ec) == 0 && !ec) return "";
  if (!Replay::isRecording(file))
    return text::escapeControl(file.string()) +
           " exists and is not a recording; --record writes over recordings only";
  return "";
}

}  // namespace

std::unique_ptr<Recorder> Recorder::open(Runtime& rt, const fs::path& file, std::string& error) {
  if (error = refuseRecordingOver(file, rt.saveDir()); !error.empty()) return nullptr;
  std::unique_ptr<Recorder> r(new Recorder(rt, file));
  r->out_.open(file, std::ios::trunc);
  if (!r->out_) {
    error = "cannot write " + file.string();
    return nullptr;
  }
  const RuntimeOptions& o = rt.options();
  ScreenState& screen = rt.engine().context().screen;
  r->screenWidth_ = screen.width, r->screenHeight_ = screen.height;
  r->frameDt_ = o.frameDt;
  r->firstEvent_ = static_cast<int>(rt.analytics().events().size());
  r->lastStore_ = state(rt, r->firstEvent_).store;
  json consent;
  if (folderFileProblem(rt.saveDir() / "consent.json").empty())  // a pipe made since start is not waited on
    if (std::ifstream in(rt.saveDir() / "consent.json"); in)
      consent = std::string(std::istreambuf_iterator<char>(in), {});
  r->write({{"replay", kFormat},
            {"build", fingerprint(rt)},
            {"seed", sdk::AdProfile::kSeedBase},
            {"clock", clockText(rt.clock())},
            {"utcOffset", utcOffsetOf(rt)},
            {"ads", rt.adProfile().text()},
            {"analytics", o.analyticsStatus},
            {"frameDt", o.frameDt},
            {"phone", o.posePhone},
            {"scene", o.startScene ? json(*o.startScene) : json()},
            {"window", !o.headless},
            {"screen", json::array({screen.width, screen.height})},
            {"safeArea", json::array({screen.safeLeft, screen.safeTop, screen.safeRight, screen.safeBottom})},
            {"store", storeEntries(rt.settings())},
            {"consent", consent},
            {"events", r->firstEvent_}});
  rt.setWatcher(r.get());
  return r;
}

Recorder::~Recorder() {
  if (runtime_.watcher() == this) runtime_.setWatcher(nullptr);
}

void Recorder::write(const json& line) {
  out_ << text::jsonLine(line) << "\n";
}

void Recorder::note(const std::vector<std::string>& change) {
  notes_.push_back(change);
}

void Recorder::beforeFrame(double& dt) {
  Engine& e = runtime_.engine();
  json f = {{"f", e.frameCount() + 1}};
  if (dt != frameDt_) f["dt"] = dt;
  if (!notes_.empty()) f["do"] = std::exchange(notes_, {});
  const InputState& in = e.context().input.raw;
  const InputState::Polled& was = in.polled();
  const auto& pending = in.pending();
  json events = json::array();
  for (size_t i = std::min(was.carried, pending.size()); i < pending.size(); ++i)
    events.push_back(eventJson(pending[i]));
  if (!events.empty()) f["in"] = events;
  if (in.acceleration != was.acceleration) f["tilt"] = vec(in.acceleration);
  if (in.mousePosition != was.mousePosition) f["mouse"] = vec(in.mousePosition);
  if (in.mousePresent != was.mousePresent) f["mousePresent"] = in.mousePresent;
  if (in.mouseFinger != was.mouseFinger) f["mouseFinger"] = in.mouseFinger;
  if (in.scrollDelta != 0) f["scroll"] = in.scrollDelta;
  const ScreenState& screen = e.context().screen;
  if (screen.width != screenWidth_ || screen.height != screenHeight_)
    f["screen"] = json::array({screen.width, screen.height});
  if (f.size() > 1) write(f);
}

void Recorder::afterFrame() {
  Engine& e = runtime_.engine();
  screenWidth_ = e.context().screen.width, screenHeight_ = e.context().screen.height;
  if (e.frameCount() % kCheckEvery != 0) return;
  json check = state(runtime_, firstEvent_).json();
  check["check"] = e.frameCount();
  // The entries go along whenever the store changed, so a replay can name the key that came out otherwise.
  if (check["store"] != lastStore_) check["storeEntries"] = storeEntries(runtime_.settings());
  lastStore_ = check["store"].get<std::string>();
  write(check);
}

bool Recorder::finish(std::ostream& err) {
  if (finished_) return true;
  finished_ = true;
  if (runtime_.watcher() == this) runtime_.setWatcher(nullptr);
  json end = state(runtime_, firstEvent_).json();
  end["end"] = runtime_.engine().frameCount();
  if (!notes_.empty()) end["do"] = std::exchange(notes_, {});
  end["storeEntries"] = storeEntries(runtime_.settings());
  write(end);
  out_.close();
  if (out_) return true;
  err << "barricade: cannot write the recording " << file_.string() << "\n";
  return false;
}

// ---- replay ----

namespace {

bool screenSize(const float* v) {
  return v[0] >= 1 && v[1] >= 1 && v[0] <= 16384 && v[1] <= 16384 && v[0] == std::floor(v[0]) &&
         v[1] == std::floor(v[1]);
}

// An event that puts a finger down or lifts it.
bool fingerEvent(Kind k) {
  return k == Kind::FingerDown || k == Kind::FingerUp || k == Kind::FingerCancel;
}

}  // namespace

std::optional<Recording> Replay::read(std::string_view text, std::string& error) {
  Recording r;
  int number = 0;
  int64_t last = 0, lastFrame = kMaxInt;
  std::set<int> down;  // the fingers down as the frames so far leave them
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(number) + ": " + what;
    return std::nullopt;
  };
  auto wrongKind = [&](const char* field) {
    return fail(std::string("\"") + field + "\" is of the wrong kind");
  };
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    std::string_view line = text.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
    at = nl == std::string_view::npos ? text.size() : nl + 1;
    ++number;
    if (line.empty()) continue;
    std::string why;
    std::optional<json> parsed = text::parseJson(line, why, kMaxLineDepth);
    if (!parsed) return fail("not a JSON object (a damaged recording?): " + why);
    json& j = *parsed;
    if (!j.is_object()) return fail("not a JSON object (a damaged recording?)");
    if (number == 1) {
      if (!j.contains("replay")) return fail("not a recording (no \"replay\" header)");
      if (j["replay"] != Recorder::kFormat)
        return fail("a recording in format " + text::excerpt(text::jsonLine(j["replay"]), 40) +
                    "; this build reads format " + std::to_string(Recorder::kFormat));
      // The header's values, checked before any frame is read.
      const json& h = j;
      if (!h.contains("frameDt") || !h["frameDt"].is_number() || !(h["frameDt"].get<double>() >= 0.0001) ||
          h["frameDt"].get<double>() > 1)
        return fail("no frame step from 0.0001 to 1 (\"frameDt\")");
      if (!h.contains("clock") || !h["clock"].is_string() || !DateTime::parse(h["clock"].get<std::string>()))
        return fail("no start clock (\"clock\")");
      std::string adsError;
      if (!h.contains("ads") || !h["ads"].is_string() ||
          !sdk::AdProfile::parse(h["ads"].get<std::string>(), adsError))
        return fail("no advert profile (\"ads\")" + (adsError.empty() ? "" : ": " + adsError));
      if (!h.contains("analytics") || !h["analytics"].is_string() ||
          !sdk::parseStatus(h["analytics"].get<std::string>()))
        return fail("no analytics status (\"analytics\")");
      if (!h.contains("store") || !entriesAreSound(h["store"]))
        return fail("no store, or an entry that is not one (\"store\")");
      for (const char* flag : {"phone", "window"})
        if (h.contains(flag) && !h[flag].is_boolean())
          return fail(std::string("\"") + flag + "\" is not true or false");
      int64_t n;
      if (h.contains("utcOffset"))
        if (std::string e = readWhole(h, "utcOffset", -24 * 60, 24 * 60, n); !e.empty()) return fail(e);
      if (h.contains("events"))
        if (std::string e = readWhole(h, "events", 0, kMaxInt, n); !e.empty()) return fail(e);
      if (h.contains("scene") && !h["scene"].is_null() && !h["scene"].is_string())
        return fail("a start scene that is not a name (\"scene\")");
      if (h.contains("consent") && !h["consent"].is_null() && !h["consent"].is_string())
        return wrongKind("consent");
      float screen[2];
      if (!h.contains("screen") || !readVec(h["screen"], screen, 2) || !screenSize(screen))
        return fail("no screen size (\"screen\")");
      float insets[4];
      if (h.contains("safeArea") &&
          (!readVec(h["safeArea"], insets, 4) ||
           std::any_of(insets, insets + 4, [](float v) { return v < 0 || v > 8192 || v != std::floor(v); })))
        return fail("a safe area that is not four pixel counts from 0 to 8192 (\"safeArea\")");
      // The last frame a week of the recorded step reaches.
      lastFrame = std::min<int64_t>(
          kMaxInt - 1, static_cast<int64_t>((Automation::kMaxSeconds + 1) / h["frameDt"].get<double>()));
      r.header = std::move(j);
      continue;
    }
    if (!r.end.is_null()) return fail("more after the end line");
    const char* kinds[] = {"f", "check", "end"};
    const char* kind = nullptr;
    for (const char* k : kinds)
      if (j.contains(k)) kind = k;
    if (!kind) return fail("neither a frame, a checkpoint nor the end");
    int64_t f64;
    if (std::string e = readWhole(j, kind, 0, lastFrame, f64); !e.empty())
      return fail(e + " (the last frame a week of the recorded step reaches)");
    const int f = static_cast<int>(f64);
    if (f < last) return fail("frame " + std::to_string(f) + " comes after frame " + std::to_string(last));
    last = f;
    if (j.contains("do") && !j["do"].is_array()) return fail("\"do\" is not a list");
    std::vector<std::string> words;
    if (j.contains("do"))
      for (const auto& c : j["do"])
        if (std::string e = checkChange(c, words); !e.empty()) return fail("\"do\": " + e);
    if (std::string(kind) == "f") {
      if (r.frames.count(f)) return fail("frame " + std::to_string(f) + " twice");
      if (j.contains("in") && !j["in"].is_array()) return fail("\"in\" is not a list");
      InputState::RawEvent ev;
      if (j.contains("in"))
        for (const auto& e : j["in"]) {
          if (!readEvent(e, ev))
            return fail("\"in\": an input event that is not one: " + text::excerpt(text::jsonLine(e), 60));
          if (!fingerEvent(ev.kind)) continue;
          if (ev.kind != Kind::FingerDown) {
            down.erase(ev.id);
          } else if (down.insert(ev.id).second && down.size() > InputState::kFingerRoom) {
            return fail("\"in\": more than " + std::to_string(InputState::kFingerRoom) +
                        " fingers down at once (the most the input takes)");
          }
        }
      float v[3] = {1, 1, 1};
      if (j.contains("screen") && (!readVec(j["screen"], v, 2) || !screenSize(v))) return wrongKind("screen");
      if (j.contains("tilt") && !readVec(j["tilt"], v, 3)) return wrongKind("tilt");
      if (j.contains("mouse") && !readVec(j["mouse"], v, 2)) return wrongKind("mouse");
      if (j.contains("dt") &&
          !(j["dt"].is_number() && j["dt"].get<double>() >= 0 && j["dt"].get<double>() <= 1))
        return fail("\"dt\" is not a frame step from 0 to 1");
      if (j.contains("scroll") && !(j["scroll"].is_number() && std::isfinite(j["scroll"].get<float>())))
        return wrongKind("scroll");
      if (j.contains("mousePresent") && !j["mousePresent"].is_boolean()) return wrongKind("mousePresent");
      int64_t n;
      if (j.contains("mouseFinger"))
        if (std::string e = readWhole(j, "mouseFinger", -1, kMaxInt, n); !e.empty()) return fail(e);
      r.frames[f] = std::move(j);
      continue;
    }
    if (std::string e = stateIsSound(j); !e.empty())
      return fail(std::string(kind == std::string("check") ? "a checkpoint" : "an end line") +
                  " that is not one: " + e);
    if (std::string(kind) == "check") {
      if (j.contains("storeEntries") && !entriesAreSound(j["storeEntries"]))
        return fail("a checkpoint that is not one: \"storeEntries\" holds an entry that is not one");
      r.checks[f] = std::move(j);
    } else {
      if (!j.contains("storeEntries") || !entriesAreSound(j["storeEntries"]))
        return fail("an end line that is not one: no \"storeEntries\", or an entry that is not one");
      r.end = std::move(j);
    }
  }
  if (number == 0) {
    error = "empty";
    return std::nullopt;
  }
  if (r.end.is_null()) return fail("the recording stops without its end line (cut short?)");
  return r;
}

namespace {

bool readRecording(const fs::path& file, Recording& r, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot read it";
    return false;
  }
  std::string text(std::istreambuf_iterator<char>(in), {});
  if (in.bad()) {
    error = "cannot read it";
    return false;
  }
  std::optional<Recording> read = Replay::read(text, error);
  if (!read) return false;
  r = std::move(*read);
  return true;
}

// The first entry that differs from the recorded store: "the store's coins is 120, recorded 150".
std::string storeDifference(const json& now, const json& recorded) {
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
  Player(Runtime& rt, const Recording& rec) : rt_(rt), rec_(rec), store_(rec.header["store"]) {}

  void beforeFrame(double& dt) override {
    Engine& e = rt_.engine();
    auto it = rec_.frames.find(e.frameCount() + 1);
    if (it == rec_.frames.end()) return;
    const json& f = it->second;
    if (f.contains("dt")) dt = f["dt"].get<double>();
    std::vector<std::string> words;
    for (const auto& c : f.value("do", json::array())) {
      checkChange(c, words);
      applyChange(rt_, words);
    }
    InputState& in = e.context().input.raw;
    InputState::RawEvent ev;
    for (const auto& j : f.value("in", json::array()))
      if (readEvent(j, ev)) in.add(ev);
    float v[3];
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
    if (!diverged_.empty()) return;
    int frame = rt_.engine().frameCount();
    auto it = rec_.checks.find(frame);
    if (it == rec_.checks.end()) return;
    const json& check = it->second;
    RunState now = Recorder::state(rt_, 0), was = RunState::read(check);
    const json& recordedStore = check.contains("storeEntries") ? check["storeEntries"] : store_;
    std::string d = RunState::difference(now, was);
    if (now.store != was.store && d.rfind("the store", 0) == 0)
      if (std::string key = storeDifference(storeEntries(rt_.settings()), recordedStore); !key.empty())
        d = key;
    if (check.contains("storeEntries")) store_ = check["storeEntries"];
    if (d.empty()) {
      matched_ = frame;
      return;
    }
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
    std::string base = (fs::temp_directory_path(ec) / "barricade-replay-XXXXXX").string();
    if (char* made = ::mkdtemp(base.data())) path_ = made;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace

bool Replay::check(const fs::path& file, std::string& error) {
  Recording rec;
  return readRecording(file, rec, error);
}

bool Replay::isRecording(const fs::path& file) {
  constexpr size_t kMaxHeader = size_t{64} << 20;  // a header holds the whole store
  std::ifstream in(file, std::ios::binary);
  std::string first;
  char buf[1 << 16];
  while (in && first.size() < kMaxHeader) {
    in.read(buf, sizeof buf);
    std::string_view got(buf, static_cast<size_t>(in.gcount()));
    if (size_t nl = got.find('\n'); nl != std::string_view::npos) {
      first.append(got.substr(0, nl));
      break;
    }
    first.append(got);
  }
  std::string error;
  std::optional<json> header = text::parseJson(first, error, kMaxLineDepth);
  return header && header->is_object() && header->contains("replay") &&
         (*header)["replay"].is_number_integer();
}

bool Replay::recordsCommand(const std::string& name) {
  return changes().count(name) != 0;
}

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
  if (h.contains("consent") && h["consent"].is_string())
    std::ofstream(*options.saveDir / "consent.json") << h["consent"].get<std::string>();

  Runtime rt(options);
  Engine& engine = rt.engine();
  if (std::string d = buildDifference(h["build"], Recorder::fingerprint(rt)); !d.empty())
    err << "barricade: " << file.string() << " was recorded by another build: " << d
        << "; replaying it all the same, the checkpoints will tell\n";
  if (options.startScene && engine.sceneIndexOf(*options.startScene) < 0) {
    err << "barricade: --replay: the recording starts in scene \"" << text::excerpt(*options.startScene)
        << "\", which this build does not have\n";
    return 1;
  }
  if (ManualClock* c = rt.manualClock())
    c->setLocal(*DateTime::parse(h["clock"].get<std::string>()), h.value("utcOffset", 0));
  if (!restoreStore(rt.settings(), h["store"])) {
    err << "barricade: --replay " << file.string() << ": line 1: a store entry that is not one\n";
    return 2;
  }
  rt.settings().Save();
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
  struct Unwatch {
    Runtime& rt;
    ~Unwatch() { rt.setWatcher(nullptr); }
  } unwatch{rt};
  if (!rt.start()) {
    err << "barricade: --replay: the game could not start: " << engine.lastLoadError() << "\n";
    return 1;
  }
  const int last = rec.end["end"].get<int>();
  while (player.diverged().empty() && engine.frameCount() < last && !engine.quitRequested()) rt.frame();
  std::string diverged = player.diverged();
  if (diverged.empty() && engine.frameCount() < last)
    diverged = "replay diverged at frame " + std::to_string(engine.frameCount()) +
               ": the game quit there, recorded it ran to frame " + std::to_string(last);
  if (diverged.empty() && engine.frameCount() > last)
    diverged = "replay diverged at frame " + std::to_string(last) + ": the run had started further on";
  if (diverged.empty()) {
    std::vector<std::string> words;
    for (const auto& c : rec.end.value("do", json::array())) {
      checkChange(c, words);
      applyChange(rt, words);
    }
    RunState now = Recorder::state(rt, 0), was = RunState::read(rec.end);
    std::string d = storeDifference(storeEntries(rt.settings()), rec.end["storeEntries"]);
    if (d.empty()) d = RunState::difference(now, was);
    if (!d.empty()) diverged = "replay diverged at frame " + std::to_string(last) + " (the end): " + d;
  }
  if (!diverged.empty()) {
    err << "barricade: " << diverged << "\n";
    return 1;
  }
  RunState now = Recorder::state(rt, 0);
  out << "replay: " << last << " frames as recorded (scene " << now.scene << ", cars " << now.cars
      << ", store " << now.store << ", " << now.eventCount << " analytics events " << now.events << ")\n";
  return 0;
}

}  // namespace engine
