#pragma once
// A looping keyframed clip of its object's local position and rotation. Keys are sampled linearly
// (rotations by the shortest arc); the clip lasts until its last key and then starts again. `speed` scales
// playback; a disabled component holds its pose.
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/math.h"

namespace engine {

struct AnimationKey {
  float time = 0;  // seconds from the clip's start
  Vector3 value;   // a local position, or local Euler angles in degrees
};

class Animation : public Component {
 public:
  std::vector<AnimationKey> positionKeys;
  std::vector<AnimationKey> rotationKeys;
  float speed = 1.0f;
  bool playAutomatically = true;
  float time = 0;  // playback position in the clip

  float length() const;
  bool isPlaying() const { return playing_; }
  void Play();
  void Stop();  // holds the current pose
  // Poses the object at clip time t (wrapped into the clip).
  void Sample(float t);

  void Start() override;
  void Update() override;

 private:
  // The rotation keys last sampled between, as quaternions: a clip plays through each pair of keys over many
  // frames, so each key is turned into a rotation once per pass, not once a frame.
  struct RotationSpan {
    bool valid = false;
    Vector3 a, b;
    Quaternion qa, qb;
  };
  const RotationSpan& rotationSpan(const Vector3& a, const Vector3& b);

  bool playing_ = false;
  RotationSpan span_;
};

}  // namespace engine
