#pragma once
// The component registry: every component type's name, fields and bindable methods, declared next to the
// component (see reflect.h). Content loading, prefab instantiation, field dumps and button bindings use it.
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <variant>
#include <vector>

#include "platform/content/assets.h"
#include "platform/core/object.h"
#include "platform/core/owned.h"

namespace engine {

class Component;
class GameObject;

// A content file that cannot be loaded; the message names the file, the object path and the field.
class ContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the loader offers to field readers.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  // Resolves a reference ({"ref": id} or {"path": "a/b"}) once every object of the file exists.
  virtual void deferReference(const nlohmann::json& ref, std::function<void(Object*)> apply) = 0;
  virtual MaterialRef material(const std::string& name) = 0;
  virtual Prefab prefab(const std::string& path) = 0;
  virtual AudioClipRef clip(const std::string& name) = 0;
  virtual SpriteRef sprite(const std::string& name) = 0;
  // Throws ContentError naming the file, the object path and the field being read.
  [[noreturn]] virtual void fail(const std::string& problem) = 0;
};

// What field writers use for references and assets.
class SaveContext {
 public:
  virtual ~SaveContext() = default;
  virtual nlohmann::json reference(const Object* target) = 0;
  virtual nlohmann::json material(const MaterialRef& m) = 0;
  virtual nlohmann::json prefab(const Prefab& p) = 0;
};

// A named value of a component, an object header or a material, read from and written to content.
template <class Owner>
struct FieldOf {
  std::string name;
  std::string kind;  // shown in error messages: "boolean", "number", "list of object references", ...
  std::function<void(Owner&, const nlohmann::json&, LoadContext&)> read;
  std::function<nlohmann::json(const Owner&, SaveContext&)> write;
  bool copied = true;  // false when another field of the table carries the same value for copies
};
using FieldInfo = FieldOf<Component>;

enum class ArgKind { None, Bool, Int, Float, String, Object };
using BindValue = std::variant<std::monostate, bool, int, float, std::string, Ref<GameObject>>;

struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const BindValue&)> invoke;
};

// The per-frame handlers a component type has its own body for; the frame visits only those components.
enum TickHandler : unsigned { kTicksFixedUpdate = 1, kTicksUpdate = 2, kTicksLateUpdate = 4, kTicksAll = 7 };

struct TypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::type_index baseType = typeid(void);  // a registered base whose fields and methods are inherited
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> ownFields;
  std::vector<MethodInfo> ownMethods;
  unsigned ticks = kTicksAll;  // TickHandler bits; every one unless the type is known to leave some out

  // Own and inherited members, base first.
  std::vector<const FieldInfo*> fields() const;
  const FieldInfo* field(const std::string& name) const;
  const MethodInfo* method(const std::string& name) const;
  const TypeInfo* base() const;
  bool isA(const std::string& typeName) const;
};

class Registry {
 public:
  static Registry& instance();
  // Throws std::logic_error when the name is taken: two types under one name are a programming error.
  TypeInfo& add(TypeInfo info);
  const TypeInfo* find(const std::string& name) const;
  const TypeInfo* find(std::type_index type) const;
  std::vector<const TypeInfo*> all() const;

 private:
  std::vector<std::unique_ptr<TypeInfo>> types_;
};

// The first component of `object` whose registered type is `typeName` or derives from it.
Component* findComponent(const GameObject& object, const std::string& typeName);

// A list of method bindings from content, plus listeners added in code; `Invoke` calls them in order.
class Event {
 public:
  struct Binding {
    Ref<Component> target;
    const MethodInfo* method = nullptr;
    BindValue argument;
  };
  using Listener = std::pair<int, Owned<void()>>;
  void Invoke() const;
  // What Invoke does with one binding: calls its method on its target, or warns when the target is gone.
  static void call(const Binding& b);
  // `fn` runs while `owner` lives; listeners whose owner is gone are skipped and dropped. Returns an id for
  // RemoveListener.
  int AddListener(Owner owner, std::function<void()> fn);
  void RemoveListener(int id);
  void RemoveAllListeners() { listeners_.clear(); }
  std::vector<Binding>& bindings() { return bindings_; }
  const std::vector<Binding>& bindings() const { return bindings_; }
  const std::vector<Listener>& listeners() const { return listeners_; }
  size_t listenerCount() const { return listeners_.size(); }

 private:
  std::vector<Binding> bindings_;
  std::vector<Listener> listeners_;
  int nextId_ = 1;
};

}  // namespace engine
