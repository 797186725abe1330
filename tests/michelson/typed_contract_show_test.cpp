/*
 * Checks the text forms of wrappers that hide the type of a contract or value, and the functions
 * that build and open those wrappers. The contract tests render the wrapped contract by itself
 * first and then expect that text inside the longer forms. The view tests run one shared round
 * trip for five scope records.
 */
#include <gtest/gtest.h>

#include "tarvek/michelson/runtime/import.hpp"
#include "tarvek/michelson/typed/constrained_value.hpp"
#include "tarvek/michelson/typed/contract.hpp"
#include "tarvek/michelson/typed/untype.hpp"
#include "tarvek/michelson/typed/value.hpp"
#include "tarvek/util/show.hpp"

namespace {
namespace typed_contract_show_test {

using namespace tarvek::michelson;
namespace ty = typed;

TEST(SomeContractText, WrapsTheContractAndStorageForms) {
  auto c = runtime::someContractFromText({}, "parameter unit; storage nat; code { CDR ; NIL operation ; PAIR }");
  ASSERT_TRUE(c);
  // Precedence 11 is that of a function argument in Haskell-style show, where a constructor with
  // arguments needs parentheses. Plain show leaves the outer pair out.
  std::string contract = tarvek::util::showPrec(11, ty::SomeContract{*c});
  std::string inner;
  ty::showsPrecTypedContract(inner, 11, **c);
  // An assertion that stops the test, since the later expectations are all built from this text.
  // The eleven characters take in the opening parenthesis, so inner already carries its own pair.
  ASSERT_EQ(inner.substr(0, 11), "(Contract {");
  EXPECT_EQ(tarvek::util::show(ty::SomeContract{*c}), "SomeContract " + inner);
  EXPECT_EQ(contract, "(SomeContract " + inner + ")");

  ty::ValueP storage = ty::VNat(tarvek::michelson::typed::Integer(7));
  ty::SomeContractAndStorage cs{(*c)->storageScope, (*c)->paramScope, *c, storage};
  // The storage is rendered as an argument too, so that its text can be placed after the contract
  // unchanged.
  std::string value = tarvek::util::showPrec(11, storage);
  EXPECT_EQ(tarvek::util::show(cs), "SomeContractAndStorage " + inner + " " + value);
  EXPECT_EQ(tarvek::util::showPrec(11, cs), "(SomeContractAndStorage " + inner + " " + value + ")");
  std::vector<ty::SomeContract> two{ty::SomeContract{*c}, ty::SomeContract{*c}};
  std::string list;
  // List elements are separated by a comma without a space and get no parentheses around
  // SomeContract.
  tarvek::util::showList(list, two);
  EXPECT_EQ(list, "[SomeContract " + inner + ",SomeContract " + inner + "]");
}

TEST(ConstrainedValueText, ReadableUntypedForm) {
  // The timestamp comes out as a quoted date string, not as a number of seconds.
  tarvek::util::Constrained<ty::ValueP> ts(ty::VTimestamp(*tarvek::tezos::timestampFromText("1970-01-01T00:00:00Z")));
  EXPECT_EQ(tarvek::util::printDocument(true, toDoc(tarvek::util::RenderContext{false}, ts)), "\"1970-01-01T00:00:00Z\"");
  tarvek::util::Constrained<ty::ValueP> some(ty::VOption(ty::TInt(), ty::VInt(-3)));
  EXPECT_EQ(tarvek::util::printDocument(true, toDoc(tarvek::util::RenderContext{true}, some)), "(Some -3)");
  EXPECT_TRUE(isPrintable(some));
}


// Each view gives back the record and the very value it was built with, never the fallback.
template <class Scope, class Build, class Match>
void expectViewRoundTrip(Build build, Match match, const char* name) {
  ty::ValueP v = ty::VOption(ty::TInt(), ty::VInt(-3));
  // The type given to the scope record must be the type of v, here an option of int, because the
  // wrapper joins the two.
  auto w = build(Scope{ty::TOption(ty::TInt())}, v);
  bool fellBack = false;
  // The match callback returns the type from the record together with the value, which lets both
  // be checked after the wrapper is opened. The fallback only sets a flag.
  auto got = match(
      w, [](const Scope& r, const ty::ValueP& x) { return std::make_pair(r.sing, x); },
      [&] { fellBack = true; });
  EXPECT_FALSE(fellBack) << name;
  EXPECT_EQ(got.first, ty::TOption(ty::TInt())) << name;
  EXPECT_EQ(got.second, v) << name;
  // The readable text is the same whichever scope record the wrapper holds.
  EXPECT_EQ(tarvek::util::printDocument(true, toDoc(tarvek::util::RenderContext{true}, w)), "(Some -3)") << name;
}

TEST(ConstrainedValueViews, BuildersAndMatchersKeepRecordAndValue) {
  // The builder is passed by name, but the matcher goes through a generic lambda, so the types of
  // the two callbacks are deduced where expectViewRoundTrip calls it.
  expectViewRoundTrip<ty::ConstantScope>(ty::someConstant, [](const auto& w, auto k, auto f) {
    return ty::matchSomeConstant(w, k, f);
  }, "constant");
  expectViewRoundTrip<ty::StorageScope>(ty::someStorage, [](const auto& w, auto k, auto f) {
    return ty::matchSomeStorage(w, k, f);
  }, "storage");
  expectViewRoundTrip<ty::PackedValScope>(ty::somePackedVal, [](const auto& w, auto k, auto f) {
    return ty::matchSomePackedVal(w, k, f);
  }, "packed");
  expectViewRoundTrip<ty::WellTyped>(ty::someValue, [](const auto& w, auto k, auto f) {
    return ty::matchSomeValue(w, k, f);
  }, "value");
  expectViewRoundTrip<ty::UnpackedValScope>(ty::someUnpackedVal, [](const auto& w, auto k, auto f) {
    return ty::matchSomeUnpackedVal(w, k, f);
  }, "unpacked");
}

}  // namespace typed_contract_show_test
}  // namespace
