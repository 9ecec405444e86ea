/*
 * Translates SDL events into calls on the engine's shared InputState, one event per handle() call.
 * Positions are first turned into drawable pixels with the origin at the bottom left, using the
 * scales and size last given to setGeometry(), so that has to be called again whenever the window
 * changes size. The left button and touches both become fingers, kept apart by their ids.
 */
#include "platform/desktop/desktop_input.h"

#include <SDL2/SDL.h>

#include <cctype>
#include <string>

#include "platform/input/input.h"
#include "platform/ui/key_shortcuts.h"

namespace engine::desktop {

namespace {

// Lower-cases SDL's name, so the left arrow, "Left" in SDL, arrives as "left". The cast is needed
// because tolower is undefined for a negative char.
std::string keyName(SDL_Keycode key) {
  std::string name = SDL_GetKeyName(key);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace

void DesktopInput::setGeometry(float pixelScaleX, float pixelScaleY, int drawableWidth, int drawableHeight) {
  scaleX_ = pixelScaleX;
  scaleY_ = pixelScaleY;
  width_ = drawableWidth;
  height_ = drawableHeight;
}

Vector2 DesktopInput::toScreen(float windowX, float windowY) const {
  // Scales before flipping: with a scale of 2 and a drawable height of 1440, window y 100 becomes
  // 1440 - 200 = 1240.
  return {windowX * scaleX_, static_cast<float>(height_) - windowY * scaleY_};
}

void DesktopInput::handle(const SDL_Event& e) {
  InputState& in = Input::state();
  in.mouseFinger = kMouseFinger;
  switch (e.type) {
    case SDL_MOUSEMOTION: {
      // SDL can also report a touch as mouse events; these are dropped so that one touch does not
      // count twice.
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      Vector2 p = toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      in.mouseMove(p);
      if (mouseDown_) in.fingerMove(kMouseFinger, p);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      Vector2 p = toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      in.mouseMove(p);
      if (e.button.button == SDL_BUTTON_LEFT) {
        if (down && !mouseDown_) in.fingerDown(kMouseFinger, p);
        if (!down && mouseDown_) in.fingerUp(kMouseFinger, p);
        mouseDown_ = down;
      } else {
        int button =
            e.button.button == SDL_BUTTON_RIGHT ? 1 : (e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1);
        if (button > 0) down ? in.mouseDown(button, p) : in.mouseUp(button, p);
      }
      break;
    }
    case SDL_MOUSEWHEEL:
      in.scroll(e.wheel.preciseY);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      Vector2 p{e.tfinger.x * static_cast<float>(width_), (1.0f - e.tfinger.y) * static_cast<float>(height_)};
      long long sdlId = static_cast<long long>(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN) {
        // Ids count up with each touch and start over before they reach the range that begins at
        // KeyShortcuts::kFirstFinger.
        if (nextTouch_ >= KeyShortcuts::kFirstFinger) nextTouch_ = kFirstTouchFinger;
        touchIds_[sdlId] = nextTouch_++;
        in.fingerDown(touchIds_[sdlId], p);
        break;
      }
      auto it = touchIds_.find(sdlId);
      if (it == touchIds_.end()) break;
      if (e.type == SDL_FINGERMOTION) {
        in.fingerMove(it->second, p);
      } else {
        in.fingerUp(it->second, p);
        touchIds_.erase(it);
      }
      break;
    }
    case SDL_KEYDOWN:
      if (!e.key.repeat) in.keyDown(keyName(e.key.keysym.sym));
      break;
    case SDL_KEYUP:
      in.keyUp(keyName(e.key.keysym.sym));
      break;
    default:
      break;
  }
}

}  // namespace engine::desktop
