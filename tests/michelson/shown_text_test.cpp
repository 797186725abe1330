// Texts shown for values and types stop at their bound, whatever the values share: failure
// messages, type errors and type texts.
#include <gtest/gtest.h>

#include <string>

#include "interpret_test_util.hpp"
#include "support/bounds.hpp"
#include "tarvek/michelson/parser.hpp"
#include "tarvek/michelson/type_check/entry.hpp"
#include "tarvek/util/limits.hpp"

namespace tarvek::michelson::testing {
namespace {
namespace shown_text_test {

namespace lim = util::limits;

// A pair of a value with itself, n times over: 2^n leaves held in n cells.
ValueP sharedPairs(int n) {
  ValueP v = VUnit();
  for (int k = 0; k < n; ++k) v = VPair(v, v);
  return v;
}

std::string pairs(int n) {
  std::string s;
  for (int k = 0; k < n; ++k) s += "DUP ; PAIR ; ";
  return s;
}

bool bounded(const std::string& s) {
  const std::string mark = lim::kElision;
  return s.size() <= lim::kMaxShownText + mark.size() && s.size() >= mark.size() &&
         s.compare(s.size() - mark.size(), mark.size(), mark) == 0;
}

TEST(ShownText, SharedValuesAndTypesStopAtTheBound) {
  auto check = [] {
    bool ok = true;
    // The type text.
    ok = ok && bounded(buildT(sharedPairs(40)->type));
    // The FAILWITH message of such a value, from a run.
    auto code = parseExpandValue(parser::MSName{"test"}, "{ " + pairs(40) + "FAILWITH }");
    auto lam = type_check::typeCheckValue(TLambda(TUnit(), TUnit()), *code, type_check::defaultTypeCheckOptions);
    ContractEnv env = testEnv(1000);
    env.envValueBudget = ValueBudget{std::uint64_t{1} << 62, std::uint64_t{1} << 62};
    auto r = runInstrDefaultValues(env, (*lam)->lambda().code, {VUnit()});
    ok = ok && !r && std::holds_alternative<MichelsonFailedWith>(r.error().mfwsFailed.v);
    if (ok) {
      std::string message;
      buildBaseFailedAlt(message, std::get<MichelsonFailedWith>(r.error().mfwsFailed.v));
      ok = message.rfind("Reached FAILWITH instruction with ", 0) == 0 && bounded(message);
    }
    // A type error naming such types.
    auto bad = parseExpandValue(parser::MSName{"test"}, "{ " + pairs(40) + "DUP ; ADD }");
    auto e = type_check::typeCheckValue(TLambda(TUnit(), TUnit()), *bad, type_check::defaultTypeCheckOptions);
    return ok && !e && type_check::buildTcError(e.error()).size() <= lim::kMaxShownText + 3;
  };
  TARVEK_EXPECT_WITHIN_MIB(256, check);
}

}  // namespace shown_text_test
}  // namespace
}  // namespace tarvek::michelson::testing
