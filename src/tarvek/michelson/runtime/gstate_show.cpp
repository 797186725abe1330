/*
 * Appends debug texts of the chain state, its accounts and tables, and its updates and refusals to
 * a string the caller owns. A precedence travels down with each call, and constructor forms use it
 * to decide on parentheses, while tuples and tables ignore it. Records go through showRecord and
 * variants through std::visit into showCon, so printing a whole state reaches the account and
 * table printers through its fields. Where a type's ordinary text is not the wanted one, a
 * showsWith wrapper or a named printer takes its place. No state is kept between calls.
 */
#include "tarvek/michelson/runtime/gstate_show.hpp"

#include <variant>

#include "tarvek/michelson/typed/contract.hpp"
#include "tarvek/util/constrained.hpp"
#include "tarvek/util/overloaded.hpp"

namespace tarvek::michelson {

// Both csContract and csStorage are dereferenced without a check, so the state must hold a
// contract and a storage value before it is shown.
void showsPrec(std::string& out, int prec, const ContractState& s) {
  // The wrappers let showRecord print the pointed-to contract and value through their typed
  // printers. They capture by reference and are used up before this function returns.
  auto contract = util::showsWith([&](std::string& o, int p) { typed::showsPrecTypedContract(o, p, *s.csContract); });
  auto storage = util::showsWith([&](std::string& o, int p) { typed::showsPrecTypedValue(o, p, *s.csStorage); });
  util::showRecord(out, prec, "ContractState", util::field("csBalance", s.csBalance), util::field("csContract", contract),
                   util::field("csStorage", storage), util::field("csDelegate", s.csDelegate));
}

}  // namespace tarvek::michelson

namespace tarvek::michelson::runtime {

namespace {

// An address of any kind held in the trivial wrapper, as the refusals and ticket keys hold it.
tezos::Address anyKind(const KindedAddress& a) { return tezos::Address(a); }

// A natural number with its label: "fromLabel @\"needs\" :! 2", parenthesised at 11.
struct Labelled {
  std::string_view label;
  // Held by reference, so a Labelled must not outlive the number it was built from; here it is
  // made as a temporary inside one showCon call.
  const Integer& value;
};
void showsPrec(std::string& out, int prec, const Labelled& l) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += "fromLabel @";
    util::showStringLit(out, l.label);
    out += " :! ";
    util::showsAt(out, 0, l.value);
  });
}

}  // namespace

// ---- accounts and tables ----------------------------------------------------------------------

void showsPrec(std::string& out, int, const TicketKey& k) {
  // The precedence is ignored because a tuple brings its own parentheses, and the parts are shown
  // at 0 because the commas already separate them.
  out += '(';
  util::showsAt(out, 0, anyKind(k.tkTicketer));
  out += ',';
  util::showsAt(out, 0, k.tkContents);
  out += ',';
  util::showsAt(out, 0, k.tkType);
  out += ')';
}

void showsPrecTicketTable(std::string& out, int, const TicketTable& t) {
  out += "fromList ";
  util::showList(out, t);
}

void showsPrec(std::string& out, int prec, const ImplicitState& s) {
  auto tickets = util::showsWith([&](std::string& o, int p) { showsPrecTicketTable(o, p, s.isTickets); });
  util::showRecord(out, prec, "ImplicitState", util::field("isBalance", s.isBalance), util::field("isTickets", tickets),
                   util::field("isDelegate", s.isDelegate));
}

// Passing appPrec1 inward makes the map parenthesise itself: at precedence 0 the text is
// "VotingPowers (fromList [...])", at 11 it is "(VotingPowers (fromList [...]))".
void showsPrecVotingPowers(std::string& out, int prec, const VotingPowers& vp) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += "VotingPowers ";
    util::showsAt(out, util::appPrec1, vp);
  });
}

std::string showVotingPowers(const VotingPowers& vp) {
  std::string out;
  showsPrecVotingPowers(out, 0, vp);
  return out;
}

// Loops by hand so that each element goes through showsPrecVotingPowers and keeps its
// "VotingPowers " prefix. An empty vector gives "[]" followed by rest.
void showListVotingPowers(std::string& out, const std::vector<VotingPowers>& xs, std::string_view rest) {
  out += '[';
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (i > 0) out += ',';
    showsPrecVotingPowers(out, 0, xs[i]);
  }
  out += ']';
  out += rest;
}

// Reads byAlias alone, so that member's iteration order is the order of the text.
void showsPrec(std::string& out, int, const AliasTable& t) {
  out += "fromList ";
  util::showList(out, t.byAlias);
}

void showsPrec(std::string& out, int, SmartRollupEntry) { out += "()"; }

// ---- refusals and updates ---------------------------------------------------------------------

void showsPrec(std::string& out, int prec, const GStateUpdateError& e) {
  using util::showCon;
  // There is no catch-all case, so a new alternative of the variant needs its own line here.
  // Addresses sent through anyKind show the extra wrapper constructor, the others show their kind
  // directly.
  std::visit(util::Overloaded{
                 [&](const GStateAddressExists& x) { showCon(out, prec, "GStateAddressExists", anyKind(x.address)); },
                 [&](const GStateUnknownAddress& x) { showCon(out, prec, "GStateUnknownAddress", anyKind(x.address)); },
                 [&](const GStateStorageNotMatch& x) { showCon(out, prec, "GStateStorageNotMatch", x.address); },
                 [&](const GStateNotDelegate& x) { showCon(out, prec, "GStateNotDelegate", x.address); },
                 [&](const GStateCantDeleteDelegate& x) { showCon(out, prec, "GStateCantDeleteDelegate", x.address); },
                 [&](const GStateNoBLSDelegate& x) {
                   showCon(out, prec, "GStateNoBLSDelegate", anyKind(x.address), x.delegate);
                 },
                 [&](const GStateAlreadySetDelegate& x) {
                   showCon(out, prec, "GStateAlreadySetDelegate", anyKind(x.address), x.delegate);
                 },
                 [&](const GStateInsufficientTickets& x) {
                   // The needed amount comes before the held one. With needs 2 and has 1 the text
                   // ends in (fromLabel @"needs" :! 2) (fromLabel @"has" :! 1).
                   showCon(out, prec, "GStateInsufficientTickets", x.address, x.key, Labelled{needsLabel, x.needs},
                           Labelled{hasLabel, x.has});
                 },
             },
             e);
}

void showsPrec(std::string& out, int prec, const GStateUpdate& u) {
  using util::showCon;
  // GSIncrementCounter has no arguments, so its name is appended directly and prec plays no part.
  // The balance and delegate updates show the inner value of their address, without its wrapper.
  std::visit(util::Overloaded{
                 [&](const GSAddImplicitAddress& x) {
                   showCon(out, prec, "GSAddImplicitAddress", x.address, x.balance, x.tickets);
                 },
                 [&](const GSAddContractAddress& x) { showCon(out, prec, "GSAddContractAddress", x.address, x.state); },
                 [&](const GSAddContractAddressAlias& x) {
                   showCon(out, prec, "GSAddContractAddressAlias", x.alias, x.address);
                 },
                 [&](const GSSetStorageValue& x) { showCon(out, prec, "GSSetStorageValue", x.address, x.value); },
                 [&](const GSSetBalance& x) { showCon(out, prec, "GSSetBalance", x.address.value, x.balance); },
                 [&](const GSAddTickets& x) { showCon(out, prec, "GSAddTickets", x.address, x.key, x.amount); },
                 [&](const GSRemoveTickets& x) { showCon(out, prec, "GSRemoveTickets", x.address, x.key, x.amount); },
                 [&](const GSIncrementCounter&) { out += "GSIncrementCounter"; },
                 [&](const GSUpdateCounter& x) { showCon(out, prec, "GSUpdateCounter", x.counter); },
                 [&](const GSSetBigMapCounter& x) { showCon(out, prec, "GSSetBigMapCounter", x.counter); },
                 [&](const GSSetDelegate& x) { showCon(out, prec, "GSSetDelegate", x.address.value, x.delegate); },
             },
             u);
}

// ---- the chain state --------------------------------------------------------------------------

void showsPrec(std::string& out, int prec, const GState& s) {
  // Without this wrapper the field would show the bare map and lose the "VotingPowers"
  // constructor.
  auto votingPowers = util::showsWith([&](std::string& o, int p) { showsPrecVotingPowers(o, p, s.gsVotingPowers); });
  util::showRecord(out, prec, "GState", util::field("gsChainId", s.gsChainId),
                   util::field("gsImplicitAddresses", s.gsImplicitAddresses),
                   util::field("gsContractAddresses", s.gsContractAddresses),
                   util::field("gsSmartRollupAddresses", s.gsSmartRollupAddresses),
                   util::field("gsVotingPowers", votingPowers), util::field("gsCounter", s.gsCounter),
                   util::field("gsBigMapCounter", s.gsBigMapCounter),
                   util::field("gsImplicitAddressAliases", s.gsImplicitAddressAliases),
                   util::field("gsContractAddressAliases", s.gsContractAddressAliases));
}

}  // namespace tarvek::michelson::runtime
