// The macro grammar over stand-in op, block and comparison readers.
#include <gtest/gtest.h>

#include "macro_test_util.hpp"
#include "parser_test_util.hpp"
#include "tarvek/michelson/parser/macro.hpp"

namespace {
namespace macro_parser_test {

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

// Checks the Michelson macro parsers by parsing short texts, expanding the macro that comes back
// and comparing the printed expansion with an expected string. The macro parsers take the readers
// for blocks and comparisons as arguments, so small ones are built here: Block reads ops through
// opReader, which in turn reads blocks and macros through Block. Each wrapper passes one parser to
// parse, and runTable feeds it rows of text and result. Ops carry zero-based positions, one less
// than the parser's own line and column, so a DROP at offset 10 of the first line prints as @0:10.
SrcPos here(Ctx& c) {
  auto sp = c.currentPos();
  return SrcPos(sp.line - 1, sp.column - 1);
}

// Makes a reader for one comparison keyword that builds the instruction type I. The lambda
// captures the view and not the characters, so word must refer to storage that outlives the
// reader, as the literals in cmpReader do.
template <class I>
auto comparison(std::u32string_view word) {
  return [word](Ctx& c, m::ParsedInstr& out) {
    k::Seq s(c);
    u::VarAnn v;
    // The inner lambda binds the word so that keyword has the one-argument shape Seq can run. out
    // is assigned only after both steps succeed, so a failed alternative leaves it untouched.
    if (!s([word](Ctx& cc) { return p::keyword(cc, word); }) || !s(p::optionalVarAnn, v)) return false;
    out = I{std::move(v)};
    return true;
  };
}

// The comparison keywords, each with an optional variable annotation.
bool cmpReader(Ctx& c, m::ParsedInstr& out) {
  // LT is tried before LE and GT before GE, so a mismatch on the second letter must leave the
  // input at the start of the word for the next alternative. That is also why "IFCMPE" is reported
  // at offset 5, where the comparison begins. Failure messages list the keywords alphabetically,
  // not in this order.
  return k::alt(c, out, comparison<u::EQ<ParsedOp>>(U"EQ"), comparison<u::NEQ<ParsedOp>>(U"NEQ"),
                comparison<u::LT<ParsedOp>>(U"LT"), comparison<u::GT<ParsedOp>>(U"GT"),
                comparison<u::LE<ParsedOp>>(U"LE"), comparison<u::GE<ParsedOp>>(U"GE"));
}

// Declared ahead because Block and opReader call each other.
bool opReader(Ctx& c, ParsedOp& out);

// "{" ops separated by ";" "}".
struct Block {
  // Reads the braces and hands their content to inner, which accepts an empty list as well as ops
  // with an optional last semicolon.
  bool operator()(Ctx& c, std::vector<ParsedOp>& out) const {
    auto inner = [](Ctx& cc, std::vector<ParsedOp>& o) {
      // The mark tells an empty block from a broken one. If the op list fails after moving the
      // offset, the failure stands; if nothing was read, the state is put back and the block
      // counts as empty. With "{ FOO }" the list fails at F without moving, inner succeeds with no
      // ops, and braces then reports that it expected '}'.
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
  // The guard lives until this call returns, so ops inside nested blocks count on top of the ones
  // around them, and recursion through Block stops with a failure once the guard refuses.
  k::DepthGuard<Ctx> g(c);
  if (!g.ok()) return false;
  // Taken before any alternative reads, and copied into each lambda, so the op is placed at its
  // first character and not where reading ended.
  SrcPos at = here(c);
  // The macro parser comes before the plain keywords, which works because it fails on DROP and
  // SWAP without consuming input, leaving the later alternatives free to run.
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
  // The macro is kept apart from the status text: run gives "ok@" with the end offset, or a
  // failure line that is returned as it is.
  Macro mac;
  std::string r = parser_test::run(f, text, mac);
  if (r.rfind("ok@", 0) != 0) return r;
  // The macro is wrapped at position 0:0, so its printed expansion starts with the five characters
  // "@0:0 ", which substr removes. Another position here could change that length and cut the
  // wrong text.
  return r + " " + showEx(m::expandParsedOp(m::MacOp(mac, {0, 0}))).substr(5);
}

// Supplies the block and comparison readers of this test, so macros nested in blocks go through
// the same main parser.
std::string mainParser(std::string_view text) {
  return parse([](Ctx& c, Macro& o) { return p::macroParser(c, Block{}, cmpReader, o); }, text);
}

TEST(MacroParser, Smoke) {
  EXPECT_EQ(mainParser("CMPEQ"), "ok@5 {COMPARE; EQ}");
  EXPECT_EQ(mainParser("IF_SOME { DROP } {}"), "ok@19 {IF_NONE {  } { @0:10 DROP }}");
  // "empty" means that no input was consumed, which is what lets opReader go on to its DROP
  // alternative.
  EXPECT_EQ(mainParser("DROP"), "fail@0 empty: unexpected \"DROP\" | expecting macro");
}

struct PCase {
  const char* text;
  const char* result;
};

// Uses EXPECT, so a mismatch is reported with the table name and the input text and the remaining
// rows still run.
void runTable(const char* name, const std::vector<PCase>& cases, std::string (*f)(std::string_view)) {
  for (const auto& c : cases) EXPECT_EQ(f(c.text), c.result) << name << ": " << c.text;
}

TEST(MacroParser, MainAlternatives) {
  // The parsers stop where the macro ends and don't require the end of input. "SET_CAR :t" ends at
  // 8, after the space, because the type annotation isn't taken, while "UNPAIR %a @b %c" reads all
  // 15 characters and drops the annotations. In "CMPLE @a @b" the comparison reader takes @a, and
  // @b goes to COMPARE. IF_SOME and IF_RIGHT become IF_NONE and IF_LEFT with their blocks
  // exchanged.
  runTable("macroParser", {
      {"SET_CAR", "ok@7 {DUP; CAR; DROP; CDR @%%; SWAP; PAIR % %@}"},
      {"SET_CDR @v %f", "ok@13 {DUP; CDR %f; DROP; CAR @%%; PAIR %@ %f @v}"},
      {"SET_CAR %f @v", "ok@13 {DUP; CAR %f; DROP; CDR @%%; SWAP; PAIR %f %@ @v}"},
      {"SET_CADDR", "ok@9 {DUP; DIP { CAR @%%; DUP; DIP { CDR @%%; DUP; CDR; DROP; CAR @%%; PAIR %@ }; CAR @%%; PAIR %@ %@ }; CDR @%%; SWAP; PAIR %@ %@}"},
      {"SET_CAR :t", "ok@8 {DUP; CAR; DROP; CDR @%%; SWAP; PAIR % %@}"},
      {"CMPLT", "ok@5 {COMPARE; LT}"},
      {"CMPLE @a @b", "ok@11 {COMPARE @b; LE @a}"},
      {"IF_SOME { DROP } { SWAP ; DROP }", "ok@32 {IF_NONE { @0:19 SWAP; @0:26 DROP } { @0:10 DROP }}"},
      {"IF_RIGHT{}{}", "ok@12 {IF_LEFT {  } {  }}"},
      {"IF_SOME # c\n {} {}", "ok@18 {IF_NONE {  } {  }}"},
      {"FAIL", "ok@4 {UNIT; FAILWITH}"},
      {"FAIL @x", "ok@5 {UNIT; FAILWITH}"},
      {"ASSERT_CMPGE", "ok@12 {@0:0 {COMPARE; GE; IF {  } { @0:0 {UNIT; FAILWITH} }}}"},
      {"ASSERT_NONE", "ok@11 {IF_NONE {  } { UNIT; FAILWITH }}"},
      {"ASSERT_SOME", "ok@11 {IF_NONE { UNIT; FAILWITH } {  }}"},
      {"ASSERT_LEFT", "ok@11 {IF_LEFT {  } { UNIT; FAILWITH }}"},
      {"ASSERT_RIGHT", "ok@12 {IF_LEFT { UNIT; FAILWITH } {  }}"},
      // The branch that keeps the value renames it.
      {"ASSERT_SOME @x", "ok@14 {IF_NONE { UNIT; FAILWITH } { RENAME @x }}"},
      {"ASSERT_LEFT @l ;", "ok@15 {IF_LEFT { RENAME @l } { UNIT; FAILWITH }}"},
      {"ASSERT_RIGHT @r", "ok@15 {IF_LEFT { UNIT; FAILWITH } { RENAME @r }}"},
      {"ASSERT_SOME @", "ok@13 {IF_NONE { UNIT; FAILWITH } {  }}"},
      {"ASSERT_GE", "ok@9 {@0:0 {GE; IF {  } { @0:0 {UNIT; FAILWITH} }}}"},
      {"ASSERT;", "ok@6 {IF {  } { UNIT; FAILWITH }}"},
      {"ASSERT", "ok@6 {IF {  } { UNIT; FAILWITH }}"},
      {"DIIP { DROP }", "ok@13 DIP 2 { @0:7 DROP }"},
      {"DIIIP{}", "ok@7 DIP 3 {  }"},
      {"DIIP /* c */ {}", "ok@15 DIP 2 {  }"},
      {"UNPAIR", "ok@6 {UNPAIR}"},
      {"UNPAPAIR", "ok@8 {UNPAIR; DIP { UNPAIR }}"},
      {"UNPPAIIR", "ok@8 {UNPAIR; UNPAIR}"},
      {"UNPAIR %a @b %c", "ok@15 {UNPAIR}"},
      {"UNPAIR :t", "ok@7 {UNPAIR}"},
  }, mainParser);
}

TEST(MacroParser, MainFailures) {
  // The second word of a failure shows when a macro is committed: "SET" is still empty, but
  // "SET_CR" has consumed its prefix and fails at 5. "DIP" is consumed too, since "DI" already
  // commits to the longer DIIP form. Rejected annotations are reported where they start, so the
  // second one in "ASSERT_SOME @x @y" gives 15. "UNPAIR %" is a row that succeeds, with a bare %
  // read and dropped.
  runTable("macroParser", {
      {"", "fail@0 empty: unexpected end of input | expecting macro"},
      {"DROP", "fail@0 empty: unexpected \"DROP\" | expecting macro"},
      {"DROP; SWAP; DROP; SW", "fail@0 empty: unexpected \"DROP; SWAP; \" | expecting macro"},
      {"DUP", "fail@0 empty: unexpected \"DUP\" | expecting macro"},
      {"set_car", "fail@0 empty: unexpected \"set_car\" | expecting macro"},
      {"SET", "fail@0 empty: unexpected \"SET\" | expecting macro"},
      {"SET_CR", "fail@5 consumed: unexpected 'R' | expecting 'A' or 'D'"},
      {"SET_CAX", "fail@6 consumed: unexpected 'X' | expecting 'A', 'D', or 'R'"},
      {"SET_CA", "fail@6 consumed: unexpected end of input | expecting 'A', 'D', or 'R'"},
      {"CMP EQ", "fail@3 consumed: unexpected \" EQ\" | expecting \"EQ\", \"GE\", \"GT\", \"LE\", \"LT\", or \"NEQ\""},
      {"CMPX", "fail@3 consumed: unexpected 'X' | expecting \"EQ\", \"GE\", \"GT\", \"LE\", \"LT\", or \"NEQ\""},
      {"IF_SOME", "fail@7 consumed: unexpected end of input | expecting ')', ',', '.', ':', ';', ']', '{', '|', or '}'"},
      {"IF_SOME {}", "fail@10 consumed: unexpected end of input | expecting '{'"},
      {"IF_SOME { FOO } {}", "fail@10 consumed: unexpected 'F' | expecting '}'"},
      {"ASSERT_FOO", "fail@7 consumed: unexpected \"FOO\" | expecting \"EQ\", \"GE\", \"GT\", \"LE\", \"LT\", or \"NEQ\""},
      {"ASSERT_CM", "fail@7 consumed: unexpected \"CM\" | expecting \"EQ\", \"GE\", \"GT\", \"LE\", \"LT\", or \"NEQ\""},
      // Assertions that keep no value take no annotation; the others take one variable annotation.
      {"ASSERT @x", "fail@7 consumed: macro ASSERT takes no annotation"},
      {"ASSERT_NONE %f", "fail@12 consumed: macro ASSERT_NONE takes no annotation"},
      {"ASSERT_CMPEQ @x", "fail@13 consumed: macro ASSERT_CMPEQ takes no annotation"},
      {"ASSERT_CMPNEQ  @n", "fail@15 consumed: macro ASSERT_CMPNEQ takes no annotation"},
      {"ASSERT_LT @l", "fail@10 consumed: macro ASSERT_LT takes no annotation"},
      {"ASSERT_GE :t", "fail@10 consumed: macro ASSERT_GE takes no annotation"},
      {"ASSERT_SOME @x @y", "fail@15 consumed: macro ASSERT_SOME takes one variable annotation at most"},
      {"ASSERT_LEFT %f", "fail@12 consumed: macro ASSERT_LEFT takes one variable annotation at most"},
      {"ASSERT_CMP EQ", "fail@10 consumed: unexpected \" EQ\" | expecting \"EQ\", \"GE\", \"GT\", \"LE\", \"LT\", or \"NEQ\""},
      {"DIX", "fail@2 consumed: unexpected 'X' | expecting 'I'"},
      {"DIP", "fail@2 consumed: unexpected 'P' | expecting 'I'"},
      {"DI IP", "fail@2 consumed: unexpected space | expecting 'I'"},
      {"DIIX", "fail@3 consumed: unexpected 'X' | expecting 'I' or 'P'"},
      {"DIIP", "fail@4 consumed: unexpected end of input | expecting ')', ',', '.', ':', ';', ']', '{', '|', or '}'"},
      {"diip", "fail@0 empty: unexpected \"diip\" | expecting macro"},
      {"D", "fail@0 empty: unexpected 'D' | expecting macro"},
      {"UNX", "fail@2 consumed: unexpected 'X' | expecting 'P'"},
      {"UNPX", "fail@3 consumed: unexpected 'X' | expecting 'A' or 'P'"},
      {"UNPAX", "fail@4 consumed: unexpected 'X' | expecting 'I' or 'P'"},
      {"UNPAPAIIR", "fail@7 consumed: unexpected 'I' | expecting 'R'"},
      {"UNPAI R", "fail@5 consumed: unexpected space | expecting 'R'"},
      {"UNPAIR %", "ok@8 {UNPAIR}"},
      {"U", "fail@0 empty: unexpected 'U' | expecting macro"},
      // Words must end where the macro word ends.
      {"FAILWITH", "fail@4 empty: unexpected \"WI\" | expecting macro"},
      {"ASSERTX", "fail@6 empty: unexpected 'X' | expecting macro"},
      {"IF_SOMETHING", "fail@7 empty: unexpected \"TH\" | expecting macro"},
  }, mainParser);
}

std::string ifcmp(std::string_view t) {
  return parse([](Ctx& c, Macro& o) { return p::ifCmpMacroParser(c, Block{}, cmpReader, o); }, t);
}
std::string duup(std::string_view t) { return parse(p::duupMacroParser, t); }
std::string carn(std::string_view t) { return parse(p::carnMacroParser, t); }
std::string cdrn(std::string_view t) { return parse(p::cdrnMacroParser, t); }
std::string cadr(std::string_view t) { return parse(p::cadrMacroParser, t); }
// This parser needs a block reader but no comparison reader, so only Block is bound.
std::string mapCadr(std::string_view t) {
  return parse([](Ctx& c, Macro& o) { return p::mapCadrMacroParser(c, Block{}, o); }, t);
}
std::string papair(std::string_view t) { return parse(p::papairMacroParser, t); }

TEST(MacroParser, IfCmp) {
  // The first annotation belongs to the comparison and the second to COMPARE, so with @a alone
  // COMPARE stays bare. Ops in the branches keep their source positions, as the DROP at 0:13
  // shows.
  runTable("ifCmpMacroParser", {
      {"IFCMPEQ {} {}", "ok@13 {COMPARE; EQ; IF {  } {  }}"},
      {"IFCMPGT @a { DROP } {}", "ok@22 {COMPARE; GT @a; IF { @0:13 DROP } {  }}"},
      {"IFCMPGT @a @b {} {}", "ok@19 {COMPARE @b; GT @a; IF {  } {  }}"},
      {"IFCMP EQ", "fail@5 consumed: unexpected \" EQ\" | expecting \"EQ\", \"GE\", \"GT\", \"LE\", \"LT\", or \"NEQ\""},
      {"IFCMPXX", "fail@5 consumed: unexpected \"XX\" | expecting \"EQ\", \"GE\", \"GT\", \"LE\", \"LT\", or \"NEQ\""},
      {"IFCMPEQ {}", "fail@10 consumed: unexpected end of input | expecting '{'"},
      {"IFCMPE", "fail@5 consumed: unexpected 'E' | expecting \"EQ\", \"GE\", \"GT\", \"LE\", \"LT\", or \"NEQ\""},
      {"IFC", "fail@0 empty: unexpected \"IFC\" | expecting \"IFCMP\""},
      {"", "fail@0 empty: unexpected end of input | expecting \"IFCMP\""},
      {"ifcmpeq", "fail@0 empty: unexpected \"ifcmp\" | expecting \"IFCMP\""},
  }, ifcmp);
}

TEST(MacroParser, Duup) {
  // The count is the number of U letters: DUUP gives DUP 2 and DUUUUUP gives DUP 5. A single U is
  // refused, and spaces may not split the word, though a comment may stand before the annotation.
  runTable("duupMacroParser", {
      {"DUUP", "ok@4 DUP 2"},
      {"DUUUP", "ok@5 DUP 3"},
      {"DUUUUUP @x", "ok@10 DUP @x 5"},
      {"DUUP # c\n@y", "ok@11 DUP @y 2"},
      {"DUP", "fail@2 consumed: unexpected 'P' | expecting 'U'"},
      {"DUUXP", "fail@3 consumed: unexpected 'X' | expecting 'P' or 'U'"},
      {"DUU P", "fail@3 consumed: unexpected space | expecting 'P' or 'U'"},
      {"DUUPX", "fail@4 consumed: unexpected 'X' | expecting ')', ',', '.', ':', ';', 'U', ']', '{', '|', '}', or end of input"},
      {"DROP", "fail@0 empty: unexpected \"DR\" | expecting \"DU\""},
  }, duup);
  // Two fixed letters, 1000 more U and the P make 1003 characters, and the U in "DU" brings the
  // count to 1001.
  std::string many = "DU" + std::string(1000, 'U') + "P";
  Macro mac;
  // Calls run directly, since the parsed macro itself is compared below and not its expansion.
  EXPECT_EQ(parser_test::run(p::duupMacroParser, many, mac), "ok@1003");
  EXPECT_EQ(mac, Macro(M::DUUP{1001, {}}));
}

TEST(MacroParser, NumberedAccess) {
  // CAR n expands to GET 2n+1, so 3 gives 7. The largest count, 9223372036854775807, gives
  // 18446744073709551615, the top of an unsigned 64-bit integer, and one more would overflow. A
  // number that doesn't fit in 64 bits at all gets its own message. The annotation must come
  // before the count: "CAR 3 @x" stops at 6.
  runTable("carnMacroParser", {
      {"CAR 0", "ok@5 {GET 1}"},
      {"CAR @x 3", "ok@8 {GET @x 7}"},
      {"CAR /* c */ 2 ", "ok@14 {GET 5}"},
      {"CAR 9223372036854775807", "ok@23 {GET 18446744073709551615}"},
      {"CAR 9223372036854775808", "fail@4 consumed: count too large: CAR and CDR take a count of at most 9223372036854775807"},
      {"CAR 18446744073709551616", "fail@4 consumed: count too large: a count is at most 18446744073709551615"},
      {"CAR 3 @x", "ok@6 {GET 7}"},
      {"CAR;", "fail@3 consumed: unexpected ';' | expecting ')', ',', '@', ']', '{', '|', '}', or integer"},
      {"CAR", "fail@3 consumed: unexpected end of input | expecting ')', ',', '.', ':', ';', '@', ']', '{', '|', '}', or integer"},
      {"CAR @", "fail@5 consumed: unexpected end of input | expecting \"%%\", '%', '@', or integer"},
      {"CADR", "fail@0 empty: unexpected \"CAD\" | expecting \"CAR\""},
      {"CAR3", "fail@3 empty: unexpected '3' | expecting ')', ',', '.', ':', ';', ']', '{', '|', '}', or end of input"},
  }, carn);
  // CDR n expands to GET 2n, so 2 gives 4 and "00" gives GET 0. The limit on the count is the same
  // as for CAR, because doubling the next number would already overflow.
  runTable("cdrnMacroParser", {
      {"CDR 00", "ok@6 {GET 0}"},
      {"CDR 2", "ok@5 {GET 4}"},
      {"CDR 9223372036854775807", "ok@23 {GET 18446744073709551614}"},
      {"CDR 9223372036854775808", "fail@4 consumed: count too large: CAR and CDR take a count of at most 9223372036854775807"},
      {"CAR 2", "fail@0 empty: unexpected \"CAR\" | expecting \"CDR\""},
  }, cdrn);
}

TEST(MacroParser, AccessPaths) {
  // At least two A or D letters are needed between C and R, so CAR and CDR fail at their R.
  // Annotations go to the last access only. The C alone commits, so CONCAT and CAST fail as
  // consumed.
  runTable("cadrMacroParser", {
      {"CAAR", "ok@4 {CAR; CAR}"},
      {"CADR", "ok@4 {CAR; CDR}"},
      {"CDAR", "ok@4 {CDR; CAR}"},
      {"CDDR", "ok@4 {CDR; CDR}"},
      {"CADDAR @v %f", "ok@12 {CAR; CDR; CDR; CAR %f @v}"},
      {"CADR %f @v ", "ok@11 {CAR; CDR %f @v}"},
      {"CADR @v", "ok@7 {CAR; CDR @v}"},
      {"CAR", "fail@2 consumed: unexpected 'R'"},
      {"CDR", "fail@2 consumed: unexpected 'R'"},
      {"CONCAT", "fail@1 consumed: unexpected 'O' | expecting 'A' or 'D'"},
      {"CAST", "fail@2 consumed: unexpected 'S' | expecting 'A' or 'D'"},
      {"CAD ", "fail@3 consumed: unexpected space | expecting 'A' or 'D'"},
      {"C", "fail@1 consumed: unexpected end of input | expecting 'A' or 'D'"},
      {"CA DR", "fail@2 consumed: unexpected space | expecting 'A' or 'D'"},
      {"cadr", "fail@0 empty: unexpected 'c' | expecting 'C'"},
  }, cadr);
  // One path letter is enough here, unlike the plain access paths. In "MAP_CDDR @v %f" the field
  // annotation goes to the innermost access and its PAIR, and the variable annotation to the final
  // PAIR that rebuilds the whole value.
  runTable("mapCadrMacroParser", {
      {"MAP_CAR { DROP }", "ok@16 {DUP; CDR @%%; DIP { CAR; {@0:10 DROP} }; SWAP; PAIR % %@}"},
      {"MAP_CDDR @v %f { DROP }", "ok@23 {DUP; DIP { CDR @%%; DUP; CDR %f; {@0:17 DROP}; SWAP; CAR @%%; PAIR %@ %f }; CAR @%%; PAIR %@ %@ @v}"},
      {"MAP_CR", "fail@5 consumed: unexpected 'R' | expecting 'A' or 'D'"},
      {"MAP_CAX", "fail@6 consumed: unexpected 'X' | expecting 'A', 'D', or 'R'"},
      {"MAP_CAR", "fail@7 consumed: unexpected end of input | expecting '%', ')', ',', '.', ':', ';', '@', ']', '{', '|', or '}'"},
      {"MAP_X", "fail@0 empty: unexpected \"MAP_X\" | expecting \"MAP_C\""},
  }, mapCadr);
}

TEST(MacroParser, Pairs) {
  // Field annotations are given to the leaves from left to right: PAPAIR has three, so %x stays on
  // the outer PAIR and %y %z go to the inner one. Surplus ones are read and dropped, as %z is
  // after a plain PAIR. The fields must stand together, so "PAIR %x @v %y" stops at 11, before %y.
  runTable("papairMacroParser", {
      {"PAIR", "ok@4 PAIR"},
      {"PAPAIR %x %y %z", "ok@15 {DIP { PAIR %y %z }; PAIR %x}"},
      {"PAIR %x", "ok@7 PAIR %x"},
      {"PAIR %x %y %z", "ok@13 PAIR %x %y"},
      {"PAIR :t @v %x %y", "ok@16 PAIR :t %x %y @v"},
      {"PAIR %x %y @v", "ok@13 PAIR %x %y @v"},
      {"PAIR @v :t", "ok@8 PAIR @v"},
      {"PAIR %x @v %y", "ok@11 PAIR %x @v"},
      {"PPAIIR", "ok@6 {PAIR; PAIR}"},
      {"PAPPAIIR", "ok@8 {DIP { PAIR; PAIR }; PAIR}"},
      {"PAI R", "fail@3 consumed: unexpected space | expecting 'R'"},
      {"P", "fail@1 consumed: unexpected end of input | expecting 'A' or 'P'"},
      {"PIA", "fail@1 consumed: unexpected 'I' | expecting 'A' or 'P'"},
      {"PAX", "fail@2 consumed: unexpected 'X' | expecting 'I' or 'P'"},
      {"pai", "fail@0 empty: unexpected 'p' | expecting 'P'"},
  }, papair);
}

TEST(MacroParser, ShapesAndPieces) {
  m::PairStruct s;
  EXPECT_EQ(parser_test::run(p::pairShapeParser, "PPAIPAIR", s), "ok@7");
  EXPECT_EQ(s, PairNode(PairNode(PairLeaf({}), PairLeaf({})), PairNode(PairLeaf({}), PairLeaf({}))));
  std::string right;
  for (int i = 0; i < 50; ++i) right += "PA";
  EXPECT_EQ(parser_test::run(p::pairShapeParser, right + "I", s), "ok@101");
  m::UnpairStruct us;
  EXPECT_EQ(parser_test::run(p::unpairStructParser, "PAIA", us), "ok@3");
  EXPECT_EQ(us, UnpairNode(UnpairLeaf(), UnpairLeaf()));
  // The shape starts at P; the "UN" in front has to be read before this parser is called.
  EXPECT_EQ(parser_test::run(p::unpairStructParser, "UNPACK", us), "fail@0 empty: unexpected 'U' | expecting 'P'");
  EXPECT_EQ(parser_test::run(p::unpairStructParser, "PACK", us), "fail@2 consumed: unexpected 'C' | expecting 'I' or 'P'");
  std::uint64_t n = 0;
  EXPECT_EQ(parser_test::run(p::decimalWord, "x", n), "fail@0 empty: unexpected 'x' | expecting integer");
  // Reading stops at the first character that isn't a digit, and a leading zero doesn't change the
  // base: "0123a" ends at 4 with the value 123.
  EXPECT_EQ(parser_test::run(p::decimalWord, "0123a", n), "ok@4");
  EXPECT_EQ(n, 123u);
  CadrStruct step = CadrStruct::A;
  // A letter directly before R isn't a path step, because it is the last letter of the path and is
  // read separately. The failure is empty even though it is reported at 1.
  EXPECT_EQ(parser_test::run(p::cadrPathStep, "AR", step), "fail@1 empty: unexpected 'R'");
  // Only the D is consumed. step started as A, so finding D afterwards proves that the parser
  // wrote it.
  EXPECT_EQ(parser_test::run(p::cadrPathStep, "DA", step), "ok@1");
  EXPECT_EQ(step, CadrStruct::D);
  p::Unit unit;
  // The check is case-sensitive and only looks ahead, so a small r passes and the offset stays at
  // 0. The lambda adds the output argument that run expects.
  EXPECT_EQ(parser_test::run([](Ctx& c, p::Unit&) { return p::noLetterRNext(c); }, "r", unit), "ok@0");
}

TEST(MacroParser, DeepShapesFailCleanly) {
  m::PairStruct s;
  // Each P opens another pair as a left child, so the 5000 letters ask for 5000 levels of nesting.
  // Both shape parsers must give up with the depth message before they reach the end of the text.
  std::string deep(5000, 'P');
  std::string r = parser_test::run(p::pairShapeParser, deep, s);
  EXPECT_NE(r.find("nesting too deep"), std::string::npos) << r;
  m::UnpairStruct us;
  r = parser_test::run(p::unpairStructParser, deep, us);
  EXPECT_NE(r.find("nesting too deep"), std::string::npos) << r;
}

}  // namespace macro_parser_test
}  // namespace
