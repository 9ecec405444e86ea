#pragma once
// Callbacks bound to their owner. A listener, deferred action or SDK callback registered from code names
// who it belongs to and is skipped once that owner is gone, so a captured `this` is never used after it.
#include <functional>
#include <memory>
#include <utility>

#include "platform/core/object.h"

namespace engine {

// The life of an owner that is not a scene object (a service, a model, a test); it ends with its holder.
class Lifetime {
 public:
  Lifetime() : anchor_(std::make_shared<detail::Anchor>()) {}
  ~Lifetime() { anchor_->alive = false; }
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;

  const std::shared_ptr<detail::Anchor>& anchor() const { return anchor_; }

 private:
  std::shared_ptr<detail::Anchor> anchor_;
};

// Who a callback belongs to: a scene object (component or game object) or a Lifetime. Checked on the main
// thread. An owner made from a null object, or by default, is never alive.
class Owner {
 public:
  Owner() = default;
  Owner(std::nullptr_t) = delete;
  Owner(const Object* object) : anchor_(object ? object->anchor() : nullptr) {}
  template <class T>
  Owner(const Ref<T>& ref) : anchor_(ref.get() ? ref.anchorPtr() : nullptr) {}
  Owner(const Lifetime& lifetime) : anchor_(lifetime.anchor()) {}

  bool alive() const { return anchor_ && anchor_->alive; }

 private:
  std::shared_ptr<detail::Anchor> anchor_;
};

template <class Signature>
class Owned;

// A function and its owner; calling it once the owner is gone does nothing.
template <class... Args>
class Owned<void(Args...)> {
 public:
  Owned() = default;
  Owned(Owner owner, std::function<void(Args...)> fn) : owner_(std::move(owner)), fn_(std::move(fn)) {}

  // True while there is a function and its owner lives.
  bool live() const { return fn_ && owner_.alive(); }
  // Runs the function unless its owner is gone; true if it ran.
  bool operator()(Args... args) const {
    if (!live()) return false;
    fn_(std::forward<Args>(args)...);
    return true;
  }
  const Owner& owner() const { return owner_; }

 private:
  Owner owner_;
  std::function<void(Args...)> fn_;
};

}  // namespace engine
