// Contacts: touching pairs after the step and the enter/exit callbacks in a stable order.
#include <deque>

#include "platform/core/handler.h"
#include "platform/physics/physics_world_internal.h"

#include "platform/services/log.h"

namespace engine {

// Flattens Bullet's manifolds into one list sorted by collider pair. contactEvents relies on the
// points of a pair being adjacent, and touchingNow on the order for its binary search.
void PhysicsWorld::Impl::findTouching() {
  touchPoints.clear();
  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    bool trigger =
        (o0->getCollisionFlags() | o1->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE;
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      // Bullet also keeps points of shapes that are still slightly apart. Triggers count only from
      // actual contact, solids from within kTouchDistance.
      if (pt.getDistance() > (trigger ? 0.0f : kTouchDistance)) continue;
      ColliderEntry* c0 = colliderAt(o0, pt.m_index0);
      ColliderEntry* c1 = colliderAt(o1, pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      // The lower serial always becomes a, so a pair has one key whichever way round Bullet stores
      // it.
      bool swap = c1->serial < c0->serial;
      ColliderEntry* a = swap ? c1 : c0;
      ColliderEntry* b = swap ? c0 : c1;
      // The manifold normal points from body1 to body0.
      btVector3 normal = swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
      touchPoints.push_back({{a->serial, b->serial},
                             a,
                             b,
                             c0->trigger || c1->trigger,
                             static_cast<uint32_t>(touchPoints.size()),
                             {toVec(pt.getPositionWorldOnB()), toVec(normal), pt.getDistance()}});
    }
  }
  // std::sort may reorder equal elements, so the order of discovery breaks ties and keeps a pair's
  // points in sequence.
  std::sort(touchPoints.begin(), touchPoints.end(), [](const TouchPoint& x, const TouchPoint& y) {
    return x.key != y.key ? x.key < y.key : x.order < y.order;
  });
}

bool PhysicsWorld::Impl::touchingNow(const std::pair<uint64_t, uint64_t>& key) const {
  auto it =
      std::lower_bound(touchPoints.begin(), touchPoints.end(), key,
                       [](const TouchPoint& t, const std::pair<uint64_t, uint64_t>& k) { return t.key < k; });
  return it != touchPoints.end() && it->key == key;
}

inline Vector3 PhysicsWorld::Impl::velocityOf(const ColliderEntry* c) const {
  return c->body && c->body->body ? toVec(c->body->body->getLinearVelocity()) : Vector3();
}

// Compares the touching pairs with those remembered in pairs: unknown ones become Enter events,
// missing ones Exit events, with all enters listed first. Nothing is called here; velocities are
// recorded now, before a handler can change them.
void PhysicsWorld::Impl::contactEvents(Events& out) {
  out.list.clear();
  out.points.clear();
  findTouching();
  for (size_t i = 0; i < touchPoints.size();) {
    const TouchPoint& t = touchPoints[i];
    size_t end = i + 1;
    while (end < touchPoints.size() && touchPoints[end].key == t.key) ++end;
    auto it = pairs.find(t.key);
    if (it != pairs.end()) {
      // Any touch restarts the count, so only steps apart in a row lead to an exit.
      it->second.apart = 0;
    } else {
      addPair(t.key, PairState{t.a, t.b, t.trigger, 0});
      // The event stores a start index and a count rather than a pointer, since out.points may
      // still move as it grows. A run from i = 4 to end = 7 records 3 points.
      out.list.push_back({Event::Enter, t.trigger, t.a->collider, t.b->collider, out.points.size(), end - i,
                          velocityOf(t.a), velocityOf(t.b)});
      for (size_t k = i; k < end; ++k) out.points.push_back(touchPoints[k].point);
    }
    i = end;
  }
  for (auto it = pairs.begin(); it != pairs.end();) {
    if (touchingNow(it->first)) {
      ++it;
      continue;
    }
    PairState& p = it->second;
    // A trigger pair ends at the first step apart. A solid pair must stay apart for
    // kCollisionExitSteps steps, so a brief hop does not produce an exit and a new enter.
    if (++p.apart < (p.trigger ? 1 : kCollisionExitSteps)) {
      ++it;
      continue;
    }
    out.list.push_back(
        {Event::Exit, p.trigger, p.a->collider, p.b->collider, 0, 0, velocityOf(p.a), velocityOf(p.b)});
    it = endPair(it);
  }
}

template <class Fn>
void PhysicsWorld::Impl::callComponents(GameObject* g, Handler handler, const Fn& fn) {
  if (!g || !g->activeInHierarchy() || g->destroyPending()) return;
  // Taken first, then called: a handler may add or remove components. Most objects have a few, held
  // without going to the heap.
  constexpr size_t kInline = 8;
  Ref<Component> inlineList[kInline];
  std::vector<Ref<Component>> more;
  size_t count = 0;
  for (auto& c : g->components()) {
    if (count < kInline)
      inlineList[count] = c.get();
    else
      more.emplace_back(c.get());
    ++count;
  }
  for (size_t i = 0; i < count; ++i) {
    Component* c = (i < kInline ? inlineList[i] : more[i - kInline]).get();
    // Checked again for each component, because a handler called earlier in this loop may have
    // destroyed or disabled it.
    if (!c || !c->isActiveAndEnabled()) continue;
    callHandler(*c, handler, [&] { fn(*c); });
  }
}

template <class Fn>
void PhysicsWorld::Impl::toReceivers(Collider& self, Handler handler, const Fn& fn) {
  GameObject* own = self.gameObject();
  Rigidbody* rb = self.attachedRigidbody();
  GameObject* bodyObject = rb ? rb->gameObject() : nullptr;
  callComponents(own, handler, fn);
  // The body's object hears about contacts of colliders below it, but is not called twice when the
  // collider sits on the same object.
  if (bodyObject && bodyObject != own) callComponents(bodyObject, handler, fn);
}

namespace {

// The Collision a side of an enter or exit gets, kept for the room of its contact points: one for each depth
// of deliveries within deliveries (a handler may step the world again).
class KeptCollision {
 public:
  KeptCollision() : collision_(take()) {}
  ~KeptCollision() {
    // Clearing keeps the vector's capacity for the next delivery, while the references are dropped
    // so that nothing stale stays in the slot. The depth goes down last, once the slot is clean.
    collision_.contacts.clear();
    collision_.collider = {};
    collision_.rigidbody = {};
    collision_.gameObject = {};
    --depth();
  }
  KeptCollision(const KeptCollision&) = delete;
  KeptCollision& operator=(const KeptCollision&) = delete;
  Collision& get() { return collision_; }

 private:
  static std::deque<Collision>& kept() {
    // A deque, because growing at the end leaves references to its elements valid; an outer
    // delivery still uses its slot while a nested one adds another.
    thread_local std::deque<Collision> k;
    return k;
  }
  static size_t& depth() {
    thread_local size_t d = 0;
    return d;
  }
  static Collision& take() {
    std::deque<Collision>& k = kept();
    if (depth() == k.size()) k.emplace_back().contacts.reserve(16);
    return k[depth()++];
  }
  Collision& collision_;
};

}  // namespace

// The first delivery on this thread finds its Collision ready.
void PhysicsWorld::Impl::warmCollisionDelivery() { KeptCollision warm; }

// Calls both sides, a first. Contact data is stored from a's point of view, so b gets the
// velocities exchanged and the normals negated. If either collider is already gone, neither side
// is called.
void PhysicsWorld::Impl::deliver(const Event& e, const std::vector<ContactPoint>& points) {
  auto side = [&e, &points](const Ref<Collider>& selfRef, const Ref<Collider>& otherRef, Vector3 vSelf,
                            Vector3 vOther, bool flip) {
    Collider* self = selfRef.get();
    Collider* other = otherRef.get();
    if (!self || !other) return;
    if (e.trigger) {
      toReceivers(*self, e.kind == Event::Enter ? Handler::OnTriggerEnter : Handler::OnTriggerExit,
                  [&](Component& c) {
                    // A previous receiver may have destroyed the other collider, so the reference
                    // is tested before each call.
                    if (!otherRef) return;
                    if (e.kind == Event::Enter)
                      c.OnTriggerEnter(*otherRef.get());
                    else
                      c.OnTriggerExit(*otherRef.get());
                  });
      return;
    }
    KeptCollision kept;
    Collision& col = kept.get();
    col.collider = other;
    col.rigidbody = other->attachedRigidbody();
    col.gameObject = other->gameObject();
    col.relativeVelocity = vSelf - vOther;
    const auto first = points.begin() + static_cast<std::ptrdiff_t>(e.firstPoint);
    // Exit events have a count of 0, which leaves the contacts empty.
    col.contacts.assign(first, first + static_cast<std::ptrdiff_t>(e.pointCount));
    if (flip)
      for (auto& p : col.contacts) p.normal = -p.normal;
    toReceivers(*self, e.kind == Event::Enter ? Handler::OnCollisionEnter : Handler::OnCollisionExit,
                [&](Component& c) {
                  if (e.kind == Event::Enter)
                    c.OnCollisionEnter(col);
                  else
                    c.OnCollisionExit(col);
                });
  };
  side(e.a, e.b, e.velocityA, e.velocityB, false);
  side(e.b, e.a, e.velocityB, e.velocityA, true);
}

// Ends every pair of this collider and reports the exits. All pairs are removed before the first
// handler runs, since a handler may change the pairs and invalidate the iterator.
void PhysicsWorld::Impl::endPairsOf(ColliderEntry* c) {
  std::vector<Event> events;
  for (auto it = pairs.begin(); it != pairs.end();) {
    if (it->second.a != c && it->second.b != c) {
      ++it;
      continue;
    }
    events.push_back({Event::Exit, it->second.trigger, it->second.a->collider, it->second.b->collider, 0, 0,
                      velocityOf(it->second.a), velocityOf(it->second.b)});
    it = endPair(it);
  }
  const std::vector<ContactPoint> none;
  for (auto& e : events) deliver(e, none);
}

}  // namespace engine
