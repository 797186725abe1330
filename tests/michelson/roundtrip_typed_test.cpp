// Round trips between the typed forms and the typechecker: Micheline read, typechecked, untyped
// and written back is the same expression; fixture contracts typechecked, untyped, printed and
// parsed again are the same contract.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tarvek/micheline/class_instr.hpp"
#include "tarvek/micheline/class_typed.hpp"
#include "tarvek/michelson/parser.hpp"
#include "tarvek/michelson/printer.hpp"
#include "tarvek/michelson/type_check/entry.hpp"
#include "tarvek/michelson/typed/untype.hpp"

namespace {
namespace roundtrip_typed_test {

namespace fs = std::filesystem;
namespace m = tarvek::michelson;
namespace mi = tarvek::micheline;
namespace p = tarvek::michelson::parser;
namespace tc = tarvek::michelson::type_check;
namespace ty = tarvek::michelson::typed;
using ty::UntypingOptions;

// The Micheline form of a Michelson value text (positions dropped).
mi::Exp valueExp(const std::string& text) {
  // A text that does not parse is reported with ADD_FAILURE because the fatal gtest assertions
  // need a function returning void. The test is marked as failed, but the helper still returns,
  // with an empty sequence standing in for the value, so the caller's later checks may fail as
  // well; the first message is the one to read.
  auto v = m::parseExpandValue(p::MSUnspecified{}, text);
  if (!v) ADD_FAILURE() << text << "\n" << p::buildParserException(v.error());
  return v ? mi::toExpression(*v) : mi::ExpSeq({});
}

// Works like valueExp for types: a text that does not parse fails the test without ending it, and
// a default-constructed type is handed back.
tarvek::michelson::untyped::Ty parseType(const std::string& text) {
  auto t = m::parseUntypedType(p::MSUnspecified{}, text);
  if (!t) ADD_FAILURE() << text << "\n" << p::buildParserException(t.error());
  return t ? *t : tarvek::michelson::untyped::Ty{};
}

// One row of the tables below. The two texts are plain pointers that the row does not own, so they
// must be string literals or come from keep().
struct ValueCase {
  const char* type;
  const char* value;  // in the form the mode writes
  UntypingOptions mode;
};

// Carries no state of its own; each row of the three tables becomes one run of the test below.
class ValueRoundTrip : public ::testing::TestWithParam<ValueCase> {};

// Takes the value text to Micheline, to an untyped value, to a typed value, and back down the same
// steps. With the optimized row "pair int (pair string bool)" and "{ 1 ; "a" ; True }", the
// typechecker builds a pair within a pair, and writing it back must give the flat sequence of
// three again, not a sequence within a sequence.
TEST_P(ValueRoundTrip, MichelineTypecheckedAndWrittenBackIsTheSame) {
  const ValueCase& c = GetParam();
  mi::Exp e = valueExp(c.value);
  auto u = mi::fromExpValue(e);
  // The fatal assertions guard the dereferences that follow them: a failed result holds an error
  // and no value.
  ASSERT_TRUE(u.hasValue()) << mi::renderFromExpError(u.error());
  auto r = tc::typeCheckValueOfType(nullptr, parseType(c.type), *u, tc::defaultTypeCheckOptions);
  ASSERT_TRUE(r.hasValue()) << c.type << " " << c.value << "\n" << tc::buildTcError(r.error());
  const ty::ValueP& v = r->second;
  // The typechecker returns the type beside the value, and the value carries its own. They must
  // agree, because the rest of the test writes and reads with v->type.
  EXPECT_EQ(v->type, r->first);
  mi::Exp back = mi::toExpression(ty::valueToUntyped(c.mode, v->type, *v));
  // Comparing the printed texts first makes a mismatch readable, since gtest shows both. The check
  // after it compares the expressions themselves, which also catches a difference that the printed
  // text would hide.
  EXPECT_EQ(mi::buildExp(back), mi::buildExp(e)) << c.type;
  EXPECT_TRUE(back == e) << c.type << " " << c.value;
  // The typed encoding writes the optimized form.
  if (c.mode == UntypingOptions::Optimized) {
    // This conversion takes no mode, so it can match only rows already in optimized form. A
    // readable timestamp text, for example, would come back as a number of seconds.
    EXPECT_TRUE(mi::toExpression(*v) == e) << c.type;
  }
  // Reading it as a typed value of that type gives the same value.
  auto again = mi::fromExpTypedValue(mi::fromExpValue, v->type, e);
  ASSERT_TRUE(again.hasValue()) << mi::renderFromExpError(again.error());
  // The second reading builds a separate value, so the two are compared by content with eqValue
  // and not by pointer.
  EXPECT_TRUE(ty::eqValue(**again, *v)) << c.type;
}

// The quotes are part of the text, so it can stand as a Michelson string literal wherever it is
// spliced into a value.
constexpr const char* kTz1 = "\"tz1KqTpEZ7Yob7QbPE4Hy4Wo8fHG8LhKxZSx\"";

// Needed because kTz1 is a pointer, and the compiler joins adjacent pieces only when they are
// literals. Unused pieces default to empty.
std::string s(const char* a, const char* b = "", const char* c = "") { return std::string(a) + b + c; }

// Texts built once and kept alive for the cases' pointers.
const char* keep(std::string text) {
  // The strings sit behind unique_ptr so that growing the vector moves only the pointers. With
  // strings stored directly, a short one keeps its characters inside the object, and a
  // reallocation would leave the pointers already handed out dangling. Entries are never removed,
  // so a returned pointer stays good for as long as the store exists.
  static std::vector<std::unique_ptr<std::string>> store;
  store.push_back(std::make_unique<std::string>(std::move(text)));
  return store.back()->c_str();
}

// Each text must be spelled so that reading and writing it changes nothing, which is why set
// elements and map keys are in ascending order. The block rows come in look-alike pairs: "{ { PUSH
// int 2 ; ADD } }" is one lambda with a nested block under "lambda int int", but a list of one
// lambda under "list (lambda int int)". The untyped reading cannot tell these apart without the
// type, so both rows are needed.
const ValueCase kReadable[] = {
    {"unit", "Unit", UntypingOptions::Readable},
    {"int", "-5", UntypingOptions::Readable},
    {"nat", "7", UntypingOptions::Readable},
    {"mutez", "100", UntypingOptions::Readable},
    {"string", "\"hi there\"", UntypingOptions::Readable},
    {"bytes", "0x00ff", UntypingOptions::Readable},
    {"bool", "True", UntypingOptions::Readable},
    {"option nat", "None", UntypingOptions::Readable},
    {"option nat", "Some 3", UntypingOptions::Readable},
    {"or nat string", "Left 1", UntypingOptions::Readable},
    {"or nat string", "Right \"a\"", UntypingOptions::Readable},
    {"list int", "{ 1 ; 2 ; 3 }", UntypingOptions::Readable},
    {"list int", "{}", UntypingOptions::Readable},
    {"set nat", "{ 1 ; 2 }", UntypingOptions::Readable},
    {"map nat string", "{ Elt 1 \"a\" ; Elt 2 \"b\" }", UntypingOptions::Readable},
    {"big_map nat (pair int int)", "{ Elt 0 (Pair 1 2) }", UntypingOptions::Readable},
    {"pair int (pair string bool)", "Pair 1 (Pair \"a\" True)", UntypingOptions::Readable},
    {"address", keep(kTz1), UntypingOptions::Readable},
    {"address", keep(s("\"KT1TZCh8fmUbuDqFxetPWC2fsQanAHzLx4W9%foo\"")), UntypingOptions::Readable},
    {"key_hash", keep(kTz1), UntypingOptions::Readable},
    {"key", "\"edpkvGfYw3LyB1UcCahKQk4rF2tvbMUk8GFiTuMjL75uGXrpvKXhjn\"", UntypingOptions::Readable},
    {"chain_id", "\"NetXdQprcVkpaWU\"", UntypingOptions::Readable},
    {"timestamp", "\"2019-09-26T10:59:51Z\"", UntypingOptions::Readable},
    {"contract unit", keep(kTz1), UntypingOptions::Readable},
    {"bls12_381_fr", "1", UntypingOptions::Readable},
    {"lambda int int", "{ PUSH int 1 ; ADD }", UntypingOptions::Readable},
    {"lambda unit timestamp", "{ DROP ; PUSH timestamp \"2019-09-26T10:59:51Z\" }", UntypingOptions::Readable},
    {"lambda int int", "{}", UntypingOptions::Readable},
    {"lambda (pair int int) int", "{ UNPAIR ; ADD }", UntypingOptions::Readable},
    // Blocks of blocks: code, or values holding code, as the type says.
    {"lambda int int", "{ { PUSH int 2 ; ADD } }", UntypingOptions::Readable},
    {"list (lambda int int)", "{ { PUSH int 2 ; ADD } ; { PUSH int 3 ; MUL } }", UntypingOptions::Readable},
    {"list (lambda int int)", "{ { PUSH int 2 ; ADD } }", UntypingOptions::Readable},
    {"list (lambda int int)", "{ {} ; { PUSH int 3 ; MUL } }", UntypingOptions::Readable},
    {"list (list (lambda int int))", "{ { { PUSH int 2 ; ADD } } ; {} }", UntypingOptions::Readable},
    {"list (list int)", "{ {} ; {} }", UntypingOptions::Readable},
    {"option (list (lambda int int))", "Some { { PUSH int 2 ; ADD } }", UntypingOptions::Readable},
    {"or (list (lambda int int)) unit", "Left { { PUSH int 2 ; ADD } ; { PUSH int 3 ; MUL } }",
     UntypingOptions::Readable},
    {"pair (list (lambda int int)) (list (lambda int int))",
     "Pair { { PUSH int 2 ; ADD } } { { PUSH int 3 ; MUL } }", UntypingOptions::Readable},
    {"map nat (list (lambda int int))", "{ Elt 1 { { PUSH int 2 ; ADD } } }", UntypingOptions::Readable},
    {"list (lambda int (lambda int int))", "{ { DROP ; LAMBDA int int { PUSH int 1 ; ADD } } }",
     UntypingOptions::Readable},
};

// Pairs are sequences here, flattened only along the right: "pair int (pair string bool)" gives
// three elements in a row, while "pair (pair int int) nat" keeps its inner pair as a sequence, "{
// { 1 ; 2 } ; 3 }". The same flattening makes a pair of lambdas look like a list of lambdas, so
// only the type decides. Leaves change too: the timestamp is 1569495591 instead of its date text,
// and an address takes one byte more than the key_hash with the same ending.
const ValueCase kOptimized[] = {
    {"int", "-5", UntypingOptions::Optimized},
    {"pair int int", "{ 1 ; 2 }", UntypingOptions::Optimized},
    {"pair int (pair string bool)", "{ 1 ; \"a\" ; True }", UntypingOptions::Optimized},
    {"pair (lambda int int) int", "{ { PUSH int 2 ; ADD } ; 5 }", UntypingOptions::Optimized},
    {"pair (lambda int int) (list int)", "{ { PUSH int 2 ; ADD } ; { 5 } }", UntypingOptions::Optimized},
    {"pair (pair int int) nat", "{ { 1 ; 2 } ; 3 }", UntypingOptions::Optimized},
    {"address", "0x0000b2e19a9e74440d86c59f13dab8a18ff873e889ea", UntypingOptions::Optimized},
    {"address", "0x01d3e7c9d96cb3b2e9ae8b4e2e5d2dd4b0e4f1d5a000666f6f", UntypingOptions::Optimized},
    {"key_hash", "0x00b2e19a9e74440d86c59f13dab8a18ff873e889ea", UntypingOptions::Optimized},
    {"chain_id", "0x7a06a770", UntypingOptions::Optimized},
    {"timestamp", "1569495591", UntypingOptions::Optimized},
    {"bls12_381_fr", "0x0100000000000000000000000000000000000000000000000000000000000000", UntypingOptions::Optimized},
    {"map nat (pair nat nat)", "{ Elt 1 { 2 ; 3 } }", UntypingOptions::Optimized},
    {"list (pair int int)", "{ { 1 ; 2 } ; { 3 ; 4 } }", UntypingOptions::Optimized},
    {"lambda int int", "{ PUSH int 1 ; ADD }", UntypingOptions::Optimized},
    {"or (pair int int) unit", "Left { 1 ; 2 }", UntypingOptions::Optimized},
    {"pair (lambda int int) (lambda int int)", "{ { PUSH int 2 ; ADD } ; { PUSH int 3 ; MUL } }",
     UntypingOptions::Optimized},
};

// The first row has leaves that are written alike in the readable form, so it tests only that
// nested pairs stay Pair. The second adds leaves that must turn into bytes and seconds inside such
// a pair.
const ValueCase kHashable[] = {
    {"pair int (pair string bool)", "Pair 1 (Pair \"a\" True)", UntypingOptions::Hashable},
    {"pair address timestamp", "Pair 0x0000b2e19a9e74440d86c59f13dab8a18ff873e889ea 1569495591",
     UntypingOptions::Hashable},
};

// The first argument becomes the prefix of the test names and the row's index in its table the
// suffix, so a failure in Readable/…/3 points at the fourth row of kReadable. Inserting a row
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Readable, ValueRoundTrip, ::testing::ValuesIn(kReadable));
INSTANTIATE_TEST_SUITE_P(Optimized, ValueRoundTrip, ::testing::ValuesIn(kOptimized));
INSTANTIATE_TEST_SUITE_P(Hashable, ValueRoundTrip, ::testing::ValuesIn(kHashable));

// Complements the tables, where each row starts in the form its own mode writes: here a single
// typed value is written in all three modes, so the outputs can be compared with each other.
TEST(ValueRoundTripModes, OneValueInEachMode) {
  // A pair holding an address and a timestamp, read in its readable form.
  mi::Exp e = valueExp(s("Pair ", kTz1, " \"2019-09-26T10:59:51Z\""));
  auto u = mi::fromExpValue(e);
  ASSERT_TRUE(u.hasValue());
  auto r = tc::typeCheckValueOfType(nullptr, parseType("pair address timestamp"), *u, tc::defaultTypeCheckOptions);
  ASSERT_TRUE(r.hasValue()) << tc::buildTcError(r.error());
  // v refers to the value that r owns, and the lambda below captures v by reference, so r has to
  // outlive both.
  const ty::Value& v = *r->second;
  auto text = [&](UntypingOptions o) { return mi::buildExp(mi::toExpression(ty::valueToUntyped(o, v.type, v))); };
  EXPECT_EQ(text(UntypingOptions::Readable), mi::buildExp(e));
  // Optimized: the address as its 22 bytes and the timestamp as seconds, the pair as a sequence;
  // Hashable: the same leaves, the pair kept.
  mi::Exp opt = mi::toExpression(ty::valueToUntyped(UntypingOptions::Optimized, v.type, v));
  // Shape and size are asserted fatally because the checks below index into the sequence.
  ASSERT_TRUE(opt.isSeq());
  ASSERT_EQ(opt.seq().size(), 2u);
  EXPECT_TRUE(opt.seq()[0].isBytes());
  EXPECT_EQ(opt.seq()[0].bytes().size(), 22u);
  // The seconds follow from the date: 2019-09-26 is day 18165 after the epoch, 1569456000 seconds,
  // and 10:59:51 adds 39591.
  EXPECT_TRUE(opt.seq()[1] == mi::ExpInt(1569495591));
  mi::Exp hash = mi::toExpression(ty::valueToUntyped(UntypingOptions::Hashable, v.type, v));
  ASSERT_TRUE(hash.isPrim());
  EXPECT_EQ(hash.prim().mpaPrim.name, "Pair");
  // Comparing the arguments with the optimized sequence's elements shows that, for this value, the
  // two modes differ in the wrapping alone.
  EXPECT_TRUE(hash.prim().mpaArgs == opt.seq());
}

// Reading a typed value has two stages, the untyped reading passed in as a function and then the
// typecheck, and each stage fails with its own kind of message. The cases take them in that order,
// then look at what the error carries.
TEST(TypedValueReading, FailuresNameTheTypeAndTheTypecheckerError) {
  // Not a value at all: the untyped reading's failure, unchanged.
  mi::Exp foo = mi::ExpPrim(mi::MichelinePrimAp{mi::MichelinePrimitive{"Foo"}, {}, {}});
  auto a = mi::fromExpTypedValue(mi::fromExpValue, ty::TString(), foo);
  ASSERT_FALSE(a.hasValue());
  EXPECT_EQ(a.error().message.find("Failed to typecheck"), std::string::npos);
  // A value of the wrong type: the five pieces.
  auto b = mi::fromExpTypedValue(mi::fromExpValue, ty::TString(), mi::ExpInt(1));
  ASSERT_FALSE(b.hasValue());
  const std::string& msg = b.error().message;
  // rfind with position 0 can match only at the very start, so a result of 0 means "begins with".
  // The typechecker's own wording after this prefix is left open, apart from the newline that must
  // close the message.
  EXPECT_EQ(msg.rfind("Failed to typecheck expression as a value of type:\n  string\n\nTypechecker error:\n  ", 0), 0u)
      << msg;
  EXPECT_EQ(msg.back(), '\n');
  // The whole expression is carried, not the faulty component.
  mi::Exp pair = valueExp("Pair 1 2");
  auto c = mi::fromExpTypedValue(mi::fromExpValue, ty::TPair(ty::TInt(), ty::TString()), pair);
  ASSERT_FALSE(c.hasValue());
  // Only the 2 is wrong, as it is no string, yet the error must hold all of "Pair 1 2".
  EXPECT_TRUE(c.error().expression == pair);
  // A long type on one line, without annotations.
  auto d = mi::fromExpTypedValue(mi::fromExpValue, ty::TPair(ty::TOr(ty::TInt(), ty::TNat()), ty::TList(ty::TUnit())),
                                 mi::ExpInt(1));
  ASSERT_FALSE(d.hasValue());
  // Compound types inside the pair get parentheses while the outermost one gets none.
  EXPECT_EQ(d.error().message.rfind("Failed to typecheck expression as a value of type:\n  pair (or int nat) (list unit)\n\n", 0),
            0u)
      << d.error().message;
}

// Order is a matter for the typechecker: the untyped reading accepts these values, as the
// assertion on u shows. Equal neighbours count as unordered too, so "{ 1 ; 1 }" is refused with "1
// >= 1".
TEST(TypedValueText, UnorderedEntriesAreWrittenAsMichelson) {
  for (const auto& [type, value, text] : {std::tuple{"set int", "{ 1 ; 1 }", "Entries are unordered (1 >= 1)"},
                                          std::tuple{"set int", "{ 2 ; 1 }", "Entries are unordered (2 >= 1)"},
                                          std::tuple{"map string nat", "{ Elt \"b\" 1 ; Elt \"a\" 2 }",
                                                     "Entries are unordered (\"b\" >= \"a\")"}}) {
    auto u = mi::fromExpValue(valueExp(value));
    ASSERT_TRUE(u.hasValue());
    auto r = tc::typeCheckValueOfType(nullptr, parseType(type), *u, tc::defaultTypeCheckOptions);
    ASSERT_FALSE(r.hasValue()) << value;
    // Only the fragment is searched for, so the position and context printed around it may change
    // freely. String keys appear with their quotes, as in Michelson source.
    EXPECT_NE(tc::buildTcError(r.error()).find(text), std::string::npos) << tc::buildTcError(r.error());
  }
}

// A list of lambdas is printed as the block of its lambdas' blocks, and reads back the same.
TEST(TypedValueText, ListsOfLambdasPrintAsBlocksOfBlocks) {
  // Spelled exactly as the one-line printer spaces it, with no blank before a semicolon, because
  // it is searched for verbatim in the printed contract below.
  const std::string push = "PUSH (list (lambda int int)) { { PUSH int 2; ADD }; { PUSH int 3; MUL } }";
  const std::string text = "parameter unit; storage unit; code { " + push + "; DROP; CDR; NIL operation; PAIR }";
  auto parsed = m::parseExpandContract(p::MSUnspecified{}, text);
  ASSERT_TRUE(parsed.hasValue()) << p::buildParserException(parsed.error());
  auto typed = tc::typeCheckContract(*parsed, tc::defaultTypeCheckOptions);
  ASSERT_TRUE(typed.hasValue()) << tc::buildTcError(typed.error());
  std::string printed = m::printUntypedContract(true, ty::contractToUntyped(**typed));
  EXPECT_NE(printed.find(push), std::string::npos) << printed;
  auto again = m::parseExpandContract(p::MSUnspecified{}, printed);
  ASSERT_TRUE(again.hasValue()) << printed;
  auto retyped = tc::typeCheckContract(*again, tc::defaultTypeCheckOptions);
  ASSERT_TRUE(retyped.hasValue()) << tc::buildTcError(retyped.error());
  // Printing the retyped contract must reproduce the first printed text, so a second trip adds no
  // further change.
  EXPECT_EQ(m::printUntypedContract(true, ty::contractToUntyped(**retyped)), printed);
}

// ---- contracts ------------------------------------------------------------------------------------

mi::Exp contractExp(const std::string& text) {
  // Falls back as valueExp does: a contract that does not parse fails the test and yields an empty
  // sequence.
  auto c = m::parseExpandContract(p::MSUnspecified{}, text);
  if (!c) ADD_FAILURE() << text << "\n" << p::buildParserException(c.error());
  return c ? mi::toExpression(*c) : mi::ExpSeq({});
}

// Typechecking must not lose what the execution does not need: field and type annotations, the
// annotation on the parameter root, views, and the contract nested in CREATE_CONTRACT. The
// expression is built straight from the typed contract, without going through contractToUntyped
// here.
TEST(ContractRoundTrip, MichelineTypecheckedAndWrittenBackIsTheSame) {
  // Adjacent literals form one contract and a comma ends it. Every body has to typecheck, so it
  // must finish with a pair of operation list and storage. In the transfer contract the stack
  // after TRANSFER_TOKENS holds the operation; NIL, SWAP and CONS make it a list, and UNIT, SWAP
  // and PAIR put the storage behind it.
  const char* contracts[] = {
      "parameter unit; storage unit; code { CDR ; NIL operation ; PAIR };",
      "parameter (or (int %add) (nat %sub)); storage (pair (int :total) (nat %count));"
      " code { UNPAIR ; IF_LEFT { DROP } { DROP } ; NIL operation ; PAIR };",
      "parameter (or %root (unit %a) (unit %b)); storage nat; code { CDR ; NIL operation ; PAIR };",
      "parameter nat; storage nat;"
      " code { UNPAIR ; ADD ; NIL operation ; PAIR };"
      " view \"peek\" unit nat { CDR };"
      " view \"add\" nat nat { UNPAIR ; ADD };",
      "parameter unit; storage (lambda int int);"
      " code { CDR ; PUSH int 2 ; DIP { DUP } ; EXEC ; DROP ; NIL operation ; PAIR };",
      "parameter unit; storage (list (lambda int int));"
      " code { DROP ; PUSH (list (lambda int int)) { { PUSH int 2 ; ADD } ; { PUSH int 3 ; MUL } } ;"
      " NIL operation ; PAIR };",
      "parameter (contract unit); storage unit;"
      " code { CAR ; PUSH mutez 0 ; UNIT ; TRANSFER_TOKENS ; NIL operation ; SWAP ; CONS ; UNIT ; SWAP ; PAIR };",
      "parameter unit; storage unit;"
      " code { DROP ; UNIT ; PUSH mutez 0 ; NONE key_hash ;"
      " CREATE_CONTRACT { parameter nat ; storage unit ; code { CDR ; NIL operation ; PAIR } } ;"
      " DIP { DROP } ; NIL operation ; SWAP ; CONS ; UNIT ; SWAP ; PAIR };",
  };
  for (const char* text : contracts) {
    mi::Exp e = contractExp(text);
    auto u = mi::fromExpUntypedContractOps(e);
    ASSERT_TRUE(u.hasValue()) << mi::renderFromExpError(u.error());
    auto r = tc::typeCheckContract(*u, tc::defaultTypeCheckOptions);
    ASSERT_TRUE(r.hasValue()) << text << "\n" << tc::buildTcError(r.error());
    mi::Exp back = mi::toExpression(**r);
    EXPECT_EQ(mi::buildExp(back), mi::buildExp(e)) << text;
  }
}

// The contracts above all begin with parameter, storage and code, so a writer using that fixed
// order would pass there. This one puts the view before the code and the parameter last.
TEST(ContractRoundTrip, BlockOrderIsKept) {
  const char* text =
      "storage nat; view \"v\" unit nat { CDR }; code { CDR ; NIL operation ; PAIR }; parameter unit;";
  mi::Exp e = contractExp(text);
  auto u = mi::fromExpUntypedContractOps(e);
  ASSERT_TRUE(u.hasValue());
  auto r = tc::typeCheckContract(*u, tc::defaultTypeCheckOptions);
  ASSERT_TRUE(r.hasValue()) << tc::buildTcError(r.error());
  EXPECT_EQ(mi::buildExp(mi::toExpression(**r)), mi::buildExp(e));
}

// ---- the fixture corpus ---------------------------------------------------------------------------

const char* fixtures() { return std::getenv("TARVEK_FIXTURES"); }

// fixtures() must not be null here, since a path cannot be built from a null pointer; the test
// below checks that first.
std::vector<fs::path> contractsIn(const std::string& folder) {
  std::vector<fs::path> out;
  fs::path dir = fs::path(fixtures()) / folder;
  // A missing folder counts as empty, as iterating over it would throw. The count at the end of
  // the corpus test keeps that from passing unnoticed.
  if (!fs::exists(dir)) return out;
  for (const auto& f : fs::recursive_directory_iterator(dir))
    if (f.is_regular_file() && f.path().extension() == ".tz") out.push_back(f.path());
  // Directory iteration has no defined order; sorting makes every run visit the files, and report
  // failures, in the same sequence.
  std::sort(out.begin(), out.end());
  return out;
}

// Binary mode keeps line ends as they are in the file. A file that cannot be opened gives an empty
// string, not an error.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(ContractRoundTripCorpus, TypecheckedUntypedPrintedAndParsedAgainIsTheSame) {
  if (!fixtures()) GTEST_SKIP() << "TARVEK_FIXTURES is not set";
  std::size_t checked = 0;
  for (const char* folder : {"opcodes", "macros", "mini_scenarios", "entrypoints", "big_maps", "attic",
                             "non_regression"}) {
    for (const auto& f : contractsIn(folder)) {
      auto parsed = m::parseExpandContract(p::MSFile{f.string()}, readFile(f));
      if (!parsed) continue;  // the parser corpus test lists these
      auto typed = tc::typeCheckContract(*parsed, tc::defaultTypeCheckOptions);
      if (!typed) continue;  // the typechecker corpus test lists these
      auto untyped = ty::contractToUntyped(**typed);
      // The reference is the typechecked contract written back, not the parsed source, so the loop
      // below tests printing and parsing alone.
      mi::Exp want = mi::toExpression(untyped);
      // Both layouts are printed from the same untyped contract, and each must parse back to the
      // same expression.
      for (bool singleLine : {false, true}) {
        std::string text = m::printUntypedContract(singleLine, untyped);
        auto again = m::parseExpandContract(p::MSFile{f.string()}, text);
        // A printed text that does not parse ends the whole corpus run, whereas a mere difference
        // in the next check lets the remaining files go on.
        ASSERT_TRUE(again.hasValue()) << f << "\n" << text << "\n" << p::buildParserException(again.error());
        EXPECT_EQ(mi::buildExp(mi::toExpression(*again)), mi::buildExp(want)) << f << "\n" << text;
      }
      ++checked;
    }
  }
  // Guards against an empty pass: with folders missing or most files skipped, the loops would have
  // nothing to fail on. Files are counted once, not once per layout.
  EXPECT_GT(checked, 300u);
}

}  // namespace roundtrip_typed_test
}  // namespace
