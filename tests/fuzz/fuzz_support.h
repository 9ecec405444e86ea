#pragma once
// Shared by the fuzz targets: quiet logs and a scratch folder for the life of the process.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/services/log.h"
#include "support/scratch_dir.h"

namespace fuzz {

// The input as text.
inline std::string text(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Logs go nowhere: every input that is refused logs why, and that would drown the fuzzer's own output.
inline void quiet() {
  engine::Log::setStderr(false);
}

// One folder per process (libFuzzer's workers are processes), removed at exit.
inline const engine::test::ScratchDir& scratch() {
  static engine::test::ScratchDir dir;
  return dir;
}

// Stops the run as a crash when a property the target checks does not hold.
#define FUZZ_CHECK(cond)                                                       \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      abort();                                                                 \
    }                                                                          \
  } while (0)

}  // namespace fuzz
