// Waits on the adapter's output while a timer signal keeps interrupting the process, as a
// fuzzer's timeout alarm does: an interrupted poll or read is no silence of the adapter.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/pipe_wait.hpp"
#include "support/stop_walk.hpp"

namespace tarvek::test {
namespace {
namespace signal_wait_test {

using Clock = std::chrono::steady_clock;

std::atomic<int> alarms{0};
int wakeFd = -1;    // written to at the alarm numbered wakeAt
int wakeAt = 0;

void onAlarm(int) {
  int n = alarms.fetch_add(1) + 1;
  if (n == wakeAt && wakeFd >= 0) {
    char b = 1;
    [[maybe_unused]] ssize_t w = ::write(wakeFd, &b, 1);
  }
}

// SIGALRM every `period`, its handler installed without SA_RESTART, while the object lives.
class AlarmTimer {
public:
  explicit AlarmTimer(std::chrono::microseconds period) {
    alarms = 0;
    struct sigaction sa {};
    sa.sa_handler = onAlarm;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    ::sigaction(SIGALRM, &sa, &old_);
    itimerval t{};
    t.it_interval.tv_sec = t.it_value.tv_sec = static_cast<time_t>(period.count() / 1000000);
    t.it_interval.tv_usec = t.it_value.tv_usec = static_cast<suseconds_t>(period.count() % 1000000);
    ::setitimer(ITIMER_REAL, &t, nullptr);
  }
  ~AlarmTimer() {
    itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::sigaction(SIGALRM, &old_, nullptr);
    wakeFd = -1;
    wakeAt = 0;
  }
  AlarmTimer(const AlarmTimer&) = delete;
  AlarmTimer& operator=(const AlarmTimer&) = delete;

private:
  struct sigaction old_ {};
};

struct Pipe {
  int fd[2];
  Pipe() {
    if (::pipe(fd) != 0) throw std::runtime_error("pipe");
  }
  ~Pipe() {
    ::close(fd[0]);
    ::close(fd[1]);
  }
};

TEST(SignalWait, AnInterruptedWaitGoesOnUntilTheDataComes) {
  Pipe p;
  wakeFd = p.fd[1];
  wakeAt = 20;
  AlarmTimer timer(std::chrono::milliseconds(2));
  ASSERT_TRUE(waitReadable(p.fd[0], std::chrono::seconds(20)));
  EXPECT_GE(alarms.load(), 20);
  char b = 0;
  EXPECT_EQ(readRetrying(p.fd[0], &b, 1), 1);
  EXPECT_EQ(b, 1);
}

TEST(SignalWait, AnInterruptedWaitKeepsItsDeadline) {
  Pipe p;
  AlarmTimer timer(std::chrono::milliseconds(2));
  const auto start = Clock::now();
  EXPECT_FALSE(waitReadable(p.fd[0], std::chrono::milliseconds(300)));
  const auto waited = Clock::now() - start;
  EXPECT_GE(alarms.load(), 10);
  EXPECT_GE(waited, std::chrono::milliseconds(300));
  EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST(SignalWait, ReadEndIsSeenAsReadable) {
  Pipe p;
  ::close(p.fd[1]);
  p.fd[1] = ::open("/dev/null", O_WRONLY);
  ASSERT_TRUE(waitReadable(p.fd[0], std::chrono::seconds(5)));
  char b = 0;
  EXPECT_EQ(readRetrying(p.fd[0], &b, 1), 0);
}

// A write into a full pipe blocks until the reader drains it; signals meanwhile do not cut it.
TEST(SignalWait, AnInterruptedWriteGoesOnUntilAllIsWritten) {
  Pipe p;
  const std::string bytes(1 << 20, 'x');  // far more than a pipe holds
  std::string got;
  std::thread reader([&] {
    char buf[4096];
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    while (got.size() < bytes.size()) {
      ssize_t n = readRetrying(p.fd[0], buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
      if (got.size() % (1 << 16) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  {
    AlarmTimer timer(std::chrono::microseconds(500));
    EXPECT_TRUE(writeAll(p.fd[1], bytes.data(), bytes.size()));
  }
  reader.join();
  EXPECT_EQ(got.size(), bytes.size());
  EXPECT_GT(alarms.load(), 0);
}

// A countdown of 40 turns: a few hundred stops, each a wait on the adapter's answer.
const char* kCountdown =
    "parameter unit;\n"
    "storage nat;\n"
    "code { CDR; PUSH bool True;\n"
    "       LOOP { PUSH nat 1; SWAP; SUB; ISNAT; ASSERT_SOME; DUP; INT; NEQ } ;\n"
    "       NIL operation; PAIR }\n";

TEST(SignalWait, TheStopWalkTakesTimerSignalsForNoSilence) {
  const auto file = std::filesystem::temp_directory_path() / ("tarvek_signal_wait_" + std::to_string(::getpid()) + ".tz");
  std::ofstream(file) << kCountdown;
  const std::string launch = "{\"program\":\"" + file.string() + R"(","parameter":"Unit","storage":"40"})";
  walk::Stops stops;
  {
    AlarmTimer timer(std::chrono::microseconds(500));
    ASSERT_NO_THROW(stops = walk::driveAdapter(launch, 100000));
    EXPECT_GT(alarms.load(), 0);
  }
  std::remove(file.c_str());
  EXPECT_TRUE(stops.launchError.empty()) << stops.launchError;
  EXPECT_TRUE(stops.ended);
  EXPECT_GT(stops.stops.size(), 200u);
}

}  // namespace signal_wait_test
}  // namespace
}  // namespace tarvek::test
