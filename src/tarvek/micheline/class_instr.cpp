/*
 * Converts Michelson instructions to Micheline expressions and back, both directions driven by one
 * table of keyword forms. Writing runs from expandedOpToExpression through instrToExpression to
 * encodeNode, which walks the instruction's fields and takes the keyword from the table. Reading
 * runs from fromExpExpandedOp to fromExpUntypedInstr, which picks the first form that fits the
 * keyword, argument count and annotation rule, then jumps through nodeDecoders to decodeNode.
 * Field order is argument order in both directions. A compile-time check ties the table to the
 * field lists, and decodeNode relies on it when it indexes arguments.
 */
#include "tarvek/micheline/class_instr.hpp"

#include <array>
#include <optional>
#include <type_traits>
#include <unordered_map>

#include "tarvek/michelson/typed/untype.hpp"

namespace tarvek::micheline {

using untyped::AnnotationSet;
using untyped::AnyAnn;
using untyped::FieldAnn;
using untyped::InstrTag;
using untyped::Ty;
using untyped::TypeAnn;
using untyped::VarAnn;

namespace {

// ---- the keyword forms ------------------------------------------------------------------------

// How a form treats the annotations of an application.
enum class Anns : std::uint8_t {
  Limits,      // at most maxT/maxF/maxV, checked before the arguments
  LimitsLast,  // the same, checked after the arguments (VIEW)
  None,        // the list must be empty, else the form does not match
  Ignored,     // anything, dropped (DROP)
  AllKept,     // every annotation kept in order (MIN_BLOCK_TIME)
};

// Negative, so it equals no real count; test for it before casting args to an unsigned type.
inline constexpr int anyArgs = -1;

// One way of writing an instruction. Rows may share a keyword: "PAIR" with no argument is PAIR,
// with one argument it is PAIRN.
struct Form {
  InstrTag tag;
  std::string_view keyword;
  int args;  // exact count, or anyArgs (the optional type of EMIT)
  Anns anns;
  // Read only for Limits and LimitsLast; the other rows carry zeros.
  std::uint8_t maxT, maxF, maxV;
};

// Each macro fills the last four members of a row, anns through maxV, so their order must follow
// that of Form.
#define L(t, f, v) Anns::Limits, t, f, v
#define NOANNS Anns::None, 0, 0, 0
#define V1 L(0, 0, 1)

// In the order the decoder tries them; the first row of a tag gives its written keyword.
constexpr Form forms[] = {
    {InstrTag::DROP, "DROP", 0, Anns::Ignored, 0, 0, 0},
    {InstrTag::DROPN, "DROP", 1, NOANNS},
    {InstrTag::DUP, "DUP", 0, V1},
    {InstrTag::DUPN, "DUP", 1, V1},
    {InstrTag::SWAP, "SWAP", 0, NOANNS},
    {InstrTag::DIG, "DIG", 1, NOANNS},
    {InstrTag::DUG, "DUG", 1, NOANNS},
    {InstrTag::PUSH, "PUSH", 2, V1},
    {InstrTag::SOME, "SOME", 0, L(1, 0, 1)},
    {InstrTag::NONE, "NONE", 1, L(1, 0, 1)},
    {InstrTag::UNIT, "UNIT", 0, L(1, 0, 1)},
    {InstrTag::IF_NONE, "IF_NONE", 2, NOANNS},
    {InstrTag::PAIR, "PAIR", 0, L(1, 2, 1)},
    {InstrTag::UNPAIR, "UNPAIR", 0, L(0, 2, 2)},
    {InstrTag::PAIRN, "PAIR", 1, V1},
    {InstrTag::UNPAIRN, "UNPAIR", 1, NOANNS},
    {InstrTag::CAR, "CAR", 0, L(0, 1, 1)},
    {InstrTag::CDR, "CDR", 0, L(0, 1, 1)},
    {InstrTag::LEFT, "LEFT", 1, L(1, 2, 1)},
    {InstrTag::RIGHT, "RIGHT", 1, L(1, 2, 1)},
    {InstrTag::IF_LEFT, "IF_LEFT", 2, NOANNS},
    {InstrTag::NIL, "NIL", 1, L(1, 0, 1)},
    {InstrTag::CONS, "CONS", 0, V1},
    {InstrTag::IF_CONS, "IF_CONS", 2, NOANNS},
    {InstrTag::SIZE, "SIZE", 0, V1},
    {InstrTag::EMPTY_SET, "EMPTY_SET", 1, L(1, 0, 1)},
    {InstrTag::EMPTY_MAP, "EMPTY_MAP", 2, L(1, 0, 1)},
    {InstrTag::EMPTY_BIG_MAP, "EMPTY_BIG_MAP", 2, L(1, 0, 1)},
    {InstrTag::MAP, "MAP", 1, V1},
    {InstrTag::ITER, "ITER", 1, NOANNS},
    {InstrTag::MEM, "MEM", 0, V1},
    {InstrTag::GET, "GET", 0, V1},
    {InstrTag::GETN, "GET", 1, V1},
    {InstrTag::UPDATE, "UPDATE", 0, V1},
    {InstrTag::UPDATEN, "UPDATE", 1, V1},
    {InstrTag::GET_AND_UPDATE, "GET_AND_UPDATE", 0, V1},
    {InstrTag::IF, "IF", 2, NOANNS},
    {InstrTag::LOOP, "LOOP", 1, NOANNS},
    {InstrTag::LOOP_LEFT, "LOOP_LEFT", 1, NOANNS},
    {InstrTag::LAMBDA, "LAMBDA", 3, V1},
    {InstrTag::LAMBDA_REC, "LAMBDA_REC", 3, V1},
    {InstrTag::EXEC, "EXEC", 0, V1},
    {InstrTag::APPLY, "APPLY", 0, V1},
    {InstrTag::DIP, "DIP", 1, NOANNS},
    {InstrTag::DIPN, "DIP", 2, NOANNS},
    {InstrTag::FAILWITH, "FAILWITH", 0, NOANNS},
    {InstrTag::CAST, "CAST", 1, V1},
    {InstrTag::RENAME, "RENAME", 0, V1},
    {InstrTag::PACK, "PACK", 0, V1},
    {InstrTag::UNPACK, "UNPACK", 1, L(1, 0, 1)},
    {InstrTag::CONCAT, "CONCAT", 0, V1},
    {InstrTag::SLICE, "SLICE", 0, V1},
    {InstrTag::ISNAT, "ISNAT", 0, V1},
    {InstrTag::ADD, "ADD", 0, V1},
    {InstrTag::SUB, "SUB", 0, V1},
    {InstrTag::SUB_MUTEZ, "SUB_MUTEZ", 0, V1},
    {InstrTag::MUL, "MUL", 0, V1},
    {InstrTag::EDIV, "EDIV", 0, V1},
    {InstrTag::ABS, "ABS", 0, V1},
    {InstrTag::NEG, "NEG", 0, V1},
    {InstrTag::LSL, "LSL", 0, V1},
    {InstrTag::LSR, "LSR", 0, V1},
    {InstrTag::OR, "OR", 0, V1},
    {InstrTag::AND, "AND", 0, V1},
    {InstrTag::XOR, "XOR", 0, V1},
    {InstrTag::NOT, "NOT", 0, V1},
    {InstrTag::COMPARE, "COMPARE", 0, V1},
    {InstrTag::EQ, "EQ", 0, V1},
    {InstrTag::NEQ, "NEQ", 0, V1},
    {InstrTag::LT, "LT", 0, V1},
    {InstrTag::GT, "GT", 0, V1},
    {InstrTag::LE, "LE", 0, V1},
    {InstrTag::GE, "GE", 0, V1},
    {InstrTag::INT, "INT", 0, V1},
    {InstrTag::NAT, "NAT", 0, V1},
    {InstrTag::BYTES, "BYTES", 0, V1},
    {InstrTag::VIEW, "VIEW", 2, Anns::LimitsLast, 0, 0, 1},
    {InstrTag::SELF, "SELF", 0, L(0, 1, 1)},
    {InstrTag::CONTRACT, "CONTRACT", 1, L(0, 1, 1)},
    {InstrTag::TRANSFER_TOKENS, "TRANSFER_TOKENS", 0, V1},
    {InstrTag::SET_DELEGATE, "SET_DELEGATE", 0, V1},
    {InstrTag::CREATE_CONTRACT, "CREATE_CONTRACT", 1, L(0, 0, 2)},
    {InstrTag::IMPLICIT_ACCOUNT, "IMPLICIT_ACCOUNT", 0, V1},
    {InstrTag::NOW, "NOW", 0, V1},
    {InstrTag::AMOUNT, "AMOUNT", 0, V1},
    {InstrTag::BALANCE, "BALANCE", 0, V1},
    {InstrTag::VOTING_POWER, "VOTING_POWER", 0, V1},
    {InstrTag::TOTAL_VOTING_POWER, "TOTAL_VOTING_POWER", 0, V1},
    {InstrTag::CHECK_SIGNATURE, "CHECK_SIGNATURE", 0, V1},
    {InstrTag::SHA256, "SHA256", 0, V1},
    {InstrTag::SHA512, "SHA512", 0, V1},
    {InstrTag::BLAKE2B, "BLAKE2B", 0, V1},
    {InstrTag::SHA3, "SHA3", 0, V1},
    {InstrTag::KECCAK, "KECCAK", 0, V1},
    {InstrTag::HASH_KEY, "HASH_KEY", 0, V1},
    {InstrTag::PAIRING_CHECK, "PAIRING_CHECK", 0, V1},
    {InstrTag::SOURCE, "SOURCE", 0, V1},
    {InstrTag::SENDER, "SENDER", 0, V1},
    {InstrTag::ADDRESS, "ADDRESS", 0, V1},
    {InstrTag::CHAIN_ID, "CHAIN_ID", 0, V1},
    {InstrTag::LEVEL, "LEVEL", 0, V1},
    {InstrTag::SELF_ADDRESS, "SELF_ADDRESS", 0, V1},
    {InstrTag::NEVER, "NEVER", 0, NOANNS},
    {InstrTag::TICKET_DEPRECATED, "TICKET_DEPRECATED", 0, V1},
    {InstrTag::TICKET, "TICKET", 0, V1},
    {InstrTag::READ_TICKET, "READ_TICKET", 0, V1},
    {InstrTag::SPLIT_TICKET, "SPLIT_TICKET", 0, V1},
    {InstrTag::JOIN_TICKETS, "JOIN_TICKETS", 0, V1},
    {InstrTag::OPEN_CHEST, "OPEN_CHEST", 0, V1},
    {InstrTag::SAPLING_EMPTY_STATE, "SAPLING_EMPTY_STATE", 1, V1},
    {InstrTag::SAPLING_VERIFY_UPDATE, "SAPLING_VERIFY_UPDATE", 0, V1},
    {InstrTag::MIN_BLOCK_TIME, "MIN_BLOCK_TIME", 0, Anns::AllKept, 0, 0, 0},
    {InstrTag::EMIT, "EMIT", anyArgs, L(0, 1, 1)},
};

#undef L
#undef NOANNS
#undef V1

// ---- the table checked against the instruction fields -----------------------------------------

struct FieldShape {
  // args counts each field that is neither an annotation nor Ext.
  std::uint8_t types = 0, fields = 0, vars = 0, args = 0, anyAnns = 0;
};

// Counts the words of a space-separated list of field kinds. One TypeAnn, two FieldAnn and one
// VarAnn give types 1, fields 2, vars 1 and args 0, which is what the PAIR row L(1, 2, 1) with 0
// arguments has to match.
constexpr FieldShape shapeOf(std::string_view kinds) {
  FieldShape s;
  std::size_t i = 0;
  while (i < kinds.size()) {
    std::size_t j = kinds.find(' ', i);
    if (j == std::string_view::npos) j = kinds.size();
    std::string_view k = kinds.substr(i, j - i);
    // A kind not named here falls through to args, so a new annotation kind needs its own branch
    // or it would be counted as an argument.
    if (k == "TypeAnn") ++s.types;
    else if (k == "FieldAnn") ++s.fields;
    else if (k == "VarAnn") ++s.vars;
    else if (k == "AnyAnns") ++s.anyAnns;
    else if (k == "Ext" || k.empty()) {
    } else ++s.args;
    // After a last word with no trailing space this lands one past the size, which still ends the
    // loop.
    i = j + 1;
  }
  return s;
}

// FIELD turns each kind into a string literal and adjacent literals join into one list; the added
// "" keeps the argument valid when an instruction has no fields. The array is indexed by tag, so
// instr.def must list instructions in the order of InstrTag.
constexpr FieldShape fieldShapes[untyped::instrCount] = {
#define FIELD(K, n) #K " "
#define INSTR(t, N, F) shapeOf(F ""),
#include "tarvek/michelson/untyped/instr.def"
};

// Every row's argument count and annotation limits agree with the instruction's fields: the
// limits are the numbers of annotation fields of each kind, and forms without annotation fields
// take none; every tag but EXT has a form.
constexpr bool formsAgreeWithFields() {
  bool seen[untyped::instrCount] = {};
  for (const Form& f : forms) {
    const auto k = static_cast<std::size_t>(f.tag);
    const FieldShape& s = fieldShapes[k];
    seen[k] = true;
    if (f.args != anyArgs && static_cast<std::size_t>(f.args) != s.args) return false;
    // The open count is reserved for instructions with a single argument field, which decodeNode
    // reads only if an argument is present.
    if (f.args == anyArgs && s.args != 1) return false;
    const bool hasAnnFields = s.types + s.fields + s.vars > 0;
    switch (f.anns) {
      case Anns::Limits:
      case Anns::LimitsLast:
        if (f.maxT != s.types || f.maxF != s.fields || f.maxV != s.vars) return false;
        break;
      case Anns::None:
      case Anns::Ignored:
        // These forms hand no annotations to the decoder, so an annotation field would stay empty
        // whatever was written.
        if (hasAnnFields) return false;
        break;
      case Anns::AllKept:
        if (hasAnnFields || s.anyAnns != 1) return false;
        break;
    }
  }
  // Starts at 1 because index 0 belongs to EXT, which has no row.
  for (std::size_t k = 1; k < untyped::instrCount; ++k)
    if (!seen[k]) return false;
  return true;
}
// A change to an instruction's fields must be matched in its row, or the build stops here.
static_assert(formsAgreeWithFields(), "keyword forms disagree with the instruction fields");

// The written keyword of each tag (EXT has none).
const std::array<std::string_view, untyped::instrCount>& writtenKeywords() {
  static const auto table = [] {
    std::array<std::string_view, untyped::instrCount> t{};
    // The emptiness test keeps the first row's keyword if a tag has several rows.
    for (const Form& f : forms)
      if (t[static_cast<std::size_t>(f.tag)].empty()) t[static_cast<std::size_t>(f.tag)] = f.keyword;
    return t;
  }();
  return table;
}

// The forms of each keyword, in table order.
const std::unordered_map<std::string_view, std::vector<const Form*>>& formsByKeyword() {
  // Built once, on first use. The keys view string literals and the pointers refer to the static
  // forms array, so neither can dangle.
  static const auto table = [] {
    std::unordered_map<std::string_view, std::vector<const Form*>> m;
    for (const Form& f : forms) m[f.keyword].push_back(&f);
    return m;
  }();
  return table;
}

// ---- writing ----------------------------------------------------------------------------------

Exp opsToExpression(const std::vector<ExpandedOp>& ops) {
  // Recurses through expandedOpToExpression, so a nested block stays a nested sequence; an empty
  // list gives an empty sequence.
  std::vector<Exp> out;
  out.reserve(ops.size());
  for (const ExpandedOp& op : ops) out.push_back(expandedOpToExpression(op));
  return ExpSeq(std::move(out));
}

// Sorts the fields of one instruction into arguments and annotations, then builds a primitive
// application. A DUPN with count 3 becomes "DUP" with the single argument 3, since both DUP tags
// share that keyword.
template <class N>
Exp encodeNode(const N& x) {
  constexpr InstrTag tag = N::tag;
  // With no keyword to write, EXT becomes an empty sequence. Reading that back gives an empty
  // block, not an EXT.
  if constexpr (tag == InstrTag::EXT) {
    return ExpSeq({});
  } else {
    std::vector<TypeAnn> ts;
    std::vector<FieldAnn> fs;
    std::vector<VarAnn> vs;
    std::vector<Annotation> anys;
    std::vector<Exp> args;
    forEachField(x, [&](const auto& f) {
      using F = std::decay_t<decltype(f)>;
      if constexpr (std::is_same_v<F, TypeAnn>) ts.push_back(f);
      else if constexpr (std::is_same_v<F, FieldAnn>) fs.push_back(f);
      else if constexpr (std::is_same_v<F, VarAnn>) vs.push_back(f);
      else if constexpr (std::is_same_v<F, std::vector<AnyAnn>>) {
        for (const AnyAnn& a : f) anys.push_back(annotationFromAnyAnn(a));
      } else if constexpr (std::is_same_v<F, Ty>) args.push_back(tyToExpression(f));
      else if constexpr (std::is_same_v<F, std::optional<Ty>>) {
        // An absent type adds no argument at all, so EMIT is written with zero or one.
        if (f) args.push_back(tyToExpression(*f));
      } else if constexpr (std::is_same_v<F, std::uint64_t>) args.push_back(ExpInt(mpz_class(f)));
      else if constexpr (std::is_same_v<F, mpz_class>) args.push_back(ExpInt(f));
      else if constexpr (std::is_same_v<F, std::vector<ExpandedOp>>) args.push_back(opsToExpression(f));
      else if constexpr (std::is_same_v<F, UValue>) args.push_back(untypedValueToExpression(f, expandedOpToExpression));
      else if constexpr (std::is_same_v<F, untyped::ViewName>) args.push_back(ExpString(f.unViewName));
      else if constexpr (std::is_same_v<F, untyped::Box<UContract>>) args.push_back(contractToExpression(*f));
      else static_assert(sizeof(F) == 0, "a field without a Micheline form");
    });
    // MIN_BLOCK_TIME keeps its mixed list in the original order. The others are rebuilt from three
    // lists, so the order within a kind survives but the way kinds were interleaved does not.
    std::vector<Annotation> anns = tag == InstrTag::MIN_BLOCK_TIME ? std::move(anys) : mkExpAnnotations(ts, fs, vs);
    return regularPrimApp(std::string(writtenKeywords()[static_cast<std::size_t>(tag)]), std::move(args),
                          std::move(anns));
  }
}

// ---- reading ----------------------------------------------------------------------------------

struct Ctx {
  // All members are references, valid only during the decoder call for which fromExpUntypedInstr
  // builds this. The whole expression is kept beside its application so that errors can point at
  // it.
  const Exp& e;
  const MichelinePrimAp& p;
  const OpReader& readOp;
  const Form& form;
};

// Tells two failures apart: an expression that is no integer, and an integer that does not fit the
// word, which is rejected and not wrapped.
FromExp<std::uint64_t> fromExpWord(const Exp& e) {
  if (!e.isInt()) return fromExpFail(e, "Expected a number here");
  auto w = integerToWordChecked(e.integer());
  if (!w) return fromExpFail(e, "Value is out of bounds");
  return *w;
}

// Variable annotations leave the switch to reach the final return, so a value outside the three
// kinds would also come out as a variable annotation.
AnyAnn anyAnnOf(const Annotation& a) {
  switch (a.kind) {
    case AnnotationKind::AnnotationType: return untyped::AnyAnnType(TypeAnn{a.text});
    case AnnotationKind::AnnotationField: return untyped::AnyAnnField(FieldAnn{a.text});
    case AnnotationKind::AnnotationVariable: break;
  }
  return untyped::AnyAnnVar(VarAnn{a.text});
}

// Advances the index even past the end, so missing annotations become empty ones by position. With
// one field annotation on PAIR, the first FieldAnn gets it and the second gets FieldAnn{}.
template <class T>
T nthOrEmpty(const std::vector<T>& xs, std::size_t& i) {
  const std::size_t k = i++;
  return k < xs.size() ? xs[k] : T{};
}

// Stores the decoded argument in `f`, or the failure in `err`.
template <class F, class D>
void store(F& f, D&& decoded, std::optional<FromExpError>& err) {
  // On failure the target keeps its old value; callers must look at err before using it.
  if (decoded) f = std::move(decoded).value();
  else err = std::move(decoded).error();
}

// Builds an N from an application that already matched the form. Annotation fields are filled by
// position within their kind, with one counter each, and the other fields take arguments from left
// to right.
template <class N>
FromExp<UInstr> decodeNode(const Ctx& c) {
  // Not reached through fromExpUntypedInstr, as no form has this tag; it gives nodeDecoders an
  // entry for EXT.
  if constexpr (N::tag == InstrTag::EXT) {
    return fromExpFail(c.e, "Expected an instruction");
  } else {
    const Form& form = c.form;
    const bool counted = form.anns == Anns::Limits || form.anns == Anns::LimitsLast;
    // Left empty for the other rules: None has matched an empty list, Ignored drops the
    // annotations, and AllKept reads the raw list below.
    const AnnotationSet anns = counted ? splitExpAnnotations(c.p.mpaAnnots) : AnnotationSet{};
    auto check = [&] { return checkAnnotationCount(c.e, anns, form.maxT, form.maxF, form.maxV); };
    // Done before any argument is decoded, so with too many annotations and a bad argument the
    // annotation error is the one reported.
    if (form.anns == Anns::Limits)
      if (auto r = check(); !r) return util::Unexpected(std::move(r).error());
    N x{};
    std::size_t ti = 0, fi = 0, vi = 0, ai = 0;
    std::optional<FromExpError> err;
    const std::vector<Exp>& args = c.p.mpaArgs;
    forEachFieldMut(x, [&](auto& f) {
      using F = std::decay_t<decltype(f)>;
      // Once a field has failed, the remaining visits do nothing, so the first error in field
      // order is kept.
      if (err) return;
      if constexpr (std::is_same_v<F, TypeAnn>) f = nthOrEmpty(anns.asTypes, ti);
      else if constexpr (std::is_same_v<F, FieldAnn>) f = nthOrEmpty(anns.asFields, fi);
      else if constexpr (std::is_same_v<F, VarAnn>) f = nthOrEmpty(anns.asVars, vi);
      else if constexpr (std::is_same_v<F, std::vector<AnyAnn>>) {
        f.reserve(c.p.mpaAnnots.size());
        for (const Annotation& a : c.p.mpaAnnots) f.push_back(anyAnnOf(a));
      } else if constexpr (std::is_same_v<F, std::optional<Ty>>) {
        // Only the first argument is read; further ones are not looked at.
        if (ai < args.size()) {
          auto t = fromExpUntypedTy(args[ai++]);
          if (t) f = std::move(t).value();
          else err = std::move(t).error();
        }
      } else {
        // No bounds check is needed: the form matched the exact argument count, and
        // formsAgreeWithFields proved that this count equals the number of argument fields. PUSH,
        // for example, reads indexes 0 and 1 of exactly two arguments.
        const Exp& a = args[ai++];
        if constexpr (std::is_same_v<F, Ty>) store(f, fromExpUntypedTy(a), err);
        else if constexpr (std::is_same_v<F, std::uint64_t>) store(f, fromExpWord(a), err);
        else if constexpr (std::is_same_v<F, mpz_class>) store(f, fromExpNatural(a), err);
        else if constexpr (std::is_same_v<F, std::vector<ExpandedOp>>) store(f, fromExpSeq(c.readOp, a), err);
        else if constexpr (std::is_same_v<F, UValue>) store(f, fromExpUntypedValue<ExpandedOp>(c.readOp, a), err);
        else if constexpr (std::is_same_v<F, untyped::ViewName>) store(f, fromExpViewName(a), err);
        else if constexpr (std::is_same_v<F, untyped::Box<UContract>>) {
          auto k = fromExpUntypedContract<ExpandedOp>(c.readOp, a);
          if (k) f = untyped::Box<UContract>(std::move(k).value());
          else err = std::move(k).error();
        } else static_assert(sizeof(F) == 0, "a field without a Micheline form");
      }
    });
    if (err) return util::Unexpected(std::move(*err));
    // Must stay after the test of err: a VIEW with a bad argument and two variable annotations
    // reports the argument, not the annotations.
    if (form.anns == Anns::LimitsLast)
      if (auto r = check(); !r) return util::Unexpected(std::move(r).error());
    return UInstr(std::move(x));
  }
}

using NodeDecoder = FromExp<UInstr> (*)(const Ctx&);
// One decodeNode instance per instruction, indexed by tag like fieldShapes and bound to the same
// order. FIELD expands to nothing because only the node type matters here.
constexpr NodeDecoder nodeDecoders[untyped::instrCount] = {
#define FIELD(K, n)
#define INSTR(t, N, F) &decodeNode<untyped::N<ExpandedOp>>,
#include "tarvek/michelson/untyped/instr.def"
};

// The callback through which instruction bodies and code inside values come back to
// fromExpExpandedOp. It is static, so the references to it held in Ctx outlive any decoding.
const OpReader& expandedOpReader() {
  static const OpReader r = [](const Exp& e) { return fromExpExpandedOp(e); };
  return r;
}

}  // namespace

// ---- writing ----------------------------------------------------------------------------------

Exp expandedOpToExpression(const ExpandedOp& op) {
  // Peels off nested WithSrcEx wrappers in a loop; they leave no trace in the output.
  const ExpandedOp* cur = &op;
  while (const auto* w = std::get_if<untyped::WithSrcEx>(&cur->v)) cur = &*w->op;
  if (const auto* p = std::get_if<untyped::PrimEx>(&cur->v)) return instrToExpression(p->instr);
  // Only a sequence is expected by now; std::get throws for any other alternative.
  return opsToExpression(std::get<untyped::SeqEx>(cur->v).ops);
}

// Instantiates encodeNode for each alternative, so a field type it does not handle fails to
// compile.
Exp instrToExpression(const UInstr& i) {
  return std::visit([](const auto& x) { return encodeNode(x); }, i.v);
}

// The block is passed as one sequence argument, even when it is empty or holds a single
// instruction.
Exp codeBlockToExpression(const std::vector<ExpandedOp>& code) {
  return regularPrimApp("code", {opsToExpression(code)});
}

Exp viewToExpression(const UView& v) {
  return regularPrimApp("view", {ExpString(v.viewName.unViewName), tyToExpression(v.viewArgument),
                                 tyToExpression(v.viewReturn), opsToExpression(v.viewCode)});
}

// The order of the top-level blocks comes from blocksInEntriesOrder, not from the order of the
// callbacks given here.
Exp contractToExpression(const UContract& c) {
  return ExpSeq(untyped::blocksInEntriesOrder<ExpandedOp, Exp>(
      c, [](const untyped::ParameterType& p) { return parameterBlockToExpression(p); },
      [](const Ty& t) { return storageBlockToExpression(t); },
      [](const std::vector<ExpandedOp>& code) { return codeBlockToExpression(code); },
      [](const UView& v) { return viewToExpression(v); }));
}

Exp toExpression(const michelson::typed::Contract& c) { return contractToExpression(michelson::typed::contractToUntyped(c)); }

// Gives a sequence even for a single instruction, unlike instrToExpression.
Exp toExpression(const michelson::typed::Instr& i) { return opsToExpression(michelson::typed::optimizedInstrToOps(i)); }

// Values can contain code, so the instruction writer is passed along for it.
Exp toExpression(const michelson::typed::Value& v) {
  return untypedValueToExpression(michelson::typed::optimizedValueToUntyped(v), expandedOpToExpression);
}

// The root annotation comes back apart from the type, so it is added once the type's expression is
// built.
Exp toExpression(michelson::typed::Notes n) {
  auto [t, ann] = michelson::typed::notesToUntypedT(n);
  return appendExpAnnotations(untypedTypeToExpression(t), {ann}, {}, {});
}

Exp toExpression(michelson::typed::T t) { return tyToExpression(michelson::typed::tToUntypedT(t)); }

// ---- reading ----------------------------------------------------------------------------------

FromExp<ExpandedOp> fromExpExpandedOp(const Exp& e) {
  // Nested blocks and instruction bodies re-enter here, so this one guard bounds the depth of
  // decoding. It has to be a local that lives until return, and be tested before any recursion.
  DecodeNestingGuard guard;
  if (!guard.ok()) return nestedTooDeeply(e);
  // A sequence stays one block op and is not flattened into its parent.
  if (e.isSeq()) {
    auto ops = fromExpOps(e.seq());
    if (!ops) return util::Unexpected(std::move(ops).error());
    return untyped::SeqExOp(std::move(ops).value());
  }
  auto i = fromExpUntypedInstr(expandedOpReader(), e);
  if (!i) return util::Unexpected(std::move(i).error());
  return untyped::PrimExOp(std::move(i).value());
}

FromExp<std::vector<ExpandedOp>> fromExpOps(const std::vector<Exp>& es) {
  return fromExpList(expandedOpReader(), es);
}

// Picks a form by keyword, argument count and annotation rule. "DROP" with an annotation matches
// the first row, which drops the annotation. "DROP" with one argument and an annotation fails the
// first row on count and the DROPN row on annotations, so it is reported as no instruction.
FromExp<UInstr> fromExpUntypedInstr(const OpReader& readOp, const Exp& e) {
  const MichelinePrimAp* p = matchExpPrim(e);
  if (p == nullptr) return fromExpFail(e, "Expected an instruction");
  const auto& byKeyword = formsByKeyword();
  auto it = byKeyword.find(p->mpaPrim.name);
  if (it != byKeyword.end()) {
    const std::size_t n = p->mpaArgs.size();
    for (const Form* f : it->second) {
      if (f->args != anyArgs && static_cast<std::size_t>(f->args) != n) continue;
      if (f->anns == Anns::None && !p->mpaAnnots.empty()) continue;
      // The first match is final: an error from its decoder is returned and no later form is
      // tried. "PAIR" with one argument and a field annotation therefore fails on the limits of
      // PAIRN.
      return nodeDecoders[static_cast<std::size_t>(f->tag)](Ctx{e, *p, readOp, *f});
    }
  }
  // Covers an unknown keyword, an argument count no form has, and annotations on a form that takes
  // none.
  return fromExpFail(e, "Expected an instruction");
}

// Wraps the list in one sequence op, whatever its length.
untyped::ExpandedOp BlockOp<untyped::ExpandedOp>::of(std::vector<untyped::ExpandedOp> ops) {
  return untyped::SeqExOp(std::move(ops));
}

FromExp<UValue> fromExpValue(const Exp& e) { return fromExpUntypedValue<ExpandedOp>(expandedOpReader(), e); }

// Binds the contract reader to ExpandedOp and the shared callback, so code in the contract is
// decoded under the same nesting guard.
FromExp<UContract> fromExpUntypedContractOps(const Exp& e) {
  return fromExpUntypedContract<ExpandedOp>(expandedOpReader(), e);
}

}  // namespace tarvek::micheline
