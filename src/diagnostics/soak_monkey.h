#pragma once
// The soak monkey: plays the real game headless the way a restless player would, from one seed, and checks
// after every frame that the game still holds together. `barricade --headless --soak SEED` runs it;
// tools/soak runs many seeds in parallel (docs/soak.md).
//
// What it does, all through the player's own paths (queued fingers, keys and tilt, the advert screen's
// close/skip/click, the consent form): taps on any active button a finger can reach, holds and drags on
// anything that takes a finger (pedals, the wheel, the camera), several fingers at once, random points, the
// back key, driving keys, tilt, stretches of autopilot, and jumps of the local clock across days and months.
// The advert networks, the start scene and the start date come from the seed too (profile()).
//
// What it checks, one line per broken rule (`soak: seed=N frame=F scene=S what`):
//   coins never negative; the unlocked level never goes down; the stored car is always an owned one;
//   time stands still only while a pause panel is shown; the cover before an interstitial is never up for
//   more than 3 s while no advert is on screen; a level that ends (crash, bomb, finish) shows its panel or
//   loads a scene within 10 s.
#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/object.h"

namespace engine {
class Runtime;
class Engine;
class GameObject;
struct RuntimeOptions;
}  // namespace engine

class Game_Design;

namespace soak {

// A small generator with its own arithmetic, so a seed plays the same on every standard library.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
  uint64_t next();
  int below(int n);             // 0..n-1 (0 when n <= 0)
  int between(int lo, int hi);  // lo..hi
  double uniform(double lo, double hi);
  bool chance(double p);

 private:
  uint64_t state_;
};

// What a seed starts with: fed into the runtime's options before the game is built.
struct Profile {
  std::string ads;                        // an advert profile (see --ads)
  std::optional<std::string> startScene;  // mostly none: the game starts at its splash like a player's
  std::string clock;                      // the local start time
  bool phone = false;
};
Profile profile(uint64_t seed);
void applyProfile(uint64_t seed, engine::RuntimeOptions& options);

// The rules, read from the game's state after a frame. Separate from the player so tests can feed it a
// world of their own.
class Checker {
 public:
  Checker(uint64_t seed, std::ostream& out) : seed_(seed), out_(out) {}
  // Reads the state after one frame of `engine`; `frameDt` is the real seconds the frame took.
  void afterFrame(engine::Engine& engine, double frameDt);
  // An exception the engine caught and logged (a task or handler that threw).
  void exception(engine::Engine& engine, const std::string& message);
  int findings() const { return findings_; }

  static constexpr double kCoverLimit = 3.0;      // seconds of cover with no advert on screen
  static constexpr double kLevelEndLimit = 10.0;  // seconds from a level's end to its panel or a load

 private:
  void report(engine::Engine& engine, const std::string& rule, const std::string& what);

  uint64_t seed_;
  std::ostream& out_;
  int findings_ = 0;
  std::map<std::string, bool> reported_;  // each rule once per session
  int highestLevel_ = 0;
  double coverUp_ = 0;
  bool levelEnded_ = false;
  double sinceLevelEnd_ = 0;
  engine::Ref<Game_Design> endedIn_;    // the level whose end is being watched
  engine::Ref<Game_Design> lastLevel_;  // the level controller of the frame before
};

// Prepares the save from the seed, starts the game and plays `seconds` of game frames, checking after each.
// Broken rules and a closing summary go to `out`. Returns the exit status: 0 clean, 1 with findings.
int play(engine::Runtime& runtime, uint64_t seed, double seconds, std::ostream& out);

}  // namespace soak
