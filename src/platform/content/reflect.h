/*
 * Turns C++ members into named readers, writers and callers that content can use through JSON. At
 * start-up a registration macro calls registerComponent, which stores a TypeInfo in the Registry
 * and passes the declaration's body a TypeBuilder on it; the calls made there append entries whose
 * lambdas hold member pointers. Loading later gives such an entry a component, JSON and a
 * LoadContext, and the entry hands the work to the FieldCodec of the member's type. Codecs report
 * bad input with ctx.fail and count on it not returning. References are filled in afterwards by
 * callbacks pointing into the field, so a component must not move before they run.
 */
#pragma once
// Declaring a component to the registry, next to the component's code:
//
//   BARRICADE_COMPONENT(Bar) {
//     t.field("total_bar", &Bar::total_bar);
//     t.field("enableTime", &Bar::enableTime);
//     t.method("Show", &Bar::Show);
//   }
//
// BARRICADE_COMPONENT_DERIVED(StatusText, engine::Text) inherits the base's fields and methods.
// Field types: bool, int, float, double, std::string, enums (number, or name when names are given),
// Vector2/3, Quaternion (Euler degrees), Color, Color32, Ref<GameObject>, Ref<SomeComponent>, MaterialRef,
// Prefab, AudioClipRef, SpriteRef, Event, and std::vector / std::array of those.
#include <array>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "platform/content/registry.h"
#include "platform/core/game_object.h"

namespace engine {

using json = nlohmann::json;

// Without a body here, a field whose type has no codec below stops the build instead of failing on
// content at run time. A new field type needs kind (a short description of the JSON it takes),
// read and write.
template <class T>
struct FieldCodec;

namespace detail {
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};

Object* resolveAs(Object* target, std::type_index wanted, bool wantGameObject);
std::string kindOfJson(const json& j);
float readNumber(const json& j, LoadContext& ctx);
double readDouble(const json& j, LoadContext& ctx);
// A whole number within [lo, hi]; unsigned values beyond int64 are out of range, not wrapped.
int64_t readInteger(const json& j, int64_t lo, int64_t hi, LoadContext& ctx);
// A component registration that cannot stand ends the program at start-up with the reason.
[[noreturn]] void registrationFailed(const std::string& reason);
}  // namespace detail

// Takes true and false, and the whole numbers 0 and 1; 2, 1.0 and "true" are refused. A field
// loaded from 1 is dumped as true.
template <>
struct FieldCodec<bool> {
  static constexpr const char* kind = "boolean";
  static void read(const json& j, bool& v, LoadContext& ctx) {
    if (j.is_boolean())
      v = j.get<bool>();
    else if (j.is_number_integer() && (j.get<int64_t>() == 0 || j.get<int64_t>() == 1))
      v = j.get<int64_t>() == 1;
    else
      ctx.fail("expected a boolean, found " + detail::kindOfJson(j));
  }
  static json write(bool v, SaveContext&) { return v; }
};

template <>
struct FieldCodec<int> {
  static constexpr const char* kind = "whole number";
  static void read(const json& j, int& v, LoadContext& ctx) {
    v = static_cast<int>(detail::readInteger(j, INT32_MIN, INT32_MAX, ctx));
  }
  static json write(int v, SaveContext&) { return v; }
};

template <>
struct FieldCodec<float> {
  static constexpr const char* kind = "number";
  static void read(const json& j, float& v, LoadContext& ctx) { v = detail::readNumber(j, ctx); }
  static json write(float v, SaveContext&) { return v; }
};

template <>
struct FieldCodec<double> {
  static constexpr const char* kind = "number";
  static void read(const json& j, double& v, LoadContext& ctx) { v = detail::readDouble(j, ctx); }
  static json write(double v, SaveContext&) { return v; }
};

template <>
struct FieldCodec<std::string> {
  static constexpr const char* kind = "text";
  static void read(const json& j, std::string& v, LoadContext& ctx) {
    if (!j.is_string()) ctx.fail("expected a text, found " + detail::kindOfJson(j));
    v = j.get<std::string>();
  }
  static json write(const std::string& v, SaveContext&) { return v; }
};

template <>
struct FieldCodec<Vector2> {
  static constexpr const char* kind = "[x, y]";
  static void read(const json& j, Vector2& v, LoadContext& ctx) {
    // The size test has to come before the indexing, because j[1] on a shorter const array is
    // undefined behaviour.
    if (!j.is_array() || j.size() != 2) ctx.fail("expected [x, y]");
    v = {detail::readNumber(j[0], ctx), detail::readNumber(j[1], ctx)};
  }
  static json write(Vector2 v, SaveContext&) { return json::array({v.x, v.y}); }
};

template <>
struct FieldCodec<Vector3> {
  static constexpr const char* kind = "[x, y, z]";
  static void read(const json& j, Vector3& v, LoadContext& ctx) {
    if (!j.is_array() || j.size() != 3) ctx.fail("expected [x, y, z]");
    v = {detail::readNumber(j[0], ctx), detail::readNumber(j[1], ctx), detail::readNumber(j[2], ctx)};
  }
  static json write(Vector3 v, SaveContext&) { return json::array({v.x, v.y, v.z}); }
};

template <>
struct FieldCodec<Quaternion> {
  static constexpr const char* kind = "Euler angles [x, y, z]";
  static void read(const json& j, Quaternion& q, LoadContext& ctx) {
    Vector3 e;
    // A wrong length gives the Vector3 codec's message. Several Euler triples describe one
    // rotation, so a dumped triple may differ from the one that was read.
    FieldCodec<Vector3>::read(j, e, ctx);
    q = Quaternion::Euler(e);
  }
  static json write(Quaternion q, SaveContext& s) { return FieldCodec<Vector3>::write(q.eulerAngles(), s); }
};

template <>
struct FieldCodec<Color> {
  static constexpr const char* kind = "colour [r, g, b, a] of 0..1";
  static void read(const json& j, Color& c, LoadContext& ctx) {
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
      ctx.fail("expected a colour [r, g, b] or [r, g, b, a]");
    c = {detail::readNumber(j[0], ctx), detail::readNumber(j[1], ctx), detail::readNumber(j[2], ctx),
         j.size() == 4 ? detail::readNumber(j[3], ctx) : 1.0f};
  }
  static json write(Color c, SaveContext&) { return json::array({c.r, c.g, c.b, c.a}); }
};

template <>
struct FieldCodec<Color32> {
  static constexpr const char* kind = "colour [r, g, b, a] of 0..255";
  static void read(const json& j, Color32& c, LoadContext& ctx) {
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
      ctx.fail("expected a colour [r, g, b, a] of 0..255");
    // Starts with alpha at 255 for three-entry lists: [255, 128, 0] ends as {255, 128, 0, 255}.
    // The size test above keeps i below 4, and the 0..255 limit makes the narrowing cast exact.
    uint8_t ch[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < j.size(); ++i) {
      ch[i] = static_cast<uint8_t>(detail::readInteger(j[i], 0, 255, ctx));
    }
    c = {ch[0], ch[1], ch[2], ch[3]};
  }
  static json write(Color32 c, SaveContext&) { return json::array({c.r, c.g, c.b, c.a}); }
};

template <class T>
struct FieldCodec<Ref<T>> {
  static constexpr const char* kind =
      std::is_same_v<T, GameObject> ? "object reference" : "component reference";
  static void read(const json& j, Ref<T>& r, LoadContext& ctx) {
    if (j.is_null()) {
      r.reset();
      return;
    }
    // The callback keeps the addresses of the field and of ctx, so both must stay alive and in
    // place until references are resolved. JSON null was handled above, so a null target here is
    // an error, just like an object without a fitting component.
    ctx.deferReference(j, [&r, &ctx](Object* target) {
      Object* o = detail::resolveAs(target, typeid(T), std::is_same_v<T, GameObject>);
      if (!o) ctx.fail("the referenced object has no component of the field's type");
      r = Ref<T>(dynamic_cast<T*>(o));
    });
  }
  static json write(const Ref<T>& r, SaveContext& s) { return r ? s.reference(r.get()) : json(nullptr); }
};

// Null clears the field and a string is looked up through the context; the prefab, clip and
// picture codecs below follow the same pattern.
template <>
struct FieldCodec<MaterialRef> {
  static constexpr const char* kind = "material name";
  static void read(const json& j, MaterialRef& m, LoadContext& ctx) {
    if (j.is_null())
      m.reset();
    else if (j.is_string())
      m = ctx.material(j.get<std::string>());
    else
      ctx.fail("expected a material name");
  }
  static json write(const MaterialRef& m, SaveContext& s) { return s.material(m); }
};

template <>
struct FieldCodec<Prefab> {
  static constexpr const char* kind = "prefab path";
  static void read(const json& j, Prefab& p, LoadContext& ctx) {
    if (j.is_null())
      p.reset();
    else if (j.is_string())
      p = ctx.prefab(j.get<std::string>());
    else
      ctx.fail("expected a prefab path");
  }
  static json write(const Prefab& p, SaveContext& s) { return s.prefab(p); }
};

template <>
struct FieldCodec<AudioClipRef> {
  static constexpr const char* kind = "audio clip name";
  static void read(const json& j, AudioClipRef& c, LoadContext& ctx) {
    if (j.is_null())
      c.reset();
    else if (j.is_string())
      c = ctx.clip(j.get<std::string>());
    else
      ctx.fail("expected an audio clip name");
  }
  static json write(const AudioClipRef& c, SaveContext&) { return c ? json(c->name) : json(nullptr); }
};

template <>
struct FieldCodec<SpriteRef> {
  static constexpr const char* kind = "picture name";
  static void read(const json& j, SpriteRef& c, LoadContext& ctx) {
    if (j.is_null())
      c.reset();
    else if (j.is_string())
      c = ctx.sprite(j.get<std::string>());
    else
      ctx.fail("expected a picture name");
  }
  static json write(const SpriteRef& c, SaveContext&) { return c ? json(c->name) : json(nullptr); }
};

// [{"target": {"ref": id}, "component": "Type", "method": "Name", "argument": value}, ...]
template <>
struct FieldCodec<Event> {
  static constexpr const char* kind = "list of method bindings";
  static void read(const json& j, Event& e, LoadContext& ctx);
  static json write(const Event& e, SaveContext& s);
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static constexpr const char* kind = "list";
  static void read(const json& j, std::vector<T>& v, LoadContext& ctx) {
    if (!j.is_array()) ctx.fail(std::string("expected a list of ") + FieldCodec<T>::kind);
    // Without the clear, resize would keep old elements that fit, and their earlier references
    // would stay set until the new ones are resolved.
    v.clear();
    v.resize(j.size());  // sized once: deferred references point into the elements
    for (size_t i = 0; i < j.size(); ++i) FieldCodec<T>::read(j[i], v[i], ctx);
  }
  static json write(const std::vector<T>& v, SaveContext& s) {
    json out = json::array();
    for (const auto& x : v) out.push_back(FieldCodec<T>::write(x, s));
    return out;
  }
};

// std::vector<bool> packs its elements and hands out proxies, so v[i] cannot bind to the bool&
// that FieldCodec<bool>::read takes. Each value goes through a local instead; growing with
// push_back is fine because no deferred callback points into this list.
template <>
struct FieldCodec<std::vector<bool>> {
  static constexpr const char* kind = "list of booleans";
  static void read(const json& j, std::vector<bool>& v, LoadContext& ctx) {
    if (!j.is_array()) ctx.fail("expected a list of booleans");
    v.clear();
    for (const auto& x : j) {
      bool b = false;
      FieldCodec<bool>::read(x, b, ctx);
      v.push_back(b);
    }
  }
  static json write(const std::vector<bool>& v, SaveContext&) {
    json out = json::array();
    for (bool b : v) out.push_back(b);
    return out;
  }
};

template <class T, size_t N>
struct FieldCodec<std::array<T, N>> {
  static constexpr const char* kind = "fixed-length list";
  static void read(const json& j, std::array<T, N>& v, LoadContext& ctx) {
    if (!j.is_array() || j.size() != N) ctx.fail("expected a list of " + std::to_string(N) + " entries");
    // The elements sit at fixed addresses inside the array, so deferred references may point at
    // them. The length was checked first, so a list of the wrong size changes none of them.
    for (size_t i = 0; i < N; ++i) FieldCodec<T>::read(j[i], v[i], ctx);
  }
  static json write(const std::array<T, N>& v, SaveContext& s) {
    json out = json::array();
    for (const auto& x : v) out.push_back(FieldCodec<T>::write(x, s));
    return out;
  }
};

// Enumerations have no codec of their own: a field declares its value names (TypeBuilder::field below).

// A field read and written through a getter and a setter: object headers and materials. The value is a
// copy, so the type must not hold references resolved later.
template <class Owner, class V, class Get, class Set>
FieldOf<Owner> property(std::string name, Get get, Set set) {
  using Codec = FieldCodec<V>;
  // The value read below is a local that dies when the lambda returns, so a deferred callback
  // would write through a dangling reference.
  static_assert(!detail::IsRef<V>::value, "a property cannot hold a deferred reference");
  return {std::move(name), Codec::kind,
          [get, set](Owner& o, const json& j, LoadContext& ctx) {
            // Starts from the owner's current value and calls set only after read has succeeded,
            // so rejected JSON leaves the owner unchanged.
            V v = get(o);
            Codec::read(j, v, ctx);
            set(o, std::move(v));
          },
          [get](const Owner& o, SaveContext& s) -> json { return Codec::write(get(o), s); }};
}

namespace detail {
// Has no body, so binding a method that returns a value, is const or takes two arguments does not
// compile.
template <class M>
struct MethodTraits;
template <class C>
struct MethodTraits<void (C::*)()> {
  static constexpr ArgKind kind = ArgKind::None;
};
template <class C, class A>
struct MethodTraits<void (C::*)(A)> {
  using Arg = std::remove_cvref_t<A>;
  // A parameter type outside these four is treated as an object and the invoker passes it a
  // GameObject pointer, so a double parameter does not compile. const std::string& counts as
  // String because const and the reference are removed first.
  static constexpr ArgKind kind = std::is_same_v<Arg, bool>          ? ArgKind::Bool
                                  : std::is_same_v<Arg, int>         ? ArgKind::Int
                                  : std::is_same_v<Arg, float>       ? ArgKind::Float
                                  : std::is_same_v<Arg, std::string> ? ArgKind::String
                                                                     : ArgKind::Object;
};
}  // namespace detail

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class F>
  TypeBuilder& field(const std::string& name, F T::*member) {
    using Codec = FieldCodec<F>;
    info_.ownFields.push_back(FieldInfo{name, Codec::kind,
                                        [member](Component& c, const json& j, LoadContext& ctx) {
                                          // The static_cast is unchecked: an entry may only be
                                          // used on a component that is a T or derives from it.
                                          Codec::read(j, static_cast<T&>(c).*member, ctx);
                                        },
                                        [member](const Component& c, SaveContext& s) -> json {
                                          return Codec::write(static_cast<const T&>(c).*member, s);
                                        }});
    return *this;
  }

  // An enumeration read by name ("Blink") or by its number among the names; nothing else.
  template <class E>
  requires std::is_enum_v<E> TypeBuilder& field(const std::string& name, E T::*member,
                                                std::vector<std::string> names) {
    // The position in names is the enum's value, so the enumerators must run 0, 1, 2 in the same
    // order. With names {"Off", "Blink"}, "Blink" and 1 both give the second, while 2 and "blink"
    // are refused.
    info_.ownFields.push_back(
        FieldInfo{name, "enumeration value",
                  [member, names](Component& c, const json& j, LoadContext& ctx) {
                    if (j.is_string()) {
                      for (size_t i = 0; i < names.size(); ++i)
                        if (names[i] == j.get<std::string>()) {
                          static_cast<T&>(c).*member = static_cast<E>(i);
                          return;
                        }
                      ctx.fail("unknown value \"" + j.get<std::string>() + "\"");
                    }
                    auto last = static_cast<int64_t>(names.size()) - 1;
                    static_cast<T&>(c).*member = static_cast<E>(detail::readInteger(j, 0, last, ctx));
                  },
                  [member, names](const Component& c, SaveContext&) -> json {
                    auto i = static_cast<size_t>(static_cast<const T&>(c).*member);
                    // A value past the names is written as its number, which keeps the index
                    // inside the list.
                    return i < names.size() ? json(names[i]) : json(static_cast<int>(i));
                  }});
    return *this;
  }

  // A value that must also pass `check`, which returns the problem or an empty text.
  template <class F>
  TypeBuilder& field(const std::string& name, F T::*member, std::string (*check)(const F&)) {
    field(name, member);
    FieldInfo& f = info_.ownFields.back();
    // The capture copies the plain reader before f.read is overwritten, so the wrapper calls the
    // old reader and not itself. The check then sees the member already stored, so a refused value
    // has replaced the old one when the error is raised.
    f.read = [member, check, read = f.read](Component& c, const json& j, LoadContext& ctx) {
      read(c, j, ctx);
      if (std::string problem = check(static_cast<T&>(c).*member); !problem.empty()) ctx.fail(problem);
    };
    return *this;
  }

  // A number limited to [lo, hi].
  template <class F>
  requires std::is_arithmetic_v<F> TypeBuilder& field(const std::string& name, F T::*member, F lo, F hi) {
    field(name, member);
    FieldInfo& f = info_.ownFields.back();
    // The limits join the description: an int field limited to 0 and 10 becomes "whole number in
    // 0..10".
    f.kind += " in " + json(lo).dump() + ".." + json(hi).dump();
    f.read = [member, lo, hi, read = f.read](Component& c, const json& j, LoadContext& ctx) {
      read(c, j, ctx);
      F v = static_cast<T&>(c).*member;
      // Both ends are allowed. NaN would slip through these comparisons, but the number codecs
      // refuse non-finite values first.
      if (v < lo || v > hi)
        ctx.fail("value " + json(v).dump() + " is outside " + json(lo).dump() + ".." + json(hi).dump());
    };
    return *this;
  }

  template <class M>
  TypeBuilder& method(const std::string& name, M T::*fn) {
    using Traits = detail::MethodTraits<M T::*>;
    MethodInfo m{name, Traits::kind, {}};
    // get_if gives null when the binding holds another kind of value, so the method then receives
    // a null object or a default (0, false, empty text) instead of an exception being thrown.
    m.invoke = [fn](Component& c, const BindValue& v) {
      T& self = static_cast<T&>(c);
      if constexpr (Traits::kind == ArgKind::None) {
        (self.*fn)();
      } else if constexpr (Traits::kind == ArgKind::Object) {
        const auto* r = std::get_if<Ref<GameObject>>(&v);
        (self.*fn)(r ? r->get() : nullptr);
      } else {
        using A = typename Traits::Arg;
        const auto* a = std::get_if<A>(&v);
        (self.*fn)(a ? *a : A{});
      }
    };
    info_.ownMethods.push_back(std::move(m));
    return *this;
  }

 private:
  TypeInfo& info_;
};

namespace detail {
// Whether T (or a base between it and Component) declares its own FixedUpdate, Update or LateUpdate; one
// that cannot be told (a private override, an overload) counts as declared.
template <class T>
constexpr unsigned ownTicks() {
  using Default = void (Component::*)();
  // When T declares no Update, &T::Update names Component's own and has the type void
  // (Component::*)(), so the bit stays clear. A class with its own Update yields void (T::*)() and
  // sets kTicksUpdate. An expression that does not compile makes the requires false and also sets
  // the bit.
  unsigned ticks = 0;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::FixedUpdate), Default>; })
    ticks |= kTicksFixedUpdate;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::Update), Default>; }) ticks |= kTicksUpdate;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::LateUpdate), Default>; })
    ticks |= kTicksLateUpdate;
  return ticks;
}
}  // namespace detail

template <class T, class Base = Component>
bool registerComponent(const char* name, void (*reflect)(TypeBuilder<T>&)) {
  TypeInfo info;
  info.name = name;
  info.type = typeid(T);
  // void marks a type without a base, because a std::type_index must name some type;
  // TypeInfo::base tests for it.
  info.baseType =
      std::is_same_v<Base, Component> ? std::type_index(typeid(void)) : std::type_index(typeid(Base));
  // An abstract class cannot be constructed, so create stays empty, while its fields and methods
  // still serve derived types.
  if constexpr (!std::is_abstract_v<T>) info.create = [] { return std::unique_ptr<Component>(new T()); };
  info.ticks = detail::ownTicks<T>();
  try {
    // Fields are added through the reference add returns, since info itself has been moved from.
    TypeBuilder<T> builder(Registry::instance().add(std::move(info)));
    reflect(builder);
  } catch (const std::exception& e) {
    detail::registrationFailed(e.what());
  }
  return true;
}

}  // namespace engine

// Declares the reflect function, registers it through a static bool's initialiser, then opens its
// definition so that the braces after the macro become the body. Type is pasted into identifiers
// and is also the registered name, so it must be a plain name such as StatusText; Base may be
// qualified. Base needs its own registration for its fields to be found, but the two may run in
// either order.
#define BARRICADE_COMPONENT_DERIVED(Type, Base)                                 \
  static void barricadeReflect_##Type(::engine::TypeBuilder<Type>& t);          \
  [[maybe_unused]] static const bool barricadeRegistered_##Type =               \
      ::engine::registerComponent<Type, Base>(#Type, &barricadeReflect_##Type); \
  static void barricadeReflect_##Type([[maybe_unused]] ::engine::TypeBuilder<Type>& t)

#define BARRICADE_COMPONENT(Type) BARRICADE_COMPONENT_DERIVED(Type, ::engine::Component)
