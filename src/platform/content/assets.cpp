/*
 * Looks up a material's colour properties with a fallback, and tells whether a picture or clip
 * name is in the fixed lists that content loading checks before it asks for the asset.
 */
#include "platform/content/assets.h"

#include <set>

namespace engine {

Color Material::GetColor(const std::string& property) const {
  auto it = colors_.find(property);
  // A property that was not set reads as black; find is used so that asking does not add the key
  // and change what HasProperty reports.
  return it == colors_.end() ? Color::black() : it->second;
}

bool knownSprite(const std::string& name) {
  static const std::set<std::string> names = {
      "accel_off", "accel_on", "arrow_left", "arrow_off", "arrow_on", "arrow_right", "close", "forward",
      "gear", "gear_d", "gear_d_on", "gear_r", "gear_r_on", "left_off", "left_on", "pedal_brake", "pedal_gas",
      "reverse", "right_off", "right_on", "steering_off", "steering_on", "vibration_off", "vibration_on",
      "wheel", "sound_on", "sound_off", "level_lock", "level_unlock",
      // the menu's buttons, panels and icons
      "button", "panel", "circle", "check", "coin", "lock", "play", "star", "video", "car", "gift", "paint",
      "shop_cart", "games_grid", "privacy_shield"};
  return names.count(name) != 0;
}

bool knownClip(const std::string& name) {
  static const std::set<std::string> names = {"engine", "engine_loop", "click", "coin", "explosion", "horn"};
  return names.count(name) != 0;
}

}  // namespace engine
