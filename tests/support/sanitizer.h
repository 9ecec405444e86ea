#pragma once
// Whether the tests run in the AddressSanitizer build. There the content checks that repeat one code path for
// each of the 560 levels take a sample: the release run checks every level, the sanitizer run the code.

namespace testing_support {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The levels a content check looks at: every level, or under the sanitizers the twelve hand-built ones and
// every seventh after them.
inline bool checkedLevel(int n) {
  return !kSanitized || n <= 12 || n % 7 == 0;
}

}  // namespace testing_support
