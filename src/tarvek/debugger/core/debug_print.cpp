/*
 * Renders typed values and operations in the debugger's notation by appending to one output
 * string. `renderDebugValue` recurses through containers and hands operations to
 * `renderDebugOperation`, which calls back for the values inside them, with the same mode passed
 * down throughout. Each value is charged against the text budget before it is written, and
 * `debugValueText` sets that budget and returns the bounded result.
 */
#include "tarvek/debugger/core/debug_print.hpp"

#include "tarvek/michelson/printer.hpp"
#include "tarvek/michelson/text.hpp"
#include "tarvek/michelson/typed/entrypoints.hpp"
#include "tarvek/michelson/typed/untype.hpp"
#include "tarvek/tezos/address.hpp"
#include "tarvek/tezos/crypto.hpp"
#include "tarvek/tezos/crypto/bls12381.hpp"
#include "tarvek/util/limits.hpp"
#include "tarvek/util/text_bound.hpp"

namespace tarvek::debugger::core {

namespace t = michelson::typed;
using t::ValueKind;

namespace {

// The lambda's type, then its code, each in the page layout.
void lambdaEvaluatedText(std::string& out, const t::Value& lambda) {
  out += util::printDocument(false, michelson::untyped::renderTy(t::singToUntypedTy(lambda.type), false));
  out += ' ';
  // The code's text is complete before it is appended, so when printing throws, `out` holds the
  // type and a space, and the elision follows them with no half-written code between.
  try {
    out += michelson::printTypedValue(false, lambda);
  } catch (const t::NestedTooDeeply&) {
    out += util::limits::kElision;  // lambdas nested too deeply to show
  }
}

// Two lowercase digits per byte, high half first: the byte 10 gives "0a". No bytes at all give
// "0x".
void hexBytes(std::string& out, const std::vector<std::uint8_t>& b) {
  static const char* digits = "0123456789abcdef";
  out += "0x";
  for (std::uint8_t x : b) {
    out += digits[x >> 4];
    out += digits[x & 15];
  }
}

// Timestamps before 1900, and those past the years RFC 3339 text holds, show as seconds since
// the epoch.
void renderTimestamp(std::string& out, const tezos::Timestamp& ts) {
  static const mpz_class boundary = mpz_class("-2208988800000000000000");  // picoseconds
  // The comparison is strict, so a timestamp exactly on the boundary still shows as a date.
  if (ts.unTimestamp < boundary || !tezos::timestampHasRfc3339Text(ts)) {
    out += tezos::timestampFloorSeconds(ts).get_str() + "s";
    return;
  }
  tezos::buildTimestamp(out, ts);
}

// Parentheses are decided by the caller, since the same value needs them as a payload but not as a
// list item.
template <class F>
void wrapped(std::string& out, bool parens, F&& body) {
  if (parens) out += '(';
  body();
  if (parens) out += ')';
}

// The separator goes before each item but the first, so an empty range writes nothing and the
// callers' brackets close up as "[]" or "{}".
template <class Range, class F>
void joined(std::string& out, const Range& r, F&& each) {
  bool first = true;
  for (const auto& x : r) {
    if (!first) out += ", ";
    first = false;
    each(x);
  }
}

}  // namespace

// The cases follow the order of the alternatives in the operation variant; reordering those
// without these would make `std::get` throw. Values inside are rendered without payload
// parentheses, since the words around them already mark where they end.
void renderDebugOperation(std::string& out, DebugPrintMode mode, const t::Operation& op) {
  auto value = [&](const t::ValueP& v) { renderDebugValue(out, mode, false, *v); };
  switch (op.index()) {
    case 0: {
      const auto& r = std::get<t::OpTransferTokens>(op.op).record;
      out += "<transfer " + std::to_string(r.ttAmount.unMutez) + " with arg ";
      value(r.ttTransferArgument);
      out += " to ";
      t::buildContractValue(out, *r.ttContract);
      out += '>';
      return;
    }
    case 1: {
      const auto& r = std::get<t::OpSetDelegate>(op.op).record;
      // An absent key hash means the delegate is withdrawn, and shows as "none".
      out += "<set delegate to " + (r.sdMbKeyHash ? tezos::crypto::formatHash(*r.sdMbKeyHash) : std::string("none")) + ">";
      return;
    }
    case 2: {
      const auto& r = std::get<t::OpCreateContract>(op.op).record;
      out += "<create contract balance=" + std::to_string(r.ccBalance.unMutez) + "  storage=";
      value(r.ccStorageVal);
      out += '>';
      return;
    }
    default: {
      const auto& r = std::get<t::OpEmit>(op.op).record;
      out += "<emit contract event with tag " + r.emTag + " and payload ";
      value(r.emValue);
      out += '>';
      return;
    }
  }
}

// `parens` matters just for Some, Left, Right and Ticket, whose text has a space and no closing
// mark of its own: an option in an option shows as "Some (Some 3)". A pair brings its own
// parentheses, so "Some (1, 2)" is not doubled.
void renderDebugValue(std::string& out, DebugPrintMode mode, bool parens, const t::Value& v) {
  // Charged before it is written: the node, and a leaf's text of any size.
  switch (v.kind) {
    // The 2 stands for the quotes. The size is that of the text before escaping.
    case ValueKind::VString: util::chargeText(v.string().unMText.size() + 2); break;
    // Exact for bytes: 3 of them take 6 digits and "0x", so 8.
    case ValueKind::VBytes: util::chargeText(2 * v.bytes().size() + 2); break;
    case ValueKind::VInt:
    // Sized without converting the number to text. 20 leaves room for nineteen digits and a sign;
    // for a big number, `mpz_sizeinbase` gives the digit count or one more, and the added 1 covers
    // the sign.
    case ValueKind::VNat: util::chargeText(v.integer().isSmall() ? 20 : mpz_sizeinbase(v.integer().big()->get_mpz_t(), 10) + 1); break;
    // A flat charge for the node itself. Children are charged in their own calls, so a list of
    // 1000 units costs 8 + 1000 * 8 = 8008 and wide or deep values use up the budget as they are
    // walked.
    default: util::chargeText(8); break;
  }
  // `plain` is for items that brackets, commas or arrows already set apart; `payload` is for what
  // follows Some, Left or Right.
  auto plain = [&](const t::ValueP& x) { renderDebugValue(out, mode, false, *x); };
  auto payload = [&](const t::ValueP& x) { renderDebugValue(out, mode, true, *x); };
  // Shared by maps and big maps, so both show alike, as in {1 -> True, 2 -> False}. An empty one
  // shows as {}.
  auto entries = [&](const t::PMap& m) {
    out += '{';
    joined(out, m, [&](const auto& kv) {
      plain(kv.key);
      out += " -> ";
      plain(kv.value);
    });
    out += '}';
  };
  switch (v.kind) {
    case ValueKind::VKey: out += tezos::crypto::formatPublicKey(v.key()); return;
    case ValueKind::VUnit: out += "()"; return;
    case ValueKind::VSignature: out += tezos::crypto::formatSignature(v.signature()); return;
    case ValueKind::VChainId: out += tezos::chainIdText(v.chainId()); return;
    case ValueKind::VOption:
      // None is held as a null pointer, so this test must come before the payload is dereferenced.
      if (!v.option()) {
        out += "None";
        return;
      }
      wrapped(out, parens, [&] {
        out += "Some ";
        payload(v.option());
      });
      return;
    case ValueKind::VList:
      out += '[';
      joined(out, v.list(), plain);
      out += ']';
      return;
    case ValueKind::VSet:
      out += '{';
      joined(out, v.set(), plain);
      out += '}';
      return;
    case ValueKind::VOp: renderDebugOperation(out, mode, v.operation()); return;
    case ValueKind::VContract: {
      const auto& c = v.contract();
      // A contract value without an entrypoint is shown with a default-constructed entrypoint
      // name.
      t::EpAddress ea{c.address, c.entrypoint ? c.entrypoint->call.epcName : t::EpName{}};
      t::buildEpAddress(out, ea);
      return;
    }
    case ValueKind::VTicket: {
      const auto& tk = v.ticket();
      wrapped(out, parens, [&] {
        out += "Ticket ";
        plain(tk.contents);
        out += " / " + tk.amount.toString() + " tokens from " + tezos::formatAddress(tk.ticketer);
      });
      return;
    }
    case ValueKind::VPair:
      out += '(';
      plain(v.left());
      out += ", ";
      plain(v.right());
      out += ')';
      return;
    case ValueKind::VOr:
      wrapped(out, parens, [&] {
        out += v.orValue().isRight ? "Right " : "Left ";
        payload(v.orValue().value);
      });
      return;
    case ValueKind::VLam:
      if (mode == DebugPrintMode::DpmEvaluated)
        lambdaEvaluatedText(out, v);
      else
        out += "<code>";
      return;
    case ValueKind::VMap: entries(v.map()); return;
    case ValueKind::VBigMap: entries(v.bigMap().entries); return;
    case ValueKind::VInt:
    case ValueKind::VNat: out += v.integer().toString(); return;
    case ValueKind::VString: out += "\"" + michelson::escapeMText(v.string()) + "\""; return;
    case ValueKind::VBytes: hexBytes(out, v.bytes()); return;
    case ValueKind::VMutez: out += std::to_string(v.mutez().unMutez); return;
    case ValueKind::VBool: out += v.boolean() ? "True" : "False"; return;
    case ValueKind::VKeyHash: out += tezos::crypto::formatHash(v.keyHash()); return;
    case ValueKind::VTimestamp: renderTimestamp(out, v.timestamp()); return;
    case ValueKind::VAddress: t::buildEpAddress(out, v.address()); return;
    case ValueKind::VBls12381Fr: hexBytes(out, tezos::crypto::curveToBytes(v.fr())); return;
    case ValueKind::VBls12381G1: hexBytes(out, tezos::crypto::curveToBytes(v.g1())); return;
    case ValueKind::VBls12381G2: hexBytes(out, tezos::crypto::curveToBytes(v.g2())); return;
    case ValueKind::VChest:
    case ValueKind::VChestKey: t::showsPrec(out, 0, v); return;
  }
}

std::string debugValueText(DebugPrintMode mode, const t::Value& v) {
  // The budget applies while rendering, so a huge value is stopped on the way instead of being
  // built whole and then cut.
  return util::boundedText(util::limits::kMaxShownText,
                           [&](std::string& out) { renderDebugValue(out, mode, false, v); });
}

}  // namespace tarvek::debugger::core
