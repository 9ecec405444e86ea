// The level HUD's keyboard shortcuts, the same on the desktop and in a script's `key` lines:
//   up, down     hold `gas`, `brake`
//   r            taps `gear` (held while the key is)
//   left, right  hold `steerLeft`/`steerRight` or, when the layout has a wheel instead, a finger turns
//                `steeringWheel` towards full lock and lets go on release
//   a, d         tilt the phone left or right
// Escape is the back key, read by the game itself.
#include "platform/ui/key_shortcuts.h"

namespace {

[[maybe_unused]] const bool bound = [] {
  engine::KeyShortcuts::bind({
      .holds = {{"up", "gas"},
                {"down", "brake"},
                {"r", "gear"},
                {"left", "steerLeft", 1},
                {"right", "steerRight", -1}},
      .wheel = "steeringWheel",
      .tilts = {{"a", -1}, {"d", 1}},
  });
  return true;
}();

}  // namespace
