// A damaged store file, its bytes the input, reopened as the settings store and as the analytics store:
// each opens (moving an unreadable file aside), reads what it can, saves, and the file it saved reopens
// with what was saved.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fuzz_support.h"
#include "platform/sdk/analytics_sdk.h"
#include "platform/services/settings_store.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

fs::path writeInput(const std::string& name, const uint8_t* data, size_t size) {
  const fs::path dir = fuzz::scratch().path();
  for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
  const fs::path file = dir / name;
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<long>(size));
  return file;
}

void settings(const uint8_t* data, size_t size) {
  const fs::path file = writeInput("settings.db", data, size);
  try {
    SettingsStore store(file, std::chrono::milliseconds(0));
    for (const SettingsStore::Entry& e : store.entries()) {
      store.GetInt(e.key);
      store.GetFloat(e.key);
      store.GetString(e.key);
    }
    store.SetInt("fuzz.int", 7);
    store.SetString("fuzz.text", "saved");
    if (!store.Save()) return;
  } catch (const std::runtime_error&) {
    return;  // a file that cannot be opened at all is refused, never run on empty
  }
  SettingsStore again(file, std::chrono::milliseconds(0));
  FUZZ_CHECK(!again.movedAside());
  FUZZ_CHECK(again.GetInt("fuzz.int") == 7);
  FUZZ_CHECK(again.GetString("fuzz.text") == "saved");
}

void analytics(const uint8_t* data, size_t size) {
  const fs::path file = writeInput("analytics.db", data, size);
  {
    sdk::AnalyticsSdk sdk(
        file, [] { return int64_t{1735732800000}; }, std::chrono::milliseconds(0));
    sdk.events();
    sdk.LogEvent("fuzz_event", {{"n", int64_t{3}}});
  }
  sdk::AnalyticsSdk again(
      file, [] { return int64_t{1735732800000}; }, std::chrono::milliseconds(0));
  FUZZ_CHECK(!again.movedAside());
  again.events();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  settings(data, size);
  analytics(data, size);
  return 0;
}
