#pragma once
// One guarded call for every component handler: game code must not take the frame down, so an exception is
// logged with the component's type, the handler and the object's path, and the caller goes on.
#include <exception>
#include <utility>

namespace engine {

class Component;

enum class Handler {
  Awake,
  OnEnable,
  Start,
  FixedUpdate,
  Update,
  LateUpdate,
  OnDisable,
  OnDestroy,
  OnCollisionEnter,
  OnCollisionExit,
  OnTriggerEnter,
  OnTriggerExit,
  OnPointerDown,
  OnPointerUp,
  OnPointerClick,
  OnBeginDrag,
  OnDrag,
  OnEndDrag,
  Routine,  // a timed routine the component owns
};

const char* handlerName(Handler handler);
// "Type.Handler on Root/child threw: what"
void logHandlerError(const Component& c, Handler handler, const char* what);

template <class Fn>
void callHandler(Component& c, Handler handler, Fn&& fn) {
  try {
    std::forward<Fn>(fn)();
  } catch (const std::exception& e) {
    logHandlerError(c, handler, e.what());
  } catch (...) {
    logHandlerError(c, handler, "an exception that is not a std::exception");
  }
}

}  // namespace engine
