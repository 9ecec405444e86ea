#pragma once
// The Godot 3 peer's benchmark scene (../shared/peers/godot3-vehicle) rebuilt with this engine's parts: a
// ground slab, 250 static 1 m boxes from a fixed seed in 200 x 200 m, one 1200 kg car on four wheel
// colliders driven by a deterministic driver with three look-ahead rays, 60 per-frame "blinkers", 40
// per-step "movers" and a HUD label rewritten every frame. The props variant puts 60 bomb and 40 swinging
// barrier prefabs where the blinkers and movers were.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace engine {
class Runtime;
class Rigidbody;
class WheelCollider;
class Text;
}  // namespace engine

namespace peer {

enum class Variant { Full, Props, Physics };
bool parseVariant(const std::string& name, Variant& out);
const char* variantName(Variant v);

// Godot 3's RandomNumberGenerator (PCG32 with its default increment; a float from two draws), so the boxes
// land where the peer's do.
class Pcg32 {
 public:
  explicit Pcg32(uint64_t seed);
  uint32_t next();
  // In [0, 1]: the first draw's leading zeros give the binary exponent, the second the mantissa with its top
  // and bottom bits set.
  float randf();
  float range(float from, float to) { return randf() * (to - from) + from; }

 private:
  uint64_t state_ = 0;
  uint64_t inc_ = 0;
};

// One wheel command per physics step, recorded while the driver drives, so the raw step can replay it.
struct StepCommand {
  float motorTorque = 0;
  float steerAngle = 0;  // degrees, front wheels
};

// What a run reports; the same fields as the peer's RESULT line.
struct Outcome {
  int frames = 0;
  int physicsSteps = 0;
  double simSeconds = 0;
  double distance = 0;
  float finalSpeed = 0;
  float topSpeed = 0;
  float maxRadius = 0;
  int boxHits = 0;
  int unstucks = 0;
  long toggles = 0;
  long moverSteps = 0;
  engine::Vector3 finalPosition;
};

class PeerDriver;
class PeerBlinker;
class PeerMover;

// The scene, built into the engine's current (empty) world.
class Scene {
 public:
  Scene(engine::Engine& engine, Variant variant, uint32_t seed);

  // From here on the driver drives and the counters count (the peer starts at its first frame).
  void startMeasuring();
  Outcome outcome() const;
  // Keeps the driver's wheel command of every measured step.
  void recordCommands(size_t steps);
  const std::vector<StepCommand>& commands() const { return commands_; }

  engine::Rigidbody* car() const { return car_; }
  const std::vector<engine::WheelCollider*>& wheels() const { return wheels_; }
  // Puts a recorded command on the wheels, as the driver did before that step.
  void apply(const StepCommand& c);

 private:
  void buildWorld(uint32_t seed);
  void buildCar();
  void buildBlinkers(int count);
  void buildMovers(int count);
  void buildHud();
  void buildProps();

  engine::Engine& engine_;
  engine::GameObject* ground_ = nullptr;
  engine::Rigidbody* car_ = nullptr;
  std::vector<engine::WheelCollider*> wheels_;
  PeerDriver* driver_ = nullptr;
  std::vector<PeerBlinker*> blinkers_;
  std::vector<PeerMover*> movers_;
  std::vector<StepCommand> commands_;
  engine::Text* hud_ = nullptr;
};

}  // namespace peer
