/*
 * Turns key events into finger touches on screen controls, into drags of an on-screen wheel and
 * into accelerometer tilt. Each frame, beginFrame handles the queued events not yet seen and then
 * lets update move the wheel and the tilt; endFrame marks how far the queue has been read. The
 * vectors holds_ and held_ run parallel to bindings_.holds: held_ says the key is down,
 * holds_[i].down that its own control took the press. A key that is held but not taken can turn
 * the wheel instead.
 */
#include "platform/ui/key_shortcuts.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "platform/input/input.h"
#include "platform/ui/ui.h"

namespace engine {

namespace {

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
  for (char c = '0'; c <= '9'; ++c) {
    // Each digit gives two names, such as "7" and "keypad 7", so the two keys can be bound apart.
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
  // The match is exact, case included: "escape" is known, "Escape" is not.
  return std::find(names.begin(), names.end(), name) != names.end();
}

namespace {

KeyBindings& boundTable() {
  static KeyBindings table;
  return table;
}

// Refuses a table that names an unknown key, or that has a turning key without a wheel, since
// steer() finds the wheel by that name.
void check(const KeyBindings& b) {
  auto known = [](const std::string& key) {
    if (!isKeyName(key)) throw std::logic_error("key shortcuts: no key named \"" + key + "\"");
  };
  for (const auto& h : b.holds) {
    known(h.key);
    if (h.turn != 0 && b.wheel.empty())
      throw std::logic_error("key shortcuts: \"" + h.key + "\" turns a wheel, but none is bound");
  }
  for (const auto& t : b.tilts) known(t.key);
}

}  // namespace

void KeyShortcuts::bind(KeyBindings bindings) {
  // Checked before the shared table is touched, so a bad table throws and leaves it unchanged.
  check(bindings);
  KeyBindings& table = boundTable();
  // Only holds and tilts count as bound; a table with neither can still be replaced.
  if (!table.holds.empty() || !table.tilts.empty())
    throw std::logic_error("key shortcuts: the keys are bound twice");
  table = std::move(bindings);
}

const KeyBindings& KeyShortcuts::bound() {
  return boundTable();
}

KeyShortcuts::KeyShortcuts(KeyBindings bindings)
    : bindings_(std::move(bindings)),
      holds_(bindings_.holds.size()),
      held_(bindings_.holds.size()),
      tilted_(bindings_.tilts.size()) {
  // Checks the member, because the argument has already been moved from.
  check(bindings_);
  fresh_.reserve(InputState::kEventRoom);
}

void KeyShortcuts::beginFrame() {
  InputState& in = Input::state();
  // Reading may queue finger events; they are this system's own and are not read back.
  fresh_.clear();
  const auto& pending = in.pending();
  // With seen_ 2 and five events pending, this copies events 2, 3 and 4. The min covers a queue
  // that has become shorter than seen_; nothing is read then.
  for (size_t i = std::min(seen_, pending.size()); i < pending.size(); ++i) fresh_.push_back(pending[i]);
  for (const auto& e : fresh_) {
    if (e.kind == InputState::Kind::KeyDown) keyDown(e.key);
    if (e.kind == InputState::Kind::KeyUp) keyUp(e.key);
  }
  Engine* e = engine();
  // Without an engine the step is 0, so the wheel and the tilt stay where they are.
  update(e ? e->unscaledDeltaTime() : 0.0f);
}

void KeyShortcuts::endFrame() {
  // Counts the finger events queued by this class too, so the next beginFrame starts after them.
  seen_ = Input::state().pending().size();
}

GameObject* KeyShortcuts::control(const std::string& name) const {
  Engine* e = engine();
  return e ? UI::findControl(*e, name) : nullptr;
}

void KeyShortcuts::press(Hold& hold, int finger, const std::string& name) {
  // A repeated key-down must not put the same finger down twice.
  if (hold.down) return;
  GameObject* g = control(name);
  // A missing control leaves `down` false, which is how steer() learns that the key is free for
  // the wheel.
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
  // Lifts the finger at the stored position, so it ends where it was last placed even if the
  // control has moved since.
  Input::state().fingerUp(finger, hold.position);
}

void KeyShortcuts::keyDown(const std::string& key) {
  for (size_t i = 0; i < holds_.size(); ++i) {
    const KeyHold& b = bindings_.holds[i];
    if (b.key != key) continue;
    // Set before press() and steer(), because steer() reads both held_ and `down` to decide who
    // gets the key.
    held_[i] = true;
    // The finger number comes from the binding's index, so keyUp lifts the same finger and keys
    // held together do not share one. The loop goes on after a match, as one key may have several
    // bindings.
    press(holds_[i], kFirstFinger + static_cast<int>(i), b.control);
    if (b.turn != 0) steer();
  }
  for (size_t i = 0; i < tilted_.size(); ++i)
    if (bindings_.tilts[i].key == key) tilted_[i] = true;
}

void KeyShortcuts::keyUp(const std::string& key) {
  for (size_t i = 0; i < holds_.size(); ++i) {
    const KeyHold& b = bindings_.holds[i];
    if (b.key != key) continue;
    held_[i] = false;
    release(holds_[i], kFirstFinger + static_cast<int>(i));
    if (b.turn != 0) steer();
  }
  for (size_t i = 0; i < tilted_.size(); ++i)
    if (bindings_.tilts[i].key == key) tilted_[i] = false;
}

// Opposite keys cancel out: turns of 1 and -1 give a target of 0, and the wheel moves back to its
// middle while still gripped.
float KeyShortcuts::wheelTarget() const {
  float target = 0;
  for (size_t i = 0; i < holds_.size(); ++i)
    if (held_[i] && !holds_[i].down) target += bindings_.holds[i].turn * kWheelTurn;
  return target;
}

// Held keys that their own control did not take turn the wheel, if the screen has one.
void KeyShortcuts::steer() {
  bool wanted = false;
  for (size_t i = 0; i < holds_.size(); ++i)
    wanted = wanted || (held_[i] && !holds_[i].down && bindings_.holds[i].turn != 0);
  if (wanted && !wheel_.down) {
    GameObject* g = control(bindings_.wheel);
    // No wheel on the screen leaves wheel_.down false, so the next turning key looks for it again.
    if (!g) return;
    UI::Grip grip = UI::gripOf(g);
    wheelCentre_ = grip.centre;
    wheelRadius_ = grip.radius;
    wheelAngle_ = 0;
    wheel_.target = g;
    // The grip starts straight above the centre, the point that update() computes for angle 0, so
    // the first move does not jump.
    wheel_.position = wheelCentre_ + Vector2{0, wheelRadius_};
    wheel_.down = true;
    Input::state().fingerDown(wheelFinger(), wheel_.position);
  } else if (!wanted && wheel_.down) {
    // The finger lifts at the current angle; the angle goes back to 0 at the next grip.
    release(wheel_, wheelFinger());
  }
}

void KeyShortcuts::update(float dt) {
  if (wheel_.down) {
    float target = wheelTarget();
    float before = wheelAngle_;
    wheelAngle_ = Mathf::MoveTowards(wheelAngle_, target, kWheelSpeed * dt);
    // Sends a move only when the angle changed, so a wheel resting at its target queues no events.
    if (wheelAngle_ != before) {
      float a = wheelAngle_ * Mathf::Deg2Rad;
      // Angle 0 gives the offset (0, radius) and 90 gives (-radius, 0), so positive angles go
      // towards negative x.
      wheel_.position = wheelCentre_ + Vector2{-std::sin(a), std::cos(a)} * wheelRadius_;
      Input::state().fingerMove(wheelFinger(), wheel_.position);
    }
  }
  // Only a keyboard tilt writes the accelerometer, so a script's `tilt` or a real sensor stays as set.
  float target = 0;
  for (size_t i = 0; i < tilted_.size(); ++i)
    if (tilted_[i]) target += bindings_.tilts[i].direction * kTilt;
  // Both must be 0 to stop: after the key is let go, tilt_ still has to travel back, and the step
  // that reaches 0 writes a last upright reading of (0, 0, -1).
  if (target == 0 && tilt_ == 0) return;
  tilt_ = Mathf::MoveTowards(tilt_, target, kTiltSpeed * dt);
  // Keeps the vector at length 1: a tilt of 0.6 gives z = -0.8. The max keeps the root real if
  // tilts in the same direction add up past 1.
  Input::state().acceleration = {tilt_, 0.0f, -std::sqrt(std::max(0.0f, 1.0f - tilt_ * tilt_))};
}

}  // namespace engine
