/*
 * Checks reading a whole file under a byte limit. The fixture gives the tests a scratch directory,
 * and each result carries the text, the step that failed and the system error number, so a caller
 * can tell a failed open from a failed read or an oversized file.
 */
#include "tarvek/util/file_text.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using tarvek::util::FileText;
using tarvek::util::readFileText;

class FileTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's
    // directories.
    dir_ = std::filesystem::temp_directory_path() / ("tarvek-file-text-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string write(const std::string& name, const std::string& text) {
    std::string path = (dir_ / name).string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the path is returned; binary mode keeps the bytes unchanged.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::filesystem::path dir_;
};

TEST_F(FileTextTest, ReadsWholeFilesUpToTheLimit) {
  const std::string big(200000, 'x');
  // The limit is inclusive: 200,000 bytes pass at that limit and fail at one less. The explicit
  // length 29 keeps the zero byte inside the string.
  struct Case {
    std::string text;
    std::uint64_t limit;
    FileText::Failure failure;
  } cases[] = {
      {"", 10, FileText::Failure::None},
      {std::string("parameter unit;\0storage unit;", 29), 100, FileText::Failure::None},
      {big, big.size(), FileText::Failure::None},
      {big, big.size() - 1, FileText::Failure::TooLarge},
      {"abc", 0, FileText::Failure::TooLarge},
  };
  int k = 0;
  for (const auto& c : cases) {
    FileText r = readFileText(write("f" + std::to_string(k++), c.text), c.limit);
    EXPECT_EQ(r.failure, c.failure) << c.text.size() << " bytes, limit " << c.limit;
    if (c.failure == FileText::Failure::None) {
      EXPECT_EQ(r.text, c.text);
    }
  }
}

TEST_F(FileTextTest, FailuresNameTheirStepAndError) {
  FileText missing = readFileText((dir_ / "missing").string());
  EXPECT_EQ(missing.failure, FileText::Failure::Open);
  EXPECT_EQ(missing.error, ENOENT);
  // A directory can be opened for reading, so the failure appears only at the read step.
  FileText folder = readFileText(dir_.string());
  EXPECT_EQ(folder.failure, FileText::Failure::Read);
  EXPECT_EQ(folder.error, EISDIR);
}

// A file without a size of its own that never ends is still read only up to the limit.
TEST_F(FileTextTest, AnEndlessFileStopsPastTheLimit) {
  FileText r = readFileText("/dev/zero", 300000);
  EXPECT_EQ(r.failure, FileText::Failure::TooLarge);
}

}  // namespace
