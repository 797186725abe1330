#include "tarvek/util/path_text.hpp"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace tarvek::util {

bool isWholePathText(std::string_view path) { return path.find('\0') == std::string_view::npos; }

void requireWholePath(const std::string& path) {
  if (!isWholePathText(path)) throw std::system_error(EINVAL, std::generic_category(), path);
}

std::string absolutePathText(const std::string& path) {
  if (path.empty() || !isWholePathText(path)) return path;
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) return path;
  return absolute.lexically_normal().string();
}

}  // namespace tarvek::util
