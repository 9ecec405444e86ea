/*
 * Chooses how to draw an image from the words in its sprite's name. The name is split into
 * lower-case words, and shapeForSprite tries its rules from top to bottom with the first match
 * winning, so narrow rules have to stay above broad ones. spriteOpacity splits the name again and
 * also asks shapeForSprite, so a change to the gear rules also changes which sprites are faded.
 * Nothing is kept between calls.
 */
#include "platform/desktop/ui_shapes.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace engine::desktop {

namespace {

// Lower-case words of a sprite name: "ArrowLeft", "arrow_left" and "arrow-left.png" give {"arrow", "left",
// ...}.
std::vector<std::string> words(const std::string& name) {
  std::vector<std::string> out;
  std::string word;
  // Empty words are dropped, so "__lock" gives just {"lock"}.
  auto flush = [&] {
    if (!word.empty()) out.push_back(word);
    word.clear();
  };
  for (size_t i = 0; i < name.size(); ++i) {
    // The cast matters: the <cctype> functions are undefined for negative values, which a plain
    // char may hold for non-ASCII bytes.
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (!std::isalnum(c)) {
      flush();
      continue;
    }
    // A capital starts a new word only after a lower-case letter: "GearD" gives {"gear", "d"}, but
    // "UISprite" stays one word, "uisprite".
    bool upper = std::isupper(c);
    bool afterLower = i > 0 && std::islower(static_cast<unsigned char>(name[i - 1]));
    if (upper && afterLower) flush();
    word += static_cast<char>(std::tolower(c));
  }
  flush();
  return out;
}

bool has(const std::vector<std::string>& w, std::initializer_list<const char*> options) {
  for (const auto& word : w)
    for (const char* o : options)
      if (word.rfind(o, 0) == 0) return true;  // a word starting with the option: "pedals", "coins"
  return false;
}

// A word exactly: "car" but not "card".
bool is(const std::vector<std::string>& w, std::initializer_list<const char*> options) {
  for (const auto& word : w)
    for (const char* o : options)
      if (word == o) return true;
  return false;
}

}  // namespace

UiShape shapeForSprite(const std::string& spriteName, bool* known) {
  if (known) *known = true;
  if (spriteName.empty()) return UiShape::Rect;
  auto w = words(spriteName);
  if (has(w, {"wheel", "steering"})) return UiShape::Wheel;
  // The gear letters come before the arrows, which also take "reverse": "gear_reverse" is the
  // letter R, "reverse" alone is ArrowDown. The size check guards w[1].
  if (has(w, {"gear"}) && w.size() >= 2 && (w[1] == "d" || w[1] == "drive")) return UiShape::LetterD;
  if (has(w, {"gear"}) && w.size() >= 2 && (w[1] == "r" || w[1] == "reverse")) return UiShape::LetterR;
  if (has(w, {"arrow", "chevron", "steer", "turn"}) || has(w, {"left", "right", "forward", "reverse"})) {
    if (has(w, {"left", "back", "prev"})) return UiShape::ArrowLeft;
    if (has(w, {"up", "forward"})) return UiShape::ArrowUp;
    if (has(w, {"down", "reverse"})) return UiShape::ArrowDown;
    return UiShape::ArrowRight;
  }
  if (has(w, {"next"})) return UiShape::ArrowRight;
  // Tested before "pedal", so "pedal_brake" is a brake and not the gas pedal.
  if (has(w, {"brake"})) return UiShape::Brake;
  if (has(w, {"gas", "throttle", "pedal"})) return UiShape::Gas;
  if (has(w, {"accel", "tilt", "gyro"})) return UiShape::Tilt;
  if (has(w, {"vibrat", "haptic", "rumble"})) return UiShape::Vibration;
  if (has(w, {"gear", "shift"})) return UiShape::GearStick;
  // "level_locked" gives the tile and "lock" alone the padlock. "unlock" does not start with
  // "lock", so it passes both rules and ends as Rounded.
  if (is(w, {"level", "stage"}) && has(w, {"lock"})) return UiShape::LockedTile;
  if (has(w, {"lock", "locked", "padlock"})) return UiShape::Lock;
  if (is(w, {"car", "cars", "vehicle"})) return UiShape::Car;
  if (has(w, {"gift", "present"})) return UiShape::Gift;
  if (has(w, {"cart", "shop", "store"})) return UiShape::Cart;
  if (has(w, {"grid", "games", "apps"})) return UiShape::Grid;
  if (has(w, {"shield", "privacy"})) return UiShape::Shield;
  if (has(w, {"paint", "brush", "spray"})) return UiShape::Paint;
  if (has(w, {"coin", "money", "cash", "gold"})) return UiShape::Coin;
  // Must precede the Sound rule, whose prefix "sound" would also match "soundoff" and "sound_off".
  if (has(w, {"mute", "muted", "nosound", "soundoff"}) ||
      (has(w, {"sound", "audio", "music"}) && has(w, {"off"})))
    return UiShape::SoundOff;
  if (has(w, {"sound", "speaker", "audio", "music", "volume"})) return UiShape::Sound;
  if (has(w, {"pause"})) return UiShape::Pause;
  if (has(w, {"play", "resume", "video", "watch"})) return UiShape::Play;
  if (has(w, {"setting", "cog", "option", "config"})) return UiShape::Settings;
  if (has(w, {"home", "menu", "house"})) return UiShape::Home;
  if (has(w, {"restart", "retry", "replay", "reload", "again"})) return UiShape::Restart;
  if (has(w, {"star"})) return UiShape::Star;
  if (has(w, {"close", "exit", "cross", "cancel", "quit"})) return UiShape::Close;
  if (has(w, {"check", "tick", "done", "confirm"})) return UiShape::Check;
  if (has(w, {"ring", "outline"})) return UiShape::Ring;
  if (has(w, {"circle", "dot", "knob", "ball", "disc", "disk"})) return UiShape::Circle;
  if (has(w, {"white", "square", "rect", "fill", "bar", "solid", "pixel"})) return UiShape::Rect;
  // Container words come last so that the icon in a name wins: "close_button" is Close, "button"
  // alone is Rounded.
  if (has(w, {"round", "button", "btn", "unlock", "tile", "panel", "frame", "background", "bg", "box", "card",
              "uisprite", "sprite"}))
    return UiShape::Rounded;
  if (known) *known = false;
  return UiShape::Rounded;
}

float spriteOpacity(const std::string& spriteName) {
  auto w = words(spriteName);
  auto word = [&](const char* x) { return std::find(w.begin(), w.end(), x) != w.end(); };
  // Only the whole word counts: "sound_off" is faded, "soundoff" is not.
  if (word("off")) return 0.45f;
  // A gear's letter is lit only in its "on" picture.
  UiShape s = shapeForSprite(spriteName);
  // "gear_d" gives 0.45, "gear_d_on" gives 1.
  if ((s == UiShape::LetterD || s == UiShape::LetterR) && !word("on")) return 0.45f;
  return 1.0f;
}

bool isIcon(UiShape shape) {
  return shape != UiShape::Rect && shape != UiShape::Rounded && shape != UiShape::Text;
}

}  // namespace engine::desktop
