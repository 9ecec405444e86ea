#pragma once
// Shared assets that content files refer to by name: materials, prefabs, audio clips and pictures.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace engine {

// The shaders and procedural textures the renderer has; a material naming any other is refused at load.
const std::vector<std::string>& shaderNames();  // in the renderer's ShaderKind order
const std::vector<std::string>& textureNames();

// A material shared by every renderer that uses it: changing it changes all of them.
class Material {
 public:
  std::string name;
  std::string shader = "standard";  // "standard", "metallic" (mixes "_CandyColor"), "unlit", "checker"
  std::string mainTexture;          // procedural texture name, e.g. "checker"; empty for none
  Vector2 mainTextureScale{1, 1};
  Vector2 mainTextureOffset{0, 0};
  float metallic = 0.0f;
  float smoothness = 0.5f;

  Color color() const { return GetColor("_Color"); }
  void setColor(Color c) { SetColor("_Color", c); }
  Color GetColor(const std::string& property) const;
  void SetColor(const std::string& property, Color c) { colors_[property] = c; }
  bool HasProperty(const std::string& property) const { return colors_.count(property) != 0; }
  const std::map<std::string, Color>& colors() const { return colors_; }

 private:
  std::map<std::string, Color> colors_{{"_Color", Color::white()}};
};
using MaterialRef = std::shared_ptr<Material>;

// A prefab file, read when first used; instantiating builds a fresh deep copy from it.
class PrefabAsset;
using Prefab = std::shared_ptr<const PrefabAsset>;

struct AudioClip {
  std::string name;
  float length = 1.0f;  // seconds
};
using AudioClipRef = std::shared_ptr<const AudioClip>;

// A picture for UI images; the desktop renderer draws named procedural icons or solid rectangles.
struct Sprite {
  std::string name;
};
using SpriteRef = std::shared_ptr<const Sprite>;

// The pictures the desktop draws for sprites: rectangles and procedural icons, each filling its image's
// rectangle (the pedals, ribbed across) or keeping its aspect inside it (the icons).
enum class SpritePicture {
  Rounded,  // a rounded rectangle
  Circle,
  Ring,
  Wheel,  // a steering wheel
  ArrowRight,
  ArrowLeft,
  ArrowUp,
  ArrowDown,
  PedalFiveRibs,
  PedalThreeRibs,
  Lock,
  Coin,
  Sound,
  SoundOff,
  Pause,
  Play,
  Settings,
  Home,
  Restart,
  Star,
  Close,
  Check,
  GearGate,
  LetterD,
  LetterR,
  Tilt,       // a phone tipped to one side
  Vibration,  // a phone with buzz lines
  LockedTile,
  Car,
  Gift,
  Cart,
  Grid,
  Shield,
  Paint,
};

// A sprite content may name, with the picture drawn for it; `opacity` scales its colour's alpha (the unlit
// state of a toggle is fainter).
struct SpriteLook {
  std::string name;
  SpritePicture picture = SpritePicture::Rounded;
  float opacity = 1.0f;
};

// The game's sprites, added once at start (from a static initialiser, as components register);
// std::logic_error for a name added twice.
void addSprites(const std::vector<SpriteLook>& sprites);
// Null for a sprite nobody added.
const SpriteLook* findSprite(const std::string& name);

// The pictures and sounds content may name; the desktop draws and synthesises each of them.
bool knownSprite(const std::string& name);
bool knownClip(const std::string& name);

}  // namespace engine
