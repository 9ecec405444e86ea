#pragma once
// Keyboard shortcuts on named controls of the screen, read from the engine's key input, so a desktop key and
// a script's `key` line do the same. The game binds its keys once at start (KeyShortcuts::bind); the engine
// turns them into:
//   holds   a key held is a finger held on the centre of a control, through the event system; a key whose
//           control is not on the screen may turn the wheel control instead, as a finger dragged round it
//   tilts   a key held tilts the phone (accelerometer x), easing in and out
// It runs at the start of each frame before the input poll: key events queued since the last frame turn
// into finger events queued behind them, so a key and the control it presses change in the same frame.
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/input/input.h"

namespace engine {

// The key names the engine knows, as the desktop reports them (lower case, SDL's names).
const std::vector<std::string>& keyNames();
bool isKeyName(const std::string& name);

// A key held as a finger on the control named `control`. With a `turn`, the key turns the wheel control
// while `control` is not on the screen: +1 towards the left (counter-clockwise), -1 towards the right.
struct KeyHold {
  std::string key;
  std::string control;
  float turn = 0;
};

// A key that tilts the phone while held: -1 to the left, +1 to the right.
struct KeyTilt {
  std::string key;
  float direction = 0;
};

struct KeyBindings {
  std::vector<KeyHold> holds = {};
  std::string wheel = {};  // the control the holds' turns drag round; empty for none
  std::vector<KeyTilt> tilts = {};
};

class KeyShortcuts final : public EngineSystem {
 public:
  static constexpr int kFirstFinger = 100;  // hold i is finger kFirstFinger + i, the wheel the one after them
  // Degrees a held key turns the wheel: past full lock, so that the drag threshold costs nothing.
  static constexpr float kWheelTurn = 300.0f;
  static constexpr float kWheelSpeed = 540.0f;  // degrees per second
  static constexpr float kTilt = 0.5f;          // accelerometer x at full tilt, in g
  static constexpr float kTiltSpeed = 2.5f;     // g per second

  // The game's keys, bound once before the first run (from a static initialiser, as components register).
  // std::logic_error for a key name the engine does not know or a turn without a wheel: a programming error.
  static void bind(KeyBindings bindings);
  static const KeyBindings& bound();

  KeyShortcuts() : KeyShortcuts(bound()) {}
  explicit KeyShortcuts(KeyBindings bindings);
  void beginFrame() override;
  void endFrame() override;

 private:
  struct Hold {
    Ref<GameObject> target;
    Vector2 position;
    bool down = false;
  };

  void keyDown(const std::string& key);
  void keyUp(const std::string& key);
  // Moves the wheel finger and eases the tilt by the frame's unscaled time.
  void update(float dt);
  GameObject* control(const std::string& name) const;
  void press(Hold& hold, int finger, const std::string& name);
  void release(Hold& hold, int finger);
  void steer();
  // Degrees the held keys whose control is missing turn the wheel to.
  float wheelTarget() const;
  int wheelFinger() const { return kFirstFinger + static_cast<int>(bindings_.holds.size()); }

  KeyBindings bindings_;
  size_t seen_ = 0;  // queued input events already read (left over from the last poll)
  std::vector<InputState::RawEvent> fresh_;  // this frame's unread events; kept to reuse its room
  std::vector<Hold> holds_;                  // one per bound hold
  std::vector<bool> held_;                   // the hold's key is down
  std::vector<bool> tilted_;                 // the tilt's key is down
  Hold wheel_;
  Vector2 wheelCentre_;
  float wheelRadius_ = 0;
  float wheelAngle_ = 0;  // degrees, counter-clockwise from the top
  float tilt_ = 0;
};

}  // namespace engine
