#include "tarvek/util/path_text.hpp"

#include <cerrno>
#include <deque>
#include <filesystem>
#include <system_error>

namespace tarvek::util {

namespace fs = std::filesystem;

bool isWholePathText(std::string_view path) { return path.find('\0') == std::string_view::npos; }

void requireWholePath(const std::string& path) {
  if (!isWholePathText(path)) throw std::system_error(EINVAL, std::generic_category(), path);
}

namespace {

// As many links as the system follows in one path.
constexpr int kMaxLinkHops = 40;

// Puts the parts of a path after its root in front of `into`, a trailing separator as an empty
// last part.
void pushParts(std::deque<fs::path>& into, const fs::path& path) {
  std::deque<fs::path> parts;
  for (auto it = path.begin(); it != path.end(); ++it)
    if (!it->has_root_directory() && !it->has_root_name()) parts.push_back(*it);
  into.insert(into.begin(), parts.begin(), parts.end());
}

}  // namespace

std::string absolutePathText(const std::string& path) {
  if (path.empty() || !isWholePathText(path)) return path;
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) return path;
  fs::path done = absolute.root_path();
  std::deque<fs::path> rest;
  pushParts(rest, absolute);
  int hops = 0;
  while (!rest.empty()) {
    fs::path part = std::move(rest.front());
    rest.pop_front();
    if (part.empty()) {
      // Separators in a row are one; a trailing one stays.
      if (rest.empty()) done /= part;
      continue;
    }
    if (part != "." && part != "..") {
      done /= part;
      continue;
    }
    // A "." or ".." goes only where the path so far is a folder; a link to one is followed first,
    // so that ".." leaves the folder the link names.
    const fs::file_status own = fs::symlink_status(done, ec);
    const bool folder = fs::is_directory(fs::status(done, ec));
    if (folder && part == ".") continue;
    if (folder && fs::is_symlink(own) && hops < kMaxLinkHops) {
      fs::path target = fs::read_symlink(done, ec);
      if (!ec && !target.empty()) {
        ++hops;
        done = target.is_absolute() ? target.root_path() : done.parent_path();
        rest.push_front(std::move(part));
        pushParts(rest, target);
        continue;
      }
    } else if (folder && fs::is_directory(own)) {
      done = done.parent_path();
      continue;
    }
    // Past something that is no folder the path names no file: kept as it is spelt, so that it
    // never names another one.
    done /= part;
    for (const fs::path& p : rest) done /= p;
    break;
  }
  return done.string();
}

}  // namespace tarvek::util
