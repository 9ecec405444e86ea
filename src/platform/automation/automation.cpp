/*
 * Reads a script of one-line commands and carries it out against a running game. Parsing splits
 * each line into words, finds the command in a shared table and checks its arguments, so a
 * malformed script is refused before its first line runs. Running then calls each command's action
 * in order with a context that advances frames and looks up objects, and stops at the first
 * failure or when the game wants to quit. Commands enter the table through one registration call,
 * the core ones from here, and registered describers extend the JSON that stands for a scene
 * object.
 */
#include "platform/automation/automation.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <istream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "platform/automation/replay.h"
#include "platform/content/content.h"
#include "platform/runtime/runtime.h"
#include "platform/sdk/ad_screen.h"
#include "platform/sdk/analytics_sdk.h"
#include "platform/services/clock.h"
#include "platform/services/log.h"
#include "platform/services/settings_store.h"
#include "platform/services/text.h"

namespace engine {

using nlohmann::json;

namespace {

// A function's static is created at its first use, so commands can be added from the static
// initialisers of several source files in whatever order those run. A map also leaves its entries
// in place as it grows, which keeps the pointers handed out by find and all valid.
std::map<std::string, ScriptCommand>& commands() {
  static std::map<std::string, ScriptCommand> table;
  return table;
}

std::vector<std::function<void(GameObject*, json&)>>& describers() {
  static std::vector<std::function<void(GameObject*, json&)>> list;
  return list;
}

// The whole string has to be consumed, so "1.5x" is refused, and so are a leading space or plus
// sign, which from_chars does not take. It does read "inf" and "nan", hence the test for a finite
// value. `out` is meaningful only when this returns true.
bool parseDouble(const std::string& s, double& out) {
  const char* b = s.data();
  const char* e = b + s.size();
  auto r = std::from_chars(b, e, out);
  return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
}

// The commands convert with std::stod and std::stof, which refuse a value nearer 0 than the smallest normal
// one, so a check refuses it too: the script is turned away before it runs, not halfway through.
bool tooCloseToZero(double d, double smallest) {
  return d != 0 && std::fabs(d) < smallest;
}

// A value in a check's message, in quotes: at most its start, since a value may be a whole line of any length.
std::string quoted(const std::string& s) {
  return "\"" + text::excerpt(s, 80) + "\"";
}

// An empty result means the number is good, and only then may the caller use `d`. For example
// 1e-310 parses, but lies below the smallest normal double, about 2.2e-308, and is refused; 0
// itself passes.
std::string numberError(const std::string& s, double& d) {
  if (!parseDouble(s, d)) return quoted(s) + " is not a number";
  if (tooCloseToZero(d, std::numeric_limits<double>::min())) return quoted(s) + " is too close to 0";
  return "";
}

// A value that does not fit an int is refused like one that is not a number: 2147483648 is one too
// many. "12.0" fails as well, because characters are left over after the 12.
bool parseInt(const std::string& s, int& out) {
  const char* b = s.data();
  const char* e = b + s.size();
  auto r = std::from_chars(b, e, out);
  return r.ec == std::errc() && r.ptr == e;
}

SettingsStore& store(ScriptContext& ctx) {
  return ctx.runtime().settings();
}

json paramJson(const sdk::Parameter& p) {
  json j = {{"name", p.name}};
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        // Double is the fallback label, so a further type in the parameter's variant would need
        // its own case here or it would be reported as a double.
        j["type"] = std::is_same_v<V, std::string> ? "text" : (std::is_same_v<V, int64_t> ? "int" : "double");
        j["value"] = v;
      },
      p.value);
  return j;
}

Component* findComponent(GameObject* g, const std::string& type) {
  return engine::findComponent(*g, type);
}

// The first characters of a script's value, for a message: a value may be a whole line of any length.
std::string excerpt(const std::string& s, size_t length = 80) {
  if (s.size() <= length) return s;
  return text::excerpt(s, length) + " (" + std::to_string(s.size()) + " bytes)";
}

// A script line in a message: its command and the start of its arguments.
constexpr size_t kLineExcerpt = 200;

// A script's field value: JSON read with the content files' depth limit, or else the text itself.
json expectedValue(const std::string& text) {
  // Text that is not valid JSON stands for itself: 12 becomes a number and [1, 2] an array, while
  // a bare word such as Play becomes a string. JSON nested too deeply makes parseContent throw a
  // ContentError.
  if (!json::accept(text)) return text;
  return parseContent(text, "the value");
}

// Compares a dumped field value with the script's value: numbers within the tolerance, anything else equal.
// A text field matches the value as written (`text`, at the top) or a number, true, false or null as JSON.
bool fieldMatches(const json& actual, const json& want, const std::string* text, double tolerance) {
  // The order of the cases matters. Numbers are compared first, so with a tolerance of 0.0001 a
  // dumped 0.50005 matches 0.5. Arrays of equal length are compared element by element with the
  // same tolerance; those of different length, and JSON objects, fall through to the exact
  // comparison at the end.
  if (actual.is_number() && want.is_number())
    return std::fabs(actual.get<double>() - want.get<double>()) <= tolerance;
  if (actual.is_array() && want.is_array() && actual.size() == want.size()) {
    for (size_t i = 0; i < actual.size(); ++i)
      if (!fieldMatches(actual[i], want[i], nullptr, tolerance)) return false;
    return true;
  }
  if (actual.is_string() && !want.is_string()) {
    // Reached when the script's value reads as JSON but the field holds text. At the top level
    // 1.50 matches the text "1.50" as it was written; inside an array only the parsed value is
    // left, which is written out as 1.5 and so matches only "1.5".
    if (text) return actual.get<std::string>() == *text;
    return !want.is_structured() && actual.get<std::string>() == want.dump();
  }
  return actual == want;
}

void addCoreCommands() {
  // Each entry gives the name, the usage line, the fewest and most arguments, a check made while
  // parsing, and the action. The actions index and convert their arguments without testing them
  // again, so they depend on the count and the check having passed.
  Automation::add({"wait", "wait SECONDS", 1, 1,
                   [](const std::vector<std::string>& a) { return Automation::checkSeconds(a[0]); },
                   [](ScriptContext& ctx, const ScriptLine& l) { ctx.advance(std::stod(l.args[0])); }});
  Automation::add({"frames", "frames COUNT", 1, 1,
                   [](const std::vector<std::string>& a) { return Automation::checkFrames(a[0]); },
                   [](ScriptContext& ctx, const ScriptLine& l) { ctx.frames(std::stoi(l.args[0])); }});
  Automation::add(
      {"set-int", "set-int KEY VALUE", 2, 2,
       [](const std::vector<std::string>& a) { return Automation::checkInt(a[1]); },
       [](ScriptContext& ctx, const ScriptLine& l) { store(ctx).SetInt(l.args[0], std::stoi(l.args[1])); }});
  Automation::add({"set-float", "set-float KEY VALUE", 2, 2,
                   [](const std::vector<std::string>& a) { return Automation::checkFloat(a[1]); },
                   [](ScriptContext& ctx, const ScriptLine& l) {
                     store(ctx).SetFloat(l.args[0], std::stof(l.args[1]));
                   }});
  Automation::add(
      {"set-string", "set-string KEY TEXT", 2, 2, nullptr,
       [](ScriptContext& ctx, const ScriptLine& l) { store(ctx).SetString(l.args[0], l.args[1]); }});
  Automation::add({"save", "save", 0, 0, nullptr, [](ScriptContext& ctx, const ScriptLine&) {
                     if (!store(ctx).Save()) throw ScriptFailure("the settings store could not be saved");
                   }});
  Automation::add({"expect-int", "expect-int KEY VALUE", 2, 2,
                   [](const std::vector<std::string>& a) { return Automation::checkInt(a[1]); },
                   [](ScriptContext& ctx, const ScriptLine& l) {
                     int want = std::stoi(l.args[1]);
                     int got = store(ctx).GetInt(l.args[0], 0);
                     // A key that is not set reads as 0, so expecting 0 passes for it. Expecting
                     // anything else gets a message that the key is missing, not that its value is
                     // wrong.
                     if (!store(ctx).HasKey(l.args[0]) && want != 0)
                       throw ScriptFailure("key " + l.args[0] + " is not set (expected " + l.args[1] + ")");
                     if (got != want)
                       throw ScriptFailure("key " + l.args[0] + " is " + std::to_string(got) + ", expected " +
                                           l.args[1]);
                   }});
  Automation::add({"expect-float", "expect-float KEY VALUE [TOLERANCE]", 2, 3,
                   [](const std::vector<std::string>& a) {
                     auto e = Automation::checkFloat(a[1]);
                     return e.empty() && a.size() == 3 ? Automation::checkTolerance(a[2]) : e;
                   },
                   [](ScriptContext& ctx, const ScriptLine& l) {
                     double want = std::stod(l.args[1]);
                     // The store returns a float and the script's value is read as a double: 0.1
                     // as a float is already about 0.0000000015 away from the double 0.1, so an
                     // exact comparison would fail on values that were stored correctly.
                     double tol = l.args.size() == 3 ? std::stod(l.args[2]) : 1e-4;
                     float got = store(ctx).GetFloat(l.args[0], 0.0f);
                     if (std::fabs(got - want) > tol)
                       throw ScriptFailure("key " + l.args[0] + " is " + std::to_string(got) + ", expected " +
                                           l.args[1]);
                   }});
  Automation::add(
      {"expect-string", "expect-string KEY TEXT", 2, 2, nullptr, [](ScriptContext& ctx, const ScriptLine& l) {
         std::string got = store(ctx).GetString(l.args[0], "");
         if (got != l.args[1])
           throw ScriptFailure("key " + l.args[0] + " is \"" + got + "\", expected \"" + l.args[1] + "\"");
       }});
  Automation::add(
      {"expect-scene", "expect-scene NAME", 1, 1, nullptr, [](ScriptContext& ctx, const ScriptLine& l) {
         auto s = ctx.runtime().engine().activeScene();
         if (s.name != l.args[0]) throw ScriptFailure("the active scene is \"" + s.name + "\"");
       }});
  Automation::add(
      {"load-scene", "load-scene NAME", 1, 1, nullptr, [](ScriptContext& ctx, const ScriptLine& l) {
         Engine& engine = ctx.runtime().engine();
         // A load can fail at two points: a request refused at once returns false here, and one
         // that fails later shows only after the frame below, when the active scene is still not
         // the one asked for. If a quit was requested the second test is skipped, since frames no
         // longer run then and the scene may not have changed.
         if (!engine.loadScene(l.args[0])) throw ScriptFailure(engine.lastLoadError());
         ctx.frames(1);
         // A scene that fails to load leaves the previous one active; the engine keeps the reason.
         if (!engine.quitRequested() && engine.activeScene().buildIndex != engine.sceneIndexOf(l.args[0]))
           throw ScriptFailure("the scene did not load: " + engine.lastLoadError());
       }});
  Automation::add({"clock", "clock 2025-03-05T14:00:00", 1, 1,
                   [](const std::vector<std::string>& a) {
                     return DateTime::parse(a[0]) ? std::string()
                                                  : "not a date and time like 2025-03-05T14:00:00";
                   },
                   [](ScriptContext& ctx, const ScriptLine& l) {
                     ManualClock* clock = ctx.runtime().manualClock();
                     if (!clock) throw ScriptFailure("the clock can only be set in the headless build");
                     // The check has already parsed this text, so the result can be dereferenced.
                     // The clock's present UTC offset is passed back in, and only the local time
                     // changes.
                     clock->setLocal(*DateTime::parse(l.args[0]), clock->utcOffsetMinutes());
                   }});
  // Only raises the request. The run loop sees it after this line, leaves out the rest of the
  // script and reports success.
  Automation::add({"quit", "quit", 0, 0, nullptr,
                   [](ScriptContext& ctx, const ScriptLine&) { ctx.runtime().engine().requestQuit(); }});
  Automation::add(
      {"dump", "dump prefs|events|log|scene|ads | dump fields OBJECT TYPE", 1, 3,
       [](const std::vector<std::string>& a) -> std::string {
         // The count limits of 1 to 3 cover both forms of the command, so the exact count is
         // settled here: three for `fields`, one for the others. The action takes every word it
         // does not recognise as `fields` and reads two more arguments, so a word accepted here
         // needs its own branch there.
         if (a[0] == "fields") return a.size() == 3 ? "" : "dump fields needs an object and a component type";
         if (a.size() != 1) return "dump takes one of prefs, events, log, scene, ads";
         if (a[0] == "prefs" || a[0] == "events" || a[0] == "log" || a[0] == "scene" || a[0] == "ads")
           return "";
         return "dump takes one of prefs, events, log, scene, ads, fields";
       },
       [](ScriptContext& ctx, const ScriptLine& l) {
         const std::string& what = l.args[0];
         std::ostream& out = ctx.out();
         if (what == "prefs") {
           for (const json& j : Automation::storeEntries(store(ctx))) {
             out << text::jsonLine(j) << "\n";
           }
         } else if (what == "events") {
           for (const auto& e : ctx.runtime().analytics().events()) {
             json params = json::array();
             for (const auto& p : e.params) params.push_back(paramJson(p));
             out << text::jsonLine(
                        {{"id", e.id}, {"time", e.utcMillis}, {"name", e.name}, {"params", params}})
                 << "\n";
           }
         } else if (what == "log") {
           for (const auto& line : Log::recent())
             out << text::jsonLine(
                        {{"type", std::string(Log::typeLabel(line.type))}, {"message", line.message}})
                 << "\n";
         } else if (what == "ads") {
           // With no advert screen in this run the value stays a JSON null, and the command still
           // succeeds.
           json ads;
           if (sdk::AdScreen* screen = sdk::AdScreen::of(ctx.runtime().engine())) screen->report(ads);
           out << text::jsonLine(ads) << "\n";
         } else if (what == "scene") {
           ctx.runtime().engine().forEachObject([&](GameObject* g) {
             // The same test as in ScriptContext::object, so the objects listed are the ones a
             // script command can address.
             if (g->activeInHierarchy() && !g->destroyPending())
               out << text::jsonLine(Automation::describe(g)) << "\n";
           });
         } else {
           GameObject* g = ctx.object(l.args[1]);
           Component* c = findComponent(g, l.args[2]);
           if (!c) throw ScriptFailure(l.args[1] + " has no component " + l.args[2]);
           out << text::jsonLine(
                      {{"object", g->path()}, {"type", l.args[2]}, {"fields", ContentLoader::dumpFields(*c)}})
               << "\n";
         }
         out.flush();
       }});
  Automation::add({"expect-field", "expect-field OBJECT TYPE FIELD VALUE [TOLERANCE]", 4, 5,
                   [](const std::vector<std::string>& a) {
                     // Parses the value only to find out whether it is acceptable, and throws the
                     // result away. The exception has to be caught here, because the parser that
                     // calls the checks has no handler of its own.
                     try {
                       expectedValue(a[3]);
                     } catch (const ContentError& e) {
                       return std::string(e.what());
                     }
                     return a.size() == 5 ? Automation::checkTolerance(a[4]) : std::string();
                   },
                   [](ScriptContext& ctx, const ScriptLine& l) {
                     GameObject* g = ctx.object(l.args[0]);
                     Component* c = findComponent(g, l.args[1]);
                     if (!c) throw ScriptFailure(l.args[0] + " has no component " + l.args[1]);
                     json fields = ContentLoader::dumpFields(*c);
                     // Tested before the lookup, because indexing a JSON object with a name it
                     // lacks would add a null under that name, and the comparison would run
                     // against that.
                     if (!fields.contains(l.args[2]))
                       throw ScriptFailure(l.args[1] + " has no registered field " + l.args[2]);
                     double tol = l.args.size() == 5 ? std::stod(l.args[4]) : 1e-4;
                     // Both forms of the value are handed over: the parsed one for numbers and
                     // arrays, and the text as written for a field that holds text.
                     if (!fieldMatches(fields[l.args[2]], expectedValue(l.args[3]), &l.args[3], tol))
                       throw ScriptFailure(l.args[1] + "." + l.args[2] + " is " +
                                           text::jsonLine(fields[l.args[2]]) + ", expected " +
                                           excerpt(l.args[3]));
                   }});
}

const bool coreCommandsAdded = (addCoreCommands(), true);

}  // namespace

bool Automation::add(ScriptCommand command) {
  // Adding a name that is already in the table replaces the earlier command. The name can still be
  // read as the key here, since std::move is only a cast and the contents move when the assignment
  // runs, after the lookup.
  commands()[command.name] = std::move(command);
  return true;
}

const ScriptCommand* Automation::find(const std::string& name) {
  (void)coreCommandsAdded;
  auto it = commands().find(name);
  return it == commands().end() ? nullptr : &it->second;
}

std::vector<const ScriptCommand*> Automation::all() {
  std::vector<const ScriptCommand*> out;
  // The order is alphabetical by name, as the map keeps it, and not the order of registration.
  for (auto& [name, c] : commands()) out.push_back(&c);
  return out;
}

std::string Automation::checkNumber(const std::string& s) {
  double d;
  return numberError(s, d);
}

std::string Automation::checkInt(const std::string& s) {
  int i;
  return parseInt(s, i) ? "" : quoted(s) + " is not a whole number";
}

std::string Automation::checkFloat(const std::string& s) {
  double d;
  // The text is read as a double and then held to the limits of a float at both ends: 1e-40 is a
  // fine double but too small for a normal float, and 1e39 is beyond the largest, about 3.4e38.
  if (std::string e = numberError(s, d); !e.empty()) return e;
  if (tooCloseToZero(d, std::numeric_limits<float>::min())) return quoted(s) + " is too close to 0";
  return std::fabs(d) <= std::numeric_limits<float>::max() ? "" : quoted(s) + " is out of range";
}

std::string Automation::checkCount(const std::string& s) {
  int i;
  if (!parseInt(s, i)) return quoted(s) + " is not a whole number";
  return i >= 0 ? "" : quoted(s) + " is negative";
}

std::string Automation::checkFrames(const std::string& s) {
  if (std::string e = checkCount(s); !e.empty()) return e;
  // The count is known to be a whole number by now, so the conversion cannot fail. A week at 60
  // frames a second is 604800 * 60 = 36288000 frames; run() tests again with the real frame step.
  if (std::stoll(s) > kMaxFrames)
    return quoted(s) + " is more frames than one week (" + std::to_string(kMaxFrames) + " at 60 a second)";
  return "";
}

std::string Automation::checkSeconds(const std::string& s) {
  double d;
  if (std::string e = numberError(s, d); !e.empty()) return e;
  if (d < 0 || d > kMaxSeconds)
    return quoted(s) + " is not a time from 0 to " + std::to_string(static_cast<int>(kMaxSeconds)) +
           " seconds (one week)";
  return "";
}

std::string Automation::checkTolerance(const std::string& s) {
  double d;
  if (std::string e = numberError(s, d); !e.empty()) return e;
  return d >= 0 ? "" : quoted(s) + " is a negative tolerance";
}

std::string Automation::checkBool(const std::string& s) {
  return s == "true" || s == "false" ? "" : quoted(s) + " is not true or false";
}

json Automation::storeEntries(const SettingsStore& store) {
  json list = json::array();
  for (const auto& e : store.entries()) {
    json j = {{"key", e.key}};
    switch (e.kind) {
      case SettingsStore::Kind::Int:
        j["type"] = "int", j["value"] = e.i;
        break;
      case SettingsStore::Kind::Float:
        j["type"] = "float", j["value"] = e.f;
        break;
      case SettingsStore::Kind::String:
        j["type"] = "string", j["value"] = e.s;
        break;
    }
    list.push_back(j);
  }
  return list;
}

std::string Automation::checkPngFile(const std::string& s) {
  const std::string name = std::filesystem::path(s).filename().string();
  auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
  // The length must exceed four, so a bare ".png" is refused, also behind a folder name, since
  // only the last path component is looked at. Letters are lowered by hand for ASCII alone, which
  // accepts "A.PNG" whatever the locale.
  bool png = name.size() > 4;
  for (size_t i = 0; png && i < 4; ++i) png = lower(name[name.size() - 4 + i]) == ".png"[i];
  return png ? "" : quoted(s) + " is not a file name ending in .png";
}

// Splits a line at spaces, tabs and carriage returns. `set-string k "a # b"` gives three words,
// the last being a # b, because a # starts a comment only where a word could begin; a#b without
// quotes stays one word. A closing quote ends its word even with no space after it, so "ab"cd
// gives two words.
bool Automation::tokenize(const std::string& line, std::vector<std::string>& words, std::string& error) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      std::string word;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        // Inside quotes a backslash takes the next character as it is, which is how a quote or a
        // backslash gets into a word; \n therefore gives the letter n, not a line break. Outside
        // quotes a backslash is an ordinary character.
        if (line[i] == '\\' && i + 1 < line.size()) {
          word += line[i + 1];
          i += 2;
        } else if (line[i] == '"') {
          closed = true;
          ++i;
          break;
        } else {
          word += line[i++];
        }
      }
      if (!closed) {
        error = "unclosed quote";
        return false;
      }
      words.push_back(word);
    } else {
      std::string word;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
      words.push_back(word);
    }
  }
  return true;
}

bool Automation::parse(std::istream& in, std::vector<ScriptLine>& lines, std::string& error) {
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    // Blank and comment lines are counted too, so the number in a message is the line's place in
    // the script text.
    ++number;
    std::vector<std::string> words;
    std::string problem;
    if (!tokenize(text, words, problem)) {
      error = "line " + std::to_string(number) + ": " + problem + ": " + excerpt(text, kLineExcerpt);
      return false;
    }
    if (words.empty()) continue;
    const ScriptCommand* cmd = find(words[0]);
    if (!cmd) {
      error = "line " + std::to_string(number) + ": unknown command \"" + words[0] + "\"";
      return false;
    }
    ScriptLine line{number, text, words[0], {words.begin() + 1, words.end()}};
    // The count is settled before the check is called, because the checks read their arguments by
    // position.
    int n = static_cast<int>(line.args.size());
    if (n < cmd->minArgs || n > cmd->maxArgs) {
      error = "line " + std::to_string(number) + ": usage: " + cmd->usage;
      return false;
    }
    if (cmd->check) {
      std::string e = cmd->check(line.args);
      if (!e.empty()) {
        error = "line " + std::to_string(number) + ": " + e + " (usage: " + cmd->usage + ")";
        return false;
      }
    }
    lines.push_back(std::move(line));
  }
  return true;
}

int Automation::runText(Runtime& runtime, const std::string& text, std::ostream& out, std::ostream& err) {
  std::istringstream in(text);
  std::vector<ScriptLine> lines;
  std::string error;
  if (!parse(in, lines, error)) {
    // Returns 2 when the script is refused and nothing has run; run() returns 1 when a line fails
    // part way and 0 when the script ends well.
    err << error << "\n";
    return 2;
  }
  return run(runtime, lines, out, err);
}

int Automation::run(Runtime& runtime, const std::vector<ScriptLine>& lines, std::ostream& out,
                    std::ostream& err) {
  // The frame step is the run's: a frame count is held to one week of it before anything runs.
  const double dt = runtime.options().frameDt;
  // The limit depends on the step: at 0.1 s a frame, 10000000 frames pass the check made while
  // parsing but last 1000000 s, more than the 604800 s of a week.
  for (const auto& line : lines)
    if (line.command == "frames" && static_cast<double>(std::stoll(line.args[0])) * dt > kMaxSeconds) {
      err << "line " << line.number << ": " << excerpt(line.text, kLineExcerpt) << ": more than one week of "
          << dt << " s frames\n";
      return 2;
    }
  ScriptContext ctx(runtime, out);
  for (const auto& line : lines) {
    try {
      // A recording keeps the changes a line makes directly; its input and frames it sees as they happen.
      if (FrameWatcher* w = runtime.watcher(); w && Replay::recordsCommand(line.command)) {
        std::vector<std::string> change{line.command};
        change.insert(change.end(), line.args.begin(), line.args.end());
        // Noted before the command runs, so the change stands in the recording ahead of whatever
        // the command causes.
        w->note(change);
      }
      // The lookup is not tested for null: the lines must come from parse(), which refuses unknown
      // commands.
      find(line.command)->run(ctx, line);
      // A closed or full standard output (`| head -1`) is a failure of the line that wrote.
      if (!out.flush()) throw ScriptFailure("cannot write to standard output");
    } catch (const std::exception& e) {
      err << "line " << line.number << ": " << excerpt(line.text, kLineExcerpt) << ": " << e.what() << "\n";
      return 1;
    }
    // A quit asked for by the game itself ends the script in the same way as the quit command,
    // with the lines after it not run and 0 returned.
    if (runtime.engine().quitRequested()) break;
  }
  return 0;
}

json Automation::describe(GameObject* g) {
  json j = {{"path", g->path()}, {"name", g->name()}, {"tag", g->tag()}, {"active", g->activeInHierarchy()}};
  // Describers run in the order they were added and write into the same object, so a later one can
  // replace a key set by an earlier one or by the line above.
  for (auto& fn : describers()) fn(g, j);
  return j;
}

void Automation::addDescriber(std::function<void(GameObject*, json&)> fn) {
  describers().push_back(std::move(fn));
}

void ScriptContext::advance(double seconds) {
  double dt = runtime_.options().frameDt;
  // Written as a negation so that NaN is turned away along with zero and negative times. A
  // positive time is rounded to whole frames but runs at least one: at 60 frames a second 0.5 s
  // gives 30, and 0.001 s, which would round to 0, gives 1.
  if (!(seconds > 0)) return;
  frames(std::max(1LL, std::llround(std::min(seconds, Automation::kMaxSeconds) / dt)));
}

void ScriptContext::frames(long long n) {
  // The quit request is tested before each frame, so a long wait ends as soon as the game asks to
  // stop.
  for (long long i = 0; i < n && !runtime_.engine().quitRequested(); ++i) runtime_.frame();
}

GameObject* ScriptContext::object(const std::string& nameOrPath) {
  std::vector<GameObject*> matches;
  runtime_.engine().forEachObject([&](GameObject* g) {
    if (g->activeInHierarchy() && !g->destroyPending() && g->matchesNameOrPath(nameOrPath))
      matches.push_back(g);
  });
  if (matches.empty()) {
    // Looks again with inactive objects included, only to tell a wrong name from an object that is
    // there but switched off.
    bool exists = runtime_.engine().findIncludingInactive(nameOrPath) != nullptr;
    throw ScriptFailure(exists ? "the object \"" + nameOrPath + "\" is inactive"
                               : "no object named \"" + nameOrPath + "\"");
  }
  // Several objects may share a name. The optional pickTopmost hook chooses among them; without
  // it, or when it returns null, the first one met in the engine's walk is used.
  if (matches.size() > 1 && Automation::pickTopmost)
    if (GameObject* top = Automation::pickTopmost(matches)) return top;
  return matches.front();
}

}  // namespace engine
