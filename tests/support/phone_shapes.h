#pragma once
// The screens every layout must hold on: eight phone and tablet shapes, each without a safe area and with a
// notch's (8 % of the shorter side off the left and right, 4 % off the bottom), as tools/layout-check has
// them.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace testing_support {

struct PhoneShape {
  int width = 0, height = 0;
  bool notch = false;

  int side() const { return notch ? static_cast<int>(std::lround(0.08 * std::min(width, height))) : 0; }
  int bottom() const { return notch ? static_cast<int>(std::lround(0.04 * std::min(width, height))) : 0; }
  std::string name() const {
    return std::to_string(width) + "x" + std::to_string(height) + (notch ? " with a safe area" : "");
  }
  std::string safeAreaLine() const {
    return "safe-area " + std::to_string(side()) + " 0 " + std::to_string(side()) + " " +
           std::to_string(bottom()) + "\n";
  }
  // The script lines that put the game's screen in this shape (screen-size is the game binary's command).
  std::string scriptLines() const {
    return "screen-size " + std::to_string(width) + " " + std::to_string(height) + "\n" + safeAreaLine();
  }
};

inline std::vector<PhoneShape> phoneShapes() {
  const int sizes[][2] = {{854, 480},   {1280, 720},  {1024, 768},  {2048, 1536},
                          {1920, 1080}, {2400, 1080}, {2560, 1080}, {3200, 1440}};
  std::vector<PhoneShape> out;
  for (const auto& s : sizes)
    for (bool notch : {false, true}) out.push_back({s[0], s[1], notch});
  return out;
}

}  // namespace testing_support
