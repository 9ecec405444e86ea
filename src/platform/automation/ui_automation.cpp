// Script commands that drive the UI and input: tap, press, release, drag, touch, key (the keyboard shortcuts
// of key_shortcuts.h answer it as in the window), tilt, expect-text, expect-active; and the UI part of a
// scene dump line.
#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/automation/automation.h"
#include "platform/core/context.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "platform/ui/key_shortcuts.h"
#include "platform/ui/ui.h"

namespace engine {

namespace {

using nlohmann::json;

// Fingers the commands press with; raw `touch` fingers use the script's own ids.
constexpr int kFirstCommandFinger = 10;

// Fingers held by `press`, keyed by the object name as the script wrote it. They live in the
// engine's context because `press` and `release` are separate commands with frames run between
// them.
std::map<std::string, HeldFinger>& held() {
  return Engine::get().context().heldFingers;
}

// Returns the lowest id from 10 up that is neither held by `press` nor touching now. If a script's
// own `touch` has finger 10 down, the next command gets 11.
int freeFinger() {
  for (int id = kFirstCommandFinger;; ++id) {
    bool used = false;
    for (const auto& [name, h] : held()) used = used || h.finger == id;
    for (const Touch& t : Input::touches()) used = used || t.fingerId == id;
    if (!used) return id;
  }
}

// Throws for an object that is not on a canvas, so callers can use the frame without testing it.
RectFrame frameOn(GameObject* g, const std::string& name) {
  RectFrame f = RectTransform::frameOf(g);
  if (!f.onCanvas) throw ScriptFailure("\"" + name + "\" is not a UI object");
  return f;
}

Vector2 centreOf(const RectFrame& f) {
  return f.toScreen(f.local.center());
}

// A null hit is simply not inside. pointAt relies on an object counting as inside itself, as the
// pointer often lands on the object and not on a child.
bool inside(const GameObject* hit, const GameObject* g) {
  return hit && hit->transform().IsChildOf(&g->transform());
}

// The centre of a UI object, checked to reach it: the pointer there must land on it or its children.
Vector2 pointAt(GameObject* g, const std::string& name) {
  Vector2 c = centreOf(frameOn(g, name));
  // Only the centre is tried: an object covered there fails even if its edges could be reached,
  // and the error names what lies on top.
  GameObject* hit = UI::raycast(c);
  if (!hit) throw ScriptFailure("nothing takes pointers at the centre of \"" + name + "\"");
  if (!inside(hit, g)) throw ScriptFailure("\"" + name + "\" is covered by " + hit->path());
  return c;
}

// Checks arguments from up to but not including to, and stops early if there are fewer. Returns
// the first problem, or "" if there is none.
std::string checkFloats(const std::vector<std::string>& a, size_t from, size_t to) {
  for (size_t i = from; i < std::min(to, a.size()); ++i)
    if (auto e = Automation::checkFloat(a[i]); !e.empty()) return e;
  return "";
}

std::string checkKey(const std::string& name) {
  if (isKeyName(name)) return "";
  // The list of known names is built only for the error, joined with commas.
  std::string known;
  for (const auto& k : keyNames()) known += (known.empty() ? "" : ", ") + k;
  return "unknown key \"" + name + "\" (keys: " + known + ")";
}

json colour(Color c) {
  return json::array({c.r, c.g, c.b, c.a});
}

// Adds the UI fields to j, or leaves it untouched for an object that is not on a canvas.
void describeUi(GameObject* g, json& j) {
  RectFrame f = RectTransform::frameOf(g);
  if (!f.onCanvas) return;
  Rect r;
  if (auto* rt = g->GetComponent<RectTransform>()) {
    r = rt->screenRect();
  } else {
    // Without a RectTransform the rectangle comes from two opposite corners. The mapping may flip
    // an axis, hence min and fabs: corners at y 700 and 650 give y 650 and height 50.
    Vector2 a = f.toScreen({f.local.x, f.local.y});
    Vector2 b = f.toScreen({f.local.x + f.local.width, f.local.y + f.local.height});
    r = {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
  }
  j["rect"] = json::array({r.x, r.y, r.width, r.height});
  // An object with both a Text and an Image is described by its text; the image's colour and
  // sprite are then left out.
  if (auto* text = g->GetComponent<Text>()) {
    j["text"] = text->text;
    j["color"] = colour(text->color);
  } else if (auto* image = g->GetComponent<Image>()) {
    j["color"] = colour(image->color);
    if (image->sprite) j["sprite"] = image->sprite->name;
  }
  auto* button = g->GetComponent<Button>();
  // A button answers for itself; for anything else the canvas groups decide.
  j["interactable"] = button ? button->IsInteractable() : CanvasGroup::allowsInteraction(g);
}

// Returns the first candidate, in the order given, that a pointer at its centre reaches, or null
// if none is. The canvas test comes first so objects outside the UI are passed over.
GameObject* topmost(const std::vector<GameObject*>& candidates) {
  for (GameObject* g : candidates)
    if (RectTransform::frameOf(g).onCanvas && UI::reachedAtItsCentre(g)) return g;
  return nullptr;
}

// Handlers index l.args without looking at its size, so the counts after each usage text must
// cover what they read. A checker returns "" or what is wrong with the arguments; nullptr stands
// where there is none.
void addUiCommands() {
  Automation::addDescriber(describeUi);
  Automation::pickTopmost = topmost;

  Automation::add({"tap", "tap OBJECT", 1, 1, nullptr, [](ScriptContext& ctx, const ScriptLine& l) {
                     Vector2 p = pointAt(ctx.object(l.args[0]), l.args[0]);
                     int finger = freeFinger();
                     Input::state().fingerDown(finger, p);
                     // The finger stays down for a frame before it lifts, so the UI gets to see
                     // the press and the release in separate frames.
                     ctx.frames(1);
                     Input::state().fingerUp(finger, p);
                     ctx.frames(1);
                   }});
  Automation::add({"press", "press OBJECT", 1, 1, nullptr, [](ScriptContext& ctx, const ScriptLine& l) {
                     // Tested by name before a finger is taken, since a second entry under the
                     // same name would replace the first and leave its finger with nothing to
                     // release it.
                     if (held().count(l.args[0]))
                       throw ScriptFailure("\"" + l.args[0] + "\" is already pressed");
                     Vector2 p = pointAt(ctx.object(l.args[0]), l.args[0]);
                     int finger = freeFinger();
                     // The position is kept with the finger so that `release` can lift it there
                     // without looking for the object again.
                     held()[l.args[0]] = {finger, p};
                     Input::state().fingerDown(finger, p);
                     ctx.frames(1);
                   }});
  Automation::add({"release", "release OBJECT", 1, 1, nullptr, [](ScriptContext& ctx, const ScriptLine& l) {
                     // Looks only at the held fingers, not at the scene, so an object that has
                     // moved, been covered or gone since the press can still be released.
                     auto it = held().find(l.args[0]);
                     if (it == held().end()) throw ScriptFailure("\"" + l.args[0] + "\" is not pressed");
                     // Copied because erasing the entry invalidates the iterator, and the finger
                     // is still needed to lift it.
                     HeldFinger h = it->second;
                     held().erase(it);
                     Input::state().fingerUp(h.finger, h.position);
                     ctx.frames(1);
                   }});
  Automation::add({"drag", "drag OBJECT DX DY SECONDS", 4, 4,
                   [](const std::vector<std::string>& a) {
                     auto e = checkFloats(a, 1, 3);
                     return e.empty() ? Automation::checkSeconds(a[3]) : e;
                   },
                   [](ScriptContext& ctx, const ScriptLine& l) {
                     // Only the start has to reach the object; the end may lie anywhere.
                     Vector2 from = pointAt(ctx.object(l.args[0]), l.args[0]);
                     Vector2 by{std::stof(l.args[1]), std::stof(l.args[2])};
                     // Seconds become frames at the run's own step, rounded, with at least one:
                     // 0.5 s at a step of 0.02 is 25 moves, and 0 s is a single jump.
                     double dt = ctx.runtime().options().frameDt;
                     // A week of steps at the shortest frame step is more than an int holds.
                     long long steps = std::max(1LL, std::llround(std::stod(l.args[3]) / dt));
                     int finger = freeFinger();
                     Input::state().fingerDown(finger, from);
                     ctx.frames(1);
                     // Each position is worked out from the start, so rounding does not add up.
                     // With 25 steps the fifth is at 0.2 of the way, and the last at exactly 1,
                     // where the finger then lifts. Down and up add a frame each, 27 in all.
                     for (long long i = 1; i <= steps; ++i) {
                       Input::state().fingerMove(finger, from + by * (static_cast<float>(i) / steps));
                       ctx.frames(1);
                     }
                     Input::state().fingerUp(finger, from + by);
                     ctx.frames(1);
                   }});
  Automation::add({"touch", "touch down|move|up FINGER X Y", 4, 4,
                   [](const std::vector<std::string>& a) {
                     if (a[0] != "down" && a[0] != "move" && a[0] != "up")
                       return std::string("touch takes down, move or up");
                     if (auto e = Automation::checkInt(a[1]); !e.empty()) return e;
                     return checkFloats(a, 2, 4);
                   },
                   [](ScriptContext& ctx, const ScriptLine& l) {
                     // The script's own id is used as it stands and is not entered among the held
                     // fingers, so `release` cannot lift it; the script has to send `touch up`.
                     int finger = std::stoi(l.args[1]);
                     Vector2 p{std::stof(l.args[2]), std::stof(l.args[3])};
                     // The checker has let only three words through, so the final else can only be
                     // "up".
                     if (l.args[0] == "down")
                       Input::state().fingerDown(finger, p);
                     else if (l.args[0] == "move")
                       Input::state().fingerMove(finger, p);
                     else
                       Input::state().fingerUp(finger, p);
                     ctx.frames(1);
                   }});
  Automation::add({"key", "key NAME", 1, 1, [](const std::vector<std::string>& a) { return checkKey(a[0]); },
                   [](ScriptContext& ctx, const ScriptLine& l) {
                     // The frame run after this lets the key be handled before the script's next
                     // line.
                     Input::state().pressKey(l.args[0]);
                     ctx.frames(1);
                   }});
  Automation::add(
      {"tilt", "tilt X Y Z", 3, 3, [](const std::vector<std::string>& a) { return checkFloats(a, 0, 3); },
       [](ScriptContext&, const ScriptLine& l) {
         // Runs no frame itself, unlike the touch commands; the new value is there for the next
         // frame a later command runs.
         Input::state().acceleration = {std::stof(l.args[0]), std::stof(l.args[1]), std::stof(l.args[2])};
       }});
  Automation::add({"expect-text", "expect-text OBJECT \"TEXT\"", 2, 2, nullptr,
                   [](ScriptContext& ctx, const ScriptLine& l) {
                     GameObject* g = ctx.object(l.args[0]);
                     auto* text = g->GetComponent<Text>();
                     if (!text) throw ScriptFailure("\"" + l.args[0] + "\" has no text label");
                     // Either the label's text as set or its plainText() may match, so a script
                     // can leave out markup. The error shows the text as set.
                     if (text->text != l.args[1] && text->plainText() != l.args[1])
                       throw ScriptFailure("\"" + l.args[0] + "\" shows \"" + text->text + "\", expected \"" +
                                           l.args[1] + "\"");
                   }});
  Automation::add({"safe-area", "safe-area LEFT TOP RIGHT BOTTOM", 4, 4,
                   [](const std::vector<std::string>& a) -> std::string {
                     // The return type is spelled out because the branches return both std::string
                     // and a plain literal, which a lambda cannot deduce together.
                     for (const auto& v : a) {
                       if (std::string e = Automation::checkCount(v); !e.empty()) return e;
                       // The length is tested first so that stoi never sees a number too long for
                       // an int, which would throw; 8192 itself has four digits. The replay reader
                       // holds a recorded safe area to the same limit.
                       if (v.size() > 4 || std::stoi(v) > 8192) return "\"" + v + "\" is more than 8192 pixels";
                     }
                     return "";
                   },
                   [](ScriptContext&, const ScriptLine& l) {
                     // Pixels off each edge; the UI lays out in what is left from the next frame.
                     Screen::setSafeInsets(std::stoi(l.args[0]), std::stoi(l.args[1]), std::stoi(l.args[2]),
                                           std::stoi(l.args[3]));
                   }});
  Automation::add({"expect-active", "expect-active OBJECT true|false", 2, 2,
                   [](const std::vector<std::string>& a) { return Automation::checkBool(a[1]); },
                   [](ScriptContext& ctx, const ScriptLine& l) {
                     Engine& e = ctx.runtime().engine();
                     // A name that is nowhere in the scene fails whichever state is expected, so a
                     // misspelt name cannot pass as "false".
                     if (!e.findIncludingInactive(l.args[0]))
                       throw ScriptFailure("no object named \"" + l.args[0] + "\"");
                     // Here the object is known to exist, so a null from find means it is
                     // inactive.
                     bool active = e.find(l.args[0]) != nullptr;
                     bool want = l.args[1] == "true";
                     if (active != want)
                       throw ScriptFailure("\"" + l.args[0] + "\" is " + (active ? "active" : "inactive"));
                   }});
}

// The comma expression runs the registration while the program's static objects are being
// initialised; the value itself is only there to hang the call on.
const bool uiCommandsAdded = (addUiCommands(), true);

}  // namespace

}  // namespace engine
