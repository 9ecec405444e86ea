/*
 * Logs each vibrate and URL request, then passes it to the shake callback, if set, or the opener.
 */
#include "platform/desktop/desktop_device.h"

#include "platform/services/log.h"

namespace engine::desktop {

void DesktopHandset::vibrate() {
  Log::info("Vibrate");
  if (shake_) shake_(kShakeSeconds, kShakePixels);
}

bool DesktopHandset::openURL(const std::string& url) {
  Log::info("OpenURL: " + url);
  return spawnUrlOpener(url);
}

}  // namespace engine::desktop
