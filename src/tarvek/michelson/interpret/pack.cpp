// PACK and UNPACK, and the origination hash: typed values through their untyped form and the
// Micheline binary encoding; PACK writes the bytes directly and UNPACK reads the common data
// types directly (pack_encode.hpp), with the same results.

#include "tarvek/micheline/binary.hpp"
#include "tarvek/micheline/class.hpp"
#include "tarvek/micheline/class_instr.hpp"
#include "tarvek/micheline/class_typed.hpp"
#include "tarvek/michelson/interpret/ops.hpp"
#include "tarvek/michelson/interpret/pack_encode.hpp"
#include "tarvek/michelson/type_check/entry.hpp"
#include "tarvek/michelson/typed/untype.hpp"
#include "tarvek/util/render.hpp"

namespace tarvek::michelson {

namespace {

// Leading byte of packed data, written by both pack functions and required by decodePacked.
constexpr std::uint8_t kPackTag = 0x05;

micheline::Exp untypedExpression(const untyped::Value<untyped::ExpandedOp>& u) {
  return micheline::untypedValueToExpression(u, micheline::expandedOpToExpression);
}

// The tag and empty-input checks, then the one expression filling the rest.
util::Expected<micheline::Exp, UnpackError> decodePacked(std::span<const std::uint8_t> bytes) {
  // The empty check must come first, because the next test reads bytes[0]. The tag is reported in
  // decimal, so a leading 0x0a appears as '10'.
  if (bytes.empty()) return util::makeUnexpected(UnpackError("Empty bytes"));
  if (bytes[0] != kPackTag)
    return util::makeUnexpected(UnpackError("Unexpected tag: '" + std::to_string(bytes[0]) +
                                            "'. '0x05' tag expected."));
  return micheline::decodeExpression(bytes.subspan(1));
}

micheline::FromExp<untyped::Value<untyped::ExpandedOp>> readUntypedValue(const micheline::Exp& e) {
  return micheline::fromExpValue(e);
}

UnpackError conversionFailure(const micheline::FromExpError& e) {
  return UnpackError(micheline::renderFromExpError(e));
}

}  // namespace

// The value's own type drives the encoding. No size limit applies, but a value nested too deeply
// still throws typed::NestedTooDeeply.
std::vector<std::uint8_t> packTypedValue(const Value& v) {
  std::vector<std::uint8_t> out;
  out.reserve(64);
  out.push_back(kPackTag);
  interp::encodePackedValue(out, v);
  return out;
}

// The limit counts the tag byte too, as it is already in out when the writer starts. Past the
// limit the partial bytes are dropped and nothing is returned; the nesting failure still throws.
std::optional<std::vector<std::uint8_t>> packTypedValueWithin(const Value& v, std::size_t limit) {
  std::vector<std::uint8_t> out;
  out.push_back(kPackTag);
  if (!interp::encodePackedValueWithin(out, v, limit)) return std::nullopt;
  return out;
}

util::Expected<ValueP, UnpackError> unpackTypedValue(T t, std::span<const std::uint8_t> bytes) {
  // Null from the direct reader is not yet a failure: it covers both types it does not handle and
  // bytes it does not accept. The general path below decides and supplies the error text.
  if (ValueP v = interp::decodePackedSimple(t, bytes)) return v;
  auto e = decodePacked(bytes);
  if (!e) return util::makeUnexpected(std::move(e).error());
  auto v = micheline::fromExpTypedValue(readUntypedValue, t, e.value());
  if (!v) return util::makeUnexpected(conversionFailure(v.error()));
  return std::move(v).value();
}

util::Expected<ValueP, UnpackError> runUnpack(T t, std::span<const std::uint8_t> bytes) {
  return unpackTypedValue(t, bytes);
}

// Needs no type, so the direct reader cannot be used; the result is not type checked.
util::Expected<untyped::Value<untyped::ExpandedOp>, UnpackError> unpackUntypedValue(
    std::span<const std::uint8_t> bytes) {
  auto e = decodePacked(bytes);
  if (!e) return util::makeUnexpected(std::move(e).error());
  auto u = micheline::fromExpValue(e.value());
  if (!u) return util::makeUnexpected(conversionFailure(u.error()));
  return std::move(u).value();
}

// The packed expression must be a sequence, and each element of it is read as one instruction.
util::Expected<std::vector<untyped::ExpandedOp>, UnpackError> unpackInstructions(
    std::span<const std::uint8_t> bytes) {
  auto e = decodePacked(bytes);
  if (!e) return util::makeUnexpected(std::move(e).error());
  auto ops = micheline::fromExpSeq(micheline::fromExpOp, e.value());
  if (!ops) return util::makeUnexpected(conversionFailure(ops.error()));
  return std::move(ops).value();
}

namespace interp {

// Takes the same steps as unpackTypedValue but drops each error at once. The untyped value is type
// checked by a separate call, so neither stage has its failure rendered as text.
ValueP unpackOrNone(T t, std::span<const std::uint8_t> bytes) {
  if (ValueP v = decodePackedSimple(t, bytes)) return v;
  auto e = decodePacked(bytes);
  if (!e) return nullptr;
  auto u = micheline::fromExpValue(e.value());
  if (!u) return nullptr;
  auto v = type_check::typeCheckValue(t, u.value(), type_check::defaultTypeCheckOptions);
  return v ? std::move(v).value() : nullptr;
}

// Code and storage are both taken in their optimized untyped form, since the hash depends on the
// exact bytes. Exceptions from the conversion pass through to evalCreateContract.
OperationHash originationOperationHash(tezos::Mutez balance, const std::optional<tezos::crypto::KeyHash>& delegate,
                                       const typed::Contract& contract, const Value& storage) {
  std::vector<micheline::Exp> code;
  for (const untyped::ExpandedOp& op : typed::optimizedInstrToOps(*contract.cCode))
    code.push_back(micheline::expandedOpToExpression(op));
  // The instructions are wrapped in one sequence, so even empty code encodes as a valid
  // expression.
  micheline::Bytes encodedCode = micheline::encodeExpressionBytes(micheline::ExpSeq(std::move(code)));
  micheline::Bytes encodedStorage =
      micheline::encodeExpressionBytes(untypedExpression(typed::optimizedValueToUntyped(storage)));
  return typed::originationOperationHash(balance, delegate, encodedCode, encodedStorage);
}

}  // namespace interp

}  // namespace tarvek::michelson
