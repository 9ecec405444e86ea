#pragma once
// Checks for bad data (content, stored values, calls from game code): when `cond` does not hold, log the
// file, line, condition and message as an error and return. Engine invariants, which only an engine bug
// breaks, use assert instead.
#include <string_view>

namespace engine::detail {
void checkFailed(const char* file, int line, const char* cond, std::string_view message);
}

#define BARRICADE_CHECK(cond, msg)                                   \
  do {                                                               \
    if (!(cond)) [[unlikely]] {                                      \
      ::engine::detail::checkFailed(__FILE__, __LINE__, #cond, msg); \
      return;                                                        \
    }                                                                \
  } while (0)

#define BARRICADE_CHECK_RETURN(cond, value, msg)                     \
  do {                                                               \
    if (!(cond)) [[unlikely]] {                                      \
      ::engine::detail::checkFailed(__FILE__, __LINE__, #cond, msg); \
      return value;                                                  \
    }                                                                \
  } while (0)
