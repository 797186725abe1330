#pragma once
// The op tree as parsed: primitive instructions, macros and braced sequences, each with the
// 0-based source position of its first character; the macros themselves; and their expansion
// into the expanded op tree (untyped::ExpandedOp).
//
//   ParsedOp op = MacOp(Macro{Macro::CMP{EQ instruction, VarAnn{}}}, SrcPos(0, 4));
//   untyped::ExpandedOp e = expandParsedOp(op);
//   // WithSrcEx 0:4 (SeqEx [PrimEx (COMPARE @), PrimEx (EQ @)])
//
// Expansion is total; the only failure is input nested deeper than maxExpansionDepth, which
// throws MacroExpansionTooDeep instead of exhausting the native stack.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "tarvek/michelson/error_pos.hpp"
#include "tarvek/michelson/untyped/annotation.hpp"
#include "tarvek/michelson/untyped/contract.hpp"
#include "tarvek/michelson/untyped/instr.hpp"
#include "tarvek/michelson/untyped/value.hpp"
#include "tarvek/util/doc.hpp"
#include "tarvek/util/json.hpp"
#include "tarvek/util/json_decode.hpp"
#include "tarvek/util/render.hpp"

namespace tarvek::michelson {

using untyped::FieldAnn;
using untyped::TypeAnn;
using untyped::VarAnn;

struct ParsedOp;
struct Macro;

struct Prim {
  untyped::InstrAbstract<ParsedOp> instr;
  SrcPos pos;
  friend bool operator==(const Prim&, const Prim&) = default;
};
struct Mac {
  std::shared_ptr<const Macro> macro;
  SrcPos pos;
  friend bool operator==(const Mac& a, const Mac& b);
};
struct Seq {
  std::vector<ParsedOp> ops;
  SrcPos pos;
  friend bool operator==(const Seq&, const Seq&);
};

// Prim, Mac, Seq, in this order. Equality compares the payload, then the position.
struct ParsedOp {
  std::variant<Prim, Mac, Seq> v;
  friend bool operator==(const ParsedOp& a, const ParsedOp& b) { return a.v == b.v; }
};
inline bool operator==(const Seq& a, const Seq& b) { return a.ops == b.ops && a.pos == b.pos; }
// Compiled once in macro_instr.cpp.
extern template struct untyped::InstrAbstract<ParsedOp>;

inline ParsedOp PrimOp(untyped::InstrAbstract<ParsedOp> i, SrcPos pos) {
  return ParsedOp{Prim{std::move(i), pos}};
}
// out = PrimOp(i, pos), the instruction moved once into its place.
inline void setPrimOp(ParsedOp& out, untyped::InstrAbstract<ParsedOp>&& i, SrcPos pos) {
  out.v.emplace<Prim>(std::move(i), pos);
}
inline ParsedOp SeqOp(std::vector<ParsedOp> ops, SrcPos pos) {
  return ParsedOp{Seq{std::move(ops), pos}};
}
ParsedOp MacOp(Macro m, SrcPos pos);

// The position of an op.
inline SrcPos parsedOpPos(const ParsedOp& op) {
  return std::visit([](const auto& x) { return x.pos; }, op.v);
}

// ---- shapes -------------------------------------------------------------------------------------

// A shared immutable child of a binary shape; compares by value.
template <class T>
class ShapeRef {
 public:
  explicit ShapeRef(T v) : p_(std::make_shared<const T>(std::move(v))) {}
  const T& operator*() const { return *p_; }
  const T* operator->() const { return p_.get(); }
  friend bool operator==(const ShapeRef& a, const ShapeRef& b) { return a.p_ == b.p_ || *a.p_ == *b.p_; }

 private:
  std::shared_ptr<const T> p_;
};

// The shape of a pair macro: leaves carry the field annotations of the pair components.
struct PairStruct {
  struct F {
    FieldAnn ann;
    auto fields() const { return std::tie(ann); }
    auto fields() { return std::tie(ann); }
    friend bool operator==(const F&, const F&) = default;
  };
  struct P {
    ShapeRef<PairStruct> left;
    ShapeRef<PairStruct> right;
    auto fields() const { return std::tie(left, right); }
    auto fields() { return std::tie(left, right); }
    friend bool operator==(const P&, const P&) = default;
  };
  std::variant<F, P> v;
  friend bool operator==(const PairStruct&, const PairStruct&) = default;
};
inline PairStruct PairLeaf(FieldAnn a) { return PairStruct{PairStruct::F{std::move(a)}}; }
inline PairStruct PairNode(PairStruct l, PairStruct r) {
  return PairStruct{PairStruct::P{ShapeRef<PairStruct>(std::move(l)), ShapeRef<PairStruct>(std::move(r))}};
}

// The shape of an unpair macro.
struct UnpairStruct {
  struct UF {
    std::tuple<> fields() const { return {}; }
    std::tuple<> fields() { return {}; }
    friend bool operator==(const UF&, const UF&) = default;
  };
  struct UP {
    ShapeRef<UnpairStruct> left;
    ShapeRef<UnpairStruct> right;
    auto fields() const { return std::tie(left, right); }
    auto fields() { return std::tie(left, right); }
    friend bool operator==(const UP&, const UP&) = default;
  };
  std::variant<UF, UP> v;
  friend bool operator==(const UnpairStruct&, const UnpairStruct&) = default;
};
inline UnpairStruct UnpairLeaf() { return UnpairStruct{UnpairStruct::UF{}}; }
inline UnpairStruct UnpairNode(UnpairStruct l, UnpairStruct r) {
  return UnpairStruct{
      UnpairStruct::UP{ShapeRef<UnpairStruct>(std::move(l)), ShapeRef<UnpairStruct>(std::move(r))}};
}

// One step of an access path: A the left component, D the right one.
enum class CadrStruct : std::uint8_t { A = 0, D = 1 };

// Each leaf, left to right, takes the next annotation (the empty one once the list is used up);
// returns the new shape and the annotations left over.
std::pair<PairStruct, std::vector<FieldAnn>> annotatePairLeaves(const PairStruct& s,
                                                               std::vector<FieldAnn> anns);
PairStruct fillPairLeaves(std::vector<FieldAnn> anns, const PairStruct& s);

// ---- macros -------------------------------------------------------------------------------------

using ParsedInstr = untyped::InstrAbstract<ParsedOp>;
using ParsedOps = std::vector<ParsedOp>;

// The 22 macros, in declaration order (the variant index is the constructor number from 0).
struct Macro {
  struct CMP {
    ParsedInstr cmp;
    VarAnn va;
    auto fields() const { return std::tie(cmp, va); }
    auto fields() { return std::tie(cmp, va); }
    friend bool operator==(const CMP&, const CMP&) = default;
  };
  struct IFX {
    ParsedInstr cmp;
    ParsedOps ops;   // when the comparison holds
    ParsedOps ops2;  // otherwise
    auto fields() const { return std::tie(cmp, ops, ops2); }
    auto fields() { return std::tie(cmp, ops, ops2); }
    friend bool operator==(const IFX&, const IFX&) = default;
  };
  struct IFCMP {
    ParsedInstr cmp;
    VarAnn va;
    ParsedOps ops;
    ParsedOps ops2;
    auto fields() const { return std::tie(cmp, va, ops, ops2); }
    auto fields() { return std::tie(cmp, va, ops, ops2); }
    friend bool operator==(const IFCMP&, const IFCMP&) = default;
  };
  struct FAIL {
    std::tuple<> fields() const { return {}; }
    std::tuple<> fields() { return {}; }
    friend bool operator==(const FAIL&, const FAIL&) = default;
  };
  struct PAPAIR {
    PairStruct shape;
    TypeAnn ta;
    VarAnn va;
    auto fields() const { return std::tie(shape, ta, va); }
    auto fields() { return std::tie(shape, ta, va); }
    friend bool operator==(const PAPAIR&, const PAPAIR&) = default;
  };
  struct UNPAPAIR {
    UnpairStruct shape;
    auto fields() const { return std::tie(shape); }
    auto fields() { return std::tie(shape); }
    friend bool operator==(const UNPAPAIR&, const UNPAPAIR&) = default;
  };
  struct CADR {
    std::vector<CadrStruct> path;
    VarAnn va;
    FieldAnn fa;
    auto fields() const { return std::tie(path, va, fa); }
    auto fields() { return std::tie(path, va, fa); }
    friend bool operator==(const CADR&, const CADR&) = default;
  };
  struct CARN {
    VarAnn va;
    std::uint64_t n = 0;
    auto fields() const { return std::tie(va, n); }
    auto fields() { return std::tie(va, n); }
    friend bool operator==(const CARN&, const CARN&) = default;
  };
  struct CDRN {
    VarAnn va;
    std::uint64_t n = 0;
    auto fields() const { return std::tie(va, n); }
    auto fields() { return std::tie(va, n); }
    friend bool operator==(const CDRN&, const CDRN&) = default;
  };
  struct SET_CADR {
    std::vector<CadrStruct> path;
    VarAnn va;
    FieldAnn fa;
    auto fields() const { return std::tie(path, va, fa); }
    auto fields() { return std::tie(path, va, fa); }
    friend bool operator==(const SET_CADR&, const SET_CADR&) = default;
  };
  struct MAP_CADR {
    std::vector<CadrStruct> path;
    VarAnn va;
    FieldAnn fa;
    ParsedOps ops;
    auto fields() const { return std::tie(path, va, fa, ops); }
    auto fields() { return std::tie(path, va, fa, ops); }
    friend bool operator==(const MAP_CADR&, const MAP_CADR&) = default;
  };
  struct DIIP {
    std::uint64_t n = 0;
    ParsedOps ops;
    auto fields() const { return std::tie(n, ops); }
    auto fields() { return std::tie(n, ops); }
    friend bool operator==(const DIIP&, const DIIP&) = default;
  };
  struct DUUP {
    std::uint64_t n = 0;
    VarAnn va;
    auto fields() const { return std::tie(n, va); }
    auto fields() { return std::tie(n, va); }
    friend bool operator==(const DUUP&, const DUUP&) = default;
  };
  struct ASSERT {
    std::tuple<> fields() const { return {}; }
    std::tuple<> fields() { return {}; }
    friend bool operator==(const ASSERT&, const ASSERT&) = default;
  };
  struct ASSERTX {
    ParsedInstr cmp;
    auto fields() const { return std::tie(cmp); }
    auto fields() { return std::tie(cmp); }
    friend bool operator==(const ASSERTX&, const ASSERTX&) = default;
  };
  struct ASSERT_CMP {
    ParsedInstr cmp;
    auto fields() const { return std::tie(cmp); }
    auto fields() { return std::tie(cmp); }
    friend bool operator==(const ASSERT_CMP&, const ASSERT_CMP&) = default;
  };
  struct ASSERT_NONE {
    std::tuple<> fields() const { return {}; }
    std::tuple<> fields() { return {}; }
    friend bool operator==(const ASSERT_NONE&, const ASSERT_NONE&) = default;
  };
  struct ASSERT_SOME {
    VarAnn va;  // given to the value let through; see keptValueAnn
    std::tuple<> fields() const { return {}; }
    std::tuple<> fields() { return {}; }
    friend bool operator==(const ASSERT_SOME&, const ASSERT_SOME&) = default;
  };
  struct ASSERT_LEFT {
    VarAnn va;  // given to the value let through; see keptValueAnn
    std::tuple<> fields() const { return {}; }
    std::tuple<> fields() { return {}; }
    friend bool operator==(const ASSERT_LEFT&, const ASSERT_LEFT&) = default;
  };
  struct ASSERT_RIGHT {
    VarAnn va;  // given to the value let through; see keptValueAnn
    std::tuple<> fields() const { return {}; }
    std::tuple<> fields() { return {}; }
    friend bool operator==(const ASSERT_RIGHT&, const ASSERT_RIGHT&) = default;
  };
  struct IF_SOME {
    ParsedOps ops;   // for a present value
    ParsedOps ops2;  // for an absent one
    auto fields() const { return std::tie(ops, ops2); }
    auto fields() { return std::tie(ops, ops2); }
    friend bool operator==(const IF_SOME&, const IF_SOME&) = default;
  };
  struct IF_RIGHT {
    ParsedOps ops;   // for a right value
    ParsedOps ops2;  // for a left one
    auto fields() const { return std::tie(ops, ops2); }
    auto fields() { return std::tie(ops, ops2); }
    friend bool operator==(const IF_RIGHT&, const IF_RIGHT&) = default;
  };

  using Variant = std::variant<CMP, IFX, IFCMP, FAIL, PAPAIR, UNPAPAIR, CADR, CARN, CDRN, SET_CADR,
                               MAP_CADR, DIIP, DUUP, ASSERT, ASSERTX, ASSERT_CMP, ASSERT_NONE,
                               ASSERT_SOME, ASSERT_LEFT, ASSERT_RIGHT, IF_SOME, IF_RIGHT>;
  Variant v;

  Macro() : v(FAIL{}) {}
  template <class X>
    requires std::is_constructible_v<Variant, X&&> && (!std::is_same_v<std::decay_t<X>, Macro>)
  Macro(X&& x) : v(std::forward<X>(x)) {}

  friend bool operator==(const Macro&, const Macro&) = default;
};
inline constexpr std::size_t macroCount = 22;

// The constructor names in declaration order.
extern const char* const macroConNames[macroCount];
inline const char* macroConName(const Macro& m) { return macroConNames[m.v.index()]; }

// The annotation an assertion that lets a value through (ASSERT_SOME, ASSERT_LEFT, ASSERT_RIGHT)
// renames it to, or null when it has none. The text and JSON forms write it as the macro's one
// field; without it they write the constructor as one without fields.
const VarAnn* keptValueAnn(const Macro& m);
// The annotation of those assertions, empty or not, for a reader to fill; null for other macros.
VarAnn* keptValueAnnSlot(Macro& m);


// ---- expansion ----------------------------------------------------------------------------------

using untyped::ExpandedOp;
using ExpandedInstr = untyped::InstrAbstract<ExpandedOp>;

// What one macro expands into: one instruction, or a list of ops.
using MacroExpansion = std::variant<ExpandedInstr, std::vector<ExpandedOp>>;

// Input nested deeper than this (ops inside ops, shape levels, path steps that nest DIP blocks)
// is refused with MacroExpansionTooDeep.
inline constexpr std::size_t maxExpansionDepth = 2000;

class MacroExpansionTooDeep : public std::runtime_error {
 public:
  MacroExpansionTooDeep();
};

// One op: always a WithSrcEx node carrying the op's own position.
ExpandedOp expandParsedOp(const ParsedOp& op);
std::vector<ExpandedOp> expandParsedOps(const std::vector<ParsedOp>& ops);
// The same, taking the parsed ops apart as they are expanded (their memory is given back early).
ExpandedOp expandParsedOp(ParsedOp&& op);
std::vector<ExpandedOp> expandParsedOps(std::vector<ParsedOp>&& ops);
// One macro at a position (the position is used by the macros defined through other macros).
MacroExpansion expandMacro(SrcPos pos, const Macro& m);
// One instruction becomes a one-element list holding it as PrimEx; a list stays as it is.
std::vector<ExpandedOp> expansionToOps(MacroExpansion e);
std::vector<ExpandedOp> expandMacroToOps(SrcPos pos, const Macro& m);
// UNIT, FAILWITH: one shared constant.
const std::vector<ExpandedOp>& failSequence();

std::vector<ExpandedOp> expandPairStruct(SrcPos pos, const PairStruct& s, const TypeAnn& ta,
                                         const VarAnn& va);
std::vector<ExpandedOp> expandUnpairStruct(SrcPos pos, const UnpairStruct& s);
std::vector<ExpandedOp> expandPathAccess(SrcPos pos, const std::vector<CadrStruct>& path,
                                         const VarAnn& va, const FieldAnn& fa);
std::vector<ExpandedOp> expandPathSet(SrcPos pos, const std::vector<CadrStruct>& path,
                                      const VarAnn& va, const FieldAnn& fa);
std::vector<ExpandedOp> expandPathMap(SrcPos pos, const std::vector<CadrStruct>& path,
                                      const VarAnn& va, const FieldAnn& fa,
                                      const std::vector<ParsedOp>& code);

untyped::Value<ExpandedOp> expandValue(const untyped::Value<ParsedOp>& v);
untyped::Contract<ExpandedOp> expandContract(const untyped::Contract<ParsedOp>& c);
untyped::Contract<ExpandedOp> expandContract(untyped::Contract<ParsedOp>&& c);

// The Michelson text of the op's expansion (no positions); every parsed op is printable.
util::Doc renderParsedOp(util::RenderContext ctx, const ParsedOp& op);
inline util::Doc toDoc(util::RenderContext ctx, const ParsedOp& op) { return renderParsedOp(ctx, op); }
inline bool isPrintable(const ParsedOp&) { return true; }

// ---- text forms -------------------------------------------------------------------------------

// Debug text: constructor application, every field written out, positions included.
void showsPrec(std::string& out, int prec, const PairStruct& s);
void showsPrec(std::string& out, int prec, const UnpairStruct& s);
void showsPrec(std::string& out, int prec, CadrStruct s);
void showsPrec(std::string& out, int prec, const ParsedOp& op);
void showsPrec(std::string& out, int prec, const Macro& m);

// One-line text of the tree as parsed ("<Mac: <CMP: EQ, @>>"); positions are not written and
// code inside a primitive instruction is shown as the Michelson text of its expansion.
void buildParsedOp(std::string& out, const ParsedOp& op);
void buildMacro(std::string& out, const Macro& m);
void buildPairStruct(std::string& out, const PairStruct& s);
void buildUnpairStruct(std::string& out, const UnpairStruct& s);
void buildCadrStruct(std::string& out, CadrStruct s);
std::string buildParsedOp(const ParsedOp& op);
std::string buildMacro(const Macro& m);

// ---- JSON -------------------------------------------------------------------------------------

// {"tag": NAME, "contents": field or [fields]}; no "contents" without fields; a CadrStruct is the
// string "A" or "D". The toEncoding forms write "tag" first.
util::Json toJSONParsedOp(const ParsedOp& op);
util::Json toJSONMacro(const Macro& m);
util::Json toJSONPairStruct(const PairStruct& s);
util::Json toJSONUnpairStruct(const UnpairStruct& s);
util::Json toJSONCadrStruct(CadrStruct s);
util::Json toJSONListParsedOp(const std::vector<ParsedOp>& ops);
util::Json toJSONListMacro(const std::vector<Macro>& ms);
util::Json toJSONListPairStruct(const std::vector<PairStruct>& ss);
util::Json toJSONListUnpairStruct(const std::vector<UnpairStruct>& ss);
util::Json toJSONListCadrStruct(const std::vector<CadrStruct>& ss);
void toEncodingParsedOp(std::string& out, const ParsedOp& op);
void toEncodingMacro(std::string& out, const Macro& m);
void toEncodingPairStruct(std::string& out, const PairStruct& s);
void toEncodingUnpairStruct(std::string& out, const UnpairStruct& s);
void toEncodingCadrStruct(std::string& out, CadrStruct s);
void toEncodingListParsedOp(std::string& out, const std::vector<ParsedOp>& ops);
void toEncodingListMacro(std::string& out, const std::vector<Macro>& ms);
void toEncodingListPairStruct(std::string& out, const std::vector<PairStruct>& ss);
void toEncodingListUnpairStruct(std::string& out, const std::vector<UnpairStruct>& ss);
void toEncodingListCadrStruct(std::string& out, const std::vector<CadrStruct>& ss);

inline constexpr std::string_view parsedOpTypeName = "Tarvek.Michelson.Macro.ParsedOp";
inline constexpr std::string_view macroTypeName = "Tarvek.Michelson.Macro.Macro";
inline constexpr std::string_view pairStructTypeName = "Tarvek.Michelson.Macro.PairStruct";
inline constexpr std::string_view unpairStructTypeName = "Tarvek.Michelson.Macro.UnpairStruct";
inline constexpr std::string_view cadrStructTypeName = "Tarvek.Michelson.Macro.CadrStruct";

// The readers of that form; a tree nested deeper than maxExpansionDepth fails with
// "nesting too deep: more than N levels".
util::Decoded<ParsedOp> parseJSONParsedOp(const util::JsonCursor& c);
util::Decoded<Macro> parseJSONMacro(const util::JsonCursor& c);
util::Decoded<PairStruct> parseJSONPairStruct(const util::JsonCursor& c);
util::Decoded<UnpairStruct> parseJSONUnpairStruct(const util::JsonCursor& c);
util::Decoded<CadrStruct> parseJSONCadrStruct(const util::JsonCursor& c);
util::Decoded<std::vector<ParsedOp>> parseJSONListParsedOp(const util::JsonCursor& c);
util::Decoded<std::vector<Macro>> parseJSONListMacro(const util::JsonCursor& c);
util::Decoded<std::vector<PairStruct>> parseJSONListPairStruct(const util::JsonCursor& c);
util::Decoded<std::vector<UnpairStruct>> parseJSONListUnpairStruct(const util::JsonCursor& c);
util::Decoded<std::vector<CadrStruct>> parseJSONListCadrStruct(const util::JsonCursor& c);

}  // namespace tarvek::michelson
