/*
 * Collects the waypoints afresh on each call, in child order, after finding the line object by
 * name; the caller gets plain pointers, which do not keep the waypoints alive.
 */
#include "level/driving_line.h"

#include "platform/content/reflect.h"
#include "platform/core/engine.h"

namespace DrivingLine {

std::vector<Waypoint*> waypoints() {
  std::vector<Waypoint*> out;
  engine::GameObject* line = engine::GameObject::Find("DrivingLine");
  if (!line) return out;
  for (engine::Transform* child : line->transform().children())
    if (auto* w = child->gameObject()->GetComponent<Waypoint>()) out.push_back(w);
  return out;
}

}  // namespace DrivingLine

BARRICADE_COMPONENT(Waypoint) {
  t.field("wait", &Waypoint::wait, {"none", "barrier", "turntable", "lift"});
  t.field("target", &Waypoint::target);
  t.field("speed", &Waypoint::speed, 0.0f, 100.0f);
}
