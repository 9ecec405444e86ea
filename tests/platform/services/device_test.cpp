/*
 * Checks the device services: which addresses count as web addresses, what the headless backend
 * records, how quit, screen size and frame rate read back, and how an address reaches an external
 * opener. Tests of recorded or set state build a TestWorld first, act through the static calls and
 * then read the result. The opener test needs no world: it puts a stub program first on PATH and
 * reads its arguments back from a file.
 */
#include "platform/services/device.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/services/log.h"
#include "support/test_world.h"

using namespace engine;

namespace {

TEST(Device, OnlyHttpAndHttpsAddressesAreWebAddresses) {
  struct Case {
    const char* url;
    bool ok;
  };
  for (const Case& c :
       {Case{"https://example.com/privacy", true}, Case{"HTTP://example.com", true}, Case{"http://", false},
        Case{"https:///path", false}, Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
        Case{"market://details?id=x", false}, Case{"https://a.com/ x", false},
        Case{"https://a.com/\n", false}, Case{"", false}, Case{"--help", false}})
    EXPECT_EQ(isWebAddress(c.url), c.ok) << c.url;
}

TEST(Device, HeadlessBackendRecordsVibrationsAndOpenedAddressesAndRefusesOthers) {
  testing_support::TestWorld world;
  HeadlessDevice& d = Device::headless();
  std::vector<std::string> warnings;
  // The callback holds a reference to the local vector, so it is unsubscribed before the test
  // ends.
  int id = Log::subscribe([&](const std::string& m, const std::string&, LogType t) {
    if (t == LogType::Warning) warnings.push_back(m);
  });
  Handheld::Vibrate();
  Handheld::Vibrate();
  EXPECT_TRUE(Application::OpenURL("https://example.com/more"));
  EXPECT_FALSE(Application::OpenURL("file:///etc/passwd"));
  Log::unsubscribe(id);
  EXPECT_EQ(d.vibrations, 2);
  EXPECT_EQ(d.urls, std::vector<std::string>{"https://example.com/more"});
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("file:///etc/passwd"), std::string::npos);
}

TEST(Device, QuitGoesThroughTheEngine) {
  testing_support::TestWorld world;
  EXPECT_FALSE(HeadlessDevice::quitRequested());
  Application::Quit();
  EXPECT_TRUE(HeadlessDevice::quitRequested());
}

// The opener gets the address as one argument: shell characters in it stay literal.
TEST(Device, UrlOpenerPassesTheAddressAsOneArgumentWithoutAShell) {
  testing_support::TempDir dir;
  auto out = dir.path() / "args";
  dir.write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + out.string() + "'\n");
  std::filesystem::permissions(dir.path() / "xdg-open", std::filesystem::perms::owner_all);
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (dir.path().string() + ":" + oldPath).c_str(), 1);
  // A shell would split this at & and ; and run the touch, leaving a file named pwned in the
  // working folder, which the last check looks for.
  const std::string url = "https://example.com/?q=$(touch${IFS}pwned)&x=`id`;exit";
  bool started = spawnUrlOpener(url);
  EXPECT_FALSE(spawnUrlOpener("ftp://example.com"));
  // Put back before the ASSERT, which can leave the test early, so later tests keep their PATH.
  setenv("PATH", oldPath.c_str(), 1);
  ASSERT_TRUE(started);
  std::string count, arg;
  // The stub runs as its own process, so its file is polled for: at most 200 waits of 10 ms, about
  // 2 seconds.
  for (int i = 0; i < 200 && count.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::getline(in, count);
    std::getline(in, arg);
  }
  EXPECT_EQ(count, "1");
  EXPECT_EQ(arg, url);
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(Device, ScreenSizeAndFrameRateAreWhatWasSet) {
  testing_support::TestWorld world;
  Screen::setSize(2340, 1080);
  EXPECT_EQ(Screen::width(), 2340);
  EXPECT_EQ(Screen::height(), 1080);
  Application::setTargetFrameRate(60);
  EXPECT_EQ(Application::targetFrameRate(), 60);
  // Zero is not kept as a rate: it reads back as -1.
  Application::setTargetFrameRate(0);
  EXPECT_EQ(Application::targetFrameRate(), -1);
}

}  // namespace
