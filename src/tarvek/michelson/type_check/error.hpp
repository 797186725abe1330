/*
 * Models typechecking failures as plain values that can be compared, rendered as a report and
 * shown as debug text. A `TcTypeError` gives the cause and sits, usually as an optional, inside
 * one of the alternatives of `TcErrorOf`; an `ExtError` sits in `TcExtError` and may hold a
 * `TcTypeError` itself. The two incompletely-typed alternatives hold another `TcErrorOf` beside
 * the partly checked contract or view, so comparison and debug text recurse through them. A check
 * raises a failure with `throwTcError`, while `TcErrorException` and `TcTypeErrorException` carry
 * the same values as ordinary standard exceptions.
 */
#pragma once
// The typechecker's failures: what was being checked (`TcErrorOf`, over the op type of the
// checked code; the program uses `TcError` over ExpandedOp), the detailed cause (`TcTypeError`),
// where in an instruction it arose (`TypeContext`), and the extension-instruction errors.
//
// Inside the typechecker a failure travels as the exception `TcFailure<Op>`; only the block and
// sequence helpers and the entry points catch it.

#include <gmpxx.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <variant>
#include <vector>

#include "tarvek/michelson/error_pos.hpp"
#include "tarvek/michelson/internal/view_name.hpp"
#include "tarvek/michelson/type_check/frame_op.hpp"
#include "tarvek/michelson/type_check/frame_types.hpp"
#include "tarvek/michelson/typed/entrypoints.hpp"
#include "tarvek/michelson/typed/scope.hpp"
#include "tarvek/michelson/typed/t.hpp"
#include "tarvek/michelson/untyped/contract.hpp"
#include "tarvek/michelson/untyped/entrypoints.hpp"
#include "tarvek/michelson/untyped/ext.hpp"
#include "tarvek/michelson/untyped/instr.hpp"
#include "tarvek/michelson/untyped/value.hpp"
#include "tarvek/michelson/untyped/view.hpp"
#include "tarvek/tezos/address.hpp"
#include "tarvek/tezos/crypto/bls12381.hpp"
#include "tarvek/tezos/crypto/util.hpp"
#include "tarvek/util/doc.hpp"
#include "tarvek/util/mismatch_error.hpp"
#include "tarvek/util/render.hpp"

namespace tarvek::michelson::type_check {

using internal::ViewName;
using typed::BadTypeForScope;
using util::MismatchError;

// ---- small types -------------------------------------------------------------------------------

// Where inside an instruction a type error arose.
enum class TypeContext : std::uint8_t {
  LambdaArgument, LambdaCodeCtx, DipCode, ConsArgument, ComparisonArguments, ContractParameter,
  ContractStorage, ArithmeticOperation, Iteration, Cast, UnpairArgument, CarArgument, CdrArgument,
  If, ConcatArgument, ContainerKeyType, ContainerValueType, FailwithArgument, TicketsJoin,
  ViewBlock, EmitArgument,
};
// Kept by hand: the enumerators run from LambdaArgument (0) to EmitArgument (20), which makes 21.
// Adding or removing one means changing this number too, since nothing ties the two together.
inline constexpr std::size_t typeContextCount = 21;
// "LambdaArgument" ..
std::string_view typeContextName(TypeContext c);
// "argument to some lambda" ..
std::string_view typeContextText(TypeContext c);
util::Doc renderTypeContext(TypeContext c);
// The `showsPrec` functions append to `out` instead of returning a string, so nested values build
// one text without joining copies. `prec` is the precedence of the surrounding text, from which an
// overload decides whether it needs parentheses.
void showsPrec(std::string& out, int prec, TypeContext c);

enum class TopLevelType : std::uint8_t { TltParameterType, TltStorageType };
// "parameter" / "storage".
util::Doc renderTopLevelType(TopLevelType t);
void showsPrec(std::string& out, int prec, TopLevelType t);

// The number of items on a stack.
struct StackSize {
  std::uint64_t n;
  friend bool operator==(const StackSize&, const StackSize&) = default;
};
std::string buildStackSize(const StackSize& s);
void showsPrec(std::string& out, int prec, const StackSize& s);

// The op type of instructions kept without their nested code: every nested op reads "()".
using UnitOp = std::monostate;

// An error of another module that is only compared, shown and rendered here (the address
// reader's error inside InvalidAddress).
class OpaqueError {
public:
  OpaqueError() = default;
  // Moves the error into a shared `Impl<E>` and forgets E in the static type. Because `Impl`
  // overrides every virtual of `Base`, E must support ==, debug text and rendering, or this call
  // does not compile.
  template <class E>
  static OpaqueError of(E e) {
    OpaqueError o;
    o.p_ = std::make_shared<const Impl<E>>(std::move(e));
    return o;
  }
  // The held error when it is an E.
  template <class E>
  const E* get() const {
    // The cast succeeds only for exactly E, since `Impl` is final; on an empty object it starts
    // from null and yields null. The returned pointer stays valid as long as some copy of this
    // OpaqueError keeps the shared object alive.
    const auto* i = dynamic_cast<const Impl<E>*>(p_.get());
    return i ? &i->e : nullptr;
  }
  friend bool operator==(const OpaqueError& a, const OpaqueError& b) {
    // Covers copies that share one object and also two empty values. After this line at least one
    // side holds something, so the next test only has to rule out one empty side before both are
    // dereferenced.
    if (a.p_ == b.p_) return true;
    if (!a.p_ || !b.p_) return false;
    return a.p_->eq(*b.p_);
  }
  void showsPrec(std::string& out, int prec) const {
    if (p_) p_->show(out, prec);
  }
  util::Doc toDoc() const { return p_ ? p_->doc() : util::Doc(); }

private:
  // The operations that survive once the concrete error type is gone. `eq` can only take a `Base`,
  // so each `Impl` has to recover the other side's type itself.
  struct Base {
    virtual ~Base() = default;
    virtual bool eq(const Base& o) const = 0;
    virtual void show(std::string& out, int prec) const = 0;
    virtual util::Doc doc() const = 0;
  };
  template <class E>
  struct Impl final : Base {
    explicit Impl(E x) : e(std::move(x)) {}
    E e;
    bool eq(const Base& o) const override {
      // Errors of two different types compare unequal: the cast gives null and the == on E is
      // never reached.
      const auto* x = dynamic_cast<const Impl*>(&o);
      return x && x->e == e;
    }
    void show(std::string& out, int prec) const override { util::showsAt(out, prec, e); }
    util::Doc doc() const override { return util::AdlRender{}.toDoc(util::parensNotNeeded, e); }
  };
  // Points to const, so copies can share one object without a change through one of them showing
  // in another.
  std::shared_ptr<const Base> p_;
};
inline void showsPrec(std::string& out, int prec, const OpaqueError& e) { e.showsPrec(out, prec); }

// ---- the detailed cause --------------------------------------------------------------------------

struct TypeEqError { MismatchError<T> mismatch; friend bool operator==(const TypeEqError&, const TypeEqError&) = default; };
// Compares whole stacks, whereas TypeEqError names a single pair of types.
struct StackEqError { MismatchError<std::vector<T>> mismatch; friend bool operator==(const StackEqError&, const StackEqError&) = default; };
struct UnsupportedTypeForScope { T type; BadTypeForScope reason; friend bool operator==(const UnsupportedTypeForScope&, const UnsupportedTypeForScope&) = default; };
struct NotNumericTypes { T t1; T t2; friend bool operator==(const NotNumericTypes&, const NotNumericTypes&) = default; };
// Each shape non-empty, at least one shape.
struct UnexpectedType { std::vector<std::vector<std::string>> shapes; friend bool operator==(const UnexpectedType&, const UnexpectedType&) = default; };
// `which` tells whether the mismatch concerns the parameter or the storage type, as the two types
// alone would not show it.
struct UnexpectedTopLevelType { TopLevelType which; MismatchError<T> mismatch; friend bool operator==(const UnexpectedTopLevelType&, const UnexpectedTopLevelType&) = default; };
// The instruction is shared (it compares by value): held directly, its 114-way variant would be
// built by every file that includes this header.
struct InvalidInstruction { untyped::Box<untyped::InstrAbstract<UnitOp>> instr; std::string reason; friend bool operator==(const InvalidInstruction&, const InvalidInstruction&) = default; };
struct InvalidValueType { T type; friend bool operator==(const InvalidValueType&, const InvalidValueType&) = default; };
// Two values of a struct without fields are always equal, so for such causes the chosen
// alternative is the entire information.
struct NotEnoughItemsOnStack { friend bool operator==(const NotEnoughItemsOnStack&, const NotEnoughItemsOnStack&) = default; };
struct IllegalEntrypoint { untyped::EpNameFromRefAnnError err; friend bool operator==(const IllegalEntrypoint&, const IllegalEntrypoint&) = default; };
// Always of the contract kind.
struct UnknownContract { tezos::KindedAddress addr; friend bool operator==(const UnknownContract&, const UnknownContract&) = default; };
struct EntrypointNotFound { untyped::EpName ep; friend bool operator==(const EntrypointNotFound&, const EntrypointNotFound&) = default; };
struct IllegalParamDecl { typed::ParamEpError err; friend bool operator==(const IllegalParamDecl&, const IllegalParamDecl&) = default; };
struct NegativeNat { friend bool operator==(const NegativeNat&, const NegativeNat&) = default; };
struct MutezOverflow { friend bool operator==(const MutezOverflow&, const MutezOverflow&) = default; };
struct InvalidAddress { OpaqueError err; friend bool operator==(const InvalidAddress&, const InvalidAddress&) = default; };
struct InvalidKeyHash { tezos::crypto::CryptoParseError err; friend bool operator==(const InvalidKeyHash&, const InvalidKeyHash&) = default; };
struct InvalidBls12381Object { tezos::crypto::DeserializationError err; friend bool operator==(const InvalidBls12381Object&, const InvalidBls12381Object&) = default; };
struct InvalidTimestamp { friend bool operator==(const InvalidTimestamp&, const InvalidTimestamp&) = default; };
struct CodeAlwaysFails { friend bool operator==(const CodeAlwaysFails&, const CodeAlwaysFails&) = default; };
struct EmptyCode { friend bool operator==(const EmptyCode&, const EmptyCode&) = default; };
struct AnyError { friend bool operator==(const AnyError&, const AnyError&) = default; };
// The id is arbitrary precision, so a literal too large for a machine integer, or a negative one,
// can still be reported as written.
struct InvalidBigMapId { mpz_class id; friend bool operator==(const InvalidBigMapId&, const InvalidBigMapId&) = default; };
struct UnexpectedBigMapType { mpz_class id; MismatchError<T> mismatch; friend bool operator==(const UnexpectedBigMapType&, const UnexpectedBigMapType&) = default; };

// One detailed cause. It does not depend on the op type of the code being checked, so the same
// type serves `TcErrorOf<Op>` for any Op; InvalidInstruction fits in because its nested ops are
// erased.
struct TcTypeError {
  using Variant = std::variant<TypeEqError, StackEqError, UnsupportedTypeForScope, NotNumericTypes, UnexpectedType,
               UnexpectedTopLevelType, InvalidInstruction, InvalidValueType, NotEnoughItemsOnStack,
               IllegalEntrypoint, UnknownContract, EntrypointNotFound, IllegalParamDecl,
               NegativeNat, MutezOverflow, InvalidAddress, InvalidKeyHash, InvalidBls12381Object,
               InvalidTimestamp, CodeAlwaysFails, EmptyCode, AnyError, InvalidBigMapId,
               UnexpectedBigMapType>;
  Variant v;

  // Holds the first alternative, a TypeEqError with default contents, and does not mean "no
  // error". Where a cause may be absent the failure structs use `std::optional<TcTypeError>`.
  TcTypeError() = default;
  // Not explicit, so any alternative converts by itself where a TcTypeError is expected, as the
  // `mk...` helpers rely on. The constraint turns away types the variant cannot be built from,
  // which keeps overload resolution and type traits truthful.
  template <class X>
    requires std::is_constructible_v<Variant, X&&>
  TcTypeError(X&& x) : v(std::forward<X>(x)) {}

  // Null when another alternative is held. X has to be one of the listed alternatives, otherwise
  // `std::get_if` does not compile.
  template <class X>
  const X* get() const {
    return std::get_if<X>(&v);
  }
};
// The defaulted comparisons of TypeMismatch, StkRestMismatch and the failure structs below reach
// this through their `err` fields.
bool operator==(const TcTypeError& a, const TcTypeError& b);

// Both parameters have the same type, so the compiler cannot catch swapped arguments: the expected
// type comes first. `mkStackEqError` keeps the same order.
inline TcTypeError mkTypeEqError(T expected, T actual) {
  return {TypeEqError{util::MkMismatchError(expected, actual)}};
}
inline TcTypeError mkStackEqError(std::vector<T> expected, std::vector<T> actual) {
  return {StackEqError{util::MkMismatchError(std::move(expected), std::move(actual))}};
}
inline TcTypeError mkUnsupportedTypeForScope(T t, BadTypeForScope r) { return {UnsupportedTypeForScope{t, r}}; }
inline TcTypeError mkIllegalParamDecl(typed::ParamEpError e) { return {IllegalParamDecl{std::move(e)}}; }
// A template because the address error may be of any type that `OpaqueError::of` accepts; a reader
// of the cause gets it back with `get<E>()` on the OpaqueError.
template <class E>
TcTypeError mkInvalidAddress(E e) {
  return {InvalidAddress{OpaqueError::of(std::move(e))}};
}
inline TcTypeError mkInvalidKeyHash(tezos::crypto::CryptoParseError e) { return {InvalidKeyHash{std::move(e)}}; }
inline TcTypeError mkInvalidBls12381Object(tezos::crypto::DeserializationError e) {
  return {InvalidBls12381Object{std::move(e)}};
}
// The instruction with its nested code erased.
template <class Op>
TcTypeError mkInvalidInstruction(const untyped::InstrAbstract<Op>& i, std::string reason) {
  // Erasing gives an instruction over UnitOp whatever Op was, so Op does not leak into
  // TcTypeError. The nested code is lost here, and a caller that needs it has to keep the original
  // instruction, as TcFailedOnInstr does.
  return {InvalidInstruction{untyped::eraseInstrOps(i), std::move(reason)}};
}

util::Doc renderTcTypeError(util::RenderContext ctx, const TcTypeError& e);
inline util::Doc toDoc(util::RenderContext ctx, const TcTypeError& e) { return renderTcTypeError(ctx, e); }
inline bool isPrintable(const TcTypeError&) { return true; }
std::string buildTcTypeError(const TcTypeError& e);
void showsPrec(std::string& out, int prec, const TcTypeError& e);

// ---- extension-instruction errors ---------------------------------------------------------------

struct LengthMismatch { untyped::StackTypePattern pattern; friend bool operator==(const LengthMismatch&, const LengthMismatch&) = default; };
// `index` counts from the top of the stack starting at 0, and `pattern` is the whole pattern
// rather than the part left at the mismatch. A clash in the second cell therefore has index 1.
struct TypeMismatch { untyped::StackTypePattern pattern; std::int64_t index; TcTypeError err; friend bool operator==(const TypeMismatch&, const TypeMismatch&) = default; };
struct StkRestMismatch { untyped::StackTypePattern pattern; SomeHST s1; SomeHST s2; TcTypeError err; friend bool operator==(const StkRestMismatch&, const StkRestMismatch&) = default; };
struct TestAssertError { std::string text; friend bool operator==(const TestAssertError&, const TestAssertError&) = default; };
// Keeps the reference as written together with the depth it was tested against; valid references
// lie below `size`, so on a stack of 3 the reference 3 is already reported.
struct InvalidStackReference { untyped::StackRef ref; StackSize size; friend bool operator==(const InvalidStackReference&, const InvalidStackReference&) = default; };

struct ExtError {
  using Variant = std::variant<LengthMismatch, TypeMismatch, StkRestMismatch, TestAssertError, InvalidStackReference>;
  Variant v;

  // Like TcTypeError, this starts out as the first alternative, here a LengthMismatch with a
  // default pattern, and not as an empty state.
  ExtError() = default;
  template <class X>
    requires std::is_constructible_v<Variant, X&&>
  ExtError(X&& x) : v(std::forward<X>(x)) {}
  friend bool operator==(const ExtError&, const ExtError&) = default;
};
std::string buildExtError(const ExtError& e);
void showsPrec(std::string& out, int prec, const ExtError& e);

// ---- the failure ---------------------------------------------------------------------------------

template <class Op>
struct TcErrorOf;

// A failure at one instruction, with the stack it was given. `context` and `err` are independent:
// either may be absent, and the report then leaves out that part.
template <class Op>
struct TcFailedOnInstr {
  untyped::InstrAbstract<Op> instr;
  SomeHST stack;
  ErrorSrcPos pos;
  std::optional<TypeContext> context;
  std::optional<TcTypeError> err;
  friend bool operator==(const TcFailedOnInstr&, const TcFailedOnInstr&) = default;
};
// An empty `message` is a valid state and means there is no explanation to add; the report then
// puts a full stop after the type instead of a colon and text.
template <class Op>
struct TcFailedOnValue {
  untyped::Value<Op> value;
  T type;
  std::string message;
  ErrorSrcPos pos;
  std::optional<TcTypeError> err;
  friend bool operator==(const TcFailedOnValue&, const TcFailedOnValue&) = default;
};
// Op occurs in no field here. The parameter gives all alternatives the shape `X<Op>`, which
// `TcErrorOf::get` needs to name them.
template <class Op>
struct TcContractError {
  std::string message;
  std::optional<TcTypeError> err;
  friend bool operator==(const TcContractError&, const TcContractError&) = default;
};
template <class Op>
struct TcViewError {
  std::string message;
  ViewName name;
  std::optional<TcTypeError> err;
  friend bool operator==(const TcViewError&, const TcViewError&) = default;
};
template <class Op>
struct TcUnreachableCode {
  ErrorSrcPos pos;
  std::vector<Op> ops;  // non-empty, the first unreachable op first
  friend bool operator==(const TcUnreachableCode&, const TcUnreachableCode&) = default;
};
// The stack and position belong to the extension instruction itself, not to an op nested in it.
template <class Op>
struct TcExtError {
  SomeHST stack;
  ErrorSrcPos pos;
  ExtError err;
  friend bool operator==(const TcExtError&, const TcExtError&) = default;
};
// Pairs a failure with the contract as far as it was checked. `inner` is a pointer because
// TcErrorOf is still incomplete here and will itself contain this struct. Neither pointer may be
// null, as comparison, rendering and debug text dereference both; `mkTcIncompletelyTyped` fills
// them together.
template <class Op>
struct TcIncompletelyTyped {
  std::shared_ptr<const TcErrorOf<Op>> inner;
  std::shared_ptr<const untyped::Contract<TypeCheckedOp<Op>>> contract;
  // Written out because a defaulted comparison would compare the pointers, and two equal failures
  // built separately would then differ.
  friend bool operator==(const TcIncompletelyTyped& a, const TcIncompletelyTyped& b) {
    return *a.inner == *b.inner && *a.contract == *b.contract;
  }
};
// The same arrangement for a single view, with the same non-null rule; `mkTcIncompletelyTypedView`
// builds it.
template <class Op>
struct TcIncompletelyTypedView {
  std::shared_ptr<const TcErrorOf<Op>> inner;
  std::shared_ptr<const untyped::View<TypeCheckedOp<Op>>> view;
  friend bool operator==(const TcIncompletelyTypedView& a, const TcIncompletelyTypedView& b) {
    return *a.inner == *b.inner && *a.view == *b.view;
  }
};
template <class Op>
struct TcDeprecatedType {
  std::string message;
  T type;
  friend bool operator==(const TcDeprecatedType&, const TcDeprecatedType&) = default;
};

// Has no default constructor, so a failure always starts from a concrete alternative. Adding an
// alternative also calls for an overload in both visitors of error_impl.hpp, since `std::visit`
// must be able to handle each one.
template <class Op>
struct TcErrorOf {
  using Variant = std::variant<TcFailedOnInstr<Op>, TcFailedOnValue<Op>, TcContractError<Op>,
                               TcViewError<Op>, TcUnreachableCode<Op>, TcExtError<Op>,
                               TcIncompletelyTyped<Op>, TcIncompletelyTypedView<Op>,
                               TcDeprecatedType<Op>>;
  Variant v;

  template <class X>
    requires std::is_constructible_v<Variant, X&&>
  TcErrorOf(X&& x) : v(std::forward<X>(x)) {}

  // Takes the template name without its argument, as in `e.get<TcExtError>()`, and fills in this
  // error's own Op. Null when another alternative is held.
  template <template <class> class X>
  const X<Op>* get() const {
    return std::get_if<X<Op>>(&v);
  }
};

using TcError = TcErrorOf<untyped::ExpandedOp>;

// Takes both arguments by value and moves them into shared const objects, so copying the resulting
// error later copies two pointers and not the whole contract.
template <class Op>
TcErrorOf<Op> mkTcIncompletelyTyped(TcErrorOf<Op> inner, untyped::Contract<TypeCheckedOp<Op>> c) {
  return TcIncompletelyTyped<Op>{std::make_shared<const TcErrorOf<Op>>(std::move(inner)),
                                 std::make_shared<const untyped::Contract<TypeCheckedOp<Op>>>(std::move(c))};
}
template <class Op>
TcErrorOf<Op> mkTcIncompletelyTypedView(TcErrorOf<Op> inner, untyped::View<TypeCheckedOp<Op>> v) {
  return TcIncompletelyTypedView<Op>{std::make_shared<const TcErrorOf<Op>>(std::move(inner)),
                                     std::make_shared<const untyped::View<TypeCheckedOp<Op>>>(std::move(v))};
}
template <class Op>
TcErrorOf<Op> mkTcDeprecatedType(std::string msg, T t) {
  return TcDeprecatedType<Op>{std::move(msg), t};
}

// Alternative first, then the fields in order.
template <class Op>
bool operator==(const TcErrorOf<Op>& a, const TcErrorOf<Op>& b) {
  return a.v == b.v;
}

// The rendered report (one document per alternative).
template <class Op>
util::Doc renderTcError(util::RenderContext ctx, const TcErrorOf<Op>& e);
template <class Op>
util::Doc toDoc(util::RenderContext ctx, const TcErrorOf<Op>& e) {
  return renderTcError(ctx, e);
}
template <class Op>
bool isPrintable(const TcErrorOf<Op>&) {
  return true;
}
// The report laid out at width 80.
template <class Op>
std::string buildTcError(const TcErrorOf<Op>& e);
inline std::string displayTcError(const TcError& e) { return buildTcError(e); }

template <class Op>
void showsPrec(std::string& out, int prec, const TcErrorOf<Op>& e);

// ---- travelling as an exception ----------------------------------------------------------------

template <class Op>
struct TcFailure {
  // TcFailure does not derive from `std::exception`, so a general handler for that base does not
  // catch it. The handler must also name the same Op, because `TcFailure` of another op type is an
  // unrelated type.
  TcErrorOf<Op> error;
};
// Marked noreturn so that a function can end in this call without a return value, and the compiler
// knows that nothing after it runs.
template <class Op>
[[noreturn]] void throwTcError(TcErrorOf<Op> e) {
  throw TcFailure<Op>{std::move(e)};
}

// The program's exception value for a TcError and for a TcTypeError (what() is the report).
class TcErrorException : public std::exception {
public:
  explicit TcErrorException(TcError e);
  // Dereferences `error_`, so the constructor has to leave it set. Copies of the exception share
  // the one error object.
  const TcError& error() const { return *error_; }
  // Only hands out a pointer into the stored text, which suits noexcept. The pointer is valid
  // while this exception object lives, so copy the text to keep it longer.
  const char* what() const noexcept override { return text_.c_str(); }

private:
  std::shared_ptr<const TcError> error_;
  std::string text_;
};
class TcTypeErrorException : public std::exception {
public:
  explicit TcTypeErrorException(TcTypeError e);
  const TcTypeError& error() const { return error_; }
  const char* what() const noexcept override { return text_.c_str(); }

private:
  // Held by value, unlike the shared error of TcErrorException, so each copy of this exception has
  // a cause of its own.
  TcTypeError error_;
  std::string text_;
};
std::exception_ptr toExceptionTcError(TcError e);
// The error back when the exception was made from a TcError.
std::optional<TcError> fromExceptionTcError(const std::exception_ptr& p);

// The template members above are instantiated for ExpandedOp in error.cpp; another op type
// includes error_impl.hpp.
extern template util::Doc renderTcError(util::RenderContext, const TcError&);
// `extern template` stops including files from instantiating these for ExpandedOp themselves; they
// link against the instantiations in error_tc.cpp. A function added to this list needs a matching
// line there, or linking fails.
extern template std::string buildTcError(const TcError&);
extern template void showsPrec(std::string&, int, const TcError&);

}  // namespace tarvek::michelson::type_check
