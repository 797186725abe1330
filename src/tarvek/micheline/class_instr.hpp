#pragma once
// Micheline forms of untyped instructions and contracts: writing ExpandedOp trees, instructions,
// contracts and views as expressions, and reading them back with every refusal reported as a
// FromExpError. The keyword forms (argument counts, annotation limits) are one table in
// class_instr.cpp over the instruction table.
//
//   Exp e = toExpression(op);                 // PUSH int 1  ->  PUSH (int, 1)
//   FromExp<ExpandedOp> back = fromExpExpandedOp(e);

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "tarvek/micheline/class.hpp"
#include "tarvek/michelson/untyped/contract.hpp"
#include "tarvek/michelson/untyped/instr.hpp"
#include "tarvek/michelson/untyped/view.hpp"

namespace tarvek::michelson::typed {
struct Contract;
struct Instr;
struct Value;
class Notes;
class T;
}  // namespace tarvek::michelson::typed

namespace tarvek::micheline {

using untyped::ExpandedOp;
using UInstr = untyped::InstrAbstract<ExpandedOp>;
using UContract = untyped::Contract<ExpandedOp>;
using UView = untyped::View<ExpandedOp>;
using UValue = untyped::Value<ExpandedOp>;

// ---- writing ----------------------------------------------------------------------------------

// The instruction's primitive (EXT: the empty sequence); sequences stay nested; positions dropped.
Exp expandedOpToExpression(const ExpandedOp& op);
Exp instrToExpression(const UInstr& i);
// "code" [ops], "view" [name, argument, return, ops].
Exp codeBlockToExpression(const std::vector<ExpandedOp>& code);
Exp viewToExpression(const UView& v);
// The blocks in the contract's block order.
Exp contractToExpression(const UContract& c);

inline Exp toExpression(const ExpandedOp& op) { return expandedOpToExpression(op); }
inline Exp toExpression(const UInstr& i) { return instrToExpression(i); }
inline Exp toExpression(const UContract& c) { return contractToExpression(c); }
inline Exp toExpression(const UValue& v) { return untypedValueToExpression(v, expandedOpToExpression); }
inline Exp toExpression(const untyped::Ty& t) { return tyToExpression(t); }
inline Exp toExpression(const untyped::T& t) { return untypedTypeToExpression(t); }
// Typed objects through their untyped forms: contracts with Readable code, instructions (always
// a sequence) and values Optimized, types with their root annotation only.
Exp toExpression(const michelson::typed::Contract& c);
Exp toExpression(const michelson::typed::Instr& i);
Exp toExpression(const michelson::typed::Value& v);
Exp toExpression(michelson::typed::Notes n);
Exp toExpression(michelson::typed::T t);
inline Exp toExpression(const Exp& e) { return e; }
inline Exp toExpression(const std::string& s) { return ExpString(s); }
template <class X>
Exp toExpression(const std::vector<X>& xs) {
  std::vector<Exp> out;
  out.reserve(xs.size());
  for (const X& x : xs) out.push_back(toExpression(x));
  return ExpSeq(std::move(out));
}

// ---- reading ----------------------------------------------------------------------------------

// Reads one nested instruction node.
using OpReader = std::function<FromExp<ExpandedOp>(const Exp&)>;

// A sequence is a SeqEx of its elements, anything else a PrimEx; never a WithSrcEx. Nesting
// beyond kMaxDecodeNesting (instructions, values and types together) is refused.
FromExp<ExpandedOp> fromExpExpandedOp(const Exp& e);
inline FromExp<ExpandedOp> fromExpOp(const Exp& e) { return fromExpExpandedOp(e); }
FromExp<std::vector<ExpandedOp>> fromExpOps(const std::vector<Exp>& es);
// One instruction: its keyword form, annotations and arguments; nested code with `readOp`.
FromExp<UInstr> fromExpUntypedInstr(const OpReader& readOp, const Exp& e);
inline FromExp<UInstr> fromExpInstr(const OpReader& readOp, const Exp& e) { return fromExpUntypedInstr(readOp, e); }

// Values with lambdas read by fromExpExpandedOp.
FromExp<UValue> fromExpValue(const Exp& e);

// ---- contracts --------------------------------------------------------------------------------

// The code of "code" and "view": a sequence of instructions, or one instruction without braces.
template <class R>
auto fromExpCodeBody(R&& readOp, const Exp& e) -> decltype(fromExpSeq(readOp, e)) {
  if (!e.isPrim()) return fromExpSeq(readOp, e);
  auto op = readOp(e);
  if (!op) return util::Unexpected(std::move(op).error());
  typename decltype(fromExpSeq(readOp, e))::value_type code;
  code.push_back(std::move(op).value());
  return code;
}

// One top-level block; the code of "code" and "view" with `readOp`.
template <class Op, class R>
FromExp<untyped::ContractBlock<Op>> decodeContractBlock(R&& readOp, const Exp& item) {
  const MichelinePrimAp* p = matchExpPrim(item);
  if (p == nullptr) return fromExpFail(item, "Unexpected primitive at contract top-level");
  const std::string& kw = p->mpaPrim.name;
  const std::vector<Exp>& args = p->mpaArgs;
  const bool bare = p->mpaAnnots.empty();
  if (kw == "parameter") {
    if (!bare || args.size() != 1)
      return fromExpFail(item, "Expected 'parameter' block without annotations and exactly 1 argument");
    const Exp& ty = args[0];
    untyped::AnnotationSet anns = ty.isPrim() ? splitExpAnnotations(ty.prim().mpaAnnots) : untyped::AnnotationSet{};
    if (!secondFieldAnn(anns).empty()) return fromExpFail(ty, "Expected parameter with at most 1 root annotation");
    auto t = fromExpUntypedTy(removeExpAnnotations(ty, isFieldAnnotation));
    if (!t) return util::Unexpected(std::move(t).error());
    return untyped::CBParam<Op>{untyped::ParameterType{std::move(t).value(), firstFieldAnn(anns)}};
  }
  if (kw == "storage") {
    if (!bare || args.size() != 1)
      return fromExpFail(item, "Expected 'storage' block without annotations and exactly 1 argument");
    auto t = fromExpUntypedTy(args[0]);
    if (!t) return util::Unexpected(std::move(t).error());
    return untyped::CBStorage<Op>{std::move(t).value()};
  }
  if (kw == "code") {
    if (!bare || args.size() != 1) return fromExpFail(item, "Expected 'code' block without annotations");
    auto code = fromExpCodeBody(readOp, args[0]);
    if (!code) return util::Unexpected(std::move(code).error());
    return untyped::CBCode<Op>{std::move(code).value()};
  }
  if (kw == "view") {
    if (!bare) return fromExpFail(item, "Expected 'view' block without annotations");
    if (args.size() != 4) return fromExpFail(item, "Invalid 'view' block, expected 4 expressions in it");
    auto name = fromExpViewName(args[0]);
    if (!name) return util::Unexpected(std::move(name).error());
    auto arg = fromExpUntypedTy(args[1]);
    if (!arg) return util::Unexpected(std::move(arg).error());
    auto ret = fromExpUntypedTy(args[2]);
    if (!ret) return util::Unexpected(std::move(ret).error());
    auto code = fromExpCodeBody(readOp, args[3]);
    if (!code) return util::Unexpected(std::move(code).error());
    return untyped::CBView<Op>{untyped::View<Op>{std::move(name).value(), std::move(arg).value(),
                                                 std::move(ret).value(), std::move(code).value()}};
  }
  return fromExpFail(item, "Unexpected primitive at contract top-level");
}

// A sequence of blocks in any order; repeated or missing blocks are refused.
template <class Op, class R>
FromExp<untyped::Contract<Op>> fromExpUntypedContract(R&& readOp, const Exp& e) {
  if (!e.isSeq()) return fromExpFail(e, "Failed to parse contract, expected sequence");
  std::vector<untyped::ContractBlock<Op>> blocks;
  blocks.reserve(e.seq().size());
  for (const Exp& item : e.seq()) {
    auto b = decodeContractBlock<Op>(readOp, item);
    if (!b) return util::Unexpected(std::move(b).error());
    blocks.push_back(std::move(b).value());
  }
  auto c = untyped::contractFromBlocks(blocks);
  if (!c) return fromExpFail(e, "Something's wrong with top-level contract blocks");
  return std::move(*c);
}
template <class Op, class R>
FromExp<untyped::Contract<Op>> fromExpContract(R&& readOp, const Exp& e) {
  return fromExpUntypedContract<Op>(readOp, e);
}

// The contract with code read by fromExpExpandedOp.
FromExp<UContract> fromExpUntypedContractOps(const Exp& e);

}  // namespace tarvek::micheline
