// The executor's texts: debug texts of operations, errors, log, state and result; the message
// forms that no run reaches; the address map; the report's blocks.
#include <gtest/gtest.h>

#include "runtime_executor_test_util.hpp"
#include "tarvek/michelson/runtime/dummy.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::runtime {
namespace {

using namespace test;
namespace addr = tezos::address;

std::string showAt(int prec, const auto& x) {
  std::string s;
  showsPrec(s, prec, x);
  return s;
}
std::string kindedAt11(const KindedAddress& a) {
  std::string s;
  tezos::showsPrec(s, 11, a);
  return s;
}

const KindedAddress& alice() { return genesisAddresses()[0]; }

TEST(ExecutorText, OperationDebugText) {
  SetDelegateOperation sd{toL1Address(alice()), std::nullopt, GlobalCounter{5}};
  std::string rec = "SetDelegateOperation {sdoContract = Constrained " + kindedAt11(alice()) +
                    ", sdoDelegate = Nothing, sdoCounter = GlobalCounter {unGlobalCounter = 5}}";
  EXPECT_EQ(showAt(10, sd), rec);
  EXPECT_EQ(showAt(11, sd), "(" + rec + ")");
  ExecutorOp op = SetDelegateOp{sd};
  EXPECT_EQ(showAt(0, op), "SetDelegateOp (" + rec + ")");
  EXPECT_EQ(showAt(11, op), "(SetDelegateOp (" + rec + "))");
  ExecutorError replay = EEOperationReplay{op};
  EXPECT_EQ(showAt(0, replay), "EEOperationReplay (SetDelegateOp (" + rec + "))");

  TransferOperation t{Address(alice()), txData(alice(), unitParam(), Mutez{1}), GlobalCounter{18446744073709551615ull}};
  std::string ts = showAt(0, ExecutorOp(TransferOp{t}));
  EXPECT_EQ(ts.rfind("TransferOp (TransferOperation {toDestination = Constrained " + kindedAt11(alice()) + ", toTxData = TxData {", 0), 0u) << ts;
  std::string tail = ", toCounter = GlobalCounter {unGlobalCounter = 18446744073709551615}})";
  EXPECT_EQ(ts.substr(ts.size() - tail.size()), tail);
  std::vector<ExecutorOp> two{op, op};
  std::string list;
  util::showsAt(list, 0, two);
  EXPECT_EQ(list, "[" + showAt(0, op) + "," + showAt(0, op) + "]");
}

TEST(ExecutorText, OperationOneLineText) {
  std::string a = tezos::formatAddress(alice());
  SetDelegateOperation sd{toL1Address(alice()), std::nullopt, GlobalCounter{5}};
  EXPECT_EQ(buildExecutorOp(SetDelegateOp{sd}), "Set delegate of contract " + a + " to <nobody>");
  sd.sdoDelegate = genesisKeyHashes()[1];
  EXPECT_EQ(buildExecutorOp(SetDelegateOp{sd}),
            "Set delegate of contract " + a + " to " + tezos::crypto::formatHash(genesisKeyHashes()[1]));
  TransferOperation t{Address(dummySelfAddress()), txData(alice(), unitParam(), tezos::maxBoundMutez), GlobalCounter{1}};
  EXPECT_EQ(buildExecutorOp(TransferOp{t}), "Transfer 9223372036854775807 \xCE\xBC\xEA\x9C\xA9 tokens from " + a +
                                                 " to " + tezos::formatAddress(dummySelfAddress()));
  t.toCounter = GlobalCounter{2};
  EXPECT_EQ(buildExecutorOp(TransferOp{t}), buildExecutorOp(TransferOp{TransferOperation{t.toDestination, t.toTxData, GlobalCounter{1}}}));
  typed::Emit e{"", typed::notesWithoutAnns(typed::TNat()), typed::VNat(Integer(3)), GlobalCounter{0}};
  EXPECT_EQ(buildExecutorOp(EmitOp{EmitOperation{dummySelfAddress(), e}}),
            "Emit event  from contract " + tezos::formatAddress(dummySelfAddress()) + " with type nat and value 3");
  OriginationOperation o = originationOf("parameter unit; storage unit; code { CDR; NIL operation; PAIR }", "Unit", Mutez{0});
  EXPECT_EQ(buildExecutorOp(OriginateOp{o}), "Originate a contract with delegate <nobody> and balance = 0 \xCE\xBC\xEA\x9C\xA9");
  std::string od = showAt(0, ExecutorOp(OriginateOp{o}));
  EXPECT_NE(od.find("ooAlias = Nothing}"), std::string::npos) << od;
}

TEST(ExecutorText, ErrorDebugText) {
  const KindedAddress& c = dummySelfAddress();
  EXPECT_EQ(showAt(0, ExecutorError(EEGlobalEmitOp{})), "EEGlobalEmitOp");
  EXPECT_EQ(showAt(11, ExecutorError(EEGlobalEmitOp{})), "EEGlobalEmitOp");
  std::string unknown = "EEUnknownContract (Constrained " + kindedAt11(c) + ")";
  EXPECT_EQ(showAt(10, ExecutorError(EEUnknownContract{Address(c)})), unknown);
  EXPECT_EQ(showAt(11, ExecutorError(EEUnknownContract{Address(c)})), "(" + unknown + ")");
  EXPECT_EQ(showAt(0, ExecutorError(EENotEnoughFunds{Address(c), Mutez{0}})),
            "EENotEnoughFunds (Constrained " + kindedAt11(c) + ") (UnsafeMutez {unMutez = 0})");
  EXPECT_EQ(showAt(0, ExecutorError(EEUnknownEntrypoint{untyped::EpName{""}})),
            "EEUnknownEntrypoint (UnsafeEpName {unEpName = \"\"})");
  EXPECT_EQ(showAt(0, ExecutorError(EEAmbiguousAlias{"a\"b\n", alice(), c})),
            "EEAmbiguousAlias \"a\\\"b\\n\" " + kindedAt11(alice()) + " " + kindedAt11(c));
  EXPECT_EQ(showAt(0, ExecutorError(EEUnknownAddressAlias{addr::ImplicitAlias("x")})),
            "EEUnknownAddressAlias (Constrained (ImplicitAlias \"x\"))");
  EXPECT_EQ(showAt(0, ExecutorError(EEUnknownL1AddressAlias{"x"})), "EEUnknownL1AddressAlias \"x\"");
}

TEST(ExecutorText, MessagesNoRunReachesAndTheGenericForm) {
  const KindedAddress& c = dummySelfAddress();
  EXPECT_EQ(buildExecutorError(EEGlobalOperationSourceNotImplicit{Address(c)}),
            "Attempted to initiate global operation from a non-implicit address " + tezos::formatAddress(c));
  EXPECT_EQ(buildExecutorError(EEUnknownAddressAlias{addr::ContractAlias("x")}),
            "The alias 'x' is not associated to a contract address");
  EXPECT_EQ(buildExecutorError(EEUnknownEntrypoint{untyped::EpName{""}}),
            "The contract does not contain entrypoint '<default>'");
  EXPECT_EQ(buildExecutorError(EENotEnoughFunds{Address(c), Mutez{0}}),
            "The sender (" + tezos::formatAddress(c) + ") doesn't have enough funds (has only 0 \xCE\xBC\xEA\x9C\xA9)");
  // The caller's renderer reaches the address fields of the parameter type only.
  AddressRenderer star = [](std::string& out, const Address&) { out += "*"; };
  EXPECT_EQ(buildExecutorErrorWith(star, EEUnknownSender{Address(c)}), "The sender address is unknown *");
  EXPECT_EQ(buildExecutorErrorWith(star, EEGlobalOperationSourceNotImplicit{Address(c)}),
            buildExecutorError(EEGlobalOperationSourceNotImplicit{Address(c)}));
  EXPECT_EQ(buildExecutorErrorWith(star, EEAmbiguousAlias{"x", alice(), c}),
            buildExecutorError(EEAmbiguousAlias{"x", alice(), c}));
  // The exception's display text is the message.
  try {
    throwExecutorError(EEGlobalEmitOp{});
  } catch (...) {
    auto e = fromExceptionExecutorError(std::current_exception());
    ASSERT_TRUE(e);
    EXPECT_TRUE(std::holds_alternative<EEGlobalEmitOp>(*e));
  }
  EXPECT_FALSE(fromExceptionExecutorError(std::make_exception_ptr(std::runtime_error("x"))));
}

TEST(ExecutorText, AddressMapTouchesOnlyTheParameterFields) {
  const KindedAddress& c = dummySelfAddress();
  int calls = 0;
  auto f = [&](const Address&) {
    ++calls;
    return Address(alice());
  };
  ExecutorError m = mapExecutorErrorAddress(f, EENotEnoughFunds{Address(c), Mutez{4}});
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(std::get<EENotEnoughFunds>(m).address.value, alice());
  EXPECT_EQ(std::get<EENotEnoughFunds>(m).balance, Mutez{4});
  const std::vector<ExecutorError> untouched = {
      EEUnknownL1AddressAlias{"x"}, EEAmbiguousAlias{"x", alice(), c}, EEUnknownAddressAlias{addr::ImplicitAlias("x")},
      EEFailedToApplyUpdates{GStateAddressExists{c}}, EEUnknownEntrypoint{untyped::EpName{"e"}},
      EEGlobalOperationSourceNotImplicit{Address(c)}, EEGlobalEmitOp{}};
  for (const auto& e : untouched) {
    EXPECT_EQ(showAt(0, mapExecutorErrorAddress(f, e)), showAt(0, e));
    EXPECT_FALSE(executorErrorAddress(e));
  }
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(executorErrorAddress(replaceExecutorErrorAddress(Address(alice()), EEZeroTransaction{Address(c)}))->value, alice());
}

TEST(ExecutorText, ContractSpecificationMapsItsPayload) {
  int calls = 0;
  auto twice = [&](int x) {
    ++calls;
    return std::to_string(2 * x);
  };
  ContractSpecification<int> o = ContractSpecOrigination<int>{21};
  auto m = mapContractSpecification(twice, o);
  EXPECT_EQ(std::get<ContractSpecOrigination<std::string>>(m).value, "42");
  ContractSpecification<int> a = ContractSpecAddressOrAlias{addr::AddressAlias{addr::ContractAlias("c")}};
  auto n = mapContractSpecification(twice, a);
  EXPECT_EQ(std::get<addr::AddressAlias>(std::get<ContractSpecAddressOrAlias>(n).value).alias, addr::ContractAlias("c"));
  EXPECT_EQ(calls, 1);
}

TEST(ExecutorText, LogStateAndResult) {
  ExecutorLog empty;
  EXPECT_EQ(showAt(0, empty), "ExecutorLog {_elUpdates = [], _elInterpreterResults = []}");
  EXPECT_EQ(showAt(0, empty).size(), 57u);
  EXPECT_EQ(showAt(11, empty), "(" + showAt(0, empty) + ")");
  ExecutorLog a{{GSIncrementCounter{}}, {}}, b{{GSUpdateCounter{GlobalCounter{3}}}, {}};
  ExecutorLog ab = a + b;
  ASSERT_EQ(ab._elUpdates.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<GSIncrementCounter>(ab._elUpdates[0]));
  EXPECT_EQ(showAt(0, (a + b) + a), showAt(0, a + (b + a)));
  EXPECT_EQ(showAt(0, empty + a), showAt(0, a));
  EXPECT_EQ(showAt(0, mconcatExecutorLog({})), showAt(0, empty));
  EXPECT_EQ(stimesExecutorLog(2, a)._elUpdates.size(), 2u);

  ExecutorState st = initExecutorState(initGState(), RemainingSteps{5});
  std::string s;
  EXPECT_THROW(showsPrec(s, 0, st), util::InternalError);
  st._esOperationHash = typed::delegationOperationHash(std::nullopt);
  std::string full = showAt(0, st);
  EXPECT_EQ(full.rfind("ExecutorState {_esGState = ", 0), 0u);
  EXPECT_NE(full.find(", _esRemainingSteps = RemainingSteps 5, _esSourceAddress = Nothing, _esLog = ExecutorLog {"),
            std::string::npos);
  std::string tail = ", _esPrevCounters = fromList []}";
  EXPECT_EQ(full.substr(full.size() - tail.size()), tail);

  ExecutorRes r = executorResOf(st);
  std::string rs = showAt(11, r);
  EXPECT_EQ(rs.rfind("(ExecutorRes {_erGState = ", 0), 0u);
  EXPECT_NE(rs.find("_erUpdates = [], _erInterpretResults = [], _erRemainingSteps = RemainingSteps 5})"), std::string::npos);
}

TEST(ExecutorText, ReportBlocks) {
  EXPECT_EQ(formatNamedBlock("Updates", "- one\n"), "Updates: - one\n");
  EXPECT_EQ(formatNamedBlock("Updates", "- one\n- two\n"), "Updates:\n  - one\n  - two\n");
  EXPECT_EQ(formatBulletList("-", {"a\nb", "c"}), "- a\n  b\n- c\n");
  EXPECT_EQ(formatNamedBlock("H", formatBulletList("-", {"a\nb"})), "H:\n  - a\n    b\n");
  ExecutorRes none{initGState(), {GSIncrementCounter{}}, {}, RemainingSteps{0}};
  EXPECT_EQ(runReportText(false, none), "");
  EXPECT_EQ(runReportText(true, none), "Updates: - " + buildGStateUpdate(GSIncrementCounter{}) + "\n\nRemaining gas: 0.\n");
  ExecutorRes noUpdates{initGState(), {}, {}, RemainingSteps{7}};
  EXPECT_EQ(runReportText(true, noUpdates), "");
  // A result that is not the pair of a contract call is shown whole.
  ExecutorRes view{initGState(), {}, {{Address(alice()), SomeInterpretResult{{typed::VInt(Integer(4)), defaultInterpreterState(), TarvekLogs{{"l1", "l\n2"}}}}}}, RemainingSteps{7}};
  EXPECT_EQ(runReportText(false, view), "Executed contract " + tezos::formatAddress(alice()) +
                                            "\nIt returned: 4.\nAnd produced logs:\nl1\nl\n2\n\n");
}

}  // namespace
}  // namespace tarvek::michelson::runtime
