#pragma once
// Keyboard shortcuts for the level HUD, read from the engine's key input, so a desktop key and a script's
// `key` line do the same:
//   arrow keys, R   press the HUD's own controls through the event system, as a finger held on each:
//                   up `gas`, down `brake`, left/right `steerLeft`/`steerRight` or, when the layout has a
//                   wheel instead, a finger turning `steeringWheel`; R taps `gear`
//   A, D            tilt the phone left or right (accelerometer x), easing in and out
//   Escape          the back key, read by the game itself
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

class KeyShortcuts final : public EngineSystem {
 public:
  static constexpr int kFirstFinger = 100;
  // Degrees a held arrow turns the wheel: past full lock, so that the drag threshold costs nothing.
  static constexpr float kWheelTurn = 300.0f;
  static constexpr float kWheelSpeed = 540.0f;  // degrees per second
  static constexpr float kTilt = 0.5f;          // accelerometer x at full tilt, in g
  static constexpr float kTiltSpeed = 2.5f;     // g per second

  KeyShortcuts() { fresh_.reserve(InputState::kEventRoom); }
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

  size_t seen_ = 0;  // queued input events already read (left over from the last poll)
  std::vector<InputState::RawEvent> fresh_;  // this frame's unread events; kept to reuse its room
  Hold gas_, brake_, gear_, left_, right_;
  Hold wheel_;
  Vector2 wheelCentre_;
  float wheelRadius_ = 0;
  float wheelAngle_ = 0;  // degrees, counter-clockwise from the top
  bool leftHeld_ = false, rightHeld_ = false;
  bool tiltLeft_ = false, tiltRight_ = false;
  float tilt_ = 0;
};

}  // namespace engine
