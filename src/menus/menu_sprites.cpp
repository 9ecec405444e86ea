// The menus' sprites (buttons, panels, icons, the level tiles) and the pictures drawn for them.
#include "platform/content/assets.h"

namespace {

using engine::SpritePicture;

// Initialising this constant runs the lambda at program start-up, so the sprites are registered
// without anyone calling in. The flag itself is never read, hence maybe_unused.
[[maybe_unused]] const bool added = [] {
  // Names are separate from pictures: "play" and "video" share one drawing, as do "button",
  // "panel" and "level_unlock".
  engine::addSprites({
      {"button", SpritePicture::Rounded},
      {"panel", SpritePicture::Rounded},
      {"circle", SpritePicture::Circle},
      {"check", SpritePicture::Check},
      {"coin", SpritePicture::Coin},
      {"lock", SpritePicture::Lock},
      {"play", SpritePicture::Play},
      {"star", SpritePicture::Star},
      {"video", SpritePicture::Play},
      {"car", SpritePicture::Car},
      {"gift", SpritePicture::Gift},
      {"paint", SpritePicture::Paint},
      {"shop_cart", SpritePicture::Cart},
      {"games_grid", SpritePicture::Grid},
      {"privacy_shield", SpritePicture::Shield},
      {"sound_on", SpritePicture::Sound},
      {"sound_off", SpritePicture::SoundOff, 0.45f},
      {"level_lock", SpritePicture::LockedTile},
      {"level_unlock", SpritePicture::Rounded},
  });
  // Gives the constant a value to hold.
  return true;
}();

}  // namespace
