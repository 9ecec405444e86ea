/*
 * Checks which addresses count as web addresses, what the headless device records, and how
 * quitting, screen size and frame rate reach the current engine. The fixture builds an engine for
 * each test, so counts and settings start fresh. One test starts a real child process: it puts its
 * own xdg-open first in PATH and waits for the file that script writes. The fixture saves PATH
 * before the test body and restores it afterwards.
 */
#include "platform/core/device.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/services/log.h"
#include "support/scratch_dir.h"
#include "support/test_world.h"

using namespace engine;

namespace {

// Each test has its own engine, so its own headless device, screen and frame rate; PATH is put back.
class DeviceTest : public ::testing::Test {
 protected:
  // Runs even after a failed ASSERT has left the test body. A PATH that was unset is unset again,
  // not made empty.
  void TearDown() override {
    if (path_)
      setenv("PATH", path_->c_str(), 1);
    else
      unsetenv("PATH");
  }

  testing_support::TestWorld world;

 private:
  // Copied into a string while the fixture is built, because setenv may invalidate the pointer
  // getenv returned.
  std::optional<std::string> path_ =
      std::getenv("PATH") ? std::optional<std::string>(std::getenv("PATH")) : std::nullopt;
};

TEST_F(DeviceTest, OnlyHttpAndHttpsAddressesAreWebAddresses) {
  struct Case {
    std::string url;
    bool ok;
  };
  for (const Case& c : {Case{"https://example.com/privacy", true},
                        Case{"HTTP://example.com", true},
                        Case{"http://", false},
                        Case{"https:///path", false},
                        Case{"file:///etc/passwd", false},
                        Case{"javascript:alert(1)", false},
                        Case{"market://details?id=x", false},
                        Case{"https://a.com/ x", false},
                        Case{"https://a.com/\n", false},
                        Case{"", false},
                        Case{"--help", false},
                        Case{"-https://a.com", false},
                        Case{" https://a.com", false},
                        Case{"https://a.com/\t", false},
                        Case{"https://a.com/\x7f", false},
                        Case{"https://ex\xc2\xa0"
                             "ample.com",
                             false},
                        Case{"https://\xd0\xb0pple.com", false},
                        Case{"data:text/html,<script>", false},
                        Case{"JavaScript:alert(1)", false},
                        Case{"file://host/x", false},
                        Case{"httpx://a.com", false},
                        Case{"https:/a.com", false},
                        Case{"https://a.com/p%20q?x=1#top", true},
                        Case{"https://a.com/" + std::string(2100, 'a'), false}})
    EXPECT_EQ(isWebAddress(c.url), c.ok) << c.url;
}

TEST_F(DeviceTest, HeadlessBackendRecordsVibrationsAndOpenedAddressesAndRefusesOthers) {
  HeadlessDevice& d = Device::headless();
  test::LogCapture log;
  Handheld::Vibrate();
  Handheld::Vibrate();
  EXPECT_TRUE(Application::OpenURL("https://example.com/more"));
  EXPECT_FALSE(Application::OpenURL("file:///etc/passwd"));
  EXPECT_EQ(d.vibrations, 2);
  EXPECT_EQ(d.urls, std::vector<std::string>{"https://example.com/more"});
  // One warning for two calls: the refused address is logged, the opened one is not.
  const auto warnings = log.warnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("file:///etc/passwd"), std::string::npos);
}

TEST_F(DeviceTest, QuitGoesThroughTheEngine) {
  // Built after the fixture's world, so this is the engine that Quit reaches.
  testing_support::TestWorld world;
  EXPECT_FALSE(HeadlessDevice::quitRequested());
  Application::Quit();
  EXPECT_TRUE(HeadlessDevice::quitRequested());
}

// The opener gets the address as one argument: shell characters in it stay literal.
TEST_F(DeviceTest, UrlOpenerPassesTheAddressAsOneArgumentWithoutAShell) {
  test::ScratchDir dir;
  auto out = dir / "args";
  // The script writes its argument count and its first argument on separate lines, so an address
  // split in two would show as a count other than 1.
  dir.write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + out.string() + "'\n");
  std::filesystem::permissions(dir.path() / "xdg-open", std::filesystem::perms::owner_all);
  const char* oldPath = std::getenv("PATH");
  // The scratch folder comes first, so its xdg-open is found before an installed one.
  setenv("PATH", (dir.path().string() + ":" + (oldPath ? oldPath : "")).c_str(), 1);
  // A shell would run the $(...) and backtick parts and split at & and ;. ${IFS} stands for a
  // space there, as a real space would make the address invalid.
  const std::string url = "https://example.com/?q=$(touch${IFS}pwned)&x=`id`;exit";
  bool started = spawnUrlOpener(url);
  EXPECT_FALSE(spawnUrlOpener("ftp://example.com"));
  ASSERT_TRUE(started);
  std::string count, arg;
  // The opener is a separate process, so its file may appear late: up to 200 waits of 10 ms, about
  // 2 s.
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

TEST_F(DeviceTest, ScreenSizeAndFrameRateAreWhatWasSet) {
  Screen::setSize(2340, 1080);
  EXPECT_EQ(Screen::width(), 2340);
  EXPECT_EQ(Screen::height(), 1080);
  Application::setTargetFrameRate(60);
  EXPECT_EQ(Application::targetFrameRate(), 60);
  // Zero means no target and reads back as -1, the value a new engine starts with.
  Application::setTargetFrameRate(0);
  EXPECT_EQ(Application::targetFrameRate(), -1);
}

}  // namespace
