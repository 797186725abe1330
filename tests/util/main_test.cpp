/*
 * Checks that mainWithUtf8 passes back the action's status, runs it under a UTF-8 character locale
 * and turns an escaping exception into status 1 with a line on stderr.
 */
#include "tarvek/util/main.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <stdexcept>
#include <string>

#include "tarvek/util/internal_error.hpp"

namespace {
namespace main_test {

using tarvek::util::mainWithUtf8;

TEST(MainWithUtf8, RunsTheActionInUtf8AndRestores) {
  // Copied into a string because a later setlocale call may overwrite the buffer behind the
  // returned pointer.
  std::string before = std::setlocale(LC_CTYPE, nullptr);
  std::string during;
  int status = mainWithUtf8([&] {
    during = std::setlocale(LC_CTYPE, nullptr);
    return 7;
  });
  EXPECT_EQ(status, 7);
  EXPECT_NE(during.find("UTF-8"), std::string::npos);
  EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before);
}

TEST(MainWithUtf8, ReportsAnEscapingExceptionWithItsText) {
  std::string before = std::setlocale(LC_CTYPE, nullptr);
  testing::internal::CaptureStderr();
  int status = mainWithUtf8([]() -> int { throw tarvek::util::InternalError("Empty text"); }, "prog");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  // The second argument becomes the prefix before the colon.
  EXPECT_EQ(err, "prog: Empty text\n");
  EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before);
}

}  // namespace main_test
}  // namespace
