#pragma once
// What the recorder, the reader, the player and the build id share: a recording's words for numbers, input
// events, store entries and the changes scripts make directly.
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/automation/replay.h"
#include "platform/input/input.h"

namespace engine {

class SettingsStore;

namespace replay_detail {

using nlohmann::json;
using Kind = InputState::Kind;

// Everything a recording line holds is a few levels deep; deeper is damage, refused as it is parsed.
constexpr int kMaxLineDepth = 16;
constexpr int64_t kMaxInt = std::numeric_limits<int>::max();

// A whole number from lo to hi, written as one (2.0 is not).
bool wholeNumber(const json& j, int64_t lo, int64_t hi, int64_t& out);
// `field` of `j` as a checked whole number; "" or why not ("\"f\" is not a whole number from 0 to N").
std::string readWhole(const json& j, const char* field, int64_t lo, int64_t hi, int64_t& out);
// A number a float holds, not infinite.
bool finiteFloat(const json& j);

json storeEntries(const SettingsStore& store);

// Input events as recorded: ["down", finger, x, y], ["key-down", "space"]...
json eventJson(const InputState::RawEvent& e);
bool readEvent(const json& j, InputState::RawEvent& e);

json vec(Vector2 v);
json vec(Vector3 v);
bool readVec(const json& j, float* out, size_t n);

// A change a script made directly, checked: "" or what is wrong with it; `out` gets its words.
std::string checkChange(const json& j, std::vector<std::string>& out);
void applyChange(Runtime& rt, const std::vector<std::string>& change);

// What differs between the build that recorded and this one, as "the binary differs, ..."; empty if none.
std::string buildDifference(const json& recorded, const json& now);

// Reads and checks a whole recording file; false with "line N: ..." or "cannot read it" in `error`.
bool readRecording(const std::filesystem::path& file, Recording& r, std::string& error);

}  // namespace replay_detail
}  // namespace engine
