#pragma once
// Checks and escapes for text that came from outside the code: stored values, names, log messages.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::text {

// Well-formed UTF-8: no stray or missing continuation bytes, overlong forms, surrogates or values past
// U+10FFFF.
bool isUtf8(std::string_view s);
// Characters (code points) in `s`; a byte that is not part of a well-formed sequence counts as one.
size_t codePoints(std::string_view s);
// The text on one line: a newline becomes "\n", every other control byte (and DEL) "\xNN".
std::string escapeControl(std::string_view s);
// `j` as one line of JSON that never throws: bytes that are not UTF-8 become U+FFFD.
std::string jsonLine(const nlohmann::json& j);

}  // namespace engine::text
