/*
 * Models instructions that sit beside ordinary code as a variant of four payloads, generic in the
 * nested instruction type Op. Only a test assertion contains Op values, so the templates take a
 * callback for printing, writing, reading or mapping those and hand the other payloads to plain
 * functions. Every dispatch relies on the variant order, which the name table must share.
 * Stack-type patterns are immutable chains whose copies share cells, built through the factory
 * functions and read by checking the kind before the head or rest.
 */
#pragma once
// Extension instructions carried by EXT: stack-type patterns, test assertions, print comments
// and comments; their debug texts, printed form, plain texts and JSON forms.

#include <gmpxx.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tarvek/michelson/untyped/type.hpp"
#include "tarvek/util/doc.hpp"
#include "tarvek/util/json.hpp"
#include "tarvek/util/json_decode.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::untyped {

// ---- stack references and print comments ------------------------------------------------------

struct StackRef {
  // Arbitrary precision, so reading and writing a reference never narrows it to a machine integer.
  mpz_class n;
  friend bool operator==(const StackRef& a, const StackRef& b) { return a.n == b.n; }
};

// A literal text (index 0, "Left") or a stack reference (index 1, "Right").
using PrintCommentPiece = std::variant<std::string, StackRef>;

struct PrintComment {
  // Order matters for equality as well as for printing, and adjacent literals are not merged: "a"
  // followed by "b" differs from the single piece "ab".
  std::vector<PrintCommentPiece> unUPrintComment;
  friend bool operator==(const PrintComment&, const PrintComment&) = default;
};

// "%[n]".
void buildStackRef(std::string& out, const StackRef& r);
std::string buildStackRef(const StackRef& r);
// The pieces in order, literals unchanged.
void buildPrintComment(std::string& out, const PrintComment& c);
std::string buildPrintComment(const PrintComment& c);

// ---- stack-type patterns ----------------------------------------------------------------------

struct Var {
  std::string name;
  friend bool operator==(const Var&, const Var&) = default;
  // By code point (UTF-8 byte order is code point order), a prefix first.
  friend auto operator<=>(const Var&, const Var&) = default;
};

// VarID (index 0) or TyCon (index 1).
struct TyVar {
  // The two alternatives stay distinct even when their texts agree: a variable named int is not
  // equal to the constant type int.
  std::variant<Var, Ty> v;
  bool isVarID() const { return v.index() == 0; }
  friend bool operator==(const TyVar&, const TyVar&) = default;
};
inline TyVar VarID(Var v) { return TyVar{std::variant<Var, Ty>(std::in_place_index<0>, std::move(v))}; }
inline TyVar TyCon(Ty t) { return TyVar{std::variant<Var, Ty>(std::in_place_index<1>, std::move(t))}; }

// StkEmpty closes a pattern at an exact depth; StkRest leaves it open to further elements. Neither
// carries a cell.
enum class StkKind : std::uint8_t { StkEmpty, StkRest, StkCons };

// Declared ahead because the types refer to each other: the class needs only a pointer to the
// cell, while the cell holds a whole pattern and is defined after the class.
struct StkConsCell;

// A chain of StkCons cells, top of the stack first, ended by StkEmpty or StkRest.
class StackTypePattern {
public:
  StackTypePattern() = default;  // StkEmpty
  StkKind kind() const { return kind_; }
  // Returns a reference into the shared cell, valid while some pattern still holds that cell. On
  // an end marker it throws InternalError, as does rest().
  const TyVar& head() const;                // StkCons only
  const StackTypePattern& rest() const;     // StkCons only

  static StackTypePattern empty() { return StackTypePattern(); }
  static StackTypePattern restMarker() {
    StackTypePattern p;
    p.kind_ = StkKind::StkRest;
    return p;
  }
  static StackTypePattern cons(TyVar head, StackTypePattern rest);

  friend bool operator==(const StackTypePattern& a, const StackTypePattern& b);

private:
  StkKind kind_ = StkKind::StkEmpty;
  // Set by cons() and null for both end markers, so it may be followed only when kind_ is StkCons.
  // Copying a pattern copies this pointer, not the chain, and the const target keeps one holder
  // from changing what another sees.
  std::shared_ptr<const StkConsCell> cell_;
};

struct StkConsCell {
  TyVar head;
  StackTypePattern rest;
};

inline StackTypePattern StkEmpty() { return StackTypePattern::empty(); }
inline StackTypePattern StkRest() { return StackTypePattern::restMarker(); }
// Chains are built from the end towards the top: StkCons(a, StkCons(b, StkRest())) has a on top, b
// below it and an open remainder.
inline StackTypePattern StkCons(TyVar h, StackTypePattern r) {
  return StackTypePattern::cons(std::move(h), std::move(r));
}

// The elements of the pattern, top first, and whether it ends with StkRest.
std::pair<std::vector<TyVar>, bool> stackTypePatternToList(const StackTypePattern& p);
// The names of the type variables, each once, in name order.
std::set<Var> stackTypePatternVarSet(const StackTypePattern& p);
// Plain text: the elements "[a, int, ...]" (open patterns end with ", ...").
std::string buildStackTypePattern(const StackTypePattern& p);
void buildTyVar(std::string& out, const TyVar& v);

// ---- test assertions and extension instructions -----------------------------------------------

template <class Op>
struct TestAssert {
  std::string tassName;
  PrintComment tassComment;
  std::vector<Op> tassInstrs;
  friend bool operator==(const TestAssert&, const TestAssert&) = default;
};

struct STACKTYPE {
  StackTypePattern pattern;
  friend bool operator==(const STACKTYPE&, const STACKTYPE&) = default;
};
template <class Op>
struct UTEST_ASSERT {
  TestAssert<Op> assertion;
  friend bool operator==(const UTEST_ASSERT&, const UTEST_ASSERT&) = default;
};
struct UPRINT {
  PrintComment comment;
  friend bool operator==(const UPRINT&, const UPRINT&) = default;
};
struct UCOMMENT {
  std::string text;
  friend bool operator==(const UCOMMENT&, const UCOMMENT&) = default;
};

// STACKTYPE, UTEST_ASSERT, UPRINT, UCOMMENT, in this order.
template <class Op>
struct ExtInstrAbstract {
  // The index of the active alternative is used directly as a position in extInstrConNames and
  // extTagValue, and as the case number in the switches below, so a new or moved alternative has
  // to be carried through all of them.
  std::variant<STACKTYPE, UTEST_ASSERT<Op>, UPRINT, UCOMMENT> v;
  friend bool operator==(const ExtInstrAbstract&, const ExtInstrAbstract&) = default;
};

// Supplies the names for the plain text, the tags of the direct JSON writer and the tags accepted
// by the parser. Renaming an entry therefore changes the stored format too.
inline constexpr std::string_view extInstrConNames[4] = {"STACKTYPE", "UTEST_ASSERT", "UPRINT",
                                                         "UCOMMENT"};

// Op appears in no argument, so callers have to name it explicitly, as in mkSTACKTYPE<Op>(p). The
// same holds for the print and comment makers, while mkUTEST_ASSERT can deduce it.
template <class Op>
ExtInstrAbstract<Op> mkSTACKTYPE(StackTypePattern p) {
  return {STACKTYPE{std::move(p)}};
}
template <class Op>
ExtInstrAbstract<Op> mkUTEST_ASSERT(TestAssert<Op> t) {
  return {UTEST_ASSERT<Op>{std::move(t)}};
}
template <class Op>
ExtInstrAbstract<Op> mkUPRINT(PrintComment c) {
  return {UPRINT{std::move(c)}};
}
template <class Op>
ExtInstrAbstract<Op> mkUCOMMENT(std::string text) {
  return {UCOMMENT{std::move(text)}};
}

// Mapping over the nested instructions (only a test assertion holds some).
template <class Op2, class Op, class F>
TestAssert<Op2> fmapTestAssert(F&& f, const TestAssert<Op>& t) {
  TestAssert<Op2> r{t.tassName, t.tassComment, {}};
  r.tassInstrs.reserve(t.tassInstrs.size());
  // f is called as an lvalue and not forwarded, because a forwarded callable could be consumed by
  // the first of several calls.
  for (const Op& op : t.tassInstrs) r.tassInstrs.push_back(f(op));
  return r;
}
template <class Op2, class Op, class F>
ExtInstrAbstract<Op2> fmapExtInstr(F&& f, const ExtInstrAbstract<Op>& e) {
  // The three payloads without Op values are copied as they are into the variant of the new type;
  // only the assertion has to be rebuilt.
  switch (e.v.index()) {
    case 0: return {std::get<0>(e.v)};
    case 1: return {UTEST_ASSERT<Op2>{fmapTestAssert<Op2>(f, std::get<1>(e.v).assertion)}};
    case 2: return {std::get<2>(e.v)};
    default: return {std::get<3>(e.v)};
  }
}

// Printed only when it is a comment.
template <class Op>
bool isPrintableExtInstr(const ExtInstrAbstract<Op>& e) {
  // Index 3 is UCOMMENT, the one alternative for which commentText yields text, so the two
  // functions must agree.
  return e.v.index() == 3;
}
// "/* text */" for a comment, the empty document for the other three.
util::Doc commentTextOf(const UCOMMENT& c);
template <class Op>
util::Doc commentText(const ExtInstrAbstract<Op>& e) {
  if (const auto* c = std::get_if<UCOMMENT>(&e.v)) return commentTextOf(*c);
  return util::Doc();
}

// ---- debug texts ------------------------------------------------------------------------------

void showsPrec(std::string& out, int prec, const StackRef& r);
void showsPrec(std::string& out, int prec, const PrintComment& c);
void showsPrec(std::string& out, int prec, const Var& v);
void showsPrec(std::string& out, int prec, const TyVar& v);
void showsPrec(std::string& out, int prec, const StackTypePattern& p);
void showsPrec(std::string& out, int prec, const STACKTYPE& e);
void showsPrec(std::string& out, int prec, const UPRINT& e);
void showsPrec(std::string& out, int prec, const UCOMMENT& e);

template <class Op>
void showsPrec(std::string& out, int prec, const TestAssert<Op>& t) {
  util::showRecord(out, prec, "TestAssert", util::field("tassName", t.tassName),
                   util::field("tassComment", t.tassComment),
                   util::field("tassInstrs", t.tassInstrs));
}
template <class Op>
void showsPrec(std::string& out, int prec, const UTEST_ASSERT<Op>& e) {
  util::showCon(out, prec, "UTEST_ASSERT", e.assertion);
}
template <class Op>
void showsPrec(std::string& out, int prec, const ExtInstrAbstract<Op>& e) {
  // Writes the active payload at the caller's precedence without a wrapper, so the debug text
  // shows the constructor name of the payload and not that of ExtInstrAbstract.
  std::visit([&](const auto& x) { util::showsAt(out, prec, x); }, e.v);
}

// ---- plain text (the generic constructor form "<C: field>") -----------------------------------

// Rule of the generic text form for a named value: "k:\n", "k: l\n" or "k:\n" with every
// line indented by two spaces.
void buildNamedValue(std::string& out, std::string_view name, std::string_view value);

// "TestAssert:\n" and the block of its three named fields, each line indented by two spaces.
template <class Op, class B>
void buildTestAssert(std::string& out, const TestAssert<Op>& t, B&& buildOp) {
  // The instructions are collected first, because buildNamedValue must see the complete text to
  // choose between the one-line and the indented layout.
  std::string instrs = "[";
  for (std::size_t i = 0; i < t.tassInstrs.size(); ++i) {
    if (i > 0) instrs += ", ";
    buildOp(instrs, t.tassInstrs[i]);
  }
  instrs += ']';
  // The fields are laid out in a block that then becomes the value of the outer name, so nested
  // lines are indented twice. Name t with no comment and no instructions gives "TestAssert:\n
  // tassName: t\n  tassComment:\n  tassInstrs: []\n".
  std::string block;
  buildNamedValue(block, "tassName", t.tassName);
  buildNamedValue(block, "tassComment", buildPrintComment(t.tassComment));
  buildNamedValue(block, "tassInstrs", instrs);
  buildNamedValue(out, "TestAssert", block);
}

// "<STACKTYPE: ...>", "<UTEST_ASSERT: ...>", "<UPRINT: ...>", "<UCOMMENT: text>"; the
// instructions of a test assertion are written with `buildOp(out, op)`.
template <class Op, class B>
void buildExtInstr(std::string& out, const ExtInstrAbstract<Op>& e, B&& buildOp) {
  // For an assertion the block ends in a newline, so the closing bracket stands on its own line;
  // the other payloads add no newline of their own.
  out += '<';
  out += extInstrConNames[e.v.index()];
  out += ": ";
  switch (e.v.index()) {
    case 0: out += buildStackTypePattern(std::get<0>(e.v).pattern); break;
    case 1: buildTestAssert(out, std::get<1>(e.v).assertion, buildOp); break;
    case 2: buildPrintComment(out, std::get<2>(e.v).comment); break;
    default: out += std::get<3>(e.v).text; break;
  }
  out += '>';
}

// ---- JSON -------------------------------------------------------------------------------------

util::Json toJSONStackRef(const StackRef& r);
// Appends to the output and leaves existing content in place, as the other toEncoding functions
// do, so a caller can compose a document from nested calls.
void toEncodingStackRef(std::string& out, const StackRef& r);
util::Json toJSONPrintComment(const PrintComment& c);
void toEncodingPrintComment(std::string& out, const PrintComment& c);
util::Json toJSONVar(const Var& v);
void toEncodingVar(std::string& out, const Var& v);
util::Json toJSONTyVar(const TyVar& v);
void toEncodingTyVar(std::string& out, const TyVar& v);
util::Json toJSONStackTypePattern(const StackTypePattern& p);
void toEncodingStackTypePattern(std::string& out, const StackTypePattern& p);

// The "tag" member values, and the key texts of the direct form.
const util::Json& extTagValue(std::size_t index);

// `opList` writes a list of instructions (document form: Json(const std::vector<Op>&); direct
// form: void(std::string&, const std::vector<Op>&)).
template <class Op, class L>
util::Json toJSONTestAssert(const TestAssert<Op>& t, L&& opList) {
  // The keys are name, comment and instrs, without the prefix of the field names; the debug and
  // plain texts keep the full names. The direct writer and the parser depend on the same keys.
  return util::Json::record({{"name", util::Json(t.tassName)},
                             {"comment", toJSONPrintComment(t.tassComment)},
                             {"instrs", opList(t.tassInstrs)}});
}
template <class Op, class L>
void toEncodingTestAssert(std::string& out, const TestAssert<Op>& t, L&& opList) {
  out += "{\"name\":";
  util::writeJsonString(out, t.tassName);
  out += ",\"comment\":";
  toEncodingPrintComment(out, t.tassComment);
  out += ",\"instrs\":";
  // The callback must write a complete JSON value, brackets included, because only the key has
  // been written before it.
  opList(out, t.tassInstrs);
  out += '}';
}
template <class Op, class L>
util::Json toJSONExtInstr(const ExtInstrAbstract<Op>& e, L&& opList) {
  // Filled by exactly one case before the record is built, so all four instructions share the
  // outer shape of tag and contents, even where contents is a plain string.
  util::Json contents;
  switch (e.v.index()) {
    case 0: contents = toJSONStackTypePattern(std::get<0>(e.v).pattern); break;
    case 1: contents = toJSONTestAssert(std::get<1>(e.v).assertion, opList); break;
    case 2: contents = toJSONPrintComment(std::get<2>(e.v).comment); break;
    default: contents = util::Json(std::get<3>(e.v).text); break;
  }
  return util::Json::record({{"tag", extTagValue(e.v.index())}, {"contents", contents}});
}
template <class Op, class L>
void toEncodingExtInstr(std::string& out, const ExtInstrAbstract<Op>& e, L&& opList) {
  out += "{\"tag\":";
  // Uses the name table where toJSONExtInstr uses extTagValue; the two must hold equal texts for
  // the document and direct forms to match.
  util::writeJsonString(out, extInstrConNames[e.v.index()]);
  out += ",\"contents\":";
  switch (e.v.index()) {
    case 0: toEncodingStackTypePattern(out, std::get<0>(e.v).pattern); break;
    case 1: toEncodingTestAssert(out, std::get<1>(e.v).assertion, opList); break;
    case 2: toEncodingPrintComment(out, std::get<2>(e.v).comment); break;
    default: util::writeJsonString(out, std::get<3>(e.v).text); break;
  }
  out += '}';
}

util::Decoded<StackRef> parseJSONStackRef(const util::JsonCursor& c);
util::Decoded<std::vector<StackRef>> parseJSONListStackRef(const util::JsonCursor& c);
util::Decoded<PrintComment> parseJSONPrintComment(const util::JsonCursor& c);
util::Decoded<Var> parseJSONVar(const util::JsonCursor& c);
util::Decoded<TyVar> parseJSONTyVar(const util::JsonCursor& c);
util::Decoded<StackTypePattern> parseJSONStackTypePattern(const util::JsonCursor& c);

inline constexpr std::string_view testAssertTypeName = "Tarvek.Michelson.Untyped.Ext.TestAssert";
inline constexpr std::string_view extInstrTypeName = "Tarvek.Michelson.Untyped.Ext.ExtInstrAbstract";

// `opList(cursor)` reads a list of instructions.
template <class Op, class L>
util::Decoded<TestAssert<Op>> parseJSONTestAssert(const util::JsonCursor& c, L&& opList) {
  const util::RecordName name{"TestAssert", testAssertTypeName};
  // The record shape is checked before its fields are looked up. The fields are then read in the
  // order name, comment, instrs, and the first failure is returned, so later fields are not read.
  if (auto r = util::expectRecordObject(c, name); !r) return util::Unexpected(std::move(r).error());
  auto n = util::recordField(c, name, "name", util::readStrictText);
  if (!n) return util::Unexpected(std::move(n).error());
  auto com = util::recordField(c, name, "comment", parseJSONPrintComment);
  if (!com) return util::Unexpected(std::move(com).error());
  // The callback is passed as the field reader and must return a Decoded list of Op, whose value
  // moves into the assertion below.
  auto ins = util::recordField(c, name, "instrs", opList);
  if (!ins) return util::Unexpected(std::move(ins).error());
  return TestAssert<Op>{std::move(n).value(), std::move(com).value(), std::move(ins).value()};
}
template <class Op, class L>
util::Decoded<ExtInstrAbstract<Op>> parseJSONExtInstr(const util::JsonCursor& c, L&& opList) {
  // Built once for each Op the template is used with. Taking the names from the shared table makes
  // the position returned by readTag equal to the variant index tested in the switch.
  static const std::vector<std::string_view> names(std::begin(extInstrConNames),
                                                   std::end(extInstrConNames));
  auto tag = util::readTag(c, extInstrTypeName, names);
  if (!tag) return util::Unexpected(std::move(tag).error());
  using R = util::Decoded<ExtInstrAbstract<Op>>;
  // The explicit return type lets the cases return either an error or a finished instruction.
  return util::readContents(c, [&](const util::JsonCursor& k) -> R {
    switch (tag.value()) {
      case 0: {
        auto p = parseJSONStackTypePattern(k);
        if (!p) return util::Unexpected(std::move(p).error());
        return mkSTACKTYPE<Op>(std::move(p).value());
      }
      case 1: {
        // Op is named because it cannot be deduced from the cursor or the callback.
        auto t = parseJSONTestAssert<Op>(k, opList);
        if (!t) return util::Unexpected(std::move(t).error());
        return mkUTEST_ASSERT<Op>(std::move(t).value());
      }
      case 2: {
        auto p = parseJSONPrintComment(k);
        if (!p) return util::Unexpected(std::move(p).error());
        return mkUPRINT<Op>(std::move(p).value());
      }
      // Handles position 3, the comment, whose contents is the bare text and not an object.
      default: {
        auto t = util::readStrictText(k);
        if (!t) return util::Unexpected(std::move(t).error());
        return mkUCOMMENT<Op>(std::move(t).value());
      }
    }
  });
}

}  // namespace tarvek::michelson::untyped
