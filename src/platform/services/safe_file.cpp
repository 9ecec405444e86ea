/*
 * Opens files by name and judges the opened descriptor, so the file checked is the very file used.
 * writeNamedFile does a whole job: open, check, empty, write, close. For the save folder problemOf
 * holds the one set of rules; openFolderFile applies it to a descriptor, folderFileProblem to a
 * name without opening it. Problems travel as short texts, empty meaning none, until
 * refuseUnsafeFolderFiles turns one into an exception.
 */
#include "platform/services/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace engine {

std::string writeNamedFile(const std::filesystem::path& file, std::string_view bytes) {
  // Non-blocking, so a pipe of that name fails here instead of waiting for a reader.
  const int fd =
      ::open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) return errno == ELOOP ? "it is a link" : std::strerror(errno);
  auto fail = [fd](std::string why) {
    ::close(fd);
    return why;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return fail("it is not a regular file");
  // Emptied only now, not with O_TRUNC in the open, so a file refused above keeps its content.
  if (::ftruncate(fd, 0) != 0) return fail(std::strerror(errno));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n < 0 ? std::strerror(errno) : "nothing written");
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) return std::strerror(errno);
  return {};
}

namespace {

std::string problemOf(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "it is a link";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  if (st.st_nlink > 1) return "it has another name (a hard link)";
  return {};
}

}  // namespace

std::string folderFileProblem(const std::filesystem::path& file) {
  struct stat st {};
  // Any lstat failure, not just a missing file, counts as no problem here; the later open reports
  // it.
  if (::lstat(file.c_str(), &st) != 0) return {};
  return problemOf(st);
}

int openFolderFile(const std::filesystem::path& file, int flags, mode_t mode, std::string& why) {
  const int fd = ::open(file.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
  if (fd < 0) {
    why = errno == ELOOP ? "it is a link" : std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
  } else {
    why = problemOf(st);
    if (why.empty()) return fd;
  }
  ::close(fd);
  // Zero tells a refusal from a failed open: SaveDirLock tries again read-only only when errno is
  // not 0. It comes after close, which may set errno itself.
  errno = 0;
  return -1;
}

void refuseUnsafeFolderFiles(const std::filesystem::path& dir, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const std::filesystem::path file = dir / name;
    if (const std::string why = folderFileProblem(file); !why.empty())
      throw std::runtime_error("Save folder file " + file.string() + ": " + why +
                               "; the game opens only plain files of its own in its save folder, so a link, "
                               "pipe or folder there cannot make it write elsewhere or wait forever. Move " +
                               file.string() + " out of the folder and start again");
  }
}

}  // namespace engine
