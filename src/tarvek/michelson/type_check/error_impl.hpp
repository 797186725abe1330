/*
 * Turns a `TcErrorOf<Op>` into text in two ways, each through a visitor with one overload per
 * alternative. `renderTcError` visits with `TcErrorDoc` to compose the report as a document, which
 * `buildTcError` lays out as a string; `showsPrec` visits with `TcErrorShow` to append the debug
 * form. Both visitors come back to their entry function for the error inside an incompletely-typed
 * alternative. Code that uses an op type other than ExpandedOp includes these bodies to
 * instantiate them.
 */
#pragma once
// Template bodies of the TcError documents and debug text; error_tc.cpp instantiates them for
// ExpandedOp.

#include "tarvek/michelson/type_check/error.hpp"
#include "tarvek/michelson/untyped/instr_unit.hpp"
#include "tarvek/util/doc.hpp"
#include "tarvek/util/render.hpp"
#include "tarvek/util/show.hpp"
#include "tarvek/util/text_bound.hpp"

namespace tarvek::michelson::type_check {

namespace detail {
// The shared pieces of the reports.
util::Doc renderText(const std::string& t);
util::Doc indentedBlock(util::Doc d);
util::Doc positionText(const ErrorSrcPos& p);
// A value or instruction as a report quotes it: whole; on one line when laid out it passes the
// bound; or on one line up to the bound and the elision.
util::Doc quotedCode(util::Doc d);
util::Doc lit(std::string_view s);
util::Doc typeDoc(util::RenderContext ctx, T t);
util::Doc enclosedOps(const std::vector<util::Doc>& ds);
// "x :| [y,z]" at precedence p (parenthesised at 6 or more).
template <class X, class ShowX>
void showsNonEmpty(std::string& out, int prec, const std::vector<X>& xs, ShowX&& showX) {
  // Needs a non-empty `xs`, as `front` is read unconditionally. The first element is shown at 6
  // and so gets its own parentheses if it is an operator expression; those in brackets are shown
  // at 0. With one element x the result is "x :| []", and at precedence 11 "(x :| [])".
  util::showParen(out, prec >= 6, [&] {
    showX(out, 6, xs.front());
    out += " :| [";
    for (std::size_t i = 1; i < xs.size(); ++i) {
      if (i > 1) out += ',';
      showX(out, 0, xs[i]);
    }
    out += ']';
  });
}

template <class Op>
struct TcErrorDoc {
  // Passed down to types, stacks and causes, so nested parts follow the caller's wish for
  // parentheses.
  util::RenderContext ctx;

  util::Doc typeErrorPart(const std::optional<TcTypeError>& e) const {
    return e ? renderTcTypeError(ctx, *e) : util::Doc();
  }

  util::Doc operator()(const TcFailedOnInstr<Op>& x) const {
    using util::Doc;
    // Each optional part starts as an empty document, so the sum below can be written once for
    // every combination of context and cause.
    Doc ctxPart = x.context ? util::catSpace(lit("Error in"), renderTypeContext(*x.context)) : Doc();
    Doc causePart;
    if (x.err)
      causePart = util::catBreak(util::catSpace(lit(":"), renderTcTypeError(ctx, *x.err) + lit(".")),
                                 util::line());
    return util::line() + lit("Error checking expression:") +
           indentedBlock(quotedCode(untyped::renderInstrAbstract(util::AdlRender{}, x.instr))) +
           lit("against input stack type:") + indentedBlock(renderHST(ctx, x.stack.hst)) + ctxPart +
           causePart + positionText(x.pos);
  }
  util::Doc operator()(const TcFailedOnValue<Op>& x) const {
    using util::Doc;
    // Either branch closes the phrase "against type ...": a lone full stop, or a colon followed by
    // the message.
    Doc custom = x.message.empty() ? lit(".") : util::catSpace(lit(":"), renderText(x.message));
    Doc te = x.err ? util::line() + renderTcTypeError(ctx, *x.err) + util::line() : Doc();
    Doc body = util::catSpace(
        quotedCode(untyped::renderValue(util::AdlRender{}, ctx.rcNeedsParens, x.value)),
        util::catSpace(lit("against type"),
                       typeDoc(ctx, x.type) +
                           util::catSpace(custom, util::catSpace(te, positionText(x.pos)))));
    return util::catBreak(lit("Error checking value"), body);
  }
  // Shared by the contract and view reports, which differ only in their heading. The separating
  // space belongs to the cause, so a message without one has no trailing space.
  util::Doc contractBody(const std::string& msg, const std::optional<TcTypeError>& e) const {
    util::Doc te = e ? lit(" ") + renderTcTypeError(ctx, *e) : util::Doc();
    return renderText(msg) + te;
  }
  util::Doc operator()(const TcContractError<Op>& x) const {
    return util::catBreak(lit("Error occurred during contract typecheck:"), contractBody(x.message, x.err));
  }
  util::Doc operator()(const TcViewError<Op>& x) const {
    util::Doc head = lit("Error occurred during typecheck of view ") +
                     (util::dquote() + renderText(x.name.unViewName) + util::dquote() + lit(":"));
    return util::catBreak(head, contractBody(x.message, x.err));
  }
  util::Doc operator()(const TcUnreachableCode<Op>& x) const {
    std::vector<util::Doc> shown;
    // Quotes at most three ops so that a long dead tail does not flood the report. Five ops give
    // three and " ...", while exactly three give no marker.
    std::size_t n = std::min<std::size_t>(x.ops.size(), 3);
    for (std::size_t i = 0; i < n; ++i) shown.push_back(quotedCode(util::AdlRender{}.toDoc(ctx, x.ops[i])));
    util::Doc marker = x.ops.size() > 3 ? lit(" ...") : util::Doc();
    return util::catBreak(lit("Unreachable code:"),
                          (enclosedOps(shown) + marker) + util::catSpace(lit("."), positionText(x.pos)));
  }
  util::Doc operator()(const TcExtError<Op>& x) const {
    // The extension error arrives as finished text from `buildExtError`, so its layout is already
    // fixed when it is placed in this document.
    return lit("Error occurred during Tarvek extension typecheck:") +
           util::catSpace(renderText(buildExtError(x.err)),
                          util::catSpace(lit("on stack"), renderHST(ctx, x.stack.hst) +
                                                              util::catSpace(lit("."), positionText(x.pos))));
  }
  util::Doc operator()(const TcIncompletelyTyped<Op>& x) const {
    // The contract holds type-checked ops and therefore needs `TypeCheckedOpRender`, not the
    // renderer for Op. It is printed first, so the actual failure ends the report, where a reader
    // sees it last.
    util::Doc c = untyped::renderContract(TypeCheckedOpRender<Op>{}, *x.contract);
    return util::catLine(util::line() + c, renderTcError(ctx, *x.inner));
  }
  util::Doc operator()(const TcIncompletelyTypedView<Op>& x) const {
    // Prints only the inner failure; the partly checked view appears in the debug text but not in
    // the report.
    return util::line() + renderTcError(ctx, *x.inner);
  }
  util::Doc operator()(const TcDeprecatedType<Op>& x) const {
    return util::catLine(util::catSpace(lit("Found deprecated type:"), typeDoc(util::parensNotNeeded, x.type)),
                         renderText(x.message));
  }
};

// Writes the constructor name and then the fields in the order the struct declares them; a field
// added or moved there has to be added or moved here by hand.
template <class Op>
struct TcErrorShow {
  std::string& out;
  int prec;
  void operator()(const TcFailedOnInstr<Op>& x) const {
    util::showCon(out, prec, "TcFailedOnInstr", x.instr, x.stack, x.pos, x.context, x.err);
  }
  void operator()(const TcFailedOnValue<Op>& x) const {
    util::showCon(out, prec, "TcFailedOnValue", x.value, x.type, x.message, x.pos, x.err);
  }
  void operator()(const TcContractError<Op>& x) const {
    util::showCon(out, prec, "TcContractError", x.message, x.err);
  }
  void operator()(const TcViewError<Op>& x) const {
    util::showCon(out, prec, "TcViewError", x.message, x.name, x.err);
  }
  void operator()(const TcUnreachableCode<Op>& x) const {
    // Wraps the ops so that `showCon` prints them in the ":|" form rather than as an ordinary
    // list. The lambda holds `x` by reference, so `ops` must not outlive this call.
    auto ops = util::showsWith([&](std::string& o, int p) {
      showsNonEmpty(o, p, x.ops, [](std::string& o2, int p2, const Op& op) { util::showsAt(o2, p2, op); });
    });
    util::showCon(out, prec, "TcUnreachableCode", x.pos, ops);
  }
  void operator()(const TcExtError<Op>& x) const {
    util::showCon(out, prec, "TcExtError", x.stack, x.pos, x.err);
  }
  void operator()(const TcIncompletelyTyped<Op>& x) const {
    // Dereferences both pointers, so the text shows the nested values themselves; the inner error
    // comes back through `showsPrec`.
    util::showCon(out, prec, "TcIncompletelyTyped", *x.inner, *x.contract);
  }
  void operator()(const TcIncompletelyTypedView<Op>& x) const {
    util::showCon(out, prec, "TcIncompletelyTypedView", *x.inner, *x.view);
  }
  void operator()(const TcDeprecatedType<Op>& x) const {
    util::showCon(out, prec, "TcDeprecatedType", x.message, x.type);
  }
};
}  // namespace detail

template <class Op>
util::Doc renderTcError(util::RenderContext ctx, const TcErrorOf<Op>& e) {
  return std::visit(detail::TcErrorDoc<Op>{ctx}, e.v);
}

template <class Op>
std::string buildTcError(const TcErrorOf<Op>& e) {
  // The report is laid out as top-level text, with no parentheses asked for, and `capText` is
  // applied to the finished string, not to the document.
  return util::capText(util::renderPretty(renderTcError(util::parensNotNeeded, e), 80, 1.0));
}

template <class Op>
void showsPrec(std::string& out, int prec, const TcErrorOf<Op>& e) {
  std::visit(detail::TcErrorShow<Op>{out, prec}, e.v);
}

}  // namespace tarvek::michelson::type_check
