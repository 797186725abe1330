#pragma once
// Path texts from outside input, checked before any file is opened.

#include <string>
#include <string_view>

namespace tarvek::util {

// Whether the system reads the path text whole: a NUL byte would end the path there, so the
// file worked on would be another one. Any other bytes, and the empty text, are left to the
// file system to judge.
bool isWholePathText(std::string_view path);
// The same check before a file is opened: throws std::system_error (EINVAL) for a path that is
// not whole.
void requireWholePath(const std::string& path);

// The path made absolute against the working directory, with its "." and ".." parts taken as
// the system takes them: a ".." after a link to a folder leaves the folder the link names; other
// links stay as spelt. A path that names no file stays as spelt from its first part that is no
// folder, so it never names another file. The text itself when it is empty or that fails.
std::string absolutePathText(const std::string& path);

}  // namespace tarvek::util
