// The transfer record: field replacement and the debug texts.
#include <gtest/gtest.h>

#include "tarvek/michelson/runtime/dummy.hpp"
#include "tarvek/michelson/runtime/genesis.hpp"
#include "tarvek/michelson/runtime/tx_data.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::runtime {
namespace {
namespace runtime_tx_data_test {

// The defaults are a nat parameter of 5, an empty entrypoint and an amount of zero, so each test
// states just the sender and, where it matters, the entrypoint.
TxData sample(tezos::KindedAddress sender, std::string ep = "") {
  return TxData{tezos::Address(sender), TxTypedParam{typed::ParameterScope{typed::TNat()}, typed::VNat(Integer(5))},
                untyped::UnsafeEpName(std::move(ep)), tezos::Mutez{0}};
}

TEST(RuntimeTxData, DebugText) {
  TxData d = sample(genesisAddress());
  std::string sender = util::show(tezos::Address(genesisAddress()));
  EXPECT_EQ(sender.rfind("Constrained (ImplicitAddress ", 0), 0u);
  // The value is an argument of TxTypedParam, so its expected text is taken at precedence 11.
  std::string value = util::showPrec(11, typed::VNat(Integer(5)));
  std::string body = "TxData {tdSenderAddress = " + sender + ", tdParameter = TxTypedParam " + value +
                     ", tdEntrypoint = UnsafeEpName {unEpName = \"\"}, tdAmount = UnsafeMutez {unMutez = 0}}";
  EXPECT_EQ(util::show(d), body);
  EXPECT_EQ(util::showPrec(10, d), body);
  // Record syntax doesn't spare the parentheses: as an argument, the whole record is wrapped.
  EXPECT_EQ(util::showPrec(11, d), "(" + body + ")");

  TxParam typed = d.tdParameter;
  EXPECT_EQ(util::showPrec(11, typed), "(TxTypedParam " + value + ")");
  // The evidence takes no part.
  TxParam other = TxTypedParam{typed::ParameterScope{typed::TInt()}, typed::VNat(Integer(5))};
  EXPECT_EQ(util::show(other), util::show(typed));
  // The untyped case has its own constructor name, which keeps it distinct from a typed value in
  // the debug text.
  TxParam untypedP = TxUntypedParam{untyped::ValueInt<untyped::ExpandedOp>(mpz_class(3))};
  EXPECT_EQ(util::show(untypedP), "TxUntypedParam " + util::showPrec(11, std::get<TxUntypedParam>(untypedP).value));

  for (const auto& a : {genesisAddress(), dummySelfAddress()})
    EXPECT_EQ(util::show(sample(a).tdSenderAddress).rfind("Constrained (", 0), 0u);
}

TEST(RuntimeTxData, Setters) {
  TxData d = sample(genesisAddress(), "go");
  // The setter returns a changed record. The other fields are compared with d to show that they
  // are carried over.
  TxData e = setTdAmount(d, tezos::Mutez{42});
  EXPECT_EQ(e.tdAmount, tezos::Mutez{42});
  EXPECT_EQ(e.tdEntrypoint, d.tdEntrypoint);
  EXPECT_EQ(e.tdSenderAddress, d.tdSenderAddress);
  // The setters are chained on e and not on d, so the 42 set earlier must survive two further
  // replacements.
  TxData f = setTdEntrypoint(setTdSenderAddress(e, tezos::Address(dummySelfAddress())), untyped::UnsafeEpName(""));
  EXPECT_EQ(f.tdSenderAddress.value, dummySelfAddress());
  EXPECT_EQ(f.tdAmount, tezos::Mutez{42});
  // Parameters are compared through their debug texts, which leave out the type evidence.
  EXPECT_EQ(util::show(setTdParameter(f, d.tdParameter).tdParameter), util::show(d.tdParameter));
}

}  // namespace runtime_tx_data_test
}  // namespace
}  // namespace tarvek::michelson::runtime
