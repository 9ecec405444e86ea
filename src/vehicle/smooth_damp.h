#pragma once
// Critically damped smoothing of a value toward a target, one step at a time. The car's torque and brake
// and the chase camera's turn amount ease in with it.
#include <algorithm>

// One step of `deltaTime` seconds from `current` toward `target`, reaching it in about `smoothTime`
// seconds, without a speed cap. `velocity` carries the rate of change between steps; a step that would pass
// the target stops on it and clears the velocity.
inline float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float d = current - target;
  const float t = (velocity + omega * d) * deltaTime;
  velocity = (velocity - omega * t) * e;
  float result = target + (d + t) * e;
  if ((target - current > 0.0f) == (result > target)) {
    result = target;
    velocity = 0;
  }
  return result;
}
