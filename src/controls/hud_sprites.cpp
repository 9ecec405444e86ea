// The level HUD's sprites and the pictures drawn for them. A toggle's `_off` picture and a gear letter
// without `_on` are its unlit state.
#include "platform/content/assets.h"

namespace {

using engine::SpritePicture;
// The unlit and lit entries of a pair name the same picture and differ only in this value:
// steering_off and steering_on are both Wheel. Changing it dims or brightens the unlit entries
// together.
constexpr float kUnlit = 0.45f;

// Nothing reads this flag. It exists so that the lambda runs during static initialisation, which
// adds the sprites without a call from elsewhere.
[[maybe_unused]] const bool added = [] {
  // Several names may share one picture: arrow_on, arrow_right and right_on are all ArrowRight, so
  // redirecting one entry leaves the others as they are.
  engine::addSprites({
      {"accel_off", SpritePicture::Tilt, kUnlit},
      {"accel_on", SpritePicture::Tilt},
      {"arrow_left", SpritePicture::ArrowLeft},
      {"arrow_off", SpritePicture::ArrowRight, kUnlit},
      {"arrow_on", SpritePicture::ArrowRight},
      {"arrow_right", SpritePicture::ArrowRight},
      {"close", SpritePicture::Close},
      {"forward", SpritePicture::ArrowUp},
      {"gear", SpritePicture::GearGate},
      {"gear_d", SpritePicture::LetterD, kUnlit},
      {"gear_d_on", SpritePicture::LetterD},
      {"gear_r", SpritePicture::LetterR, kUnlit},
      {"gear_r_on", SpritePicture::LetterR},
      {"left_off", SpritePicture::ArrowLeft, kUnlit},
      {"left_on", SpritePicture::ArrowLeft},
      {"pedal_brake", SpritePicture::PedalThreeRibs},
      {"pedal_gas", SpritePicture::PedalFiveRibs},
      {"reverse", SpritePicture::ArrowDown},
      {"right_off", SpritePicture::ArrowRight, kUnlit},
      {"right_on", SpritePicture::ArrowRight},
      {"steering_off", SpritePicture::Wheel, kUnlit},
      {"steering_on", SpritePicture::Wheel},
      {"vibration_off", SpritePicture::Vibration, kUnlit},
      {"vibration_on", SpritePicture::Vibration},
      {"wheel", SpritePicture::Wheel},
  });
  return true;
}();

}  // namespace
