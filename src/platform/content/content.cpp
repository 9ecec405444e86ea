/*
 * Defines how object headers and materials map to JSON, and loads and shares the assets that
 * content names. The two field tables pair a reader with a writer per key, and Assets::material
 * runs a file's keys through the material one. Assets keeps one shared object per name, so asking
 * twice gives the same material, prefab, clip or sprite. A prefab is only a name until
 * PrefabAsset::root reads its file; each successful root call then reports to PrefabCache, which
 * may release the parsed JSON of prefabs used longer ago. The cache holds plain pointers, so a
 * prefab takes itself off the list when destroyed.
 */
#include "platform/content/content.h"

#include <algorithm>

#include "platform/content/content_internal.h"
#include "platform/content/reflect.h"
#include "platform/services/text.h"

namespace engine {

namespace content_detail {

// The order is part of the contract: readHeader applies fields in this order, whatever the order
// in the file, and relies on "name" being first. "rotationQ" follows "rotation", so it wins when
// an entry has both.
const std::vector<HeaderField>& headerFields() {
  static const std::vector<HeaderField> fields = [] {
    std::vector<HeaderField> f;
    f.push_back(property<GameObject, std::string>(
        "name", [](const GameObject& g) { return g.name(); },
        [](GameObject& g, std::string v) { g.setName(std::move(v)); }));
    f.push_back(property<GameObject, std::string>(
        "tag", [](const GameObject& g) { return g.tag(); },
        [](GameObject& g, std::string v) { g.setTag(std::move(v)); }));
    f.push_back(property<GameObject, bool>(
        "active", [](const GameObject& g) { return g.activeSelf(); },
        [](GameObject& g, bool v) { g.SetActive(v); }));
    f.push_back(property<GameObject, bool>(
        "static", [](const GameObject& g) { return g.isStatic; },
        [](GameObject& g, bool v) { g.isStatic = v; }));
    f.push_back(property<GameObject, int>(
        "layer", [](const GameObject& g) { return g.layer; }, [](GameObject& g, int v) { g.layer = v; }));
    f.push_back(property<GameObject, Vector3>(
        "position", [](const GameObject& g) { return g.transform().localPosition(); },
        [](GameObject& g, Vector3 v) { g.transform().setLocalPosition(v); }));
    f.push_back(property<GameObject, Quaternion>(
        "rotation", [](const GameObject& g) { return g.transform().localRotation(); },
        [](GameObject& g, Quaternion v) { g.transform().setLocalRotation(v); }));
    f.back().copied = false;  // copies carry the exact quaternion below
    HeaderField q;
    q.name = "rotationQ";
    q.kind = "[x, y, z, w]";
    q.read = [](GameObject& g, const json& j, LoadContext& ctx) {
      if (!j.is_array() || j.size() != 4) ctx.fail("expected [x, y, z, w]");
      Quaternion r(detail::readNumber(j[0], ctx), detail::readNumber(j[1], ctx),
                   detail::readNumber(j[2], ctx), detail::readNumber(j[3], ctx));
      // Normalising turns hand-written or rounded values into a unit rotation: [0, 0, 0, 2] is
      // stored as [0, 0, 0, 1].
      g.transform().setLocalRotation(r.normalized());
    };
    q.write = [](const GameObject& g, SaveContext&) -> json {
      Quaternion r = g.transform().localRotation();
      return json::array({r.x, r.y, r.z, r.w});
    };
    f.push_back(std::move(q));
    f.push_back(property<GameObject, Vector3>(
        "scale", [](const GameObject& g) { return g.transform().localScale(); },
        [](GameObject& g, Vector3 v) { g.transform().setLocalScale(v); }));
    return f;
  }();
  return fields;
}

// Covers only the table's keys; callers must themselves allow structural keys such as "id",
// "components" or "children".
bool isHeaderKey(const std::string& key) {
  for (const auto& f : headerFields())
    if (f.name == key) return true;
  return false;
}

namespace {

// Returns an empty text for a known name, otherwise the message to fail with. Shader "glass"
// gives: unknown shader "glass" (known: standard, metallic, unlit, checker).
std::string checkedName(const std::string& name, const std::vector<std::string>& known, const char* what) {
  if (std::find(known.begin(), known.end(), name) != known.end()) return {};
  std::string list;
  for (const auto& k : known) list += (list.empty() ? "" : ", ") + k;
  return std::string("unknown ") + what + " \"" + name + "\" (known: " + list + ")";
}

}  // namespace

const std::vector<MaterialField>& materialFields() {
  static const std::vector<MaterialField> fields = [] {
    std::vector<MaterialField> f;
    f.push_back(property<Material, std::string>(
        "shader", [](const Material& m) { return m.shader; },
        [](Material& m, std::string v) { m.shader = v; }));
    f.push_back(property<Material, Color>(
        "color", [](const Material& m) { return m.color(); }, [](Material& m, Color c) { m.setColor(c); }));
    // "color" is a shorthand for the "_Color" entry of this map. The JSON library iterates object
    // keys in sorted order, so "color" is read before "colors", and a "_Color" given inside
    // "colors" replaces it.
    MaterialField colors;
    colors.name = "colors";
    colors.kind = "map of colour properties";
    colors.read = [](Material& m, const json& j, LoadContext& ctx) {
      if (!j.is_object()) ctx.fail("expected a map of property names to colours");
      for (auto it = j.begin(); it != j.end(); ++it) {
        Color c;
        FieldCodec<Color>::read(it.value(), c, ctx);
        m.SetColor(it.key(), c);
      }
    };
    colors.write = [](const Material& m, SaveContext& s) -> json {
      json out = json::object();
      for (const auto& [name, c] : m.colors()) out[name] = FieldCodec<Color>::write(c, s);
      return out;
    };
    f.push_back(std::move(colors));
    f.push_back(property<Material, std::string>(
        "mainTexture", [](const Material& m) { return m.mainTexture; },
        [](Material& m, std::string v) { m.mainTexture = v; }));
    f.push_back(property<Material, Vector2>(
        "tiling", [](const Material& m) { return m.mainTextureScale; },
        [](Material& m, Vector2 v) { m.mainTextureScale = v; }));
    f.push_back(property<Material, float>(
        "metallic", [](const Material& m) { return m.metallic; },
        [](Material& m, float v) { m.metallic = v; }));
    f.push_back(property<Material, float>(
        "smoothness", [](const Material& m) { return m.smoothness; },
        [](Material& m, float v) { m.smoothness = v; }));
    // Names the renderer cannot draw are refused here rather than drawn as something else.
    auto readShader = f[0].read;
    // Wraps the plain reader, captured by value because the slot it came from is being
    // overwritten. The indexes 0 and 3 are the positions of "shader" and "mainTexture" in the
    // pushes above, so inserting a field before either means changing them.
    f[0].read = [readShader](Material& m, const json& j, LoadContext& ctx) {
      readShader(m, j, ctx);
      if (auto problem = checkedName(m.shader, shaderNames(), "shader"); !problem.empty()) ctx.fail(problem);
    };
    auto readTexture = f[3].read;
    f[3].read = [readTexture](Material& m, const json& j, LoadContext& ctx) {
      readTexture(m, j, ctx);
      // An empty name means no texture, so it is accepted without a lookup.
      if (m.mainTexture.empty()) return;
      if (auto problem = checkedName(m.mainTexture, textureNames(), "texture"); !problem.empty())
        ctx.fail(problem);
    };
    return f;
  }();
  return fields;
}

}  // namespace content_detail

using namespace content_detail;

// ---- Assets ----

Assets::Assets(std::filesystem::path root) : root_(std::move(root)) {}

// The material enters the map only after all its keys have been read, so a failed load leaves
// nothing behind and the next request reads the file again. Keys missing from the file keep
// Material's defaults.
MaterialRef Assets::material(const std::string& name) {
  if (auto it = materials_.find(name); it != materials_.end()) return it->second;
  std::string file = "materials/" + name + ".json";
  json doc = readJson(file);
  BuildContext ctx(*this, file);
  if (!doc.is_object()) ctx.fail("a material file holds a JSON object");
  auto m = std::make_shared<Material>();
  m->name = name;
  guarded(ctx, [&] {
    for (auto it = doc.begin(); it != doc.end(); ++it) {
      // Set before the lookup so that an unknown key is reported under its own name too.
      ctx.setWhere(nullptr, it.key());
      auto f = std::find_if(materialFields().begin(), materialFields().end(),
                            [&](const MaterialField& x) { return x.name == it.key(); });
      if (f == materialFields().end()) ctx.fail("unknown key \"" + it.key() + "\"");
      f->read(*m, it.value(), ctx);
    }
  });
  materials_[name] = m;
  return m;
}

// Only a leading "levels/" counts: "levels/level01" gives "levels/level01.json", while
// "hud/levels/a" gives "prefabs/hud/levels/a.json".
std::string Assets::prefabFile(const std::string& path) {
  // Level templates live in their own folder beside the prefabs.
  if (path.rfind("levels/", 0) == 0) return path + ".json";
  return "prefabs/" + path + ".json";
}

Prefab Assets::prefab(const std::string& path) {
  if (auto it = prefabs_.find(path); it != prefabs_.end()) return it->second;
  std::string file = prefabFile(path);
  // Checked on the full file name before anything is stored, so a refused path never shows up in
  // namedPrefabs.
  if (!safeRelative(file))
    throw ContentError(text::escapeControl(file) + ": not a path inside the assets folder");
  auto p = std::make_shared<const PrefabAsset>(root_, path, prefabCache_);
  prefabs_.emplace(path, p);
  return p;
}

std::vector<Prefab> Assets::namedPrefabs() const {
  std::vector<Prefab> out;
  out.reserve(prefabs_.size());
  for (const auto& [path, p] : prefabs_) out.push_back(p);
  return out;
}

// The cache lists this prefab exactly while root_ is set, so there is nothing to forget otherwise.
PrefabAsset::~PrefabAsset() {
  if (cache_ && root_) cache_->forget(*this);
}

// Reads the file when nothing is held, which covers both the first use and a use after the cache
// dropped it. A failure is remembered: later calls throw the stored message without touching the
// disk. The place in namedAt_ is added at throw time, so error_ stays the bare reason.
std::shared_ptr<const json> PrefabAsset::root() const {
  if (state_ != State::Failed && !root_) {
    std::string file = Assets::prefabFile(path);
    try {
      std::string text = readContentText(assetsRoot_, file);
      json doc = parseContent(text, file);
      if (!doc.is_object() || !doc.contains("root") || !doc["root"].is_object())
        throw ContentError(file + ": a prefab file holds {\"root\": object}");
      root_ = std::make_shared<const json>(std::move(doc["root"]));
      // bytes_ changes only while the prefab is off the cache's list; the cache later subtracts
      // the same number it added.
      bytes_ = text.size();
      state_ = State::Read;
    } catch (const ContentError& e) {
      error_ = e.what();
      state_ = State::Failed;
    }
  }
  if (state_ == State::Failed)
    throw ContentError(namedAt_.empty() ? error_ : error_ + " (the prefab is named at " + namedAt_ + ")");
  std::shared_ptr<const json> doc = root_;  // the cache may drop its own hold right away
  if (cache_) cache_->used(*this);
  return doc;
}

// The callback runs only if its text will be kept, so naming the same prefab many times builds the
// description once. After a read it is ignored.
void PrefabAsset::noteNamedAt(const std::function<std::string()>& where) const {
  if (namedAt_.empty() && state_ == State::Unread) namedAt_ = where();
}

// The car, the HUD, the road and the props (about 80 KB of text for a level) stay, with room for the largest
// level template (52 KB) beside them.
const size_t PrefabCache::kDefaultBudget = 160 * 1024;

// Moves the prefab to the back of the list, counting its size only if it was not listed. With a
// budget of 160 KB and files of 60, 52 and 50 KB used in that order, the total reaches 162 KB, so
// the first is dropped and 102 KB remain.
void PrefabCache::used(const PrefabAsset& prefab) {
  auto it = std::find(held_.begin(), held_.end(), &prefab);
  if (it != held_.end()) {
    held_.erase(it);
  } else {
    total_ += prefab.bytes_;
  }
  held_.push_back(&prefab);
  // The prefab just used is last, so stopping at one entry keeps it even when it alone exceeds the
  // budget.
  while (total_ > budget_ && held_.size() > 1) {
    const PrefabAsset* oldest = held_.front();
    held_.erase(held_.begin());
    total_ -= oldest->bytes_;
    // Releases only the cache's side: a build that took the pointer from root() keeps the JSON
    // alive until it finishes.
    oldest->root_.reset();
  }
}

void PrefabCache::forget(const PrefabAsset& prefab) {
  auto it = std::find(held_.begin(), held_.end(), &prefab);
  if (it == held_.end()) return;
  total_ -= prefab.bytes_;
  held_.erase(it);
}

// Creates the clip on first request with a length of one second; the name is not checked against
// knownClip here.
AudioClipRef Assets::clip(const std::string& name) {
  auto& slot = clips_[name];
  if (!slot) slot = std::make_shared<AudioClip>(AudioClip{name, 1.0f});
  return slot;
}

SpriteRef Assets::sprite(const std::string& name) {
  auto& slot = sprites_[name];
  if (!slot) slot = std::make_shared<Sprite>(Sprite{name});
  return slot;
}

// A given flag is returned as it is, even if no such folder exists. When neither candidate is
// found, the result still names the expected folder beside the executable, or a relative "assets"
// if the executable's path could not be resolved.
std::filesystem::path Assets::locate(const std::filesystem::path& executable,
                                     const std::optional<std::filesystem::path>& flag) {
  if (flag) return *flag;
  std::error_code ec;
  auto exe = std::filesystem::canonical(executable, ec);
  if (!ec) {
    auto beside = exe.parent_path() / "assets";
    if (std::filesystem::is_directory(beside)) return beside;
  }
  if (std::filesystem::is_directory("assets")) return std::filesystem::absolute("assets");
  return ec ? std::filesystem::path("assets") : exe.parent_path() / "assets";
}

}  // namespace engine
