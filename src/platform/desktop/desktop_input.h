#pragma once
// Desktop input into the engine's InputState:
//   mouse, left button   one finger (id 0): down, moves while held, up; right and middle stay mouse buttons
//   touch screen         every SDL finger as a touch (ids from 1)
//   keys                 every key by name; Escape is the back key
//   arrow keys, R        press the HUD's own controls through the event system, as a finger held on each:
//                        up `gas`, down `brake`, left/right `steerLeft`/`steerRight` or, when the layout has
//                        a wheel instead, a finger turning `steeringWheel`; R taps `gear`
//   A, D                 tilt the phone left or right (accelerometer x), easing in and out
#include <array>
#include <map>
#include <string>

#include "platform/core/math.h"
#include "platform/core/object.h"

union SDL_Event;

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace engine::desktop {

class DesktopInput {
 public:
  static constexpr int kMouseFinger = 0;
  static constexpr int kFirstTouchFinger = 1;
  static constexpr int kFirstShortcutFinger = 100;
  // Degrees a held arrow turns the wheel: past full lock, so that the drag threshold costs nothing.
  static constexpr float kWheelTurn = 300.0f;
  static constexpr float kWheelSpeed = 540.0f;  // degrees per second
  static constexpr float kTilt = 0.5f;          // accelerometer x at full tilt, in g
  static constexpr float kTiltSpeed = 2.5f;     // g per second

  explicit DesktopInput(Engine& engine) : engine_(engine) {}

  // Window coordinates (top-left origin) to screen pixels (bottom-left origin).
  void setGeometry(float pixelScaleX, float pixelScaleY, int drawableWidth, int drawableHeight);
  void handle(const SDL_Event& event);
  // Once a frame before the engine's: moves the wheel finger and eases the tilt.
  void update(float dt);

  // Key-driven controls as plain names, for the backend-independent part (and its tests).
  void keyDown(const std::string& key);
  void keyUp(const std::string& key);

 private:
  struct Hold {
    Ref<GameObject> target;
    Vector2 position;
    bool down = false;
  };

  Vector2 toScreen(float windowX, float windowY) const;
  GameObject* control(const std::string& name) const;
  void press(Hold& hold, int finger, const std::string& name);
  void release(Hold& hold, int finger);
  void steer();

  Engine& engine_;
  float scaleX_ = 1, scaleY_ = 1;
  int width_ = 1280, height_ = 720;
  bool mouseDown_ = false;
  std::map<long long, int> touchIds_;
  int nextTouch_ = kFirstTouchFinger;

  Hold gas_, brake_, gear_, left_, right_;
  Hold wheel_;
  Vector2 wheelCentre_;
  float wheelRadius_ = 0;
  float wheelAngle_ = 0;  // degrees, counter-clockwise from the top
  bool leftHeld_ = false, rightHeld_ = false;
  bool tiltLeft_ = false, tiltRight_ = false;
  float tilt_ = 0;
};

}  // namespace engine::desktop
