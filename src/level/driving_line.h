#pragma once
// The hidden line a level is meant to be driven along: an object named "DrivingLine" in the level whose
// children, in order, each carry a Waypoint. The autopilot follows it; players never see it.
//
// A waypoint is a point the car passes (its position), the speed to hold on the way to it, and what to wait
// for there:
//   none       drive through
//   barrier    a hold point in front of the barrier `target` (timed or swinging): go through only while the
//              barrier is out of the way for long enough, else stop here and wait for it to open
//   turntable  stop on this point, on the turntable whose turning table is `target`, and stay until it has
//              turned and stopped
//   lift       stop on this point, on the lift whose platform is `target`, and stay until it has arrived
#include <vector>

#include "platform/core/game_object.h"

class Waypoint : public engine::Component {
 public:
  enum class Wait { None = 0, Barrier = 1, Turntable = 2, Lift = 3 };

  Wait wait = Wait::None;
  engine::Ref<engine::GameObject> target;  // what the wait is for
  float speed = 10;                        // metres per second on the way to this point
};

namespace DrivingLine {
// The waypoints of the active driving line in order; empty when the scene has none. Children without a
// Waypoint are skipped.
std::vector<Waypoint*> waypoints();
}  // namespace DrivingLine
