#pragma once
// Input: what the game reads (the static facade `Input`) and what backends write (`InputState`).
//
// Backends (the desktop SDL loop, the headless script driver) queue raw events into Input::state() between
// frames; the state is the current engine's (its Context). At the start of each frame InputSystem::beginFrame
// polls: it turns the queued events into this frame's touches (phase, delta since last frame), mouse buttons,
// keys and axes. A finger that goes down and up within one frame shows Began this frame and Ended the next,
// so every press is seen by the game.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position;       // screen pixels, origin bottom-left
  Vector2 deltaPosition;  // movement since the last frame
  float deltaTime = 0;    // seconds since the last change of this touch
  TouchPhase phase = TouchPhase::Began;
  int tapCount = 1;
};

// Raw input as the backends report it. Events are kept in order and applied at the next poll.
class InputState {
 public:
  enum class Kind { FingerDown, FingerMove, FingerUp, FingerCancel, MouseDown, MouseUp, KeyDown, KeyUp };
  struct RawEvent {
    Kind kind;
    int id = 0;  // finger id or mouse button
    Vector2 position;
    std::string key;
  };
  // A frame's events: each finger's and a few keys'; a queue longer than this grows.
  static constexpr size_t kEventRoom = 32;
  // Room for as many fingers as a phone tracks at once.
  static constexpr size_t kFingerRoom = 10;

  InputState() { events_.reserve(kEventRoom); }

  void fingerDown(int fingerId, Vector2 position) {
    events_.push_back({Kind::FingerDown, fingerId, position, {}});
  }
  void fingerMove(int fingerId, Vector2 position) {
    events_.push_back({Kind::FingerMove, fingerId, position, {}});
  }
  void fingerUp(int fingerId, Vector2 position) {
    events_.push_back({Kind::FingerUp, fingerId, position, {}});
  }
  void fingerCancel(int fingerId) { events_.push_back({Kind::FingerCancel, fingerId, {}, {}}); }

  // The real mouse (desktop). On a phone the facade also derives mouse button 0 from the first finger.
  void mouseMove(Vector2 position) { mousePosition = position; }
  void mouseDown(int button, Vector2 position) { events_.push_back({Kind::MouseDown, button, position, {}}); }
  void mouseUp(int button, Vector2 position) { events_.push_back({Kind::MouseUp, button, position, {}}); }
  void scroll(float notches) { scrollDelta += notches; }

  // Key names are lower-case: "escape" (the back key), "space", "left", "right", "up", "down", "a".."z",
  // "0".."9", "return", "left shift".
  void keyDown(const std::string& key) { events_.push_back({Kind::KeyDown, 0, {}, key}); }
  void keyUp(const std::string& key) { events_.push_back({Kind::KeyUp, 0, {}, key}); }
  // Down now, up on the following frame.
  void pressKey(const std::string& key) {
    keyDown(key);
    keyUp(key);
  }

  Vector3 acceleration{0, 0, -1};  // in g; a phone lying flat reads (0, 0, -1)
  Vector2 mousePosition;
  bool mousePresent = false;  // a real mouse drives the mouse pointer of the UI
  // The finger a desktop backend feeds the left mouse button as (-1: none); mouse button 0 follows it, so
  // code that reads the mouse button sees the same press the UI sees as a touch.
  int mouseFinger = -1;
  float scrollDelta = 0;  // notches since the last poll

  const std::vector<RawEvent>& pending() const { return events_; }
  void add(const RawEvent& e) { events_.push_back(e); }

  // What the last poll left: the events it carried over to the next frame (the first ones pending) and the
  // values it read. Whatever differs from it at the start of a frame was fed in since.
  struct Polled {
    size_t carried = 0;
    Vector3 acceleration{0, 0, -1};
    Vector2 mousePosition;
    bool mousePresent = false;
    int mouseFinger = -1;
  };
  const Polled& polled() const { return polled_; }

 private:
  friend class Input;
  std::vector<RawEvent> events_;
  Polled polled_;
};

// The input of the current frame: raw events from the backends, and what the last poll made of them.
struct InputFrame {
  static constexpr int kMouseButtons = 3;
  struct Finger {
    Touch touch;
    Vector2 lastFramePosition;
    bool endedLastFrame = false;
  };

  // The lists of a frame have their room from the start, so the first fingers and keys take no heap.
  InputFrame() {
    fingers.reserve(InputState::kFingerRoom);
    touches.reserve(InputState::kFingerRoom);
    changedKeys.reserve(InputState::kEventRoom);
    blockedKeys.reserve(InputState::kEventRoom);
  }

  InputState raw;
  std::vector<Finger> fingers;  // in the order they went down
  std::vector<Touch> touches;

  bool mouseHeld[kMouseButtons] = {};
  bool mouseDown[kMouseButtons] = {};
  bool mouseUp[kMouseButtons] = {};
  bool realMouseHeld[kMouseButtons] = {};
  bool simulated = false;
  Vector2 mousePosition;
  Vector2 lastMousePosition;
  Vector2 scroll;

  std::set<std::string> keysHeld, keysDown, keysUp;
  float horizontal = 0, vertical = 0;
  std::set<std::string> unknownAxesReported;
  int lastPollFrame = -1;
  // The poll's lists of the keys changed and held back this frame, kept for their room.
  std::vector<std::string> changedKeys, blockedKeys;
};

// The game's view of input for the current frame.
class Input {
 public:
  static int touchCount();
  static Touch GetTouch(int index);
  static const std::vector<Touch>& touches();

  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vector3 mousePosition();
  // True when the mouse state comes from the first finger (a phone), not from a real mouse.
  static bool mouseSimulatedFromTouch();

  static bool GetKey(const std::string& name);
  static bool GetKeyDown(const std::string& name);
  static bool GetKeyUp(const std::string& name);

  // "Horizontal", "Vertical": keys smoothed toward -1..1; "Mouse X", "Mouse Y": pointer movement this frame
  // times 0.1; "Mouse ScrollWheel": wheel notches times 0.1. Unknown names log an error once and read 0.
  static float GetAxis(const std::string& name);
  static float GetAxisRaw(const std::string& name);

  static Vector3 acceleration();

  // ---- backend side ----
  static InputState& state();
  // Applies the engine's queued events for its current frame, over its unscaled time step; a second call
  // in the same frame does nothing.
  static void poll(Engine& engine);
};

// Polls its engine's input at the start of every frame, before the EventSystem routes it.
class InputSystem final : public EngineSystem {
 public:
  void beginFrame() override;
};

}  // namespace engine
