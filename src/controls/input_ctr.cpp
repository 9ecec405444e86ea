/*
 * Turns HUD button presses into the gas, brake and gear values held in one hub, and keeps the
 * HUD's pictures and visible parts in step with the settings. Start shows the stored settings
 * without writing them; the button methods work out a new setting, show it through the same show
 * functions and then store it. Gear and pedals are not stored, so each level starts in drive.
 */
#include "controls/input_ctr.h"

#include "platform/content/reflect.h"
#include "state/scene_refs.h"
#include "state/static_variables.h"

using engine::GameObject;
using engine::Ref;
using scene_refs::show;

namespace {

void setPicture(const Ref<engine::Button>& button, const engine::SpriteRef& sprite) {
  // A missing button or image is skipped, so a layout may leave either out.
  if (engine::Button* b = button.get())
    if (engine::Image* image = b->image()) image->sprite = sprite;
}

}  // namespace

void Input_CTR::Awake() {
  // The early return keeps the first hub in Instance, so a duplicate never takes its place while
  // that hub lives.
  if (Instance) {
    engine::Destroy(gameObject());
    return;
  }
  Instance = this;
}

void Input_CTR::Start() {
  showControl(Static_Variables::iControlType.get());
  showDrivePosition(Static_Variables::iDrivePosition.get());
  showVibration(Static_Variables::iVibration.get());
  isReverse = false;
  showGear(false);
}

// Type 2 hides both the wheels and the button pairs, since tilting needs no control on screen.
void Input_CTR::showControl(int type) {
  // A type outside the cycle shows no steering control and selects none; the shown type stays.
  if (type >= 0 && type <= 2) current_ControlType = static_cast<ControlType>(type);
  for (auto& wheel : Steering_Wheel) show(wheel, type == 0);
  for (auto& pair : Button_Control) show(pair, type == 1);
  // The comparison serves as the index, false for 0 and true for 1. Type 1 picks Steering_Spr[0],
  // Arrow_Spr[1] and Accel_Spr[0], so one button at most looks selected.
  setPicture(Steering, Steering_Spr[type == 0]);
  setPicture(Arrow, Arrow_Spr[type == 1]);
  setPicture(Accel, Accel_Spr[type == 2]);
}

void Input_CTR::showDrivePosition(int position) {
  // Without this check an unknown position would hide both sides; instead the HUD stays as it was.
  if (position != 0 && position != 1) return;
  show(Left_Steering, position == 0);
  show(Right_Steering, position == 1);
  setPicture(Left, Left_spr[position == 0]);
  setPicture(Right, Right_spr[position == 1]);
}

void Input_CTR::showVibration(int on) {
  if (on != 0 && on != 1) return;
  setPicture(Vibrate, Vib_spr[on]);
  show(_textDes[0], on == 0);
  show(_textDes[1], on == 1);
}

void Input_CTR::showGear(bool reverse) {
  bool drive = !reverse;
  for (auto& g : Forward) show(g, drive);
  for (auto& g : Reverse) show(g, reverse);
  // d_spr [1] and [3] and r_spr [0] and [2] are the drive labels.
  for (size_t i = 0; i < 4; ++i) {
    // In drive, d_spr 1 and 3 and r_spr 0 and 2 are shown; in reverse, the other four.
    bool driveLabel = i % 2 == 1;
    show(d_spr[i], driveLabel == drive);
    show(r_spr[i], driveLabel != drive);
  }
}

void Input_CTR::ChangeControl() {
  // The step starts from the stored type, not from current_ControlType, which may differ when the
  // stored value is out of range.
  int type = Static_Variables::iControlType.get();
  if (type < 0 || type > 2) return;
  int next = (type + 1) % 3;
  showControl(next);
  Static_Variables::iControlType.set(next);
}

void Input_CTR::Vibration() {
  int on = Static_Variables::iVibration.get();
  // Only 0 and 1 may pass, because 1 - on flips just those two and the result also indexes
  // Vib_spr.
  if (on != 0 && on != 1) return;
  showVibration(1 - on);
  Static_Variables::iVibration.set(1 - on);
}

void Input_CTR::drivePosition(const std::string& name) {
  int position = name == "left" ? 0 : (name == "right" ? 1 : -1);
  if (position < 0) return;
  showDrivePosition(position);
  Static_Variables::iDrivePosition.set(position);
}

void Input_CTR::GetSpeedDirection() {
  bool reverse = !isReverse;
  showGear(reverse);
  isReverse = reverse;
}

// The gear is read at the moment of the call. Changing gear later leaves ForwardInput as it is
// until this runs again or GetSpeedZero clears it.
void Input_CTR::GetSpeed() {
  ForwardInput = isReverse ? -1.0f : 1.0f;
}

void Input_CTR::GetSpeedZero() {
  ForwardInput = 0;
}

// The brake flag is separate from ForwardInput, so both pedals can be held at once.
void Input_CTR::BrakePress() {
  isbarke = true;
}

void Input_CTR::BrakeRelease() {
  isbarke = false;
}

BARRICADE_COMPONENT(Input_CTR) {
  // The names stand in the order of the ControlType values 0, 1 and 2.
  t.field("current_ControlType", &Input_CTR::current_ControlType, {"Steering", "Button", "Accel"});
  t.field("isbarke", &Input_CTR::isbarke);
  t.field("Steerinput", &Input_CTR::Steerinput);
  t.field("ForwardInput", &Input_CTR::ForwardInput);
  t.field("Forward", &Input_CTR::Forward);
  t.field("Reverse", &Input_CTR::Reverse);
  t.field("Steering", &Input_CTR::Steering);
  t.field("Arrow", &Input_CTR::Arrow);
  t.field("Accel", &Input_CTR::Accel);
  t.field("Vibrate", &Input_CTR::Vibrate);
  t.field("Steering_Spr", &Input_CTR::Steering_Spr);
  t.field("Arrow_Spr", &Input_CTR::Arrow_Spr);
  t.field("Accel_Spr", &Input_CTR::Accel_Spr);
  t.field("Vib_spr", &Input_CTR::Vib_spr);
  t.field("d_spr", &Input_CTR::d_spr);
  t.field("r_spr", &Input_CTR::r_spr);
  t.field("Button_Control", &Input_CTR::Button_Control);
  t.field("Steering_Wheel", &Input_CTR::Steering_Wheel);
  t.field("isReverse", &Input_CTR::isReverse);
  t.field("Left_Steering", &Input_CTR::Left_Steering);
  t.field("Right_Steering", &Input_CTR::Right_Steering);
  t.field("Left", &Input_CTR::Left);
  t.field("Right", &Input_CTR::Right);
  t.field("Left_spr", &Input_CTR::Left_spr);
  t.field("Right_spr", &Input_CTR::Right_spr);
  t.field("_textDes", &Input_CTR::_textDes);
  t.method("ChangeControl", &Input_CTR::ChangeControl);
  t.method("Vibration", &Input_CTR::Vibration);
  t.method("drivePosition", &Input_CTR::drivePosition);
  t.method("GetSpeedDirection", &Input_CTR::GetSpeedDirection);
  t.method("GetSpeed", &Input_CTR::GetSpeed);
  t.method("GetSpeedZero", &Input_CTR::GetSpeedZero);
  t.method("BrakePress", &Input_CTR::BrakePress);
  t.method("BrakeRelease", &Input_CTR::BrakeRelease);
}
