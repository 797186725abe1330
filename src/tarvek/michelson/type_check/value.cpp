/*
 * Holds the explicit instantiation of the value typechecker and the process-wide choice of text
 * builder for typed values.
 */
#include "tarvek/michelson/type_check/value.hpp"

#include <atomic>

#include "tarvek/michelson/type_check/value_impl.hpp"
#include "tarvek/michelson/typed/untype.hpp"

namespace tarvek::michelson::type_check {

const mpz_class& blsScalarFieldOrder() {
  static const mpz_class r("73eda753299d7d483339d80809a1d80553bda402fffe5bfeffffffff00000001", 16);
  return r;
}

namespace {
std::atomic<typed::ValueBuilder> valueBuilder{nullptr};
}  // namespace

void setValueTextBuilder(typed::ValueBuilder b) { valueBuilder.store(b); }

std::string valueText(const typed::Value& v) {
  std::string out;
  // Loaded once, so the null test and the call use the same function even if another thread
  // replaces the builder in between.
  if (auto b = valueBuilder.load()) {
    b(out, v);
    return out;
  }
  typed::buildTypedValue(out, v);
  return out;
}

template typed::ValueP typeCheckValueImpl<untyped::ExpandedOp>(
    const TcCtx<untyped::ExpandedOp>&, T, const OriginatedContracts*, const OpTypeChecker<untyped::ExpandedOp>&,
    const SeqTypeChecker<untyped::ExpandedOp>&, const untyped::Value<untyped::ExpandedOp>&);

}  // namespace tarvek::michelson::type_check
