/*
 * Checks a test for path text that must hold no NUL byte, and a helper that turns a path into an
 * absolute spelling. The first test runs the yes-or-no form and the throwing form over one table,
 * so the two have to agree. The second builds folders and links under the test temp folder, and
 * compares each result with the expected text and with what the file system says of both paths.
 * The tree has to stand before the table is run, because the expected answers depend on its links.
 */
#include "tarvek/util/path_text.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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
  // The s suffix keeps the bytes after a NUL. Without it "a.tz\0.log" would become the string
  // "a.tz" and be accepted.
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
        // Reached when the call returns normally; without this line a missing throw would pass
        // unnoticed.
        ADD_FAILURE() << "not refused";
      } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::invalid_argument);
      }
    }
  }
}

// A path is made absolute and its "." and ".." parts go as the system takes them: a ".." after a
// link to a folder leaves the folder the link names. A path that names no file keeps its
// spelling from where it stops naming one, so it never names another file.
TEST(PathText, AbsolutePathsGoWhereTheSystemGoes) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running side by side out of each other's tree.
  const fs::path base = fs::path(::testing::TempDir()) / ("tarvek_path_text_" + std::to_string(::getpid()));
  fs::remove_all(base);
  fs::create_directories(base / "D");
  fs::create_directories(base / "X" / "in");
  // The temp folder may itself lie behind a link, so the expected texts are built from its
  // resolved name.
  const std::string root = fs::canonical(base).string();
  auto make = [&](const std::string& name) { std::ofstream(root + "/" + name) << "x"; };
  make("X/real.tz");
  make("D/real.tz");
  // D/dl leads to X/in, so D/dl/.. is X and not D. Both folders hold a real.tz, so cutting out
  // "dl/.." as text would still find a file, but the wrong one.
  fs::create_directory_symlink(root + "/X/in", root + "/D/dl");
  // A relative target is read from the folder that holds the link, so this also leads to X/in;
  // chain then gets there in two steps.
  fs::create_directory_symlink("../X/in", root + "/D/rl");
  fs::create_directory_symlink("rl/", root + "/D/chain");
  fs::create_symlink("real.tz", root + "/D/filelink");
  fs::create_symlink("nowhere", root + "/D/dangling");
  fs::create_symlink("loop", root + "/D/loop");
  const std::string up = fs::relative(root, fs::current_path()).string();
  struct Case {
    std::string path;
    std::string absolute;
  };
  const Case cases[] = {
      {"", ""},
      {root + "/D/real.tz", root + "/D/real.tz"},
      {root + "/D/./real.tz", root + "/D/real.tz"},
      {root + "//D///real.tz", root + "/D/real.tz"},
      {root + "/D/", root + "/D/"},
      {root + "/X/in/../real.tz", root + "/X/real.tz"},
      {root + "/D/dl/../real.tz", root + "/X/real.tz"},
      {root + "/D/dl/./../../D/real.tz", root + "/D/real.tz"},
      {root + "/D/rl/../real.tz", root + "/X/real.tz"},
      {root + "/D/chain/../real.tz", root + "/X/real.tz"},
      {root + "/D/dl/../in/../real.tz", root + "/X/real.tz"},
      {root + "/D/dl", root + "/D/dl"},  // a link itself is kept
      {root + "/D/filelink", root + "/D/filelink"},
      {"/.." + root + "/D/real.tz", root + "/D/real.tz"},
      {up + "/D/dl/../real.tz", root + "/X/real.tz"},
      {up + "/D/real.tz", root + "/D/real.tz"},
      // naming no file
      {root + "/D/dl2/../real.tz", root + "/D/dl2/../real.tz"},
      {root + "/D/real.tz/../real.tz", root + "/D/real.tz/../real.tz"},
      {root + "/D/real.tz/.", root + "/D/real.tz/."},
      {root + "/D/filelink/../real.tz", root + "/D/filelink/../real.tz"},
      {root + "/D/dangling/../real.tz", root + "/D/dangling/../real.tz"},
      {root + "/D/loop/../real.tz", root + "/D/loop/../real.tz"},
      {root + "/D/dl2/./x/../../real.tz", root + "/D/dl2/./x/../../real.tz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string got = absolutePathText(c.path);
    EXPECT_EQ(got, c.absolute);
    if (c.path.empty()) continue;
    std::error_code ec;
    const bool names = fs::exists(c.path, ec);
    // Guards against a result that exists where the input does not: D/real.tz/../real.tz names
    // nothing, because real.tz is no folder, yet tidied as text it would be D/real.tz.
    EXPECT_EQ(fs::exists(got, ec), names);
    if (names) {
      EXPECT_TRUE(fs::equivalent(got, c.path, ec));
    }
  }
  fs::remove_all(base);
}

}  // namespace path_text_test
}  // namespace
}  // namespace tarvek::util
