/*
 * Turns typecheck errors into text in two forms and carries them through C++ exceptions. For the
 * causes in TcTypeError, std::visit picks a call operator in TypeErrorDoc, which builds a readable
 * document, or in TypeErrorShow, which writes the constructor with its fields. Extension errors
 * are handled by chains of std::get_if and reuse the readable form for the type error inside them.
 * The exception classes render their text when they are constructed, and a pair of functions
 * converts a TcError to an exception pointer and back.
 */
#include "tarvek/michelson/type_check/error.hpp"

#include <array>

#include "tarvek/michelson/type_check/error_impl.hpp"
#include "tarvek/michelson/typed/t.hpp"
#include "tarvek/michelson/untyped/instr_unit.hpp"
#include "tarvek/util/doc.hpp"
#include "tarvek/util/mismatch_error.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::type_check {

using util::Doc;

// ---- small types -------------------------------------------------------------------------------

namespace {
// Indexed by the numeric value of TypeContext, so the order must follow the enum: index 2 is
// "DipCode" here and "code in DIP" below. Too many entries fail to compile, but a missing one
// silently leaves an empty name at the end.
constexpr std::array<std::string_view, typeContextCount> kContextNames = {
    "LambdaArgument", "LambdaCodeCtx", "DipCode", "ConsArgument", "ComparisonArguments",
    "ContractParameter", "ContractStorage", "ArithmeticOperation", "Iteration", "Cast",
    "UnpairArgument", "CarArgument", "CdrArgument", "If", "ConcatArgument", "ContainerKeyType",
    "ContainerValueType", "FailwithArgument", "TicketsJoin", "ViewBlock", "EmitArgument",
};
// Keep this in step with kContextNames: an entry inserted in one table alone shifts the later
// texts against their names.
constexpr std::array<std::string_view, typeContextCount> kContextTexts = {
    "argument to some lambda", "code in LAMBDA", "code in DIP", "argument to CONS",
    "arguments to comparison function", "contract parameter", "contract storage",
    "arguments to arithmetic operation", "iteration (ITER / MAP / etc) code", "argument to CAST",
    "argument to UNPAIR", "argument to CAR", "argument to CDR", "conditional expression",
    "argument to CONCAT", "container key type", "container value type", "argument to FAILWITH",
    "join of two tickets", "top-level view block", "argument to EMIT",
};
}  // namespace

// There is no range check, so the value must be a real enumerator below typeContextCount. The view
// points at a string literal and stays valid for the whole program.
std::string_view typeContextName(TypeContext c) { return kContextNames[static_cast<std::size_t>(c)]; }
std::string_view typeContextText(TypeContext c) { return kContextTexts[static_cast<std::size_t>(c)]; }

Doc renderTypeContext(TypeContext c) {
  // The documents are built once, on the first call, and later calls return a copy of the stored
  // one.
  static const std::array<Doc, typeContextCount> docs = [] {
    std::array<Doc, typeContextCount> a;
    for (std::size_t i = 0; i < typeContextCount; ++i) a[i] = util::text(kContextTexts[i]);
    return a;
  }();
  return docs[static_cast<std::size_t>(c)];
}

// The precedence is ignored because a bare name needs no parentheses.
void showsPrec(std::string& out, int, TypeContext c) { out += typeContextName(c); }

Doc renderTopLevelType(TopLevelType t) {
  static const Doc p = util::text("parameter");
  static const Doc s = util::text("storage");
  // Anything other than TltParameterType is taken as storage. The show form below makes the same
  // choice, so a third enumerator would need a change in both.
  return t == TopLevelType::TltParameterType ? p : s;
}

void showsPrec(std::string& out, int, TopLevelType t) {
  out += t == TopLevelType::TltParameterType ? "TltParameterType" : "TltStorageType";
}

// A size of 2 gives "stack size 2". buildExtError places this at the end of its message for a bad
// stack reference.
std::string buildStackSize(const StackSize& s) { return "stack size " + std::to_string(s.n); }

void showsPrec(std::string& out, int prec, const StackSize& s) { util::showCon(out, prec, "StackSize", s.n); }

// ---- shared report pieces ----------------------------------------------------------------------

namespace detail {

Doc lit(std::string_view s) { return util::text(s); }

Doc renderText(const std::string& t) { return util::text(t); }

Doc indentedBlock(Doc d) {
  // The literal spaces shift the first line and nest shifts the following ones by the same four
  // columns, both measured from where align starts. An empty document gets no spaces, so no line
  // of bare blanks is left.
  Doc ind = d.isEmpty() ? Doc() : util::align(util::nest(4, util::text("    ") + std::move(d)));
  // The breaks before and after are added even when the block is empty.
  return util::catBreak(util::catBreak(util::line(), std::move(ind)), util::line());
}

Doc positionText(const ErrorSrcPos& p) { return toDoc(util::parensNotNeeded, p); }

Doc quotedCode(Doc d) {
  constexpr std::size_t bound = util::limits::kMaxQuotedCodeText;
  // The prefix has to be able to exceed the bound; otherwise the next test could not tell text
  // that was cut from text that just fits. Text of exactly bound bytes is not elided.
  std::string head = util::renderOneLinePrefix(d, bound);
  if (head.size() > bound) return util::text(util::elided(std::move(head), bound));
  // Laid out, a deep value is indented further at each level: past the bound it is quoted on
  // one line.
  if (util::renderPrettyPrefix(d, bound).size() > bound) return util::text(std::move(head));
  // Small enough in both layouts, so the document itself is returned and the surrounding report
  // can still lay it out.
  return d;
}

Doc typeDoc(util::RenderContext ctx, T t) { return typed::toDoc(ctx, t); }

// Ops are separated by a comma and a space, where renderTextList uses a bare comma.
Doc enclosedOps(const std::vector<Doc>& ds) {
  return util::encloseSep(util::lbracket(), util::rbracket(), util::text(", "), ds);
}

}  // namespace detail

// ---- the detailed cause: documents -------------------------------------------------------------

namespace {

using detail::lit;

// The type printer is passed as a function of the render context, so that renderMismatchError can
// choose the context for each type. The expected type goes first.
Doc typeMismatchDoc(const MismatchError<T>& m) {
  return util::renderMismatchError([](util::RenderContext c, T t) { return typed::toDoc(c, t); },
                                   m.meExpected, m.meActual);
}

// "[a,b]" grouped and aligned, "[a]" for one.
Doc renderTextList(const std::vector<std::string>& ts) {
  std::vector<Doc> ds;
  ds.reserve(ts.size());
  for (const auto& t : ts) ds.push_back(util::text(t));
  return util::encloseSep(util::lbracket(), util::rbracket(), util::comma(), ds);
}

Doc renderStackAlternatives(const std::vector<std::vector<std::string>>& alts) {
  std::vector<Doc> ds;
  ds.reserve(alts.size());
  for (std::size_t i = 0; i < alts.size(); ++i) {
    Doc d = renderTextList(alts[i]);
    // Each alternative but the last gets "or" straight after its bracket. The alternatives {a, b}
    // and {c} become "[a,b]or" and "[c]", which catBreak then joins. With a single alternative no
    // "or" appears.
    if (i + 1 < alts.size()) d = d + lit("or");
    ds.push_back(std::move(d));
  }
  return util::foldDocs(ds, util::catBreak);
}

// The ops of an instruction kept without its code print as "...".
struct EllipsisRender {
  Doc toDoc(util::RenderContext, const UnitOp&) const { return util::text("..."); }
  bool isPrintable(const UnitOp&) const { return true; }
};

void showsParamEpError(std::string& out, int prec, const typed::ParamEpError& e) {
  if (const auto* d = std::get_if<typed::ParamEpDuplicatedNames>(&e)) {
    util::showCon(out, prec, "ParamEpDuplicatedNames", util::showsWith([&](std::string& o, int p) {
                    detail::showsNonEmpty(o, p, d->names, [](std::string& o2, int p2, const untyped::EpName& n) {
                      util::showsAt(o2, p2, n);
                    });
                  }));
  } else {
    // The variant must hold one of two alternatives here: std::get would throw on a third.
    const auto& u = std::get<typed::ParamEpUncallableArm>(e);
    // The precedence is unused because the square brackets already enclose the list. A path of
    // left then right is written "[AcLeft,AcRight]", and an empty path "[]".
    util::showCon(out, prec, "ParamEpUncallableArm", util::showsWith([&](std::string& o, int) {
                    o += '[';
                    for (std::size_t i = 0; i < u.path.size(); ++i) {
                      if (i) o += ',';
                      o += u.path[i] == typed::ArmCoord::AcLeft ? "AcLeft" : "AcRight";
                    }
                    o += ']';
                  }));
  }
}

// Each alternative of the error variant needs an operator here, or std::visit does not compile.
// The context is passed to the types and reasons embedded in a sentence, while fixed messages have
// no use for it.
struct TypeErrorDoc {
  util::RenderContext ctx;
  Doc operator()(const TypeEqError& x) const {
    return util::catLine(lit("Types not equal:"), typeMismatchDoc(x.mismatch));
  }
  Doc operator()(const StackEqError& x) const {
    return util::catLine(lit("Stacks not equal:"),
                         util::buildListMismatch([](util::RenderContext c, T t) { return typed::toDoc(c, t); },
                                                 x.mismatch.meExpected, x.mismatch.meActual));
  }
  Doc operator()(const UnsupportedTypeForScope& x) const {
    // The quotes are joined with + so that they touch the type. The sentence stops after "because
    // it", so the rendering of the reason has to read on from there.
    return util::catSpace(lit("Type '") + typed::toDoc(ctx, x.type) + lit("' is unsupported here because it"),
                          toDoc(ctx, x.reason));
  }
  Doc operator()(const NotNumericTypes& x) const {
    return util::catSpace(lit("Some of the types in an arithmetic operation are not numeric:"),
                          util::catSpace(typed::toDoc(ctx, x.t1),
                                         util::catSpace(lit("and"), typed::toDoc(ctx, x.t2))));
  }
  Doc operator()(const UnexpectedType& x) const {
    // The group lets the alternatives share one line when they fit and breaks between them when
    // they do not.
    return util::catSpace(lit("Wrong stack type for instruction, expect stack type to begin with "),
                          util::group(renderStackAlternatives(x.shapes)));
  }
  Doc operator()(const UnexpectedTopLevelType& x) const {
    // The heading names which of the two top-level types is wrong, and the mismatch then gives the
    // expected and actual types.
    Doc head = util::catSpace(lit("Unexpected"), util::catSpace(renderTopLevelType(x.which), lit("type.")));
    return util::catBreak(head, typeMismatchDoc(x.mismatch));
  }
  Doc operator()(const InvalidInstruction& x) const {
    // The instruction is held by pointer and dereferenced here, so it must not be null. Its nested
    // code was not kept, and EllipsisRender puts dots in place of those ops.
    Doc head = util::catSpace(lit("Invalid instruction"), untyped::renderInstrAbstract(EllipsisRender{}, *x.instr));
    return util::catBreak(head, util::catSpace(lit("Reason:"), detail::renderText(x.reason)));
  }
  Doc operator()(const InvalidValueType& x) const {
    return util::catSpace(lit("Value type is never a valid"), lit("`") + typed::toDoc(ctx, x.type) + lit("`"));
  }
  Doc operator()(const NotEnoughItemsOnStack&) const { return lit("Not enough items on stack"); }
  Doc operator()(const IllegalEntrypoint& x) const { return toDoc(util::parensNotNeeded, x.err); }
  Doc operator()(const UnknownContract& x) const {
    // The address builder appends to a string, so the text is completed before it becomes a
    // document.
    std::string a;
    tezos::buildKindedAddress(a, x.addr);
    return util::catSpace(lit("Contract is not registered:"), util::text(a));
  }
  Doc operator()(const EntrypointNotFound& x) const {
    return util::catSpace(lit("No such entrypoint"), lit("`") + util::text(untyped::buildEpName(x.ep)) + lit("`"));
  }
  Doc operator()(const IllegalParamDecl& x) const { return typed::renderParamEpError(x.err); }
  Doc operator()(const NegativeNat&) const { return lit("Natural number cannot be negative"); }
  Doc operator()(const MutezOverflow&) const { return lit("Exceeds maximal value for mutez"); }
  Doc operator()(const InvalidAddress& x) const { return x.err.toDoc(); }
  Doc operator()(const InvalidKeyHash& x) const { return tezos::crypto::renderCryptoParseError(x.err); }
  Doc operator()(const InvalidBls12381Object& x) const { return tezos::crypto::buildDeserializationError(x.err); }
  Doc operator()(const InvalidTimestamp&) const { return lit("Is not a valid RFC3339 timestamp"); }
  Doc operator()(const CodeAlwaysFails&) const {
    return lit("Cannot use a terminate instruction (like FAILWITH) in this block");
  }
  Doc operator()(const EmptyCode&) const { return lit("Code block is empty"); }
  Doc operator()(const AnyError&) const { return lit("Some of the arguments have invalid types"); }
  Doc operator()(const InvalidBigMapId& x) const {
    return util::catSpace(lit("No big_map with ID"), util::catSpace(util::text(x.id.get_str()), lit("was found.")));
  }
  // Differs from InvalidBigMapId in that the id does exist: the heading says so, and the mismatch
  // shows how its type differs.
  Doc operator()(const UnexpectedBigMapType& x) const {
    Doc head = util::catSpace(lit("A big_map with the ID"),
                              util::catSpace(util::text(x.id.get_str()),
                                             lit("was found, but it does not have the expected type.")));
    return util::catBreak(head, typeMismatchDoc(x.mismatch));
  }
};

// Writes constructor names with their fields. showCon receives the precedence so that an error
// nested in another value can be parenthesised, while alternatives without fields append their
// bare name. The visitor holds a reference to the output string, so it must not outlive it.
struct TypeErrorShow {
  std::string& out;
  int prec;
  void operator()(const TypeEqError& x) const { util::showCon(out, prec, "TypeEqError", x.mismatch); }
  void operator()(const StackEqError& x) const { util::showCon(out, prec, "StackEqError", x.mismatch); }
  void operator()(const UnsupportedTypeForScope& x) const {
    util::showCon(out, prec, "UnsupportedTypeForScope", x.type, x.reason);
  }
  void operator()(const NotNumericTypes& x) const { util::showCon(out, prec, "NotNumericTypes", x.t1, x.t2); }
  void operator()(const UnexpectedType& x) const {
    // Two levels of non-empty lists: the outer one runs over the accepted shapes and the inner one
    // over the texts of a shape. Each level passes on the precedence it was given instead of the
    // outer prec.
    auto shapes = util::showsWith([&](std::string& o, int p) {
      detail::showsNonEmpty(o, p, x.shapes, [](std::string& o2, int p2, const std::vector<std::string>& s) {
        detail::showsNonEmpty(o2, p2, s, [](std::string& o3, int p3, const std::string& t) { util::showsAt(o3, p3, t); });
      });
    });
    util::showCon(out, prec, "UnexpectedType", shapes);
  }
  void operator()(const UnexpectedTopLevelType& x) const {
    util::showCon(out, prec, "UnexpectedTopLevelType", x.which, x.mismatch);
  }
  void operator()(const InvalidInstruction& x) const {
    util::showCon(out, prec, "InvalidInstruction", x.instr, x.reason);
  }
  void operator()(const InvalidValueType& x) const { util::showCon(out, prec, "InvalidValueType", x.type); }
  void operator()(const NotEnoughItemsOnStack&) const { out += "NotEnoughItemsOnStack"; }
  void operator()(const IllegalEntrypoint& x) const { util::showCon(out, prec, "IllegalEntrypoint", x.err); }
  void operator()(const UnknownContract& x) const { util::showCon(out, prec, "UnknownContract", x.addr); }
  void operator()(const EntrypointNotFound& x) const { util::showCon(out, prec, "EntrypointNotFound", x.ep); }
  void operator()(const IllegalParamDecl& x) const {
    // The parameter error is written by the local showsParamEpError, so it is wrapped as a
    // callback that showCon can treat like any other field.
    util::showCon(out, prec, "IllegalParamDecl",
                  util::showsWith([&](std::string& o, int p) { showsParamEpError(o, p, x.err); }));
  }
  void operator()(const NegativeNat&) const { out += "NegativeNat"; }
  void operator()(const MutezOverflow&) const { out += "MutezOverflow"; }
  void operator()(const InvalidAddress& x) const { util::showCon(out, prec, "InvalidAddress", x.err); }
  void operator()(const InvalidKeyHash& x) const { util::showCon(out, prec, "InvalidKeyHash", x.err); }
  void operator()(const InvalidBls12381Object& x) const {
    util::showCon(out, prec, "InvalidBls12381Object", x.err);
  }
  void operator()(const InvalidTimestamp&) const { out += "InvalidTimestamp"; }
  void operator()(const CodeAlwaysFails&) const { out += "CodeAlwaysFails"; }
  void operator()(const EmptyCode&) const { out += "EmptyCode"; }
  void operator()(const AnyError&) const { out += "AnyError"; }
  void operator()(const InvalidBigMapId& x) const { util::showCon(out, prec, "InvalidBigMapId", x.id); }
  void operator()(const UnexpectedBigMapType& x) const {
    util::showCon(out, prec, "UnexpectedBigMapType", x.id, x.mismatch);
  }
};

}  // namespace

// Two errors are equal when they hold the same alternative with equal contents, so a new
// alternative needs an operator== of its own.
bool operator==(const TcTypeError& a, const TcTypeError& b) { return a.v == b.v; }

Doc renderTcTypeError(util::RenderContext ctx, const TcTypeError& e) { return std::visit(TypeErrorDoc{ctx}, e.v); }

std::string buildTcTypeError(const TcTypeError& e) {
  // The cap is applied to the finished text as a whole, after layout, and not to each part. The
  // result is also what TcTypeErrorException stores as its text.
  return util::capText(util::renderPretty(renderTcTypeError(util::parensNotNeeded, e), 80, 1.0));
}

void showsPrec(std::string& out, int prec, const TcTypeError& e) { std::visit(TypeErrorShow{out, prec}, e.v); }

// ---- extension errors ----------------------------------------------------------------------------

std::string buildExtError(const ExtError& e) {
  std::string out;
  if (const auto* x = std::get_if<LengthMismatch>(&e.v)) {
    out += "Unexpected length of stack: pattern ";
    out += untyped::buildStackTypePattern(x->pattern);
    out += " has length ";
    // The length counts the entries in the first half of the pair that stackTypePatternToList
    // returns; the second half does not add to it.
    out += std::to_string(untyped::stackTypePatternToList(x->pattern).first.size());
  } else if (const auto* x = std::get_if<TypeMismatch>(&e.v)) {
    out += "TypeMismatch: Pattern ";
    out += untyped::buildStackTypePattern(x->pattern);
    out += " at index ";
    out += std::to_string(x->index);
    out += " with error: ";
    // The inner cause goes through buildTcTypeError, so it is laid out and capped on its own
    // before it joins this message.
    out += buildTcTypeError(x->err);
  } else if (const auto* x = std::get_if<StkRestMismatch>(&e.v)) {
    out += "StkRestMismatch in pattern ";
    out += untyped::buildStackTypePattern(x->pattern);
    out += " against stacks ";
    // Both stacks are printed in full, the first one before "and", so the reader can compare them
    // with the pattern.
    out += buildHST(x->s1.hst);
    out += " and ";
    out += buildHST(x->s2.hst);
    out += " with error: ";
    out += buildTcTypeError(x->err);
  } else if (const auto* x = std::get_if<TestAssertError>(&e.v)) {
    out += "TestAssertError: ";
    out += x->text;
  } else {
    // The last alternative is taken without a test. If another one is added, it needs its own
    // branch above, since std::get would throw for it.
    const auto& r = std::get<InvalidStackReference>(e.v);
    out += "InvalidStackReference: reference is out of the stack: ";
    out += untyped::buildStackRef(r.ref);
    // Read as a comparison: the reference is not below the size, so the message ends in, say, ">=
    // stack size 2".
    out += " >= ";
    out += buildStackSize(r.size);
  }
  return out;
}

// Follows the same branches as buildExtError, but keeps the fields as data: the inner error is
// shown by its constructor and not as a sentence. An alternative added to ExtError has to be
// handled in both.
void showsPrec(std::string& out, int prec, const ExtError& e) {
  if (const auto* x = std::get_if<LengthMismatch>(&e.v)) {
    util::showCon(out, prec, "LengthMismatch", x->pattern);
  } else if (const auto* x = std::get_if<TypeMismatch>(&e.v)) {
    util::showCon(out, prec, "TypeMismatch", x->pattern, x->index, x->err);
  } else if (const auto* x = std::get_if<StkRestMismatch>(&e.v)) {
    util::showCon(out, prec, "StkRestMismatch", x->pattern, x->s1, x->s2, x->err);
  } else if (const auto* x = std::get_if<TestAssertError>(&e.v)) {
    util::showCon(out, prec, "TestAssertError", x->text);
  } else {
    const auto& r = std::get<InvalidStackReference>(e.v);
    util::showCon(out, prec, "InvalidStackReference", r.ref, r.size);
  }
}

// ---- exceptions ----------------------------------------------------------------------------------

TcErrorException::TcErrorException(TcError e)
    : error_(std::make_shared<const TcError>(std::move(e))), text_(displayTcError(*error_)) {}

// The text is built from error_ because e has been moved from by then. Members are initialised in
// the order of their declaration, so error_ must stay declared before text_. TcErrorException
// relies on the same order, and it holds its error by shared pointer, so copying that exception
// does not copy the error.
TcTypeErrorException::TcTypeErrorException(TcTypeError e)
    : error_(std::move(e)), text_(buildTcTypeError(error_)) {}

// Makes the pointer without a throw at this place. fromExceptionTcError is the way back.
std::exception_ptr toExceptionTcError(TcError e) { return std::make_exception_ptr(TcErrorException(std::move(e))); }

std::optional<TcError> fromExceptionTcError(const std::exception_ptr& p) {
  // Rethrowing a null pointer is undefined behaviour, so an absent exception is answered here.
  if (!p) return std::nullopt;
  try {
    // An exception_ptr does not reveal the type it holds, so it is rethrown and caught at once.
    std::rethrow_exception(p);
  } catch (const TcErrorException& e) {
    // Returned by value, so the result does not depend on the exception staying alive.
    return e.error();
  } catch (...) {
    // An exception of another type gives an empty result and does not propagate. The caller still
    // has the pointer and can rethrow it.
    return std::nullopt;
  }
}

}  // namespace tarvek::michelson::type_check
