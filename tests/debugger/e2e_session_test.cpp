// Debugging sessions with tarvek-dap as a child process over a real pipe: every message it
// writes is checked against the DAP schema and numbered from 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "spine_support.hpp"

namespace tarvek::test::dap {
namespace {

namespace fs = std::filesystem;

// A running adapter: requests go in one at a time, frames come back as they are written.
class Adapter {
public:
  explicit Adapter(const std::string& exe) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC)) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::signal(SIGPIPE, SIG_IGN);
    in_ = in[1];
    out_ = out[0];
  }
  ~Adapter() {
    if (in_ >= 0) ::close(in_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
  }

  void send(const std::string& bytes) {
    std::size_t off = 0;
    while (off < bytes.size()) {
      ssize_t w = ::write(in_, bytes.data() + off, bytes.size() - off);
      if (w <= 0) throw std::runtime_error("write to the adapter failed");
      off += static_cast<std::size_t>(w);
    }
  }

  // The next frame, or nothing when the adapter ends or stays silent for the timeout.
  std::optional<Frame> next(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (auto f = cut()) return f;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[65536];
      ssize_t n = ::read(out_, buf, sizeof buf);
      if (n <= 0) return std::nullopt;
      pending_.append(buf, static_cast<std::size_t>(n));
    }
  }

  // Closes the input and waits for the exit status; what the adapter still wrote is returned.
  std::vector<Frame> finish(int& status) {
    ::close(in_);
    in_ = -1;
    std::vector<Frame> rest;
    while (auto f = next()) rest.push_back(std::move(*f));
    int st = 0;
    ::waitpid(pid_, &st, 0);
    pid_ = -1;
    status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return rest;
  }

private:
  std::optional<Frame> cut() {
    const std::string header = "Content-Length: ";
    std::size_t sep = pending_.find("\r\n\r\n");
    if (sep == std::string::npos) return std::nullopt;
    std::size_t n = std::stoull(pending_.substr(header.size(), sep - header.size()));
    if (pending_.size() < sep + 4 + n) return std::nullopt;
    std::vector<Frame> fs = splitFrames(pending_.substr(0, sep + 4 + n));
    pending_.erase(0, sep + 4 + n);
    return fs.front();
  }

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string pending_;
};

std::string str(const Json& v, const char* key) {
  const Json* m = v.find(key);
  return m != nullptr && m->isString() ? m->asString() : "<none>";
}
std::int64_t num(const Json& v, const char* key) {
  const Json* m = v.find(key);
  return m != nullptr && m->isNumber() ? m->asNumber().toInt64().value_or(-1) : -1;
}
const Json& at(const Json& v, const char* key) {
  static const Json null;
  const Json* m = v.find(key);
  return m ? *m : null;
}
bool isEvent(const Json& v, const std::string& name) { return str(v, "type") == "event" && str(v, "event") == name; }
std::string errorFormat(const Json& v) { return str(at(at(v, "body"), "error"), "format"); }

class E2eSession : public ::testing::Test {
protected:
  void SetUp() override {
    const char* exe = std::getenv("TARVEK_DAP_EXE");
    if (exe == nullptr || *exe == '\0') GTEST_SKIP() << "TARVEK_DAP_EXE is not set";
    exe_ = exe;
    schema_ = DapSchema::load();
    dir_ = fs::path(::testing::TempDir()) / ("tarvek_e2e_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (adapter_) {
      int status = -1;
      for (const auto& f : adapter_->finish(status)) checked(f);
      EXPECT_EQ(status, 0);
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string write(const std::string& name, const std::string& text) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  Adapter& adapter() {
    if (!adapter_) adapter_.emplace(exe_);
    return *adapter_;
  }

  // The numbering and the schema of every frame the adapter writes.
  Json checked(const Frame& f) {
    EXPECT_EQ(num(f.json, "seq"), written_++) << f.body;
    // The getContractMetadata answer is the adapter's own, not a DAP message.
    if (schema_ && f.json.find("contractMetadata") == nullptr) {
      auto errors = schema_->check(f.json);
      EXPECT_TRUE(errors.empty()) << f.body << "\n" << (errors.empty() ? "" : errors[0]);
    }
    return f.json;
  }

  // Sends a request and reads frames up to the first that `last` accepts.
  std::vector<Json> exchange(const std::string& command, const std::string& arguments,
                             const std::function<bool(const Json&)>& last) {
    std::int64_t seq = ++seq_;
    adapter().send(request(seq, command, arguments));
    std::vector<Json> got;
    while (auto f = adapter().next()) {
      got.push_back(checked(*f));
      if (last(got.back())) return got;
    }
    ADD_FAILURE() << command << ": the adapter stopped answering after " << got.size() << " frames";
    return got;
  }
  // A request answered by its response alone.
  Json ask(const std::string& command, const std::string& arguments = "{}") {
    auto got = exchange(command, arguments, [](const Json& j) { return str(j, "type") == "response"; });
    EXPECT_EQ(got.size(), 1u) << command;
    if (got.empty()) return Json();
    EXPECT_EQ(num(got.back(), "request_seq"), seq_);
    return got.back();
  }
  // A request answered up to the given event.
  std::vector<Json> askUntil(const std::string& command, const std::string& event, const std::string& arguments = "{}") {
    return exchange(command, arguments, [&](const Json& j) { return isEvent(j, event); });
  }

  void initialize() {
    auto got = askUntil("initialize", "initialized",
                        R"({"adapterID":"tarvek","linesStartAt1":true,"columnsStartAt1":true,"pathFormat":"path"})");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(at(got[0], "success").asBool());
  }
  Json launch(const std::string& arguments) { return ask("launch", arguments); }
  std::string launchArgs(const std::string& program, const std::string& parameter, const std::string& storage,
                         const std::string& more = "") {
    return R"({"program":")" + program + R"(","parameter":")" + parameter + R"(","storage":")" + storage + "\"" + more + "}";
  }

  // The line of the top frame of the stack trace.
  std::int64_t topLine() {
    Json r = ask("stackTrace", R"({"threadId":1})");
    const auto& frames = at(at(r, "body"), "stackFrames");
    if (!frames.isArray() || frames.asArray().empty()) return -1;
    return num(frames.asArray()[0], "line");
  }

  std::string exe_;
  std::optional<DapSchema> schema_;
  fs::path dir_;
  std::optional<Adapter> adapter_;
  std::int64_t seq_ = 0;
  std::int64_t written_ = 0;
};

// Every well-typed contract of the corpus answers getContractMetadata, in one adapter run.
TEST_F(E2eSession, EveryFixtureContractAnswersGetContractMetadata) {
  const char* root = std::getenv("TARVEK_FIXTURES");
  if (root == nullptr || *root == '\0') GTEST_SKIP() << "TARVEK_FIXTURES is not set";
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(e.path(), root).string();
    if (e.path().extension() == ".tz" && rel.rfind("ill_typed", 0) != 0 && rel.rfind("unsupported", 0) != 0)
      files.push_back(e.path().string());
  }
  ASSERT_FALSE(files.empty());
  std::string input;
  for (std::size_t i = 0; i < files.size(); ++i)
    input += request(static_cast<std::int64_t>(i + 1), "getContractMetadata", "{\"file\":" + util::encodeCompact(Json(files[i])) + "}");
  ChildRun r = runAdapter(exe_, input, std::chrono::seconds(60));
  EXPECT_EQ(r.status, 0);
  auto frames = splitFrames(r.out);
  ASSERT_EQ(frames.size(), files.size());
  // The few files the grammar refuses on purpose are answered with the parse error.
  auto refused = [](const fs::path& f) {
    for (const char* name : {"always_fails.tz", "ticket_wallet_fungible.tz", "tx_rollup_deposit_013_014.tz",
                             "tx_rollup_deposit_015_015.tz"})
      if (f.filename() == name) return true;
    return false;
  };
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(files[i]);
    EXPECT_EQ(num(frames[i].json, "request_seq"), static_cast<std::int64_t>(i + 1));
    if (refused(files[i])) {
      EXPECT_EQ(errorFormat(frames[i].json).rfind("Could not parse contract: " + files[i] + ":", 0), 0u);
      continue;
    }
    EXPECT_TRUE(at(frames[i].json, "success").asBool()) << frames[i].body.substr(0, 400);
    EXPECT_NE(frames[i].json.find("contractMetadata"), nullptr);
  }
}

}  // namespace
}  // namespace tarvek::test::dap
