#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <set>

#include "platform/automation/automation.h"
#include "platform/automation/replay.h"
#include "platform/automation/replay_checkpoints.h"
#include "platform/automation/replay_internal.h"
#include "platform/sdk/ad_profile.h"
#include "platform/sdk/analytics_sdk.h"
#include "platform/services/clock.h"
#include "platform/services/text.h"

namespace engine {

using namespace replay_detail;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Store entries as recorded: {"key", "type": int|float|string, "value"} each.
bool entriesAreSound(const json& entries) {
  if (!entries.is_array()) return false;
  for (const auto& e : entries) {
    if (!e.is_object() || !e.contains("key") || !e["key"].is_string() || !e.contains("value")) return false;
    const json& v = e["value"];
    // A missing or non-string type becomes "", which matches none of the three kinds below, so the
    // entry is refused.
    std::string type = e.contains("type") && e["type"].is_string() ? e["type"].get<std::string>() : "";
    int64_t n;
    // An "int" must be a whole number in int range: 2.5 or 3000000000 fails here, though both
    // would pass as "float".
    if (!((type == "int" && wholeNumber(v, std::numeric_limits<int>::min(), kMaxInt, n)) ||
          (type == "float" && v.is_number()) || (type == "string" && v.is_string())))
      return false;
  }
  return true;
}

// A checkpoint's or the end's hashes are words, its event count a whole number; "" or what is wrong.
std::string stateIsSound(const json& j) {
  // The names come from the checkpoint list itself, so adding a checkpoint there makes its hash
  // required here, and recordings without it are refused.
  std::vector<std::string> words = {"scene"};
  for (const ReplayCheckpoint& c : ReplayCheckpoints::all()) words.push_back(c.name);
  words.insert(words.end(), {"world", "store", "eventsHash"});
  for (const std::string& k : words)
    if (!j.contains(k) || !j[k].is_string()) return "no \"" + k + "\" word";
  int64_t n;
  if (!j.contains("events")) return "no \"events\"";
  return readWhole(j, "events", 0, kMaxInt, n);
}

// Reads v[0] and v[1] only. Sides are whole pixels from 1 to 16384, so 1080 passes, while 0 and
// 1080.5 do not.
bool screenSize(const float* v) {
  return v[0] >= 1 && v[1] >= 1 && v[0] <= 16384 && v[1] <= 16384 && v[0] == std::floor(v[0]) &&
         v[1] == std::floor(v[1]);
}

// An event that puts a finger down or lifts it.
bool fingerEvent(Kind k) {
  return k == Kind::FingerDown || k == Kind::FingerUp || k == Kind::FingerCancel;
}

}  // namespace

// Returns the recording only if the end line was reached. Otherwise the result is empty and error
// is set; nothing read so far is handed out.
std::optional<Recording> Replay::read(std::string_view text, std::string& error) {
  Recording r;
  int number = 0;
  int64_t last = 0, lastFrame = kMaxInt;
  std::set<int> down;  // the fingers down as the frames so far leave them
  // Returns nullopt so that a caller can set the error and leave in one statement.
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(number) + ": " + what;
    return std::nullopt;
  };
  auto wrongKind = [&](const char* field) {
    return fail(std::string("\"") + field + "\" is of the wrong kind");
  };
  size_t at = 0;
  // A final newline ends the last line and starts no further one. Without it, the remaining text
  // is still read as a line.
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    std::string_view line = text.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
    at = nl == std::string_view::npos ? text.size() : nl + 1;
    ++number;
    // Blank lines are skipped after being counted, so the numbers in errors match those an editor
    // shows.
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
      // Presence is tested before the value throughout, since reading a missing key through a
      // const json reference is undefined.
      if (!h.contains("frameDt") || !h["frameDt"].is_number() || !(h["frameDt"].get<double>() >= 0.0001) ||
          h["frameDt"].get<double>() > 1)
        return fail("no frame step from 0.0001 to 1 (\"frameDt\")");
      if (!h.contains("clock") || !h["clock"].is_string() || !DateTime::parse(h["clock"].get<std::string>()))
        return fail("no start clock (\"clock\")");
      std::string adsError;
      // adsError stays empty when "ads" is missing or not a string; the message gets the parser's
      // reason only when there is one.
      if (!h.contains("ads") || !h["ads"].is_string() ||
          !sdk::AdProfile::parse(h["ads"].get<std::string>(), adsError))
        return fail("no advert profile (\"ads\")" + (adsError.empty() ? "" : ": " + adsError));
      if (!h.contains("analytics") || !h["analytics"].is_string() ||
          !sdk::parseStatus(h["analytics"].get<std::string>()))
        return fail("no analytics status (\"analytics\")");
      if (!h.contains("store") || !entriesAreSound(h["store"]))
        return fail("no store, or an entry that is not one (\"store\")");
      // Both flags may be left out; only a present value of another type is refused.
      for (const char* flag : {"phone", "window"})
        if (h.contains(flag) && !h[flag].is_boolean())
          return fail(std::string("\"") + flag + "\" is not true or false");
      int64_t n;
      // The offset is in minutes, so the bounds are -1440 and 1440, a day either way.
      if (h.contains("utcOffset"))
        if (std::string e = readWhole(h, "utcOffset", -24 * 60, 24 * 60, n); !e.empty()) return fail(e);
      if (h.contains("events"))
        if (std::string e = readWhole(h, "events", 0, kMaxInt, n); !e.empty()) return fail(e);
      // Null is accepted because the recorder writes it when the run had no start scene; "consent"
      // below is likewise null when there was no file to read.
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
      // The move comes last: h refers to j, and the frame limit above is still read through it.
      r.header = std::move(j);
      continue;
    }
    // Only blank lines may follow the end line, as they are skipped before this test.
    if (!r.end.is_null()) return fail("more after the end line");
    const char* kinds[] = {"f", "check", "end"};
    const char* kind = nullptr;
    // There is no break, so a line with several of these keys counts as the last one in the list.
    for (const char* k : kinds)
      if (j.contains(k)) kind = k;
    if (!kind) return fail("neither a frame, a checkpoint nor the end");
    int64_t f64;
    if (std::string e = readWhole(j, kind, 0, lastFrame, f64); !e.empty())
      return fail(e + " (the last frame a week of the recorded step reaches)");
    // The cast fits because lastFrame never exceeds kMaxInt. Uncapped, a week at a step of 0.0001
    // would be about 6,048,000,000 frames, more than an int holds.
    const int f = static_cast<int>(f64);
    // Equal numbers pass: a frame's input and the checkpoint taken after it carry the same number,
    // such as 120 and 120.
    if (f < last) return fail("frame " + std::to_string(f) + " comes after frame " + std::to_string(last));
    last = f;
    if (j.contains("do") && !j["do"].is_array()) return fail("\"do\" is not a list");
    std::vector<std::string> words;
    // Checked before the kinds part ways, because an end line can hold changes too, those made
    // after the last frame.
    if (j.contains("do"))
      for (const auto& c : j["do"])
        if (std::string e = checkChange(c, words); !e.empty()) return fail("\"do\": " + e);
    if (std::string(kind) == "f") {
      // The order test above lets an equal number through, so a repeated frame line has to be
      // caught here.
      if (r.frames.count(f)) return fail("frame " + std::to_string(f) + " twice");
      if (j.contains("in") && !j["in"].is_array()) return fail("\"in\" is not a list");
      InputState::RawEvent ev;
      if (j.contains("in"))
        for (const auto& e : j["in"]) {
          if (!readEvent(e, ev))
            return fail("\"in\": an input event that is not one: " + text::excerpt(text::jsonLine(e), 60));
          if (!fingerEvent(ev.kind)) continue;
          // Lifting or cancelling frees a place, even for a finger that was not down. A second
          // down with the same id changes nothing, since insert reports it as already there, so
          // only distinct fingers count towards the limit.
          if (ev.kind != Kind::FingerDown) {
            down.erase(ev.id);
          } else if (down.insert(ev.id).second && down.size() > InputState::kFingerRoom) {
            return fail("\"in\": more than " + std::to_string(InputState::kFingerRoom) +
                        " fingers down at once (the most the input takes)");
          }
        }
      // Scratch space for the three vectors below; the values are checked and dropped, and the
      // line itself is what gets stored.
      float v[3] = {1, 1, 1};
      if (j.contains("screen") && (!readVec(j["screen"], v, 2) || !screenSize(v))) return wrongKind("screen");
      if (j.contains("tilt") && !readVec(j["tilt"], v, 3)) return wrongKind("tilt");
      if (j.contains("mouse") && !readVec(j["mouse"], v, 2)) return wrongKind("mouse");
      // Unlike the header's step, a single frame's may be 0.
      if (j.contains("dt") &&
          !(j["dt"].is_number() && j["dt"].get<double>() >= 0 && j["dt"].get<double>() <= 1))
        return fail("\"dt\" is not a frame step from 0 to 1");
      // Tested as a float because a valid JSON number such as 1e300 is beyond a float's range.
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
    // Entries are optional here, as the recorder adds them only when the store's hash has changed;
    // the end line must have them.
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
  // Only a text of no characters gets here with 0; one of blank lines has been counted and fails
  // for its missing end line instead.
  if (number == 0) {
    error = "empty";
    return std::nullopt;
  }
  if (r.end.is_null()) return fail("the recording stops without its end line (cut short?)");
  return r;
}

namespace replay_detail {

// On failure r is left as it was, since it is assigned only after the whole text has parsed.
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

}  // namespace replay_detail

bool Replay::check(const fs::path& file, std::string& error) {
  Recording rec;
  return readRecording(file, rec, error);
}

// Tells a recording by its first line alone, so a damaged or cut-off one still counts. The format
// may be any integer, not just the one read() accepts, which lets the recorder write over
// recordings in other formats.
bool Replay::isRecording(const fs::path& file) {
  constexpr size_t kMaxHeader = size_t{64} << 20;  // a header holds the whole store
  std::ifstream in(file, std::ios::binary);
  std::string first;
  char buf[1 << 16];
  // The limit is tested before each block of 65536 bytes, so the text can pass 64 MiB by less than
  // one block. A header cut off there is incomplete JSON and does not count.
  while (in && first.size() < kMaxHeader) {
    in.read(buf, sizeof buf);
    // The last block is usually short and leaves the stream failed, yet its bytes still count;
    // gcount says how many there are.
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

}  // namespace engine
