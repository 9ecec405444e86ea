#pragma once
// How an image is drawn on the desktop: a plain rectangle without a sprite, else the picture its sprite was
// added with (platform/content/assets.h): a rounded rectangle or a procedural icon.
#include "platform/content/assets.h"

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
  PedalFiveRibs = 9,
  PedalThreeRibs = 10,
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
  GearGate = 23,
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

UiShape shapeOf(SpritePicture picture);
// Icons keep their aspect inside the rectangle; rectangles fill it.
bool isIcon(UiShape shape);

}  // namespace engine::desktop
