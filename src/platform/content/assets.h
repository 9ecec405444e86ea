#pragma once
// Shared assets that content files refer to by name: materials, prefabs, audio clips and pictures.
#include <map>
#include <memory>
#include <string>

#include "platform/core/math.h"

namespace engine {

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

// The pictures and sounds content may name; the desktop draws and synthesises each of them.
bool knownSprite(const std::string& name);
bool knownClip(const std::string& name);

}  // namespace engine
