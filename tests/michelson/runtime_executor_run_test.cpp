// The executor's runs in memory: every failure a run can reach with its message, the replay
// guard, transfers, originations, and the depth-first order of returned operations.
#include <gtest/gtest.h>

#include <functional>

#include "runtime_executor_test_util.hpp"
#include "tarvek/michelson/runtime/dummy.hpp"
#include "tarvek/michelson/runtime/gstate_json.hpp"
#include "tarvek/michelson/typed/untype.hpp"

namespace tarvek::michelson::runtime {
namespace {
namespace runtime_executor_run_test {

using namespace test;
namespace addr = tezos::address;

// UNPAIR leaves the parameter on top of the storage. The left branch adds the two, so add with 7
// on storage 0 stores 7; the right branch drops both and stores 0. No operations are returned.
constexpr const char* kCounter =
    "parameter (or (int %add) (unit %reset)); storage int; "
    "code { UNPAIR; IF_LEFT { ADD } { DROP 2; PUSH int 0 }; NIL operation; PAIR }";
constexpr const char* kFail = "parameter unit; storage unit; code { DROP; PUSH int 5; FAILWITH }";
// Used for its parameter type alone: the strict run refuses chest at origination, before any call
// could be made.
constexpr const char* kChest = "parameter chest; storage unit; code { CDR; NIL operation; PAIR }";
// Emits an event and counts its calls.
constexpr const char* kCallee =
    "parameter unit; storage nat; "
    "code { CDR; PUSH nat 1; ADD; NIL operation; PUSH nat 7; EMIT %inner nat; CONS; PAIR }";
// Returns, in this order: a transfer to its parameter, an origination, a delegation, an event.
constexpr const char* kCaller =
    "parameter address; storage unit; "
    "code { CAR; CONTRACT unit; IF_NONE { PUSH string \"no\"; FAILWITH } {}; "
    "       DIP { NIL operation; PUSH string \"outer\"; EMIT %outer string; CONS; "
    "             NONE key_hash; SET_DELEGATE; CONS; "
    "             UNIT; PUSH mutez 0; NONE key_hash; "
    "             CREATE_CONTRACT { parameter unit; storage unit; code { CDR; NIL operation; PAIR } }; "
    "             DIP { DROP }; CONS }; "
    "       PUSH mutez 3; UNIT; TRANSFER_TOKENS; CONS; UNIT; SWAP; PAIR }";

// The sender in most of these tests and the default one of originationOf, as the message for
// missing funds shows. It is taken from the genesis accounts, so it exists and has money in every
// initial state.
const KindedAddress& alice() { return genesisAddresses()[0]; }
const KindedAddress& bob() { return genesisAddresses()[1]; }
std::string text(const KindedAddress& a) { return tezos::formatAddress(a); }

// Wraps a transfer for the functions that take a list of operations. The counter defaults to 0, so
// two operations of one run need explicit, different counters, or the replay guard refuses the
// second.
ExecutorOp transferOp(const KindedAddress& to, TxData tx, std::uint64_t counter = 0) {
  return TransferOp{TransferOperation{Address(to), std::move(tx), GlobalCounter{counter}}};
}

// Originates `code` with `storage` (global, counter 100 + k) and returns its address.
KindedAddress originate(const ExecutorEnv& env, ExecutorState& st, std::string_view code, std::string_view storage,
                        Mutez balance = Mutez{0}, std::uint64_t k = 0) {
  // The first argument marks the origination as global. Code, storage, balance, sender and counter
  // are the inputs that fix the address here, so a second fresh state given the same ones yields
  // the same address.
  auto a = executeOrigination(true, originationOf(code, storage, balance, alice(), GlobalCounter{100 + k}), env, st);
  // EXPECT_TRUE is used because the fatal ASSERT macros need a function that returns void. The
  // error text is built just when the check fails.
  EXPECT_TRUE(a) << buildExecutorError(a.error());
  return a.value();
}

ExecutorResult<std::vector<ExecutorOp>> transfer(const ExecutorEnv& env, ExecutorState& st, const KindedAddress& to,
                                                 TxData tx) {
  // A counter this run has not used.
  GlobalCounter k{1000 + st._esPrevCounters.size()};
  return executeTransfer(true, TransferOperation{Address(to), std::move(tx), k}, env, st);
}

using Action = std::function<ExecutorResult<std::monostate>(const ExecutorEnv&, ExecutorState&)>;
// Throws away the value of a successful result and passes the error on. Transfers, originations
// and alias lookups return different types, and this lets all of them serve as one Action.
template <class R>
ExecutorResult<std::monostate> drop(ExecutorResult<R> r) {
  if (!r) return util::makeUnexpected(std::move(r).error());
  return std::monostate{};
}

// The address an origination of `code` gets as the first global operation of a run.
KindedAddress firstAddressOf(std::string_view code, std::string_view storage, Mutez balance = Mutez{0}) {
  // Works in a state of its own that is discarded, so the address is known while the contract
  // exists in no other state. A test that wants to call it must repeat the origination with the
  // same arguments.
  ExecutorEnv env = testEnv();
  ExecutorState st = initExecutorState(initGState(), RemainingSteps{100500});
  return originate(env, st, code, storage, balance);
}

// Describes one failing run: the action to perform on a given state, whether the run is strict,
// and a function giving the expected text. The text is a function so that it can use addresses and
// balances at the time of the check.
struct FailureCase {
  const char* name;
  bool strict;
  Action action;
  std::function<std::string()> message;
};

// Each table entry starts from its own ledger state, so the entries do not depend on each other or
// on their order. Failures that need a prepared ledger or a strict run follow after the loop.
TEST(ExecutorRun, EveryReachableFailureShowsItsMessage) {
  const KindedAddress counter = firstAddressOf(kCounter, "0");
  const KindedAddress failing = firstAddressOf(kFail, "Unit");
  // An implicit address that has no account in the initial ledger. As the sender of a global
  // transfer it counts as an empty account, as the sender of an origination it is an unknown
  // manager.
  const KindedAddress stranger = tezos::ImplicitAddress(fixedOriginationDelegate());
  // A contract address that nothing in these runs originates, which makes it usable both as a
  // missing destination and as an unknown sender.
  const KindedAddress ghost = dummySelfAddress();
  // The alias twin is registered for an implicit address and for a contract. That is allowed in
  // the ledger; the conflict appears when the name is looked up without saying which kind is
  // meant.
  GState aliased = initGState();
  aliased.gsImplicitAddressAliases.insert(addr::ImplicitAlias("twin"), bob());
  aliased.gsContractAddressAliases.insert(addr::ContractAlias("twin"), ghost);
  // Keeps the ledger after an origination but drops the executor state around it, with its used
  // counters. This models a later run on the same ledger.
  GState withCounter = [&] {
    ExecutorEnv env = testEnv();
    ExecutorState st = initExecutorState(initGState(), RemainingSteps{100500});
    originate(env, st, kCounter, "0");
    return st._esGState;
  }();

  std::vector<FailureCase> cases = {
      {"EEUnknownContract", false,
       [&](auto& env, auto& st) { return drop(transfer(env, st, ghost, txData(alice(), unitParam(), Mutez{1}))); },
       [&] { return "The contract is not originated " + text(ghost); }},
      {"EEInterpreterFailed", false,
       [&](auto& env, auto& st) {
         // The address in failing was computed in a discarded state. Originating the same code
         // with the same storage, balance and counter puts the contract at that address in this
         // state too.
         originate(env, st, kFail, "Unit");
         return drop(transfer(env, st, failing, txData(alice(), unitParam(), Mutez{1})));
       },
       [&] {
         return "Michelson interpreter failed for contract " + text(failing) +
                ": Reached FAILWITH instruction with 5 at Error occurred on line 1 char 56.\n";
       }},
      {"EEUnknownAddressAlias", false,
       [&](auto&, auto& st) {
         return drop(resolveL1Address(addr::SAOAKindSpecified{addr::AddressAlias{addr::ImplicitAlias("carol")}}, st));
       },
       [&] { return std::string("The alias 'carol' is not associated to a implicit address"); }},
      {"EEUnknownL1AddressAlias", false,
       [&](auto&, auto& st) { return drop(resolveL1Address(addr::SAOAKindUnspecified{"carol"}, st)); },
       [&] { return std::string("The alias 'carol' is not associated with any address"); }},
      {"EEUnknownSender", false,
       [&](auto& env, auto& st) {
         // The flag false marks the transfer as not global. With true the same sender would be
         // refused earlier, as an originated contract paying from outside, which is the
         // EETransactionFromContract case further down.
         return drop(executeTransfer(false, TransferOperation{Address(bob()), txData(ghost, unitParam(), Mutez{1}),
                                                              GlobalCounter{0}},
                                     env, st));
       },
       [&] { return "The sender address is unknown " + text(ghost); }},
      {"EEUnknownManager", false,
       [&](auto& env, auto& st) {
         return drop(executeOrigination(true, originationOf(kFail, "Unit", Mutez{0}, stranger), env, st));
       },
       [&] { return "The manager address is unknown " + text(stranger); }},
      {"EENotEnoughFunds", false,
       [&](auto& env, auto& st) {
         // One mutez more than the sender owns. The expected message names what the account has,
         // the genesis balance, and not the amount that was asked for.
         Mutez more{genesisBalance().unMutez + 1};
         return drop(executeOrigination(true, originationOf(kFail, "Unit", more), env, st));
       },
       [&] {
         return "The sender (" + text(alice()) + ") doesn't have enough funds (has only " +
                tezos::renderMutez(genesisBalance()) + ")";
       }},
      {"EEEmptyImplicitContract", false,
       [&](auto& env, auto& st) { return drop(transfer(env, st, bob(), txData(stranger, unitParam(), Mutez{1}))); },
       [&] { return "Empty implicit contract (" + text(stranger) + ")"; }},
      {"EEZeroTransaction", false,
       [&](auto& env, auto& st) { return drop(transfer(env, st, bob(), txData(alice(), unitParam(), Mutez{0}))); },
       [&] {
         return "Transaction of 0\xEA\x9C\xA9 towards a key address " + text(bob()) + " which has no code is prohibited";
       }},
      {"EEUnknownEntrypoint", false,
       [&](auto& env, auto& st) {
         // The contract has to exist here, since a missing one would give EEUnknownContract before
         // the entrypoint name is looked at.
         originate(env, st, kCounter, "0");
         return drop(transfer(env, st, counter, txData(alice(), untypedParam("1"), Mutez{0}, "nope")));
       },
       [&] { return std::string("The contract does not contain entrypoint 'nope'"); }},
      {"EETransactionFromContract", false,
       [&](auto& env, auto& st) { return drop(transfer(env, st, bob(), txData(ghost, unitParam(), Mutez{1}))); },
       [&] {
         // The sender ghost has no account either, yet the message is about the kind of the
         // sender. The kind of address is therefore judged before the account is looked up.
         return "Global transaction of funds (1 \xCE\xBC\xEA\x9C\xA9) from an originated contract (" + text(ghost) +
                ") is prohibited.";
       }},
      {"EEWrongParameterType", false,
       [&](auto& env, auto& st) { return drop(transfer(env, st, bob(), txData(alice(), untypedParam("1"), Mutez{1}))); },
       [&] { return "Bad contract parameter for: " + text(bob()); }},
      {"EEOperationReplay", false,
       [&](auto& env, auto& st) {
         // The same operation, counter 7 included, is put in the list twice. The first copy runs
         // and uses up the counter, so the second one is refused and described in the message.
         ExecutorOp op = transferOp(bob(), txData(alice(), unitParam(), Mutez{1}), 7);
         return drop(runGlobalOperations({op, op}, env, st));
       },
       [&] {
         return "Operation replay attempt:\n  Transfer 1 \xCE\xBC\xEA\x9C\xA9 tokens from " + text(alice()) + " to " +
                text(bob()) + "\n";
       }},
      {"EEGlobalEmitOp", false,
       [&](auto& env, auto& st) {
         // An event can come from a contract's returned operations, but not from outside. Passing
         // true as the first argument of executeOperations makes this one global, which is an
         // error whatever the event contains.
         typed::Emit e{"tag", typed::notesWithoutAnns(typed::TUnit()), typed::VUnit(), GlobalCounter{9}};
         return drop(executeOperations(true, {EmitOp{EmitOperation{ghost, e}}}, env, st));
       },
       [&] { return std::string("Attempted to run emit event as a global operation, this should be impossible."); }},
      {"EEUnexpectedParameterType", false,
       [&](auto& env, auto& st) {
         originate(env, st, kCounter, "0");
         // The value is already typed, so there is nothing to typecheck and the types are compared
         // instead: the add entrypoint takes int, and nat does not match although the number 1
         // would fit both. The untyped route to a failure is tested separately.
         TxParam p = TxTypedParam{typed::ParameterScope{typed::TNat()}, typed::VNat(Integer(1))};
         return drop(transfer(env, st, counter, txData(alice(), p, Mutez{0}, "add")));
       },
       [&] {
         return std::string(
             "The contract parameter is well-typed, but did not match the contract's entrypoint's type.\n"
             "Expected: int\nActual:   nat");
       }},
  };
  for (const auto& c : cases) {
    GState gs = std::string(c.name) == "EEAmbiguousAlias" ? aliased : initGState();
    EXPECT_EQ(failureOf(c.action, gs, c.strict), c.message()) << c.name;
  }
  // The lookup gives no kind, so it finds the name in both alias tables and must not choose
  // between them. The message lists the contract first and the implicit address second.
  EXPECT_EQ(failureOf([&](auto&, auto& st) { return drop(resolveL1Address(addr::SAOAKindUnspecified{"twin"}, st)); },
                      aliased),
            "The alias 'twin' is assigned to both:\n  * a contract address: " + text(ghost) +
                "\n  * and an implicit address: " + text(bob()) + "\nUse 'contract:twin' or 'implicit:twin' to disambiguate.");
  // The same origination in a later run meets the account it made.
  EXPECT_EQ(failureOf([&](auto& env, auto& st) { return drop(executeOrigination(true, originationOf(kCounter, "0", Mutez{0}, alice(), GlobalCounter{100}), env, st)); },
                      withCounter),
            "Failed to update GState: " + buildGStateUpdateError(GStateAddressExists{counter}));
  // The last argument asks for a strict run, which the table entries leave off. The chest
  // parameter type is then reported as deprecated when the contract is originated.
  EXPECT_EQ(failureOf([&](auto& env, auto& st) {
              return drop(executeOrigination(true, originationOf(kChest, "Unit", Mutez{0}), env, st));
            },
                      initGState(), true),
            "Deprecation error:\n  Found deprecated type: chest\n  Timelock mechanism is affected by a vulnerability.\n");
}

// The parameter is an untyped string for an entrypoint that takes int. The expected report is not
// written out but produced by a direct call of the type checker on the same value with the default
// options, so the two must agree in full.
TEST(ExecutorRun, IllTypedParameterShowsTheTypecheckerReport) {
  const KindedAddress counter = firstAddressOf(kCounter, "0");
  std::string m = failureOf([&](auto& env, auto& st) {
    originate(env, st, kCounter, "0");
    return drop(transfer(env, st, counter, txData(alice(), untypedParam("\"x\""), Mutez{0}, "add")));
  });
  auto tc = type_check::typeCheckValue(typed::TInt(), untypedValue("\"x\""), type_check::defaultTypeCheckOptions);
  ASSERT_FALSE(tc);
  EXPECT_EQ(m, "The contract parameter is ill-typed: " + type_check::buildTcError(tc.error()));
}

// Counters form one set for all kinds of operation. An origination and a transfer that share
// counter 5 therefore collide although nothing else about them is alike.
TEST(ExecutorRun, ReplayGuardRefusesASecondUseOfACounterWhateverTheKind) {
  ExecutorEnv env = testEnv();
  ExecutorState st = initExecutorState(initGState(), RemainingSteps{100500});
  ExecutorOp orig = OriginateOp{originationOf(kFail, "Unit", Mutez{0}, alice(), GlobalCounter{5})};
  ExecutorOp tr = transferOp(bob(), txData(alice(), unitParam(), Mutez{1}), 5);
  ASSERT_TRUE(ensureNotReplayed(orig, st));
  EXPECT_EQ(st._esPrevCounters.size(), 1u);
  auto r = ensureNotReplayed(tr, st);
  ASSERT_FALSE(r);
  // The error carries the operation that was refused, here the transfer, and not the origination
  // that used the counter first.
  const auto* rep = std::get_if<EEOperationReplay>(&r.error());
  ASSERT_TRUE(rep);
  EXPECT_TRUE(std::holds_alternative<TransferOp>(rep->op));
  // A new run starts with no counters.
  ExecutorState fresh = initExecutorState(initGState(), RemainingSteps{100500});
  EXPECT_TRUE(ensureNotReplayed(tr, fresh));
}

// Follows 10 mutez to an account that does not exist yet and back again. An account is created by
// its first credit and stays in the ledger when its balance returns to 0.
TEST(ExecutorRun, TransfersBetweenImplicitAccounts) {
  ExecutorEnv env = testEnv();
  ExecutorState st = initExecutorState(initGState(), RemainingSteps{100500});
  const KindedAddress fresh = tezos::ImplicitAddress(fixedOriginationDelegate());
  Mutez start = genesisBalance();
  ASSERT_TRUE(transfer(env, st, fresh, txData(alice(), unitParam(), Mutez{10})));
  EXPECT_EQ(st._esGState.gsImplicitAddresses.at(fresh).isBalance, Mutez{10});
  EXPECT_EQ(st._esGState.gsImplicitAddresses.at(alice()).isBalance, Mutez{start.unMutez - 10});
  ASSERT_EQ(st._esLog._elUpdates.size(), 3u);  // debit, new account, counter
  EXPECT_TRUE(std::holds_alternative<GSAddImplicitAddress>(st._esLog._elUpdates[1]));
  EXPECT_EQ(st._esSourceAddress->value, alice());
  // All of it back, then the empty account can send nothing.
  auto back = transfer(env, st, alice(), txData(fresh, unitParam(), Mutez{10}));
  ASSERT_TRUE(back) << buildExecutorError(back.error());
  EXPECT_EQ(st._esGState.gsImplicitAddresses.at(fresh).isBalance, Mutez{0});
  auto again = transfer(env, st, alice(), txData(fresh, unitParam(), Mutez{1}));
  ASSERT_FALSE(again);
  // A sender with balance 0 is reported as an empty implicit contract and not as one with too
  // little money, even though its account is present.
  EXPECT_TRUE(std::holds_alternative<EEEmptyImplicitContract>(again.error()));
  // A credit past the mutez range is an internal failure.
  GState rich = initGState();
  // The receiver already holds the largest amount, so adding 1 mutez leaves the range. The failure
  // is thrown as an exception and not returned in the result, unlike the errors of the table.
  rich.gsImplicitAddresses.at(bob()).isBalance = tezos::maxBoundMutez;
  ExecutorState st2 = initExecutorState(rich, RemainingSteps{100500});
  EXPECT_THROW((void)transfer(env, st2, bob(), txData(alice(), unitParam(), Mutez{1})), util::InternalError);
}

// Alice holds 10 of a ticket and sends 3, so the accounts end with 7 and 3. The order of the
// updates is checked as well: for the sender first the balance and then the tickets, then the same
// for the receiver, and the counter last.
TEST(ExecutorRun, TicketTransferBetweenImplicitAccounts) {
  ValueP ticket = typed::VTicket(typed::TNat(), Address(dummySelfAddress()), typed::VNat(Integer(1)), Integer(3));
  auto [key, amount] = ticketKeyAndAmount(*ticket);
  GState gs = initGState();
  gs.gsImplicitAddresses.at(alice()).isTickets = ticketTableFromList({{key, Integer(10)}});
  ExecutorEnv env = testEnv();
  ExecutorState st = initExecutorState(gs, RemainingSteps{100500});
  TxParam p = TxTypedParam{typed::ParameterScope{typed::TTicket(typed::TNat())}, ticket};
  auto r = transfer(env, st, bob(), txData(alice(), p, Mutez{5}));
  ASSERT_TRUE(r) << buildExecutorError(r.error());
  const auto& us = st._esLog._elUpdates;
  ASSERT_EQ(us.size(), 5u);
  EXPECT_TRUE(std::holds_alternative<GSSetBalance>(us[0]));
  EXPECT_TRUE(std::holds_alternative<GSRemoveTickets>(us[1]));
  EXPECT_TRUE(std::holds_alternative<GSSetBalance>(us[2]));
  EXPECT_TRUE(std::holds_alternative<GSAddTickets>(us[3]));
  EXPECT_TRUE(std::holds_alternative<GSIncrementCounter>(us[4]));
  EXPECT_EQ(lookupTicketAmount(key, st._esGState.gsImplicitAddresses.at(bob()).isTickets), Integer(3));
  EXPECT_EQ(lookupTicketAmount(key, st._esGState.gsImplicitAddresses.at(alice()).isTickets), Integer(7));
  // A ticket of zero mutez passes where a unit of zero mutez is refused.
  EXPECT_TRUE(transfer(env, st, bob(), txData(alice(), p, Mutez{0})));
}

// Tickets anywhere in a typed parameter leave the implicit sender's account; all of them, or the
// transfer fails and nothing changes.
TEST(ExecutorRun, TicketsInsideATypedParameterAreTakenFromTheSender) {
  using typed::TNat;
  using typed::TTicket;
  auto ticketOf = [](std::int64_t contents, std::int64_t amount) {
    return typed::VTicket(TNat(), Address(dummySelfAddress()), typed::VNat(Integer(contents)), Integer(amount));
  };
  // A key does not depend on the amount, so any amount serves to build it; the test then looks up
  // sums such as 6 under the same key. The second half of each pair is not used.
  auto [seven, ignored] = ticketKeyAndAmount(*ticketOf(7, 1));
  auto [eight, ignored2] = ticketKeyAndAmount(*ticketOf(8, 1));
  const typed::T pairType = typed::TPair(TTicket(TNat()), typed::TList(TTicket(TNat())));
  // One call to test: the contract, the typed parameter with tickets inside, and what the sender
  // must own for it. In "pair and list" ticket 7 occurs as 2 and as 4, so 6 of it are needed. The
  // order of needs is the order in which the keys are first met.
  struct Case {
    const char* name;
    const char* code;
    typed::T type;
    ValueP value;
    std::vector<std::pair<TicketKey, std::int64_t>> needs;  // summed by key
  };
  const std::vector<Case> cases = {
      {"option", "parameter (option (ticket nat)); storage (option (ticket nat)); code { CAR; NIL operation; PAIR }",
       typed::TOption(TTicket(TNat())), typed::VOption(TTicket(TNat()), ticketOf(7, 5)), {{seven, 5}}},
      {"pair and list",
       "parameter (pair (ticket nat) (list (ticket nat))); storage (list (ticket nat)); "
       "code { CAR; UNPAIR; CONS; NIL operation; PAIR }",
       pairType,
       typed::VPair(ticketOf(7, 2), typed::VList(TTicket(TNat()), std::vector<ValueP>{ticketOf(8, 3), ticketOf(7, 4)})),
       {{seven, 6}, {eight, 3}}},
      // Map values in key order (the keys hold no ticket), then the or's side.
      {"map and or",
       "parameter (pair (map nat (ticket nat)) (or (ticket nat) unit)); storage (map nat (ticket nat)); "
       "code { CAR; CAR; NIL operation; PAIR }",
       typed::TPair(typed::TMap(TNat(), TTicket(TNat())), typed::TOr(TTicket(TNat()), typed::TUnit())),
       typed::VPair(typed::VMap(TNat(), TTicket(TNat()),
                                typed::PMap::fromUnsorted({{typed::VNat(Integer(1)), ticketOf(8, 2)},
                                                    {typed::VNat(Integer(0)), ticketOf(7, 3)}})),
                    typed::VOr(TTicket(TNat()), typed::TUnit(), false, ticketOf(8, 4))),
       {{seven, 3}, {eight, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExecutorEnv env = testEnv();
    ExecutorState st = initExecutorState(initGState(), RemainingSteps{100500});
    // The empty value of each storage type: None for the option, {} for the list and for the map.
    // At the end the stored value is compared with this text to see that tickets arrived.
    const std::string storage = std::string(c.name) == "option" ? "None" : "{}";
    KindedAddress dest = originate(env, st, c.code, storage);
    TxParam p = TxTypedParam{typed::ParameterScope{c.type}, c.value};
    // The sender holds none, then one too few of the first key, of every key in turn.
    for (std::size_t short_ = 0; short_ <= c.needs.size(); ++short_) {
      std::vector<std::pair<TicketKey, Integer>> held;
      // In round short_ the key at position short_ - 1 gets one ticket less than needed and the
      // others get exactly enough. For needs of 6 and 3, round 1 holds 5 and 3, round 2 holds 6
      // and 2. Round 0 empties the list instead.
      for (std::size_t k = 0; k < c.needs.size(); ++k)
        held.emplace_back(c.needs[k].first, Integer(c.needs[k].second - (k + 1 == short_ ? 1 : 0)));
      if (short_ == 0) held.clear();
      // Sets the sender's tickets directly in the ledger state, so no update is logged for it and
      // the log length taken next counts the transfer's own entries alone.
      st._esGState.gsImplicitAddresses.at(alice()).isTickets = ticketTableFromList(held);
      const GState before = st._esGState;
      const std::size_t logged = st._esLog._elUpdates.size();
      auto r = transfer(env, st, dest, txData(alice(), p, Mutez{1}));
      ASSERT_FALSE(r) << short_;
      const auto* failed = std::get_if<EEFailedToApplyUpdates>(&r.error());
      ASSERT_NE(failed, nullptr) << buildExecutorError(r.error());
      EXPECT_NE(buildExecutorError(r.error()).find("does not have enough tickets of type"), std::string::npos)
          << buildExecutorError(r.error());
      // A refused transfer must leave no trace: the log has its old length and the sender's
      // tickets are as before. Checking the second key short matters here, because the first key
      // alone could have been taken already.
      EXPECT_EQ(st._esLog._elUpdates.size(), logged);
      EXPECT_EQ(st._esGState.gsImplicitAddresses.at(alice()).isTickets, before.gsImplicitAddresses.at(alice()).isTickets);
    }
    // With every ticket held, each key loses what the parameter carries and the contract has it.
    std::vector<std::pair<TicketKey, Integer>> held;
    // Ten more than needed of every key, so that exactly 10 of each must remain after the call,
    // whatever the amounts in the case were.
    for (const auto& [key, n] : c.needs) held.emplace_back(key, Integer(n + 10));
    st._esGState.gsImplicitAddresses.at(alice()).isTickets = ticketTableFromList(held);
    const std::size_t logged = st._esLog._elUpdates.size();
    auto r = transfer(env, st, dest, txData(alice(), p, Mutez{1}));
    ASSERT_TRUE(r) << buildExecutorError(r.error());
    for (const auto& [key, n] : c.needs)
      EXPECT_EQ(lookupTicketAmount(key, st._esGState.gsImplicitAddresses.at(alice()).isTickets), Integer(10));
    // One removal per key, in the order the keys first appear in the parameter.
    std::vector<std::pair<TicketKey, Integer>> removed;
    // Starts at the old end of the log to skip the origination's updates, and picks out the
    // removals from among the balance, storage and counter entries.
    for (std::size_t k = logged; k < st._esLog._elUpdates.size(); ++k)
      if (const auto* x = std::get_if<GSRemoveTickets>(&st._esLog._elUpdates[k])) removed.emplace_back(x->key, x->amount);
    std::vector<std::pair<TicketKey, Integer>> wanted;
    for (const auto& [key, n] : c.needs) wanted.emplace_back(key, Integer(n));
    EXPECT_EQ(removed, wanted);
    EXPECT_NE(typed::buildTypedValue(*st._esGState.gsContractAddresses.at(dest).csStorage), storage);
  }
}

// Calls the add entrypoint twice. The first call changes everything it can: storage 0 + 7 = 7,
// balance 5 + 2 = 7, fewer remaining steps and one interpreter result. The second changes neither
// storage nor balance.
TEST(ExecutorRun, ContractCallUpdatesStorageBalanceAndCounters) {
  ExecutorEnv env = testEnv();
  ExecutorState st = initExecutorState(initGState(), RemainingSteps{100500});
  KindedAddress c = originate(env, st, kCounter, "0", Mutez{5});
  std::size_t before = st._esLog._elUpdates.size();
  auto r = transfer(env, st, c, txData(alice(), untypedParam("7"), Mutez{2}, "add"));
  ASSERT_TRUE(r) << buildExecutorError(r.error());
  const ContractState& cs = st._esGState.gsContractAddresses.at(c);
  EXPECT_EQ(typed::buildTypedValue(*cs.csStorage), "7");
  EXPECT_EQ(cs.csBalance, Mutez{7});
  EXPECT_LT(st._esRemainingSteps.unRemainingSteps, 100500u);
  ASSERT_EQ(st._esLog._elInterpreterResults.size(), 1u);
  EXPECT_EQ(st._esLog._elInterpreterResults[0].first.value, c);
  // debit, balance, storage, counter
  EXPECT_EQ(st._esLog._elUpdates.size() - before, 4u);
  EXPECT_TRUE(st._esOperationHash.has_value());
  // Zero mutez and the same storage: only the counter moves.
  before = st._esLog._elUpdates.size();
  auto same = transfer(env, st, c, txData(alice(), untypedParam("0"), Mutez{0}, "add"));
  ASSERT_TRUE(same) << buildExecutorError(same.error());
  ASSERT_EQ(st._esLog._elUpdates.size() - before, 1u);
  EXPECT_TRUE(std::holds_alternative<GSIncrementCounter>(st._esLog._elUpdates.back()));
}

// The caller returns a transfer to the callee in front of its own event. Depth first means that
// everything the callee returns runs before the caller's next operation, so the event inner must
// come out before outer.
TEST(ExecutorRun, ReturnedOperationsRunDepthFirst) {
  ExecutorEnv env = testEnv();
  ExecutorState st = initExecutorState(initGState(), RemainingSteps{100500});
  KindedAddress callee = originate(env, st, kCallee, "0", Mutez{0}, 0);
  // The last argument gives this origination counter 101. With the default it would repeat counter
  // 100, which the callee has used in the same state. The balance of 10 covers the 3 mutez that
  // the caller sends on.
  KindedAddress caller = originate(env, st, kCaller, "Unit", Mutez{10}, 1);
  std::string param = "\"" + text(callee) + "\"";
  auto events = runGlobalOperationsFlat({transferOp(caller, txData(alice(), untypedParam(param), Mutez{0}), 200)}, env, st);
  ASSERT_TRUE(events) << buildExecutorError(events.error());
  // The callee's event comes before the caller's own, which the caller returned last.
  ASSERT_EQ(events.value().size(), 2u);
  EXPECT_EQ(events.value()[0].eoEmit.emTag, "inner");
  EXPECT_EQ(events.value()[0].eoSource, callee);
  EXPECT_EQ(events.value()[1].eoEmit.emTag, "outer");
  EXPECT_EQ(events.value()[1].eoSource, caller);
  // Two runs: the caller, then the callee it paid.
  ASSERT_EQ(st._esLog._elInterpreterResults.size(), 2u);
  EXPECT_EQ(st._esLog._elInterpreterResults[1].first.value, callee);
  EXPECT_EQ(st._esGState.gsContractAddresses.at(callee).csBalance, Mutez{3});
  // The callee adds 1 to its storage at each call, so 1 shows that the nested transfer ran once.
  EXPECT_EQ(typed::buildTypedValue(*st._esGState.gsContractAddresses.at(callee).csStorage), "1");
  EXPECT_EQ(st._esGState.gsContractAddresses.size(), 3u);  // the one the caller created
  // The source of the nested transfer is the global sender.
  EXPECT_EQ(st._esSourceAddress->value, alice());
  // A delegation closes the list of the caller's effects before its event.
  bool sawDelegate = false;
  // The delegation has no event and no interpreter run, so the log of updates is searched for its
  // trace.
  for (const auto& u : st._esLog._elUpdates) sawDelegate |= std::holds_alternative<GSSetDelegate>(u);
  EXPECT_TRUE(sawDelegate);
}

// A delegation sent from outside, without a contract involved. It sets the delegate of the
// implicit account and logs that one update.
TEST(ExecutorRun, GlobalDelegationRegistersTheAccount) {
  ExecutorEnv env = testEnv();
  ExecutorState st = initExecutorState(initGState(), RemainingSteps{100500});
  ExecutorOp d = SetDelegateOp{SetDelegateOperation{toL1Address(bob()), genesisKeyHashes()[1], GlobalCounter{3}}};
  auto r = runGlobalOperations({d}, env, st);
  ASSERT_TRUE(r) << buildExecutorError(r.error());
  // The result has one inner list for each global operation, holding the events it led to. A
  // delegation emits none, so its list is there but empty; the flat variant used above joins such
  // lists.
  EXPECT_EQ(r.value().size(), 1u);
  EXPECT_TRUE(r.value()[0].empty());
  EXPECT_EQ(st._esGState.gsImplicitAddresses.at(bob()).isDelegate, genesisKeyHashes()[1]);
  EXPECT_EQ(st._esOperationHash, typed::delegationOperationHash(genesisKeyHashes()[1]));
  ASSERT_EQ(st._esLog._elUpdates.size(), 1u);
}

// Both big maps in the storage are given without an identifier. Origination numbers them 0 and 1
// and moves the counter to 2, the next free number, so a lookup of 2 finds nothing. The empty
// second map gets a number like the first.
TEST(ExecutorRun, BigMapIdentifiers) {
  constexpr const char* kBig = "parameter unit; storage (pair (big_map nat nat) (big_map nat nat)); "
                               "code { CDR; NIL operation; PAIR }";
  ExecutorEnv env = testEnv();
  ExecutorState st = initExecutorState(initGState(), RemainingSteps{100500});
  KindedAddress c = originate(env, st, kBig, "Pair {Elt 1 2} {}");
  EXPECT_EQ(st._esGState.gsBigMapCounter, BigMapCounter{Integer(2)});
  EXPECT_TRUE(std::holds_alternative<GSSetBigMapCounter>(st._esLog._elUpdates.back()));
  ValueP b0 = lookupBigMapInState(st, Integer(0));
  ASSERT_TRUE(b0);
  // Identifier 0 belongs to the first map of the pair, the one with the entry 1 to 2; the second
  // map is empty. One entry therefore also confirms the order of numbering.
  EXPECT_EQ(b0->bigMap().entries.size(), 1u);
  auto look = askBigMapLookup(st);
  EXPECT_TRUE(look(Integer(1)));
  EXPECT_FALSE(look(Integer(2)));
  (void)c;
  // A big map that has an identifier keeps it, and the counter stays.
  auto [v, next] = fillMissingBigMapIds(b0, BigMapCounter{Integer(9)});
  EXPECT_EQ(v, b0);
  EXPECT_EQ(next, BigMapCounter{Integer(9)});
}

// Runs an action that does nothing, so the result shows what the runner itself adds: the ledger as
// given, no updates, and all 42 steps left.
TEST(ExecutorRun, ActionRunnerBuildsTheResultFromTheFinalState) {
  auto r = runExecutorAction<std::monostate>(tezos::Timestamp{mpz_class(0)}, Integer(0), Integer(1),
                                             RemainingSteps{42}, type_check::defaultTypeCheckOptions, initGState(),
                                             returnUnit);
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value().first._erGState, initGState());
  EXPECT_TRUE(r.value().first._erUpdates.empty());
  EXPECT_EQ(r.value().first._erRemainingSteps, RemainingSteps{42});
  ExecutorState st = initExecutorState(initGState(), RemainingSteps{1});
  EXPECT_THROW(esOperationHash(st), util::InternalError);
  try {
    unknownAddressError(dummySelfAddress());
    // Reached when the call above returns, which would be the mistake here. The function has to
    // throw, and its message names the address.
    FAIL();
  } catch (const util::InternalError& e) {
    EXPECT_EQ(std::string(e.what()), text(dummySelfAddress()) + " is unknown");
  }
}

}  // namespace runtime_executor_run_test
}  // namespace
}  // namespace tarvek::michelson::runtime
