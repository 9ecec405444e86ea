#pragma once
// The device on the desktop: a vibration is a short shake of the picture and a log line; web addresses go to
// the system opener (xdg-open, an argument vector, http and https only).
#include <functional>
#include <string>

#include "platform/core/device.h"

namespace engine::desktop {

class DesktopHandset final : public DeviceBackend {
 public:
  static constexpr float kShakeSeconds = 0.3f;
  static constexpr float kShakePixels = 8.0f;

  // `shake` starts the picture shaking for the given seconds and amplitude in pixels.
  explicit DesktopHandset(std::function<void(float, float)> shake) : shake_(std::move(shake)) {}
  void vibrate() override;
  bool openURL(const std::string& url) override;

 private:
  std::function<void(float, float)> shake_;
};

}  // namespace engine::desktop
