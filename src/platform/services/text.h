#pragma once
// Checks and escapes for text that came from outside the code: stored values, names, log messages.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>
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
// The start of `s` on one line, at most `max` bytes of it, for a message about text from outside.
std::string excerpt(std::string_view s, size_t max = 60);

// Deeper JSON than this is refused while parsing, before any recursive copy, dump or destruction can
// overflow the stack.
inline constexpr int kMaxJsonDepth = 32768;
// Every JSON that comes from outside is read here: nullopt with `error` ("not valid JSON: ..." or "nested
// deeper than N levels") when `text` is not one whole document nested at most `maxDepth` levels.
std::optional<nlohmann::json> parseJson(std::string_view text, std::string& error,
                                        int maxDepth = kMaxJsonDepth);

}  // namespace engine::text
