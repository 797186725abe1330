// A whole session through the server loop (input: DAP-framed request bodies, as an editor's
// session is). The requests go in one at a time, each after the answer to the one before, as an
// editor sends them, numbered from 1. Every request is answered exactly once, every frame out is
// a JSON response or event, no answer is an internal error, and the loop ends when input ends.
// A request whose arguments do not decode is bad input: it is answered with the reader's text.
// A getContractMetadata's log folder is the target's own temporary folder, never the input's.
// Every launch the adapter took is walked again in a session of its own (stepIn from the entry,
// a few hundred stops at most), and each stop shows what the plain interpreter's run of the same
// launch says: the input stack of the instruction there, the final stack, the failure's place,
// the frames there with their stacks and sources, the exception stop's cells named as before it.
// A run that ends on a step or recording budget is checked up to the first of the two ends: the
// adapter charges every node it runs, the plain interpreter instructions alone.

#include "fuzz.hpp"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <variant>
#include <vector>

#include "support/pipe_wait.hpp"
#include "support/stop_oracle.hpp"
#include "support/stop_walk.hpp"
#include "tarvek/debugger/dap/framing.hpp"
#include "tarvek/debugger/dap/michelson_messages.hpp"
#include "tarvek/debugger/dap/output.hpp"
#include "tarvek/debugger/dap/server.hpp"

namespace {

namespace f = tarvek::fuzz;
namespace dap = tarvek::debugger::dap;
namespace u = tarvek::util;
using Parser = dap::RequestParser;

// Long enough for the launch of a large contract under the sanitizers.
constexpr int kAnswerTimeoutMs = 60000;
// The stops a launch is walked for, at most: enough for loops and calls, few for a quick input.
constexpr std::size_t kWalkStops = 300;

struct Request {
  u::Json json;
  // The answer to bad input that the reader's failure asks for: "Internal error in
  // communication with adapter: " and its text.
  std::optional<std::string> badInput;
};

const dap::MichelsonSpecificMessages& language() {
  static const dap::MichelsonSpecificMessages instance;
  return instance;
}

// The folder the adapter logs to in place of any logDir the input names: made once, emptied
// after every input, removed at exit.
const std::filesystem::path& logFolder() {
  static const std::filesystem::path folder = [] {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string templ = (base / "tarvek_fuzz_session_XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) f::fail("the log folder is made");
    return std::filesystem::path(templ);
  }();
  // Registered once the folder is made, so it runs before the folder's name is destroyed.
  static const bool removedAtExit = (std::atexit([] {
                                       std::error_code ignored;
                                       std::filesystem::remove_all(logFolder(), ignored);
                                     }),
                                     true);
  (void)removedAtExit;
  return folder;
}

void emptyLogFolder() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(logFolder(), ec))
    std::filesystem::remove_all(entry.path(), ec);
}

// The arguments with a string logDir sent to the log folder. One holding a NUL still holds one
// after the folder, so that its refusal is fuzzed too; any other logDir is left to the reader.
u::Json withOwnLogDir(const u::Json& arguments) {
  const u::Json* dir = arguments.isObject() ? arguments.find("logDir") : nullptr;
  if (!dir || !dir->isString()) return arguments;
  std::string own = logFolder().string();
  if (dir->asString().find('\0') != std::string::npos) own += std::string("/\0", 2);
  std::vector<u::JsonMember> members;
  for (const auto& [key, value] : arguments.asObject())
    members.emplace_back(key, key == "logDir" ? u::Json(own) : value);
  return u::Json::object(std::move(members));
}

// What the adapter's reader makes of a request.
std::optional<std::string> badInputAnswer(const u::Json& request) {
  static const dap::ExtensionRequestReaders readers = language().requestReaders();
  const auto entry = dap::requestEntry(readers, u::encodeCompact(request));
  const auto* bad = std::get_if<dap::InputError>(&entry);
  // An unknown command is no bad input but a request the adapter does not support.
  if (!bad || bad->unsupported || bad->text.find("Unknown 'command' field") != std::string::npos) return std::nullopt;
  return "Internal error in communication with adapter: " + bad->text;
}

// The requests of the input: every body that is a JSON object with a command, numbered.
std::vector<Request> requestsOf(std::string_view input) {
  Parser parser;
  parser.feed(input);
  std::vector<Request> out;
  for (;;) {
    auto step = parser.next();
    if (std::holds_alternative<Parser::TooLarge>(step)) continue;
    auto* body = std::get_if<Parser::Body>(&step);
    if (!body) break;
    auto json = u::parseJson(body->bytes);
    if (!json || !json->isObject()) continue;
    const u::Json* command = json->find("command");
    if (!command || !command->isString()) continue;
    if (command->asString() == "launch") {
      const u::Json* arguments = json->find("arguments");
      if (arguments && !f::shortRun(*arguments)) continue;
    }
    std::vector<u::JsonMember> members;
    const bool metadata = command->asString() == "getContractMetadata";
    for (const auto& [key, value] : json->asObject())
      if (key != "seq" && key != "type")
        members.emplace_back(key, metadata && key == "arguments" ? withOwnLogDir(value) : value);
    members.emplace_back("seq", static_cast<std::int64_t>(out.size() + 1));
    members.emplace_back("type", "request");
    u::Json request = u::Json::object(std::move(members));
    auto bad = badInputAnswer(request);
    out.push_back({std::move(request), std::move(bad)});
    // An editor sends nothing after a disconnect.
    if (command->asString() == "disconnect") break;
  }
  return out;
}

bool startsWithInternalError(const u::Json* text) {
  return text && text->isString() && f::startsWith(text->asString(), "Internal error");
}

// Reads the adapter's frames and checks each as it comes.
class Answers {
public:
  Answers(int fd, const std::vector<Request>& requests) : fd_(fd), requests_(requests) {}

  // Reads until the request numbered `seq` is answered; false when the output ends first.
  bool waitFor(std::int64_t seq) {
    while (answered_.find(seq) == answered_.end())
      if (!readMore()) return false;
    return true;
  }
  // Reads to the end of the output.
  void drain() {
    while (readMore()) {
    }
  }
  const std::map<std::int64_t, int>& answered() const { return answered_; }
  // Whether the request numbered `seq` was answered with success.
  bool succeeded(std::int64_t seq) const { return succeeded_.count(seq) != 0; }

private:
  bool readMore() {
    if (ended_) return false;
    if (!tarvek::test::waitReadable(fd_, std::chrono::milliseconds(kAnswerTimeoutMs)))
      f::fail("the adapter answers in time", transcript_);
    char chunk[65536];
    const ssize_t n = tarvek::test::readRetrying(fd_, chunk, sizeof chunk);
    if (n <= 0) {
      ended_ = true;
      if (parser_.pending() != 0) f::fail("the output ends with a whole frame", transcript_);
      return false;
    }
    parser_.feed(std::string_view(chunk, static_cast<std::size_t>(n)));
    for (;;) {
      auto step = parser_.next();
      if (std::holds_alternative<Parser::NeedMore>(step)) break;
      auto* body = std::get_if<Parser::Body>(&step);
      if (!body) f::fail("every frame out is framed", transcript_);
      check(body->bytes);
    }
    return true;
  }

  void check(const std::string& text) {
    transcript_ += text.substr(0, 2000) + "\n";
    auto json = u::parseJson(text);
    if (!json || !json->isObject()) f::fail("every frame out is a JSON object", transcript_);
    const u::Json* type = json->find("type");
    if (!type || !type->isString() || (type->asString() != "response" && type->asString() != "event"))
      f::fail("every frame out is a response or an event", transcript_);
    if (type->asString() != "response") return;
    const u::Json* seq = json->find("request_seq");
    if (!seq || !seq->isNumber() || !seq->asNumber().toInt64()) f::fail("a response names its request", transcript_);
    const std::int64_t n = *seq->asNumber().toInt64();
    if (++answered_[n] > 1) f::fail("every request is answered once", transcript_);
    if (const u::Json* success = json->find("success"); success && success->isBool() && success->asBool())
      succeeded_.insert(n);
    const u::Json* body = json->find("body");
    const u::Json* error = body && body->isObject() ? body->find("error") : nullptr;
    const u::Json* format = error && error->isObject() ? error->find("format") : nullptr;
    if (n >= 1 && static_cast<std::size_t>(n) <= requests_.size() && requests_[n - 1].badInput) {
      if (!format || !format->isString() || format->asString() != *requests_[n - 1].badInput)
        f::fail("bad input is answered with the reader's text", *requests_[n - 1].badInput + "\n" + transcript_);
      return;
    }
    if (startsWithInternalError(json->find("message")) || startsWithInternalError(format))
      f::fail("no answer is an internal error", transcript_);
  }

  int fd_;
  const std::vector<Request>& requests_;
  Parser parser_;
  bool ended_ = false;
  std::map<std::int64_t, int> answered_;
  std::set<std::int64_t> succeeded_;
  std::string transcript_;
};

// A launch walked in a session of its own agrees with the plain interpreter's run of it.
void checkStops(const u::Json& arguments) {
  namespace oracle = tarvek::test::oracle;
  namespace walk = tarvek::test::walk;
  const std::string launch = u::encodeCompact(arguments);
  oracle::Run run;
  try {
    run = oracle::runOracle(arguments);
  } catch (const std::exception& e) {
    f::fail("the plain interpreter runs a launch the adapter took", launch + "\n" + e.what());
  }
  // Nothing to compare with when the plain run cannot set the launch up.
  if (!run.setupError.empty()) return;
  walk::Stops stops;
  try {
    stops = walk::driveAdapter(launch, kWalkStops);
  } catch (const std::exception& e) {
    f::fail("a launch walked again is answered", launch + "\n" + e.what());
  }
  walk::Comparison comparison;
  comparison.budgetEnds = true;
  if (auto bad = walk::firstMismatch(run, stops, comparison))
    f::fail("every stop shows what the plain run of its launch says", launch + "\n" + *bad);
}

void writeAll(int fd, std::string_view bytes) {
  if (!tarvek::test::writeAll(fd, bytes.data(), bytes.size())) f::fail("the adapter takes its input");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<Request> requests = requestsOf(f::textOf(data, size));
  if (requests.empty()) return 0;
  // An adapter that stopped reading must fail the write, not end the fuzzer.
  static const bool ignoringSigpipe = (::signal(SIGPIPE, SIG_IGN), true);
  (void)ignoringSigpipe;
  int in[2], out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) f::fail("pipes open");
  bool failed = false;
  std::thread server([&] {
    try {
      dap::runDapServer(language(), dap::ServerIo{in[0], out[1], {}});
    } catch (...) {
      failed = true;
    }
    ::close(out[1]);
  });
  Answers answers(out[0], requests);
  for (const auto& request : requests) {
    writeAll(in[1], dap::frameBody(u::encodeCompact(request.json)));
    if (!answers.waitFor(request.json.find("seq")->asNumber().toInt64().value())) break;
  }
  ::close(in[1]);
  // The loop ends when input ends: the output closes.
  answers.drain();
  server.join();
  ::close(in[0]);
  ::close(out[0]);
  emptyLogFolder();
  if (failed) f::fail("the server ends without a failure");
  if (answers.answered().size() != requests.size()) f::fail("every request is answered");
  std::set<std::string> walked;
  for (const auto& request : requests) {
    const u::Json* command = request.json.find("command");
    const u::Json* arguments = request.json.find("arguments");
    const std::int64_t seq = request.json.find("seq")->asNumber().toInt64().value();
    if (command->asString() != "launch" || !arguments || !answers.succeeded(seq)) continue;
    if (walked.insert(u::encodeCompact(*arguments)).second) checkStops(*arguments);
  }
  return 0;
}
