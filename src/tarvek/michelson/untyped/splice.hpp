#pragma once
// Splicing nested sequences: lists of expanded ops take the ops of a sequence in its place and
// the op under a position; flattening an expanded op rewrites its instructions' code that way.

#include <vector>

#include "tarvek/michelson/untyped/instr.hpp"

namespace tarvek::michelson::untyped {

// One level, from the front: PrimEx stays, SeqEx gives its ops, WithSrcEx its op (not looked
// into again).
std::vector<ExpandedOp> spliceNestedSeqs(const std::vector<ExpandedOp>& ops);
inline std::vector<ExpandedOp> spliceOps(const std::vector<ExpandedOp>& ops) { return spliceNestedSeqs(ops); }

// The bottom-up rewrite: every list of ops below is spliced after its own parts, the list
// being spliced again as each element is put in front of its rest (so the element at 0-based
// position j passes j + 1 times). An instruction itself is no list: only its parts change.
InstrAbstract<ExpandedOp> spliceRewrite(const InstrAbstract<ExpandedOp>& i);
ExpandedOp spliceRewriteOp(const ExpandedOp& op);
std::vector<ExpandedOp> spliceRewriteList(const std::vector<ExpandedOp>& ops);

// The instructions of the tree, sequences flattened, positions dropped, each instruction's
// nested code spliced by spliceRewrite.
std::vector<InstrAbstract<ExpandedOp>> flattenToInstrs(const ExpandedOp& op);

}  // namespace tarvek::michelson::untyped
