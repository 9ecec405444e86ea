#include "platform/content/content.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "platform/content/reflect.h"
#include "platform/render/render_components.h"
#include "platform/services/log.h"
#include "platform/services/text.h"

namespace engine {

namespace {
// A prefab as the refusal messages name it: its file without the extension.
std::string prefabName(const std::string& path) {
  std::string file = Assets::prefabFile(path);
  return file.substr(0, file.size() - 5);
}
}  // namespace

using nlohmann::json;

namespace {

// A name as content and scripts give it: relative, no "..", no backslash, no NUL or other control byte.
bool safeRelative(const std::string& p) {
  if (p.empty() || p.front() == '/' || p.find('\\') != std::string::npos) return false;
  for (unsigned char c : p)
    if (c < 0x20 || c == 0x7f) return false;
  std::filesystem::path path(p);
  for (const auto& part : path)
    if (part == "..") return false;
  return true;
}

// Whether a folder or file on the way from `root` to `root / relative` is a link (the part that does not
// exist yet has none).
bool goesThroughLink(const std::filesystem::path& root, const std::string& relative) {
  std::error_code ec;
  std::filesystem::path at = root;
  for (const auto& part : std::filesystem::path(relative)) {
    at /= part;
    const auto st = std::filesystem::symlink_status(at, ec);
    if (ec || !std::filesystem::exists(st)) return false;
    if (std::filesystem::is_symlink(st)) return true;
  }
  return false;
}

// Whether `root / relative` (a name safeRelative accepts), with every link followed, is still inside `root`:
// a link in the assets folder that points out of it is not followed. A missing file passes; opening it then
// fails as usual. Only a name that goes through a link costs the real-path lookups.
bool staysInside(const std::filesystem::path& root, const std::string& relative) {
  if (!goesThroughLink(root, relative)) return true;
  std::error_code ec;
  const auto base = std::filesystem::canonical(root, ec);
  if (ec) return true;  // no folder: nothing can be read from it anyway
  const auto real = std::filesystem::weakly_canonical(root / relative, ec);
  if (ec) return false;
  auto b = base.begin();
  auto r = real.begin();
  for (; b != base.end(); ++b, ++r)
    if (r == real.end() || *r != *b) return false;
  return true;
}

using PrefabChain = std::vector<std::string>;

class BuildContext final : public LoadContext {
 public:
  BuildContext(Assets& assets, std::string file, PrefabChain chain = {})
      : assets_(assets), file_(std::move(file)), chain_(std::move(chain)) {}

  void deferReference(const json& ref, std::function<void(Object*)> apply) override {
    deferred_.push_back({ref, std::move(apply), whereObject_, whereField_});
  }
  MaterialRef material(const std::string& name) override {
    if (auto it = cloneMaterials.find(name); it != cloneMaterials.end()) return it->second;
    try {
      return assets_.material(name);
    } catch (const ContentError& e) {
      fail(e.what());
    }
  }
  // A prefab named by a field: its file is read when it is first instantiated.
  Prefab prefab(const std::string& path) override {
    if (auto it = clonePrefabs.find(path); it != clonePrefabs.end()) return it->second;
    try {
      Prefab p = assets_.prefab(path);
      p->noteNamedAt([this] { return where(); });
      return p;
    } catch (const ContentError& e) {
      fail(e.what());
    }
  }
  // A prefab instance in the content: built now, so its file is read now.
  Prefab instancePrefab(const std::string& path) {
    try {
      Prefab p = assets_.prefab(path);
      p->root();
      return p;
    } catch (const ContentError& e) {
      fail(e.what());
    }
  }
  AudioClipRef clip(const std::string& name) override {
    if (!knownClip(name)) fail("unknown audio clip \"" + name + "\"");
    return assets_.clip(name);
  }
  SpriteRef sprite(const std::string& name) override {
    if (!knownSprite(name)) fail("unknown picture \"" + name + "\"");
    return assets_.sprite(name);
  }
  [[noreturn]] void fail(const std::string& problem) override {
    throw ContentError(where() + ": " + problem);
  }

  // The object being read and the field within it; the path is spelled out only when a load fails.
  void setWhere(const GameObject* object, std::string field = {}) {
    whereObject_ = object;
    whereField_ = std::move(field);
  }
  std::string where() const {
    std::string w = file_;
    if (whereObject_) w += ": " + whereObject_->path();
    if (!whereField_.empty()) w += ": " + whereField_;
    return w;
  }

  void addId(const std::string& id, Object* o) {
    if (id.empty()) fail("an id must not be empty");
    if (!ids_.emplace(id, o).second) fail("the id \"" + id + "\" is used twice");
  }

  void runDeferred() {
    for (size_t i = 0; i < deferred_.size(); ++i) {
      Deferred d = std::move(deferred_[i]);
      setWhere(d.object, d.field);
      d.apply(resolve(d.ref));
    }
    deferred_.clear();
  }

  // The prefabs being instantiated, outermost first; refuses one that is already among them.
  PrefabChain enterPrefab(const std::string& path) {
    PrefabChain chain = chain_;
    chain.push_back(prefabName(path));
    if (std::find(chain_.begin(), chain_.end(), chain.back()) != chain_.end()) {
      std::string names;
      for (const auto& c : chain) names += (names.empty() ? "" : " -> ") + c;
      fail("a prefab instantiates itself: " + names);
    }
    return chain;
  }

  std::vector<GameObject*> roots;
  std::vector<Object*> externals;
  std::map<std::string, MaterialRef> cloneMaterials;
  std::map<std::string, Prefab> clonePrefabs;
  Assets& assets() { return assets_; }

 private:
  struct Deferred {
    json ref;
    std::function<void(Object*)> apply;
    const GameObject* object;
    std::string field;
  };

  Object* resolve(const json& ref) {
    if (ref.is_object() && ref.size() == 1 && ref.contains("ref") && ref["ref"].is_string()) {
      auto it = ids_.find(ref["ref"].get<std::string>());
      if (it == ids_.end())
        fail("no object or component with the id \"" + ref["ref"].get<std::string>() + "\"");
      return it->second;
    }
    if (ref.is_object() && ref.size() == 1 && ref.contains("path") && ref["path"].is_string()) {
      std::string path = ref["path"].get<std::string>();
      size_t slash = path.find('/');
      std::string first = path.substr(0, slash);
      for (GameObject* r : roots) {
        if (r->name() != first) continue;
        if (slash == std::string::npos) return r;
        if (Transform* t = r->transform().Find(path.substr(slash + 1))) return t->gameObject();
      }
      fail("no object at the path \"" + path + "\"");
    }
    if (ref.is_object() && ref.size() == 1 && ref.contains("external") &&
        ref["external"].is_number_unsigned()) {
      auto i = ref["external"].get<uint64_t>();
      if (i < externals.size()) return externals[i];
    }
    fail("a reference is {\"ref\": id} or {\"path\": \"Root/Child\"}, found " + ref.dump());
  }

  Assets& assets_;
  std::string file_;
  PrefabChain chain_;
  const GameObject* whereObject_ = nullptr;
  std::string whereField_;
  std::map<std::string, Object*> ids_;
  std::vector<Deferred> deferred_;
};

// Turns anything a load throws into a content error naming where it happened.
template <class Fn>
auto guarded(BuildContext& ctx, Fn&& fn) {
  try {
    return fn();
  } catch (const ContentError&) {
    throw;
  } catch (const std::exception& e) {
    ctx.fail(e.what());
  }
}

using HeaderField = FieldOf<GameObject>;

// Name, tag, flags and local pose: read from content, written for copies and dumps.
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

bool isHeaderKey(const std::string& key) {
  for (const auto& f : headerFields())
    if (f.name == key) return true;
  return false;
}

std::string checkedName(const std::string& name, const std::vector<std::string>& known, const char* what) {
  if (std::find(known.begin(), known.end(), name) != known.end()) return {};
  std::string list;
  for (const auto& k : known) list += (list.empty() ? "" : ", ") + k;
  return std::string("unknown ") + what + " \"" + name + "\" (known: " + list + ")";
}

using MaterialField = FieldOf<Material>;

// The keys of a material file.
const std::vector<MaterialField>& materialFields() {
  static const std::vector<MaterialField> fields = [] {
    std::vector<MaterialField> f;
    f.push_back(property<Material, std::string>(
        "shader", [](const Material& m) { return m.shader; },
        [](Material& m, std::string v) { m.shader = v; }));
    f.push_back(property<Material, Color>(
        "color", [](const Material& m) { return m.color(); }, [](Material& m, Color c) { m.setColor(c); }));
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
    f[0].read = [readShader](Material& m, const json& j, LoadContext& ctx) {
      readShader(m, j, ctx);
      if (auto problem = checkedName(m.shader, shaderNames(), "shader"); !problem.empty()) ctx.fail(problem);
    };
    auto readTexture = f[3].read;
    f[3].read = [readTexture](Material& m, const json& j, LoadContext& ctx) {
      readTexture(m, j, ctx);
      if (m.mainTexture.empty()) return;
      if (auto problem = checkedName(m.mainTexture, textureNames(), "texture"); !problem.empty())
        ctx.fail(problem);
    };
    return f;
  }();
  return fields;
}

void readFields(Component& c, const TypeInfo& info, const json& fields, BuildContext& ctx,
                const GameObject* g) {
  if (!fields.is_object()) ctx.fail("\"fields\" of " + info.name + " must be an object");
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    ctx.setWhere(g, info.name + "." + it.key());
    const FieldInfo* f = info.field(it.key());
    if (!f) ctx.fail("the component type " + info.name + " has no field \"" + it.key() + "\"");
    f->read(c, it.value(), ctx);
  }
  ctx.setWhere(g);
}

// The id and the header fields shared by plain objects and prefab instances.
void readHeader(const json& obj, GameObject* g, BuildContext& ctx) {
  // The name comes first: every later message names the object by its path.
  const auto& fields = headerFields();
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i == 1 && obj.contains("id")) {
      ctx.setWhere(g);
      if (!obj["id"].is_string()) ctx.fail("\"id\" must be a text");
      ctx.addId(obj["id"].get<std::string>(), g);
    }
    auto it = obj.find(fields[i].name);
    if (it == obj.end()) continue;
    ctx.setWhere(g, fields[i].name);
    fields[i].read(*g, *it, ctx);
  }
  ctx.setWhere(g);
}

void attach(GameObject* g, GameObject* parent, BuildContext& ctx) {
  if (parent)
    g->transform().SetParent(&parent->transform(), false);
  else
    ctx.roots.push_back(g);
}

ContentLoader::Objects buildPrefabIn(Assets& assets, const PrefabAsset& prefab, const PrefabChain& chain);

GameObject* buildPrefabInstance(const json& obj, GameObject* parent, ContentLoader::Objects& out,
                                BuildContext& ctx) {
  if (!obj["prefab"].is_string()) ctx.fail("\"prefab\" must be a prefab path");
  std::string path = obj["prefab"].get<std::string>();
  PrefabChain chain = ctx.enterPrefab(path);
  Prefab prefab = ctx.instancePrefab(path);
  auto objects = buildPrefabIn(ctx.assets(), *prefab, chain);
  GameObject* root = objects.front().get();
  attach(root, parent, ctx);
  readHeader(obj, root, ctx);
  for (auto it = obj.begin(); it != obj.end(); ++it)
    if (!isHeaderKey(it.key()) && it.key() != "id" && it.key() != "prefab" && it.key() != "overrides" &&
        it.key() != "children")
      ctx.fail("unknown key \"" + it.key() + "\" on a prefab instance");
  if (obj.contains("overrides")) {
    // {"Type": {fields}} for the root, or [{"path": "Child/Grandchild", "component": "Type", "fields":
    // {...}}].
    auto apply = [&](GameObject* target, const std::string& type, const json& fields) {
      Component* c = findComponent(*target, type);
      ctx.setWhere(target);
      if (!c) ctx.fail("the prefab has no component " + type + " here to override");
      readFields(*c, *c->typeInfo(), fields, ctx, target);
    };
    const json& ov = obj["overrides"];
    if (ov.is_object()) {
      for (auto it = ov.begin(); it != ov.end(); ++it) apply(root, it.key(), it.value());
    } else if (ov.is_array()) {
      for (const json& entry : ov) {
        if (!entry.is_object() || !entry.contains("component") || !entry["component"].is_string() ||
            !entry.contains("fields"))
          ctx.fail("an override entry is {\"path\": ..., \"component\": ..., \"fields\": {...}}");
        GameObject* target = root;
        if (entry.contains("path")) {
          if (!entry["path"].is_string()) ctx.fail("an override \"path\" must be a text");
          Transform* t = root->transform().Find(entry["path"].get<std::string>());
          if (!t) ctx.fail("the prefab has no child at \"" + entry["path"].get<std::string>() + "\"");
          target = t->gameObject();
        }
        apply(target, entry["component"].get<std::string>(), entry["fields"]);
      }
    } else {
      ctx.fail("\"overrides\" must map component types to fields, or list path overrides");
    }
  }
  for (auto& o : objects) out.push_back(std::move(o));
  return root;
}

// Builds one object entry without its children; returns the object its "children" go under.
GameObject* buildNode(const json& obj, GameObject* parent, ContentLoader::Objects& out, BuildContext& ctx) {
  ctx.setWhere(parent);
  if (!obj.is_object()) ctx.fail("an object entry must be a JSON object");
  if (obj.contains("prefab")) return buildPrefabInstance(obj, parent, out, ctx);
  auto owned = std::make_unique<GameObject>("GameObject");
  GameObject* g = owned.get();
  attach(g, parent, ctx);
  out.push_back(std::move(owned));
  readHeader(obj, g, ctx);
  for (auto it = obj.begin(); it != obj.end(); ++it)
    if (!isHeaderKey(it.key()) && it.key() != "id" && it.key() != "components" && it.key() != "children")
      ctx.fail("unknown key \"" + it.key() + "\" on an object");

  if (obj.contains("components")) {
    const json& comps = obj["components"];
    if (!comps.is_array()) ctx.fail("\"components\" must be a list");
    for (const auto& cj : comps) {
      ctx.setWhere(g);
      if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
        ctx.fail("a component entry needs a \"type\"");
      for (auto it = cj.begin(); it != cj.end(); ++it)
        if (it.key() != "type" && it.key() != "id" && it.key() != "enabled" && it.key() != "fields")
          ctx.fail("unknown key \"" + it.key() + "\" on a component");
      std::string type = cj["type"].get<std::string>();
      const TypeInfo* info = Registry::instance().find(type);
      if (!info || !info->create) ctx.fail("unknown component type \"" + type + "\"");
      Component* c = g->attach(info->create(), info);
      if (cj.contains("id")) {
        if (!cj["id"].is_string()) ctx.fail("\"id\" must be a text");
        ctx.addId(cj["id"].get<std::string>(), c);
      }
      if (cj.contains("enabled")) {
        bool e = true;
        FieldCodec<bool>::read(cj["enabled"], e, ctx);
        c->setEnabled(e);
      }
      if (cj.contains("fields")) readFields(*c, *info, cj["fields"], ctx, g);
    }
  }
  return g;
}

// Builds an object entry and everything under it, parents before children, without recursion.
void build(const json& top, GameObject* parent, ContentLoader::Objects& out, BuildContext& ctx) {
  std::vector<std::pair<const json*, GameObject*>> pending{{&top, parent}};
  while (!pending.empty()) {
    auto [obj, under] = pending.back();
    pending.pop_back();
    GameObject* g = buildNode(*obj, under, out, ctx);
    auto kids = obj->find("children");
    if (kids == obj->end()) continue;
    ctx.setWhere(g);
    if (!kids->is_array()) ctx.fail("\"children\" must be a list");
    for (auto it = kids->rbegin(); it != kids->rend(); ++it) pending.emplace_back(&*it, g);
  }
}

// Writes references for a deep copy: inside the copied subtree by id, outside as they are.
class CloneSave final : public SaveContext {
 public:
  std::unordered_map<const Object*, std::string> ids;
  std::vector<Object*> externals;
  std::map<std::string, MaterialRef> materials;
  std::map<std::string, Prefab> prefabs;

  json reference(const Object* target) override {
    if (auto it = ids.find(target); it != ids.end()) return {{"ref", it->second}};
    externals.push_back(const_cast<Object*>(target));
    return {{"external", externals.size() - 1}};
  }
  json material(const MaterialRef& m) override {
    if (!m) return nullptr;
    std::string key = "#clone:" + std::to_string(materials.size());
    materials[key] = m;
    return key;
  }
  json prefab(const Prefab& p) override {
    if (!p) return nullptr;
    std::string key = "#clone:" + std::to_string(prefabs.size());
    prefabs[key] = p;
    return key;
  }
};

class DumpSave final : public SaveContext {
 public:
  json reference(const Object* target) override {
    if (auto* g = dynamic_cast<const GameObject*>(target)) return {{"path", g->path()}};
    if (auto* c = dynamic_cast<const Component*>(target)) {
      json j = {{"path", c->gameObject()->path()}};
      if (c->typeInfo()) j["component"] = c->typeInfo()->name;
      return j;
    }
    return nullptr;
  }
  json material(const MaterialRef& m) override { return m ? json(m->name) : json(nullptr); }
  json prefab(const Prefab& p) override { return p ? json(p->path) : json(nullptr); }
};

// One object of a copy as an entry without children: its id, header and components.
json copyEntry(const GameObject* g, CloneSave& save) {
  json j = json::object();
  j["id"] = save.ids[g];
  for (const HeaderField& f : headerFields())
    if (f.copied) j[f.name] = f.write(*g, save);
  json comps = json::array();
  for (auto& c : g->components()) {
    const TypeInfo* info = c->typeInfo();
    if (!info || !info->create) {
      Log::warning("Instantiate: " + g->path() +
                   " has a component of an unregistered type; it is not copied");
      continue;
    }
    json fields = json::object();
    for (const FieldInfo* f : info->fields()) fields[f->name] = f->write(*c, save);
    comps.push_back(
        {{"type", info->name}, {"id", save.ids[c.get()]}, {"enabled", c->enabled()}, {"fields", fields}});
  }
  j["components"] = std::move(comps);
  return j;
}

ContentLoader::Objects buildPrefabIn(Assets& assets, const PrefabAsset& prefab, const PrefabChain& chain) {
  BuildContext ctx(assets, chain.back() + ".json", chain);
  return guarded(ctx, [&] {
    ContentLoader::Objects out;
    std::shared_ptr<const json> root = prefab.root();
    build(*root, nullptr, out, ctx);
    ctx.runDeferred();
    return out;
  });
}

}  // namespace

// ---- Assets ----

Assets::Assets(std::filesystem::path root) : root_(std::move(root)) {}

namespace {
std::string readContentText(const std::filesystem::path& root, const std::string& relativePath) {
  if (!safeRelative(relativePath) || !staysInside(root, relativePath))
    throw ContentError(text::escapeControl(relativePath) + ": not a path inside the assets folder");
  std::ifstream in(root / relativePath, std::ios::binary);
  if (!in) throw ContentError((root / relativePath).string() + ": file not found");
  std::stringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}
}  // namespace

json Assets::readJson(const std::string& relativePath) const {
  return parseContent(readContentText(root_, relativePath), relativePath);
}

json parseContent(const std::string& text, const std::string& file) {
  std::string error;
  std::optional<json> doc = text::parseJson(text, error);
  if (!doc) throw ContentError(file + ": " + error);
  return std::move(*doc);
}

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

std::string Assets::prefabFile(const std::string& path) {
  // Level templates live in their own folder beside the prefabs.
  if (path.rfind("levels/", 0) == 0) return path + ".json";
  return "prefabs/" + path + ".json";
}

Prefab Assets::prefab(const std::string& path) {
  if (auto it = prefabs_.find(path); it != prefabs_.end()) return it->second;
  std::string file = prefabFile(path);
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

PrefabAsset::~PrefabAsset() {
  if (cache_ && root_) cache_->forget(*this);
}

std::shared_ptr<const json> PrefabAsset::root() const {
  if (state_ != State::Failed && !root_) {
    std::string file = Assets::prefabFile(path);
    try {
      std::string text = readContentText(assetsRoot_, file);
      json doc = parseContent(text, file);
      if (!doc.is_object() || !doc.contains("root") || !doc["root"].is_object())
        throw ContentError(file + ": a prefab file holds {\"root\": object}");
      root_ = std::make_shared<const json>(std::move(doc["root"]));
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

void PrefabAsset::noteNamedAt(const std::function<std::string()>& where) const {
  if (namedAt_.empty() && state_ == State::Unread) namedAt_ = where();
}

// The car, the HUD, the road and the props (about 80 KB of text for a level) stay, with room for the largest
// level template (52 KB) beside them.
const size_t PrefabCache::kDefaultBudget = 160 * 1024;

void PrefabCache::used(const PrefabAsset& prefab) {
  auto it = std::find(held_.begin(), held_.end(), &prefab);
  if (it != held_.end()) {
    held_.erase(it);
  } else {
    total_ += prefab.bytes_;
  }
  held_.push_back(&prefab);
  while (total_ > budget_ && held_.size() > 1) {
    const PrefabAsset* oldest = held_.front();
    held_.erase(held_.begin());
    total_ -= oldest->bytes_;
    oldest->root_.reset();
  }
}

void PrefabCache::forget(const PrefabAsset& prefab) {
  auto it = std::find(held_.begin(), held_.end(), &prefab);
  if (it == held_.end()) return;
  total_ -= prefab.bytes_;
  held_.erase(it);
}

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

// ---- ContentLoader ----

ContentLoader::Objects ContentLoader::buildScene(Assets& assets, const json& doc, const std::string& file) {
  BuildContext ctx(assets, file);
  if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
    ctx.fail("a scene file holds {\"name\": ..., \"objects\": [...]}");
  return guarded(ctx, [&] {
    Objects out;
    for (const auto& obj : doc["objects"]) build(obj, nullptr, out, ctx);
    ctx.runDeferred();
    return out;
  });
}

ContentLoader::Objects ContentLoader::buildPrefab(Assets& assets, const PrefabAsset& prefab) {
  return buildPrefabIn(assets, prefab, {prefabName(prefab.path)});
}

ContentLoader::Objects ContentLoader::clone(Assets& assets, GameObject* original) {
  // The subtree in build order, parents first, each with its parent's position in the list.
  std::vector<std::pair<const GameObject*, size_t>> order;
  std::vector<std::pair<const GameObject*, size_t>> pending{{original, 0}};
  CloneSave save;
  while (!pending.empty()) {
    auto [g, parent] = pending.back();
    pending.pop_back();
    size_t index = order.size();
    order.emplace_back(g, parent);
    save.ids[g] = "#" + std::to_string(save.ids.size());
    for (auto& c : g->components()) save.ids[c.get()] = "#" + std::to_string(save.ids.size());
    const auto& kids = g->transform().children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) pending.emplace_back((*it)->gameObject(), index);
  }
  std::vector<json> entries;
  entries.reserve(order.size());
  for (const auto& [g, parent] : order) entries.push_back(copyEntry(g, save));
  BuildContext ctx(assets, "copy of " + original->path());
  ctx.externals = save.externals;
  ctx.cloneMaterials = save.materials;
  ctx.clonePrefabs = save.prefabs;
  return guarded(ctx, [&] {
    Objects out;
    std::vector<GameObject*> built;
    built.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i)
      built.push_back(buildNode(entries[i], i == 0 ? nullptr : built[order[i].second], out, ctx));
    ctx.runDeferred();
    out.front()->setName(original->name() + "(Clone)");
    return out;
  });
}

json ContentLoader::dumpFields(const Component& component) {
  DumpSave save;
  json fields = json::object();
  if (const TypeInfo* info = component.typeInfo())
    for (const FieldInfo* f : info->fields()) fields[f->name] = f->write(component, save);
  return fields;
}

json ContentLoader::dumpHeader(const GameObject& object) {
  DumpSave save;
  json header = json::object();
  for (const HeaderField& f : headerFields()) header[f.name] = f.write(object, save);
  return header;
}

json ContentLoader::dumpMaterial(const Material& material) {
  DumpSave save;
  json out = json::object();
  for (const MaterialField& f : materialFields()) out[f.name] = f.write(material, save);
  return out;
}

}  // namespace engine
