/*
 * Converts an untyped type tree with its annotations into typed notes, then reads the singleton
 * off those notes, so that the two parts of a SomeTypedInfo agree.
 */
#include "tarvek/michelson/typed/extract.hpp"

#include "tarvek/util/internal_error.hpp"

namespace tarvek::michelson::typed {

namespace {
std::uint64_t memoOf(const mpz_class& m) {
  // The range is checked before get_ui, which would otherwise silently drop the sign and the high
  // bits.
  if (m < 0 || !m.fits_ulong_p()) util::internalError("memo size out of range");
  return m.get_ui();
}

Notes toNotes(const untyped::T& t, const TypeAnn& ta) {
  using K = TKind;
  // Children are converted on demand, so ty1 and ty2 are read only for kinds that have them.
  auto c1 = [&] { return toNotes(t.ty1().t, t.ty1().ann); };
  auto c2 = [&] { return toNotes(t.ty2().t, t.ty2().ann); };
  switch (t.kind()) {
    case K::TOption: return NTOption(ta, c1());
    case K::TList: return NTList(ta, c1());
    case K::TSet: return NTSet(ta, c1());
    case K::TContract: return NTContract(ta, c1());
    case K::TTicket: return NTTicket(ta, c1());
    case K::TPair: {
      // A named local fixes left before right, as C++ leaves the evaluation order of call
      // arguments unspecified.
      Notes l = c1();
      return NTPair(ta, t.fieldAnn1(), t.fieldAnn2(), t.varAnn1(), t.varAnn2(), l, c2());
    }
    case K::TOr: {
      Notes l = c1();
      return NTOr(ta, t.fieldAnn1(), t.fieldAnn2(), l, c2());
    }
    case K::TLambda: { Notes a = c1(); return NTLambda(ta, a, c2()); }
    case K::TMap: { Notes a = c1(); return NTMap(ta, a, c2()); }
    case K::TBigMap: { Notes a = c1(); return NTBigMap(ta, a, c2()); }
    case K::TSaplingState: return NTSaplingState(ta, util::SingNat{memoOf(t.memoSize())});
    case K::TSaplingTransaction:
      return NTSaplingTransaction(ta, util::SingNat{memoOf(t.memoSize())});
    default: return NTLeaf(t.kind(), ta);
  }
}
}  // namespace

SomeTypedInfo someTypedInfoOf(const untyped::T& t, const TypeAnn& ta) {
  Notes n = toNotes(t, ta);
  return SomeTypedInfo{n.type(), n};
}

T untypedTyToT(const untyped::Ty& ty) { return someTypedInfoOf(ty).notes.type(); }

}  // namespace tarvek::michelson::typed
