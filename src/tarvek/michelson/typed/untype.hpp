#pragma once
// Typed Michelson back to the untyped trees: values under the three untyping modes,
// instructions (flattened sequences, positions and documentation dropped), extension
// instructions, views and contracts; the equality, documents and texts of typed values and
// instructions built on that form.
//
//   untyped::Value<ExpandedOp> u = valueToUntyped(UntypingOptions::Hashable, v->type, *v);
//   std::vector<ExpandedOp> ops = instrToOps(*code);   // Readable

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tarvek/michelson/typed/contract.hpp"
#include "tarvek/michelson/typed/instr.hpp"
#include "tarvek/michelson/typed/value.hpp"
#include "tarvek/michelson/untyped/contract.hpp"
#include "tarvek/michelson/untyped/entrypoints.hpp"
#include "tarvek/michelson/untyped/ext.hpp"
#include "tarvek/michelson/untyped/instr.hpp"
#include "tarvek/util/constrained.hpp"
#include "tarvek/util/doc.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/render.hpp"

namespace tarvek::michelson::typed {

using untyped::ExpandedOp;
using UValue = untyped::Value<ExpandedOp>;

// ---- options ----------------------------------------------------------------------------------

// Readable: keys, hashes, signatures, chain ids, addresses, contracts and timestamps as text,
// pairs nested. Optimized: those as bytes (timestamps as seconds), right combs flattened into
// one sequence, tickets as three-element sequences. Hashable: the bytes of Optimized with the
// nesting of Readable.
enum class UntypingOptions : std::uint8_t { Readable, Optimized, Hashable };
// "Readable", "Optimized", "Hashable".
std::string_view untypingOptionsName(UntypingOptions o);
void showsPrec(std::string& out, int prec, UntypingOptions o);

// ---- values -----------------------------------------------------------------------------------

// A value nested deeper than util::limits::kMaxUntypeNesting levels, or with lambdas nested
// deeper than kMaxUntypeLambdaNesting, is not untyped; a run reports it as its failure.
class NestedTooDeeply : public util::InternalError {
public:
  NestedTooDeeply();
};

// `t` is the value's type. Operation values have no untyped form (internal error).
UValue valueToUntyped(UntypingOptions o, T t, const Value& v);
inline UValue readableValueToUntyped(const Value& v) { return valueToUntyped(UntypingOptions::Readable, v.type, v); }
inline UValue optimizedValueToUntyped(const Value& v) { return valueToUntyped(UntypingOptions::Optimized, v.type, v); }
inline UValue hashableValueToUntyped(const Value& v) { return valueToUntyped(UntypingOptions::Hashable, v.type, v); }
// A right comb as its Optimized components: Pair a (Pair b c) -> [a', b', c'].
std::vector<UValue> untypePairComb(const Value& v, T t);
inline std::vector<UValue> rightCombToUntyped(const Value& v, T t) { return untypePairComb(v, t); }

// The bytes of the binary forms.
Bytes rawPublicKeyBytes(const PublicKey& k);          // curve tag, then the key
Bytes rawKeyHashBytes(const KeyHash& h);              // curve tag (key hashes only), then 20 bytes
Bytes rawEpAddressBytes(const Address& a, const EpName& ep);  // 22 bytes, then the entrypoint

// ---- instructions -----------------------------------------------------------------------------

// Seq flattened, Nop and documentation dropped, positions and metadata dropped; Nested gives
// one SeqEx of its body untyped as Readable.
std::vector<ExpandedOp> instrToOpsImpl(UntypingOptions o, const Instr& i);
inline std::vector<ExpandedOp> instrToOps(const Instr& i) { return instrToOpsImpl(UntypingOptions::Readable, i); }
inline std::vector<ExpandedOp> optimizedInstrToOps(const Instr& i) {
  return instrToOpsImpl(UntypingOptions::Optimized, i);
}
// One Michelson instruction (not a structural wrapper) as its PrimEx.
ExpandedOp primInstrToOp(UntypingOptions o, const Instr& i);
// The extension instruction as at most one EXT op (documentation items give none).
std::vector<ExpandedOp> extInstrToOps(const ExtInstr& e);
untyped::PrintComment printCommentToUntyped(const PrintComment& c);
// The UCOMMENT text of a comment ("f [user func starts]", "[int, nat]", "any stack type", ...).
std::string commentTypeText(const CommentType& c);

// Two instructions are equal when their Readable forms are.
bool eqInstr(const Instr& a, const Instr& b);
// Names, comments, then the Readable forms of the instructions.
bool eqTypedTestAssert(const TestAssert& a, const TestAssert& b);

// ---- types, views and contracts ---------------------------------------------------------------

// The type without annotations.
untyped::Ty singToUntypedTy(T t);
untyped::ParameterType paramNotesToUntyped(const ParamNotes& p);
std::map<EpName, untyped::Ty> paramNotesEntrypoints(untyped::HandleImplicitDefaultEp h, const ParamNotes& p);

// Name, argument and return types without annotations, code untyped as Readable.
untyped::View<ExpandedOp> viewToUntyped(const View& v);
inline untyped::View<ExpandedOp> someViewToUntyped(const SomeView& v) { return viewToUntyped(*v); }
untyped::ViewsSet<ExpandedOp> viewsSetToUntyped(const ViewsSet& s);
inline untyped::ViewsSet<ExpandedOp> viewsToUntyped(const ViewsSet& s) { return viewsSetToUntyped(s); }
// Annotated parameter and storage types, Readable code, the contract's block order and views.
untyped::Contract<ExpandedOp> contractToUntyped(const Contract& c);
// Types without annotations, the standard block order and no views.
untyped::Contract<ExpandedOp> contractCodeToUntyped(T param, T storage, const Instr& code);

// ---- documents and texts ----------------------------------------------------------------------

// "[" ops "]" separated by ", " (the context is not looked at).
util::Doc renderTypedInstr(util::RenderContext c, const Instr& i);
// The document in the page layout.
void buildTypedInstr(std::string& out, const Instr& i);
std::string buildTypedInstr(const Instr& i);
// A value: through its Readable form unless its type holds an operation, which has no untyped
// form and is printed here.
util::Doc renderTypedValue(util::RenderContext c, bool opPresent, const Value& v, T t);
util::Doc renderOpFreeValue(util::RenderContext c, const Value& v);
// A typed value in the constrained wrapper renders as its readable untyped form.
template <class E>
util::Doc toDoc(util::RenderContext c, const util::Constrained<ValueP, E>& w) {
  return renderOpFreeValue(c, *w.value);
}
template <class E>
bool isPrintable(const util::Constrained<ValueP, E>&) {
  return true;
}
// The value on one line.
void buildTypedValue(std::string& out, const Value& v);
std::string buildTypedValue(const Value& v);

// ---- sample values ----------------------------------------------------------------------------

// A fixed example value of the type, or nothing (operation, never, chests, sapling, and compound
// types whose needed components have none).
ValueP sampleValueOfType(T t);
inline ValueP sampleValueForType(T t) { return sampleValueOfType(t); }

// The empty-sequence document "{ }".
const util::Doc& emptySeqDoc();

}  // namespace tarvek::michelson::typed
