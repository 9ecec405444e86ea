/*
 * Lays out screen UI from the object hierarchy, finds what lies under a pointer, and turns polled
 * touches and mouse state into handler calls on game objects. Canvases enter a shared list when
 * they wake; draw order is built from that list, raycasts read draw order backwards, and layout is
 * worked out afresh on every query by walking from the root canvas down. Each frame the event
 * system updates one record per held pointer and raycasts it. It then sends down, drag, up and
 * click to the nearest ancestor with a live handler. Groups and buttons can veto a hit or a click
 * on the way. The end of the file maps the component fields to their content names.
 */
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/services/device.h"
#include "platform/input/input.h"
#include "platform/services/log.h"
#include "platform/content/reflect.h"
#include "platform/core/runtime.h"

namespace engine {

namespace {

// Raw pointers, so the list is right only while each canvas adds itself in Awake and removes
// itself in OnDestroy. Its order is the order of waking, which decides ties between canvases of
// equal sortingOrder.
std::vector<Canvas*>& canvases() {
  static std::vector<Canvas*> list;
  return list;
}

// Counter-clockwise for positive degrees with y up: (1, 0) turned by 90 becomes (0, 1).
Vector2 rotate(Vector2 v, float degrees) {
  float r = degrees * Mathf::Deg2Rad;
  float c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Rotation about the screen normal of a local rotation: where it takes the x axis.
float screenAngleOf(Quaternion q) {
  Vector3 x = q * Vector3::right();
  // An x axis pointing straight into or out of the screen has no direction on it, so the angle
  // falls back to 0 instead of coming from rounding noise.
  if (std::fabs(x.x) < 1e-9f && std::fabs(x.y) < 1e-9f) return 0;
  return std::atan2(x.y, x.x) * Mathf::Rad2Deg;
}

bool liveInWorld(const GameObject* g) {
  return g && g->inWorld() && !g->destroyPending() && g->activeInHierarchy();
}

}  // namespace

// ---- Canvas ----

float Canvas::scaleFactorFor(Vector2 screen, Vector2 reference, float match) {
  // The logarithms below need positive ratios; a missing screen or reference size gives a neutral
  // scale.
  if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
  // Blending in log space makes opposite ratios cancel: twice the width and half the height at
  // match 0.5 give log values 1 and -1, so a scale of 1. A 3840x1080 screen on a 1920x1080
  // reference gives 1 and 0, so exp2(0.5), about 1.41. The blend is unclamped, so a match outside
  // 0..1 extrapolates.
  float logWidth = std::log2(screen.x / reference.x);
  float logHeight = std::log2(screen.y / reference.y);
  return std::exp2(Mathf::LerpUnclamped(logWidth, logHeight, match));
}

// A nested canvas takes its scale from the root's settings; its own reference resolution and match
// are not read.
float Canvas::scaleFactor() const {
  const Canvas* root = rootCanvas();
  return scaleFactorFor({static_cast<float>(Screen::width()), static_cast<float>(Screen::height())},
                        root->referenceResolution, root->matchWidthOrHeight);
}

// The walk does not stop at the first canvas it meets: each one higher up replaces the last, so
// the outermost wins.
Canvas* Canvas::rootCanvas() const {
  Canvas* root = const_cast<Canvas*>(this);
  for (GameObject* g = gameObject()->parent(); g; g = g->parent())
    if (auto* c = g->GetComponent<Canvas>()) root = c;
  return root;
}

void Canvas::Awake() {
  canvases().push_back(this);
}

void Canvas::OnDestroy() {
  std::erase(canvases(), this);
}

const std::vector<Canvas*>& Canvas::all() {
  return canvases();
}

// ---- layout ----

Vector2 RectFrame::toScreen(Vector2 p) const {
  // Scale comes before rotation, and toLocal undoes the steps in reverse. Changing the order in
  // one without the other would make hit tests disagree with the drawn corners.
  return origin + rotate({p.x * scale.x, p.y * scale.y}, angle);
}

Vector2 RectFrame::toLocal(Vector2 screen) const {
  Vector2 d = rotate(screen - origin, -angle);
  // An axis scaled to zero cannot be inverted, so the point reads as 0 there, the pivot's own
  // coordinate.
  auto safeDiv = [](float a, float b) { return std::fabs(b) < 1e-12f ? 0.0f : a / b; };
  return {safeDiv(d.x, scale.x), safeDiv(d.y, scale.y)};
}

// Collects the path from the object up to the top, then lays it out from the root canvas down,
// because each rectangle depends on its parent's finished frame. Nothing is cached, so the cost
// grows with depth and a changed anchor or transform shows in the next call.
RectFrame RectTransform::frameOf(const GameObject* object) {
  std::vector<const GameObject*> chain;
  for (const GameObject* g = object; g; g = g->parent()) chain.push_back(g);
  // Index 0 is the object itself and higher indices are further up, so the last match is the
  // outermost canvas.
  int rootIndex = -1;
  for (int i = 0; i < static_cast<int>(chain.size()); ++i)
    if (chain[static_cast<size_t>(i)]->GetComponent<Canvas>()) rootIndex = i;

  RectFrame f;
  if (rootIndex < 0) {
    // Off any canvas: the rectangle at the object's own position, unscaled.
    if (auto* rt = object->GetComponent<RectTransform>())
      f.local = {-rt->pivot.x * rt->sizeDelta.x, -rt->pivot.y * rt->sizeDelta.y, rt->sizeDelta.x,
                 rt->sizeDelta.y};
    // Here the world position is used directly as the origin, and rotation and scale keep their
    // defaults.
    Vector3 p = object->transform().position();
    f.origin = {p.x, p.y};
    return f;
  }
  const GameObject* rootObject = chain[static_cast<size_t>(rootIndex)];
  float s = rootObject->GetComponent<Canvas>()->scaleFactor();
  float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  f.onCanvas = true;
  f.origin = {w * 0.5f, h * 0.5f};
  f.scale = {s, s};
  // The root rectangle is the whole screen in canvas units, centred on the origin. At a width of
  // 1920 and a scale of 2 it runs from -480 to 480. A RectTransform or Transform on the root
  // canvas object itself plays no part.
  f.local = {-w * 0.5f / s, -h * 0.5f / s, w / s, h / s};

  // On each pass f is the parent's frame, and the child's replaces it at the end. For the root
  // canvas object the loop does not run and the screen rectangle is the answer.
  for (int i = rootIndex - 1; i >= 0; --i) {
    const GameObject* g = chain[static_cast<size_t>(i)];
    const Transform& t = g->transform();
    RectFrame child;
    child.onCanvas = true;
    Vector2 pivotInParent;
    if (auto* rt = g->GetComponent<RectTransform>()) {
      const Rect& p = f.local;
      // Anchors are fractions of the parent's rectangle. With a parent from -480 to 480 and x
      // anchors 0.25 and 0.75, the span is -240 to 240. A sizeDelta of -20 makes the width 460,
      // and with pivot 0.5 and anchoredPosition 10 the pivot sits at x = 10 in the parent, with
      // the local rectangle starting at -230.
      Vector2 aMin{p.x + rt->anchorMin.x * p.width, p.y + rt->anchorMin.y * p.height};
      Vector2 aMax{p.x + rt->anchorMax.x * p.width, p.y + rt->anchorMax.y * p.height};
      Vector2 size = aMax - aMin + rt->sizeDelta;
      Vector2 reference{aMin.x + (aMax.x - aMin.x) * rt->pivot.x, aMin.y + (aMax.y - aMin.y) * rt->pivot.y};
      pivotInParent = reference + rt->anchoredPosition;
      child.local = {-rt->pivot.x * size.x, -rt->pivot.y * size.y, size.x, size.y};
    } else {
      child.local = f.local;  // fills the parent
    }
    // The pivot is placed with the parent's rotation and scale only, so turning or scaling an
    // object leaves its own pivot where it was.
    child.origin = f.toScreen(pivotInParent);
    // Angles add and scales multiply per axis down the chain. The frame holds one angle and two
    // scales, so it has no way to express skew.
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

// The order is fixed: bottom-left, bottom-right, top-right, top-left in the rectangle's own axes.
// After a rotation the first corner need not be the lowest or leftmost on screen.
std::array<Vector2, 4> RectTransform::worldCorners() const {
  RectFrame f = frame();
  const Rect& r = f.local;
  return {f.toScreen({r.x, r.y}), f.toScreen({r.x + r.width, r.y}),
          f.toScreen({r.x + r.width, r.y + r.height}), f.toScreen({r.x, r.y + r.height})};
}

// For a rotated rectangle these bounds are larger than the shape itself; containsScreenPoint is
// the exact test.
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

// The point is brought into the rectangle's own axes, so rotation and scale are accounted for
// without testing edges.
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

// Falls back to a lookup when the cached reference is empty, as it is before Awake has run. The
// fallback result is not stored.
RectTransform* Graphic::rectTransform() const {
  if (RectTransform* r = rect_.get()) return r;
  return GetComponent<RectTransform>();
}

Canvas* Graphic::canvas() const {
  return gameObject()->GetComponentInParent<Canvas>();
}

// ---- Text ----

void Text::Awake() {
  Graphic::Awake();
}

void Text::OnDestroy() {
  Graphic::OnDestroy();
}

// Leaves `out` untouched when it returns false. Names ignore case, and hex takes 3, 4, 6 or 8
// digits, the fourth channel being alpha.
bool Text::colorByName(const std::string& name, Color& out) {
  static const std::map<std::string, Color> named = {
      {"red", {1, 0, 0, 1}},
      {"green", {0, 0.50196f, 0, 1}},
      {"blue", {0, 0, 1, 1}},
      {"white", {1, 1, 1, 1}},
      {"black", {0, 0, 0, 1}},
      {"yellow", {1, 1, 0, 1}},
      {"cyan", {0, 1, 1, 1}},
      {"aqua", {0, 1, 1, 1}},
      {"magenta", {1, 0, 1, 1}},
      {"fuchsia", {1, 0, 1, 1}},
      {"grey", {0.50196f, 0.50196f, 0.50196f, 1}},
      {"gray", {0.50196f, 0.50196f, 0.50196f, 1}},
      {"orange", {1, 0.64706f, 0, 1}},
      {"lime", {0, 1, 0, 1}},
      {"purple", {0.50196f, 0, 0.50196f, 1}},
      {"brown", {0.64706f, 0.16471f, 0.16471f, 1}},
      {"maroon", {0.50196f, 0, 0, 1}},
      {"navy", {0, 0, 0.50196f, 1}},
      {"olive", {0.50196f, 0.50196f, 0, 1}},
      {"silver", {0.75294f, 0.75294f, 0.75294f, 1}},
      {"teal", {0, 0.50196f, 0.50196f, 1}},
  };
  if (!name.empty() && name[0] == '#') {
    std::string hex = name.substr(1);
    if (hex.size() != 3 && hex.size() != 4 && hex.size() != 6 && hex.size() != 8) return false;
    // Checking every digit first keeps std::stoi below from throwing or from accepting a partly
    // valid pair. The cast matters because isxdigit is undefined for negative char values.
    for (char c : hex)
      if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    // Alpha stays 1 when the text gives only three channels.
    float ch[4] = {1, 1, 1, 1};
    bool shortForm = hex.size() <= 4;
    size_t channels = shortForm ? hex.size() : hex.size() / 2;
    for (size_t i = 0; i < channels; ++i) {
      // A short-form digit is doubled: #f80 reads as ff, 88, 00, which is 1, 0.533 and 0.
      int v = shortForm ? std::stoi(std::string(2, hex[i]), nullptr, 16)
                        : std::stoi(hex.substr(i * 2, 2), nullptr, 16);
      ch[i] = static_cast<float>(v) / 255.0f;
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
  }
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto it = named.find(lower);
  if (it == named.end()) return false;
  out = it->second;
  return true;
}

// Scans once, gathering plain characters in `pending` under the current style and cutting a run
// whenever a recognised tag changes that style. "a<b>c</b>" gives a plain "a" and a bold "c". A
// tag still open at the end simply applies to the rest of the text.
std::vector<Text::Run> Text::parseRichText(const std::string& text, const Run& base) {
  // Each open tag pushes the style it replaces; a closing tag pops only a matching open tag.
  struct Open {
    std::string tag;
    Run style;
  };
  std::vector<Open> stack;
  Run style = base;
  style.text.clear();
  std::vector<Run> runs;
  std::string pending;
  // Must run before `style` changes, since the gathered text belongs to the old style. Text that
  // looks the same as the last run is joined to it, so "a<b></b>c" yields the single run "ac".
  auto flush = [&] {
    if (pending.empty()) return;
    if (!runs.empty()) {
      Run& last = runs.back();
      if (last.color == style.color && last.bold == style.bold && last.italic == style.italic &&
          last.size == style.size) {
        last.text += pending;
        pending.clear();
        return;
      }
    }
    Run r = style;
    r.text = pending;
    runs.push_back(r);
    pending.clear();
  };
  auto unquote = [](std::string v) {
    // Quotes are removed only as a matching pair; a lone or mismatched quote stays in the value.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
      v = v.substr(1, v.size() - 2);
    return v;
  };

  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '<') {
      pending += text[i++];
      continue;
    }
    size_t close = text.find('>', i);
    // With no '>' left no further tag can exist, so the rest is taken literally.
    if (close == std::string::npos) {
      pending += text.substr(i);
      break;
    }
    std::string tag = text.substr(i + 1, close - i - 1);
    bool handled = false;
    if (!tag.empty() && tag[0] == '/') {
      std::string name = tag.substr(1);
      // Only the innermost open tag can be closed. In "<b><i>x</b>" the closing tag meets an open
      // "i", so it is kept as text and both styles go on. The comparison is case-sensitive.
      if (!stack.empty() && stack.back().tag == name) {
        flush();
        style = stack.back().style;
        stack.pop_back();
        handled = true;
      }
    } else {
      std::string name = tag, value;
      if (size_t eq = tag.find('='); eq != std::string::npos) {
        name = tag.substr(0, eq);
        value = unquote(tag.substr(eq + 1));
      }
      Run next = style;
      if (name == "b" && value.empty()) {
        next.bold = true;
        handled = true;
      } else if (name == "i" && value.empty()) {
        next.italic = true;
        handled = true;
      } else if (name == "color") {
        handled = colorByName(value, next.color);
      } else if (name == "size" && !value.empty()) {
        char* end = nullptr;
        long n = std::strtol(value.c_str(), &end, 10);
        // The whole value must be a number from 1 to 9999: "20" passes, while "20px" stops before
        // the end of the string and leaves the tag as text.
        if (end && *end == '\0' && n > 0 && n < 10000) {
          next.size = static_cast<int>(n);
          handled = true;
        }
      }
      if (handled) {
        flush();
        // The bare name is stored without its value, so "</color>" matches "<color=red>". The
        // style saved with it is the one to return to.
        stack.push_back({name, style});
        style = next;
      }
    }
    // For an unrecognised tag only the '<' is taken as text and scanning resumes right after it,
    // so a real tag further in is still found: in "<x<b>" the "<b>" takes effect.
    if (handled)
      i = close + 1;
    else
      pending += text[i++];
  }
  flush();
  return runs;
}

std::vector<Text::Run> Text::runs() const {
  Run base{"", color, fontStyle == FontStyle::Bold || fontStyle == FontStyle::BoldAndItalic,
           fontStyle == FontStyle::Italic || fontStyle == FontStyle::BoldAndItalic, fontSize};
  // Empty text gives no runs on either path, so callers can expect every run to hold at least one
  // character.
  if (!richText) {
    if (text.empty()) return {};
    base.text = text;
    return {base};
  }
  return parseRichText(text, base);
}

std::string Text::plainText() const {
  std::string out;
  for (const auto& r : runs()) out += r.text;
  return out;
}

// ---- interaction ----

namespace {
// Visits enabled groups from the object upward. The stop is checked after all groups on one
// object, so a group that ignores its parents still counts along with its neighbours. A disabled
// group is passed over entirely, its ignoreParentGroups included.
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

// Alphas multiply: a 0.5 group inside another 0.5 group gives 0.25. With no groups the result is
// 1.
float CanvasGroup::combinedAlpha(const GameObject* object) {
  float alpha = 1.0f;
  forEachGroup(object, [&](const CanvasGroup& g) { alpha *= g.alpha; });
  return alpha;
}

bool Button::IsInteractable() const {
  return interactable && CanvasGroup::allowsInteraction(gameObject());
}

// A button that is not interactable is still found as the click handler, so the click ends here
// and does not pass to a parent.
void Button::OnPointerClick(PointerEventData&) {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  onClick.Invoke();
}

Image* Button::image() const {
  return GetComponent<Image>();
}

void EventTrigger::TriggerEvent::AddListener(Owner owner, std::function<void(PointerEventData&)> fn) {
  // Dead listeners are cleared out when a new one is added, which keeps the list from growing as
  // owners come and go; Invoke is const and leaves them in place.
  std::erase_if(listeners_, [](const auto& l) { return !l.live(); });
  listeners_.emplace_back(std::move(owner), std::move(fn));
}

void EventTrigger::TriggerEvent::Invoke(PointerEventData& eventData) const {
  bindings.Invoke();
  // Content bindings have already run by this point. A listener added during the call goes into
  // the member list, not this copy, so it first runs at the next event.
  auto listeners = listeners_;  // a listener may add more
  for (auto& fn : listeners) fn(eventData);
}

// Makes a new entry even when one of this type exists, so handlers run in the order they were
// added.
void EventTrigger::add(EventTriggerType type, Owner owner, std::function<void(PointerEventData&)> fn) {
  Entry entry;
  entry.eventID = type;
  entry.callback.AddListener(std::move(owner), std::move(fn));
  triggers.push_back(std::move(entry));
}

// These names are also the saved form of eventID: the codec below writes them and compares against
// them when reading, so renaming one breaks existing content.
const char* EventTrigger::typeName(EventTriggerType type) {
  switch (type) {
    case EventTriggerType::PointerDown:
      return "PointerDown";
    case EventTriggerType::PointerUp:
      return "PointerUp";
    case EventTriggerType::PointerClick:
      return "PointerClick";
    case EventTriggerType::BeginDrag:
      return "BeginDrag";
    case EventTriggerType::Drag:
      return "Drag";
    case EventTriggerType::EndDrag:
      return "EndDrag";
  }
  return "?";
}

// The size is read again on each pass, so an entry of the same type appended by a callback also
// runs within this event.
void EventTrigger::execute(EventTriggerType type, PointerEventData& eventData) {
  // By index with a copy: a callback may append entries.
  for (size_t i = 0; i < triggers.size(); ++i) {
    if (triggers[i].eventID != type) continue;
    TriggerEvent callback = triggers[i].callback;
    callback.Invoke(eventData);
  }
}

// ---- queries ----

namespace UI {

std::vector<Graphic*> graphicsInDrawOrder() {
  std::vector<Canvas*> roots;
  // Only root canvases start a walk. A nested canvas is reached as an ordinary child, so its own
  // sortingOrder has no effect here.
  for (Canvas* c : Canvas::all())
    if (c->isActiveAndEnabled() && liveInWorld(c->gameObject()) && c->isRootCanvas()) roots.push_back(c);
  std::stable_sort(roots.begin(), roots.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  std::vector<Graphic*> out;
  std::vector<const GameObject*> stack;
  for (Canvas* root : roots) {
    stack.assign(1, root->gameObject());
    while (!stack.empty()) {
      const GameObject* g = stack.back();
      stack.pop_back();
      // Skipping the object here drops its whole subtree, because its children are never pushed.
      if (!g->activeInHierarchy() || g->destroyPending()) continue;
      for (Graphic* graphic : g->GetComponents<Graphic>())
        if (graphic->enabled()) out.push_back(graphic);
      const auto& kids = g->transform().children();
      // The stack returns the last item first, so children go on in reverse: for A then B, B is
      // pushed first and A is visited first. A parent's graphics come before its children's and so
      // lie behind them.
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back((*it)->gameObject());
    }
  }
  return out;
}

// Reads the draw order from the back so the front graphic comes first. A graphic that is no
// raycast target, or whose groups do not block raycasts, is left out and the ones behind it can be
// hit.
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

}  // namespace UI

// ---- event system ----

namespace {

// One pointer for the process: the system constructed last, or the one that most recently began a
// frame, is current.
EventSystem* currentEventSystem = nullptr;

// Sends to every active and enabled component of `g` that implements H; true if there was one.
template <class H, class Fn>
bool execute(GameObject* g, PointerEventData& data, Fn&& fn) {
  if (!g || !liveInWorld(g)) return false;
  // Targets are gathered as references before any handler runs, since a handler may add, disable
  // or destroy components. Each is checked again just before its turn.
  std::vector<Ref<Component>> targets;
  for (auto& c : g->components())
    if (c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) targets.emplace_back(c.get());
  for (auto& ref : targets)
    if (Component* c = ref.get(); c && c->isActiveAndEnabled()) {
      // The used flag is cleared for each component, so one handler calling Use does not carry
      // over to the next.
      data.Reset();
      fn(*dynamic_cast<H*>(c));
    }
  // Tells whether a handler was found, not whether one ran: a target disabled by an earlier
  // handler still counts.
  return !targets.empty();
}

template <class H>
GameObject* handlerOf(GameObject* start) {
  for (GameObject* g = start; g; g = g->parent()) {
    // An object that is not live is passed over, but the search goes on to its parents.
    if (!liveInWorld(g)) continue;
    for (auto& c : g->components())
      if (c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) return g;
  }
  return nullptr;
}

template <class H, class Fn>
GameObject* executeHierarchy(GameObject* start, PointerEventData& data, Fn&& fn) {
  GameObject* g = handlerOf<H>(start);
  if (g) execute<H>(g, data, std::forward<Fn>(fn));
  return g;
}

}  // namespace

EventSystem::EventSystem() {
  currentEventSystem = this;
}

EventSystem::~EventSystem() {
  // A newer system may already have taken the place, so only its own registration is cleared.
  if (currentEventSystem == this) currentEventSystem = nullptr;
  if (Engine* e = Engine::current()) e->removeSystem(this);
}

EventSystem* EventSystem::current() {
  return currentEventSystem;
}

const PointerEventData* EventSystem::pointer(int pointerId) const {
  auto it = pointers_.find(pointerId);
  // The address points into the map and becomes invalid once the pointer is lifted and its entry
  // erased.
  return it == pointers_.end() ? nullptr : &it->second;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  // For a held pointer this is the hit from its latest raycast, made at the press and renewed on
  // moves. With no button held the mouse is raycast on the spot, so hovering counts; a finger that
  // is not down gives false.
  if (const PointerEventData* p = pointer(pointerId)) return p->pointerCurrentRaycast.get() != nullptr;
  if (pointerId == PointerEventData::kMousePointer && !Input::mouseSimulatedFromTouch()) {
    Vector3 m = Input::mousePosition();
    return UI::raycast({m.x, m.y}) != nullptr;
  }
  return false;
}

void EventSystem::beginFrame() {
  currentEventSystem = this;
  Engine* e = Engine::current();
  // Polls only if input has not yet been polled in this frame.
  if (e && Input::lastPollFrame() != e->frameCount()) Input::poll(e->unscaledDeltaTime());

  std::vector<int> seen;
  for (const Touch& t : Input::touches()) {
    seen.push_back(t.fingerId);
    if (t.phase == TouchPhase::Began) {
      PointerEventData& p = pointers_[t.fingerId];
      // Starts from a blank record so nothing from an earlier press under the same id survives.
      p = PointerEventData{};
      p.pointerId = t.fingerId;
      p.position = t.position;
      pointerBegan(p);
      continue;
    }
    auto it = pointers_.find(t.fingerId);
    // A touch whose beginning was never recorded has no press to continue, so it is ignored.
    if (it == pointers_.end()) continue;
    PointerEventData& p = it->second;
    p.delta = t.position - p.position;
    p.position = t.position;
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
      // The last movement is delivered before the release, so a drag reaches the final position
      // before it ends.
      if (p.delta != Vector2{}) pointerMoved(p);
      pointerEnded(p, t.phase == TouchPhase::Canceled);
      pointers_.erase(t.fingerId);
    } else {
      pointerMoved(p);
    }
  }

  // When the mouse merely mirrors a touch, the loop above has already handled that finger, and a
  // second pointer would double its events.
  if (!Input::mouseSimulatedFromTouch()) {
    constexpr int id = PointerEventData::kMousePointer;
    Vector3 m = Input::mousePosition();
    Vector2 pos{m.x, m.y};
    seen.push_back(id);
    if (Input::GetMouseButtonDown(0)) {
      PointerEventData& p = pointers_[id];
      p = PointerEventData{};
      p.pointerId = id;
      p.position = pos;
      pointerBegan(p);
      mouseHeld_ = true;
    } else if (auto it = pointers_.find(id); it != pointers_.end()) {
      PointerEventData& p = it->second;
      p.delta = pos - p.position;
      p.position = pos;
      if (!Input::GetMouseButton(0)) {
        if (p.delta != Vector2{}) pointerMoved(p);
        pointerEnded(p, false);
        pointers_.erase(it);
        mouseHeld_ = false;
      } else {
        pointerMoved(p);
      }
    }
  }

  // Pointers whose finger vanished without an end (input reset) are cancelled.
  for (auto it = pointers_.begin(); it != pointers_.end();) {
    if (std::find(seen.begin(), seen.end(), it->first) == seen.end()) {
      pointerEnded(it->second, true);
      it = pointers_.erase(it);
    } else {
      ++it;
    }
  }
}

void EventSystem::pointerBegan(PointerEventData& p) {
  p.pressPosition = p.position;
  p.delta = {};
  p.eligibleForClick = true;
  p.clickCount = 1;
  GameObject* hit = UI::raycast(p.position);
  p.pointerCurrentRaycast = hit;
  p.pointerPressRaycast = hit;
  // Down handlers run before pointerPress and pointerDrag are filled in, so they see both empty.
  GameObject* pressed =
      executeHierarchy<IPointerDownHandler>(hit, p, [&](IPointerDownHandler& h) { h.OnPointerDown(p); });
  if (!pressed) pressed = handlerOf<IPointerClickHandler>(hit);
  p.pointerPress = pressed;
  // Looked up separately from the press object, so a button inside a scrolling parent can take the
  // press while the parent takes the drag.
  p.pointerDrag = handlerOf<IDragHandler>(hit);
}

void EventSystem::pointerMoved(PointerEventData& p) {
  p.pointerCurrentRaycast = UI::raycast(p.position);
  GameObject* drag = p.pointerDrag.get();
  if (!drag) return;
  if (!p.dragging) {
    Vector2 moved = p.position - p.pressPosition;
    // Compares squares to avoid a root. With a threshold of 10, a move of (6, 8) gives 100, which
    // is not below 100, so the drag begins. The distance is measured from the press, so slow
    // movement adds up.
    if (moved.sqrMagnitude() < pixelDragThreshold * pixelDragThreshold) return;
    execute<IBeginDragHandler>(drag, p, [&](IBeginDragHandler& h) { h.OnBeginDrag(p); });
    p.dragging = true;
  }
  // Once another object takes over the drag, the press object gets its pointer up now and is
  // cleared, so it gets neither a second one nor a click at release. When both are the same
  // object, the press is kept and a click can still follow the drag.
  if (GameObject* press = p.pointerPress.get(); press && press != drag) {
    execute<IPointerUpHandler>(press, p, [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
    p.eligibleForClick = false;
    p.pointerPress.reset();
  }
  // The frame that begins a drag also falls through to here, so begin-drag and the first drag can
  // arrive together.
  if (p.delta != Vector2{}) execute<IDragHandler>(drag, p, [&](IDragHandler& h) { h.OnDrag(p); });
}

void EventSystem::pointerEnded(PointerEventData& p, bool canceled) {
  GameObject* over = UI::raycast(p.position);
  p.pointerCurrentRaycast = over;
  GameObject* press = p.pointerPress.get();
  execute<IPointerUpHandler>(press, p, [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
  // The click handler is looked up again from what is now under the pointer, so releasing over a
  // different child of the same button still clicks. A press object with only a down handler never
  // matches and gets no click.
  if (!canceled && press && p.eligibleForClick && handlerOf<IPointerClickHandler>(over) == press)
    execute<IPointerClickHandler>(press, p, [&](IPointerClickHandler& h) { h.OnPointerClick(p); });
  if (p.dragging)
    execute<IEndDragHandler>(p.pointerDrag.get(), p, [&](IEndDragHandler& h) { h.OnEndDrag(p); });
  // Cleared only after all handlers have run, because they may read the press and drag objects
  // from the event data.
  p.dragging = false;
  p.pointerPress.reset();
  p.pointerDrag.reset();
  p.eligibleForClick = false;
}

// ---- registry ----

template <>
struct FieldCodec<EventTrigger::Entry> {
  static constexpr const char* kind = "trigger entry {eventID, callback}";
  static void read(const json& j, EventTrigger::Entry& e, LoadContext& ctx) {
    if (!j.is_object() || !j.contains("eventID"))
      ctx.fail("a trigger entry is {\"eventID\": ..., \"callback\": [...]}");
    for (auto it = j.begin(); it != j.end(); ++it)
      if (it.key() != "eventID" && it.key() != "callback")
        ctx.fail("unknown key \"" + it.key() + "\" on a trigger entry");
    const json& id = j["eventID"];
    bool found = false;
    // The loop bound relies on EndDrag being the last enumerator and on the values running from 0
    // without gaps. Both forms are accepted: "PointerClick" and 2 mean the same.
    for (int t = 0; t <= static_cast<int>(EventTriggerType::EndDrag); ++t) {
      auto type = static_cast<EventTriggerType>(t);
      if ((id.is_string() && id.get<std::string>() == EventTrigger::typeName(type)) ||
          (id.is_number_integer() && id.get<int>() == t)) {
        e.eventID = type;
        found = true;
      }
    }
    if (!found)
      ctx.fail("unknown eventID " + id.dump() +
               " (PointerDown, PointerUp, PointerClick, BeginDrag, Drag or EndDrag)");
    if (j.contains("callback")) FieldCodec<Event>::read(j["callback"], e.callback.bindings, ctx);
  }
  // Only content bindings are written, and the type goes out by name. Listeners added from code
  // are functions and are not part of the saved entry.
  static json write(const EventTrigger::Entry& e, SaveContext& s) {
    return {{"eventID", EventTrigger::typeName(e.eventID)},
            {"callback", FieldCodec<Event>::write(e.callback.bindings, s)}};
  }
};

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

BARRICADE_COMPONENT_DERIVED(Text, Graphic) {
  t.field("text", &Text::text);
  t.field("fontSize", &Text::fontSize);
  // The names stand in the order of the TextAnchor enumerators, and must be kept in step with them
  // if one is added or moved; the same holds for fontStyle and its enum.
  t.field("alignment", &Text::alignment,
          {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight", "LowerLeft",
           "LowerCenter", "LowerRight"});
  t.field("fontStyle", &Text::fontStyle, {"Normal", "Bold", "Italic", "BoldAndItalic"});
  t.field("richText", &Text::richText);
}

BARRICADE_COMPONENT(CanvasGroup) {
  t.field("alpha", &CanvasGroup::alpha);
  t.field("interactable", &CanvasGroup::interactable);
  t.field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
  t.field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

BARRICADE_COMPONENT(Button) {
  t.field("interactable", &Button::interactable);
  t.field("onClick", &Button::onClick);
}

BARRICADE_COMPONENT(EventTrigger) {
  t.field("triggers", &EventTrigger::triggers);
}

BARRICADE_RUNTIME_SYSTEM(ui_events, 20, std::make_unique<EventSystem>());

}  // namespace engine
