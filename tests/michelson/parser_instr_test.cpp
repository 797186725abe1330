// The instruction parser and the op grammar: the primitive instructions, blocks, counts, the
// instructions sharing a keyword prefix, positions and error texts.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "parser_test_util.hpp"
#include "support/growth.hpp"
#include "tarvek/michelson/macro.hpp"
#include "tarvek/michelson/parser.hpp"
#include "tarvek/michelson/parser/instr.hpp"
#include "tarvek/util/render.hpp"

namespace {
namespace parser_instr_test {

namespace m = tarvek::michelson;
namespace p = tarvek::michelson::parser;
namespace u = tarvek::michelson::untyped;
using parser_test::run;
using parser_test::runThenFail;

// A parsed op without macros, printed through its expansion (which keeps every primitive and
// only adds positions, which printing looks through).
std::string printOp(const m::ParsedOp& op) {
  // Expansion would replace a macro by other instructions, and the printed text would no longer
  // show what was parsed. The failure is recorded without stopping, so the caller still gets its
  // text.
  if (std::holds_alternative<m::Mac>(op.v)) ADD_FAILURE() << "unexpected macro";
  return tarvek::util::printDocument(true, u::renderExpandedOp(m::expandParsedOp(op)));
}

// One op to the end of the input, printed on one line, or the error report.
std::string op1(std::string_view text) {
  // The source name is empty, so the reports compared in the tests start directly with the line
  // number.
  auto r = m::parseFromSource<m::ParsedOp>(m::opParser, p::MSName{""}, text);
  // Callers tell a failure from a printed op by the "error" at the start.
  if (!r) return "error: " + p::renderErrorBundle(r.error());
  return printOp(*r);
}

// Names the form an op was read as, without its arguments. The "Mac " prefix keeps macros apart
// from instructions, so a test can tell the macro read from "CAR 2" from the instruction read from
// "CAR".
std::string tagOf(std::string_view text) {
  auto r = m::parseFromSource<m::ParsedOp>(m::opParser, p::MSName{""}, text);
  if (!r) return "error: " + p::renderErrorBundle(r.error());
  if (const auto* pr = std::get_if<m::Prim>(&r->v)) return std::string(u::instrConName(pr->instr.tag()));
  if (std::holds_alternative<m::Seq>(r->v)) return "Seq";
  return std::string("Mac ") + m::macroConName(*std::get<m::Mac>(r->v).macro);
}

TEST(ParserInstr, EveryPrimitiveKeyword) {
  struct Case {
    const char* text;
    const char* tag;
  };
  // An optional count changes the tag: "DROP" and "DROP 2" are different instructions, as are GET,
  // UPDATE, DIP, PAIR, UNPAIR and DUP with and without one. DIG and DUG are given with their count
  // and have a single form.
  const Case cases[] = {
      {"DROP", "DROP"}, {"DROP 2", "DROPN"}, {"SWAP", "SWAP"}, {"DIG 1", "DIG"}, {"DUG 0", "DUG"},
      {"PUSH int 1", "PUSH"}, {"SOME", "SOME"}, {"NONE nat", "NONE"}, {"UNIT", "UNIT"},
      {"IF_NONE {} {}", "IF_NONE"}, {"LEFT int", "LEFT"}, {"RIGHT int", "RIGHT"},
      {"IF_LEFT {} {}", "IF_LEFT"}, {"NIL int", "NIL"}, {"CONS", "CONS"},
      {"IF_CONS {} {}", "IF_CONS"}, {"SIZE", "SIZE"}, {"EMPTY_SET int", "EMPTY_SET"},
      {"EMPTY_MAP int int", "EMPTY_MAP"}, {"EMPTY_BIG_MAP int int", "EMPTY_BIG_MAP"},
      {"ITER {}", "ITER"}, {"MEM", "MEM"}, {"GET_AND_UPDATE", "GET_AND_UPDATE"}, {"GET", "GET"},
      {"GET 3", "GETN"}, {"UPDATE", "UPDATE"}, {"UPDATE 3", "UPDATEN"},
      {"LOOP_LEFT {}", "LOOP_LEFT"}, {"LOOP {}", "LOOP"}, {"LAMBDA int int {}", "LAMBDA"},
      {"EXEC", "EXEC"}, {"APPLY", "APPLY"}, {"DIP {}", "DIP"}, {"DIP 2 {}", "DIPN"},
      {"FAILWITH", "FAILWITH"}, {"CAST int", "CAST"}, {"RENAME", "RENAME"}, {"LEVEL", "LEVEL"},
      {"CONCAT", "CONCAT"}, {"PACK", "PACK"}, {"UNPACK int", "UNPACK"}, {"SLICE", "SLICE"},
      {"ISNAT", "ISNAT"}, {"ADDRESS", "ADDRESS"}, {"SELF_ADDRESS", "SELF_ADDRESS"},
      {"ADD", "ADD"}, {"SUB", "SUB"}, {"SUB_MUTEZ", "SUB_MUTEZ"}, {"MUL", "MUL"},
      {"EDIV", "EDIV"}, {"ABS", "ABS"}, {"NEG", "NEG"}, {"LSL", "LSL"}, {"LSR", "LSR"},
      {"OR", "OR"}, {"AND", "AND"}, {"XOR", "XOR"}, {"NOT", "NOT"}, {"COMPARE", "COMPARE"},
      {"EQ", "EQ"}, {"NEQ", "NEQ"}, {"LT", "LT"}, {"LE", "LE"}, {"GT", "GT"}, {"GE", "GE"},
      {"INT", "INT"}, {"VIEW \"v\" int", "VIEW"}, {"SELF", "SELF"}, {"CONTRACT int", "CONTRACT"},
      {"TRANSFER_TOKENS", "TRANSFER_TOKENS"}, {"SET_DELEGATE", "SET_DELEGATE"},
      {"CREATE_CONTRACT { parameter unit; storage unit; code {} }", "CREATE_CONTRACT"},
      {"IMPLICIT_ACCOUNT", "IMPLICIT_ACCOUNT"}, {"NOW", "NOW"}, {"AMOUNT", "AMOUNT"},
      {"BALANCE", "BALANCE"}, {"CHECK_SIGNATURE", "CHECK_SIGNATURE"}, {"SHA256", "SHA256"},
      {"SHA512", "SHA512"}, {"BLAKE2B", "BLAKE2B"}, {"HASH_KEY", "HASH_KEY"},
      {"PAIRING_CHECK", "PAIRING_CHECK"}, {"SOURCE", "SOURCE"}, {"SENDER", "SENDER"},
      {"CHAIN_ID", "CHAIN_ID"}, {"SHA3", "SHA3"}, {"KECCAK", "KECCAK"}, {"NEVER", "NEVER"},
      {"VOTING_POWER", "VOTING_POWER"}, {"TOTAL_VOTING_POWER", "TOTAL_VOTING_POWER"},
      {"UNPAIR 3", "UNPAIRN"}, {"UNPAIR", "UNPAIR"}, {"TICKET", "TICKET"},
      {"TICKET_DEPRECATED", "TICKET_DEPRECATED"}, {"READ_TICKET", "READ_TICKET"},
      {"SPLIT_TICKET", "SPLIT_TICKET"}, {"JOIN_TICKETS", "JOIN_TICKETS"},
      {"OPEN_CHEST", "OPEN_CHEST"}, {"SAPLING_EMPTY_STATE 8", "SAPLING_EMPTY_STATE"},
      {"SAPLING_VERIFY_UPDATE", "SAPLING_VERIFY_UPDATE"}, {"MIN_BLOCK_TIME", "MIN_BLOCK_TIME"},
      {"EMIT", "EMIT"}, {"LAMBDA_REC int int {}", "LAMBDA_REC"}, {"NAT", "NAT"},
      {"BYTES", "BYTES"},
      // read by the op parser itself
      {"PAIR", "PAIR"}, {"PAIR 3", "PAIRN"}, {"DUP", "DUP"}, {"DUP 2", "DUPN"}, {"CAR", "CAR"},
      {"CDR", "CDR"}, {"MAP {}", "MAP"}, {"IF {} {}", "IF"}, {"{}", "Seq"},
  };
  for (const auto& k : cases) EXPECT_EQ(tagOf(k.text), k.tag) << k.text;
}

TEST(ParserInstr, FieldsAndAnnotations) {
  struct Case {
    const char* text;
    const char* printed;
  };
  // Most rows show what printing normalizes: annotations come out as type, field, variable
  // whatever order they were written in, leading zeros go, and a lone op standing for a block
  // gains braces. MIN_BLOCK_TIME is different: it keeps its mixed annotations as written.
  // SAPLING_EMPTY_STATE accepts 18446744073709551616, one more than the largest count DROP takes.
  const Case cases[] = {
      {"PUSH @x (pair int nat) (Pair 1 2)", "PUSH @x (pair int nat) (Pair 1 2)"},
      {"PUSH (lambda int int) { DROP ; PUSH int 1 }", "PUSH (lambda int int) { DROP; PUSH int 1 }"},
      {"NIL @v :t int", "NIL :t @v int"},
      {"NIL :t @v int", "NIL :t @v int"},
      {"LEFT %a %b @v :t nat", "LEFT :t %a %b @v nat"},
      {"UNPAIR %x %y @a @b", "UNPAIR %x %y @a @b"},
      {"PAIR @v %a %b :t", "PAIR :t %a %b @v"},
      {"SELF @s %e", "SELF %e @s"},
      {"CONTRACT @c %e unit", "CONTRACT %e @c unit"},
      {"EMIT %tag nat", "EMIT %tag nat"},
      {"MIN_BLOCK_TIME @a :t %f @b", "MIN_BLOCK_TIME @a :t %f @b"},
      {"DROP 18446744073709551615", "DROP 18446744073709551615"},
      {"DIG 007", "DIG 7"},
      {"SAPLING_EMPTY_STATE @s 18446744073709551616", "SAPLING_EMPTY_STATE @s 18446744073709551616"},
      {"DUP @d 2", "DUP @d 2"},
      {"IF_CONS DROP { SWAP }", "IF_CONS { DROP } { SWAP }"},
      {"IF_NONE { {} DROP } {}", "IF_NONE { {  }; DROP } {  }"},
      {"CREATE_CONTRACT @a @b { { parameter unit ; storage unit ; code { FAILWITH } } }",
       "CREATE_CONTRACT @a @b { parameter unit;storage unit;code { FAILWITH }; }"},
  };
  for (const auto& k : cases) EXPECT_EQ(op1(k.text), k.printed) << k.text;
}

// The primitive choice alone: committed failures keep their items, empty ones carry the label.
TEST(ParserInstr, PrimitiveChoiceFailures) {
  // The instruction parser takes the contract and op parsers as arguments, for instructions that
  // contain whole contracts or blocks. Binding them here gives it the shape `run` expects.
  auto prim = [](p::Ctx& c, p::Instr& o) {
    return p::primInstrParser(c, m::contractParser, m::opParser, o);
  };
  struct Case {
    const char* text;
    const char* result;
  };
  // In the results, "empty" means the choice may still try another form, "consumed" that it is
  // committed. SWAPX fails at offset 4 but as empty, because the keyword is given back. "DIG x"
  // has accepted its keyword, so it is committed and reports the missing integer. PAIR is refused
  // here since the op parser reads it itself.
  const Case cases[] = {
      {"SUB_MUTEZ", "ok@9"},
      {"drop", "fail@0 empty: unexpected \"drop\" | expecting primitive instruction"},
      {"", "fail@0 empty: unexpected end of input | expecting primitive instruction"},
      {"SWAPX", "fail@4 empty: unexpected 'X' | expecting primitive instruction"},
      {"DROP#c", "fail@4 empty: unexpected \"#c\" | expecting primitive instruction"},
      {"SUB@a", "ok@5"},
      {"PAIR", "fail@0 empty: unexpected \"PAIR\" | expecting primitive instruction"},
      {"SAPLING_VERIFY_UPDATES_AND_MORE",
       "fail@21 empty: unexpected \"S_\" | expecting primitive instruction"},
      {"DIG x", "fail@4 consumed: unexpected 'x' | expecting integer"},
      {"NIL ;", "fail@4 consumed: unexpected ';' | expecting ':', '@', or type"},
      {"NIL :a :b int", "fail@7 consumed: unexpected \":b int\" | expecting '@' or type"},
      {"ADD /* open", "fail@11 empty: unexpected end of input | expecting primitive instruction"},
  };
  for (const auto& k : cases) {
    p::Instr i;
    EXPECT_EQ(run(prim, k.text, i), k.result) << k.text;
  }
  p::Instr i;
  // The unexpected text is cut to 21 of the word's 22 characters; 21 is also the length of
  // SAPLING_VERIFY_UPDATE.
  EXPECT_EQ(run(prim, "VERYLONGUNKNOWNWORDXYZ", i),
            "fail@0 empty: unexpected \"VERYLONGUNKNOWNWORDXY\" | expecting primitive instruction");
}

TEST(ParserInstr, HintsAfterInstructions) {
  auto prim = [](p::Ctx& c, p::Instr& o) {
    return p::primInstrParser(c, m::contractParser, m::opParser, o);
  };
  struct Case {
    const char* text;
    const char* result;
  };
  // Hints are what could still have followed where the parser stopped successfully; the failure
  // forced right after it makes them visible. After "DROP " a count was possible, so an integer is
  // hinted; after "DROP 3" the number could have gone on, so a digit is.
  const Case cases[] = {
      {"EXEC 5", "ok@5 then fail@5 empty: expecting '@'"},
      {"DROP x", "ok@5 then fail@5 empty: expecting integer"},
      {"DROP 3;", "ok@6 then fail@6 empty: expecting ')', ',', ']', '{', '|', '}', or digit"},
      {"MIN_BLOCK_TIME @a ;", "ok@18 then fail@18 empty: expecting '%', ':', or '@'"},
  };
  for (const auto& k : cases) {
    p::Instr i;
    EXPECT_EQ(runThenFail(prim, k.text, i), k.result) << k.text;
  }
}

TEST(ParserInstr, OpsBlock) {
  struct Case {
    const char* text;
    const char* result;
  };
  // A ';' is needed between two ops unless the first ends in a brace, and one may follow the last
  // op. An empty op is refused, as in "{ ; }". "DROP ;" stops at offset 5: a single op without
  // braces is accepted as the whole list, and the ';' is left for the caller.
  const Case cases[] = {
      {"{ }", "ok@3"},
      {"{ DROP ; }", "ok@10"},
      {"{ {} {} }", "ok@9"},
      {"DROP ;", "ok@5"},
      {"{ DROP DUP }", "fail@7 consumed: unexpected 'D' | expecting ';', '}', or integer"},
      {"{ ; }",
       "fail@2 consumed: unexpected ';' | expecting '{', '}', macro, or primitive instruction"},
      {"{ DROP\n", "fail@7 consumed: unexpected end of input | expecting ';', '}', or integer"},
  };
  for (const auto& k : cases) {
    std::vector<m::ParsedOp> ops;
    EXPECT_EQ(run(m::parsedOps, k.text, ops), k.result) << k.text;
  }
}

// Lists shorter and longer than the ops a block holds back before its first allocation keep
// every op in order, also when a later op fails.
TEST(ParserInstr, OpsBlockLengths) {
  for (std::size_t n = 0; n <= 9; ++n) {
    std::string text = "{";
    // Each op has its own count, so a lost, repeated or swapped op shows. For n = 2 the text is "{
    // DUP 1 ; DUP 2", and the closing " }" adds the two characters in the expected offset.
    for (std::size_t i = 1; i <= n; ++i) text += " DUP " + std::to_string(i) + (i < n ? " ;" : "");
    std::vector<m::ParsedOp> ops;
    EXPECT_EQ(run(m::parsedOps, (text + " }").c_str(), ops), "ok@" + std::to_string(text.size() + 2))
        << text;
    ASSERT_EQ(ops.size(), n) << text;
    for (std::size_t i = 0; i < n; ++i) {
      // Even "DUP 1" is read as the form with a count, so this lookup holds from the first op on.
      const auto* d = std::get<m::Prim>(ops[i].v).instr.get<u::DUPN<m::ParsedOp>>();
      ASSERT_NE(d, nullptr) << text;
      EXPECT_EQ(d->n, i + 1) << text;
    }
    std::vector<m::ParsedOp> failed;
    // The 'x' after DUP is neither a count nor a separator, so the block fails after n ops have
    // been read. Where exactly is left open, hence the comparison of the prefix alone.
    EXPECT_EQ(run(m::parsedOps, (text + (n ? " ; DUP" : " DUP") + " x }").c_str(), failed).substr(0, 5),
              "fail@")
        << text;
  }
}

// A run without items (the first run of every parse) reads a block as the run with items does:
// the same ops, the same end, the failure at the same offset.
TEST(ParserInstr, BlockRunWithoutItemsMatchesRunWithItems) {
  // Next to whole blocks there are cut ones, missing and doubled separators, comments, and words
  // starting with "DU", where instruction, macro and failure part late.
  const char* inputs[] = {"{}", "{ DROP }", "{ DROP ; }", "{ DROP ; DUP }", "{ {} {} }",
                          "{ { DROP } { DUP } ; DROP }", "{ {} DROP }", "{ DROP DUP }",
                          "{ DROP {} }", "{ { DROP } ; }", "{ DROP", "{ {", "{ DROP # c\n ; }",
                          "{ DROP /* c */ ; DUP }", "{ DROP ;; }", "{ UNIT ; DROP } ;",
                          "{ DUP 2 ; DUUP ; DUP @a }", "{ DU }", "{ DUUUP @b ; DUP }", "{ DUP", "{ DUX }"};
  for (const char* in : inputs) {
    std::u32string text = tarvek::util::decodeUtf8(in);
    auto runOnce = [&](bool exact) {
      // Each run gets a fresh context, so no offset, hint or error of the first can leak into the
      // second.
      p::Ctx c(text);
      c.exact = exact;
      std::vector<m::ParsedOp> ops;
      bool ok = m::parsedOps(c, ops);
      // What a failed run leaves in `ops` is of no interest and is replaced by an empty list. The
      // error is looked at just on failure, and reduced to its offset and its kind, since the run
      // without items cannot match the items themselves.
      return std::tuple<bool, std::size_t, std::vector<m::ParsedOp>, std::size_t, bool>{
          ok, c.offset, ok ? ops : std::vector<m::ParsedOp>{}, ok ? 0 : c.err.offset,
          ok ? false : c.err.fancy};
    };
    EXPECT_TRUE(runOnce(false) == runOnce(true)) << in;
  }
}

TEST(ParserInstr, SharedPrefixForms) {
  struct Case {
    const char* text;
    const char* printed;
  };
  // These keywords are also the start of longer ones or take an optional count, and must give the
  // plain instruction when neither follows. The branches of IF and the body of MAP accept a lone
  // op as well as a block.
  const Case cases[] = {
      {"PAIR @p 2", "PAIR @p 2"},
      {"PAIR :t", "PAIR :t"},
      {"DUP", "DUP"},
      {"CAR %f @v", "CAR %f @v"},
      {"MAP DROP", "MAP { DROP }"},
      {"IF { DROP } { SWAP ; }", "IF { DROP } { SWAP }"},
      {"IF {} DROP", "IF {  } { DROP }"},
  };
  for (const auto& k : cases) EXPECT_EQ(op1(k.text), k.printed) << k.text;
  // After the first branch a second one is required; the ';' cannot end the instruction early.
  EXPECT_NE(op1("IF { DROP } ;").find("expecting '{'"), std::string::npos);
}

TEST(ParserInstr, ErrorReports) {
  // The blank after the keyword is consumed first, so the missing count is reported in column 5,
  // at the end of the four characters.
  EXPECT_EQ(op1("DIG "),
            "error: 1:5:\n  |\n1 | DIG \n  |     ^\nunexpected end of input\nexpecting integer\n");
  // The newline is consumed too, which puts the error on an empty second line. An integer is among
  // the expected items because DROP, the first branch, could still have taken a count.
  EXPECT_EQ(op1("IF DROP\n"),
            "error: 2:1:\n  |\n2 | <empty line>\n  | ^\nunexpected end of input\n"
            "expecting '{', integer, macro, or primitive instruction\n");
}

// Macros and instructions whose keywords share a prefix, in the fixed order of the choice.
TEST(ParserInstr, MacrosAndSharedPrefixes) {
  struct Case {
    const char* text;
    const char* tag;
  };
  // The comparison may be split from IF by blanks or comments: "IF EQ" is the same macro as
  // "IFEQ". A count turns CAR and CDR into macros, whereas "DUP 3" and "PAIR 2" remain
  // instructions. FAIL must not claim the start of FAILWITH.
  const Case cases[] = {
      {"IFCMPEQ {} {}", "Mac IFCMP"}, {"IFEQ {} {}", "Mac IFX"}, {"IF EQ {} {}", "Mac IFX"},
      {"IF /* c */ GT @g {} {}", "Mac IFX"}, {"IF_LEFT {} {}", "IF_LEFT"},
      {"MAP_CAR {}", "Mac MAP_CADR"}, {"MAP @m {}", "MAP"}, {"PAPAIR", "Mac PAPAIR"},
      {"PAIR", "PAIR"}, {"PAIR 2", "PAIRN"}, {"DUUP", "Mac DUUP"}, {"DUP 3", "DUPN"},
      {"CAR 2", "Mac CARN"}, {"CDR 0", "Mac CDRN"}, {"CADR", "Mac CADR"}, {"CAR", "CAR"},
      {"CDR @x", "CDR"}, {"CMPEQ", "Mac CMP"}, {"IF_SOME {} {}", "Mac IF_SOME"},
      {"ASSERT_CMPLT", "Mac ASSERT_CMP"}, {"DIIP {}", "Mac DIIP"}, {"UNPAIR", "UNPAIR"},
      {"UNPAPAIR", "Mac UNPAPAIR"}, {"FAIL", "Mac FAIL"}, {"FAILWITH", "FAILWITH"},
  };
  for (const auto& k : cases) EXPECT_EQ(tagOf(k.text), k.tag) << k.text;
  // DUUP backtracks from "DU": its error, after the two letters, is the one reported.
  EXPECT_EQ(op1("DUX"), "error: 1:3:\n  |\n1 | DUX\n  |   ^\nunexpected 'X'\n");
  // "IF" is not given back.
  EXPECT_NE(op1("IFFY").find("1:3:"), std::string::npos);
}

// Positions: 0-based line and column of each op's first character.
TEST(ParserInstr, SourcePositions) {
  std::string text =
      "parameter unit;\n"
      "storage unit;\n"
      "code { DROP ; # comment\n"
      "\tUNIT ;/* c */ NIL operation;\n"
      "       { PAIR } ; IF_NONE { DIP { SWAP } } {} }";
  // The raw contract is used because it still holds the ops as parsed, before any macro is
  // expanded.
  auto r = m::parseRawContract(p::MSName{"x"}, text);
  ASSERT_TRUE(r) << p::renderErrorBundle(r.error());
  const auto& code = r->contractCode;
  ASSERT_EQ(code.size(), 5u);
  auto pos = [](const m::ParsedOp& o) {
    m::SrcPos s = m::parsedOpPos(o);
    return std::to_string(s.srcLine.unPos) + ":" + std::to_string(s.srcCol.unPos);
  };
  EXPECT_EQ(pos(code[0]), "2:7");
  EXPECT_EQ(pos(code[1]), "3:8");  // after a tab
  // The tab brings the column to 8, so UNIT starts there.
  EXPECT_EQ(pos(code[2]), "3:22");
  EXPECT_EQ(pos(code[3]), "4:7");  // the "{" of a nested sequence
  EXPECT_EQ(pos(std::get<m::Seq>(code[3].v).ops[0]), "4:9");
  EXPECT_EQ(pos(code[4]), "4:18");
  const auto& ifNone = std::get<m::Prim>(code[4].v).instr;
  const auto* in = ifNone.get<u::IF_NONE<m::ParsedOp>>();
  ASSERT_NE(in, nullptr);
  const auto& dip = in->ops[0];
  // Positions inside branches count from the start of the text, not of the block: DIP is in column
  // 28 of the same line as its IF_NONE in column 18, and SWAP, one level further down, in column
  // 34.
  EXPECT_EQ(pos(dip), "4:28");
  EXPECT_EQ(pos(std::get<m::Prim>(dip.v).instr.get<u::DIP<m::ParsedOp>>()->ops[0]), "4:34");
}

// Expanded code keeps each op's position, macros included.
TEST(ParserInstr, ExpandedPositions) {
  auto r = m::parseExpandContract(p::MSName{"x"},
                                  "parameter unit; storage unit; code { CMPEQ ;\n  DROP }");
  ASSERT_TRUE(r) << p::buildParserException(r.error());
  const auto& code = r->contractCode;
  // The macro still counts as one op after expansion, so the indexes below match the source.
  ASSERT_EQ(code.size(), 2u);
  // "parameter unit; storage unit; code { " is 37 characters long, which makes 37 the zero-based
  // column of CMPEQ.
  EXPECT_EQ(std::get<u::WithSrcEx>(code[0].v).pos, m::ErrorSrcPos{m::SrcPos(0, 37)});
  EXPECT_EQ(std::get<u::WithSrcEx>(code[1].v).pos, m::ErrorSrcPos{m::SrcPos(1, 2)});
  // A block of instructions given as a value is kept as a lambda. The DROP is at column 9, its
  // place in the source, although the macro before it was expanded.
  auto v = m::parseExpandValue(p::MSName{"v"}, "{ DUUP ; DROP }");
  ASSERT_TRUE(v);
  ASSERT_EQ(v->kind(), u::ValueKind::ValueLambda);
  EXPECT_EQ(std::get<u::WithSrcEx>(v->ops()[1].v).pos, m::ErrorSrcPos{m::SrcPos(0, 9)});
  // Expansion plays no part in a failure: both entry points return the same error for the same
  // text.
  auto bad = m::parseExpandValue(p::MSName{"v"}, "{ DUUP ; DROP");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), m::parseUntypedValue(p::MSName{"v"}, "{ DUUP ; DROP").error());
}

// Blocks nested in blocks are read as values in time linear in their depth: a block that
// failed as code is not read as code again. Failures read the same.
std::string nestedBlocks(std::size_t depth, std::string_view leaf) {
  std::string t;
  // For depth 2 and leaf "1" this gives "{ { 1 } }". Each level puts two characters before the
  // leaf, so it starts in column 2 * depth + 1 of a report.
  for (std::size_t k = 0; k < depth; ++k) t += "{ ";
  t += leaf;
  for (std::size_t k = 0; k < depth; ++k) t += " }";
  return t;
}

TEST(ParserInstr, NestedBlocksAsValuesReadInLinearTime) {
  // The leaf is not an instruction, so the block cannot be code at any level and becomes a
  // sequence of values.
  auto v = m::parseRawValue(p::MSName{""}, nestedBlocks(900, "1"));
  ASSERT_TRUE(v) << p::renderErrorBundle(v.error());
  EXPECT_EQ(v->kind(), u::ValueKind::ValueSeq);
  auto code = m::parseRawValue(p::MSName{""}, nestedBlocks(3, "DROP"));
  ASSERT_TRUE(code);
  EXPECT_EQ(code->kind(), u::ValueKind::ValueLambda);
  // Two blocks side by side without a ';' are allowed in code, which makes this a lambda. The same
  // layout around plain values is refused, as in the fifth failure below.
  auto lenient = m::parseRawValue(p::MSName{""}, nestedBlocks(4, "{ DROP } {}"));
  ASSERT_TRUE(lenient);
  EXPECT_EQ(lenient->kind(), u::ValueKind::ValueLambda);
  // Although each of these blocks is tried as code too, the reported failure is that of the
  // reading as values: all six say "expecting value", none an instruction. In the second, "{ { { "
  // takes six columns and "DROP ; " seven more, so the '1' is in column 14, even though a block
  // starting with DROP looks like code.
  const std::pair<std::string, const char*> failures[] = {
      {nestedBlocks(3, "1 ;; "), "1:10:\n  |\n1 | { { { 1 ;;  } } }\n  |          ^\nunexpected ';'\nexpecting value\n"},
      {nestedBlocks(3, "DROP ; 1"), "1:14:\n  |\n1 | { { { DROP ; 1 } } }\n  |              ^\nunexpected '1'\nexpecting value\n"},
      {"{ { DROP } ; { 1 ; } ; 2 ; ; }", "1:28:\n  |\n1 | { { DROP } ; { 1 ; } ; 2 ; ; }\n  |                            ^\nunexpected ';'\nexpecting value\n"},
      {"{ { { DROP } } ; { { 1 } } ; PUSH }", "1:30:\n  |\n1 | { { { DROP } } ; { { 1 } } ; PUSH }\n  |                              ^\nunexpected 'P'\nexpecting value\n"},
      {"{ { { 1 } } { 2 } }", "1:13:\n  |\n1 | { { { 1 } } { 2 } }\n  |             ^\nunexpected '{'\nexpecting value\n"},
      {nestedBlocks(2, "Pair 1"), "1:12:\n  |\n1 | { { Pair 1 } }\n  |            ^^^\nunexpected \"} }\"\nexpecting value\n"},
  };
  for (const auto& [text, report] : failures) {
    auto r = m::parseRawValue(p::MSName{""}, text);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(p::renderErrorBundle(r.error()), report) << text;
  }
  // Deep inside: the place and the message of the innermost block.
  const std::string deep = nestedBlocks(50, "1 1");
  auto r = m::parseRawValue(p::MSName{""}, deep);
  ASSERT_FALSE(r);
  const std::string report = p::renderErrorBundle(r.error());
  EXPECT_EQ(report.rfind("1:103:\n", 0), 0u) << report;
  EXPECT_TRUE(report.ends_with("\nunexpected '1'\nexpecting value\n")) << report;
  // The checks above hold in every build; the ones below compare running times and are skipped
  // where those say nothing about the work done.
  if (!tarvek::test::kTimesMeasureWork) return;
  for (const char* leaf : {"1", "Pair 1 2", "{} ; 1", "DROP ; 1"}) {
    // Going from depth 100 to 800, linear work grows about 8 times and quadratic work 64 times.
    // The bound of 24 leaves room for noise and still catches the latter; reading each block twice
    // per level would go far beyond it.
    const double ratio = tarvek::test::growthRatio(
        [&](std::size_t n) { (void)m::parseRawValue(p::MSName{""}, nestedBlocks(n, leaf)); }, 100, 8);
    EXPECT_LT(ratio, 24.0) << leaf << ": depth 800 against depth 100";
  }
  // Up to the nesting limit, where reading the blocks as code fails for the nesting.
  const double ratio = tarvek::test::growthRatio(
      [&](std::size_t n) { (void)m::parseRawValue(p::MSName{""}, nestedBlocks(n, "1")); }, 111, 9);
  EXPECT_LT(ratio, 27.0) << "depth 999 against depth 111";
}

TEST(ParserInstr, PositionsCountCodePoints) {
  // The emoji is four bytes but one code point. Counted that way the second DROP is at column 15;
  // counting bytes would give 18.
  auto l = m::parseRawValue(p::MSName{""}, "{ /*\xF0\x9F\x98\x80*/ DROP ; DROP }");
  ASSERT_TRUE(l) << p::renderErrorBundle(l.error());
  ASSERT_EQ(l->kind(), u::ValueKind::ValueLambda);
  EXPECT_EQ(m::parsedOpPos(l->ops()[1]), m::SrcPos(0, 15));
}

}  // namespace parser_instr_test
}  // namespace

namespace {
namespace parser_instr_test {

// One run of an op parser: its outcome, where it stopped, the op, the hints (as sets) on
// success and the exact failure otherwise.
struct OpRun {
  // The defaulted equality compares every field, so the parts that don't apply must keep their
  // defaults: `hints` stays empty on failure and `err` untouched on success. The op is compared
  // even after a failure, so both parsers must leave the same thing in it.
  bool ok = false;
  std::size_t offset = 0;
  m::ParsedOp op;
  // The order of the sets counts, the order and repetition of items within one does not.
  std::vector<std::set<p::kernel::OwnedItem>> hints;
  p::ParseError err;
  friend bool operator==(const OpRun&, const OpRun&) = default;
};

OpRun runOp(bool (*parse)(p::Ctx&, m::ParsedOp&), const std::u32string& in, std::size_t depth) {
  p::Ctx c(in);
  // Starting with a given depth has the parser act as if it were already inside that many blocks,
  // without building such a text.
  c.depth = depth;
  OpRun r;
  r.ok = parse(c, r.op);
  r.offset = c.offset;
  if (r.ok) {
    for (std::size_t k = 0; k < c.hints.size(); ++k) {
      std::set<p::kernel::OwnedItem> s;
      // The items are copied into owned ones because the result outlives the context, which ends
      // with this function.
      for (auto [i, e] = c.hints.set(k); i != e; ++i) s.insert(p::kernel::own(*i));
      r.hints.push_back(std::move(s));
    }
  } else {
    r.err = p::kernel::finish(c.err);
  }
  return r;
}

// The op parser's shortcut through the forms whose leading word is present gives exactly the
// outcome of trying every form in turn: results, hints, failures, at any depth.
TEST(ParserInstr, LeadingWordDispatchMatchesFullChoice) {
  // The list aims at the points where a choice by leading word could go wrong: words cut short,
  // such as "D" or "PAI", words with a letter too many, such as DUPX, prefixes shared by macros
  // and instructions, openings that fit no form, and comments left open.
  const char* cases[] = {
      "DUP", "DUP 2", "DUP @a 3", "DUPX", "DUUP", "DUUUP @a", "DIIP {}", "DIIP", "DIP",
      "DIP 2 { DROP }", "DROP;", "DROPX", "DROP 1a", "DROP 2 ;", "CAR", "CADR", "CAR 2",
      "CDAR @x %y", "CDR %a", "CDDDR", "PAIR", "PAIR 3", "PAIR @p %a", "PAPAIR", "PAPPAIIR %a %b",
      "UNPAIR", "UNPAIR 3", "UNPAPAIR", "UNPAIX", "IF {} {}", "IFEQ {} {}", "IFCMPEQ {} {}",
      "IF_SOME {} {}", "IF_SOMEX", "IF_LEFT {} {DROP}", "MAP {}", "MAP_CAR {}", "MAP_CADR @a {}",
      "MAPX", "SET_CAR", "SET_CDAR %a", "CMPEQ", "CMPXX", "CMPLT @b", "ASSERT", "ASSERT_EQ",
      "ASSERT_CMPLT", "ASSERT_NONE", "ASSERTX", "ASSERT_X", "FAIL", "FAILWITH", "}", "", ";",
      "1", "a", "Pair", "X", "PUSH int 1", "PUSH int", "PUSH nat \"a\"", "LAMBDA int int { DROP }",
      "CREATE_CONTRACT { parameter unit; storage unit; code {} }", "EQ", "NEQ @a", "{ DUP }",
      "{ DUP ; }", "EMPTY_MAP nat nat", "SAPLING_EMPTY_STATE 8", "D", "DU", "DI", "C", "CA", "U",
      "UN", "P", "PA", "PAI", "I", "IF", "M", "MA", "S", "E", "A", "Z", "DUP /* c */",
      "DUP # c\n", "DUP /* open", "GET 3", "GET", "ITER", "LOOP_LEFT {}", "LOOP", "SWAP}",
      "SWAP ;", "NIL operation ;", "UNIT ; DROP", "RENAME @x", "VIEW \"v\" nat", "EMIT %e nat",
      "{", "{ /* open", "{/* c */ DROP }", "{ # c\n}", "{ DROP } ;", "{ {} {} }"};
  // Depth 0 is the ordinary case; 998 to 1000 lie around the nesting limit, where the two parsers
  // must also agree on which op is refused and how.
  const std::size_t depths[] = {0, 998, 999, 1000};
  for (const char* text : cases) {
    std::u32string in = tarvek::util::decodeUtf8(text);
    for (std::size_t d : depths) {
      OpRun fast = runOp(m::opParser, in, d);
      OpRun full = runOp(m::op_detail::opParserFullChoice, in, d);
      EXPECT_TRUE(fast == full) << text << " at depth " << d << ": "
                                << (fast.ok ? "ok" : "fails") << " at " << fast.offset
                                << " vs " << (full.ok ? "ok" : "fails") << " at " << full.offset;
    }
  }
}

// A string, a parenthesis or an annotation may follow a keyword, a number or bytes without white
// space: the glued text parses as the spaced one, in instructions, macros, types and values.
TEST(ParserInstr, TokensGluedToAWord) {
  struct Case {
    const char* glued;
    const char* spaced;
  };
  // Each row removes blanks where the next token starts with a quote, a parenthesis, a brace or an
  // annotation sign, none of which can continue a word, or where a string ends and a number
  // follows.
  const Case cases[] = {
      {"PUSH string\"a\"", "PUSH string \"a\""},
      {"PUSH (option string)(Some\"a\")", "PUSH (option string) (Some \"a\")"},
      {"PUSH (option string) Some\"a\"", "PUSH (option string) Some \"a\""},
      {"PUSH (pair int string) (Pair 1\"a\")", "PUSH (pair int string) (Pair 1 \"a\")"},
      {"PUSH (pair string int) (Pair\"a\"1)", "PUSH (pair string int) (Pair \"a\" 1)"},
      {"PUSH (pair bytes string) (Pair 0x00\"a\")", "PUSH (pair bytes string) (Pair 0x00 \"a\")"},
      {"PUSH (pair int (option int)) (Pair 1(Some 2))", "PUSH (pair int (option int)) (Pair 1 (Some 2))"},
      {"PUSH (or string int) (Left\"a\")", "PUSH (or string int) (Left \"a\")"},
      {"PUSH (map string int) {Elt\"a\"1}", "PUSH (map string int) {Elt \"a\" 1}"},
      {"PUSH (option(option int)) (Some(Some 1))", "PUSH (option (option int)) (Some (Some 1))"},
      {"NIL(list int)", "NIL (list int)"},
      {"PUSH (pair%p int int) (Pair 1 2)", "PUSH (pair %p int int) (Pair 1 2)"},
      {"CAR@x", "CAR @x"},
      {"DUP@a 2", "DUP @a 2"},
      {"PAIR%a %b", "PAIR %a %b"},
      {"LAMBDA int int{}", "LAMBDA int int {}"},
      {"DIP{DROP}", "DIP {DROP}"},
      {"VIEW\"v\" int", "VIEW \"v\" int"},
      {"CDAR@x", "CDAR @x"},
      {"CMPEQ@b", "CMPEQ @b"},
      {"DUUP@a", "DUUP @a"},
      {"UNPAIR@x @y", "UNPAIR @x @y"},
      {"IF_SOME{}{}", "IF_SOME {} {}"},
  };
  // macros by their form, instructions printed
  auto show = [](const char* text) {
    std::string tag = tagOf(text);
    // Printing would record a failure for a macro, so macros are compared by their form and
    // instructions by their full text.
    return tag.rfind("Mac ", 0) == 0 ? tag : op1(text);
  };
  for (const Case& k : cases) {
    std::string spaced = show(k.spaced);
    // The spaced text has to parse first; otherwise two failures with equal reports would pass for
    // a match.
    ASSERT_EQ(spaced.rfind("error", 0), std::string::npos) << k.spaced << ": " << spaced;
    EXPECT_EQ(show(k.glued), spaced) << k.glued;
    // the shortcut through the leading words agrees with the full choice
    std::u32string in = tarvek::util::decodeUtf8(k.glued);
    OpRun fast = runOp(m::opParser, in, 0);
    OpRun full = runOp(m::op_detail::opParserFullChoice, in, 0);
    EXPECT_TRUE(fast == full) << k.glued;
  }
  // a word glued to a letter or a digit is still one word
  EXPECT_EQ(op1("CARx").rfind("error", 0), 0u);
  EXPECT_EQ(op1("PUSH int1").rfind("error", 0), 0u);
}

// A count that does not fit its word is a parse error, never another count.
TEST(ParserInstr, CountsPastTheWord) {
  EXPECT_EQ(op1("DIG 18446744073709551615"), "DIG 18446744073709551615");
  // These are 2 to the 64th or a little more, and for UNPAIR twice that, so most would wrap to
  // small counts: "PAIR 18446744073709551618" would become PAIR 2 and the first DIG a DIG 0.
  const char* tooLarge[] = {"DIG 18446744073709551616", "DUG 18446744073709551617", "PAIR 18446744073709551618",
                            "UNPAIR 36893488147419103232", "DROP 18446744073709551616", "DUP 99999999999999999999",
                            "GET 18446744073709551616", "UPDATE 18446744073709551616",
                            "DIP 18446744073709551616 {}", "CAR 18446744073709551616", "CDR 18446744073709551616"};
  // CAR n and CDR n become GET 2n + 1 and GET 2n
  for (const char* text : {"CAR 9223372036854775808", "CDR @x 18446744073709551615"}) {
    std::string r = op1(text);
    // With the largest allowed count, 9223372036854775807, 2n + 1 is 18446744073709551615 and just
    // fits; one more overflows. CDR shares the bound, since 2n overflows at the same count.
    EXPECT_NE(r.find("count too large: CAR and CDR take a count of at most 9223372036854775807"), std::string::npos)
        << text << ": " << r;
  }
  for (const char* text : tooLarge) {
    std::string r = op1(text);
    EXPECT_NE(r.find("count too large: a count is at most 18446744073709551615"), std::string::npos) << text << ": " << r;
    // reported at the count
    EXPECT_NE(r.find("1:" + std::to_string(std::string_view(text).find_first_of("0123456789") + 1) + ":"), std::string::npos)
        << text << ": " << r;
  }
}

// A sapling memo size that does not fit a word is refused where it is read.
TEST(ParserInstr, MemoSizePastTheWord) {
  // In a type the memo size is held to a word, unlike the argument of SAPLING_EMPTY_STATE, which
  // FieldsAndAnnotations shows to accept a larger number.
  EXPECT_EQ(op1("NIL (sapling_state 18446744073709551615)"), "NIL (sapling_state 18446744073709551615)");
  for (const char* text : {"NIL (sapling_state 18446744073709551616)", "NIL (sapling_transaction 99999999999999999999999)"}) {
    std::string r = op1(text);
    EXPECT_NE(r.find("memo size too large: a memo size is at most 18446744073709551615"), std::string::npos) << r;
  }
}

// A whole contract read by `runParser` (a first run without failure items, repeated with them
// when it fails) gives what one run with every item gives: the contract, or the same error.
TEST(ParserInstr, RunWithoutItemsFirstMatchesExactRun) {
  // Valid contracts check the result of the first run, broken ones the repeated run. The broken
  // ones fail in different places: inside a word, between ops, in a pushed value, in an open
  // comment, at the end of the text and after the last section.
  const char* cases[] = {
      "parameter unit; storage unit; code { DROP ; UNIT ; NIL operation ; PAIR }",
      "parameter unit; storage unit; code { DUP; DROP; CDR @x; CMPEQ; IFCMPLT {} {}; DIIP {} }",
      "parameter unit; storage unit; code { DUP; DROP }; view \"v\" unit unit { CDR }",
      "parameter unit; storage unit; code { DUP; DROPX }",
      "parameter unit; storage unit; code { DUP; DROP ",
      "parameter unit; storage unit; code { DUP; PUSH nat \"a\" }",
      "parameter unit; storage unit; code { DUP DROP }",
      "parameter unit; storage unit; code { DUP; } ; code {}",
      "parameter unit; storage unit; code { IF_SOME {} }",
      "parameter unit; storage unit; code { UNIT; /* open",
      "parameter unit; storage; code {}",
      "parameter (or (int %a) (nat %b)); storage unit; code { CAR ; IF_LEFT { DROP } { DROP } }",
      "parameter unit; storage unit; code { PAPAIR %a %b ; UNPAPAIR ; SET_CADR ; MAP_CDR {} }",
      // Annotation groups and counts, present and absent.
      "parameter unit; storage unit; code { UNIT @u :t; UNIT; DUP @d 2; DUP 1; DUP; DROP 1; "
      "DROP; PAIR %a %b; UNPAIR @x @y; CAR @c %f; NIL :t @l operation; LEFT @l %a %b nat; SWAP }",
      "parameter unit; storage unit; code { UNIT @u @v }",
      "parameter unit; storage unit; code { DUP @a 2 3 }",
      "parameter unit; storage unit; code { DROP 2x }",
      // Lists of every short length, nested.
      "parameter unit; storage unit; code { {}; {DROP}; {DROP; DROP}; {DROP; DROP; DROP}; "
      "{DROP; DROP; DROP; DROP}; {DROP; DROP; DROP; DROP; DROP}; {{{}; {}}}; "
      "{DROP; DROP; DROP; DROP; DROP; DROP; DROP; DROP; DROP} }",
      "parameter unit; storage unit; code { DROP; DROP; DROP; DROP; DROP; DUP DROP }",
      // The forms that begin with "DU".
      "parameter unit; storage unit; code { DUUP; DUUUP @a; DUP@x; DUP 3 }",
      "parameter unit; storage unit; code { DUX }",
      "parameter unit; storage unit; code { DU",
      "parameter unit; storage unit; code { DUU",
      "parameter unit; storage unit; code { DUUX }",
      "parameter unit; storage unit; code { DUP",
  };
  for (const char* text : cases) {
    auto viaRun = m::parseRawContract(p::MSName{""}, text);
    std::u32string in = tarvek::util::decodeUtf8(text);
    p::Ctx c(in);
    u::Contract<m::ParsedOp> out;
    p::kernel::Seq s(c);
    // The contract must be followed by the end of input, as the front end requires; without the
    // second step, text left over would be accepted here and refused there. `&&` stops at the
    // first failure, so `c.err` belongs to the step that failed.
    bool ok = s(m::contractText, out) && s(m::endOfInput);
    // Both sides must agree before either is opened: below, `viaRun` is read as a contract or as
    // an error depending on `ok`.
    ASSERT_EQ(bool(viaRun), ok) << text;
    if (ok) {
      EXPECT_TRUE(*viaRun == out) << text;
    } else {
      ASSERT_EQ(viaRun.error().errors.size(), 1u) << text;
      // The whole error is compared, items included, so the repeated run must not lose or add any
      // expected item.
      EXPECT_TRUE(viaRun.error().errors[0] == p::kernel::finish(c.err)) << text;
    }
  }
}

}  // namespace parser_instr_test
}  // namespace
