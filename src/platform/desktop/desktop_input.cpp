#include "platform/desktop/desktop_input.h"

#include <SDL2/SDL.h>

#include <cctype>
#include <cmath>
#include <vector>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"

namespace engine::desktop {

namespace {

enum ShortcutFinger { kGas, kBrake, kGear, kLeft, kRight, kWheel };

int fingerOf(ShortcutFinger f) {
  return DesktopInput::kFirstShortcutFinger + static_cast<int>(f);
}

std::string keyName(SDL_Keycode key) {
  std::string name = SDL_GetKeyName(key);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

Vector2 centreOf(const GameObject* g) {
  RectFrame f = RectTransform::frameOf(g);
  return f.toScreen(f.local.center());
}

}  // namespace

void DesktopInput::setGeometry(float pixelScaleX, float pixelScaleY, int drawableWidth, int drawableHeight) {
  scaleX_ = pixelScaleX;
  scaleY_ = pixelScaleY;
  width_ = drawableWidth;
  height_ = drawableHeight;
}

Vector2 DesktopInput::toScreen(float windowX, float windowY) const {
  return {windowX * scaleX_, static_cast<float>(height_) - windowY * scaleY_};
}

void DesktopInput::handle(const SDL_Event& e) {
  InputState& in = Input::state();
  switch (e.type) {
    case SDL_MOUSEMOTION: {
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
        if (nextTouch_ >= kFirstShortcutFinger) nextTouch_ = kFirstTouchFinger;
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
      if (!e.key.repeat) keyDown(keyName(e.key.keysym.sym));
      break;
    case SDL_KEYUP:
      keyUp(keyName(e.key.keysym.sym));
      break;
    default:
      break;
  }
}

GameObject* DesktopInput::control(const std::string& name) const {
  std::vector<GameObject*> matches;
  engine_.forEachObject([&](GameObject* g) {
    if (g->name() == name && g->activeInHierarchy() && !g->destroyPending()) matches.push_back(g);
  });
  // Where layouts overlap, the one a finger at its centre would reach.
  for (GameObject* g : matches) {
    GameObject* hit = UI::raycast(centreOf(g));
    for (GameObject* h = hit; h; h = h->parent())
      if (h == g) return g;
  }
  return matches.empty() ? nullptr : matches.front();
}

void DesktopInput::press(Hold& hold, int finger, const std::string& name) {
  if (hold.down) return;
  GameObject* g = control(name);
  if (!g) return;
  hold.target = g;
  hold.position = centreOf(g);
  hold.down = true;
  Input::state().fingerDown(finger, hold.position);
}

void DesktopInput::release(Hold& hold, int finger) {
  if (!hold.down) return;
  hold.down = false;
  hold.target.reset();
  Input::state().fingerUp(finger, hold.position);
}

void DesktopInput::keyDown(const std::string& key) {
  Input::state().keyDown(key);
  if (key == "up") press(gas_, fingerOf(kGas), "gas");
  if (key == "down") press(brake_, fingerOf(kBrake), "brake");
  if (key == "r") press(gear_, fingerOf(kGear), "gear");
  if (key == "left") {
    leftHeld_ = true;
    press(left_, fingerOf(kLeft), "steerLeft");
    steer();
  }
  if (key == "right") {
    rightHeld_ = true;
    press(right_, fingerOf(kRight), "steerRight");
    steer();
  }
  if (key == "a") tiltLeft_ = true;
  if (key == "d") tiltRight_ = true;
}

void DesktopInput::keyUp(const std::string& key) {
  Input::state().keyUp(key);
  if (key == "up") release(gas_, fingerOf(kGas));
  if (key == "down") release(brake_, fingerOf(kBrake));
  if (key == "r") release(gear_, fingerOf(kGear));
  if (key == "left") {
    leftHeld_ = false;
    release(left_, fingerOf(kLeft));
    steer();
  }
  if (key == "right") {
    rightHeld_ = false;
    release(right_, fingerOf(kRight));
    steer();
  }
  if (key == "a") tiltLeft_ = false;
  if (key == "d") tiltRight_ = false;
}

// Arrows that no hold button took turn the wheel, if the layout has one.
void DesktopInput::steer() {
  bool wanted = (leftHeld_ && !left_.down) || (rightHeld_ && !right_.down);
  if (wanted && !wheel_.down) {
    GameObject* g = control("steeringWheel");
    if (!g) return;
    RectFrame f = RectTransform::frameOf(g);
    const Rect& r = f.local;
    wheelCentre_ = f.toScreen(r.center());
    wheelRadius_ = 0.6f * 0.5f * std::min(r.width * std::fabs(f.scale.x), r.height * std::fabs(f.scale.y));
    wheelAngle_ = 0;
    wheel_.target = g;
    wheel_.position = wheelCentre_ + Vector2{0, wheelRadius_};
    wheel_.down = true;
    Input::state().fingerDown(fingerOf(kWheel), wheel_.position);
  } else if (!wanted && wheel_.down) {
    release(wheel_, fingerOf(kWheel));
  }
}

void DesktopInput::update(float dt) {
  if (wheel_.down) {
    float target = 0;
    if (leftHeld_ && !left_.down) target += kWheelTurn;
    if (rightHeld_ && !right_.down) target -= kWheelTurn;
    float before = wheelAngle_;
    wheelAngle_ = Mathf::MoveTowards(wheelAngle_, target, kWheelSpeed * dt);
    if (wheelAngle_ != before) {
      float a = wheelAngle_ * Mathf::Deg2Rad;
      wheel_.position = wheelCentre_ + Vector2{-std::sin(a), std::cos(a)} * wheelRadius_;
      Input::state().fingerMove(fingerOf(kWheel), wheel_.position);
    }
  }
  float target = (tiltRight_ ? kTilt : 0.0f) - (tiltLeft_ ? kTilt : 0.0f);
  tilt_ = Mathf::MoveTowards(tilt_, target, kTiltSpeed * dt);
  Input::state().acceleration = {tilt_, 0.0f, -std::sqrt(std::max(0.0f, 1.0f - tilt_ * tilt_))};
}

}  // namespace engine::desktop
