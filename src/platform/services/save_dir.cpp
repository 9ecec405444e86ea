#include "platform/services/save_dir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace engine {
namespace {

// An unset, empty or relative variable counts as absent.
std::optional<std::filesystem::path> absoluteEnv(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  std::filesystem::path p(v);
  if (!p.is_absolute()) return std::nullopt;
  return p;
}

}  // namespace

std::filesystem::path resolveSaveDir(const std::optional<std::filesystem::path>& flag) {
  std::filesystem::path dir;
  if (flag && !flag->empty()) {
    dir = *flag;
  } else if (auto xdg = absoluteEnv("XDG_DATA_HOME")) {
    dir = *xdg / "barricade";
  } else if (auto home = absoluteEnv("HOME")) {
    dir = *home / ".local" / "share" / "barricade";
  } else {
    throw std::runtime_error(
        "No save folder: neither XDG_DATA_HOME nor HOME is an absolute path; give one explicitly");
  }

  auto fail = [&](const std::string& why) {
    return std::runtime_error("Cannot create save folder " + dir.string() + ": " + why);
  };
  std::error_code ec;
  const auto status = std::filesystem::status(dir, ec);
  if (std::filesystem::is_directory(status)) return dir;
  if (std::filesystem::exists(status)) throw fail("a file of that name is in the way");

  std::filesystem::path leaf = dir.lexically_normal();
  if (leaf.filename().empty()) leaf = leaf.parent_path();  // "a/b/" names b
  if (leaf.has_parent_path()) {
    std::filesystem::create_directories(leaf.parent_path(), ec);
    if (ec) throw fail(ec.message());
  }
  if (::mkdir(leaf.c_str(), 0700) != 0) {
    const int err = errno;
    if (err == EEXIST && std::filesystem::is_directory(leaf, ec))
      return dir;  // made by someone else meanwhile
    throw fail(std::strerror(err));
  }
  ::chmod(leaf.c_str(), 0700);  // the umask may have taken bits away
  return dir;
}

SaveDirLock::SaveDirLock(const std::filesystem::path& dir) {
  const std::filesystem::path file = dir / ".lock";
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);  // a lock needs no write access
  if (fd_ < 0)
    throw std::runtime_error("Cannot lock the save folder " + dir.string() + ": " + file.string() + ": " +
                             std::strerror(errno));
  int rc;
  while ((rc = ::flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc == 0) return;
  const int err = errno;
  ::close(fd_);
  if (err == EWOULDBLOCK)
    throw std::runtime_error("another Barricade is already using the save folder " + dir.string() +
                             "; close it first, or give this one its own folder with --save-dir");
  throw std::runtime_error("Cannot lock the save folder " + dir.string() + ": " + std::strerror(err));
}

SaveDirLock::~SaveDirLock() {
  ::close(fd_);  // closing the last descriptor releases the lock
}

}  // namespace engine
