#pragma once
// Something that follows a scene object: which object, and on which tick it moves after it. Without a
// target, or with the target switched off, it looks again for the object tagged "Player".
#include <string>

#include "platform/core/game_object.h"
#include "platform/physics/physics.h"

class TargetFollow : public engine::Component {
 public:
  // The tick on which FollowTarget runs; ManualUpdate runs it only when called.
  enum class UpdateType { FixedUpdate = 0, LateUpdate = 1, ManualUpdate = 2 };

  engine::Ref<engine::GameObject> m_Target;
  bool m_AutoTargetPlayer = true;
  std::string player;  // tag of the object targeted at start
  UpdateType m_UpdateType = UpdateType::FixedUpdate;
  engine::Ref<engine::Rigidbody> targetBody;

  void Start() override;
  void FixedUpdate() override;
  void LateUpdate() override;
  void ManualUpdate();

  void FindAndTargetPlayer();
  virtual void SetTarget(engine::GameObject* newTarget);
  engine::GameObject* Target() const { return m_Target.get(); }

  virtual void FollowTarget(float deltaTime) = 0;

 private:
  void tick(UpdateType on);
};
