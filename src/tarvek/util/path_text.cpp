#include "tarvek/util/path_text.hpp"

#include <cerrno>
#include <system_error>

namespace tarvek::util {

bool isWholePathText(std::string_view path) { return path.find('\0') == std::string_view::npos; }

void requireWholePath(const std::string& path) {
  if (!isWholePathText(path)) throw std::system_error(EINVAL, std::generic_category(), path);
}

}  // namespace tarvek::util
