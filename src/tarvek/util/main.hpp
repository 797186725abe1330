#pragma once
// The frame of the program's main action: UTF-8 as the character encoding for the run, and an
// exception that ends the program reported with its display text.

#include <functional>
#include <string_view>

namespace tarvek::util {

// Runs `action` with the C character type locale set to UTF-8 (restored afterwards). An
// exception escaping it is reported on standard error as "<program>: <what()>" and gives exit
// status 1; otherwise the action's status is returned.
int mainWithUtf8(const std::function<int()>& action, std::string_view program = "tarvek-dap");

}  // namespace tarvek::util
