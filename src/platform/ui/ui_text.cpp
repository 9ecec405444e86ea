// Text labels and their rich-text markup.
#include <cctype>
#include <cstdlib>
#include <map>

#include "platform/content/reflect.h"
#include "platform/ui/ui.h"

namespace engine {

// ---- Text ----

void Text::Awake() {
  Graphic::Awake();
}

void Text::OnDestroy() {
  Graphic::OnDestroy();
}

// Accepts either "#" followed by hex digits or one of the listed names in any letter case. `out`
// is written only on success, so a caller can pass a field of a style it may still keep.
bool Text::colorByName(const std::string& name, Color& out) {
  static const std::map<std::string, Color> named = {
      {"red", {1, 0, 0, 1}},
      {"green", {0, 0.50196f, 0, 1}},
      {"blue", {0, 0, 1, 1}},
      {"white", {1, 1, 1, 1}},
      {"black", {0, 0, 0, 1}},
      {"yellow", {1, 1, 0, 1}},
      {"cyan", {0, 1, 1, 1}},
      {"aqua", {0, 1, 1, 1}},
      {"magenta", {1, 0, 1, 1}},
      {"fuchsia", {1, 0, 1, 1}},
      {"grey", {0.50196f, 0.50196f, 0.50196f, 1}},
      {"gray", {0.50196f, 0.50196f, 0.50196f, 1}},
      {"orange", {1, 0.64706f, 0, 1}},
      {"lime", {0, 1, 0, 1}},
      {"purple", {0.50196f, 0, 0.50196f, 1}},
      {"brown", {0.64706f, 0.16471f, 0.16471f, 1}},
      {"maroon", {0.50196f, 0, 0, 1}},
      {"navy", {0, 0, 0.50196f, 1}},
      {"olive", {0.50196f, 0.50196f, 0, 1}},
      {"silver", {0.75294f, 0.75294f, 0.75294f, 1}},
      {"teal", {0, 0.50196f, 0.50196f, 1}},
  };
  if (!name.empty() && name[0] == '#') {
    std::string hex = name.substr(1);
    if (hex.size() != 3 && hex.size() != 4 && hex.size() != 6 && hex.size() != 8) return false;
    // Checking the digits first matters because std::stoi throws when no digit can be read and
    // silently stops at a bad second one.
    for (char c : hex)
      if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    // Alpha stays 1 when the hex form gives only three channels.
    float ch[4] = {1, 1, 1, 1};
    bool shortForm = hex.size() <= 4;
    size_t channels = shortForm ? hex.size() : hex.size() / 2;
    for (size_t i = 0; i < channels; ++i) {
      // A short digit is doubled: "#f80" reads as ff, 88, 00, so 255, 136, 0, which becomes 1,
      // 0.533, 0 with alpha 1. The long form takes two digits per channel.
      int v = shortForm ? std::stoi(std::string(2, hex[i]), nullptr, 16)
                        : std::stoi(hex.substr(i * 2, 2), nullptr, 16);
      ch[i] = static_cast<float>(v) / 255.0f;
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
  }
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto it = named.find(lower);
  if (it == named.end()) return false;
  out = it->second;
  return true;
}

// Scans left to right, gathering literal characters in `pending` and cutting a run whenever a
// recognised tag changes the style. Tags it does not accept stay in the output as text, and tags
// left open at the end simply apply to the rest.
std::vector<Text::Run> Text::parseRichText(const std::string& text, const Run& base) {
  // Each open tag pushes the style it replaces; a closing tag pops only a matching open tag.
  struct Open {
    std::string tag;
    Run style;
  };
  std::vector<Open> stack;
  Run style = base;
  style.text.clear();
  std::vector<Run> runs;
  std::string pending;
  // Must run before `style` changes, because the gathered text takes the style current at this
  // moment. Text whose style equals the last run's is joined to it, so "a<b></b>b" yields the
  // single run "ab".
  auto flush = [&] {
    if (pending.empty()) return;
    if (!runs.empty()) {
      Run& last = runs.back();
      if (last.color == style.color && last.bold == style.bold && last.italic == style.italic &&
          last.size == style.size) {
        last.text += pending;
        pending.clear();
        return;
      }
    }
    Run r = style;
    r.text = pending;
    runs.push_back(r);
    pending.clear();
  };
  auto unquote = [](std::string v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
      v = v.substr(1, v.size() - 2);
    return v;
  };

  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '<') {
      pending += text[i++];
      continue;
    }
    size_t close = text.find('>', i);
    // With no '>' left, no further tag can be complete, so the rest is literal.
    if (close == std::string::npos) {
      pending += text.substr(i);
      break;
    }
    std::string tag = text.substr(i + 1, close - i - 1);
    bool handled = false;
    if (!tag.empty() && tag[0] == '/') {
      std::string name = tag.substr(1);
      // Only the innermost open tag can be closed: in "<b><i>x</b>" the "</b>" stays as text and
      // both styles remain in force.
      if (!stack.empty() && stack.back().tag == name) {
        flush();
        style = stack.back().style;
        stack.pop_back();
        handled = true;
      }
    } else {
      std::string name = tag, value;
      if (size_t eq = tag.find('='); eq != std::string::npos) {
        name = tag.substr(0, eq);
        value = unquote(tag.substr(eq + 1));
      }
      // Working on a copy leaves the current style untouched if the tag turns out to be invalid.
      Run next = style;
      if (name == "b" && value.empty()) {
        next.bold = true;
        handled = true;
      } else if (name == "i" && value.empty()) {
        next.italic = true;
        handled = true;
      } else if (name == "color") {
        handled = colorByName(value, next.color);
      } else if (name == "size" && !value.empty()) {
        char* end = nullptr;
        long n = std::strtol(value.c_str(), &end, 10);
        // Requiring the whole value to be consumed rejects "20px", and the range check keeps zero,
        // negative and overflowing numbers out of the int.
        if (end && *end == '\0' && n > 0 && n < 10000) {
          next.size = static_cast<int>(n);
          handled = true;
        }
      }
      if (handled) {
        // The order matters: earlier text is emitted in the old style, that style is saved for the
        // closing tag, and only then does the new one apply.
        flush();
        stack.push_back({name, style});
        style = next;
      }
    }
    // For a rejected tag only the '<' is copied and scanning resumes just after it, so in "<x<b>"
    // the inner "<b>" is still recognised.
    if (handled)
      i = close + 1;
    else
      pending += text[i++];
  }
  flush();
  return runs;
}

std::vector<Text::Run> Text::runs() const {
  Run base{"", color, fontStyle == FontStyle::Bold || fontStyle == FontStyle::BoldAndItalic,
           fontStyle == FontStyle::Italic || fontStyle == FontStyle::BoldAndItalic, fontSize};
  if (!richText) {
    // Empty text gives no runs, matching the parser, which never emits an empty one.
    if (text.empty()) return {};
    base.text = text;
    return {base};
  }
  return parseRichText(text, base);
}

// Accepted markup disappears here, while rejected tags remain because the parser keeps them as
// text.
std::string Text::plainText() const {
  std::string out;
  for (const auto& r : runs()) out += r.text;
  return out;
}

BARRICADE_COMPONENT_DERIVED(Text, Graphic) {
  t.field("text", &Text::text);
  t.field("fontSize", &Text::fontSize, 1, 500);
  t.field("alignment", &Text::alignment,
          {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight", "LowerLeft",
           "LowerCenter", "LowerRight"});
  t.field("fontStyle", &Text::fontStyle, {"Normal", "Bold", "Italic", "BoldAndItalic"});
  t.field("richText", &Text::richText);
}

}  // namespace engine
