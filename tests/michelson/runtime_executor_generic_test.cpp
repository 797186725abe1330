// The executor's types taken as containers of their one element (the error's address, the called
// contract's origination, the origination data's contract), the error over other address types,
// the records' lenses and their field-by-field views.
#include <gtest/gtest.h>

#include "runtime_executor_test_util.hpp"
#include "tarvek/michelson/interpret/run_result.hpp"
#include "tarvek/michelson/runtime/dummy.hpp"
#include "tarvek/michelson/runtime/executor_error_text.hpp"
#include "tarvek/util/element_view.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::runtime {
namespace {
namespace runtime_executor_generic_test {

using namespace test;
namespace addr = tezos::address;
namespace el = util::element;

// Returns the text util::showsAt appends for x at precedence prec. The precedence decides the
// brackets: at 11, the level of a constructor's argument, a constructor with fields is wrapped in
// parentheses, while at 0 it stands bare. The tests also use this text to compare errors, logs and
// states as whole values.
std::string showAt(int prec, const auto& x) {
  std::string s;
  util::showsAt(s, prec, x);
  return s;
}
// Stands for the other address in these tests, the one that is not an element of the errors. It
// has to differ from contract(), since the element checks expect one to be found and the other
// not.
const KindedAddress& alice() { return genesisAddresses()[0]; }
const KindedAddress& contract() { return dummySelfAddress(); }

// The message of the InternalError that f raises, or "" when it returns.
template <class F>
std::string failure(F&& f) {
  // Catches InternalError alone, so an exception of another type leaves the helper and fails the
  // running test. The message is returned as text so that a caller can compare it with the exact
  // wording it expects.
  try {
    f();
  } catch (const util::InternalError& e) {
    return e.what();
  }
  return "";
}

// Pairs an error with the hand-written answer to whether its kind has an address element. The
// tests compare the generic functions against this flag instead of deriving the answer from the
// error itself.
struct ErrorCase {
  ExecutorError error;
  bool holdsAddress;
};

// One error of every kind; the addressed ones name the contract.
std::vector<ErrorCase> everyKind() {
  // The list follows the order of the alternatives in the variant, because the tests compare each
  // error's index() with its position and pick single cases by number, such as 9 for
  // EENotEnoughFunds.
  const Address c(contract());
  // Checks a string against int, which must fail, to get a genuine type checker error. Four of the
  // kinds below carry it, so the failure is confirmed before tc.error() is read.
  auto tc = type_check::typeCheckValue(typed::TInt(), untypedValue("\"x\""), type_check::defaultTypeCheckOptions);
  EXPECT_FALSE(tc);
  InterpretErrorNoExt failed{TarvekLogs{{"log"}}, {MichelsonGasExhaustion{}, ErrorSrcPos{SrcPos(0, 0)}}};
  TransferOperation tr{c, txData(alice(), unitParam(), Mutez{2}), GlobalCounter{3}};
  // A false flag does not mean that the error contains no address. EEAmbiguousAlias holds two,
  // EEGlobalOperationSourceNotImplicit one, and the replayed transfer has its destination and
  // sender inside the operation. They are fixed parts of those kinds, so folds and maps must pass
  // them by.
  return {
      {EEUnknownContract{c}, true},
      {EEInterpreterFailed{c, failed}, true},
      {EEViewLookupError{c, ViewNotFound{ViewName{"v"}}}, true},
      {EEViewArgTcError{c, tc.error()}, true},
      {EEUnknownAddressAlias{addr::ImplicitAlias("x")}, false},
      {EEUnknownL1AddressAlias{"x"}, false},
      {EEAmbiguousAlias{"x", alice(), contract()}, false},
      {EEUnknownSender{c}, true},
      {EEUnknownManager{c}, true},
      {EENotEnoughFunds{c, Mutez{4}}, true},
      {EEEmptyImplicitContract{c}, true},
      {EEZeroTransaction{c}, true},
      {EEFailedToApplyUpdates{GStateAddressExists{contract()}}, false},
      {EEIllTypedParameter{c, tc.error()}, true},
      {EEDeprecatedType{tc.error()}, false},
      {EEUnexpectedParameterType{c, {typed::TInt(), typed::TNat()}}, true},
      {EEUnknownEntrypoint{untyped::EpName{"e"}}, false},
      {EETransactionFromContract{c, Mutez{9}}, true},
      {EEWrongParameterType{c}, true},
      {EEOperationReplay{TransferOp{tr}}, false},
      {EEGlobalOperationSourceNotImplicit{c}, false},
      {EEGlobalEmitOp{}, false},
  };
}

// Runs each container function over all the kinds and expects either the one address c or the
// behaviour of an empty container. A new kind needs an entry in everyKind, and the totals 22 and
// 13 here have to follow.
TEST(ExecutorGeneric, ErrorHoldsTheAddressOfThirteenKindsOnly) {
  const auto cases = everyKind();
  ASSERT_EQ(cases.size(), 22u);
  const Address c(contract()), a(alice());
  // Puts the address in front of the accumulator, while the foldl function below puts it behind.
  // Starting from "|", the right fold gives the address and then the bar, the left fold the bar
  // and then the address, so swapped arguments would show.
  auto text = [](const Address& x, std::string z) { return tezos::formatAddress(x) + z; };
  int addressed = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& [e, holds] = cases[i];
    SCOPED_TRACE(i);
    // Ties the position in everyKind to the variant's index. Without it a kind could be listed
    // twice and another be left out while the size stayed 22.
    EXPECT_EQ(e.index(), i);
    addressed += holds;
    EXPECT_EQ(el::null(e), !holds);
    EXPECT_EQ(el::length(e), holds ? 1u : 0u);
    EXPECT_EQ(el::toList(e), holds ? std::vector<Address>{c} : std::vector<Address>{});
    EXPECT_EQ(el::elem(c, e), holds);
    // The address a is absent from every kind's element, even from EEAmbiguousAlias, which stores
    // that same address in a field that does not count as one.
    EXPECT_FALSE(el::elem(a, e));
    const std::string ct = tezos::formatAddress(contract());
    EXPECT_EQ(el::foldr(text, std::string("|"), e), holds ? ct + "|" : "|");
    EXPECT_EQ(el::foldl([](std::string z, const Address& x) { return z + tezos::formatAddress(x); }, std::string("|"), e),
              holds ? "|" + ct : "|");
    EXPECT_EQ(el::foldMap([](const Address& x) { return tezos::formatAddress(x); }, e), holds ? ct : "");
    auto pick = [](const Address& x, const Address&) { return x; };
    // The reductions are kept as functions and not as results, since on an error without an
    // element each of them throws. The call then happens inside failure(), which turns the
    // exception into its message.
    const std::vector<std::pair<std::string, std::function<Address()>>> reductions = {
        {"foldr1: empty structure", [&] { return el::foldr1(pick, e); }},
        {"foldl1: empty structure", [&] { return el::foldl1(pick, e); }},
        {"maximum: empty structure", [&] { return el::maximum(e); }},
        {"minimum: empty structure", [&] { return el::minimum(e); }},
    };
    for (const auto& [message, reduce] : reductions) {
      if (holds)
        EXPECT_EQ(reduce(), c) << message;
      else
        EXPECT_EQ(failure(reduce), message);
    }
    // As numbers: the sum of nothing is 0, its product 1.
    auto five = mapElement([](const Address&) { return 5; }, e);
    // Every address was mapped to 5, so a kind with an element sums to 0 + 5 and multiplies to 1 *
    // 5, both 5. A kind without one shows the bare starting values, which differ between the two.
    EXPECT_EQ(el::sum(five), holds ? 5 : 0);
    EXPECT_EQ(el::product(five), holds ? 5 : 1);
    EXPECT_EQ(el::fold(mapElement([](const Address& x) { return tezos::formatAddress(x); }, e)), holds ? ct : "");

    // Map and replace touch the address alone, and call f at most once.
    int calls = 0;
    // Replaces the address by a and counts the calls. The result m is the reference for the next
    // checks: it must keep the alternative of e, and putting c back must give the text of e again.
    ExecutorError m = mapExecutorErrorAddress([&](const Address&) { ++calls; return a; }, e);
    EXPECT_EQ(calls, holds ? 1 : 0);
    EXPECT_EQ(m.index(), e.index());
    EXPECT_EQ(showAt(0, el::replace(c, m)), showAt(0, e));
    // Replacing by a constant has to agree with mapping by a function that ignores its argument
    // and returns that constant.
    EXPECT_EQ(showAt(0, replaceExecutorErrorAddress(a, e)), showAt(0, m));
    if (!holds) {
      EXPECT_EQ(showAt(0, m), showAt(0, e));
    }
    EXPECT_EQ(el::toList(m), holds ? std::vector<Address>{a} : std::vector<Address>{});
  }
  // Counts the flags themselves, so a wrong flag cannot pass unnoticed together with a matching
  // mistake in the container functions.
  EXPECT_EQ(addressed, 13);
}

// Changes the element type from Address to std::string, which produces a different variant type.
// The numbers 9, 17 and 1 are positions in everyKind, chosen because those kinds carry a second
// field that the map must leave alone.
TEST(ExecutorGeneric, MappingKeepsTheOtherFields) {
  const auto cases = everyKind();
  auto toText = [](const Address& x) { return tezos::formatAddress(x); };
  auto funds = mapElement(toText, cases[9].error);
  EXPECT_EQ(std::get<EENotEnoughFundsOf<std::string>>(funds).address, tezos::formatAddress(contract()));
  EXPECT_EQ(std::get<EENotEnoughFundsOf<std::string>>(funds).balance, Mutez{4});
  auto fromContract = mapElement(toText, cases[17].error);
  EXPECT_EQ(std::get<EETransactionFromContractOf<std::string>>(fromContract).amount, Mutez{9});
  auto failed = mapElement(toText, cases[1].error);
  // Compares the interpreter failure by its shown text, at the argument level 11, before and after
  // the map.
  EXPECT_EQ(showAt(11, std::get<EEInterpreterFailedOf<std::string>>(failed).error),
            showAt(11, std::get<EEInterpreterFailed>(cases[1].error).error));
  // Back to addresses: the same error.
  auto back = mapElement([](const std::string&) { return Address(contract()); }, failed);
  EXPECT_EQ(showAt(0, back), showAt(0, cases[1].error));
}

TEST(ExecutorGeneric, ErrorOverAnotherAddressTypeShowsAndRendersIt) {
  // The sample text contains a quote so that the two renderings can be told apart: the shown form
  // puts the string in quotes and escapes the inner one, while the message further down takes it
  // as the caller's renderer writes it.
  ExecutorErrorOf<std::string> e = EENotEnoughFundsOf<std::string>{"a\"b", Mutez{0}};
  EXPECT_EQ(showAt(0, e), "EENotEnoughFunds \"a\\\"b\" (UnsafeMutez {unMutez = 0})");
  EXPECT_EQ(showAt(11, e), "(" + showAt(0, e) + ")");
  ExecutorErrorOf<int> n = EEUnknownContractOf<int>{-3};
  // A negative number is bracketed as a constructor argument even though the whole error, at level
  // 10, is not.
  EXPECT_EQ(showAt(10, n), "EEUnknownContract (-3)");
  // A constructor without fields gets no parentheses, even at level 11 where the others do.
  EXPECT_EQ(showAt(11, ExecutorErrorOf<int>(EEGlobalEmitOp{})), "EEGlobalEmitOp");
  // The fixed address of EEGlobalOperationSourceNotImplicit stays an Address whatever the type.
  ExecutorErrorOf<int> fixed = EEGlobalOperationSourceNotImplicit{Address(contract())};
  EXPECT_EQ(showAt(0, fixed), showAt(0, ExecutorError(EEGlobalOperationSourceNotImplicit{Address(contract())})));
  // Whole value and list forms.
  EXPECT_EQ(util::show(e), showAt(0, e));
  std::vector<ExecutorErrorOf<int>> list{n, ExecutorErrorOf<int>(EEGlobalEmitOp{})};
  EXPECT_EQ(showAt(0, list), "[EEUnknownContract (-3),EEGlobalEmitOp]");
  EXPECT_EQ(showAt(0, std::vector<ExecutorError>{}), "[]");
  std::vector<ExecutorError> one{EEGlobalEmitOp{}, EEUnknownSender{Address(contract())}};
  EXPECT_EQ(showAt(0, one), "[EEGlobalEmitOp," + showAt(0, one[1]) + "]");

  // The message over another type takes the caller's renderer for the address fields.
  auto quoted = [](std::string& out, const std::string& a) { out += "<" + a + ">"; };
  EXPECT_EQ(buildExecutorErrorWith<std::string>(quoted, e),
            "The sender (<a\"b>) doesn't have enough funds (has only 0 \xCE\xBC\xEA\x9C\xA9)");
  // Mapped to text, the error over text renders as the error over Address does.
  for (const auto& [err, holds] : everyKind()) {
    auto asText = mapElement([](const Address& x) { return tezos::formatAddress(x); }, err);
    EXPECT_EQ(buildExecutorErrorWith<std::string>([](std::string& out, const std::string& a) { out += a; }, asText),
              buildExecutorError(err))
        << err.index();
  }
}

// Traverses every kind with a succeeding and a failing function. A kind without an element must
// succeed in both cases, because the function is not called and there is nothing that could fail.
TEST(ExecutorGeneric, ErrorTraversalAndSequence) {
  const Address c(contract());
  for (const auto& [e, holds] : everyKind()) {
    SCOPED_TRACE(e.index());
    int calls = 0;
    auto some = el::traverse(
        [&](const Address& x) -> std::optional<std::string> {
          ++calls;
          return tezos::formatAddress(x);
        },
        e);
    ASSERT_TRUE(some);
    EXPECT_EQ(el::toList(*some), holds ? std::vector<std::string>{tezos::formatAddress(contract())}
                                       : std::vector<std::string>{});
    auto none = el::traverse([&](const Address&) -> std::optional<int> { ++calls; return std::nullopt; }, e);
    EXPECT_EQ(none.has_value(), !holds);
    // The counter is shared by both traversals: one call from the succeeding one and one from the
    // failing one make 2, or 0 when there is no address.
    EXPECT_EQ(calls, holds ? 2 : 0);

    // The element an effect: a failure inside is the result; a success rebuilds the error.
    auto refused = mapElement([](const Address& x) -> util::Expected<Address, std::string> {
      return util::makeUnexpected(tezos::formatAddress(x));
    }, e);
    // Turns an error that holds an Expected into an Expected that holds an error. With an address
    // inside, the refusal comes out as the result; without one, the unchanged error comes back as
    // a success.
    auto r = el::sequence(refused);
    ASSERT_EQ(bool(r), !holds);
    if (holds)
      EXPECT_EQ(r.error(), tezos::formatAddress(contract()));
    else
      EXPECT_EQ(showAt(0, *r), showAt(0, e));
    auto accepted = mapElement([](const Address& x) { return util::Expected<Address, std::string>(x); }, e);
    auto s = el::sequence(accepted);
    ASSERT_TRUE(s);
    EXPECT_EQ(showAt(0, *s), showAt(0, e));
  }
}

// Uses the two alternatives as an empty container and a container of one. The stored address or
// alias is not an element, so mapping, replacing and folding leave it alone whatever the element
// type.
TEST(ExecutorGeneric, CalledContractHoldsTheOriginationOnly) {
  CalledContract<int> stored = CalledContractAddressOrAlias{addr::AddressAlias{addr::ContractAlias("c")}};
  CalledContract<int> originated = CalledContractOrigination<int>{7};
  EXPECT_EQ(el::length(stored), 0u);
  EXPECT_TRUE(el::null(stored));
  EXPECT_EQ(el::toList(originated), std::vector<int>{7});
  EXPECT_TRUE(el::elem(7, originated));
  EXPECT_FALSE(el::elem(7, stored));
  auto plus = [](int a, int b) { return a + b; };
  EXPECT_EQ(failure([&] { el::foldr1(plus, stored); }), "foldr1: empty structure");
  EXPECT_EQ(failure([&] { el::foldl1(plus, stored); }), "foldl1: empty structure");
  EXPECT_EQ(failure([&] { el::maximum(stored); }), "maximum: empty structure");
  EXPECT_EQ(failure([&] { el::minimum(stored); }), "minimum: empty structure");
  EXPECT_EQ(el::foldr1(plus, originated), 7);
  // Subtraction shows the argument order: the right fold computes 7 - 10 = -3 and the left fold 10
  // - 7 = 3. Addition would give 17 for both.
  EXPECT_EQ(el::foldr([](int x, int z) { return x - z; }, 10, originated), -3);
  EXPECT_EQ(el::foldl([](int z, int x) { return z - x; }, 10, originated), 3);
  EXPECT_EQ(el::sum(stored), 0);
  EXPECT_EQ(el::product(stored), 1);
  EXPECT_EQ(el::sum(originated), 7);
  EXPECT_EQ(el::foldMap([](int x) { return std::to_string(x); }, stored), "");
  auto replaced = el::replace(std::string("s"), originated);
  EXPECT_EQ(std::get<CalledContractOrigination<std::string>>(replaced).value, "s");
  // Replacing in the alternative without an origination changes the type parameter to std::string
  // but keeps the alternative.
  auto kept = el::replace(std::string("s"), stored);
  EXPECT_TRUE(std::holds_alternative<CalledContractAddressOrAlias>(kept));
  // An origination holding an empty optional makes the whole sequence empty. This differs from a
  // stored address, which has no element at all.
  CalledContract<std::optional<int>> maybe = CalledContractOrigination<std::optional<int>>{std::nullopt};
  EXPECT_FALSE(el::sequence(maybe));
  auto lifted = el::sequence(CalledContract<std::optional<int>>{CalledContractOrigination<std::optional<int>>{4}});
  ASSERT_TRUE(lifted);
  EXPECT_EQ(std::get<CalledContractOrigination<int>>(*lifted).value, 4);
}

// The record has its contract field as the one element, so unlike the error and the called
// contract it has no empty case. Storage and balance travel along unchanged through maps and
// traversals.
TEST(ExecutorGeneric, OriginationDataAlwaysHoldsItsContract) {
  ContractSimpleOriginationDataOf<int> d{3, untypedValue("Unit"), Mutez{5}};
  EXPECT_EQ(el::length(d), 1u);
  EXPECT_FALSE(el::null(d));
  EXPECT_EQ(el::maximum(d), 3);
  EXPECT_EQ(el::minimum(d), 3);
  // With one element there is nothing to combine, so the result is 3 itself, not a product of two
  // values.
  EXPECT_EQ(el::foldr1([](int a, int b) { return a * b; }, d), 3);
  EXPECT_EQ(el::foldl1([](int a, int b) { return a * b; }, d), 3);
  EXPECT_EQ(el::product(d), 3);
  // The untyped contract as element: mapped to its parameter type, storage and balance stay.
  ContractSimpleOriginationData c{untypedContract("parameter nat; storage unit; code { CDR; NIL operation; PAIR }"),
                                  untypedValue("Unit"), Mutez{8}};
  auto params = mapElement([](const untyped::Contract<untyped::ExpandedOp>& k) { return k.contractParameter; }, c);
  EXPECT_EQ(params.csodBalance, Mutez{8});
  EXPECT_EQ(params.csodStorage, c.csodStorage);
  EXPECT_EQ(el::toList(params), std::vector{c.csodContract.contractParameter});
  auto refused = el::traverse([](int) -> util::Expected<int, std::string> { return util::makeUnexpected("no"); }, d);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "no");
  // The function changes the element type from int to long, 2 * 3 = 6, and the traversal rebuilds
  // the record around the new value.
  auto doubled = el::traverse([](int x) -> util::Expected<long, std::string> { return 2L * x; }, d);
  ASSERT_TRUE(doubled);
  EXPECT_EQ(doubled->csodContract, 6L);
  EXPECT_EQ(doubled->csodBalance, Mutez{5});
}

TEST(ExecutorGeneric, StateLenses) {
  // A fresh state has no operation hash. Reading it through the lens raises an InternalError,
  // whereas the plain field _esOperationHash can be inspected as an empty optional, as the checks
  // below do.
  ExecutorState fresh = initExecutorState(initGState(), RemainingSteps{5});
  EXPECT_EQ(failure([&] { esOperationHash(fresh); }), "Initial OperationHash touched");
  // Changing any field, the hash included, never reads the unset hash.
  ExecutorState fewer = esRemainingSteps.over([](RemainingSteps r) { return r - RemainingSteps{1}; }, fresh);
  EXPECT_EQ(esRemainingSteps(fewer), RemainingSteps{4});
  EXPECT_FALSE(fewer._esOperationHash);
  EXPECT_EQ(esGState(fewer), esGState(fresh));
  const OperationHash h = typed::delegationOperationHash(std::nullopt);
  ExecutorState hashed = esOperationHash.set(h, fewer);
  EXPECT_EQ(esOperationHash(hashed), h);
  std::string shown = showAt(0, hashed);
  // Looks for two neighbouring fields in one string, which checks their names, their order and the
  // separator together, and also the new step count 4 and the unset source address.
  EXPECT_NE(shown.find("_esRemainingSteps = RemainingSteps 4, _esSourceAddress = Nothing"), std::string::npos);
  ExecutorState full = esSourceAddress.set(toL1Address(alice()), hashed);
  // Each function takes the field by value, changes its copy and returns it. From here on, full is
  // reassigned by one lens after another, and the final checks confirm that no later change undid
  // an earlier one.
  full = esPrevCounters.over([](CounterSet s) { s.insert(GlobalCounter{2}); return s; }, full);
  full = esLog.over([](ExecutorLog l) { l._elUpdates.push_back(GSIncrementCounter{}); return l; }, full);
  full = esGState.over([](GState g) { g.gsCounter = GlobalCounter{9}; return g; }, full);
  EXPECT_EQ(esSourceAddress(full)->value, alice());
  EXPECT_EQ(esPrevCounters(full).size(), 1u);
  EXPECT_EQ(esLog(full)._elUpdates.size(), 1u);
  EXPECT_EQ(esGState(full).gsCounter, GlobalCounter{9});
  EXPECT_EQ(esRemainingSteps(full), RemainingSteps{4});
  EXPECT_EQ(esOperationHash(full), h);
}

TEST(ExecutorGeneric, ResultAndLogLenses) {
  ExecutorRes r{initGState(), {}, {}, RemainingSteps{3}};
  ExecutorRes r2 = erUpdates.set({GSIncrementCounter{}}, r);
  r2 = erRemainingSteps.over([](RemainingSteps s) { return s + RemainingSteps{1}; }, r2);
  r2 = erInterpretResults.set({{Address(alice()), SomeInterpretResult{{typed::VInt(Integer(4)), defaultInterpreterState(), {}}}}}, r2);
  r2 = erGState.over([](GState g) { g.gsCounter = GlobalCounter{1}; return g; }, r2);
  EXPECT_EQ(erUpdates(r2).size(), 1u);
  EXPECT_EQ(erRemainingSteps(r2), RemainingSteps{4});
  EXPECT_EQ(erInterpretResults(r2).size(), 1u);
  EXPECT_EQ(erGState(r2).gsCounter, GlobalCounter{1});
  // The lenses return a changed copy, so r, from which r2 was built, still has its empty list of
  // updates.
  EXPECT_TRUE(erUpdates(r).empty());

  ExecutorLog l;
  ExecutorLog l2 = elUpdates.set({GSIncrementCounter{}, GSIncrementCounter{}}, l);
  l2 = elInterpreterResults.over(
      [](auto rs) {
        rs.push_back({Address(alice()), SomeInterpretResult{{typed::VInt(Integer(1)), defaultInterpreterState(), {}}}});
        return rs;
      },
      l2);
  EXPECT_EQ(elUpdates(l2).size(), 2u);
  EXPECT_EQ(elInterpreterResults(l2).size(), 1u);
  EXPECT_TRUE(elUpdates(l).empty());
}

// Converts records to their field tuples and back. The tuple positions are part of what is
// checked: 0 is the ledger state, 1 the remaining steps and 4 the operation hash.
TEST(ExecutorGeneric, FieldViewsRoundTrip) {
  ExecutorState st = initExecutorState(initGState(), RemainingSteps{6});
  st._esSourceAddress = toL1Address(alice());
  st._esPrevCounters.insert(GlobalCounter{0});
  st._esLog._elUpdates.push_back(GSIncrementCounter{});
  // The unset hash is copied, not read.
  ExecutorStateFields f = toGeneric(st);
  EXPECT_EQ(std::get<0>(f), st._esGState);
  EXPECT_EQ(std::get<1>(f), RemainingSteps{6});
  EXPECT_FALSE(std::get<4>(f));
  ExecutorState back = fromGeneric(f);
  EXPECT_FALSE(back._esOperationHash);
  const OperationHash h = typed::delegationOperationHash(std::nullopt);
  // Gives both states the same hash, so that the two comparisons of whole shown texts that follow
  // cover this field with a real value as well.
  back._esOperationHash = st._esOperationHash = h;
  EXPECT_EQ(showAt(0, fromGeneric(toGeneric(st))), showAt(0, st));
  EXPECT_EQ(showAt(0, back), showAt(0, st));

  // The time, level and minimum block time get the different values 7, 3 and 1, so fields
  // exchanged on the way through the tuple would not compare equal.
  ExecutorEnv env{tezos::Timestamp{mpz_class(7)}, Integer(3), Integer(1), type_check::strictTypeCheckOptions};
  ExecutorEnv env2 = fromGeneric(toGeneric(env));
  EXPECT_EQ(env2._eeNow, env._eeNow);
  EXPECT_EQ(env2._eeLevel, env._eeLevel);
  EXPECT_EQ(env2._eeMinBlockTime, env._eeMinBlockTime);
  EXPECT_EQ(env2._eeTypeCheckOptions, env._eeTypeCheckOptions);
  EXPECT_EQ(std::get<1>(toGeneric(env)), Integer(3));

  ExecutorLog l{{GSIncrementCounter{}}, {{Address(alice()), SomeInterpretResult{{typed::VInt(Integer(2)), defaultInterpreterState(), {}}}}}};
  EXPECT_EQ(showAt(0, fromGeneric(toGeneric(l))), showAt(0, l));
}

// Checks that combining two logs as tuples agrees with operator+ on the records, that the empty
// log changes nothing on either side, and that grouping does not matter.
TEST(ExecutorGeneric, LogCombinationOnTheView) {
  auto result = [](int n) {
    return std::pair{Address(alice()), SomeInterpretResult{{typed::VInt(Integer(n)), defaultInterpreterState(), {}}}};
  };
  // The two logs differ in the kind of their update and in the number of their result, so the
  // order after combining can be read off: the entries of a come first, those of b at position 1.
  ExecutorLog a{{GSIncrementCounter{}}, {result(1)}}, b{{GSUpdateCounter{GlobalCounter{3}}}, {result(2)}};
  ExecutorLogFields ab = combineExecutorLogFields(toGeneric(a), toGeneric(b));
  EXPECT_EQ(showAt(0, fromGeneric(ab)), showAt(0, a + b));
  ASSERT_EQ(std::get<0>(ab).size(), 2u);
  EXPECT_TRUE(std::holds_alternative<GSIncrementCounter>(std::get<0>(ab)[0]));
  EXPECT_EQ(showAt(0, std::get<1>(ab)[1].second), showAt(0, result(2).second));
  ExecutorLogFields empty = toGeneric(ExecutorLog{});
  EXPECT_EQ(showAt(0, fromGeneric(combineExecutorLogFields(empty, toGeneric(a)))), showAt(0, a));
  EXPECT_EQ(showAt(0, fromGeneric(combineExecutorLogFields(toGeneric(a), empty))), showAt(0, a));
  // Left first at every nesting.
  EXPECT_EQ(showAt(0, fromGeneric(combineExecutorLogFields(combineExecutorLogFields(toGeneric(a), toGeneric(b)), toGeneric(a)))),
            showAt(0, fromGeneric(combineExecutorLogFields(toGeneric(a), combineExecutorLogFields(toGeneric(b), toGeneric(a))))));
  EXPECT_EQ(showAt(0, mconcatExecutorLog({a})), showAt(0, a));
}

}  // namespace runtime_executor_generic_test
}  // namespace
}  // namespace tarvek::michelson::runtime
