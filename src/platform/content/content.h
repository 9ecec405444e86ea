#pragma once
// Content files: scenes, prefabs and materials as JSON under assets/.
//
// Scene file:  {"name": "Splash", "objects": [object, ...]}
// Prefab file: {"root": object}
// Object:      {"id": "pct", "name": "Percent", "tag": "Untagged", "active": true, "static": false,
//               "position": [x,y,z], "rotation": [ex,ey,ez], "scale": [x,y,z],
//               "components": [{"type": "Text", "id": "pctText", "enabled": true, "fields": {...}}],
//               "children": [object, ...]}
//              or a prefab instance: {"prefab": "hud/level_hud", "name": ..., "position": ..., "active": ...,
//               "overrides": {"ComponentType": {"field": value}}}, or for children of the prefab
//               "overrides": [{"path": "Panel/button", "component": "Button", "fields": {...}}]
// References:  {"ref": "id"} (object or component id in the same file) or {"path": "Root/Child"};
//              a component field given an object takes that object's first component of the field's type.
// Material:    assets/materials/NAME.json {"shader": "standard", "color": [r,g,b,a],
//               "colors": {"_CandyColor": [r,g,b,a]}, "mainTexture": "checker", "tiling": [x,y]}
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/content/assets.h"
#include "platform/content/registry.h"
#include "platform/core/game_object.h"

namespace engine {

class PrefabCache;

// A prefab named by content. Its file is read and parsed the first time its objects are needed (when it is
// instantiated, or anything else reads its root), so a scene naming hundreds of prefabs reads none of them
// until one is used. The parsed file stays in its assets' PrefabCache for the next use while that has room;
// one dropped from it is read again when next needed. A file that cannot be read fails every use the same
// way, read once. Content is loaded on the main thread only, so reading takes no lock.
class PrefabAsset {
 public:
  PrefabAsset(std::filesystem::path assetsRoot, std::string path,
              std::shared_ptr<PrefabCache> cache = nullptr)
      : path(std::move(path)), assetsRoot_(std::move(assetsRoot)), cache_(std::move(cache)) {}
  ~PrefabAsset();
  PrefabAsset(const PrefabAsset&) = delete;
  PrefabAsset& operator=(const PrefabAsset&) = delete;

  const std::string path;  // "cars/car0"

  // The file's root object, shared so that the cache may drop it while a build still uses it. Throws
  // ContentError naming the file, and where content first named the prefab, when the file is missing or is
  // not {"root": object}.
  std::shared_ptr<const nlohmann::json> root() const;
  // Whether the file has been read yet, whether or not it could be.
  bool isRead() const { return state_ != State::Unread; }
  // Whether its parsed file is held now.
  bool isHeld() const { return root_ != nullptr; }
  // Where content first named the prefab ("scenes/level.json: GameDesign: Game_Design.CurrentLevel"), for
  // the error of a file that cannot be read; the first place given stays.
  void noteNamedAt(const std::function<std::string()>& where) const;

 private:
  friend class PrefabCache;
  enum class State { Unread, Read, Failed };
  std::filesystem::path assetsRoot_;
  std::shared_ptr<PrefabCache> cache_;
  mutable State state_ = State::Unread;
  mutable std::shared_ptr<const nlohmann::json> root_;
  mutable size_t bytes_ = 0;  // the file's size
  mutable std::string error_;
  mutable std::string namedAt_;
};

// The parsed prefab files held for their next use, up to a budget of file text (parsed, a file takes several
// times its size); past it the least recently used are dropped. A level template is used once per level, so
// holding every file read would keep every level played in memory.
class PrefabCache {
 public:
  static const size_t kDefaultBudget;
  explicit PrefabCache(size_t budget = kDefaultBudget) : budget_(budget) {}

  // `prefab` holds its parsed file: it becomes the most recently used, and the least recently used others
  // are dropped while the total is over the budget (the one just used stays, however large).
  void used(const PrefabAsset& prefab);
  void forget(const PrefabAsset& prefab);
  size_t heldBytes() const { return total_; }

 private:
  std::vector<const PrefabAsset*> held_;  // the least recently used first
  size_t budget_;
  size_t total_ = 0;
};

class Assets {
 public:
  explicit Assets(std::filesystem::path root);
  const std::filesystem::path& root() const { return root_; }

  // Each throws ContentError naming the file when it is missing or malformed.
  nlohmann::json readJson(const std::string& relativePath) const;
  MaterialRef material(const std::string& name);
  // "cars/car0" names prefabs/cars/car0.json, "levels/level01" levels/level01.json; the file is read when
  // the prefab is first used (see PrefabAsset). A path that leaves the assets folder is refused at once.
  Prefab prefab(const std::string& path);
  static std::string prefabFile(const std::string& path);
  // Every prefab named so far, by path, read or not: a content check reads each of them.
  std::vector<Prefab> namedPrefabs() const;
  AudioClipRef clip(const std::string& name);
  SpriteRef sprite(const std::string& name);

  // Finds the assets folder: the flag if given, else "assets" beside the executable, else the working
  // folder's.
  static std::filesystem::path locate(const std::filesystem::path& executable,
                                      const std::optional<std::filesystem::path>& flag);

 private:
  std::filesystem::path root_;
  std::map<std::string, MaterialRef> materials_;
  std::map<std::string, Prefab> prefabs_;
  std::shared_ptr<PrefabCache> prefabCache_ = std::make_shared<PrefabCache>();
  std::map<std::string, AudioClipRef> clips_;
  std::map<std::string, SpriteRef> sprites_;
};

class ContentLoader {
 public:
  // Each builds detached objects (no lifecycle calls yet), every object of the batch with parents before
  // children; Engine::adopt brings them to life. A prefab or a clone has its root first. Throw ContentError.
  using Objects = std::vector<std::unique_ptr<GameObject>>;
  static Objects buildScene(Assets& assets, const nlohmann::json& doc, const std::string& file);
  static Objects buildPrefab(Assets& assets, const PrefabAsset& prefab);
  // Deep copy of a live object through its registered fields.
  static Objects clone(Assets& assets, GameObject* original);

  // A component's registered fields with their current values; references as {"path": ...}.
  static nlohmann::json dumpFields(const Component& component);
  // An object's name, tag, flags and local pose, as content writes them.
  static nlohmann::json dumpHeader(const GameObject& object);
  static nlohmann::json dumpMaterial(const Material& material);
};

// Parses a content file's text; malformed, out-of-range or too deeply nested JSON is a ContentError.
nlohmann::json parseContent(const std::string& text, const std::string& file);

}  // namespace engine
