/*
 * Checks that writing a named file replaces a regular file in full and refuses other kinds of
 * target. The function reports through its return value: an empty string for success, otherwise
 * the reason as text.
 */
#include "platform/services/safe_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "support/scratch_dir.h"

namespace engine {
namespace {

// Binary mode gives back the exact bytes.
std::string contents(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A file a script names is written there and nowhere else: not through a link, not into a pipe or folder.
TEST(WriteNamedFileTest, WritesExactlyTheNamedRegularFile) {
  test::ScratchDir dir;
  EXPECT_EQ(writeNamedFile(dir / "shot.png", "first"), "");
  EXPECT_EQ(contents(dir / "shot.png"), "first");
  // The second text is shorter on purpose: overwriting without truncating would leave "2ndst".
  EXPECT_EQ(writeNamedFile(dir / "shot.png", "2nd"), "");
  EXPECT_EQ(contents(dir / "shot.png"), "2nd") << "replaced, not appended to";

  dir.write("elsewhere/prefs.sqlite", "the player's store");
  std::filesystem::create_symlink(dir / "elsewhere/prefs.sqlite", dir / "link.png");
  ::mkfifo((dir / "pipe.png").c_str(), 0600);
  std::filesystem::create_directory(dir / "folder.png");
  struct Case {
    const char* what;
    std::filesystem::path file;
    std::string error;
  };
  for (const Case& c : {Case{"a link", dir / "link.png", "it is a link"},
                        Case{"a pipe without a reader", dir / "pipe.png", "No such device or address"},
                        Case{"a folder", dir / "folder.png", "Is a directory"},
                        Case{"no folder", dir / "missing/shot.png", "No such file or directory"}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(writeNamedFile(c.file, "png"), c.error);
  }
  // An error alone would not prove the link was left alone, so the file behind it is read again,
  // and the link itself must still be a link.
  EXPECT_EQ(contents(dir / "elsewhere/prefs.sqlite"), "the player's store");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.png"));
}

}  // namespace
}  // namespace engine
