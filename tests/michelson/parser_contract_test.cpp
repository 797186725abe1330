// Contract blocks, their repeat check and assembly, over a stand-in op reader.
#include <gtest/gtest.h>

#include "tarvek/michelson/macro.hpp"
#include "tarvek/michelson/parser.hpp"

namespace {
namespace parser_contract_test {

namespace p = tarvek::michelson::parser;
namespace u = tarvek::michelson::untyped;
namespace m = tarvek::michelson;

// The stand-in op: an upper-case word.
struct COp {
  std::string text;
};

// Consumes a run of A to Z and the separator after it. On either failure the offset is back at the
// start of the word, which lets the caller tell an absent op from one that broke off midway.
bool word(p::Ctx& c, COp& out) {
  std::size_t s = c.offset;
  while (c.offset < c.input.size() && c.input[c.offset] >= U'A' && c.input[c.offset] <= U'Z')
    ++c.offset;
  if (c.offset == s) return c.failTrivial(std::nullopt, {p::kernel::Item::label(U"instruction")});
  out.text = tarvek::util::encodeUtf8(c.input.substr(s, c.offset - s));
  // The letters were already consumed, so the offset is put back by hand before failing.
  if (!p::tokenSeparator(c)) {
    c.offset = s;
    return false;
  }
  return true;
}

// Reads a braced list of words separated by semicolons, with an optional one at the end. An empty
// list is allowed, which the non-empty list parser can't accept by itself.
struct Ops {
  bool operator()(p::Ctx& c, std::vector<COp>& out) const {
    auto inner = [](p::Ctx& cc, std::vector<COp>& o) {
      auto mk = cc.mark();
      cc.hints.clear();
      if (p::sepEndByNonEmpty(cc, word, [](p::Ctx& c2) { return p::semicolon(c2); }, o))
        return true;
      // Where input was consumed, the failure is real and stands. If nothing was, there was simply
      // no op, so the state is reset and the empty list succeeds, as for "code {}".
      if (cc.offset != mk.offset) return false;
      cc.reset(mk);
      return true;
    };
    return p::braces(c, inner, out);
  }
};

// Gives one string for either outcome: the rendered error report, or a summary of parameter,
// storage, ops and view names, such as "int %a | nat | DROP NIL PAIR". The blocks appear in this
// fixed order whatever the source had, so block order has to be checked through entriesOrder.
std::string parse(std::string_view text) {
  auto r = m::parseContractWith<COp>(Ops{}, p::MSFile{"c.tz"}, text);
  if (!r) return p::renderErrorBundle(r.error());
  const auto& k = *r;
  std::string s = u::buildType(k.contractParameter) + " | " + u::buildTy(k.contractStorage) + " |";
  for (const auto& o : k.contractCode) s += " " + o.text;
  for (const auto& v : k.contractViews.toList()) s += " | view " + v.viewName.unViewName;
  return s;
}

// Blocks may come in any order, with a trailing semicolon and inside one outer pair of braces, and
// give the same contract.
TEST(ParserContract, Assembles) {
  const std::string plain = "parameter (int %a);\nstorage nat;\ncode { DROP ; NIL ; PAIR }";
  EXPECT_EQ(parse(plain), "int %a | nat | DROP NIL PAIR");
  EXPECT_EQ(parse("# lead\n{ " + plain + " ; }"), parse(plain));
  EXPECT_EQ(parse("code {} ; storage unit ; parameter unit ;"), "unit | unit |");
  EXPECT_EQ(parse("parameter unit; storage unit; code {}; view \"v1\" int (pair int nat) { DROP }"),
            "unit | unit | | view v1");
  auto r = m::parseContractWith<COp>(Ops{}, p::MSName{"x"}, "code {} ; storage unit ; parameter unit");
  ASSERT_TRUE(r);
  // The parsed contract remembers the order in which its blocks were written, here code, storage,
  // parameter.
  EXPECT_EQ(u::entriesOrderFromList({u::EntryCode{}, u::EntryStorage{}, u::EntryParameter{}}),
            r->entriesOrder);
}

TEST(ParserContract, Failures) {
  // Column 42 is the semicolon just after "storage nat": the repeat is noticed once the second
  // block has been read to its end, not at its keyword.
  EXPECT_EQ(parse("parameter unit; storage unit; storage nat; code {}"),
            "c.tz:1:42:\n"
            "  |\n"
            "1 | parameter unit; storage unit; storage nat; code {}\n"
            "  |                                          ^\n"
            "Duplicate contract field: storage\n");
  // The second view ends at column 44, the last of the text, so the error points one past it.
  EXPECT_EQ(parse("view \"a\" unit unit {}; view \"a\" unit unit {}").substr(0, 10), "c.tz:1:45:");
  EXPECT_NE(parse("view \"a\" unit unit {}; view \"a\" unit unit {}")
                .find("Duplicate contract field: view \"a\""),
            std::string::npos);
  EXPECT_NE(parse("parameter unit; storage unit").find("Missing contract field: code"), std::string::npos);
  EXPECT_NE(parse("").find("Missing contract field: parameter"), std::string::npos);
  // No block is missing there: the ";" is.
  EXPECT_EQ(parse("parameter unit storage unit"),
            "c.tz:1:16:\n"
            "  |\n"
            "1 | parameter unit storage unit\n"
            "  |                ^\n"
            "unexpected 's'\n"
            "expecting '%', ':', or ';'\n");
  // One outer pair of braces is allowed. The second opening brace, at column 3, is where a block
  // should start.
  EXPECT_EQ(parse("{ { parameter unit } }").substr(0, 9), "c.tz:1:3:");
  EXPECT_EQ(parse("codex {}"),
            "c.tz:1:5:\n"
            "  |\n"
            "1 | codex {}\n"
            "  |     ^\n"
            "unexpected 'x'\n"
            "expecting '{'\n");
  EXPECT_NE(parse("view x\"a\" unit unit {}").find("1:6:"), std::string::npos);
}

// A block that is not there is named; text that is no block is reported as what it is, where it
// stands; a repeated block keeps its message.
TEST(ParserContract, MissingBlocksAndTextThatIsNoBlock) {
  // The report comes in two forms. Without a bar on its first line it is the full expected text.
  // Otherwise the part before the bar is the start of the report and the part after it is text
  // that must fill whole lines.
  struct Case {
    std::string text;
    std::string report;  // the whole report, or its header and its last line
  };
  // Builds a full report. caret is the padding before the "^", so column 21 needs 20 spaces.
  auto missing = [](std::string at, std::string line, std::string caret, const char* block) {
    return "c.tz:" + at + ":\n  |\n" + line + "\n  | " + caret + "^\nMissing contract field: " + block + "\n";
  };
  // The missing block named is the first absent one in the order parameter, storage, code,
  // whatever the source order. The position is where reading stopped, after blanks and comments:
  // "{ }" reports column 4, just past the closing brace.
  const Case cases[] = {
      {"parameter int; code {}\n", missing("2:1", "2 | <empty line>", "", "storage")},
      {"code {}; storage int", missing("1:21", "1 | code {}; storage int", std::string(20, ' '), "parameter")},
      {"parameter int; storage int;", missing("1:28", "1 | parameter int; storage int;", std::string(27, ' '), "code")},
      {"", missing("1:1", "1 | <empty line>", "", "parameter")},
      {"  # a comment alone\n\n", missing("3:1", "3 | <empty line>", "", "parameter")},
      {"{ }", missing("1:4", "1 | { }", "   ", "parameter")},
      {"{ parameter unit ; storage unit }", missing("1:34", "1 | { parameter unit ; storage unit }",
                                                    std::string(33, ' '), "code")},
      {"parameter unit; }", missing("1:17", "1 | parameter unit; }", std::string(16, ' '), "storage")},
      // A byte order mark, a binary byte, a misspelt block: what the reading found there.
      {"\xEF\xBB\xBFparameter unit; storage unit; code {}",
       "c.tz:1:1:\n  |\n1 | \xEF\xBB\xBFparameter unit; storage unit; code {}\n  | ^^^^^^^^^\n"
       "unexpected \"\xEF\xBB\xBFparamete\"\nexpecting \"code\", \"parameter\", \"storage\", \"view\", or '{'\n"},
      {std::string("\x7F" "ELF\x02\x01", 6), "c.tz:1:1:|unexpected \"<delete>ELF<start of text><start of heading>\""},
      {"paramter unit; storage unit; code {}", "c.tz:1:1:|unexpected \"paramter \""},
      {"parameter unit; storage unit; cod {}", "c.tz:1:31:|unexpected \"cod {}\""},
      {"  \x01", "c.tz:1:3:|unexpected start of heading"},
      // With every block there, text after them is what the end of the input does not expect.
      {"parameter unit; storage unit; code {} x", "c.tz:1:39:|unexpected 'x'\nexpecting ';' or end of input"},
      {"parameter unit; parameter unit", "c.tz:1:31:|Duplicate contract field: parameter"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    const std::string got = parse(k.text);
    const auto bar = k.report.find('|');
    // Full reports contain bars too, in their source excerpt, but a newline comes first there. A
    // newline before the first bar therefore marks the full form.
    if (bar == std::string::npos || k.report.find('\n') < bar) {
      EXPECT_EQ(got, k.report);
      continue;
    }
    EXPECT_EQ(got.rfind(k.report.substr(0, bar), 0), 0u) << got;
    // The newlines on both sides make the text match complete lines, so a message with something
    // before or after it on its line would fail.
    EXPECT_NE(got.find("\n" + k.report.substr(bar + 1) + "\n"), std::string::npos) << got;
    EXPECT_EQ(got.find("contract field: []"), std::string::npos) << got;
  }
  // CREATE_CONTRACT reads its contract the same way.
  struct Inner {
    const char* contract;
    const char* last;  // the report's last line
  };
  const Inner inner[] = {
      {"{}", "Missing contract field: parameter"},
      {"parameter unit; code {}", "Missing contract field: storage"},
      {"parameter unit; storage unit; code {}; storage unit", "Duplicate contract field: storage"},
      {"\xEF\xBB\xBFparameter unit", "unexpected \"\xEF\xBB\xBFparamete\""},
  };
  // Places each contract inside a CREATE_CONTRACT of an otherwise complete outer contract, so the
  // error can come from the inner one alone. This goes through parseUntypedContract, as the word
  // reader above knows no such instruction.
  for (const Inner& k : inner) {
    const std::string text =
        std::string("parameter unit; storage unit; code { CREATE_CONTRACT { ") + k.contract + " } }";
    SCOPED_TRACE(text);
    auto r = m::parseUntypedContract(p::MSFile{"c.tz"}, text);
    ASSERT_FALSE(r);
    const std::string got = p::buildParserException(r.error());
    EXPECT_NE(got.find("\n" + std::string(k.last) + "\n"), std::string::npos) << got;
  }
}

// The list of blocks given to the assembly: a missing block named, a repeated one kept in the
// list's message.
TEST(ParserContract, AssemblyOfAListOfBlocks) {
  using B = u::ContractBlock<COp>;
  const B param = u::CBParam<COp>{u::ParameterType{}};
  const B storage = u::CBStorage<COp>{u::Ty{}};
  const B code = u::CBCode<COp>{{}};
  struct Case {
    std::vector<B> blocks;
    std::string message;  // empty: assembled
  };
  // Repeats are looked for before gaps: two parameters lack storage and code as well, yet the
  // message is about the duplicate. For gaps, the first absent block in the order parameter,
  // storage, code is named.
  const Case cases[] = {
      {{}, "Missing contract field: parameter"},
      {{code, storage}, "Missing contract field: parameter"},
      {{param, code}, "Missing contract field: storage"},
      {{storage, param}, "Missing contract field: code"},
      {{param, param}, "Duplicate contract field: [parameter,parameter]"},
      {{param, storage, code, code}, "Duplicate contract field: [parameter,storage,code,code]"},
      {{code, storage, param}, ""},
  };
  for (const Case& k : cases) {
    std::vector<B> blocks = k.blocks;
    SCOPED_TRACE(k.message);
    // The input is empty because the assembly works on the list alone; the context is there to
    // receive the error.
    p::Ctx c(U"");
    u::Contract<COp> out;
    const bool ok = m::contractFromBlocksOrFail<COp>(c, blocks, out);
    EXPECT_EQ(ok, k.message.empty());
    if (!ok) {
      // The failure has to be a single custom message, not a list of expected tokens.
      ASSERT_TRUE(c.err.fancy);
      ASSERT_EQ(c.err.messages.size(), 1u);
      ASSERT_TRUE(c.err.messages.front().isMessage());
      EXPECT_EQ(std::get<0>(c.err.messages.front().item), tarvek::util::decodeUtf8(k.message));
    }
  }
}

// The code may be a single instruction without braces; it keeps its own position.
TEST(ParserContract, CodeOfOneBareInstruction) {
  // pos counts lines and columns from 0, unlike the rendered reports, which count from 1. In the
  // first case FAILWITH follows 37 characters, hence SrcPos(0, 37).
  struct Case {
    const char* text;
    const char* first;  // the one op's text form
    m::SrcPos pos;
  };
  const Case cases[] = {
      {"parameter string; storage unit; code FAILWITH", "<Prim: FAILWITH>", m::SrcPos(0, 37)},
      {"parameter string;\nstorage unit;\ncode\n  FAILWITH;", "<Prim: FAILWITH>", m::SrcPos(3, 2)},
      {"code /* c */ FAIL; parameter unit; storage unit", "<Mac: FAIL>", m::SrcPos(0, 13)},
      {"parameter unit; storage unit; code{ FAILWITH }", "<Prim: FAILWITH>", m::SrcPos(0, 36)},
  };
  for (const auto& k : cases) {
    auto r = m::parseUntypedContract(p::MSFile{"c.tz"}, k.text);
    ASSERT_TRUE(r) << k.text << "\n" << p::buildParserException(r.error());
    ASSERT_EQ(r->contractCode.size(), 1u) << k.text;
    EXPECT_EQ(m::buildParsedOp(r->contractCode[0]), k.first) << k.text;
    EXPECT_EQ(m::parsedOpPos(r->contractCode[0]), k.pos) << k.text;
  }
  // The keyword still ends where the word does.
  auto glued = m::parseUntypedContract(p::MSFile{"c.tz"}, "parameter unit; storage unit; codeFAILWITH");
  ASSERT_FALSE(glued);
  // "code" takes columns 31 to 34, so the error at column 35 points at the F that directly follows
  // the keyword.
  EXPECT_NE(p::buildParserException(glued.error()).find("1:35:"), std::string::npos)
      << p::buildParserException(glued.error());
}

// An op keeps the position it was built with, and a sequence has its own, independent of the ops
// inside it.
TEST(ParserContract, ParsedOpPositions) {
  m::ParsedOp drop = m::PrimOp(u::InstrAbstract<m::ParsedOp>{}, m::SrcPos(2, 4));
  m::ParsedOp seq = m::SeqOp({drop}, m::SrcPos(1, 0));
  EXPECT_EQ(m::parsedOpPos(drop), m::SrcPos(2, 4));
  EXPECT_EQ(m::parsedOpPos(seq), m::SrcPos(1, 0));
  std::u32string in = U"\n\n    DROP";
  p::Ctx c(in);
  c.offset = 6;
  EXPECT_EQ(m::currentSrcPos(c), m::SrcPos(2, 4));
}

}  // namespace parser_contract_test
}  // namespace
