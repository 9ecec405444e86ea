// Checks a screenshot of the game against a headless scene dump of the same screen:
//   barricade_screenshot_check SHOT.png DUMP.jsonl NAME... [--changed-from BEFORE.png NAME...]
// The picture must not be blank (several colours, some contrast), and every named UI object (a name or a
// path suffix, as in scripts) must show its colour inside its screen rectangle: most of a plain rectangle,
// a good share of an image with a sprite (an icon), a few pixels of a label (its glyphs). Objects named
// after --changed-from must look different from the earlier picture: 5 % of their pixels or more.
#include <stb/stb_image.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

// Holds three bytes per pixel with no row padding, in the row order of the file. load() fills it.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  // Screen pixels have their origin at the bottom-left; PNG rows run top to bottom.
  const unsigned char* at(int x, int y) const {
    // Flips y to the file's row: in a picture 100 high, y = 0 reads row 99. There is no range
    // check, so coordinates must lie inside the picture, as those from pixelsOf() do.
    return &rgb[(static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                3];
  }
};

// The slash in the suffix makes the match begin at a whole path part: "Button" matches
// "Menu/Button" but not "Menu/BigButton".
bool endsWithPath(const std::string& path, const std::string& name) {
  if (path == name) return true;
  std::string suffix = "/" + name;
  return path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool load(const char* file, Picture& pic) {
  int channels = 0;
  // The last argument asks for three channels whatever the file holds, which at() and blank() rely
  // on when they step by 3.
  unsigned char* data = stbi_load(file, &pic.width, &pic.height, &channels, 3);
  if (!data) return false;
  pic.rgb.assign(data, data + static_cast<size_t>(pic.width) * static_cast<size_t>(pic.height) * 3);
  stbi_image_free(data);
  return true;
}

struct Box {
  int x0, y0, x1, y1;
};

// Takes the rectangle as x, y, width and height and rounds it inwards, leaving out partly covered
// border pixels. With x 10.4 and width 20 the box runs from 11 up to, but not including, 30.
// Clipping to the picture can leave the box empty, and the loops over it then count nothing.
Box pixelsOf(const nlohmann::json& rect, const Picture& pic) {
  return {std::max(0, static_cast<int>(std::ceil(rect[0].get<double>()))),
          std::max(0, static_cast<int>(std::ceil(rect[1].get<double>()))),
          std::min(pic.width, static_cast<int>(std::floor(rect[0].get<double>() + rect[2].get<double>()))),
          std::min(pic.height, static_cast<int>(std::floor(rect[1].get<double>() + rect[3].get<double>())))};
}

// Judges by two measures: how many coarse colours each cover a fair part of the picture, and the
// standard deviation of luminance. Failing either one makes it blank. The reason is written to why
// in both cases, since main prints it for a pass too.
bool blank(const Picture& p, std::string& why) {
  std::map<int, int> colours;
  double sum = 0, sum2 = 0;
  const size_t n = static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
  for (size_t i = 0; i < n; ++i) {
    const unsigned char* c = &p.rgb[i * 3];
    // Keeps the top four bits of each channel, so slight shading does not count as a new colour:
    // (200, 100, 50) becomes 0xC63.
    colours[(c[0] >> 4) << 8 | (c[1] >> 4) << 4 | (c[2] >> 4)]++;
    double l = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
    sum += l;
    sum2 += l * l;
  }
  int common = 0;
  // At 1920 x 1080 a colour needs 2073 pixels to count. Under 1000 pixels the threshold is zero,
  // and each colour present counts.
  for (const auto& [key, count] : colours)
    if (count >= static_cast<int>(n / 1000)) ++common;
  double mean = sum / static_cast<double>(n);
  // Rounding can push the variance of a flat picture just below zero, hence the clamp before the
  // square root.
  double spread = std::sqrt(std::max(0.0, sum2 / static_cast<double>(n) - mean * mean));
  char text[160];
  std::snprintf(text, sizeof text, "%d colours cover 0.1%% or more, luminance spread %.1f", common, spread);
  why = text;
  return common < 3 || spread < 4.0;
}

}  // namespace

// Arguments are taken from left to right, and --changed-from switches the names after it from the
// colour check to the comparison. A failed name is counted and the run goes on, so one run reports
// them all. The exit code is 0 for success, 1 for a failure and 2 for wrong usage.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: barricade_screenshot_check SHOT.png DUMP.jsonl NAME... [--changed-from BEFORE.png "
                 "NAME...]\n";
    return 2;
  }
  Picture pic, before;
  if (!load(argv[1], pic)) {
    std::cerr << argv[1] << ": not a readable PNG\n";
    return 1;
  }

  std::vector<nlohmann::json> objects;
  std::ifstream in(argv[2]);
  for (std::string line; std::getline(in, line);) {
    // With exceptions off, a malformed line parses to a discarded value, which is not an object
    // and is skipped.
    auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_object() && j.contains("path") && j.contains("rect")) objects.push_back(j);
  }

  int failures = 0;
  std::string why;
  if (blank(pic, why)) {
    std::cout << "FAIL " << argv[1] << " is blank: " << why << "\n";
    ++failures;
  } else {
    std::cout << "ok   " << argv[1] << " is not blank: " << why << "\n";
  }

  bool changes = false;
  for (int a = 3; a < argc; ++a) {
    if (std::string(argv[a]) == "--changed-from") {
      // The order matters: the argument must exist before it is loaded, and the size is known only
      // after loading. Equal sizes let one box index both pictures.
      if (a + 1 >= argc || !load(argv[a + 1], before) || before.width != pic.width ||
          before.height != pic.height) {
        std::cout << "FAIL --changed-from needs a readable PNG of the same size\n";
        return 1;
      }
      changes = true;
      ++a;
      continue;
    }
    const std::string name = argv[a];
    const nlohmann::json* found = nullptr;
    // The search runs to the end, so the last match in the dump wins.
    for (const auto& o : objects)
      if (endsWithPath(o["path"].get<std::string>(), name)) found = &o;
    if (!found || !found->contains("color")) {
      std::cout << "FAIL " << name << ": not in the scene dump as an active UI object with a colour\n";
      ++failures;
      continue;
    }
    Box box = pixelsOf((*found)["rect"], pic);
    if (changes) {
      long total = 0, differing = 0;
      for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) {
          const unsigned char *p = pic.at(x, y), *q = before.at(x, y);
          ++total;
          // Adds up the three channel differences: 16 in each makes 48 and is still the same, 17
          // in each makes 51 and differs.
          differing += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 48;
        }
      // An empty box gives a share of zero, which fails the check instead of dividing by zero.
      double share = total ? static_cast<double>(differing) / static_cast<double>(total) : 0.0;
      std::printf("%s %s changed in %.1f%% of its pixels, want 5%%\n", share >= 0.05 ? "ok  " : "FAIL",
                  name.c_str(), share * 100);
      if (share < 0.05) ++failures;
      continue;
    }
    const auto& c = (*found)["color"];
    int want[3];
    for (int k = 0; k < 3; ++k) want[k] = static_cast<int>(std::lround(c[k].get<double>() * 255.0));
    bool text = found->contains("text");
    bool icon = found->contains("sprite");
    // Text is tested first, so an object with both text and a sprite is held to the label's share.
    double share = text ? 0.005 : (icon ? 0.15 : 0.8);

    const int x0 = box.x0, y0 = box.y0, x1 = box.x1, y1 = box.y1;
    long total = 0, matching = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const unsigned char* p = pic.at(x, y);
        ++total;
        if (std::abs(p[0] - want[0]) <= 12 && std::abs(p[1] - want[1]) <= 12 &&
            std::abs(p[2] - want[2]) <= 12)
          ++matching;
      }
    double got = total ? static_cast<double>(matching) / static_cast<double>(total) : 0.0;
    char line[320];
    std::snprintf(line, sizeof line,
                  "%s %s (%s) at [%d %d %d %d]: %.1f%% of its pixels are #%02x%02x%02x, want %.1f%%\n",
                  got >= share ? "ok  " : "FAIL", name.c_str(),
                  text ? "label" : (icon ? "icon" : "rectangle"), x0, y0, x1 - x0, y1 - y0, got * 100,
                  want[0], want[1], want[2], share * 100);
    std::cout << line;
    if (got < share) ++failures;
  }
  return failures ? 1 : 0;
}
