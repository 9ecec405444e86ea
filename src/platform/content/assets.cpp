/*
 * Holds the table of sprites content may name, beside fixed lists of the clips, shaders and
 * textures that names are checked against.
 */
#include "platform/content/assets.h"

#include <set>
#include <stdexcept>

namespace engine {

// A property that was never set reads as black; HasProperty tells that apart from a stored black.
Color Material::GetColor(const std::string& property) const {
  auto it = colors_.find(property);
  return it == colors_.end() ? Color::black() : it->second;
}

namespace {

// Built on first call, so addSprites works from another file's static initialiser whatever order
// those run in.
std::map<std::string, SpriteLook>& sprites() {
  static std::map<std::string, SpriteLook> table;
  return table;
}

}  // namespace

void addSprites(const std::vector<SpriteLook>& added) {
  auto& table = sprites();
  for (const auto& look : added)
    if (!table.emplace(look.name, look).second)
      throw std::logic_error("the sprite \"" + look.name + "\" is added twice");
}

// The pointer stays valid as more sprites are added, since a std::map does not move its entries.
const SpriteLook* findSprite(const std::string& name) {
  const auto& table = sprites();
  auto it = table.find(name);
  return it == table.end() ? nullptr : &it->second;
}

bool knownSprite(const std::string& name) {
  return findSprite(name) != nullptr;
}

bool knownClip(const std::string& name) {
  static const std::set<std::string> names = {"engine", "engine_loop", "click", "coin", "explosion", "horn"};
  return names.count(name) != 0;
}

const std::vector<std::string>& shaderNames() {
  static const std::vector<std::string> names = {"standard", "metallic", "unlit", "checker"};
  return names;
}

const std::vector<std::string>& textureNames() {
  static const std::vector<std::string> names = {"checker",  "road",    "asphalt", "grass",
                                                 "stripes",  "hazard",  "curb",    "finish",
                                                 "concrete", "windows", "foliage"};
  return names;
}

}  // namespace engine
