#pragma once
// Writing a file a player or a script named, so that exactly that file is written.
#include <sys/types.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

// Writes `bytes` to `file`, creating it (0644 less the umask) or replacing its content. A link at the last
// step of the path is not followed and anything but a regular file is refused, so nothing but the named
// file changes. Returns an empty text, or what failed.
std::string writeNamedFile(const std::filesystem::path& file, std::string_view bytes);

// Files of the save folder are opened only as what the game made there: a regular file with no other name.
// A link (symbolic, or a hard link whose other name may be anywhere) could make the game write elsewhere, and
// a pipe or device could stop it for good, so they are refused.
//
// What is wrong with `file` as a file of the save folder: "it is a link", "it is not a regular file",
// "it has another name (a hard link)"; empty when it is missing or fine. Looks at the name itself, no link
// followed, nothing opened.
std::string folderFileProblem(const std::filesystem::path& file);
// open(2) of a file of the save folder with O_NOFOLLOW, O_NONBLOCK and O_CLOEXEC added; anything that
// folderFileProblem refuses is refused (and never waited on). Returns the descriptor, or -1 with `why` set
// and errno that of the failed open (0 when the file opened and was refused).
int openFolderFile(const std::filesystem::path& file, int flags, mode_t mode, std::string& why);
// Throws std::runtime_error naming the first of `names` in `dir` that folderFileProblem refuses, and what to
// do.
void refuseUnsafeFolderFiles(const std::filesystem::path& dir, std::initializer_list<const char*> names);

}  // namespace engine
