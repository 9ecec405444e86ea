// Mutated copies of the real scenes and prefabs: every load ends with the objects or a content error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/content/content.h"
#include "platform/services/log.h"
#include "support/scratch_dir.h"
#include "support/test_world.h"

using namespace engine;
using nlohmann::json;

namespace {

using engine::test::readFile;

// Every value of the document, parents before children.
void collect(json& j, std::vector<json*>& out) {
  // A value goes in before its children, so out[0] is the root. The pointers lead into j itself
  // and stay good only until a container on their path is changed.
  out.push_back(&j);
  if (j.is_structured())
    for (auto& x : j) collect(x, out);
}

// Damages text in one of seven ways, drawn from rng. Kinds 1, 2, 4 and 5 may find no node to
// change and then return the same document, dumped again. Text must parse as JSON unless kind 6 is
// drawn.
std::string mutate(const std::string& text, const std::string& selfPrefab, std::mt19937& rng) {
  // The distribution includes both ends, hence n - 1. With n at 0 that would wrap to the largest
  // size_t, so callers check for empty containers first.
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  int kind = static_cast<int>(pick(7));
  if (kind == 6) {  // random bytes
    std::string t = text;
    for (int i = 0; i < 4; ++i) t[pick(t.size())] = static_cast<char>(pick(256));
    return t;
  }
  json doc = json::parse(text);
  std::vector<json*> nodes;
  collect(doc, nodes);
  // Index 0 is the root, which stays: with 5 nodes this gives 1 to 4. The root must hold at least
  // one value.
  json& target = *nodes[1 + pick(nodes.size() - 1)];
  const std::vector<json> odd = {json("x"),     json(7),       json(-1),       json(true),
                                 json(nullptr), json::array(), json::object(), json(0.5)};
  const std::vector<json> huge = {json::parse("1e300"),
                                  json::parse("18446744073709551615"),
                                  json::parse("-9223372036854775808"),
                                  json::parse("1e-320"),
                                  json(2147483648LL),
                                  json(-1e30)};
  switch (kind) {
    case 0:  // another kind of value
      target = odd[pick(odd.size())];
      break;
    case 1:  // a key goes
      // The loop must stop after the erase, because later entries in nodes may point into the
      // value that was just destroyed.
      for (json* n : nodes)
        if (n->is_object() && !n->empty() && pick(4) == 0) {
          auto it = n->begin();
          std::advance(it, static_cast<long>(pick(n->size())));
          n->erase(it);
          break;
        }
      break;
    case 2:  // a huge number
      for (json* n : nodes)
        if (n->is_number() && pick(3) == 0) {
          *n = huge[pick(huge.size())];
          break;
        }
      break;
    case 3: {  // deep nesting, as text
      std::string t = doc.dump();
      // The bracket found is replaced, not kept: with depth 2 and at = 5, {"a":[1]} becomes
      // {"a":[[]],1]}. When no bracket follows the random start, the first character is replaced
      // instead.
      size_t at = t.find('[', pick(t.size()));
      if (at == std::string::npos) at = 0;
      size_t depth = 250 + pick(200);
      return t.substr(0, at) + std::string(depth, '[') + std::string(depth, ']') + "," + t.substr(at + 1);
    }
    case 4:  // an instance of the file itself, or of a prefab that may contain it
      // The first object with a children array gets the instance. The double braces build an
      // object with one member, not a two-element array.
      for (json* n : nodes)
        if (n->is_object() && n->contains("children") && (*n)["children"].is_array()) {
          (*n)["children"].push_back({{"prefab", selfPrefab.empty() ? "hud/level_hud" : selfPrefab}});
          break;
        }
      break;
    case 5:  // a wrong kind where an object belongs
      for (json* n : nodes)
        if (n->is_array() && !n->empty() && pick(3) == 0) {
          (*n)[pick(n->size())] = odd[pick(odd.size())];
          break;
        }
      break;
  }
  return doc.dump();
}

TEST(ContentFuzzTest, MutatedScenesAndPrefabsLoadOrFailAsContentErrors) {
  Log::setStderr(false);
  testing_support::TempDir dir;
  const std::filesystem::path real = BARRICADE_ASSETS_DIR;
  std::filesystem::copy(real, dir.path(), std::filesystem::copy_options::recursive);
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
    if (e.is_regular_file() && e.path().extension() == ".json") {
      auto rel = std::filesystem::relative(e.path(), dir.path()).string();
      if (rel.rfind("scenes/", 0) == 0 || rel.rfind("prefabs/", 0) == 0) files.push_back(rel);
    }
  // Directory order is unspecified; sorting lets a round number and the fixed seed lead to the
  // same file again.
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 10u);

  std::mt19937 rng(8);
  int loaded = 0, refused = 0;
  for (int round = 0; round < 300; ++round) {
    const std::string& file = files[static_cast<size_t>(round) % files.size()];
    bool prefab = file.rfind("prefabs/", 0) == 0;
    // Cuts the 8 characters of "prefabs/" and the 5 of ".json": "prefabs/props/barrier.json" has
    // 26, which leaves the 13 of "props/barrier".
    std::string self = prefab ? file.substr(8, file.size() - 8 - 5) : "";
    const std::string original = readFile(dir.path() / file);
    std::string text = mutate(original, self, rng);
    // The temporary stream closes at the end of the statement, so the whole text is on disk before
    // the load.
    std::ofstream(dir.path() / file, std::ios::binary) << text;
    // A second file pointing back makes a two-prefab cycle now and then.
    const std::string other = "prefabs/props/barrier.json", otherText = readFile(dir.path() / other);
    // The barrier itself is left out, since writing the back reference would overwrite its mutated
    // text.
    bool cycle = prefab && round % 7 == 0 && file != other;
    if (cycle) {
      json o = json::parse(otherText);
      // This is one half of the loop; it closes when the damaged prefab also leads to the barrier.
      o["root"]["children"].push_back({{"prefab", self}});
      std::ofstream(dir.path() / other) << o.dump();
    }
    SCOPED_TRACE(file + " round " + std::to_string(round) + ": " + text.substr(0, 200));
    Assets assets(dir.path());
    try {
      if (prefab) {
        auto objects = ContentLoader::buildPrefab(assets, *assets.prefab(self));
      } else {
        auto objects = ContentLoader::buildScene(assets, assets.readJson(file), file);
        // Prefabs named by fields are read when first used; read them now, as a content check does.
        for (const Prefab& p : assets.namedPrefabs()) p->root();
      }
      ++loaded;
    } catch (const ContentError& e) {
      ++refused;
      EXPECT_NE(std::string(e.what()).find(".json"), std::string::npos) << e.what();
    } catch (const std::exception& e) {
      // A non-fatal failure, so that the files are still restored below.
      ADD_FAILURE() << "escaped as " << typeid(e).name() << ": " << e.what();
    }
    // Without this the file's next turn would start from damaged text, which mutate may be unable
    // to parse.
    std::ofstream(dir.path() / file, std::ios::binary) << original;
    if (cycle) std::ofstream(dir.path() / other, std::ios::binary) << otherText;
  }
  // These floors keep the test from passing when nearly every load goes the same way.
  EXPECT_GT(loaded, 10);
  EXPECT_GT(refused, 100);
}

}  // namespace
