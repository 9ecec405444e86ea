/*
 * Keeps the registered component types, answers lookups by name, C++ type and base type, and uses
 * them to tie content to live objects. JSON for an Event is read in two stages: its shape is
 * checked at once, then a deferred callback per binding stores the component, the method entry and
 * the converted argument. Invoking the event runs those bindings first and the code listeners
 * second. Bindings keep plain pointers into the type entries, so registration must be finished
 * before content is loaded.
 */
#include "platform/content/registry.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/content/reflect.h"
#include "platform/core/game_object.h"
#include "platform/core/scratch_list.h"
#include "platform/services/log.h"

namespace engine {

// A function-local static is built on first use, so registrations work whatever order the source
// files' static objects are initialised in.
Registry& Registry::instance() {
  static Registry registry;
  return registry;
}

TypeInfo& Registry::add(TypeInfo info) {
  for (auto& t : types_)
    if (t->name == info.name)
      throw std::logic_error("the component type name \"" + info.name + "\" is registered twice");
  // Each entry has its own heap allocation, so the returned reference and the pointers from find
  // stay valid as the vector grows.
  types_.push_back(std::make_unique<TypeInfo>(std::move(info)));
  return *types_.back();
}

const TypeInfo* Registry::find(const std::string& name) const {
  for (auto& t : types_)
    if (t->name == name) return t.get();
  return nullptr;
}

const TypeInfo* Registry::find(std::type_index type) const {
  for (auto& t : types_)
    if (t->type == type) return t.get();
  return nullptr;
}

std::vector<const TypeInfo*> Registry::all() const {
  std::vector<const TypeInfo*> out;
  for (auto& t : types_) out.push_back(t.get());
  return out;
}

Component* findComponent(const GameObject& object, const std::string& typeName) {
  // A derived component answers for its base, so "Text" also finds a StatusText derived from it.
  // The first match in component order wins, and unregistered components are passed over.
  for (auto& c : object.components())
    if (c->typeInfo() && c->typeInfo()->isA(typeName)) return c.get();
  return nullptr;
}

const TypeInfo* findTypeInfo(std::type_index type) {
  return Registry::instance().find(type);
}

const TypeInfo* TypeInfo::base() const {
  if (baseType == std::type_index(typeid(void))) return nullptr;
  // Looked up on each call and not at registration, when the base may not have been added yet. An
  // unregistered base gives null, as if there were none.
  return Registry::instance().find(baseType);
}

std::vector<const FieldInfo*> TypeInfo::fields() const {
  std::vector<const FieldInfo*> out;
  // Base fields come first, from the top of the chain down. A name declared again by a derived
  // type is listed twice here, while field() returns the derived one.
  if (const TypeInfo* b = base()) out = b->fields();
  for (const auto& f : ownFields) out.push_back(&f);
  return out;
}

const FieldInfo* TypeInfo::field(const std::string& n) const {
  for (const auto& f : ownFields)
    if (f.name == n) return &f;
  if (const TypeInfo* b = base()) return b->field(n);
  return nullptr;
}

const MethodInfo* TypeInfo::method(const std::string& n) const {
  for (const auto& m : ownMethods)
    if (m.name == n) return &m;
  if (const TypeInfo* b = base()) return b->method(n);
  return nullptr;
}

bool TypeInfo::isA(const std::string& typeName) const {
  for (const TypeInfo* t = this; t; t = t->base())
    if (t->name == typeName) return true;
  return false;
}

void Event::call(const Binding& b) {
  Component* target = b.target.get();
  if (!target || !b.method) {
    Log::warning("A button binding points at a destroyed object; skipped");
    return;
  }
  b.method->invoke(*target, b.argument);
}

void Event::Invoke() const {
  // Copies: a binding may change this event (a button that rebinds itself).
  {
    ScratchList<Binding> bindings(bindings_);
    for (const auto& b : bindings) call(b);
  }
  // Copied after the bindings have run, so a listener added by a binding is called in this same
  // Invoke, while one added by a listener waits for the next.
  ScratchList<Listener> listeners(listeners_);
  for (auto& [id, fn] : listeners) fn();
}

int Event::AddListener(Owner owner, std::function<void()> fn) {
  std::erase_if(listeners_, [](const auto& l) { return !l.second.live(); });
  listeners_.emplace_back(nextId_, Owned<void()>(std::move(owner), std::move(fn)));
  return nextId_++;
}

void Event::RemoveListener(int id) {
  std::erase_if(listeners_, [id](auto& l) { return l.first == id; });
}

namespace detail {

Object* resolveAs(Object* target, std::type_index wanted, bool wantGameObject) {
  if (!target) return nullptr;
  auto* go = dynamic_cast<GameObject*>(target);
  auto* comp = dynamic_cast<Component*>(target);
  if (wantGameObject) return go ? static_cast<Object*>(go) : (comp ? comp->gameObject() : nullptr);
  const TypeInfo* info = Registry::instance().find(wanted);
  if (!info) {
    // An unregistered type is matched by its exact class.
    GameObject* owner = go ? go : (comp ? comp->gameObject() : nullptr);
    if (comp) {
      // typeid on a reference to a polymorphic object gives its actual class, so a subclass of the
      // wanted type does not match on this path.
      const Component& self = *comp;
      if (std::type_index(typeid(self)) == wanted) return comp;
    }
    if (owner)
      for (auto& c : owner->components())
        if (const Component& other = *c; std::type_index(typeid(other)) == wanted) return c.get();
    return nullptr;
  }
  // The named component is tried before its siblings, so with two of one type on an object the
  // reference keeps to the one it names.
  if (comp && comp->typeInfo() && comp->typeInfo()->isA(info->name)) return comp;
  GameObject* owner = go ? go : (comp ? comp->gameObject() : nullptr);
  return owner ? findComponent(*owner, info->name) : nullptr;
}

std::string kindOfJson(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "a boolean";
    case nlohmann::json::value_t::string:
      return "a text";
    case nlohmann::json::value_t::array:
      return "a list";
    case nlohmann::json::value_t::object:
      return "an object";
    case nlohmann::json::value_t::number_float:
      return "a number";
    default:
      return "a whole number";
  }
}

double readDouble(const nlohmann::json& j, LoadContext& ctx) {
  if (!j.is_number()) ctx.fail("expected a number, found " + kindOfJson(j));
  double v = j.get<double>();
  if (!std::isfinite(v)) ctx.fail("number is not finite");
  return v;
}

float readNumber(const nlohmann::json& j, LoadContext& ctx) {
  double v = readDouble(j, ctx);
  // Tested while still a double, since casting a value beyond float's range is undefined: 1e39 is
  // refused, while 1e-50 passes and becomes 0.
  if (std::fabs(v) > std::numeric_limits<float>::max()) ctx.fail("number " + j.dump() + " is out of range");
  return static_cast<float>(v);
}

int64_t readInteger(const nlohmann::json& j, int64_t lo, int64_t hi, LoadContext& ctx) {
  if (!j.is_number_integer()) ctx.fail("expected a whole number, found " + kindOfJson(j));
  // The parser stores non-negative whole numbers as unsigned, so they are compared as uint64
  // before the cast. With the int limits, 18446744073709551615 exceeds 2147483647 and is refused;
  // cast to int64 first, it would be -1 and pass.
  bool inRange = j.is_number_unsigned()
                     ? j.get<uint64_t>() <= static_cast<uint64_t>(std::max<int64_t>(hi, 0)) &&
                           static_cast<int64_t>(j.get<uint64_t>()) >= lo
                     : j.get<int64_t>() >= lo && j.get<int64_t>() <= hi;
  if (!inRange)
    ctx.fail("number " + j.dump() + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
  return j.is_number_unsigned() ? static_cast<int64_t>(j.get<uint64_t>()) : j.get<int64_t>();
}

void registrationFailed(const std::string& reason) {
  std::fprintf(stderr, "barricade: cannot start: %s\n", reason.c_str());
  std::abort();
}

}  // namespace detail

void FieldCodec<Event>::read(const json& j, Event& e, LoadContext& ctx) {
  if (!j.is_array()) ctx.fail("expected a list of bindings {target, method, argument}");
  e.bindings().clear();
  // Sized once before the loop, because callbacks keep pointers to the slots until the targets are
  // resolved.
  e.bindings().resize(j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    const json& b = j[i];
    if (!b.is_object() || !b.contains("target") || !b.contains("method") || !b["method"].is_string())
      ctx.fail("binding " + std::to_string(i) + " needs a target and a method name");
    std::string method = b["method"].get<std::string>();
    if (b.contains("component") && !b["component"].is_string())
      ctx.fail("binding " + std::to_string(i) + ": \"component\" must be a type name");
    std::string component = b.value("component", std::string());
    json argument = b.value("argument", json());
    Event::Binding* slot = &e.bindings()[i];
    ctx.deferReference(b["target"], [slot, method, component, argument, &ctx](Object* target) {
      Component* c = dynamic_cast<Component*>(target);
      // An object target needs a component picked from it: the named type if given, else the first
      // whose type has the method. A component target is used as it is, and "component" is then
      // ignored.
      if (auto* go = dynamic_cast<GameObject*>(target)) {
        c = nullptr;
        if (!component.empty()) {
          c = findComponent(*go, component);
        } else {
          for (auto& comp : go->components())
            if (!c && comp->typeInfo() && comp->typeInfo()->method(method)) c = comp.get();
        }
        if (!c) ctx.fail("binding target has no component with a method \"" + method + "\"");
      }
      if (!c || !c->typeInfo()) ctx.fail("binding target is not a registered component");
      const MethodInfo* m = c->typeInfo()->method(method);
      if (!m) ctx.fail("type " + c->typeInfo()->name + " has no bindable method \"" + method + "\"");
      slot->target = c;
      slot->method = m;
      switch (m->arg) {
        case ArgKind::None:
          slot->argument = std::monostate{};
          break;
        case ArgKind::Bool:
          if (!argument.is_boolean()) ctx.fail("method " + method + " takes a boolean argument");
          slot->argument = argument.get<bool>();
          break;
        case ArgKind::Int:
          slot->argument = static_cast<int>(detail::readInteger(argument, INT32_MIN, INT32_MAX, ctx));
          break;
        case ArgKind::Float:
          slot->argument = detail::readNumber(argument, ctx);
          break;
        case ArgKind::String:
          if (!argument.is_string()) ctx.fail("method " + method + " takes a text argument");
          slot->argument = argument.get<std::string>();
          break;
        case ArgKind::Object:
          if (argument.is_null()) {
            slot->argument = Ref<GameObject>();
          } else {
            // This is a second deferral made from inside a deferred callback, so the context has
            // to accept new references while it is resolving others.
            ctx.deferReference(argument, [slot](Object* o) {
              slot->argument =
                  Ref<GameObject>(static_cast<GameObject*>(detail::resolveAs(o, typeid(GameObject), true)));
            });
          }
          break;
      }
    });
  }
}

json FieldCodec<Event>::write(const Event& e, SaveContext& s) {
  json out = json::array();
  for (const auto& b : e.bindings()) {
    json entry = {{"target", b.target ? s.reference(b.target.get()) : json(nullptr)},
                  {"method", b.method ? b.method->name : ""}};
    if (b.target && b.target->typeInfo()) entry["component"] = b.target->typeInfo()->name;
    std::visit(
        [&](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          // A binding without an argument gets no "argument" key, and read treats a missing key as
          // null. An empty object reference is written as null and comes back empty.
          if constexpr (std::is_same_v<V, Ref<GameObject>>)
            entry["argument"] = v ? s.reference(v.get()) : json();
          else if constexpr (!std::is_same_v<V, std::monostate>)
            entry["argument"] = v;
        },
        b.argument);
    out.push_back(entry);
  }
  return out;
}

}  // namespace engine
