// tarvek-dap as a child process over pipes: framing, numbering, bad input, the DAP schema.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "spine_support.hpp"

namespace tarvek::test::dap {
namespace {
namespace e2e_adapter_test {

// Runs the adapter as a child process, hands it a string of framed requests and judges what it
// wrote once it has ended. The helper run does this for the ordinary cases: it checks the exit
// status, the error stream and every frame, then returns the frames for the test to compare with
// its requests. Tests that need the raw bytes, a closed output or other settings call runAdapter
// themselves. Every run starts a new process, so no session state passes from one to the next.
class E2eAdapter : public AdapterProcessTest {
protected:
  // Runs the adapter, checks its exit status, the framing, the numbering from 0 and the schema
  // of every frame.
  std::vector<Frame> run(const std::string& input, int status = 0) {
    ChildRun r = runAdapter(exe_, input);
    EXPECT_EQ(r.status, status) << r.err;
    // Answers belong on the output and nothing may be written to the error stream, even when the
    // run is expected to fail with status 1.
    EXPECT_EQ(r.err, "");
    std::vector<Frame> frames;
    try {
      // Output that does not split into frames throws. The failure is recorded with the raw text
      // and an empty list returned, so a caller that indexes frames must first assert their
      // number.
      frames = splitFrames(r.out);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what() << " in " << r.out;
      return {};
    }
    // The index is the expected seq, so a skipped or repeated number fails at the frame where it
    // happens.
    for (std::size_t i = 0; i < frames.size(); ++i) checkFrame(frames[i], static_cast<std::int64_t>(i));
    return frames;
  }

  static std::string text(const Json& v, const char* key) { return jsonText(v, key); }
};

TEST_F(E2eAdapter, EmptyInputEndsQuietly) {
  // Input that closes at once is a normal end: status 0 and no frames.
  EXPECT_TRUE(run("").empty());
}

TEST_F(E2eAdapter, InitializeIsAnsweredAndNumberedFromZero) {
  auto frames = run(request(1, "initialize", R"({"adapterID":"a","linesStartAt1":true,"columnsStartAt1":true,"pathFormat":"path"})") +
                    request(2, "threads") + request(3, "pause", R"({"threadId":1})") +
                    request(4, "initialize", R"({"adapterID":"b","linesStartAt1":true,"columnsStartAt1":true,"pathFormat":"path"})") +
                    request(5, "disconnect"));
  // Five requests give exactly five frames, so the count also shows that no event was sent in
  // between.
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(text(frames[0].json, "command"), "initialize");
  EXPECT_EQ(frames[0].json.find("request_seq")->asNumber().toInt64(), 1);
  EXPECT_TRUE(frames[0].json.find("success")->asBool());
  const Json& caps = *frames[0].json.find("body");
  EXPECT_TRUE(caps.find("supportsConfigurationDoneRequest")->asBool());
  EXPECT_TRUE(caps.find("supportsStepBack")->asBool());
  EXPECT_TRUE(caps.find("supportsTerminateRequest")->asBool());
  EXPECT_TRUE(caps.find("supportsRestartFrame")->asBool());
  EXPECT_FALSE(caps.find("supportsSteppingGranularity")->asBool());
  EXPECT_TRUE(caps.find("supportsExceptionInfoRequest")->asBool());
  // No initialized event before a launch; threads without a session and pause are refused, each
  // with its own answer.
  EXPECT_EQ(frames[1].json.find("request_seq")->asNumber().toInt64(), 2);
  // Answers come in the order of the requests, and request_seq ties each one to its own request
  // even when it is a refusal.
  EXPECT_EQ(frames[2].json.find("request_seq")->asNumber().toInt64(), 3);
  EXPECT_EQ(frames[3].json.find("request_seq")->asNumber().toInt64(), 4);
  EXPECT_EQ(text(frames[4].json, "command"), "disconnect");
  EXPECT_EQ(frames[4].json.find("request_seq")->asNumber().toInt64(), 5);
}

// Lines and columns are counted from 1 and sources named by their paths, both ways: a client
// that asks otherwise is refused at initialize, and may initialize again.
TEST_F(E2eAdapter, InitializeRefusesConventionsTheAdapterDoesNotKeep) {
  struct Case {
    std::string arguments, format;
  } cases[] = {
      {R"({"adapterID":"a","linesStartAt1":false})", "Only 1-based lines are supported: linesStartAt1 must be true"},
      {R"({"adapterID":"a","columnsStartAt1":false,"linesStartAt1":true})",
       "Only 1-based columns are supported: columnsStartAt1 must be true"},
      {R"({"adapterID":"a","linesStartAt1":false,"columnsStartAt1":false})",
       "Only 1-based lines are supported: linesStartAt1 must be true"},
      {R"({"adapterID":"a","pathFormat":"uri"})", "Only file paths are supported: pathFormat must be \"path\", not \"uri\""},
      {R"({"adapterID":"a","pathFormat":""})", "Only file paths are supported: pathFormat must be \"path\", not \"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    // The second initialize leaves the conventions out and is accepted, so a refusal neither ends
    // the adapter nor spoils the next attempt. When lines and columns are both wrong, the lines
    // are reported.
    auto frames = run(request(1, "initialize", c.arguments) + request(2, "initialize", R"({"adapterID":"a"})"));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_FALSE(frames[0].json.find("success")->asBool());
    EXPECT_EQ(text(frames[0].json, "command"), "initialize");
    EXPECT_EQ(frames[0].json.find("request_seq")->asNumber().toInt64(), 1);
    EXPECT_EQ(errorFormat(frames[0].json), c.format);
    EXPECT_TRUE(frames[1].json.find("success")->asBool());
  }
}

TEST_F(E2eAdapter, ErrorResponseIsByteExact) {
  // The raw output is compared here, because run would hand back parsed frames and hide the order
  // of the keys and the header. The body is valid JSON but no object, so there is no seq or
  // command to read and the answer carries 0 and an empty command.
  ChildRun r = runAdapter(exe_, frame("[]"));
  EXPECT_EQ(r.out,
            frame(R"({"body":{"error":{"format":"Internal error in communication with adapter: No base fields for request","id":0,"sendTelemetry":false,"showUser":true}},"command":"","message":"Internal error in communication with adapter: No base fields for request","request_seq":0,"seq":0,"success":false,"type":"response"})"));
}

TEST_F(E2eAdapter, BadBodiesAreAnsweredAndReadingGoesOn) {
  const std::string noBase = "Internal error in communication with adapter: No base fields for request";
  // The answer names the request by whatever of its seq and command can be read.
  struct Case {
    std::string body;
    // An empty format means the text is not compared; the other members of the answer still are.
    std::string format;
    // Stays 0 when no whole number can be read as the seq, as for "1" in quotes or 1.5.
    std::int64_t requestSeq = 0;
    std::string command;
  } cases[] = {
      {"", noBase, 0, ""},
      {"{", noBase, 0, ""},
      {"[1,2]", noBase, 0, ""},
      {"\"text\"", noBase, 0, ""},
      {R"({"seq":1})", noBase, 1, ""},
      {R"({"command":"next"})", noBase, 0, "next"},
      {R"({"seq":"1","command":"next"})", noBase, 0, "next"},
      {R"({"seq":1.5,"command":"next"})", noBase, 0, "next"},
      {"{\"seq\":1,\"command\":\"x\xff\"}", noBase, 0, ""},
      {"{\"seq\":1,\"command\":\"initialize\"} trailing", noBase, 0, ""},
      {R"({"seq":7,"command":"frobnicate"})", "The request 'frobnicate' is not supported", 7, "frobnicate"},
      {R"({"seq":7,"command":"Initialize"})", "The request 'Initialize' is not supported", 7, "Initialize"},
      {R"({"seq":8,"type":"request","command":"next","arguments":{"threadId":"one"}})", "", 8, "next"},
  };
  for (const auto& c : cases) {
    // A good request follows every bad body. Its answer shows that the adapter skipped exactly the
    // declared length and found the next header.
    auto frames = run(frame(c.body) + request(9, "initialize", R"({"adapterID":"a","linesStartAt1":true,"columnsStartAt1":true,"pathFormat":"path"})"));
    ASSERT_EQ(frames.size(), 2u) << c.body;
    if (!c.format.empty()) {
      EXPECT_EQ(errorFormat(frames[0].json), c.format) << c.body;
    }
    EXPECT_FALSE(frames[0].json.find("success")->asBool()) << c.body;
    EXPECT_EQ(frames[0].json.find("request_seq")->asNumber().toInt64(), c.requestSeq) << c.body;
    EXPECT_EQ(text(frames[0].json, "command"), c.command) << c.body;
    EXPECT_EQ(text(frames[1].json, "command"), "initialize") << c.body;
  }
}

TEST_F(E2eAdapter, DeepNestingIsRefusedWithoutCrashing) {
  // At this depth a parser that calls itself for each level could run out of stack. The second
  // frame puts a readable seq and command before the nesting, and it is still refused as a whole.
  std::string open(200000, '['), close(200000, ']');
  auto frames = run(frame(open + close) + frame("{\"seq\":1,\"command\":\"x\",\"a\":" + open + close + "}"));
  ASSERT_EQ(frames.size(), 2u);
  for (const auto& f : frames)
    EXPECT_EQ(errorFormat(f.json), "Internal error in communication with adapter: No base fields for request");
}

TEST_F(E2eAdapter, MalformedArgumentsOfAKnownCommandAreAnswered) {
  // The required adapterID is left out, so the envelope can be read but the arguments cannot.
  auto frames = run(request(3, "initialize", R"({"pathFormat":"path"})"));
  ASSERT_EQ(frames.size(), 1u);
  std::string f = errorFormat(frames[0].json);
  // Searching backwards from position 0 can match only at the start, so this tests a prefix and
  // leaves the parser's own wording open.
  EXPECT_EQ(f.rfind("Internal error in communication with adapter: Error in $.arguments: ", 0), 0u) << f;
}

TEST_F(E2eAdapter, ABadHeaderStopsReadingAfterWhatCameBefore) {
  std::string init = request(1, "initialize", R"({"adapterID":"a","linesStartAt1":true,"columnsStartAt1":true,"pathFormat":"path"})");
  // The bad header shares the 8 characters "Content-" with the expected one, so the error names
  // offset 8 and the T found there. Without a valid length the next frame cannot be located: the
  // second init gets no answer and the status is 1.
  auto frames = run(init + "Content-Type: text/json\r\n\r\n{}" + init, 1);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(text(frames[0].json, "command"), "initialize");
  EXPECT_EQ(errorFormat(frames[1].json),
            "Internal error in communication with adapter: Could not parse input: offset 8: unexpected 'T', "
            "expecting \"Content-Length: \" in []");
}

// Input that is no frame is answered once; the adapter then ends with a failure.
TEST_F(E2eAdapter, OtherBadHeadersAreAnsweredOnce) {
  // The header has to match to the letter: its case, the space after the colon, the line ends and
  // the lack of other headers all count. The last length has twenty digits and exceeds what 64
  // bits can hold.
  for (std::string input : {std::string("content-length: 2\r\n\r\n{}"), std::string("Content-Length:2\r\n\r\n{}"),
                            std::string("Content-Length: 2\r\nX: y\r\n\r\n{}"), std::string("garbage"),
                            std::string("Content-Length: 2\n\n{}"), std::string("Content-Length: -2\r\n\r\n{}"),
                            std::string("Content-Length: 99999999999999999999\r\n\r\n{}")}) {
    SCOPED_TRACE(input);
    auto frames = run(input + request(1, "threads"), 1);
    // The one frame is the error; the threads request behind the bad bytes is never answered.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(errorFormat(frames[0].json).rfind("Internal error in communication with adapter: Could not parse input: ", 0), 0u);
  }
  // A session that ended before the bad bytes ended well.
  auto frames = run(request(1, "disconnect") + "garbage");
  // After a disconnect the adapter reads no further, so the garbage is neither answered nor turned
  // into status 1.
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(text(frames[0].json, "command"), "disconnect");
}

TEST_F(E2eAdapter, ABodyDeclaredButNotSentIsDropped) {
  std::string init = request(1, "initialize", R"({"adapterID":"a","linesStartAt1":true,"columnsStartAt1":true,"pathFormat":"path"})");
  // The time is taken because the header promises 104857600 bytes, 100 MiB, and the input ends
  // after a few dozen. The adapter has to notice the end of input instead of waiting for the rest.
  auto start = std::chrono::steady_clock::now();
  auto frames = run(init + "Content-Length: 104857600\r\n\r\n{\"seq\":2,\"command\":\"threads\"}");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // The cut-off request gets no answer, not even an error, and the run still ends with status 0.
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(text(frames[0].json, "command"), "initialize");
}

// Members the schema marks optional may be left out; they take the schema's defaults.
TEST_F(E2eAdapter, OptionalMembersMayBeAbsent) {
  struct Case {
    std::string command, arguments;
  } cases[] = {
      {"initialize", R"({"adapterID":"a"})"},
      {"initialize", R"({"adapterID":"a","clientID":"c","locale":"en","supportsVariableType":true})"},
      {"terminate", "null"},
      {"disconnect", R"({})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.arguments);
    auto frames = run(request(5, c.command, c.arguments));
    // A terminate is followed by events, so the number of frames differs between the cases and
    // just the first, the answer, is examined.
    ASSERT_FALSE(frames.empty());
    EXPECT_TRUE(frames[0].json.find("success")->asBool()) << frames[0].body;
    EXPECT_EQ(frames[0].json.find("request_seq")->asNumber().toInt64(), 5);
  }
  // Before a launch these are refused for the missing session, not for their records.
  for (const char* args : {R"({"source":{"path":"a.tz"}})", R"({"source":{"name":"a.tz"},"breakpoints":[{"line":2}]})"}) {
    auto frames = run(request(6, "setBreakpoints", args));
    ASSERT_EQ(frames.size(), 1u) << args;
    EXPECT_EQ(errorFormat(frames[0].json), "No contract is being debugged: launch one before 'setBreakpoints'") << args;
  }
}

// Every request is answered once: requests the adapter does not serve, and session requests
// before a launch or after a terminate, with an error that names them.
TEST_F(E2eAdapter, EveryRequestIsAnsweredOnce) {
  struct Case {
    std::string command, arguments;
  };
  // These are refused as unsupported whether or not there is a session, so their text is the same
  // in both rounds.
  const std::vector<Case> unserved = {
      {"pause", R"({"threadId":1})"},
      {"setFunctionBreakpoints", R"({"breakpoints":[{"name":"f"}]})"},
      {"setExceptionBreakpoints", R"({"filters":[]})"},
      {"completions", R"({"text":"a","column":1})"},
  };
  // These need a running contract. Their arguments are well formed, so the missing session is the
  // only thing left to refuse.
  const std::vector<Case> session = {
      {"threads", "{}"},
      {"stackTrace", R"({"threadId":1})"},
      {"scopes", R"({"frameId":1})"},
      {"variables", R"({"variablesReference":1})"},
      {"next", R"({"threadId":1})"},
      {"stepBack", R"({"threadId":1})"},
      {"stepIn", R"({"threadId":1})"},
      {"stepOut", R"({"threadId":1})"},
      {"continue", R"({"threadId":1})"},
      {"reverseContinue", R"({"threadId":1})"},
      {"configurationDone", "{}"},
      {"evaluate", R"({"expression":"x"})"},
      {"restartFrame", R"({"frameId":1})"},
      {"setBreakpoints", R"({"source":{"path":"a.tz"},"breakpoints":[{"line":1}]})"},
  };
  // The second round sends a terminate first, which must leave the same answers as never having
  // launched.
  for (bool afterTerminate : {false, true}) {
    std::string input = afterTerminate ? request(1, "terminate") : "";
    std::vector<std::string> formats;
    // Starting at 10 keeps these numbers apart from the terminate's 1, and request i can be
    // checked as 10 + i.
    std::int64_t seq = 10;
    for (const auto& c : unserved) {
      input += request(seq++, c.command, c.arguments);
      // The expected texts are gathered in the order the requests are written, so one index serves
      // both.
      formats.push_back("The request '" + c.command + "' is not supported");
    }
    for (const auto& c : session) {
      input += request(seq++, c.command, c.arguments);
      formats.push_back("No contract is being debugged: launch one before '" + c.command + "'");
    }
    auto frames = run(input);
    std::size_t skip = afterTerminate ? 3 : 0;  // the terminate's answer and events
    ASSERT_EQ(frames.size(), skip + formats.size()) << afterTerminate;
    for (std::size_t i = 0; i < formats.size(); ++i) {
      const Json& f = frames[skip + i].json;
      EXPECT_EQ(f.find("request_seq")->asNumber().toInt64(), static_cast<std::int64_t>(10 + i));
      EXPECT_FALSE(f.find("success")->asBool());
      EXPECT_EQ(errorFormat(f), formats[i]);
      // The index runs over both lists in turn: the first four belong to unserved, and from there
      // on its size is taken off to index session.
      EXPECT_EQ(text(f, "command"), i < unserved.size() ? unserved[i].command : session[i - unserved.size()].command);
    }
  }
}

// A frame above the size limit is refused unread; reading goes on after its body.
TEST_F(E2eAdapter, AnOversizedFrameIsRefusedWithoutBufferingIt) {
  // 256 shifted left by 20 is 268435456, the limit itself, so one more byte makes the smallest
  // frame that is refused.
  const std::size_t big = (std::size_t{256} << 20) + 1;
  // The first oversized body is sent in full, so the adapter must skip all of it to find the
  // threads request. The second declares far more than the 1 MiB that follows, so its refusal has
  // to come from the header alone.
  std::string input = "Content-Length: " + std::to_string(big) + "\r\n\r\n" + std::string(big, 'x') + request(2, "threads") +
                      "Content-Length: 1000000000000\r\n\r\n" + std::string(1 << 20, '{');
  ChildRun r = runAdapter(exe_, input, std::chrono::seconds(60), false, std::size_t{1} << 30);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<Frame> frames = splitFrames(r.out);
  // Three answers: a refusal, the reply to threads and another refusal. The input ending inside
  // the last body adds nothing, and the status stays 0.
  ASSERT_EQ(frames.size(), 3u) << r.out;
  for (std::size_t i = 0; i < frames.size(); ++i) checkFrame(frames[i], static_cast<std::int64_t>(i));
  EXPECT_EQ(errorFormat(frames[0].json), "Internal error in communication with adapter: Message of " + std::to_string(big) +
                                             " bytes refused: the limit is 268435456 bytes");
  EXPECT_EQ(text(frames[1].json, "command"), "threads");
  EXPECT_EQ(errorFormat(frames[2].json), "Internal error in communication with adapter: Message of 1000000000000 bytes "
                                         "refused: the limit is 268435456 bytes");
}

TEST_F(E2eAdapter, AClosedOutputEndsTheAdapter) {
  std::string input;
  // Each of these bodies calls for an answer, so the adapter has something to write and must
  // notice that nobody can receive it.
  for (int i = 0; i < 50; ++i) input += frame("[]");
  ChildRun r = runAdapter(exe_, input, std::chrono::seconds(20), true);
  EXPECT_EQ(r.status, 1);
  // This is the case where the error stream has to speak, as the output is gone; run would count
  // that text as a failure.
  EXPECT_NE(r.err.find("tarvek-dap: "), std::string::npos);
}

TEST_F(E2eAdapter, ManyMessagesAreNumberedInOrder) {
  std::string input;
  // Arrays are no requests, so each gets an error answer. Those answers take numbers like any
  // other, and run checks that they go from 0 to 39 without a gap.
  for (int i = 1; i <= 40; ++i) input += frame("[" + std::to_string(i) + "]");
  auto frames = run(input);
  EXPECT_EQ(frames.size(), 40u);
}

TEST_F(E2eAdapter, TerminateBeforeLaunchSendsItsThreeMessages) {
  auto frames = run(request(4, "terminate"));
  // The answer comes first, then the output event with its line of text, then the terminated
  // event; other tests skip exactly these three.
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(text(frames[0].json, "command"), "terminate");
  EXPECT_EQ(text(frames[1].json, "event"), "output");
  EXPECT_EQ(text(*frames[1].json.find("body"), "output"), "Debug session is requested to be terminated.\n");
  EXPECT_EQ(text(frames[2].json, "event"), "terminated");
}

// A client that writes a whole session and closes its end at once (a replayed session) still
// sees its short run complete: the terminate read ahead stops only a run that outlasts the grace.
TEST_F(E2eAdapter, AWholeSessionWrittenAtOnceRunsToTheEnd) {
  std::string program = std::string(TARVEK_SOURCE_DIR) + "/examples/add.tz";
  auto frames = run(request(1, "initialize", R"({"adapterID":"tarvek"})") +
                    request(2, "launch", R"({"program":")" + program + R"(","storage":"5","parameter":"3"})") +
                    request(3, "configurationDone") + request(4, "continue", R"({"threadId":1})") +
                    request(5, "terminate") + request(6, "disconnect"));
  // The events around the run are not counted, so the whole output is searched for the line that
  // says the contract finished. A run cut short by the terminate would lack it.
  bool completed = false;
  for (const Frame& f : frames)
    if (const Json* body = f.json.find("body"); body && f.json.find("event") && text(f.json, "event") == "output")
      completed = completed || text(*body, "output").find("Execution completed successfully.") != std::string::npos;
  EXPECT_TRUE(completed);
}

TEST_F(E2eAdapter, LaunchChecksItsConfigurationInOrder) {
  struct Case {
    std::string arguments;
    std::string format;
  };
  // A directory that exists, used as a program path that is found but is not a regular file.
  std::string dir = ::testing::TempDir();
  // The expected errors show the order of the checks. Decoding comes first: a bad contractEnv is
  // reported although storage is missing too. The required options come next, program before
  // storage before parameter, and the file is looked at last, so x.tz is never reported as
  // missing.
  std::vector<Case> cases = {
      {R"({"parameter":"Unit"})", R"(Required configuration option "program" not found in launch.json.)"},
      {R"({"program":"x.tz","parameter":"Unit"})", R"(Required configuration option "storage" not found in launch.json.)"},
      {R"({"program":"x.tz","storage":"Unit"})", R"(Required configuration option "parameter" not found in launch.json.)"},
      {R"({"program":"/no/such/x.tz","storage":"Unit","parameter":"Unit","noDebug":true})",
       "Contract file not found: /no/such/x.tz"},
      {R"({"program":")" + dir + R"(","storage":"Unit","parameter":"Unit"})",
       "Contract file is not a regular file: " + dir + " is a directory"},
      {R"({"program":"","storage":"Unit","parameter":"Unit"})", "No contract file given: the launch's program is empty"},
      {R"({"program":7})", "Error in launch.json configuration: Error in $.program: parsing Text failed, expected String, but encountered Number"},
      {R"({"program":"x.tz","contractEnv":{"level":1.5}})",
       "Error in launch.json configuration: Error in $.contractEnv.level: Expected string or integer value"},
      {R"({"program":"x.tz","contractEnv":{"votingPowers":{"kind":"Simple","contents":{}}}})",
       "Error in launch.json configuration: Error in $.contractEnv.votingPowers: Unknown 'kind' field Simple, expected it to be one of [simple]"},
      {R"({"program":"x.tz","contractEnv":{"votingPowers":{"kind":1}}})",
       "Error in launch.json configuration: Error in $.contractEnv.votingPowers: Unexpected non-string 'kind' field (Number 1.0), expected it to be one of [simple]"},
      {R"({"program":"x.tz","contractEnv":{"votingPowers":{"contents":{}}}})",
       "Error in launch.json configuration: Error in $.contractEnv.votingPowers: No 'kind' field, expected it to be one of [simple]"},
      {"null", "Error in launch.json configuration: Error in $: When parsing the constructor TarvekLaunchRequestArguments of type "
               "Tarvek.Debugger.DAP.Types.Tarvek.TarvekLaunchRequestArguments expected Object but got Null."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    // The threads request shows what the failed launch left behind: it is refused for want of a
    // session.
    auto frames = run(request(2, "launch", c.arguments) + request(3, "threads"));
    ASSERT_EQ(frames.size(), 2u);  // one answer, no session
    EXPECT_EQ(errorFormat(frames[1].json), "No contract is being debugged: launch one before 'threads'");
    EXPECT_FALSE(frames[0].json.find("success")->asBool());
    EXPECT_EQ(text(frames[0].json, "command"), "launch");
    EXPECT_EQ(frames[0].json.find("request_seq")->asNumber().toInt64(), 2);
    EXPECT_EQ(errorFormat(frames[0].json), c.format);
  }
}

TEST_F(E2eAdapter, TheAdaptersOwnRequests) {
  std::string dir = ::testing::TempDir();
  // The parseValue comes before any contract was loaded, and the third request lacks its category.
  // The last differs from the first only in the case of its name, which is enough to make it
  // unsupported.
  auto frames = run(request(1, "parseValue", R"({"value":"5","category":"storage"})") +
                    request(2, "getContractMetadata", R"({"file":"/no/such/add.tz","logDir":")" + dir + R"("})") +
                    request(3, "parseValue", R"({"value":"5"})") + request(4, "ParseValue", R"({})"));
  ASSERT_EQ(frames.size(), 4u);
  // Before any contract is loaded the request is refused, with its reason twice.
  EXPECT_EQ(text(frames[0].json, "message"), "No contract loaded: call getContractMetadata first");
  // The same reason stands in the message and in the error body, so a client may show either.
  EXPECT_EQ(errorFormat(frames[0].json), "No contract loaded: call getContractMetadata first");
  EXPECT_FALSE(frames[0].json.find("success")->asBool());
  EXPECT_EQ(text(frames[0].json, "command"), "parseValue");
  EXPECT_EQ(frames[0].json.find("request_seq")->asNumber().toInt64(), 1);
  EXPECT_EQ(errorFormat(frames[1].json), "Contract file not found: /no/such/add.tz");
  EXPECT_EQ(text(frames[1].json, "message"), "Contract file not found: /no/such/add.tz");
  EXPECT_EQ(text(frames[1].json, "command"), "getContractMetadata");
  EXPECT_NE(errorFormat(frames[2].json).find("the key category was not present"), std::string::npos);
  EXPECT_EQ(errorFormat(frames[3].json), "The request 'ParseValue' is not supported");
  // The log takes its name from the contract's file name and lies in the given logDir. It is read
  // after the adapter has ended, so nothing is still being written.
  std::ifstream log(dir + "/add.tz.log");
  std::string all((std::istreambuf_iterator<char>(log)), {});
  // A failed request is logged as well: the missing file is recorded as a finished attempt with a
  // Left result.
  EXPECT_NE(all.find("Getting metadata for a contract /no/such/add.tz finished: <Left: "), std::string::npos);
}

}  // namespace e2e_adapter_test
}  // namespace
}  // namespace tarvek::test::dap
