#pragma once
// The parts of a run that the game adds to every replay checkpoint and end line, beside the engine's own
// (the active scene, every live object's pose, the store and the analytics events). Each is a hash under its
// own key; a replay stops at the first checkpoint where one differs and says what that means.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace engine {

class Engine;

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
  void file(const std::filesystem::path& path);
  std::string hex() const;

 private:
  uint64_t h_ = 1469598103934665603ull;
};

struct ReplayCheckpoint {
  std::string name;     // its key in the checkpoint lines: "cars"
  std::string differs;  // what a difference means, as the replay says it: "the cars stand elsewhere"
  std::function<void(const Engine&, Hasher&)> hash;
};

class ReplayCheckpoints {
 public:
  // Checked in the order added, after the scene and before the analytics events; a name the engine's own
  // parts use or one added already is refused. True when added, for a static initialiser.
  static bool add(ReplayCheckpoint checkpoint);
  static const std::vector<ReplayCheckpoint>& all();
};

}  // namespace engine
