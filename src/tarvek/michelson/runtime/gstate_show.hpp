#pragma once
// Debug texts of the chain state and its parts: ticket keys, accounts, tables, updates and
// refusals, in the derived constructor notation of util/show.hpp.

#include <string>
#include <string_view>
#include <vector>

#include "tarvek/michelson/runtime/gstate.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson {

// "ContractState {csBalance = ..., csContract = ..., csStorage = ..., csDelegate = ...}"; the
// scope evidence is not shown. Declared here, beside the other chain-state texts.
void showsPrec(std::string& out, int prec, const ContractState& s);

}  // namespace tarvek::michelson

namespace tarvek::michelson::runtime {

// Labels of the two amounts of GStateInsufficientTickets and the reader name of a contract
// account that is no JSON object.
inline constexpr std::string_view hasLabel = "has";
inline constexpr std::string_view needsLabel = "needs";
inline constexpr std::string_view contractStateReaderName = "contractstate";

// "(Constrained (ContractAddress (Hash {...})),contents,type)" at every precedence.
void showsPrec(std::string& out, int prec, const TicketKey& k);
// "fromList [(key,amount),...]" in the table's iteration order; never parenthesised.
void showsPrecTicketTable(std::string& out, int prec, const TicketTable& t);
// "ImplicitState {isBalance = ..., isTickets = fromList [...], isDelegate = ...}".
void showsPrec(std::string& out, int prec, const ImplicitState& s);
// "VotingPowers (fromList [(Hash {...},50),...])".
void showsPrecVotingPowers(std::string& out, int prec, const VotingPowers& vp);
// "fromList [(alias,address),...]" in ascending alias order; never parenthesised.
void showsPrec(std::string& out, int prec, const AliasTable& t);
// "()".
void showsPrec(std::string& out, int prec, SmartRollupEntry);
// Positional forms: "GStateInsufficientTickets (ImplicitAddress ...) (...) (fromLabel @\"needs\" :! 2) ...".
void showsPrec(std::string& out, int prec, const GStateUpdateError& e);
// Positional forms; "GSIncrementCounter" alone is never parenthesised.
void showsPrec(std::string& out, int prec, const GStateUpdate& u);
// "GState {gsChainId = ..., ..., gsContractAddressAliases = ...}".
void showsPrec(std::string& out, int prec, const GState& s);

// The named forms: at a precedence, the whole text, and the list text.
inline void showsPrecTicketKey(std::string& out, int prec, const TicketKey& k) { showsPrec(out, prec, k); }
inline void showsPrecImplicitState(std::string& out, int prec, const ImplicitState& s) { showsPrec(out, prec, s); }
inline void showsPrecBigMapCounter(std::string& out, int prec, const BigMapCounter& c) { showsPrec(out, prec, c); }
inline void showsPrecContractState(std::string& out, int prec, const ContractState& s) { showsPrec(out, prec, s); }
inline void showsPrecGStateUpdateError(std::string& out, int prec, const GStateUpdateError& e) {
  showsPrec(out, prec, e);
}
inline void showsPrecGStateUpdate(std::string& out, int prec, const GStateUpdate& u) { showsPrec(out, prec, u); }
inline void showsPrecGState(std::string& out, int prec, const GState& s) { showsPrec(out, prec, s); }

inline std::string showContractState(const ContractState& s) { return util::show(s); }
inline std::string showGStateUpdateError(const GStateUpdateError& e) { return util::show(e); }
inline std::string showGStateUpdate(const GStateUpdate& u) { return util::show(u); }
inline std::string showGState(const GState& s) { return util::show(s); }
std::string showVotingPowers(const VotingPowers& vp);

// "[a,b]" with each element at precedence 0, then `rest`.
template <class X>
void showListWith(std::string& out, const std::vector<X>& xs, std::string_view rest = {}) {
  util::showList(out, xs);
  out += rest;
}
inline void showListContractState(std::string& out, const std::vector<ContractState>& xs, std::string_view rest = {}) {
  showListWith(out, xs, rest);
}
inline void showListGStateUpdateError(std::string& out, const std::vector<GStateUpdateError>& xs,
                                      std::string_view rest = {}) {
  showListWith(out, xs, rest);
}
inline void showListGStateUpdate(std::string& out, const std::vector<GStateUpdate>& xs, std::string_view rest = {}) {
  showListWith(out, xs, rest);
}
inline void showListGState(std::string& out, const std::vector<GState>& xs, std::string_view rest = {}) {
  showListWith(out, xs, rest);
}
void showListVotingPowers(std::string& out, const std::vector<VotingPowers>& xs, std::string_view rest = {});

}  // namespace tarvek::michelson::runtime
