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

bool word(p::Ctx& c, COp& out) {
  std::size_t s = c.offset;
  while (c.offset < c.input.size() && c.input[c.offset] >= U'A' && c.input[c.offset] <= U'Z')
    ++c.offset;
  if (c.offset == s) return c.failTrivial(std::nullopt, {p::kernel::Item::label(U"instruction")});
  out.text = tarvek::util::encodeUtf8(c.input.substr(s, c.offset - s));
  if (!p::tokenSeparator(c)) {
    c.offset = s;
    return false;
  }
  return true;
}

struct Ops {
  bool operator()(p::Ctx& c, std::vector<COp>& out) const {
    auto inner = [](p::Ctx& cc, std::vector<COp>& o) {
      auto mk = cc.mark();
      cc.hints.clear();
      if (p::sepEndByNonEmpty(cc, word, [](p::Ctx& c2) { return p::semicolon(c2); }, o))
        return true;
      if (cc.offset != mk.offset) return false;
      cc.reset(mk);
      return true;
    };
    return p::braces(c, inner, out);
  }
};

std::string parse(std::string_view text) {
  auto r = m::parseContractWith<COp>(Ops{}, p::MSFile{"c.tz"}, text);
  if (!r) return p::renderErrorBundle(r.error());
  const auto& k = *r;
  std::string s = u::buildType(k.contractParameter) + " | " + u::buildTy(k.contractStorage) + " |";
  for (const auto& o : k.contractCode) s += " " + o.text;
  for (const auto& v : k.contractViews.toList()) s += " | view " + v.viewName.unViewName;
  return s;
}

TEST(ParserContract, Assembles) {
  const std::string plain = "parameter (int %a);\nstorage nat;\ncode { DROP ; NIL ; PAIR }";
  EXPECT_EQ(parse(plain), "int %a | nat | DROP NIL PAIR");
  EXPECT_EQ(parse("# lead\n{ " + plain + " ; }"), parse(plain));
  EXPECT_EQ(parse("code {} ; storage unit ; parameter unit ;"), "unit | unit |");
  EXPECT_EQ(parse("parameter unit; storage unit; code {}; view \"v1\" int (pair int nat) { DROP }"),
            "unit | unit | | view v1");
  auto r = m::parseContractWith<COp>(Ops{}, p::MSName{"x"}, "code {} ; storage unit ; parameter unit");
  ASSERT_TRUE(r);
  EXPECT_EQ(u::entriesOrderFromList({u::EntryCode{}, u::EntryStorage{}, u::EntryParameter{}}),
            r->entriesOrder);
}

TEST(ParserContract, Failures) {
  EXPECT_EQ(parse("parameter unit; storage unit; storage nat; code {}"),
            "c.tz:1:42:\n"
            "  |\n"
            "1 | parameter unit; storage unit; storage nat; code {}\n"
            "  |                                          ^\n"
            "Duplicate contract field: storage\n");
  EXPECT_EQ(parse("view \"a\" unit unit {}; view \"a\" unit unit {}").substr(0, 10), "c.tz:1:45:");
  EXPECT_NE(parse("view \"a\" unit unit {}; view \"a\" unit unit {}")
                .find("Duplicate contract field: view \"a\""),
            std::string::npos);
  EXPECT_NE(parse("parameter unit; storage unit").find("Duplicate contract field: [parameter,storage]"),
            std::string::npos);
  EXPECT_NE(parse("").find("Duplicate contract field: []"), std::string::npos);
  EXPECT_EQ(parse("parameter unit storage unit"),
            "c.tz:1:16:\n"
            "  |\n"
            "1 | parameter unit storage unit\n"
            "  |                ^\n"
            "Duplicate contract field: [parameter]\n");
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

// The code may be a single instruction without braces; it keeps its own position.
TEST(ParserContract, CodeOfOneBareInstruction) {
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
  EXPECT_NE(p::buildParserException(glued.error()).find("1:35:"), std::string::npos)
      << p::buildParserException(glued.error());
}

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
