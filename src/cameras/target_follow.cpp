/*
 * Runs the derived class's FollowTarget on one chosen tick: the three update entry points each
 * pass their own kind to tick, which compares it with m_UpdateType. The search for a new target
 * comes before that comparison and does not depend on it.
 */
#include "cameras/target_follow.h"

#include "platform/content/reflect.h"
#include "platform/core/engine.h"

void TargetFollow::Start() {
  if (m_AutoTargetPlayer) FindAndTargetPlayer();
}

void TargetFollow::FixedUpdate() {
  tick(UpdateType::FixedUpdate);
}

void TargetFollow::LateUpdate() {
  tick(UpdateType::LateUpdate);
}

void TargetFollow::ManualUpdate() {
  tick(UpdateType::ManualUpdate);
}

void TargetFollow::tick(UpdateType on) {
  engine::GameObject* target = m_Target.get();
  if (m_AutoTargetPlayer && (!target || !target->activeInHierarchy())) FindAndTargetPlayer();
  // Reached without a target as well, so an override has to check Target() itself.
  if (m_UpdateType == on) FollowTarget(engine::Time::deltaTime());
}

void TargetFollow::FindAndTargetPlayer() {
  // When nothing is found the old target stays, and the next tick searches again.
  if (engine::GameObject* found = engine::GameObject::FindWithTag("Player")) SetTarget(found);
}

void TargetFollow::SetTarget(engine::GameObject* newTarget) {
  m_Target = newTarget;
}

BARRICADE_COMPONENT(TargetFollow) {
  t.field("m_Target", &TargetFollow::m_Target);
  t.field("m_AutoTargetPlayer", &TargetFollow::m_AutoTargetPlayer);
  t.field("player", &TargetFollow::player);
  t.field("m_UpdateType", &TargetFollow::m_UpdateType, {"FixedUpdate", "LateUpdate", "ManualUpdate"});
  t.field("targetBody", &TargetFollow::targetBody);
  t.method("ManualUpdate", &TargetFollow::ManualUpdate);
}
