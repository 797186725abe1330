/*
 * Implements the parts of the extension instructions that do not depend on the instruction type:
 * stack references, print comments, stack-type patterns and their plain, debug and JSON forms.
 * Patterns are linked chains of shared, immutable cells, and most readers of a chain walk from the
 * head until the kind is no longer StkCons, then look at which end marker was reached. JSON has
 * two writers, one building a Json value and one appending text, whose keys and tags must agree
 * with the parser. The templates in the header call these functions for the payloads of each
 * instruction.
 */
#include "tarvek/michelson/untyped/ext.hpp"

#include "tarvek/util/internal_error.hpp"

namespace tarvek::michelson::untyped {

using util::Json;
using util::JsonCursor;

// ---- stack references and print comments ------------------------------------------------------

void buildStackRef(std::string& out, const StackRef& r) {
  out += "%[";
  // get_str() without an argument gives base 10, so reference 12 is written as "%[12]" whatever
  // its size.
  out += r.n.get_str();
  out += ']';
}
std::string buildStackRef(const StackRef& r) {
  std::string out;
  buildStackRef(out, r);
  return out;
}

// Literals are copied without escaping or separators: the pieces "x = " and reference 0 give "x =
// %[0]". A literal that itself contains "%[0]" prints the same way as a reference, so this text
// cannot be split back into pieces reliably.
void buildPrintComment(std::string& out, const PrintComment& c) {
  for (const PrintCommentPiece& p : c.unUPrintComment) {
    if (const auto* t = std::get_if<std::string>(&p))
      out += *t;
    else
      buildStackRef(out, std::get<StackRef>(p));
  }
}
std::string buildPrintComment(const PrintComment& c) {
  std::string out;
  buildPrintComment(out, c);
  return out;
}

// ---- stack-type patterns ----------------------------------------------------------------------

const TyVar& StackTypePattern::head() const {
  // End markers have no cell, so the kind is checked before cell_ is dereferenced. Callers walk a
  // chain by testing kind() first.
  if (kind_ != StkKind::StkCons) throw util::InternalError("StackTypePattern::head of an end marker");
  return cell_->head;
}
const StackTypePattern& StackTypePattern::rest() const {
  if (kind_ != StkKind::StkCons) throw util::InternalError("StackTypePattern::rest of an end marker");
  return cell_->rest;
}
// Builds a new first cell and moves the given tail into it. Existing cells are never changed,
// which lets several patterns hold the same tail.
StackTypePattern StackTypePattern::cons(TyVar head, StackTypePattern rest) {
  StackTypePattern p;
  p.kind_ = StkKind::StkCons;
  p.cell_ = std::make_shared<const StkConsCell>(StkConsCell{std::move(head), std::move(rest)});
  return p;
}

// Walks both chains in step rather than recursing, so long patterns need no extra call depth. A
// mismatch in kind covers both different lengths and different end markers.
bool operator==(const StackTypePattern& a, const StackTypePattern& b) {
  const StackTypePattern* x = &a;
  const StackTypePattern* y = &b;
  while (true) {
    if (x->kind_ != y->kind_) return false;
    // Two equal end markers finish the comparison. Two chains that have reached the very same cell
    // are equal from there on, so a shared tail is not compared element by element.
    if (x->kind_ != StkKind::StkCons || x->cell_ == y->cell_) return true;
    if (!(x->cell_->head == y->cell_->head)) return false;
    x = &x->cell_->rest;
    y = &y->cell_->rest;
  }
}

// Copies the heads in order and returns true as the second member when the chain is closed by
// StkEmpty, false when it ends in StkRest. Thus a, b, StkRest gives the elements a, b and false.
std::pair<std::vector<TyVar>, bool> stackTypePatternToList(const StackTypePattern& p) {
  std::vector<TyVar> elems;
  const StackTypePattern* cur = &p;
  while (cur->kind() == StkKind::StkCons) {
    elems.push_back(cur->head());
    cur = &cur->rest();
  }
  return {std::move(elems), cur->kind() == StkKind::StkEmpty};
}

std::set<Var> stackTypePatternVarSet(const StackTypePattern& p) {
  std::set<Var> out;
  // Constant types are passed over, and the set removes repeated variables: the pattern b, int, a,
  // b gives a, b.
  for (const StackTypePattern* cur = &p; cur->kind() == StkKind::StkCons; cur = &cur->rest())
    if (const Var* v = std::get_if<Var>(&cur->head().v)) out.insert(*v);
  return out;
}

void buildTyVar(std::string& out, const TyVar& v) {
  if (const Var* x = std::get_if<Var>(&v.v)) {
    out += "<VarID: <Var: ";
    out += x->name;
    out += ">>";
  } else {
    out += "<TyCon: ";
    out += buildTy(std::get<Ty>(v.v));
    out += '>';
  }
}

std::string buildStackTypePattern(const StackTypePattern& p) {
  auto [elems, exact] = stackTypePatternToList(p);
  std::string out = "[";
  for (std::size_t i = 0; i < elems.size(); ++i) {
    if (i > 0) out += ", ";
    buildTyVar(out, elems[i]);
  }
  // The dots stand for the unnamed remainder of an open pattern and need a comma only after an
  // element. No elements give "[]" when closed and "[...]" when open; one variable a in an open
  // pattern gives "[<VarID: <Var: a>>, ...]".
  if (!exact) out += elems.empty() ? "..." : ", ...";
  out += ']';
  return out;
}

// Splits the value into lines before writing the name, because the layout depends on their number.
// The views in the list point into the caller's value and are used only during this call.
void buildNamedValue(std::string& out, std::string_view name, std::string_view value) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // A final newline ends the last line and does not start another, so "a\nb\n" gives two lines,
  // while "a\n\nb" gives three with an empty one in the middle. This lets a finished block be
  // passed in again as the value of an outer name.
  while (start < value.size()) {
    std::size_t nl = value.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.push_back(value.substr(start));
      break;
    }
    lines.push_back(value.substr(start, nl - start));
    start = nl + 1;
  }
  out += name;
  // An empty value has no lines at all, whereas "\n" has a single empty line and so takes the next
  // branch, leaving a space after the colon.
  if (lines.empty()) {
    out += ":\n";
  } else if (lines.size() == 1) {
    out += ": ";
    out += lines[0];
    out += '\n';
  } else {
    out += ":\n";
    for (std::string_view l : lines) {
      out += "  ";
      out += l;
      out += '\n';
    }
  }
}

util::Doc commentTextOf(const UCOMMENT& c) { return util::text("/* " + c.text + " */"); }

// ---- debug texts ------------------------------------------------------------------------------

void showsPrec(std::string& out, int prec, const StackRef& r) {
  util::showCon(out, prec, "StackRef", r.n);
}

void showsPrec(std::string& out, int prec, const PrintComment& c) {
  // Defers the list text so that showRecord can place it as an ordinary field value. Elements are
  // written at precedence 0, since the brackets and commas already separate them.
  auto pieces = util::showsWith([&c](std::string& o, int) {
    o += '[';
    bool first = true;
    for (const PrintCommentPiece& p : c.unUPrintComment) {
      if (!first) o += ',';
      first = false;
      if (const auto* t = std::get_if<std::string>(&p))
        util::showCon(o, 0, "Left", *t);
      else
        util::showCon(o, 0, "Right", std::get<StackRef>(p));
    }
    o += ']';
  });
  // The debug text uses the field name unUPrintComment, while the JSON key is uPrintComment; the
  // two are separate formats.
  util::showRecord(out, prec, "PrintComment", util::field("unUPrintComment", pieces));
}

void showsPrec(std::string& out, int prec, const Var& v) { util::showCon(out, prec, "Var", v.name); }

void showsPrec(std::string& out, int prec, const TyVar& v) {
  if (const Var* x = std::get_if<Var>(&v.v))
    util::showCon(out, prec, "VarID", *x);
  else
    util::showCon(out, prec, "TyCon", std::get<Ty>(v.v));
}

void showsPrec(std::string& out, int prec, const StackTypePattern& p) {
  switch (p.kind()) {
    case StkKind::StkEmpty: out += "StkEmpty"; break;
    case StkKind::StkRest: out += "StkRest"; break;
    // Recurses through rest() via showCon, so the nesting of the output follows the chain, unlike
    // the flat list of buildStackTypePattern.
    case StkKind::StkCons: util::showCon(out, prec, "StkCons", p.head(), p.rest()); break;
  }
}

void showsPrec(std::string& out, int prec, const STACKTYPE& e) {
  util::showCon(out, prec, "STACKTYPE", e.pattern);
}
void showsPrec(std::string& out, int prec, const UPRINT& e) {
  util::showCon(out, prec, "UPRINT", e.comment);
}
void showsPrec(std::string& out, int prec, const UCOMMENT& e) {
  util::showCon(out, prec, "UCOMMENT", e.text);
}

// ---- JSON writing -----------------------------------------------------------------------------

Json toJSONStackRef(const StackRef& r) { return Json(r.n); }
// A bare decimal number without quotes, so large references keep all their digits in the text.
void toEncodingStackRef(std::string& out, const StackRef& r) { out += r.n.get_str(); }

Json toJSONPrintComment(const PrintComment& c) {
  util::JsonArray pieces;
  pieces.reserve(c.unUPrintComment.size());
  for (const PrintCommentPiece& p : c.unUPrintComment) {
    if (const auto* t = std::get_if<std::string>(&p))
      pieces.push_back(Json::object({{"Left", Json(*t)}}));
    else
      pieces.push_back(Json::object({{"Right", toJSONStackRef(std::get<StackRef>(p))}}));
  }
  return Json::object({{"uPrintComment", Json(std::move(pieces))}});
}

// Direct counterpart of toJSONPrintComment: each piece is an object with the single key Left or
// Right, the form parseJSONPiece requires.
void toEncodingPrintComment(std::string& out, const PrintComment& c) {
  out += "{\"uPrintComment\":[";
  bool first = true;
  for (const PrintCommentPiece& p : c.unUPrintComment) {
    if (!first) out += ',';
    first = false;
    if (const auto* t = std::get_if<std::string>(&p)) {
      out += "{\"Left\":";
      util::writeJsonString(out, *t);
    } else {
      out += "{\"Right\":";
      toEncodingStackRef(out, std::get<StackRef>(p));
    }
    out += '}';
  }
  out += "]}";
}

Json toJSONVar(const Var& v) { return Json(v.name); }
void toEncodingVar(std::string& out, const Var& v) { util::writeJsonString(out, v.name); }

Json toJSONTyVar(const TyVar& v) {
  if (const Var* x = std::get_if<Var>(&v.v))
    return Json::record({{"tag", Json("VarID")}, {"contents", toJSONVar(*x)}});
  return Json::record({{"tag", Json("TyCon")}, {"contents", toJSONTy(std::get<Ty>(v.v))}});
}

void toEncodingTyVar(std::string& out, const TyVar& v) {
  if (const Var* x = std::get_if<Var>(&v.v)) {
    out += "{\"tag\":\"VarID\",\"contents\":";
    toEncodingVar(out, *x);
  } else {
    out += "{\"tag\":\"TyCon\",\"contents\":";
    toEncodingTy(out, std::get<Ty>(v.v));
  }
  out += '}';
}

Json toJSONStackTypePattern(const StackTypePattern& p) {
  switch (p.kind()) {
    case StkKind::StkEmpty: return Json::record({{"tag", Json("StkEmpty")}});
    case StkKind::StkRest: return Json::record({{"tag", Json("StkRest")}});
    case StkKind::StkCons: break;
  }
  // Contents is an array of exactly two values, the head and the encoded rest, so a chain of n
  // cells nests n deep before the end marker.
  return Json::record(
      {{"tag", Json("StkCons")},
       {"contents", Json::array({toJSONTyVar(p.head()), toJSONStackTypePattern(p.rest())})}});
}

void toEncodingStackTypePattern(std::string& out, const StackTypePattern& p) {
  // Counts the objects left open, so the nested text can be written in one pass without recursion.
  // For two cells, open is 2: both openings and heads are written, then the end marker, then "]}"
  // twice.
  std::size_t open = 0;
  const StackTypePattern* cur = &p;
  while (cur->kind() == StkKind::StkCons) {
    out += "{\"tag\":\"StkCons\",\"contents\":[";
    toEncodingTyVar(out, cur->head());
    out += ',';
    ++open;
    cur = &cur->rest();
  }
  out += cur->kind() == StkKind::StkEmpty ? "{\"tag\":\"StkEmpty\"}" : "{\"tag\":\"StkRest\"}";
  for (std::size_t i = 0; i < open; ++i) out += "]}";
}

// The index is that of the instruction variant and must be below 4; no check is made here. The
// order has to match extInstrConNames, which supplies the same tags to the direct writer and the
// parser.
const Json& extTagValue(std::size_t index) {
  static const Json tags[4] = {Json("STACKTYPE"), Json("UTEST_ASSERT"), Json("UPRINT"),
                               Json("UCOMMENT")};
  return tags[index];
}

// ---- JSON reading -----------------------------------------------------------------------------

util::Decoded<StackRef> parseJSONStackRef(const JsonCursor& c) {
  auto n = util::readNatural(c);
  if (!n) return util::Unexpected(std::move(n).error());
  return StackRef{std::move(n).value()};
}

util::Decoded<std::vector<StackRef>> parseJSONListStackRef(const JsonCursor& c) {
  return util::readList(c, parseJSONStackRef);
}

namespace {

util::Decoded<PrintCommentPiece> parseJSONPiece(const JsonCursor& c) {
  // Exactly one member is required, so an object with both Left and Right falls through to the
  // failure below, as does one with any other single key.
  if (c.kind() == util::JsonKind::Object && c.value().asObject().size() == 1) {
    const util::JsonMember& m = *c.value().asObject().begin();
    if (m.first == "Left") {
      // Once the key is known, a wrong value reports the error of its own reader at that key
      // instead of the general message about the expected shape.
      auto t = util::readStrictText(c.key("Left", m.second));
      if (!t) return util::Unexpected(std::move(t).error());
      // The alternative is selected by index, matching the Left and Right order of the variant.
      return PrintCommentPiece(std::in_place_index<0>, std::move(t).value());
    }
    if (m.first == "Right") {
      auto r = parseJSONStackRef(c.key("Right", m.second));
      if (!r) return util::Unexpected(std::move(r).error());
      return PrintCommentPiece(std::in_place_index<1>, std::move(r).value());
    }
  }
  return c.fail(
      "expected an object with a single property where the property key should be either "
      "\"Left\" or \"Right\"");
}

constexpr std::string_view printCommentTypeName = "Tarvek.Michelson.Untyped.Ext.PrintComment";
constexpr std::string_view tyVarTypeName = "Tarvek.Michelson.Untyped.Ext.TyVar";
constexpr std::string_view stackTypePatternTypeName =
    "Tarvek.Michelson.Untyped.Ext.StackTypePattern";

}  // namespace

util::Decoded<PrintComment> parseJSONPrintComment(const JsonCursor& c) {
  const util::RecordName name{"PrintComment", printCommentTypeName};
  if (auto r = util::expectRecordObject(c, name); !r) return util::Unexpected(std::move(r).error());
  // The lambda supplies the element reader, since readList needs both the cursor and a parser for
  // one piece.
  auto pieces = util::recordField(c, name, "uPrintComment", [](const JsonCursor& k) {
    return util::readList(k, parseJSONPiece);
  });
  if (!pieces) return util::Unexpected(std::move(pieces).error());
  return PrintComment{std::move(pieces).value()};
}

util::Decoded<Var> parseJSONVar(const JsonCursor& c) {
  auto t = util::readStrictText(c);
  if (!t) return util::Unexpected(std::move(t).error());
  return Var{std::move(t).value()};
}

util::Decoded<TyVar> parseJSONTyVar(const JsonCursor& c) {
  auto tag = util::readTag(c, tyVarTypeName, {"VarID", "TyCon"});
  if (!tag) return util::Unexpected(std::move(tag).error());
  // The return type is spelled out because the branches return different types, an error or a
  // TyVar, and a lambda cannot deduce one common type from them.
  return util::readContents(c, [&](const JsonCursor& k) -> util::Decoded<TyVar> {
    // The tag value is the position in the list given to readTag: 0 is VarID, and the remaining
    // case is TyCon.
    if (tag.value() == 0) {
      auto v = parseJSONVar(k);
      if (!v) return util::Unexpected(std::move(v).error());
      return VarID(std::move(v).value());
    }
    auto t = parseJSONTy(k);
    if (!t) return util::Unexpected(std::move(t).error());
    return TyCon(std::move(t).value());
  });
}

util::Decoded<StackTypePattern> parseJSONStackTypePattern(const JsonCursor& c) {
  // Constructed before anything is read and kept until this call returns, so it spans the
  // recursive read of the rest. The check comes first to stop at excessive depth with a decoding
  // error.
  util::JsonReaderNesting nesting;
  if (!nesting.ok()) return util::nestedTooDeeply(c);
  auto tag = util::readTag(c, stackTypePatternTypeName, {"StkEmpty", "StkRest", "StkCons"});
  if (!tag) return util::Unexpected(std::move(tag).error());
  // Both end markers return before readContents, so they need no contents member, in line with
  // what the writers produce.
  if (tag.value() == 0) return StkEmpty();
  if (tag.value() == 1) return StkRest();
  return util::readContents(c, [&](const JsonCursor& k) -> util::Decoded<StackTypePattern> {
    // The pair must have its two entries before either is indexed. The head is read first, so an
    // error in it is reported ahead of one in the rest.
    auto arr = util::expectFieldArray(k, {"StkCons", stackTypePatternTypeName}, 2);
    if (!arr) return util::Unexpected(std::move(arr).error());
    // The elements are read at the path of the tagged object.
    auto h = parseJSONTyVar(k.here((*arr.value())[0]));
    if (!h) return util::Unexpected(std::move(h).error());
    auto r = parseJSONStackTypePattern(k.here((*arr.value())[1]));
    if (!r) return util::Unexpected(std::move(r).error());
    return StkCons(std::move(h).value(), std::move(r).value());
  });
}

}  // namespace tarvek::michelson::untyped
