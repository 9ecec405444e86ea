/*
 * Checks, counts and escapes UTF-8 text and prints JSON on one line. isUtf8 and codePoints both
 * walk the text with sequenceAt, but the first stops at malformed bytes and the second counts past
 * them.
 */
#include "platform/services/text.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace engine::text {
namespace {

// Length of the well-formed UTF-8 sequence at s[i], or 0 when none starts there.
size_t sequenceAt(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    if (lead == 0xE0) lo = 0xA0;  // overlong
    if (lead == 0xED) hi = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) lo = 0x90;  // overlong
    if (lead == 0xF4) hi = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  // The length is checked first, so a sequence cut off by the end of the text is refused before
  // its missing bytes are read.
  if (s.size() - i < n || byte(1) < lo || byte(1) > hi) return 0;
  for (size_t k = 2; k < n; ++k)
    if ((byte(k) & 0xC0) != 0x80) return 0;
  return n;
}

bool isControl(char c) {
  // Where char is signed, bytes from 0x80 up are negative and would pass as below 0x20 without
  // this cast.
  const auto b = static_cast<unsigned char>(c);
  return b < 0x20 || b == 0x7F;
}

}  // namespace

bool isUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const size_t n = sequenceAt(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

size_t codePoints(std::string_view s) {
  size_t count = 0;
  // A byte that starts no valid sequence counts as one, so the loop always advances: 'a', 0xFF,
  // 'b' gives 3.
  for (size_t i = 0; i < s.size(); ++count) i += std::max<size_t>(sequenceAt(s, i), 1);
  return count;
}

std::string escapeControl(std::string_view s) {
  if (std::none_of(s.begin(), s.end(), isControl)) return std::string(s);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size() + 8);
  for (char c : s) {
    if (!isControl(c)) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      const auto b = static_cast<unsigned char>(c);
      // The two halves of the byte pick the digits: escape, 0x1B, becomes \x1B.
      out += {'\\', 'x', kHex[b >> 4], kHex[b & 0xF]};
    }
  }
  return out;
}

std::string jsonLine(const nlohmann::json& j) {
  // Indent -1 puts everything on one line, and `replace` turns invalid UTF-8 into U+FFFD where
  // dump would otherwise throw.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace engine::text
