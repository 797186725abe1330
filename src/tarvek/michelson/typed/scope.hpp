/*
 * Declares the vocabulary for proving that a type fits a role: reasons for refusal, empty facts
 * about absent contents, and records that carry an accepted type. A caller passes a type to a
 * check and gets either the record or a reason; the record then serves as evidence for functions
 * that demand it. Accessors take the type back out or turn a stronger record into a weaker one.
 * The wellTyped builders go the other way and combine evidence about components into evidence
 * about a compound type, without running a check again.
 */
#pragma once
// What a type may be used for: the content detectors, the failure reasons and the scope checks.
// The properties are bits of the interned type node; only a refusal walks the tree (to name the
// offending component of a well-typedness refusal).

#include <optional>
#include <string>
#include <string_view>

#include "tarvek/michelson/typed/sing.hpp"
#include "tarvek/util/expected.hpp"

namespace tarvek::michelson::typed {

// ---- failure reasons ------------------------------------------------------------------------

enum class BadTypeForScope : std::uint8_t {
  // The order is significant: the numeric values index the text and name tables behind
  // badTypeForScopeText and badTypeForScopeName.
  BtNotComparable, BtIsOperation, BtHasBigMap, BtHasNestedBigMap, BtHasContract, BtHasTicket,
  BtHasSaplingState,
};
// "is not comparable", "has 'operation' type", ...
std::string_view badTypeForScopeText(BadTypeForScope r);
// The constructor's own name, such as "BtIsOperation", for debug output; badTypeForScopeText gives
// the wording for messages.
std::string_view badTypeForScopeName(BadTypeForScope r);
util::Doc toDoc(util::RenderContext, BadTypeForScope r);
inline bool isPrintable(BadTypeForScope) { return true; }
void showsPrec(std::string& out, int prec, BadTypeForScope r);

// type is the offending component, not the whole type that was checked. For list (contract
// operation) it is operation, with reason BtIsOperation.
struct NotWellTyped {
  T type;
  BadTypeForScope reason;
  friend bool operator==(const NotWellTyped&, const NotWellTyped&) = default;
};
// "Given type is not well typed because 'T' REASON".
std::string buildNotWellTyped(const NotWellTyped& n);

// The impossible branch of splitting an absence fact.
[[noreturn]] void orLUnmatched();

// ---- detectors and absence facts ------------------------------------------------------------

enum class Presence : std::uint8_t { Present, Absent };
// Data-free absence facts.
struct HasNoOp {};
// These facts do not record which type they were established for, so the caller must keep each one
// together with its type.
struct HasNoContract {};
struct HasNoTicket {};
struct HasNoBigMap {};
struct HasNoNestedBigMaps {};
struct HasNoSaplingState {};

// Shared by the detectors below, which differ only in the bit they pass. The contains functions
// give the same answer as a bool.
inline Presence presence(T t, std::uint32_t bit) {
  return t.has(bit) ? Presence::Present : Presence::Absent;
}
inline Presence detectOpPresence(T t) { return presence(t, PropHasOp); }
inline Presence detectContractPresence(T t) { return presence(t, PropHasContract); }
inline Presence detectTicketPresence(T t) { return presence(t, PropHasTicket); }
inline Presence detectBigMapPresence(T t) { return presence(t, PropHasBigMap); }
inline Presence detectNestedBigMapsPresence(T t) { return presence(t, PropHasNestedBigMaps); }
inline Presence detectSaplingStatePresence(T t) { return presence(t, PropHasSaplingState); }

inline bool containsOp(T t) { return t.has(PropHasOp); }
inline bool containsContract(T t) { return t.has(PropHasContract); }
inline bool containsTicket(T t) { return t.has(PropHasTicket); }
inline bool containsBigMap(T t) { return t.has(PropHasBigMap); }
inline bool containsNestedBigMaps(T t) { return t.has(PropHasNestedBigMaps); }
inline bool containsSaplingState(T t) { return t.has(PropHasSaplingState); }

// The maybe forms drop the reason, and the check forms return it; both test the same bit.
std::optional<HasNoOp> maybeHasNoOp(T t);
std::optional<HasNoContract> maybeHasNoContract(T t);
std::optional<HasNoBigMap> maybeHasNoBigMap(T t);
std::optional<HasNoNestedBigMaps> maybeHasNoNestedBigMaps(T t);
util::Expected<HasNoOp, BadTypeForScope> checkHasNoOp(T t);
util::Expected<HasNoContract, BadTypeForScope> checkHasNoContract(T t);
util::Expected<HasNoTicket, BadTypeForScope> checkHasNoTicket(T t);
util::Expected<HasNoBigMap, BadTypeForScope> checkHasNoBigMap(T t);
util::Expected<HasNoNestedBigMaps, BadTypeForScope> checkHasNoNestedBigMaps(T t);
util::Expected<HasNoSaplingState, BadTypeForScope> checkHasNoSaplingState(T t);

// ---- evidence records -----------------------------------------------------------------------
// A record proves that its type fits a role; it holds the type, the rest is implied.

struct WellTyped { T sing; };
// Take a record from the matching check or builder: it stores just the type, and code that
// receives one does not test the property again.
struct Comparable { T sing; };
struct ComparabilityScope { T sing; };
struct ParameterScope { T sing; };
struct StorageScope { T sing; };
struct ConstantScope { T sing; };
struct PackedValScope { T sing; };
struct UnpackedValScope { T sing; };
struct ViewableScope { T sing; };
struct DupableScope { T sing; };

inline T wellTypedSing(const WellTyped& r) { return r.sing; }
inline T comparableSing(const Comparable& r) { return r.sing; }
inline T comparabilityScopeSing(const ComparabilityScope& r) { return r.sing; }
// Valid because checkComparable and checkComparabilityScope test the same property.
inline Comparable comparabilityScopeComparable(const ComparabilityScope& r) { return {r.sing}; }
inline T parameterScopeSing(const ParameterScope& r) { return r.sing; }
// Relies on the parameter property implying well-typedness; the storage and constant versions
// below rest on the same implication.
inline WellTyped parameterScopeWellTyped(const ParameterScope& r) { return {r.sing}; }
inline T storageScopeSing(const StorageScope& r) { return r.sing; }
inline WellTyped storageScopeWellTyped(const StorageScope& r) { return {r.sing}; }
inline T constantScopeSing(const ConstantScope& r) { return r.sing; }
inline WellTyped constantScopeWellTyped(const ConstantScope& r) { return {r.sing}; }
inline T packedValScopeSing(const PackedValScope& r) { return r.sing; }
inline WellTyped unpackedValScopeWellTyped(const UnpackedValScope& r) { return {r.sing}; }
// An unpackable type satisfies both the packed and the constant rules, as the two steps in
// checkUnpackedValScope show, so this record can be weakened to either.
inline PackedValScope unpackedValScopePackedVal(const UnpackedValScope& r) { return {r.sing}; }
inline ConstantScope unpackedValScopeConstant(const UnpackedValScope& r) { return {r.sing}; }
inline T viewableScopeSing(const ViewableScope& r) { return r.sing; }
inline T dupableScopeSing(const DupableScope& r) { return r.sing; }

// WellTyped builders of compound types from their components' records.
inline WellTyped wellTypedOption(WellTyped r) { return {TOption(r.sing)}; }
inline WellTyped wellTypedList(WellTyped r) { return {TList(r.sing)}; }
// The unnamed argument is evidence only: it makes the caller show that the element type is well
// typed, while the type itself is taken from c. Both must be about the same type.
inline WellTyped wellTypedSet(Comparable c, WellTyped) { return {TSet(c.sing)}; }
// The two facts must be about the argument type of r: a contract argument may hold neither an
// operation nor a nested big map.
inline WellTyped wellTypedContract(WellTyped r, HasNoOp, HasNoNestedBigMaps) {
  return {TContract(r.sing)};
}
// Here the type comes from the WellTyped record, and Comparable is the evidence that goes with it.
inline WellTyped wellTypedTicket(WellTyped r, Comparable) { return {TTicket(r.sing)}; }
inline WellTyped wellTypedPair(WellTyped a, WellTyped b) { return {TPair(a.sing, b.sing)}; }
inline WellTyped wellTypedOr(WellTyped a, WellTyped b) { return {TOr(a.sing, b.sing)}; }
inline WellTyped wellTypedLambda(WellTyped a, WellTyped b) { return {TLambda(a.sing, b.sing)}; }
// The second argument speaks for the key and the third for the value. Only the key has to be
// comparable.
inline WellTyped wellTypedMap(Comparable k, WellTyped, WellTyped v) {
  return {TMap(k.sing, v.sing)};
}
// Adds two conditions to those of a map, both about the value type: no big map and no operation.
// They are the same rules that checkWellTyped uses to explain a refused big map.
inline WellTyped wellTypedBigMap(Comparable k, WellTyped, WellTyped v, HasNoBigMap, HasNoOp) {
  return {TBigMap(k.sing, v.sing)};
}
// No evidence is needed, since the only parameter is a number and not a type.
inline WellTyped wellTypedSaplingState(util::SingNat n) { return {STSaplingState(n)}; }
inline WellTyped wellTypedSaplingTransaction(util::SingNat n) {
  return {STSaplingTransaction(n)};
}

// ---- checks ---------------------------------------------------------------------------------

// Comparable record, or nothing (the refusal carries no data).
std::optional<Comparable> detectComparability(T t);
util::Expected<Comparable, BadTypeForScope> checkComparable(T t);
std::optional<Comparable> maybeComparable(T t);
util::Expected<ComparabilityScope, BadTypeForScope> checkComparabilityScope(T t);
// Reports the faulty component along with the reason, whereas checkWellTypedScope keeps only the
// reason and so shares its error type with the scope checks.
util::Expected<WellTyped, NotWellTyped> checkWellTyped(T t);
util::Expected<WellTyped, BadTypeForScope> checkWellTypedScope(T t);
util::Expected<ParameterScope, BadTypeForScope> checkParameterScope(T t);
util::Expected<StorageScope, BadTypeForScope> checkStorageScope(T t);
util::Expected<ConstantScope, BadTypeForScope> checkConstantScope(T t);
util::Expected<PackedValScope, BadTypeForScope> checkPackedValScope(T t);
util::Expected<UnpackedValScope, BadTypeForScope> checkUnpackedValScope(T t);
util::Expected<ViewableScope, BadTypeForScope> checkViewableScope(T t);
util::Expected<DupableScope, BadTypeForScope> checkDupableScope(T t);

// The first refusal, else both records.
template <class A, class B, class E>
util::Expected<std::pair<A, B>, E> checkBoth(const util::Expected<A, E>& a,
                                             const util::Expected<B, E>& b) {
  // Both checks have already run when this is called, so the order only selects the error: if both
  // failed, that of a is returned and that of b is dropped.
  if (!a) return util::makeUnexpected(a.error());
  if (!b) return util::makeUnexpected(b.error());
  return std::pair<A, B>{*a, *b};
}

}  // namespace tarvek::michelson::typed
