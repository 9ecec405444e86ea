/*
 * Applies the speeds once, at Start; with lists of unequal length the extra entries are ignored,
 * and empty references are skipped.
 */
#include "level/animation_speed.h"

#include "platform/content/reflect.h"

void Animation_Speed::Start() {
  for (size_t i = 0; i < currentAnimator.size() && i < animatorSpeed.size(); ++i)
    if (currentAnimator[i]) currentAnimator[i]->speed = animatorSpeed[i];
}

BARRICADE_COMPONENT(Animation_Speed) {
  t.field("currentAnimator", &Animation_Speed::currentAnimator);
  t.field("animatorSpeed", &Animation_Speed::animatorSpeed);
}
