/*
 * Builds, compares, prints and reads Michelson types. The constructor functions fill a new TFields
 * node before a T takes it over, and after that the accessors hand out its fields and throw when
 * the kind lacks the one asked for. Rendering, JSON output, JSON input and debugging text each
 * recurse through T and Ty in turn, choosing the fields by kind and the names from the table
 * tInfo. The JSON writers and the reader depend on the same field order, so a change to one has to
 * be made in toJSONT, toEncodingT and readTContents together.
 */
#include "tarvek/michelson/untyped/type.hpp"

#include <array>

#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/render.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::untyped {

using util::Doc;

// One layout serves every constructor with fields, and the kind decides which members count: TPair
// uses the annotations and both types, TOr leaves out v1 and v2, the sapling kinds use memo alone.
// Members that do not count keep their default values.
struct TFields : TNode {
  explicit TFields(TKind k) : TNode(k) {}
  FieldAnn f1, f2;
  VarAnn v1, v2;
  // A default Ty holds unit as a tagged word, so an unused b costs no further node.
  Ty a, b;
  mpz_class memo;
  // Stays 0 for the sapling kinds, which have a node but no types; ty1() and ty2() throw for them
  // because of it.
  std::uint8_t tyCount = 0;  // how many of a, b are fields
};

namespace {

// The name goes into JSON tags, debugging text and error messages; the keyword goes into Michelson
// text.
struct TInfo {
  std::string_view name;
  std::string_view keyword;
};

// Indexed by the numeric value of TKind, so the rows must keep the order of the enum: TOption has
// value 4 and its row is at index 4. parseJSONT also goes the other way, from a row's index to the
// kind. Too few rows would still compile and leave empty names at the end.
constexpr std::array<TInfo, tKindCount> tInfo = {{
    {"TKey", "key"},
    {"TUnit", "unit"},
    {"TSignature", "signature"},
    {"TChainId", "chain_id"},
    {"TOption", "option"},
    {"TList", "list"},
    {"TSet", "set"},
    {"TOperation", "operation"},
    {"TContract", "contract"},
    {"TTicket", "ticket"},
    {"TPair", "pair"},
    {"TOr", "or"},
    {"TLambda", "lambda"},
    {"TMap", "map"},
    {"TBigMap", "big_map"},
    {"TInt", "int"},
    {"TNat", "nat"},
    {"TString", "string"},
    {"TBytes", "bytes"},
    {"TMutez", "mutez"},
    {"TBool", "bool"},
    {"TKeyHash", "key_hash"},
    {"TBls12381Fr", "bls12_381_fr"},
    {"TBls12381G1", "bls12_381_g1"},
    {"TBls12381G2", "bls12_381_g2"},
    {"TTimestamp", "timestamp"},
    {"TAddress", "address"},
    {"TChest", "chest"},
    {"TChestKey", "chest_key"},
    {"TSaplingState", "sapling_state"},
    {"TSaplingTransaction", "sapling_transaction"},
    {"TNever", "never"},
}};

const TInfo& info(TKind k) { return tInfo[static_cast<std::size_t>(k)]; }

bool isOneTyKind(TKind k) {
  return k == TKind::TOption || k == TKind::TList || k == TKind::TSet ||
         k == TKind::TContract || k == TKind::TTicket;
}

bool isTwoTyKind(TKind k) {
  return k == TKind::TLambda || k == TKind::TMap || k == TKind::TBigMap;
}

bool isMemoKind(TKind k) { return k == TKind::TSaplingState || k == TKind::TSaplingTransaction; }

// Asking for a field the kind does not have is a mistake in the calling code, so it throws instead
// of returning a Decoded failure as bad JSON does.
[[noreturn]] void noField(TKind k, const char* what) {
  throw util::InternalError(std::string("untyped type ") + std::string(info(k).name) +
                            " has no field " + what);
}

// n must agree with the kind: 1 for the kinds of isOneTyKind, 2 for those of isTwoTyKind. With n =
// 1, b remains the default unit type, which equality skips and ty2() refuses to return.
T withTys(TKind k, std::uint8_t n, Ty a, Ty b = {}) {
  auto* f = new TFields(k);
  f->a = std::move(a);
  f->b = std::move(b);
  f->tyCount = n;
  // The node starts with a count of 1 and this constructor takes that count over without adding to
  // it, so f must not be deleted or wrapped in a second T.
  return T(f);
}

}  // namespace

std::string_view tConstructorName(TKind k) { return info(k).name; }
std::string_view tKeyword(TKind k) { return info(k).keyword; }

// Defined as what remains: 5 kinds with one type, 3 with two, 2 with a memo size, TPair and TOr
// make 12, leaving 20 of the 32. A new constructor with fields that is missing from these
// predicates would therefore count as nullary.
bool tKindIsNullary(TKind k) {
  return !(isOneTyKind(k) || isTwoTyKind(k) || isMemoKind(k) || k == TKind::TPair ||
           k == TKind::TOr);
}

// Refusing kinds with fields keeps a rule the accessors need: a T whose kind has fields has a
// node. The annotation and memo accessors test just the kind and then dereference fields().
// Nothing has to be freed on the throw, since the tagged word owns no node.
T::T(TKind k) : w_(tagged(k)) {
  if (!tKindIsNullary(k))
    throw util::InternalError("untyped type " + std::string(info(k).name) + " needs its fields");
}

// The pointer is converted to TNode before it becomes a number, because node() turns the number
// straight back into a TNode pointer. An aligned node has 0 in the low bit, which is what tells it
// apart from a tagged kind.
T::T(const TFields* fields) noexcept : w_(reinterpret_cast<std::uintptr_t>(static_cast<const TNode*>(fields))) {}

// Null for a constructor without fields, since node() is null then and the cast keeps it so.
const TFields* T::fields() const { return static_cast<const TFields*>(node()); }

// TNode has no virtual destructor, so the node must be deleted as the TFields it was created as;
// otherwise the annotations, types and memo size would not be destroyed. Deleting it drops its
// counts on a and b, which may destroy their nodes in turn, one call deeper for each level.
void T::destroy(const TNode* n) noexcept { delete static_cast<const TFields*>(n); }

// The null test covers kinds without fields, the count test the sapling kinds. The reference
// points into the shared node and is good as long as some T still holds that node.
const Ty& T::ty1() const {
  if (!fields() || fields()->tyCount < 1) noField(kind(), "ty1");
  return fields()->a;
}

const Ty& T::ty2() const {
  if (!fields() || fields()->tyCount < 2) noField(kind(), "ty2");
  return fields()->b;
}

// The kind test is enough here, with no null test, because a TPair or TOr cannot exist without its
// node.
const FieldAnn& T::fieldAnn1() const {
  if (kind() != TKind::TPair && kind() != TKind::TOr) noField(kind(), "fieldAnn1");
  return fields()->f1;
}

const FieldAnn& T::fieldAnn2() const {
  if (kind() != TKind::TPair && kind() != TKind::TOr) noField(kind(), "fieldAnn2");
  return fields()->f2;
}

const VarAnn& T::varAnn1() const {
  if (kind() != TKind::TPair) noField(kind(), "varAnn1");
  return fields()->v1;
}

const VarAnn& T::varAnn2() const {
  if (kind() != TKind::TPair) noField(kind(), "varAnn2");
  return fields()->v2;
}

const mpz_class& T::memoSize() const {
  if (!isMemoKind(kind())) noField(kind(), "memoSize");
  return fields()->memo;
}

bool operator==(const T& a, const T& b) {
  if (a.w_ == b.w_) return true;  // also the same constructor without fields
  if (a.kind() != b.kind()) return false;
  // Both nodes exist at this point: two values of the same kind without fields have the same word
  // and have already returned true, and a value with fields differs in kind from one without.
  const TFields& x = *a.fields();
  const TFields& y = *b.fields();
  switch (x.kind) {
    case TKind::TPair:
      return x.f1 == y.f1 && x.f2 == y.f2 && x.v1 == y.v1 && x.v2 == y.v2 && x.a == y.a &&
             x.b == y.b;
    case TKind::TOr:
      return x.f1 == y.f1 && x.f2 == y.f2 && x.a == y.a && x.b == y.b;
    case TKind::TSaplingState:
    case TKind::TSaplingTransaction:
      return x.memo == y.memo;
    // The kinds are equal, so tyCount is the same on both sides and looking at x's is enough.
    default:
      return x.a == y.a && (x.tyCount < 2 || x.b == y.b);
  }
}

T TOption(Ty t) { return withTys(TKind::TOption, 1, std::move(t)); }
T TList(Ty t) { return withTys(TKind::TList, 1, std::move(t)); }
T TSet(Ty t) { return withTys(TKind::TSet, 1, std::move(t)); }
T TContract(Ty t) { return withTys(TKind::TContract, 1, std::move(t)); }
T TTicket(Ty t) { return withTys(TKind::TTicket, 1, std::move(t)); }
T TLambda(Ty arg, Ty res) { return withTys(TKind::TLambda, 2, std::move(arg), std::move(res)); }
T TMap(Ty k, Ty v) { return withTys(TKind::TMap, 2, std::move(k), std::move(v)); }
T TBigMap(Ty k, Ty v) { return withTys(TKind::TBigMap, 2, std::move(k), std::move(v)); }

T TPair(FieldAnn fl, FieldAnn fr, VarAnn vl, VarAnn vr, Ty l, Ty r) {
  auto* f = new TFields(TKind::TPair);
  f->f1 = std::move(fl);
  f->f2 = std::move(fr);
  f->v1 = std::move(vl);
  f->v2 = std::move(vr);
  f->a = std::move(l);
  f->b = std::move(r);
  f->tyCount = 2;
  return T(f);
}

T TOr(FieldAnn fl, FieldAnn fr, Ty l, Ty r) {
  auto* f = new TFields(TKind::TOr);
  f->f1 = std::move(fl);
  f->f2 = std::move(fr);
  f->a = std::move(l);
  f->b = std::move(r);
  f->tyCount = 2;
  return T(f);
}

namespace {

// Leaves tyCount at 0, so the node has a memo size and no types to hand out.
T memoType(TKind k, mpz_class memo) {
  auto* f = new TFields(k);
  f->memo = std::move(memo);
  return T(f);
}

}  // namespace

T TSaplingState(mpz_class memoSize) { return memoType(TKind::TSaplingState, std::move(memoSize)); }
T TSaplingTransaction(mpz_class memoSize) {
  return memoType(TKind::TSaplingTransaction, std::move(memoSize));
}

T unannotatedOr(Ty l, Ty r) { return TOr({}, {}, std::move(l), std::move(r)); }
Ty unannotatedOrTy(Ty l, Ty r) { return Ty{unannotatedOr(std::move(l), std::move(r)), {}}; }
T unannotatedPair(Ty l, Ty r) { return TPair({}, {}, {}, {}, std::move(l), std::move(r)); }
Ty unannotatedPairTy(Ty l, Ty r) { return Ty{unannotatedPair(std::move(l), std::move(r)), {}}; }

// An annotation on the type itself makes it non-atomic whatever its kind. Not every kind without
// fields is in the list: chain_id, never, chest, chest_key, sapling-free as they are, and the BLS
// kinds give false.
bool tyIsAtomic(const Ty& t) {
  if (!t.ann.empty()) return false;
  switch (t.t.kind()) {
    case TKind::TKey: case TKind::TUnit: case TKind::TSignature: case TKind::TOperation:
    case TKind::TInt: case TKind::TNat: case TKind::TString: case TKind::TBytes:
    case TKind::TMutez: case TKind::TBool: case TKind::TKeyHash: case TKind::TTimestamp:
    case TKind::TAddress:
      return true;
    default:
      return false;
  }
}

// Looks at the outer constructor alone. The annotation is ignored, unlike in tyIsAtomic, and a
// pair gives false even when both its components would give true.
bool tyIsComparable(const Ty& t) {
  switch (t.t.kind()) {
    case TKind::TInt: case TKind::TNat: case TKind::TString: case TKind::TBytes:
    case TKind::TMutez: case TKind::TBool: case TKind::TKeyHash: case TKind::TTimestamp:
    case TKind::TAddress:
      return true;
    default:
      return false;
  }
}

bool tyIsIntegerLike(const Ty& t) {
  TKind k = t.t.kind();
  return k == TKind::TInt || k == TKind::TNat || k == TKind::TMutez || k == TKind::TTimestamp;
}

// ---- Michelson text -------------------------------------------------------------------------

namespace {

util::RenderContext ctxOf(bool needsParens) { return util::RenderContext{needsParens}; }

// One annotation of each sort, in the order type, field, variable. The type annotation comes from
// a Ty, while the other two are kept in the enclosing pair or or.
AnnotationSet setOf(const TypeAnn& ta, const FieldAnn& fa = {}, const VarAnn& va = {}) {
  return AnnotationSet{{ta}, {fa}, {va}};
}

// The keyword line, then every argument on a line of its own when it does not fit.
Doc renderCompoundType(bool needsParens, std::string_view keyword, Doc anns,
                       const std::vector<Doc>& args) {
  // Of the keywords that reach this function, "or" is the one shorter than three characters.
  // Without annotations its first argument stays on the keyword's line, and when the group breaks
  // the second is aligned under it, at column 3 from the keyword.
  if (anns.isEmpty() && util::codePointWidth(keyword) < 3) {
    Doc b = util::text(keyword) + util::space() + util::align(util::vsep(args));
    return util::group(needsParens ? util::parens(b) : b);
  }
  std::vector<Doc> lines;
  lines.push_back(util::catSpace(util::text(keyword), anns));
  lines.insert(lines.end(), args.begin(), args.end());
  Doc v = util::vsep(lines);
  Doc p = needsParens ? util::parens(v) : v;
  // align takes the current column as the base and nest adds 2, so broken argument lines start two
  // columns in from the keyword, or from the opening parenthesis if there is one. group puts
  // everything on one line when it fits.
  return util::group(util::align(util::nest(2, p)));
}

// Walks down the right components and adds each left one to out, so pair int (pair nat string)
// gives the three arguments int, nat and string. It stops at a right component that is no pair or
// that has a field annotation; that one is rendered whole, so that the annotation has a type to
// stand on.
void collectPairComb(std::vector<Doc>& out, const T& t, const TypeAnn& ta, const FieldAnn& fa) {
  if (t.kind() == TKind::TPair && fa.empty()) {
    out.push_back(renderType(t.ty1().t, true, setOf(t.ty1().ann, t.fieldAnn1(), t.varAnn1())));
    collectPairComb(out, t.ty2().t, t.ty2().ann, t.fieldAnn2());
    return;
  }
  out.push_back(renderType(t, true, setOf(ta, fa)));
}

}  // namespace

// The annotations are passed in because T does not hold its own: they come from the surrounding
// Ty, pair, or or parameter type. Arguments are rendered with needsParens set, the outermost type
// with what the caller chose.
Doc renderType(const T& t, bool needsParens, const AnnotationSet& anns) {
  Doc annDoc = renderAnnotationSet(anns);
  TKind k = t.kind();
  std::string_view keyword = info(k).keyword;
  if (tKindIsNullary(k)) return util::joinWithParens(ctxOf(needsParens), util::text(keyword), {annDoc});
  if (isMemoKind(k)) {
    Doc d = util::hsep({util::text(keyword), annDoc, util::text(t.memoSize().get_str())});
    return needsParens ? util::parens(d) : d;
  }
  std::vector<Doc> args;
  switch (k) {
    case TKind::TPair:
      if (t.fieldAnn2().empty() && t.ty2().t.kind() == TKind::TPair) {
        // t's own annotations are already in annDoc, next to the keyword, so none are passed on.
        // The empty field annotation also makes the first step take t apart instead of rendering
        // it whole again.
        collectPairComb(args, t, {}, {});
      } else {
        args.push_back(renderType(t.ty1().t, true, setOf(t.ty1().ann, t.fieldAnn1(), t.varAnn1())));
        args.push_back(renderType(t.ty2().t, true, setOf(t.ty2().ann, t.fieldAnn2(), t.varAnn2())));
      }
      break;
    case TKind::TOr:
      args.push_back(renderType(t.ty1().t, true, setOf(t.ty1().ann, t.fieldAnn1())));
      args.push_back(renderType(t.ty2().t, true, setOf(t.ty2().ann, t.fieldAnn2())));
      break;
    default:
      args.push_back(renderTy(t.ty1(), true));
      if (isTwoTyKind(k)) args.push_back(renderTy(t.ty2(), true));
      break;
  }
  return renderCompoundType(needsParens, keyword, annDoc, args);
}

Doc renderTy(const Ty& t, bool needsParens) {
  return renderType(t.t, needsParens, annotationSetOfOne(t.ann));
}

// The root annotation is printed in the field annotation's place on the outermost type, beside
// that type's own annotation.
Doc renderParameterType(const ParameterType& p, bool needsParens) {
  return renderType(p.ty.t, needsParens, AnnotationSet{{p.ty.ann}, {p.rootAnn}, {}});
}

Doc toDoc(util::RenderContext, const util::MismatchError<Ty>& m) {
  return util::renderMismatchError(
      [](util::RenderContext c, const Ty& t) { return renderTy(t, c.rcNeedsParens); }, m.meExpected,
      m.meActual);
}

std::string buildTyMismatch(const util::MismatchError<Ty>& m) {
  return util::renderPretty(toDoc(util::parensNotNeeded, m));
}

// A bare T has no annotations of its own to print, but those of the types inside it still appear.
std::string buildUntypedT(const T& t) {
  return util::renderOneLine(renderType(t, false, emptyAnnotationSet()));
}
std::string buildTy(const Ty& t) { return util::renderOneLine(renderTy(t, false)); }
std::string buildType(const ParameterType& p) {
  return util::renderOneLine(renderParameterType(p, false));
}

// ---- JSON ---------------------------------------------------------------------------------

util::Json toJSONT(const T& t) {
  TKind k = t.kind();
  util::Json tag(info(k).name);
  // No "contents" key is written here, and parseJSONT does not ask for one for these kinds.
  if (tKindIsNullary(k)) return util::Json::record({{"tag", tag}});
  util::Json contents;
  // The shape depends on the number of fields: six elements for TPair, four for TOr, two for the
  // kinds with two types. A single field is not wrapped in an array of one: TOption has its Ty
  // directly as contents, and the sapling kinds a bare number.
  switch (k) {
    case TKind::TPair:
      contents = util::Json(util::JsonArray{
          toJSONAnnotation(t.fieldAnn1()), toJSONAnnotation(t.fieldAnn2()),
          toJSONAnnotation(t.varAnn1()), toJSONAnnotation(t.varAnn2()), toJSONTy(t.ty1()),
          toJSONTy(t.ty2())});
      break;
    case TKind::TOr:
      contents = util::Json(util::JsonArray{toJSONAnnotation(t.fieldAnn1()),
                                            toJSONAnnotation(t.fieldAnn2()), toJSONTy(t.ty1()),
                                            toJSONTy(t.ty2())});
      break;
    case TKind::TSaplingState:
    case TKind::TSaplingTransaction:
      contents = util::Json(t.memoSize());
      break;
    default:
      contents = isTwoTyKind(k) ? util::Json(util::JsonArray{toJSONTy(t.ty1()), toJSONTy(t.ty2())})
                                : toJSONTy(t.ty1());
      break;
  }
  return util::Json::record({{"tag", tag}, {"contents", contents}});
}

util::Json toJSONTy(const Ty& t) {
  return util::Json(util::JsonArray{toJSONT(t.t), toJSONAnnotation(t.ann)});
}

util::Json toJSONParameterType(const ParameterType& p) {
  return util::Json(util::JsonArray{toJSONTy(p.ty), toJSONAnnotation(p.rootAnn)});
}

namespace {

template <class X, class F>
util::Json jsonList(const std::vector<X>& xs, F f) {
  util::JsonArray out;
  out.reserve(xs.size());
  for (const auto& x : xs) out.push_back(f(x));
  return util::Json(std::move(out));
}

// The comma goes in front of each element except the first, so an empty list gives [] and there is
// no trailing comma.
template <class X, class F>
void encodeList(std::string& out, const std::vector<X>& xs, F f) {
  out += '[';
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (i > 0) out += ',';
    f(out, xs[i]);
  }
  out += ']';
}

}  // namespace

util::Json toJSONTList(const std::vector<T>& ts) { return jsonList(ts, toJSONT); }
util::Json toJSONTyList(const std::vector<Ty>& ts) { return jsonList(ts, toJSONTy); }
util::Json toJSONParameterTypeList(const std::vector<ParameterType>& ps) {
  return jsonList(ps, toJSONParameterType);
}

// Writes the shape of toJSONT directly as text, without building a Json value. A list of int
// starts {"tag":"TList","contents":[{"tag":"TInt"}, and the annotation of int follows. The names
// need no escaping, as those in tInfo are plain letters and digits.
void toEncodingT(std::string& out, const T& t) {
  TKind k = t.kind();
  out += "{\"tag\":\"";
  out += info(k).name;
  out += '"';
  if (!tKindIsNullary(k)) {
    out += ",\"contents\":";
    switch (k) {
      case TKind::TPair:
        out += '[';
        toEncodingAnnotation(out, t.fieldAnn1());
        out += ',';
        toEncodingAnnotation(out, t.fieldAnn2());
        out += ',';
        toEncodingAnnotation(out, t.varAnn1());
        out += ',';
        toEncodingAnnotation(out, t.varAnn2());
        out += ',';
        toEncodingTy(out, t.ty1());
        out += ',';
        toEncodingTy(out, t.ty2());
        out += ']';
        break;
      case TKind::TOr:
        out += '[';
        toEncodingAnnotation(out, t.fieldAnn1());
        out += ',';
        toEncodingAnnotation(out, t.fieldAnn2());
        out += ',';
        toEncodingTy(out, t.ty1());
        out += ',';
        toEncodingTy(out, t.ty2());
        out += ']';
        break;
      case TKind::TSaplingState:
      case TKind::TSaplingTransaction:
        // Written as unquoted decimal digits, which keeps a number of any size exact.
        out += t.memoSize().get_str();
        break;
      default:
        if (isTwoTyKind(k)) {
          out += '[';
          toEncodingTy(out, t.ty1());
          out += ',';
          toEncodingTy(out, t.ty2());
          out += ']';
        } else {
          toEncodingTy(out, t.ty1());
        }
        break;
    }
  }
  out += '}';
}

void toEncodingTy(std::string& out, const Ty& t) {
  out += '[';
  toEncodingT(out, t.t);
  out += ',';
  toEncodingAnnotation(out, t.ann);
  out += ']';
}

void toEncodingParameterType(std::string& out, const ParameterType& p) {
  out += '[';
  toEncodingTy(out, p.ty);
  out += ',';
  toEncodingAnnotation(out, p.rootAnn);
  out += ']';
}

void toEncodingTList(std::string& out, const std::vector<T>& ts) { encodeList(out, ts, toEncodingT); }
void toEncodingTyList(std::string& out, const std::vector<Ty>& ts) {
  encodeList(out, ts, toEncodingTy);
}
void toEncodingParameterTypeList(std::string& out, const std::vector<ParameterType>& ps) {
  encodeList(out, ps, toEncodingParameterType);
}

namespace {

constexpr std::string_view tTypeName = "Tarvek.Michelson.Untyped.Type.T";

std::string arrayOfLength(std::size_t n) { return "Array of length " + std::to_string(n); }

// The elements of an array of exactly n, each read at the position of the array itself.
util::Decoded<const util::JsonArray*> fixedArray(const util::JsonCursor& c,
                                                  std::string_view constructor,
                                                  std::string_view typeName, std::size_t n) {
  // The kind is tested before asArray() is called, and a wrong kind gets a different message from
  // a wrong length. The pointer returned goes into the value under the cursor, so that value has
  // to outlive its use.
  if (c.kind() != util::JsonKind::Array)
    return c.fail(util::constructorMismatchMessage(constructor, typeName, "Array",
                                                   util::jsonKindName(c.kind())));
  const util::JsonArray& a = c.value().asArray();
  if (a.size() != n)
    return c.fail(util::constructorMismatchMessage(constructor, typeName, arrayOfLength(n),
                                                   arrayOfLength(a.size())));
  return &a;
}

template <class F>
auto at(const util::JsonCursor& c, const util::Json& v, F&& f) {
  return f(c.here(v));
}

// Declares var in the surrounding scope, or returns the error from the surrounding function. It
// expands to several statements, so it cannot be the body of an if without braces, and a name can
// be used once per scope.
#define TRY_READ(var, expr)                                      \
  auto var##_r = (expr);                                         \
  if (!var##_r) return util::Unexpected(std::move(var##_r).error()); \
  auto var = std::move(var##_r).value()

// Expects a kind with fields; parseJSONT has already returned for the others. Fields are read from
// left to right and the first failure ends the reading, so one error is reported.
util::Decoded<T> readTContents(const util::JsonCursor& c, TKind k) {
  std::string_view name = info(k).name;
  // The contents are the Ty itself, so it is read from c directly. The array parseJSONTy then
  // expects is that of the Ty, not a list of fields.
  if (isOneTyKind(k)) {
    TRY_READ(ty, parseJSONTy(c));
    return withTys(k, 1, std::move(ty));
  }
  if (isMemoKind(k)) {
    TRY_READ(n, util::readNatural(c));
    return memoType(k, std::move(n));
  }
  // TPair has four annotations and two types, TOr two and two, the remaining kinds two types.
  // fixedArray has checked this length before an element is touched, so the fixed indexes below
  // stay in range: a TPair with 5 elements fails there.
  std::size_t n = k == TKind::TPair ? 6 : k == TKind::TOr ? 4 : 2;
  TRY_READ(arr, fixedArray(c, name, tTypeName, n));
  const util::JsonArray& a = *arr;
  if (k == TKind::TPair) {
    TRY_READ(f1, at(c, a[0], parseJSONAnnotation<AnnTag::FieldTag>));
    TRY_READ(f2, at(c, a[1], parseJSONAnnotation<AnnTag::FieldTag>));
    TRY_READ(v1, at(c, a[2], parseJSONAnnotation<AnnTag::VarTag>));
    TRY_READ(v2, at(c, a[3], parseJSONAnnotation<AnnTag::VarTag>));
    TRY_READ(l, at(c, a[4], parseJSONTy));
    TRY_READ(r, at(c, a[5], parseJSONTy));
    return TPair(std::move(f1), std::move(f2), std::move(v1), std::move(v2), std::move(l),
                 std::move(r));
  }
  if (k == TKind::TOr) {
    TRY_READ(f1, at(c, a[0], parseJSONAnnotation<AnnTag::FieldTag>));
    TRY_READ(f2, at(c, a[1], parseJSONAnnotation<AnnTag::FieldTag>));
    TRY_READ(l, at(c, a[2], parseJSONTy));
    TRY_READ(r, at(c, a[3], parseJSONTy));
    return TOr(std::move(f1), std::move(f2), std::move(l), std::move(r));
  }
  TRY_READ(x, at(c, a[0], parseJSONTy));
  TRY_READ(y, at(c, a[1], parseJSONTy));
  return withTys(k, 2, std::move(x), std::move(y));
}

}  // namespace

util::Decoded<T> parseJSONT(const util::JsonCursor& c) {
  // Built once, on the first call, in the order of tInfo. That order is what makes the index from
  // readTag a TKind: "TOption" is found at 4, the value of TKind::TOption.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> v;
    for (const auto& i : tInfo) v.push_back(i.name);
    return v;
  }();
  // parseJSONT and parseJSONTy call each other once for each level of the input, so deep input is
  // turned down here before it can use up the stack. The object has to live until the call
  // returns, so that it spans the nested calls.
  util::JsonReaderNesting nesting;
  if (!nesting.ok()) return util::nestedTooDeeply(c);
  TRY_READ(tag, util::readTag(c, tTypeName, names));
  auto k = static_cast<TKind>(tag);
  // Returns before "contents" is looked up, so for these kinds a missing one is no error.
  if (tKindIsNullary(k)) return T(k);
  const util::Json* contents = c.value().find("contents");
  if (contents == nullptr) return c.fail(util::keyNotFoundMessage("contents"));
  return at(c, *contents, [k](const util::JsonCursor& cc) { return readTContents(cc, k); });
}

util::Decoded<Ty> parseJSONTy(const util::JsonCursor& c) {
  TRY_READ(arr, fixedArray(c, "Ty", "Tarvek.Michelson.Untyped.Type.Ty", 2));
  TRY_READ(t, at(c, (*arr)[0], parseJSONT));
  TRY_READ(ann, at(c, (*arr)[1], parseJSONAnnotation<AnnTag::TypeTag>));
  return Ty{std::move(t), std::move(ann)};
}

util::Decoded<ParameterType> parseJSONParameterType(const util::JsonCursor& c) {
  TRY_READ(arr, fixedArray(c, "ParameterType", "Tarvek.Michelson.Untyped.Type.ParameterType", 2));
  TRY_READ(ty, at(c, (*arr)[0], parseJSONTy));
  TRY_READ(ann, at(c, (*arr)[1], parseJSONAnnotation<AnnTag::FieldTag>));
  return ParameterType{std::move(ty), std::move(ann)};
}

#undef TRY_READ

util::Decoded<std::vector<T>> parseJSONListT(const util::JsonCursor& c) {
  return util::readList(c, parseJSONT);
}
util::Decoded<std::vector<Ty>> parseJSONListTy(const util::JsonCursor& c) {
  return util::readList(c, parseJSONTy);
}
util::Decoded<std::vector<ParameterType>> parseJSONListParameterType(const util::JsonCursor& c) {
  return util::readList(c, parseJSONParameterType);
}

// ---- debugging text -------------------------------------------------------------------------

void showsPrec(std::string& out, int prec, const T& t) {
  TKind k = t.kind();
  // A name alone needs no parentheses, whatever the precedence.
  if (tKindIsNullary(k)) {
    out += info(k).name;
    return;
  }
  // Fields are shown at precedence 11, as in Haskell's derived Show, so a field that has fields
  // itself is put in parentheses, as in TList (Ty TInt ...).
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += info(k).name;
    out += ' ';
    switch (k) {
      case TKind::TPair:
        showsPrec(out, 11, t.fieldAnn1());
        out += ' ';
        showsPrec(out, 11, t.fieldAnn2());
        out += ' ';
        showsPrec(out, 11, t.varAnn1());
        out += ' ';
        showsPrec(out, 11, t.varAnn2());
        out += ' ';
        break;
      case TKind::TOr:
        showsPrec(out, 11, t.fieldAnn1());
        out += ' ';
        showsPrec(out, 11, t.fieldAnn2());
        out += ' ';
        break;
      case TKind::TSaplingState:
      case TKind::TSaplingTransaction:
        out += t.memoSize().get_str();
        // Leaves just the lambda, so showParen can still close the parenthesis. Going on would
        // reach ty1(), which throws for these kinds.
        return;
      default:
        break;
    }
    showsPrec(out, 11, t.ty1());
    // The five kinds excluded are those of isOneTyKind; ty2() would throw for them.
    if (k != TKind::TOption && k != TKind::TList && k != TKind::TSet && k != TKind::TContract &&
        k != TKind::TTicket) {
      out += ' ';
      showsPrec(out, 11, t.ty2());
    }
  });
}

void showsPrec(std::string& out, int prec, const Ty& t) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += "Ty ";
    showsPrec(out, 11, t.t);
    out += ' ';
    showsPrec(out, 11, t.ann);
  });
}

void showsPrec(std::string& out, int prec, const ParameterType& p) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += "ParameterType ";
    showsPrec(out, 11, p.ty);
    out += ' ';
    showsPrec(out, 11, p.rootAnn);
  });
}

}  // namespace tarvek::michelson::untyped
