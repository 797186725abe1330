// A macro of the source is typed as one step (typed::StepScope) and is read back, printed and
// packed as it was written: the same as its expansion read from Micheline, where no position
// marks it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "tarvek/micheline/class_instr.hpp"
#include "tarvek/michelson/interpret.hpp"
#include "tarvek/michelson/parser.hpp"
#include "tarvek/michelson/printer.hpp"
#include "tarvek/michelson/type_check/entry.hpp"
#include "tarvek/michelson/typed/untype.hpp"

namespace {
namespace macro_step_test {

namespace fs = std::filesystem;
namespace m = tarvek::michelson;
namespace mi = tarvek::micheline;
namespace p = tarvek::michelson::parser;
namespace tc = tarvek::michelson::type_check;
namespace ty = tarvek::michelson::typed;

// The code of the contract's only lambda literal, as written (with positions) and as read from
// the Micheline of the same text (without).
struct Lambdas {
  ty::ValueP written, fromMicheline;
};
Lambdas lambdas(const std::string& type, const std::string& code) {
  auto v = m::parseExpandValue(p::MSFile{"l.tz"}, code);
  if (!v) throw std::runtime_error(p::buildParserException(v.error()));
  auto t = m::parseUntypedType(p::MSUnspecified{}, type);
  if (!t) throw std::runtime_error(p::buildParserException(t.error()));
  auto written = tc::typeCheckValueOfType(nullptr, *t, *v, tc::defaultTypeCheckOptions);
  if (!written) throw std::runtime_error(tc::buildTcError(written.error()));
  auto u = mi::fromExpValue(mi::toExpression(*v));
  if (!u) throw std::runtime_error(mi::renderFromExpError(u.error()));
  auto plain = tc::typeCheckValueOfType(nullptr, *t, *u, tc::defaultTypeCheckOptions);
  if (!plain) throw std::runtime_error(tc::buildTcError(plain.error()));
  return {written->second, plain->second};
}

const ty::Instr& lambdaCode(const ty::Value& v) { return *v.lambda().code; }

// Whether the tree holds a step scope.
bool holdsStepScope(const ty::Instr& i) {
  if (ty::isStepScope(i)) return true;
  return (i.c1 && holdsStepScope(*i.c1)) || (i.c2 && holdsStepScope(*i.c2));
}

TEST(MacroStep, AMacroIsOneLocatedStepThatPacksAsWritten) {
  struct Case {
    const char* type;
    const char* code;
  };
  const Case cases[] = {
      {"lambda (pair (pair int int) int) (pair (pair int int) int)", "{ DUP; CAR; CAR; SWAP; SET_CADR }"},
      {"lambda (pair int int) (pair int int)", "{ DUP; CDR; SWAP; SET_CAR }"},
      {"lambda (pair int int) (pair int int)", "{ MAP_CDR { PUSH int 1; ADD } }"},
      {"lambda (pair int int int) int", "{ CDDR }"},
      {"lambda (pair int int int) int", "{ CAR 1 }"},
      {"lambda int (pair int int int)", "{ DUP; DUP; PAPAIR }"},
      {"lambda (pair int int int) int", "{ UNPAPAIR; ADD; ADD }"},
      {"lambda int bool", "{ PUSH int 1; CMPLT }"},
      {"lambda int int", "{ DUP; PUSH int 0; ASSERT_CMPLT }"},
      {"lambda (option int) int", "{ ASSERT_SOME }"},
      {"lambda (option int) int", "{ IF_SOME {} { PUSH int 0 } }"},
      {"lambda int int", "{ FAIL }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Lambdas l = lambdas(c.type, c.code);
    EXPECT_TRUE(holdsStepScope(lambdaCode(*l.written)));
    EXPECT_FALSE(holdsStepScope(lambdaCode(*l.fromMicheline)));
    EXPECT_EQ(m::packTypedValue(*l.written), m::packTypedValue(*l.fromMicheline));
    EXPECT_TRUE(ty::eqValue(*l.written, *l.fromMicheline));
    EXPECT_TRUE(ty::instrToOps(lambdaCode(*l.written)) == ty::instrToOps(lambdaCode(*l.fromMicheline)));
    EXPECT_TRUE(ty::optimizedInstrToOps(lambdaCode(*l.written)) == ty::optimizedInstrToOps(lambdaCode(*l.fromMicheline)));
  }
}

// The step scope is the macro's location on the marked expansion; a block written in braces
// stays a plain block.
TEST(MacroStep, TheScopeAndThePlainBlock) {
  Lambdas l = lambdas("lambda (pair (pair int int) int) int", "{ CADR ; { DUP ; DROP } }");
  const ty::Instr* i = &lambdaCode(*l.written);
  ASSERT_EQ(i->op, ty::InstrOp::Seq);
  const ty::Instr& macro = *i->c1;
  ASSERT_EQ(macro.op, ty::InstrOp::WithLoc);
  const ty::Instr& scope = *macro.c1;
  ASSERT_TRUE(ty::isStepScope(scope));
  EXPECT_EQ(scope.c1->op, ty::InstrOp::Nested);
  const ty::Instr& block = *i->c2;
  ASSERT_EQ(block.op, ty::InstrOp::WithLoc);
  EXPECT_EQ(block.c1->op, ty::InstrOp::Nested);
  EXPECT_FALSE(holdsStepScope(block));
}

// A macro made of macros (ASSERT_CMPEQ holds IFCMPEQ and FAIL, placed at its own position) is one
// step scope with nothing located inside: none of the macros it is made of is a step; a macro
// with code of the source in it keeps that code's positions.
TEST(MacroStep, AMacroOfMacrosIsOneScope) {
  struct Case {
    const char* type;
    const char* code;
    int locatedInside;
  };
  const Case cases[] = {
      {"lambda (pair int int) int", "{ UNPAIR; ASSERT_CMPEQ; PUSH int 0 }", 0},
      {"lambda (pair int int) int", "{ UNPAIR; CMPEQ; ASSERT; PUSH int 0 }", 0},
      {"lambda int int", "{ DUP; PUSH int 0; ASSERT_CMPLT }", 0},
      {"lambda (pair int int) (pair int int)", "{ MAP_CDR { PUSH int 1; ADD } }", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Lambdas l = lambdas(c.type, c.code);
    int scopes = 0, inside = 0, located = 0;
    std::function<void(const ty::Instr&, bool)> walk = [&](const ty::Instr& i, bool inScope) {
      if (ty::isStepScope(i)) {
        EXPECT_FALSE(inScope) << "a step scope inside another";
        ++scopes;
        inScope = true;
      }
      if (i.op == ty::InstrOp::WithLoc) (inScope ? inside : located)++;
      if (i.c1) walk(*i.c1, inScope);
      if (i.c2) walk(*i.c2, inScope);
    };
    walk(lambdaCode(*l.written), false);
    EXPECT_GE(scopes, 1);
    EXPECT_EQ(inside, c.locatedInside);
    EXPECT_TRUE(ty::instrToOps(lambdaCode(*l.written)) == ty::instrToOps(lambdaCode(*l.fromMicheline)));
  }
}

// ---- the fixture corpus ---------------------------------------------------------------------------

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Every contract of the macro fixtures reads back, as written, what its Micheline form reads back.
TEST(MacroStepCorpus, ContractsReadBackAsTheirMichelineForm) {
  const char* root = std::getenv("TARVEK_FIXTURES");
  if (!root) GTEST_SKIP() << "TARVEK_FIXTURES is not set";
  std::size_t checked = 0;
  for (const auto& f : fs::directory_iterator(fs::path(root) / "macros")) {
    if (f.path().extension() != ".tz") continue;
    SCOPED_TRACE(f.path().string());
    auto parsed = m::parseExpandContract(p::MSFile{f.path().string()}, readFile(f.path()));
    ASSERT_TRUE(parsed.hasValue());
    auto written = tc::typeCheckContract(*parsed, tc::defaultTypeCheckOptions);
    if (!written) continue;  // the typechecker corpus test lists these
    auto u = mi::fromExpUntypedContractOps(mi::toExpression(*parsed));
    ASSERT_TRUE(u.hasValue());
    auto plain = tc::typeCheckContract(*u, tc::defaultTypeCheckOptions);
    ASSERT_TRUE(plain.hasValue());
    auto a = ty::contractToUntyped(**written), b = ty::contractToUntyped(**plain);
    EXPECT_EQ(mi::buildExp(mi::toExpression(a)), mi::buildExp(mi::toExpression(b)));
    EXPECT_EQ(m::printUntypedContract(false, a), m::printUntypedContract(false, b));
    ++checked;
  }
  EXPECT_GT(checked, 20u);
}

}  // namespace macro_step_test
}  // namespace
