/*
 * Keeps Micheline expressions as trees of shared, constant nodes and converts them to and from
 * text and JSON. An Exp is a handle on an ExpNode, whose variant index doubles as the ExpKind, so
 * the constructors, accessors, writers and equality all rest on one ordering. The writers switch
 * on the kind and recurse through the parts; the JSON reader tries the possible forms in a fixed
 * order and counts depth as it descends. Annotations are stored as a kind plus a body without its
 * prefix character, and the primitive tables map names to codes by position.
 */
#include "tarvek/micheline/expression.hpp"

#include <array>
#include <unordered_map>
#include <variant>

#include "tarvek/micheline/json.hpp"
#include "tarvek/tezos/crypto/util.hpp"
#include "tarvek/util/byte_string.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/show.hpp"
#include "tarvek/util/text.hpp"

namespace tarvek::micheline {

// ---- primitives -------------------------------------------------------------------------------

namespace {

// The position in this array is the primitive's code: the macro drops its code argument, so
// primitives.def must list its entries in code order without gaps. Too many entries fail to
// compile, while too few leave empty names at the end.
constexpr std::array<std::string_view, michelinePrimitiveCount> kPrimitiveNames = {
#define MICHELINE_PRIMITIVE(code, name) name,
#include "tarvek/micheline/primitives.def"
};

// The reverse of kPrimitiveNames, built on the first call. The string_view keys are sound because
// they point at string literals, which live as long as the program. Codes are narrowed to one
// byte, so the table must not outgrow 256 entries.
const std::unordered_map<std::string_view, std::uint8_t>& primitiveCodes() {
  static const auto codes = [] {
    std::unordered_map<std::string_view, std::uint8_t> m;
    for (std::size_t i = 0; i < kPrimitiveNames.size(); ++i)
      m.emplace(kPrimitiveNames[i], static_cast<std::uint8_t>(i));
    return m;
  }();
  return codes;
}

}  // namespace

const std::vector<std::string_view>& michelinePrimitiveTable() {
  static const std::vector<std::string_view> table(kPrimitiveNames.begin(), kPrimitiveNames.end());
  return table;
}

std::optional<std::string_view> primitiveNameOfCode(std::size_t code) {
  // Codes start at 0, so the table size itself is already out of range.
  if (code >= kPrimitiveNames.size()) return std::nullopt;
  return kPrimitiveNames[code];
}

std::optional<std::uint8_t> primitiveCodeOfName(std::string_view name) {
  const auto& codes = primitiveCodes();
  auto it = codes.find(name);
  if (it == codes.end()) return std::nullopt;
  return it->second;
}

// ---- annotations ------------------------------------------------------------------------------

std::string_view annotationPrefix(AnnotationKind k) {
  switch (k) {
    case AnnotationKind::AnnotationType: return ":";
    case AnnotationKind::AnnotationVariable: return "@";
    case AnnotationKind::AnnotationField: return "%";
  }
  // Reached only by a value outside the three enumerators; the switch has no default so that
  // compilers can warn when a kind is added.
  return ":";
}

std::string annotationToText(const Annotation& a) {
  std::string out(annotationPrefix(a.kind));
  out += a.text;
  return out;
}

namespace {

// ASCII letters, digits and underscore only; a letter from another script is refused even though
// the body is decoded as UTF-8.
constexpr bool isBodyStartChar(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') ||
         c == U'_';
}
// Dot, percent and at sign are accepted from the second character on: "a.b" passes, ".a" does not.
constexpr bool isBodyChar(char32_t c) {
  return isBodyStartChar(c) || c == U'.' || c == U'%' || c == U'@';
}

// The head brings the opening quote and this adds the closing one. The character is written back
// as UTF-8, so a refused non-ASCII character appears whole in the message.
std::string charMessage(std::string_view head, char32_t c) {
  std::string out(head);
  util::appendUtf8(out, c);
  out += '\'';
  return out;
}

}  // namespace

util::Expected<void, std::string> checkAnnotationBody(std::string_view body) {
  // These bodies are accepted as a whole, before the character rules, because "@" and "%" could
  // not pass as first characters. An empty body means that a lone prefix such as ":" is a valid
  // annotation.
  if (body.empty() || body == "@" || body == "%" || body == "%%") return {};
  // Checking code points rather than bytes keeps a multi-byte character in one piece for the
  // message. The body is not empty here, which the read of chars[0] relies on.
  std::u32string chars = util::decodeUtf8(body);
  if (!isBodyStartChar(chars[0]))
    return util::makeUnexpected(charMessage("Invalid first character: '", chars[0]));
  for (std::size_t i = 1; i < chars.size(); ++i)
    if (!isBodyChar(chars[i])) return util::makeUnexpected(charMessage("Invalid character: '", chars[i]));
  return {};
}

// The first character picks the kind and the rest is the body: "%foo" gives AnnotationField with
// "foo", and "%@" gives AnnotationField with "@". annotationToText puts the prefix back, so
// accepted text survives a round trip unchanged.
util::Expected<Annotation, std::string> annotationFromText(std::string_view text) {
  if (text.empty())
    return util::makeUnexpected("Annotation '" + std::string(text) + "' is missing an annotation prefix.");
  AnnotationKind kind;
  switch (text[0]) {
    case ':': kind = AnnotationKind::AnnotationType; break;
    case '@': kind = AnnotationKind::AnnotationVariable; break;
    case '%': kind = AnnotationKind::AnnotationField; break;
    default: return util::makeUnexpected("Unknown annotation type: " + std::string(text));
  }
  std::string_view body = text.substr(1);
  auto ok = checkAnnotationBody(body);
  if (!ok)
    return util::makeUnexpected("Failed to parse annotation '" + std::string(text) + "': " + ok.error());
  return Annotation{kind, std::string(body)};
}

// ---- the tree ---------------------------------------------------------------------------------

struct ExpNode {
  // Alternative index = ExpKind.
  std::variant<mpz_class, std::string, Bytes, std::vector<Exp>, MichelinePrimAp> payload;

  ExpNode() = default;
  // Nodes are shared through their pointers and not copied; the destructor decides what to take
  // apart from the number of owners.
  ExpNode(const ExpNode&) = delete;
  ExpNode& operator=(const ExpNode&) = delete;
  // Parts held by nothing else are taken apart one by one here, so that a deep tree does not
  // go down the native stack.
  ~ExpNode();

private:
  // False for integers, strings, bytes, empty sequences and primitives without arguments.
  // Destroying such a node cannot recurse, so it needs no place in the pending list.
  bool hasParts() const {
    if (const auto* xs = std::get_if<3>(&payload)) return !xs->empty();
    if (const auto* p = std::get_if<4>(&payload)) return !p->mpaArgs.empty();
    return false;
  }
  // Moves the parts that only this node holds and that have parts of their own to `pending`;
  // the others go at once, without going deeper.
  void detachParts(std::vector<Exp>& pending) {
    // Alternatives 3 and 4 are the two that contain expressions: a sequence's elements and a
    // primitive's arguments. Both are vectors of Exp, so one loop serves them.
    std::vector<Exp>* xs = std::get_if<3>(&payload);
    if (xs == nullptr) {
      auto* p = std::get_if<4>(&payload);
      if (p == nullptr) return;
      xs = &p->mpaArgs;
    }
    // A count of 1 means this list is the sole owner, so the child would die in the clear() below
    // and take its own subtree with it. A child shared with another tree just loses one reference
    // there and must stay intact.
    for (Exp& x : *xs)
      if (x.node_.use_count() == 1 && x.node_->hasParts()) pending.push_back(std::move(x));
    xs->clear();
  }
};

// For the nested sequences [[[1]]], destroying the outer node queues the middle one; the loop
// takes it out, queues the inner one and lets the emptied middle node go. Each node's own
// destructor then finds nothing left to detach, so stack use does not grow with the depth of the
// tree.
ExpNode::~ExpNode() {
  std::vector<Exp> pending;
  detachParts(pending);
  while (!pending.empty()) {
    // Moved out rather than referenced, since detachParts pushes onto the same vector and may
    // reallocate it. The node dies at the end of this iteration, after its parts have been queued.
    Exp e = std::move(pending.back());
    pending.pop_back();
    // Only `e` holds its node, built mutable by makeExp: emptying it is safe.
    const_cast<ExpNode&>(*e.node_).detachParts(pending);
  }
}

namespace {

template <std::size_t I, class X>
Exp makeExp(X x) {
  auto n = std::make_shared<ExpNode>();
  n->payload.template emplace<I>(std::move(x));
  return Exp(std::move(n));
}

// One node stands for the empty sequence, so default construction allocates nothing after the
// first time. The static pointer keeps its own reference, so the node outlives the handles that
// share it.
const std::shared_ptr<const ExpNode>& emptySeqNode() {
  static const std::shared_ptr<const ExpNode> node = [] {
    auto n = std::make_shared<ExpNode>();
    n->payload.emplace<3>();
    return std::shared_ptr<const ExpNode>(std::move(n));
  }();
  return node;
}

[[noreturn]] void wrongAlternative(ExpKind k) {
  // Indexed by ExpKind, so the names must keep the order of the enumeration and of the payload
  // variant.
  static constexpr std::string_view names[] = {"ExpInt", "ExpString", "ExpBytes", "ExpSeq", "ExpPrim"};
  throw util::InternalError("Micheline expression " + std::string(names[static_cast<int>(k)]) +
                            " has no such field");
}

}  // namespace

Exp::Exp() : node_(emptySeqNode()) {}

// No separate tag is stored: reordering the variant's alternatives without the enumeration would
// silently change the kind of every node.
ExpKind Exp::kind() const { return static_cast<ExpKind>(node_->payload.index()); }

// This accessor and the four after it check the kind first, so a wrong use raises an InternalError
// naming the actual alternative. The returned reference points into the shared node and is valid
// while some Exp still holds that node.
const mpz_class& Exp::integer() const {
  if (!isInt()) wrongAlternative(kind());
  return std::get<0>(node_->payload);
}
const std::string& Exp::string() const {
  if (!isString()) wrongAlternative(kind());
  return std::get<1>(node_->payload);
}
const Bytes& Exp::bytes() const {
  if (!isBytes()) wrongAlternative(kind());
  return std::get<2>(node_->payload);
}
const std::vector<Exp>& Exp::seq() const {
  if (!isSeq()) wrongAlternative(kind());
  return std::get<3>(node_->payload);
}
const MichelinePrimAp& Exp::prim() const {
  if (!isPrim()) wrongAlternative(kind());
  return std::get<4>(node_->payload);
}

bool operator==(const MichelinePrimAp& a, const MichelinePrimAp& b) {
  return a.mpaPrim == b.mpaPrim && a.mpaArgs == b.mpaArgs && a.mpaAnnots == b.mpaAnnots;
}

bool operator==(const Exp& a, const Exp& b) {
  // Handles on the same node are equal without a walk, which also makes comparing large shared
  // subtrees cheap. Otherwise the variants are compared, first by kind and then by content,
  // recursing into the parts on the native stack.
  if (a.node_ == b.node_) return true;
  return a.node_->payload == b.node_->payload;
}

Exp ExpInt(mpz_class n) { return makeExp<0>(std::move(n)); }
Exp ExpString(std::string s) { return makeExp<1>(std::move(s)); }
Exp ExpBytes(Bytes b) { return makeExp<2>(std::move(b)); }
Exp ExpSeq(std::vector<Exp> xs) {
  // Empty sequences take the shared node, so two of them compare equal by pointer alone.
  if (xs.empty()) return Exp();
  return makeExp<3>(std::move(xs));
}
Exp ExpPrim(MichelinePrimAp p) { return makeExp<4>(std::move(p)); }

Exp regularPrimApp(std::string prim, std::vector<Exp> args, std::vector<Annotation> annots) {
  return ExpPrim(MichelinePrimAp{MichelinePrimitive{std::move(prim)}, std::move(args), std::move(annots)});
}

// The pointer leads into the node held by e, so it must not be kept past the last Exp that owns
// that node.
const MichelinePrimAp* matchExpPrim(const Exp& e) { return e.isPrim() ? &e.prim() : nullptr; }

// ---- text form --------------------------------------------------------------------------------

void buildExp(std::string& out, const Exp& e) {
  switch (e.kind()) {
    case ExpKind::ExpInt: out += e.integer().get_str(10); return;
    // Written without quotes or escapes, so this form cannot be read back: the string "1" and the
    // integer 1 both give 1.
    case ExpKind::ExpString: out += e.string(); return;
    case ExpKind::ExpBytes: out += tezos::crypto::encodeBase58Check(e.bytes()); return;
    case ExpKind::ExpSeq: {
      out += '(';
      const auto& xs = e.seq();
      for (std::size_t i = 0; i < xs.size(); ++i) {
        if (i > 0) out += ", ";
        buildExp(out, xs[i]);
      }
      out += ')';
      return;
    }
    // The parentheses and the space after them are written even when there are no arguments or
    // annotations. PUSH with the arguments int and 1 becomes "PUSH (int () , 1) ", and an
    // annotation %a would follow that last space.
    case ExpKind::ExpPrim: {
      const MichelinePrimAp& p = e.prim();
      out += p.mpaPrim.name;
      out += " (";
      for (std::size_t i = 0; i < p.mpaArgs.size(); ++i) {
        if (i > 0) out += ", ";
        buildExp(out, p.mpaArgs[i]);
      }
      out += ") ";
      for (std::size_t i = 0; i < p.mpaAnnots.size(); ++i) {
        if (i > 0) out += ", ";
        out += annotationToText(p.mpaAnnots[i]);
      }
      return;
    }
  }
}

std::string buildExp(const Exp& e) {
  std::string out;
  buildExp(out, e);
  return out;
}

// ---- debug text -------------------------------------------------------------------------------

void showsPrec(std::string& out, int prec, const MichelinePrimitive& p) {
  util::showCon(out, prec, "MichelinePrimitive", p.name);
}

void showsPrec(std::string& out, int prec, const Annotation& a) {
  static constexpr std::string_view heads[] = {"AnnotationType", "AnnotationVariable", "AnnotationField"};
  static constexpr std::string_view tags[] = {"TypeTag", "VarTag", "FieldTag"};
  // Both tables are indexed by the kind, so their order must stay type, variable, field.
  const int k = static_cast<int>(a.kind);
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += heads[k];
    // The untyped annotation's own form, at precedence 11.
    out += " (UnsafeAnnotation @";
    out += tags[k];
    out += " \"";
    // Appended without escaping: the bodies that checkAnnotationBody accepts contain neither
    // quotes nor backslashes.
    out += a.text;
    out += "\")";
  });
}

void showsPrec(std::string& out, int prec, const MichelinePrimAp& p) {
  util::showRecord(out, prec, "MichelinePrimAp", util::field("mpaPrim", p.mpaPrim),
                   util::field("mpaArgs", p.mpaArgs), util::field("mpaAnnots", p.mpaAnnots));
}

void showsPrec(std::string& out, int prec, const Exp& e) {
  // Every form is a constructor applied to two arguments, the first being the unit "()", so it
  // needs parentheses when it is itself an argument. The payload is shown at appPrec1 for the same
  // reason.
  util::showParen(out, prec >= util::appPrec1, [&] {
    switch (e.kind()) {
      case ExpKind::ExpInt: out += "ExpInt () "; util::showsAt(out, util::appPrec1, e.integer()); break;
      case ExpKind::ExpString: out += "ExpString () "; util::showStringLit(out, e.string()); break;
      case ExpKind::ExpBytes: out += "ExpBytes () "; util::showBytesLit(out, e.bytes()); break;
      case ExpKind::ExpSeq: out += "ExpSeq () "; util::showsAt(out, util::appPrec1, e.seq()); break;
      case ExpKind::ExpPrim: out += "ExpPrim () "; showsPrec(out, util::appPrec1, e.prim()); break;
    }
  });
}

// ---- JSON writing -----------------------------------------------------------------------------

util::Json toJSONMichelineAnnotation(const Annotation& a) { return util::Json(annotationToText(a)); }

void toEncodingMichelineAnnotation(std::string& out, const Annotation& a) {
  util::writeJsonString(out, annotationToText(a));
}

util::Json toJSONListMichelineAnnotation(const std::vector<Annotation>& as) {
  return toJSONListWith(as, toJSONMichelineAnnotation);
}

void toEncodingListMichelineAnnotation(std::string& out, const std::vector<Annotation>& as) {
  toEncodingListWith(out, as, [](std::string& o, const Annotation& a) { toEncodingMichelineAnnotation(o, a); });
}

util::Json toJSONMichelinePrimAp(const MichelinePrimAp& p) {
  std::vector<util::JsonMember> members;
  members.reserve(3);
  members.emplace_back("prim", util::Json(p.mpaPrim.name));
  // Empty lists are left out rather than written as []: a bare int type is {"prim":"int"}.
  // parsePrimAt turns a missing key back into an empty list, so nothing is lost.
  if (!p.mpaArgs.empty()) members.emplace_back("args", toJSONListExpression(p.mpaArgs));
  if (!p.mpaAnnots.empty()) members.emplace_back("annots", toJSONListMichelineAnnotation(p.mpaAnnots));
  return util::Json::object(std::move(members));
}

void toEncodingMichelinePrimAp(std::string& out, const MichelinePrimAp& p) {
  // Goes through the Json tree instead of appending directly, so everything below a primitive is
  // built in memory first. The member order therefore comes from toJSONMichelinePrimAp alone.
  util::encodeCompact(out, toJSONMichelinePrimAp(p));
}

util::Json toJSONListMichelinePrimAp(const std::vector<MichelinePrimAp>& ps) {
  return toJSONListWith(ps, toJSONMichelinePrimAp);
}

void toEncodingListMichelinePrimAp(std::string& out, const std::vector<MichelinePrimAp>& ps) {
  toEncodingListWith(out, ps, [](std::string& o, const MichelinePrimAp& p) { toEncodingMichelinePrimAp(o, p); });
}

util::Json toJSONExpression(const Exp& e) {
  switch (e.kind()) {
    // Integers travel as decimal strings, since they have arbitrary precision and many JSON
    // readers would round a large number.
    case ExpKind::ExpInt: return util::Json::object({{"int", util::Json(e.integer().get_str(10))}});
    case ExpKind::ExpString: return util::Json::object({{"string", util::Json(e.string())}});
    case ExpKind::ExpBytes: return util::Json::object({{"bytes", util::Json(util::hexText(e.bytes()))}});
    case ExpKind::ExpSeq: return toJSONListExpression(e.seq());
    case ExpKind::ExpPrim: return toJSONMichelinePrimAp(e.prim());
  }
  return util::Json();
}

util::Json toJSONListExpression(const std::vector<Exp>& es) { return toJSONListWith(es, toJSONExpression); }

// Appends the text straight to the output and must stay in step with toJSONExpression, which
// describes the same forms as a tree.
void toEncodingExpression(std::string& out, const Exp& e) {
  switch (e.kind()) {
    case ExpKind::ExpInt:
      // Decimal digits with an optional minus sign need no escaping, so the quotes are written by
      // hand; the same holds for the hex digits of bytes. Strings go through writeJsonString
      // instead.
      out += "{\"int\":\"";
      out += e.integer().get_str(10);
      out += "\"}";
      return;
    case ExpKind::ExpString:
      out += "{\"string\":";
      util::writeJsonString(out, e.string());
      out += '}';
      return;
    case ExpKind::ExpBytes:
      out += "{\"bytes\":\"";
      out += util::hexText(e.bytes());
      out += "\"}";
      return;
    case ExpKind::ExpSeq: toEncodingListExpression(out, e.seq()); return;
    case ExpKind::ExpPrim: toEncodingMichelinePrimAp(out, e.prim()); return;
  }
}

std::string toEncodingExpression(const Exp& e) {
  std::string out;
  toEncodingExpression(out, e);
  return out;
}

void toEncodingListExpression(std::string& out, const std::vector<Exp>& es) {
  toEncodingListWith(out, es, [](std::string& o, const Exp& e) { toEncodingExpression(o, e); });
}

// ---- JSON reading -----------------------------------------------------------------------------

util::Decoded<Annotation> parseJSONMichelineAnnotation(const util::JsonCursor& c) {
  if (c.kind() != util::JsonKind::String) return util::typeMismatch(c, "Annotation", "String");
  auto a = annotationFromText(c.value().asString());
  // A malformed annotation is reported at the cursor's position with the message from
  // annotationFromText.
  if (!a) return c.fail(a.error());
  return std::move(a).value();
}

util::Decoded<std::vector<Annotation>> parseJSONListMichelineAnnotation(const util::JsonCursor& c) {
  return util::readList(c, parseJSONMichelineAnnotation);
}

namespace {

// Declared ahead because expressions, lists and primitive arguments are read by mutual recursion.
util::Decoded<Exp> parseExpAt(const util::JsonCursor& c, std::size_t depth);

util::Decoded<std::vector<Exp>> parseListAt(const util::JsonCursor& c, std::size_t depth) {
  // The one place where depth grows. Sequence elements and primitive arguments both pass through
  // here, so the limit counts the two kinds of nesting together.
  return util::readList(c, [depth](const util::JsonCursor& e) { return parseExpAt(e, depth + 1); });
}

util::Decoded<MichelinePrimAp> parsePrimAt(const util::JsonCursor& c, std::size_t depth) {
  if (c.kind() != util::JsonKind::Object) return util::typeMismatch(c, "Prim", "Object");
  // Any text is taken as a primitive name; it is not looked up in the primitive table at this
  // stage.
  auto prim = util::requiredKey(c, "prim", [](const util::JsonCursor& k) { return util::readTextAs(k, "Text"); });
  if (!prim) return util::Unexpected(std::move(prim).error());
  auto args = util::optionalKey(c, "args", [depth](const util::JsonCursor& k) { return parseListAt(k, depth); });
  if (!args) return util::Unexpected(std::move(args).error());
  auto annots = util::optionalKey(c, "annots", parseJSONListMichelineAnnotation);
  if (!annots) return util::Unexpected(std::move(annots).error());
  return MichelinePrimAp{MichelinePrimitive{std::move(prim).value()},
                         std::move(args).value().value_or(std::vector<Exp>{}),
                         std::move(annots).value().value_or(std::vector<Annotation>{})};
}

// The last form tried, so its failure is what the caller sees for input that matches no form,
// including values that are neither arrays nor objects.
util::Decoded<Exp> parseBytesTry(const util::JsonCursor& c) {
  if (c.kind() != util::JsonKind::Object) return util::typeMismatch(c, "ExpressionBytes", "Object");
  auto b = util::requiredKey(c, "bytes", util::parseJSONHexJSONByteString);
  if (!b) return util::Unexpected(std::move(b).error());
  return ExpBytes(std::move(b).value().unHexJSONByteString);
}

util::Decoded<Exp> parseExpAt(const util::JsonCursor& c, std::size_t depth) {
  // Checked before any descent, which bounds the recursion. The root has depth 0, so the levels
  // from 0 to kMaxExpressionDepth - 1 are accepted.
  if (depth >= kMaxExpressionDepth) return c.fail("Micheline expression nested too deeply");
  // A try that cannot succeed is skipped: only the last try's failure is ever reported.
  if (c.kind() == util::JsonKind::Array) {
    // If an element fails, its error is dropped and the array goes on to the bytes try, which
    // reports a type mismatch for the array itself.
    auto xs = parseListAt(c, depth);
    if (xs) return ExpSeq(std::move(xs).value());
  }
  if (c.kind() != util::JsonKind::Object) return parseBytesTry(c);
  const util::Json& v = c.value();
  // An object with several keys is settled by this order: prim, string, int, bytes.
  // {"int":"1","string":"a"} reads as the string "a". A "prim" that fails to parse does not end
  // the search, so the later keys still get their turn.
  if (v.find("prim") != nullptr) {
    auto p = parsePrimAt(c, depth);
    if (p) return ExpPrim(std::move(p).value());
  }
  if (const util::Json* s = v.find("string"); s != nullptr && s->isString()) return ExpString(s->asString());
  // Only a JSON string counts as an integer: {"int":1} falls through to the bytes try and fails
  // there for want of a "bytes" key.
  if (const util::Json* i = v.find("int"); i != nullptr && i->isString()) {
    if (auto n = readIntegerLiteral(i->asString())) return ExpInt(std::move(*n));
  }
  return parseBytesTry(c);
}

}  // namespace

util::Decoded<Exp> parseJSONExpression(const util::JsonCursor& c) { return parseExpAt(c, 0); }

// The list itself stands at depth 0, so its elements start at depth 1, just as they would inside a
// sequence expression.
util::Decoded<std::vector<Exp>> parseJSONListExpression(const util::JsonCursor& c) { return parseListAt(c, 0); }

// Unlike the try inside parseExpAt, this entry reports the primitive's own failure, such as a
// missing "prim" key or a bad annotation.
util::Decoded<MichelinePrimAp> parseJSONMichelinePrimAp(const util::JsonCursor& c) { return parsePrimAt(c, 0); }

util::Decoded<std::vector<MichelinePrimAp>> parseJSONListMichelinePrimAp(const util::JsonCursor& c) {
  return util::readList(c, parseJSONMichelinePrimAp);
}

}  // namespace tarvek::micheline
