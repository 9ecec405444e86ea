/*
 * Builds the log text for component handlers that threw and for checks that failed. For a throw,
 * handlerName's label is joined to the component's type and its object's path, and the line goes
 * out through Log::error. Nothing is rethrown and no state is kept here, so control returns to
 * whoever reported the error.
 */
#include "platform/core/handler.h"

#include <string>
#include <typeinfo>

#include "platform/content/registry.h"
#include "platform/core/check.h"
#include "platform/core/game_object.h"
#include "platform/services/log.h"

namespace engine {

const char* handlerName(Handler handler) {
  switch (handler) {
    case Handler::Awake:
      return "Awake";
    case Handler::OnEnable:
      return "OnEnable";
    case Handler::Start:
      return "Start";
    case Handler::FixedUpdate:
      return "FixedUpdate";
    case Handler::Update:
      return "Update";
    case Handler::LateUpdate:
      return "LateUpdate";
    case Handler::OnDisable:
      return "OnDisable";
    case Handler::OnDestroy:
      return "OnDestroy";
    case Handler::OnCollisionEnter:
      return "OnCollisionEnter";
    case Handler::OnCollisionExit:
      return "OnCollisionExit";
    case Handler::OnTriggerEnter:
      return "OnTriggerEnter";
    case Handler::OnTriggerExit:
      return "OnTriggerExit";
    case Handler::OnPointerDown:
      return "OnPointerDown";
    case Handler::OnPointerUp:
      return "OnPointerUp";
    case Handler::OnPointerClick:
      return "OnPointerClick";
    case Handler::OnBeginDrag:
      return "OnBeginDrag";
    case Handler::OnDrag:
      return "OnDrag";
    case Handler::OnEndDrag:
      return "OnEndDrag";
    case Handler::Routine:
      return "timed routine";
  }
  // Reached by a value that matches no enumerator, such as one made by a cast. Without a default
  // case, compilers can warn when a new enumerator has no label.
  return "handler";
}

void logHandlerError(const Component& c, Handler handler, const char* what) {
  // The RTTI name is the fallback for a component with no TypeInfo. Its spelling depends on the
  // compiler and may be mangled.
  std::string type = c.typeInfo() ? c.typeInfo()->name : std::string(typeid(c).name());
  std::string where = c.gameObject() ? c.gameObject()->path() : std::string("(no object)");
  if (handler == Handler::Routine)
    Log::error("A timed routine of " + type + " on " + where + " threw: " + what);
  else
    Log::error(type + "." + handlerName(handler) + " on " + where + " threw: " + what);
}

namespace detail {
void checkFailed(const char* file, int line, const char* cond, std::string_view message) {
  std::string_view path(file);
  // Cuts what precedes the last "src/": "/build/src/platform/a.cpp" is logged as
  // "src/platform/a.cpp". A path without that text stays whole.
  if (auto src = path.rfind("src/"); src != std::string_view::npos) path.remove_prefix(src);
  Log::error(std::string(path) + ":" + std::to_string(line) + ": " + std::string(message) +
             " (check failed: " + cond + ")");
}
}  // namespace detail

}  // namespace engine
