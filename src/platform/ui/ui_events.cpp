// Buttons, event triggers and the event system that routes pointers to them.
#include <algorithm>

#include "platform/content/reflect.h"
#include "platform/core/handler.h"
#include "platform/core/scratch_list.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_detail.h"

namespace engine {

bool Button::IsInteractable() const {
  return interactable && CanvasGroup::allowsInteraction(gameObject());
}

void Button::OnPointerClick(PointerEventData&) {
  // The event system looks only for an active, enabled handler, so a button that is not
  // interactable still takes the press, and its click ends here instead of passing to a parent.
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  onClick.Invoke();
}

Image* Button::image() const {
  return GetComponent<Image>();
}

void EventTrigger::TriggerEvent::AddListener(Owner owner, std::function<void(PointerEventData&)> fn) {
  // Dead listeners are swept on each addition, so owners that come and go do not make the list
  // grow without end.
  std::erase_if(listeners_, [](const auto& l) { return !l.live(); });
  listeners_.emplace_back(std::move(owner), std::move(fn));
}

void EventTrigger::TriggerEvent::Invoke(PointerEventData& eventData) const {
  bindings.Invoke();
  ScratchList<Owned<void(PointerEventData&)>> listeners(listeners_);  // a listener may add more
  for (auto& fn : listeners) fn(eventData);
}

void EventTrigger::add(EventTriggerType type, Owner owner, std::function<void(PointerEventData&)> fn) {
  Entry entry;
  entry.eventID = type;
  entry.callback.AddListener(std::move(owner), std::move(fn));
  // Each call makes its own entry, even for a type already present; entries of one type run in the
  // order they were added.
  triggers.push_back(std::move(entry));
}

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

// The size is read again on every pass, so an entry of the same type appended by a callback still
// runs within this event.
void EventTrigger::execute(EventTriggerType type, PointerEventData& eventData) {
  // By index, with every list the entry calls copied before any of it runs, as a copy of the entry would
  // be: a callback may append entries (moving this one) or change the entry's lists.
  for (size_t i = 0; i < triggers.size(); ++i) {
    if (triggers[i].eventID != type) continue;
    const TriggerEvent& entry = triggers[i].callback;
    ScratchList<Event::Binding> bindings(entry.bindings.bindings());
    ScratchList<Event::Listener> eventListeners(entry.bindings.listeners());
    ScratchList<Owned<void(PointerEventData&)>> listeners(entry.listeners());
    // From here on only the copies are used: a callback that appends to triggers can move the
    // entries and leave the reference dangling.
    for (const auto& b : bindings) Event::call(b);
    for (auto& [id, fn] : eventListeners) fn();
    for (auto& fn : listeners) fn(eventData);
  }
}

// ---- event system ----

namespace {

// Which components an event reaches: the active and enabled ones, or (Held: the lift of a pointer) any of
// the object's while it is still in the world, so a control hidden since the press sees its release.
enum class Reach { Active, Held };

// Null is accepted and gives false, so callers pass whatever a Ref holds without checking it
// first.
bool reaches(const GameObject* g, Reach reach) {
  if (reach == Reach::Active) return ui_detail::liveInWorld(g);
  return g && g->inWorld() && !g->destroyPending();
}

// Sends to every component of `g` the reach allows that implements H; true if there was one.
template <class H, class Fn>
bool execute(GameObject* g, PointerEventData& data, Handler handler, Fn&& fn, Reach reach = Reach::Active) {
  if (!reaches(g, reach)) return false;
  // Handlers found first, then called: a handler may add or remove components. An object rarely has more
  // than a few, so they are held without going to the heap.
  constexpr size_t kInline = 8;
  // Indices 0 to 7 live here; the ninth target, index 8, is moreTargets[0].
  Ref<Component> inlineTargets[kInline];
  std::vector<Ref<Component>> moreTargets;
  size_t count = 0;
  const bool held = reach == Reach::Held;
  for (auto& c : g->components()) {
    // A held release also reaches disabled components, so one switched off during a press still
    // gets its pointer up.
    if (!(held || c->isActiveAndEnabled()) || !dynamic_cast<H*>(c.get())) continue;
    if (count < kInline)
      inlineTargets[count] = c.get();
    else
      moreTargets.emplace_back(c.get());
    ++count;
  }
  for (size_t i = 0; i < count; ++i) {
    const Ref<Component>& ref = i < kInline ? inlineTargets[i] : moreTargets[i - kInline];
    // Checked again because a handler called earlier in this loop may have removed or disabled a
    // later target.
    if (Component* c = ref.get(); c && (held || c->isActiveAndEnabled())) {
      // The used flag is cleared before each component, so one handler's Use() is not seen by the
      // next.
      data.Reset();
      callHandler(*c, handler, [&] { fn(*dynamic_cast<H*>(c)); });
    }
  }
  // Counts the components found, not those called: the result stays true when an earlier handler
  // disabled the rest.
  return count > 0;
}

// The nearest object from `start` upward that can handle H, or null. A hit on a label inside a
// button finds no click handler on the label and returns the button.
template <class H>
GameObject* handlerOf(GameObject* start) {
  for (GameObject* g = start; g; g = g->parent()) {
    if (!ui_detail::liveInWorld(g)) continue;
    for (auto& c : g->components())
      if (c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) return g;
  }
  return nullptr;
}

// Returns the object found whatever its handlers did, so the caller can record it as the one that
// took the event.
template <class H, class Fn>
GameObject* executeHierarchy(GameObject* start, PointerEventData& data, Handler handler, Fn&& fn) {
  GameObject* g = handlerOf<H>(start);
  if (g) execute<H>(g, data, handler, std::forward<Fn>(fn));
  return g;
}

}  // namespace

EventSystem* EventSystem::current() {
  return Engine::get().system<EventSystem>();
}

// The result points into a map node that is cleared and reused after the pointer lifts, so it must
// not be kept across frames.
const PointerEventData* EventSystem::pointer(int pointerId) const {
  auto it = pointers_.find(pointerId);
  return it == pointers_.end() ? nullptr : &it->second;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  if (const PointerEventData* p = pointer(pointerId)) return p->pointerCurrentRaycast.get() != nullptr;
  // A mouse with no button down has no entry, so its present position is tested instead; a finger
  // that is not down gives false.
  if (pointerId == PointerEventData::kMousePointer && !Input::mouseSimulatedFromTouch()) {
    Vector3 m = Input::mousePosition();
    return UI::raycast({m.x, m.y}) != nullptr;
  }
  return false;
}

void EventSystem::beginFrame() {
  // Polling comes first because the touches, phases and mouse buttons read below are the ones it
  // produces.
  if (engine()) Input::poll(*engine());

  // The pointers this frame's input still has: every finger, and the mouse unless touches stand in for it
  // or its button is fed as a finger (the desktop window), which would make every click two.
  const bool mouseSeen = !Input::mouseSimulatedFromTouch() && Input::state().polled().mouseFinger < 0;
  auto seen = [mouseSeen](int id) {
    if (id == PointerEventData::kMousePointer && mouseSeen) return true;
    for (const Touch& t : Input::touches())
      if (t.fingerId == id) return true;
    return false;
  };
  for (const Touch& t : Input::touches()) {
    if (t.phase == TouchPhase::Began) {
      PointerEventData& p = press(t.fingerId);
      p.pointerId = t.fingerId;
      p.position = t.position;
      pointerBegan(p);
      continue;
    }
    auto it = pointers_.find(t.fingerId);
    if (it == pointers_.end()) continue;
    PointerEventData& p = it->second;
    // The delta needs the old position, so it is taken before the overwrite: from (100, 50) to
    // (104, 50) it is (4, 0).
    p.delta = t.position - p.position;
    p.position = t.position;
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
      // Movement in the lifting frame is routed before the lift, so a drag gets its last step and
      // a quick swipe can still begin one.
      if (p.delta != Vector2{}) pointerMoved(p);
      pointerEnded(p, t.phase == TouchPhase::Canceled);
      if (auto ended = pointers_.find(t.fingerId); ended != pointers_.end()) lift(ended);
    } else {
      pointerMoved(p);
    }
  }

  if (mouseSeen) {
    constexpr int id = PointerEventData::kMousePointer;
    Vector3 m = Input::mousePosition();
    Vector2 pos{m.x, m.y};
    if (Input::GetMouseButtonDown(0)) {
      PointerEventData& p = press(id);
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
        lift(it);
        mouseHeld_ = false;
      } else {
        pointerMoved(p);
      }
    }
  }

  // Pointers whose finger vanished without an end (input reset) are cancelled; the others let go of the
  // controls hidden since they took them.
  for (auto it = pointers_.begin(); it != pointers_.end();) {
    // Runs after all touches are routed, so a control hidden by one finger's handler is released
    // in the same frame for the other fingers holding it.
    if (!seen(it->first)) {
      pointerEnded(it->second, true);
      it = lift(it);
    } else {
      releaseHidden(it->second);
      ++it;
    }
  }
}

EventSystem::EventSystem() {
  // A node for every finger a phone tracks and the mouse, made now, so that no press takes the heap.
  constexpr size_t kRoom = InputState::kFingerRoom + 1;
  spare_.reserve(kRoom);
  for (size_t i = 0; i < kRoom; ++i) {
    Pointers made;
    // Each node is made in a temporary map and taken out of it; its key is a placeholder that
    // press() replaces.
    spare_.push_back(made.extract(made.emplace(static_cast<int>(i), PointerEventData{}).first));
  }
}

PointerEventData& EventSystem::press(int pointerId) {
  auto it = pointers_.find(pointerId);
  if (it == pointers_.end()) {
    if (spare_.empty()) {
      it = pointers_.emplace(pointerId, PointerEventData{}).first;
      spare_.reserve(pointers_.size());  // room for every node to be lifted at once
    } else {
      Pointers::node_type node = std::move(spare_.back());
      spare_.pop_back();
      // A map key may be changed only while its node is outside the map, so this comes before the
      // insert.
      node.key() = pointerId;
      it = pointers_.insert(std::move(node)).position;
    }
  }
  // Needed on every path: a pointer id that is still in the map would otherwise keep its earlier
  // press and drag objects.
  it->second = PointerEventData{};
  return it->second;
}

EventSystem::Pointers::iterator EventSystem::lift(Pointers::iterator it) {
  // Taken before the extraction, which invalidates only the iterator of the node removed; the
  // cleanup loop in beginFrame continues from it.
  auto next = std::next(it);
  Pointers::node_type node = pointers_.extract(it);
  node.mapped() = PointerEventData{};  // lets go of the objects it pointed at
  spare_.push_back(std::move(node));
  return next;
}

// The raycast results are stored before the down handlers run, while the press and drag objects
// are set after them, so a down handler still sees those two empty.
void EventSystem::pointerBegan(PointerEventData& p) {
  p.pressPosition = p.position;
  p.delta = {};
  p.eligibleForClick = true;
  p.clickCount = 1;
  GameObject* hit = UI::raycast(p.position);
  p.pointerCurrentRaycast = hit;
  p.pointerPressRaycast = hit;
  GameObject* pressed = executeHierarchy<IPointerDownHandler>(
      hit, p, Handler::OnPointerDown, [&](IPointerDownHandler& h) { h.OnPointerDown(p); });
  // Reached only when nothing from the hit upward handles pointer down. A panel with a down
  // handler therefore takes the press from a plain button inside it, and the button gets no click,
  // since pointerEnded compares the click handler with the press object.
  if (!pressed) pressed = handlerOf<IPointerClickHandler>(hit);
  p.pointerPress = pressed;
  // Found separately from the press object: in a scrolled strip the press can belong to a button
  // and the drag to the strip.
  p.pointerDrag = handlerOf<IDragHandler>(hit);
}

void EventSystem::pointerMoved(PointerEventData& p) {
  p.pointerCurrentRaycast = UI::raycast(p.position);
  GameObject* drag = p.pointerDrag.get();
  if (!drag) return;
  if (!p.dragging) {
    Vector2 moved = p.position - p.pressPosition;
    // Squares are compared to avoid a root, and the distance is from the press, so slow movement
    // adds up. At the default of 10 pixels, a move of (6, 8) gives 100 and begins the drag; (6, 7)
    // gives 85 and does not.
    if (moved.sqrMagnitude() < pixelDragThreshold * pixelDragThreshold) return;
    execute<IBeginDragHandler>(drag, p, Handler::OnBeginDrag,
                               [&](IBeginDragHandler& h) { h.OnBeginDrag(p); });
    // Set after the begin handlers, which still see it false. The frame goes on below, so the
    // first drag event follows at once with the frame's delta.
    p.dragging = true;
  }
  // A drag that starts on a button lets the button go, so scrolling does not click it. When one
  // object takes both press and drag, it keeps the press and can still be clicked at the lift.
  if (GameObject* press = p.pointerPress.get(); press && press != drag) {
    execute<IPointerUpHandler>(
        press, p, Handler::OnPointerUp, [&](IPointerUpHandler& h) { h.OnPointerUp(p); }, Reach::Held);
    p.eligibleForClick = false;
    p.pointerPress.reset();
  }
  if (p.delta != Vector2{})
    execute<IDragHandler>(drag, p, Handler::OnDrag, [&](IDragHandler& h) { h.OnDrag(p); });
}

void EventSystem::pointerEnded(PointerEventData& p, bool canceled) {
  GameObject* over = UI::raycast(p.position);
  p.pointerCurrentRaycast = over;
  GameObject* press = p.pointerPress.get();
  execute<IPointerUpHandler>(
      press, p, Handler::OnPointerUp, [&](IPointerUpHandler& h) { h.OnPointerUp(p); }, Reach::Held);
  // Pressing one button and lifting over another clicks neither. The test comes after pointer up,
  // so an up handler that hides the object also stops its click.
  if (!canceled && press && p.eligibleForClick && handlerOf<IPointerClickHandler>(over) == press)
    execute<IPointerClickHandler>(press, p, Handler::OnPointerClick,
                                  [&](IPointerClickHandler& h) { h.OnPointerClick(p); });
  if (p.dragging)
    execute<IEndDragHandler>(
        p.pointerDrag.get(), p, Handler::OnEndDrag, [&](IEndDragHandler& h) { h.OnEndDrag(p); }, Reach::Held);
  // Cleared only after the handlers, so they can still read the press object and the dragging flag
  // during the release.
  p.dragging = false;
  p.pointerPress.reset();
  p.pointerDrag.reset();
  p.eligibleForClick = false;
}

// Unlike pointerEnded, this clears the pointer's fields before calling the handlers, so the
// release is sent once and the handlers see the object already let go. The pointer's own entry
// stays until the finger lifts, when no press or drag object is left to notify.
void EventSystem::releaseHidden(PointerEventData& p) {
  if (GameObject* press = p.pointerPress.get(); press && !ui_detail::liveInWorld(press)) {
    p.pointerPress.reset();
    p.eligibleForClick = false;
    execute<IPointerUpHandler>(
        press, p, Handler::OnPointerUp, [&](IPointerUpHandler& h) { h.OnPointerUp(p); }, Reach::Held);
  }
  if (GameObject* drag = p.pointerDrag.get(); drag && !ui_detail::liveInWorld(drag)) {
    const bool wasDragging = p.dragging;
    p.dragging = false;
    p.pointerDrag.reset();
    // A drag object that never passed the threshold got no begin event, so it gets no end either.
    if (wasDragging)
      execute<IEndDragHandler>(
          drag, p, Handler::OnEndDrag, [&](IEndDragHandler& h) { h.OnEndDrag(p); }, Reach::Held);
  }
}

// Only the content bindings are read and written; listeners added from code are not saved.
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
    // Relies on the enum running without gaps from 0 to EndDrag, so a type added after EndDrag
    // would not be recognised. Either form is accepted: "Drag" and 4 give the same type.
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
  // The type is written by name, so an entry read as 4 is saved as "Drag".
  static json write(const EventTrigger::Entry& e, SaveContext& s) {
    return {{"eventID", EventTrigger::typeName(e.eventID)},
            {"callback", FieldCodec<Event>::write(e.callback.bindings, s)}};
  }
};

BARRICADE_COMPONENT(Button) {
  t.field("interactable", &Button::interactable);
  t.field("onClick", &Button::onClick);
}

BARRICADE_COMPONENT(EventTrigger) {
  // Each element goes through the entry codec above, which must be declared before this use.
  t.field("triggers", &EventTrigger::triggers);
}

}  // namespace engine
