// Deep copies of live objects and dumps of their fields, both written through the registered fields.
#include <unordered_map>

#include "platform/content/content.h"
#include "platform/content/content_internal.h"
#include "platform/content/reflect.h"
#include "platform/services/log.h"

namespace engine {

using namespace content_detail;

namespace {

// Writes references for a deep copy: inside the copied subtree by id, outside as they are.
class CloneSave final : public SaveContext {
 public:
  // Filled by clone() for the whole subtree before the first entry is written, so a reference to
  // an object later in the order still finds its id.
  std::unordered_map<const Object*, std::string> ids;
  // An object's position here is the number written in {"external": n}, which the build context
  // uses as an index; entries must not be reordered or removed.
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
    // The build context looks such keys up in its clone maps before asking the assets, so the copy
    // gets this very reference, not one loaded by name. Nothing is erased, so the map's size gives
    // a fresh key: "#clone:0", then "#clone:1".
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

// Writes references as paths and assets by name or path, for reading rather than rebuilding: the
// loader accepts no reference that carries both "path" and "component".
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
  // Relies on clone() having numbered every object and component; an id missing here would be
  // written empty, which the loader refuses.
  j["id"] = save.ids[g];
  for (const HeaderField& f : headerFields())
    if (f.copied) j[f.name] = f.write(*g, save);
  json comps = json::array();
  for (auto& c : g->components()) {
    const TypeInfo* info = c->typeInfo();
    // Without a registered type and its create function the loader could not build the component
    // again.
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

}  // namespace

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
    // The size is taken before the new key goes in, so a root with two components gets "#0", and
    // they get "#1" and "#2".
    save.ids[g] = "#" + std::to_string(save.ids.size());
    for (auto& c : g->components()) save.ids[c.get()] = "#" + std::to_string(save.ids.size());
    const auto& kids = g->transform().children();
    // The stack pops the last entry first, so pushing children in reverse keeps their sibling
    // order. A root with children A and B, where A has child A1, gives root, A, A1, B with parent
    // positions 0, 0, 1, 0.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) pending.emplace_back((*it)->gameObject(), index);
  }
  std::vector<json> entries;
  entries.reserve(order.size());
  for (const auto& [g, parent] : order) entries.push_back(copyEntry(g, save));
  BuildContext ctx(assets, "copy of " + original->path());
  // Must follow the writing of the entries, which is what fills these three tables.
  ctx.externals = save.externals;
  ctx.cloneMaterials = save.materials;
  ctx.clonePrefabs = save.prefabs;
  return guarded(ctx, [&] {
    Objects out;
    std::vector<GameObject*> built;
    built.reserve(order.size());
    // Parents come first, so built[order[i].second] already exists; the root's own position 0 is
    // ignored and it is built without a parent.
    for (size_t i = 0; i < order.size(); ++i)
      built.push_back(buildNode(entries[i], i == 0 ? nullptr : built[order[i].second], out, ctx));
    // References wait until every node is built, since a field may point at an object further down
    // the list.
    ctx.runDeferred();
    out.front()->setName(original->name() + "(Clone)");
    return out;
  });
}

// A component of an unregistered type gives an empty object.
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
  // Unlike a copy, a dump also writes the fields marked as not copied.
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
