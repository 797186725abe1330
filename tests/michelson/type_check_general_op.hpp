/*
 * Gives the instruction typechecker a second, minimal op type and specialises the templates
 * through which it handles ops. Lifting and searching instructions really work, conversions to and
 * from values report none, and the services for values, contracts and extensions stop with an
 * internal error. The specialisations have to be visible before the typechecker is instantiated
 * for this op type, which is why they precede the extern declarations at the end.
 */
#pragma once
// The test-only op type of the general-form typechecker tests, with what the typechecker asks of
// it. Its instance of the typechecker is compiled once in type_check_general_op.cpp.

#include <optional>
#include <string>
#include <vector>

#include "tarvek/michelson/type_check/frame.hpp"
#include "tarvek/michelson/type_check/frame_op.hpp"
#include "tarvek/michelson/type_check/instr.hpp"
#include "tarvek/util/internal_error.hpp"

namespace tc_test {

using namespace tarvek::michelson;
using namespace tarvek::michelson::type_check;

// An op is an instruction or a block; it carries no source positions.
struct TOp;
struct TPrim {
  untyped::InstrAbstract<TOp> instr;
  friend bool operator==(const TPrim&, const TPrim&) = default;
};
struct TBlock {
  std::vector<TOp> ops;
  // Declared here and defined below, because comparing the vector needs TOp to be complete.
  friend bool operator==(const TBlock& a, const TBlock& b);
};
struct TOp {
  std::variant<TPrim, TBlock> v;
  friend bool operator==(const TOp& a, const TOp& b) { return a.v == b.v; }
};
inline bool operator==(const TBlock& a, const TBlock& b) { return a.ops == b.ops; }

// Relies on TPrim being the first alternative of the variant. Just the kind is shown, so two
// different instructions print alike.
inline void showsPrec(std::string& out, int, const TOp& op) { out += op.v.index() == 0 ? "TPrim" : "TBlock"; }
inline tarvek::util::Doc toDoc(tarvek::util::RenderContext, const TOp& op) {
  return tarvek::util::text(op.v.index() == 0 ? "prim" : "block");
}
inline bool isPrintable(const TOp&) { return true; }

}  // namespace tc_test

namespace tarvek::michelson::type_check {

template <>
struct InstrOpTraits<tc_test::TOp> {
  using Op = tc_test::TOp;
  // Turns a bare instruction into an op, as needed when an untyped instruction has to be stored
  // among ops.
  static Op liftInstr(const untyped::InstrAbstract<Op>& i) { return Op{tc_test::TPrim{i}}; }
  static std::optional<ErrorSrcPos> opSrcPos(const Op&) { return std::nullopt; }
  static std::optional<untyped::Value<Op>> opsToValue(const Op&) { return std::nullopt; }
  static std::optional<Op> valueToOps(const untyped::Value<Op>&) { return std::nullopt; }
};

// Depth-first search for an instruction that meets a predicate, ending at the first hit. For an IF
// whose first branch holds SELF, and a predicate for SELF, the IF itself fails the test, then its
// first branch is entered and the answer is true.
template <>
struct InstrOpWalk<tc_test::TOp> {
  using Op = tc_test::TOp;
  template <class P>
  static bool anyInstr(const std::vector<Op>& ops, P&& pred) {
    for (const Op& op : ops)
      if (anyIn(op, pred)) return true;
    return false;
  }
  // The predicate is taken by reference so that one object serves the whole recursion.
  template <class P>
  static bool anyIn(const Op& op, P& pred) {
    // A block is not an instruction, so the predicate sees its contents and not the block.
    if (const auto* b = std::get_if<tc_test::TBlock>(&op.v)) return anyInstr(b->ops, pred);
    const auto& i = std::get<tc_test::TPrim>(op.v).instr;
    if (pred(i)) return true;
    bool found = false;
    std::visit(
        [&](const auto& node) {
          untyped::forEachField(node, [&](const auto& field) {
            using F = std::decay_t<decltype(field)>;
            // The field visitor cannot be stopped early. Without this guard a later field without
            // a match would overwrite the hit with false.
            if (found) return;
            if constexpr (std::is_same_v<F, std::vector<Op>>) {
              found = anyInstr(field, pred);
            } else if constexpr (std::is_same_v<F, untyped::Value<Op>>) {
              // Values can hold code too, so their ops are searched as well.
              untyped::forEachValueOp(field, [&](const Op& o) {
                if (!found) found = anyIn(o, pred);
              });
            }
          });
        },
        i.v);
    return found;
  }
};

// The test op type typechecks no values, contracts or extension instructions.
template <>
struct InstrOpServices<tc_test::TOp> {
  using Op = tc_test::TOp;
  // These services have no return statement and depend on internalError not returning. A table row
  // that reaches one ends the run instead of failing a check.
  static typed::ValueP value(T, const untyped::Value<Op>&, const OpTypeChecker<Op>&, const TcCtx<Op>&) {
    util::internalError("no values for the test op type");
  }
  static std::shared_ptr<const typed::Contract> contract(const untyped::Contract<Op>&, const OpTypeChecker<Op>&,
                                                         const TcCtx<Op>&) {
    util::internalError("no contracts for the test op type");
  }
  static TypeCheckedSeq<Op> ext(const untyped::ExtInstrAbstract<Op>&, const HST&, const OpTypeChecker<Op>&,
                                const TcCtx<Op>&) {
    util::internalError("no extension instructions for the test op type");
  }
};

}  // namespace tarvek::michelson::type_check

namespace tarvek::michelson {
extern template struct untyped::InstrAbstract<tc_test::TOp>;
// Instructions whose nested code is already checked, as kept in semi-typed results; compiled in
// type_check_general_op_checked.cpp.
extern template struct untyped::InstrAbstract<type_check::TypeCheckedOp<tc_test::TOp>>;
}  // namespace tarvek::michelson

namespace tarvek::michelson::type_check {
extern template TypeCheckedSeq<tc_test::TOp> withStackTypeCommentSeq<tc_test::TOp>(
    const OpTypeChecker<tc_test::TOp>&, const std::vector<tc_test::TOp>&, const HST&, const TcCtx<tc_test::TOp>&);
extern template TypeCheckedSeq<tc_test::TOp> typeCheckPrimInstr<tc_test::TOp>(
    const OpTypeChecker<tc_test::TOp>&, const untyped::InstrAbstract<tc_test::TOp>&, const HST&,
    const TcCtx<tc_test::TOp>&);
}  // namespace tarvek::michelson::type_check
