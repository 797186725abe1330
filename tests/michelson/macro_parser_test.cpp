// The macro grammar over stand-in op, block and comparison readers.
#include <gtest/gtest.h>

#include "macro_test_util.hpp"
#include "parser_test_util.hpp"
#include "tarvek/michelson/parser/macro.hpp"

namespace {

using namespace macro_test;
namespace p = tarvek::michelson::parser;
namespace k = tarvek::michelson::parser::kernel;
using p::Ctx;
using M = Macro;
using m::CadrStruct;
using m::PairLeaf;
using m::PairNode;
using m::UnpairLeaf;
using m::UnpairNode;

SrcPos here(Ctx& c) {
  auto sp = c.currentPos();
  return SrcPos(sp.line - 1, sp.column - 1);
}

template <class I>
auto comparison(std::u32string_view word) {
  return [word](Ctx& c, m::ParsedInstr& out) {
    k::Seq s(c);
    u::VarAnn v;
    if (!s([word](Ctx& cc) { return p::keyword(cc, word); }) || !s(p::optionalVarAnn, v)) return false;
    out = I{std::move(v)};
    return true;
  };
}

// The comparison keywords, each with an optional variable annotation.
bool cmpReader(Ctx& c, m::ParsedInstr& out) {
  return k::alt(c, out, comparison<u::EQ<ParsedOp>>(U"EQ"), comparison<u::NEQ<ParsedOp>>(U"NEQ"),
                comparison<u::LT<ParsedOp>>(U"LT"), comparison<u::GT<ParsedOp>>(U"GT"),
                comparison<u::LE<ParsedOp>>(U"LE"), comparison<u::GE<ParsedOp>>(U"GE"));
}

bool opReader(Ctx& c, ParsedOp& out);

// "{" ops separated by ";" "}".
struct Block {
  bool operator()(Ctx& c, std::vector<ParsedOp>& out) const {
    auto inner = [](Ctx& cc, std::vector<ParsedOp>& o) {
      auto mk = cc.mark();
      cc.hints.clear();
      if (p::sepEndByNonEmpty(cc, opReader, [](Ctx& c2) { return p::semicolon(c2); }, o)) return true;
      if (cc.offset != mk.offset) return false;
      cc.reset(mk);
      return true;
    };
    return p::braces(c, inner, out);
  }
};

// A block, a macro of the main macro parser, or DROP / SWAP.
bool opReader(Ctx& c, ParsedOp& out) {
  k::DepthGuard<Ctx> g(c);
  if (!g.ok()) return false;
  SrcPos at = here(c);
  return k::alt(
      c, out,
      [at](Ctx& cc, ParsedOp& o) {
        std::vector<ParsedOp> ops;
        if (!Block{}(cc, ops)) return false;
        o = m::SeqOp(std::move(ops), at);
        return true;
      },
      [at](Ctx& cc, ParsedOp& o) {
        Macro mac;
        if (!p::macroParser(cc, Block{}, cmpReader, mac)) return false;
        o = m::MacOp(std::move(mac), at);
        return true;
      },
      [at](Ctx& cc, ParsedOp& o) {
        if (!p::keyword(cc, U"DROP")) return false;
        o = drop(at);
        return true;
      },
      [at](Ctx& cc, ParsedOp& o) {
        if (!p::keyword(cc, U"SWAP")) return false;
        o = swap(at);
        return true;
      });
}

// "ok@<offset> <expansion>" or the failure.
template <class F>
std::string parse(F&& f, std::string_view text) {
  Macro mac;
  std::string r = parser_test::run(f, text, mac);
  if (r.rfind("ok@", 0) != 0) return r;
  return r + " " + showEx(m::expandParsedOp(m::MacOp(mac, {0, 0}))).substr(5);
}

std::string mainParser(std::string_view text) {
  return parse([](Ctx& c, Macro& o) { return p::macroParser(c, Block{}, cmpReader, o); }, text);
}

TEST(MacroParser, Smoke) {
  EXPECT_EQ(mainParser("CMPEQ"), "ok@5 {COMPARE; EQ}");
  EXPECT_EQ(mainParser("IF_SOME { DROP } {}"), "ok@19 {IF_NONE {  } { @0:10 DROP }}");
  EXPECT_EQ(mainParser("DROP"), "fail@0 empty: unexpected \"DROP\" | expecting macro");
}

}  // namespace
