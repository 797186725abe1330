// The chain-state file: its layout, round trips, the readers' failures and the file handling.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "tarvek/michelson/runtime/dummy.hpp"
#include "tarvek/michelson/runtime/genesis.hpp"
#include "tarvek/michelson/runtime/gstate_json.hpp"
#include "tarvek/michelson/runtime/import.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::runtime {
namespace {
namespace runtime_gstate_json_test {

using untyped::ExpandedOp;

// Edits its own copy and changes only the first match. A fragment that is not found is recorded as
// a test failure and the text comes back unchanged, so a case cannot quietly run on unedited input
// after the layout changes.
std::string replaceOnce(std::string s, std::string_view from, std::string_view to) {
  auto at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// The failure text of decoding `text`, or "" when it decodes.
std::string failure(std::string_view text) {
  // The decoded state is dropped, as only the error matters here. Exceptions of other types are
  // not caught and reach the calling test.
  try {
    decodeGStateFile(text);
  } catch (const GStateParseError& e) {
    // what() carries the prefix and message() does not, so the texts expected by the callers begin
    // at "Error in $".
    EXPECT_EQ(std::string(e.what()), "Failed to parse GState: " + e.message());
    return e.message();
  }
  return "";
}

// ContractAccounts relies on what this account holds: a balance of 100, the unit value as storage
// and no delegate. Its text edits look for exactly those fragments.
ContractState unitAccount() {
  return dummyAccountFor(typed::ParameterScope{typed::TUnit()}, typed::paramNotesWithoutAnns(typed::TUnit()));
}

// Keys made here share the ticketer and the content type and differ only in the integer, so key(1)
// and key(2) are two separate table entries.
TicketKey key(long n) {
  return TicketKey{dummySelfAddress(), untyped::ValueInt<ExpandedOp>(mpz_class(n)), untyped::intTy()};
}

// Overwriting the first hash byte gives a different contract address for each b while the address
// kind stays that of the dummy.
KindedAddress contractAt(std::uint8_t b) {
  KindedAddress a = dummySelfAddress();
  a.hash.hBytes[0] = b;
  return a;
}

// Every table filled, big numbers, accounts with and without delegates.
GState busyState() {
  // Several values are chosen to go past 64 bits or to sit at an edge, so a reader or writer that
  // narrows a number or drops an entry breaks the round trip.
  GState s = initGState();
  ImplicitState acc = genesisAccount();
  // The first amount does not fit in 64 bits. The second is zero, and its entry has to survive the
  // round trip as well.
  acc.isTickets = ticketTableFromList({{key(1), Integer(mpz_class("123456789012345678901234567890"))}, {key(2), Integer(0)}});
  acc.isDelegate = genesisKeyHashes()[3];
  s = putAccount(s, genesisAddresses()[4], acc);
  ContractState c = unitAccount();
  // The same local is stored twice: first without a delegate under contractAt(1), then with a
  // delegate and a new balance under contractAt(2). RoundTripKeepsEveryField depends on that
  // difference.
  s = putAccount(s, contractAt(1), c);
  c.csDelegate = genesisKeyHashes()[0];
  // This is 2^63 - 1, the largest signed 64-bit value.
  c.csBalance = tezos::Mutez{9223372036854775807ull};
  s = putAccount(s, contractAt(2), c);
  KindedAddress rollup = tezos::SmartRollupAddress(tezos::crypto::Hash{tezos::crypto::HashSR{}, tezos::crypto::Bytes(20, 7)});
  s.gsSmartRollupAddresses[rollup] = SmartRollupEntry{};
  s.gsVotingPowers = mkVotingPowers({{genesisKeyHashes()[0], Integer(mpz_class("100000000000000000000000"))}});
  // This is 2^64 - 1, the highest counter the reader accepts; the Numbers test shows that one more
  // is refused.
  s.gsCounter = GlobalCounter{18446744073709551615ull};
  // This is 2^65, which a 64-bit field could not hold; the big map counter is an arbitrary-size
  // integer, unlike the global counter.
  s.gsBigMapCounter = BigMapCounter{Integer(mpz_class("36893488147419103232"))};
  // "bob" goes in before "alice", so finding "alice" first in the text shows that the writer
  // orders aliases itself and does not follow insertion.
  s.gsImplicitAddressAliases.insert(tezos::address::ImplicitAlias("bob"), genesisAddress1());
  s.gsImplicitAddressAliases.insert(tezos::address::ImplicitAlias("alice"), genesisAddress2());
  s.gsContractAddressAliases.insert(tezos::address::ContractAlias("Bob"), contractAt(1));
  return s;
}

TEST(RuntimeGStateFile, Layout) {
  // The expected strings fix the exact format: four spaces per level, one space after the colon
  // and a final newline. Other tests edit this text by literal fragments, so a layout change
  // breaks them too.
  std::string text = encodeGStateFile(initGState());
  std::istringstream in(text);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_EQ(first, "{");
  EXPECT_EQ(second, "    \"bigMapCounter\": 0,");
  // Without this guard, size() - 2 would wrap around for a shorter text and substr would throw.
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "}\n");
  // Tables keyed by address are objects, so an empty one is {}. Alias tables are arrays of pairs,
  // so an empty one is [].
  EXPECT_NE(text.find("\"contractAddresses\": {},"), std::string::npos);
  EXPECT_NE(text.find("\"implicitAddressAliases\": [],"), std::string::npos);
  EXPECT_NE(text.find("\"delegate\": null,"), std::string::npos);
  EXPECT_NE(text.find("\"tickets\": []"), std::string::npos);
  // Members in key order; the top object's last member is the voting powers.
  EXPECT_LT(text.find("\"contractAddressAliases\""), text.find("\"contractAddresses\""));
  EXPECT_LT(text.find("\"smartRollupAddresses\""), text.find("\"votingPowers\""));
  EXPECT_TRUE(decodeGStateFile(text) == initGState());
}

TEST(RuntimeGStateFile, RoundTripKeepsEveryField) {
  GState s = busyState();
  std::string text = encodeGStateFile(s);
  // This value is written in exponent form with all its digits kept, so nothing is lost when it is
  // read back.
  EXPECT_NE(text.find("\"counter\": 1.8446744073709551615e19"), std::string::npos);
  EXPECT_NE(text.find("\"bigMapCounter\": 3.6893488147419103232e19"), std::string::npos);
  EXPECT_NE(text.find("9223372036854775807"), std::string::npos);
  // The contract without a delegate has no "delegate" member: one null (the genesis accounts
  // without delegate) per implicit account, one delegate text for the contract with one.
  std::string c1 = tezos::formatAddress(contractAt(1));
  auto c1At = text.find("\"" + c1 + "\": {");
  auto c2At = text.find("\"" + tezos::formatAddress(contractAt(2)) + "\": {");
  ASSERT_NE(c1At, std::string::npos);
  // The slice runs from the first contract's key to the second's, so it covers only the account
  // without a delegate. This needs contractAt(1) to come before contractAt(2) in the file;
  // otherwise the unsigned difference wraps and the slice runs to the end of the text.
  EXPECT_EQ(text.substr(c1At, c2At - c1At).find("\"delegate\""), std::string::npos);
  EXPECT_LT(text.find("\"alice\""), text.find("\"bob\""));
  GState back = decodeGStateFile(text);
  EXPECT_TRUE(back == s);
  // The whole-state check above only says that something differs. These two narrow a failure down
  // to the counter or to the account that holds tickets and a delegate.
  EXPECT_EQ(back.gsCounter, s.gsCounter);
  EXPECT_EQ(back.gsImplicitAddresses.at(genesisAddresses()[4]), s.gsImplicitAddresses.at(genesisAddresses()[4]));
}

TEST(RuntimeGStateFile, Numbers) {
  std::string base = encodeGStateFile(initGState());
  struct Case {
    std::string written;
    std::optional<std::uint64_t> read;  // nothing: refused at $.counter
  };
  // The cases sit around the 64-bit limit: 2^64 - 1 is read and 2^64 is refused. Exponent form is
  // fine when the value is whole, so 1.0000000000000000001e19 gives 10^19 + 1, while a fraction or
  // a negative number is refused.
  std::vector<Case> cases = {{"10000000000000000000", 10000000000000000000ull},
                             {"1.0000000000000000001e19", 10000000000000000001ull},
                             {"18446744073709551615", 18446744073709551615ull},
                             {"18446744073709551616", std::nullopt},
                             {"-1", std::nullopt},
                             {"1.5", std::nullopt}};
  for (const auto& c : cases) {
    std::string text = replaceOnce(base, "\"counter\": 0", "\"counter\": " + c.written);
    if (c.read) {
      EXPECT_EQ(decodeGStateFile(text).gsCounter.unGlobalCounter, *c.read) << c.written;
    } else {
      // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
      // The wording after the path is left open. Other tests here use the same idiom.
      EXPECT_EQ(failure(text).rfind("Error in $.counter: ", 0), 0u) << c.written;
    }
  }
  GState s = initGState();
  s.gsCounter = GlobalCounter{10000000000000000000ull};
  // The writer uses both notations: 10^19 comes out as plain digits and 10^19 + 1 in exponent
  // form. The reader therefore has to accept both, as the cases above check.
  EXPECT_NE(encodeGStateFile(s).find("\"counter\": 10000000000000000000,"), std::string::npos);
  s.gsCounter = GlobalCounter{10000000000000000001ull};
  EXPECT_NE(encodeGStateFile(s).find("\"counter\": 1.0000000000000000001e19,"), std::string::npos);
  // The big map counter has no 64-bit ceiling, as the 2^65 in busyState shows, but it still may
  // not be negative.
  EXPECT_EQ(failure(replaceOnce(base, "\"bigMapCounter\": 0", "\"bigMapCounter\": -3")).rfind("Error in $.bigMapCounter: ", 0), 0u);
}

TEST(RuntimeGStateFile, ReadingFailures) {
  std::string base = encodeGStateFile(initGState());
  const std::string gs = "GState of type Tarvek.Michelson.Runtime.GState.GState";
  std::string tz = tezos::formatAddress(genesisAddresses()[0]);
  std::string kt = tezos::formatAddress(dummySelfAddress());
  // The accounts sort by address text, so the first genesis account in the file.
  std::string firstTz = tz;
  for (const auto& a : genesisAddresses()) firstTz = std::min(firstTz, tezos::formatAddress(a));
  // The fragment must match the writer's text to the byte. The balance is three levels deep, hence
  // twelve spaces. Cutting it leaves valid JSON in which just this account lacks its balance.
  std::string firstAccount = "\"" + firstTz + "\": {\n            \"balance\": 922337203685477580,\n";
  struct Case {
    std::string text;
    std::string failure;
  };
  // Each case makes one change to a good file. An empty object reports chainId although
  // bigMapCounter comes first in the text, so missing members are not reported in file order.
  // Moving the old accounts under "x" keeps the JSON well formed. A key such as o'k appears in the
  // error path in brackets with its quote escaped, while plain address keys follow a dot.
  std::vector<Case> cases = {
      {"[]", "Error in $: When parsing the constructor " + gs + " expected Object but got Array."},
      {"{}", "Error in $: When parsing the record " + gs + " the key chainId was not present."},
      {replaceOnce(base, "\"counter\"", "\"kounter\""), "Error in $: When parsing the record " + gs + " the key counter was not present."},
      {replaceOnce(base, "\"implicitAddresses\": {", "\"implicitAddresses\": [], \"x\": {"),
       "Error in $.implicitAddresses: parsing Map failed, expected Object, but encountered Array"},
      {replaceOnce(base, firstAccount, "\"" + firstTz + "\": {\n"),
       "Error in $.implicitAddresses." + firstTz +
           ": When parsing the record ImplicitState of type Tarvek.Michelson.Runtime.GState.ImplicitState the key "
           "balance was not present."},
      {replaceOnce(base, "\"implicitAddresses\": {", "\"implicitAddresses\": {\"" + kt + "\": 1,"),
       "Error in $.implicitAddresses." + kt + ": "},
      {replaceOnce(base, "\"implicitAddresses\": {", "\"implicitAddresses\": {\"o'k\": 1,"),
       "Error in $.implicitAddresses['o\\'k']: "},
      {replaceOnce(base, "\"smartRollupAddresses\": {}", "\"smartRollupAddresses\": []"),
       "Error in $.smartRollupAddresses: parsing Map failed, expected Object, but encountered Array"},
      {replaceOnce(base, "\"implicitAddressAliases\": []", "\"implicitAddressAliases\": [[\"a\", \"" + kt + "\"]]"),
       "Error in $.implicitAddressAliases[0][1]: Expected address of kind implicit, but got " + kt},
      {replaceOnce(base, "\"contractAddressAliases\": []", "\"contractAddressAliases\": [[\"a\", \"" + tz + "\"]]"),
       "Error in $.contractAddressAliases[0][1]: Expected address of kind contract, but got " + tz},
      {" ", "Error in $"},
      {base + "{}", "Error in $"},
  };
  for (const auto& c : cases) {
    std::string got = failure(c.text);
    // Only the beginning is compared, so a case may stop at the path where the rest of the message
    // is not fixed. The full text is printed on a mismatch.
    EXPECT_EQ(got.substr(0, c.failure.size()), c.failure) << got;
  }
  // Extra members are ignored, smart-rollup values too, and later aliases win.
  std::string sr = tezos::formatAddress(
      tezos::SmartRollupAddress(tezos::crypto::Hash{tezos::crypto::HashSR{}, tezos::crypto::Bytes(20, 1)}));
  // The rollup's value is the number 5 instead of an object, yet its address is still loaded.
  // "zzz" is a member the state does not have.
  std::string text = replaceOnce(base, "\"smartRollupAddresses\": {}", "\"smartRollupAddresses\": {\"" + sr + "\": 5}, \"zzz\": 1");
  // Both aliases name the same address. An address keeps one alias, so "b" replaces "a" and the
  // table ends with a single entry.
  text = replaceOnce(text, "\"contractAddressAliases\": []",
                     "\"contractAddressAliases\": [[\"a\", \"" + kt + "\"], [\"b\", \"" + kt + "\"]]");
  GState s = decodeGStateFile(text);
  EXPECT_EQ(s.gsSmartRollupAddresses.size(), 1u);
  ASSERT_EQ(s.gsContractAddressAliases.byAlias.size(), 1u);
  EXPECT_EQ(s.gsContractAddressAliases.byAlias.begin()->first, tezos::address::ContractAlias("b"));
}

TEST(RuntimeGStateFile, ContractAccounts) {
  ContractState acc = unitAccount();
  util::Json j = toJSONContractState(acc);
  ASSERT_TRUE(j.isObject());
  // A contract without a delegate leaves the member out, whereas an implicit account writes it as
  // null.
  EXPECT_EQ(j.asObject().find("delegate"), nullptr);
  auto back = parseJSONContractState(util::JsonCursor(j));
  ASSERT_TRUE(back.hasValue());
  EXPECT_TRUE(eqContractState(*back, acc));

  // The edits below work on the compact form, so the storage fragments are encoded compactly as
  // well; otherwise they would not be found.
  std::string compact = util::encodeCompact(j);
  auto unitJson = util::encodeCompact(untyped::toJSONValue(
      [](const ExpandedOp& op) { return untyped::toJSONExpandedOp(op); }, untyped::ValueUnit<ExpandedOp>()));
  auto intJson = util::encodeCompact(untyped::toJSONValue(
      [](const ExpandedOp& op) { return untyped::toJSONExpandedOp(op); }, untyped::ValueInt<ExpandedOp>(mpz_class(1))));
  auto decode = [](const std::string& text) { return util::decodeJsonText(text, parseJSONContractState); };
  // The text stays valid JSON and the integer is a well-formed value, but it does not fit an
  // account whose storage is unit. The failure therefore comes from checking the contents, not
  // from reading the JSON.
  auto badStorage = decode(replaceOnce(compact, "\"storage\":" + unitJson, "\"storage\":" + intJson));
  ASSERT_FALSE(badStorage.hasValue());
  EXPECT_EQ(badStorage.error().rfind("Error in $: Unable to parse `ContractState`: ", 0), 0u) << badStorage.error();
  auto noBalance = decode(replaceOnce(compact, "\"balance\":100,", ""));
  EXPECT_EQ(noBalance.error(), "Error in $: key \"balance\" not found");
  // An explicit null reads the same as a missing delegate, and the unknown member "other" is
  // skipped.
  auto nullDelegate = decode(replaceOnce(compact, "\"balance\":100,", "\"balance\":100,\"delegate\":null,\"other\":[],"));
  ASSERT_TRUE(nullDelegate.hasValue());
  EXPECT_FALSE(nullDelegate->csDelegate.has_value());
  EXPECT_EQ(decode("[]").error(), "Error in $: parsing contractstate failed, expected Object, but encountered Array");
}

TEST(RuntimeGStateFile, ImplicitAccounts) {
  ImplicitState acc = genesisAccount();
  // The writer always puts "delegate" in an implicit account, but the reader takes null and
  // absence alike as no delegate.
  auto viaNull = util::decodeJsonText(R"({"balance": 5, "tickets": [], "delegate": null})", parseJSONImplicitState);
  auto without = util::decodeJsonText(R"({"balance": 5, "tickets": []})", parseJSONImplicitState);
  ASSERT_TRUE(viaNull.hasValue());
  ASSERT_TRUE(without.hasValue());
  EXPECT_EQ(*viaNull, *without);
  EXPECT_EQ(util::decodeJsonText(R"({})", parseJSONImplicitState).error(),
            "Error in $: When parsing the record ImplicitState of type Tarvek.Michelson.Runtime.GState.ImplicitState "
            "the key balance was not present.");
  EXPECT_EQ(util::decodeJsonText(R"(3)", parseJSONImplicitState).error(),
            "Error in $: When parsing the constructor ImplicitState of type "
            "Tarvek.Michelson.Runtime.GState.ImplicitState expected Object but got Number.");
  // Three ways to be refused: tickets given as an object instead of an array, a pair whose first
  // part is not a ticket key, and a negative balance.
  EXPECT_FALSE(util::decodeJsonText(R"({"balance": 5, "tickets": {}})", parseJSONImplicitState).hasValue());
  EXPECT_FALSE(util::decodeJsonText(R"({"balance": 5, "tickets": [[1, 2]]})", parseJSONImplicitState).hasValue());
  EXPECT_FALSE(util::decodeJsonText(R"({"balance": -5, "tickets": []})", parseJSONImplicitState).hasValue());

  acc.isTickets = ticketTableFromList({{key(1), Integer(3)}});
  auto back = parseJSONImplicitState(util::JsonCursor(toJSONImplicitState(acc)));
  ASSERT_TRUE(back.hasValue());
  EXPECT_EQ(*back, acc);
}

TEST(RuntimeGStateFile, DirectForms) {
  ImplicitState acc{tezos::Mutez{5}, {}, std::nullopt};
  std::string out;
  // The direct encoder writes balance, tickets, delegate, while the JSON tree puts its keys in
  // order: balance, delegate, tickets. The two texts differ in bytes but hold the same account, so
  // they must not be compared as strings.
  toEncodingImplicitState(out, acc);
  EXPECT_EQ(out, R"({"balance":5,"tickets":[],"delegate":null})");
  EXPECT_EQ(util::encodeCompact(toJSONImplicitState(acc)), R"({"balance":5,"delegate":null,"tickets":[]})");
  // Emptied before each call so that the comparison sees the output of one call only.
  out.clear();
  toEncodingListImplicitState(out, {});
  EXPECT_EQ(out, "[]");
  out.clear();
  toEncodingListImplicitState(out, {acc, acc});
  EXPECT_EQ(out, R"([{"balance":5,"tickets":[],"delegate":null},{"balance":5,"tickets":[],"delegate":null}])");
  auto keys = parseJSONListTicketKey(util::JsonCursor(toJSONListTicketKey({key(1), key(2)})));
  ASSERT_TRUE(keys.hasValue());
  EXPECT_EQ(*keys, (std::vector<TicketKey>{key(1), key(2)}));
  auto accounts = parseJSONContractStateList(util::JsonCursor(toJSONContractStateList({unitAccount()})));
  ASSERT_TRUE(accounts.hasValue());
  ASSERT_EQ(accounts->size(), 1u);
  EXPECT_TRUE(eqContractState(accounts->front(), unitAccount()));
}

TEST(RuntimeGStateFile, AddressReaders) {
  std::string kt = tezos::formatAddress(dummySelfAddress());
  std::string tz = tezos::formatAddress(genesisAddress());
  // The reader is a generic parameter because the address readers passed in return different
  // result types.
  auto one = [](auto f, const std::string& text) { return util::decodeJsonText(text, f); };
  // Both addresses are well formed but of the other kind, so this tests the kind check and not the
  // address parsing.
  EXPECT_EQ(one(parseJSONImplicitAddress, "\"" + kt + "\"").error(),
            "Error in $: Expected address of kind implicit, but got " + kt);
  EXPECT_EQ(one(parseJSONContractAddress, "\"" + tz + "\"").error(),
            "Error in $: Expected address of kind contract, but got " + tz);
  EXPECT_EQ(one(parseJSONImplicitAddress, "5").error(),
            "Error in $: parsing Address failed, expected String, but encountered Number");
  EXPECT_EQ(one(parseJSONListContractAddress, "{}").error(),
            "Error in $: parsing [] failed, expected Array, but encountered Object");
  EXPECT_TRUE(one(parseJSONListImplicitAddress, "[]")->empty());
  // The first element is valid, so the [1] in the error path proves that the index of the failing
  // element is reported.
  auto second = one(parseJSONListImplicitAddress, "[\"" + tz + "\", \"nope\"]");
  ASSERT_FALSE(second.hasValue());
  EXPECT_EQ(second.error().rfind("Error in $[1]: Address failed to parse: ", 0), 0u) << second.error();
}

TEST(RuntimeGStateFile, ParseErrorTexts) {
  EXPECT_EQ(displayGStateParseError(GStateParseError("")), "Failed to parse GState: ");
  EXPECT_EQ(util::show(GStateParseError("")), "GStateParseError \"\"");
  // As in Haskell's derived Show, a constructor with an argument gets parentheses only above
  // precedence 10: 11 adds them and 10 does not.
  EXPECT_EQ(util::showPrec(11, GStateParseError("x")), "(GStateParseError \"x\")");
  EXPECT_EQ(util::showPrec(10, GStateParseError("x")), "GStateParseError \"x\"");
  EXPECT_EQ(util::show(GStateParseError("a\"b\\c\nd\te")), "GStateParseError \"a\\\"b\\\\c\\nd\\te\"");
  // The bytes C3 88 are UTF-8 for U+00C8, which is 200 and is shown as the decimal escape \200.
  // Since a digit follows, \& is put between them, or the text would read as \2005. The C++
  // literal is split for a similar reason: the hex escape would otherwise take in the 5.
  EXPECT_EQ(util::show(GStateParseError("\xc3\x88" "5")), "GStateParseError \"\\200\\&5\"");
  EXPECT_EQ(util::show(std::vector<GStateParseError>{GStateParseError("a"), GStateParseError("'")}),
            "[GStateParseError \"a\",GStateParseError \"'\"]");
  EXPECT_EQ(util::show(std::vector<GStateParseError>{}), "[]");
}

// Owns a fresh directory for one test and removes it with its files when it goes out of scope. It
// holds plain files and links only: a subdirectory would not be unlinked, and rmdir would then
// fail.
class TempDir {
public:
  TempDir() {
    path_ = ::testing::TempDir() + "tarvek_gstate_XXXXXX";
    // mkdtemp replaces the six X characters inside path_ itself, so the string must be writable
    // and holds the real name afterwards.
    if (::mkdtemp(path_.data()) == nullptr) throw std::system_error(errno, std::generic_category(), path_);
  }
  ~TempDir() {
    if (DIR* d = ::opendir(path_.c_str())) {
      while (dirent* e = ::readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ::unlink((path_ + "/" + e->d_name).c_str());
      ::closedir(d);
    }
    ::rmdir(path_.c_str());
  }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
  // Names that begin with a dot are left out, which covers "." and "..". A directory that cannot
  // be opened counts as 0.
  std::size_t count() const {
    std::size_t n = 0;
    if (DIR* d = ::opendir(path_.c_str())) {
      while (dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
      ::closedir(d);
    }
    return n;
  }
  const std::string& path() const { return path_; }

private:
  std::string path_;
};

TEST(RuntimeGStateFile, Files) {
  TempDir dir;
  std::string path = dir.file("state.json");
  // A file that does not exist loads as the initial state, and the count of 0 shows that loading
  // does not create it.
  EXPECT_TRUE(loadGStateFile(path) == initGState());
  EXPECT_EQ(dir.count(), 0u);
  // The temporary stream creates an empty file and closes it at the end of the statement. An empty
  // file also loads as the initial state.
  std::ofstream(path, std::ios::binary).flush();
  EXPECT_TRUE(loadGStateFile(path) == initGState());

  GState s = busyState();
  saveGStateFile(path, s);
  EXPECT_EQ(dir.count(), 1u);
  EXPECT_TRUE(loadGStateFile(path) == s);
  // The initial state's text is shorter than the one it replaces. Any leftover tail would make the
  // next load fail, as trailing text after the top object is refused.
  saveGStateFile(path, initGState());
  EXPECT_TRUE(loadGStateFile(path) == initGState());

  // A file cut off in the middle is an error and does not fall back to the initial state, unlike a
  // missing or empty one.
  std::ofstream(path, std::ios::binary) << "{\"chainId\": ";
  try {
    loadGStateFile(path);
    FAIL() << "no throw";
  } catch (const GStateParseError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Failed to parse GState: Error in $: ", 0), 0u) << e.what();
  }
  // A path that exists but cannot be read as a file is a system error, not a missing file. Saving
  // does not create missing parent folders either.
  EXPECT_THROW(loadGStateFile(dir.path()), std::system_error);
  EXPECT_THROW(saveGStateFile(dir.file("missing/state.json"), s), std::system_error);
  EXPECT_EQ(dir.count(), 1u);

  // A path is never cut at a NUL byte: the file before it is neither read nor replaced.
  saveGStateFile(path, s);
  // The NUL needs its own one-character string, since a literal "\0" would be taken as empty. The
  // part before it names an existing file, which c_str() alone would reach.
  const std::string cut = path + std::string(1, '\0') + "more";
  // The unary plus turns each captureless lambda into a plain function pointer, giving the list
  // the single element type it needs.
  for (auto* run : {+[](const std::string& p) { loadGStateFile(p); },
                    +[](const std::string& p) { saveGStateFile(p, initGState()); },
                    +[](const std::string& p) { readUtf8File(p); }}) {
    try {
      run(cut);
      ADD_FAILURE() << "no throw";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code(), std::errc::invalid_argument);
    }
  }
  // The second call above tried to write the initial state, so still finding s proves that the
  // existing file was not touched.
  EXPECT_TRUE(loadGStateFile(path) == s);
  EXPECT_EQ(dir.count(), 1u);
}

// Saving replaces the file a link points at and keeps its mode; a new file gets the umask's.
TEST(RuntimeGStateFile, SavingKeepsTheModeAndTheLink) {
  auto modeOf = [](const std::string& p) {
    // stat follows links, so this is the mode of the file itself; the mask drops the file-type
    // bits and keeps the permission bits.
    struct stat st;
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
  };
  // umask can only be read by setting it, so the first call stores a placeholder and the second
  // puts the old value back. The mask belongs to the whole process.
  mode_t mask = ::umask(022);
  ::umask(mask);
  GState s = busyState();
  struct Case {
    const char* name;
    bool link;               // saved through a link named "link.json"
    bool relative;           // the link's target is relative to its folder
    std::optional<mode_t> mode;  // the mode of an existing target
  } cases[] = {
      {"a new file", false, false, std::nullopt},
      {"an owner-only file", false, false, 0600},
      {"a group-writable file", false, false, 0664},
      {"a link to a file", true, false, 0640},
      {"a relative link to a file", true, true, 0600},
      {"a dangling link", true, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string target = dir.file("state.json");
    if (c.mode) {
      std::ofstream(target, std::ios::binary) << "{}";
      // The mode is set explicitly because the umask applies when the stream creates the file and
      // could clear bits such as the group write bit in 0664.
      ASSERT_EQ(::chmod(target.c_str(), *c.mode), 0);
    }
    // `saved` is the path handed to the save, and `target` is where the contents must end up. They
    // differ only in the link cases.
    std::string saved = target;
    if (c.link) {
      saved = dir.file("link.json");
      // A relative target is resolved from the link's own folder, not from the working directory.
      // In the dangling case the target does not exist yet and the save has to create it.
      ASSERT_EQ(::symlink(c.relative ? "state.json" : target.c_str(), saved.c_str()), 0);
    }
    saveGStateFile(saved, s);
    EXPECT_TRUE(loadGStateFile(target) == s);
    // An existing file keeps its mode. A new one gets 0666 without the umask bits, so a umask of
    // 022 gives 0644.
    EXPECT_EQ(modeOf(target), c.mode ? *c.mode : (0666 & ~mask));
    struct stat st;
    // lstat looks at the link itself, so this catches a save that replaced the link with a regular
    // file instead of writing to its target.
    ASSERT_EQ(::lstat(saved.c_str(), &st), 0);
    EXPECT_EQ(S_ISLNK(st.st_mode), c.link);
    EXPECT_EQ(dir.count(), c.link ? 2u : 1u);  // no temporary left behind
  }
}

}  // namespace runtime_gstate_json_test
}  // namespace
}  // namespace tarvek::michelson::runtime
