#pragma once
// What the content builder, the copy and dump, the guarded reader and the assets share: the context a load
// reads through, the fields every object and material file holds, and the reader's path checks.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/content/reflect.h"

namespace engine::content_detail {

using nlohmann::json;
using PrefabChain = std::vector<std::string>;

// A prefab as the refusal messages name it: its file without the extension.
std::string prefabName(const std::string& path);

// A name as content and scripts give it: relative, no "..", no backslash, no NUL or other control byte.
bool safeRelative(const std::string& p);
// A file's text, refused when its name leaves the assets folder, by "..", a link or otherwise.
std::string readContentText(const std::filesystem::path& root, const std::string& relativePath);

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
const std::vector<HeaderField>& headerFields();
bool isHeaderKey(const std::string& key);

using MaterialField = FieldOf<Material>;
// The keys of a material file.
const std::vector<MaterialField>& materialFields();

// Builds one object entry without its children; returns the object its "children" go under.
GameObject* buildNode(const json& obj, GameObject* parent, ContentLoader::Objects& out, BuildContext& ctx);
ContentLoader::Objects buildPrefabIn(Assets& assets, const PrefabAsset& prefab, const PrefabChain& chain);

}  // namespace engine::content_detail
