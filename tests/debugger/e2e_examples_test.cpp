// The examples the documentation shows, run through the built adapter: the recorded session
// gives the answers examples/README.md describes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "spine_support.hpp"

namespace tarvek::test::dap {
namespace {
namespace e2e_examples_test {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

const Json& member(const Json& v, const char* key) {
  static const Json null;
  const Json* m = v.find(key);
  return m ? *m : null;
}

// The requests of a recorded session, in order.
std::vector<Json> requestsOf(const std::string& input) {
  std::vector<Json> r;
  const std::string header = "Content-Length: ";
  for (std::size_t pos = 0; pos < input.size();) {
    std::size_t sep = input.find("\r\n\r\n", pos);
    if (input.compare(pos, header.size(), header) != 0 || sep == std::string::npos) {
      ADD_FAILURE() << "bad frame at " << pos;
      break;
    }
    std::size_t n = std::stoull(input.substr(pos + header.size(), sep - pos - header.size()));
    auto json = util::parseJson(input.substr(sep + 4, n));
    EXPECT_TRUE(json) << input.substr(sep + 4, n);
    if (json) r.push_back(json.value());
    pos = sep + 4 + n;
  }
  return r;
}

class Examples : public AdapterProcessTest {
protected:
  // The frames the adapter answers the requests with, run from the source tree's root.
  std::vector<Json> replay(const std::string& input) {
    ChildRun r = runAdapter(exe_, input, std::chrono::seconds(20), false, 0, TARVEK_SOURCE_DIR);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<Json> got;
    std::int64_t n = 0;
    for (const Frame& f : splitFrames(r.out)) {
      checkFrame(f, n++);
      got.push_back(f.json);
    }
    return got;
  }
  // The response to the request numbered seq.
  static const Json& responseTo(const std::vector<Json>& got, std::int64_t seq) {
    static const Json none;
    for (const Json& j : got)
      if (jsonText(j, "type") == "response" && member(j, "request_seq").asNumber().toInt64() == seq) return j;
    ADD_FAILURE() << "no response to request " << seq;
    return none;
  }
  // The bodies of the events of one kind, in order.
  static std::vector<Json> events(const std::vector<Json>& got, const std::string& name) {
    std::vector<Json> r;
    for (const Json& j : got)
      if (jsonText(j, "type") == "event" && jsonText(j, "event") == name) r.push_back(member(j, "body"));
    return r;
  }
};

TEST_F(Examples, TheRecordedSessionGivesTheAnswersItsReadmeDescribes) {
  const std::string session = readFile(std::string(TARVEK_SOURCE_DIR) + "/examples/add.session");
  const auto requests = requestsOf(session);
  ASSERT_EQ(requests.size(), 15u);
  auto reference = [&](std::size_t seq) {
    return member(member(requests.at(seq - 1), "arguments"), "variablesReference").asNumber().toInt64();
  };
  auto got = replay(session);
  for (const Json& j : got) {
    if (jsonText(j, "type") == "response") {
      EXPECT_TRUE(member(j, "success").asBool()) << util::encodeCompact(j);
    }
  }

  auto stops = events(got, "stopped");
  ASSERT_EQ(stops.size(), 4u);
  EXPECT_EQ(jsonText(stops[0], "reason"), "entry");
  EXPECT_EQ(jsonText(stops[1], "reason"), "breakpoint");

  const auto& frames = member(member(responseTo(got, 6), "body"), "stackFrames").asArray();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(member(frames[0], "line").asNumber().toInt64(), 4);  // UNPAIR

  // The variables asked for are the ones the scopes answer names.
  const auto& scopes = member(member(responseTo(got, 7), "body"), "scopes").asArray();
  ASSERT_EQ(scopes.size(), 2u);
  EXPECT_EQ(reference(8), member(scopes[0], "variablesReference").asNumber().toInt64());
  EXPECT_EQ(reference(11), member(scopes[1], "variablesReference").asNumber().toInt64());
  const auto& cells = member(member(responseTo(got, 8), "body"), "variables").asArray();
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(jsonText(cells[0], "value"), "(3, 5)");

  std::vector<std::pair<std::string, std::string>> diff;
  for (const Json& v : member(member(responseTo(got, 11), "body"), "variables").asArray())
    diff.emplace_back(jsonText(v, "name"), jsonText(v, "value"));
  EXPECT_EQ(diff, (std::vector<std::pair<std::string, std::string>>{{"Removed #1", "3"}, {"Modified #0", "5 -> 8"}}));

  auto outputs = events(got, "output");
  ASSERT_FALSE(outputs.empty());
  EXPECT_EQ(jsonText(outputs[0], "output"), "Execution completed successfully.\n\nOperations:\n[]\n\nStorage:\n8\n");
  EXPECT_FALSE(events(got, "terminated").empty());
}

}  // namespace e2e_examples_test
}  // namespace
}  // namespace tarvek::test::dap
