/*
 * Turns a failed handle read into an exception that names the target type and tells destroyed from
 * empty.
 */
#include "platform/core/object.h"

#include <cxxabi.h>

#include <cstdlib>

namespace engine {

DeadReference::DeadReference(const std::string& typeName, bool wasSet)
    : std::logic_error((wasSet ? "read through a Ref<" : "read through an empty Ref<") + typeName +
                       (wasSet ? "> whose target is destroyed" : ">")),
      typeName_(typeName) {}

namespace detail {

void throwDeadReference(const std::type_info& type, bool wasSet) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  // Falls back to the mangled name if demangling fails.
  std::string name = status == 0 && demangled ? demangled : type.name();
  // The malloc'd buffer must go before the throw; name already holds a copy.
  std::free(demangled);
  throw DeadReference(name, wasSet);
}

}  // namespace detail
}  // namespace engine
