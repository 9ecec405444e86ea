#include "platform/services/save_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "support/scratch_dir.h"

namespace engine {
namespace {

// Sets or unsets an environment variable for one test and puts it back afterwards.
class EnvOverride {
 public:
  EnvOverride(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~EnvOverride() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

mode_t modeOf(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

TEST(SaveDirTest, PicksFlagThenXdgThenHomeAndCreatesAnOwnerOnlyFolder) {
  test::ScratchDir scratch;
  const std::string root = scratch.path().string();
  struct Case {
    const char* what;
    std::optional<std::filesystem::path> flag;
    std::optional<std::string> xdg, home;
    std::filesystem::path expected;
  };
  const Case cases[] = {
      {"flag wins", root + "/flag/deep/saves", root + "/xdg", root + "/home", root + "/flag/deep/saves"},
      {"flag with trailing slash", root + "/slash/", root + "/xdg", root + "/home", root + "/slash/"},
      {"xdg", std::nullopt, root + "/xdg", root + "/home", root + "/xdg/barricade"},
      {"empty xdg", std::nullopt, "", root + "/home", root + "/home/.local/share/barricade"},
      {"relative xdg", std::nullopt, "rel/data", root + "/home2", root + "/home2/.local/share/barricade"},
      {"no xdg", std::nullopt, std::nullopt, root + "/home3", root + "/home3/.local/share/barricade"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnvOverride xdg("XDG_DATA_HOME", c.xdg);
    EnvOverride home("HOME", c.home);
    const auto dir = resolveSaveDir(c.flag);
    EXPECT_EQ(dir, c.expected);
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_EQ(modeOf(dir), 0700u);
    EXPECT_EQ(resolveSaveDir(c.flag), dir);  // a second call finds it
  }
}

TEST(SaveDirTest, ExistingFolderIsUsedAsItIs) {
  test::ScratchDir scratch;
  const auto dir = scratch / "mine";
  std::filesystem::create_directory(dir);
  ::chmod(dir.c_str(), 0755);
  EXPECT_EQ(resolveSaveDir(dir), dir);
  EXPECT_EQ(modeOf(dir), 0755u);
}

TEST(SaveDirTest, ThrowsWhenTheFolderCannotBeMade) {
  test::ScratchDir scratch;
  const auto file = scratch / "occupied";
  std::ofstream(file) << "x";
  for (const auto& flag : {file, file / "below"}) {
    try {
      resolveSaveDir(flag);
      ADD_FAILURE() << "no exception for " << flag;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(flag.string()), std::string::npos) << e.what();
    }
  }
  EnvOverride xdg("XDG_DATA_HOME", std::nullopt);
  EnvOverride home("HOME", std::nullopt);
  EXPECT_THROW(resolveSaveDir(std::nullopt), std::runtime_error);
}

}  // namespace
}  // namespace engine
