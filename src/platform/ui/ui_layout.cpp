// Layout: canvases and their scaling, rectangles, graphics, canvas groups, and the raycast queries.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

#include "platform/content/reflect.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_detail.h"

namespace engine {

namespace {

Vector2 rotate(Vector2 v, float degrees) {
  float r = degrees * Mathf::Deg2Rad;
  float c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Rotation about the screen normal of a local rotation: where it takes the x axis.
float screenAngleOf(Quaternion q) {
  Vector3 x = q * Vector3::right();
  if (std::fabs(x.x) < 1e-9f && std::fabs(x.y) < 1e-9f) return 0;
  return std::atan2(x.y, x.x) * Mathf::Rad2Deg;
}

// What a component is to the layout and the raycast. Worked out once per concrete type and kept: the
// dynamic casts down the component classes cost more than the rest of a raycast over the whole HUD.
enum class Part : uint8_t { Other, Graphic, Group, Rect, Mask };

template <class T>
constexpr Part partFor = std::is_same_v<T, Graphic>         ? Part::Graphic
                         : std::is_same_v<T, CanvasGroup>   ? Part::Group
                         : std::is_same_v<T, RectTransform> ? Part::Rect
                         : std::is_same_v<T, RectMask2D>    ? Part::Mask
                                                            : Part::Other;

Part partOf(const Component& c) {
  struct Slot {
    const std::type_info* type = nullptr;
    Part part = Part::Other;
  };
  constexpr size_t kSlots = 128;
  thread_local std::array<Slot, kSlots> known;
  const std::type_info* type = &typeid(c);
  size_t start = (reinterpret_cast<uintptr_t>(type) >> 4) % kSlots;
  Slot* free = nullptr;
  for (size_t i = 0; i < kSlots && !free; ++i) {
    Slot& slot = known[(start + i) % kSlots];
    if (slot.type == type) return slot.part;
    if (!slot.type) free = &slot;
  }
  Part part = dynamic_cast<const Graphic*>(&c)         ? Part::Graphic
              : dynamic_cast<const CanvasGroup*>(&c)   ? Part::Group
              : dynamic_cast<const RectTransform*>(&c) ? Part::Rect
              : dynamic_cast<const RectMask2D*>(&c)    ? Part::Mask
                                                       : Part::Other;
  if (free) *free = {type, part};
  return part;
}

// Every live T of an object in component order, as GetComponents<T> lists them.
template <class T, class Fn>
void forEachPart(const GameObject* g, Fn&& fn) {
  static_assert(partFor<T> != Part::Other);
  for (const auto& c : g->components())
    if (!c->destroyed() && partOf(*c) == partFor<T>) fn(static_cast<T*>(c.get()));
}

// The first live T of an object, as GetComponent<T> finds it.
template <class T>
T* firstPart(const GameObject* g) {
  static_assert(partFor<T> != Part::Other);
  for (const auto& c : g->components())
    if (!c->destroyed() && partOf(*c) == partFor<T>) return static_cast<T*>(c.get());
  return nullptr;
}

bool hasEnabledMask(const GameObject* g) {
  bool found = false;
  forEachPart<RectMask2D>(g, [&](RectMask2D* m) { found = found || m->enabled(); });
  return found;
}

}  // namespace

// ---- Canvas ----

float Canvas::scaleFactorFor(Vector2 screen, Vector2 reference, float match) {
  return scaleFactorFor(screen, reference, CanvasScale::MatchWidthOrHeight, match);
}

float Canvas::scaleFactorFor(Vector2 screen, Vector2 reference, CanvasScale mode, float match) {
  if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
  if (mode == CanvasScale::ShorterSide)
    return std::min(screen.x, screen.y) / std::min(reference.x, reference.y);
  float logWidth = std::log2(screen.x / reference.x);
  float logHeight = std::log2(screen.y / reference.y);
  return std::exp2(Mathf::LerpUnclamped(logWidth, logHeight, match));
}

float Canvas::scaleFactor() const {
  const Canvas* root = rootCanvas();
  const ScreenState& screen = ui_detail::contextOf(gameObject()).screen;
  return scaleFactorFor({static_cast<float>(screen.width), static_cast<float>(screen.height)},
                        root->referenceResolution, root->scaleMode, root->matchWidthOrHeight);
}

Canvas* Canvas::rootCanvas() const {
  Canvas* root = const_cast<Canvas*>(this);
  for (GameObject* g = gameObject()->parent(); g; g = g->parent())
    if (auto* c = g->GetComponent<Canvas>()) root = c;
  return root;
}

void Canvas::Awake() {
  ui_detail::contextOf(gameObject()).canvases.push_back(this);
}

void Canvas::OnDestroy() {
  std::erase(ui_detail::contextOf(gameObject()).canvases, this);
}

const std::vector<Canvas*>& Canvas::all() {
  return Engine::get().context().canvases;
}

// ---- layout ----

Vector2 RectFrame::toScreen(Vector2 p) const {
  return origin + rotate({p.x * scale.x, p.y * scale.y}, angle);
}

Vector2 RectFrame::toLocal(Vector2 screen) const {
  Vector2 d = rotate(screen - origin, -angle);
  auto safeDiv = [](float a, float b) { return std::fabs(b) < 1e-12f ? 0.0f : a / b; };
  return {safeDiv(d.x, scale.x), safeDiv(d.y, scale.y)};
}

namespace {

// A root canvas covers the whole screen: its rectangle is the screen in canvas units, centred on the pivot.
RectFrame screenFrame(const Canvas& root, const ScreenState& screen) {
  float s = root.scaleFactor();
  float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
  RectFrame f;
  f.onCanvas = true;
  f.origin = {w * 0.5f, h * 0.5f};
  f.scale = {s, s};
  f.local = {-w * 0.5f / s, -h * 0.5f / s, w / s, h / s};
  return f;
}

// A screen rectangle (pixels) in a frame's own units; for an unrotated frame, exactly.
Rect localRectOf(const RectFrame& f, Rect screenRect) {
  Vector2 a = f.toLocal({screenRect.x, screenRect.y});
  Vector2 b = f.toLocal({screenRect.x + screenRect.width, screenRect.y + screenRect.height});
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

// One step down the hierarchy: where `g` lies given its parent's frame. Placed by its RectTransform, or
// filling the parent without one; turned and scaled by its own Transform.
RectFrame childFrame(const RectFrame& f, const GameObject* g, const ScreenState& screen) {
  const Transform& t = g->transform();
  RectFrame child;
  child.onCanvas = true;
  Vector2 pivotInParent;
  float fit = 1.0f;
  if (auto* rt = firstPart<RectTransform>(g)) {
    Rect p = f.local;
    if (rt->area == LayoutArea::Safe) p = localRectOf(f, screen.safeArea());
    if (rt->area == LayoutArea::Clear) p = localRectOf(f, screen.clearArea());
    Vector2 aMin{p.x + rt->anchorMin.x * p.width, p.y + rt->anchorMin.y * p.height};
    Vector2 aMax{p.x + rt->anchorMax.x * p.width, p.y + rt->anchorMax.y * p.height};
    Vector2 size = aMax - aMin + rt->sizeDelta;
    Vector2 reference{aMin.x + (aMax.x - aMin.x) * rt->pivot.x, aMin.y + (aMax.y - aMin.y) * rt->pivot.y};
    pivotInParent = reference + rt->anchoredPosition;
    child.local = {-rt->pivot.x * size.x, -rt->pivot.y * size.y, size.x, size.y};
    if (rt->shrinkToFit) {
      if (size.x > p.width && size.x > 0) fit = std::min(fit, std::max(0.0f, p.width) / size.x);
      if (size.y > p.height && size.y > 0) fit = std::min(fit, std::max(0.0f, p.height) / size.y);
    }
  } else {
    child.local = f.local;  // fills the parent
  }
  child.origin = f.toScreen(pivotInParent);
  child.angle = f.angle + screenAngleOf(t.localRotation());
  child.scale = {f.scale.x * t.localScale().x * fit, f.scale.y * t.localScale().y * fit};
  return child;
}

// The frame of `object`, composed from the canvas root (at or above it) down.
RectFrame frameBelow(const GameObject* object, const GameObject* rootObject, const RectFrame& rootFrame,
                     const ScreenState& screen) {
  if (object == rootObject) return rootFrame;
  return childFrame(frameBelow(object->parent(), rootObject, rootFrame, screen), object, screen);
}

}  // namespace

RectFrame RectTransform::frameOf(const GameObject* object) {
  const GameObject* rootObject = nullptr;
  for (const GameObject* g = object; g; g = g->parent())
    if (g->GetComponent<Canvas>()) rootObject = g;

  if (!rootObject) {
    // Off any canvas: the rectangle at the object's own position, unscaled.
    RectFrame f;
    if (auto* rt = object->GetComponent<RectTransform>())
      f.local = {-rt->pivot.x * rt->sizeDelta.x, -rt->pivot.y * rt->sizeDelta.y, rt->sizeDelta.x,
                 rt->sizeDelta.y};
    Vector3 p = object->transform().position();
    f.origin = {p.x, p.y};
    return f;
  }
  const ScreenState& screen = ui_detail::contextOf(object).screen;
  RectFrame root = screenFrame(*rootObject->GetComponent<Canvas>(), screen);
  return frameBelow(object, rootObject, root, screen);
}

RectFrame RectTransform::frame() const {
  return frameOf(gameObject());
}

Rect RectTransform::rect() const {
  // Off a canvas the anchors have no parent rectangle: the size is the size delta.
  return frame().local;
}

Vector3 RectTransform::position() const {
  Vector2 o = frame().origin;
  return {o.x, o.y, 0};
}

std::array<Vector2, 4> RectTransform::worldCorners() const {
  RectFrame f = frame();
  const Rect& r = f.local;
  return {f.toScreen({r.x, r.y}), f.toScreen({r.x + r.width, r.y}),
          f.toScreen({r.x + r.width, r.y + r.height}), f.toScreen({r.x, r.y + r.height})};
}

namespace {
// Axis-aligned screen bounds of a frame's rectangle.
Rect boundsOf(const RectFrame& f) {
  const Rect& r = f.local;
  const Vector2 c[4] = {f.toScreen({r.x, r.y}), f.toScreen({r.x + r.width, r.y}),
                        f.toScreen({r.x + r.width, r.y + r.height}), f.toScreen({r.x, r.y + r.height})};
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (const auto& p : c) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

Rect RectTransform::screenRect() const {
  return boundsOf(frame());
}

Rect RectTransform::screenRectOf(const GameObject* object) {
  return boundsOf(frameOf(object));
}

bool RectTransform::containsScreenPoint(Vector2 screenPoint) const {
  RectFrame f = frame();
  return f.local.Contains(f.toLocal(screenPoint));
}

float RectTransform::worldAngle() const {
  return frame().angle;
}

// ---- RectMask2D ----

bool RectMask2D::clipOf(const GameObject* object, Rect& clip) {
  bool any = false;
  for (const GameObject* g = object; g; g = g->parent()) {
    if (!hasEnabledMask(g)) continue;
    const Rect b = RectTransform::screenRectOf(g);
    float x0 = b.x, y0 = b.y, x1 = b.x + b.width, y1 = b.y + b.height;
    if (any) {
      x0 = std::max(x0, clip.x);
      y0 = std::max(y0, clip.y);
      x1 = std::min(x1, clip.x + clip.width);
      y1 = std::min(y1, clip.y + clip.height);
    }
    clip = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    any = true;
  }
  return any;
}

// ---- Graphic ----

Graphic::~Graphic() = default;

void Graphic::Awake() {
  rect_ = GetComponent<RectTransform>();
}

RectTransform* Graphic::rectTransform() const {
  if (RectTransform* r = rect_.get()) return r;
  return GetComponent<RectTransform>();
}

Canvas* Graphic::canvas() const {
  return gameObject()->GetComponentInParent<Canvas>();
}

// ---- interaction ----

namespace {
// Runs `fn` on every enabled group of one object; true when one of them ignores the groups above.
template <class Fn>
bool groupsAt(const GameObject* g, Fn&& fn) {
  bool stop = false;
  forEachPart<CanvasGroup>(g, [&](CanvasGroup* group) {
    if (!group->enabled()) return;
    fn(*group);
    stop = stop || group->ignoreParentGroups;
  });
  return stop;
}

template <class Fn>
void forEachGroup(const GameObject* object, Fn&& fn) {
  for (const GameObject* g = object; g; g = g->parent())
    if (groupsAt(g, fn)) return;
}

// What the groups at `g` allow raycasts to, given what the groups above it allow.
bool raycastsAllowedAt(const GameObject* g, bool allowedAbove) {
  bool allowed = true;
  bool stop = groupsAt(g, [&](const CanvasGroup& group) { allowed = allowed && group.blocksRaycasts; });
  return stop ? allowed : allowed && allowedAbove;
}
}  // namespace

bool CanvasGroup::allowsInteraction(const GameObject* object) {
  bool allowed = true;
  forEachGroup(object, [&](const CanvasGroup& g) { allowed = allowed && g.interactable; });
  return allowed;
}

bool CanvasGroup::allowsRaycasts(const GameObject* object) {
  bool allowed = true;
  forEachGroup(object, [&](const CanvasGroup& g) { allowed = allowed && g.blocksRaycasts; });
  return allowed;
}

float CanvasGroup::combinedAlpha(const GameObject* object) {
  float alpha = 1.0f;
  forEachGroup(object, [&](const CanvasGroup& g) { alpha *= g.alpha; });
  return alpha;
}

// ---- queries ----

namespace UI {

namespace {

// The root canvases that draw, back to front: by sortingOrder, ties in the order the canvases woke.
void rootCanvasesInOrder(std::vector<Canvas*>& roots) {
  roots.clear();
  for (Canvas* c : Canvas::all())
    if (c->isActiveAndEnabled() && ui_detail::liveInWorld(c->gameObject()) && c->isRootCanvas())
      roots.push_back(c);
  // An insertion sort: stable, and without the scratch buffer std::stable_sort takes on every call. A screen
  // has a handful of root canvases.
  for (size_t i = 1; i < roots.size(); ++i)
    for (size_t j = i; j > 0 && roots[j]->sortingOrder < roots[j - 1]->sortingOrder; --j)
      std::swap(roots[j], roots[j - 1]);
}

// One walk of a canvas tree in drawing order, carrying each object's frame and whether its canvas groups let
// raycasts through; collects the graphics under the point, back to front.
struct RaycastWalk {
  Vector2 point;
  std::vector<RaycastHit>& hits;
  const ScreenState& screen;

  // `masked`: a mask at or above `g` leaves the point outside.
  void visit(const GameObject* g, const RectFrame& f, bool allowed, bool masked) {
    if (!masked && hasEnabledMask(g)) masked = !f.local.Contains(f.toLocal(point));
    if (allowed && !masked) {
      int inside = -1;  // worked out at the first graphic that takes pointers
      forEachPart<Graphic>(g, [&](Graphic* graphic) {
        if (!graphic->enabled() || !graphic->raycastTarget) return;
        if (inside < 0) inside = f.local.Contains(f.toLocal(point)) ? 1 : 0;
        if (inside) hits.push_back({graphic, graphic->gameObject()});
      });
    }
    for (const Transform* kid : g->transform().children()) {
      const GameObject* c = kid->gameObject();
      if (!c->activeInHierarchy() || c->destroyPending()) continue;
      visit(c, childFrame(f, c, screen), raycastsAllowedAt(c, allowed), masked);
    }
  }
};

// Every graphic under the point that takes pointers, back to front, into `hits`.
void raycastInto(Vector2 screenPoint, std::vector<RaycastHit>& hits) {
  hits.clear();
  thread_local std::vector<Canvas*> roots;
  rootCanvasesInOrder(roots);
  for (Canvas* root : roots) {
    const GameObject* g = root->gameObject();
    RaycastWalk walk{screenPoint, hits, ui_detail::contextOf(g).screen};
    walk.visit(g, RectTransform::frameOf(g), CanvasGroup::allowsRaycasts(g), false);
  }
}

}  // namespace

std::vector<Graphic*> graphicsInDrawOrder() {
  thread_local std::vector<Canvas*> roots;
  rootCanvasesInOrder(roots);
  std::vector<Graphic*> out;
  thread_local std::vector<const GameObject*> stack;
  for (Canvas* root : roots) {
    stack.assign(1, root->gameObject());
    while (!stack.empty()) {
      const GameObject* g = stack.back();
      stack.pop_back();
      if (!g->activeInHierarchy() || g->destroyPending()) continue;
      forEachPart<Graphic>(g, [&](Graphic* graphic) {
        if (graphic->enabled()) out.push_back(graphic);
      });
      const auto& kids = g->transform().children();
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back((*it)->gameObject());
    }
  }
  return out;
}

std::vector<RaycastHit> raycastAll(Vector2 screenPoint) {
  std::vector<RaycastHit> hits;
  raycastInto(screenPoint, hits);
  std::reverse(hits.begin(), hits.end());
  return hits;
}

GameObject* raycast(Vector2 screenPoint) {
  thread_local std::vector<RaycastHit> hits;
  raycastInto(screenPoint, hits);
  return hits.empty() ? nullptr : hits.back().gameObject;
}

Vector2 centreOf(const GameObject* g) {
  RectFrame f = RectTransform::frameOf(g);
  return f.toScreen(f.local.center());
}

Grip gripOf(const GameObject* g) {
  RectFrame f = RectTransform::frameOf(g);
  const Rect& r = f.local;
  return {f.toScreen(r.center()),
          0.6f * 0.5f * std::min(r.width * std::fabs(f.scale.x), r.height * std::fabs(f.scale.y))};
}

bool reachedAtItsCentre(GameObject* g) {
  for (GameObject* h = raycast(centreOf(g)); h; h = h->parent())
    if (h == g) return true;
  return false;
}

GameObject* findControl(Engine& engine, const std::string& name) {
  // The first match reached at its centre, else the first match; no list of them, so a search takes no heap.
  struct Found {
    GameObject* first = nullptr;
    GameObject* reached = nullptr;
  } found;
  engine.forEachObject([&name, &found](GameObject* g) {
    if (found.reached || g->name() != name || !g->activeInHierarchy() || g->destroyPending()) return;
    if (!found.first) found.first = g;
    if (reachedAtItsCentre(g)) found.reached = g;
  });
  return found.reached ? found.reached : found.first;
}

}  // namespace UI

BARRICADE_COMPONENT(Canvas) {
  t.field("sortingOrder", &Canvas::sortingOrder);
  t.field("referenceResolution", &Canvas::referenceResolution);
  t.field("scaleMode", &Canvas::scaleMode, {"ShorterSide", "MatchWidthOrHeight"});
  t.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
}

BARRICADE_COMPONENT(RectTransform) {
  t.field("anchorMin", &RectTransform::anchorMin);
  t.field("anchorMax", &RectTransform::anchorMax);
  t.field("pivot", &RectTransform::pivot);
  t.field("anchoredPosition", &RectTransform::anchoredPosition);
  t.field("sizeDelta", &RectTransform::sizeDelta);
  t.field("area", &RectTransform::area, {"Parent", "Safe", "Clear"});
  t.field("shrinkToFit", &RectTransform::shrinkToFit);
}

BARRICADE_COMPONENT(RectMask2D) {}

BARRICADE_COMPONENT(Graphic) {
  t.field("color", &Graphic::color);
  t.field("raycastTarget", &Graphic::raycastTarget);
}

BARRICADE_COMPONENT_DERIVED(Image, Graphic) {
  t.field("sprite", &Image::sprite);
  t.field("preserveAspect", &Image::preserveAspect);
  t.field("fillAmount", &Image::fillAmount);
}

BARRICADE_COMPONENT(CanvasGroup) {
  t.field("alpha", &CanvasGroup::alpha);
  t.field("interactable", &CanvasGroup::interactable);
  t.field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
  t.field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

}  // namespace engine
