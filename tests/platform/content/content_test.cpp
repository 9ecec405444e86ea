/*
 * Drives the content loader with small scene, prefab and material texts written to a test world's
 * folder, then judges the outcome by the load error or by the objects that appear. Tests of bad
 * input share one helper that expects a refusal with a given piece of text, while others follow
 * good content through loading, cloning and dumping. Prefabs named by a component's field get
 * their own group, since they are read at first use and not with the scene: a helper loads such a
 * scene and hands back the prefab handles. The rest covers the type registry, the game's real
 * scenes, and file names that would lead out of the assets folder.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/content/content.h"
#include "platform/content/reflect.h"
#include "platform/ui/ui.h"
#include "support/sanitizer.h"
#include "support/test_world.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// A component naming prefabs, as a level list does.
class LazyPrefabList : public Component {
 public:
  std::vector<Prefab> prefabs;
};
// The registered name is the key a scene uses under "fields", and the one load errors show, as in
// "LazyPrefabList.prefabs".
BARRICADE_COMPONENT(LazyPrefabList) {
  t.field("prefabs", &LazyPrefabList::prefabs);
}

// One scene that must be refused: what labels the failure trace, and objects is the JSON array
// text of the whole scene.
struct Case {
  const char* what;
  std::string objects;
  std::string expected;  // a part of the load error
};

// The scene is stored as "S", which is why expected texts speak of scenes/S.json. Only a part of
// the message is compared, and both checks are non-fatal, so a wrong result also shows the error
// that came instead.
void expectRefused(TestWorld& w, const std::string& objects, const std::string& expected) {
  w.addScene("S", objects);
  EXPECT_FALSE(w.engine.loadSceneNow("S")) << objects;
  EXPECT_NE(w.engine.lastLoadError().find(expected), std::string::npos)
      << "got: " << w.engine.lastLoadError() << "\nwanted: " << expected;
}

// A cycle may close at a prefab's root, deep among its children or through a second prefab. In
// each case the message must list the chain from the first prefab to the one that repeats.
TEST(ContentTest, PrefabsThatInstantiateThemselvesAreRefusedWithTheChain) {
  // The files are pairs of prefab path and root object text; addPrefab takes the root alone,
  // without the surrounding "root" key.
  struct Prefabs {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::string expected;
  };
  std::vector<Prefabs> cases = {
      {"its root", {{"a", R"({"prefab": "a"})"}}, "prefabs/a -> prefabs/a"},
      {"a child",
       {{"a", R"({"name": "A", "children": [{"name": "B", "children": [{"prefab": "a"}]}]})"}},
       "prefabs/a -> prefabs/a"},
      {"two prefabs",
       {{"a", R"({"name": "A", "children": [{"prefab": "b"}]})"},
        {"b", R"({"name": "B", "children": [{"prefab": "a"}]})"}},
       "prefabs/a -> prefabs/b -> prefabs/a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestWorld w;
    for (const auto& [path, root] : c.files) w.addPrefab(path, root);
    expectRefused(w, R"([{"prefab": "a"}])", c.expected);
  }
  // Repeated use is not a cycle: the scene holds pair twice and each pair holds leaf twice, so
  // leaf is built four times. A check that remembered every prefab seen, and not just those being
  // built at the moment, would refuse this.
  TestWorld fine;
  fine.addPrefab("leaf", R"({"name": "Leaf"})");
  fine.addPrefab("pair", R"({"name": "Pair", "children": [{"prefab": "leaf"}, {"prefab": "leaf"}]})");
  fine.addScene("S", R"([{"prefab": "pair"}, {"prefab": "pair"}])");
  EXPECT_TRUE(fine.engine.loadSceneNow("S")) << fine.engine.lastLoadError();
}

TEST(ContentTest, BadValuesAreContentErrorsNamingFileObjectAndField) {
  // An unfinished component, cut off inside its first binding just after the target; the case that
  // uses it adds the rest of the binding and closes the brackets.
  const std::string button =
      R"({"type": "Button", "id": "b", "fields": {"onClick": [{"target": {"ref": "b"}, )";
  // The stage that fails decides how much the message can name. 1e400 does not fit a double, so
  // parsing itself fails and only the file is known. 1e300 parses, but is beyond a float's limit
  // of about 3.4e38, so the error can name the object and the field. Likewise -2147483649 is one
  // below the smallest 32-bit int.
  std::vector<Case> cases = {
      {"a number beyond double", R"([{"name": "A", "position": [0, 1e400, 0]}])",
       "scenes/S.json: not valid JSON"},
      {"a binding's component as a number",
       R"([{"name": "A", "components": [)" + button + R"("component": 5, "method": "Play"}]}}]}])",
       "scenes/S.json: A: Button.onClick: binding 0: \"component\" must be a type name"},
      {"a float beyond float", R"([{"name": "A", "position": [0, 1e300, 0]}])",
       "scenes/S.json: A: position: number 1e+300 is out of range"},
      {"an unsigned beyond int", R"([{"name": "A", "layer": 18446744073709551615}])",
       "scenes/S.json: A: layer: number 18446744073709551615 is outside"},
      {"an int below int", R"([{"name": "A", "layer": -2147483649}])",
       "A: layer: number -2147483649 is outside"},
      {"an enumeration number not listed",
       R"([{"name": "A", "components": [{"type": "Text", "fields": {"fontStyle": 7}}]}])",
       "A: Text.fontStyle: number 7 is outside 0..3"},
      {"a font size that cannot be drawn",
       R"([{"name": "A", "components": [{"type": "Text", "fields": {"fontSize": 100000}}]}])",
       "A: Text.fontSize: value 100000 is outside 1..500"},
      {"an unknown picture",
       R"([{"name": "A", "components": [{"type": "Image", "fields": {"sprite": "nosuch"}}]}])",
       "A: Image.sprite: unknown picture \"nosuch\""},
      {"an unknown clip",
       R"([{"name": "A", "components": [{"type": "AudioSource", "fields": {"clip": "nosuch"}}]}])",
       "A: AudioSource.clip: unknown audio clip \"nosuch\""},
      {"an unknown mesh",
       R"([{"name": "A", "components": [{"type": "MeshFilter", "fields": {"mesh": "teapot"}}]}])",
       "A: MeshFilter.mesh: unknown mesh \"teapot\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new world for each case, so that an error left by an earlier case cannot satisfy this one.
    TestWorld w;
    expectRefused(w, c.objects, c.expected);
  }
}

// A bad material stops the scene that names it, unlike a prefab named by a field, which is read
// later. The second half loads a good material and checks it through its dump.
TEST(ContentTest, MaterialsReadThroughTheirFieldsAndRefuseWhatTheRendererLacks) {
  // Pairs of material text and expected error. 1e39 is a valid double just past a float's limit of
  // about 3.4e38, so it is the conversion to a color component that refuses it.
  std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"shader": "toon"})", "materials/m.json: shader: unknown shader \"toon\""},
      {R"({"mainTexture": "marble"})", "materials/m.json: mainTexture: unknown texture \"marble\""},
      {R"({"color": [1, 1e39, 0]})", "materials/m.json: color: number 1e+39 is out of range"},
      {R"({"colors": {"_CandyColor": [1, 0, 1e300]}})",
       "materials/m.json: colors: number 1e+300 is out of range"},
      {R"({"tiling": [1, "x"]})", "materials/m.json: tiling: expected a number"},
      {R"({"glow": 1})", "materials/m.json: glow: unknown key"},
  };
  for (const auto& [material, expected] : cases) {
    SCOPED_TRACE(material);
    TestWorld w;
    w.dir.write("materials/m.json", material);
    expectRefused(
        w, R"([{"name": "A", "components": [{"type": "MeshRenderer", "fields": {"materials": ["m"]}}]}])",
        expected);
  }
  TestWorld w;
  w.dir.write("materials/m.json",
              R"({"shader": "metallic", "color": [1, 0, 0], "colors": {"_CandyColor": [0, 0, 1, 0.5]},
                  "mainTexture": "checker", "tiling": [2, 3], "metallic": 0.5, "smoothness": 0.25})");
  // The numbers used, such as 0.5 and 2, are exact in binary, so they compare equal even after
  // passing through float; a value like 0.1 might not.
  json dumped = ContentLoader::dumpMaterial(*w.engine.assets().material("m"));
  EXPECT_EQ(dumped["shader"], "metallic");
  EXPECT_EQ(dumped["colors"]["_CandyColor"], json::array({0.0, 0.0, 1.0, 0.5}));
  EXPECT_EQ(dumped["tiling"], json::array({2.0, 3.0}));
}

TEST(ContentTest, DeepJsonIsRefusedWhileParsing) {
  TestWorld w;
  // The brackets are never closed, so the text is also invalid JSON. Expecting the nesting message
  // shows that the limit of 32768 stops the parser before it reaches the end of the input.
  std::string deep(100000, '[');
  expectRefused(w, deep, "scenes/S.json: nested deeper than 32768 levels");
  // 200 nested arrays are no scene, so this calls the parser directly and checks only that
  // moderate depth is accepted.
  std::string fine = std::string(200, '[') + std::string(200, ']');
  EXPECT_NO_THROW(parseContent(fine, "f.json"));
}

// Loading once took time cubic in the depth (85 s for this chain); it builds, lives and goes without
// recursion.
TEST(ContentTest, AChainOfTenThousandNestedChildrenLoads) {
  // Each object adds two JSON levels, itself and its children array, so 10000 of them nest about
  // 20000 deep, which stays under the parser's limit of 32768.
  constexpr int kDepth = 10000;
  std::string chain;
  // Every object but the last leaves its children array open. A depth of 2 would give {"name":
  // "n0", "position": [0, 1, 0], "children": [{"name": "n1", "position": [0, 1, 0] with all
  // closing left to the next loop.
  for (int i = 0; i < kDepth; ++i)
    chain += R"({"name": "n)" + std::to_string(i) + R"(", "position": [0, 1, 0])" +
             (i + 1 < kDepth ? R"(, "children": [)" : "");
  // Closes from the inside out: the innermost object has no children array and needs only a brace,
  // while each one around it closes its array first.
  for (int i = 0; i < kDepth; ++i) chain += i == 0 ? "}" : "]}";
  TestWorld w;
  w.addScene("Chain", "[" + chain + "]");
  ASSERT_TRUE(w.engine.loadSceneNow("Chain")) << w.engine.lastLoadError();
  GameObject* last = w.engine.findIncludingInactive("n9999");
  ASSERT_TRUE(last);
  EXPECT_EQ(last->parent()->name(), "n9998");
  // Each object sits 1 above its parent, so the last one's world height is the sum over the chain,
  // 10000. A lost or misplaced link would change it.
  EXPECT_FLOAT_EQ(last->transform().position().y, static_cast<float>(kDepth));
  // Replacing the scene tears the chain down, so destruction at this depth is tested as well as
  // building.
  w.addScene("Empty", "[]");
  ASSERT_TRUE(w.engine.loadSceneNow("Empty"));
  EXPECT_FALSE(w.engine.findIncludingInactive("n0"));
}

// The layer in scene Two is too large for an int, so its load fails. This goes through loadScene
// and a few frames, the way a running game changes scenes, and both the scene's name and its
// object must survive.
TEST(ContentTest, AFailedLoadKeepsTheCurrentScene) {
  TestWorld w;
  w.addScene("One", R"([{"name": "Kept"}])");
  ASSERT_TRUE(w.engine.loadSceneNow("One"));
  w.addScene("Two", R"([{"name": "A", "layer": 18446744073709551615}])");
  w.engine.loadScene("Two");
  w.frames(2);
  EXPECT_EQ(w.engine.activeScene().name, "One");
  EXPECT_TRUE(GameObject::Find("Kept"));
}

TEST(ContentTest, TheHeaderTableDrivesLoadCopyAndDump) {
  TestWorld w;
  w.addScene("One", R"([{"name": "A", "tag": "Player", "active": false, "static": true, "layer": 5,
                         "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
                         "children": [{"name": "B", "position": [0, 1, 0]}]}])");
  ASSERT_TRUE(w.engine.loadSceneNow("One")) << w.engine.lastLoadError();
  // The object is loaded inactive, hence the lookup that includes inactive objects.
  GameObject* a = w.engine.findIncludingInactive("A");
  ASSERT_TRUE(a);
  GameObject* copy = Instantiate(a);
  ASSERT_TRUE(copy);
  json original = ContentLoader::dumpHeader(*a), copied = ContentLoader::dumpHeader(*copy);
  EXPECT_EQ(copied["name"], "A(Clone)");
  // The scene gives "rotation" as angles, but the dump is compared under "rotationQ". Comparing
  // the two dumps shows that the copy carries each of these values over.
  for (const char* key : {"tag", "active", "static", "layer", "rotationQ", "scale"})
    EXPECT_EQ(copied[key], original[key]) << key;
  // Fixed values are checked too, because two dumps that both held defaults would also be equal to
  // each other.
  EXPECT_EQ(original["layer"], 5);
  EXPECT_EQ(original["tag"], "Player");
  ASSERT_EQ(copy->transform().children().size(), 1u);
  EXPECT_EQ(copy->transform().children()[0]->gameObject()->name(), "B");
}

// Here the chain is built from live objects, not from JSON, so it tests the copying path on its
// own.
TEST(ContentTest, ACopyOfADeepLiveChainIsBuiltWithoutRecursion) {
  TestWorld w;
  w.addScene("One", "[]");
  ASSERT_TRUE(w.engine.loadSceneNow("One"));
  GameObject* root = w.engine.createObject("n0");
  GameObject* last = root;
  for (int i = 1; i < 5000; ++i) {
    GameObject* g = w.engine.createObject("n" + std::to_string(i));
    g->transform().SetParent(&last->transform(), false);
    last = g;
  }
  // The clone comes back as a list of owning pointers with parents before children. In a chain
  // this puts the deepest object last and its parent just before it, which the checks below rely
  // on.
  auto objects = ContentLoader::clone(w.engine.assets(), root);
  ASSERT_EQ(objects.size(), 5000u);
  EXPECT_EQ(objects.back()->name(), "n4999");
  EXPECT_EQ(objects.back()->parent(), objects[objects.size() - 2].get());
}

// Uses its own Registry, so the shared instance that real components register in is not touched.
TEST(RegistryTest, ASecondTypeUnderOneNameIsRefusedNamingIt) {
  Registry registry;
  TypeInfo first;
  first.name = "Twice";
  registry.add(first);
  try {
    registry.add(first);
    FAIL() << "the second registration was accepted";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("\"Twice\" is registered twice"), std::string::npos);
  }
  // The refused call must leave the first registration as the only one.
  EXPECT_EQ(registry.all().size(), 1u);
}

// A lookup accepts the component's own type name or that of a base: Text is also found as
// "Graphic". The name of another registered type, "Image", gives null.
TEST(RegistryTest, ComponentsAreFoundByTheirTypeNameOrABaseName) {
  GameObject g("G");
  // The same registry entry supplies both the new component and the type information attached with
  // it; lookups by name depend on that information.
  auto* text = static_cast<Text*>(
      g.attach(Registry::instance().find("Text")->create(), Registry::instance().find("Text")));
  EXPECT_EQ(findComponent(g, "Text"), text);
  EXPECT_EQ(findComponent(g, "Graphic"), text);
  EXPECT_EQ(findComponent(g, "Image"), nullptr);
}

}  // namespace

namespace {

// A scene whose object "A" names the given prefabs in a list field.
std::vector<Prefab> loadNaming(TestWorld& w, const std::vector<std::string>& paths) {
  // Builds the inside of a JSON array: the paths a and b become "a", "b". Paths go in unescaped,
  // so they must not hold quotes or backslashes. A refused load is thrown with its error text,
  // because a fatal gtest check cannot be used in a function that returns a value.
  std::string list;
  for (const auto& p : paths) list += (list.empty() ? "\"" : ", \"") + p + "\"";
  w.addScene("S", R"([{"name": "A", "components": [{"type": "LazyPrefabList", "fields": {"prefabs": [)" +
                      list + "]}}]}]");
  if (!w.engine.loadSceneNow("S")) throw std::runtime_error(w.engine.lastLoadError());
  // Handles are shared pointers, so the returned copies refer to the same prefab assets as the
  // component, including whether they have been read.
  return GameObject::Find("A")->GetComponent<LazyPrefabList>()->prefabs;
}

}  // namespace

TEST(PrefabReferenceTest, AFileIsReadWhenFirstInstantiatedAndOnlyOnce) {
  TestWorld w;
  w.addPrefab("t/course", R"({"name": "Course"})");
  // Named but never used: neither a missing file nor a broken one stops the scene.
  w.dir.write("prefabs/t/broken.json", "{");
  std::vector<Prefab> named = loadNaming(w, {"t/course", "t/missing", "t/broken"});
  ASSERT_EQ(named.size(), 3u);
  // Loading the scene must only record the paths; a read here would already have failed on the
  // missing and the broken file.
  for (const Prefab& p : named) EXPECT_FALSE(p->isRead()) << p->path;

  // What the file says when first used counts, not what it said when the scene loaded...
  w.addPrefab("t/course", R"({"name": "Course2"})");
  GameObject* first = Instantiate(named[0]);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name(), "Course2");
  EXPECT_TRUE(named[0]->isRead());
  // ... and it is not read again.
  w.addPrefab("t/course", R"({"name": "Course3"})");
  GameObject* second = Instantiate(named[0]);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->name(), "Course2");
  EXPECT_NE(first, second);
  EXPECT_FALSE(named[1]->isRead());
}

// Builds the cache and the prefabs by hand, so that the budget can be small enough for three files
// to overflow it.
TEST(PrefabReferenceTest, TheCacheDropsTheLeastRecentlyUsedPastItsBudgetAndThoseAreReadAgain) {
  TestWorld w;
  const std::string pad(1000, ' ');  // each file a little over 1000 bytes
  for (std::string name : {"a", "b", "c"}) w.addPrefab("t/" + name, R"({"name": ")" + name + "\"}" + pad);
  // Two files of a little over 1000 bytes fit into 2500, but three come to more than 3000 and
  // force a drop.
  auto cache = std::make_shared<PrefabCache>(2500);
  auto prefab = [&](const std::string& path) {
    return std::make_shared<const PrefabAsset>(w.dir.path(), path, cache);
  };
  Prefab a = prefab("t/a"), b = prefab("t/b"), c = prefab("t/c");
  // Keeps the parsed document itself alive, independent of the cache, for the check after a has
  // been dropped.
  std::shared_ptr<const nlohmann::json> inUse = a->root();
  b->root();
  // Without this second use a would be the oldest entry, and c would push out a instead of b.
  a->root();  // a is now the most recently used
  c->root();  // over the budget: b goes
  EXPECT_TRUE(a->isHeld());
  EXPECT_FALSE(b->isHeld());
  EXPECT_TRUE(c->isHeld());
  EXPECT_LE(cache->heldBytes(), 2500u);

  // A dropped file is read again when next used, as it is then.
  w.addPrefab("t/b", R"({"name": "b2"})");
  EXPECT_EQ((*b->root())["name"], "b2");
  // A file larger than the whole budget is held alone; a document in use outlives its drop.
  w.addPrefab("t/big", R"({"name": "big"})" + std::string(5000, ' '));
  Prefab big = prefab("t/big");
  big->root();
  EXPECT_TRUE(big->isHeld());
  // The big file alone is over 5000 bytes against a budget of 2500, so everything else goes, yet
  // it stays itself. The budget can therefore be exceeded, but only by a single entry.
  EXPECT_FALSE(a->isHeld() || b->isHeld() || c->isHeld());
  EXPECT_EQ((*inUse)["name"], "a");
  // A prefab gone leaves the cache.
  big.reset();
  // Nothing is left to count, as a, b and c were dropped earlier and big was the one entry still
  // held.
  EXPECT_EQ(cache->heldBytes(), 0u);
}

// The scene loads without complaint, and the fault shows only on use. Failures to read the file
// must also tell which field names it; failures inside the file must tell the object or the chain.
TEST(PrefabReferenceTest, ABrokenFileIsReportedWhenInstantiatedWithTheFileAndWhereItIsNamed) {
  struct Case {
    const char* what;
    std::string file;  // the text of prefabs/t/x.json; empty: no file
    std::vector<std::string> expected;
  };
  const std::string named = "named at scenes/S.json: A: LazyPrefabList.prefabs";
  const std::vector<Case> cases = {
      {"missing", "", {"prefabs/t/x.json: file not found", named}},
      {"not JSON", R"({"root": {"name": )", {"prefabs/t/x.json: not valid JSON", named}},
      {"no root", R"({"name": "X"})", {R"(prefabs/t/x.json: a prefab file holds {"root": object})", named}},
      {"a bad object inside",
       R"({"root": {"name": "X", "children": [{"name": "Ramp", "components": [{"type": "Nope"}]}]}})",
       {"prefabs/t/x.json: X/Ramp: unknown component type \"Nope\""}},
      {"a prefab inside it instantiating it",
       R"({"root": {"name": "X", "children": [{"prefab": "t/x"}]}})",
       {"a prefab instantiates itself: prefabs/t/x -> prefabs/t/x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestWorld w;
    // An empty text writes no file at all, which makes the missing-file case.
    if (!c.file.empty()) w.dir.write("prefabs/t/x.json", c.file);
    std::vector<Prefab> prefabs = loadNaming(w, {"t/x"});
    // Starts after the scene has loaded, so the count below covers only the two Instantiate calls.
    test::LogCapture log;
    // Every use fails the same way.
    EXPECT_FALSE(Instantiate(prefabs[0]));
    EXPECT_FALSE(Instantiate(prefabs[0]));
    std::vector<std::string> errors = log.messages(LogType::Error);
    ASSERT_EQ(errors.size(), 2u);
    // Equal messages show that a failed first use leaves nothing behind that would change the
    // second.
    EXPECT_EQ(errors[0], errors[1]);
    EXPECT_EQ(errors[0].rfind("Instantiate failed: ", 0), 0u) << errors[0];
    for (const auto& e : c.expected) EXPECT_NE(errors[0].find(e), std::string::npos) << errors[0];
  }
  // A path out of the assets folder is refused with the scene, as before.
  TestWorld w;
  // The path alone shows that it leaves the folder, so the load refuses it at once instead of
  // waiting for first use.
  EXPECT_THROW(loadNaming(w, {"../../x"}), std::runtime_error);
  EXPECT_NE(w.engine.lastLoadError().find("scenes/S.json: A: LazyPrefabList.prefabs"), std::string::npos);
  EXPECT_NE(w.engine.lastLoadError().find("not a path inside the assets folder"), std::string::npos);
}

// The content check: every scene of the game builds, and every prefab it names, read now, builds too.
TEST(PrefabReferenceTest, EveryRealSceneAndEveryPrefabItNamesBuild) {
  Assets assets(BARRICADE_ASSETS_DIR);
  json build = assets.readJson("build.json");
  ASSERT_GE(build["scenes"].size(), 3u);
  for (const auto& scene : build["scenes"]) {
    std::string file = scene["file"].get<std::string>();
    SCOPED_TRACE(file);
    // Building the scenes is also what makes assets know the prefabs their fields name, so
    // namedPrefabs must be called after this loop.
    EXPECT_NO_THROW(ContentLoader::buildScene(assets, assets.readJson(file), file));
  }
  std::vector<Prefab> named = assets.namedPrefabs();
  EXPECT_GE(named.size(), 17u);  // at least the cars and twelve levels
  for (const Prefab& p : named) {
    int level = 0;
    // A path such as "levels/level12" yields 12, and checkedLevel decides whether that level is
    // built in this run. Paths of another form do not match and are built every time.
    if (std::sscanf(p->path.c_str(), "levels/level%d", &level) == 1 && !testing_support::checkedLevel(level))
      continue;
    SCOPED_TRACE(p->path);
    EXPECT_NO_THROW(ContentLoader::buildPrefab(assets, *p));
  }
}

namespace {

// Content and scripts name files relative to the assets folder; no name reads anything outside it.
TEST(AssetsTest, NamesThatWouldLeaveTheAssetsFolderAreRefused) {
  // Two separate folders: only inside is the assets root, so anything read from outside has
  // escaped through a name or a link.
  engine::test::ScratchDir outside;
  outside.write("secret.json", R"({"root": {"name": "Secret"}})");
  engine::test::ScratchDir inside;
  const auto root = inside.path();
  inside.write("prefabs/ok.json", R"({"root": {"name": "Ok"}})");
  inside.write("materials/red.json", R"({"color": [1, 0, 0, 1]})");
  // Four links: a file and a folder that lead out of the root, then two that stay in it, one with
  // an absolute target and one with a target relative to the prefabs folder.
  std::filesystem::create_symlink(outside / "secret.json", root / "prefabs/out.json");
  std::filesystem::create_symlink(outside.path(), root / "prefabs/away");
  std::filesystem::create_symlink(root / "prefabs/ok.json", root / "prefabs/alias.json");
  std::filesystem::create_symlink("../materials/red.json", root / "prefabs/red.json");
  Assets assets(root);
  const std::string refused = "not a path inside the assets folder";
  // Covers climbing with "..", an absolute path, a backslash, control characters, links that lead
  // out and an empty name. The explicit length of 20 keeps the text after the NUL: 15 characters,
  // the NUL and 4 more. Without it the string would end at "prefabs/ok.json", which is a readable
  // file.
  for (const std::string& name :
       {std::string("../secret.json"), (outside / "secret.json").string(),
        std::string("prefabs/../../x.json"), std::string("prefabs\\ok.json"),
        std::string("prefabs/ok.json\0../x", 20), std::string("prefabs/o\nk.json"),
        std::string("prefabs/out.json"), std::string("prefabs/away/secret.json"), std::string()}) {
    SCOPED_TRACE(name);
    try {
      assets.readJson(name);
      ADD_FAILURE() << "read";
    } catch (const ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(refused), std::string::npos) << e.what();
      // The whole name is shown, a NUL in it escaped rather than ending the message.
      if (name.find('\0') != std::string::npos) {
        EXPECT_NE(std::string(e.what()).find("../x"), std::string::npos);
      }
    }
  }
  // Links that stay inside the folder are followed.
  EXPECT_EQ(assets.readJson("prefabs/alias.json")["root"]["name"], "Ok");
  EXPECT_TRUE(assets.readJson("prefabs/red.json").contains("color"));

  // The names content gives prefabs and materials go the same way.
  EXPECT_THROW(assets.prefab("../../secret"), ContentError);
  EXPECT_THROW(assets.material("../prefabs/out"), ContentError);
  // This name looks harmless, so asking for the prefab succeeds. That the file is a link out of
  // the folder is found when it is read, so root() must check again.
  Prefab out = assets.prefab("out");
  try {
    out->root();
    ADD_FAILURE() << "read through a link out of the folder";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find(refused), std::string::npos) << e.what();
  }
  EXPECT_EQ((*assets.prefab("ok")->root())["name"], "Ok");
}

}  // namespace
