#pragma once
// Drives the current level the way a player does: fingers on the HUD's own controls (`gas`, `brake`, the
// `steeringWheel` or `steerLeft`/`steerRight`, or the phone's tilt, whichever control type is shown), along
// the level's hidden driving line. It sees what a player sees: where the car is and where it points, how
// fast it goes (from how far it moved), whether a barrier is in the way, whether a turntable or a lift is
// still moving. It waits where a waypoint says so, and it proves a level can be won.
//
// One autopilot per engine, switched on by `--autopilot` or the script command `autopilot on`; it follows the
// game from level to level (each level scene starts a new run) and lets go of every control when it is
// switched off or the level ends. Script commands:
//   autopilot on|off|trace   trace also logs where the car is and what it heads for
//   autopilot-wait SECONDS   runs frames until the level ends or SECONDS of game time have passed, prints
//                            "autopilot: level N car C won|failed REASON|unfinished in S s" and fails unless
//                            the level was won
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

class Autopilot final : public engine::EngineSystem {
 public:
  enum class Outcome { Driving, Won, Failed };

  // The engine's autopilot, made on first use.
  static Autopilot& of(engine::Engine& engine);
  // The engine's autopilot if it has one.
  static Autopilot* find(engine::Engine& engine);

  // With `trace`, the log gets where the car is and what it heads for, twice a second of game time.
  void setOn(bool on, bool trace = false);
  bool on() const { return on_; }

  // The run in the current level: its outcome so far and the game seconds since the car appeared.
  Outcome outcome() const { return outcome_; }
  double seconds() const { return endTime_ - startTime_; }
  bool running() const { return car_.get() != nullptr; }
  std::string report() const;

  void endFrame() override;

  // Tuning shared by every car.
  static constexpr float kWheelbase = 2.6f;     // metres, for the steering geometry
  static constexpr float kBraking = 3.0f;       // metres per second squared planned when slowing down
  static constexpr float kPickup = 3.0f;        // metres per second squared planned when speeding up
  static constexpr float kCarLength = 4.8f;     // the longest car, metres
  static constexpr float kChargeBrake = 1.0f;   // seconds of brake at the start, so later holds are firm
  static constexpr float kWatchAhead = 300.0f;  // metres along the line ahead that barriers are watched

 private:
  struct Finger {
    int id = 0;
    bool down = false;
    engine::Ref<engine::GameObject> target;
    engine::Vector2 position;
  };
  // What the autopilot has seen of a barrier: when it last opened and how long it stayed open.
  struct Gate {
    // The barrier's parts tagged "Barrier" with a mesh, and half the mesh's size, found when the run starts.
    // Whether a part meets the way through is kept with the pose stamps it was worked out at.
    struct Part {
      engine::Ref<engine::GameObject> object;
      engine::Ref<engine::Component> filter;
      engine::Vector3 half;
      uint64_t stamp = 0, wayStamp = 0;
      bool meets = false;
    };
    std::vector<Part> parts;
    bool watched = false;  // within kWatchAhead of the car
    bool clear = false;
    bool seen = false;
    double since = 0;  // when the present state began (0 before any change was seen)
    bool sawOpening = false;
    double openFor = -1;  // the last whole open period, seconds; -1 until one was seen
  };
  // A turntable or lift being waited for.
  struct Ride {
    bool watching = false;
    engine::Vector3 startPosition, lastPosition;
    float startHeading = 0, lastHeading = 0;
    bool moved = false;
    double stillSince = 0;
    double arrived = -1;  // when the car stopped on it
  };
  // A waypoint as it was when the level started.
  struct Point {
    engine::Vector3 position;
    int wait = 0;  // Waypoint::Wait
    engine::Ref<engine::GameObject> target;
    float speed = 0;
  };

  void startRun();
  void stopRun();
  void drive(float dt);
  void watchGates();
  bool gateClear(size_t index);
  void findGateParts(size_t index);
  bool mayPass(size_t index, float toGate);
  bool tooLate(size_t index) const;
  float timeThrough(size_t index, float toGate) const;
  bool rideDone(size_t index);
  void steer(float amount);
  void pedals(bool gas, bool brake);
  void press(Finger& f, const std::string& control);
  void release(Finger& f);
  void releaseAll();
  engine::GameObject* control(const std::string& name) const;
  engine::GameObject* findControl(const std::string& name) const;
  // The car's position projected on the line from point i - 1 to point i, as a share of that segment.
  float along(size_t i, engine::Vector3 p) const;
  engine::Vector3 from(size_t i) const;  // the start of the segment that ends at point i

  bool on_ = false;
  engine::Ref<engine::GameObject> car_;
  std::vector<Point> line_;
  std::vector<Gate> gates_;
  std::vector<float> along_;  // metres along the line from its first point to each point
  std::vector<Ride> rides_;
  std::vector<bool> committed_;
  size_t next_ = 0;
  engine::Vector3 start_, last_;
  float speed_ = 0;
  double startTime_ = 0, endTime_ = 0, heldSince_ = -1;
  Outcome outcome_ = Outcome::Driving;
  std::string reason_;
  int level_ = 0, carIndex_ = 0;
  Finger gas_, brake_, wheel_, left_, right_;
  engine::Vector2 wheelCentre_;
  float wheelRadius_ = 0;
  float fingerAngle_ = 0;  // degrees clockwise from the top of the wheel
  bool tilting_ = false;
  // Room for the way ahead, worked out every frame, kept so that a frame takes nothing from the heap.
  struct Stretch {
    float end, cap,
        arrive;  // metres along the line to its point, the point's speed, the speed on reaching it
  };
  mutable std::vector<Stretch> way_;
  std::vector<engine::Vector3> path_;
  std::vector<float> distances_;
  std::vector<size_t> indices_;
  bool trace_ = false;
  double nextTrace_ = 0;
  // The last control found under each name; kept while it stays shown.
  mutable std::map<std::string, engine::Ref<engine::GameObject>> controls_;
};
