#pragma once
// How an image is drawn on the desktop: a plain or rounded rectangle, or a procedural icon chosen from its
// sprite's name (words such as "wheel", "arrow_left", "pedal_gas", "brake", "lock", "coin", "sound", "car",
// "gift"). A name
// with the word "off" ("vibration_off") is the unlit state of a toggle and is drawn faded.
#include <string>

namespace engine::desktop {

// The numbers are shared with the UI fragment shader.
enum class UiShape {
  Rect = 0,
  Rounded = 1,
  Circle = 2,
  Ring = 3,
  Wheel = 4,
  ArrowRight = 5,
  ArrowLeft = 6,
  ArrowUp = 7,
  ArrowDown = 8,
  Gas = 9,
  Brake = 10,
  Lock = 11,
  Coin = 12,
  Sound = 13,
  SoundOff = 14,
  Pause = 15,
  Play = 16,
  Settings = 17,
  Home = 18,
  Restart = 19,
  Star = 20,
  Close = 21,
  Check = 22,
  GearStick = 23,
  LetterD = 24,
  LetterR = 25,
  Tilt = 26,
  Vibration = 27,
  LockedTile = 28,
  Car = 29,
  Gift = 30,
  Cart = 31,
  Grid = 32,
  Shield = 33,
  Paint = 34,
  Text = 100,  // a label's pixels from a texture
};

// No sprite: a plain rectangle. A name that says nothing known: a rounded rectangle (`known` false).
UiShape shapeForSprite(const std::string& spriteName, bool* known = nullptr);
// Icons keep their aspect inside the rectangle; rectangles fill it.
bool isIcon(UiShape shape);
// How much of its colour's alpha a sprite shows: less for the "off" state of a toggle.
float spriteOpacity(const std::string& spriteName);

}  // namespace engine::desktop
