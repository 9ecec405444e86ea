#pragma once
// Device services: vibration, opening a web address, the platform's identity, the requested frame rate and
// the screen size. The game talks to the facades (Handheld, Application, Screen), which keep their state in
// the current engine's Context; a backend carries them out. The headless backend (the default) only
// records what was asked of it.
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace engine {

enum class RuntimePlatform { Desktop, Android, IPhone };

class DeviceBackend {
 public:
  virtual ~DeviceBackend() = default;
  virtual void vibrate() = 0;
  // Receives only addresses that passed isWebAddress.
  virtual bool openURL(const std::string& url) = 0;
};

// Records every request in order; opens nothing.
class HeadlessDevice final : public DeviceBackend {
 public:
  void vibrate() override { ++vibrations; }
  bool openURL(const std::string& url) override {
    urls.push_back(url);
    return true;
  }
  // Quits go through the engine (Application::Quit); this reads whether one was requested.
  static bool quitRequested();

  int vibrations = 0;
  std::vector<std::string> urls;
};

// An absolute http:// or https:// address with a host, of printable ASCII without blanks (at most 2048
// bytes). Such an address never starts with "-", so the opener cannot take it for an option.
bool isWebAddress(const std::string& url);
// Starts `xdg-open URL` through posix_spawnp with an argument vector; refuses what isWebAddress refuses.
// The child is reaped on a background thread. Returns whether the program was started.
bool spawnUrlOpener(const std::string& url);

// The current engine's device (Runtime::useBackends sets it; by default its headless one).
namespace Device {
DeviceBackend& backend();
// The engine's own headless device (the backend unless the runtime set another).
HeadlessDevice& headless();
}  // namespace Device

namespace Handheld {
void Vibrate();
}

namespace Application {
// Only http:// and https:// addresses are opened; anything else is refused with a log line.
bool OpenURL(const std::string& url);
// -1: as fast as the platform allows (vsync on the desktop).
int targetFrameRate();
void setTargetFrameRate(int framesPerSecond);
RuntimePlatform platform();
void setPlatform(RuntimePlatform platform);
bool isMobilePlatform();
}  // namespace Application

namespace Screen {
int width();
int height();
// Set by the backend when the window or the posed phone screen changes size.
void setSize(int width, int height);
// The part of the screen no notch or rounded corner takes, in pixels (origin bottom-left); the whole screen
// unless insets are set. Insets larger than the screen leave an empty area at the middle, never a negative one.
Rect safeArea();
void setSafeInsets(int left, int top, int right, int bottom);
// The safe area less the bands the banner adverts at its bottom and top edges take (see AdScreen): where a
// control stays clear of the banners.
Rect clearArea();
}  // namespace Screen

}  // namespace engine
