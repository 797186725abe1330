// The executor's texts: debug texts of operations, errors, log, state and result; the message
// forms that no run reaches; the address map; the report's blocks.
#include <gtest/gtest.h>

#include "runtime_executor_test_util.hpp"
#include "tarvek/michelson/runtime/dummy.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::runtime {
namespace {
namespace runtime_executor_text_test {

using namespace test;
namespace addr = tezos::address;

// The precedence follows Haskell's showsPrec: an applied constructor or a record is wrapped in
// parentheses from 11 upwards and left bare up to 10. Tests pass 0 for a top-level value and 11
// for a value in argument position.
std::string showAt(int prec, const auto& x) {
  std::string s;
  showsPrec(s, prec, x);
  return s;
}
// Gives an address as it appears as the argument of another constructor such as Constrained, hence
// the 11. The expected texts below are put together from it, so they hold whatever the genesis
// addresses are.
std::string kindedAt11(const KindedAddress& a) {
  std::string s;
  tezos::showsPrec(s, 11, a);
  return s;
}

const KindedAddress& alice() { return genesisAddresses()[0]; }

TEST(ExecutorText, OperationDebugText) {
  SetDelegateOperation sd{toL1Address(alice()), std::nullopt, GlobalCounter{5}};
  // The counter is itself a record, yet it stands without parentheses because a record field is
  // shown at precedence 0.
  std::string rec = "SetDelegateOperation {sdoContract = Constrained " + kindedAt11(alice()) +
                    ", sdoDelegate = Nothing, sdoCounter = GlobalCounter {unGlobalCounter = 5}}";
  EXPECT_EQ(showAt(10, sd), rec);
  // 10 and 11 are the two sides of the threshold, so this pair pins exactly where parentheses
  // begin.
  EXPECT_EQ(showAt(11, sd), "(" + rec + ")");
  ExecutorOp op = SetDelegateOp{sd};
  // The inner record is wrapped even though the outer precedence is 0, since it is the argument of
  // SetDelegateOp. At 11 a second pair goes round the whole.
  EXPECT_EQ(showAt(0, op), "SetDelegateOp (" + rec + ")");
  EXPECT_EQ(showAt(11, op), "(SetDelegateOp (" + rec + "))");
  ExecutorError replay = EEOperationReplay{op};
  EXPECT_EQ(showAt(0, replay), "EEOperationReplay (SetDelegateOp (" + rec + "))");

  // The counter is 2^64 - 1, the largest 64-bit unsigned value. Printing it through a signed type
  // would give -1 instead of the 20 digits expected in the tail.
  TransferOperation t{Address(alice()), txData(alice(), unitParam(), Mutez{1}), GlobalCounter{18446744073709551615ull}};
  std::string ts = showAt(0, ExecutorOp(TransferOp{t}));
  // Searching backwards from position 0 can match just at the start, so a result of 0 means
  // "begins with". The start and the end are compared and the transfer data between them is left
  // open.
  EXPECT_EQ(ts.rfind("TransferOp (TransferOperation {toDestination = Constrained " + kindedAt11(alice()) + ", toTxData = TxData {", 0), 0u) << ts;
  std::string tail = ", toCounter = GlobalCounter {unGlobalCounter = 18446744073709551615}})";
  EXPECT_EQ(ts.substr(ts.size() - tail.size()), tail);
  // List elements are shown at precedence 0 and joined by a comma without a blank, so neither
  // operation gets outer parentheses.
  std::vector<ExecutorOp> two{op, op};
  std::string list;
  util::showsAt(list, 0, two);
  EXPECT_EQ(list, "[" + showAt(0, op) + "," + showAt(0, op) + "]");
}

TEST(ExecutorText, OperationOneLineText) {
  std::string a = tezos::formatAddress(alice());
  SetDelegateOperation sd{toL1Address(alice()), std::nullopt, GlobalCounter{5}};
  EXPECT_EQ(buildExecutorOp(SetDelegateOp{sd}), "Set delegate of contract " + a + " to <nobody>");
  // The same operation with a delegate set: the key hash in its text form takes the place of
  // <nobody>.
  sd.sdoDelegate = genesisKeyHashes()[1];
  EXPECT_EQ(buildExecutorOp(SetDelegateOp{sd}),
            "Set delegate of contract " + a + " to " + tezos::crypto::formatHash(genesisKeyHashes()[1]));
  // The largest amount, 2^63 - 1, prints as plain digits followed by the UTF-8 bytes of the mutez
  // sign. The "from" address is the sender inside the transfer data, while the "to" address is the
  // operation's own destination.
  TransferOperation t{Address(dummySelfAddress()), txData(alice(), unitParam(), tezos::maxBoundMutez), GlobalCounter{1}};
  EXPECT_EQ(buildExecutorOp(TransferOp{t}), "Transfer 9223372036854775807 \xCE\xBC\xEA\x9C\xA9 tokens from " + a +
                                                 " to " + tezos::formatAddress(dummySelfAddress()));
  // The counter is not part of the one-line text: a transfer with counter 2 reads the same as one
  // with counter 1. The debug text does show it.
  t.toCounter = GlobalCounter{2};
  EXPECT_EQ(buildExecutorOp(TransferOp{t}), buildExecutorOp(TransferOp{TransferOperation{t.toDestination, t.toTxData, GlobalCounter{1}}}));
  // The event tag is empty, which leaves two blanks in a row between "event" and "from" in the
  // expected text.
  typed::Emit e{"", typed::notesWithoutAnns(typed::TNat()), typed::VNat(Integer(3)), GlobalCounter{0}};
  EXPECT_EQ(buildExecutorOp(EmitOp{EmitOperation{dummySelfAddress(), e}}),
            "Emit event  from contract " + tezos::formatAddress(dummySelfAddress()) + " with type nat and value 3");
  OriginationOperation o = originationOf("parameter unit; storage unit; code { CDR; NIL operation; PAIR }", "Unit", Mutez{0});
  EXPECT_EQ(buildExecutorOp(OriginateOp{o}), "Originate a contract with delegate <nobody> and balance = 0 \xCE\xBC\xEA\x9C\xA9");
  std::string od = showAt(0, ExecutorOp(OriginateOp{o}));
  // The closing brace in the searched text also pins ooAlias as the last field of the record.
  EXPECT_NE(od.find("ooAlias = Nothing}"), std::string::npos) << od;
}

TEST(ExecutorText, ErrorDebugText) {
  const KindedAddress& c = dummySelfAddress();
  EXPECT_EQ(showAt(0, ExecutorError(EEGlobalEmitOp{})), "EEGlobalEmitOp");
  // A constructor without arguments has nothing to group, so it stays bare even at precedence 11.
  EXPECT_EQ(showAt(11, ExecutorError(EEGlobalEmitOp{})), "EEGlobalEmitOp");
  std::string unknown = "EEUnknownContract (Constrained " + kindedAt11(c) + ")";
  EXPECT_EQ(showAt(10, ExecutorError(EEUnknownContract{Address(c)})), unknown);
  EXPECT_EQ(showAt(11, ExecutorError(EEUnknownContract{Address(c)})), "(" + unknown + ")");
  // Each of the two arguments is shown at argument precedence and so gets its own parentheses,
  // including the record form of the zero balance.
  EXPECT_EQ(showAt(0, ExecutorError(EENotEnoughFunds{Address(c), Mutez{0}})),
            "EENotEnoughFunds (Constrained " + kindedAt11(c) + ") (UnsafeMutez {unMutez = 0})");
  EXPECT_EQ(showAt(0, ExecutorError(EEUnknownEntrypoint{untyped::EpName{""}})),
            "EEUnknownEntrypoint (UnsafeEpName {unEpName = \"\"})");
  // The alias is shown as a quoted literal with its quote and line feed escaped. Both addresses
  // appear without Constrained, unlike the address fields of the kinds above.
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
  // An empty entrypoint name is written as <default> in the message, while the debug text keeps it
  // as an empty string.
  EXPECT_EQ(buildExecutorError(EEUnknownEntrypoint{untyped::EpName{""}}),
            "The contract does not contain entrypoint '<default>'");
  EXPECT_EQ(buildExecutorError(EENotEnoughFunds{Address(c), Mutez{0}}),
            "The sender (" + tezos::formatAddress(c) + ") doesn't have enough funds (has only 0 \xCE\xBC\xEA\x9C\xA9)");
  // The caller's renderer reaches the address fields of the parameter type only.
  AddressRenderer star = [](std::string& out, const Address&) { out += "*"; };
  EXPECT_EQ(buildExecutorErrorWith(star, EEUnknownSender{Address(c)}), "The sender address is unknown *");
  // This kind does hold an address, but not in the parameter type, so the star renderer changes
  // nothing and the text equals the default one. The ambiguous alias below behaves the same way
  // with its two addresses.
  EXPECT_EQ(buildExecutorErrorWith(star, EEGlobalOperationSourceNotImplicit{Address(c)}),
            buildExecutorError(EEGlobalOperationSourceNotImplicit{Address(c)}));
  EXPECT_EQ(buildExecutorErrorWith(star, EEAmbiguousAlias{"x", alice(), c}),
            buildExecutorError(EEAmbiguousAlias{"x", alice(), c}));
  // The exception's display text is the message.
  try {
    throwExecutorError(EEGlobalEmitOp{});
  } catch (...) {
    // The error comes back out of the exception pointer with its kind intact, so a handler can
    // inspect the variant instead of the text.
    auto e = fromExceptionExecutorError(std::current_exception());
    ASSERT_TRUE(e);
    EXPECT_TRUE(std::holds_alternative<EEGlobalEmitOp>(*e));
  }
  // An exception of another type gives an empty result rather than an error of some default kind.
  EXPECT_FALSE(fromExceptionExecutorError(std::make_exception_ptr(std::runtime_error("x"))));
}

// Every kind's message, with the base58check renderer or a caller's one.
TEST(ExecutorText, MessagesOfEveryKind) {
  // Runs a table of errors through the message builder. Errors that wrap another failure get their
  // expected text from that failure's own formatter, so the table pins the wrapping and not the
  // wrapped wording.
  const KindedAddress& c = dummySelfAddress();
  const std::string ct = tezos::formatAddress(c), at = tezos::formatAddress(alice());
  const std::string mu = " \xCE\xBC\xEA\x9C\xA9";
  // Writes nothing at all, which shows that the blank before the address belongs to the message
  // and not to the renderer.
  AddressRenderer empty = [](std::string&, const Address&) {};
  AddressRenderer star = [](std::string& out, const Address&) { out += "*"; };
  // Checking a string literal against int yields a genuine type check error, which the view
  // argument and ill-typed parameter cases below reuse.
  auto tc = type_check::typeCheckValue(typed::TInt(), untypedValue("\"x\""), type_check::defaultTypeCheckOptions);
  ASSERT_FALSE(tc);
  const std::string tcText = type_check::buildTcError(tc.error());
  const std::string intVsNat = "Expected: int\nActual:   nat";
  InterpretErrorNoExt atStart{TarvekLogs{{"log"}}, {MichelsonGasExhaustion{}, ErrorSrcPos{SrcPos(0, 0)}}};
  TransferOperation tr{Address(c), txData(alice(), unitParam(), Mutez{2}), GlobalCounter{3}};
  // The renderer is held by pointer, so the renderers declared above must outlive the table.
  struct Case {
    const char* name;
    ExecutorError error;
    const AddressRenderer* renderer;  // null: base58check text
    std::string message;
  };
  // Later lines of an alias are indented by 11 blanks, the length of "The alias '", so they line
  // up under its first character; empty lines get no blanks. In the closing "Use ..." sentence the
  // indent is a single blank. For "a\n\nb\n" this gives a, an empty line, an indented b, and then
  // the closing quote at the start of a line.
  const std::vector<Case> cases = {
      {"empty address keeps the trailing blank", EEUnknownContract{Address(c)}, &empty, "The contract is not originated "},
      {"interpreter failure at the start, logs unseen", EEInterpreterFailed{Address(c), atStart}, &star,
       "Michelson interpreter failed for contract *: Gas limit exceeded on contract execution at Error occurred on "
       "line 1 char 1.\n"},
      {"missing view", EEViewLookupError{Address(c), ViewNotFound{ViewName{"v"}}}, nullptr,
       "View lookup for contract " + ct + " failed: View 'v' not found\n"},
      {"view argument", EEViewArgTcError{Address(c), tc.error()}, &star,
       formatNamedBlock("Typechecking view argument for contract * failed", tcText)},
      {"implicit alias", EEUnknownAddressAlias{addr::ImplicitAlias("a")}, nullptr,
       "The alias 'a' is not associated to a implicit address"},
      {"two-line alias", EEUnknownAddressAlias{addr::ContractAlias("a\nb")}, nullptr,
       "The alias 'a\n           b' is not associated to a contract address"},
      {"two-line L1 alias", EEUnknownL1AddressAlias{"a\nb"}, nullptr,
       "The alias 'a\n           b' is not associated with any address"},
      {"empty lines stay empty", EEUnknownL1AddressAlias{"a\n\nb\n"}, nullptr,
       "The alias 'a\n\n           b\n' is not associated with any address"},
      {"ambiguous empty alias", EEAmbiguousAlias{"", alice(), c}, &star,
       "The alias '' is assigned to both:\n  * a contract address: " + ct + "\n  * and an implicit address: " + at +
           "\nUse 'contract:' or 'implicit:' to disambiguate."},
      {"ambiguous two-line alias", EEAmbiguousAlias{"a\nb", alice(), c}, nullptr,
       "The alias 'a\n           b' is assigned to both:\n  * a contract address: " + ct +
           "\n  * and an implicit address: " + at + "\nUse 'contract:a\n b' or 'implicit:a\n b' to disambiguate."},
      {"manager", EEUnknownManager{Address(c)}, &star, "The manager address is unknown *"},
      {"a million mutez", EENotEnoughFunds{Address(c), Mutez{1000000}}, &star,
       "The sender (*) doesn't have enough funds (has only 1000000" + mu + ")"},
      {"empty implicit", EEEmptyImplicitContract{Address(c)}, &star, "Empty implicit contract (*)"},
      {"zero transaction", EEZeroTransaction{Address(c)}, &star,
       "Transaction of 0\xEA\x9C\xA9 towards a key address * which has no code is prohibited"},
      {"update with a final line feed", EEFailedToApplyUpdates{GStateNoBLSDelegate{c, genesisKeyHashes()[0]}}, nullptr,
       "Failed to update GState: " + buildGStateUpdateError(GStateNoBLSDelegate{c, genesisKeyHashes()[0]})},
      {"ill-typed, address unseen", EEIllTypedParameter{Address(c), tc.error()}, &star,
       "The contract parameter is ill-typed: " + tcText},
      {"mismatch, address unseen", EEUnexpectedParameterType{Address(c), {typed::TInt(), typed::TNat()}}, &star,
       "The contract parameter is well-typed, but did not match the contract's entrypoint's type.\n" + intVsNat},
      {"amount before address", EETransactionFromContract{Address(c), Mutez{0}}, &star,
       "Global transaction of funds (0" + mu + ") from an originated contract (*) is prohibited."},
      {"wrong parameter", EEWrongParameterType{Address(c)}, &star, "Bad contract parameter for: *"},
      {"replay, renderer unused", EEOperationReplay{TransferOp{tr}}, &star,
       "Operation replay attempt:\n  Transfer 2" + mu + " tokens from " + at + " to " + ct + "\n"},
      {"emit", EEGlobalEmitOp{}, &star, "Attempted to run emit event as a global operation, this should be impossible."},
  };
  for (const auto& k : cases) {
    // A null renderer goes through the plain function, so the table exercises both entry points.
    std::string m = k.renderer ? buildExecutorErrorWith(*k.renderer, k.error) : buildExecutorError(k.error);
    EXPECT_EQ(m, k.message) << k.name;
    // The exception has no renderer, so its text is compared with the base58check message even in
    // the star cases. The comparison is by content, because the right-hand side is a std::string.
    EXPECT_EQ(ExecutorException(k.error).what(), buildExecutorError(k.error)) << k.name;
  }
  // All 77 characters are ASCII, so the byte count equals the visible length and rules out a
  // trailing line feed.
  EXPECT_EQ(buildExecutorError(EEGlobalEmitOp{}).size(), 77u);
  // The update error brings its own final line feed, which is why the "Failed to update GState"
  // case above ends in one without adding it.
  EXPECT_EQ(buildGStateUpdateError(GStateNoBLSDelegate{c, genesisKeyHashes()[0]}).back(), '\n');
  // Kinds that do not show their address never call the renderer.
  int calls = 0;
  // Both errors below hold an address in the parameter type, so a renderer call would have been
  // possible; a count of 0 proves it is skipped and not just that its output is dropped.
  AddressRenderer counting = [&](std::string&, const Address&) { ++calls; };
  buildExecutorErrorWith(counting, EEIllTypedParameter{Address(c), tc.error()});
  buildExecutorErrorWith(counting, EEUnexpectedParameterType{Address(c), {typed::TInt(), typed::TNat()}});
  EXPECT_EQ(calls, 0);
}

// The call counters matter as much as the results here: they show that a callback is left alone
// when an error has no address of the parameter type.
TEST(ExecutorText, AddressMapTouchesOnlyTheParameterFields) {
  const KindedAddress& c = dummySelfAddress();
  int calls = 0;
  auto f = [&](const Address&) {
    ++calls;
    return Address(alice());
  };
  // One address field means exactly one call, and the balance next to it must come through
  // unchanged.
  ExecutorError m = mapExecutorErrorAddress(f, EENotEnoughFunds{Address(c), Mutez{4}});
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(std::get<EENotEnoughFunds>(m).address.value, alice());
  EXPECT_EQ(std::get<EENotEnoughFunds>(m).balance, Mutez{4});
  // Several of these do contain addresses: the ambiguous alias, the failed update and the
  // non-implicit source. Their types are fixed, so mapping must pass them by like the kinds with
  // no address at all.
  const std::vector<ExecutorError> untouched = {
      EEUnknownL1AddressAlias{"x"}, EEAmbiguousAlias{"x", alice(), c}, EEUnknownAddressAlias{addr::ImplicitAlias("x")},
      EEFailedToApplyUpdates{GStateAddressExists{c}}, EEUnknownEntrypoint{untyped::EpName{"e"}},
      EEGlobalOperationSourceNotImplicit{Address(c)}, EEGlobalEmitOp{}};
  for (const auto& e : untouched) {
    // Debug texts stand in for equality, since they show the fields that a wrong mapping would
    // alter.
    EXPECT_EQ(showAt(0, mapExecutorErrorAddress(f, e)), showAt(0, e));
    EXPECT_FALSE(executorErrorAddress(e));
  }
  // Still 1 from the mapping of EENotEnoughFunds, so the whole loop added no call.
  EXPECT_EQ(calls, 1);
  // Replacing and then reading the address back shows that both functions work on the same field.
  EXPECT_EQ(executorErrorAddress(replaceExecutorErrorAddress(Address(alice()), EEZeroTransaction{Address(c)}))->value, alice());

  // Traversal in a failing effect: g's failure is the result; without an address g is not called.
  int visits = 0;
  auto toAlice = [&](const Address&) -> util::Expected<Address, std::string> {
    ++visits;
    return Address(alice());
  };
  // Fails with the text of the address it was given, so the error also proves which address was
  // passed in.
  auto refuse = [&](const Address& a) -> util::Expected<Address, std::string> {
    ++visits;
    return util::makeUnexpected(tezos::formatAddress(a.value));
  };
  auto moved = traverseExecutorErrorAddress(toAlice, EETransactionFromContract{Address(c), Mutez{9}});
  ASSERT_TRUE(moved);
  EXPECT_EQ(std::get<EETransactionFromContract>(*moved).address.value, alice());
  EXPECT_EQ(std::get<EETransactionFromContract>(*moved).amount, Mutez{9});
  auto refused = traverseExecutorErrorAddress(refuse, EEWrongParameterType{Address(c)});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), tezos::formatAddress(c));
  // One visit by toAlice and one by refuse.
  EXPECT_EQ(visits, 2);
  for (const auto& e : untouched) {
    // refuse fails whenever it is called, so success here already means it was not reached; the
    // unchanged count after the loop confirms it.
    auto same = traverseExecutorErrorAddress(refuse, e);
    ASSERT_TRUE(same);
    EXPECT_EQ(showAt(0, *same), showAt(0, e));
  }
  EXPECT_EQ(visits, 2);
}

TEST(ExecutorText, CalledContractMapsItsPayload) {
  int calls = 0;
  // Changes the payload type from int to string, so the mapped variant has a different type from
  // its source. For 21 it gives "42".
  auto twice = [&](int x) {
    ++calls;
    return std::to_string(2 * x);
  };
  CalledContract<int> o = CalledContractOrigination<int>{21};
  auto m = mapCalledContract(twice, o);
  EXPECT_EQ(std::get<CalledContractOrigination<std::string>>(m).value, "42");
  CalledContract<int> a = CalledContractAddressOrAlias{addr::AddressAlias{addr::ContractAlias("c")}};
  // An address or alias has no payload: the alternative is carried over into the string variant
  // and the callback is not run, leaving the count at 1.
  auto n = mapCalledContract(twice, a);
  EXPECT_EQ(std::get<addr::AddressAlias>(std::get<CalledContractAddressOrAlias>(n).value).alias, addr::ContractAlias("c"));
  EXPECT_EQ(calls, 1);

  // The failing counterpart of the mapping: 8 gives "4", while 21 gives the error "odd 21". Both
  // runs add to the shared counter, which goes from 1 to 3.
  auto half = [&](int x) -> util::Expected<std::string, std::string> {
    ++calls;
    if (x % 2) return util::makeUnexpected("odd " + std::to_string(x));
    return std::to_string(x / 2);
  };
  auto h = traverseCalledContract(half, CalledContract<int>{CalledContractOrigination<int>{8}});
  ASSERT_TRUE(h);
  EXPECT_EQ(std::get<CalledContractOrigination<std::string>>(*h).value, "4");
  auto odd = traverseCalledContract(half, o);
  ASSERT_FALSE(odd);
  EXPECT_EQ(odd.error(), "odd 21");
  EXPECT_EQ(calls, 3);
  // The callback could fail, but with no payload it is not called, so the traversal succeeds and
  // the count stays at 3.
  auto kept = traverseCalledContract(half, a);
  ASSERT_TRUE(kept);
  EXPECT_EQ(std::get<addr::AddressAlias>(std::get<CalledContractAddressOrAlias>(*kept).value).alias, addr::ContractAlias("c"));
  EXPECT_EQ(calls, 3);
}

TEST(ExecutorText, LogStateAndResult) {
  ExecutorLog empty;
  EXPECT_EQ(showAt(0, empty), "ExecutorLog {_elUpdates = [], _elInterpreterResults = []}");
  EXPECT_EQ(showAt(0, empty).size(), 57u);
  EXPECT_EQ(showAt(11, empty), "(" + showAt(0, empty) + ")");
  // The two logs hold different kinds of update so that the order after joining can be told apart.
  ExecutorLog a{{GSIncrementCounter{}}, {}}, b{{GSUpdateCounter{GlobalCounter{3}}}, {}};
  ExecutorLog ab = a + b;
  ASSERT_EQ(ab._elUpdates.size(), 2u);
  // The left operand's updates come first, which keeps joined logs in the order of execution.
  EXPECT_TRUE(std::holds_alternative<GSIncrementCounter>(ab._elUpdates[0]));
  // Grouping must not matter: both sides hold increment, update, increment. The checks below add
  // that an empty log changes nothing when joined on the left, that joining no logs gives the
  // empty log, and that repeating a log twice doubles its one update.
  EXPECT_EQ(showAt(0, (a + b) + a), showAt(0, a + (b + a)));
  EXPECT_EQ(showAt(0, empty + a), showAt(0, a));
  EXPECT_EQ(showAt(0, mconcatExecutorLog({})), showAt(0, empty));
  EXPECT_EQ(stimesExecutorLog(2, a)._elUpdates.size(), 2u);

  ExecutorState st = initExecutorState(initGState(), RemainingSteps{5});
  std::string s;
  // A freshly initialised state cannot be shown until its operation hash is set, so this check has
  // to come before the assignment below.
  EXPECT_THROW(showsPrec(s, 0, st), util::InternalError);
  st._esOperationHash = typed::delegationOperationHash(std::nullopt);
  std::string full = showAt(0, st);
  // Start, middle and end are checked separately, which avoids spelling out the text of the whole
  // genesis state.
  EXPECT_EQ(full.rfind("ExecutorState {_esGState = ", 0), 0u);
  EXPECT_NE(full.find(", _esRemainingSteps = RemainingSteps 5, _esSourceAddress = Nothing, _esLog = ExecutorLog {"),
            std::string::npos);
  std::string tail = ", _esPrevCounters = fromList []}";
  EXPECT_EQ(full.substr(full.size() - tail.size()), tail);

  // The result is taken from the state after the hash was set; the 5 remaining steps carry over,
  // and its record follows the same parenthesis rule at 11.
  ExecutorRes r = executorResOf(st);
  std::string rs = showAt(11, r);
  EXPECT_EQ(rs.rfind("(ExecutorRes {_erGState = ", 0), 0u);
  EXPECT_NE(rs.find("_erUpdates = [], _erInterpretResults = [], _erRemainingSteps = RemainingSteps 5})"), std::string::npos);
}

TEST(ExecutorText, ReportBlocks) {
  // A value of one line stays beside its label; with two or more lines it moves below and each
  // line is indented by two blanks.
  EXPECT_EQ(formatNamedBlock("Updates", "- one\n"), "Updates: - one\n");
  EXPECT_EQ(formatNamedBlock("Updates", "- one\n- two\n"), "Updates:\n  - one\n  - two\n");
  // A final line feed ends a line and does not start another, so "x" and "x\n" give the same
  // block. An empty value has no line and leaves the label alone, whereas "\n" is one empty line
  // and keeps the blank after the colon. Inside a longer value an empty line does get the two
  // blanks, unlike in the alias messages, and a carriage return stays part of its line.
  const std::vector<std::pair<std::string, std::string>> blocks = {
      {"", "L:\n"},
      {"\n", "L: \n"},
      {"x", "L: x\n"},
      {"x\n", "L: x\n"},
      {"a\nb\nc", "L:\n  a\n  b\n  c\n"},
      {"a\n\nb\n", "L:\n  a\n  \n  b\n"},
      {"a\r\nb", "L:\n  a\r\n  b\n"},
  };
  for (const auto& [value, block] : blocks) EXPECT_EQ(formatNamedBlock("L", value), block) << value;
  // Later lines of an item are indented by two blanks, the width of "- ", so they align with the
  // item's text.
  EXPECT_EQ(formatBulletList("-", {"a\nb", "c"}), "- a\n  b\n- c\n");
  // Indents add up when blocks are nested: two from the block and two from the bullet put b behind
  // four blanks.
  EXPECT_EQ(formatNamedBlock("H", formatBulletList("-", {"a\nb"})), "H:\n  - a\n    b\n");
  ExecutorRes none{initGState(), {GSIncrementCounter{}}, {}, RemainingSteps{0}};
  // The same result gives an empty report or the updates and the remaining gas, depending on the
  // flag alone.
  EXPECT_EQ(runReportText(false, none), "");
  EXPECT_EQ(runReportText(true, none), "Updates: - " + buildGStateUpdate(GSIncrementCounter{}) + "\n\nRemaining gas: 0.\n");
  ExecutorRes noUpdates{initGState(), {}, {}, RemainingSteps{7}};
  // With no updates and no interpreter results nothing is printed even with the flag set, so the 7
  // remaining steps go unreported.
  EXPECT_EQ(runReportText(true, noUpdates), "");
  // A result that is not the pair of a contract call is shown whole.
  ExecutorRes view{initGState(), {}, {{Address(alice()), SomeInterpretResult{{typed::VInt(Integer(4)), defaultInterpreterState(), TarvekLogs{{"l1", "l\n2"}}}}}}, RemainingSteps{7}};
  // Interpreter results are reported even with the flag false. Each log entry starts on a line of
  // its own, and the line feed inside "l\n2" is kept without any indent; an empty line closes the
  // block.
  EXPECT_EQ(runReportText(false, view), "Executed contract " + tezos::formatAddress(alice()) +
                                            "\nIt returned: 4.\nAnd produced logs:\nl1\nl\n2\n\n");
}

}  // namespace runtime_executor_text_test
}  // namespace
}  // namespace tarvek::michelson::runtime
