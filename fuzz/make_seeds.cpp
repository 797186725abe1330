// Writes the seed corpus of every fuzz target into one folder per target, made from the example
// files, a contract of its own (written to OUT/programs) and, when TARVEK_FIXTURES names a
// folder, from the contracts under it:
//
//   fuzz_make_seeds OUT EXAMPLES

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tarvek/debugger/dap/framing.hpp"
#include "tarvek/debugger/dap/output.hpp"
#include "tarvek/micheline/class_instr.hpp"
#include "tarvek/michelson/interpret.hpp"
#include "tarvek/michelson/parser.hpp"
#include "tarvek/michelson/printer.hpp"
#include "tarvek/michelson/runtime/executor.hpp"
#include "tarvek/michelson/runtime/gstate_json.hpp"
#include "tarvek/michelson/type_check/entry.hpp"
#include "tarvek/util/json.hpp"
#include "tarvek/util/render.hpp"

namespace {

namespace fs = std::filesystem;
namespace dap = tarvek::debugger::dap;
namespace m = tarvek::michelson;
namespace mi = tarvek::micheline;
namespace p = tarvek::michelson::parser;
namespace rt = tarvek::michelson::runtime;
namespace tc = tarvek::michelson::type_check;
namespace u = tarvek::util;
namespace un = tarvek::michelson::untyped;

// A contract with a lambda called inside a DIP and a loop, written beside the seed folders for
// the session and launch seeds: parameter n, storage s, storage after 2 * s + n + ... + 1.
constexpr const char* kBlocksContract =
    "parameter nat;\n"
    "storage int;\n"
    "code { UNPAIR;\n"
    "       DIP { LAMBDA int int { PUSH int 2; MUL };\n"
    "             SWAP;\n"
    "             EXEC };\n"
    "       DUP; PUSH nat 0; COMPARE; LT;\n"
    "       LOOP { DUP; INT; DIG 2; ADD; SWAP;\n"
    "              PUSH nat 1; SWAP; SUB; ABS;\n"
    "              DUP; PUSH nat 0; COMPARE; LT };\n"
    "       DROP;\n"
    "       NIL operation;\n"
    "       PAIR }\n";

// The contracts of a fixture corpus that the session, launch and chain-state seeds take, at
// most: they run, so they are kept few for the replay to take seconds.
constexpr std::size_t kRunSeeds = 12;
// The PUSH instructions of one contract that become value seeds, at most.
constexpr std::size_t kValuesPerContract = 8;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The seed folders; a text already written to a target is not written again.
class Corpus {
public:
  explicit Corpus(fs::path dir) : dir_(std::move(dir)) {}

  void add(const std::string& target, const std::string& bytes) {
    if (!seen_[target].insert(bytes).second) return;
    const fs::path folder = dir_ / target;
    fs::create_directories(folder);
    char name[32];
    std::snprintf(name, sizeof name, "%05zu", seen_[target].size());
    std::ofstream(folder / name, std::ios::binary) << bytes;
  }
  std::size_t count(const std::string& target) const {
    auto it = seen_.find(target);
    return it == seen_.end() ? 0 : it->second.size();
  }

private:
  fs::path dir_;
  std::map<std::string, std::set<std::string>> seen_;
};

std::string typeText(const un::Ty& t) { return u::printDocument(true, un::renderTy(t, false)); }

// Value seeds (the type on the first line, the value text after it) and binary seeds (the type,
// then the packed bytes) from the PUSH instructions of a contract.
void addPushedValues(Corpus& corpus, const mi::Exp& e, std::size_t& taken) {
  if (taken >= kValuesPerContract) return;
  if (e.isSeq()) {
    for (const auto& x : e.seq()) addPushedValues(corpus, x, taken);
    return;
  }
  if (!e.isPrim()) return;
  const auto& prim = e.prim();
  if (prim.mpaPrim.name == "PUSH" && prim.mpaArgs.size() == 2) {
    auto type = mi::fromExpUntypedTy(prim.mpaArgs[0]);
    auto value = mi::fromExpValue(prim.mpaArgs[1]);
    if (type && value) {
      ++taken;
      const std::string shown = typeText(*type);
      corpus.add("value", shown + "\n" + m::printUntypedValue(true, *value));
      auto typed = tc::typeCheckValueOfType(nullptr, *type, *value, tc::defaultTypeCheckOptions);
      if (typed) {
        const auto packed = m::packTypedValue(*typed->second);
        corpus.add("binary", shown + "\n" + std::string(packed.begin(), packed.end()));
      }
    }
  }
  for (const auto& x : prim.mpaArgs) addPushedValues(corpus, x, taken);
}

u::Json request(const char* command, u::Json arguments = {}) {
  std::vector<u::JsonMember> members{{"command", command}, {"type", "request"}};
  if (!arguments.isNull()) members.emplace_back("arguments", std::move(arguments));
  return u::Json::object(std::move(members));
}

// The requests framed one after the other, numbered from 1.
std::string framedRequests(const std::vector<u::Json>& requests) {
  std::string out;
  std::int64_t seq = 0;
  for (const auto& r : requests) {
    std::vector<u::JsonMember> members(r.asObject().begin(), r.asObject().end());
    members.emplace_back("seq", ++seq);
    out += dap::frameBody(u::encodeCompact(u::Json::object(std::move(members))));
  }
  return out;
}

// A session as an editor runs it: launched with `launch`, a breakpoint on `line`, a look at the
// stack, steps forward, back and to the end.
std::string session(const u::Json& launch, const std::string& program, int line) {
  const u::Json thread = u::Json::object({{"threadId", 1}});
  const std::vector<u::Json> requests = {
      request("initialize", u::Json::object({{"adapterID", "tarvek"}, {"linesStartAt1", true},
                                             {"columnsStartAt1", true}, {"pathFormat", "path"}})),
      request("launch", launch),
      request("setBreakpoints", u::Json::object({{"source", u::Json::object({{"path", program}})},
                                                 {"breakpoints", u::Json::array({u::Json::object({{"line", line}})})}})),
      request("configurationDone"),
      request("threads"),
      request("stackTrace", thread),
      request("scopes", u::Json::object({{"frameId", 1}})),
      request("variables", u::Json::object({{"variablesReference", 2}})),
      request("next", thread),
      request("stepIn", thread),
      request("stepBack", thread),
      request("continue", thread),
      request("variables", u::Json::object({{"variablesReference", 2147483647}})),
      request("terminate"),
      request("disconnect"),
  };
  return framedRequests(requests);
}

// The adapter's own requests as an editor extension sends them: a value before any contract is
// loaded, the metadata of `program` (with a log folder), then values of each category and one
// of none.
std::string ownRequests(const std::string& program) {
  auto value = [](const char* text, const char* category) {
    return request("parseValue", u::Json::object({{"value", text}, {"category", category}}));
  };
  const std::vector<u::Json> requests = {
      value("5", "storage"),
      request("getContractMetadata", u::Json::object({{"file", program}, {"logDir", "logs"}})),
      value("5", "storage"),
      value("3", "parameter"),
      request("parseValue", u::Json::object({{"value", "3"}, {"category", "parameter"}, {"entrypointType", "nat"}})),
      value("\"tz1KqTpEZ7Yob7QbPE4Hy4Wo8fHG8LhKxZSx\"", "address"),
      value("Unit", "contract"),
      value("5", "Storage"),
      request("disconnect"),
  };
  return framedRequests(requests);
}

// The bodies of a framed session.
std::vector<std::string> bodies(const std::string& framed) {
  dap::RequestParser parser;
  parser.feed(framed);
  std::vector<std::string> out;
  for (;;) {
    auto step = parser.next();
    auto* body = std::get_if<dap::RequestParser::Body>(&step);
    if (!body) return out;
    out.push_back(body->bytes);
  }
}

// A JSON document with every string `from` replaced by `to`.
u::Json replaced(const u::Json& j, const std::string& from, const std::string& to) {
  if (j.isString()) {
    std::string s = j.asString();
    for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return u::Json(std::move(s));
  }
  if (j.isArray()) {
    u::JsonArray out;
    for (const auto& x : j.asArray()) out.push_back(replaced(x, from, to));
    return u::Json(std::move(out));
  }
  if (j.isObject()) {
    std::vector<u::JsonMember> out;
    for (const auto& [k, v] : j.asObject()) out.emplace_back(k, replaced(v, from, to));
    return u::Json::object(std::move(out));
  }
  return j;
}

// The launch configuration of an editor's launch.json entry: without the editor's own members.
u::Json launchArguments(const u::Json& configuration) {
  std::vector<u::JsonMember> out;
  for (const auto& [k, v] : configuration.asObject())
    if (k != "type" && k != "request" && k != "name") out.emplace_back(k, v);
  return u::Json::object(std::move(out));
}

struct Contract {
  fs::path path;
  std::string text;
};

std::vector<Contract> contractsUnder(const fs::path& dir) {
  std::vector<fs::path> paths;
  if (fs::is_directory(dir))
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      if (entry.is_regular_file() && entry.path().extension() == ".tz") paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  std::vector<Contract> out;
  for (const auto& path : paths) out.push_back({path, readFile(path)});
  return out;
}

// A chain state with the contract originated into it, as its file's text; nothing when the
// contract or its storage is refused.
std::optional<std::string> originated(const fs::path& stateFile, const un::Contract<un::ExpandedOp>& contract,
                                      const std::string& storage) {
  auto value = m::parseExpandValue(p::MSUnspecified{}, storage);
  if (!value) return std::nullopt;
  try {
    rt::originateUntypedContract(stateFile.string(), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                 rt::ContractSimpleOriginationData{contract, *value, tarvek::tezos::Mutez{1000}},
                                 false);
    return readFile(stateFile);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s OUT EXAMPLES\n", argv[0]);
    return 2;
  }
  const fs::path out = argv[1];
  const fs::path examples = fs::absolute(argv[2]);
  fs::remove_all(out);
  fs::create_directories(out);
  Corpus corpus(out);

  std::vector<Contract> contracts = contractsUnder(examples);
  if (const char* fixtures = std::getenv("TARVEK_FIXTURES"); fixtures && *fixtures) {
    auto more = contractsUnder(fixtures);
    contracts.insert(contracts.end(), more.begin(), more.end());
  }
  const fs::path stateFile = out / "state.json";
  corpus.add("chain_state", rt::encodeGStateFile(rt::initGState()));
  std::size_t runs = 0;
  for (const auto& c : contracts) {
    corpus.add("contract", c.text);
    auto parsed = m::parseExpandContract(p::MSFile{c.path.string()}, c.text);
    if (!parsed) continue;
    const mi::Exp e = mi::toExpression(*parsed);
    corpus.add("json", mi::toEncodingExpression(e));
    std::size_t taken = 0;
    addPushedValues(corpus, e, taken);
    // Contracts of unit parameter and storage run with Unit.
    if (runs >= kRunSeeds || typeText(parsed->contractParameter.ty) != "unit" ||
        typeText(parsed->contractStorage) != "unit")
      continue;
    if (!tc::typeCheckContract(*parsed, tc::defaultTypeCheckOptions)) continue;
    ++runs;
    const u::Json launch = u::Json::object({{"program", c.path.string()}, {"parameter", "Unit"}, {"storage", "Unit"}});
    corpus.add("launch", u::encodeCompact(launch));
    corpus.add("session", session(launch, c.path.string(), 1));
    if (auto state = originated(stateFile, *parsed, "Unit")) corpus.add("chain_state", *state);
  }

  // The examples: the recorded session and the editor's launch configurations, the contract's
  // path made absolute so that the seeds replay from any folder.
  const std::string addTz = (examples / "add.tz").string();
  const std::string root = examples.parent_path().string();
  const std::string recorded = readFile(examples / "add.session");
  std::string framed;
  for (const auto& body : bodies(recorded)) {
    corpus.add("json", body);
    auto json = u::parseJson(body);
    if (!json) continue;
    const u::Json fixed = replaced(*json, "examples/add.tz", addTz);
    framed += dap::frameBody(u::encodeCompact(fixed));
    if (const u::Json* command = fixed.find("command"); command && command->isString() && command->asString() == "launch")
      corpus.add("launch", u::encodeCompact(*fixed.find("arguments")));
  }
  corpus.add("framing", recorded);
  corpus.add("session", framed);
  corpus.add("session", ownRequests(addTz));
  // A command the adapter does not support, among the editor's requests.
  corpus.add("session", framedRequests({request("initialize", u::Json::object({{"adapterID", "tarvek"}})),
                                        request("unknownCommand", u::Json::object({{"threadId", 1}})),
                                        request("threads"), request("disconnect")}));
  const std::string launchJson = readFile(examples / "launch.json");
  corpus.add("json", launchJson);
  if (auto editor = u::parseJson(launchJson); editor && editor->isObject() && editor->find("configurations")) {
    for (const auto& configuration : editor->find("configurations")->asArray()) {
      const u::Json launch = replaced(launchArguments(configuration), "${workspaceFolder}", root);
      corpus.add("launch", u::encodeCompact(launch));
      const std::string s = session(launch, addTz, 8);
      corpus.add("session", s);
      corpus.add("framing", s);
    }
  }
  // The blocks contract: a breakpoint in its loop, and runs with no turn of the loop and with three.
  const fs::path blocks = out / "programs" / "blocks.tz";
  fs::create_directories(blocks.parent_path());
  std::ofstream(blocks, std::ios::binary) << kBlocksContract;
  corpus.add("contract", kBlocksContract);
  for (const char* parameter : {"3", "0"}) {
    const u::Json launch = u::Json::object({{"program", blocks.string()}, {"parameter", parameter}, {"storage", "5"}});
    corpus.add("launch", u::encodeCompact(launch));
    corpus.add("session", session(launch, blocks.string(), 9));
  }

  if (auto add = m::parseExpandContract(p::MSFile{addTz}, readFile(examples / "add.tz")))
    if (auto state = originated(stateFile, *add, "5")) corpus.add("chain_state", *state);
  fs::remove(stateFile);

  for (const char* target : {"contract", "value", "binary", "json", "framing", "chain_state", "launch", "session"})
    std::printf("%s: %zu seeds\n", target, corpus.count(target));
  return 0;
}
