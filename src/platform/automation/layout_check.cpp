/*
 * Inspects the UI as it stands at the moment of the call and returns a list of layout findings,
 * each a rule name and a readable sentence. The canvases are walked once to collect the controls a
 * pointer can really reach, and that list then goes through the rules for overlap, screen edges,
 * adverts, size and covering graphics. Labels are judged separately, through a fitter the caller
 * supplies. Rectangles are in screen pixels with y growing upward, and findings come out grouped
 * by rule in the order the rules run.
 */
#include "platform/automation/layout_check.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/services/text.h"
#include "platform/ui/ui.h"

namespace engine {

namespace {

// Compared with the name of the root object only. If that object is renamed, its graphics count as
// the game's own and adverts() finds nothing.
constexpr const char* kOverlay = "AdOverlay";
constexpr float kSlack = LayoutCheck::kSlack;

float right(const Rect& r) {
  return r.x + r.width;
}
float top(const Rect& r) {
  return r.y + r.height;
}

// The part two rectangles share; false when they share no area.
bool intersect(const Rect& a, const Rect& b, Rect& out) {
  // All four edges are read before `out` is written, so `out` may be one of the inputs, as
  // clipToMasks relies on. Spans 0..100 and 80..150 give x 80, width 20; on a false return the
  // width or height may be negative.
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(right(a), right(b)), y1 = std::min(top(a), top(b));
  out = {x0, y0, x1 - x0, y1 - y0};
  return out.width > 0 && out.height > 0;
}

// True when `inner` reaches past `outer` by more than the slack on any side.
bool reachesPast(const Rect& inner, const Rect& outer) {
  return inner.x < outer.x - kSlack || inner.y < outer.y - kSlack || right(inner) > right(outer) + kSlack ||
         top(inner) > top(outer) + kSlack;
}

// The slack works in favour of `outer` here: it may fall short by that much on each side and still
// count as covering.
bool covers(const Rect& outer, const Rect& inner) {
  return outer.x <= inner.x + kSlack && outer.y <= inner.y + kSlack &&
         right(outer) >= right(inner) - kSlack && top(outer) >= top(inner) - kSlack;
}

// Climbs to the root and looks at that name alone, so a nested object with the overlay's name does
// not count. Null gives false.
bool inOverlay(const GameObject* g) {
  for (; g; g = g->parent())
    if (!g->parent()) return g->name() == kOverlay;
  return false;
}


// The part of `r` that the masks at and above `g` let be seen; false when none of it is.
bool clipToMasks(const GameObject* g, Rect& r) {
  // With no mask `r` stays as it is; otherwise it is narrowed in place, so callers that need the
  // whole rectangle keep a copy.
  Rect clip;
  return !RectMask2D::clipOf(g, clip) || intersect(r, clip, r);
}

bool pressable(const GameObject* g) {
  for (const auto& c : g->components()) {
    if (!c->isActiveAndEnabled()) continue;
    if (const auto* b = dynamic_cast<const Button*>(c.get())) {
      // A button counts by IsInteractable alone. The continue below keeps a disabled one from
      // counting through a handler interface, while another component on the same object still
      // can.
      if (b->IsInteractable()) return true;
      continue;
    }
    const Component* p = c.get();
    if (dynamic_cast<const IPointerDownHandler*>(p) || dynamic_cast<const IPointerUpHandler*>(p) ||
        dynamic_cast<const IPointerClickHandler*>(p) || dynamic_cast<const IBeginDragHandler*>(p) ||
        dynamic_cast<const IDragHandler*>(p) || dynamic_cast<const IEndDragHandler*>(p))
      return true;
  }
  return false;
}

// A pointer at the point, past anything the advert overlay draws, lands on `g` or one of its children.
bool reachedAt(GameObject* g, Vector2 point) {
  // The first hit outside the overlay decides: when it belongs to something else, `g` is blocked
  // at this point, even if it comes later in the list.
  for (const UI::RaycastHit& hit : UI::raycastAll(point)) {
    if (inOverlay(hit.gameObject)) continue;
    return hit.gameObject->transform().IsChildOf(&g->transform());
  }
  return false;
}

// A control nested in another shares area with it by design, so the overlap rule leaves such pairs
// out.
bool related(const GameObject* a, const GameObject* b) {
  return a->transform().IsChildOf(&b->transform()) || b->transform().IsChildOf(&a->transform());
}

// Root canvases in drawing order (by sortingOrder, ties in waking order), the advert overlay aside.
std::vector<Canvas*> rootCanvases() {
  std::vector<Canvas*> roots;
  for (Canvas* c : Canvas::all()) {
    const GameObject* g = c->gameObject();
    if (c->isActiveAndEnabled() && c->isRootCanvas() && g->activeInHierarchy() && !g->destroyPending() &&
        !inOverlay(g))
      roots.push_back(c);
  }
  std::stable_sort(roots.begin(), roots.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return roots;
}

// Most rules judge the seen part, but the size rule takes the whole rectangle, so a button half
// scrolled out of a mask is not reported as small.
struct Control {
  GameObject* object;
  Rect rect;  // the part seen, screen pixels
  Rect full;  // the whole rectangle
};

std::vector<Control> controls(const Rect& screen) {
  std::vector<Control> out;
  std::vector<GameObject*> stack;
  for (Canvas* root : rootCanvases()) {
    stack.assign(1, root->gameObject());
    while (!stack.empty()) {
      GameObject* g = stack.back();
      stack.pop_back();
      // Tested before the children are pushed, so an inactive or dying object takes its whole
      // subtree out of the walk.
      if (!g->activeInHierarchy() || g->destroyPending()) continue;
      const auto& kids = g->transform().children();
      // Pushed in reverse so that they pop in order: children A, B, C go on as C, B, A, and A is
      // finished with its subtree before B.
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back((*it)->gameObject());
      if (!pressable(g)) continue;
      Rect full = RectTransform::screenRectOf(g), seen = full;
      // A pressable area that fills the screen, such as a full-screen tap catcher, is left out; it
      // would overlap every other control.
      if (!clipToMasks(g, seen) || covers(seen, screen)) continue;
      // Probes the centre of the seen part, since the centre of the full rectangle may lie behind
      // a mask.
      if (!reachedAt(g, seen.center())) continue;
      out.push_back({g, seen, full});
    }
  }
  return out;
}

// The banners and MREC the advert overlay shows.
std::vector<GameObject*> adverts() {
  std::vector<GameObject*> out;
  for (Canvas* c : Canvas::all()) {
    GameObject* g = c->gameObject();
    if (g->parent() || g->name() != kOverlay || !g->activeInHierarchy()) continue;
    for (Transform* t : g->transform().children()) {
      GameObject* b = t->gameObject();
      // The trailing space is part of the prefix, so an object named just "AdBanner" is not taken.
      if (b->activeInHierarchy() && !b->destroyPending() && b->name().starts_with("AdBanner "))
        out.push_back(b);
    }
  }
  return out;
}

std::string named(const GameObject* g, const Rect& r) {
  return g->path() + " " + LayoutCheck::rectText(r);
}

// Uses the same slack as reachesPast, so the text names the sides that made that test true, for
// example "left by 12 px, top by 30 px".
std::string sidesPast(const Rect& r, const Rect& area) {
  std::string out;
  auto add = [&out](const char* side, float by) {
    if (by <= kSlack) return;
    std::ostringstream s;
    s << (out.empty() ? "" : ", ") << side << " by " << std::lround(by) << " px";
    out += s.str();
  };
  add("left", area.x - r.x);
  add("bottom", area.y - r.y);
  add("right", right(r) - right(area));
  add("top", top(r) - top(area));
  return out;
}

bool inside(const GameObject* g, const GameObject* ancestor) {
  return g->transform().IsChildOf(&ancestor->transform());
}

// A picture or label drawn in front of part of a control (a counter over a button, a caption over a pedal):
// the player cannot see the control whole nor tell what a touch there does. A control's own parts, and the
// parts of another control (the overlap rule's), aside.
void checkCovered(const std::vector<Control>& found, std::vector<LayoutFinding>& out) {
  const std::vector<Graphic*> drawn = UI::graphicsInDrawOrder();
  for (const Control& c : found) {
    size_t own = drawn.size();  // where the control itself is drawn: its first graphic
    for (size_t i = 0; i < drawn.size() && own == drawn.size(); ++i)
      if (inside(drawn[i]->gameObject(), c.object)) own = i;
    // Only graphics drawn after the control's first one can lie in front of it. A control with no
    // graphic leaves `own` at the end, and nothing is checked.
    for (size_t i = own + 1; i < drawn.size(); ++i) {
      Graphic* g = drawn[i];
      const GameObject* o = g->gameObject();
      if (inOverlay(o) || inside(o, c.object) || inside(c.object, o)) continue;
      if (std::any_of(found.begin(), found.end(), [o](const Control& d) { return inside(o, d.object); }))
        continue;
      // Opacity is the graphic's own alpha times that of its canvas groups: 0.5 in a group at 0.03
      // gives 0.015, too faint to count.
      if (g->color.a * CanvasGroup::combinedAlpha(o) <= 0.02f) continue;
      if (auto* t = dynamic_cast<Text*>(g); t && t->plainText().find_first_not_of(" \t\r\n") == std::string::npos)
        continue;
      if (auto* image = dynamic_cast<Image*>(g); image && image->fillAmount <= 0) continue;
      Rect r = RectTransform::screenRectOf(o), shared;
      if (!clipToMasks(o, r) || !intersect(c.rect, r, shared)) continue;
      if (shared.width <= kSlack || shared.height <= kSlack) continue;
      out.push_back({"covered", named(o, r) + " is drawn over " + named(c.object, c.rect)});
    }
  }
}

void checkText(const TextFitter& fitText, std::vector<LayoutFinding>& out) {
  for (Graphic* graphic : UI::graphicsInDrawOrder()) {
    auto* label = dynamic_cast<Text*>(graphic);
    if (!label || inOverlay(label->gameObject())) continue;
    const GameObject* g = label->gameObject();
    std::string shown = label->plainText();
    if (shown.find_first_not_of(" \t\r\n") == std::string::npos) continue;
    if (label->color.a * CanvasGroup::combinedAlpha(g) <= 0.001f) continue;
    RectFrame f = RectTransform::frameOf(g);
    // A mirrored object has a negative scale; the absolute value keeps the box size positive. A
    // local box of 200 by 50 at scale 0.5 becomes 100 by 25 px.
    float sx = std::fabs(f.scale.x), sy = std::fabs(f.scale.y);
    float w = f.local.width * sx, h = f.local.height * sy;
    if (w < 0.5f || h < 0.5f || sy <= 0) continue;
    Rect seen = RectTransform::screenRectOf(g);
    // The clipped rectangle only tells whether any of the label is seen. The fit below uses the
    // whole box, so a half-scrolled label is not reported for its clipping.
    if (!clipToMasks(g, seen)) continue;
    // The result is the share of the font size at which the text fits, zero or less when it never
    // does: 0.6 is reported as 60 % if kMinShrink is higher.
    float shrink = fitText(*label, w, h, sy);
    if (shrink > 0 && shrink >= LayoutCheck::kMinShrink) continue;
    std::ostringstream s;
    s << g->path() << " \"" << text::excerpt(shown, 40) << "\" at " << label->fontSize << " units ("
      << std::lround(static_cast<float>(label->fontSize) * sy) << " px) in "
      << LayoutCheck::rectText(RectTransform::screenRectOf(g));
    if (shrink <= 0)
      s << " does not fit even at the smallest size";
    else
      s << " fits only shrunk to " << std::lround(shrink * 100) << " %";
    out.push_back({"text", s.str()});
  }
}

}  // namespace

// Prints x, y, width and height, each rounded on its own: 10.4, 20.6, 99.5, 30 becomes "[10 21 100
// 30]".
std::string LayoutCheck::rectText(const Rect& r) {
  std::ostringstream s;
  s << "[" << std::lround(r.x) << " " << std::lround(r.y) << " " << std::lround(r.width) << " "
    << std::lround(r.height) << "]";
  return s.str();
}

std::string LayoutCheck::screenText() {
  return std::to_string(Screen::width()) + "x" + std::to_string(Screen::height()) + " safe " +
         rectText(Screen::safeArea());
}

std::vector<LayoutFinding> LayoutCheck::run(const TextFitter& fitText) {
  std::vector<LayoutFinding> out;
  const Rect screen{0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
  const Rect safe = Screen::safeArea();
  // Taken from the shorter side, so turning the same screen between portrait and landscape leaves
  // the limit unchanged.
  const float minSide = std::min(screen.width, screen.height) * kMinTarget;
  const std::vector<Control> found = controls(screen);
  const std::vector<GameObject*> ads = adverts();

  for (size_t i = 0; i < found.size(); ++i) {
    const Control& a = found[i];
    // Starting at i + 1 reports each pair once and never compares a control with itself.
    for (size_t j = i + 1; j < found.size(); ++j) {
      const Control& b = found[j];
      Rect shared;
      if (related(a.object, b.object) || !intersect(a.rect, b.rect, shared)) continue;
      if (shared.width <= kSlack || shared.height <= kSlack) continue;
      out.push_back({"overlap", named(a.object, a.rect) + " and " + named(b.object, b.rect) + " share " +
                                    rectText(shared)});
    }
  }
  // A control past the screen edge is not also reported for the safe area, so it yields one
  // finding here at most.
  for (const Control& c : found) {
    if (reachesPast(c.rect, screen))
      out.push_back({"off-screen", named(c.object, c.rect) + " past the " + sidesPast(c.rect, screen)});
    else if (reachesPast(c.rect, safe))
      out.push_back(
          {"outside-safe", named(c.object, c.rect) + " past the safe area's " + sidesPast(c.rect, safe)});
  }
  for (const Control& c : found)
    for (GameObject* ad : ads) {
      Rect shared, r = RectTransform::screenRectOf(ad);
      // Half a pixel each way is enough here, in place of the slack the overlap rule allows.
      if (intersect(c.rect, r, shared) && shared.width > 0.5f && shared.height > 0.5f)
        out.push_back({"under-advert", named(c.object, c.rect) + " under " + named(ad, r)});
    }
  for (const Control& c : found)
    if (c.full.width < minSide - 0.5f || c.full.height < minSide - 0.5f) {
      std::ostringstream s;
      s << named(c.object, c.full) << " is smaller than " << std::lround(minSide) << " px";
      out.push_back({"small-target", s.str()});
    }
  checkCovered(found, out);
  // An empty fitter leaves the text rule out, and the other rules still report.
  if (fitText) checkText(fitText, out);
  return out;
}

}  // namespace engine
