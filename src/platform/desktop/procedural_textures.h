#pragma once
// The pictures behind the texture names materials use, painted at start-up: square RGBA images whose edges
// wrap, so they tile. Their colours are final (the material's colour multiplies them, white keeps them).
//   checker   2 x 2 light and mid-grey squares
//   road      asphalt with white edge lines along u near v 0 and 1 and a dashed centre line at v 0.5
//   asphalt   plain asphalt grain            grass     two mown bands of green with clumps
//   stripes   red and white diagonal bands   hazard    yellow and black diagonal bands
//   curb      red and white squares          finish    black and white squares (2 x 2)
//   concrete  light slabs with dark joints   windows   a light wall with one window in the middle
//   foliage   leafy greens
#include <cstdint>
#include <string>
#include <vector>

namespace engine::desktop {

constexpr int kTextureSize = 256;

// kTextureSize x kTextureSize x 4 bytes, rows from v = 0; an unknown name gives a plain white image.
std::vector<uint8_t> paintTexture(const std::string& name);

}  // namespace engine::desktop
