#pragma once
// The chain state as JSON: the document of a chain state and of its accounts and tables, their
// readers, and the chain-state file.

#include <exception>
#include <map>
#include <string>

#include "tarvek/michelson/runtime/gstate.hpp"
#include "tarvek/util/json.hpp"
#include "tarvek/util/json_decode.hpp"

namespace tarvek::michelson::runtime {

// ---- reading failures of the file -------------------------------------------------------------

// The file's contents could not be decoded into a chain state. what() is the display text.
class GStateParseError : public std::exception {
public:
  explicit GStateParseError(std::string message);
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return display_.c_str(); }
  friend bool operator==(const GStateParseError& a, const GStateParseError& b) {
    return a.message_ == b.message_;
  }

private:
  std::string message_;
  std::string display_;
};
// "Failed to parse GState: " + message.
std::string displayGStateParseError(const GStateParseError& e);
// "GStateParseError \"...\"", parenthesised at precedence 11 or more.
void showsPrec(std::string& out, int prec, const GStateParseError& e);

// ---- documents --------------------------------------------------------------------------------

// [[ticket key, amount], ...] in the table's iteration order.
util::Json toJSONTicketTable(const TicketTable& t);
// {"balance", "delegate" (null when none), "tickets"}.
util::Json toJSONImplicitState(const ImplicitState& s);
// {"balance", "contract", "storage"} and "delegate" only when there is one.
util::Json toJSONContractState(const ContractState& s);
util::Json toJSONListImplicitState(const std::vector<ImplicitState>& ss);
util::Json toJSONListTicketKey(const std::vector<TicketKey>& ks);
util::Json toJSONContractStateList(const std::vector<ContractState>& ss);
// Key hash text to power.
util::Json toJSONVotingPowers(const VotingPowers& vp);
util::Json toJSONListVotingPowers(const std::vector<VotingPowers>& vps);
// [[alias, address], ...] in ascending alias order.
util::Json toJSONAliasTable(const AliasTable& t);
// The nine members of the chain state.
util::Json toJSONGState(const GState& s);

// ---- direct encodings ---------------------------------------------------------------------------
// Compact text appended without building the record's document: the same members and values as
// the document, records' members in field order. Contract accounts and alias tables are written
// from their documents (members in key order).

// {"balance":..,"tickets":[..],"delegate":..}
void toEncodingImplicitState(std::string& out, const ImplicitState& s);
void toEncodingListImplicitState(std::string& out, const std::vector<ImplicitState>& ss);
void toEncodingContractState(std::string& out, const ContractState& s);
void toEncodingContractStateList(std::string& out, const std::vector<ContractState>& ss);
// {"tz1..":50,...} in ascending key-hash order.
void toEncodingVotingPowers(std::string& out, const VotingPowers& vp);
void toEncodingListVotingPowers(std::string& out, const std::vector<VotingPowers>& vps);
// The nine members in field order: chainId, implicitAddresses, contractAddresses,
// smartRollupAddresses, votingPowers, counter, bigMapCounter, implicitAddressAliases,
// contractAddressAliases.
void toEncodingGState(std::string& out, const GState& s);
void toEncodingGStateList(std::string& out, const std::vector<GState>& ss);

// ---- readers ----------------------------------------------------------------------------------

util::Decoded<KindedAddress> parseJSONImplicitAddress(const util::JsonCursor& c);
util::Decoded<KindedAddress> parseJSONContractAddress(const util::JsonCursor& c);
util::Decoded<std::vector<KindedAddress>> parseJSONListImplicitAddress(const util::JsonCursor& c);
util::Decoded<std::vector<KindedAddress>> parseJSONListContractAddress(const util::JsonCursor& c);

util::Decoded<TicketKey> parseJSONTicketKey(const util::JsonCursor& c);
util::Decoded<std::vector<TicketKey>> parseJSONListTicketKey(const util::JsonCursor& c);
util::Decoded<TicketTable> parseJSONTickets(const util::JsonCursor& c);
util::Decoded<ImplicitState> parseJSONImplicitState(const util::JsonCursor& c);
util::Decoded<std::map<KindedAddress, ImplicitState>> parseJSONImplicitAccounts(const util::JsonCursor& c);
// Typechecks the contract and then the storage; a failure is "Unable to parse `ContractState`: "
// and the typechecker's report, at the account.
util::Decoded<ContractState> parseJSONContractState(const util::JsonCursor& c);
util::Decoded<std::vector<ContractState>> parseJSONContractStateList(const util::JsonCursor& c);
util::Decoded<std::map<KindedAddress, ContractState>> parseJSONContractAccounts(const util::JsonCursor& c);
inline util::Decoded<std::map<KindedAddress, ContractState>> parseJSONContractStateMap(const util::JsonCursor& c) {
  return parseJSONContractAccounts(c);
}
util::Decoded<std::map<KindedAddress, SmartRollupEntry>> parseJSONSmartRollupAddresses(
    const util::JsonCursor& c);
util::Decoded<VotingPowers> parseJSONVotingPowers(const util::JsonCursor& c);
util::Decoded<tezos::address::Alias> parseJSONImplicitAlias(const util::JsonCursor& c);
util::Decoded<tezos::address::Alias> parseJSONContractAlias(const util::JsonCursor& c);
util::Decoded<std::vector<tezos::address::Alias>> parseJSONListImplicitAlias(const util::JsonCursor& c);
util::Decoded<std::vector<tezos::address::Alias>> parseJSONListContractAlias(const util::JsonCursor& c);
// Pairs inserted in array order: a later pair wins over one with the same alias or address.
util::Decoded<AliasTable> parseJSONImplicitAliasTable(const util::JsonCursor& c);
util::Decoded<AliasTable> parseJSONContractAliasTable(const util::JsonCursor& c);
util::Decoded<GState> parseJSONGState(const util::JsonCursor& c);

// ---- the file ---------------------------------------------------------------------------------

// The file's text: the document indented by 4 spaces, members in ascending key order, numbers
// above 10^19 in exponent form, and a final line break.
std::string encodeGStateFile(const GState& s);
// The chain state of a file's text; throws GStateParseError.
GState decodeGStateFile(std::string_view text);

// Writes the file through a temporary file in the same folder renamed over the path, so that a
// failure leaves the old file whole. File-system failures throw std::system_error.
void saveGStateFile(const std::string& path, const GState& s);
// The initial state when the file does not exist or is empty; throws GStateParseError on
// contents that are no chain state and std::system_error on other file-system failures.
GState loadGStateFile(const std::string& path);

}  // namespace tarvek::michelson::runtime
