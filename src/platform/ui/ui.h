#pragma once
// Screen-space UI: canvases, rectangles, text labels, images, buttons, canvas groups, and pointer events.
//
// Every UI object sits under a Canvas. A canvas covers the screen and scales its reference resolution to the
// screen size; a RectTransform places its object inside the parent's rectangle by anchors, pivot, position
// and size, in canvas units. Positions read back in screen pixels (origin bottom-left, y up). The object's
// Transform gives the rectangle's rotation (local Euler z, counter-clockwise on screen) and scale (x, y).
//
// Drawing order: canvases by sortingOrder (ties: scene order), inside a canvas depth-first in hierarchy
// order; later drawn is in front. Pointer events are routed by the EventSystem (see the table there).
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/content/assets.h"
#include "platform/content/registry.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"

namespace engine {

class Canvas;
class RectTransform;

// ---- pointer events ----

struct PointerEventData {
  static constexpr int kMousePointer = -1;

  int pointerId = 0;  // finger id, or kMousePointer for the left mouse button
  Vector2 position;   // screen pixels
  Vector2 delta;      // movement since the last frame
  Vector2 pressPosition;
  int clickCount = 0;
  bool dragging = false;
  bool eligibleForClick = false;
  Ref<GameObject> pointerCurrentRaycast;  // topmost object under the pointer now
  Ref<GameObject> pointerPressRaycast;    // topmost object under the pointer at the press
  Ref<GameObject> pointerPress;           // the object that took the press (pointer down, up and click)
  Ref<GameObject> pointerDrag;            // the object that takes the drag events

  bool used() const { return used_; }
  void Use() { used_ = true; }
  void Reset() { used_ = false; }

 private:
  bool used_ = false;
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& eventData) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& eventData) = 0;
};

// ---- layout ----

enum class CanvasScale {
  ShorterSide,        // the screen's shorter side over the reference's: the same layout at every shape
  MatchWidthOrHeight  // exp2(lerp(log2(screenWidth / refWidth), log2(screenHeight / refHeight), match))
};

class Canvas : public Component {
 public:
  int sortingOrder = 0;
  Vector2 referenceResolution{1920, 1080};
  CanvasScale scaleMode = CanvasScale::ShorterSide;
  float matchWidthOrHeight = 0.5f;  // MatchWidthOrHeight: 0 follows the width, 1 the height

  float scaleFactor() const;
  static float scaleFactorFor(Vector2 screen, Vector2 reference, float match);
  static float scaleFactorFor(Vector2 screen, Vector2 reference, CanvasScale mode, float match);
  // The outermost canvas above (or at) this one; it decides scale and sorting.
  Canvas* rootCanvas() const;
  bool isRootCanvas() const { return rootCanvas() == this; }

  void Awake() override;
  void OnDestroy() override;
  static const std::vector<Canvas*>& all();
};

// Where an object's rectangle is on screen: pivot point, rotation and scale from canvas units to pixels.
struct RectFrame {
  Vector2 origin;   // the pivot, screen pixels
  float angle = 0;  // degrees, counter-clockwise
  Vector2 scale{1, 1};
  Rect local;  // relative to the pivot, canvas units before scale
  bool onCanvas = false;

  Vector2 toScreen(Vector2 local) const;
  Vector2 toLocal(Vector2 screen) const;
};

// What a rectangle's anchors span.
enum class LayoutArea {
  Parent,  // the parent's rectangle
  Safe,    // the screen's safe area (Screen::safeArea), in the parent's space
  Clear    // the safe area less the bands of the banner adverts at its bottom and top (Screen::clearArea)
};

class RectTransform : public Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition;     // pivot relative to the anchors' reference point, canvas units
  Vector2 sizeDelta{100, 100};  // size beyond the anchors' span, canvas units
  LayoutArea area = LayoutArea::Parent;
  // Scaled down uniformly about the pivot while the rectangle is wider or taller than the area its anchors
  // span; never scaled up.
  bool shrinkToFit = false;

  // The rectangle relative to the pivot, canvas units (x, y: bottom-left corner).
  Rect rect() const;
  // The pivot on screen, pixels (z is 0).
  Vector3 position() const;
  // Corners on screen, counter-clockwise from bottom-left.
  std::array<Vector2, 4> worldCorners() const;
  // Axis-aligned bounds of the corners, screen pixels.
  Rect screenRect() const;
  bool containsScreenPoint(Vector2 screenPoint) const;
  // Rotation on screen from the object's Transform and every parent, degrees counter-clockwise.
  float worldAngle() const;
  RectFrame frame() const;

  // Layout of any object: under a canvas, objects without a RectTransform fill their parent.
  static RectFrame frameOf(const GameObject* object);
  // Axis-aligned screen bounds of any object's rectangle (as frameOf places it), pixels.
  static Rect screenRectOf(const GameObject* object);
};

// Its object's children are drawn and take pointers only inside its rectangle (a scrolled strip's window).
class RectMask2D : public Component {
 public:
  // The screen rectangle the masks at and above `object` leave it, if any mask does; an empty rectangle when
  // nothing of it can show.
  static bool clipOf(const GameObject* object, Rect& clip);
};

// ---- drawable parts ----

// Something drawn in a rectangle: an image or a text label. Only the derived types are placed in content.
class Graphic : public Component {
 public:
  Color color = Color::white();
  bool raycastTarget = true;

  ~Graphic() override = 0;
  void Awake() override;
  RectTransform* rectTransform() const;
  Canvas* canvas() const;

 private:
  Ref<RectTransform> rect_;
};

class Image : public Graphic {
 public:
  SpriteRef sprite;
  bool preserveAspect = false;
  float fillAmount = 1.0f;  // 0..1 of the picture shown, left to right
};

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};
enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

class Text : public Graphic {
 public:
  std::string text;
  int fontSize = 14;
  TextAnchor alignment = TextAnchor::UpperLeft;
  FontStyle fontStyle = FontStyle::Normal;
  bool richText = true;

  // Derived labels chain to these.
  void Awake() override;
  void OnDestroy() override;

  // A stretch of text with one look, for the renderer.
  struct Run {
    std::string text;
    Color color;
    bool bold = false;
    bool italic = false;
    int size = 14;
    bool operator==(const Run&) const = default;
  };
  // The text split into runs: markup parsed when richText is on, one run otherwise.
  std::vector<Run> runs() const;
  // The text as shown, markup removed.
  std::string plainText() const;
  // <color=red>..</color>, <color=#RRGGBB> or #RRGGBBAA, <b>, <i>, <size=N>; unknown or unbalanced tags are
  // kept as text.
  static std::vector<Run> parseRichText(const std::string& text, const Run& base);
  // Colour names of the markup: red, green, blue, white, black, yellow, cyan, magenta, grey/gray, orange,
  // lime, purple, brown, maroon, navy, olive, silver, teal, aqua, fuchsia.
  static bool colorByName(const std::string& name, Color& out);
};

// ---- interaction ----

class CanvasGroup : public Component {
 public:
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  // What the groups at and above an object allow (until one that ignores its parents).
  static bool allowsInteraction(const GameObject* object);
  static bool allowsRaycasts(const GameObject* object);
  static float combinedAlpha(const GameObject* object);
};

class Button : public Component, public IPointerClickHandler {
 public:
  bool interactable = true;
  Event onClick;  // a click runs these; it makes no sound by itself

  // Its own flag, and every canvas group above allows interaction.
  bool IsInteractable() const;
  void OnPointerClick(PointerEventData& eventData) override;
  Image* image() const;  // the picture on the button's object
};

enum class EventTriggerType { PointerDown, PointerUp, PointerClick, BeginDrag, Drag, EndDrag };

// Routes every pointer event of its object to an ordered list of entries. Entries come from content (method
// bindings) or from code (functions given the event data).
class EventTrigger : public Component,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
 public:
  class TriggerEvent {
   public:
    Event bindings;  // content method bindings, called with their own argument
    // `fn` runs while `owner` lives; listeners whose owner is gone are skipped and dropped.
    void AddListener(Owner owner, std::function<void(PointerEventData&)> fn);
    void RemoveAllListeners() { listeners_.clear(); }
    void Invoke(PointerEventData& eventData) const;
    size_t listenerCount() const { return listeners_.size(); }
    const std::vector<Owned<void(PointerEventData&)>>& listeners() const { return listeners_; }

   private:
    std::vector<Owned<void(PointerEventData&)>> listeners_;
  };
  struct Entry {
    EventTriggerType eventID = EventTriggerType::PointerClick;
    TriggerEvent callback;
  };
  std::vector<Entry> triggers;

  // Appends an entry for `type` that runs `fn` while `owner` lives.
  void add(EventTriggerType type, Owner owner, std::function<void(PointerEventData&)> fn);
  static const char* typeName(EventTriggerType type);

  void OnPointerDown(PointerEventData& e) override { execute(EventTriggerType::PointerDown, e); }
  void OnPointerUp(PointerEventData& e) override { execute(EventTriggerType::PointerUp, e); }
  void OnPointerClick(PointerEventData& e) override { execute(EventTriggerType::PointerClick, e); }
  void OnBeginDrag(PointerEventData& e) override { execute(EventTriggerType::BeginDrag, e); }
  void OnDrag(PointerEventData& e) override { execute(EventTriggerType::Drag, e); }
  void OnEndDrag(PointerEventData& e) override { execute(EventTriggerType::EndDrag, e); }

 private:
  void execute(EventTriggerType type, PointerEventData& eventData);
};

// ---- queries for the renderer, the event system and automation ----

namespace UI {
// Every active, enabled graphic on a canvas, back to front.
std::vector<Graphic*> graphicsInDrawOrder();
struct RaycastHit {
  Graphic* graphic = nullptr;
  GameObject* gameObject = nullptr;
};
// Graphics under a screen point that take pointers, front to back.
std::vector<RaycastHit> raycastAll(Vector2 screenPoint);
// The topmost object under a screen point, or nullptr.
GameObject* raycast(Vector2 screenPoint);
// The screen point at the centre of a UI object's rectangle.
Vector2 centreOf(const GameObject* g);
// Where a finger takes a round control such as the steering wheel: its centre, and a radius at 60 % of its
// half size, so a finger turning it stays on the rim.
struct Grip {
  Vector2 centre;
  float radius = 0;
};
Grip gripOf(const GameObject* g);
// A pointer at the object's centre lands on it or one of its children.
bool reachedAtItsCentre(GameObject* g);
// Of the active objects with this name, the one a finger at its centre would reach (where layouts overlap,
// the one on top), else the first of them; nullptr when none is active.
GameObject* findControl(Engine& engine, const std::string& name);
}  // namespace UI

// Delivers pointer events from the touches (and a real mouse) polled this frame.
//
// Per pointer, per frame (finger phase as polled by Input; the mouse gives the same phases from button 0):
//   Began       raycast; pointer down goes to the first object from the hit upward with a down handler;
//               the press object is that one, else the first with a click handler; the drag object is the
//               first from the hit upward with a drag handler; clicks become eligible.
//   Moved       a drag object that has not begun dragging begins once the pointer is at least
//               pixelDragThreshold from the press position (begin-drag); if the press object is not the drag
//               object it gets pointer up and the click is cancelled. While dragging, a frame with movement
//               sends drag to the drag object only: objects the pointer passes over see nothing.
//   Stationary  nothing.
//   Ended       pointer up to the press object; click to it when the object now under the pointer leads to
//               the same click handler and the click is still eligible; end-drag to the drag object if
//               dragging. The pointer's state is then forgotten.
//   Canceled    as Ended, without the click.
//   Held        at the end of the frame's routing, a press object or drag object that is no longer active
//               (hidden since) gets pointer up / end-drag and the pointer lets go of it: hiding a control
//               releases it, and a later lift goes nowhere.
// Every event goes to the first object, walking up from the given one, with an active and enabled component
// implementing the handler; every such component of that object gets it. Pointer up and end-drag go to the
// object that took the press or the drag even when it or its components are inactive, as long as it is in
// the world: every control sees the lift of a pointer it saw go down. Fingers are independent.
class EventSystem final : public EngineSystem {
 public:
  // The current engine's event system, or nullptr.
  static EventSystem* current();

  EventSystem();

  float pixelDragThreshold = 10.0f;

  void beginFrame() override;

  // The pointer's event data while it is down; nullptr otherwise.
  const PointerEventData* pointer(int pointerId) const;
  // True when the pointer is down and the press began over a UI object.
  bool IsPointerOverGameObject(int pointerId = PointerEventData::kMousePointer) const;

 private:
  void pointerBegan(PointerEventData& p);
  void pointerMoved(PointerEventData& p);
  void pointerEnded(PointerEventData& p, bool canceled);
  // Pointer up and end-drag for a press or drag object that has been hidden; the pointer forgets it.
  void releaseHidden(PointerEventData& p);

  using Pointers = std::map<int, PointerEventData>;
  // A fresh pointer's data, in a node a lifted pointer left when there is one.
  PointerEventData& press(int pointerId);
  Pointers::iterator lift(Pointers::iterator it);

  Pointers pointers_;
  std::vector<Pointers::node_type> spare_;  // nodes of lifted pointers, for the next presses
  bool mouseHeld_ = false;
};

}  // namespace engine
