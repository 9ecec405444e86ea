// Layout: canvases and their scaling, rectangles, graphics, canvas groups, and the raycast queries.
#include <algorithm>
#include <cmath>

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

}  // namespace

// ---- Canvas ----

float Canvas::scaleFactorFor(Vector2 screen, Vector2 reference, float match) {
  if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
  float logWidth = std::log2(screen.x / reference.x);
  float logHeight = std::log2(screen.y / reference.y);
  return std::exp2(Mathf::LerpUnclamped(logWidth, logHeight, match));
}

float Canvas::scaleFactor() const {
  const Canvas* root = rootCanvas();
  const ScreenState& screen = ui_detail::contextOf(gameObject()).screen;
  return scaleFactorFor({static_cast<float>(screen.width), static_cast<float>(screen.height)},
                        root->referenceResolution, root->matchWidthOrHeight);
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

RectFrame RectTransform::frameOf(const GameObject* object) {
  std::vector<const GameObject*> chain;
  for (const GameObject* g = object; g; g = g->parent()) chain.push_back(g);
  int rootIndex = -1;
  for (int i = 0; i < static_cast<int>(chain.size()); ++i)
    if (chain[static_cast<size_t>(i)]->GetComponent<Canvas>()) rootIndex = i;

  RectFrame f;
  if (rootIndex < 0) {
    // Off any canvas: the rectangle at the object's own position, unscaled.
    if (auto* rt = object->GetComponent<RectTransform>())
      f.local = {-rt->pivot.x * rt->sizeDelta.x, -rt->pivot.y * rt->sizeDelta.y, rt->sizeDelta.x,
                 rt->sizeDelta.y};
    Vector3 p = object->transform().position();
    f.origin = {p.x, p.y};
    return f;
  }
  const GameObject* rootObject = chain[static_cast<size_t>(rootIndex)];
  float s = rootObject->GetComponent<Canvas>()->scaleFactor();
  const ScreenState& screen = ui_detail::contextOf(object).screen;
  float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
  f.onCanvas = true;
  f.origin = {w * 0.5f, h * 0.5f};
  f.scale = {s, s};
  f.local = {-w * 0.5f / s, -h * 0.5f / s, w / s, h / s};

  for (int i = rootIndex - 1; i >= 0; --i) {
    const GameObject* g = chain[static_cast<size_t>(i)];
    const Transform& t = g->transform();
    RectFrame child;
    child.onCanvas = true;
    Vector2 pivotInParent;
    if (auto* rt = g->GetComponent<RectTransform>()) {
      const Rect& p = f.local;
      Vector2 aMin{p.x + rt->anchorMin.x * p.width, p.y + rt->anchorMin.y * p.height};
      Vector2 aMax{p.x + rt->anchorMax.x * p.width, p.y + rt->anchorMax.y * p.height};
      Vector2 size = aMax - aMin + rt->sizeDelta;
      Vector2 reference{aMin.x + (aMax.x - aMin.x) * rt->pivot.x, aMin.y + (aMax.y - aMin.y) * rt->pivot.y};
      pivotInParent = reference + rt->anchoredPosition;
      child.local = {-rt->pivot.x * size.x, -rt->pivot.y * size.y, size.x, size.y};
    } else {
      child.local = f.local;  // fills the parent
    }
    child.origin = f.toScreen(pivotInParent);
    child.angle = f.angle + screenAngleOf(t.localRotation());
    child.scale = {f.scale.x * t.localScale().x, f.scale.y * t.localScale().y};
    f = child;
  }
  return f;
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

Rect RectTransform::screenRect() const {
  auto c = worldCorners();
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (const auto& p : c) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

bool RectTransform::containsScreenPoint(Vector2 screenPoint) const {
  RectFrame f = frame();
  return f.local.Contains(f.toLocal(screenPoint));
}

float RectTransform::worldAngle() const {
  return frame().angle;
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
template <class Fn>
void forEachGroup(const GameObject* object, Fn&& fn) {
  for (const GameObject* g = object; g; g = g->parent()) {
    bool stop = false;
    for (CanvasGroup* group : g->GetComponents<CanvasGroup>()) {
      if (!group->enabled()) continue;
      fn(*group);
      stop = stop || group->ignoreParentGroups;
    }
    if (stop) return;
  }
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

std::vector<Graphic*> graphicsInDrawOrder() {
  std::vector<Canvas*> roots;
  for (Canvas* c : Canvas::all())
    if (c->isActiveAndEnabled() && ui_detail::liveInWorld(c->gameObject()) && c->isRootCanvas())
      roots.push_back(c);
  std::stable_sort(roots.begin(), roots.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  std::vector<Graphic*> out;
  std::vector<const GameObject*> stack;
  for (Canvas* root : roots) {
    stack.assign(1, root->gameObject());
    while (!stack.empty()) {
      const GameObject* g = stack.back();
      stack.pop_back();
      if (!g->activeInHierarchy() || g->destroyPending()) continue;
      for (Graphic* graphic : g->GetComponents<Graphic>())
        if (graphic->enabled()) out.push_back(graphic);
      const auto& kids = g->transform().children();
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back((*it)->gameObject());
    }
  }
  return out;
}

std::vector<RaycastHit> raycastAll(Vector2 screenPoint) {
  std::vector<RaycastHit> hits;
  auto drawn = graphicsInDrawOrder();
  for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
    Graphic* g = *it;
    if (!g->raycastTarget || !CanvasGroup::allowsRaycasts(g->gameObject())) continue;
    RectFrame f = RectTransform::frameOf(g->gameObject());
    if (!f.local.Contains(f.toLocal(screenPoint))) continue;
    hits.push_back({g, g->gameObject()});
  }
  return hits;
}

GameObject* raycast(Vector2 screenPoint) {
  auto hits = raycastAll(screenPoint);
  return hits.empty() ? nullptr : hits.front().gameObject;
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
  std::vector<GameObject*> matches;
  engine.forEachObject([&](GameObject* g) {
    if (g->name() == name && g->activeInHierarchy() && !g->destroyPending()) matches.push_back(g);
  });
  for (GameObject* g : matches)
    if (reachedAtItsCentre(g)) return g;
  return matches.empty() ? nullptr : matches.front();
}

}  // namespace UI

BARRICADE_COMPONENT(Canvas) {
  t.field("sortingOrder", &Canvas::sortingOrder);
  t.field("referenceResolution", &Canvas::referenceResolution);
  t.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
}

BARRICADE_COMPONENT(RectTransform) {
  t.field("anchorMin", &RectTransform::anchorMin);
  t.field("anchorMax", &RectTransform::anchorMax);
  t.field("pivot", &RectTransform::pivot);
  t.field("anchoredPosition", &RectTransform::anchoredPosition);
  t.field("sizeDelta", &RectTransform::sizeDelta);
}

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
