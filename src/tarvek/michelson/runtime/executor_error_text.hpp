/*
 * Turns an executor error variant into text in two ways, each through one std::visit with a
 * handler per alternative, so a new alternative needs a branch in both functions. showsPrec
 * appends constructor-style debug text to the caller's buffer and takes a precedence that decides
 * on parentheses. buildExecutorErrorWith returns a new string with a readable sentence and calls
 * the supplied renderer wherever it prints an address of type A. Alternatives whose addresses do
 * not depend on A are formatted by the tezos functions directly, bypassing that renderer. Neither
 * function keeps state between calls.
 */
#pragma once
// The debug text and the message of an executor error over any address type: the address fields
// are shown by the address type's own debug text, and rendered in messages by the caller's
// renderer. The executor's errors over Address use these through executor.hpp.

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "tarvek/michelson/runtime/executor.hpp"
#include "tarvek/michelson/runtime/gstate_show.hpp"
#include "tarvek/util/interpolate.hpp"
#include "tarvek/util/overloaded.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::runtime {

namespace detail {
// Each line of the body indented by n spaces and ended by a line feed.
void indentedBlock(std::string& out, std::size_t n, std::string_view body);
// The expected and the actual type as the mismatch document, laid out.
std::string typeMismatchText(const util::MismatchError<T>& m);
// "implicit" or "contract".
std::string aliasKindWord(const tezos::address::Alias& a);
}  // namespace detail

// Appends to out and never clears it, so calls can be chained to build nested text. Each branch
// writes the constructor name followed by its fields in a fixed order, with one space before each
// field.
template <class A>
void showsPrec(std::string& out, int prec, const ExecutorErrorOf<A>& e) {
  // This alternative has no fields, so its name must stay bare at every precedence. Handling it
  // before showParen avoids "(EEGlobalEmitOp)" at precedence 11; the empty handler in the visitor
  // below is there only because std::visit needs one for each alternative.
  if (std::holds_alternative<EEGlobalEmitOp>(e)) {
    out += "EEGlobalEmitOp";
    return;
  }
  // Writes the separating space itself, so branches that use it must not end the constructor name
  // with a space. Precedence 11 marks the field as a constructor argument, which makes a compound
  // value come out in parentheses.
  auto at11 = [&](const auto& x) {
    out += ' ';
    util::showsAt(out, 11, x);
  };
  // Parentheses appear only when the error is itself an argument: at precedence 11 an unknown
  // sender reads "(EEUnknownSender ...)", at 0 the same text has none.
  util::showParen(out, prec >= 11, [&] {
    std::visit(
        util::Overloaded{
            [&](const EEUnknownContractOf<A>& x) { out += "EEUnknownContract"; at11(x.address); },
            [&](const EEInterpreterFailedOf<A>& x) {
              out += "EEInterpreterFailed";
              at11(x.address);
              out += ' ';
              // Nested errors go through their own showsPrec overload instead of at11, so the
              // space has to be written by hand just before.
              showsPrec(out, 11, x.error);
            },
            [&](const EEViewLookupErrorOf<A>& x) {
              out += "EEViewLookupError";
              at11(x.address);
              out += ' ';
              showsPrec(out, 11, x.error);
            },
            [&](const EEViewArgTcErrorOf<A>& x) {
              out += "EEViewArgTcError";
              at11(x.address);
              at11(x.error);
            },
            [&](const EEUnknownAddressAlias& x) {
              // The parentheses around Constrained are literal text, because the wrapper is always
              // an argument here. The alias is in turn an argument of Constrained, hence
              // precedence 11 again.
              out += "EEUnknownAddressAlias (Constrained ";
              tezos::address::showsPrec(out, 11, x.alias);
              out += ')';
            },
            [&](const EEUnknownL1AddressAlias& x) {
              out += "EEUnknownL1AddressAlias ";
              util::showStringLit(out, std::string_view(x.alias));
            },
            [&](const EEAmbiguousAlias& x) {
              out += "EEAmbiguousAlias ";
              util::showStringLit(out, std::string_view(x.alias));
              out += ' ';
              // The implicit address comes first here, while the readable message lists the
              // contract address first. Code that compares debug texts depends on this order.
              tezos::showsPrec(out, 11, x.implicitAddress);
              out += ' ';
              tezos::showsPrec(out, 11, x.contractAddress);
            },
            [&](const EEUnknownSenderOf<A>& x) { out += "EEUnknownSender"; at11(x.address); },
            [&](const EEUnknownManagerOf<A>& x) { out += "EEUnknownManager"; at11(x.address); },
            [&](const EENotEnoughFundsOf<A>& x) {
              out += "EENotEnoughFunds";
              at11(x.address);
              at11(x.balance);
            },
            [&](const EEEmptyImplicitContractOf<A>& x) { out += "EEEmptyImplicitContract"; at11(x.address); },
            [&](const EEZeroTransactionOf<A>& x) { out += "EEZeroTransaction"; at11(x.address); },
            [&](const EEFailedToApplyUpdates& x) {
              out += "EEFailedToApplyUpdates ";
              showsPrec(out, 11, x.error);
            },
            [&](const EEIllTypedParameterOf<A>& x) {
              out += "EEIllTypedParameter";
              at11(x.address);
              at11(x.error);
            },
            [&](const EEDeprecatedType& x) { out += "EEDeprecatedType"; at11(x.error); },
            [&](const EEUnexpectedParameterTypeOf<A>& x) {
              out += "EEUnexpectedParameterType";
              at11(x.address);
              out += ' ';
              // The mismatch is written field by field under the name MkMismatchError, so its
              // labels come from the literals here and do not follow a renaming of the struct
              // members.
              util::showRecord(out, 11, "MkMismatchError", util::field("meExpected", x.mismatch.meExpected),
                               util::field("meActual", x.mismatch.meActual));
            },
            [&](const EEUnknownEntrypoint& x) { out += "EEUnknownEntrypoint"; at11(x.entrypoint); },
            [&](const EETransactionFromContractOf<A>& x) {
              out += "EETransactionFromContract";
              at11(x.address);
              at11(x.amount);
            },
            [&](const EEWrongParameterTypeOf<A>& x) { out += "EEWrongParameterType"; at11(x.address); },
            [&](const EEOperationReplay& x) {
              out += "EEOperationReplay ";
              showsPrec(out, 11, x.op);
            },
            [&](const EEGlobalOperationSourceNotImplicit& x) {
              out += "EEGlobalOperationSourceNotImplicit";
              at11(x.address);
            },
            [&](const EEGlobalEmitOp&) {},
        },
        e);
  });
}

// A is deduced from the error alone. std::type_identity_t keeps the renderer out of deduction,
// which lets a caller pass a plain lambda; without it the lambda could not match std::function and
// the call would not compile. The renderer must be non-empty, since calling an empty std::function
// throws.
template <class A>
std::string buildExecutorErrorWith(const std::type_identity_t<std::function<void(std::string&, const A&)>>& address,
                                   const ExecutorErrorOf<A>& e) {
  std::string out;
  std::visit(
      util::Overloaded{
          [&](const EEUnknownContractOf<A>& x) {
            out += "The contract is not originated ";
            address(out, x.address);
          },
          [&](const EEInterpreterFailedOf<A>& x) {
            out += "Michelson interpreter failed for contract ";
            address(out, x.address);
            out += ": ";
            // Only the ieFailure part of the error reaches the message; the debug text passes on
            // the whole error.
            out += buildMichelsonFailureWithStack(renderNoExt, x.error.ieFailure);
          },
          [&](const EEViewLookupErrorOf<A>& x) {
            // The heading is assembled in its own string because the renderer can only append to a
            // string, while formatNamedBlock needs the finished heading before it lays out the
            // body.
            std::string h = "View lookup for contract ";
            address(h, x.address);
            h += " failed";
            out += formatNamedBlock(h, buildViewLookupError(x.error));
          },
          [&](const EEViewArgTcErrorOf<A>& x) {
            std::string h = "Typechecking view argument for contract ";
            address(h, x.address);
            h += " failed";
            out += formatNamedBlock(h, type_check::buildTcError(x.error));
          },
          [&](const EEUnknownAddressAlias& x) {
            out += "The alias '";
            // The 11 is the width of "The alias '", the column at which the name starts.
            util::appendIndented(out, 11, x.alias.name);
            out += "' is not associated to a ";
            // The 25 is the width of the literal just before it, "' is not associated to a ", and
            // does not count the alias name. Rewording the literal means changing the number.
            util::appendIndented(out, 25, detail::aliasKindWord(x.alias));
            out += " address";
          },
          [&](const EEUnknownL1AddressAlias& x) {
            out += "The alias '";
            util::appendIndented(out, 11, x.alias);
            out += "' is not associated with any address";
          },
          [&](const EEAmbiguousAlias& x) {
            out += "The alias '";
            util::appendIndented(out, 11, x.alias);
            out += "' is assigned to both:\n  * a contract address: ";
            // The widths 24 here and 29 below match the text of their own bullet lines, counted
            // from the line feed: "  * a contract address: " has 24 characters.
            util::appendIndented(out, 24, tezos::formatAddress(x.contractAddress));
            out += "\n  * and an implicit address: ";
            util::appendIndented(out, 29, tezos::formatAddress(x.implicitAddress));
            out += "\nUse 'contract:";
            util::appendIndented(out, 1, x.alias);
            out += "' or 'implicit:";
            util::appendIndented(out, 1, x.alias);
            out += "' to disambiguate.";
          },
          [&](const EEUnknownSenderOf<A>& x) {
            out += "The sender address is unknown ";
            address(out, x.address);
          },
          [&](const EEUnknownManagerOf<A>& x) {
            out += "The manager address is unknown ";
            address(out, x.address);
          },
          [&](const EENotEnoughFundsOf<A>& x) {
            out += "The sender (";
            address(out, x.address);
            out += ") doesn't have enough funds (has only ";
            tezos::buildMutez(out, x.balance);
            out += ')';
          },
          [&](const EEEmptyImplicitContractOf<A>& x) {
            out += "Empty implicit contract (";
            address(out, x.address);
            out += ')';
          },
          [&](const EEZeroTransactionOf<A>& x) {
            // The space after the last hex escape matters: a hex escape takes in every hex digit
            // that follows, so a letter from a to f placed there would become part of it.
            out += "Transaction of 0\xEA\x9C\xA9 towards a key address ";
            address(out, x.address);
            out += " which has no code is prohibited";
          },
          [&](const EEFailedToApplyUpdates& x) {
            out += "Failed to update GState: ";
            out += buildGStateUpdateError(x.error);
          },
          [&](const EEIllTypedParameterOf<A>& x) {
            out += "The contract parameter is ill-typed: ";
            // The contract address is left out of this message and of the type mismatch message
            // below, although both errors carry one that the debug text shows.
            out += type_check::buildTcError(x.error);
          },
          [&](const EEDeprecatedType& x) { out += formatNamedBlock("Deprecation error", type_check::buildTcError(x.error)); },
          [&](const EEUnexpectedParameterTypeOf<A>& x) {
            out += "The contract parameter is well-typed, but did not match the contract's entrypoint's type.\n";
            out += detail::typeMismatchText(x.mismatch);
          },
          [&](const EEUnknownEntrypoint& x) {
            out += "The contract does not contain entrypoint '";
            out += untyped::buildEpName(x.entrypoint);
            out += '\'';
          },
          [&](const EETransactionFromContractOf<A>& x) {
            out += "Global transaction of funds (";
            tezos::buildMutez(out, x.amount);
            out += ") from an originated contract (";
            address(out, x.address);
            out += ") is prohibited.";
          },
          [&](const EEWrongParameterTypeOf<A>& x) {
            out += "Bad contract parameter for: ";
            address(out, x.address);
          },
          [&](const EEOperationReplay& x) {
            out += "Operation replay attempt:\n";
            // The indented block ends its last line with a line feed, so this message already ends
            // in one and a caller that adds its own gets a blank line.
            detail::indentedBlock(out, 2, buildExecutorOp(x.op));
          },
          [&](const EEGlobalOperationSourceNotImplicit& x) {
            out += "Attempted to initiate global operation from a non-implicit address ";
            // This address has a fixed type whatever A is, so the renderer for A cannot be used on
            // it.
            tezos::buildKindedAddress(out, x.address.value);
          },
          [&](const EEGlobalEmitOp&) {
            out += "Attempted to run emit event as a global operation, this should be impossible.";
          },
      },
      e);
  return out;
}

}  // namespace tarvek::michelson::runtime
