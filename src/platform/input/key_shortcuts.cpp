/*
 * Turns held keys into synthetic touches on HUD controls and into an accelerometer tilt. Each
 * frame, beginFrame copies the key events it has not yet read and passes them to keyDown or keyUp,
 * which press or release a Hold. After that, update moves the wheel finger and the tilt. endFrame
 * must follow the input poll, because it marks what is still queued as already read.
 */
#include "platform/input/key_shortcuts.h"

#include <algorithm>
#include <cmath>

#include "platform/core/runtime.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"

namespace engine {

namespace {

// The order sets the finger ids: kGas is 100, kWheel 105. Separate ids let several controls be
// held at once.
enum ShortcutFinger { kGas, kBrake, kGear, kLeft, kRight, kWheel };

int fingerOf(ShortcutFinger f) {
  return KeyShortcuts::kFirstFinger + static_cast<int>(f);
}

std::vector<std::string> makeKeyNames() {
  std::vector<std::string> names = {"escape",
                                    "space",
                                    "return",
                                    "tab",
                                    "backspace",
                                    "delete",
                                    "insert",
                                    "home",
                                    "end",
                                    "pageup",
                                    "pagedown",
                                    "left",
                                    "right",
                                    "up",
                                    "down",
                                    "left shift",
                                    "right shift",
                                    "left ctrl",
                                    "right ctrl",
                                    "left alt",
                                    "right alt",
                                    "keypad enter",
                                    "-",
                                    "=",
                                    "[",
                                    "]",
                                    "\\",
                                    ";",
                                    "'",
                                    ",",
                                    ".",
                                    "/",
                                    "`"};
  for (char c = 'a'; c <= 'z'; ++c) names.emplace_back(1, c);
  // Each digit gives two names, such as "7" and "keypad 7".
  for (char c = '0'; c <= '9'; ++c) {
    names.emplace_back(1, c);
    names.push_back(std::string("keypad ") + c);
  }
  for (int i = 1; i <= 12; ++i) names.push_back("f" + std::to_string(i));
  return names;
}

}  // namespace

const std::vector<std::string>& keyNames() {
  static const std::vector<std::string> names = makeKeyNames();
  return names;
}

bool isKeyName(const std::string& name) {
  const auto& names = keyNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

void KeyShortcuts::beginFrame() {
  InputState& in = Input::state();
  // Reading may queue finger events; they are this system's own and are not read back.
  fresh_.clear();
  const auto& pending = in.pending();
  // Copied first, because handling a key appends finger events to the same vector and may
  // reallocate it. With seen_ at 1 and three events pending, entries 1 and 2 are taken; the min
  // covers a queue that has shrunk.
  for (size_t i = std::min(seen_, pending.size()); i < pending.size(); ++i) fresh_.push_back(pending[i]);
  for (const auto& e : fresh_) {
    if (e.kind == InputState::Kind::KeyDown) keyDown(e.key);
    if (e.kind == InputState::Kind::KeyUp) keyUp(e.key);
  }
  Engine* e = engine();
  update(e ? e->unscaledDeltaTime() : 0.0f);
}

void KeyShortcuts::endFrame() {
  seen_ = Input::state().pending().size();
}

GameObject* KeyShortcuts::control(const std::string& name) const {
  Engine* e = engine();
  return e ? UI::findControl(*e, name) : nullptr;
}

// A repeated key-down is ignored while the hold is down. If the layout lacks the control, the hold
// stays up, which is what steer() looks for.
void KeyShortcuts::press(Hold& hold, int finger, const std::string& name) {
  if (hold.down) return;
  GameObject* g = control(name);
  if (!g) return;
  hold.target = g;
  hold.position = UI::centreOf(g);
  hold.down = true;
  Input::state().fingerDown(finger, hold.position);
}

void KeyShortcuts::release(Hold& hold, int finger) {
  if (!hold.down) return;
  hold.down = false;
  hold.target.reset();
  // The finger lifts where it was last put, so no lookup of the control is needed.
  Input::state().fingerUp(finger, hold.position);
}

void KeyShortcuts::keyDown(const std::string& key) {
  if (key == "up") press(gas_, fingerOf(kGas), "gas");
  if (key == "down") press(brake_, fingerOf(kBrake), "brake");
  if (key == "r") press(gear_, fingerOf(kGear), "gear");
  if (key == "left") {
    // The flag and the press must both come before steer(), which compares them to see whether the
    // arrow found a button.
    leftHeld_ = true;
    press(left_, fingerOf(kLeft), "steerLeft");
    steer();
  }
  if (key == "right") {
    rightHeld_ = true;
    press(right_, fingerOf(kRight), "steerRight");
    steer();
  }
  if (key == "a") tiltLeft_ = true;
  if (key == "d") tiltRight_ = true;
}

void KeyShortcuts::keyUp(const std::string& key) {
  if (key == "up") release(gas_, fingerOf(kGas));
  if (key == "down") release(brake_, fingerOf(kBrake));
  if (key == "r") release(gear_, fingerOf(kGear));
  if (key == "left") {
    leftHeld_ = false;
    release(left_, fingerOf(kLeft));
    steer();
  }
  if (key == "right") {
    rightHeld_ = false;
    release(right_, fingerOf(kRight));
    steer();
  }
  if (key == "a") tiltLeft_ = false;
  if (key == "d") tiltRight_ = false;
}

// Arrows that no hold button took turn the wheel, if the layout has one.
void KeyShortcuts::steer() {
  // Letting go of one arrow while the other still needs the wheel keeps the same finger down.
  bool wanted = (leftHeld_ && !left_.down) || (rightHeld_ && !right_.down);
  if (wanted && !wheel_.down) {
    GameObject* g = control("steeringWheel");
    if (!g) return;
    UI::Grip grip = UI::gripOf(g);
    wheelCentre_ = grip.centre;
    wheelRadius_ = grip.radius;
    wheelAngle_ = 0;
    wheel_.target = g;
    // The finger grips the top of the rim, matching angle 0.
    wheel_.position = wheelCentre_ + Vector2{0, wheelRadius_};
    wheel_.down = true;
    Input::state().fingerDown(fingerOf(kWheel), wheel_.position);
  } else if (!wanted && wheel_.down) {
    release(wheel_, fingerOf(kWheel));
  }
}

void KeyShortcuts::update(float dt) {
  if (wheel_.down) {
    // Left counts as positive, so both arrows together aim back at 0. At 60 frames a second the
    // wheel turns 9 degrees a frame, taking about 0.56 s to reach 300.
    float target = 0;
    if (leftHeld_ && !left_.down) target += kWheelTurn;
    if (rightHeld_ && !right_.down) target -= kWheelTurn;
    float before = wheelAngle_;
    wheelAngle_ = Mathf::MoveTowards(wheelAngle_, target, kWheelSpeed * dt);
    if (wheelAngle_ != before) {
      float a = wheelAngle_ * Mathf::Deg2Rad;
      // Counter-clockwise from the top: 90 degrees puts the finger straight left of the centre.
      wheel_.position = wheelCentre_ + Vector2{-std::sin(a), std::cos(a)} * wheelRadius_;
      Input::state().fingerMove(fingerOf(kWheel), wheel_.position);
    }
  }
  // Only a keyboard tilt writes the accelerometer, so a script's `tilt` or a real sensor stays as set.
  float target = (tiltRight_ ? kTilt : 0.0f) - (tiltLeft_ ? kTilt : 0.0f);
  // The frame that eases tilt_ back to 0 still writes, leaving the phone flat; later frames leave
  // the sensor alone.
  if (target == 0 && tilt_ == 0) return;
  tilt_ = Mathf::MoveTowards(tilt_, target, kTiltSpeed * dt);
  // z keeps the vector at length 1: a tilt of 0.5 gives about -0.866. The max keeps rounding from
  // making the root negative.
  Input::state().acceleration = {tilt_, 0.0f, -std::sqrt(std::max(0.0f, 1.0f - tilt_ * tilt_))};
}

}  // namespace engine
