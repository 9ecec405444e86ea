// The desktop backend is a plugin so that a headless run (tests, tools, benchmarks) maps none of SDL, GL, X11
// or the sound libraries, whose pages would otherwise count against every run. It needs the engine's
// symbols, which this binary exports (ENABLE_EXPORTS), so the plugin and the game share one engine.
#include "desktop_plugin.h"

#include <dlfcn.h>

#include <charconv>
#include <filesystem>
#include <system_error>

#include "platform/automation/automation.h"
#include "platform/automation/layout_check.h"
#include "platform/core/device.h"
#include "platform/desktop/desktop_entry.h"

namespace barricade {

namespace {

constexpr int kMaxScreenSide = 8192;  // a screenshot of 8192x8192 is 256 MB of pixels

// Beside the running binary, wherever it was started from.
std::filesystem::path pluginPath(const char* name) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path(name) : self.parent_path() / name;
}

[[maybe_unused]] const bool commandsAdded = [] {
  using engine::Automation;
  using engine::ScriptContext;
  using engine::ScriptLine;
  Automation::add({"screenshot", "screenshot FILE.png", 1, 1,
                   [](const std::vector<std::string>& a) { return Automation::checkPngFile(a[0]); },
                   [](ScriptContext& ctx, const ScriptLine& l) {
                     // A headless run draws the current frame on an offscreen surface of the screen's size.
                     std::string why;
                     if (!loadDesktop(why)) throw engine::ScriptFailure("no offscreen renderer: " + why);
                     bool written = false;
                     try {
                       written = engine::desktop::screenshot(ctx.runtime(), l.args[0]);
                     } catch (const std::exception& e) {
                       throw engine::ScriptFailure(std::string("no offscreen renderer: ") + e.what());
                     }
                     if (!written) throw engine::ScriptFailure("cannot write the screenshot " + l.args[0]);
                   }});
  Automation::add({"check-layout", "check-layout LABEL", 1, 1,
                   [](const std::vector<std::string>& a) -> std::string {
                     if (a[0].empty() || a[0].find_first_of(" \t") != std::string::npos)
                       return "a layout check's label is one word";
                     return "";
                   },
                   [](ScriptContext& ctx, const ScriptLine& l) {
                     // Labels are measured with the desktop text layout, which needs only its fonts.
                     std::string why;
                     engine::TextFitter fit;
                     if (loadDesktop(why)) fit = engine::desktop::fitText;
                     const std::string where =
                         "check-layout " + l.args[0] + " " + engine::LayoutCheck::screenText();
                     if (!fit) ctx.out() << where << ": labels not measured: " << why << "\n";
                     std::vector<engine::LayoutFinding> found;
                     try {
                       found = engine::LayoutCheck::run(fit);
                     } catch (const std::exception& e) {
                       throw engine::ScriptFailure(std::string("cannot measure the labels: ") + e.what());
                     }
                     for (const auto& f : found)
                       ctx.out() << where << ": " << f.rule << ": " << f.what << "\n";
                     ctx.out() << where << ": " << found.size()
                               << (found.size() == 1 ? " finding" : " findings") << "\n";
                     ctx.findings += static_cast<long long>(found.size());
                   }});
  Automation::add({"check-layout-summary", "check-layout-summary", 0, 0, nullptr,
                   [](ScriptContext& ctx, const ScriptLine&) {
                     ctx.out() << "layout findings: " << ctx.findings << "\n";
                     if (ctx.findings > 0)
                       throw engine::ScriptFailure(std::to_string(ctx.findings) + " layout findings");
                   }});
  Automation::add({"screen-size", "screen-size WIDTH HEIGHT", 2, 2,
                   [](const std::vector<std::string>& a) -> std::string {
                     for (const auto& v : a) {
                       int n = 0;
                       auto r = std::from_chars(v.data(), v.data() + v.size(), n);
                       if (r.ec != std::errc() || r.ptr != v.data() + v.size() || n < 1 || n > kMaxScreenSide)
                         return "\"" + v + "\" is not a size from 1 to " + std::to_string(kMaxScreenSide) +
                                " pixels";
                     }
                     return "";
                   },
                   [](ScriptContext&, const ScriptLine& l) {
                     // The UI lays out for this screen from the next frame, as when a window is resized.
                     engine::Screen::setSize(std::stoi(l.args[0]), std::stoi(l.args[1]));
                   }});
  return true;
}();

}  // namespace

bool loadDesktop(std::string& why) {
  if (engine::desktop::run) return true;
#ifdef BARRICADE_DESKTOP_PLUGIN
  static std::string failure;  // a plugin that did not load once will not load later
  if (failure.empty()) {
    std::filesystem::path path = pluginPath(BARRICADE_DESKTOP_PLUGIN);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
      failure = "this build has no desktop window (no " + path.string() + ")";
    } else if (!dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      const char* e = dlerror();
      failure = "cannot load the desktop backend: " + std::string(e ? e : path.string());
    } else if (!engine::desktop::run) {
      failure = "the desktop backend " + path.string() + " installed nothing";
    }
  }
  if (engine::desktop::run) return true;
  why = failure;
  return false;
#else
  why = "this build has no desktop window";
  return false;
#endif
}

}  // namespace barricade
