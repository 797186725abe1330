#include "tarvek/util/path_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <system_error>

namespace tarvek::util {
namespace {
namespace path_text_test {

TEST(PathText, OnlyANulByteAnywhereIsRefused) {
  using namespace std::string_literals;
  struct Case {
    std::string path;
    bool whole;
  };
  const Case cases[] = {
      {"", true},
      {"contract.tz", true},
      {"/tmp/with space/../ünï.tz", true},
      {"dir/\xff\xfe\x01\n", true},  // not UTF-8, control bytes: the file system's to judge
      {"\0"s, false},
      {"\0lead"s, false},
      {"a.tz\0.log"s, false},
      {"trail\0"s, false},
      {"a\0b\0c"s, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.path));
    EXPECT_EQ(isWholePathText(c.path), c.whole);
    if (c.whole) {
      EXPECT_NO_THROW(requireWholePath(c.path));
    } else {
      try {
        requireWholePath(c.path);
        ADD_FAILURE() << "not refused";
      } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::invalid_argument);
      }
    }
  }
}

}  // namespace path_text_test
}  // namespace
}  // namespace tarvek::util
