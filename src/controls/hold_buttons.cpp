/*
 * Registers the ramp rates and held flag of both hold buttons; the amount and pressed flag shared
 * through statics are not registered.
 */
#include "controls/hold_buttons.h"

#include "platform/content/reflect.h"

BARRICADE_COMPONENT(LB_UIController) {
  t.field<float>("sensitivity", &LB_UIController::sensitivity);
  t.field<float>("gravity", &LB_UIController::gravity);
  t.field<bool>("pressing", &LB_UIController::pressing);
}

BARRICADE_COMPONENT(RB_UIController) {
  t.field<float>("sensitivity", &RB_UIController::sensitivity);
  t.field<float>("gravity", &RB_UIController::gravity);
  t.field<bool>("pressing", &RB_UIController::pressing);
}
