// The sprites the game adds: every one content names has a picture, and a name is added once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "platform/content/assets.h"

namespace {

// Gathers into a set, so a sprite named in many places is looked up once. A "sprite" key counts
// only when its value is text; an object or array under that key is still searched.
void spritesIn(const nlohmann::json& j, std::set<std::string>& out) {
  if (j.is_object()) {
    for (const auto& [key, value] : j.items()) {
      if (key == "sprite" && value.is_string()) out.insert(value.get<std::string>());
      spritesIn(value, out);
    }
  } else if (j.is_array()) {
    for (const auto& v : j) spritesIn(v, out);
  }
}

TEST(SpritesTest, EverySpriteTheContentNamesHasAPicture) {
  std::set<std::string> named;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(BARRICADE_ASSETS_DIR)) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    spritesIn(nlohmann::json::parse(in), named);
  }
  // Without this floor a wrong folder or key would leave the set empty, and the loop below would
  // pass with nothing checked.
  ASSERT_GT(named.size(), 20u);
  for (const auto& name : named) EXPECT_NE(engine::findSprite(name), nullptr) << name;
  EXPECT_EQ(engine::findSprite("no_such_sprite"), nullptr);
  EXPECT_FALSE(engine::knownSprite("no_such_sprite"));
}

TEST(SpritesTest, ANameAddedTwiceIsRefused) {
  EXPECT_THROW(engine::addSprites({{"pedal_gas", engine::SpritePicture::Rounded}}), std::logic_error);
  // The refused call must leave the first entry's picture in place.
  EXPECT_EQ(engine::findSprite("pedal_gas")->picture, engine::SpritePicture::PedalFiveRibs);
}

}  // namespace
