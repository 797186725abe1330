#pragma once
// Test support for the adapter spine: the DAP frames of support/dap_frames.hpp, running the
// adapter over pipes (in this process or as the tarvek-dap child), and a small JSON-schema check
// against the DAP schema.

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/bounds.hpp"
#include "support/dap_frames.hpp"
#include "support/pipe_wait.hpp"
#include "tarvek/util/json.hpp"

namespace tarvek::test::dap {

using util::Json;

// Writes input to a descriptor from a thread, then closes it.
inline std::thread feeder(int fd, std::string input, bool closeAfter = true) {
  return std::thread([fd, input = std::move(input), closeAfter] {
    writeAll(fd, input.data(), input.size());
    if (closeAfter) ::close(fd);
  });
}

// Reads a descriptor to its end.
inline std::string drain(int fd) {
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = readRetrying(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

// Caps the address space of the calling (child) process; 0 leaves it as it is. Under
// AddressSanitizer no cap is set: its shadow memory is a reservation far beyond any cap, and
// the test checks the answers alone.
inline void capMemory(std::size_t bytes) {
  if (bytes == 0 || tarvek::test::kUnderAddressSanitizer) return;
  rlimit r{bytes, bytes};
  ::setrlimit(RLIMIT_AS, &r);
}

// The result of one run of the tarvek-dap child.
struct ChildRun {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or -1 when killed
};

// Runs tarvek-dap with the given input on standard input (closed afterwards), waiting at most
// `timeout` for it to end.
// With closeOutput the reading end of its standard output is closed before any input is sent.
// With memoryCap the child's address space is capped at that many bytes; with a directory it
// runs there.
inline ChildRun runAdapter(const std::string& exe, const std::string& input,
                           std::chrono::seconds timeout = std::chrono::seconds(20), bool closeOutput = false,
                           std::size_t memoryCap = 0, const std::string& directory = "") {
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe");
  pid_t pid = ::fork();
  if (pid == 0) {
    capMemory(memoryCap);
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ::signal(SIGPIPE, SIG_IGN);
  if (closeOutput) {
    ::close(out[0]);
    out[0] = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
  auto feed = feeder(in[1], input);
  ChildRun run;
  std::thread errReader([&] { run.err = drain(err[0]); });
  auto deadline = std::chrono::steady_clock::now() + timeout;
  char buf[65536];
  bool killed = false;
  for (;;) {
    if (!waitReadable(out[0], deadline)) {
      ::kill(pid, SIGKILL);
      killed = true;
      break;
    }
    ssize_t n = readRetrying(out[0], buf, sizeof buf);
    if (n <= 0) break;
    run.out.append(buf, static_cast<std::size_t>(n));
  }
  feed.join();
  int status = 0;
  ::waitpid(pid, &status, 0);
  errReader.join();
  ::close(out[0]);
  ::close(err[0]);
  run.status = (!killed && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
  return run;
}

// ---- DAP schema check ----

// A small validator for the subset of JSON schema the DAP schema uses: $ref, allOf, oneOf,
// type, enum, properties, required, items, additionalProperties, minimum, maximum. The
// adapter numbers its messages from 0, so the minimum of "seq" is not checked; nor is that
// of "request_seq" in an error response to a message whose seq could not be read (0).
class DapSchema {
public:
  // Nothing when TARVEK_DAP_SCHEMA is unset or unreadable.
  static std::optional<DapSchema> load() {
    const char* path = std::getenv("TARVEK_DAP_SCHEMA");
    if (path == nullptr || *path == '\0') return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), {});
    auto json = util::parseJson(text);
    if (!json) return std::nullopt;
    return DapSchema(json.value());
  }

  // The definition a message of the adapter answers to.
  std::string definitionFor(const Json& message) const {
    const Json* type = message.find("type");
    auto named = [&](const Json* v, const char* suffix, const char* fallback) -> std::string {
      if (v != nullptr && v->isString() && !v->asString().empty()) {
        std::string n = v->asString();
        n[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(n[0])));
        n += suffix;
        if (definitions_->find(n) != nullptr) return n;
      }
      return fallback;
    };
    if (type != nullptr && type->isString() && type->asString() == "event")
      return named(message.find("event"), "Event", "Event");
    const Json* success = message.find("success");
    if (success != nullptr && success->isBool() && !success->asBool()) return "ErrorResponse";
    return named(message.find("command"), "Response", "Response");
  }

  // Every violation of the message against its definition, with its path.
  std::vector<std::string> check(const Json& message) const {
    std::vector<std::string> errors;
    std::string def = definitionFor(message);
    const Json* requestSeq = message.find("request_seq");
    noRequest_ = def == "ErrorResponse" && requestSeq && requestSeq->isNumber() && requestSeq->asNumber().isZero();
    validate(*definitions_->find(def), message, "$", errors);
    return errors;
  }

private:
  explicit DapSchema(Json root) : root_(std::move(root)), definitions_(root_.find("definitions")) {}

  const Json& resolve(const Json& schema) const {
    const Json* ref = schema.find("$ref");
    if (ref == nullptr) return schema;
    const std::string& r = ref->asString();
    const std::string prefix = "#/definitions/";
    return resolve(*definitions_->find(r.substr(prefix.size())));
  }

  static bool hasType(const Json& v, const std::string& t) {
    if (t == "object") return v.isObject();
    if (t == "array") return v.isArray();
    if (t == "string") return v.isString();
    if (t == "boolean") return v.isBool();
    if (t == "null") return v.isNull();
    if (t == "number") return v.isNumber();
    if (t == "integer") return v.isNumber() && v.asNumber().isWhole();
    return false;
  }

  void validate(const Json& schemaIn, const Json& v, const std::string& path, std::vector<std::string>& errors) const {
    const Json& schema = resolve(schemaIn);
    if (!schema.isObject()) return;
    if (const Json* all = schema.find("allOf"))
      for (const auto& s : all->asArray()) validate(s, v, path, errors);
    if (const Json* one = schema.find("oneOf")) {
      int ok = 0;
      for (const auto& s : one->asArray()) {
        std::vector<std::string> e;
        validate(s, v, path, e);
        ok += e.empty();
      }
      if (ok != 1) errors.push_back(path + ": matches " + std::to_string(ok) + " alternatives of oneOf");
    }
    if (const Json* type = schema.find("type")) {
      bool ok = false;
      if (type->isString()) ok = hasType(v, type->asString());
      else
        for (const auto& t : type->asArray()) ok = ok || hasType(v, t.asString());
      if (!ok) {
        errors.push_back(path + ": wrong type " + util::encodeCompact(*type) + " for " + util::encodeCompact(v));
        return;
      }
    }
    if (const Json* e = schema.find("enum")) {
      bool ok = false;
      for (const auto& x : e->asArray()) ok = ok || x == v;
      if (!ok) errors.push_back(path + ": " + util::encodeCompact(v) + " not in " + util::encodeCompact(*e));
    }
    bool isSeq = path == "$.seq" || (noRequest_ && path == "$.request_seq");
    if (v.isNumber() && !isSeq) {
      auto n = v.asNumber().toInt64();
      if (const Json* mn = schema.find("minimum"); mn && n && *n < *mn->asNumber().toInt64())
        errors.push_back(path + ": below minimum");
      if (const Json* mx = schema.find("maximum"); mx && n && mx->asNumber().toInt64() && *n > *mx->asNumber().toInt64())
        errors.push_back(path + ": above maximum");
    }
    if (v.isObject()) {
      if (const Json* req = schema.find("required"))
        for (const auto& k : req->asArray())
          if (v.find(k.asString()) == nullptr) errors.push_back(path + ": missing " + k.asString());
      const Json* props = schema.find("properties");
      for (const auto& [k, x] : v.asObject()) {
        const Json* ps = props ? props->find(k) : nullptr;
        if (ps != nullptr) validate(*ps, x, path + "." + k, errors);
        else if (const Json* ap = schema.find("additionalProperties")) {
          if (ap->isBool() && !ap->asBool()) errors.push_back(path + ": unexpected member " + k);
          else if (ap->isObject()) validate(*ap, x, path + "." + k, errors);
        }
      }
    }
    if (v.isArray())
      if (const Json* items = schema.find("items"))
        for (std::size_t i = 0; i < v.asArray().size(); ++i)
          validate(*items, v.asArray()[i], path + "[" + std::to_string(i) + "]", errors);
  }

  Json root_;
  const Json* definitions_;
  mutable bool noRequest_ = false;
};

// A string member of a JSON object, or "<none>".
inline std::string jsonText(const Json& v, const char* key) {
  const Json* m = v.find(key);
  return m != nullptr && m->isString() ? m->asString() : "<none>";
}

// The error format of an error response, or "<none>".
inline std::string errorFormat(const Json& v) {
  const Json* body = v.find("body");
  const Json* err = body ? body->find("error") : nullptr;
  return err ? jsonText(*err, "format") : "<none>";
}

// Whether the user (and the group of the same number) may run the program: asked in a child
// that takes that user on.
inline bool runnableBy(uid_t user, const std::string& program) {
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const bool ok = ::setgroups(0, nullptr) == 0 && ::setgid(user) == 0 && ::setuid(user) == 0 && ::access(program.c_str(), X_OK) == 0;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A running adapter: requests go in one at a time, frames come back as they are written.
class Adapter {
public:
  // With memoryCap the adapter's address space is capped at that many bytes; with a user it
  // runs as that user (and group of the same number), without supplementary groups.
  explicit Adapter(const std::string& exe, std::size_t memoryCap = 0, std::optional<uid_t> user = std::nullopt) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC)) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      capMemory(memoryCap);
      if (user && (::setgroups(0, nullptr) != 0 || ::setgid(*user) != 0 || ::setuid(*user) != 0)) ::_exit(126);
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
    if (!writeAll(in_, bytes.data(), bytes.size())) throw std::runtime_error("write to the adapter failed");
  }

  // The next frame, or nothing when the adapter ends or stays silent for the timeout.
  std::optional<Frame> next(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (auto f = cut()) return f;
      if (!waitReadable(out_, deadline)) return std::nullopt;
      char buf[65536];
      ssize_t n = readRetrying(out_, buf, sizeof buf);
      if (n <= 0) return std::nullopt;
      pending_.append(buf, static_cast<std::size_t>(n));
    }
  }

  // Closes the reading end of the adapter's output: nobody reads its answers any more.
  void closeOutput() {
    ::close(out_);
    out_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
  // Waits at most the timeout for the exit status (-1 when it has not exited then), the input
  // closed first or left open.
  int exitStatus(std::chrono::milliseconds timeout, bool closeInput = true) {
    if (in_ >= 0 && closeInput) {
      ::close(in_);
      in_ = -1;
    }
    auto deadline = std::chrono::steady_clock::now() + timeout;
    int st = 0;
    while (::waitpid(pid_, &st, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }

  // Closes the input and waits for the exit status; what the adapter still wrote is returned.
  std::vector<Frame> finish(int& status, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    ::close(in_);
    in_ = -1;
    std::vector<Frame> rest;
    while (auto f = next(timeout)) rest.push_back(std::move(*f));
    int st = 0;
    ::waitpid(pid_, &st, 0);
    pid_ = -1;
    status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return rest;
  }

private:
  std::optional<Frame> cut() { return takeFrame(pending_); }

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string pending_;
};

// Tests of the tarvek-dap executable named by $TARVEK_DAP_EXE, or else of the one built with
// the tests.
class AdapterProcessTest : public ::testing::Test {
protected:
  void SetUp() override {
    const char* exe = std::getenv("TARVEK_DAP_EXE");
#ifdef TARVEK_DAP_PATH
    if (exe == nullptr || *exe == '\0') exe = TARVEK_DAP_PATH;
#endif
    if (exe == nullptr || *exe == '\0') GTEST_SKIP() << "TARVEK_DAP_EXE is not set";
    exe_ = exe;
    schema_ = DapSchema::load();
  }

  // The number and the schema of a frame the adapter wrote.
  void checkFrame(const Frame& f, std::int64_t seq) const {
    const Json* n = f.json.find("seq");
    EXPECT_TRUE(n != nullptr && n->isNumber() && n->asNumber().toInt64() == seq) << f.body;
    // A refusal always says why, at the top where clients show it too.
    if (const Json* ok = f.json.find("success"); ok != nullptr && ok->isBool() && !ok->asBool()) {
      std::string why = errorFormat(f.json);
      EXPECT_TRUE(why != "<none>" && !why.empty()) << f.body;
      EXPECT_EQ(jsonText(f.json, "message"), why) << f.body;
    }
    if (schema_) {
      auto errors = schema_->check(f.json);
      EXPECT_TRUE(errors.empty()) << f.body << "\n" << (errors.empty() ? "" : errors[0]);
    }
  }

  std::string exe_;
  std::optional<DapSchema> schema_;
};

}  // namespace tarvek::test::dap
