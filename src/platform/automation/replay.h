#pragma once
// Recording a run and playing it back. `--record FILE` writes, as JSON lines:
//   a header     {"replay": 1, "build": {...}, "seed", "clock", "utcOffset", "ads", "analytics", "frameDt",
//                 "phone", "scene", "window", "screen", "store": [...], "consent", "events"}
//   frames       {"f": F, "dt"?, "do"?: [[change...]], "in"?: [[event...]], "tilt"?, "mouse"?,
//                 "mousePresent"?, "mouseFinger"?, "scroll"?, "screen"?}   only the frames something fed
//   checkpoints  {"check": F, "scene", "world", "store", "events", "storeEntries"?, the game's own ("cars")}
//                every kCheckEvery frames; the store's entries whenever they changed
//   the end      {"end": F, "do"?, "scene", "world", "store", "events", "storeEntries", the game's own}
// A frame line holds what was fed in before frame F ran: the raw input events queued since the last poll
// (from the player, a script or the autopilot alike), the sensor and pointer values that changed, and the
// changes a script made directly (store writes, scene loads, clock, adverts, consent, app state, quit).
// `--replay FILE` starts a fresh headless run from the header (in an empty save folder), feeds the frames
// back and compares every checkpoint and the end: a difference stops it with "replay diverged at frame F:
// ..." and status 1. A file from another build is said so up front and then checked all the same.
#include <filesystem>
#include <fstream>
#include <iosfwd>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/runtime.h"

namespace engine {

// What a run looks like at one frame, as hashes; `describe` says what differs.
struct RunState {
  std::string scene;
  std::string world, store, events;         // hex hashes
  std::map<std::string, std::string> game;  // the game's checkpoints' hashes by name (ReplayCheckpoints)
  int eventCount = 0;
  nlohmann::json json() const;
  static RunState read(const nlohmann::json& j);
  std::string hashOf(const std::string& checkpoint) const;  // "" when it has none
  // Empty when equal; else "the cars ..." naming the first part that differs.
  static std::string difference(const RunState& now, const RunState& recorded);
};

class Recorder final : public FrameWatcher {
 public:
  static constexpr int kFormat = 1;
  static constexpr int kCheckEvery = 60;  // frames between checkpoints

  // Opens `file` and writes the header from the runtime as it stands; nullptr with `error` when the file
  // cannot be written. The recorder watches the runtime until it is finished or gone.
  static std::unique_ptr<Recorder> open(Runtime& runtime, const std::filesystem::path& file,
                                        std::string& error);
  ~Recorder() override;

  void beforeFrame(double& realDeltaSeconds) override;
  void afterFrame() override;
  void note(const std::vector<std::string>& change) override;
  // Writes the end line; false (said on `err`) when the file could not be written.
  bool finish(std::ostream& err);

  // The parts of the build a recording depends on: the binary, the content and the physics settings.
  static nlohmann::json fingerprint(Runtime& runtime);
  static RunState state(Runtime& runtime, int firstEvent);

 private:
  Recorder(Runtime& runtime, std::filesystem::path file);
  void write(const nlohmann::json& line);

  Runtime& runtime_;
  std::filesystem::path file_;
  std::ofstream out_;
  std::vector<std::vector<std::string>> notes_;
  int firstEvent_ = 0;     // analytics events already stored when the recording began
  std::string lastStore_;  // the store's hash at the last checkpoint
  int screenWidth_ = 0, screenHeight_ = 0;
  double frameDt_ = 0;
  bool finished_ = false;
};

// A recording as read and checked: its header, its frame and checkpoint lines by frame, and its end line.
struct Recording {
  nlohmann::json header;
  std::map<int, nlohmann::json> frames, checks;
  nlohmann::json end;
};

class Replay {
 public:
  // Reads a recording's text through without playing it; nullopt with "line N: ..." (naming the field) in
  // `error` when it is not a whole, sound recording. Never throws, whatever the text.
  static std::optional<Recording> read(std::string_view text, std::string& error);
  // A recording is recognised by its first line: a JSON object with a "replay" format number.
  static bool isRecording(const std::filesystem::path& file);
  // Plays the recording headless. `options` gives the assets folder, the save folder (empty or new; a
  // temporary one when not given) and the log settings; everything else comes from the file.
  // Returns 0 when the run ended as recorded, 1 when it diverged, 2 when the file is unreadable.
  static int play(RuntimeOptions options, const std::filesystem::path& file, std::ostream& out,
                  std::ostream& err);
  // Reads a recording through without playing it; false with "line N: ..." in `error` when it is not whole.
  static bool check(const std::filesystem::path& file, std::string& error);
  // The script commands whose change goes into a recording as it is (they change the run directly).
  static bool recordsCommand(const std::string& name);
};

}  // namespace engine
