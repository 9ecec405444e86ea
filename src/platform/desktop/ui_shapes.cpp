/*
 * Looks up the shape that stands for a sprite's picture and tells icons apart from rectangles and
 * labels, without keeping any state.
 */
#include "platform/desktop/ui_shapes.h"

#include <iterator>

namespace engine::desktop {

namespace {

// In SpritePicture's order.
constexpr UiShape kShapes[] = {
    UiShape::Rounded,       UiShape::Circle,         UiShape::Ring,      UiShape::Wheel,
    UiShape::ArrowRight,    UiShape::ArrowLeft,      UiShape::ArrowUp,   UiShape::ArrowDown,
    UiShape::PedalFiveRibs, UiShape::PedalThreeRibs, UiShape::Lock,      UiShape::Coin,
    UiShape::Sound,         UiShape::SoundOff,       UiShape::Pause,     UiShape::Play,
    UiShape::Settings,      UiShape::Home,           UiShape::Restart,   UiShape::Star,
    UiShape::Close,         UiShape::Check,          UiShape::GearGate,  UiShape::LetterD,
    UiShape::LetterR,       UiShape::Tilt,           UiShape::Vibration, UiShape::LockedTile,
    UiShape::Car,           UiShape::Gift,           UiShape::Cart,      UiShape::Grid,
    UiShape::Shield,        UiShape::Paint};
// Catches a picture added without a shape, but only by count and only while Paint is the last
// picture; two swapped entries would still compile.
static_assert(std::size(kShapes) == static_cast<size_t>(SpritePicture::Paint) + 1);

}  // namespace

// An out-of-range value gives a rounded rectangle; a negative one turns into a huge index and
// fails the same test.
UiShape shapeOf(SpritePicture picture) {
  auto i = static_cast<size_t>(picture);
  return i < std::size(kShapes) ? kShapes[i] : UiShape::Rounded;
}

bool isIcon(UiShape shape) {
  return shape != UiShape::Rect && shape != UiShape::Rounded && shape != UiShape::Text;
}

}  // namespace engine::desktop
