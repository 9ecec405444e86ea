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

// A prefab named by content. Its file is read and parsed the first time its objects are needed (when it is
// instantiated, or anything else reads its root), so a scene naming hundreds of prefabs reads none of them
// until one is used. A file that cannot be read fails every use the same way, read once. Content is loaded
// on the main thread only, so the first read takes no lock.
class PrefabAsset {
 public:
  PrefabAsset(std::filesystem::path assetsRoot, std::string path)
      : path(std::move(path)), assetsRoot_(std::move(assetsRoot)) {}

  const std::string path;  // "cars/car0"

  // The file's root object. Throws ContentError naming the file, and where content first named the prefab,
  // when the file is missing or is not {"root": object}.
  const nlohmann::json& root() const;
  // Whether the file has been read yet, whether or not it could be.
  bool isRead() const { return state_ != State::Unread; }
  // Where content first named the prefab ("scenes/level.json: GameDesign: Game_Design.CurrentLevel"), for
  // the error of a file that cannot be read; the first place given stays.
  void noteNamedAt(const std::function<std::string()>& where) const;

 private:
  enum class State { Unread, Read, Failed };
  std::filesystem::path assetsRoot_;
  mutable State state_ = State::Unread;
  mutable nlohmann::json root_;
  mutable std::string error_;
  mutable std::string namedAt_;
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
