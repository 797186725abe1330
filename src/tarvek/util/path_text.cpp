#include "tarvek/util/path_text.hpp"

namespace tarvek::util {

bool isWholePathText(std::string_view path) { return path.find('\0') == std::string_view::npos; }

}  // namespace tarvek::util
