/*
 * Converts typed values to and from packed Micheline bytes without building an expression tree in
 * between, apart from lambda code. The writer walks a value together with its type and appends to
 * the caller's buffer, guarded by a nesting limit and an optional size limit. The reader handles a
 * small set of data types and returns null for the rest, which tells the caller to use the general
 * decoder. Both sides share one table of constructor codes, so they agree on the bytes. The tag
 * 0x05 is written by the caller, while the reader checks and skips it itself.
 */
#include "tarvek/michelson/interpret/pack_encode.hpp"

#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "tarvek/micheline/binary.hpp"
#include "tarvek/micheline/binary/internal.hpp"
#include "tarvek/micheline/class.hpp"
#include "tarvek/micheline/class_instr.hpp"
#include "tarvek/michelson/text.hpp"
#include "tarvek/michelson/typed/entrypoints.hpp"
#include "tarvek/michelson/typed/persistent.hpp"
#include "tarvek/michelson/typed/scope.hpp"
#include "tarvek/michelson/typed/untype.hpp"
#include "tarvek/tezos/core.hpp"
#include "tarvek/tezos/crypto.hpp"
#include "tarvek/tezos/crypto/bls12381.hpp"
#include "tarvek/tezos/crypto/timelock.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/limits.hpp"

namespace tarvek::michelson::interp {

namespace {

using typed::T;
using typed::TKind;
using typed::Value;
using typed::ValueKind;
using typed::ValueP;
using Bytes = std::vector<std::uint8_t>;

using micheline::binary::kTagBytes;
using micheline::binary::kTagInt;
using micheline::binary::kTagPrim0;
using micheline::binary::kTagPrim1;
using micheline::binary::kTagPrim2;
using micheline::binary::kTagSeq;
using micheline::binary::kTagString;

// The codes of the data constructors, looked up once in the primitive table.
struct DataCodes {
  // The order of the fields must match the initializer in dataCodes, which fills them by position.
  std::uint8_t unit, true_, false_, pair, left, right, some, none, elt;
};

// A missing name is an internal error, because the writer could not go on without the code.
std::uint8_t codeOf(std::string_view name) {
  std::optional<std::uint8_t> c = micheline::primitiveCodeOfName(name);
  if (!c) util::internalError("no primitive code for " + std::string(name));
  return *c;
}

const DataCodes& dataCodes() {
  // Built on first use and shared afterwards; the writer and reader keep references to it, which
  // the static lifetime allows.
  static const DataCodes codes{codeOf("Unit"), codeOf("True"),  codeOf("False"), codeOf("Pair"), codeOf("Left"),
                               codeOf("Right"), codeOf("Some"), codeOf("None"),  codeOf("Elt")};
  return codes;
}

// ---- writing ----------------------------------------------------------------------------------


// Thrown past the writer's byte limit; the packing stops there.
struct PackTooLarge {};

// Appends one encoded value to a buffer it does not own. After an exception the buffer holds a
// partial encoding and depth_ is not wound back, so the writer is not to be used again.
class PackWriter {
public:
  PackWriter(Bytes& out, std::size_t limit) : out_(out), codes_(dataCodes()), limit_(limit) {}

  // Entry point for each nested value, so both limits are tested at every level. In a list of ints
  // the list runs at depth 1 and each element at depth 2, with depth_ back at 1 between elements.
  void value(T t, const Value& v) {
    // Tested before a value is written, so one large value can still overshoot: with limit 10, a
    // 20-byte string starting at size 1 is written in full. encodePackedValueWithin therefore
    // compares the size once more at the end.
    if (out_.size() > limit_) throw PackTooLarge{};
    // The untyping depth limit and its failure, as the general path has them.
    if (++depth_ > util::limits::kMaxUntypeNesting) throw typed::NestedTooDeeply();
    write(t, v);
    --depth_;
  }

private:
  // Dispatches on the kind of the value, while t supplies the component types for the recursion.
  // For Pair 1 True it emits the two-argument tag, the Pair code, the integer tag with 1, then the
  // no-argument tag with the True code.
  void write(T t, const Value& v) {
    using VK = ValueKind;
    switch (v.kind) {
      case VK::VKey: return bytes(typed::rawPublicKeyBytes(v.key()));
      case VK::VUnit: return prim0(codes_.unit);
      case VK::VSignature: return bytes(tezos::crypto::signatureToBytes(v.signature()));
      case VK::VChainId: return bytes(v.chainId().unChainId);
      case VK::VOption:
        if (!v.option()) return prim0(codes_.none);
        prim(kTagPrim1, codes_.some);
        return value(t.ty1(), *v.option());
      case VK::VList: {
        // The sequence length is in bytes and unknown until the elements are written, so at
        // remembers where it belongs and endSeq completes it.
        const std::size_t at = beginSeq();
        for (const ValueP& x : v.list()) value(t.ty1(), *x);
        return endSeq(at);
      }
      case VK::VSet: {
        const std::size_t at = beginSeq();
        for (const ValueP& x : v.set()) value(t.ty1(), *x);
        return endSeq(at);
      }
      case VK::VOp: util::internalError("operation values have no untyped form");
      case VK::VContract: {
        const typed::ContractRef& c = v.contract();
        return bytes(typed::rawEpAddressBytes(c.address, c.entrypoint->call.epcName));
      }
      case VK::VTicket: {
        const typed::Ticket& tk = v.ticket();
        // A ticket is written as two nested pairs, ticketer with (contents, amount). The ticketer
        // is a plain address, hence the empty entrypoint name.
        prim(kTagPrim2, codes_.pair);
        bytes(typed::rawEpAddressBytes(tk.ticketer, typed::EpName{}));
        prim(kTagPrim2, codes_.pair);
        value(t.ty1(), *tk.contents);
        return integer(tk.amount);
      }
      case VK::VPair:
        // Tested before the pair is written: a type holding operations has no packed form, and
        // meeting one here is an internal error.
        requireNoOp(t);
        prim(kTagPrim2, codes_.pair);
        value(t.ty1(), *v.left());
        return value(t.ty2(), *v.right());
      case VK::VOr: {
        const typed::OrValue& x = v.orValue();
        prim(kTagPrim1, x.isRight ? codes_.right : codes_.left);
        return value(x.isRight ? t.ty2() : t.ty1(), *x.value);
      }
      case VK::VLam: return lambda(t, v);
      case VK::VMap:
      case VK::VBigMap: {
        requireNoOp(t);
        const std::size_t at = beginSeq();
        // Entries go out in the order the container yields them, and the bytes depend on that
        // order.
        for (const auto& node : v.entries()) {
          prim(kTagPrim2, codes_.elt);
          value(t.ty1(), *node.key);
          value(t.ty2(), *node.value);
        }
        return endSeq(at);
      }
      case VK::VInt:
      case VK::VNat: return integer(v.integer());
      case VK::VString: return text(kTagString, v.string().unMText);
      case VK::VBytes: return bytes(v.bytes());
      case VK::VMutez: {
        const std::uint64_t m = v.mutez().unMutez;
        // Amounts that fit a signed 64-bit integer skip the big number; only larger ones take the
        // slower route.
        if (m <= static_cast<std::uint64_t>(INT64_MAX)) {
          out_.push_back(kTagInt);
          return micheline::binary::buildInteger(out_, static_cast<std::int64_t>(m));
        }
        return bigInteger(mpz_class(static_cast<unsigned long>(m)));
      }
      case VK::VBool: return prim0(v.boolean() ? codes_.true_ : codes_.false_);
      case VK::VKeyHash: return bytes(typed::rawKeyHashBytes(v.keyHash()));
      // Timestamps are packed as an integer count of whole seconds, not as text.
      case VK::VTimestamp: return bigInteger(tezos::timestampToWholeSeconds(v.timestamp()));
      case VK::VAddress: {
        const typed::EpAddress& a = v.address();
        return bytes(typed::rawEpAddressBytes(a.eaAddress, a.eaEntrypoint));
      }
      case VK::VBls12381Fr: return bytes(tezos::crypto::curveToBytes(v.fr()));
      case VK::VBls12381G1: return bytes(tezos::crypto::curveToBytes(v.g1()));
      case VK::VBls12381G2: return bytes(tezos::crypto::curveToBytes(v.g2()));
      case VK::VChest: {
        Bytes b;
        tezos::crypto::putChest(b, v.chest());
        return bytes(b);
      }
      case VK::VChestKey: return bytes(tezos::crypto::chestKeyToBytes(v.chestKey()));
    }
    util::internalError("valueToUntyped: unknown value kind");
  }

  static void requireNoOp(T t) {
    if (typed::containsOp(t)) util::internalError("untyping a value whose type holds an operation");
  }

  // Lambdas are rare in packed data: their code goes through the untyped form.
  void lambda(T t, const Value& v) {
    // t must be the lambda's type, as it guides the untyping. The result is appended to the same
    // buffer, so it can stand inside a larger value.
    typed::UValue u = typed::valueToUntyped(typed::UntypingOptions::Hashable, t, v);
    micheline::encodeExpression(out_, micheline::untypedValueToExpression(u, micheline::expandedOpToExpression));
  }

  void prim0(std::uint8_t code) { prim(kTagPrim0, code); }
  // Writes only the head of an application. The arguments must follow at once, as many as the tag
  // announces.
  void prim(std::uint8_t tag, std::uint8_t code) {
    out_.push_back(tag);
    out_.push_back(code);
  }

  std::size_t beginSeq() {
    out_.push_back(kTagSeq);
    return micheline::binary::beginDynamic(out_);
  }
  void endSeq(std::size_t at) { micheline::binary::endDynamic(out_, at); }

  void text(std::uint8_t tag, std::string_view s) {
    out_.push_back(tag);
    // The length prefix counts the bytes that follow, so it is completed after the insert.
    const std::size_t at = micheline::binary::beginDynamic(out_);
    out_.insert(out_.end(), s.begin(), s.end());
    micheline::binary::endDynamic(out_, at);
  }
  void bytes(const Bytes& b) {
    out_.push_back(kTagBytes);
    const std::size_t at = micheline::binary::beginDynamic(out_);
    out_.insert(out_.end(), b.begin(), b.end());
    micheline::binary::endDynamic(out_, at);
  }

  void integer(const typed::Integer& n) {
    // Small integers avoid the big-number encoder; big() is dereferenced only when isSmall() is
    // false.
    if (n.isSmall()) {
      out_.push_back(kTagInt);
      return micheline::binary::buildInteger(out_, n.small());
    }
    return bigInteger(*n.big());
  }
  void bigInteger(const mpz_class& n) {
    out_.push_back(kTagInt);
    micheline::binary::buildInteger(out_, n);
  }

  Bytes& out_;
  const DataCodes& codes_;
  // Compared with the whole size of out_, including what the caller wrote before.
  std::size_t limit_;
  std::size_t depth_ = 0;
};

// ---- reading ----------------------------------------------------------------------------------

// Deeper input is left to the general reader, which has its own limits and texts.
constexpr std::size_t kMaxSimpleNesting = 256;

// Types read without recursion. Others, such as timestamp or address, have further accepted forms
// and stay with the general reader.
bool isSimpleScalar(TKind k) {
  switch (k) {
    case TKind::TInt:
    case TKind::TNat:
    case TKind::TMutez:
    case TKind::TString:
    case TKind::TBytes:
    case TKind::TBool:
    case TKind::TUnit: return true;
    default: return false;
  }
}

// Types whose values this reader builds. A list element is never itself a list: a sequence
// first in a sequence may read as code, which only the general reader sorts out.
bool isSimpleType(T t, std::size_t depth) {
  // Bounds the recursion over the type: depths 0 to 256 pass and 257 is refused.
  if (depth > kMaxSimpleNesting) return false;
  const TKind k = t.kind();
  if (isSimpleScalar(k)) return true;
  switch (k) {
    case TKind::TPair:
    case TKind::TOr: return isSimpleType(t.ty1(), depth + 1) && isSimpleType(t.ty2(), depth + 1);
    case TKind::TOption: return isSimpleType(t.ty1(), depth + 1);
    // A list of lists is refused, but a list of pairs that contain lists passes, since its
    // elements do not start as sequences.
    case TKind::TList: return t.ty1().kind() != TKind::TList && isSimpleType(t.ty1(), depth + 1);
    default: return false;
  }
}

// Builds a value straight from the bytes, led by the expected type. Null means "not handled here"
// and carries no reason; the caller then starts again from the first byte, so a half-read input
// does no harm.
class SimpleReader {
public:
  SimpleReader(const std::uint8_t* data, std::size_t size) : r_(data, size), codes_(dataCodes()) {}

  ValueP read(T t) {
    ValueP v = value(t, 0);
    // Bytes left over after a complete value make the whole input unacceptable here.
    return v && r_.remaining() == 0 ? v : nullptr;
  }

private:
  ValueP value(T t, std::size_t depth) {
    if (depth > kMaxSimpleNesting) return nullptr;
    std::uint8_t tag = 0;
    if (!r_.getByte(tag)) return nullptr;
    switch (t.kind()) {
      case TKind::TInt:
        if (tag != kTagInt || !r_.getInteger(n_)) return nullptr;
        return typed::VInt(typed::Integer(n_));
      case TKind::TNat:
        // The sign test keeps negative integers out of nat: -1 reads well as an integer but gives
        // null.
        if (tag != kTagInt || !r_.getInteger(n_) || sgn(n_) < 0) return nullptr;
        return typed::VNat(typed::Integer(n_));
      case TKind::TMutez: {
        if (tag != kTagInt || !r_.getInteger(n_)) return nullptr;
        // mkMutez applies the range check, so an integer outside the mutez range gives null.
        auto m = tezos::mkMutez(n_);
        return m ? typed::VMutez(*m) : nullptr;
      }
      case TKind::TString: {
        std::string s;
        if (tag != kTagString || !r_.getDynamic([&] { return r_.getRemainingText(s); })) return nullptr;
        // Text that decodes may still hold characters Michelson strings do not allow, so it passes
        // through mkMText.
        auto m = mkMText(s);
        return m ? typed::VString(std::move(m).value()) : nullptr;
      }
      case TKind::TBytes: {
        Bytes b;
        if (tag != kTagBytes || !r_.getDynamic([&] { return r_.getRemainingBytes(b); })) return nullptr;
        return typed::VBytes(std::move(b));
      }
      case TKind::TBool: {
        std::uint8_t code = 0;
        if (tag != kTagPrim0 || !r_.getByte(code)) return nullptr;
        if (code == codes_.true_) return typed::VBool(true);
        if (code == codes_.false_) return typed::VBool(false);
        return nullptr;
      }
      case TKind::TUnit: return prim(tag, kTagPrim0, codes_.unit) ? typed::VUnit() : nullptr;
      case TKind::TPair: {
        // Only the plain two-argument form matches. A pair with annotations or with more arguments
        // has another tag and goes to the general reader.
        if (!prim(tag, kTagPrim2, codes_.pair)) return nullptr;
        ValueP l = value(t.ty1(), depth + 1);
        if (!l) return nullptr;
        ValueP r = value(t.ty2(), depth + 1);
        if (!r) return nullptr;
        return typed::mkPair(t, std::move(l), std::move(r));
      }
      case TKind::TOr: {
        if (tag != kTagPrim1) return nullptr;
        std::uint8_t code = 0;
        // The code must be one of the two constructors before isRight is derived from it,
        // otherwise an unknown code would count as Left.
        if (!r_.getByte(code) || (code != codes_.left && code != codes_.right)) return nullptr;
        const bool isRight = code == codes_.right;
        ValueP x = value(isRight ? t.ty2() : t.ty1(), depth + 1);
        return x ? typed::mkOr(t, isRight, std::move(x)) : nullptr;
      }
      case TKind::TOption: {
        // When the tag is not the no-argument one, prim reads nothing, so the Some code is still
        // next in the input. When the tag matches but the code is not None, the following tag test
        // rejects it.
        if (prim(tag, kTagPrim0, codes_.none)) return typed::mkOption(t, nullptr);
        if (tag != kTagPrim1) return nullptr;
        std::uint8_t code = 0;
        if (!r_.getByte(code) || code != codes_.some) return nullptr;
        ValueP x = value(t.ty1(), depth + 1);
        return x ? typed::mkOption(t, std::move(x)) : nullptr;
      }
      case TKind::TList: {
        if (tag != kTagSeq) return nullptr;
        std::vector<ValueP> xs;
        const T e = t.ty1();
        const bool ok = r_.getDynamic([&] {
          // Inside getDynamic, remaining() covers just the body of this sequence, so elements are
          // read until it is used up. An empty body runs no iteration and gives an empty list.
          while (r_.remaining() > 0) {
            ValueP x = value(e, depth + 1);
            if (!x) return false;
            xs.push_back(std::move(x));
          }
          return true;
        });
        if (!ok) return nullptr;
        return typed::mkList(t, xs.empty() ? typed::PList() : typed::PList::fromVector(xs));
      }
      default: return nullptr;
    }
  }

  // A primitive application of the expected shape (tag) and code; the tag is already read.
  bool prim(std::uint8_t tag, std::uint8_t wantTag, std::uint8_t wantCode) {
    // Returns before touching the input if the tag differs; TOption relies on this to try a second
    // shape.
    if (tag != wantTag) return false;
    std::uint8_t code = 0;
    return r_.getByte(code) && code == wantCode;
  }

  micheline::binary::BinaryReader r_;
  const DataCodes& codes_;
  // Scratch number that each integer read overwrites; it is turned into a value before the next
  // read.
  mpz_class n_;
};

}  // namespace

// The largest size_t as limit means PackTooLarge can never be thrown, so no handler is needed.
void encodePackedValue(Bytes& out, const Value& v) {
  PackWriter w(out, std::numeric_limits<std::size_t>::max());
  w.value(v.type, v);
}

// On false, out is left with a partial encoding that the caller must discard.
// typed::NestedTooDeeply is not caught and reaches the caller.
bool encodePackedValueWithin(Bytes& out, const Value& v, std::size_t limit) {
  PackWriter w(out, limit);
  try {
    w.value(v.type, v);
  } catch (const PackTooLarge&) {
    return false;
  }
  // Catches an overshoot by the last value written, after which no further size test has run.
  return out.size() <= limit;
}

ValueP decodePackedSimple(T t, std::span<const std::uint8_t> bytes) {
  // The emptiness test guards bytes[0], and the type is checked before any value is built. Null
  // for an unsupported type looks the same as null for bad bytes.
  if (bytes.empty() || bytes[0] != 0x05 || !isSimpleType(t, 0)) return nullptr;
  // Skips the tag byte; the size cannot wrap below zero, because bytes is known to be non-empty.
  SimpleReader r(bytes.data() + 1, bytes.size() - 1);
  return r.read(t);
}

}  // namespace tarvek::michelson::interp
