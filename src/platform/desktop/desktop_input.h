#pragma once
// Desktop input into the engine's InputState:
//   mouse, left button   one finger (id 0): down, moves while held, up; right and middle stay mouse buttons
//   touch screen         every SDL finger as a touch (ids from 1)
//   keys                 every key by name; Escape is the back key. The keyboard shortcuts (arrows, R, A/D)
//                        are the engine's own (platform/ui/key_shortcuts.h), read from these key events.
#include <map>

#include "platform/core/math.h"

union SDL_Event;

namespace engine::desktop {

class DesktopInput {
 public:
  static constexpr int kMouseFinger = 0;
  static constexpr int kFirstTouchFinger = 1;

  // Window coordinates (top-left origin) to screen pixels (bottom-left origin).
  void setGeometry(float pixelScaleX, float pixelScaleY, int drawableWidth, int drawableHeight);
  void handle(const SDL_Event& event);

 private:
  Vector2 toScreen(float windowX, float windowY) const;

  float scaleX_ = 1, scaleY_ = 1;
  int width_ = 1280, height_ = 720;
  bool mouseDown_ = false;
  std::map<long long, int> touchIds_;
  int nextTouch_ = kFirstTouchFinger;
};

}  // namespace engine::desktop
