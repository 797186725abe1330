/*
 * Runs the given action under a guard object that switches the character type locale and puts it
 * back, and turns an escaping exception into one line on standard error and status 1.
 */
#include "tarvek/util/main.hpp"

#include <clocale>
#include <cstdio>
#include <exception>
#include <string>

namespace tarvek::util {

namespace {

// Restores the character type locale on every way out.
class Utf8Locale {
public:
  Utf8Locale() {
    // A later setlocale call may overwrite the returned name, so it is copied before the switch.
    if (const char* cur = std::setlocale(LC_CTYPE, nullptr)) previous_ = cur;
    // If neither locale is installed, the current one stays in force.
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "en_US.UTF-8");
  }
  ~Utf8Locale() {
    if (!previous_.empty()) std::setlocale(LC_CTYPE, previous_.c_str());
  }
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
  std::string previous_;
};

void report(std::string_view program, std::string_view text) {
  std::string line(program);
  line += ": ";
  line += text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

int mainWithUtf8(const std::function<int()>& action, std::string_view program) {
  try {
    // Declared inside the try, so unwinding restores the old locale before a handler reports.
    Utf8Locale locale;
    return action();
  } catch (const std::exception& e) {
    report(program, e.what());
  } catch (...) {
    report(program, "unknown exception");
  }
  return 1;
}

}  // namespace tarvek::util
