#pragma once
// A tarvek-dap process driven over pipes, as an editor drives it: requests written in DAP
// framing, messages read back until the one waited for.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "answers.hpp"
#include "support/dap_frames.hpp"
#include "support/pipe_wait.hpp"
#include "tarvek/util/json.hpp"

extern char** environ;

namespace tarvek::bench {

// A running adapter with pipes on its standard input and output.
class Adapter {
public:
  explicit Adapter(const std::string& exe) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    int rc = ::posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
    if (rc != 0) {
      closeInput();
      ::close(fromChild_);
      throw std::runtime_error("cannot start " + exe);
    }
  }
  Adapter(const Adapter&) = delete;
  Adapter& operator=(const Adapter&) = delete;
  ~Adapter() {
    closeInput();
    ::close(fromChild_);
    if (pid_ > 0) waitExit();
  }

  void send(const std::string& body) {
    std::string bytes = test::dap::frame(body);
    if (!test::writeAll(toChild_, bytes.data(), bytes.size())) throw std::runtime_error("writing to the adapter");
  }

  // Reads messages until one has the type, and the command or event, given; a refused response
  // throws.
  util::Json waitFor(const char* type, const char* key, const char* name) {
    for (;;) {
      while (auto frame = test::dap::takeFrame(buffer_)) {
        const auto* t = frame->json.find("type");
        const auto* k = frame->json.find(key);
        if (t && k && t->isString() && k->isString() && t->asString() == type && k->asString() == name) {
          if (std::string_view(type) == "response") succeeded(frame->json);
          lastFrameBytes_ = frame->body.size();
          return std::move(frame->json);
        }
      }
      readMore(std::string(type) + " " + name);
    }
  }
  // Reads until the output holds the next message's bytes whole, without reading the message.
  void waitWholeMessage() {
    for (;;) {
      const std::size_t end = buffer_.find("\r\n\r\n");
      const std::size_t digits = std::string_view("Content-Length: ").size();
      if (end != std::string::npos && end > digits &&
          buffer_.size() - end - 4 >= std::stoull(buffer_.substr(digits, end - digits)))
        return;
      readMore("next message");
    }
  }
  util::Json response(const char* command) { return waitFor("response", "command", command); }
  // The body size of the message the last wait returned.
  std::size_t lastFrameBytes() const { return lastFrameBytes_; }
  util::Json event(const char* name) { return waitFor("event", "event", name); }

  // A line of the process's /proc status ("VmRSS", "VmHWM"), in bytes; 0 when unknown.
  double statusBytes(const std::string& key) const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(in, line))
      if (line.compare(0, key.size() + 1, key + ":") == 0) return std::strtod(line.c_str() + key.size() + 1, nullptr) * 1024;
    return 0;
  }

  void closeInput() {
    if (toChild_ >= 0) ::close(toChild_);
    toChild_ = -1;
  }
  void waitExit() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

private:
  // Reads what the adapter wrote; throws when it writes nothing for a minute.
  void readMore(const std::string& awaited) {
    if (!test::waitReadable(fromChild_, std::chrono::minutes(1)))
      throw std::runtime_error("no answer from the adapter for a minute, waiting for the " + awaited);
    char chunk[65536];
    ssize_t n = test::readRetrying(fromChild_, chunk, sizeof chunk);
    if (n <= 0) throw std::runtime_error("the adapter ended its output");
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }

  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string buffer_;
  std::size_t lastFrameBytes_ = 0;
};

// The adapters a bench drives: those listed in $TARVEK_DAP_EXE (separated by ':'), else the one
// built with the bench.
inline std::vector<std::string> adapterList() {
#ifdef TARVEK_DAP_EXE_PATH
  const char* built = TARVEK_DAP_EXE_PATH;
#else
  const char* built = "";
#endif
  std::vector<std::string> list;
  const char* env = std::getenv("TARVEK_DAP_EXE");
  std::string all = env && *env ? env : built;
  std::size_t from = 0;
  while (from <= all.size()) {
    std::size_t to = std::min(all.find(':', from), all.size());
    if (to > from) list.push_back(all.substr(from, to - from));
    from = to + 1;
  }
  return list;
}

}  // namespace tarvek::bench
