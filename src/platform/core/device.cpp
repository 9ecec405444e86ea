/*
 * Gives game code static calls for the screen, the frame rate, vibration and opening web pages,
 * all acting on the current engine's context, so each engine keeps its own values. Setters correct
 * out-of-range values before storing them, and the area getters compute their rectangles from the
 * stored state on each call. A web address is checked first and only then handed to the device
 * backend in use; the desktop opener checks it again before starting another process.
 */
#include "platform/core/device.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <thread>

#include "platform/core/context.h"
#include "platform/core/engine.h"
#include "platform/services/log.h"

extern char** environ;

namespace engine {

namespace {
ScreenState& screen() {
  return Engine::get().context().screen;
}

bool startsWithNoCase(const std::string& s, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i)
    if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}
}  // namespace

bool isWebAddress(const std::string& url) {
  size_t schemeLength = 0;
  if (startsWithNoCase(url, "https://"))
    schemeLength = 8;
  else if (startsWithNoCase(url, "http://"))
    schemeLength = 7;
  else
    return false;
  if (url.size() > 2048) return false;
  // Printable ASCII only: a blank, a control byte or a look-alike letter has no place in an address the
  // game hands to another program (a real one is percent-encoded).
  for (unsigned char c : url)
    if (c <= 0x20 || c >= 0x7f) return false;
  // A host must follow the scheme.
  return url.size() > schemeLength && url[schemeLength] != '/' && url[schemeLength] != '?' &&
         url[schemeLength] != '#';
}

// True means the opener was started, not that a page was shown.
bool spawnUrlOpener(const std::string& url) {
  if (!isWebAddress(url)) {
    Log::warning("OpenURL refused: \"" + url + "\" is not an http or https address");
    return false;
  }
  std::string program = "xdg-open";
  std::string argument = url;
  // The address travels as one argument with no shell between, so characters such as & need no
  // quoting.
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  // Returns the error number itself instead of setting errno.
  int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    Log::error("OpenURL: could not start xdg-open (error " + std::to_string(rc) + ")");
    return false;
  }
  // Reaps the child when it ends, so it does not stay a zombie, without making the game wait.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

bool HeadlessDevice::quitRequested() {
  Engine* e = Engine::current();
  return e && e->quitRequested();
}

namespace Device {
DeviceBackend& backend() {
  return Engine::get().context().device();
}
HeadlessDevice& headless() {
  return Engine::get().context().headlessDevice();
}
}  // namespace Device

namespace Handheld {
void Vibrate() {
  Device::backend().vibrate();
}
}  // namespace Handheld

namespace Application {
bool OpenURL(const std::string& url) {
  if (!isWebAddress(url)) {
    Log::warning("OpenURL refused: \"" + url + "\" is not an http or https address");
    return false;
  }
  return Device::backend().openURL(url);
}
int targetFrameRate() {
  return screen().targetFrameRate;
}
void setTargetFrameRate(int framesPerSecond) {
  // Zero and negative rates are all stored as -1, the value for no set limit.
  screen().targetFrameRate = framesPerSecond <= 0 ? -1 : framesPerSecond;
}
RuntimePlatform platform() {
  return screen().platform;
}
void setPlatform(RuntimePlatform platform) {
  screen().platform = platform;
}
bool isMobilePlatform() {
  return screen().platform != RuntimePlatform::Desktop;
}
}  // namespace Application

namespace Screen {
int width() {
  return screen().width;
}
int height() {
  return screen().height;
}
void setSize(int width, int height) {
  screen().width = width > 0 ? width : 1;
  screen().height = height > 0 ? height : 1;
}

Rect safeArea() {
  return screen().safeArea();
}
void setSafeInsets(int left, int top, int right, int bottom) {
  // Negative insets count as 0. On a 1920 wide screen, left 100 and right 50 leave a safe area
  // 1770 wide.
  ScreenState& s = screen();
  s.safeLeft = std::max(0, left);
  s.safeTop = std::max(0, top);
  s.safeRight = std::max(0, right);
  s.safeBottom = std::max(0, bottom);
}
Rect clearArea() {
  return screen().clearArea();
}
}  // namespace Screen

}  // namespace engine
