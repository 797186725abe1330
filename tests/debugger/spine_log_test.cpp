// The adapter's log sink: off until opened, one line per entry, low 8 bits per character.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <unistd.h>

#include "tarvek/debugger/dap/rio.hpp"

namespace tarvek::debugger::dap {
namespace {
namespace spine_log_test {

namespace fs = std::filesystem;

// Reads through a stream of its own, so it sees only what the sink has already passed on to the
// file.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SpineLog : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id and the test's name give each test its own directory, so tests running in
    // parallel don't share files.
    dir_ = fs::temp_directory_path() / ("tarvek_log_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(SpineLog, OffUntilOpened) {
  LogSink sink;
  EXPECT_FALSE(sink.isOpen());
  sink.write("nothing");  // succeeds, writes nowhere
  sink.close();           // closing a closed log changes nothing
  EXPECT_FALSE(sink.isOpen());
}

TEST_F(SpineLog, LinesAreVisibleAtOnce) {
  LogSink sink;
  auto p = dir_ / "a.log";
  sink.open(p.string());
  sink.write("abc");
  // The sink is still open here, so write must flush by itself. The second entry shows that a line
  // end is added even to text that already ends in one.
  EXPECT_EQ(slurp(p), "abc\n");
  sink.write("abc\n");
  EXPECT_EQ(slurp(p), "abc\nabc\n\n");
}

// U+0101 keeps 01 and U+20AC keeps AC, the low byte of the code point. The byte FF starts no valid
// UTF-8 sequence and passes through unchanged.
TEST_F(SpineLog, OneBytePerCharacter) {
  EXPECT_EQ(logLineBytes("\xC4\x81"), std::string("\x01\n", 2));  // U+0101
  EXPECT_EQ(logLineBytes("\xC3\xA9"), "\xE9\n");                  // U+00E9
  EXPECT_EQ(logLineBytes("\xE2\x82\xAC"), "\xAC\n");              // U+20AC
  EXPECT_EQ(logLineBytes("\xFF" "a"), "\xFF" "a\n");              // invalid UTF-8 as is
}

TEST_F(SpineLog, ReopeningEmptiesAndSwitches) {
  auto p = dir_ / "p.log";
  auto q = dir_ / "q.log";
  { std::ofstream(p) << "old contents\n"; }
  LogSink sink;
  sink.open(p.string());
  // Opening alone empties the file, before anything is written.
  EXPECT_EQ(slurp(p), "");
  sink.write("1");
  // Opening the same path again also empties it, so "1" is gone and only "2" remains. Switching to
  // another path leaves the first file as it was.
  sink.open(p.string());
  sink.write("2");
  EXPECT_EQ(slurp(p), "2\n");
  sink.open(q.string());
  sink.write("3");
  EXPECT_EQ(slurp(p), "2\n");
  EXPECT_EQ(slurp(q), "3\n");
  sink.close();
  sink.write("4");
  EXPECT_EQ(slurp(q), "3\n");
}

TEST_F(SpineLog, FailedOpenLeavesTheLogOff) {
  LogSink sink;
  auto p = dir_ / "p.log";
  sink.open(p.string());
  // The directory "missing" doesn't exist, so the open throws. The log that was open before isn't
  // kept: the later write reaches neither file.
  EXPECT_THROW(sink.open((dir_ / "missing" / "x.log").string()), std::system_error);
  EXPECT_FALSE(sink.isOpen());
  sink.write("lost");
  EXPECT_EQ(slurp(p), "");
}

}  // namespace spine_log_test
}  // namespace
}  // namespace tarvek::debugger::dap
