// The whole spine in this process over pipes, with the test language: the request loop, the
// handler runners, the dispatcher, the stepping handler, the writer and the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "spine_language.hpp"
#include "spine_support.hpp"
#include "tarvek/debugger/dap/output.hpp"

namespace tarvek::test::dap {
namespace {
namespace spine_server_test {

// Runs the adapter on the input and returns its frames (checked byte-exact), and how it ended.
std::vector<Frame> serve(const std::string& input, std::function<void()> running = {}, ServerEnd* ended = nullptr) {
  int in[2], out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe");
  TestLanguage language;
  // The adapter runs on its own thread so that its output can be drained while it works: a pipe
  // holds a limited amount, and a server nobody reads from would block once it is full. The
  // references the lambda holds, and the write to ended, are sound because the thread is joined
  // before this function returns.
  std::thread server([&] {
    ServerEnd end = runDapServer(language, ServerIo{in[0], out[1], std::move(running)});
    if (ended) *ended = end;
    ::close(out[1]);
  });
  // The feeder closes in[1] after the last byte, and that end of input lets the request loop
  // finish when nothing has ended it earlier.
  auto feed = feeder(in[1], input);
  // Returns once out[1] is closed, which the server thread does after runDapServer has come back,
  // so the bytes cover the whole run.
  std::string bytes = drain(out[0]);
  // in[0] stays open until the feeder is joined: a server that stops early, as on unframed input,
  // leaves the remaining bytes in the pipe instead of making the feeder write to a pipe without a
  // reader.
  feed.join();
  server.join();
  ::close(in[0]);
  ::close(out[0]);
  auto frames = splitFrames(bytes);
  // Loaded on the first call and shared by later ones. Without a readable schema named by
  // TARVEK_DAP_SCHEMA it is empty, and the loop checks the numbering alone.
  static const std::optional<DapSchema> schema = DapSchema::load();
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].json.find("seq")->asNumber().toInt64(), static_cast<std::int64_t>(i));
    if (schema) {
      auto errors = schema->check(frames[i].json);
      EXPECT_TRUE(errors.empty()) << frames[i].body << "\n" << (errors.empty() ? "" : errors[0]);
    }
  }
  return frames;
}

std::string str(const Json& v, std::initializer_list<const char*> path) {
  const Json* cur = &v;
  for (const char* k : path) {
    cur = cur->find(k);
    if (cur == nullptr) return "<none>";
  }
  return cur->isString() ? cur->asString() : util::encodeCompact(*cur);
}

// A short label per frame: "response:<command>", "error:<format>", "event:<event>[:<reason>]".
std::vector<std::string> labels(const std::vector<Frame>& frames) {
  std::vector<std::string> out;
  for (const auto& f : frames) {
    const Json& j = f.json;
    if (str(j, {"type"}) == "event") {
      std::string l = "event:" + str(j, {"event"});
      if (str(j, {"event"}) == "stopped") l += ":" + str(j, {"body", "reason"});
      if (str(j, {"event"}) == "output") l += ":" + str(j, {"body", "output"});
      out.push_back(l);
    } else if (str(j, {"success"}) == "false") {
      out.push_back("error:" + str(j, {"body", "error", "format"}));
    } else {
      out.push_back("response:" + str(j, {"command"}));
    }
  }
  return out;
}

const std::string kLaunch = request(1, "launch", R"({"steps":3})");
std::string stackTrace(int seq, const char* args = R"({"threadId":1})") { return request(seq, "stackTrace", args); }
// Gives the whole stackFrames array as JSON text; the tests search it for "pos N" to learn where
// the session stands.
std::string frameName(const Frame& f) { return str(f.json, {"body", "stackFrames"}); }

TEST(SpineServer, SessionRequestsWaitForALaunch) {
  auto frames = serve(request(1, "threads") + stackTrace(2) + request(3, "next", R"({"threadId":1})") +
                      request(4, "echo", R"({"x":1})"));
  EXPECT_EQ(labels(frames), (std::vector<std::string>{"error:No contract is being debugged: launch one before 'threads'",
                                                      "error:No contract is being debugged: launch one before 'stackTrace'",
                                                      "error:No contract is being debugged: launch one before 'next'",
                                                      "response:echo"}));
  EXPECT_EQ(str(frames[3].json, {"body", "x"}), "1");
}

TEST(SpineServer, TheRunningHookIsCalledOnceBesideTheRequests) {
  int calls = 0;
  auto frames = serve(request(1, "echo", R"({"x":1})"), [&] { ++calls; });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(labels(frames), (std::vector<std::string>{"response:echo"}));
}

TEST(SpineServer, SteppingAnswersThenReportsThenRunsTheLastHook) {
  // Positions with three steps: launch at 0, next to 1, stepBack to 0, a stepBack with nowhere to
  // go that reports entry, continue to the end at 3, and a next that stays there and reports
  // terminated again.
  auto frames = serve(kLaunch + request(2, "next", R"({"threadId":1})") + request(3, "stepBack", R"({"threadId":1})") +
                      request(4, "stepBack", R"({"threadId":1})") + request(5, "continue", R"({"threadId":1})") +
                      request(6, "next", R"({"threadId":1})") + stackTrace(7));
  EXPECT_EQ(labels(frames), (std::vector<std::string>{
                                "response:launch",
                                "response:next", "event:stopped:step", "event:output:after step",
                                "response:stepBack", "event:stopped:step", "event:output:after step",
                                "response:stepBack", "event:stopped:entry", "event:output:after step",
                                "response:continue", "event:terminated", "event:output:after step",
                                "response:next", "event:terminated", "event:output:after step",
                                "response:stackTrace"}));
  EXPECT_EQ(str(frames[1].json, {"request_seq"}), "2");
  EXPECT_NE(frameName(frames.back()).find("pos 3"), std::string::npos);
}

TEST(SpineServer, AGranularityIsRefusedWithoutMoving) {
  // The refusal takes the place of both the response and the stopped event, yet the last hook
  // still runs and sends "after step". A step that had moved would show position 1 below, not 0.
  auto frames = serve(kLaunch + request(2, "next", R"({"threadId":1,"granularity":"expression"})") + stackTrace(3));
  EXPECT_EQ(labels(frames),
            (std::vector<std::string>{"response:launch",
                                      "error:Unexpected stepping granularity: No custom value is allowed, but "
                                      "'expression' was passed",
                                      "event:output:after step", "response:stackTrace"}));
  EXPECT_EQ(str(frames[1].json, {"request_seq"}), "2");
  EXPECT_EQ(str(frames[1].json, {"command"}), "next");
  EXPECT_NE(frameName(frames.back()).find("pos 0"), std::string::npos);
}

TEST(SpineServer, AFailingHandlerSendsOnlyTheErrorAndChangesNothing) {
  // A startFrame of 99 and the scopes request make the handlers fail. Each failure gives one error
  // frame and leaves the session usable, as the last stackTrace shows.
  auto frames = serve(kLaunch + stackTrace(2, R"({"threadId":1,"startFrame":99})") + request(3, "scopes", R"({"frameId":0})") +
                      stackTrace(4));
  EXPECT_EQ(labels(frames), (std::vector<std::string>{"response:launch", "error:Internal error: failed to handle: boom",
                                                      "error:Internal error: failed to handle: no scopes",
                                                      "response:stackTrace"}));
  EXPECT_EQ(str(frames[1].json, {"request_seq"}), "2");
  EXPECT_EQ(str(frames[1].json, {"command"}), "stackTrace");
  EXPECT_NE(frameName(frames.back()).find("pos 0"), std::string::npos);
}

TEST(SpineServer, AFailingLaunchKeepsWhatItSent) {
  // Frames 0 and 1 both answer request 1: the response was sent before the handler failed and is
  // not withdrawn. No session remains, so stackTrace is refused as if nothing had been launched.
  auto frames = serve(request(1, "launch", R"({"fail":true})") + stackTrace(2));
  EXPECT_EQ(labels(frames), (std::vector<std::string>{"response:launch",
                                                      "error:Internal error: failed to handle: launch failed",
                                                      "error:No contract is being debugged: launch one before 'stackTrace'"}));
}

TEST(SpineServer, MovingOntoAFailureAndRestartingAFrame) {
  // With failAt 2, continue reports terminated, whereas a single step onto the failure reports
  // stopped with the reason exception. The restart goes back to the start: the first next reaches
  // 1 and the second reaches 2, where it fails.
  auto frames = serve(request(1, "launch", R"({"steps":5,"failAt":2})") + request(2, "continue", R"({"threadId":1})") +
                      request(3, "restartFrame", R"({"frameId":1})") + request(4, "next", R"({"threadId":1})") +
                      request(5, "next", R"({"threadId":1})"));
  EXPECT_EQ(labels(frames), (std::vector<std::string>{
                                "response:launch",
                                "response:continue", "event:terminated", "event:output:after step",
                                "event:output:Restart frame request was sent.\n", "response:restartFrame",
                                "event:stopped:restart", "event:output:after step",
                                "response:next", "event:stopped:step", "event:output:after step",
                                "response:next", "event:stopped:exception", "event:output:after step"}));
  EXPECT_EQ(str(frames[12].json, {"body", "text"}), "failed at 2");
}

TEST(SpineServer, TerminateDropsTheSessionAndALaunchStartsAgain) {
  // Sequence number 1 occurs twice here, and both launches are accepted. The entry stop is
  // reported after configurationDone, not after the launch.
  auto frames = serve(kLaunch + request(2, "terminate") + request(3, "threads") + kLaunch + request(4, "threads") +
                      request(5, "configurationDone") + request(6, "evaluate", R"({"expression":"1 + 1"})"));
  EXPECT_EQ(labels(frames),
            (std::vector<std::string>{"response:launch", "response:terminate",
                                      "event:output:Debug session is requested to be terminated.\n", "event:terminated",
                                      "error:No contract is being debugged: launch one before 'threads'",
                                      "response:launch", "response:threads", "response:configurationDone",
                                      "event:stopped:entry", "response:evaluate"}));
  EXPECT_EQ(str(frames[6].json, {"body", "threads"}), R"([{"id":1,"name":"contract"}])");
  EXPECT_EQ(str(frames[8].json, {"body", "text"}), "Entering the contract");
  EXPECT_EQ(str(frames[9].json, {"body", "result"}), "1 + 1");
}

TEST(SpineServer, SetBreakpointsSnapsToInstructionsAndKeepsCountingIds) {
  std::string bps = R"({"source":{"path":"c.tz"},"breakpoints":[{"line":5},{"line":7,"column":2},{"line":0},{"line":30}]})";
  auto frames = serve(request(1, "setBreakpoints", bps) +
                      request(2, "launch", R"({"locations":[[4,2],[8,0],[8,4]]})") + request(3, "setBreakpoints", bps) +
                      request(4, "setBreakpoints", bps) +
                      request(5, "setBreakpoints", R"({"source":{"path":"c.tz"},"breakpoints":[{"line":9},{"line":9}]})") +
                      request(6, "setBreakpoints", R"({"source":{"path":"other.tz"},"breakpoints":[{"line":5}]})"));
  ASSERT_EQ(frames.size(), 6u);  // refused before the launch
  EXPECT_EQ(labels(frames)[0], "error:No contract is being debugged: launch one before 'setBreakpoints'");
  frames.erase(frames.begin());
  // After the erase index 0 is the launch, so body(i) belongs to request i + 2.
  auto body = [&](std::size_t i) { return str(frames[i].json, {"body", "breakpoints"}); };
  const std::string src = R"("message":"","source":{"path":"c.tz"},"verified":true)";
  const std::string unbound = R"("source":{"path":"c.tz"},"verified":false)";
  const std::string past = R"({"line":30,"message":"No instruction at or after this position",)" + unbound + "}";
  const std::string zero = R"({"message":"No such position: lines and columns start at 1",)" + unbound + "}";
  EXPECT_EQ(body(1), R"([{"column":3,"id":0,"line":5,)" + src + R"(},{"column":1,"id":1,"line":9,)" + src + "}," + zero +
                         "," + past + "]");
  // The same request binds to the same places but takes new ids, 2 and 3: setting a file again
  // does not restart the count.
  EXPECT_EQ(body(2), R"([{"column":3,"id":2,"line":5,)" + src + R"(},{"column":1,"id":3,"line":9,)" + src + "}," + zero +
                         "," + past + "]");
  // Two breakpoints on one instruction share it.
  EXPECT_EQ(body(3), R"([{"column":1,"id":4,"line":9,)" + src + R"(},{"column":1,"id":4,"line":9,)" + src + "}]");
  EXPECT_EQ(body(4), R"([{"line":5,"message":"No such file","source":{"path":"other.tz"},"verified":false}])");
}

TEST(SpineServer, InputErrorsAreAnsweredInOrder) {
  // Preset, here and before the second run, to the opposite of the expected result, so an end that
  // was not written fails the check.
  ServerEnd end = ServerEnd::Finished;
  // The {} is a well-formed frame without request fields and nope is an unknown command; both are
  // answered and reading goes on. The header without its colon ends the run, so the final echo
  // gets no answer. Offset 14 is the length of "Content-Length", where the colon was due.
  auto frames = serve(request(1, "echo") + frame("{}") + request(2, "nope") + "Content-Length 3\r\n\r\n" + request(3, "echo"),
                      {}, &end);
  // Only the input that is no frame ends the server with a failure.
  EXPECT_EQ(end, ServerEnd::UnframedInput);
  end = ServerEnd::UnframedInput;
  serve(request(1, "echo") + frame("{}") + request(2, "nope"), {}, &end);
  EXPECT_EQ(end, ServerEnd::Finished);
  EXPECT_EQ(labels(frames),
            (std::vector<std::string>{
                "response:echo", "error:Internal error in communication with adapter: No base fields for request",
                "error:Internal error in communication with adapter: Error in $: Unknown test command \"nope\"",
                "error:Internal error in communication with adapter: Could not parse input: offset 14: unexpected ' ', "
                "expecting \"Content-Length: \" in []"}));
}

TEST(SpineServer, TheLogShowsRequestsAndResponses) {
  auto dir = std::filesystem::temp_directory_path() / ("tarvek_spine_log_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto path = (dir / "run.log").string();
  // The echo payload holds U+00E9 as a JSON escape; the log must store it as the single byte E9,
  // where UTF-8 would take C3 A9.
  serve(request(1, "openLog", "{\"path\":" + util::jsonString(path) + "}") + request(2, "echo", R"({"a":"\u00e9"})"));
  std::ifstream in(path, std::ios::binary);
  std::string log((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove_all(dir);
  // The openLog request itself was logged before the file was open; its answer is not.
  EXPECT_EQ(log.find("Accepted request: "), log.rfind("Accepted request: "));
  EXPECT_NE(log.find("Accepted request: DAPRequest:\n  drSpecific: ExtraRequest: TestPayload: "), std::string::npos) << log;
  EXPECT_NE(log.find("  drRaw: <Object: fromList ["), std::string::npos) << log;
  EXPECT_NE(log.find("Writing response: DAPResponse: ExtraResponse: TestPayload: "), std::string::npos) << log;
  EXPECT_NE(log.find("\xE9"), std::string::npos);  // one byte per character
  // The request loop's last entry; the writer may still log the answers queued before it.
  EXPECT_NE(log.find("\nFinishing debug adapter\n"), std::string::npos);
}

TEST(SpineServer, TerminateAndDisconnectWriteTheirLogLines) {
  auto dir = std::filesystem::temp_directory_path() / ("tarvek_spine_log2_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto path = (dir / "run.log").string();
  // Launching with 13 steps makes onTerminate throw. The client still sees a normal terminate,
  // with its response and terminated event, and the error goes to the log.
  auto frames = serve(request(1, "openLog", "{\"path\":" + util::jsonString(path) + "}") +
                      request(2, "launch", R"({"steps":13})") + request(3, "terminate") + request(4, "disconnect") +
                      request(5, "echo"));
  std::ifstream in(path, std::ios::binary);
  std::string log((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove_all(dir);
  EXPECT_EQ(labels(frames), (std::vector<std::string>{"response:openLog", "response:launch", "response:terminate",
                                                      "event:output:Debug session is requested to be terminated.\n",
                                                      "event:terminated", "response:disconnect"}));
  auto at = [&](const std::string& t) { return log.find(t); };
  EXPECT_NE(at("\nTerminating the contract\n\n"), std::string::npos) << log;
  EXPECT_NE(at("\nAn error thrown by onTerminate: cannot stop 13\n"), std::string::npos) << log;
  // A missing text gives npos, the largest value, so this order check relies on the presence
  // checks above.
  EXPECT_LT(at("Terminating the contract"), at("An error thrown by onTerminate"));
  EXPECT_NE(at("\nDebugging session has been disconnected\n\n"), std::string::npos) << log;
  // Disconnect ends the session and closes the log: the echo request after it is neither
  // answered nor logged.
  EXPECT_EQ(at("\"command\":\"echo\""), std::string::npos) << log;
  EXPECT_EQ(at("Finishing debug adapter"), std::string::npos);
}

}  // namespace spine_server_test
}  // namespace
}  // namespace tarvek::test::dap
