// Objects built from content entries: plain objects, prefab instances with their overrides, whole scenes.
#include "platform/content/content.h"
#include "platform/content/content_internal.h"
#include "platform/content/reflect.h"

namespace engine {

namespace content_detail {

// Drops the five characters of ".json": "cars/car0" becomes "prefabs/cars/car0". buildPrefabIn
// adds the extension back to name the file in messages.
std::string prefabName(const std::string& path) {
  std::string file = Assets::prefabFile(path);
  return file.substr(0, file.size() - 5);
}

namespace {

// Touches only the keys present, so the same code serves new components and overrides: fields not
// listed keep their value. The position is set before each lookup so that errors name the
// component and field, then reset to the object.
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
  // Walks the table rather than the JSON, so the order is fixed. The id is registered at index 1,
  // once the name at index 0 is in place, which lets a complaint about the id show the object's
  // real name.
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

// An object without a parent is recorded as a root of the file being built.
void attach(GameObject* g, GameObject* parent, BuildContext& ctx) {
  if (parent)
    g->transform().SetParent(&parent->transform(), false);
  else
    ctx.roots.push_back(g);
}

// The prefab is built completely in a context of its own, deferred work included, before this
// entry's header and overrides are applied, so the values given here win over the prefab's.
GameObject* buildPrefabInstance(const json& obj, GameObject* parent, ContentLoader::Objects& out,
                                BuildContext& ctx) {
  if (!obj["prefab"].is_string()) ctx.fail("\"prefab\" must be a prefab path");
  std::string path = obj["prefab"].get<std::string>();
  PrefabChain chain = ctx.enterPrefab(path);
  Prefab prefab = ctx.instancePrefab(path);
  auto objects = buildPrefabIn(ctx.assets(), *prefab, chain);
  // build adds parents before children and either adds the top object or throws, so the first
  // object exists and is the root.
  GameObject* root = objects.front().get();
  attach(root, parent, ctx);
  readHeader(obj, root, ctx);
  // "children" is allowed although not handled here: build adds those entries under the instance's
  // root afterwards.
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
        // An entry without "path" overrides the root itself; a path such as "Panel/button" is
        // looked up from the root, so it leaves out the root's own name.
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
  // Moving the owners leaves the objects where they are, so root stays valid, and appending in
  // order keeps parents before children.
  for (auto& o : objects) out.push_back(std::move(o));
  return root;
}

}  // namespace

// Builds one entry without its children, which build handles. Until the object exists, messages
// name the parent instead.
GameObject* buildNode(const json& obj, GameObject* parent, ContentLoader::Objects& out, BuildContext& ctx) {
  ctx.setWhere(parent);
  if (!obj.is_object()) ctx.fail("an object entry must be a JSON object");
  if (obj.contains("prefab")) return buildPrefabInstance(obj, parent, out, ctx);
  auto owned = std::make_unique<GameObject>("GameObject");
  GameObject* g = owned.get();
  attach(g, parent, ctx);
  // Handed to out before anything is read, so out owns the object if a later step throws; g stays
  // valid as the vector grows.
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
      // A type registered without a create function cannot be built from content and is reported
      // as unknown as well.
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

namespace {

// Builds an object entry and everything under it, parents before children, without recursion.
void build(const json& top, GameObject* parent, ContentLoader::Objects& out, BuildContext& ctx) {
  // The stack holds pointers into the JSON, which must outlive the loop. Children are pushed in
  // reverse so they come off in file order, each with its whole subtree first: for children A and
  // B, where A contains C, the order is parent, A, C, B.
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

}  // namespace

// Each prefab file gets its own context, named after the last link of the chain.
ContentLoader::Objects buildPrefabIn(Assets& assets, const PrefabAsset& prefab, const PrefabChain& chain) {
  BuildContext ctx(assets, chain.back() + ".json", chain);
  return guarded(ctx, [&] {
    ContentLoader::Objects out;
    // Keeping this pointer matters: building a nested prefab can make the cache drop this file's
    // JSON while build still points into it.
    std::shared_ptr<const json> root = prefab.root();
    build(*root, nullptr, out, ctx);
    // Runs after the whole tree is built, so deferred work can reach objects that appear later in
    // the file.
    ctx.runDeferred();
    return out;
  });
}

}  // namespace content_detail

using namespace content_detail;

// All top-level entries share one context, and deferred work waits until the last of them is
// built, so it can span the whole scene. An empty "objects" list gives an empty result.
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

// Starts a chain with the prefab's own name as its first link; nested instances extend it through
// enterPrefab.
ContentLoader::Objects ContentLoader::buildPrefab(Assets& assets, const PrefabAsset& prefab) {
  return buildPrefabIn(assets, prefab, {prefabName(prefab.path)});
}

}  // namespace engine
