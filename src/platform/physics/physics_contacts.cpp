// Contacts: touching pairs after the step and the enter/exit callbacks in a stable order.
#include "platform/core/handler.h"
#include "platform/physics/physics_world_internal.h"

#include "platform/services/log.h"

namespace engine {

auto PhysicsWorld::Impl::touching() -> std::map<std::pair<uint64_t, uint64_t>, Touch> {
  std::map<std::pair<uint64_t, uint64_t>, Touch> now;
  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    bool trigger =
        (o0->getCollisionFlags() | o1->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE;
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      if (pt.getDistance() > (trigger ? 0.0f : kTouchDistance)) continue;
      ColliderEntry* c0 = colliderAt(o0, pt.m_index0);
      ColliderEntry* c1 = colliderAt(o1, pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      bool swap = c1->serial < c0->serial;
      ColliderEntry* a = swap ? c1 : c0;
      ColliderEntry* b = swap ? c0 : c1;
      auto& t =
          now.try_emplace({a->serial, b->serial}, Touch{a, b, c0->trigger || c1->trigger, {}}).first->second;
      // The manifold normal points from body1 to body0.
      btVector3 normal = swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
      t.points.push_back({toVec(pt.getPositionWorldOnB()), toVec(normal), pt.getDistance()});
    }
  }
  return now;
}

inline Vector3 PhysicsWorld::Impl::velocityOf(const ColliderEntry* c) const {
  return c->body && c->body->body ? toVec(c->body->body->getLinearVelocity()) : Vector3();
}

auto PhysicsWorld::Impl::contactEvents() -> std::vector<Event> {
  std::vector<Event> events;
  auto now = touching();
  for (auto& [key, t] : now) {
    auto it = pairs.find(key);
    if (it != pairs.end()) {
      it->second.apart = 0;
      continue;
    }
    pairs.emplace(key, PairState{t.a, t.b, t.trigger, 0});
    events.push_back(
        {Event::Enter, t.trigger, t.a->collider, t.b->collider, t.points, velocityOf(t.a), velocityOf(t.b)});
  }
  for (auto it = pairs.begin(); it != pairs.end();) {
    if (now.count(it->first)) {
      ++it;
      continue;
    }
    PairState& p = it->second;
    if (++p.apart < (p.trigger ? 1 : kCollisionExitSteps)) {
      ++it;
      continue;
    }
    events.push_back(
        {Event::Exit, p.trigger, p.a->collider, p.b->collider, {}, velocityOf(p.a), velocityOf(p.b)});
    it = pairs.erase(it);
  }
  return events;
}

void PhysicsWorld::Impl::callComponents(GameObject* g, Handler handler,
                                        const std::function<void(Component&)>& fn) {
  if (!g || !g->activeInHierarchy() || g->destroyPending()) return;
  std::vector<Ref<Component>> list;
  for (auto& c : g->components()) list.emplace_back(c.get());
  for (auto& r : list) {
    Component* c = r.get();
    if (!c || !c->isActiveAndEnabled()) continue;
    callHandler(*c, handler, [&] { fn(*c); });
  }
}

inline void PhysicsWorld::Impl::toReceivers(Collider& self, Handler handler,
                                            const std::function<void(Component&)>& fn) {
  GameObject* own = self.gameObject();
  Rigidbody* rb = self.attachedRigidbody();
  GameObject* bodyObject = rb ? rb->gameObject() : nullptr;
  callComponents(own, handler, fn);
  if (bodyObject && bodyObject != own) callComponents(bodyObject, handler, fn);
}

void PhysicsWorld::Impl::deliver(const Event& e) {
  auto side = [&e](const Ref<Collider>& selfRef, const Ref<Collider>& otherRef, Vector3 vSelf, Vector3 vOther,
                   bool flip) {
    Collider* self = selfRef.get();
    Collider* other = otherRef.get();
    if (!self || !other) return;
    if (e.trigger) {
      toReceivers(*self, e.kind == Event::Enter ? Handler::OnTriggerEnter : Handler::OnTriggerExit,
                  [&](Component& c) {
                    if (!otherRef) return;
                    if (e.kind == Event::Enter)
                      c.OnTriggerEnter(*otherRef.get());
                    else
                      c.OnTriggerExit(*otherRef.get());
                  });
      return;
    }
    Collision col;
    col.collider = other;
    col.rigidbody = other->attachedRigidbody();
    col.gameObject = other->gameObject();
    col.relativeVelocity = vSelf - vOther;
    col.contacts = e.points;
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

void PhysicsWorld::Impl::endPairsOf(ColliderEntry* c) {
  std::vector<Event> events;
  for (auto it = pairs.begin(); it != pairs.end();) {
    if (it->second.a != c && it->second.b != c) {
      ++it;
      continue;
    }
    events.push_back({Event::Exit,
                      it->second.trigger,
                      it->second.a->collider,
                      it->second.b->collider,
                      {},
                      velocityOf(it->second.a),
                      velocityOf(it->second.b)});
    it = pairs.erase(it);
  }
  for (auto& e : events) deliver(e);
}

}  // namespace engine
