/*
 * Validates and counts UTF-8, makes outside text fit on one log line, and parses JSON with a limit
 * on nesting. The UTF-8 functions share one decoder, sequenceAt, which accepts or refuses a single
 * sequence. parseJson feeds the parser's events through DepthLimitedSax, which passes them on to
 * the library's document builder until the limit or an error stops it. Error texts quote input
 * only through excerpt, so they stay short and free of control bytes.
 */
#include "platform/services/text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>

namespace engine::text {
namespace {

// Length of the well-formed UTF-8 sequence at s[i], or 0 when none starts there.
size_t sequenceAt(std::string_view s, size_t i) {
  // Reads without a bounds check: `i` must be inside `s`, and bytes past the lead are read only
  // after the length test below.
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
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
  // The length test must come first, or byte(1) could read past the end. For example, E0 80 80
  // fails because 80 is below the raised minimum A0.
  if (s.size() - i < n || byte(1) < lo || byte(1) > hi) return 0;
  for (size_t k = 2; k < n; ++k)
    if ((byte(k) & 0xC0) != 0x80) return 0;
  return n;
}

bool isControl(char c) {
  // Without the cast, a signed char would make bytes from 0x80 up negative and so "below 0x20",
  // and all non-ASCII text would be escaped.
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
  // The minimum step of 1 keeps the loop moving over bad bytes: 'a' followed by FF counts as 2.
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
      // The high half comes first: byte 0x1B becomes "\x1B". Backslashes already in the text are
      // not doubled, so the result cannot be reliably turned back.
      out += {'\\', 'x', kHex[b >> 4], kHex[b & 0xF]};
    }
  }
  return out;
}

std::string jsonLine(const nlohmann::json& j) {
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string excerpt(std::string_view s, size_t max) {
  if (s.size() <= max) return escapeControl(s);
  // s[n] is the first byte to be dropped; if it continues a character, the cut moves back to that
  // character's lead. For 61 C3 A9 with `max` 2, n goes from 2 to 1 and the result is "a...".
  // Escapes and the dots come on top of `max`.
  size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;  // not inside a character
  return escapeControl(s.substr(0, n)) + "...";
}

namespace {

using nlohmann::json;

// A parse error's own words with the token it quotes ("last read: '...'", "number overflow parsing '...'")
// cut short: the token is the input itself and may be a whole line of it.
std::string parseMessage(std::string_view what) {
  constexpr size_t kTokenRoom = 40;
  const size_t open = what.find('\'');
  if (open == std::string_view::npos) return excerpt(what, 400);
  // The token may contain quotes itself, so its end is sought from the back: first a quote
  // followed by "; ", then the last quote. If the opening quote is the only one, the token runs to
  // the end.
  size_t close = what.rfind("'; ");
  if (close == std::string_view::npos || close <= open) close = what.rfind('\'');
  if (close <= open) close = what.size();
  std::string out = excerpt(what.substr(0, open + 1), 200);
  out += excerpt(what.substr(open + 1, close - open - 1), kTokenRoom);
  out += excerpt(what.substr(close), 200);
  return out;
}

// Builds the document like json::parse and stops at nesting beyond the limit as it is read.
class DepthLimitedSax {
 public:
  DepthLimitedSax(json& result, int maxDepth) : dom_(result, false), maxDepth_(maxDepth) {}
  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(json::number_float_t v, const json::string_t& s) { return dom_.number_float(v, s); }
  bool string(json::string_t& v) { return dom_.string(v); }
  bool binary(json::binary_t& v) { return dom_.binary(v); }
  // The depth is checked before the builder sees the container; returning false ends the parse.
  bool start_object(std::size_t n) { return enter() && dom_.start_object(n); }
  bool key(json::string_t& k) {
    // At depth 1 the key belongs to the top object, so `field_` names the branch in which the
    // limit was hit.
    if (depth_ == 1) field_ = k;
    return dom_.key(k);
  }
  bool end_object() { return --depth_, dom_.end_object(); }
  bool start_array(std::size_t n) { return enter() && dom_.start_array(n); }
  bool end_array() { return --depth_, dom_.end_array(); }
  template <class E>
  bool parse_error(std::size_t, const std::string&, const E& e) {
    error = "not valid JSON: " + parseMessage(e.what());
    return false;
  }

  std::string error;

 private:
  bool enter() {
    // With a limit of 2, [[1]] passes and [[[1]]] stops at its third bracket.
    if (++depth_ <= maxDepth_) return true;
    error = "nested deeper than " + std::to_string(maxDepth_) + " levels" +
            (field_.empty() ? "" : " in \"" + excerpt(field_, 40) + "\"");
    return false;
  }
  nlohmann::detail::json_sax_dom_parser<json> dom_;
  int maxDepth_;
  int depth_ = 0;
  std::string field_;  // the top object's field being read
};

}  // namespace

std::optional<json> parseJson(std::string_view text, std::string& error, int maxDepth) {
  try {
    json result;
    DepthLimitedSax sax(result, maxDepth);
    // sax_parse is strict by default, so anything but whitespace after the document is an error.
    // `error` is left untouched on success.
    if (json::sax_parse(text.data(), text.data() + text.size(), &sax) && sax.error.empty()) return result;
    error = sax.error.empty() ? "not valid JSON" : sax.error;
  } catch (const std::exception& e) {
    error = "not valid JSON: " + parseMessage(e.what());
  }
  return std::nullopt;
}

}  // namespace engine::text
