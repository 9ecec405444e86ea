// The guarded reader: a content file is read only by a name that stays inside the assets folder.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/content/content.h"
#include "platform/content/content_internal.h"
#include "platform/services/text.h"

namespace engine {

namespace content_detail {

bool safeRelative(const std::string& p) {
  if (p.empty() || p.front() == '/' || p.find('\\') != std::string::npos) return false;
  for (unsigned char c : p)
    if (c < 0x20 || c == 0x7f) return false;
  std::filesystem::path path(p);
  for (const auto& part : path)
    if (part == "..") return false;
  return true;
}

namespace {

// Whether a folder or file on the way from `root` to `root / relative` is a link (the part that does not
// exist yet has none).
bool goesThroughLink(const std::filesystem::path& root, const std::string& relative) {
  std::error_code ec;
  std::filesystem::path at = root;
  for (const auto& part : std::filesystem::path(relative)) {
    at /= part;
    const auto st = std::filesystem::symlink_status(at, ec);
    if (ec || !std::filesystem::exists(st)) return false;
    if (std::filesystem::is_symlink(st)) return true;
  }
  return false;
}

// Whether `root / relative` (a name safeRelative accepts), with every link followed, is still inside `root`:
// a link in the assets folder that points out of it is not followed. A missing file passes; opening it then
// fails as usual. Only a name that goes through a link costs the real-path lookups.
bool staysInside(const std::filesystem::path& root, const std::string& relative) {
  if (!goesThroughLink(root, relative)) return true;
  std::error_code ec;
  const auto base = std::filesystem::canonical(root, ec);
  if (ec) return true;  // no folder: nothing can be read from it anyway
  const auto real = std::filesystem::weakly_canonical(root / relative, ec);
  if (ec) return false;
  auto b = base.begin();
  auto r = real.begin();
  for (; b != base.end(); ++b, ++r)
    if (r == real.end() || *r != *b) return false;
  return true;
}

}  // namespace

std::string readContentText(const std::filesystem::path& root, const std::string& relativePath) {
  if (!safeRelative(relativePath) || !staysInside(root, relativePath))
    throw ContentError(text::escapeControl(relativePath) + ": not a path inside the assets folder");
  std::ifstream in(root / relativePath, std::ios::binary);
  if (!in) throw ContentError((root / relativePath).string() + ": file not found");
  std::stringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

}  // namespace content_detail

using namespace content_detail;

json Assets::readJson(const std::string& relativePath) const {
  return parseContent(readContentText(root_, relativePath), relativePath);
}

json parseContent(const std::string& text, const std::string& file) {
  std::string error;
  std::optional<json> doc = text::parseJson(text, error);
  if (!doc) throw ContentError(file + ": " + error);
  return std::move(*doc);
}

}  // namespace engine
