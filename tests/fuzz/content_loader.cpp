// The content loader on a scene or prefab file whose text is the input: it builds the objects or refuses
// with a ContentError naming the file, whatever the bytes are; what it builds can be copied.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fuzz_support.h"
#include "platform/content/content.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The real assets, seen through links, with one prefab folder of our own that holds the input: content may
// name any real prefab or material, and a prefab input is read through the same path the game reads.
fs::path assetsRoot() {
  static const fs::path root = [] {
    const fs::path real = BARRICADE_ASSETS_DIR;
    const fs::path root = fuzz::scratch().path() / "assets";
    fs::create_directories(root / "prefabs" / "fuzz");
    for (const auto& e : fs::directory_iterator(real))
      if (e.path().filename() != "prefabs")
        fs::create_directory_symlink(e.path(), root / e.path().filename());
    for (const auto& e : fs::directory_iterator(real / "prefabs"))
      fs::create_directory_symlink(e.path(), root / "prefabs" / e.path().filename());
    return root;
  }();
  return root;
}

// Dumps every object and copies every top object, as Instantiate does: whatever loaded copies.
void touchEverything(Assets& assets, const ContentLoader::Objects& objects) {
  for (const auto& g : objects) {
    ContentLoader::dumpHeader(*g);
    for (const auto& c : g->components()) ContentLoader::dumpFields(*c);
  }
  for (const auto& g : objects) {
    if (g->transform().parent()) continue;
    try {
      ContentLoader::clone(assets, g.get());
    } catch (const ContentError& e) {
      fprintf(stderr, "copying %s failed: %s\n", g->path().c_str(), e.what());
      abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quiet();
  assetsRoot();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz::text(data, size);
  const fs::path root = assetsRoot();
  Assets assets(root);
  try {
    // A document with a root object is a prefab; anything else is read as a scene.
    nlohmann::json doc = parseContent(text, "scenes/fuzz.json");
    if (doc.is_object() && doc.contains("root")) {
      std::ofstream(root / "prefabs" / "fuzz" / "input.json", std::ios::binary | std::ios::trunc) << text;
      touchEverything(assets, ContentLoader::buildPrefab(assets, *assets.prefab("fuzz/input")));
    } else {
      touchEverything(assets, ContentLoader::buildScene(assets, doc, "scenes/fuzz.json"));
    }
    // Prefabs named by fields are read when first used; a content check reads them all.
    for (const Prefab& p : assets.namedPrefabs()) p->root();
  } catch (const ContentError& e) {
    FUZZ_CHECK(std::string(e.what()).find(".json") != std::string::npos);
  }
  return 0;
}
