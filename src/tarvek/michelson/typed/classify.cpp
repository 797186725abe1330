/*
 * Looks up an instruction op's four-axis class and its texts, and supplies the non-template parts
 * of the axis enumeration operations. Class lookup takes two steps: the op indexes a table of
 * class ids, and the id indexes a table of shared class values, so ops with one id yield a
 * reference to the same object. The per-op tables are all expanded from instr.def and indexed by
 * the op's numeric value, so its entries must stand in the order of InstrOp. Lookups do no range
 * check; a value cast from outside an enumeration reads past its table.
 */
#include "tarvek/michelson/typed/classify.hpp"

#include <array>

#include "tarvek/util/internal_error.hpp"

namespace tarvek::michelson::typed {

namespace {

using NC = NumChildren;
using FT = FailureType;
using IM = IsMichelson;
using HA = HasAnns;

// Rows are found by position, so they must follow InstrClassId: Fail is 2, and row 2 is the one
// AlwaysFailing row. A missing row would be zero-filled, which reads as MayHaveChildren and
// AlwaysFailing.
constexpr std::array<InstrClass, 13> classTable = {{
    {NC::MayHaveChildren, FT::FailingNormal, IM::Additional, HA::DoesNotHaveAnns},         // Ext
    {NC::HasIndirectChildren, FT::FailingNormal, IM::FromMichelson, HA::DoesHaveStandardAnns},  // Indirect
    {NC::NoChildren, FT::AlwaysFailing, IM::FromMichelson, HA::DoesNotHaveAnns},           // Fail
    {NC::NoChildren, FT::FailingNormal, IM::FromMichelson, HA::DoesNotHaveAnns},           // Plain
    {NC::NoChildren, FT::FailingNormal, IM::FromMichelson, HA::DoesHaveStandardAnns},      // Std
    {NC::NoChildren, FT::FailingNormal, IM::FromMichelson, HA::DoesHaveNonStandardAnns},   // NonStd
    {NC::NoChildren, FT::FailingNormal, IM::Additional, HA::DoesNotHaveAnns},              // Nop
    {NC::OneChild, FT::FailingNormal, IM::FromMichelson, HA::DoesNotHaveAnns},             // One
    {NC::OneChild, FT::FailingNormal, IM::FromMichelson, HA::DoesHaveStandardAnns},        // OneAnn
    {NC::OneChild, FT::FailingNormal, IM::Phantom, HA::DoesNotHaveAnns},                   // Phantom
    {NC::OneChild, FT::FailingNormal, IM::Structural, HA::DoesNotHaveAnns},                // Nested
    {NC::TwoChildren, FT::FailingNormal, IM::FromMichelson, HA::DoesNotHaveAnns},          // Two
    {NC::TwoChildren, FT::FailingNormal, IM::Structural, HA::DoesNotHaveAnns},             // Seq
}};

// One element per OP entry, its last argument pasted in as an InstrClassId enumerator. More
// entries than instrOpCount fail to compile; fewer would leave zero elements at the end, which
// mean Ext.
constexpr std::array<InstrClassId, instrOpCount> opClass = {
#define OP(Id, Name, Keyword, Anns, Class) InstrClassId::Class,
#include "tarvek/michelson/typed/instr.def"
};

constexpr std::array<std::string_view, instrOpCount> opNames = {
#define OP(Id, Name, Keyword, Anns, Class) Name,
#include "tarvek/michelson/typed/instr.def"
};
constexpr std::array<std::string_view, instrOpCount> opKeywords = {
#define OP(Id, Name, Keyword, Anns, Class) Keyword,
#include "tarvek/michelson/typed/instr.def"
};
constexpr std::array<std::string_view, instrOpCount> opAnns = {
#define OP(Id, Name, Keyword, Anns, Class) Anns,
#include "tarvek/michelson/typed/instr.def"
};

}  // namespace

std::string_view instrOpName(InstrOp op) { return opNames[static_cast<std::size_t>(op)]; }
std::string_view instrOpKeyword(InstrOp op) { return opKeywords[static_cast<std::size_t>(op)]; }
std::string_view instrOpAnnShape(InstrOp op) { return opAnns[static_cast<std::size_t>(op)]; }
// Cuts a leading "Ann": "AnnX" gives "X". A name without the prefix, or just "Ann", gives an empty
// view rather than the name itself.
std::string_view instrOpPlainName(InstrOp op) {
  std::string_view n = instrOpName(op);
  if (n.size() > 3 && n.substr(0, 3) == "Ann") return n.substr(3);
  return {};
}

const InstrClass& instrClassOf(InstrClassId id) { return classTable[static_cast<std::size_t>(id)]; }
const InstrClass& instrOpClass(InstrOp op) {
  return instrClassOf(opClass[static_cast<std::size_t>(op)]);
}

// The names in each of these overloads are indexed by enumerator value, so they must keep the
// order of the enum declaration.
std::string_view axisValueName(NumChildren v) {
  static constexpr std::string_view n[] = {"MayHaveChildren", "HasIndirectChildren", "NoChildren",
                                           "OneChild", "TwoChildren"};
  return n[static_cast<int>(v)];
}
std::string_view axisValueName(FailureType v) {
  static constexpr std::string_view n[] = {"AlwaysFailing", "FailingNormal"};
  return n[static_cast<int>(v)];
}
std::string_view axisValueName(IsMichelson v) {
  static constexpr std::string_view n[] = {"FromMichelson", "Additional", "Phantom", "Structural"};
  return n[static_cast<int>(v)];
}
std::string_view axisValueName(HasAnns v) {
  static constexpr std::string_view n[] = {"DoesNotHaveAnns", "DoesHaveStandardAnns",
                                           "DoesHaveNonStandardAnns"};
  return n[static_cast<int>(v)];
}

// Reached from fromPosition: position 2 for FailureType reports tag (2) and range (0,1), as its
// last position is 1.
void axisOutOfRange(std::string_view type, std::int64_t n, std::int64_t last) {
  util::internalError("toEnum{" + std::string(type) + "}: tag (" + std::to_string(n) +
                      ") is outside of enumeration's range (0," + std::to_string(last) + ")");
}
// successor calls this before adding 1, so FailingNormal, at position 1 of 0 to 1, ends here
// instead of becoming an unnamed value.
void axisNoSucc(std::string_view type) {
  util::internalError("succ{" + std::string(type) +
                      "}: tried to take `succ' of last tag in enumeration");
}
void axisNoPred(std::string_view type) {
  util::internalError("pred{" + std::string(type) +
                      "}: tried to take `pred' of first tag in enumeration");
}

// Appends to out; the precedence goes unused because a bare name needs no parentheses.
void showsPrec(std::string& out, int, NumChildren v) { out += axisValueName(v); }
void showsPrec(std::string& out, int, FailureType v) { out += axisValueName(v); }
void showsPrec(std::string& out, int, IsMichelson v) { out += axisValueName(v); }
void showsPrec(std::string& out, int, HasAnns v) { out += axisValueName(v); }

}  // namespace tarvek::michelson::typed
