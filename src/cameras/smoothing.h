#pragma once
// Critically damped smoothing of a value toward a target: the value eases in and never overshoots.
#include <algorithm>

namespace smoothing {

// One step of `deltaTime` toward `target` taking about `smoothTime` seconds; `velocity` carries the rate
// from one step to the next and belongs to the caller.
inline float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * e;
  float result = target + (change + temp) * e;
  if ((target - current > 0.0f) == (result > target)) {
    result = target;
    velocity = 0;
  }
  return result;
}

}  // namespace smoothing
