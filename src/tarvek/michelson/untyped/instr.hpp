#pragma once
// Untyped instructions: the 114 instructions over a nested-instruction type Op (one tagged node,
// generated from instr.def), the expanded instruction tree ExpandedOp, and everything generic
// over them: keywords, equality, mapping, debug text, printing as Michelson, plain text, JSON.
//
//   InstrAbstract<ExpandedOp> i{PUSH<ExpandedOp>{{}, intTy(), ValueInt<ExpandedOp>(1)}};
//   ExpandedOp op = PrimEx(i);
//   printDocument(false, renderExpandedOp(op));   // "PUSH int 1"

#include <gmpxx.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tarvek/michelson/error_pos.hpp"
#include "tarvek/michelson/internal/view_name.hpp"
#include "tarvek/michelson/untyped/annotation.hpp"
#include "tarvek/michelson/untyped/contract.hpp"
#include "tarvek/michelson/untyped/ext.hpp"
#include "tarvek/michelson/untyped/type.hpp"
#include "tarvek/michelson/untyped/value.hpp"
#include "tarvek/util/doc.hpp"
#include "tarvek/util/json.hpp"
#include "tarvek/util/json_decode.hpp"
#include "tarvek/util/node_pool.hpp"
#include "tarvek/util/render.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::untyped {

// ---- the table --------------------------------------------------------------------------------

enum class InstrTag : std::uint8_t {
#define FIELD(K, n)
#define INSTR(t, N, F) N,
#include "tarvek/michelson/untyped/instr.def"
};
inline constexpr std::size_t instrCount = 114;

// The keyword of each tag, which is also the constructor name.
inline constexpr std::string_view instrConNames[instrCount] = {
#define FIELD(K, n)
#define INSTR(t, N, F) #N,
#include "tarvek/michelson/untyped/instr.def"
};

inline constexpr std::uint8_t instrFieldCount[instrCount] = {
#define FIELD(K, n) +1
#define INSTR(t, N, F) 0 F,
#include "tarvek/michelson/untyped/instr.def"
};

constexpr std::string_view instrConName(InstrTag t) { return instrConNames[static_cast<std::size_t>(t)]; }
// The keyword as a JSON string value, built once.
const util::Json& instrTagValue(InstrTag t);
// The keyword document (made once) the printer starts an instruction with.
const util::Doc& instrKeywordDoc(InstrTag t);
// The 1-based position of the constructor in the data description: tag + 1.
constexpr std::int64_t instrConstrIndex(InstrTag t) { return static_cast<std::int64_t>(t) + 1; }

// A shared immutable field (contracts and extension instructions); compares by value.
template <class T>
class Box {
public:
  Box() = default;
  Box(T v) : p_(std::allocate_shared<const T>(util::PoolAllocator<T>{}, std::move(v))) {}
  // The value built in place from the arguments.
  template <class... A>
  explicit Box(std::in_place_t, A&&... a)
      : p_(std::allocate_shared<const T>(util::PoolAllocator<T>{}, std::forward<A>(a)...)) {}
  // The value made by fill from a default one, in its place.
  template <class Fill>
  static Box filled(Fill&& fill) {
    auto p = std::allocate_shared<T>(util::PoolAllocator<T>{});
    fill(*p);
    Box b;
    b.p_ = std::move(p);
    return b;
  }
  const T& operator*() const { return *p_; }
  const T* operator->() const { return p_.get(); }
  friend bool operator==(const Box& a, const Box& b) { return a.p_ == b.p_ || *a.p_ == *b.p_; }

private:
  std::shared_ptr<const T> p_;
};
template <class T>
void showsPrec(std::string& out, int prec, const Box<T>& b) {
  util::showsAt(out, prec, *b);
}

// Field kinds of instr.def.
template <class Op> using FT_TypeAnn = TypeAnn;
template <class Op> using FT_VarAnn = VarAnn;
template <class Op> using FT_FieldAnn = FieldAnn;
template <class Op> using FT_Ty = Ty;
template <class Op> using FT_OptTy = std::optional<Ty>;
template <class Op> using FT_Value = Value<Op>;
template <class Op> using FT_Ops = std::vector<Op>;
template <class Op> using FT_Word = std::uint64_t;
template <class Op> using FT_Natural = mpz_class;
template <class Op> using FT_ViewName = ViewName;
template <class Op> using FT_Contract = Box<Contract<Op>>;
template <class Op> using FT_Ext = Box<ExtInstrAbstract<Op>>;
template <class Op> using FT_AnyAnns = std::vector<AnyAnn>;

// One struct per instruction, fields in declaration order; built by aggregate initialisation
// (PUSH<Op>{va, ty, val}), read by name or by forEachField.
#define FIELD(K, n) FT_##K<Op> n;
#define INSTR(t, N, F)                                     \
  template <class Op>                                      \
  struct N {                                               \
    static constexpr InstrTag tag = InstrTag::N;           \
    F                                                      \
    friend bool operator==(const N&, const N&) = default;  \
  };
#include "tarvek/michelson/untyped/instr.def"

// f(field) for every field in declaration order.
#define FIELD(K, n) f(x.n);
#define INSTR(t, N, F)                                    \
  template <class Op, class Fn>                           \
  void forEachField([[maybe_unused]] const N<Op>& x, [[maybe_unused]] Fn&& f) { F }
#include "tarvek/michelson/untyped/instr.def"

#define FIELD(K, n) f(x.n);
#define INSTR(t, N, F)                                    \
  template <class Op, class Fn>                           \
  void forEachFieldMut([[maybe_unused]] N<Op>& x, [[maybe_unused]] Fn&& f) { F }
#include "tarvek/michelson/untyped/instr.def"

// The node over another Op: every field passed through m (identity on the fields without Op).
#define FIELD(K, n) r.n = m(x.n);
#define INSTR(t, N, F)                                                           \
  template <class Op2, class Op, class M>                                        \
  N<Op2> mapInstrNode([[maybe_unused]] const N<Op>& x, [[maybe_unused]] const M& m) { \
    N<Op2> r;                                                                    \
    F return r;                                                                  \
  }
#include "tarvek/michelson/untyped/instr.def"

// The same, taking the fields out of x.
#define FIELD(K, n) r.n = m(std::move(x.n));
#define INSTR(t, N, F)                                                                \
  template <class Op2, class Op, class M>                                             \
  N<Op2> mapInstrNodeMove([[maybe_unused]] N<Op>&& x, [[maybe_unused]] const M& m) { \
    N<Op2> r;                                                                         \
    F return r;                                                                       \
  }
#include "tarvek/michelson/untyped/instr.def"

// The instruction: a tagged node whose index is the tag.
template <class Op>
struct InstrAbstract {
  std::variant<
#define FIELD(K, n)
#define INSTR_FIRST(t, N, F) N<Op>
#define INSTR(t, N, F) , N<Op>
#include "tarvek/michelson/untyped/instr.def"
      >
      v;

  InstrAbstract() : v(DROP<Op>{}) {}
  template <class X>
    requires requires { X::tag; }
  InstrAbstract(X x) : v(std::in_place_index<static_cast<std::size_t>(X::tag)>, std::move(x)) {}
  // Out of line: copying, moving, destroying and comparing a variant of 114 alternatives costs
  // seconds of compile time in every file that does it, so the common op types have them
  // compiled once (see the extern templates below).
  InstrAbstract(const InstrAbstract&);
  InstrAbstract(InstrAbstract&&) noexcept;
  InstrAbstract& operator=(const InstrAbstract&);
  InstrAbstract& operator=(InstrAbstract&&) noexcept;
  // A node put in directly (no instruction made of it first to move from).
  template <class X>
    requires requires { X::tag; }
  InstrAbstract& operator=(X x) {
    std::destroy_at(this);
    std::construct_at(this, std::move(x));
    return *this;
  }
  ~InstrAbstract();
  bool operator==(const InstrAbstract&) const;

  InstrTag tag() const { return static_cast<InstrTag>(v.index()); }
  template <class X>
  const X* get() const {
    return std::get_if<X>(&v);
  }
};

template <class Op>
InstrAbstract<Op>::InstrAbstract(const InstrAbstract&) = default;
template <class Op>
InstrAbstract<Op>::InstrAbstract(InstrAbstract&&) noexcept = default;
// Assignment rebuilds from a copy or a move: the variant's own assignment would compile another
// visit of every alternative pair.
template <class Op>
InstrAbstract<Op>& InstrAbstract<Op>::operator=(const InstrAbstract& o) {
  if (this != &o) {
    InstrAbstract copy(o);
    std::destroy_at(this);
    std::construct_at(this, std::move(copy));
  }
  return *this;
}
template <class Op>
InstrAbstract<Op>& InstrAbstract<Op>::operator=(InstrAbstract&& o) noexcept {
  if (this != &o) {
    std::destroy_at(this);
    std::construct_at(this, std::move(o));
  }
  return *this;
}
template <class Op>
InstrAbstract<Op>::~InstrAbstract() = default;
template <class Op>
bool InstrAbstract<Op>::operator==(const InstrAbstract& o) const {
  return v == o.v;
}

// ---- the expanded tree ------------------------------------------------------------------------

struct ExpandedOp;

struct PrimEx {
  InstrAbstract<ExpandedOp> instr;
  friend bool operator==(const PrimEx&, const PrimEx&) = default;
};
struct SeqEx {
  std::vector<ExpandedOp> ops;
  friend bool operator==(const SeqEx&, const SeqEx&);
};
struct WithSrcEx {
  ErrorSrcPos pos;
  Box<ExpandedOp> op;
  friend bool operator==(const WithSrcEx&, const WithSrcEx&);
};

// PrimEx, SeqEx, WithSrcEx, in this order.
struct ExpandedOp {
  std::variant<PrimEx, SeqEx, WithSrcEx> v;
  friend bool operator==(const ExpandedOp& a, const ExpandedOp& b) { return a.v == b.v; }
};

// Compiled once in instr_expanded.cpp. The code-erased form (InstrAbstract<std::monostate>) is
// compiled once in instr_unit.cpp and declared in instr_unit.hpp: naming it here would make every
// file that includes this one build its 114-way variant.
extern template struct InstrAbstract<ExpandedOp>;

inline bool operator==(const SeqEx& a, const SeqEx& b) { return a.ops == b.ops; }
inline bool operator==(const WithSrcEx& a, const WithSrcEx& b) { return a.pos == b.pos && a.op == b.op; }

inline ExpandedOp PrimExOp(InstrAbstract<ExpandedOp> i) { return ExpandedOp{PrimEx{std::move(i)}}; }
inline ExpandedOp SeqExOp(std::vector<ExpandedOp> ops) { return ExpandedOp{SeqEx{std::move(ops)}}; }
inline ExpandedOp WithSrcExOp(ErrorSrcPos pos, ExpandedOp op) {
  return ExpandedOp{WithSrcEx{pos, Box<ExpandedOp>(std::move(op))}};
}
// WithSrcExOp(pos, PrimExOp(i)), the instruction moved once into its place.
inline ExpandedOp WithSrcPrimExOp(ErrorSrcPos pos, InstrAbstract<ExpandedOp>&& i) {
  return ExpandedOp{WithSrcEx{pos, Box<ExpandedOp>(std::in_place, PrimEx{std::move(i)})}};
}
// WithSrcExOp(pos, PrimExOp(make())), the instruction that make() returns built right in its place
// (an instruction node is large: the expansion of every op would otherwise move it twice).
template <class Make>
ExpandedOp WithSrcPrimExOpMade(ErrorSrcPos pos, Make&& make) {
  return ExpandedOp{WithSrcEx{pos, Box<ExpandedOp>::filled([&](ExpandedOp& op) {
                                InstrAbstract<ExpandedOp>& slot = std::get<PrimEx>(op.v).instr;
                                std::destroy_at(&slot);  // the default DROP: nothing to free
                                try {
                                  ::new (static_cast<void*>(&slot)) InstrAbstract<ExpandedOp>(make());
                                } catch (...) {
                                  ::new (static_cast<void*>(&slot)) InstrAbstract<ExpandedOp>();
                                  throw;
                                }
                              })}};
}
// WithSrcExOp(pos, SeqExOp(ops)), the list moved once into its place.
inline ExpandedOp WithSrcSeqExOp(ErrorSrcPos pos, std::vector<ExpandedOp>&& ops) {
  return ExpandedOp{WithSrcEx{pos, Box<ExpandedOp>(std::in_place, SeqEx{std::move(ops)})}};
}
// The instruction of the node under its positions, or nothing for a sequence.
const InstrAbstract<ExpandedOp>* expandedInstr(const ExpandedOp& op);
// The list of instructions of the tree: flattenToInstrs (splice.hpp).

// ---- mapping ----------------------------------------------------------------------------------

// What make() returns, built right in the place it converts into: `v.emplace_back(Made{...})`
// puts the result in the list's slot, without a temporary to move from and destroy.
template <class Make>
struct Made {
  Make make;
  operator std::invoke_result_t<Make&>() { return make(); }
};
template <class Make>
Made(Make) -> Made<Make>;

namespace detail {
template <class Op, class Op2, class Fn>
struct OpMapper {
  const Fn& f;
  template <class X>
  const X& operator()(const X& x) const {
    return x;
  }
  std::vector<Op2> operator()(const std::vector<Op>& ops) const {
    std::vector<Op2> out;
    out.reserve(ops.size());
    for (const Op& op : ops) out.emplace_back(Made{[&] { return f(op); }});
    return out;
  }
  Value<Op2> operator()(const Value<Op>& v) const { return fmapValue(f, v); }
  Box<Contract<Op2>> operator()(const Box<Contract<Op>>& c) const {
    return Box<Contract<Op2>>(fmapContract<Op2>(f, *c));
  }
  Box<ExtInstrAbstract<Op2>> operator()(const Box<ExtInstrAbstract<Op>>& e) const {
    return Box<ExtInstrAbstract<Op2>>(fmapExtInstr<Op2>(f, *e));
  }
};
}  // namespace detail

// f applied to every nested instruction (code, lambdas in values, contracts, assertions).
template <class F, class Op>
auto fmapInstr(const F& f, const InstrAbstract<Op>& i)
    -> InstrAbstract<std::invoke_result_t<const F&, const Op&>> {
  using Op2 = std::invoke_result_t<const F&, const Op&>;
  detail::OpMapper<Op, Op2, F> m{f};
  return std::visit([&](const auto& x) { return InstrAbstract<Op2>(mapInstrNode<Op2>(x, m)); },
                    i.v);
}
namespace detail {
// Moves the fields without Op, and each op of a list into f. The emptied lists stay for the
// owner of the node to free with it: freed one by one between the allocations of the new tree,
// they cost the allocator far more.
template <class Op, class Op2, class Fn>
struct OpMover {
  const Fn& f;
  template <class X>
  X operator()(X&& x) const {
    return std::move(x);
  }
  std::vector<Op2> operator()(std::vector<Op>&& ops) const {
    std::vector<Op2> out;
    out.reserve(ops.size());
    for (Op& op : ops) out.emplace_back(Made{[&] { return f(std::move(op)); }});
    return out;
  }
  Value<Op2> operator()(Value<Op>&& v) const { return OpMapper<Op, Op2, Fn>{f}(v); }
  Box<Contract<Op2>> operator()(Box<Contract<Op>>&& c) const { return OpMapper<Op, Op2, Fn>{f}(c); }
  Box<ExtInstrAbstract<Op2>> operator()(Box<ExtInstrAbstract<Op>>&& e) const {
    return OpMapper<Op, Op2, Fn>{f}(e);
  }
};
}  // namespace detail

// fmapInstr over an instruction taken apart: f gets the nested ops of code lists as rvalues
// (and lambdas, contracts and extensions as in fmapInstr).
template <class F, class Op>
auto fmapInstrMove(const F& f, InstrAbstract<Op>&& i)
    -> InstrAbstract<std::invoke_result_t<const F&, Op&&>> {
  using Op2 = std::invoke_result_t<const F&, Op&&>;
  detail::OpMover<Op, Op2, F> m{f};
  return std::visit(
      [&](auto& x) { return InstrAbstract<Op2>(mapInstrNodeMove<Op2>(std::move(x), m)); }, i.v);
}

// Every nested instruction replaced by x.
template <class Op2, class Op>
InstrAbstract<Op2> replaceInstrOps(const Op2& x, const InstrAbstract<Op>& i) {
  return fmapInstr([&x](const Op&) { return x; }, i);
}
// Every nested instruction erased, kept behind a shared pointer; the ExpandedOp form is compiled
// once in instr_unit.cpp.
template <class Op>
Box<InstrAbstract<std::monostate>> eraseInstrOps(const InstrAbstract<Op>& i) {
  return Box<InstrAbstract<std::monostate>>(replaceInstrOps(std::monostate{}, i));
}
Box<InstrAbstract<std::monostate>> eraseInstrOps(const InstrAbstract<ExpandedOp>& i);

// ---- printability -----------------------------------------------------------------------------

// Only EXT of a non-comment is left out of printed code.
template <class Op>
bool isPrintableInstr(const InstrAbstract<Op>& i) {
  if (const auto* e = std::get_if<EXT<Op>>(&i.v)) return isPrintableExtInstr(*e->ext);
  return true;
}
bool isPrintableExpandedOp(const ExpandedOp& op);

// ---- debug text -------------------------------------------------------------------------------

// "NAME f1 f2" with every field at precedence 11, in parentheses at 11 or more; the four
// instructions without fields are their keyword alone.
template <class N>
void showsInstrNode(std::string& out, int prec, const N& x) {
  constexpr std::size_t t = static_cast<std::size_t>(N::tag);
  if constexpr (instrFieldCount[t] == 0) {
    out += instrConNames[t];
  } else {
    util::showParen(out, prec >= util::appPrec1, [&] {
      out += instrConNames[t];
      forEachField(x, [&](const auto& f) {
        out += ' ';
        util::showsAt(out, util::appPrec1, f);
      });
    });
  }
}
template <class Op>
void showsPrec(std::string& out, int prec, const InstrAbstract<Op>& i) {
  std::visit([&](const auto& x) { showsInstrNode(out, prec, x); }, i.v);
}
void showsPrec(std::string& out, int prec, const ExpandedOp& op);

// ---- printing as Michelson --------------------------------------------------------------------

// Keyword, annotations and arguments in one group: compact (first argument after the keyword,
// the others aligned under it) for keywords of at most 3 characters without annotations, else
// hanging by 2.
util::Doc renderKeywordArgs(std::string_view keyword, util::Doc anns, const std::vector<util::Doc>& args);

namespace detail {
util::Doc kwDoc(InstrTag t);
util::Doc annsDoc(const std::vector<TypeAnn>& ts, const std::vector<FieldAnn>& fs,
                  const std::vector<VarAnn>& vs);
util::Doc tyArg(const Ty& t);
util::Doc wordDoc(std::uint64_t n);
util::Doc naturalDoc(const mpz_class& n);
util::Doc viewNameArg(const ViewName& n);
util::Doc anyAnnsDoc(const std::vector<AnyAnn>& as);
util::Doc codeBlock(util::Doc list);
util::Doc contractBlock(util::Doc contract);

template <class R, class Op>
struct InstrPrinter {
  const R& r;
  using Doc = util::Doc;

  Doc block(const std::vector<Op>& ops) const { return codeBlock(util::renderOpsList(r, false, ops)); }
  static Doc annotated(InstrTag t, Doc anns) { return util::catSpace(kwDoc(t), std::move(anns)); }
  static Doc args(InstrTag t, Doc anns, const std::vector<Doc>& as) {
    return renderKeywordArgs(instrConName(t), std::move(anns), as);
  }

  template <class N>
  Doc operator()(const N& x) const {
    using T = InstrTag;
    constexpr T t = N::tag;
    constexpr std::size_t fc = instrFieldCount[static_cast<std::size_t>(t)];
    if constexpr (fc == 0) {
      return kwDoc(t);
    } else if constexpr (t == T::EXT) {
      return commentText(*x.ext);
    } else if constexpr (t == T::DROPN) {
      return util::catSpace(kwDoc(T::DROP), wordDoc(x.n));
    } else if constexpr (t == T::DIG || t == T::DUG) {
      return util::catSpace(kwDoc(t), wordDoc(x.n));
    } else if constexpr (t == T::UNPAIRN) {
      return util::catSpace(kwDoc(T::UNPAIR), wordDoc(x.n));
    } else if constexpr (t == T::DUPN || t == T::PAIRN || t == T::GETN || t == T::UPDATEN) {
      constexpr T base = t == T::DUPN ? T::DUP : t == T::PAIRN ? T::PAIR : t == T::GETN ? T::GET : T::UPDATE;
      return util::catSpace(annotated(base, annsDoc({}, {}, {x.va})), wordDoc(x.n));
    } else if constexpr (t == T::SAPLING_EMPTY_STATE) {
      return util::catSpace(annotated(t, annsDoc({}, {}, {x.va})), naturalDoc(x.memo));
    } else if constexpr (t == T::SOME || t == T::UNIT) {
      return annotated(t, annsDoc({x.ta}, {}, {x.va}));
    } else if constexpr (t == T::PAIR) {
      return annotated(t, annsDoc({x.ta}, {x.fa, x.fa2}, {x.va}));
    } else if constexpr (t == T::UNPAIR) {
      return annotated(t, annsDoc({}, {x.fa, x.fa2}, {x.va, x.va2}));
    } else if constexpr (t == T::CAR || t == T::CDR || t == T::SELF) {
      return annotated(t, annsDoc({}, {x.fa}, {x.va}));
    } else if constexpr (t == T::PUSH) {
      return args(t, annsDoc({}, {}, {x.va}), {tyArg(x.ty), renderValue(r, true, x.val)});
    } else if constexpr (t == T::NONE || t == T::NIL || t == T::EMPTY_SET || t == T::UNPACK) {
      return args(t, annsDoc({x.ta}, {}, {x.va}), {tyArg(x.ty)});
    } else if constexpr (t == T::LEFT || t == T::RIGHT) {
      return args(t, annsDoc({x.ta}, {x.fa, x.fa2}, {x.va}), {tyArg(x.ty)});
    } else if constexpr (t == T::EMPTY_MAP || t == T::EMPTY_BIG_MAP) {
      return args(t, annsDoc({x.ta}, {}, {x.va}), {tyArg(x.ty), tyArg(x.ty2)});
    } else if constexpr (t == T::CAST) {
      return args(t, annsDoc({}, {}, {x.va}), {tyArg(x.ty)});
    } else if constexpr (t == T::CONTRACT) {
      return args(t, annsDoc({}, {x.fa}, {x.va}), {tyArg(x.ty)});
    } else if constexpr (t == T::VIEW) {
      return args(t, annsDoc({}, {}, {x.va}), {viewNameArg(x.name), tyArg(x.ty)});
    } else if constexpr (t == T::EMIT) {
      std::vector<Doc> as;
      if (x.ty) as.push_back(tyArg(*x.ty));
      return args(t, annsDoc({}, {x.fa}, {x.va}), as);
    } else if constexpr (t == T::LAMBDA || t == T::LAMBDA_REC) {
      return args(t, annsDoc({}, {}, {x.va}), {tyArg(x.ty), tyArg(x.ty2), block(x.ops)});
    } else if constexpr (t == T::MAP) {
      return args(t, annsDoc({}, {}, {x.va}), {block(x.ops)});
    } else if constexpr (t == T::CREATE_CONTRACT) {
      return args(t, annsDoc({}, {}, {x.va, x.va2}), {contractBlock(renderContract(r, *x.contract))});
    } else if constexpr (t == T::IF_NONE || t == T::IF_LEFT || t == T::IF_CONS || t == T::IF) {
      return args(t, Doc(), {block(x.ops), block(x.ops2)});
    } else if constexpr (t == T::ITER || t == T::LOOP || t == T::LOOP_LEFT || t == T::DIP) {
      return args(t, Doc(), {block(x.ops)});
    } else if constexpr (t == T::DIPN) {
      return args(T::DIP, Doc(), {wordDoc(x.n), block(x.ops)});
    } else if constexpr (t == T::MIN_BLOCK_TIME) {
      return util::catSpace(kwDoc(t), anyAnnsDoc(x.anns));
    } else {
      static_assert(fc == 1, "an instruction without a printed form");
      return annotated(t, annsDoc({}, {}, {x.va}));
    }
  }
};
}  // namespace detail

// The Michelson document of an instruction; nested code goes through the op renderer r
// (r.toDoc(ctx, op), r.isPrintable(op)).
template <class R, class Op>
util::Doc renderInstrAbstract(const R& r, const InstrAbstract<Op>& i) {
  return std::visit(detail::InstrPrinter<R, Op>{r}, i.v);
}

// WithSrcEx is looked through; SeqEx is "{ " items " }" ("{  }" when nothing prints).
util::Doc renderExpandedOp(const ExpandedOp& op);

// The renderer of ExpandedOp (and the ADL functions that AdlRender finds).
struct ExpandedOpRender {
  util::Doc toDoc(util::RenderContext, const ExpandedOp& op) const { return renderExpandedOp(op); }
  bool isPrintable(const ExpandedOp& op) const { return isPrintableExpandedOp(op); }
};
inline util::Doc toDoc(util::RenderContext, const ExpandedOp& op) { return renderExpandedOp(op); }
inline bool isPrintable(const ExpandedOp& op) { return isPrintableExpandedOp(op); }
util::Doc toDoc(util::RenderContext, const InstrAbstract<ExpandedOp>& i);
inline bool isPrintable(const InstrAbstract<ExpandedOp>& i) { return isPrintableInstr(i); }
util::Doc toDoc(util::RenderContext, const Contract<ExpandedOp>& c);

// The RenderDoc record of InstrAbstract over an op renderer.
template <class Op, class R>
util::RenderDoc<InstrAbstract<Op>> renderDocInstr(R r) {
  return util::RenderDoc<InstrAbstract<Op>>{
      [r](util::RenderContext, const InstrAbstract<Op>& i) { return renderInstrAbstract(r, i); },
      [](const InstrAbstract<Op>& i) { return isPrintableInstr(i); }};
}

// ---- plain text -------------------------------------------------------------------------------

// The Michelson document on one line; EXT in the generic constructor form, with the
// instructions of a test assertion written by buildOp(out, op).
template <class R, class B, class Op>
void buildInstrAbstract(std::string& out, const R& r, B&& buildOp, const InstrAbstract<Op>& i) {
  if (const auto* e = std::get_if<EXT<Op>>(&i.v))
    buildExtInstr(out, *e->ext, buildOp);
  else
    util::renderOneLineTo(out, renderInstrAbstract(r, i));
}
// "<PrimEx: ...>", "<SeqEx: [a,b]>"; positions are not written.
void buildExpandedOp(std::string& out, const ExpandedOp& op);
std::string buildExpandedOp(const ExpandedOp& op);
std::string buildInstr(const InstrAbstract<ExpandedOp>& i);

// ---- JSON writing -----------------------------------------------------------------------------

namespace detail {
// w(op) -> Json writes one op.
template <class Op, class W>
struct FieldJson {
  const W& w;
  util::Json list(const std::vector<Op>& ops) const {
    util::JsonArray a;
    a.reserve(ops.size());
    for (const Op& op : ops) a.push_back(w(op));
    return util::Json(std::move(a));
  }
  template <AnnTag Tag>
  util::Json operator()(const Annotation<Tag>& a) const { return toJSONAnnotation(a); }
  util::Json operator()(const Ty& t) const { return toJSONTy(t); }
  util::Json operator()(const std::optional<Ty>& t) const { return t ? toJSONTy(*t) : util::Json(); }
  util::Json operator()(const Value<Op>& v) const { return toJSONValue(w, v); }
  util::Json operator()(const std::vector<Op>& ops) const { return list(ops); }
  util::Json operator()(std::uint64_t n) const { return util::Json(n); }
  util::Json operator()(const mpz_class& n) const { return util::Json(n); }
  util::Json operator()(const ViewName& n) const { return toJSONViewNameObject(n); }
  util::Json operator()(const Box<Contract<Op>>& c) const {
    return toJSONContract(*c, [this](const std::vector<Op>& ops) { return list(ops); });
  }
  util::Json operator()(const Box<ExtInstrAbstract<Op>>& e) const {
    return toJSONExtInstr(*e, [this](const std::vector<Op>& ops) { return list(ops); });
  }
  util::Json operator()(const std::vector<AnyAnn>& as) const { return toJSONListAnyAnn(as); }
};

// e(out, op) writes one op.
template <class Op, class E>
struct FieldEncoding {
  const E& e;
  std::string& out;
  void list(std::string& o, const std::vector<Op>& ops) const {
    o += '[';
    for (std::size_t i = 0; i < ops.size(); ++i) {
      if (i > 0) o += ',';
      e(o, ops[i]);
    }
    o += ']';
  }
  template <AnnTag Tag>
  void operator()(const Annotation<Tag>& a) const { toEncodingAnnotation(out, a); }
  void operator()(const Ty& t) const { toEncodingTy(out, t); }
  void operator()(const std::optional<Ty>& t) const {
    if (t) toEncodingTy(out, *t);
    else out += "null";
  }
  void operator()(const Value<Op>& v) const { toEncodingValue(e, out, v); }
  void operator()(const std::vector<Op>& ops) const { list(out, ops); }
  void operator()(std::uint64_t n) const { out += std::to_string(n); }
  void operator()(const mpz_class& n) const { out += n.get_str(); }
  void operator()(const ViewName& n) const { toEncodingViewNameObject(out, n); }
  void operator()(const Box<Contract<Op>>& c) const {
    toEncodingContract(out, *c, [this](std::string& o, const std::vector<Op>& ops) { list(o, ops); });
  }
  void operator()(const Box<ExtInstrAbstract<Op>>& x) const {
    toEncodingExtInstr(out, *x, [this](std::string& o, const std::vector<Op>& ops) { list(o, ops); });
  }
  void operator()(const std::vector<AnyAnn>& as) const { toEncodingListAnyAnn(out, as); }
};
}  // namespace detail

// {"tag": NAME, "contents": field or [fields]}; no "contents" without fields.
template <class Op, class W>
util::Json toJSONInstrAbstract(const W& w, const InstrAbstract<Op>& i) {
  return std::visit(
      [&](const auto& x) {
        constexpr InstrTag t = std::decay_t<decltype(x)>::tag;
        constexpr std::size_t fc = instrFieldCount[static_cast<std::size_t>(t)];
        if constexpr (fc == 0) {
          return util::Json::record({{"tag", instrTagValue(t)}});
        } else {
          detail::FieldJson<Op, W> fj{w};
          util::JsonArray fields;
          forEachField(x, [&](const auto& f) { fields.push_back(fj(f)); });
          util::Json contents = fc == 1 ? fields[0] : util::Json(std::move(fields));
          return util::Json::record({{"tag", instrTagValue(t)}, {"contents", std::move(contents)}});
        }
      },
      i.v);
}

// The same text written directly, "tag" first.
template <class Op, class E>
void toEncodingInstrAbstract(const E& e, std::string& out, const InstrAbstract<Op>& i) {
  std::visit(
      [&](const auto& x) {
        constexpr InstrTag t = std::decay_t<decltype(x)>::tag;
        constexpr std::size_t fc = instrFieldCount[static_cast<std::size_t>(t)];
        out += "{\"tag\":\"";
        out += instrConName(t);
        out += '"';
        if constexpr (fc > 0) {
          out += ",\"contents\":";
          if constexpr (fc > 1) out += '[';
          detail::FieldEncoding<Op, E> fe{e, out};
          bool first = true;
          forEachField(x, [&](const auto& f) {
            if (!first) out += ',';
            first = false;
            fe(f);
          });
          if constexpr (fc > 1) out += ']';
        }
        out += '}';
      },
      i.v);
}

template <class Op, class E>
void toEncodingInstrList(const E& e, std::string& out, const std::vector<InstrAbstract<Op>>& is) {
  out += '[';
  for (std::size_t k = 0; k < is.size(); ++k) {
    if (k > 0) out += ',';
    toEncodingInstrAbstract(e, out, is[k]);
  }
  out += ']';
}

util::Json toJSONExpandedOp(const ExpandedOp& op);
util::Json toJSONExpandedOpList(const std::vector<ExpandedOp>& ops);
void toEncodingExpandedOp(std::string& out, const ExpandedOp& op);
void toEncodingExpandedOpList(std::string& out, const std::vector<ExpandedOp>& ops);
util::Json expandedOpsToJSONArray(const std::vector<ExpandedOp>& ops);
// One expanded instruction (the forms above with the expanded tree's writers).
util::Json toJSONExpandedInstr(const InstrAbstract<ExpandedOp>& i);
void toEncodingExpandedInstr(std::string& out, const InstrAbstract<ExpandedOp>& i);

// {"errorSrcPos":{"line":{"pos":L},"col":{"pos":C}}}
util::Json toJSONErrorSrcPosObject(const ErrorSrcPos& p);
void toEncodingErrorSrcPosObject(std::string& out, const ErrorSrcPos& p);
util::Decoded<ErrorSrcPos> parseJSONErrorSrcPosObject(const util::JsonCursor& c);

// ---- JSON reading -----------------------------------------------------------------------------

inline constexpr std::string_view instrTypeName = "Tarvek.Michelson.Untyped.Instr.InstrAbstract";
inline constexpr std::string_view expandedOpTypeName = "Tarvek.Michelson.Untyped.Instr.ExpandedOp";
const std::vector<std::string_view>& instrConNameList();

namespace detail {
// r(cursor) -> Decoded<Op> reads one op; lists are arrays of ops.
template <class Op, class R>
struct FieldReader {
  const R& r;
  using D = util::Decoded<void>;
  template <class X>
  static D store(X& out, util::Decoded<X> d) {
    if (!d) return util::Unexpected(std::move(d).error());
    out = std::move(d).value();
    return {};
  }
  auto listReader() const {
    return [this](const util::JsonCursor& c) { return util::readList(c, r); };
  }
  template <AnnTag Tag>
  D operator()(Annotation<Tag>& a, const util::JsonCursor& c) const { return store(a, parseJSONAnnotation<Tag>(c)); }
  D operator()(Ty& t, const util::JsonCursor& c) const { return store(t, parseJSONTy(c)); }
  D operator()(std::optional<Ty>& t, const util::JsonCursor& c) const {
    if (c.value().isNull()) {
      t.reset();
      return {};
    }
    auto d = parseJSONTy(c);
    if (!d) return util::Unexpected(std::move(d).error());
    t = std::move(d).value();
    return {};
  }
  D operator()(Value<Op>& v, const util::JsonCursor& c) const { return store(v, parseJSONValue<Op>(r, c)); }
  D operator()(std::vector<Op>& ops, const util::JsonCursor& c) const { return store(ops, util::readList(c, r)); }
  D operator()(std::uint64_t& n, const util::JsonCursor& c) const { return store(n, util::readWord(c)); }
  D operator()(mpz_class& n, const util::JsonCursor& c) const { return store(n, util::readNatural(c)); }
  D operator()(ViewName& n, const util::JsonCursor& c) const { return store(n, parseJSONViewNameObject(c)); }
  D operator()(Box<Contract<Op>>& b, const util::JsonCursor& c) const {
    auto d = parseJSONContract<Op>(c, listReader());
    if (!d) return util::Unexpected(std::move(d).error());
    b = Box<Contract<Op>>(std::move(d).value());
    return {};
  }
  D operator()(Box<ExtInstrAbstract<Op>>& b, const util::JsonCursor& c) const {
    auto d = parseJSONExtInstr<Op>(c, listReader());
    if (!d) return util::Unexpected(std::move(d).error());
    b = Box<ExtInstrAbstract<Op>>(std::move(d).value());
    return {};
  }
  D operator()(std::vector<AnyAnn>& as, const util::JsonCursor& c) const { return store(as, parseJSONListAnyAnn(c)); }
};

template <class N, class Op, class R>
util::Decoded<InstrAbstract<Op>> decodeInstrNode(const R& r, const util::JsonCursor& c) {
  constexpr std::size_t fc = instrFieldCount[static_cast<std::size_t>(N::tag)];
  N x{};
  if constexpr (fc == 0) {
    return InstrAbstract<Op>(std::move(x));
  } else {
    using D = util::Decoded<InstrAbstract<Op>>;
    return util::readContents(c, [&](const util::JsonCursor& k) -> D {
      FieldReader<Op, R> fr{r};
      util::Decoded<void> res;
      if constexpr (fc == 1) {
        forEachFieldMut(x, [&](auto& f) { res = fr(f, k); });
      } else {
        auto arr = util::expectFieldArray(k, {instrConName(N::tag), instrTypeName}, fc);
        if (!arr) return util::Unexpected(std::move(arr).error());
        std::size_t i = 0;
        forEachFieldMut(x, [&](auto& f) {
          if (res) res = fr(f, k.here((*arr.value())[i]));
          ++i;
        });
      }
      if (!res) return util::Unexpected(std::move(res).error());
      return InstrAbstract<Op>(std::move(x));
    });
  }
}
}  // namespace detail

// One instruction from {"tag": NAME, "contents": ...}; r(cursor) reads one nested op.
template <class Op, class R>
util::Decoded<InstrAbstract<Op>> parseJSONInstrAbstract(const R& r, const util::JsonCursor& c) {
  using Fn = util::Decoded<InstrAbstract<Op>> (*)(const R&, const util::JsonCursor&);
  static constexpr Fn table[instrCount] = {
#define FIELD(K, n)
#define INSTR(t, N, F) &detail::decodeInstrNode<N<Op>, Op, R>,
#include "tarvek/michelson/untyped/instr.def"
  };
  auto tag = util::readTag(c, instrTypeName, instrConNameList());
  if (!tag) return util::Unexpected(std::move(tag).error());
  return table[tag.value()](r, c);
}
template <class Op, class R>
util::Decoded<std::vector<InstrAbstract<Op>>> parseJSONListInstrAbstract(const R& r, const util::JsonCursor& c) {
  return util::readList(c, [&r](const util::JsonCursor& e) { return parseJSONInstrAbstract<Op>(r, e); });
}

util::Decoded<ExpandedOp> parseJSONExpandedOp(const util::JsonCursor& c);
util::Decoded<std::vector<ExpandedOp>> parseJSONListExpandedOp(const util::JsonCursor& c);
util::Decoded<InstrAbstract<ExpandedOp>> parseJSONExpandedInstr(const util::JsonCursor& c);

// ---- generic walk -----------------------------------------------------------------------------

// Every instruction of the trees in pre-order: an instruction, then the instructions nested in
// it (code blocks, PUSH values with their lambdas, CREATE_CONTRACT code and views, test
// assertions). Stops and answers true at the first instruction for which pred holds.
bool anyInstr(const std::vector<ExpandedOp>& ops,
              const std::function<bool(const InstrAbstract<ExpandedOp>&)>& pred);
bool anyInstr(const ExpandedOp& op, const std::function<bool(const InstrAbstract<ExpandedOp>&)>& pred);
bool anyInstrIn(const InstrAbstract<ExpandedOp>& i,
                const std::function<bool(const InstrAbstract<ExpandedOp>&)>& pred);

}  // namespace tarvek::michelson::untyped
