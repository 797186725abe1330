/*
 * Decides whether a type may fill a role by testing property bits on the type, and explains a
 * refusal when the bits say no. Most role checks go through scopeCheck, which tries the bit for
 * the whole role first and looks for a reason only if it is missing. The reason comes from
 * findNotWellTyped when the type is ill formed, otherwise from the first forbidden content in the
 * role's list. The order of those lists therefore decides which reason is reported for a type with
 * several problems.
 */
#include "tarvek/michelson/typed/scope.hpp"

#include <array>

#include "tarvek/util/internal_error.hpp"

namespace tarvek::michelson::typed {

namespace {
using K = TKind;
using B = BadTypeForScope;
using util::makeUnexpected;

// Indexed by the numeric value of BadTypeForScope, as is reasonNames below; both must keep the
// order of the enumerators.
constexpr std::array<std::string_view, 7> reasonTexts{
    "is not comparable",  "has 'operation' type", "has 'big_map'",
    "has nested 'big_map'", "has 'contract' type", "has 'ticket' type",
    "has 'sapling_state' type"};
constexpr std::array<std::string_view, 7> reasonNames{
    "BtNotComparable", "BtIsOperation", "BtHasBigMap",        "BtHasNestedBigMap",
    "BtHasContract",   "BtHasTicket",   "BtHasSaplingState"};

// The content sub-checks in the order given; the first present content refuses.
struct Content {
  std::uint32_t bit;
  B reason;
};
// Each pairs the property bit of a forbidden content with the reason reported for it.
constexpr Content cOp{PropHasOp, B::BtIsOperation};
constexpr Content cBigMap{PropHasBigMap, B::BtHasBigMap};
constexpr Content cNested{PropHasNestedBigMaps, B::BtHasNestedBigMap};
constexpr Content cContract{PropHasContract, B::BtHasContract};
constexpr Content cTicket{PropHasTicket, B::BtHasTicket};
constexpr Content cSapling{PropHasSaplingState, B::BtHasSaplingState};

template <std::size_t N>
std::optional<B> firstPresent(T t, const std::array<Content, N>& cs) {
  // The array order is the priority: with cOp before cBigMap, a type that holds both is reported
  // as BtIsOperation.
  for (const Content& c : cs)
    if (t.has(c.bit)) return c.reason;
  return std::nullopt;
}

// The refusal of a type known to be not well typed: the innermost offending component.
NotWellTyped findNotWellTyped(T t) {
  // Goes down one level per round towards a component that lacks PropWellTyped, and returns once
  // the children are well typed and the constructor itself is at fault. For list (contract
  // operation) it moves to the contract, finds operation well typed, and returns operation with
  // BtIsOperation.
  for (;;) {
    auto bad = [](T x) { return !x.has(PropWellTyped); };
    switch (t.kind()) {
      case K::TOption:
      case K::TList:
        // An option or a list adds no rule of its own, so the fault must lie in its argument.
        t = t.ty1();
        continue;
      case K::TSet:
      case K::TTicket:
        if (bad(t.ty1())) { t = t.ty1(); continue; }
        // The argument is well typed, so the only rule left to break is that set elements and
        // ticket contents must be comparable.
        return {t.ty1(), B::BtNotComparable};
      case K::TContract:
        if (bad(t.ty1())) { t = t.ty1(); continue; }
        if (t.ty1().has(PropHasOp)) return {t.ty1(), B::BtIsOperation};
        // With operations ruled out, a nested big map is the one remaining reason to refuse a
        // contract argument.
        return {t.ty1(), B::BtHasNestedBigMap};
      case K::TPair:
      case K::TOr:
      case K::TLambda:
        // These constructors add no rule either: if the left side is fine, the right side must be
        // at fault.
        t = bad(t.ty1()) ? t.ty1() : t.ty2();
        continue;
      case K::TMap:
        // The key is examined before the value, so a fault in the key is reported first.
        if (bad(t.ty1())) { t = t.ty1(); continue; }
        if (bad(t.ty2())) { t = t.ty2(); continue; }
        return {t.ty1(), B::BtNotComparable};
      case K::TBigMap:
        if (bad(t.ty1())) { t = t.ty1(); continue; }
        if (bad(t.ty2())) { t = t.ty2(); continue; }
        // The big map's own rules are tried in turn: comparable key, no operation in the value,
        // and last no big map in the value, which is returned without a test because nothing else
        // is left.
        if (!t.ty1().has(PropComparable)) return {t.ty1(), B::BtNotComparable};
        if (t.ty2().has(PropHasOp)) return {t.ty2(), B::BtIsOperation};
        return {t.ty2(), B::BtHasBigMap};
      default:
        util::internalError("checkWellTyped: a leaf is always well typed");
    }
  }
}
}  // namespace

std::string_view badTypeForScopeText(BadTypeForScope r) {
  return reasonTexts[static_cast<std::size_t>(r)];
}
std::string_view badTypeForScopeName(BadTypeForScope r) {
  return reasonNames[static_cast<std::size_t>(r)];
}
util::Doc toDoc(util::RenderContext, BadTypeForScope r) {
  return util::text(std::string(badTypeForScopeText(r)));
}
// A constructor name without arguments never needs parentheses, so the precedence is ignored.
void showsPrec(std::string& out, int, BadTypeForScope r) { out += badTypeForScopeName(r); }

std::string buildNotWellTyped(const NotWellTyped& n) {
  std::string s = "Given type is not well typed because '";
  s += buildT(n.type);
  s += "' ";
  s += badTypeForScopeText(n.reason);
  return s;
}

void orLUnmatched() { util::internalError("orL: impossible case"); }

std::optional<HasNoOp> maybeHasNoOp(T t) {
  if (t.has(PropHasOp)) return std::nullopt;
  return HasNoOp{};
}
std::optional<HasNoContract> maybeHasNoContract(T t) {
  if (t.has(PropHasContract)) return std::nullopt;
  return HasNoContract{};
}
std::optional<HasNoBigMap> maybeHasNoBigMap(T t) {
  if (t.has(PropHasBigMap)) return std::nullopt;
  return HasNoBigMap{};
}
std::optional<HasNoNestedBigMaps> maybeHasNoNestedBigMaps(T t) {
  if (t.has(PropHasNestedBigMaps)) return std::nullopt;
  return HasNoNestedBigMaps{};
}

// Defines check##Fact for one absence fact: the given reason if the bit is set, else the empty
// fact. HasNoOp, for example, yields checkHasNoOp.
#define TARVEK_CHECK_HAS_NO(Fact, bit, reason)                              \
  util::Expected<Fact, BadTypeForScope> check##Fact(T t) {                  \
    if (t.has(bit)) return makeUnexpected(reason);                          \
    return Fact{};                                                          \
  }
TARVEK_CHECK_HAS_NO(HasNoOp, PropHasOp, B::BtIsOperation)
TARVEK_CHECK_HAS_NO(HasNoContract, PropHasContract, B::BtHasContract)
TARVEK_CHECK_HAS_NO(HasNoTicket, PropHasTicket, B::BtHasTicket)
TARVEK_CHECK_HAS_NO(HasNoBigMap, PropHasBigMap, B::BtHasBigMap)
TARVEK_CHECK_HAS_NO(HasNoNestedBigMaps, PropHasNestedBigMaps, B::BtHasNestedBigMap)
TARVEK_CHECK_HAS_NO(HasNoSaplingState, PropHasSaplingState, B::BtHasSaplingState)
#undef TARVEK_CHECK_HAS_NO

std::optional<Comparable> detectComparability(T t) {
  if (!t.has(PropComparable)) return std::nullopt;
  return Comparable{t};
}
util::Expected<Comparable, BadTypeForScope> checkComparable(T t) {
  if (!t.has(PropComparable)) return makeUnexpected(B::BtNotComparable);
  return Comparable{t};
}
std::optional<Comparable> maybeComparable(T t) { return detectComparability(t); }
util::Expected<ComparabilityScope, BadTypeForScope> checkComparabilityScope(T t) {
  if (!t.has(PropComparable)) return makeUnexpected(B::BtNotComparable);
  return ComparabilityScope{t};
}

util::Expected<WellTyped, NotWellTyped> checkWellTyped(T t) {
  // The bit answers the common case; the tree is walked only to build the refusal.
  if (t.has(PropWellTyped)) return WellTyped{t};
  return makeUnexpected(findNotWellTyped(t));
}
util::Expected<WellTyped, BadTypeForScope> checkWellTypedScope(T t) {
  if (t.has(PropWellTyped)) return WellTyped{t};
  return makeUnexpected(findNotWellTyped(t).reason);
}

namespace {
template <class R, std::size_t N>
util::Expected<R, BadTypeForScope> scopeCheck(T t, std::uint32_t okBit, bool wellTypedStep,
                                              const std::array<Content, N>& cs) {
  // R is built from the type alone, so this bit must already stand for all the conditions of the
  // role.
  if (t.has(okBit)) return R{t};
  // Must come before the content list, so that an ill-formed type is reported by its faulty
  // component.
  if (wellTypedStep && !t.has(PropWellTyped)) return makeUnexpected(findNotWellTyped(t).reason);
  if (auto r = firstPresent(t, cs)) return makeUnexpected(*r);
  // Reached only if the role bit is missing though no condition fails, which means the bit and the
  // list passed in disagree. A change to a role's rule has to be made in both.
  util::internalError("scope check: inconsistent type properties");
}
}  // namespace

util::Expected<ParameterScope, BadTypeForScope> checkParameterScope(T t) {
  return scopeCheck<ParameterScope>(t, PropParameter, true, std::array{cOp, cNested});
}
util::Expected<StorageScope, BadTypeForScope> checkStorageScope(T t) {
  return scopeCheck<StorageScope>(t, PropStorage, true, std::array{cOp, cNested, cContract});
}
util::Expected<ConstantScope, BadTypeForScope> checkConstantScope(T t) {
  // Unlike the storage list, this one refuses every big map rather than only nested ones, and
  // tickets and sapling states too.
  return scopeCheck<ConstantScope>(t, PropConstant, true,
                                   std::array{cOp, cBigMap, cContract, cTicket, cSapling});
}
util::Expected<PackedValScope, BadTypeForScope> checkPackedValScope(T t) {
  // Contracts are not in this list, so a contract type can be packed although it cannot be a
  // constant.
  return scopeCheck<PackedValScope>(t, PropPacked, true,
                                    std::array{cOp, cBigMap, cTicket, cSapling});
}
util::Expected<UnpackedValScope, BadTypeForScope> checkUnpackedValScope(T t) {
  if (t.has(PropUnpacked)) return UnpackedValScope{t};
  // Unpacking needs both the packed and the constant rules. The packed check goes first and its
  // reason wins; a contract passes it and is then refused by the constant check with
  // BtHasContract.
  auto p = checkPackedValScope(t);
  if (!p) return makeUnexpected(p.error());
  auto c = checkConstantScope(t);
  if (!c) return makeUnexpected(c.error());
  return UnpackedValScope{t};
}
util::Expected<ViewableScope, BadTypeForScope> checkViewableScope(T t) {
  // Passing false skips the well-typedness step, so a refusal here names only one of the listed
  // contents; checkDupableScope does the same.
  return scopeCheck<ViewableScope>(t, PropViewable, false, std::array{cOp, cBigMap, cTicket});
}
util::Expected<DupableScope, BadTypeForScope> checkDupableScope(T t) {
  return scopeCheck<DupableScope>(t, PropDupable, false, std::array{cTicket});
}

}  // namespace tarvek::michelson::typed
