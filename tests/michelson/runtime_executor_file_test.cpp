// The executor's entry operations against a chain-state file in a temporary folder: end to end,
// the report, on-chain views, all or nothing, and bad input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime_executor_test_util.hpp"
#include "tarvek/michelson/runtime/gstate_json.hpp"
#include "tarvek/michelson/runtime/import.hpp"
#include "tarvek/michelson/typed/untype.hpp"

namespace tarvek::michelson::runtime {
namespace {
namespace runtime_executor_file_test {

using namespace test;
namespace addr = tezos::address;
namespace fs = std::filesystem;

// The first view adds its argument to the storage, so argument 2 on storage 40 gives 42; the
// second fails with 3. Keep the text on one line and its length unchanged: a test below expects
// the FAILWITH at character 144.
constexpr const char* kViewer =
    "parameter unit; storage int; code { CDR; NIL operation; PAIR }; "
    "view \"plus\" int int { UNPAIR; ADD }; view \"fails\" unit int { DROP; PUSH int 3; FAILWITH }";

// Gives each test a folder of its own and a path for the state file in it. The file does not exist
// until an operation writes it, so a test starts from no stored state. The helpers all go through
// file(), and they capture standard output because the executor prints its reports there.
class ExecutorFile : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart, and the test name keeps
    // tests within one process apart.
    dir_ = fs::temp_directory_path() / ("tarvek-executor-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same process id and test may have left behind.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string file() const { return (dir_ / "db.json").string(); }
  // The clock is set to 0 so that no result depends on when the tests run.
  CommonRunOptions options(bool verbose = false, bool dryRun = false) const {
    CommonRunOptions o = defaultRunOptions();
    o.runNow = tezos::Timestamp{mpz_class(0)};
    o.runStateFile = file();
    o.runVerbose = verbose;
    o.runDryRun = dryRun;
    return o;
  }
  // An absent file reads as "", the same as an empty one, so tests that care about the file being
  // absent ask fs::exists instead.
  std::string contents() const {
    std::ifstream in(file(), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  KindedAddress originateText(std::string_view code, std::string_view storage, Mutez balance = Mutez{0},
                              std::optional<addr::Alias> alias = std::nullopt) {
    ::testing::internal::CaptureStdout();
    // The report is captured and dropped so that setting up a contract does not mix with the
    // output a test examines.
    KindedAddress a = originateUntypedContract(file(), std::nullopt, std::nullopt, alias, std::nullopt,
                                               {untypedContract(code), untypedValue(storage), balance}, false);
    ::testing::internal::GetCapturedStdout();
    return a;
  }
  // The message of the executor error that `f` throws; "" when it throws none.
  template <class F>
  std::string executorFailure(F&& f) {
    ::testing::internal::CaptureStdout();
    std::string m;
    // Only executor errors are caught; an exception of another type leaves the helper and fails
    // the test.
    try {
      f();
    } catch (const ExecutorException& e) {
      m = e.what();
      EXPECT_EQ(m, buildExecutorError(e.error()));
    }
    // A refused operation must print nothing. A call that unexpectedly succeeds and prints its
    // report therefore fails here as well, besides returning "".
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    return m;
  }

  fs::path dir_;
};

const char* fixtures() { return std::getenv("TARVEK_FIXTURES"); }

// Follows one contract through two separate operations that share nothing but the file. No
// originator is named, and the first genesis address pays: it gives 1000 at origination and 10
// with the call, so the contract ends with 1010 and the sender is down by 1010. The counter stands
// at 2, one for each operation.
TEST_F(ExecutorFile, OriginateAFixtureCallItAndReload) {
  if (!fixtures()) GTEST_SKIP() << "TARVEK_FIXTURES is not set";
  auto code = untypedContractFromFile(std::string(fixtures()) + "/opcodes/store_input.tz");
  ::testing::internal::CaptureStdout();
  KindedAddress c = originateUntypedContract(file(), std::nullopt, std::nullopt, addr::ContractAlias("store"),
                                             std::nullopt, {code, untypedValue("\"start\""), Mutez{1000}}, false);
  std::string originationReport = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(originationReport, "");
  const KindedAddress& alice = firstGenesisAddress();
  ::testing::internal::CaptureStdout();
  // The alias is given without saying whether it means a contract or an implicit account; it has
  // to be found among the contract aliases stored by the origination.
  transferWithStateFile(options(), addr::SAOAKindUnspecified{"store"},
                        txData(alice, untypedParam("\"hello\""), Mutez{10}));
  std::string report = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(report, "Executed contract " + tezos::formatAddress(c) +
                        "\nIt didn't return any operations.\nIt returned: \"hello\".\n\n");
  GState gs = loadGStateFile(file());
  const ContractState& cs = gs.gsContractAddresses.at(c);
  EXPECT_EQ(typed::buildTypedValue(*cs.csStorage), "\"hello\"");
  EXPECT_EQ(cs.csBalance, Mutez{1010});
  EXPECT_EQ(gs.gsImplicitAddresses.at(alice).isBalance, Mutez{genesisBalance().unMutez - 1010});
  EXPECT_EQ(gs.gsContractAddressAliases.byAlias.at(addr::ContractAlias("store")), c);
  EXPECT_EQ(gs.gsCounter, GlobalCounter{2});
}

TEST_F(ExecutorFile, ReportOfOperationsVerboseAndNot) {
  // Adds 1 to the storage and returns two operations, a transfer of 2 mutez out of the contract's
  // 5 and an event. CONS puts the newer one in front, so the event heads the list.
  constexpr const char* kPayer =
      "parameter unit; storage nat; "
      "code { CDR; PUSH nat 1; ADD; NIL operation; "
      "       PUSH address \"tz1KqTpEZ7Yob7QbPE4Hy4Wo8fHG8LhKxZSx\"; CONTRACT unit; ASSERT_SOME; "
      "       PUSH mutez 2; UNIT; TRANSFER_TOKENS; CONS; "
      "       PUSH string \"ev\"; EMIT %tick string; CONS; PAIR }";
  for (bool verbose : {false, true}) {
    // Each round starts without a state file; otherwise the second would find the first round's
    // contract too, and the check for a single contract would fail.
    fs::remove(file());
    ::testing::internal::CaptureStdout();
    ValueP storage = originateAndCallWithStateFile(options(verbose), {untypedContract(kPayer), untypedValue("0"), Mutez{5}},
                                                   txData(firstGenesisAddress(), unitParam(), Mutez{0}));
    std::string report = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(typed::buildTypedValue(*storage), "1");
    GState gs = loadGStateFile(file());
    ASSERT_EQ(gs.gsContractAddresses.size(), 1u);
    const KindedAddress c = gs.gsContractAddresses.begin()->first;
    std::string head = "Executed contract " + tezos::formatAddress(c) + "\nIt returned operations:\n  - ";
    ASSERT_EQ(report.substr(0, head.size()), head) << report;
    EXPECT_NE(report.find("\n  - Emit contract event with tag tick"), std::string::npos) << report;
    EXPECT_NE(report.find("\n\nIt returned: 1.\n\n"), std::string::npos) << report;
    bool hasUpdates = report.find("Updates:\n  - ") != std::string::npos;
    // Comparing presence with the flag tests both directions: the section must be there when
    // verbose and must be missing when not.
    EXPECT_EQ(hasUpdates, verbose) << report;
    EXPECT_EQ(report.find("Remaining gas: ") != std::string::npos, verbose) << report;
    if (verbose) {
      EXPECT_EQ(report.substr(report.size() - 2), ".\n");
    }
    // The paid account got its two mutez.
    auto payee = tezos::parseKindedAddress(tezos::AddressKind::AddressKindImplicit, "tz1KqTpEZ7Yob7QbPE4Hy4Wo8fHG8LhKxZSx");
    ASSERT_TRUE(payee);
    // The balance is exactly the transferred amount, so the account held nothing before.
    EXPECT_EQ(gs.gsImplicitAddresses.at(payee.value()).isBalance, Mutez{2});
  }
}

// Runs a view first on a contract found by alias and then on one originated for the call, and
// compares what each leaves in the file.
TEST_F(ExecutorFile, OnChainViewOfAStoredContract) {
  KindedAddress c = originateText(kViewer, "40", Mutez{0}, addr::ContractAlias("viewer"));
  std::string before = contents();
  ::testing::internal::CaptureStdout();
  ValueP r = callViewWithStateFile(options(), CalledContractAddressOrAlias{addr::AddressAlias{addr::ContractAlias("viewer")}},
                                   ViewName{"plus"}, addr::SAOAKindSpecified{addr::AddressResolved{tezos::constrainAddressKindDict(), firstGenesisAddress()}},
                                   untypedParam("2"));
  std::string report = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(typed::buildTypedValue(*r), "42");
  EXPECT_EQ(report, "Executed contract " + tezos::formatAddress(c) + "\nIt returned: 42.\n\n");
  // A view changes nothing but the file is written back the same.
  EXPECT_EQ(contents(), before);
  // A contract given for origination stays in the file.
  ::testing::internal::CaptureStdout();
  // Storage 1 plus argument 1 gives 2. The sender here is the alias of the first contract, given
  // without a kind, so a contract can also act as the caller of a view.
  ValueP r2 = callViewWithStateFile(options(), CalledContractOrigination<ContractSimpleOriginationData>{{untypedContract(kViewer), untypedValue("1"), Mutez{0}}},
                                    ViewName{"plus"}, addr::SAOAKindUnspecified{"viewer"}, untypedParam("1"));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(typed::buildTypedValue(*r2), "2");
  // The viewer from the start of the test and the one just originated.
  EXPECT_EQ(loadGStateFile(file()).gsContractAddresses.size(), 2u);
}

// Goes through the failures in the order in which they can occur: unknown sender, unknown view,
// argument of the wrong type, argument that does not typecheck, and finally a view that fails
// while running.
TEST_F(ExecutorFile, ViewFailuresShowTheirMessages) {
  KindedAddress c = originateText(kViewer, "40");
  std::string at = tezos::formatAddress(c);
  std::string before = contents();
  // The sender alias in this helper belongs to nobody, so together with an unknown view the call
  // has two faults, and the message shows which one is found first.
  auto call = [&](const char* view, TxParam arg) {
    return executorFailure([&] {
      callViewWithStateFile(options(), CalledContractAddressOrAlias{addr::AddressResolved{tezos::constrainAddressKindDict(), c}},
                            ViewName{view}, addr::SAOAKindUnspecified{"nobody"}, arg);
    });
  };
  // The sender is resolved before the contract is looked at.
  EXPECT_EQ(call("nope", untypedParam("1")), "The alias 'nobody' is not associated with any address");
  // The same call with a sender that resolves, so that the later checks are reached.
  auto callAs = [&](const char* view, TxParam arg) {
    return executorFailure([&] {
      callViewWithStateFile(options(), CalledContractAddressOrAlias{addr::AddressResolved{tezos::constrainAddressKindDict(), c}},
                            ViewName{view}, addr::SAOAKindSpecified{addr::AddressResolved{tezos::constrainAddressKindDict(), firstGenesisAddress()}}, arg);
    });
  };
  EXPECT_EQ(callAs("nope", untypedParam("1")), "View lookup for contract " + at + " failed: View 'nope' not found\n");
  // A typed argument already has its type, so nat is compared with int directly and the message is
  // a mismatch. The untyped Unit further down goes through the typechecker and gets its message.
  EXPECT_EQ(callAs("plus", TxTypedParam{typed::ParameterScope{typed::TNat()}, typed::VNat(Integer(1))}),
            "View lookup for contract " + at + " failed:\n  View argument type mismatch: Expected: int\n  Actual:   nat\n");
  // The expected text is taken from the typechecker itself, so that a change in its wording does
  // not break this test.
  auto tc = type_check::typeCheckValue(typed::TInt(), untypedValue("Unit"), type_check::defaultTypeCheckOptions);
  ASSERT_FALSE(tc);
  std::string tcText = type_check::buildTcError(tc.error());
  std::string m = callAs("plus", untypedParam("Unit"));
  EXPECT_EQ(m.rfind("Typechecking view argument for contract " + at + " failed", 0), 0u) << m;
  // Only the first line of the typechecker's text is looked for, which leaves the layout of the
  // following lines open.
  EXPECT_NE(m.find(tcText.substr(0, tcText.find('\n'))), std::string::npos) << m;
  EXPECT_EQ(m.back(), '\n');
  // The file keeps contracts without source positions, so a contract read back from it fails at
  // the start, its main code as well as its views.
  EXPECT_EQ(callAs("fails", unitParam()),
            "Michelson interpreter failed for contract " + at +
                ": Reached FAILWITH instruction with 3 at Error occurred on line 1 char 1.\n");
  KindedAddress failing = originateText("parameter unit; storage unit; code { CDR; FAILWITH }", "Unit");
  EXPECT_EQ(executorFailure([&] {
              transferWithStateFile(options(), addr::SAOAKindSpecified{addr::AddressResolved{tezos::constrainAddressKindDict(), failing}},
                                    txData(firstGenesisAddress(), unitParam(), Mutez{0}, ""));
            }),
            "Michelson interpreter failed for contract " + tezos::formatAddress(failing) +
                ": Reached FAILWITH instruction with Unit at Error occurred on line 1 char 1.\n");
  // Read again because originating the failing contract has changed the file since the first
  // reading.
  before = contents();
  // A view of a contract originated for the call fails at its own position too.
  std::string fresh = executorFailure([&] {
    callViewWithStateFile(options(), CalledContractOrigination<ContractSimpleOriginationData>{{untypedContract(kViewer), untypedValue("1"), Mutez{0}}},
                          ViewName{"fails"}, addr::SAOAKindSpecified{addr::AddressResolved{tezos::constrainAddressKindDict(), firstGenesisAddress()}},
                          unitParam());
  });
  // Counted in kViewer from 1: the parameter, storage and code take 64 characters, the view "plus"
  // 37 more, and the FAILWITH of the second view comes after another 42, so it starts at 144.
  EXPECT_NE(fresh.find(": Reached FAILWITH instruction with 3 at Error occurred on line 1 char 144.\n"), std::string::npos) << fresh;
  // The failed view also undoes the origination made for it, while the successful call in the test
  // above keeps its contract.
  EXPECT_EQ(contents(), before);
}

// Every refused operation is compared against the same snapshot of the file, so even a partial
// write, such as a raised counter or a moved amount, would show.
TEST_F(ExecutorFile, AllOrNothing) {
  KindedAddress c = originateText("parameter int; storage int; code { UNPAIR; ADD; NIL operation; PAIR }", "0");
  std::string before = contents();
  const KindedAddress& alice = firstGenesisAddress();
  // Returns the error message, so an empty result means that the transfer went through.
  auto send = [&](TxParam p, Mutez amount, std::string ep = "") {
    return executorFailure([&] {
      transferWithStateFile(options(), addr::SAOAKindSpecified{addr::AddressResolved{tezos::constrainAddressKindDict(), c}},
                            txData(alice, std::move(p), amount, std::move(ep)));
    });
  };
  EXPECT_NE(send(untypedParam("\"x\""), Mutez{1}), "");
  EXPECT_EQ(send(untypedParam("1"), Mutez{1}, "nope"), "The contract does not contain entrypoint 'nope'");
  // One mutez more than the sender has. The message still names the full genesis balance, because
  // the contract was originated with 0 mutez and the refused transfers before this one took
  // nothing.
  EXPECT_EQ(send(untypedParam("1"), Mutez{genesisBalance().unMutez + 1}),
            "The sender (" + tezos::formatAddress(alice) + ") doesn't have enough funds (has only " +
                tezos::renderMutez(genesisBalance()) + ")");
  EXPECT_EQ(contents(), before);
  // A failing origination leaves the file alone too.
  EXPECT_NE(executorFailure([&] {
              originateUntypedContract(file(), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                       {untypedContract("parameter unit; storage unit; code { CDR; NIL operation; PAIR }"),
                                        untypedValue("Unit"), Mutez{genesisBalance().unMutez + 1}},
                                       false);
            }),
            "");
  EXPECT_EQ(contents(), before);
  // A dry run reports but never writes.
  ::testing::internal::CaptureStdout();
  // The second flag is the dry run. The transfer itself is valid, so the unchanged file is due to
  // the flag and not to a failure.
  transferWithStateFile(options(false, true), addr::SAOAKindSpecified{addr::AddressResolved{tezos::constrainAddressKindDict(), c}},
                        txData(alice, untypedParam("5"), Mutez{1}));
  EXPECT_NE(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(contents(), before);
  // With no file to begin with, a dry run must not create one either.
  fs::remove(file());
  ::testing::internal::CaptureStdout();
  transferWithStateFile(options(false, true), addr::SAOAKindSpecified{addr::AddressResolved{tezos::constrainAddressKindDict(), genesisAddresses()[1]}},
                        txData(alice, unitParam(), Mutez{1}));
  ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(ExecutorFile, TicketsTheSenderLacksLeaveTheFileAlone) {
  KindedAddress holder = originateText(
      "parameter (option (ticket nat)); storage (option (ticket nat)); code { CAR; NIL operation; PAIR }", "None");
  const std::string before = contents();
  // Five tickets with content 7, issued by the holder contract. The sender owns none of them,
  // hence "has 0, needs 5" below. The value is built directly in typed form and wrapped in an
  // option to fit the parameter type.
  ValueP ticket = typed::VTicket(typed::TNat(), Address(holder), typed::VNat(Integer(7)), Integer(5));
  TxParam p = TxTypedParam{typed::ParameterScope{typed::TOption(typed::TTicket(typed::TNat()))},
                           typed::VOption(typed::TTicket(typed::TNat()), ticket)};
  const std::string m = executorFailure([&] {
    transferWithStateFile(options(), addr::SAOAKindSpecified{addr::AddressResolved{tezos::constrainAddressKindDict(), holder}},
                          txData(firstGenesisAddress(), p, Mutez{1}));
  });
  EXPECT_NE(m.find("does not have enough tickets of type"), std::string::npos) << m;
  EXPECT_NE(m.find(": has 0, needs 5"), std::string::npos) << m;
  EXPECT_EQ(contents(), before);
}

TEST_F(ExecutorFile, BrokenStateFileIsNamedAndLeftAlone) {
  originateText("parameter int; storage int; code { UNPAIR; ADD; NIL operation; PAIR }", "0");
  const std::string good = contents();
  // Several cases are derived from a state that was really written. The NUL case starts with that
  // whole state, so a reader that stopped at the NUL would accept it. The NUL is added with
  // std::string(1, '\0') because the literal "\0" would convert to an empty string.
  const std::vector<std::pair<const char*, std::string>> broken = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"not JSON", "this is no chain state"},
      {"wrong type", "[1, 2, 3]"},
      {"wrong member type", "{\"counter\": \"x\"}"},
      // A whole state followed by a NUL byte and the rest of a damaged file.
      {"damaged after a NUL", good + std::string(1, '\0') + good.substr(good.size() / 2)},
  };
  for (const auto& [name, text] : broken) {
    { std::ofstream(file(), std::ios::binary | std::ios::trunc) << text; }
    ::testing::internal::CaptureStdout();
    std::string what;
    try {
      transferWithStateFile(options(), addr::SAOAKindSpecified{addr::AddressResolved{tezos::constrainAddressKindDict(), genesisAddresses()[1]}},
                            txData(firstGenesisAddress(), unitParam(), Mutez{1}));
    } catch (const std::exception& e) {
      // Caught as std::exception, so the test fixes what the message says but not the class of the
      // error.
      what = e.what();
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << name;
    // The message has to name the file, so that the user can tell which one to repair.
    EXPECT_NE(what.find(file()), std::string::npos) << name << ": " << what;
    EXPECT_NE(what.find("Failed to parse GState"), std::string::npos) << name << ": " << what;
    // The damaged text must still be there byte for byte; replacing it with a fresh state would
    // destroy what could be recovered.
    EXPECT_EQ(contents(), text) << name;
  }
}

// Each bad input must lead to its own message and leave the file as it was. The amount tried near
// the end, 9223372036854775808, is 2^63, one more than the largest mutez value.
TEST_F(ExecutorFile, BadInputGetsAClearError) {
  KindedAddress c = originateText("parameter (or (int %add) (unit %reset)); storage int; "
                                  "code { UNPAIR; IF_LEFT { ADD } { DROP 2; PUSH int 0 }; NIL operation; PAIR }",
                                  "0");
  const KindedAddress& alice = firstGenesisAddress();
  auto to = [&](const KindedAddress& a) {
    return addr::SomeAddressOrAlias(addr::SAOAKindSpecified{addr::AddressResolved{tezos::constrainAddressKindDict(), a}});
  };
  std::string before = contents();
  // An alias stated to be a contract's gets this wording; one given without a kind gets "is not
  // associated with any address", as in the view test above.
  EXPECT_EQ(executorFailure([&] { transferWithStateFile(options(), addr::SAOAKindSpecified{addr::AddressAlias{addr::ContractAlias("ghost")}}, txData(alice, unitParam(), Mutez{1})); }),
            "The alias 'ghost' is not associated to a contract address");
  EXPECT_EQ(executorFailure([&] { transferWithStateFile(options(), to(c), txData(alice, untypedParam("1"), Mutez{1}, "nope")); }),
            "The contract does not contain entrypoint 'nope'");
  // Only the beginning is compared, since the rest is the typechecker's own description.
  EXPECT_EQ(executorFailure([&] { transferWithStateFile(options(), to(c), txData(alice, untypedParam("\"one\""), Mutez{1}, "add")); })
                .rfind("The contract parameter is ill-typed: ", 0),
            0u);
  // The receiver is an ordinary account, so the refusal comes from the sender, which has no funds
  // in this state.
  KindedAddress stranger = tezos::ImplicitAddress(fixedOriginationDelegate());
  EXPECT_EQ(executorFailure([&] { transferWithStateFile(options(), to(alice), txData(stranger, unitParam(), Mutez{1})); }),
            "Empty implicit contract (" + tezos::formatAddress(stranger) + ")");
  // Amounts past the mutez range are refused where they are read.
  EXPECT_FALSE(tezos::mkMutez(mpz_class("9223372036854775808")));
  EXPECT_EQ(contents(), before);
  // A contract that does not typecheck is refused before the file is read.
  fs::remove(file());
  // The code leaves the parameter, a unit, where a pair of operations and storage is required. The
  // error is the typechecker's own exception and not an ExecutorException, so executorFailure
  // would not catch it and EXPECT_THROW is used.
  EXPECT_THROW(originateAndCallWithStateFile(options(), {untypedContract("parameter unit; storage unit; code { CAR }"),
                                                         untypedValue("Unit"), Mutez{0}},
                                             txData(alice, unitParam(), Mutez{0})),
               type_check::TcErrorException);
  // The file was removed just before the call, so its absence shows that nothing was written.
  EXPECT_FALSE(fs::exists(file()));
}

}  // namespace runtime_executor_file_test
}  // namespace
}  // namespace tarvek::michelson::runtime
