/*
 * Writes a run to a file as it happens, one JSON object a line, in the form the replay reader
 * accepts. Opening checks the target, writes the header with the starting state and then hooks the
 * recorder in as the runtime's watcher. From there each frame is compared with what was last
 * polled and only differences are written, with a state checkpoint after every kCheckEvery frames.
 * Finishing unhooks it and writes the end line, without which the reader refuses the recording.
 */
#include <algorithm>
#include <cmath>
#include <fstream>
#include <ostream>

#include "platform/automation/replay.h"
#include "platform/automation/replay_internal.h"
#include "platform/core/context.h"
#include "platform/sdk/ad_profile.h"
#include "platform/sdk/analytics_sdk.h"
#include "platform/services/clock.h"
#include "platform/services/safe_file.h"
#include "platform/services/text.h"

namespace engine {

using namespace replay_detail;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

std::string clockText(const Clock& clock) {
  return clock.localNow().toString("yyyy-MM-ddTHH:mm:ss.fff");
}

// The two clock reads happen moments apart, so the difference is rounded to a whole minute:
// 7199998 ms gives 119.99997 and so 120.
int utcOffsetOf(Runtime& rt) {
  if (ManualClock* c = rt.manualClock()) return c->utcOffsetMinutes();
  int64_t local = rt.clock().localNow().millisSinceEpoch(), utc = rt.clock().utcMillis();
  return static_cast<int>(std::llround(static_cast<double>(local - utc) / 60000.0));
}

// The path as the file system resolves it, links and all; the absolute path where it cannot.
fs::path resolved(const fs::path& p) {
  std::error_code ec;
  fs::path r = fs::weakly_canonical(fs::absolute(p, ec), ec);
  return ec ? fs::absolute(p, ec).lexically_normal() : r;
}

// Compares whole path parts, not text, so /data/save2/a is not inside /data/save. The folder
// itself counts as inside.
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
  // Comes first so that even a file that does not exist yet is refused in the save folder.
  if (inside(file, saveDir))
    return text::escapeControl(file.string()) + " is inside the save folder " +
           text::escapeControl(saveDir.string()) + "; a recording goes elsewhere";
  std::error_code ec;
  fs::file_status st = fs::status(file, ec);
  if (st.type() == fs::file_type::not_found) return "";
  if (st.type() != fs::file_type::regular) return text::escapeControl(file.string()) + " is not a file";
  // An empty file has nothing to lose. If the size cannot be read, ec is set and the content test
  // below decides.
  if (fs::file_size(file, ec) == 0 && !ec) return "";
  if (!Replay::isRecording(file))
    return text::escapeControl(file.string()) +
           " exists and is not a recording; --record writes over recordings only";
  return "";
}

}  // namespace

Recorder::Recorder(Runtime& runtime, fs::path file) : runtime_(runtime), file_(std::move(file)) {}

// Returns null with error set on failure. The runtime must outlive the recorder, which keeps a
// reference to it and uses it in its destructor.
std::unique_ptr<Recorder> Recorder::open(Runtime& rt, const fs::path& file, std::string& error) {
  if (error = refuseRecordingOver(file, rt.saveDir()); !error.empty()) return nullptr;
  std::unique_ptr<Recorder> r(new Recorder(rt, file));
  // Truncates the file, so the refusal test has to come before it.
  r->out_.open(file, std::ios::trunc);
  if (!r->out_) {
    error = "cannot write " + file.string();
    return nullptr;
  }
  const RuntimeOptions& o = rt.options();
  ScreenState& screen = rt.engine().context().screen;
  r->screenWidth_ = screen.width, r->screenHeight_ = screen.height;
  r->frameDt_ = o.frameDt;
  // Events logged before this point are left to the header's count; the checkpoints are taken from
  // this index on.
  r->firstEvent_ = static_cast<int>(rt.analytics().events().size());
  // The starting hash, so the first checkpoint lists the store only if it has changed since the
  // header.
  r->lastStore_ = state(rt, r->firstEvent_).store;
  // Stays null, and is written as null, when there is no consent file to read. Otherwise the
  // file's text goes in unparsed.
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
  // Hooked in only after the header is written, so no frame line can come before it.
  rt.setWatcher(r.get());
  return r;
}

// Writes no end line; a recorder destroyed without finish() leaves a recording that reads as cut
// short. Another watcher set meanwhile is left in place.
Recorder::~Recorder() {
  if (runtime_.watcher() == this) runtime_.setWatcher(nullptr);
}

void Recorder::write(const json& line) {
  out_ << text::jsonLine(line) << "\n";
}

// Kept until the next frame line, or the end line if no frame follows.
void Recorder::note(const std::vector<std::string>& change) {
  notes_.push_back(change);
}

void Recorder::beforeFrame(double& dt) {
  Engine& e = runtime_.engine();
  // The frame has not been counted yet: with 119 done, this line is for frame 120, the number
  // afterFrame will then see.
  json f = {{"f", e.frameCount() + 1}};
  if (dt != frameDt_) f["dt"] = dt;
  if (!notes_.empty()) f["do"] = std::exchange(notes_, {});
  const InputState& in = e.context().input().raw;
  const InputState::Polled& was = in.polled();
  const auto& pending = in.pending();
  json events = json::array();
  // The first was.carried events were left over from the last poll and are already in an earlier
  // line. The min keeps the start in range if the list is now shorter.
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
  // Size 1 means only the frame number, so a frame where nothing changed leaves no line.
  if (f.size() > 1) write(f);
}

void Recorder::afterFrame() {
  Engine& e = runtime_.engine();
  // Taken after every frame, ahead of the early return, so beforeFrame sees only size changes made
  // between frames.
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
  // Unhooked first, so no frame line can follow the end line.
  if (runtime_.watcher() == this) runtime_.setWatcher(nullptr);
  json end = state(runtime_, firstEvent_).json();
  end["end"] = runtime_.engine().frameCount();
  if (!notes_.empty()) end["do"] = std::exchange(notes_, {});
  end["storeEntries"] = storeEntries(runtime_.settings());
  write(end);
  // Closing flushes what is still buffered, so a full disk shows up in the test below, as does any
  // earlier failed write.
  out_.close();
  if (out_) return true;
  err << "barricade: cannot write the recording " << file_.string() << "\n";
  return false;
}

}  // namespace engine
