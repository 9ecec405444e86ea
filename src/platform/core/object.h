#pragma once
// Base of everything that lives in a scene, and the checked handle that reads as empty once its target is
// gone.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace engine {

namespace detail {
// Shared between an object and every handle to it; the object clears `alive` when it is destroyed.
struct Anchor {
  bool alive = true;
};
}  // namespace detail

// A dead or empty Ref read through `*` or `->`; the handler guard logs it with the object path.
class DeadReference : public std::logic_error {
 public:
  DeadReference(const std::string& typeName, bool wasSet);
  const std::string& typeName() const { return typeName_; }

 private:
  std::string typeName_;
};

namespace detail {
[[noreturn]] void throwDeadReference(const std::type_info& type, bool wasSet);
}  // namespace detail

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  uint64_t instanceId() const { return id_; }
  const std::shared_ptr<detail::Anchor>& anchor() const { return anchor_; }

 private:
  uint64_t id_;
  std::shared_ptr<detail::Anchor> anchor_;
};

// A handle to an object whose life someone else controls. Reads as null once the target is destroyed;
// `get()`, `bool` and comparisons never throw, `*` and `->` throw DeadReference on a dead or empty handle.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p) {
    if (p) anchor_ = p->anchor();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : anchor_(o.anchorPtr()), ptr_(o.get()) {}

  T* get() const { return anchor_ && anchor_->alive ? ptr_ : nullptr; }
  T* operator->() const { return checked(); }
  T& operator*() const { return *checked(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() {
    anchor_.reset();
    ptr_ = nullptr;
  }
  // True when the handle was set to something, even if that has since been destroyed.
  bool wasSet() const { return anchor_ != nullptr; }
  const std::shared_ptr<detail::Anchor>& anchorPtr() const { return anchor_; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

 private:
  T* checked() const {
    if (T* p = get()) [[likely]]
      return p;
    detail::throwDeadReference(typeid(T), wasSet());
  }

  std::shared_ptr<detail::Anchor> anchor_;
  T* ptr_ = nullptr;
};

}  // namespace engine
