#include "tarvek/util/path_text.hpp"

#include <filesystem>
#include <system_error>

namespace tarvek::util {

bool isWholePathText(std::string_view path) { return path.find('\0') == std::string_view::npos; }

std::string absolutePathText(const std::string& path) {
  if (path.empty() || !isWholePathText(path)) return path;
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) return path;
  return absolute.lexically_normal().string();
}

}  // namespace tarvek::util
