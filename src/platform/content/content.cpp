#include "platform/content/content.h"

#include <deque>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/services/log.h"
#include "platform/content/reflect.h"

namespace engine {

using nlohmann::json;

namespace {

bool safeRelative(const std::string& p) {
  if (p.empty() || p.front() == '/' || p.find('\\') != std::string::npos) return false;
  std::filesystem::path path(p);
  for (const auto& part : path)
    if (part == "..") return false;
  return true;
}

class BuildContext final : public LoadContext {
 public:
  BuildContext(Assets& assets, std::string file) : assets_(assets), file_(std::move(file)) {}

  void deferReference(const json& ref, std::function<void(Object*)> apply) override {
    deferred_.push_back({ref, std::move(apply), where_});
  }
  MaterialRef material(const std::string& name) override {
    if (auto it = cloneMaterials.find(name); it != cloneMaterials.end()) return it->second;
    try {
      return assets_.material(name);
    } catch (const ContentError& e) {
      fail(e.what());
    }
  }
  Prefab prefab(const std::string& path) override {
    if (auto it = clonePrefabs.find(path); it != clonePrefabs.end()) return it->second;
    try {
      return assets_.prefab(path);
    } catch (const ContentError& e) {
      fail(e.what());
    }
  }
  AudioClipRef clip(const std::string& name) override { return assets_.clip(name); }
  SpriteRef sprite(const std::string& name) override { return assets_.sprite(name); }
  [[noreturn]] void fail(const std::string& problem) override {
    throw ContentError(file_ + (where_.empty() ? "" : ": " + where_) + ": " + problem);
  }

  void setWhere(std::string w) { where_ = std::move(w); }
  const std::string& where() const { return where_; }

  void addId(const std::string& id, Object* o) {
    if (id.empty()) fail("an id must not be empty");
    if (!ids_.emplace(id, o).second) fail("the id \"" + id + "\" is used twice");
  }

  void runDeferred() {
    while (!deferred_.empty()) {
      Deferred d = std::move(deferred_.front());
      deferred_.pop_front();
      where_ = d.where;
      d.apply(resolve(d.ref));
    }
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
    std::string where;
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
      size_t i = ref["external"].get<size_t>();
      if (i < externals.size()) return externals[i];
    }
    fail("a reference is {\"ref\": id} or {\"path\": \"Root/Child\"}, found " + ref.dump());
  }

  Assets& assets_;
  std::string file_;
  std::string where_;
  std::map<std::string, Object*> ids_;
  std::deque<Deferred> deferred_;
};

const std::set<std::string> kObjectKeys = {"id",         "name",     "tag",      "active",    "static",
                                           "layer",      "position", "rotation", "rotationQ", "scale",
                                           "components", "children", "prefab",   "overrides"};

const std::set<std::string> kPrefabInstanceKeys = {"id",     "name",   "tag",       "active",
                                                   "static", "layer",  "position",  "rotation",
                                                   "scale",  "prefab", "overrides", "children"};

std::string objectLabel(const GameObject* g) {
  return g->path();
}

// The id, flags and local pose shared by plain objects and prefab instances.
void applyTransformAndFlags(const json& obj, GameObject* g, BuildContext& ctx) {
  ctx.setWhere(objectLabel(g));
  if (obj.contains("id")) {
    if (!obj["id"].is_string()) ctx.fail("\"id\" must be a text");
    ctx.addId(obj["id"].get<std::string>(), g);
  }
  if (obj.contains("tag")) {
    if (!obj["tag"].is_string()) ctx.fail("\"tag\" must be a text");
    g->setTag(obj["tag"].get<std::string>());
  }
  if (obj.contains("active")) {
    bool a = true;
    FieldCodec<bool>::read(obj["active"], a, ctx);
    g->SetActive(a);
  }
  if (obj.contains("static")) FieldCodec<bool>::read(obj["static"], g->isStatic, ctx);
  if (obj.contains("layer")) FieldCodec<int>::read(obj["layer"], g->layer, ctx);
  Transform& t = g->transform();
  if (obj.contains("position")) {
    Vector3 p;
    FieldCodec<Vector3>::read(obj["position"], p, ctx);
    t.setLocalPosition(p);
  }
  if (obj.contains("rotation")) {
    Quaternion q;
    FieldCodec<Quaternion>::read(obj["rotation"], q, ctx);
    t.setLocalRotation(q);
  }
  if (obj.contains("rotationQ")) {
    const json& q = obj["rotationQ"];
    if (!q.is_array() || q.size() != 4) ctx.fail("\"rotationQ\" must be [x, y, z, w]");
    t.setLocalRotation(Quaternion(detail::readNumber(q[0], ctx), detail::readNumber(q[1], ctx),
                                  detail::readNumber(q[2], ctx), detail::readNumber(q[3], ctx))
                           .normalized());
  }
  if (obj.contains("scale")) {
    Vector3 s;
    FieldCodec<Vector3>::read(obj["scale"], s, ctx);
    t.setLocalScale(s);
  }
}

void readFields(Component& c, const TypeInfo& info, const json& fields, BuildContext& ctx,
                const std::string& label) {
  if (!fields.is_object()) ctx.fail("\"fields\" of " + info.name + " must be an object");
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    ctx.setWhere(label + ": " + info.name + "." + it.key());
    const FieldInfo* f = info.field(it.key());
    if (!f) ctx.fail("the component type " + info.name + " has no field \"" + it.key() + "\"");
    f->read(c, it.value(), ctx);
  }
}

void build(const json& obj, GameObject* parent, ContentLoader::Objects& out, BuildContext& ctx);

void buildPrefabInstance(const json& obj, GameObject* parent, ContentLoader::Objects& out,
                         BuildContext& ctx) {
  if (!obj["prefab"].is_string()) ctx.fail("\"prefab\" must be a prefab path");
  Prefab prefab = ctx.prefab(obj["prefab"].get<std::string>());
  auto objects = ContentLoader::buildPrefab(ctx.assets(), *prefab);
  GameObject* root = objects.front().get();
  if (parent)
    root->transform().SetParent(&parent->transform(), false);
  else
    ctx.roots.push_back(root);
  for (auto it = obj.begin(); it != obj.end(); ++it)
    if (!kPrefabInstanceKeys.count(it.key()))
      ctx.fail("unknown key \"" + it.key() + "\" on a prefab instance");
  if (obj.contains("name")) {
    if (!obj["name"].is_string()) ctx.fail("\"name\" must be a text");
    root->setName(obj["name"].get<std::string>());
  }
  applyTransformAndFlags(obj, root, ctx);
  if (obj.contains("overrides")) {
    // {"Type": {fields}} for the root, or [{"path": "Child/Grandchild", "component": "Type", "fields":
    // {...}}].
    auto apply = [&](GameObject* target, const std::string& type, const json& fields) {
      Component* c = nullptr;
      for (auto& comp : target->components())
        if (!c && comp->typeInfo() && comp->typeInfo()->isA(type)) c = comp.get();
      ctx.setWhere(objectLabel(target));
      if (!c) ctx.fail("the prefab has no component " + type + " here to override");
      readFields(*c, *c->typeInfo(), fields, ctx, objectLabel(target));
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
  if (obj.contains("children")) {
    if (!obj["children"].is_array()) ctx.fail("\"children\" must be a list");
    for (const auto& child : obj["children"]) build(child, root, out, ctx);
  }
}

void build(const json& obj, GameObject* parent, ContentLoader::Objects& out, BuildContext& ctx) {
  if (!obj.is_object()) ctx.fail("an object entry must be a JSON object");
  if (obj.contains("prefab")) {
    buildPrefabInstance(obj, parent, out, ctx);
    return;
  }
  std::string name = "GameObject";
  if (obj.contains("name")) {
    if (!obj["name"].is_string()) ctx.fail("\"name\" must be a text");
    name = obj["name"].get<std::string>();
  }
  auto owned = std::make_unique<GameObject>(name);
  GameObject* g = owned.get();
  if (parent)
    g->transform().SetParent(&parent->transform(), false);
  else
    ctx.roots.push_back(g);
  out.push_back(std::move(owned));
  const std::string label = objectLabel(g);
  ctx.setWhere(label);
  for (auto it = obj.begin(); it != obj.end(); ++it)
    if (!kObjectKeys.count(it.key())) ctx.fail("unknown key \"" + it.key() + "\" on an object");
  applyTransformAndFlags(obj, g, ctx);

  if (obj.contains("components")) {
    const json& comps = obj["components"];
    if (!comps.is_array()) ctx.fail("\"components\" must be a list");
    for (const auto& cj : comps) {
      ctx.setWhere(label);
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
      if (cj.contains("fields")) readFields(*c, *info, cj["fields"], ctx, label);
    }
  }
  if (obj.contains("children")) {
    ctx.setWhere(label);
    if (!obj["children"].is_array()) ctx.fail("\"children\" must be a list");
    for (const auto& child : obj["children"]) build(child, g, out, ctx);
  }
}

// Writes references for a deep copy: inside the copied subtree by id, outside as they are.
class CloneSave final : public SaveContext {
 public:
  std::map<const Object*, std::string> ids;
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

json serialize(GameObject* g, CloneSave& save) {
  Transform& t = g->transform();
  Quaternion q = t.localRotation();
  json j = {{"id", save.ids[g]},
            {"name", g->name()},
            {"tag", g->tag()},
            {"active", g->activeSelf()},
            {"static", g->isStatic},
            {"layer", g->layer},
            {"position", {t.localPosition().x, t.localPosition().y, t.localPosition().z}},
            {"rotationQ", {q.x, q.y, q.z, q.w}},
            {"scale", {t.localScale().x, t.localScale().y, t.localScale().z}}};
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
  j["components"] = comps;
  json kids = json::array();
  for (Transform* child : t.children()) kids.push_back(serialize(child->gameObject(), save));
  j["children"] = kids;
  return j;
}

void assignIds(GameObject* g, CloneSave& save) {
  save.ids[g] = "#" + std::to_string(save.ids.size());
  for (auto& c : g->components()) save.ids[c.get()] = "#" + std::to_string(save.ids.size());
  for (Transform* child : g->transform().children()) assignIds(child->gameObject(), save);
}

}  // namespace

// ---- Assets ----

Assets::Assets(std::filesystem::path root) : root_(std::move(root)) {}

json Assets::readJson(const std::string& relativePath) const {
  if (!safeRelative(relativePath)) throw ContentError(relativePath + ": not a path inside the assets folder");
  std::ifstream in(root_ / relativePath, std::ios::binary);
  if (!in) throw ContentError((root_ / relativePath).string() + ": file not found");
  std::stringstream text;
  text << in.rdbuf();
  try {
    return json::parse(text.str());
  } catch (const json::parse_error& e) {
    throw ContentError(relativePath + ": not valid JSON: " + e.what());
  }
}

MaterialRef Assets::material(const std::string& name) {
  if (auto it = materials_.find(name); it != materials_.end()) return it->second;
  std::string file = "materials/" + name + ".json";
  json doc = readJson(file);
  auto fail = [&](const std::string& problem) -> void { throw ContentError(file + ": " + problem); };
  if (!doc.is_object()) fail("a material file holds a JSON object");
  auto m = std::make_shared<Material>();
  m->name = name;
  auto color = [&](const json& j, const std::string& what) {
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) fail(what + " must be [r, g, b] or [r, g, b, a]");
    for (const auto& x : j)
      if (!x.is_number()) fail(what + " must hold numbers");
    return Color(j[0].get<float>(), j[1].get<float>(), j[2].get<float>(),
                 j.size() == 4 ? j[3].get<float>() : 1.0f);
  };
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const std::string& k = it.key();
    const json& v = it.value();
    if (k == "shader") {
      if (!v.is_string()) fail("\"shader\" must be a text");
      m->shader = v.get<std::string>();
    } else if (k == "color") {
      m->setColor(color(v, "\"color\""));
    } else if (k == "colors") {
      if (!v.is_object()) fail("\"colors\" must map property names to colours");
      for (auto c = v.begin(); c != v.end(); ++c) m->SetColor(c.key(), color(c.value(), c.key()));
    } else if (k == "mainTexture") {
      if (!v.is_string()) fail("\"mainTexture\" must be a text");
      m->mainTexture = v.get<std::string>();
    } else if (k == "tiling") {
      if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        fail("\"tiling\" must be [x, y]");
      m->mainTextureScale = {v[0].get<float>(), v[1].get<float>()};
    } else if (k == "metallic" || k == "smoothness") {
      if (!v.is_number()) fail("\"" + k + "\" must be a number");
      (k == "metallic" ? m->metallic : m->smoothness) = v.get<float>();
    } else {
      fail("unknown key \"" + k + "\"");
    }
  }
  materials_[name] = m;
  return m;
}

Prefab Assets::prefab(const std::string& path) {
  if (auto it = prefabs_.find(path); it != prefabs_.end()) return it->second;
  std::string file = "prefabs/" + path + ".json";
  json doc = readJson(file);
  if (!doc.is_object() || !doc.contains("root") || !doc["root"].is_object())
    throw ContentError(file + ": a prefab file holds {\"root\": object}");
  auto p = std::make_shared<PrefabAsset>();
  p->path = path;
  p->root = std::move(doc["root"]);
  prefabs_[path] = p;
  return p;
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
  Objects out;
  for (const auto& obj : doc["objects"]) build(obj, nullptr, out, ctx);
  ctx.runDeferred();
  return out;
}

ContentLoader::Objects ContentLoader::buildPrefab(Assets& assets, const PrefabAsset& prefab) {
  BuildContext ctx(assets, "prefabs/" + prefab.path + ".json");
  Objects out;
  build(prefab.root, nullptr, out, ctx);
  ctx.runDeferred();
  return out;
}

ContentLoader::Objects ContentLoader::clone(Assets& assets, GameObject* original) {
  CloneSave save;
  assignIds(original, save);
  json doc = serialize(original, save);
  BuildContext ctx(assets, "copy of " + original->path());
  ctx.externals = save.externals;
  ctx.cloneMaterials = save.materials;
  ctx.clonePrefabs = save.prefabs;
  Objects out;
  build(doc, nullptr, out, ctx);
  ctx.runDeferred();
  out.front()->setName(original->name() + "(Clone)");
  return out;
}

json ContentLoader::dumpFields(const Component& component) {
  DumpSave save;
  json fields = json::object();
  if (const TypeInfo* info = component.typeInfo())
    for (const FieldInfo* f : info->fields()) fields[f->name] = f->write(component, save);
  return fields;
}

}  // namespace engine
