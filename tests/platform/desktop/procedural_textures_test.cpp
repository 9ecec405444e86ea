/*
 * Paints every texture listed by textureNames() and compares opposite edges with neighbouring
 * columns and rows at the centre, so a repeat shows no seam. The same test checks which layouts
 * are in metres, and what an unknown name yields.
 */
#include "platform/desktop/procedural_textures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "platform/render/render_components.h"

using namespace engine::desktop;

namespace {

int channelAt(const std::vector<uint8_t>& p, int x, int y, int c) {
  return p[static_cast<size_t>((y * kTextureSize + x) * 4 + c)];
}

}  // namespace

TEST(ProceduralTextures, EveryNamedTextureIsPaintedAndTilesWithoutASeam) {
  for (const std::string& name : engine::textureNames()) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> p = paintTexture(name);
    ASSERT_EQ(p.size(), static_cast<size_t>(kTextureSize * kTextureSize * 4));
    std::set<int> shades;
    // Red, green and blue are packed into one integer. Alpha is left out, so a change in
    // transparency alone adds no shade.
    for (size_t i = 0; i < p.size(); i += 4) shades.insert(p[i] << 16 | p[i + 1] << 8 | p[i + 2]);
    EXPECT_GT(shades.size(), 1u) << "a picture, not the plain fallback";
    // The last column runs on into the first, and the last row into the first, as in the middle.
    long seam = 0, inside = 0;
    for (int i = 0; i < kTextureSize; ++i)
      for (int c = 0; c < 3; ++c) {
        seam += std::abs(channelAt(p, kTextureSize - 1, i, c) - channelAt(p, 0, i, c)) +
                std::abs(channelAt(p, i, kTextureSize - 1, c) - channelAt(p, i, 0, c));
        inside += std::abs(channelAt(p, kTextureSize / 2 - 1, i, c) - channelAt(p, kTextureSize / 2, i, c)) +
                  std::abs(channelAt(p, i, kTextureSize / 2 - 1, c) - channelAt(p, i, kTextureSize / 2, c));
      }
    // The slack allows 8 levels for each of 3 channels, 2 directions and kTextureSize positions
    // beyond the centre's own steps.
    EXPECT_LE(seam, inside + 3 * 2 * kTextureSize * 8);
    bool metres = engine::textureLayout(name).inMetres;
    EXPECT_EQ(metres, name != "checker") << "only the checker follows the mesh's uv";
  }
  // An unknown name gives a full-size opaque white image.
  EXPECT_EQ(paintTexture("no such texture"), std::vector<uint8_t>(kTextureSize * kTextureSize * 4, 255));
}
