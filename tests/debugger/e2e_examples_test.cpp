// The examples the documentation shows, run through the built adapter: the recorded session
// gives the answers examples/README.md describes, every configuration of examples/launch.json
// runs to its end, and the README's tables of launch members are those the launch reader reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "spine_support.hpp"
#include "tarvek/debugger/dap/tarvek.hpp"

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

// Each configuration of examples/launch.json, with the editor's ${workspaceFolder} put in,
// launches and runs to its end: a success, or its failure reported again at the end.
TEST_F(Examples, EveryLaunchConfigurationRunsToItsEnd) {
  auto parsed = util::parseJson(readFile(std::string(TARVEK_SOURCE_DIR) + "/examples/launch.json"));
  ASSERT_TRUE(parsed);
  const auto& configurations = member(parsed.value(), "configurations").asArray();
  ASSERT_FALSE(configurations.empty());
  for (const Json& c : configurations) {
    SCOPED_TRACE(jsonText(c, "name"));
    std::string arguments = util::encodeCompact(c);
    for (std::size_t at; (at = arguments.find("${workspaceFolder}")) != std::string::npos;)
      arguments.replace(at, 18, TARVEK_SOURCE_DIR);
    std::string input = request(1, "initialize", R"({"adapterID":"tarvek"})") + request(2, "launch", arguments) +
                        request(3, "configurationDone") + request(4, "continue", R"({"threadId":1})") +
                        request(5, "continue", R"({"threadId":1})") + request(6, "disconnect");
    auto got = replay(input);
    for (std::int64_t seq = 1; seq <= 6; ++seq) EXPECT_TRUE(member(responseTo(got, seq), "success").asBool()) << seq;
    // The run's end: its outcome as output, then the terminated event.
    std::size_t end = 0;
    while (end < got.size() && jsonText(got[end], "event") != "terminated") ++end;
    ASSERT_LT(end, got.size());
    ASSERT_GT(end, 0u);
    const Json& outcome = member(got[end - 1], "body");
    if (jsonText(outcome, "category") == "stdout")
      EXPECT_EQ(jsonText(outcome, "output"), "Execution completed successfully.\n\nOperations:\n[]\n\nStorage:\n8\n");
    else
      EXPECT_EQ(jsonText(outcome, "output").rfind("Reached FAILWITH instruction with \"zero\"", 0), 0u)
          << util::encodeCompact(outcome);
  }
}

// The lines of a README section: from its heading to the next heading of its level.
std::vector<std::string> readmeSection(const std::string& heading) {
  std::stringstream in(readFile(std::string(TARVEK_SOURCE_DIR) + "/README.md"));
  std::vector<std::string> lines;
  bool inside = false;
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("## ", 0) == 0) inside = l == heading;
    else if (inside) lines.push_back(l);
  }
  return lines;
}

// The names in the first column of the table whose header row starts with `header`.
std::set<std::string> tableNames(const std::vector<std::string>& lines, const std::string& header) {
  std::set<std::string> names;
  auto row = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(header, 0) == 0; });
  EXPECT_NE(row, lines.end()) << header;
  if (row == lines.end()) return names;
  static const std::regex name(R"(^\| `([A-Za-z]+)` \|)");
  for (auto l = row + 2; l != lines.end() && l->rfind("|", 0) == 0; ++l) {
    std::smatch m;
    EXPECT_TRUE(std::regex_search(*l, m, name)) << *l;
    if (!m.empty()) names.insert(m[1]);
  }
  return names;
}

// The JSON names of a record's fields, from its text form ("<name><Record> = ").
template <class R>
std::set<std::string> fieldNames(const R& r, const std::string& record) {
  std::string text;
  tarvek::debugger::dap::showsPrec(text, 0, r);
  std::set<std::string> names;
  std::regex field("([A-Za-z]+)" + record + " = ");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), field); it != std::sregex_iterator(); ++it)
    names.insert((*it)[1]);
  return names;
}

// The first JSON block under `heading` in the README's editor section, read as JSON.
std::optional<Json> readmeJsonBlock(const std::string& heading) {
  auto section = readmeSection("## Debugging from an editor");
  auto at = std::find(section.begin(), section.end(), heading);
  auto open = std::find(at, section.end(), "```json");
  if (open == section.end()) return std::nullopt;
  std::string block;
  for (auto l = open + 1; l != section.end() && *l != "```"; ++l) block += *l + "\n";
  auto json = util::parseJson(block);
  if (!json) return std::nullopt;
  return std::move(json).value();
}

TEST(ExamplesReadme, TheMemberTablesNameWhatTheLaunchReaderReads) {
  namespace tv = tarvek::debugger::dap;
  auto section = readmeSection("## Debugging from an editor");
  ASSERT_FALSE(section.empty());
  auto launch = tableNames(section, "| launch member |");
  auto env = tableNames(section, "| `contractEnv` member |");
  EXPECT_TRUE(launch.count("program") && env.count("instrLimit"));
  EXPECT_EQ(launch, fieldNames(tv::TarvekLaunchRequestArguments{}, "TarvekLaunchRequestArguments"));
  EXPECT_EQ(env, fieldNames(tv::TarvekContractEnvArguments{}, "TarvekContractEnvArguments"));
  // Each member named is read: a value of the wrong kind fails at its own path.
  auto failsAt = [](const std::string& json, const std::string& path) {
    auto r = tv::readTarvekLaunchRequestArguments(util::JsonCursor(util::parseJson(json).value()));
    ASSERT_FALSE(r) << json;
    EXPECT_EQ(r.error().text().rfind("Error in " + path + ":", 0), 0u) << r.error().text();
  };
  for (const auto& m : launch) failsAt(R"({")" + m + R"(":[0]})", "$." + m);
  for (const auto& m : env) failsAt(R"({"contractEnv":{")" + m + R"(":[]}})", "$.contractEnv." + m);
}

// The README's launch configuration is the first of examples/launch.json.
TEST(ExamplesReadme, TheShownConfigurationIsTheExamplesFirst) {
  auto shown = readmeJsonBlock("### A launch configuration");
  ASSERT_TRUE(shown);
  auto file = util::parseJson(readFile(std::string(TARVEK_SOURCE_DIR) + "/examples/launch.json"));
  ASSERT_TRUE(file);
  EXPECT_EQ(*shown, member(file.value(), "configurations").asArray().at(0));
}

// The README's VS Code manifest is examples/vscode/package.json; its launch attributes declare
// every launch member and every contractEnv member of the README's tables, and it offers a
// tarvek launch to "Add Configuration...".
TEST(ExamplesReadme, TheVsCodeContributionDeclaresEveryLaunchMember) {
  auto shown = readmeJsonBlock("### VS Code");
  ASSERT_TRUE(shown);
  auto file = util::parseJson(readFile(std::string(TARVEK_SOURCE_DIR) + "/examples/vscode/package.json"));
  ASSERT_TRUE(file);
  EXPECT_EQ(*shown, file.value());

  const auto& debuggers = member(member(file.value(), "contributes"), "debuggers").asArray();
  ASSERT_EQ(debuggers.size(), 1u);
  const Json& debugger = debuggers[0];
  auto keys = [](const Json& object) {
    std::set<std::string> names;
    if (object.isObject())
      for (const auto& [k, v] : object.asObject()) names.insert(k);
    return names;
  };
  const Json& properties = member(member(member(debugger, "configurationAttributes"), "launch"), "properties");
  auto section = readmeSection("## Debugging from an editor");
  EXPECT_EQ(keys(properties), tableNames(section, "| launch member |"));
  EXPECT_EQ(keys(member(member(properties, "contractEnv"), "properties")), tableNames(section, "| `contractEnv` member |"));
  for (const char* offered : {"initialConfigurations", "configurationSnippets"}) {
    SCOPED_TRACE(offered);
    const Json& list = member(debugger, offered);
    ASSERT_TRUE(list.isArray() && !list.asArray().empty());
    const Json& launch = std::string(offered) == "initialConfigurations" ? list.asArray()[0] : member(list.asArray()[0], "body");
    EXPECT_EQ(jsonText(launch, "type"), "tarvek");
    EXPECT_EQ(jsonText(launch, "request"), "launch");
    for (const char* required : {"program", "parameter", "storage"}) EXPECT_NE(launch.find(required), nullptr) << required;
  }
}

}  // namespace e2e_examples_test
}  // namespace
}  // namespace tarvek::test::dap
