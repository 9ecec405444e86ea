/*
 * Turns the raw events that gather between frames into one steady picture of touches, mouse, keys
 * and axes, which the Input queries then read. InputSystem::beginFrame() calls poll(), which
 * applies queued events to the context's InputFrame, derives the pressed and released flags, and
 * leaves for the next frame what would change the same finger, button or key twice. The queries
 * only read that frame, so their answers match the latest poll and hold until the next one.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <set>

#include "platform/core/context.h"
#include "platform/services/log.h"

namespace engine {

namespace {

using Frame = InputFrame;
using Finger = InputFrame::Finger;
constexpr int kMouseButtons = InputFrame::kMouseButtons;
// At 3 per second an axis needs a third of a second from rest to full: 0.05 per frame at 60 frames
// per second, so 20 frames.
constexpr float kAxisSensitivity = 3.0f;  // per second toward a held direction
constexpr float kAxisGravity = 3.0f;      // per second back to rest
constexpr float kPointerAxisScale = 0.1f;

Frame& frame() {
  return Engine::get().context().input();
}

// A finger that ended in this frame is still found, since poll() removes it only in the next one.
// The pointer goes into f.fingers, so adding a finger can invalidate it.
Finger* findFinger(Frame& f, int id) {
  for (auto& finger : f.fingers)
    if (finger.touch.fingerId == id && !finger.endedLastFrame) return &finger;
  return nullptr;
}

// Two keys for the same side count once, and opposite sides cancel: "left" with "d" gives 0.
float axisFromKeys(const std::set<std::string>& held, const char* negA, const char* negB, const char* posA,
                   const char* posB) {
  float v = 0;
  if (held.count(negA) || held.count(negB)) v -= 1;
  if (held.count(posA) || held.count(posB)) v += 1;
  return v;
}

float smoothAxis(float current, float target, float dt) {
  if (target != 0 && current != 0 && (target > 0) != (current > 0)) current = 0;  // snap on reversal
  if (target == 0) return Mathf::MoveTowards(current, 0, kAxisGravity * dt);
  return Mathf::MoveTowards(current, target, kAxisSensitivity * dt);
}

// Applies one raw event to this frame; false when it must wait for the next frame (a second phase change
// of the same finger, button or key within one frame).
// A frame's keys are a few: a list looked through is enough.
bool contains(const std::vector<std::string>& keys, const std::string& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// True means the event is used up, also when it is ignored, so it leaves the queue.
bool apply(Frame& f, const InputState::RawEvent& e, std::vector<std::string>& changedThisFrame) {
  using Kind = InputState::Kind;
  // Lets a finger, button or key change only once per frame. When a key goes down and up between
  // two frames, the release waits for the next frame, so both GetKeyDown and GetKeyUp get to see
  // the tap.
  auto once = [&](const std::string& key) {
    if (contains(changedThisFrame, key)) return false;
    changedThisFrame.push_back(key);
    return true;
  };
  switch (e.kind) {
    case Kind::FingerDown: {
      std::string key = "f" + std::to_string(e.id);
      if (findFinger(f, e.id)) return true;  // already down: a repeated report changes nothing
      if (!once(key)) return false;
      Finger finger;
      finger.touch.fingerId = e.id;
      finger.touch.position = e.position;
      finger.touch.phase = TouchPhase::Began;
      // Starts from the same point, so a move later in this frame is not measured from a default
      // position.
      finger.lastFramePosition = e.position;
      f.fingers.push_back(finger);
      return true;
    }
    case Kind::FingerMove: {
      Finger* finger = findFinger(f, e.id);
      if (!finger) return true;
      if (finger->touch.phase == TouchPhase::Ended || finger->touch.phase == TouchPhase::Canceled)
        return false;
      finger->touch.position = e.position;
      return true;
    }
    case Kind::FingerUp:
    case Kind::FingerCancel: {
      Finger* finger = findFinger(f, e.id);
      if (!finger) return true;
      if (!once("f" + std::to_string(e.id))) return false;
      // A cancelled finger keeps its last known position; only a real release brings a new one.
      if (e.kind == Kind::FingerUp) finger->touch.position = e.position;
      finger->touch.phase = e.kind == Kind::FingerUp ? TouchPhase::Ended : TouchPhase::Canceled;
      return true;
    }
    case Kind::MouseDown:
    case Kind::MouseUp: {
      // Buttons outside the array are used up without effect; returning false would keep them in
      // the queue for good.
      if (e.id < 0 || e.id >= kMouseButtons) return true;
      if (!once("m" + std::to_string(e.id))) return false;
      f.raw.mousePosition = e.position;
      f.realMouseHeld[e.id] = e.kind == Kind::MouseDown;
      return true;
    }
    case Kind::KeyDown:
      // Repeated reports of a held key stop here, so GetKeyDown stays true for one frame only.
      if (f.keysHeld.count(e.key)) return true;
      if (!once("k" + e.key)) return false;
      f.keysHeld.insert(e.key);
      f.keysDown.insert(e.key);
      return true;
    case Kind::KeyUp:
      if (!f.keysHeld.count(e.key)) return true;
      if (!once("k" + e.key)) return false;
      f.keysHeld.erase(e.key);
      f.keysUp.insert(e.key);
      return true;
  }
  return true;
}

// Must build the same names as the once() calls in apply(). The prefix keeps finger 1 ("f1"),
// button 1 ("m1") and a key named "1" ("k1") apart.
std::string eventKey(const InputState::RawEvent& e) {
  using Kind = InputState::Kind;
  switch (e.kind) {
    case Kind::FingerDown:
    case Kind::FingerMove:
    case Kind::FingerUp:
    case Kind::FingerCancel:
      return "f" + std::to_string(e.id);
    case Kind::MouseDown:
    case Kind::MouseUp:
      return "m" + std::to_string(e.id);
    default:
      return "k" + e.key;
  }
}

}  // namespace

void Input::poll(Engine& engine) {
  Frame& f = engine.context().input();
  // Runs at most once per frame: a second pass would clear the pressed and released keys before
  // everyone has read them.
  if (f.lastPollFrame == engine.frameCount()) return;
  f.lastPollFrame = engine.frameCount();
  const float dt = engine.unscaledDeltaTime();

  // Fingers that ended last frame are gone; the rest start the frame stationary.
  std::erase_if(f.fingers, [](const Finger& x) {
    // Removing them here, before new events are applied, lets each ended or cancelled finger be
    // reported for exactly one frame.
    return x.touch.phase == TouchPhase::Ended || x.touch.phase == TouchPhase::Canceled;
  });
  for (auto& finger : f.fingers) {
    finger.lastFramePosition = finger.touch.position;
    finger.touch.phase = TouchPhase::Stationary;
  }
  f.keysDown.clear();
  f.keysUp.clear();
  // Copied before the events are applied, since the pressed and released flags below come from
  // comparing the two states.
  bool realHeldBefore[kMouseButtons];
  std::copy(std::begin(f.realMouseHeld), std::end(f.realMouseHeld), realHeldBefore);

  // Events that must wait move to the front of the queue, which keeps its room for the next frame.
  std::vector<std::string>& changed = f.changedKeys;
  std::vector<std::string>& blocked = f.blockedKeys;
  changed.clear();
  blocked.clear();
  auto& events = f.raw.events_;
  size_t waiting = 0;
  // Once an event has to wait, later ones with the same key wait too, which keeps their order.
  // With A down, A up, A down, B down in the queue, the first and last apply now and the middle
  // two move to the front for the next frame.
  for (size_t i = 0; i < events.size(); ++i) {
    std::string key = eventKey(events[i]);
    if (contains(blocked, key) || !apply(f, events[i], changed)) {
      if (!contains(blocked, key)) blocked.push_back(std::move(key));
      // waiting is never ahead of i, so this overwrites only entries already dealt with; the test
      // avoids moving an event onto itself.
      if (waiting != i) events[waiting] = std::move(events[i]);
      ++waiting;
    }
  }
  events.erase(events.begin() + static_cast<std::ptrdiff_t>(waiting), events.end());

  f.touches.clear();
  for (auto& finger : f.fingers) {
    Touch& t = finger.touch;
    // The whole frame's movement, however many move events there were.
    t.deltaPosition = t.phase == TouchPhase::Began ? Vector2{} : t.position - finger.lastFramePosition;
    t.deltaTime = dt;
    // Only net movement counts, so a finger that went away and came back stays Stationary. Began,
    // Ended and Canceled are left as they are.
    if (t.phase == TouchPhase::Stationary && t.deltaPosition != Vector2{}) t.phase = TouchPhase::Moved;
    f.touches.push_back(t);
  }

  // Mouse: on a phone button 0 follows the first finger; elsewhere the real mouse.
  f.lastMousePosition = f.mousePosition;
  f.simulated = engine.context().screen.platform != RuntimePlatform::Desktop && !f.raw.mousePresent;
  if (f.simulated) {
    for (int b = 0; b < kMouseButtons; ++b) f.mouseHeld[b] = false;
    if (!f.touches.empty()) {
      // New fingers are added at the end, so the front one has been down longest. Without touches
      // the pointer keeps its last position.
      const Touch& first = f.touches.front();
      f.mousePosition = first.position;
      f.mouseHeld[0] = first.phase != TouchPhase::Ended && first.phase != TouchPhase::Canceled;
      f.mouseDown[0] = first.phase == TouchPhase::Began;
      // An ended finger is listed for one frame only, so this is true just once per release.
      f.mouseUp[0] = !f.mouseHeld[0];
    } else {
      f.mouseDown[0] = false;
      f.mouseUp[0] = false;
    }
    for (int b = 1; b < kMouseButtons; ++b) f.mouseDown[b] = f.mouseUp[b] = false;
  } else {
    f.mousePosition = f.raw.mousePosition;
    // Read before the loop overwrites it. It holds last frame's combined state of real button and
    // touch, which realHeldBefore doesn't include.
    bool leftBefore = f.mouseHeld[0];
    for (int b = 0; b < kMouseButtons; ++b) {
      f.mouseHeld[b] = f.realMouseHeld[b];
      f.mouseDown[b] = f.realMouseHeld[b] && !realHeldBefore[b];
      f.mouseUp[b] = !f.realMouseHeld[b] && realHeldBefore[b];
    }
    // Here a touch also acts as the left button, so button 0 is held while either is down. Its
    // pressed and released flags are worked out again from the combined state: releasing one while
    // the other holds reports nothing.
    if (f.raw.mouseFinger >= 0) {
      for (const Touch& t : f.touches)
        if (t.fingerId == f.raw.mouseFinger && t.phase != TouchPhase::Ended &&
            t.phase != TouchPhase::Canceled)
          f.mouseHeld[0] = true;
      f.mouseDown[0] = f.mouseHeld[0] && !leftBefore;
      f.mouseUp[0] = !f.mouseHeld[0] && leftBefore;
    }
  }
  f.scroll = {0, f.raw.scrollDelta};
  // Scrolling adds up between polls, so it is reset once taken; otherwise the same turn would
  // count again next frame.
  f.raw.scrollDelta = 0;
  // Taken after the queue was trimmed, so the count covers only the events still waiting.
  f.raw.polled_ = {f.raw.events_.size(), f.raw.acceleration, f.raw.mousePosition, f.raw.mousePresent,
                   f.raw.mouseFinger};

  // Comes after the events, so a key pressed in this frame already moves the axis.
  f.horizontal = smoothAxis(f.horizontal, axisFromKeys(f.keysHeld, "left", "a", "right", "d"), dt);
  f.vertical = smoothAxis(f.vertical, axisFromKeys(f.keysHeld, "down", "s", "up", "w"), dt);
}

int Input::touchCount() {
  return static_cast<int>(frame().touches.size());
}

// A bad index logs an error and returns a default Touch, so callers should stay below
// touchCount().
Touch Input::GetTouch(int index) {
  const auto& t = frame().touches;
  if (index < 0 || index >= static_cast<int>(t.size())) {
    Log::error("Input::GetTouch: index " + std::to_string(index) + " out of range");
    return {};
  }
  return t[static_cast<size_t>(index)];
}

// The reference shows the live list, which the next poll() clears and refills; copy it to keep it
// longer.
const std::vector<Touch>& Input::touches() {
  return frame().touches;
}

// The range check comes first and stops the array from being read with a bad button number.
bool Input::GetMouseButton(int button) {
  return button >= 0 && button < kMouseButtons && frame().mouseHeld[button];
}

bool Input::GetMouseButtonDown(int button) {
  return button >= 0 && button < kMouseButtons && frame().mouseDown[button];
}

bool Input::GetMouseButtonUp(int button) {
  return button >= 0 && button < kMouseButtons && frame().mouseUp[button];
}

Vector3 Input::mousePosition() {
  Vector2 p = frame().mousePosition;
  return {p.x, p.y, 0};
}

bool Input::mouseSimulatedFromTouch() {
  return frame().simulated;
}

bool Input::GetKey(const std::string& name) {
  return frame().keysHeld.count(name) != 0;
}

bool Input::GetKeyDown(const std::string& name) {
  return frame().keysDown.count(name) != 0;
}

bool Input::GetKeyUp(const std::string& name) {
  return frame().keysUp.count(name) != 0;
}

namespace {
// Returns false and leaves out alone for a name it doesn't know. Movement is the difference in
// pixels between the last two polls, scaled: 25 pixels to the right give 2.5.
bool pointerAxis(const std::string& name, float& out) {
  Frame& f = frame();
  Vector2 d = f.mousePosition - f.lastMousePosition;
  if (name == "Mouse X")
    out = d.x * kPointerAxisScale;
  else if (name == "Mouse Y")
    out = d.y * kPointerAxisScale;
  else if (name == "Mouse ScrollWheel")
    out = f.scroll.y * kPointerAxisScale;
  else
    return false;
  return true;
}

// Logs each unknown name only once, since axes tend to be read every frame, and reports the axis
// at rest.
float unknownAxis(const std::string& name) {
  if (frame().unknownAxesReported.insert(name).second)
    Log::error("Input axis \"" + name + "\" is not set up");
  return 0;
}
}  // namespace

float Input::GetAxis(const std::string& name) {
  Frame& f = frame();
  if (name == "Horizontal") return f.horizontal;
  if (name == "Vertical") return f.vertical;
  float v = 0;
  if (pointerAxis(name, v)) return v;
  return unknownAxis(name);
}

// Skips the smoothing, so the key axes jump straight between -1, 0 and 1; the pointer axes are the
// same as in GetAxis().
float Input::GetAxisRaw(const std::string& name) {
  Frame& f = frame();
  if (name == "Horizontal") return axisFromKeys(f.keysHeld, "left", "a", "right", "d");
  if (name == "Vertical") return axisFromKeys(f.keysHeld, "down", "s", "up", "w");
  float v = 0;
  if (pointerAxis(name, v)) return v;
  return unknownAxis(name);
}

Vector3 Input::acceleration() {
  return frame().raw.acceleration;
}

// Hands out the live raw state for writing; queued events take effect at the next poll().
InputState& Input::state() {
  return frame().raw;
}

void InputSystem::beginFrame() {
  if (engine()) Input::poll(*engine());
}

// Created on first use, so polling and queries need no setup. The deleter is stored with the
// pointer and frees it with the same type that made it.
InputFrame& Context::input() {
  if (InputFrame* f = input_.get()) return *f;
  return input_.keep(new InputFrame, [](InputFrame* f) { delete f; });
}

}  // namespace engine
